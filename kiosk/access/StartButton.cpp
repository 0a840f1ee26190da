/*
 * A key that starts the barrier-free mode when pressed. It draws its own picture: a rounded dark
 * key with a white figure at the left end and the caption after it. On each retranslate, it sets
 * the accessible texts, sizes itself to the caption's width while keeping its right edge in place,
 * and repaints. widthFor and captionRect use the same constants, so the caption drawn fits the
 * width chosen.
 */
#include "access/StartButton.h"

#include "access/AccessMode.h"
#include "core/settings/Settings.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace {
// The figure takes the key's left end; the caption starts after it and keeps this much room
// to the key's right edge.
constexpr qreal kFigure = 0.92;   // of the key's height
constexpr qreal kCaption = 0.45;  // caption size, of the key's height
constexpr qreal kRightPad = 16.0; // pixels
constexpr qreal kEdge = 2.0;      // the white edge's inset
} // namespace

AccessStartButton::AccessStartButton(QWidget *parent)
    : ClickLabel(parent)
{
    setObjectName(QStringLiteral("imAccess"));
    connect(this, &ClickLabel::clicked, this, [] { accessMode().enter(); });
}

QString AccessStartButton::caption(bool english)
{
    return english ? QStringLiteral("Easy order") : QStringLiteral("쉬운 주문");
}

// The pixel size follows the key's height, so it must be set before the width and picture are
// worked out; at least 1 pixel.
QFont AccessStartButton::captionFont() const
{
    QFont f(font());
    if (!settings().ApplicationFontName.isEmpty())
        f.setFamily(settings().ApplicationFontName);
    f.setBold(true);
    f.setPixelSize(qMax(1, int(height() * kCaption)));
    return f;
}

QRectF AccessStartButton::captionRect() const
{
    // The caption begins after the figure, which takes 0.92 of the inset height, and stops
    // kRightPad short of the right edge.
    const QRectF r = QRectF(rect()).adjusted(kEdge, kEdge, -kEdge, -kEdge);
    const qreal left = r.left() + r.height() * kFigure;
    return QRectF(left, r.top(), r.right() - kRightPad - left, r.height());
}

int AccessStartButton::widthFor(bool english) const
{
    // For example, height 80 gives h = 76 and a figure of 69.92; with a caption 150 wide, the
    // width is ceil(4 + 69.92 + 150 + 16) = 240.
    const qreal h = height() - 2 * kEdge;
    const qreal text = QFontMetricsF(captionFont()).horizontalAdvance(caption(english));
    return int(std::ceil(2 * kEdge + h * kFigure + text + kRightPad));
}

void AccessStartButton::retranslate()
{
    const bool en = AccessMode::english();
    setAccessibleName(caption(en));
    setAccessibleDescription(en ? QStringLiteral("voice · keys · low screen")
                                : QStringLiteral("음성 안내 · 키패드 · 낮은 화면"));
    // Without a height, neither the width nor the picture can be worked out.
    if (height() <= 0)
        return;
    // The right edge stays fixed: with right 1079 and w 240, x becomes 840, so a longer English
    // caption grows the key to the left.
    const int right = geometry().right();
    const int w = widthFor(en);
    setGeometry(right + 1 - w, y(), w, height());

    // The picture is made after setGeometry, so it takes the new width.
    QPixmap pic(size());
    pic.fill(Qt::transparent);
    QPainter p(&pic);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(pic.rect()).adjusted(kEdge, kEdge, -kEdge, -kEdge);
    p.setPen(QPen(Qt::white, 3));
    p.setBrush(QColor(0x00, 0x2f, 0x6c));
    p.drawRoundedRect(r, 14, 14);
    // the figure: head, body and a wheel
    const qreal h = r.height();
    // The figure's centre sits at 0.48 of the height from the left, within the 0.92 kept for it.
    const QPointF c(r.left() + h * 0.48, r.top() + h * 0.5);
    p.setBrush(Qt::white);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(c.x(), c.y() - h * 0.28), h * 0.08, h * 0.08);
    p.setPen(QPen(Qt::white, h * 0.07, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(c.x(), c.y() - h * 0.16), QPointF(c.x(), c.y() + h * 0.05));
    p.drawLine(QPointF(c.x(), c.y() + h * 0.05), QPointF(c.x() + h * 0.2, c.y() + h * 0.05));
    p.drawLine(QPointF(c.x() + h * 0.2, c.y() + h * 0.05), QPointF(c.x() + h * 0.26, c.y() + h * 0.3));
    p.setBrush(Qt::NoBrush);
    // Angles are in sixteenths of a degree: the wheel's arc starts at 200° and spans 230°.
    p.drawArc(QRectF(c.x() - h * 0.25, c.y() - h * 0.05, h * 0.36, h * 0.36), 200 * 16, 230 * 16);
    // the caption
    p.setPen(Qt::white);
    p.setFont(captionFont());
    p.drawText(captionRect(), Qt::AlignLeft | Qt::AlignVCenter, caption(en));
    p.end();
    setPicture(pic);
}
