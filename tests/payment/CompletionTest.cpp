#include "KeysOn.h"
#include "PointFixture.h"
#include "support/TestCustomer.h"
#include "support/Finger.h"
#include "support/Pty.h"
#include "support/TestWaitClock.h"
#include "support/Visibility.h"
#include "support/WaitUntil.h"
#include "support/WordsSeen.h"

#include "core/devices/SerialDevices.h"
#include "core/widgets/LateTouchGuard.h"
#include "access/AccessMode.h"
#include "core/settings/AccessSettings.h"
#include "core/settings/PointService.h"
#include "ordering/cart/TfmTAKEOUT_01.h"
#include "payment/TfmCOMPLETE_01.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

using namespace pointtest;

namespace {

class Completion : public PointFixture
{
protected:
    void SetUp() override
    {
        PointFixture::SetUp();
        folder.write("Servers.ini", QStringLiteral("[PORTS]\r\nCOM1=%1\r\n").arg(printer.slavePath()).toUtf8());
        devices.openPrinterPorts(SerialPortSettings{});
        ASSERT_TRUE(devices.billComm.isOpen());
        kioskSettings().useCOMPLETE = 1;
        // the tests open one screen right after another at the same place; the guard against a
        // late touch has its own test
        pointTimers().completeLateTouchMs = 0;
    }

    // `exposed`: waits until the screen is on view; a screen whose own countdown is shorter than a
    // busy machine's drawing may be gone before that.
    std::unique_ptr<TfmCOMPLETE_01> open(int tag = 0, const QStringList &sl = {}, const QStringList &casino = {},
                                         bool exposed = true)
    {
        auto d = std::make_unique<TfmCOMPLETE_01>(order, services(), &devices);
        d->Tag = tag;
        d->sl += sl;
        d->sl_Casino += casino;
        d->show();
        if (exposed)
            EXPECT_TRUE(waitExposed(d.get()));
        return d;
    }
    QByteArray printed(qsizetype due = 0) { return printer.readDue(due, 60); }
    // The automatic print and voice prompt, which come once a moment after showing.
    static bool showingDone(TfmCOMPLETE_01 &d)
    {
        return waitUntil([&] { return !d.Timer2->isActive(); });
    }
    static void typePhone(TfmCOMPLETE_01 &d, const QString &digits)
    {
        for (QChar c : digits)
            fingerTouch(d.Digit[c.digitValue()]);
    }

    Pty printer;
    SerialDevices devices{[] { return SerialRuntimeConfig{}; }};
};

// The label's text lies whole inside it, on its lines (wrapped where the label wraps).
bool shownWhole(const QLabel *l)
{
    const QRect room = l->contentsRect();
    const QRect needed = QFontMetrics(l->font()).boundingRect(QRect(0, 0, room.width(), 100000),
                                                              l->wordWrap() ? int(Qt::TextWordWrap) : 0, l->text());
    return needed.width() <= room.width() && needed.height() <= room.height();
}

const QStringList kLines{QStringLiteral("합계"), QStringLiteral("\x1b@"), QStringLiteral("X\n"), QStringLiteral("")};

} // namespace

TEST_F(Completion, ReceiptLinesPrintedByTheRule)
{
    const struct
    {
        int receiptPrn, copies;
        bool casino, useComplete;
        bool byKey;
        QByteArray bytes;
    } cases[] = {
        // a plain line gets LF, a line with ESC or LF goes as it is; the copies, then the remark block once
        {0, 2, true, true, false, "\xc7\xd5\xb0\xe8\n\x1b@X\n\n\xc7\xd5\xb0\xe8\n\x1b@X\n\nCAS\n"},
        {0, 1, false, true, false, "\xc7\xd5\xb0\xe8\n\x1b@X\n\n"},
        // opened only for the saving: the receipt routine printed already
        {0, 1, false, false, false, ""},
        // the customer chooses: nothing until the print key, which prints and closes
        {1, 2, false, true, true, "\xc7\xd5\xb0\xe8\n\x1b@X\n\n\xc7\xd5\xb0\xe8\n\x1b@X\n\n"},
    };
    for (const auto &c : cases) {
        settings().ReceiptPrn = c.receiptPrn;
        settings().RecpCnt = c.copies;
        settings().CasinoPrn = c.casino;
        kioskSettings().useCOMPLETE = c.useComplete ? 1 : 0;
        auto d = open(0, kLines, {QStringLiteral("CAS")});
        ASSERT_TRUE(showingDone(*d));
        if (c.byKey) {
            EXPECT_TRUE(printed().isEmpty());
            ASSERT_TRUE(customerCanTouch(d->Image2));
            fingerTouch(d->Image2);
            EXPECT_FALSE(d->isVisible());
        } else {
            EXPECT_FALSE(customerSees(d->Image2)); // covered
            EXPECT_TRUE(d->isVisible());           // the automatic print leaves the screen open
        }
        EXPECT_EQ(printed(c.bytes.size()).toHex(' '), c.bytes.toHex(' ')) << c.receiptPrn << "/" << c.copies;
    }
}

