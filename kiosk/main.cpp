#include <QApplication>
#include <QPointer>
#include <QTimer>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>

#include "core/runtime/Clock.h"
#include "core/store/DataModule.h"
#include "core/store/PosLease.h"
#include "core/settings/Settings.h"
#include "core/runtime/Log.h"
#include "core/widgets/MessageBox.h"
#include "core/widgets/ScreenServices.h"
#include "core/runtime/StartupTrace.h"
#include "core/loader/StartupPrefetch.h"
#include "app/Startup.h"
#include "app/StartupServices.h"
#include "app/AccessHooks.h"
#include "app/TestTouches.h"
#include "core/devices/InactivityWatchdog.h"
#include "ordering/MainWatchdogScreens.h"
#include "ordering/TfmMain.h"
#include "platform/SingleInstance.h"
#include "platform/TerminationSignals.h"

namespace {
// Test and demo hooks: end the event loop after N ms; save a picture of the main window
// (touches and kill points: TestTouches.h, core/runtime/KillPoint.h).
void armTestHooks(QWidget *mainWindow)
{
    bool ok = false;
    const int exitAfter = qEnvironmentVariableIntValue("KIOSK_EXIT_AFTER_MS", &ok);
    if (ok && exitAfter >= 0)
        QTimer::singleShot(exitAfter, qApp, [] { QCoreApplication::exit(0); });
    const QString shot = qEnvironmentVariable("KIOSK_SCREENSHOT");
    if (!shot.isEmpty()) {
        QPointer<QWidget> w = mainWindow;
        QTimer::singleShot(1500, qApp, [w, shot] {
            if (w && w->grab().save(shot))
                SetErrorLog(QStringLiteral("screenshot saved: ") + shot);
        });
    }
}

// Test hook: KIOSK_TEST_NOW=yyyyMMddHHmmss holds the program's clock at that moment, so that
// kiosks of one test start their orders in the same second.
void holdClockForTest()
{
    const QString at = qEnvironmentVariable("KIOSK_TEST_NOW");
    if (at.isEmpty())
        return;
    const QDateTime moment = QDateTime::fromString(at, QStringLiteral("yyyyMMddHHmmss"));
    if (!moment.isValid())
        return;
    Clock::setTestNow(moment);
    SetErrorLog(QStringLiteral("clock held at ") + at);
}

// The database client library answers SIGTERM and SIGINT itself: besides passing them on to
// our handler (which ends the kiosk in order and then shuts the engine down), it wakes a thread
// of its own that shuts the engine down at once, racing our shutdown and the exit handlers;
// now and then the process then crashes at exit. That thread asks for a confirmation first,
// which is refused here; every other shutdown goes ahead.
int refuseSignalShutdown(const int reason, const int /*mask*/, void * /*arg*/)
{
    constexpr int signalReason = -5; // fb_shutrsn_signal
    return reason == signalReason ? 1 : 0;
}

// Done before the store is first asked for: a store that never answers at start leaves the
// library loaded by the failed attempts, its thread armed for the next stop. The library stays
// loaded (the connections load it anyway) so that what is registered here lasts.
void keepDatabaseEngineFromSignals()
{
    void *fb = ::dlopen("libfbclient.so.2", RTLD_NOW);
    if (!fb)
        return;
    using Callback = int (*)(const int, const int, void *);
    using AddCallback = intptr_t (*)(intptr_t * status, Callback, const int mask, void *arg);
    if (auto add = reinterpret_cast<AddCallback>(::dlsym(fb, "fb_shutdown_callback"))) {
        intptr_t status[20] = {};
        constexpr int confirmation = 1; // fb_shut_confirmation
        if (add(status, &refuseSignalShutdown, confirmation, nullptr) != 0)
            SetErrorLog(QStringLiteral("database engine: signals not kept from it"));
    }
}

// Test hook: shorter waits for a store that does not answer at start (KIOSK_STORE_WAIT_MS for
// the attempts, KIOSK_STORE_RETRY_MS between two, KIOSK_STORE_BOX_WAIT_MS for the box).
void shortenStoreWaits(TKioskStartup &startup)
{
    const auto take = [](const char *name, int &value) {
        bool ok = false;
        const int v = qEnvironmentVariableIntValue(name, &ok);
        if (ok && v >= 0)
            value = v;
    };
    take("KIOSK_STORE_WAIT_MS", startup.storeWaitMs);
    take("KIOSK_STORE_RETRY_MS", startup.storeRetryMs);
    take("KIOSK_STORE_BOX_WAIT_MS", startup.storeBoxWaitMs);
}

int runKiosk(int argc, char *argv[])
{
    QApplication app(argc, argv);
    installScreenServices();
    startupMark("application made");
    startupMarkFirstPaints();
    // The loader's picture and the fonts are read while the database opens.
    StartupPrefetch prefetch;
    app.setApplicationName(QStringLiteral("BRIOLA_K"));
    app.setApplicationDisplayName(QStringLiteral("BRIOLA_K"));

    // One running kiosk; the lock is held until the process ends.
    SingleInstance instance;
    if (!instance.acquire()) {
        // A start by hand reads the console; the session's start reads the log.
        const QString why = QStringLiteral("kiosk not started: ") + instance.refusal();
        SetErrorLog(why);
        std::fprintf(stderr, "%s\n", qUtf8Printable(why));
        if (instance.heldByAnother())
            plainMessageBox(QMessageBox::Warning, QStringLiteral("BRIOLA_K"), QStringLiteral("실행중입니다."));
        return 1;
    }
    SetErrorLog(QStringLiteral("kiosk started"));
    holdClockForTest();
    startupMark("single instance held");
    TerminationSignals termination;

    keepDatabaseEngineFromSignals();
    TDM dm;
    TKioskStartup startup(dm);
    shortenStoreWaits(startup);
    if (!startup.DataModuleCreate()) {
        if (TerminationSignals::requested()) {
            termination.logUnread();
            SetErrorLog(QStringLiteral("kiosk ended"));
            return 0;
        }
        if (startup.posInUse) {
            SetErrorLog(QStringLiteral("kiosk ended: its POS number is in use"));
            return 3;
        }
        // Without the database the order screen could only fail: end here, and the service
        // starts the program again.
        SetErrorLog(QStringLiteral("kiosk ended: database not reachable"));
        return 2;
    }
    startupMark("step 20 splash closed");

    QPointer<TfmMain> main = ShowOrderingScreen(kioskMainServices(startup));
    attachAccessMode(main);
    AccessWatchdogScreens watchdogScreens;
    if (startup.timeOut)
        startup.timeOut->setScreens(&watchdogScreens);
    SetErrorLog(QStringLiteral("main window shown"));
    startupMark("main window shown");
    armTestHooks(main);
    armTestTouches();
    // Another kiosk took this kiosk's POS number over while this one was stopped or cut from the
    // store: the payment in hand is finished, then the kiosk ends as one refused its number at
    // start does, in the same words.
    if (startup.posLease)
        startup.posLease->setOnLost([&startup, main](const QString &holder) {
            const QString words = PosLease::inUseText(settings().CurPosNO, holder);
            const auto leave = [&startup, words] {
                std::fprintf(stderr, "kiosk stopped: %s\n", qUtf8Printable(words));
                selfClosingMessageBox(QMessageBox::Warning, QStringLiteral("BRIOLA_K"), words, startup.storeBoxWaitMs);
                startup.posInUse = true;
                QCoreApplication::exit(3);
            };
            if (main)
                main->stopOrdering(words, leave);
            else
                leave();
        });
    // The one start-up sequence over what an interruption left (the checkout's recovery), before
    // the ordering screen takes a touch and over it, so its messages show in front of it.
    if (main && !TerminationSignals::requested() && !startup.posInUse) {
        main->runStartUp(startup.startWords);
        startup.tellHeldPaymentSaved([main](const QString &words) {
            if (main)
                main->SetMSG(words, false);
        });
    }

    // A signal during start-up left the loops that ran then, as did the number lost; the main
    // loop is not entered.
    int rc = 0;
    if (TerminationSignals::requested())
        termination.logUnread();
    else if (startup.posInUse)
        rc = 3;
    else
        rc = app.exec();
    delete main.data();
    startup.DataModuleDestroy();
    SetErrorLog(startup.posInUse ? QStringLiteral("kiosk ended: its POS number is in use")
                                 : QStringLiteral("kiosk ended"));
    return rc;
}

// The embedded database engine unloads its plugins on a thread of its own when the last
// connection goes; left to the exit handlers, that races them and can crash at exit. Shut it
// down here, once every connection is gone.
void shutDownDatabaseEngine()
{
    void *fb = ::dlopen("libfbclient.so.2", RTLD_NOW | RTLD_NOLOAD);
    if (!fb)
        return;
    using Shutdown = int (*)(unsigned int timeoutMs, int reason);
    if (auto shutdown = reinterpret_cast<Shutdown>(::dlsym(fb, "fb_shutdown")))
        shutdown(10000, -3); // fb_shutrsn_app_stopped
    ::dlclose(fb);
}
} // namespace

int main(int argc, char *argv[])
{
    startupMark("main entered");
    const int rc = runKiosk(argc, argv);
    shutDownDatabaseEngine();
    // Everything of the kiosk has ended in order by now (the log is written line by line). The
    // database client keeps a thread of its own that outlives its shutdown; the exit handlers
    // unload the libraries under it and the process could crash on its way out (a stop while the
    // store was awaited did, now and then). Nothing is left for them to do: leave without them.
    // Only the kiosk's own streams are flushed: a library's stream may be held by its thread
    // (the voice's reader waits on its speech service), and flushing them all would wait for it.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(rc);
}
