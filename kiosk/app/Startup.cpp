#include "app/Startup.h"
#include "access/AccessMode.h"
#include "checkout/UnsavedSale.h"
#include "payment/HeldApprovals.h"
#include "payment/cash/HeldNoteCounts.h"
#include "printing/CautionTicket.h"
#include "printing/KitchenRoute.h"
#include "sale/PaymentIntents.h"

#include "adapters/VanAdapter.h"
#include "adapters/VanNetworks.h"
#include "core/store/BusinessDay.h"
#include "core/store/PosLease.h"
#include "checkout/StartupRecovery.h"
#include "core/store/TakeoutFeeVat.h"
#include "core/text/Common.h"
#include "core/settings/KioskSettings.h"
#include "core/settings/Language.h"
#include "core/runtime/Log.h"
#include "core/text/Message.h"
#include "core/widgets/MessageBox.h"
#include "core/settings/Settings.h"
#include "core/runtime/StartupTrace.h"
#include "core/runtime/WaitClock.h"
#include "core/settings/VorlaEnv.h"
#include "core/catalogue/GetInitData.h"
#include "core/devices/CashLink.h"
#include "core/devices/DeviceSettings.h"
#include "core/devices/InactivityWatchdog.h"
#include "core/devices/NetKitchenPrinters.h"
#include "core/devices/OrderNoticeLink.h"
#include "core/devices/SerialDevices.h"
#include "core/devices/SoundPlayer.h"
#include "core/devices/VoicePrompt.h"
#include "core/store/HeldCashRows.h"
#include "core/store/HeldScreen.h"
#include "core/widgets/TfmLoad.h"
#include "core/web/MemberService.h"
#include "core/web/TouchingClient.h"
#include "core/web/WebHttpClient.h"
#include "core/settings/PointService.h"

#include "platform/TerminationSignals.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QLabel>
#include <QMap>
#include <QScopeGuard>
#include <QTimer>

#include <QSqlError>

#include <algorithm>
#include <utility>
#include <cstdio>

QString TAKEOUT_PREORDER_ADD_AMOUNT_VAT;

namespace {
const QString kDayNotOpenMsg = QStringLiteral("관리자 모드에서 개점등록을 먼저하여야합니다.관리자에 문의하세요.");

// in the language on view: the order screen's line says it once the screen is up
QString cashLinkDownText()
{
    return shownWord("현금제어모듈 PG이 실행중이지 않아 현금기능을 사용할 수 없습니다. 구동후 재시작하십시요",
                     "The cash control module is not running: cash cannot be used. Start it, then restart.");
}

void letEventsRun()
{
    QCoreApplication::processEvents();
}

// What customers paid that waits on this kiosk's own disk for the store (held approvals, counted
// notes, change rows), by order: the approvals and notes taken, or the order's total where only
// its change row is held. `any`: something is held, so a customer has paid.
struct HeldPayment
{
    bool any = false;
    qint64 won = 0;
    heldscreen::Facts screen; // the newest order's customer's screen
};

HeldPayment heldPayment()
{
    QMap<QString, qint64> taken, total; // by the order's stamp
    HeldPayment h;
    for (const HeldApprovals::Entry &e : HeldApprovals().pending()) {
        h.any = true;
        switch (e.kind) {
        case HeldApprovals::Entry::Kind::Card:
        case HeldApprovals::Entry::Kind::Vorla: taken[e.orderStamp] += e.van.TOTAMOUNT.trimmed().toLongLong(); break;
        case HeldApprovals::Entry::Kind::Prepaid: taken[e.orderStamp] += e.prepaid.amount; break;
        case HeldApprovals::Entry::Kind::CashReceipt: break; // the cash itself is counted apart
        }
    }
    for (const HeldNoteCounts::Entry &e : HeldNoteCounts().pending()) {
        h.any = true;
        if (e.hasCount)
            taken[e.count.ORDNO] +=
                10000LL * e.count.INPUT_10000 + 5000LL * e.count.INPUT_5000 + 1000LL * e.count.INPUT_1000;
    }
    for (const HeldCashRows::Entry &e : HeldCashRows().pending()) {
        h.any = true;
        total[e.row.ORDSTAMP] = std::max<qint64>(total.value(e.row.ORDSTAMP), e.row.TOTALAMT);
    }
    for (auto it = total.cbegin(); it != total.cend(); ++it)
        taken[it.key()] = std::max(taken.value(it.key()), it.value());
    for (const qint64 won : std::as_const(taken))
        h.won += won;
    // the customer's screen kept beside the newest order's payment; the facts of orders held no
    // longer go
    QStringList stamps;
    for (const QString &stamp : taken.keys())
        stamps << stamp.left(14);
    const QString newest = stamps.isEmpty() ? QString() : *std::max_element(stamps.cbegin(), stamps.cend());
    for (const QString &folder : {HeldApprovals().folder(), HeldNoteCounts().folder(), HeldCashRows().folder()}) {
        if (!newest.isEmpty() && QFileInfo::exists(QStringLiteral("%1/%2.screen").arg(folder, newest)))
            h.screen = heldscreen::of(folder, newest);
        heldscreen::dropAllBut(folder, stamps);
    }
    return h;
}

// Closes the splash however the sequence leaves it.
struct SplashCloser
{
    TfmLoad *&splash;
    ~SplashCloser()
    {
        if (!splash)
            return;
        splash->hide();
        delete splash;
        splash = nullptr;
    }
};
} // namespace