TEST_F(Completion, AScreenClosedBeforeItsOwnPrintStillPrintsTheReceiptOnce)
{
    // The receipt prints by itself a moment after the screen shows; a customer quick on
    // "닫기", or the screen's own countdown, must not take the receipt (and the order number
    // on it) away.
    const QByteArray once = "\xc7\xd5\xb0\xe8\n\x1b@X\n\n";
    const struct
    {
        int receiptPrn;
        bool byCountdown;
        QByteArray bytes;
    } cases[] = {
        {0, false, once}, // "닫기" before the print
        {0, true, once},  // the countdown ends before the print
        {1, false, ""},   // the customer chooses: closing prints nothing
    };
    for (const auto &c : cases) {
        settings().ReceiptPrn = c.receiptPrn;
        settings().RecpCnt = 1;
        pointTimers().completePrintMs = kFarLimitMs;
        pointTimers().completeCloseMs = c.byCountdown ? 50 : kFarLimitMs;
        auto d = open(0, kLines, {}, !c.byCountdown);
        if (!c.byCountdown)
            fingerTouch(d->Image4);
        ASSERT_TRUE(waitUntil([&] { return !d->isVisible(); }));
        EXPECT_EQ(printed(c.bytes.size()).toHex(' '), c.bytes.toHex(' ')) << c.receiptPrn << "/" << c.byCountdown;
        EXPECT_FALSE(d->Timer2->isActive());
    }
}

TEST_F(Completion, CardNumberMaskedInTheLog)
{
    rec.CARD_NO = QStringLiteral("9410123456785678");
    auto d = open(2, {QStringLiteral("카드 9410123456785678")});
    ASSERT_TRUE(showingDone(*d));
    EXPECT_TRUE(log().contains(QStringLiteral("카드 ************5678")));
    EXPECT_FALSE(log().contains(QStringLiteral("9410123456785678")));
    const QByteArray line = cp949::encode(QStringLiteral("카드 9410123456785678\n"));
    EXPECT_EQ(printed(line.size()), line);
}

// What to take away, by what was handed out: the card only when one is in the reader (not
// for Vorla), the change paid out and the change voucher once printed (a voucher the printer
// did not take: the change it owes, from staff), tickets or the order voucher.
TEST_F(Completion, TakeAwayTextAndVoice)
{
    const struct
    {
        bool bell, card, vorla;
        int receiptPrn, ticketOption, reqAmt, resAmt, language;
        const char *text;
        int voice;
        VoucherPrint voucher = VoucherPrint::None;
    } cases[] = {
        {true, true, false, 1, 0, 0, 0, 0, "호출벨, 신용카드, 교환권과 영수증을 가져가세요", 232},
        {true, false, false, 2, 0, 0, 0, 0, "호출벨, 교환권을 가져가세요", 233},
        {false, true, false, 0, 0, 0, 0, 0, "신용카드, 교환권을 가져가세요", 230},
        {false, true, true, 1, 0, 0, 0, 0, "Vorla 결제가 완료되었습니다. 교환권과 영수증을 가져가세요", 231},
        {false, false, false, 3, 1, 3000, 0, 0, "거스름돈 3,000원, 식권을 가져가세요", 231},
        {false, false, false, 1, 0, 7000, 2000, 0, "거스름돈 5,000원, 거스름돈 교환권, 교환권과 영수증을 가져가세요",
         231, VoucherPrint::Printed},
        // no staff call went out: the customer is asked to call them
        {true, false, false, 1, 0, 7000, 2000, 0,
         "교환권 출력 실패: 직원을 불러 2,000원을 받으세요. 호출벨, 거스름돈 5,000원, 교환권과 영수증을 가져가세요",
         233, VoucherPrint::NotPrinted},
        {true, true, false, 1, 0, 0, 0, 1, "Please take your pager, your card and your order voucher and receipt.",
         232},
        {false, true, true, 0, 1, 0, 0, 1, "Your Vorla payment is complete. Please take your tickets.", 231},
        {false, false, false, 0, 0, 2500, 0, 1, "Please take your change of 2,500 won and your order voucher.", 231},
    };
    for (const auto &c : cases) {
        kioskSettings().useBell = c.bell;
        kioskSettings().TICKET_OPTION = c.ticketOption;
        testCustomer().choose(c.language);
        settings().ReceiptPrn = c.receiptPrn;
        rec.VORLA = c.vorla;
        rec.REQ_AMT = c.reqAmt;
        rec.RES_AMT = c.resAmt;
        order.setVoucherPrint(c.voucher);
        voices.clear();
        auto d = open(c.card ? 2 : 0);
        EXPECT_EQ(d->Label1->text(), QString::fromUtf8(c.text));
        EXPECT_TRUE(waitUntil([&] { return d->Label1->isVisible(); }));
        EXPECT_TRUE(customerSees(d->Label1));
        EXPECT_TRUE(shownWhole(d->Label1)) << c.text;
        EXPECT_TRUE(waitUntil([&] { return !d->Label1->isVisible(); })); // blinking
        EXPECT_TRUE(showingDone(*d));
        EXPECT_EQ(voices, QList<int>{c.voice}) << c.text;
    }
    testCustomer().choose(0);
    kioskSettings().TICKET_OPTION = 0;
    printed();
}

