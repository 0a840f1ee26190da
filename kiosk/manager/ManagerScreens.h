#pragma once

#include <functional>
#include <memory>

class CashLink;
class NetKitchenPrinters;
class QWidget;
class SerialDevices;
class SoundPlayer;
struct PreorderServices;

// The screens the manager menu opens, each shown modally and freed when it closes. A screen
// not built into this kiosk opens nothing.
class IManagerScreens
{
public:
    virtual ~IManagerScreens() = default;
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
};

// The screens of this kiosk, printing on `printer` (the receipt printer; may be null).
class TManagerScreens : public IManagerScreens
{
public:
    explicit TManagerScreens(SerialDevices *printer = nullptr) : m_printer(printer) {}
    void openDayOpening(QWidget *parent) override;
    void openDayClose(QWidget *parent) override;
    void undoLastClose(QWidget *parent) override;
    void openCashInOut(QWidget *parent) override;
    void openSales(QWidget *parent) override;
    void openSoldOut(QWidget *parent) override;
    void openSettings(QWidget *parent) override;
    void openExit(QWidget *parent) override;
    void openPreorder(QWidget *parent) override;

    SoundPlayer *sound = nullptr; // the dialogs' voice prompts
    std::function<void()> stopHighlightTimer; // the ordering screen's tile highlight
    std::shared_ptr<PreorderServices> preorder; // the pre-order entry's devices and set dialogs
    // The kitchen-job routes of the sales screen's cancel ticket; may be null.
    CashLink *cash = nullptr;
    NetKitchenPrinters *kitNet = nullptr;

private:
    SerialDevices *m_printer;
};
