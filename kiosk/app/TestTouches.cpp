#include "app/TestTouches.h"

#include "core/runtime/Log.h"
#include "core/widgets/ScreenWidgets.h"
#include "core/widgets/TopAtPoint.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QKeySequence>
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <memory>

namespace {

struct Step
{
    int delayMs = 0;
    QString target;
    bool optional = false; // "?<target>": touched only when it is there at once, else skipped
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
        if (s.target.startsWith(QLatin1Char('?'))) {
            s.optional = true;
            s.target = s.target.mid(1);
        }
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

QPoint centreOf(const QWidget *w)
{
    return QPoint(w->width() / 2, w->height() / 2);
}

// The shown widget of that name in `root`; of several, one that nothing covers.
QWidget *findTarget(QWidget *root, const QString &target)
{
    if (!root)
        return nullptr;
    QList<QWidget *> found;
    if (matches(root, target) && root->isVisible())
        found << root;
    for (QWidget *w : root->findChildren<QWidget *>())
        if (w->isVisible() && matches(w, target))
            found << w;
    for (QWidget *w : found)
        if (!coverOfAt(w, centreOf(w)))
            return w;
    return found.value(0);
}

void touchAt(QWidget *w, const QPointF &local)
{
    // A finger gives the focus as a real press does (a sent event does not get it from Qt).
    for (QWidget *f = w; f; f = f->isWindow() ? nullptr : f->parentWidget()) {
        if (f->isEnabled() && (f->focusPolicy() & Qt::ClickFocus)) {
            f->setFocus(Qt::MouseFocusReason);
            break;
        }
    }
    const QPointF global = w->mapToGlobal(local);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QPointer<QWidget> guard = w;
    QApplication::sendEvent(w, &press);
    if (guard)
        QApplication::sendEvent(w, &release);
}

void touch(QWidget *w)
{
    touchAt(w, QPointF(centreOf(w)));
}

// How long a step waits for its target to be on screen (and enabled) before the script
// gives up: generous, so that a slow or busy machine only makes it late.
constexpr int kTargetWaitMs = 60000;
constexpr int kRetryMs = 20;
int waitLimitMs = kTargetWaitMs; // what armTestTouches was given

// "<window>/<target>": the target only while the window of that object name is in front.
QWidget *findEnabled(QWidget *front, const QString &target)
{
    const qsizetype slash = target.indexOf(QLatin1Char('/'));
    if (slash >= 0 && (!front || front->objectName() != target.left(slash)))
        return nullptr;
    QWidget *w = findTarget(front, target.mid(slash + 1));
    return w && w->isEnabled() ? w : nullptr;
}

// "row:[<window>/]<object name>#<n>": the list, found as every other target is, and the index
// of its n-th row (from 0); an invalid index while the list or that row is not there.
QModelIndex rowOf(QWidget *front, const QString &target, QAbstractItemView **view)
{
    const QString spec = target.mid(4);
    const qsizetype hash = spec.indexOf(QLatin1Char('#'));
    *view = qobject_cast<QAbstractItemView *>(findEnabled(front, spec.left(hash)));
    const int row = hash >= 0 ? spec.mid(hash + 1).toInt() : 0;
    if (!*view || !(*view)->model() || row < 0 || row >= (*view)->model()->rowCount())
        return {};
    return (*view)->model()->index(row, 0);
}

// A "row:" step's list when it holds that row, scrolled to it; `cover` gets what lies over the
// row's centre.
bool rowThere(QWidget *front, const QString &target, QWidget **cover)
{
    QAbstractItemView *view = nullptr;
    const QModelIndex index = rowOf(front, target, &view);
    if (!index.isValid())
        return false;
    view->scrollTo(index);
    *cover = coverOfAt(view->viewport(), view->visualRect(index).center());
    return true;
}

// The row touched in its first column.
void touchRow(QWidget *front, const QString &target)
{
    QAbstractItemView *view = nullptr;
    const QModelIndex index = rowOf(front, target, &view);
    if (!index.isValid())
        return;
    view->scrollTo(index);
    touchAt(view->viewport(), QRectF(view->visualRect(index)).center());
}

void runFrom(std::shared_ptr<QList<Step>> steps, int index);

// The main window has run its start-up (the recovery pass and the resume).
bool startedUp()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("fmMain") && w->property("startUpDone").toBool())
            return true;
    return false;
}

// "<target>[<label>=<text>]": the target only once that label of the window in front shows
// that text where a customer reads it, nothing over it (a touch that must follow what the screen
// says, not a time).
bool conditionHolds(QWidget *front, const QString &condition)
{
    if (condition.isEmpty())
        return true;
    const qsizetype eq = condition.indexOf(QLatin1Char('='));
    auto *label = qobject_cast<QLabel *>(findTarget(front, condition.left(eq)));
    return eq > 0 && label && label->text() == condition.mid(eq + 1) && !coverOfAt(label, centreOf(label));
}