TKioskStartup::TKioskStartup(TDM &dm, QObject *parent)
    : QObject(parent)
    , dm(dm)
{
}

TKioskStartup::~TKioskStartup()
{
    DataModuleDestroy();
    delete m_splash;
    m_splash = nullptr;
}

void TKioskStartup::makeCallDevices()
{
    if (!cash)
        cash = std::make_unique<CashLink>(cashLinkConfigFromSettings());
    if (!kitNet)
        kitNet = std::make_unique<NetKitchenPrinters>(&netKitchenConfigFromSettings);
    if (!serial)
        serial = std::make_unique<SerialDevices>(&serialRuntimeConfigFromSettings);
    if (!sound)
        sound = std::make_unique<SoundPlayer>(&soundConfigFromSettings);
}

void TKioskStartup::createDevices()
{
    // a staff call before the store answered may have made the printers' and the voice's already
    makeCallDevices();
    notice = std::make_unique<OrderNoticeLink>(&orderNoticeConfigFromSettings);
    timeOut = std::make_unique<InactivityTimer>([] { return orderTimeOutFromSettings() * accessMode().timeFactor(); },
                                                [this](int n) { SoundPlay(n); });
    highlight = std::make_unique<HighlightTimer>([this] {
        if (highlightReset)
            highlightReset();
    });
    IdHTTP = std::make_unique<web::WebHttpClient>(web::WebHttpClient::Kind::Maker);
    IdTOUCHING = std::make_unique<web::WebHttpClient>(web::WebHttpClient::Kind::Touching);

    const TSettings &s = settings();
    web.WEBSVCURL = s.WEBSVCURL;
    web.TOUCHINGURL = s.TOUCHINGURL;
    web.TouchingShopID = s.TouchingShopID;
    web.TouchingID = s.TouchingID;
    web.GMZ = s.GMZ;
    web.COMPNO = s.COMPNO;
    web.C_CODE = s.C_CODE;
    web.CAUTION_CALL_TEL = kioskSettings().CAUTION_CALL_TEL;
    web.bDebug = s.bDebug;
    web.useAutoDown = s.useAutoDown;
    // The store's point rules as configured; the points service's store information
    // overwrites them when it is fetched.
    web.rules = pointRulesFromSettings();

    // An approval that comes after its call's time limit is stored; with no dialog waiting for it
    // the store hears of it by SMS.
    setVanLateOutlets(
        {.store = [this] { return std::make_unique<SqlApprovalStore>(dm.DB); },
         .alarm = [this](const QString &text) { MemberService(*IdHTTP, web).COMMON_SMS_MSG_Send(text); }});
}

void TKioskStartup::setSplashStatus(const QString &text)
{
    if (m_splash && m_splash->lmsg)
        m_splash->lmsg->setText(text);
    letEventsRun();
}

