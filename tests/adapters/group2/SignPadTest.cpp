#include "Standins2.h"
#include "support/Finger.h"
#include "support/Visibility.h"
#include "support/WaitUntil.h"

#include "adapters/KsnetAdapter.h"
#include "payment/card/SignPad.h"

#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {

// Counts pixels darker than mid-gray (qGray below 128). For example, a 10×10 white image with one
// black pixel gives 1.
int blackPixels(const QImage &image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += qGray(image.pixel(x, y)) < 128;
    return n;
}

// Sends the event synchronously to the widget, with Qt::LeftButton as the acting button. buttons
// is the set still held afterwards, so a release passes Qt::NoButton.
void mouse(QWidget *w, QEvent::Type type, QPoint p, Qt::MouseButtons buttons)
{
    QMouseEvent e(type, p, w->mapToGlobal(p), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

} // namespace

TEST(SignPadTest, TouchSignsMouseDoesNotAndClosingRemovesBothFiles)
{
    Standins2 folder;
    TfmSign pad;
    pad.resize(420, 300);
    pad.show();
    ASSERT_TRUE(waitExposed(&pad));
    // Sizes the label's bitmap to the label itself, which the next check confirms; the saved file
    // must then have that same size.
    SetSignImage(pad.imgSign);
    EXPECT_EQ(pad.imgSign->bitmap().size(), pad.imgSign->size());
    const QString sign = folder.file(QStringLiteral("sign.bmp"));

    // a plain mouse draws nothing
    mouse(pad.imgSign, QEvent::MouseButtonPress, {20, 20}, Qt::LeftButton);
    mouse(pad.imgSign, QEvent::MouseMove, {150, 90}, Qt::LeftButton);
    mouse(pad.imgSign, QEvent::MouseButtonRelease, {150, 90}, Qt::NoButton);
    fingerTouch(pad.Image14);
    QImage saved(sign);
    ASSERT_FALSE(saved.isNull());
    EXPECT_EQ(saved.size(), pad.imgSign->size());
    EXPECT_EQ(blackPixels(saved), 0);

    // a finger does
    const std::unique_ptr<QPointingDevice> touchDevice(QTest::createTouchDevice());
    QPointingDevice *touch = touchDevice.get();
    ASSERT_TRUE(customerCanTouchAt(pad.imgSign, QPoint(20, 20)));
    QTest::touchEvent(pad.imgSign, touch).press(0, QPoint(20, 20));
    QTest::touchEvent(pad.imgSign, touch).move(0, QPoint(150, 90));
    QTest::touchEvent(pad.imgSign, touch).release(0, QPoint(150, 90));
    fingerTouch(pad.Image14);
    EXPECT_EQ(pad.lMSG->text(), QStringLiteral("사인이미지저장"));
    saved = QImage(sign);
    // The stroke runs from (20,20) to (150,90), about 148 pixels long, so an 8-pixel pen darkens
    // roughly 1,180 pixels. Point (85,55) is the stroke's midpoint.
    EXPECT_GT(blackPixels(saved), 500); // a line 8 pixels wide
    EXPECT_LT(qGray(saved.pixel(85, 55)), 128);
    EXPECT_EQ(pad.imgSign->penPos, QPoint(150, 90));

    // the dialog's close removes both files, also with no library loaded
    folder.write(QStringLiteral("sign_check.bmp"), "BM");
    EXPECT_FALSE(KsnetAdapter().UnLoadDll());
    EXPECT_FALSE(QFile::exists(sign));
    EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("sign_check.bmp"))));
}
