#pragma once

#include <QSqlDatabase>
#include <functional>
#include <memory>

class CashLink;
class NetKitchenPrinters;
class QWidget;
class SerialDevices;
class SoundPlayer;
struct PreorderServices;

// The screens the manager menu opens, each shown modally and freed when it closes. A screen
// not built into this kiosk opens nothing, and hasScreen() says so, so that its tile can show
// it is not there.
enum class ManagerTile { ManualDispense, PreorderPayment };

class IManagerScreens
{
public:
    virtual ~IManagerScreens() = default;
    virtual bool hasScreen(ManagerTile) const { return true; }
    virtual void openDayOpening(QWidget *) {}      // TfmMNG01_01
    virtual void openDayClose(QWidget *) {}        // TfmMNG01_02
    virtual void undoLastClose(QWidget *) {}       // SaleMoveCancel
    virtual void openSales(QWidget *) {}           // TfmMNG03
    virtual void openCashInOut(QWidget *) {}       // TfmMNG04
    virtual void openSoldOut(QWidget *) {}         // TfmMNG_05
    virtual void openManualDispense(QWidget *) {}  // TfmMNG06
    virtual void openPreorder(QWidget *) {}        // TfmPREODER
    virtual void openPreorderPayment(QWidget *) {} // TfmPREODER_Payment
    virtual void openSettings(QWidget *) {}        // TfmMNG_ENV
    virtual void openExit(QWidget *) {}            // Tfrexit
    // The payments that wait for staff (UnsettledPaymentsScreen) and how many there are.
    virtual void openUnsettledPayments(QWidget *) {}
    virtual int unsettledPayments() { return 0; }
};
