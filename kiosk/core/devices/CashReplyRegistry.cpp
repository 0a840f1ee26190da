/*
 * Routes each cash-machine reply to one screen: dispatch tries the newest waiting screen, then the
 * first registered screen that claims the reply, then the screen whose window is active, and
 * otherwise logs it under a burst limit. Screens register with addScreen and mark waits through
 * CashReplyWait's constructor and destructor. A destroyed receiver is dropped from both lists.
 * instance() returns one static registry; reset clears its state, while the window lookup is kept
 * apart, so reset leaves it in place.
 */
#include "core/devices/CashReplyRegistry.h"

#include "core/runtime/Clock.h"
#include "core/runtime/Log.h"

#include <algorithm>
#include <optional>

// A receiver destroyed while still listed is removed from both lists, so dispatch cannot reach it
// afterwards.
ICashReplyReceiver::~ICashReplyReceiver()
{
    CashReplyRegistry::instance().forget(this);
}

CashReplyRegistry &CashReplyRegistry::instance()
{
    static CashReplyRegistry registry;
    return registry;
}

namespace {
void eraseAll(std::vector<ICashReplyReceiver *> &v, ICashReplyReceiver *s)
{
    v.erase(std::remove(v.begin(), v.end(), s), v.end());
}
} // namespace

void CashReplyRegistry::addScreen(ICashReplyReceiver *screen)
{
    // Null and duplicate screens are ignored; the order of addition decides which screen is asked
    // first to claim a reply.
    if (screen && std::find(m_screens.begin(), m_screens.end(), screen) == m_screens.end())
        m_screens.push_back(screen);
}

void CashReplyRegistry::removeScreen(ICashReplyReceiver *screen)
{
    eraseAll(m_screens, screen);
}

void CashReplyRegistry::beginWaiting(ICashReplyReceiver *screen)
{
    if (!screen)
        return;
    // Moving the screen to the back makes a repeated wait the newest, so it gets replies before
    // earlier waiters.
    eraseAll(m_waiting, screen);
    m_waiting.push_back(screen);
}

void CashReplyRegistry::endWaiting(ICashReplyReceiver *screen)
{
    eraseAll(m_waiting, screen);
}

void CashReplyRegistry::forget(ICashReplyReceiver *screen)
{
    eraseAll(m_screens, screen);
    eraseAll(m_waiting, screen);
}

ICashReplyReceiver *CashReplyRegistry::waitingScreen() const
{
    return m_waiting.empty() ? nullptr : m_waiting.back();
}

void CashReplyRegistry::setActiveWindowProvider(std::function<QWidget *()> provider)
{
    m_activeWindow = std::move(provider);
}

void CashReplyRegistry::reset()
{
    m_screens.clear();
    m_waiting.clear();
    m_activeWindow = nullptr;
    m_closedPayment.clear();
    m_lastUnclaimedMs = -1;
    m_burstLines = m_burstDropped = 0;
}

void CashReplyRegistry::noteClosedCashPayment(const QString &orderTime)
{
    m_closedPayment = orderTime;
}

namespace {
CashReplyRegistry::WindowLookup &windowLookup()
{
    static CashReplyRegistry::WindowLookup lookup;
    return lookup;
}
} // namespace

void CashReplyRegistry::setWindowLookup(WindowLookup lookup)
{
    windowLookup() = std::move(lookup);
}

QWidget *CashReplyRegistry::activeWindow() const
{
    if (m_activeWindow)
        return m_activeWindow();
    return windowLookup().active ? windowLookup().active() : nullptr;
}

void CashReplyRegistry::dispatch(const QString &reply)
{
    // A screen waiting for its answer gets it even while a message box is on top.
    if (ICashReplyReceiver *waiting = waitingScreen()) {
        waiting->CashRun(reply);
        return;
    }
    // A late answer belongs to the command that asked for it, not to the window in front.
    for (ICashReplyReceiver *screen : m_screens) {
        if (screen->claimsReply(reply)) {
            screen->CashRun(reply);
            return;
        }
    }
    // Both log lines below share the burst limit, asked once per reply.
    std::optional<bool> mayLog;
    auto logAllowed = [&] {
        if (!mayLog)
            mayLog = logUnclaimed();
        return *mayLog;
    };
    // The closed-payment note is logged even when an active window then takes the reply.
    if (!m_closedPayment.isEmpty() && logAllowed())
        SetErrorLog(QStringLiteral("cash reply after payment %1 closed: ").arg(m_closedPayment) + reply);
    QWidget *active = activeWindow();
    if (active) {
        for (ICashReplyReceiver *screen : m_screens) {
            if (screen->cashReplyWindow() == active) {
                screen->CashRun(reply);
                return;
            }
        }
    }
    if (!logAllowed())
        return;
    QString name;
    if (active && windowLookup().name)
        name = windowLookup().name(active);
    SetErrorLog(QStringLiteral("ETC Form ( ") + name + QStringLiteral(")") + reply);
}

bool CashReplyRegistry::logUnclaimed()
{
    // An endless stream from the machine must not flood the log.
    const qint64 now = Clock::now().toMSecsSinceEpoch();
    // Replies closer together than kBurstGapMs form one burst; a longer gap starts a new one,
    // first reporting how many the old burst dropped.
    const bool sameBurst = m_lastUnclaimedMs >= 0 && now - m_lastUnclaimedMs < kBurstGapMs;
    m_lastUnclaimedMs = now;
    if (!sameBurst) {
        if (m_burstDropped > 0)
            SetErrorLog(
                QStringLiteral("CS: %1 more unclaimed replies of the last burst not logged").arg(m_burstDropped));
        m_burstLines = 0;
        m_burstDropped = 0;
    }
    // Within a burst only the first kBurstLines replies are logged; later ones are only counted.
    if (m_burstLines >= kBurstLines) {
        ++m_burstDropped;
        return false;
    }
    ++m_burstLines;
    return true;
}

// The object holds the wait for its scope: construction begins it and destruction ends it, so the
// wait ends on every return path.
CashReplyWait::CashReplyWait(ICashReplyReceiver *screen)
    : m_screen(screen)
{
    CashReplyRegistry::instance().beginWaiting(screen);
}

CashReplyWait::~CashReplyWait()
{
    CashReplyRegistry::instance().endWaiting(m_screen);
}
