#include "access/AccessibleControls.h"

#include "access/AccessMode.h"
#include "access/TouchPart.h"
#include "core/widgets/ScreenWidgets.h"

#include <QAccessibleWidget>

namespace {

// A touch at the control's centre reaches something else (a cover laid over it): the keypad
// passes it by, and so is a screen reader told.
bool covered(const QWidget *w)
{
    const QWidget *target = w;
    if (auto *part = qobject_cast<const TouchPart *>(w))
        target = part->picture();
    const QWidget *window = w->window();
    if (!w->isVisible() || window == w)
        return false;
    const QPoint centre = w->mapTo(window, w->rect().center());
    const QWidget *hit = window->childAt(centre);
    return hit && hit != target && !target->isAncestorOf(hit);
}

class TouchableLabel final : public QAccessibleWidget
{
public:
    explicit TouchableLabel(QWidget *w)
        : QAccessibleWidget(w, QAccessible::Button)
    {
        if (w->metaObject()->indexOfSignal("clicked()") >= 0)
            addControllingSignal(QStringLiteral("clicked()"));
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return AccessMode::nameOf(widget());
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.focusable = true;
        s.invisible = s.invisible || covered(widget());
        if (widget()->property("accessSelected").toBool())
            s.selected = s.checked = true;
        return s;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &name) override
    {
        if (name == pressAction())
            AccessMode::press(widget());
    }
};

// A key a screen may leave blank (a tile position without a method) or cover: while it is
// marked "accessSkip" or covered a screen reader is told it is not there, as the keypad passes
// it by; the touch still works as before.
class SkippableKey final : public QAccessibleWidget
{
public:
    explicit SkippableKey(QWidget *w)
        : QAccessibleWidget(w, QAccessible::Button)
    {
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return AccessMode::nameOf(widget());
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.invisible = s.invisible || widget()->property("accessSkip").toBool() || covered(widget());
        return s;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &name) override
    {
        if (name == pressAction())
            AccessMode::press(widget());
    }
};

QAccessibleInterface *factory(const QString &className, QObject *o)
{
    // (the mark is there from the key's making on, so the interface made first is this one)
    if (className == QLatin1String("QPushButton") && o->property("accessSkip").isValid())
        return new SkippableKey(static_cast<QWidget *>(o));
    if (className == QLatin1String("TouchPart"))
        if (auto *part = qobject_cast<TouchPart *>(o))
            return new TouchableLabel(part);
    if (className != QLatin1String("ClickLabel") && className != QLatin1String("AccessStartButton"))
        return nullptr;
    auto *w = qobject_cast<ClickLabel *>(o);
    if (!w || !AccessMode::isControl(w))
        return nullptr;
    return new TouchableLabel(w);
}

} // namespace

void installAccessibleControls()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(&factory);
}

void refreshAccessibleControl(QWidget *w)
{
    if (!QAccessible::isActive() || !qobject_cast<ClickLabel *>(w))
        return;
    QAccessibleInterface *i = QAccessible::queryAccessibleInterface(w);
    if (i && (i->role() == QAccessible::Button) != AccessMode::isControl(w))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(i)); // the next query makes the right one
}
