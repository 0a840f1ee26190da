#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

// The screens the watchdog looks at.
enum class WatchdogScreen { None, Main, SetMenuSelect, SetMenu321 };

// What the watchdog sees at one tick.
struct WatchdogView
{
    WatchdogScreen active = WatchdogScreen::None; // the watched screen that is the active form
    bool mainExists = false;
    qint64 mainOrderTotal = 0; // total shown on the main window
    int OrderTimeOut = 180;    // seconds
};

// What one tick decided.
struct WatchdogDecision
{
    bool playPaymentRequest = false; // the spoken reminder to pay (Voice::PaymentRequest)
    bool stopTimer = false;
    WatchdogScreen resetScreen = WatchdogScreen::None; // the window told MainCommand::ResetToStart
    WatchdogScreen countdown = WatchdogScreen::None;   // whose countdown label to update
    bool countdownVisible = false;
    int countdownSeconds = 0;
    bool operator==(const WatchdogDecision &) const = default;
};

// The counting and the decisions of the inactivity watchdog, one tick per second.
class InactivityWatchdog
{
public:
    WatchdogDecision tick(const WatchdogView &view);
    void reset() { m_count = 0; } // TimeOutReset
    int count() const { return m_count; }

private:
    static void countdown(WatchdogDecision &d, WatchdogScreen screen, int count, int timeout);
    int m_count = 0;
};

// What the watchdog needs from the screens; the main window implements it.
class IWatchdogScreens
{
public:
    virtual ~IWatchdogScreens() = default;
    virtual WatchdogScreen activeScreen() const = 0;
    virtual bool mainWindowExists() const = 0;
    virtual qint64 mainOrderTotal() const = 0;
    virtual void setCountdown(WatchdogScreen screen, bool visible, int seconds) = 0;
    // MainScreenCommand to the window of that screen's class; false when there is none.
    virtual bool postMainScreenCommand(WatchdogScreen target, int command) = 0;
    // A reset that found no window to go to ("noShow"); the kiosk's own screens keep it from
    // the customer (no box waits for a touch).
    virtual void showPlainMessage(const QString &text) = 0;
};

// tTimeOut (1000 ms, on from creation) driving an InactivityWatchdog.
class InactivityTimer : public QObject
{
    Q_OBJECT
public:
    InactivityTimer(std::function<int()> orderTimeOut, std::function<void(int)> soundPlay, QObject *parent = nullptr);
    ~InactivityTimer() override;

    QTimer tTimeOut;
    InactivityWatchdog &watchdog() { return m_watchdog; }
    void setScreens(IWatchdogScreens *screens) { m_screens = screens; }

    // One tick; the order screen also runs one after a set-menu dialog closed on its timeout.
    void tTimeOutTimer();

    static InactivityTimer *current(); // the one TimeOutReset resets

private:
    InactivityWatchdog m_watchdog;
    IWatchdogScreens *m_screens = nullptr;
    std::function<int()> m_orderTimeOut;
    std::function<void(int)> m_soundPlay;
};

// Sets the inactivity count back to 0; every touch on the order screen and the set-menu
// dialogs calls it.
void TimeOutReset();
// The order clear: the count back to 0 and tTimeOut on again, since the time-out that reset
// the screen switched it off.
void TimeOutRestart();

// Timer1: clears the touched-item highlight every 1000 ms while on; the touch handlers
// switch it off and on again after each touch.
class HighlightTimer : public QObject
{
    Q_OBJECT
public:
    explicit HighlightTimer(std::function<void()> highlightReset, QObject *parent = nullptr);
    QTimer Timer1;
    void restart();
    void Timer1Timer();

private:
    std::function<void()> m_highlightReset;
};
