#pragma once

#include "access/AccessMode.h"
#include "support/Visibility.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QTimer>
#include <functional>
#include <QStringList>
#include <QWidget>

// The mounting the README gives for the barrier-free mode's band: the picture's lower edge
// 600 mm above the floor, 1,210 mm tall, and the highest a control's centre may lie.
inline constexpr double kMountBottomMm = 600, kMountHeightMm = 1210, kReachMm = 1200;

// How high above the floor a point at global y lies on the README's mounting of screen.
inline double heightAboveFloorMm(const QWidget *screen, int globalY)
{
    const int top = screen->mapToGlobal(QPoint(0, 0)).y();
    return kMountBottomMm + double(top + screen->height() - globalY) / screen->height() * kMountHeightMm;
}

// Walks the accessibility tree of window, as a screen reader gets it, and lists every customer
// control (a button, a list's row) that is shown but that the keys cannot stop on, that has no
// name, that lies outside the screen, or whose centre is higher than a seated customer reaches.
// `highestMm` gets the highest centre met.
inline QStringList unreachableControls(QWidget *window, const QWidget *screen, double *highestMm = nullptr)
{
    QStringList faults;
    const QList<QWidget *> stops = accessMode().controls(window);
    QList<QRect> stopRects;
    for (QWidget *s : stops)
        stopRects << QRect(s->mapToGlobal(QPoint(0, 0)), s->size());
    const QRect screenRect(screen->mapToGlobal(QPoint(0, 0)), screen->size());
    auto isControl = [](QAccessible::Role r) {
        return r == QAccessible::Button || r == QAccessible::CheckBox || r == QAccessible::RadioButton
               || r == QAccessible::Cell || r == QAccessible::TreeItem || r == QAccessible::ListItem
               || r == QAccessible::PageTab || r == QAccessible::MenuItem;
    };
    // a list that only shows (the order's lines in a payment dialog) takes no focus: its rows
    // are words, not controls
    auto readOnlyRow = [](QAccessibleInterface *c) {
        if (c->role() != QAccessible::Cell && c->role() != QAccessible::TreeItem && c->role() != QAccessible::ListItem)
            return false;
        for (QAccessibleInterface *p = c->parent(); p; p = p->parent())
            if (auto *view = qobject_cast<QAbstractItemView *>(p->object()))
                return view->focusPolicy() == Qt::NoFocus || view->selectionMode() == QAbstractItemView::NoSelection;
        return false;
    };
    // a key under a cover (a touch there reaches the cover) is not there for a finger, nor for the
    // keys; AT-SPI is told so as its view is made again (the in-process tree may keep an older one)
    auto covered = [window](QAccessibleInterface *c) {
        auto *w = qobject_cast<QWidget *>(c->object());
        if (!w || w == window || !w->isVisible())
            return false;
        const QWidget *target = w->parentWidget() && w->inherits("TouchPart") ? w->parentWidget() : w;
        const QWidget *hit = window->childAt(w->mapTo(window, w->rect().center()));
        return hit && hit != target && !target->isAncestorOf(hit) && !w->isAncestorOf(hit);
    };
    std::function<void(QAccessibleInterface *, int)> walk = [&](QAccessibleInterface *node, int depth) {
        if (!node || depth > 40)
            return;
        for (int i = 0; i < node->childCount(); ++i) {
            QAccessibleInterface *c = node->child(i);
            if (!c || !c->isValid())
                continue;
            const QAccessible::State st = c->state();
            if (st.invisible || st.offscreen || st.disabled)
                continue;
            if (isControl(c->role()) && !readOnlyRow(c) && !covered(c)) {
                auto *w = qobject_cast<QWidget *>(c->object());
                const QRect r = c->rect();
                const QString what =
                    (w ? visibility::describe(w) : QStringLiteral("row \"%1\"").arg(c->text(QAccessible::Name)))
                    + QStringLiteral(" in ") + QString::fromLatin1(window->metaObject()->className());
                bool stop = false;
                if (w && c->object() != window)
                    stop = stops.contains(w);
                if (!w || !stop) // a list's row: a stop over its centre
                    for (const QRect &s : stopRects)
                        stop = stop || (!r.isEmpty() && s.contains(r.center()));
                if (!stop)
                    faults << what + QStringLiteral(": no stop for the keys");
                if (c->text(QAccessible::Name).trimmed().isEmpty())
                    faults << what + QStringLiteral(": no name");
                if (r.isEmpty() || !screenRect.contains(r))
                    faults << what
                                  + QStringLiteral(": outside the screen (%1,%2 %3x%4)")
                                        .arg(r.x())
                                        .arg(r.y())
                                        .arg(r.width())
                                        .arg(r.height());
                else {
                    const double mm = heightAboveFloorMm(screen, r.center().y());
                    if (highestMm)
                        *highestMm = std::max(*highestMm, mm);
                    if (mm > kReachMm)
                        faults << what + QStringLiteral(": centred %1 mm above the floor").arg(qRound(mm));
                }
            }
            walk(c, depth + 1);
        }
    };
    walk(QAccessible::queryAccessibleInterface(window), 0);
    return faults;
}

// Walks the tree of each customer window in front once it was said and its look is laid on,
// again whenever its stops change (a dialog's next step, a group change), for the length of
// a test: each window met and each fault found, once.
class TreeWatch : public QObject
{
public:
    explicit TreeWatch(QWidget *screen)
        : m_screen(screen)
    {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { look(); });
        m_timer.start();
    }
    QStringList faults;
    QStringList windows; // classes of the windows walked, in the order met
    double highestMm = 0;

private:
    void look()
    {
        QWidget *window = accessMode().currentWindow();
        if (!window || !accessMode().on() || !window->property("accessAnnounced").toBool() || !accessMode().settled())
            return;
        QStringList names;
        for (QWidget *c : accessMode().controls(window))
            names << AccessMode::nameOf(c);
        const QString mark =
            QString::fromLatin1(window->metaObject()->className()) + QLatin1Char('|') + names.join(QLatin1Char('|'));
        if (mark == m_last)
            return;
        m_last = mark;
        windows << QString::fromLatin1(window->metaObject()->className());
        for (const QString &f : unreachableControls(window, m_screen, &highestMm))
            if (!faults.contains(f))
                faults << f;
    }

    QWidget *m_screen;
    QTimer m_timer;
    QString m_last;
};
