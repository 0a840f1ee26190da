/*
 * Tests the manager's day-opening screen from keypad to paper. The fixture maps COM1 to a
 * pseudo-terminal in Servers.ini before it opens the printer ports. Each screen test builds
 * TfmMNG01_01 on the fixture's devices and database, enters counts, and touches OK. It then checks
 * the KIOSK_CASH and TIMEORIGIN rows, the business-day state, the log and the exact bytes the
 * printer received. `opening()` builds the expected printout, encoded to CP949, so paper can be
 * compared byte for byte. Two tests stand apart from the screen: one covers the day-stock reset
 * and one covers the count field's entry rules.
 */
#include "ManagerFixture.h"
#include "support/Finger.h"
#include "support/Pty.h"
#include "support/Visibility.h"
#include "support/WaitUntil.h"

#include "core/runtime/Cp949.h"
#include "core/settings/KioskSettings.h"
#include "core/devices/SerialDevices.h"
#include "manager/CountEntry.h"
#include "manager/day/ManagerCashData.h"
#include "manager/day/TfmMNG01_01.h"
#include "manager/day/TfmMNG01_02.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

// The opening screen with the receipt printer on COM1, a pseudo-terminal.
struct DayOpening
    : ::testing::Test
    , ManagerFixture
{
    DayOpening()
    {
        // The port mapping uses CRLF line ends and points COM1 at the pty's slave side, so
        // whatever the screen prints can be read back from `printer`.
        folder.write("Servers.ini", QStringLiteral("[PORTS]\r\nCOM1=%1\r\n").arg(printer.slavePath()).toUtf8());
        devices.openPrinterPorts(SerialPortSettings{});
    }
    void open()
    {
        // The screen has no parent and is given the fixture's devices and the store's database,
        // the same ones the checks read afterwards.
        screen = std::make_unique<TfmMNG01_01>(nullptr, &devices, store.db());
        screen->show();
        // Waits until the window is exposed, so finger touches land on widgets that are laid out
        // and painted.
        ASSERT_TRUE(waitExposed(screen.get()));
    }
    void type(QLineEdit *field, const QString &keys)
    {
        // Focusing first matters: the field clears its "0" on entry. The zero-time wait lets the
        // focus events run before any key arrives.
        field->setFocus();
        QTest::qWait(0);
        // Each character names one keypad key, so "3<30" presses 3, backspace, 3, 0 and leaves
        // "30".
        for (QChar c : keys)
            fingerTouch(screen->Keypad->key(QString(c)));
    }
    // What the printer got when `due` bytes are owed (none: whatever comes within a while).
    QByteArray paper(qsizetype due = 0) { return printer.readDue(due, 300); }

    // The printer's pseudo-terminal outlives the screen, because it is a member declared before
    // `screen`.
    Pty printer;
    // The devices ask this lambda for their runtime config and always get a default one.
    SerialDevices devices{[] { return SerialRuntimeConfig{}; }};
    std::unique_ptr<TfmMNG01_01> screen;
};

// The printout as the opening's line list lays it out, with the test clock's moment.
QByteArray opening(const QStringList &denominationLines, const QString &total, bool bigTitle = false)
{
    // GS ! selects the character size: 1 gives the double-height title, 0 gives normal size. The
    // normal-title form still sends GS ! 0 before the title.
    QString t;
    t += QStringLiteral("\x1d!") + QChar(bigTitle ? 1 : 0);
    t += u("              << 업무개시 >>\n");
    if (bigTitle)
        t += QStringLiteral("\x1d!") + QChar(0);
    // the screen's "2024/06/30" in the one form of the paper's dates
    t += u("영업일자    : 2024-06-30\n");
    t += u("개점시간    : 2024-06-30 10:15:07\n");
    t += u("========================================\n");
    // The caller pads `total` to its column, for example "        27,000" for 12 × 1,000 + 30 ×
    // 500.
    t += u("개점준비금  :         ") + total + u("원\n");
    for (const QString &l : denominationLines)
        t += l;
    t += u("========================================\n");
    t += u("출력시간    : 2024-06-30 10:15:07\n");
    // Three blank feeds come before ESC i, and the line feed after ESC i is part of the expected
    // bytes.
    t += u("\n\n\n\x1bi\n");
    return cp949::encode(t);
}

} // namespace

