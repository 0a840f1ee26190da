#pragma once

#include "manager/ManagerScreens.h"
#include "manager/sales/SaleCancelRun.h"
#include "manager/sales/UnsettledPaymentsScreen.h"
#include "preorder/TfmPREODER_Payment.h"

#include <QSqlDatabase>
#include <functional>
#include <memory>

class CashLink;
class ICheckoutDialogs;
class NetKitchenPrinters;
class OrderInProgress;
class QWidget;
class SerialDevices;
class SoundPlayer;
struct PreorderServices;

// The screens of this kiosk, printing on `printer` (the receipt printer; may be null).
class TManagerScreens : public IManagerScreens
{
public:
    explicit TManagerScreens(SerialDevices *printer = nullptr)
        : m_printer(printer)
    {
    }
    // The pre-order payment is not built yet.
    // The pre-order payment screen pays through the checkout's dialogs: without them it has
    // nothing to pay with.
    bool hasScreen(ManagerTile t) const override
    {
        return t != ManagerTile::PreorderPayment || payDialogsFor != nullptr;
    }
    void openDayOpening(QWidget *parent) override;
    void openDayClose(QWidget *parent) override;
    void undoLastClose(QWidget *parent) override;
    void openCashInOut(QWidget *parent) override;
    void openSales(QWidget *parent) override;
    void openManualDispense(QWidget *parent) override;
    void openSoldOut(QWidget *parent) override;
    void openSettings(QWidget *parent) override;
    void openExit(QWidget *parent) override;
    void openPreorder(QWidget *parent) override;
    void openPreorderPayment(QWidget *parent) override;
    void openUnsettledPayments(QWidget *parent) override;
    int unsettledPayments() override;

    SoundPlayer *sound = nullptr;               // the dialogs' voice prompts
    std::function<void()> stopHighlightTimer;   // the ordering screen's tile highlight
    std::shared_ptr<PreorderServices> preorder; // the pre-order entry's devices and set dialogs
    // The kitchen-job routes of the sales screen's cancel ticket; may be null.
    CashLink *cash = nullptr;
    NetKitchenPrinters *kitNet = nullptr;
    // The web services and the order notice of the sales screen's cancellation.
    SaleCancelServices saleCancel;
    // The payment dialogs of the pre-order payment screen, made for the order it pays (an
    // order of the screen's own, never the customer's), and its voice prompts.
    std::function<std::shared_ptr<ICheckoutDialogs>(OrderInProgress &)> payDialogsFor;
    std::function<void(int)> playVoice;
    // Pay-outs of closed pre-order payment screens still awaiting the cash machine.
    std::shared_ptr<PreorderPayouts> preorderPayouts = std::make_shared<PreorderPayouts>();
    // The staff calls about pay-out records that hold the cash machine (the checkout's).
    std::shared_ptr<HeldCashCalls> heldCashCalls;
    // The sale of an order whose payment staff settle, and its papers on staff's word.
    StaffSaleHooks staffSale;

private:
    SerialDevices *m_printer;
};

// The cash-receipt dialog for a sale already paid in cash, with no open order to write into:
// `order` holds the sale's amounts (the sales screen's own record, never the customer's) and
// takes the approval. The new HCASHRECPAPPR key (its approval number in the record's
// CASH_APPR_NO), or 0 when none was issued.
int issueCashReceiptAfterTheFact(QWidget *owner, OrderInProgress &order, SoundPlayer *sound, QSqlDatabase db);
