#pragma once

#include <QRect>
#include <QString>
#include <QStringList>

class QAbstractItemView;
class QWidget;

// What a customer reads on a shown window, measured without a test framework, so that the
// screen renderers check their pictures with the very rules the screen tests use. Each check
// returns what is wrong in one line, naming the widget by its object path, or "" when nothing is.
namespace textlooks {

// The text a widget shows, as plain text; empty when it shows none.
QString shownText(const QWidget *w);

// The widget's rectangle on the screen.
QRect globalRect(const QWidget *w);

// Shown whole: not scrolled out of a list's view (the customer scrolls to it) and not hidden.
bool inView(const QWidget *w);

// The widget's font size in points (pixel-sized fonts converted at the widget's DPI).
double fontPoints(const QWidget *w);

// "TfmMain/pnlCart/TfrmMenu/btnDel (QPushButton "X")": how failures name a widget.
QString describe(const QWidget *w);

// The widget's words, in its own font, fit its contents rectangle: each line of an unwrapped
// caption is no wider and the lines no taller; a word-wrapped label's words fit when wrapped
// (only checked when wrappedToo, else such a label passes).
QString captionCut(const QWidget *w, bool wrappedToo);

// Every line of a list shows its words whole (no "Soybean Paste St…"), inside the list's view,
// at no less than leastPoints; in a list that wraps its words, on as many lines as its row holds.
QString cellsCut(QAbstractItemView *view, double leastPoints);

// Larger text on a window: every text shown whole (wrapped labels too) and at no less than
// leastPoints, every list's lines whole; one line per fault.
QStringList largeTextFaults(QWidget *window, double leastPoints);

} // namespace textlooks
