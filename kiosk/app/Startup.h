#pragma once

#include "core/store/DataModule.h"
#include "core/store/HeldScreen.h"
#include "core/store/OrderRecord.h"
#include "core/web/WebServiceSettings.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class CashLink;
class OrderNoticeLink;
class NetKitchenPrinters;
class SerialDevices;
class SoundPlayer;
class InactivityTimer;
class HighlightTimer;
class TfmLoad;
class PosLease;
class WaitClock;
namespace web {
class WebHttpClient;
}

// Tax kind of the packing fee, read at start-up when TAKEOUT_OPTION is 4.
extern QString TAKEOUT_PREORDER_ADD_AMOUNT_VAT;

// The start-up sequence of the data module and the devices, links and clients it owns.
// The device objects are made after the settings are read (step 4), because their ports
// and addresses come from the settings.
class TKioskStartup : public QObject
{
    Q_OBJECT
public:
    explicit TKioskStartup(TDM &dm, QObject *parent = nullptr);
    ~TKioskStartup() override;

    TDM &dm;
    // The program's one order in progress: the ordering window, the cart, the checkout and its
    // dialogs are handed it (kioskMainServices).
    OrderInProgress order;
    std::unique_ptr<CashLink> cash;
    std::unique_ptr<OrderNoticeLink> notice;
    std::unique_ptr<NetKitchenPrinters> kitNet;
    std::unique_ptr<SerialDevices> serial;
    std::unique_ptr<SoundPlayer> sound;
    std::unique_ptr<InactivityTimer> timeOut;
    std::unique_ptr<HighlightTimer> highlight;
    std::unique_ptr<web::WebHttpClient> IdHTTP;
    std::unique_ptr<web::WebHttpClient> IdTOUCHING;
    WebServiceSettings web;

    // Step 14: checks of the cash link and the wait between two of them.
    int cashChecks = 6;
    int cashCheckWaitMs = 1000;

    // A store that does not answer at start is tried again every `storeRetryMs` for up to
    // `storeWaitMs`, the screen saying so; then the box, which closes itself after
    // `storeBoxWaitMs`, so that the service starts the program again (tests shorten them). The
    // store is still tried every `storeRetryMs` under the box: once it answers, the box goes and
    // the start goes on.
    int storeWaitMs = 60000;
    int storeRetryMs = 3000;
    int storeBoxWaitMs = 30000;
    // A paid customer told in the barrier-free mode while the kiosk waits hears the words again
    // this long after they were last said.
    int storeSayAgainMs = 15000;

    // This kiosk's hold on its POS number while it runs; `posInUse`: another running kiosk of
    // the store holds it, so this one did not start (the words shown for `storeBoxWaitMs`).
    std::unique_ptr<WaitClock> leaseClock;
    std::unique_ptr<PosLease> posLease;
    bool posInUse = false;

    // TDM.DataModuleCreate: the twenty steps. False only when the database cannot be opened
    // (the message has been shown, AppClosing is set), another running kiosk holds this
    // kiosk's POS number (`posInUse`) or a stop was asked meanwhile: the program must end.
    bool DataModuleCreate();
    // TDM.DataModuleDestroy: stops reconnection and unloads the card-network library.
    void DataModuleDestroy();

    void SoundPlay(int n);
    void CashReset();
    // The highlight clearer of the order screen; set by whoever shows it.
    std::function<void()> highlightReset;

    TfmLoad *splash() const { return m_splash; }
    // What the start-up has to tell (the day not open, the cash link down), in the language on
    // view: shown on the splash as it comes and on the order screen's line once that is up.
    QStringList startWords;
    // After the start-up pass: the customer of a payment held on disk, told while the store was
    // awaited, reads (`show`) that the order is saved once nothing of it is held any more, in the
    // language their screen was in, and hears it where that screen was in the barrier-free mode.
    void tellHeldPaymentSaved(const std::function<void(const QString &)> &show);

private:
    bool openStore();
    bool holdPosNumber();
    void createDevices();
    // the printers' and the voice's devices a staff call needs; kept when made already
    void makeCallDevices();
    bool callStaffForHeldPayment(qint64 won); // true when the kitchen's ticket went out
    void checkCashLink();
    void fetchShopSettings();
    void setSplashStatus(const QString &text);
    void tellAtStart(const QString &words); // logged, then as noteAtStart
    void noteAtStart(const QString &words);

    TfmLoad *m_splash = nullptr;
    bool m_destroyed = false;
    std::optional<heldscreen::Facts> m_toldHeld; // the held payment's customer was told of the wait
    bool m_printerPortsOpen = false;             // opened early for a staff call before the store answered
};
