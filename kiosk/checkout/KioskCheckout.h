#pragma once

#include "checkout/CheckoutDialogs.h"
#include "checkout/MainServices.h"
#include "core/store/DataModule.h"
#include "core/store/HeldCashRows.h"
#include "core/store/OrderRecord.h"
#include "printing/KitchenRoute.h"
#include "printing/KitchenTickets.h"
#include "printing/ReceiptBuilder.h"
#include "printing/ReceiptHandOver.h"
#include "sale/OrderPaymentKey.h"
#include "sale/SaleSave.h"
#include "sale/OpenOrder.h"
#include "sale/PaymentIntents.h"

#include <QTimer>

#include <functional>
#include <memory>

class CashDispense;
class CashPayback;
struct DispenseResult;
class CashLink;
class OrderNoticeLink;
class NetKitchenPrinters;
class SerialDevices;
class SoundPlayer;

// The kitchen tickets of the cart on screen and the table number chosen for it; no cart, no lines.
KitchenTicketSet buildKitchenTickets(const ICart *cart, TicketUse use);

// Told to the customer when change asked of the machine before a restart is not on record.
extern const QString kChangeUnknownText;


// The checkout service of the running kiosk: open order, sale saving, printouts and the
// payment paths. Each concern lives in its own source file of this folder; this class
// only joins them behind the main window's interface.
class TKioskCheckout : public ICheckout
{
public:
    TKioskCheckout(CheckoutDevices devices, std::shared_ptr<ICart> cart);
    ~TKioskCheckout() override;

    const CheckoutDevices &devices() const { return m_devices; }

    // Kitchen tickets, the customer's order ticket and the staff-call ticket.
    void KitPrn() override;
    void OrderKitPrn() override;
    void CautionPrn(const QString &reason) override;
    ICart *cart() const { return m_cart.get(); }

    // Meal tickets on the receipt printer; the prepaid meal card's tickets.
    void TicketPrn() override;
    void PrePhisTicketPrn();
    // The pager call for ORDER_REC_AMT.ORDNO.
    void LEETEKCall() override;
    // Take-out labels on the label printer (LabelPrint.cpp).
    void PrintTakeoutLabels() override;
    // ";TableUp;" with the order's number and amount on the order-notice link before a
    // take-out label; a link that is down gets nothing.
    void sendTakeoutNotice() override;
    // Kitchen tickets through the printer drivers (DriverPrintText.cpp).
    void AdvKitPrnEx() override;

    // Customer receipt (ReceiptPrint.cpp). The completion screen and the mobile payment's
    // approval come in through these until their own parts are joined here.
    void PrintReceipt() override;
    void en_PrintReceipt();
    std::shared_ptr<IReceiptHandOver> completion;
    std::function<ReceiptAppr()> vorlaApproval;
    ReceiptInput receiptInput() const; // the stored order, cart and counters as printed now

    // Change voucher for change not paid out, full form (CashReturnReceipt.cpp).
    void CashReturnReceipt();

    // Open order and sale saving (KioskCheckoutOrder.cpp).
    bool FirstAction() override;
    void OrderDelete() override;
    bool saleSave() override;
    QString orderTakeout() const override;
    void setOrderTakeout(const QString &takeout) override;
    // Stores the cart as the open order before money moves; true when stored.
    bool TableSave();
    // The open order the payments write their keys into.
    OpenOrderRef openOrder() const;
    // The store connection and its shared transaction: the data module's, or for tests the
    // named connection.
    void setDatabase(const QString &connectionName);
    QSqlDatabase database() const;
    TIBTransaction &transaction();
    salesave::Options saleOptions;

    // The output sequence of this order by name; whether outputs now run again after a
    // restart (the paper says so) (SaleOutputs.cpp).
    QStringList standardOutputNames() const;
    bool reprinting() const { return m_reprint; }