// An English order: the receipt is printed before, the screen gets no lines. It tells what
// to take, the change of a cash sale included, offers no print key and prints nothing.
TEST_F(Completion, AnEnglishOrderIsToldItsChangeAndGetsNoPrintKey)
{
    testCustomer().choose(1);
    for (int receiptPrn : {0, 1}) {
        settings().ReceiptPrn = receiptPrn;
        rec.REQ_AMT = 5500;
        rec.RES_AMT = 0;
        auto d = open(0);
        ASSERT_TRUE(showingDone(*d));
        // the English receipt is printed whatever the receipt setting says
        EXPECT_EQ(d->Label1->text(), receiptPrn == 1 ? QStringLiteral("Please take your change of 5,500 won and your "
                                                                      "order voucher and receipt.")
                                                     : QStringLiteral("Please take your change of 5,500 won and your "
                                                                      "order voucher."));
        EXPECT_TRUE(waitUntil([&] { return d->Label1->isVisible(); }));
        EXPECT_TRUE(customerSees(d->Label1));
        EXPECT_TRUE(shownWhole(d->Label1));
        EXPECT_FALSE(customerSees(d->Image2)) << receiptPrn;
        EXPECT_TRUE(customerCanTouch(d->Image4));
        EXPECT_TRUE(printed().isEmpty()) << receiptPrn;
    }
    testCustomer().choose(0);
}

// The screen closes by itself while a finger goes for "닫기": the next customer's first question,
// up at once, answers no touch for 3 s ("포장" under the finger that meant "닫기", "매장" beside
// it); the first touch after that answers it at once.
TEST_F(Completion, ClosingByItselfLeavesTheNextQuestionUnansweredForAMoment)
{
    settings().PointGB = PointService::Touching; // the sheet with the keypad: "닫기" over "포장"
    pointTimers().completeCloseMs = 300;
    pointTimers().completeLateTouchMs = PointTimers{}.completeLateTouchMs;
    // the moment is counted on the test's clock: a slow machine showing the next screen does
    // not use it up
    TestWaitClock clock;
    LateTouchGuard::setClock(&clock);
    const auto realClock = qScopeGuard([] { LateTouchGuard::setClock(nullptr); });
    auto d = open(0, {}, {}, false);
    ASSERT_TRUE(d->keypadOffered());
    ASSERT_TRUE(waitUntil([&] { return !d->isVisible(); }));
    const QPoint closeKey = d->Image4->mapToGlobal(d->Image4->rect().center());

    TfmTAKEOUT_01 next;
    QSignalSpy answered(&next, &QDialog::finished);
    next.show();
    ASSERT_TRUE(waitExposed(&next));
    const QPoint onTakeOut = next.Image3->mapFromGlobal(closeKey);
    ASSERT_TRUE(next.Image3->rect().contains(onTakeOut)) << "포장 does not lie under 닫기";
    fingerTouchAt(next.Image3, onTakeOut);
    fingerTouch(next.Image2);
    clock.advanceTo(2999);
    fingerTouchAt(next.Image3, onTakeOut);
    fingerTouch(next.Image4);
    EXPECT_EQ(answered.count(), 0);
    ASSERT_TRUE(next.isVisible());
    clock.advanceTo(3000);
    fingerTouchAt(next.Image3, onTakeOut);
    ASSERT_EQ(answered.count(), 1);
    EXPECT_EQ(answered[0][0].toInt(), 6);

    // the keypad's presses are not touches: a customer by keys answers at once
    auto byKeys = open(0, {}, {}, false);
    ASSERT_TRUE(waitUntil([&] { return !byKeys->isVisible(); }));
    TfmTAKEOUT_01 keyed;
    QSignalSpy answeredByKeys(&keyed, &QDialog::finished);
    keyed.show();
    ASSERT_TRUE(waitExposed(&keyed));
    fingerTouch(keyed.Image3);
    EXPECT_EQ(answeredByKeys.count(), 0);
    AccessMode::press(keyed.Image3);
    ASSERT_EQ(answeredByKeys.count(), 1);
    EXPECT_EQ(answeredByKeys[0][0].toInt(), 6);
    clock.advanceTo(6000);

    // closed by the customer's own touch: the next question answers at once
    pointTimers().completeCloseMs = kFarLimitMs;
    auto again = open(0);
    fingerTouch(again->Image4);
    ASSERT_FALSE(again->isVisible());
    TfmTAKEOUT_01 after;
    QSignalSpy answeredAfter(&after, &QDialog::finished);
    after.show();
    ASSERT_TRUE(waitExposed(&after));
    fingerTouch(after.Image3);
    ASSERT_EQ(answeredAfter.count(), 1);
    EXPECT_EQ(answeredAfter[0][0].toInt(), 6);
}

