/*
 * Checks whether a simulated finger would reach a widget and only then sends a left click there;
 * otherwise it adds a gtest failure at the caller's source line. fingerLandsOn is the single
 * check, and each touch function goes through it. fingerTouch aims at the widget's centre.
 * waitTouchable polls the same check until it passes or the shared wait limit runs out.
 */
#include "Finger.h"

#include "Visibility.h"
#include "WaitUntil.h"

#include "core/widgets/TopAtPoint.h"

#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Shown, enabled, and what a finger at `local` lands on is w or one of its children (a point
// outside w, or cut off by a frame or the window's edge, lands elsewhere).
::testing::AssertionResult fingerLandsOn(const QWidget *w, const QPoint &local)
{
    // The description is built first so every failure below names the widget the same way.
    const std::string who = visibility::describe(w).toStdString();
    // A widget can report visible while its window is hidden, so both are checked.
    if (!w->isVisible() || !w->window()->isVisible())
        return ::testing::AssertionFailure() << who << ": not shown";
    if (!w->isEnabled())
        return ::testing::AssertionFailure() << who << ": disabled";
    if (w->testAttribute(Qt::WA_TransparentForMouseEvents))
        return ::testing::AssertionFailure() << who << ": lets touches through";
    if (!w->rect().contains(local))
        return ::testing::AssertionFailure() << who << ": (" << local.x() << "," << local.y() << ") lies outside it";
    // coverOfAt returns something only when a widget other than w or its children is on top at the
    // point. When that is the window itself, the point falls outside w's visible area.
    if (const QWidget *cover = coverOfAt(w, local))
        return ::testing::AssertionFailure()
               << who << ": a touch at (" << local.x() << "," << local.y() << ") lands on "
               << (cover == w->window() ? std::string("the window itself (outside it or cut off there)")
                                        : visibility::describe(cover).toStdString());
    return ::testing::AssertionSuccess();
}

} // namespace

bool fingerTouchAt(QWidget *w, const QPoint &local, std::source_location where)
{
    if (const ::testing::AssertionResult reached = fingerLandsOn(w, local); !reached) {
        ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line()))
            << "a finger cannot touch it: " << reached.message();
        return false;
    }
    // The click is sent only after every check passed, so a failed touch sends no event at all.
    QTest::mouseClick(w, Qt::LeftButton, {}, local);
    return true;
}

bool fingerTouch(QWidget *w, std::source_location where)
{
    // The null case is reported here before w is dereferenced on its way to fingerTouchAt.
    if (!w) {
        ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line())) << "no widget to touch (null pointer)";
        return false;
    }
    return fingerTouchAt(w, w->rect().center(), where);
}

::testing::AssertionResult waitTouchable(QWidget *w)
{
    if (!w)
        return ::testing::AssertionFailure() << "no widget to touch (null pointer)";
    // waitUntil keeps only a bool, so on timeout the check runs once more to get a message that
    // describes the final state.
    if (waitUntil([w] { return bool(fingerLandsOn(w, w->rect().center())); }))
        return ::testing::AssertionSuccess();
    return fingerLandsOn(w, w->rect().center());
}

bool fingerTouchWhenFree(QWidget *w, std::source_location where)
{
    // waitTouchable already fails on null, so fingerTouch below always gets a widget.
    if (const ::testing::AssertionResult free = waitTouchable(w); !free) {
        ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line()))
            << "a finger cannot touch it: " << free.message();
        return false;
    }
    return fingerTouch(w, where);
}