    // Start-up: the intent records left open by an interruption, before the resume
    // (StartupRecovery.cpp).
    void recoverAtStart() override;
    // The customer's order may not be charged until staff settle a payment of it.
    bool chargeBlocked() const;

    // The pay paths (CheckoutPaths.cpp, CheckoutCash.cpp).
    void imCASHClick(QObject *sender) override;
    void imCREDITClick(QObject *sender) override;
    void imVorlaClick(QObject *sender) override;
    void imPAYMENTClick(QObject *sender) override;
    void PayPrePhis() override;
    void TestCash() override;
    bool completeResumed() override;
    void changeReturnEntry() override;
    // The payment dialogs the paths open; tests give their own.
    std::shared_ptr<ICheckoutDialogs> dialogs;
    // Journal rows of cash that left the machine while the store database could not take
    // them; tried again every heldRetryMs until they commit, and at every resume.
    HeldCashRows heldRows;
    int heldRetryMs = 10000;
    // Tries the held rows now; the retry runs on while any stay.
    void flushHeldRows();
    // Stores the cart as the open order unless it is stored already (the screen's OrderSave);
    // false when that failed.
    bool storeOrder();
    // The cart lines as the payment dialogs list them.
    QList<CheckoutListRow> listRows() const;
    // Vorla product texts of the cart.
    QString vorlaProdName() const;
    QString vorlaProdList() const;

private:
    // A sale saved with its outputs pending, then those outputs run (SaleOutputs.cpp).
    bool saveSaleWithOutputs(const QStringList &outputs);
    void runOneOutput(const QString &name);
    void runSaleOutputs(const QStringList &names, QStringList done = {});
    payintent::Intent pendingOutputsOf(const QString &orderStamp) const;
    void finishPendingOutputs(const openorder::StoredOrder &order, const payintent::Intent &mark);
    QString m_outputsDue;
    qint64 m_outputsMark = 0;
    bool m_reprint = false;
    // The start-up pass (StartupRecovery.cpp).
    void recoverIntent(const payintent::Intent &intent);
    void probeAcceptance(const payintent::Intent &intent);
    void toStaff(const payintent::Intent &intent, const QString &why, bool alarm);
    void keepHeldPointUseForStaff();
    bool refuseBlocked(QWidget *button);

    void sendOrderNotice();
    // Shared steps of the paths.
    void showBackdrop();
    void finishSoldScreen(bool clear);
    void cancelledDialog(QWidget *button);
    void afterDialog(bool paid, QWidget *button);
    bool startPayment(QWidget *button, int message);
    bool dayOpen(QWidget *button);
    bool askTakeout(QWidget *button);
    // Cash: the change step and its records.
    void payChange();
    void journalPaidChange(qint64 payout = 0);
    // `mayStillPay`: the machine gave no final answer, the voucher is held (its id in *hold).
    void journalVoucher(qint64 payout = 0, bool mayStillPay = false, qint64 *hold = nullptr);
    void printVoucher();
    void finishCashSale(bool changeKnown = true);
    void stampSaleOnChangeRows();
    // A pay-out's answer after the kiosk gave up on it: what it paid comes off the voucher
    // `voucher` it was put on (its pay-out record `payout` noted), or without a voucher number
    // is journalled as change paid.
    void onLateDispense(const DispenseResult &late, const TORDER_REC_AMT &order, const QString &voucher = {},
                        qint64 payout = 0, qint64 hold = 0);
    // Before the open order goes: money it holds is settled (true when it became a sale).
    bool settleHeldMoney();
    void giveBackHeldCash(int amount);
    std::unique_ptr<CashDispense> m_dispense;
    std::unique_ptr<CashPayback> m_payback; // kept for a late answer, like m_dispense
    bool m_settlingHeld = false; // OrderDelete is giving back or selling what the order holds
    QTimer m_heldRetry;

    CheckoutDevices m_devices;
    std::shared_ptr<ICart> m_cart;
    QString m_connection;
    std::unique_ptr<TIBTransaction> m_ibt;
};
