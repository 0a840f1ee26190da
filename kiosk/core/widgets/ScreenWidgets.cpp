/*
 * Provides helpers the screens share. Controls are tagged with "Hint" and "Tag" properties, and a
 * Hint of "-" marks a discarded control that showChildren skips. Other helpers convert colour
 * numbers and points, pick a picture's language variant and load it with logging, and give staff
 * windows the store's language. ClickLabel is a label that emits clicked on release and can be
 * greyed as off. ShapeFrame draws a filled, outlined rectangle that the barrier-free look can
 * override.
 */
#include "core/widgets/ScreenWidgets.h"
#include "core/settings/Language.h"

#include "core/settings/KioskSettings.h"
#include "core/runtime/Log.h"
#include "core/runtime/Paths.h"

#include <QFileInfo>

#include <algorithm>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>

QString hintOf(const QObject *w)
{
    // This is empty when the property was never set, and tagOf gives 0 in that case.
    return w->property("Hint").toString();
}

int tagOf(const QObject *w)
{
    return w->property("Tag").toInt();
}

void setHintTag(QWidget *w, const QString &hint, int tag)
{
    w->setProperty("Hint", hint);
    w->setProperty("Tag", tag);
}

QList<QWidget *> controlsWithHint(const QWidget *form, const QString &hint)
{
    QList<QWidget *> out;
    // Only direct children are searched, not grandchildren.
    for (QObject *o : form->children())
        if (o->isWidgetType() && hintOf(o) == hint)
            out << static_cast<QWidget *>(o);
    return out;
}

void discardControl(QObject *o)
{
    if (!o)
        return;
    // out of its window at once: a screen reader lists a window's children, hidden ones too,
    // until the deletion comes
    if (o->isWidgetType()) {
        static_cast<QWidget *>(o)->hide();
        static_cast<QWidget *>(o)->setParent(nullptr);
    }
    // The Hint, Tag and name are cleared so that lookups by hint or name skip the control before
    // the deferred delete runs.
    o->setProperty("Hint", QStringLiteral("-"));
    o->setProperty("Tag", QVariant());
    o->setObjectName(QString());
    o->deleteLater();
}

