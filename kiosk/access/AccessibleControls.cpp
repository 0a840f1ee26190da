#include "access/AccessibleControls.h"

#include "access/AccessMode.h"
#include "access/TouchPart.h"
#include "core/widgets/ScreenWidgets.h"

#include <QAccessibleWidget>

namespace {

class TouchableLabel final : public QAccessibleWidget
{
public:
    explicit TouchableLabel(QWidget *w) : QAccessibleWidget(w, QAccessible::Button)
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

QAccessibleInterface *factory(const QString &className, QObject *o)
{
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
