/*
 * Runs the inactivity time-out: a one-second QTimer in InactivityTimer gathers a WatchdogView from
 * the screens, InactivityWatchdog counts seconds and returns a decision, and the timer carries it
 * out by playing the reminder, stopping itself, resetting a screen or updating a countdown. The
 * most recently constructed timer is kept as the current one, so TimeOutReset and TimeOutRestart
 * can zero the count from any touch handler. Ticks do nothing until setScreens has given the timer
 * its screens.
 */
#include "core/devices/InactivityWatchdog.h"

#include "core/runtime/MainScreenCommand.h"
#include "core/devices/VoicePrompt.h"

namespace {
InactivityTimer *g_current = nullptr;
} // namespace

void InactivityWatchdog::countdown(WatchdogDecision &d, WatchdogScreen screen, int count, int timeout)
{
    d.countdown = screen;
    // The countdown shows only in the last 60 seconds: with a timeout of 180, count 121 shows 59
    // seconds, while count 120 hides the label and sends 0.
    d.countdownVisible = count > timeout - 60;
    d.countdownSeconds = d.countdownVisible ? timeout - count : 0;
}

WatchdogDecision InactivityWatchdog::tick(const WatchdogView &v)
{
    WatchdogDecision d;
    switch (v.active) {
    case WatchdogScreen::Main:
        ++m_count;
        // On the tenth idle second the reminder plays only when the order has a total, and this
        // tick leaves the countdown alone.
        if (m_count == 10) {
            d.playPaymentRequest = v.mainOrderTotal > 0;
        } else if (m_count >= v.OrderTimeOut) {
            d.stopTimer = true;
            d.resetScreen = WatchdogScreen::Main;
        } else {
            countdown(d, WatchdogScreen::Main, m_count, v.OrderTimeOut);
        }
        break;
    case WatchdogScreen::SetMenuSelect:
    case WatchdogScreen::SetMenu321:
        // The set-menu dialogs fire only on the exact second, without the prompt.
        ++m_count;
        if (m_count == v.OrderTimeOut) {
            d.stopTimer = true;
            d.resetScreen = v.active;
        } else {
            countdown(d, v.active, m_count, v.OrderTimeOut);
        }
        break;
    case WatchdogScreen::None:
        // The count does not advance while no watched screen is active; only the main countdown is
        // touched, hidden with 0 seconds.
        if (v.mainExists)
            d.countdown = WatchdogScreen::Main; // hidden while another screen is active
        break;
    }
    return d;
}

InactivityTimer::InactivityTimer(std::function<int()> orderTimeOut, std::function<void(int)> soundPlay, QObject *parent)
    : QObject(parent)
    , m_orderTimeOut(std::move(orderTimeOut))
    , m_soundPlay(std::move(soundPlay))
{
    // A newer timer replaces an older one as current; the destructor clears the pointer only if it
    // still points here.
    g_current = this;
    tTimeOut.setInterval(1000);
    connect(&tTimeOut, &QTimer::timeout, this, &InactivityTimer::tTimeOutTimer);
    tTimeOut.start();
}

InactivityTimer::~InactivityTimer()
{
    if (g_current == this)
        g_current = nullptr;
}

InactivityTimer *InactivityTimer::current()
{
    return g_current;
}

void InactivityTimer::tTimeOutTimer()
{
    if (!m_screens)
        return; // start-up, before the main window exists
    WatchdogView v;
    v.active = m_screens->activeScreen();
    v.mainExists = m_screens->mainWindowExists();
    // Nothing to watch: the count stays where it is and no decision is taken.
    if (v.active == WatchdogScreen::None && !v.mainExists)
        return;
    v.mainOrderTotal = v.active == WatchdogScreen::Main ? m_screens->mainOrderTotal() : 0;
    // Without a provider the timeout is 180 seconds, the same as the WatchdogView default.
    v.OrderTimeOut = m_orderTimeOut ? m_orderTimeOut() : 180;
    const WatchdogDecision d = m_watchdog.tick(v);
    if (d.playPaymentRequest && m_soundPlay)
        m_soundPlay(Voice::PaymentRequest);
    if (d.stopTimer)
        tTimeOut.stop();
    // The plain message appears only when the command found no window and the target was a
    // set-menu dialog; a main reset with no window stays silent.
    if (d.resetScreen != WatchdogScreen::None
        && !m_screens->postMainScreenCommand(d.resetScreen, MainCommand::ResetToStart)
        && d.resetScreen != WatchdogScreen::Main)
        m_screens->showPlainMessage(QStringLiteral("noShow"));
    if (d.countdown != WatchdogScreen::None)
        m_screens->setCountdown(d.countdown, d.countdownVisible, d.countdownSeconds);
}

void TimeOutReset()
{
    if (InactivityTimer *t = InactivityTimer::current())
        t->watchdog().reset();
}

void TimeOutRestart()
{
    if (InactivityTimer *t = InactivityTimer::current()) {
        t->watchdog().reset();
        // A running timer is left as it is; only one stopped by a time-out is switched back on.
        if (!t->tTimeOut.isActive())
            t->tTimeOut.start();
    }
}

HighlightTimer::HighlightTimer(std::function<void()> highlightReset, QObject *parent)
    : QObject(parent)
    , m_highlightReset(std::move(highlightReset))
{
    Timer1.setInterval(1000);
    connect(&Timer1, &QTimer::timeout, this, &HighlightTimer::Timer1Timer);
}

void HighlightTimer::restart()
{
    // Stopping first makes the next clear come a full 1000 ms after the latest touch.
    Timer1.stop();
    Timer1.start();
}

void HighlightTimer::Timer1Timer()
{
    if (m_highlightReset)
        m_highlightReset();
}
