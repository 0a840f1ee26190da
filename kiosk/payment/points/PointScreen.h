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
// Loads image/<STRING_LANGUAGE><file> into the label; false (label left as it is) when missing.
bool loadPicture(QLabel *label, const QString &file);
// The same picture as a key's face; the caption stays when the picture is missing.
bool loadKeyPicture(QPushButton *key, const QString &file);
// Shows `text` whole in the label: at `largestPx` when it fits there on one line, else wrapped
// at the largest pixel size (down to `smallestPx`) at which every line fits the label.
void showFitted(QLabel *label, const QString &text, int largestPx, int smallestPx);
// Lets pending window messages run, so a changed picture is painted.
void letPaint();

} // namespace pointscreen