// Drives the whole opening with the on-screen keypad, then checks the screen, the database, the
// log and the paper.
TEST_F(DayOpening, KeypadCountsOpenTheDayWithOneFloatRowAndPrint)
{
    open();
    // Machine type 1: 1,000-won notes and 500-won coins; the 5,000 and 100 rows are closed.
    EXPECT_FALSE(screen->Edit1->isEnabled());
    EXPECT_FALSE(screen->Edit4->isEnabled());
    for (QWidget *w : {static_cast<QWidget *>(screen->Edit2), static_cast<QWidget *>(screen->Edit3),
                       static_cast<QWidget *>(screen->BitBtn2), static_cast<QWidget *>(screen->Keypad->key("7"))})
        EXPECT_TRUE(customerCanTouch(w)) << visibility::describe(w).toStdString();
    for (QWidget *w : {static_cast<QWidget *>(screen->Panel6), static_cast<QWidget *>(screen->Label8),
                       static_cast<QWidget *>(screen->Caption500), static_cast<QWidget *>(screen->Panel19)})
        EXPECT_TRUE(customerSees(w)) << visibility::describe(w).toStdString();
    EXPECT_EQ(screen->Label3->text(), u("업무개시"));

    // Counting 12 notes of 1,000 won gives Label5 12,000. Counting 30 coins of 500 won gives
    // Label6 15,000. Panel19 shows the 42 pieces and Label8 shows the 27,000 total.
    type(screen->Edit2, "12");   // the "0" is cleared on entry
    type(screen->Edit3, "3<30"); // backspace takes the 3 back
    EXPECT_EQ(screen->Edit2->text(), u("12"));
    EXPECT_EQ(screen->Edit3->text(), u("30"));
    EXPECT_EQ(screen->Label5->text(), u("12,000"));
    EXPECT_EQ(screen->Label6->text(), u("15,000"));
    EXPECT_EQ(screen->Panel19->text(), u("42"));
    EXPECT_EQ(screen->Label8->text(), u("27,000"));
    saveScreen(screen.get(), QStringLiteral("manager-day-opening"));

    fingerTouch(screen->BitBtn2);
    EXPECT_EQ(screen->result(), TfmMNG01_01::mrOk);
    // The 1,000-won count goes to RETURN_1000 and the 500-won count to RETURN_500. The closed rows
    // stay 0, and SALEGB 8 marks the opening row.
    EXPECT_EQ(store.rows("SELECT SALEGB, MJDT, POSNO, RETURN_1000, RETURN_100, RETURN_5000, RETURN_500, "
                         "INPUT_1000, TOTALAMT FROM KIOSK_CASH"),
              QStringList{u("8|20240630|1|12|0|0|30|0|0")});
    EXPECT_EQ(store.rows("SELECT GMZ, OPENDAY FROM TIMEORIGIN"), QStringList{u("1|20240630")});
    EXPECT_EQ(businessDay().OpenStatus, u("1"));
    EXPECT_EQ(businessDay().SALEORIGIN, u("20240630"));
    EXPECT_TRUE(folder.todaysLog().contains(u("2024-06-30일자로 개점되었습니다.")));
    EXPECT_EQ(folder.todaysLog().count(u("DunmoMsg(test)")), 1); // one notice, not two in a row

    const QByteArray want =
        opening({u("1,000원     :    12개         12,000원\n"), u("500원       :    30개         15,000원\n")},
                u("        27,000"));
    // Reads exactly as many bytes as expected. Comparing hex dumps makes a mismatch show byte by
    // byte.
    EXPECT_EQ(paper(want.size()).toHex(' '), want.toHex(' '));
}

