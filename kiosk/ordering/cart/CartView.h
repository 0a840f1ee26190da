#pragma once

#include <QPointer>
#include <map>

class CartModel;
class QPixmap;
class QString;
class QWidget;
class TfrmMenu;

// What every item screen shows of its cart the same way: the count badges on the tiles and
// the frames of the lines.

// The count badge ("F_QTY", Tag i) of tile i on form: made at the tile picture's lower right
// corner when missing, showing "image\" + count + "num_on.png" (or the count itself when
// that picture is missing), removed at 0. A tile not on the page shown gets none.
void updateCountBadge(QWidget *form, int i, int count);

// Frames whose line left the model go from the screen at once, from memory later (the frame
// may be the sender that is still running).
void dropGoneFrames(std::map<int, QPointer<TfrmMenu>> &frames, const CartModel &model);

// loadPicture for the pictures a cart shows again and again (count badges, the remove key):
// a file is read once and kept while it stays the same file (path, size, change time); a
// missing or unreadable one is logged as loadPicture does, each time.
QPixmap cartPicture(const QString &relative, const QString &context);
