#pragma once

#include "core/settings/Language.h"

#include <QFrame>
#include <QLabel>
#include <QPixmap>

// Small building blocks of the ordering screens. Controls made at run time are told apart
// by their "Hint" and carry their number in "Tag" (dynamic properties).

QString hintOf(const QObject *w);
int tagOf(const QObject *w);
void setHintTag(QWidget *w, const QString &hint, int tag = 0);
// Direct children of form with exactly this Hint, in creation order.
QList<QWidget *> controlsWithHint(const QWidget *form, const QString &hint);
// Removes a control made at run time. A touch may still be handled on it (a tile that redraws
// its own row), so it is hidden and loses its Hint at once and is deleted once the event loop
// gets back to it.
void discardControl(QObject *w);
// discardControl for each direct child widget of parent.
void discardChildren(QWidget *parent);
// Shows the direct children of parent made after it was shown (those not discarded).
void showChildren(QWidget *parent);

// A decimal colour number (red in the low byte) as a colour.
QColor colourOf(int number);
// A size in points of the settings as pixels of this 96-dpi screen.
int pixelsOfPoints(int points);

// Loads a picture of the program folder (relative path, any letter case). A missing or
// unreadable file gives a null pixmap and a log line naming it (context says who asked).
// In English (the customer's language unless told another), a picture with words on it is
// taken from its English twin ("en_" before the file name) when the folder has one.
QPixmap loadPicture(const QString &relative, const QString &context, int language = customerLanguage());
// The file a picture is read from in `language` (see loadPicture).
QString pictureInLanguage(const QString &relative, int language = customerLanguage());
bool pictureExists(const QString &relative);

// Staff windows say so (markStaffWindow); a window and every window it owns then read in the
// store's language. Any other window reads in the customer's.
void markStaffWindow(QWidget *window);
int windowLanguage(const QWidget *window);

// A picture or caption that can be touched. Touches end on release, as a finger lifts.
class ClickLabel : public QLabel
{
    Q_OBJECT
public:
    explicit ClickLabel(QWidget *parent = nullptr);
    // Shows the picture stretched to the control; when it is null, the fallback caption on a
    // plain box, so a missing picture still leaves a usable control.
    void setPicture(const QPixmap &pixmap, const QString &fallbackText = QString());
    bool hasPicture() const { return m_hasPicture; }
    // Drawn as a key held off while it still takes touches (a touch then says why nothing
    // happens): the ordering paused while the store does not answer.
    void setLooksOff(bool off);
    bool looksOff() const { return m_looksOff; }

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_hasPicture = false;
    bool m_looksOff = false;
};

// The tile frame: a filled rectangle with a border.
class ShapeFrame : public QFrame
{
    Q_OBJECT
public:
    explicit ShapeFrame(QWidget *parent = nullptr);
    void setColours(const QColor &brush, const QColor &pen, int penWidth);
    QColor penColour() const { return m_pen; }
    void setPenColour(const QColor &pen);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_brush = Qt::white;
    QColor m_pen = Qt::gray;
    int m_penWidth = 2;
};