// By keys the screen is met through its words, which take long: its closing wait starts only
// once they were said and goes back to its full length at every key; the words tell what the
// number is for and the keys start on the number. A voice that never gets them said holds the
// screen no longer than its limit.
TEST_F(Completion, ByKeysTheWaitStartsOnceTheWordsWereSaid)
{
    settings().PointGB = PointService::Touching;
    const KeysOn keys;
    HeldVoice *voice = keys.voice;
    ASSERT_TRUE(accessMode().on());
    pointTimers().completeCloseMs = 1000;
    const int full = 1000 * accessMode().timeFactor();
    auto d = open(0);
    ASSERT_TRUE(waitUntil([&] { return d->property("accessAnnounced").toBool(); }));
    const QStringList words = voice->lines.filter(QStringLiteral("주문 완료"));
    ASSERT_EQ(words.size(), 1) << voice->lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(words[0].contains(
        QStringLiteral("휴대폰 번호를 입력하고 적립을 누르면 포인트가 적립됩니다. 휴대폰 번호 0 1 0")))
        << words[0].toStdString();
    EXPECT_EQ(accessMode().focused(), d->Digit[1]);
    // the words go on longer than the whole wait: the screen stays, its wait not begun
    QTest::qWait(full + 500);
    EXPECT_TRUE(d->isVisible());
    EXPECT_FALSE(d->Timer1->isActive());
    voice->speaking = false;
    ASSERT_TRUE(waitUntil([&] { return d->Timer1->isActive(); }));
    d->Timer1->setTimerType(Qt::PreciseTimer);
    d->Timer1->start();
    ASSERT_TRUE(waitUntil([&] { return d->Timer1->remainingTime() < full - 500; }));
    QElapsedTimer pressing;
    pressing.start();
    QTest::keyClick(d.get(), Qt::Key_Down); // a move, not a digit
    EXPECT_GE(d->Timer1->remainingTime(), full - pressing.elapsed() - 1);
    EXPECT_TRUE(waitUntil([&] { return !d->isVisible(); }));

    // a voice that never ends its words
    voice->speaking = true;
    pointTimers().completeHeardLimitMs = 300;
    auto stuck = open(0);
    EXPECT_TRUE(waitUntil([&] { return !stuck->isVisible(); }));
}

// On a busy machine the screen can come to the front only after its show was handled: a
// customer on the keys hears it once it is in front, not never.
TEST_F(Completion, ByKeysAScreenThatComesToTheFrontLateIsSaid)
{
    settings().PointGB = PointService::Touching;
    const KeysOn keys;
    HeldVoice *voice = keys.voice;
    // what was in front when the screen was shown keeps the front for a while
    QWidget before;
    before.resize(200, 200);
    before.show();
    before.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == &before; }));
    auto d = std::make_unique<TfmCOMPLETE_01>(order, services(), &devices);
    d->show();
    before.activateWindow();
    // the show's own turn has passed: the window in front then was met in its place
    ASSERT_TRUE(waitUntil([&] { return before.property("accessAnnounced").toBool(); }));
    ASSERT_FALSE(d->property("accessAnnounced").toBool());
    d->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return d->property("accessAnnounced").toBool(); }));
    EXPECT_EQ(voice->lines.filter(QStringLiteral("주문 완료")).size(), 1)
        << voice->lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(accessMode().focused(), d->Digit[1]);
}