// Tries the step until its target is there; the next step's delay counts from the touch.
void attempt(std::shared_ptr<QList<Step>> steps, int index, int waitedMs)
{
    Step step = steps->at(index);
    QString condition;
    if (step.target.endsWith(QLatin1Char(']')) && step.target.contains(QLatin1Char('['))) {
        const qsizetype open = step.target.lastIndexOf(QLatin1Char('['));
        condition = step.target.mid(open + 1, step.target.size() - open - 2);
        step.target = step.target.left(open);
    }
    QWidget *front = frontWindow();
    const bool shot = step.target.startsWith(QLatin1String("shot:"));
    const bool row = step.target.startsWith(QLatin1String("row:"));
    const bool key = step.target.startsWith(QLatin1String("key:"));
    // A target that is there but covered (a backdrop, a cover, another window over it) is not
    // touched: a finger would land on what covers it.
    QWidget *cover = nullptr;
    bool there = false;
    if (!startedUp() || !conditionHolds(front, condition))
        there = false;
    else if (shot || key)
        there = front != nullptr;
    else if (row)
        there = rowThere(front, step.target, &cover) && !cover;
    else if (QWidget *target = findEnabled(front, step.target))
        there = !(cover = coverOfAt(target, centreOf(target)));
    // an optional step skips a missing target, never a covered one
    if (!there && step.optional && startedUp() && !cover) {
        SetErrorLog(QStringLiteral("KIOSK_TEST_TOUCHES: skipped ") + step.target);
        runFrom(steps, index + 1);
        return;
    }
    if (!there) {
        if (waitedMs >= waitLimitMs) {
            const QString why =
                cover ? QStringLiteral("covered by ") + objectPathOf(cover) : QStringLiteral("not found");
            SetErrorLog(
                QStringLiteral("KIOSK_TEST_TOUCHES: FAILED: %1 %2 on %3 within %4 ms; "
                               "the %5 remaining touches are dropped")
                    .arg(steps->at(index).target, why, front ? front->objectName() : QStringLiteral("no window"))
                    .arg(waitLimitMs)
                    .arg(steps->size() - index));
            return;
        }
        QTimer::singleShot(kRetryMs, qApp, [steps, index, waitedMs] { attempt(steps, index, waitedMs + kRetryMs); });
        return;
    }
    // The next step is armed first: a touch may open a dialog whose own loop runs it.
    runFrom(steps, index + 1);
    if (shot) {
        const QString file = step.target.mid(5);
        const bool saved = front->grab().save(file);
        SetErrorLog(QStringLiteral("KIOSK_TEST_TOUCHES: shot %1 %2").arg(file, saved ? "saved" : "failed"));
        return;
    }
    if (key) {
        // a key of the keypad, by its Qt name ("key:Down", "key:Return")
        const QKeySequence seq = QKeySequence::fromString(step.target.mid(4), QKeySequence::PortableText);
        SetErrorLog(QStringLiteral("KIOSK_TEST_TOUCHES: key ") + step.target.mid(4));
        if (seq.count() == 1) {
            QWidget *to = QApplication::focusWidget() && QApplication::focusWidget()->window() == front
                              ? QApplication::focusWidget()
                              : front;
            QKeyEvent down(QEvent::KeyPress, seq[0].key(), Qt::NoModifier);
            QKeyEvent up(QEvent::KeyRelease, seq[0].key(), Qt::NoModifier);
            QPointer<QWidget> guard = to;
            QApplication::sendEvent(to, &down);
            if (guard)
                QApplication::sendEvent(to, &up);
        }
        return;
    }
    SetErrorLog(QStringLiteral("KIOSK_TEST_TOUCHES: touch ") + step.target);
    if (row)
        touchRow(front, step.target);
    else
        touch(findEnabled(front, step.target));
}

void runFrom(std::shared_ptr<QList<Step>> steps, int index)
{
    if (index >= steps->size())
        return;
    QTimer::singleShot(steps->at(index).delayMs, qApp, [steps, index] { attempt(steps, index, 0); });
}

} // namespace

void armTestTouches(int targetWaitMs)
{
    waitLimitMs = targetWaitMs;
    const QString spec = qEnvironmentVariable("KIOSK_TEST_TOUCHES");
    if (spec.trimmed().isEmpty())
        return;
    auto steps = std::make_shared<QList<Step>>(parseTouches(spec));
    runFrom(steps, 0);
}