bool TKioskStartup::DataModuleCreate()
{
    // A notice of any step (a card network's library, the points service, a port, a staff call
    // made while the store is awaited) is said on the splash and later the order screen's line:
    // no box holds the start-up pass until someone touches it.
    setNoticeOutlet([this](const QString &words) { noteAtStart(words); });
    const auto noOutlet = qScopeGuard([] { setNoticeOutlet({}); });

    // Steps 1-3: the program folder is Paths::PG_PATH(); Servers.ini names the database.
    QString error;
    if (!openStore()) {
        dm.AppClosing = true;
        return false;
    }
    // A store made before the intent records gets their table; without it every payment is
    // refused (nothing can be asked that is not on record first).
    if (!payintent::ensureTable(dm.DB, &error))
        SetErrorLog(QStringLiteral("PAY_INTENT missing and not made: ") + error);
    startupMark("step 3 database opened");

    // 4-5
    GetiniInfo();
    if (!holdPosNumber()) {
        dm.AppClosing = true;
        return false;
    }
    createDevices();
    startupMark("step 4 settings read");
    if (kioskSettings().useVorla)
        VorlaDailyRun();
    startupMark("step 5 Vorla daily job");

    // 6: the master-data loader, modal
    {
        TfmLoad load(dm.DB);
        load.exec();
    }
    startupMark("step 6 master-data loader closed");

    // 7: the splash stays until step 20, whatever happens in between
    m_splash = new TfmLoad(dm.DB);
    SplashCloser closer{m_splash};
    m_splash->SplashMode = true;
    m_splash->show();
    m_splash->repaint();
    letEventsRun();
    startupMark("step 7 splash shown");

    // 8: catalogue
    const TSettings &s = settings();
    const TKioskSettings &k = kioskSettings();
    const QString loadError = GetInitData(dm.DB, catalogueOptionsFromSettings());
    if (!loadError.isEmpty())
        SetErrorLog(QStringLiteral("GetInitData: ") + loadError);
    startupMark("step 8 catalogue loaded");

    // 9: business day (a stop asked meanwhile ends the start-up here, telling the customer nothing)
    if (TerminationSignals::requested())
        return false;
    applyOpenStatus(GetOpenStatus(dm.DB));
    // the language's own words when it has them: an English store's customer reads English
    if (businessDay().OpenStatus != QLatin1String("1"))
        tellAtStart(lang().sMSG_ARRAY[DSP_MSG_DAY_NOT_OPEN].isEmpty() ? kDayNotOpenMsg
                                                                      : lang().sMSG_ARRAY[DSP_MSG_DAY_NOT_OPEN]);
    startupMark("step 9 business day");

    // 10
    if (k.TAKEOUT_OPTION == 4)
        TAKEOUT_PREORDER_ADD_AMOUNT_VAT = GetTAKEOUT_PREORDER_ADD_AMOUNT_VAT(dm.DB);

    // 11-12: the serial-port keys and KitFont were read with the settings (GetiniInfo).
    // 13: main ports only logged, extended ports shown by SerialDevices itself
    if (!m_printerPortsOpen)
        serial->openPrinterPorts(serialPortSettingsFromSettings());
    startupMark("steps 10-13 printer ports");

    // 14
    if (k.useCASH_MACHINE && (k.CASH_MACHINE_TYPE == 0 || k.CASH_MACHINE_TYPE == 1))
        checkCashLink();
    startupMark("step 14 cash link");

    // 15
    if (k.useBell && k.Bell_Port > 0)
        serial->openPager(k.Bell_Port);
    startupMark("step 15 pager");

    // 16
    if (s.useKitComm)
        kitNet->start();
    startupMark("step 16 network kitchen printers");

    // 17: card-network library (Tavrin, FIRST DATA); failures are shown there
    VanClientStartUp(s.VANGB);
    startupMark("step 17 card-network library");

    // 18
    if ((s.useAdvance && (s.useKITmonitor || s.useOrderListOpt)) || (!s.useAdvance && !s.NotCommSvr))
        notice->tCS.start();
    startupMark("step 18 order-notice timer");

    // 19
    fetchShopSettings();
    startupMark("step 19 shop settings");

    // 20: the closer hides and frees the splash
    SetErrorLog(QStringLiteral("start-up done"));
    return true;
}

