#pragma once

#include "checkout/CheckoutCash.h"
#include "checkout/CheckoutChange.h"
#include "checkout/CheckoutDialogs.h"
#include "checkout/CheckoutOrderStore.h"
#include "checkout/CheckoutPayPaths.h"
#include "checkout/CheckoutPrintouts.h"
#include "checkout/CheckoutScreen.h"
#include "checkout/CheckoutSteps.h"
#include "checkout/MainServices.h"
#include "checkout/SaleOutputs.h"
#include "checkout/StartupRecovery.h"

#include <functional>
#include <memory>

// The checkout service of the running kiosk behind the main window's contract. It only
// joins its parts, each a class of its own: the open order in the store, the printouts, the
// change, the sale's outputs, the start-up recovery, the steps the pay paths share, the cash
// path and the other pay paths. Its owner hands it the order in progress, which its parts
// read and write; the ordering window hands itself over (attach).
class TKioskCheckout : public ICheckout
{
public:
    TKioskCheckout(CheckoutDevices devices, std::shared_ptr<ICart> cart, OrderInProgress &order);
    ~TKioskCheckout() override;

    // What the composition hands in: the payment dialogs, the completion screen and the
    // mobile payment's approval as the receipt prints it.
    void setDialogs(std::shared_ptr<ICheckoutDialogs> dialogs) { m_steps.setDialogs(std::move(dialogs)); }
    void setCompletion(std::shared_ptr<IReceiptHandOver> completion)
    {
        m_printouts.setCompletion(std::move(completion));
    }
    // The store connection: the data module's, or for tests the named connection.
    void setDatabase(const QString &connectionName) { m_store.setDatabase(connectionName); }
    void setSaleOptions(const salesave::Options &options) { m_store.setSaleOptions(options); }
    const salesave::Options &saleOptions() const { return m_store.saleOptions(); }
    void setHeldRetryMs(int ms) { m_change.setHeldRetryMs(ms); }

    const CheckoutDevices &devices() const { return m_printouts.devices(); }
    ICart *cart() const { return m_store.cart(); }
    QSqlDatabase database() const { return m_store.database(); }
    OpenOrderRef openOrder() const { return m_store.openOrder(); }
    // Stores the cart as the open order before money moves; true when stored.
    bool TableSave() { return m_store.TableSave(); }
    // The same unless it is stored already.
    bool storeOrder() { return m_store.storeOrder(); }
    // Cash rows kept on disk while the journal could not take them.
    const HeldCashRows &heldRows() const { return m_change.heldRows(); }
    void flushHeldRows() { m_change.flushHeldRows(); }
    bool chargeBlocked() const { return m_recovery.chargeBlocked(); }
    // The staff calls about pay-out records that hold the cash machine, shared with staff's
    // pre-order payment.
    const std::shared_ptr<HeldCashCalls> &heldCashCalls() const { return m_steps.heldCashCalls(); }
    // What the running kiosk's timer does every so often (tests call it at once).
    int reverseNoWordCharges() { return m_recovery.reverseNoWordCharges(); }
    bool reversalIdle() const { return m_recovery.reversalIdle(); }
    void setReversalClock(WaitClock *clock) { m_recovery.setReversalClock(clock); }
    // The clock a paid order's refused sale is tried again on (tests hand theirs).
    void setSaleRetryClock(WaitClock *clock) { m_steps.unsaved().setClock(clock); }
    bool saleWaitsForStore() override { return m_steps.unsaved().waiting(); }
    // The output sequence of this order by name.
    QStringList standardOutputNames() const { return m_outputs.standardNames(); }
    QList<CheckoutListRow> listRows() const { return m_steps.listRows(); }
    QString vorlaProdName() const { return m_steps.vorlaProdName(); }
    QString vorlaProdList() const { return m_steps.vorlaProdList(); }
    ReceiptInput receiptInput() const { return m_printouts.receiptInput(); }

    // The kiosk's open order whose payment staff just booked on the unsettled-payments
    // screen: sold at once with its outputs pending, which run only when staff choose
    // (finishStaffSale). False when the stored order is not covered by a payment (nothing sold).
    bool sellStaffSettled();
    // The outputs of that sale printed (on paper, not through the completion screen) or,
    // when staff print nothing, closed unprinted; either way the open order is gone after.
    void finishStaffSale(bool print);
    bool staffSalePending() const { return !m_staffOutputs.isEmpty(); }

    // The main window's contract.
    StartOutcome startUp() override;
    void attach(TCheckoutScreen *window) override { m_window.attach(window); }
    bool FirstAction() override;
    void OrderDelete() override;
    void imCASHClick(QObject *sender) override;
    void imCREDITClick(QObject *sender) override;
    void imVorlaClick(QObject *sender) override;
    void imPAYMENTClick(QObject *sender) override;
    void PayPrePhis() override;
    bool completeResumed() override;
    bool saleSave() override;
    void changeReturnEntry() override;
    QString orderTakeout() const override;
    void setOrderTakeout(const QString &takeout) override;
    // The outputs (printouts and calls) of a sale; the sale's output run calls them here.
    void TicketPrn() override;
    void LEETEKCall() override;
    void KitPrn() override;
    void AdvKitPrnEx() override;
    void OrderKitPrn() override;
    void PrintReceipt() override;
    void sendTakeoutNotice() override;
    void PrintTakeoutLabels() override;
    bool CautionPrn(const QString &reason) override;
    void PrePhisTicketPrn() { m_printouts.PrePhisTicketPrn(); }
    void en_PrintReceipt() { m_printouts.en_PrintReceipt(); }
    void CashReturnReceipt() { m_printouts.CashReturnReceipt(); }

private:
    OrderInProgress &m_order;
    CheckoutWindow m_window;
    CheckoutOrderStore m_store;
    CheckoutPrintouts m_printouts;
    CheckoutChange m_change;
    SaleOutputRunner m_outputs;
    StartupRecovery m_recovery;
    CheckoutSteps m_steps;
    CashCheckout m_cash;
    CheckoutPayPaths m_paths;
    bool m_settlingHeld = false; // OrderDelete is giving back or selling what the order holds
    QStringList m_staffOutputs;  // the outputs of a staff-settled sale, until staff choose
};