TEST_F(Completion, OrderNumberLine)
{
    settings().ReceiptPrn = 1;
    rec.ORDNO = 42;
    const struct
    {
        int ticketOption, saleType;
        bool kit, rec;
        const char *line;
    } cases[] = {
        {0, 0, false, true, "주문번호 : 42"},
        {0, 0, true, false, "주문번호 : 42"},
        {0, 0, false, false, ""},
        {1, 0, true, true, ""},
        {0, 1, true, true, ""},
    };
    for (const auto &c : cases) {
        kioskSettings().TICKET_OPTION = c.ticketOption;
        kioskSettings().KIOSK_Sale_TYPE = c.saleType;
        settings().kitOrdNoPrn = c.kit;
        settings().RecOrdNoPrn = c.rec;
        auto d = open();
        EXPECT_EQ(d->Label3->text(), QString::fromUtf8(c.line));
        if (*c.line)
            EXPECT_TRUE(customerSees(d->Label3));
    }
}

TEST_F(Completion, KeypadOnlyForAServiceAndNoUse)
{
    settings().ReceiptPrn = 1;
    const struct
    {
        int pointGB, pointSeq;
        const char *useNo;
        bool keypad;
    } cases[] = {
        {14, 0, "", true},    {15, 0, "", true},    {-1, 0, "", false},
        {14, 7, "TX", false}, {14, 0, "TX", false}, // a use whose row could not be stored
    };
    for (const auto &c : cases) {
        settings().PointGB = c.pointGB;
        rec.POINTSEQ = c.pointSeq;
        rec.POINT_SEQ_NO = QString::fromLatin1(c.useNo);
        auto d = open();
        EXPECT_EQ(d->keypadOffered(), c.keypad);
        EXPECT_EQ(d->Panel1->height(), c.keypad ? 1378 : 698);
        EXPECT_TRUE(customerCanTouch(d->Image4));
        if (c.keypad) {
            EXPECT_TRUE(customerCanTouch(d->Image16));
            EXPECT_TRUE(customerCanTouch(d->Digit[0]));
            EXPECT_TRUE(customerSees(d->Label2));
            EXPECT_EQ(d->Label2->text(), "010");
        } else {
            EXPECT_FALSE(customerSees(d->Image16));
            EXPECT_FALSE(customerSees(d->Label2));
        }
    }
}

// The completion with the points keypad, in Korean and in English: every word seen, the keypad's
// edit keys included, is in the language on view.
TEST_F(Completion, TheKeypadSpeaksTheLanguageOnView)
{
    settings().PointGB = 14;
    for (const int language : {0, 1}) {
        SCOPED_TRACE(language);
        testCustomer().choose(language);
        auto d = open();
        ASSERT_TRUE(showingDone(*d));
        ASSERT_TRUE(customerCanTouch(d->Image14));
        ASSERT_TRUE(customerCanTouch(d->Image15));
        const QStringList seen = wordsSeen(d.get());
        EXPECT_TRUE(inLanguageOnView(seen, language == 1)) << seen.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(noLineTwice(seen)) << seen.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(seen.contains(d->Image15->text()));
    }
    testCustomer().choose(0);
}

