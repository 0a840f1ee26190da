#include "access/StartButton.h"

#include "access/AccessMode.h"

#include <QPainter>
#include <QPainterPath>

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

void AccessStartButton::retranslate()
{
    const bool en = AccessMode::english();
    const QString sub =
        en ? QStringLiteral("voice · keys · low screen") : QStringLiteral("음성 안내 · 키패드 · 낮은 화면");
    setAccessibleName(caption(en));
    setAccessibleDescription(sub);
    QPixmap pic(size().isEmpty() ? QSize(300, 100) : size());
    pic.fill(Qt::transparent);
    QPainter p(&pic);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(pic.rect()).adjusted(2, 2, -2, -2);
    p.setPen(QPen(Qt::white, 3));
    p.setBrush(QColor(0x00, 0x2f, 0x6c));
    p.drawRoundedRect(r, 14, 14);
    // the figure: head, body and a wheel, then an ear beside it
    const qreal h = r.height();
    const QPointF c(r.left() + h * 0.5, r.top() + h * 0.5);
    p.setBrush(Qt::white);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(c.x(), c.y() - h * 0.28), h * 0.08, h * 0.08);
    p.setPen(QPen(Qt::white, h * 0.07, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(c.x(), c.y() - h * 0.16), QPointF(c.x(), c.y() + h * 0.05));
    p.drawLine(QPointF(c.x(), c.y() + h * 0.05), QPointF(c.x() + h * 0.2, c.y() + h * 0.05));
    p.drawLine(QPointF(c.x() + h * 0.2, c.y() + h * 0.05), QPointF(c.x() + h * 0.26, c.y() + h * 0.3));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(c.x() - h * 0.25, c.y() - h * 0.05, h * 0.36, h * 0.36), 200 * 16, 230 * 16);
    // caption and what the mode gives
    const QRectF text(r.left() + h, r.top(), r.width() - h - 8, r.height());
    QFont big(font());
    big.setBold(true);
    p.setPen(Qt::white);
    if (h < 80) { // a low key: the caption alone, as large as it fits
        big.setPixelSize(int(h * 0.5));
        p.setFont(big);
        p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, caption(en));
    } else {
        big.setPixelSize(int(h * 0.34));
        p.setFont(big);
        p.drawText(text.adjusted(0, 0, 0, -h * 0.38), Qt::AlignLeft | Qt::AlignBottom, caption(en));
        QFont small(font());
        small.setPixelSize(int(h * 0.2));
        p.setFont(small);
        p.drawText(text.adjusted(0, h * 0.62, 0, 0), Qt::AlignLeft | Qt::AlignTop, sub);
    }
    p.end();
    setPicture(pic);
}
