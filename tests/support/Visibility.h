#pragma once

#include <QPoint>
#include <QString>
#include <gtest/gtest.h>

class QWidget;

// Checks of what a customer really sees on a shown window (offscreen platform included).
// Clicking a widget of size 0, or one hidden under another, proves nothing; these checks
// fail with a text that names the widget by its object path.
//
//   EXPECT_TRUE(customerSees(w->btnDel));
//   EXPECT_TRUE(customerCanTouch(w->btnDel));
//   EXPECT_FALSE(customerSees(line->lblTakeOutCount)); // hidden under its cover
namespace visibility {

// Smallest text a customer at arm's length reads, in points.
inline constexpr double kMinPointSize = 9.0;

// The widget's font size in points (pixel-sized fonts converted at the widget's DPI).
double fontPoints(const QWidget *w);

// "TfmMain/pnlCart/TfrmMenu/btnDel (QPushButton "X")": how failures name a widget.
QString describe(const QWidget *w);

} // namespace visibility

// The widget is shown (with every ancestor), has a non-empty geometry lying wholly inside
// each ancestor and the window, no sibling drawn above it (at any level up to the window)
// paints an at least half-opaque pixel over its centre or four inner sample points (an
// outline frame around it does not hide it, a filled cover does), and, when it shows text,
// its font is at least minPointSize points.
::testing::AssertionResult customerSees(const QWidget *w, double minPointSize = visibility::kMinPointSize);

// customerSees, and a touch at its centre reaches it: enabled, no other window in front of
// its own there (a modal dialog, the active window), and the window's topmost widget there
// is the widget or one of its children.
::testing::AssertionResult customerCanTouch(const QWidget *w, double minPointSize = visibility::kMinPointSize);

// A part of a widget meant to be touched (the minus half of a stepper picture whose middle
// carries the count): the widget is shown whole inside the window, enabled, and a touch at
// `local` (widget coordinates) reaches it or one of its children.
::testing::AssertionResult customerCanTouchAt(const QWidget *w, const QPoint &local);

// The widget's text, in its own font, fits its contents rectangle on each line (word-wrapped
// labels excepted): a caption cut at its button's edge fails.
::testing::AssertionResult captionFits(const QWidget *w);

// customerSees, and its words whole, a word-wrapped label's too: what a customer is told is
// read to its end.
::testing::AssertionResult customerReads(const QWidget *w);