// Each sheet shows its background at the sheet's own size: the short sheet's picture is not
// stretched to the long sheet's height (which would push its head band over the order number).
TEST_F(Completion, BackgroundFillsTheSheetUnstretched)
{
    const struct
    {
        int pointGB;
        const char *file;
        int height;
    } cases[] = {{-1, "image/COMPLETE_01.jpg", 698}, {14, "image/COMPLETE_02.jpg", 1378}};
    for (const auto &c : cases) {
        // upper half red, lower half blue
        QImage picture(833, c.height, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        for (int y = 0; y < c.height / 2; ++y)
            for (int x = 0; x < 833; ++x)
                picture.setPixelColor(x, y, Qt::red);
        QDir().mkpath(folder.file(QStringLiteral("image")));
        ASSERT_TRUE(picture.save(folder.file(QString::fromLatin1(c.file)), "PNG"));
        settings().PointGB = c.pointGB;
        auto d = open();
        const QImage shown = d->Panel1->grab().toImage();
        ASSERT_EQ(shown.height(), c.height);
        EXPECT_EQ(shown.pixelColor(10, c.height / 2 - 20), QColor(Qt::red)) << c.file;
        EXPECT_EQ(shown.pixelColor(10, c.height / 2 + 20), QColor(Qt::blue)) << c.file;
        EXPECT_EQ(shown.pixelColor(10, c.height - 5), QColor(Qt::blue)) << c.file;
    }
}

TEST_F(Completion, ClosesByItselfAndADigitRestartsTheCountdown)
{
    settings().ReceiptPrn = 1;
    auto d = open();
    // The countdown runs from the opening; a digit sets it back to its full length. The timer
    // is made exact to the millisecond (a long one is otherwise rounded to whole seconds), so
    // what is left after the digit is the full length less the time the digit took, however
    // slow the machine; without the restart it would be at least half a second less.
    const int full = pointTimers().completeCloseMs;
    ASSERT_TRUE(d->Timer1->isActive());
    d->Timer1->setTimerType(Qt::PreciseTimer);
    d->Timer1->start();
    ASSERT_TRUE(waitUntil([&] { return d->Timer1->remainingTime() < full - 500; }));
    QElapsedTimer typing;
    typing.start();
    typePhone(*d, QStringLiteral("1"));
    const int left = d->Timer1->remainingTime();
    EXPECT_GE(left, full - typing.elapsed() - 1);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->Label2->text(), "0101");
    d->Image14Click();
    d->Image14Click();
    EXPECT_EQ(d->Label2->text(), "01");
    d->Image15Click();
    EXPECT_EQ(d->Label2->text(), "010");

    // At the end of its countdown the screen closes by itself.
    pointTimers().completeCloseMs = 50;
    d = std::make_unique<TfmCOMPLETE_01>(order, services(), &devices);
    d->show();
    EXPECT_TRUE(waitUntil([&] { return !d->isVisible(); }));
    EXPECT_EQ(d->result(), QDialog::Accepted);

    pointTimers().completeCloseMs = kFarLimitMs;
    d = open();
    fingerTouch(d->Image4);
    EXPECT_FALSE(d->isVisible());
}

TEST_F(Completion, SavingAtTheMakersService)
{
    settings().ReceiptPrn = 1;
    rec.IADDPOINT = 80;
    rec.IADDQTY = 2;
    rec.CARD_AMT = 8000;
    server.answer("/mem_json/m_ggno_hp_list.asp",
                  ansi(QStringLiteral("{\"RESULT\":\"1\",\"GGNO\":\"G0042\",\"SAVEAMT\":\"0\"}")));
    server.answer("/mem_json/m_msales_in.asp", ansi(QStringLiteral("{\"RESULT\":\"1\",\"SEQ_NO\":\"981\"}")));
    server.answer(
        "/mem_json/m_gb_saves.asp",
        ansi(QStringLiteral("{\"RESULT\":\"1\",\"SEQ_NO\":\"SV12\",\"MJDT\":\"2026-12-14\",\"MJTM\":\"12:36:01\","
                            "\"SAMT\":\"80\",\"SAVEAMT\":\"1,580\"}")));
    auto d = open(2);
    typePhone(*d, QStringLiteral("123456"));
    fingerTouch(d->Image16); // 9 characters: not enough
    EXPECT_EQ(d->Label1->text(), QStringLiteral("휴대폰자리수부족"));
    EXPECT_TRUE(calls().isEmpty());
    typePhone(*d, QStringLiteral("78"));
    fingerTouch(d->Image16);
    EXPECT_EQ(calls(),
              (QStringList{"/mem_json/m_ggno_hp_list.asp", "/mem_json/m_msales_in.asp", "/mem_json/m_gb_saves.asp"}));
    EXPECT_TRUE(server.received()[0].query.endsWith("HP=01012345678"));
    EXPECT_EQ(jsnd(server.received("/mem_json/m_msales_in.asp")[0]).value("SAVEAMT").toString(), "80");
    const QByteArray save = server.received("/mem_json/m_gb_saves.asp")[0].query;
    EXPECT_TRUE(save.contains("TAMT=80&") && save.contains("MENUCNT=2&") && save.contains("CGB=2&"))
        << save.constData();
    const TORDER_REC_AMT &o = rec;
    EXPECT_EQ(o.SAVE_AMT, 80);
    EXPECT_EQ(o.MEM_NO, "G0042");
    EXPECT_EQ(o.MS_NO, "981");
    ASSERT_GT(o.POINTSEQ, 0);
    EXPECT_EQ(rows(QStringLiteral("SELECT APPRGB, RTNCD, CARDNO, GMZNO, POINT, BPOINT, GPOINT, OGPOINT, INPUTDT, "
                                  "SERIALNO, APPRNO, VANFEE FROM HPTAPPR WHERE REGNO = %1")
                       .arg(o.POINTSEQ)),
              QStringList{"01|00|G0042|981|8000|80|1580|1500|20261214|123600|SV12|1"});
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT PREGSEQ FROM HSALETOTAL WHERE POSNO = 1 AND PSEQ = 17")).toInt(),
              o.POINTSEQ);
    EXPECT_EQ(d->Label2->text(), QStringLiteral("적립포인트 : 80/ 잔여포인트 : 1,580"));
    EXPECT_TRUE(d->bOK);
    typePhone(*d, QStringLiteral("5")); // keys are ignored now
    EXPECT_EQ(d->Label2->text(), QStringLiteral("적립포인트 : 80/ 잔여포인트 : 1,580"));
    EXPECT_TRUE(waitUntil([&] { return !d->isVisible(); }));
}

