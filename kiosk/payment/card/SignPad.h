#pragma once

#include <QImage>
#include <QPoint>
#include <QWidget>

class VanAdapter;

class QLabel;
class QPushButton;
class TImgSignEvent;

// The shift state the signature handlers look at: only a finger (left button plus the touch
// flag) draws, so a mouse pointed at the pad leaves it blank.
struct TSignShift
{
    bool left = false;
    bool touch = false;
    bool isFinger() const { return left && touch; }
};

// The signature image `imgSign`: a bitmap the customer signs on. Touch events reach the
// hooked handlers with the touch flag; mouse events without it.
class TSignImage : public QWidget
{
    Q_OBJECT
public:
    explicit TSignImage(QWidget *parent = nullptr);

    QImage &bitmap() { return m_bitmap; }
    const QImage &bitmap() const { return m_bitmap; }
    void hook(TImgSignEvent *handlers) { m_handlers = handlers; }
    QPoint penPos;

protected:
    bool event(QEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void paintEvent(QPaintEvent *e) override;

private:
    QImage m_bitmap;
    TImgSignEvent *m_handlers = nullptr;
};

// The three handlers of the signature image.
class TImgSignEvent
{
public:
    void imgSignMouseDown(TSignImage *sender, TSignShift shift, QPoint point);
    void imgSignMouseMove(TSignImage *sender, TSignShift shift, QPoint point);
    void imgSignMouseUp(TSignImage *sender, TSignShift shift, QPoint point);
};

// Prepares the image for finger signing: shows it, sizes its bitmap to the image (white) and
// hooks the handlers.
void SetSignImage(TSignImage *image);

// Writes the image's bitmap as "sign.bmp" in the program folder.
bool SaveSignImage(const TSignImage *image);

// The signature area of the payment dialogs: the image, the OK button `Image14` and the
// message line. OK writes "sign.bmp" and, for an agent waiting for it (KSNET), tells it the
// signature is taken.
class TfmSign : public QWidget
{
    Q_OBJECT
public:
    explicit TfmSign(QWidget *parent = nullptr);

    TSignImage *imgSign = nullptr;
    QPushButton *Image14 = nullptr;
    QLabel *lMSG = nullptr;

    // The network whose agent waits for the signature (KSNET outside the mobile-payment mode),
    // or nullptr.
    void setAgentWaits(VanAdapter *agent) { m_agent = agent; }
    void Image14Click();

signals:
    void signatureSaved();

private:
    VanAdapter *m_agent = nullptr;
};
