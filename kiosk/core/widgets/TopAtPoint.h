#pragma once

#include <QPoint>
#include <QString>

class QWidget;

// What a finger touching `w` at `local` (w's coordinates) lands on: the window in front at that
// point (an open popup, else the active modal dialog, which blocks every window but its own
// children; else the active window where it lies over the point, unless w's window was opened
// from it; else a window kept on top
// over it), and in that window its topmost widget there that takes touches. The window itself
// when no child takes the touch there.
QWidget *widgetOnTopAt(const QWidget *w, const QPoint &local);

// Nullptr when a touch of `w` at `local` reaches w or one of its children; otherwise what the
// finger lands on instead (a backdrop, a cover, another window).
QWidget *coverOfAt(const QWidget *w, const QPoint &local);

// "TfmMain/imBack (ClickLabel)": a widget named by its object path and class, for the logs and
// failures that say what covers a control.
QString objectPathOf(const QWidget *w);
