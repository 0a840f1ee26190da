#pragma once

#include "cart/CartModel.h"
#include "cart/CartTotals.h"
#include "core/devices/ReceiptPrinterState.h"

#include <QString>
#include <memory>
#include <vector>

class QObject;
class QWidget;
class TCheckoutScreen;
class TfmMain;

// What the main window needs of checkout, manager mode, the cart and the devices; the real
// ones are handed to TfmMain when it is made. The checkout's contract is pure: a missed override
// does not compile. The other defaults do nothing, so the screen runs before those parts exist.

// What the start-up found: no stored order, an order back on screen, or one already paid
// that was finished as a sale.
enum class StartOutcome { NoOrder, OrderResumed, OrderFinished };

class ICheckout
{
public:
    virtual ~ICheckout() = default;
    // The start-up's one sequence over what an interruption left behind (held cash rows into
    // the journal, the pass over the payment records, the stored order resumed and, when it
    // is paid already, finished); the program runs it once.
    virtual StartOutcome startUp() = 0;
    virtual bool FirstAction() = 0; // rebuild a stored open order
    virtual void OrderDelete() = 0;
    // The pay paths; the sender is the touched button, or null when the payment chooser calls.
    virtual void imCASHClick(QObject *sender) = 0;
    virtual void imCREDITClick(QObject *sender) = 0;
    virtual void imVorlaClick(QObject *sender) = 0;
    virtual void imPAYMENTClick(QObject *sender) = 0;
    virtual void PayPrePhis() = 0;
    // After FirstAction: an order already paid is finished; true when it was.
    virtual bool completeResumed() = 0;
    virtual bool saleSave() = 0;          // false: the sale is not stored and the checkout stops
    virtual void changeReturnEntry() = 0; // RES_AMT := REQ_AMT, GetReCashReturnSALE
    virtual void TicketPrn() = 0;
    virtual void LEETEKCall() = 0; // with the order's ORDNO
    virtual void KitPrn() = 0;
    virtual void AdvKitPrnEx() = 0;
    virtual void OrderKitPrn() = 0;
    virtual void PrintReceipt() = 0;
    virtual QString orderTakeout() const = 0; // ORDER_REC_AMT.TAKEOUT
    virtual void setOrderTakeout(const QString &takeout) = 0;
    virtual void sendTakeoutNotice() = 0;               // ";TableUp;" on cs2 when connected
    virtual void PrintTakeoutLabels() = 0;              // "SEWOO Label Printer", SB, false, 10
    virtual void CautionPrn(const QString &reason) = 0; // staff-call note on the kitchen printers
};

// A checkout that does nothing: the main window's default before the real one is handed in,
// and the base of test doubles that record only some calls.
class NullCheckout : public ICheckout
{
public:
    StartOutcome startUp() override { return StartOutcome::NoOrder; }
    bool FirstAction() override { return false; }
    void OrderDelete() override {}
    void imCASHClick(QObject *) override {}
    void imCREDITClick(QObject *) override {}
    void imVorlaClick(QObject *) override {}
    void imPAYMENTClick(QObject *) override {}
    void PayPrePhis() override {}
    bool completeResumed() override { return false; }
    bool saleSave() override { return false; }
    void changeReturnEntry() override {}
    void TicketPrn() override {}
    void LEETEKCall() override {}
    void KitPrn() override {}
    void AdvKitPrnEx() override {}
    void OrderKitPrn() override {}
    void PrintReceipt() override {}
    QString orderTakeout() const override { return {}; }
    void setOrderTakeout(const QString &) override {}
    void sendTakeoutNotice() override {}
    void PrintTakeoutLabels() override {}
    void CautionPrn(const QString &) override {}
};

class IManagerMode
{
public:
    virtual ~IManagerMode() = default;
    virtual bool login(QWidget *) { return false; } // TfmLOGIN, modal result 1
    virtual void runManagerMenu(QWidget *) {}       // TfmManage, modal
};

class ICart
{
public:
    virtual ~ICart() = default;
    CartModel model;                         // the cart's lines
    QString feeVat = QStringLiteral("과세"); // tax kind of the packing fee (HSTOCK "00000000")
    virtual OrderTotals lastTotals() const { return {}; }
    // A stored order back into the empty cart; returns how many lines were put back.
    virtual int loadLines(const std::vector<RestoredLine> & /*lines*/) { return 0; }
    virtual TCheckoutScreen *screen() const { return nullptr; } // the window it is attached to
    virtual void onItemTouched(int /*group*/, int /*item*/) {}  // menuClick
    virtual void clearCart() {}                                 // order record, cart lines, counters
    virtual void freeCartLines() {}                             // MenuFree's share of the cart
    virtual bool GettakeoutStr() { return false; }              // eat-in or take-out prompt; false: none chosen
    virtual void GetShowSelTableNo() {}
    virtual void attach(TfmMain *) {} // the window whose cart list it fills
};

class IKioskDevices
{
public:
    virtual ~IKioskDevices() = default;
    virtual void PlayVoice(int) {}
    virtual void TimeOutReset() {}
    virtual void TimeOutRestart() {} // order clear: count from 0, watchdog on
    virtual void stopHighlightTimer() {}
    virtual void restartHighlightTimer() {} // after a touch: the highlight ends a second later
    virtual void clearDevices() {}          // cash reset, receipt status request
    virtual idle::ReceiptPrinterState receiptPrinter() const { return {}; }
    virtual QString GetCompNo() { return {}; }
    virtual bool SMS_MSG_Send(const QString &) { return false; }
};

struct MainServices
{
    std::shared_ptr<ICheckout> checkout = std::make_shared<NullCheckout>();
    std::shared_ptr<IManagerMode> manager = std::make_shared<IManagerMode>();
    std::shared_ptr<ICart> cart = std::make_shared<ICart>();
    std::shared_ptr<IKioskDevices> devices = std::make_shared<IKioskDevices>();
};