// Runs one opening per receipt setting: title size and copy count.
TEST_F(DayOpening, PrintoutsFollowTheReceiptSettings)
{
    struct Case
    {
        const char *what;
        bool bigTitle;
        int copies;
        const char *count1000;
        QStringList lines;
        QString total;
    } cases[] = {
        {"all zeros", false, 1, "0", {}, u("             0")},
        {"double-height title", true, 1, "0", {}, u("             0")},
        {"two copies", false, 2, "5", {u("1,000원     :     5개          5,000원\n")}, u("         5,000")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Both tables are emptied so that each case opens a day that is not yet open.
        store.exec("DELETE FROM KIOSK_CASH");
        store.exec("DELETE FROM TIMEORIGIN");
        settings().useRecFnt1 = c.bigTitle;
        settings().RecpCnt = c.copies;
        open();
        // Sets the count directly instead of typing it, because these cases only test the
        // printout.
        screen->Edit2->setText(QString::fromLatin1(c.count1000));
        fingerTouch(screen->BitBtn2);
        QByteArray want;
        // With two copies, the same printout is expected twice back to back.
        for (int i = 0; i < c.copies; ++i)
            want += opening(c.lines, c.total, c.bigTitle);
        EXPECT_EQ(paper(want.size()).toHex(' '), want.toHex(' '));
    }
}

// The opening's moment is one: the journal row, the screen, the printout and the close screen
// all give the moment OK was touched, not the moment the screen last ticked.
TEST_F(DayOpening, OneOpeningTimeOnScreenPaperAndCloseScreen)
{
    open(); // the screen shows 10:15:07
    // Moves the test clock 2,000 ms past the 10:15:07 on screen. OK therefore lands at 10:15:09,
    // and every place must show that moment.
    Clock::advanceTestNow(2000);
    screen->Edit2->setText(u("5"));
    fingerTouch(screen->BitBtn2);
    // CRT_DATE is stored as yyyyMMddhhmmss, here 20240630101509.
    EXPECT_EQ(store.rows("SELECT CRT_DATE FROM KIOSK_CASH"), QStringList{u("20240630101509")});
    EXPECT_EQ(screen->Panel7->text(), u("2024/06/30 10:15:09"));
    EXPECT_TRUE(paper().contains(cp949::encode(u("개점시간    : 2024-06-30 10:15:09\n"))));

    // The close screen reads the same database and must show the opening time in dashed form.
    TfmMNG01_02 close(nullptr, nullptr, store.db());
    close.show();
    ASSERT_TRUE(waitExposed(&close));
    EXPECT_EQ(close.pReadyTime->text(), u("2024-06-30 10:15:09"));
}

TEST_F(DayOpening, TodayClosedWritesAndPrintsNothing)
{
    // The business date is yesterday, and TIMEORIGIN already holds today as both opened and
    // closed, so today counts as closed.
    businessDay().SALEORIGIN = u("20240629");
    ASSERT_TRUE(
        store.exec("INSERT INTO TIMEORIGIN (POSNO, GMZ, OPENDAY, CLOSEDAY) VALUES (1, '0', '20240630', '20240630')"));
    open();
    screen->Edit2->setText(u("3"));
    // OK is refused. No cash row, no open status and no paper may follow.
    fingerTouch(screen->BitBtn2);
    EXPECT_TRUE(screen->isVisible()); // the screen stays open
    EXPECT_EQ(store.scalar("SELECT COUNT(*) FROM KIOSK_CASH").toInt(), 0);
    EXPECT_NE(businessDay().OpenStatus, u("1"));
    EXPECT_EQ(businessDay().SALEORIGIN, u("20240629")); // a refused opening keeps the business date
    EXPECT_TRUE(paper().isEmpty());
}

TEST_F(DayOpening, WithoutReceiptPrinterTheDayOpensAndTheNoticeSaysSo)
{
    // With the receipt printer off, the opening still completes and only the notice text changes.
    settings().useRecPrn = false;
    open();
    fingerTouch(screen->BitBtn2);
    EXPECT_EQ(screen->result(), TfmMNG01_01::mrOk);
    // one notice, not two in a row: the day opened, then nothing was printed
    const QString log = folder.todaysLog();
    EXPECT_TRUE(log.contains(u("2024-06-30일자로 개점되었습니다."))) << log.toStdString();
    EXPECT_TRUE(log.contains(u("영수증 프린터를 사용하지 않습니다."))) << log.toStdString();
    EXPECT_EQ(log.count(u("DunmoMsg(test)")), 1) << log.toStdString();
    EXPECT_TRUE(paper().isEmpty());
}

// Each case seeds HSTOCK with A=1, B=2, C=3 and one due row, adds the case's default rows, resets
// for 2024-06-30, and checks the stock and the due rows.
TEST_F(DayOpening, DayStockResetFromTheDefaultUnlessSavedToday)
{
    struct Case
    {
        const char *what;
        const char *defaultRows; // STOCKCODE:QTY:DT, ...
        QStringList dayStock;    // STOCKCODE|NOWMAEIP after the reset
        int dueLeft;             // of the one due row a held sale left before the reset
    } cases[] = {
        {"older default", "A:5:20240629,B:7:20240629", {u("A|5"), u("B|7"), u("C|none")}, 0},
        {"saved today", "A:5:20240630", {u("A|1"), u("B|2"), u("C|3")}, 1},
        {"no default at all", "", {u("A|none"), u("B|none"), u("C|none")}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        store.exec("DELETE FROM HSTOCK");
        store.exec("DELETE FROM HSTOCK_CLOSE");
        store.exec("DELETE FROM HSTOCK_DUE");
        store.exec("INSERT INTO HSTOCK_DUE (ISEQ, STOCKCODE, QTY, POSNO, MJDT) VALUES (1, 'A', 2, 1, '20240629')");
        store.exec("INSERT INTO HSTOCK (STOCKCODE, NOWMAEIP) VALUES ('A', 1)");
        store.exec("INSERT INTO HSTOCK (STOCKCODE, NOWMAEIP) VALUES ('B', 2)");
        store.exec("INSERT INTO HSTOCK (STOCKCODE, NOWMAEIP) VALUES ('C', 3)");
        // Each entry is STOCKCODE:QTY:DT. SkipEmptyParts makes the empty string insert no default
        // at all.
        for (const QString &row : QString::fromLatin1(c.defaultRows).split(',', Qt::SkipEmptyParts)) {
            const QStringList v = row.split(':');
            store.exec("INSERT INTO HSTOCK_CLOSE (STOCKCODE, QTY, DT) VALUES (?, ?, ?)", {v[0], v[1].toInt(), v[2]});
        }
        QString error;
        EXPECT_TRUE(resetDayStockFromDefault(store.db(), QDate(2024, 6, 30), &error)) << error.toStdString();
        EXPECT_EQ(
            store.rows(
                "SELECT STOCKCODE, COALESCE(CAST(NOWMAEIP AS VARCHAR(10)), 'none') FROM HSTOCK ORDER BY STOCKCODE"),
            c.dayStock);
        EXPECT_EQ(store.rows("SELECT COUNT(*) FROM HSTOCK_DUE"), QStringList{QString::number(c.dueLeft)});
    }
}

// Checks countOf's parsing, and how the keypad and count fields treat the minus sign, leaving a
// field and the length limit.
TEST(CountField, EntryAndLeavingRules)
{
    struct Case
    {
        const char *text;
        int count;
    } cases[] = {{"12", 12}, {"1,2", 12}, {"", 0}, {"abc", 0}, {"-3", -3}, {" 7", 7}};
    for (const Case &c : cases)
        EXPECT_EQ(countOf(QString::fromLatin1(c.text)), c.count) << c.text;

    QWidget window;
    window.resize(400, 200);
    TCountEdit a(&window), b(&window);
    a.setGeometry(0, 0, 100, 40);
    b.setGeometry(0, 50, 100, 40);
    TManagerKeypad pad(&window);
    pad.move(150, 0);
    // With no field entered yet, the keypad has no FocusControl, so minus must change nothing.
    pad.pressMinus(); // no field entered yet: nothing happens
    EXPECT_EQ(b.text(), u("0"));
    // The keypad only reaches the field that its `entered` signal last named.
    QObject::connect(&a, &TCountEdit::entered, &pad, [&pad](TCountEdit *f) { pad.FocusControl = f; });
    QObject::connect(&b, &TCountEdit::entered, &pad, [&pad](TCountEdit *f) { pad.FocusControl = f; });
    window.show();
    ASSERT_TRUE(waitExposed(&window));
    a.setFocus();
    QTest::qWait(0);
    EXPECT_TRUE(a.text().isEmpty()); // "0" cleared on entry
    pad.pressDigit(4);
    pad.pressMinus();
    // A second minus leaves the single leading sign in place.
    pad.pressMinus(); // one minus only
    EXPECT_EQ(a.text(), u("-4"));
    // "1-2" is not a whole number, so leaving the field resets it to "0".
    a.setText(u("1-2"));
    b.setFocus();
    QTest::qWait(0);
    EXPECT_EQ(a.text(), u("0")); // not a whole number when left

    // Typing stops at three characters besides the sign; what the screen sets is held whole.
    a.setFocus();
    QTest::qWait(0);
    // Typed keys stop after three characters: "12345" leaves "123".
    QTest::keyClicks(&a, QStringLiteral("12345"));
    EXPECT_EQ(a.text(), u("123"));
    // setText bypasses the typing limit, and backspace still removes one character.
    a.setText(u("1233"));
    EXPECT_EQ(a.text(), u("1233"));
    QTest::keyClick(&a, Qt::Key_Backspace);
    EXPECT_EQ(a.text(), u("123"));
}
