/*
 * Drops touches for a set time after arm(), using one filter on the whole application that is
 * shared through file-level state. arm() sets the end time and installs the filter the first time
 * it is needed. While the time runs, the filter eats spontaneous presses and the moves and release
 * that follow a dropped press. The first press after the end time removes and deletes the guard,
 * so the next arm() installs a new one.
 */
#include "core/widgets/LateTouchGuard.h"

#include "core/runtime/Log.h"
#include "core/runtime/WaitClock.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPointer>
#include <QTouchEvent>
#include <QWidget>

namespace {

QPointer<LateTouchGuard> g_guard;
WaitClock *g_clock = nullptr;
// Both the end time and its comparison use nowMs(). If setClock changes the clock while the guard
// is armed, the end time is read against a different base.
qint64 g_untilMs = 0;        // on nowMs()
bool g_pressDropped = false; // its release (and moves) are dropped too

qint64 nowMs()
{
    if (g_clock)
        return g_clock->nowMs();
    // When no WaitClock is set, this timer starts on the first call, so times count from that
    // first use of the guard.
    static const QElapsedTimer since = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return since.elapsed();
}

bool expired()
{
    // The end is inclusive. For example, an end time of 13000 drops a press at 12999 and lets one
    // through at 13000.
    return nowMs() >= g_untilMs;
}

QString nameOf(QObject *o)
{
    return o->objectName().isEmpty() ? QString::fromLatin1(o->metaObject()->className()) : o->objectName();
}

} // namespace

void LateTouchGuard::arm(int ms)
{
    auto *app = QCoreApplication::instance();
    if (!app || ms <= 0)
        return;
    // Arming again only moves the end time: the guard that is already installed stays, and a
    // shorter time can replace a longer one.
    g_untilMs = nowMs() + ms;
    if (!g_guard) {
        g_guard = new LateTouchGuard(app);
        app->installEventFilter(g_guard);
    }
}

bool LateTouchGuard::armed()
{
    return g_guard && !expired();
}

void LateTouchGuard::setClock(WaitClock *clock)
{
    g_clock = clock;
}

bool LateTouchGuard::eventFilter(QObject *watched, QEvent *event)
{
    // only what comes from the screen is a touch: the keypad's presses are the program's own
    if (!event->spontaneous())
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin: {
        if (expired()) {
            // the moment is over: the guard goes
            g_pressDropped = false;
            QCoreApplication::instance()->removeEventFilter(this);
            deleteLater();
            // QPointer would clear itself only when deleteLater runs. Clearing it now means an
            // arm() before then installs a new guard and does not reuse the dying one.
            g_guard = nullptr;
            return false;
        }
        g_pressDropped = true;
        SetErrorLog(QStringLiteral("late touch dropped on ") + nameOf(watched));
        return true;
    }
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd: {
        // Moves and releases of a press that was let through pass untouched.
        if (!g_pressDropped)
            return false;
        if (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::TouchEnd)
            g_pressDropped = false;
        return true;
    }
    default: return false;
    }
}
