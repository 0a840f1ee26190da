#pragma once

class QTreeWidget;

// A pick list's rows as keys: each top-level row gets a stop over its place in the list (a
// TouchPart on the list's viewport, named by the row's first column), kept on the row as the
// list lays itself out again (larger text in the mode). Pressing one touches the row, as a
// finger does. The keypad and a screen reader then reach every row by name.
void giveRowsStops(QTreeWidget *list);
