#pragma once

#include <QString>

class QDialog;
class QLabel;
class QPushButton;
class QWidget;

// Shared building blocks of the full-screen points dialogs (chooser, points use, completion):
// a borderless 1080x1920 form at 0,0 over a grey background, keys and labels with fixed
// geometry, pictures from the program's "image" folder under the language prefix.
namespace pointscreen {

void setUpForm(QDialog *form, const QString &objectName);
QPushButton *key(QWidget *parent, const QString &name, const QString &caption, int x, int y, int w, int h, int px = 34);
QLabel *label(QWidget *parent, const QString &name, int x, int y, int w, int h, int px = 30,
              Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter);
// Loads image/<the customer's picture prefix><file> into the label; false (label left as it is) when missing.
bool loadPicture(QLabel *label, const QString &file);
// The same picture as a key's face; the caption stays when the picture is missing.
bool loadKeyPicture(QPushButton *key, const QString &file);
// Shows `text` whole in the label: at `largestPx` when it fits there on one line, else wrapped
// at the largest pixel size (down to `smallestPx`) at which every line fits the label.
void showFitted(QLabel *label, const QString &text, int largestPx, int smallestPx);
// Lets pending window messages run, so a changed picture is painted.
void letPaint();

// Points and the balance after them as a listener hears them, in the language on view, each
// figure with its unit: Used, "500", "1,185" gives "사용 포인트 500점, 잔여 포인트 1,185점" or
// "Points used: 500 points. Balance: 1,185 points." A figure that is not a number stays as given.
enum class PointsLine { Used, Saved };
QString pointsWords(PointsLine line, const QString &points, const QString &balance);

} // namespace pointscreen
