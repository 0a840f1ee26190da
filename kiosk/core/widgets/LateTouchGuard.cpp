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
qint64 g_untilMs = 0; // on nowMs()
QList<QRect> g_areas;
bool g_pressDropped = false; // its release (and moves) are dropped too

bool inAreas(const QPointF &global)
{
    for (const QRect &r : std::as_const(g_areas))
        if (r.contains(global.toPoint()))
            return true;
    return false;
}

qint64 nowMs()
{
    if (g_clock)
        return g_clock->nowMs();
    static const QElapsedTimer since = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return since.elapsed();
}

bool expired()
{
    return nowMs() >= g_untilMs;
}

QString nameOf(QObject *o)
{
    return o->objectName().isEmpty() ? QString::fromLatin1(o->metaObject()->className()) : o->objectName();
}

} // namespace

void LateTouchGuard::arm(const QList<QRect> &areas, int ms)
{
    auto *app = QCoreApplication::instance();
    if (!app || ms <= 0 || areas.isEmpty())
        return;
    g_untilMs = nowMs() + ms;
    g_areas = areas;
    if (!g_guard) {
        g_guard = new LateTouchGuard(app);
        app->installEventFilter(g_guard);
    }
}

QList<QRect> LateTouchGuard::placesOf(const QList<const QWidget *> &keys)
{
    QList<QRect> places;
    for (const QWidget *key : keys)
        if (key && key->isVisible())
            places << QRect(key->mapToGlobal(QPoint(0, 0)), key->size());
    return places;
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
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin: {
        if (expired()) {
            // the moment is over: the guard goes
            g_pressDropped = false;
            QCoreApplication::instance()->removeEventFilter(this);
            deleteLater();
            g_guard = nullptr;
            return false;
        }
        const QPointF at = event->type() == QEvent::TouchBegin
                               ? (static_cast<QTouchEvent *>(event)->points().isEmpty()
                                      ? QPointF(-1, -1)
                                      : static_cast<QTouchEvent *>(event)->points().first().globalPosition())
                               : static_cast<QMouseEvent *>(event)->globalPosition();
        if (!inAreas(at))
            return false;
        g_pressDropped = true;
        SetErrorLog(QStringLiteral("late touch dropped on ") + nameOf(watched));
        return true;
    }
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd: {
        if (!g_pressDropped)
            return false;
        if (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::TouchEnd)
            g_pressDropped = false;
        return true;
    }
    default: return false;
    }
}