void discardChildren(QWidget *parent)
{
    for (QWidget *w : parent->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        discardControl(w);
}

void showChildren(QWidget *parent)
{
    // Discarded controls have already left their parent. The "-" test also skips a control that
    // was marked that way and kept.
    for (QWidget *w : parent->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (hintOf(w) != QLatin1String("-"))
            w->show();
}

QColor colourOf(int number)
{
    // The low byte is red, the next is green, then blue. For example, 0x0000FF gives (255,0,0) and
    // 0xFF0000 gives (0,0,255).
    return QColor(number & 0xff, (number >> 8) & 0xff, (number >> 16) & 0xff);
}

int pixelsOfPoints(int points)
{
    // Integer maths truncates: 12 pt gives 16 px and 10 pt gives 13 px. Zero or negative points
    // give at least 1 px.
    return qMax(1, points * 96 / 72);
}

bool pictureExists(const QString &relative)
{
    return QFileInfo::exists(Paths::findFile(relative));
}

QString pictureInLanguage(const QString &relative, int language)
{
    // Only language 1 gets a variant. Other languages always use the given path.
    if (language != 1)
        return relative;
    // Both separators are handled. With no separator, slash is -1, so the whole path is the name
    // and "en_" is put in front.
    const qsizetype slash = std::max(relative.lastIndexOf(QLatin1Char('/')), relative.lastIndexOf(QLatin1Char('\\')));
    const QString name = relative.mid(slash + 1);
    if (name.startsWith(QLatin1String("en_"), Qt::CaseInsensitive))
        return relative;
    const QString english = relative.left(slash + 1) + QStringLiteral("en_") + name;
    // The variant is used only if its file exists, so a missing translation falls back to the
    // given picture.
    return QFileInfo::exists(Paths::findFile(english)) ? english : relative;
}

void markStaffWindow(QWidget *window)
{
    window->setProperty("staffWindow", true);
}

int windowLanguage(const QWidget *window)
{
    // Any ancestor marked as staff makes the whole subtree use the store's language.
    for (const QWidget *w = window; w; w = w->parentWidget())
        if (w->property("staffWindow").toBool())
            return storeLanguage();
    return customerLanguage();
}

QPixmap loadPicture(const QString &given, const QString &context, int language)
{
    const QString relative = pictureInLanguage(given, language);
    const QString path = Paths::findFile(relative);
    if (!QFileInfo::exists(path)) {
        SetErrorLog(QStringLiteral("%1: picture missing: %2").arg(context, relative));
        return {};
    }
    QImageReader reader(path);
    // The format is chosen from the file's bytes rather than its extension.
    reader.setDecideFormatFromContent(true);
    const QImage image = reader.read();
    if (image.isNull()) {
        SetErrorLog(QStringLiteral("%1: picture unreadable: %2: %3").arg(context, relative, reader.errorString()));
        return {};
    }
    // A missing or unreadable file gives a null pixmap after one log line naming the context.
    return QPixmap::fromImage(image);
}

ClickLabel::ClickLabel(QWidget *parent)
    : QLabel(parent)
{
    // The picture is stretched to the label's size.
    setScaledContents(true);
}

void ClickLabel::setPicture(const QPixmap &pixmap, const QString &fallbackText)
{
    m_hasPicture = !pixmap.isNull();
    if (m_hasPicture) {
        setStyleSheet(QString());
        setText(QString());
        setPixmap(pixmap);
        return;
    }
    // A null fallbackText leaves the label blank and keeps its earlier style sheet. An empty but
    // non-null text still gets the styled key box.
    clear();
    if (!fallbackText.isNull()) {
        setAlignment(Qt::AlignCenter);
        setWordWrap(true);
        // a key that is off looks off, as its picture would (drawn grey)
        setStyleSheet(
            QStringLiteral("ClickLabel { background:#5a4636; color:white; border:2px solid #d9a441;"
                           "border-radius:8px; font-weight:bold; font-size:20px; }"
                           "ClickLabel:disabled { background:#3b3029; color:#8c8178; border-color:#6b5a3c; }"));
        setText(fallbackText);
    }
}

void ClickLabel::mouseReleaseEvent(QMouseEvent *event)
{
    // A press that slides off the label before release gives no click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QLabel::mouseReleaseEvent(event);
}

void ClickLabel::setLooksOff(bool off)
{
    // A repaint happens only when the state changes.
    if (m_looksOff == off)
        return;
    m_looksOff = off;
    update();
}

void ClickLabel::paintEvent(QPaintEvent *event)
{
    QLabel::paintEvent(event);
    // A touch area over a key drawn in the screen's background (no picture, no caption of its
    // own): off, it greys that key as an own picture would be drawn grey. A key that only looks
    // off is greyed whatever draws it.
    if (m_looksOff || (!isEnabled() && pixmap().isNull() && text().isEmpty())) {
        QPainter p(this);
        // The overlay is dark grey with an alpha of 170 out of 255, painted over whatever the
        // label drew.
        p.fillRect(rect(), QColor(40, 40, 40, 170));
    }
}

ShapeFrame::ShapeFrame(QWidget *parent)
    : QFrame(parent)
{
    // This states that the frame takes mouse events itself rather than letting them through to
    // what lies under it.
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
}

void ShapeFrame::setColours(const QColor &brush, const QColor &pen, int penWidth)
{
    m_brush = brush;
    m_pen = pen;
    m_penWidth = penWidth;
    update();
}

void ShapeFrame::setPenColour(const QColor &pen)
{
    m_pen = pen;
    update();
}

void ShapeFrame::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // the barrier-free look draws a chosen option's frame in its own colour, thick and unfilled
    const QVariant look = property("accessPen");
    // The "accessPen" property, when set, replaces the colours: a 6-px pen in that colour and no
    // fill.
    const int width = look.isValid() ? 6 : m_penWidth;
    p.setPen(QPen(look.isValid() ? look.value<QColor>() : m_pen, width));
    p.setBrush(look.isValid() ? QBrush(Qt::NoBrush) : QBrush(m_brush));
    const int half = width / 2;
    // The rectangle is inset by half the pen width so the thick line stays inside the widget.
    // Right and bottom lose 1 more because QRect's edges are inclusive. For example, width 6 gives
    // adjusted(3,3,-4,-4).
    p.drawRect(rect().adjusted(half, half, -half - 1, -half - 1));
}
