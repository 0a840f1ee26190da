#include "access/FocusFrame.h"

#include <QPainter>

FocusFrame::FocusFrame(QWidget *window)
    : QWidget(window)
{
    setObjectName(QStringLiteral("accessFocusFrame"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    setProperty("accessSkip", true);
    hide();
}

void FocusFrame::follow(QWidget *target)
{
    m_target = target;
    // a control of another window (the focus of a dialog that closed while a look was pending)
    // is not framed here: mapping it would walk off its own window
    if (!target || !target->isVisible() || !parentWidget() || !parentWidget()->isAncestorOf(target)) {
        hide();
        return;
    }
    const QRect r(target->mapTo(parentWidget(), QPoint(0, 0)), target->size());
    setGeometry(r.adjusted(-kWidth, -kWidth, kWidth, kWidth).intersected(parentWidget()->rect()));
    raise();
    show();
    update();
}

void FocusFrame::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // black, yellow, black bands, seen on light and dark screens alike; the inside is left
    // unpainted so the control shows through
    const QRect r = rect();
    auto ring = [&](int inset, int width, const QColor &c) {
        const QRect o = r.adjusted(inset, inset, -inset, -inset);
        p.fillRect(QRect(o.left(), o.top(), o.width(), width), c);
        p.fillRect(QRect(o.left(), o.bottom() - width + 1, o.width(), width), c);
        p.fillRect(QRect(o.left(), o.top(), width, o.height()), c);
        p.fillRect(QRect(o.right() - width + 1, o.top(), width, o.height()), c);
    };
    ring(0, 2, Qt::black);
    ring(2, kWidth - 4, QColor(0xff, 0xd4, 0x00));
    ring(kWidth - 2, 2, Qt::black);
}
