#include "core/widgets/TopAtPoint.h"

#include <QApplication>
#include <QWidget>

namespace {

// `ancestor` is `w`'s window or one of the windows it was opened from.
bool windowAncestorOf(const QWidget *ancestor, const QWidget *w)
{
    for (const QWidget *x = w; x; x = x->parentWidget())
        if (x == ancestor)
            return true;
    return false;
}

// The window a touch at `global` meets first, given the touched control's own window.
QWidget *windowInFront(QWidget *own, const QPoint &global)
{
    // an open popup takes every touch (a touch outside closes it)
    if (QWidget *popup = QApplication::activePopupWidget(); popup && popup != own)
        return popup;
    if (QWidget *modal = QApplication::activeModalWidget(); modal && modal != own) {
        // a window-modal dialog blocks only the windows it was opened from
        const bool blocks =
            modal->windowModality() == Qt::WindowModal ? windowAncestorOf(own, modal) : !windowAncestorOf(modal, own);
        if (blocks)
            return modal;
    }
    // a window opened from the active one stays above it (as a window manager keeps a dialog
    // over its parent), even before the activation reaches it
    QWidget *active = QApplication::activeWindow();
    if (active && active != own && !windowAncestorOf(active, own) && active->isVisible()
        && active->frameGeometry().contains(global))
        return active;
    if (!(own->windowFlags() & Qt::WindowStaysOnTopHint)) {
        for (QWidget *t : QApplication::topLevelWidgets())
            if (t != own && t->isVisible() && (t->windowFlags() & Qt::WindowStaysOnTopHint)
                && t->frameGeometry().contains(global))
                return t;
    }
    return own;
}

} // namespace

QWidget *widgetOnTopAt(const QWidget *w, const QPoint &local)
{
    QWidget *own = w->window();
    const QPoint global = w->mapToGlobal(local);
    QWidget *front = windowInFront(own, global);
    if (front != own)
        return front;
    QWidget *hit = own->childAt(own->mapFromGlobal(global));
    return hit ? hit : own;
}

QWidget *coverOfAt(const QWidget *w, const QPoint &local)
{
    QWidget *hit = widgetOnTopAt(w, local);
    return hit == w || w->isAncestorOf(hit) ? nullptr : hit;
}

QString objectPathOf(const QWidget *w)
{
    if (!w)
        return QStringLiteral("nothing");
    QStringList names;
    for (const QWidget *x = w; x; x = x->isWindow() ? nullptr : x->parentWidget())
        names.prepend(x->objectName().isEmpty() ? QString::fromLatin1(x->metaObject()->className()) : x->objectName());
    return QStringLiteral("%1 (%2)").arg(names.join(QLatin1Char('/')),
                                         QString::fromLatin1(w->metaObject()->className()));
}
