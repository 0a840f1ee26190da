#pragma once

#include <QLabel>
#include <QPushButton>
#include <QRect>
#include <QString>

class QScrollArea;
class QVBoxLayout;
class QWidget;

// Building blocks of the manager screens: captioned panels, amount labels and the OK
// button, each placed by fixed geometry and styled by its own object name.
namespace mngform {

enum class Look { Caption, Value, Heading, Title };

QLabel *panel(QWidget *parent, const QString &name, const QRect &r, const QString &text, Look look = Look::Caption,
              Qt::Alignment align = Qt::AlignCenter);
// The OK button with the glyph "image\K_BTN_OK.bmp" (its caption when the picture is missing).
QPushButton *okButton(QWidget *parent, const QString &name, const QRect &r);
// Greys a count field and its labels out (or back in).
void setRowActive(QWidget *field, QLabel *amount, QLabel *caption, bool active);

// A scrolling list of rows "SB" whose rows stack in the returned layout (rows are inserted
// before its closing stretch).
QScrollArea *rowList(QWidget *parent, const QRect &r, QVBoxLayout **rows);

} // namespace mngform
