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

// What the main window needs of checkout, manager mode, the cart and the devices. Each
// default does nothing, so the screen runs before those parts exist; their issues derive
// from these classes and hand an instance to TfmMain::setServices.

class ICheckout
{
public:
    virtual ~ICheckout() = default;
    virtual void recoverAtStart() {}                  // start-up: interrupted payments, before the resume
    virtual bool FirstAction() { return false; }     // rebuild a stored open order
    virtual void OrderDelete() {}
    // The pay paths; the sender is the touched button, or null (command or chooser).
    virtual void imCASHClick(QObject * /*sender*/) {} // command 1 with the cash button
    virtual void imCREDITClick(QObject * /*sender*/) {}
    virtual void imVorlaClick(QObject * /*sender*/) {}
    virtual void imPAYMENTClick(QObject * /*sender*/) {}
    virtual void PayPrePhis() {}
    virtual void TestCash() {}
    // After FirstAction: an order already paid is finished; true when it was.
    virtual bool completeResumed() { return false; }
    virtual bool saleSave() { return false; }         // command 2 stops on false
    virtual void changeReturnEntry() {}               // RES_AMT := REQ_AMT, GetReCashReturnSALE
    virtual void TicketPrn() {}
    virtual void LEETEKCall() {}                      // with the order's ORDNO
    virtual void KitPrn() {}
    virtual void AdvKitPrnEx() {}
    virtual void OrderKitPrn() {}
    virtual void PrintReceipt() {}
    virtual QString orderTakeout() const { return {}; } // ORDER_REC_AMT.TAKEOUT
    virtual void setOrderTakeout(const QString &) {}
    virtual void sendTakeoutNotice() {}               // ";TableUp;" on cs2 when connected
    virtual void PrintTakeoutLabels() {}              // "SEWOO Label Printer", SB, false, 10
    virtual void CautionPrn(const QString &) {}       // staff-call note on the kitchen printers
};

class IManagerMode
{
public:
    virtual ~IManagerMode() = default;
    virtual bool login(QWidget *) { return false; }   // TfmLOGIN, modal result 1
    virtual void runManagerMenu(QWidget *) {}         // TfmManage, modal
};

class ICart
{
public:
    virtual ~ICart() = default;
    CartModel model;                          // the cart's lines
    QString feeVat = QStringLiteral("과세");   // tax kind of the packing fee (HSTOCK "00000000")
    virtual OrderTotals lastTotals() const { return {}; }
    // A stored order back into the empty cart; returns how many lines were put back.
    virtual int loadLines(const std::vector<RestoredLine> & /*lines*/) { return 0; }
    virtual TCheckoutScreen *screen() const { return nullptr; } // the window it is attached to
    virtual void onItemTouched(int /*group*/, int /*item*/) {} // menuClick
    virtual void clearCart() {}                       // order record, cart lines, counters
    virtual void freeCartLines() {}                   // MenuFree's share of the cart
    virtual bool GettakeoutStr() { return false; }    // eat-in or take-out prompt; false: none chosen
    virtual void GetShowSelTableNo() {}
    virtual void attach(TfmMain *) {}                 // the window whose cart list it fills
};

class IKioskDevices
{
public:
    virtual ~IKioskDevices() = default;
    virtual void PlayVoice(int) {}
    virtual void TimeOutReset() {}
    virtual void TimeOutRestart() {}                  // order clear: count from 0, watchdog on
    virtual void stopHighlightTimer() {}
    virtual void restartHighlightTimer() {}           // after a touch: the highlight ends a second later
    virtual void clearDevices() {}                    // cash reset, receipt status request
    virtual idle::ReceiptPrinterState receiptPrinter() const { return {}; }
    virtual QString GetCompNo() { return {}; }
    virtual bool SMS_MSG_Send(const QString &) { return false; }
};

struct MainServices
{
    std::shared_ptr<ICheckout> checkout = std::make_shared<ICheckout>();
    std::shared_ptr<IManagerMode> manager = std::make_shared<IManagerMode>();
    std::shared_ptr<ICart> cart = std::make_shared<ICart>();
    std::shared_ptr<IKioskDevices> devices = std::make_shared<IKioskDevices>();
};