TEST_F(Completion, FailedSavingCancelsTheRegisteredSale)
{
    settings().ReceiptPrn = 1;
    rec.IADDPOINT = 80;
    server.answer("/mem_json/m_ggno_hp_list.asp", ansi(QStringLiteral("{\"RESULT\":\"1\",\"GGNO\":\"G0042\"}")));
    server.answer("/mem_json/m_msales_in.asp", ansi(QStringLiteral("{\"RESULT\":\"1\",\"SEQ_NO\":\"981\"}")));
    server.answer("/mem_json/m_msales_in_c.asp", ansi(QStringLiteral("{\"RESULT\":\"0\",\"MSG\":\"no\"}")));
    server.answer("/mem_json/m_gb_saves.asp", ansi(QStringLiteral("{\"RESULT\":\"1\",\"SEQ_NO\":\"\"}")));
    auto d = open();
    typePhone(*d, QStringLiteral("12345678"));
    fingerTouch(d->Image16);
    EXPECT_EQ(calls().last(), "/mem_json/m_msales_in_c.asp");
    EXPECT_TRUE(log().contains(QStringLiteral("포인트 판매내역 취소 실패:981/G0042")));
    EXPECT_EQ(d->Label2->text(), QStringLiteral("적립실패:재시도하십시요"));
    EXPECT_TRUE(d->Image16->isEnabled());
    EXPECT_FALSE(d->bOK);
    EXPECT_EQ(rec.POINTSEQ, 0);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM HPTAPPR")).toInt(), 0);
}

TEST_F(Completion, SavingAtTouching)
{
    settings().ReceiptPrn = 1;
    settings().PointGB = 15;
    web.rules.CashRate = 2;
    web.rules.CardRate = 1.5;
    rec.IADDPOINT = 12345;
    rec.CARD_AMT = 8000;
    server.answer("/api/v1/savings",
                  ScriptedAnswer::text(
                      R"({"current_mile":1685,"milelog":{"id":"ML-9","timest":"2026-12-14 12:37:44","mile":185}})"));
    auto d = open(2);
    typePhone(*d, QStringLiteral("12345678"));
    fingerTouch(d->Image16);
    const QJsonObject body = QJsonDocument::fromJson(server.received("/api/v1/savings").value(0).body).object();
    EXPECT_EQ(body.value("tel").toString(), "01012345678");
    EXPECT_EQ(body.value("new_mile").toInt(), 185); // 12,345 x 1.5 / 100 = 185.175
    EXPECT_EQ(body.value("total_amount").toInt(), 12345);
    const TORDER_REC_AMT &o = rec;
    EXPECT_EQ(o.SAVE_AMT, 185);
    EXPECT_EQ(o.MEM_NO, "01012345678");
    EXPECT_EQ(o.MS_NO, "ML-9");
    EXPECT_EQ(rows(QStringLiteral("SELECT APPRGB, CARDNO, GMZNO, BPOINT, GPOINT, OGPOINT, SERIALNO FROM HPTAPPR "
                                  "WHERE REGNO = %1")
                       .arg(o.POINTSEQ)),
              QStringList{"01|01012345678||185|1685|1500|123700"});
    EXPECT_EQ(d->Label2->text(), QStringLiteral("적립포인트 : 185/ 잔여포인트 : 1685"));
    EXPECT_TRUE(shownWhole(d->Label2));
    EXPECT_FALSE(d->bOK);
    EXPECT_FALSE(d->Image16->isEnabled());
    EXPECT_TRUE(waitUntil([&] { return !d->isVisible(); }));

    // Stamp type 2: the stamps once the order reaches the amount; a customer on the English
    // screen reads the result in English, whole inside its box.
    web.rules.useStockPoint = false;
    web.rules.useStockStamp = true;
    web.rules.StampType = 2;
    web.rules.StampType1Qty = 3;
    web.rules.StampType1Amount = 8000;
    server.clearReceived();
    testCustomer().choose(1);
    rec.POINTSEQ = 0; // the next order: nothing saved on it yet, so its keypad shows
    d = open();
    typePhone(*d, QStringLiteral("12345678"));
    fingerTouch(d->Image16);
    const QJsonObject stamps = QJsonDocument::fromJson(server.received("/api/v1/savings").value(0).body).object();
    EXPECT_EQ(stamps.value("new_mile").toInt(), 3);
    EXPECT_FALSE(stamps.contains("total_amount"));
    EXPECT_EQ(d->Label2->text(), QStringLiteral("Points saved : 3 / Balance : 1685"));
    EXPECT_TRUE(shownWhole(d->Label2));
    testCustomer().choose(0);
}

