#include "app/TestTouches.h"

#include "core/Log.h"
#include "core/widgets/ScreenWidgets.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <optional>

namespace {

struct Step
{
    int delayMs = 0;
    QString target;
};

QList<Step> parseTouches(const QString &text)
{
    QList<Step> steps;
    for (const QString &part : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        Step s;
        const qsizetype colon = part.indexOf(QLatin1Char(':'));
        bool ok = false;
        const int ms = colon > 0 ? part.left(colon).trimmed().toInt(&ok) : 0;
        s.delayMs = ok ? qMax(0, ms) : 500;
        s.target = (ok ? part.mid(colon + 1) : part).trimmed();
        if (!s.target.isEmpty())
            steps << s;
    }
    return steps;
}

QWidget *frontWindow()
{
    if (QWidget *m = QApplication::activeModalWidget())
        return m;
    if (QWidget *a = QApplication::activeWindow())
        return a;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->objectName() == QLatin1String("fmMain"))
            return w;
    return nullptr;
}

bool matches(const QWidget *w, const QString &target)
{
    if (!target.startsWith(QLatin1String("hint:")))
        return w->objectName() == target;
    const QString spec = target.mid(5);
    const qsizetype hash = spec.indexOf(QLatin1Char('#'));
    const QString hint = hash >= 0 ? spec.left(hash) : spec;
    return hintOf(w) == hint && (hash < 0 || tagOf(w) == spec.mid(hash + 1).toInt());
}

QWidget *findTarget(QWidget *root, const QString &target)
{
    if (!root)
        return nullptr;
    if (matches(root, target) && root->isVisible())
        return root;
    for (QWidget *w : root->findChildren<QWidget *>())
        if (w->isVisible() && matches(w, target))
            return w;
    return nullptr;
}

void touch(QWidget *w, std::optional<QPoint> at = std::nullopt)
{
    // A point given lands on the child there (a list's row lies on its viewport).
    QPointF local(w->width() / 2.0, w->height() / 2.0);
    if (at) {
        if (QWidget *child = w->childAt(*at)) {
            local = child->mapFrom(w, *at);
            w = child;
        } else {
            local = *at;
        }
    }
    // as a finger does, even where the window is not the active one (offscreen)
    if (w->focusPolicy() & Qt::ClickFocus)
        w->setFocus(Qt::MouseFocusReason);
    const QPointF global = w->mapToGlobal(local);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QPointer<QWidget> guard = w;
    QApplication::sendEvent(w, &press);
    if (guard)
        QApplication::sendEvent(w, &release);
}

void runFrom(std::shared_ptr<QList<Step>> steps, int index)
{
    if (index >= steps->size())
        return;
    const Step step = steps->at(index);
    QTimer::singleShot(step.delayMs, qApp, [steps, index, step] {
        // The next step is armed first: a touch may open a dialog whose own loop runs it.
        runFrom(steps, index + 1);
        QWidget *front = frontWindow();
        if (step.target.startsWith(QLatin1String("shot:"))) {
            const QString file = step.target.mid(5);
            const bool saved = front && front->grab().save(file);
            SetErrorLog(QStringLiteral("KIOSK_TEST_TOUCHES: shot %1 %2").arg(file, saved ? "saved" : "failed"));
            return;
        }
        // "<target>@<x>,<y>": that point of the control instead of its centre
        QString target = step.target;
        std::optional<QPoint> at;
        if (const qsizetype sign = target.lastIndexOf(QLatin1Char('@')); sign > 0) {
            const QStringList xy = target.mid(sign + 1).split(QLatin1Char(','));
            if (xy.size() == 2)
                at = QPoint(xy[0].toInt(), xy[1].toInt());
            target = target.left(sign);
        }
        QWidget *w = findTarget(front, target);
        if (!w) {
            SetErrorLog(QStringLiteral("KIOSK_TEST_TOUCHES: %1 not found on %2")
                            .arg(step.target, front ? front->objectName() : QStringLiteral("no window")));
            return;
        }
        SetErrorLog(QStringLiteral("KIOSK_TEST_TOUCHES: touch ") + step.target);
        touch(w, at);
    });
}

} // namespace

void armTestTouches()
{
    const QString spec = qEnvironmentVariable("KIOSK_TEST_TOUCHES");
    if (spec.trimmed().isEmpty())
        return;
    auto steps = std::make_shared<QList<Step>>(parseTouches(spec));
    runFrom(steps, 0);
}
