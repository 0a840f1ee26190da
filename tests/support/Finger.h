#pragma once

#include <QPoint>
#include <source_location>
#include <gtest/gtest.h>

class QWidget;

// A test touch is a finger: it lands on a control only when the control is shown, enabled and
// on top at the touched point (no backdrop, cover or other window over it, not cut off). Then
// it presses and lets go there and returns true; otherwise it sends nothing, fails the test at
// the caller's line naming what covers the control, and returns false.
//
//   fingerTouch(dialog->Image2);                  // at its centre
//   fingerTouchAt(line->imQTY, QPoint(20, 30));   // the minus half of a stepper
bool fingerTouch(QWidget *w, std::source_location where = std::source_location::current());
bool fingerTouchAt(QWidget *w, const QPoint &local, std::source_location where = std::source_location::current());

// As a customer waits for the screen in front of them: runs events until a finger would land on
// `w` at its centre (a cover taken down by its own timer, a dialog closing), within the shared
// wait limit; the failure names what still covers it.
::testing::AssertionResult waitTouchable(QWidget *w);

// waitTouchable, then fingerTouch.
bool fingerTouchWhenFree(QWidget *w, std::source_location where = std::source_location::current());