// The points rules the service does not give: the paid customer reads why on the screen's line,
// in the language on view, no box waits for a touch, and the screen still closes by itself.
TEST_F(Completion, RulesTheServiceDoesNotGiveAreSaidOnTheLineAndTheScreenClosesByItself)
{
    const struct
    {
        const char *name;
        int pointGB;
        bool english;
        const char *path;
        QByteArray answer;
        const char *words;
        bool keyBack; // the save key is offered again
    } cases[] = {
        {"Touching without rates", 15, false, "/api/v1/shop", "{}",
         "포인트(스탬프)정보가 부족합니다. 설정을 확인 후 다시 시도하십시요", true},
        {"Touching without rates, English", 15, true, "/api/v1/shop", "{}",
         "The points (stamps) rules are missing. Check the settings and try again.", true},
        {"the maker's service refuses its rules", 14, false, "/mem_json/m_gb_saves_info.asp",
         "{\"RESULT\":\"0\",\"MSG\":\"가맹점 정보 없음\"}", "가맹점 정보 없음확인 후 다시시도하십시요", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        settings().ReceiptPrn = 1;
        settings().PointGB = c.pointGB;
        testCustomer().choose(c.english ? 1 : 0);
        web.bDebug = QStringLiteral("1");
        web.rules.useStockPoint = web.rules.useStockStamp = false;
        web.rules.CashRate = web.rules.CardRate = 0;
        server.clearReceived();
        if (c.pointGB == 15)
            server.answer(c.path, ScriptedAnswer::text(c.answer, 500));
        else
            server.answer(c.path, ansi(QString::fromUtf8(c.answer)));
        pointTimers().completeCloseMs = kFarLimitMs;
        auto d = open();
        typePhone(*d, QStringLiteral("12345678"));
        const qsizetype logged = log().size();
        pointTimers().completeCloseMs = 300; // the countdown the failure starts again
        fingerTouch(d->Image16);
        EXPECT_EQ(calls().value(0), QString::fromLatin1(c.path));
        EXPECT_TRUE(server.received("/api/v1/savings").isEmpty());
        EXPECT_TRUE(server.received("/mem_json/m_msales_in.asp").isEmpty());
        const QString since = log().mid(logged);
        // every box is logged by the message hook ("DunmoMsg(test)")
        EXPECT_FALSE(since.contains(QStringLiteral("DunmoMsg(test)"))) << since.toStdString();
        EXPECT_EQ(d->Label1->text(), QString::fromUtf8(c.words));
        EXPECT_TRUE(waitUntil([&] { return d->Label1->isVisible(); })); // it blinks
        EXPECT_TRUE(customerSees(d->Label1));
        EXPECT_TRUE(shownWhole(d->Label1));
        EXPECT_EQ(d->Image16->isEnabled(), c.keyBack);
        EXPECT_TRUE(waitUntil([&] { return !d->isVisible(); }));
        EXPECT_EQ(d->result(), QDialog::Accepted);
    }
    testCustomer().choose(0);
}