bool TKioskStartup::openStore()
{
    const HeldPayment paid = heldPayment();
    if (dm.OpenDB())
        return true;
    // The store's server may be coming up (the machine that runs it boots, the server restarts):
    // say so and try again for a while before the box.
    TfmLoad waitScreen{QSqlDatabase()};
    waitScreen.SplashMode = true;
    // A kiosk killed while its store was away may have a paid customer in front of it, the payment
    // kept on its disk: the screen says so as the running kiosk's cover does.
    // Its words are in the language that customer's screen was in, and spoken when it was in the
    // barrier-free mode: said again every storeSayAgainMs while the kiosk waits.
    StaffCall staffCall = StaffCall::NotYet;
    int shownAttempt = 2;
    const auto paidWords = [&] { return unsavedSaleText(paid.won, staffCall, paid.screen.english); };
    const auto words = [&] {
        QString text = QStringLiteral("매장 데이터베이스에 연결하고 있습니다... (%1번째 시도)").arg(shownAttempt);
        if (paid.any)
            text += QLatin1Char('\n') + paidWords();
        return text;
    };
    QElapsedTimer sinceSaid;
    const auto speak = [&](bool again) {
        if (!paid.any || !paid.screen.spoken)
            return;
        // said again once the last words are out: a slow or stuck voice gets no pile of repeats,
        // and what comes next (the staff call) is not heard behind them
        if (again && sinceSaid.isValid() && (sinceSaid.elapsed() < storeSayAgainMs || !accessMode().speaker()->quiet()))
            return;
        accessMode().sayIn(paid.screen.english, paidWords(), SpeechKind::Kept);
        sinceSaid.restart();
    };
    QElapsedTimer waited;
    waited.start();
    for (int attempt = 2;; ++attempt) {
        const qint64 left = storeWaitMs - waited.elapsed();
        if (left <= 0 || TerminationSignals::requested())
            break;
        shownAttempt = attempt;
        waitScreen.lmsg->setText(words());
        if (!waitScreen.isVisible()) {
            waitScreen.show();
            waitScreen.repaint();
        }
        if (paid.any)
            m_toldHeld = paid.screen;
        speak(true);
        QEventLoop pause;
        QTimer::singleShot(int(std::min<qint64>(storeRetryMs, left)), &pause, &QEventLoop::quit);
        pause.exec();
        if (TerminationSignals::requested())
            break;
        // A fresh connection each time: the failed one keeps nothing worth reusing.
        dm.DB = QSqlDatabase();
        QSqlDatabase::removeDatabase(QString::fromLatin1(TDM::kConnectionName));
        SetErrorLog(QStringLiteral("store database not answering: attempt %1").arg(attempt));
        if (dm.OpenDB()) {
            SetErrorLog(QStringLiteral("store database answered at attempt %1").arg(attempt));
            return true;
        }
    }
    if (TerminationSignals::requested())
        return false;
    SetErrorLog(QStringLiteral("store database not answering after %1 ms").arg(waited.elapsed()));
    if (paid.any) {
        // the minute the running kiosk gives its store before it calls staff for a paid sale
        staffCall = callStaffForHeldPayment(paid.won) ? StaffCall::Called : StaffCall::WentNowhere;
        waitScreen.lmsg->setText(words());
        speak(false);
        waitScreen.show(); // stays under the box
        SetErrorLog(QStringLiteral("start-up screen: ") + words());
    } else {
        waitScreen.hide();
    }
    // A server back while the box stands is taken at once: a paid order or an approval kept on
    // disk waits for this start, not for the box and the service's next one.
    bool answered = false;
    const auto storeBack = [&] {
        if (TerminationSignals::requested())
            return false;
        speak(true);
        dm.DB = QSqlDatabase();
        QSqlDatabase::removeDatabase(QString::fromLatin1(TDM::kConnectionName));
        answered = dm.OpenDB();
        return answered;
    };
    selfClosingMessageBox(QMessageBox::Warning, QStringLiteral("BRIOLA_K"), TDM::dbOpenFailedText(), storeBoxWaitMs,
                          storeBack, storeRetryMs);
    if (answered)
        SetErrorLog(QStringLiteral("store database answered while its box stood"));
    return answered;
}

void TKioskStartup::tellHeldPaymentSaved(const std::function<void(const QString &)> &show)
{
    if (!m_toldHeld || heldPayment().any)
        return; // nobody was told, or the store still has to take it
    const QString words =
        m_toldHeld->english ? QStringLiteral("Your order is saved.") : QStringLiteral("주문이 저장되었습니다.");
    if (show)
        show(words);
    if (m_toldHeld->spoken)
        accessMode().sayIn(m_toldHeld->english, words, SpeechKind::Kept);
    SetErrorLog(QStringLiteral("start-up: the held payment's customer told the order is saved: ") + words
                + (m_toldHeld->spoken ? QStringLiteral(" (said)") : QString()));
    m_toldHeld.reset();
}

bool TKioskStartup::callStaffForHeldPayment(qint64 won)
{
    // The settings the ticket and the voice need are the kiosk's own files (read again with the
    // rest at step 4); the printers' and the voice's devices are made for it now, the rest after
    // the store answers.
    GetiniInfo();
    makeCallDevices();
    // the route's printers get their connection first, as long as step 14 waits for the cash link
    const TSettings &s = settings();
    const int waitMs = cashChecks * cashCheckWaitMs;
    if (s.useKitComm && (!s.NotCommSvr || s.CommSvrPrtOnly || s.FoodCourt)) {
        kitNet->start();
        const auto connected = [this] {
            for (int n = 1; n <= 10; ++n)
                if (kitNet->iKitPrn(n).state() == QAbstractSocket::ConnectedState)
                    return true;
            return false;
        };
        QElapsedTimer t;
        t.start();
        while (!connected() && t.elapsed() < waitMs && !TerminationSignals::requested()) {
            QEventLoop pause;
            QTimer::singleShot(50, &pause, &QEventLoop::quit);
            pause.exec();
        }
    } else if (!s.useKitComm && (!s.NotCommSvr || s.CommSvrPrtOnly)) {
        cash->start();
        cash->waitConnected(waitMs);
    } else if (s.NotCommSvr) {
        serial->openPrinterPorts(serialPortSettingsFromSettings());
        m_printerPortsOpen = true;
    }
    const bool sent = sendCautionTicket(CheckoutDevices{cash.get(), nullptr, kitNet.get(), serial.get(), sound.get()},
                                        unsavedSaleStaffReason(won));
    SoundPlay(Voice::ErrorCallStaff);
    SetErrorLog(QStringLiteral("직원호출(주문저장안됨) start-up %1원: %2")
                    .arg(won)
                    .arg(sent ? QStringLiteral("보냄") : QStringLiteral("못보냄")));
    return sent;
}

