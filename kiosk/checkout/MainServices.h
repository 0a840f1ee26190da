#pragma once

#include "cart/CartModel.h"
#include "cart/CartTotals.h"
#include "core/devices/ReceiptPrinterState.h"

#include <QString>
#include <memory>
#include <vector>

class ICartWindow;
class OrderInProgress;
class QObject;
class QWidget;
class TCheckoutScreen;

// What the main window needs of checkout, manager mode, the cart and the devices; the real
// ones are handed to TfmMain when it is made. Each contract is pure: a missed override does not
// compile. Its null object (which does nothing) stands in where there is none, so the screen
// runs before those parts exist.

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
    // The ordering window hands itself over (null: it is gone); the pay paths speak to it.
    virtual void attach(TCheckoutScreen *window) = 0;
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
    virtual QString orderTakeout() const = 0; // the order record's TAKEOUT
    virtual void setOrderTakeout(const QString &takeout) = 0;
    virtual void sendTakeoutNotice() = 0;  // ";TableUp;" on cs2 when connected
    virtual void PrintTakeoutLabels() = 0; // "SEWOO Label Printer", SB, false, 10
    // The staff-call note on the kitchen printers; true when a printer took it.
    virtual bool CautionPrn(const QString &reason) = 0;
    // A paid order's sale waits for the store: its cover tells the customer and calls staff.
    virtual bool saleWaitsForStore() { return false; }
};

// A checkout that does nothing: the main window's default before the real one is handed in,
// and the base of test doubles that record only some calls.
class NullCheckout : public ICheckout
{
public:
    StartOutcome startUp() override { return StartOutcome::NoOrder; }
    void attach(TCheckoutScreen *) override {}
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
    bool CautionPrn(const QString &) override { return false; }
};

class IManagerMode
{
public:
    virtual ~IManagerMode() = default;
    virtual bool login(QWidget *) = 0;          // TfmLOGIN, modal result 1
    virtual void runManagerMenu(QWidget *) = 0; // TfmManage, modal
};

// No manager mode: nobody logs in.
class NullManagerMode : public IManagerMode
{
public:
    bool login(QWidget *) override { return false; }
    void runManagerMenu(QWidget *) override {}
};

class ICart
{
public:
    virtual ~ICart() = default;
    CartModel model;                         // the cart's lines
    QString feeVat = QStringLiteral("과세"); // tax kind of the packing fee (HSTOCK "00000000")
    virtual OrderTotals lastTotals() const = 0;
    // A stored order back into the empty cart; returns how many lines were put back.
    virtual int loadLines(const std::vector<RestoredLine> &lines) = 0;
    virtual TCheckoutScreen *screen() const = 0;         // the window it is attached to
    virtual void onItemTouched(int group, int item) = 0; // menuClick
    virtual void clearCart() = 0;                        // order record, cart lines, counters
    virtual void freeCartLines() = 0;                    // MenuFree's share of the cart
    virtual bool GettakeoutStr() = 0;                    // eat-in or take-out prompt; false: none chosen
    virtual void GetShowSelTableNo() = 0;
    virtual void attach(ICartWindow *window) = 0; // the window whose cart list it fills
};

// A cart without a screen: its lines only, no totals, no prompts.
class NullCart : public ICart
{
public:
    OrderTotals lastTotals() const override { return {}; }
    int loadLines(const std::vector<RestoredLine> &) override { return 0; }
    TCheckoutScreen *screen() const override { return nullptr; }
    void onItemTouched(int, int) override {}
    void clearCart() override {}
    void freeCartLines() override {}
    bool GettakeoutStr() override { return false; }
    void GetShowSelTableNo() override {}
    void attach(ICartWindow *) override {}
};

class IKioskDevices
{
public:
    virtual ~IKioskDevices() = default;
    virtual void PlayVoice(int) = 0;
    virtual void TimeOutReset() = 0;
    virtual void TimeOutRestart() = 0; // order clear: count from 0, watchdog on
    virtual void stopHighlightTimer() = 0;
    virtual void restartHighlightTimer() = 0; // after a touch: the highlight ends a second later
    virtual void clearDevices() = 0;          // cash reset, receipt status request
    virtual idle::ReceiptPrinterState receiptPrinter() const = 0;
    virtual QString GetCompNo() = 0;
    virtual bool SMS_MSG_Send(const QString &) = 0;
};

// No devices: nothing sounds, no timer runs, no message is sent.
class NullKioskDevices : public IKioskDevices
{
public:
    void PlayVoice(int) override {}
    void TimeOutReset() override {}
    void TimeOutRestart() override {}
    void stopHighlightTimer() override {}
    void restartHighlightTimer() override {}
    void clearDevices() override {}
    idle::ReceiptPrinterState receiptPrinter() const override { return {}; }
    QString GetCompNo() override { return {}; }
    bool SMS_MSG_Send(const QString &) override { return false; }
};

struct MainServices
{
    // The order in progress the window shows (none: one of the window's own); the checkout and
    // the cart are handed the same.
    OrderInProgress *order = nullptr;
    std::shared_ptr<ICheckout> checkout = std::make_shared<NullCheckout>();
    std::shared_ptr<IManagerMode> manager = std::make_shared<NullManagerMode>();
    std::shared_ptr<ICart> cart = std::make_shared<NullCart>();
    std::shared_ptr<IKioskDevices> devices = std::make_shared<NullKioskDevices>();
};
