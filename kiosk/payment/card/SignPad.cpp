/*
 * Lets a customer draw a signature on a white bitmap and writes it out as "sign.bmp". TSignImage
 * turns touch and mouse events into calls on the shared TImgSignEvent handlers. These draw into
 * the image's own bitmap, starting from its penPos, and only input flagged as a finger draws.
 * SetSignImage must run first to size the bitmap and hook the handlers; until then events reach no
 * handler. TfmSign's OK button saves the file, then tells a waiting agent and emits
 * signatureSaved.
 */
#include "payment/card/SignPad.h"

#include "adapters/ClientCall.h"
#include "adapters/VanAdapter.h"
#include "core/runtime/Log.h"
#include "core/runtime/Paths.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTouchEvent>
#include <QVBoxLayout>

namespace {

TImgSignEvent g_handlers; // no state: every image it is hooked to keeps its own pen

TSignShift mouseShift(const QMouseEvent *e)
{
    TSignShift s;
    // Exactly the left button counts; a left press held together with another button does not
    // draw.
    s.left = e->buttons() == Qt::LeftButton;
    s.touch = e->device() && e->device()->type() == QInputDevice::DeviceType::TouchScreen;
    return s;
}

} // namespace

TSignImage::TSignImage(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_AcceptTouchEvents);
}

bool TSignImage::event(QEvent *e)
{
    switch (e->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd: {
        auto *t = static_cast<QTouchEvent *>(e);
        // The touch is accepted even when nothing handles it. Only the first touch point is used,
        // so a second finger does not draw.
        e->accept();
        if (!m_handlers || t->points().isEmpty())
            return true;
        const QPoint p = t->points().first().position().toPoint();
        // Touch always carries both flags, so it passes isFinger; the release gets default flags,
        // which the up handler ignores.
        const TSignShift finger{true, true};
        if (e->type() == QEvent::TouchBegin)
            m_handlers->imgSignMouseDown(this, finger, p);
        else if (e->type() == QEvent::TouchUpdate)
            m_handlers->imgSignMouseMove(this, finger, p);
        else
            m_handlers->imgSignMouseUp(this, {}, p);
        return true;
    }
    default: return QWidget::event(e);
    }
}

void TSignImage::mousePressEvent(QMouseEvent *e)
{
    if (m_handlers)
        m_handlers->imgSignMouseDown(this, mouseShift(e), e->position().toPoint());
}

void TSignImage::mouseMoveEvent(QMouseEvent *e)
{
    if (m_handlers)
        m_handlers->imgSignMouseMove(this, mouseShift(e), e->position().toPoint());
}

void TSignImage::mouseReleaseEvent(QMouseEvent *e)
{
    if (m_handlers)
        m_handlers->imgSignMouseUp(this, mouseShift(e), e->position().toPoint());
}

void TSignImage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (!m_bitmap.isNull())
        p.drawImage(0, 0, m_bitmap);
}

void TImgSignEvent::imgSignMouseDown(TSignImage *sender, TSignShift shift, QPoint point)
{
    if (!shift.isFinger())
        return;
    // Setting the start point here keeps the first line of a stroke from joining the end of the
    // previous one.
    sender->penPos = point;
}

void TImgSignEvent::imgSignMouseMove(TSignImage *sender, TSignShift shift, QPoint point)
{
    if (!shift.isFinger() || sender->bitmap().isNull())
        return;
    QImage &bitmap = sender->bitmap();
    // setPixel needs a point inside the bitmap, hence the check. The 8-pixel round line that
    // follows is clipped by the painter, and penPos advancing makes consecutive moves one
    // continuous stroke.
    if (bitmap.rect().contains(point))
        bitmap.setPixel(point, qRgb(0, 0, 0));
    QPainter painter(&bitmap);
    painter.setPen(QPen(Qt::black, 8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawLine(sender->penPos, point);
    sender->penPos = point;
    sender->update();
}

void TImgSignEvent::imgSignMouseUp(TSignImage *, TSignShift, QPoint) {}

void SetSignImage(TSignImage *image)
{
    if (!image)
        return;
    image->setVisible(true);
    // A widget not yet laid out can report zero size. qMax keeps the bitmap at least 1x1, so it is
    // not null and moves are not ignored. The bitmap keeps this size if the widget is resized
    // later.
    QImage bitmap(qMax(1, image->width()), qMax(1, image->height()), QImage::Format_RGB32);
    bitmap.fill(Qt::white);
    image->bitmap() = bitmap;
    image->hook(&g_handlers);
    image->update();
}

bool SaveSignImage(const TSignImage *image)
{
    if (!image || image->bitmap().isNull())
        return false;
    const QString file = Paths::programFile(QStringLiteral("sign.bmp"));
    // Written as a 24-bit BMP; a failure is logged with the path and returned as false.
    const bool ok = image->bitmap().convertToFormat(QImage::Format_RGB888).save(file, "BMP");
    if (!ok)
        SetErrorLog(QStringLiteral("사인이미지 저장실패: ") + file);
    return ok;
}

TfmSign::TfmSign(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    lMSG = new QLabel(this);
    imgSign = new TSignImage(this);
    imgSign->setMinimumSize(400, 200);
    Image14 = new QPushButton(QStringLiteral("확인"), this);
    layout->addWidget(lMSG);
    layout->addWidget(imgSign, 1);
    layout->addWidget(Image14);
    connect(Image14, &QPushButton::clicked, this, &TfmSign::Image14Click);
}

void TfmSign::Image14Click()
{
    // The save's result is not checked; the message and the agent's notice follow either way.
    SaveSignImage(imgSign);
    lMSG->setText(QStringLiteral("사인이미지저장"));
    // Pending events are let run so the message is painted before the window is raised and the
    // agent is told.
    clientcall::letPendingMessagesRun(10);
    if (window()) {
        window()->raise();
        window()->activateWindow();
    }
    // The agent waits for the signature file; this tells it the file is there.
    if (m_agent)
        m_agent->signatureTaken();
    emit signatureSaved();
}