namespace {
const QString kLeaseConnection = QStringLiteral("kiosk_pos_lease");
}

bool TKioskStartup::holdPosNumber()
{
    QString error;
    if (!PosLease::ensureTable(dm.DB, &error)) {
        SetErrorLog(QStringLiteral("POS_LEASE missing and not made, POS number not held: ") + error);
        return true;
    }
    QSqlDatabase db = QSqlDatabase::cloneDatabase(dm.DB, kLeaseConnection);
    if (!db.open()) {
        SetErrorLog(QStringLiteral("POS number not held, no connection for it: ") + db.lastError().text());
        return true;
    }
    leaseClock = std::make_unique<SystemWaitClock>();
    posLease = std::make_unique<PosLease>(db, settings().CurPosNO, PosLease::thisKiosk(), *leaseClock);
    switch (posLease->take()) {
    case PosLease::Take::Taken:
        SetErrorLog(QStringLiteral("POS %1 held").arg(settings().CurPosNO.trimmed()));
        StartupRecovery::setNumberTakenOverFrom(posLease->takenFrom());
        return true;
    case PosLease::Take::NoStore:
        SetErrorLog(QStringLiteral("POS number not held, the store did not say: ") + posLease->error());
        return true;
    case PosLease::Take::InUse: break;
    }
    posInUse = true;
    const QString words = PosLease::inUseText(settings().CurPosNO, posLease->holder());
    std::fprintf(stderr, "kiosk not started: %s\n", qUtf8Printable(words));
    // closes itself: the service starts the kiosk again, which runs once the number is free
    selfClosingMessageBox(QMessageBox::Warning, QStringLiteral("BRIOLA_K"), words, storeBoxWaitMs);
    return false;
}

void TKioskStartup::checkCashLink()
{
    setSplashStatus(QStringLiteral("현금제어모듈확인중"));
    cash->start();
    for (int check = 1; check <= cashChecks; ++check) {
        letEventsRun();
        if (cash->isConnected())
            return;
        if (check == cashChecks)
            break;
        // Returns early once connected; the next check sees it.
        cash->waitConnected(cashCheckWaitMs);
    }
    SetErrorLog(QStringLiteral("cash link down after %1 checks").arg(cashChecks));
    tellAtStart(cashLinkDownText());
}

void TKioskStartup::tellAtStart(const QString &words)
{
    SetErrorLog(words);
    noteAtStart(words);
}

void TKioskStartup::noteAtStart(const QString &words)
{
    // an unattended start waits on no box: the splash says it now, the order screen's line later
    // (one line: a box's line breaks are spaces there)
    startWords << words.simplified();
    setSplashStatus(words.simplified());
}

void TKioskStartup::fetchShopSettings()
{
    const TSettings &s = settings();
    if (s.PointGB == PointService::Touching || s.bDebug == QLatin1String("1")) {
        TouchingClient(*IdTOUCHING, web).T_Shopinfo();
        return;
    }
    if (s.PointGB == PointService::Member) {
        MemberService(*IdHTTP, web).GetGMZinfo();
        settings().COMPNO = web.COMPNO;
    }
}

void TKioskStartup::DataModuleDestroy()
{
    if (m_destroyed)
        return;
    m_destroyed = true;
    setVanLateOutlets({});
    if (posLease) {
        posLease.reset(); // lets the number go
        QSqlDatabase::removeDatabase(kLeaseConnection);
    }
    dm.DataModuleDestroy();
    VanClientShutDown(settings().VANGB);
}

void TKioskStartup::SoundPlay(int n)
{
    if (sound)
        sound->SoundPlay(n);
}

void TKioskStartup::CashReset()
{
    if (cash)
        cash->CashReset();
}
