/*
 * Tests the business-day close: the figures GetInout gathers from sales and cash rows, what
 * SetCloseData writes, archives and deletes, the close screen with its printed report, and the
 * undo through UndoLastClose and SaleMoveCancel. The fixture seeds POS 1 and POS 2 sales and cash
 * rows, an unclosed earlier day and one TIMEORIGIN row per kiosk, and points the receipt printer
 * at a pseudo-terminal whose other side paper() reads. close() and undo() call the data functions
 * directly at a chosen clock time, and snapshot() captures every table they touch, so the failure
 * tests can demand that nothing changed.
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
#include "manager/day/DayClose.h"
#include "printing/ManagerPrintout.h"
#include "manager/day/TfmMNG01_02.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

// Padding for expected report lines, where one space takes one print column.
QString sp(int n)
{
    return QString(n, QLatin1Char(' '));
}

// Sales and cash rows of POS 1 and POS 2: today's (2024-06-30) and an unclosed earlier day.
struct DayClose
    : ::testing::Test
    , ManagerFixture
{
    // POS 1's sales of the business day net to 10,000 + 8,000 - 10,000 = 8,000; the earlier-day
    // sale is archived with them by a close, the POS 2 sale is not.
    DayClose()
    {
        businessDay().OpenStatus = u("1");
        businessDay().SALEORIGIN = u("20240630");
        sale(1, 1, "20240630", 10000, 10000, 0, 0, 0);
        sale(1, 2, "20240630", 8000, 0, 7000, 1000, 500);
        sale(1, 3, "20240630", -10000, -10000, 0, 0, 0); // cancellation of bill 1
        sale(1, 1, "20240629", 5000, 5000, 0, 0, 0);     // earlier day, never closed
        sale(2, 1, "20240630", 99999, 99999, 0, 0, 0);   // another kiosk
        // Arguments after the time run 1,000, 500, 100 and 5,000 returns, then 10,000, 5,000 and
        // 1,000 inputs; the second '8' row is the earlier one, so the opening time must be the
        // earliest while both floats are summed.
        cash("8", 1, "20240630090000", 10, 0, 20, 0, 0, 0, 0);
        cash("8", 1, "20240630080000", 5, 2, 0, 0, 0, 0, 0); // a second opening
        cash("2", 1, "20240630100000", 3, 0, 0, 0, 1, 0, 0);
        cash("1", 1, "20240630110000", 4, 0, 6, 0, 2, 0, 5);
        cash("3", 1, "20240630120000", 1, 0, 0, 0, 0, 1, 0);
        cash("0", 1, "20240630130000", 0, 0, 2, 0, 0, 0, 0);
        cash("8", 2, "20240630070000", 50, 0, 0, 0, 0, 0, 0);
        // Both kiosks start open, GMZ '1', with a last close two days back, so a close's effect on
        // each row shows.
        store.exec("INSERT INTO TIMEORIGIN (POSNO, GMZ, OPENDAY, CLOSEDAY) VALUES (1, '1', '20240630', '20240628')");
        store.exec("INSERT INTO TIMEORIGIN (POSNO, GMZ, OPENDAY, CLOSEDAY) VALUES (2, '1', '20240630', '20240628')");
        // COM1 names the pseudo-terminal's slave, so the printer port opened next writes where
        // paper() reads.
        folder.write("Servers.ini", QStringLiteral("[PORTS]\r\nCOM1=%1\r\n").arg(printer.slavePath()).toUtf8());
        devices.openPrinterPorts(SerialPortSettings{});
    }
    // Adds a sale total with ASEQ 0 and DIVSEQ 7 and one item whose ISEQ is ten times the bill
    // number, with PNDT and MJDT both set to `day`.
    void sale(int pos, int bill, const char *day, int total, int cashAmt, int credit, int adv, int discount)
    {
        store.exec(
            "INSERT INTO HSALETOTAL (POSNO, PNDT, PSEQ, MJDT, TOTALAMT, CASH, CREDIT, ADVAMT, SALEAMT, ASEQ, DIVSEQ) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 7)",
            {pos, QString::fromLatin1(day), bill, QString::fromLatin1(day), total, cashAmt, credit, adv, discount});
        store.exec("INSERT INTO HSALE (ISEQ, POSNO, PNDT, PSEQ, MJDT, STOCKCODE, QTY, AMOUNT, STOCKNAME, ASEQ) "
                   "VALUES (?, ?, ?, ?, ?, 'A1', 1, ?, ?, 0)",
                   {bill * 10, pos, QString::fromLatin1(day), bill, QString::fromLatin1(day), total, u("김밥")});
    }
    // Every row goes on the business day whatever `at` says; `at` only fills CRT_DATE, and the POS
    // number goes in as text.
    void cash(const char *kind, int pos, const char *at, int r1000, int r500, int r100, int r5000, int i10000,
              int i5000, int i1000)
    {
        store.exec(
            "INSERT INTO KIOSK_CASH (SALEGB, MJDT, POSNO, CRT_DATE, RETURN_1000, RETURN_500, RETURN_100, "
            "RETURN_5000, INPUT_10000, INPUT_5000, INPUT_1000) VALUES (?, '20240630', ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {QString::fromLatin1(kind), QString::number(pos), QString::fromLatin1(at), r1000, r500, r100, r5000, i10000,
             i5000, i1000});
    }
    void open()
    {
        screen = std::make_unique<TfmMNG01_02>(nullptr, &devices, store.db());
        screen->show();
        ASSERT_TRUE(waitExposed(screen.get()));
    }
    // What the printer got when `due` bytes are owed (none: whatever comes within a while).
    QByteArray paper(qsizetype due = 0) { return printer.readDue(due, 300); }
    QStringList table(const char *sql) const { return store.rows(QString::fromLatin1(sql)); }
    // Everything a close or an undo may change.
    QStringList snapshot() const
    {
        // Each table's rows end in a '--' marker, so a row that moved from one table to the next
        // cannot compare equal.
        QStringList all;
        for (const char *sql :
             {"SELECT POSNO, PSEQ, MJDT, TOTALAMT, ASEQ, DIVSEQ FROM HSALETOTAL ORDER BY POSNO, MJDT, PSEQ",
              "SELECT POSNO, ISEQ, PSEQ, MJDT, AMOUNT, STOCKNAME, ASEQ FROM HSALE ORDER BY POSNO, MJDT, ISEQ",
              "SELECT SALEDT, SALETM, POSNO, PSEQ, MJDT, ASEQ FROM WHSALETOTAL ORDER BY SALEDT, SALETM, POSNO, PSEQ",
              "SELECT INPUTDT, INPUTTM, POSNO, ISEQ, MJDT, ASEQ FROM WHSALE ORDER BY INPUTDT, INPUTTM, POSNO, ISEQ",
              "SELECT ISEQ, INPUTDT, POSNO, ITIME FROM CLOSESALE ORDER BY ISEQ",
              "SELECT POSNO, GMZ, OPENDAY, CLOSEDAY FROM TIMEORIGIN ORDER BY POSNO",
              "SELECT POSGR, ISEQ, STATUS FROM HKITCHEN ORDER BY POSGR, ISEQ"})
            all << store.rows(QString::fromLatin1(sql)) << QStringLiteral("--");
        return all;
    }
    Pty printer;
    SerialDevices devices{[] { return SerialRuntimeConfig{}; }};
    std::unique_ptr<TfmMNG01_02> screen;

    // The CloseRecord figures stay at their defaults, as the tests using this check archiving and
    // undo; the test clock is set to the same moment as `at`.
    bool close(const QDateTime &at)
    {
        Clock::setTestNow(at);
        QString error;
        const bool ok = SetCloseData(store.db(), businessDay().SALEORIGIN, CloseRecord(), at, &error);
        EXPECT_TRUE(ok) << error.toStdString();
        return ok;
    }
    // The date UndoLastClose reports as reopened becomes the business day, so a later undo()
    // starts from there.
    bool undo()
    {
        QString reopened, error;
        const bool ok = UndoLastClose(store.db(), businessDay().SALEORIGIN, &reopened, &error);
        EXPECT_TRUE(ok) << error.toStdString();
        businessDay().SALEORIGIN = reopened;
        return ok;
    }
};

} // namespace

TEST_F(DayClose, FiguresOfThisKioskAndDay)
{
    CloseFigures f;
    QString error;
    // Only POS 1's rows of the business day count.
    ASSERT_TRUE(GetInout(store.db(), u("20240630"), u("1"), &f, &error)) << error.toStdString();
    EXPECT_EQ(f.readyTime, u("2024-06-30 08:00:00")); // the first opening's time
    EXPECT_EQ(f.saleTotal, 8000);
    EXPECT_EQ(f.saleCnt, 1); // two sales, one cancelled
    // The cancellation is reported apart, as one bill of -10,000.
    EXPECT_EQ(f.banpum, -10000);
    EXPECT_EQ(f.banpumCnt, 1);
    EXPECT_EQ(f.saleAmt, 500);
    EXPECT_EQ(f.cash, 0);
    EXPECT_EQ(f.credit, 7000);
    EXPECT_EQ(f.etc, 1000);
    // Both float rows: 15 x 1,000, 2 x 500, 20 x 100.
    EXPECT_EQ(f.readyTotal(), 18000);
    // In and out come from the kind '2' row: 3 returned 1,000 notes count as in, 1 taken 10,000
    // note as out.
    EXPECT_EQ(f.inTotal(), 3000);
    EXPECT_EQ(f.outTotal(), 10000);
    // 18,000 float + 0 cash + 3,000 in - 10,000 out = 11,000.
    EXPECT_EQ(f.computedCash(), 11000);
    // Expected contents follow the journal: 1,000 notes 15 + 3 - 4 - 1 = 13, 100 coins 20 - 6 - 2
    // = 12, 10,000 notes 2 - 1 = 1, and the kind '3' row's one 5,000 note.
    EXPECT_EQ((QList<qint64>{f.expect1000, f.expect500, f.expect100, f.expect10000, f.expect5000, f.expectDeposit1000}),
              (QList<qint64>{13, 2, 12, 1, 1, 5}));

    // A day without anything, and one where more went out than the journal shows going in.
    ASSERT_TRUE(GetInout(store.db(), u("20240701"), u("1"), &f, &error));
    EXPECT_EQ(f.readyTime, u("-"));
    EXPECT_FALSE(f.inOutRows);
    EXPECT_EQ((QList<qint64>{f.saleTotal, f.saleCnt, f.cash, f.readyTotal(), f.computedCash(), f.expect1000}),
              (QList<qint64>{0, 0, 0, 0, 0, 0}));
    store.exec(
        "INSERT INTO KIOSK_CASH (SALEGB, MJDT, POSNO, RETURN_1000, INPUT_1000) VALUES ('3', '20240701', '1', 4, 0)");
    ASSERT_TRUE(GetInout(store.db(), u("20240701"), u("1"), &f, &error));
    // The kind '3' row's 4 returned notes alone take the expected count below zero, and it stays
    // negative.
    EXPECT_EQ(f.expect1000, -4);
}

TEST_F(DayClose, CloseRecordsArchivesThisKioskAndClosesTheDay)
{
    // With the kitchen monitor on, the close also deletes kitchen rows.
    settings().useKITmonitor = true;
    store.exec("INSERT INTO HKITCHEN (POSGR, ISEQ, STATUS) VALUES (1, 1, 9)");
    store.exec("INSERT INTO HKITCHEN (POSGR, ISEQ, STATUS) VALUES (1, 2, 10)");
    store.exec("INSERT INTO HKITCHEN (POSGR, ISEQ, STATUS) VALUES (1, 3, 1)");
    store.exec("INSERT INTO HKITCHEN (POSGR, ISEQ, STATUS) VALUES (2, 4, 9)");
    // Figures as GetInout gives them for this day, with calcAmt1 and calcAmt2 set by hand.
    CloseRecord r;
    r.readyAmt = 18000;
    r.cash = 0;
    r.credit = 7000;
    r.saleAmt = 500;
    r.inAmt = 3000;
    r.outAmt = 10000;
    r.subTotal = 11000;
    r.calcAmt1 = 12000;
    r.calcAmt2 = 1000;
    r.change1000 = 13;
    r.change500 = 2;
    r.change100 = 12;
    r.deposit10000 = 1;
    r.deposit5000 = 1;
    r.deposit1000 = 5;
    const QDateTime at(QDate(2024, 6, 30), QTime(22, 5, 9));
    QString error;
    ASSERT_TRUE(SetCloseData(store.db(), u("20240630"), r, at, &error)) << error.toStdString();

    // ISEQ 1 and ITIME from the close's time of day; the 1,000 change count 13 lands in SALETOTAL1
    // while WON1000 holds the deposit count 5, and WON500 and WON100 hold the change counts 2 and
    // 12.
    EXPECT_EQ(
        table(
            "SELECT ISEQ, INPUTDT, POSNO, ITIME, READYAMT, CASH, CREDIT, CREDITCNT, DIVAMT, DIVCNT, SALECNT, "
            "MEIPAMT, QTYSUPYO, WONSUPYO, WON50, WON10, WON50000, SALEAMT, INAMT, OUTAMT, SUBTOTAL, CALCAMT1, "
            "CALCAMT2, SALETOTAL1, SALETOTAL2, SALEGB, SMAN, WON10000, WON5000, WON1000, WON500, WON100 FROM CLOSESALE"),
        QStringList{u(
            "1|20240630|1|220509|18000|0|7000|0|0|0|0|0|0|0|0|0|0|500|3000|10000|11000|12000|1000|13|0|K|Kiosk|1|1|5|2|12")});
    // optCloseSale 0: every TimeOrigin row is closed.
    EXPECT_EQ(table("SELECT POSNO, GMZ, CLOSEDAY FROM TIMEORIGIN ORDER BY POSNO"),
              (QStringList{u("1|0|20240630"), u("2|0|20240630")}));
    // This kiosk's sales up to the business date, the unclosed day included, under one stamp.
    EXPECT_EQ(table("SELECT SALEDT, SALETM, POSNO, PSEQ, MJDT, ASEQ, DIVSEQ FROM WHSALETOTAL ORDER BY MJDT, PSEQ"),
              (QStringList{u("20240630|220509|1|1|20240629|1|7"), u("20240630|220509|1|1|20240630|1|7"),
                           u("20240630|220509|1|2|20240630|2|7"), u("20240630|220509|1|3|20240630|3|7")}));
    // Items get ASEQ equal to ISEQ as the totals got it equal to PSEQ; both bill-1 items have ISEQ
    // 10, one per day.
    EXPECT_EQ(table("SELECT INPUTDT, INPUTTM, ISEQ, POSNO, STOCKNAME, ASEQ FROM WHSALE ORDER BY MJDT, ISEQ"),
              (QStringList{u("20240630|220509|10|1|김밥|10"), u("20240630|220509|10|1|김밥|10"),
                           u("20240630|220509|20|1|김밥|20"), u("20240630|220509|30|1|김밥|30")}));
    // Only POS 2's sale stays in the live tables.
    EXPECT_EQ(table("SELECT POSNO, PSEQ FROM HSALETOTAL"), QStringList{u("2|1")});
    EXPECT_EQ(table("SELECT POSNO, ISEQ FROM HSALE"), QStringList{u("2|10")});
    // Group 1's rows of status 9 and 10 are gone; its status-1 row and group 2's row stay.
    EXPECT_EQ(table("SELECT POSGR, ISEQ FROM HKITCHEN ORDER BY ISEQ"), (QStringList{u("1|3"), u("2|4")}));
}

TEST_F(DayClose, OwnTimeOriginRowWhenClosingPerKiosk)
{
    // Closing per kiosk, only POS 1's TIMEORIGIN row is closed; POS 2's keeps GMZ 1 and its
    // earlier close day.
    settings().optCloseSale = 1;
    ASSERT_TRUE(close(QDateTime(QDate(2024, 6, 30), QTime(21, 0))));
    EXPECT_EQ(table("SELECT POSNO, GMZ, CLOSEDAY FROM TIMEORIGIN ORDER BY POSNO"),
              (QStringList{u("1|0|20240630"), u("2|1|20240628")}));
}

TEST_F(DayClose, AFailureInTheLastStatementChangesNothing)
{
    settings().useKITmonitor = true;
    store.exec("INSERT INTO HKITCHEN (POSGR, ISEQ, STATUS) VALUES (1, 1, 9)");
    ASSERT_TRUE(store.exec("CREATE EXCEPTION KITCHEN_LOCKED 'kitchen rows are locked'"));
    // The trigger makes any HKITCHEN delete fail, so the close fails at its kitchen step; the
    // unchanged snapshot shows none of its other writes survive.
    ASSERT_TRUE(store.exec("CREATE TRIGGER HKITCHEN_NO_DELETE FOR HKITCHEN BEFORE DELETE AS BEGIN "
                           "EXCEPTION KITCHEN_LOCKED; END"));
    const QStringList before = snapshot();

    open();
    fingerTouch(screen->BitBtn2);
    EXPECT_TRUE(screen->isVisible()); // the screen stays open
    EXPECT_EQ(snapshot(), before);
    // The day in memory stays open as well.
    EXPECT_EQ(businessDay().OpenStatus, u("1"));
    // The log carries the general error notice and the exception text from the database.
    EXPECT_TRUE(folder.todaysLog().contains(u("자료 처리 오류")));
    EXPECT_TRUE(folder.todaysLog().contains(u("kitchen rows are locked")));
    // A failed close prints nothing.
    EXPECT_TRUE(paper().isEmpty());
}

TEST_F(DayClose, ScreenShowsTheFiguresClosesAndPrintsTheReport)
{
    open();
    saveScreen(screen.get(), QStringLiteral("manager-day-close"));
    EXPECT_EQ(screen->Label3->text(), u("업무마감"));
    EXPECT_EQ(screen->pReadyTime->text(), u("2024-06-30 08:00:00"));
    EXPECT_EQ(screen->lSaleCnt->text(), u("1"));
    EXPECT_EQ(screen->lBanpum->text(), u("-10,000"));
    // The computed cash, 18,000 + 3,000 - 10,000.
    EXPECT_EQ(screen->l1TOTAL->text(), u("11,000"));
    // Pre-filled expected contents: 13 x 1,000, 2 x 500, 12 x 100; 1 x 10,000, 1 x 5,000, 5 x 1,000.
    EXPECT_EQ(screen->li2TOTAL->text(), u("15,200"));
    // The deposit box: 10,000 + 5,000 + 5 x 1,000 = 20,000.
    EXPECT_EQ(screen->lo2TOTAL->text(), u("20,000"));
    // Counted cash is 15,200 + 20,000 = 35,200; less the computed 11,000 that leaves 24,200.
    EXPECT_EQ(screen->l2TOTAL->text(), u("35,200"));
    EXPECT_EQ(screen->l2CALC_AMT->text(), u("24,200"));
    for (QWidget *w : {static_cast<QWidget *>(screen->edi2Q[1]), static_cast<QWidget *>(screen->edo2Q[2]),
                       static_cast<QWidget *>(screen->BitBtn2), static_cast<QWidget *>(screen->Keypad->key("5"))})
        EXPECT_TRUE(customerCanTouch(w)) << visibility::describe(w).toStdString();
    for (QWidget *w : {static_cast<QWidget *>(screen->lSaleTotal), static_cast<QWidget *>(screen->l2CALC_AMT),
                       static_cast<QWidget *>(screen->lo1TOTAL), static_cast<QWidget *>(screen->pCloseTime)})
        EXPECT_TRUE(customerSees(w)) << visibility::describe(w).toStdString();

    // A cleared count counts 0 in every total.
    screen->edo2Q[1]->setText(QString());
    // Without the single 5,000 note: 20,000 - 5,000 = 15,000.
    EXPECT_EQ(screen->lo2TOTAL->text(), u("15,000"));
    // Put back so the close records the pre-filled counts.
    screen->edo2Q[1]->setText(u("1"));

    fingerTouch(screen->BitBtn2);
    EXPECT_EQ(screen->result(), TfmMNG01_02::mrOk);
    EXPECT_EQ(businessDay().OpenStatus, u("0"));
    EXPECT_EQ(businessDay().CloseDate, u("20240630")); // the menu offers the undo of this close
    // CALCAMT1 and CALCAMT2 take the screen's counted 35,200 and over/short 24,200, and the WON
    // columns its counts.
    EXPECT_EQ(table("SELECT READYAMT, CASH, CREDIT, SALEAMT, INAMT, OUTAMT, SUBTOTAL, CALCAMT1, CALCAMT2, SALETOTAL1, "
                    "WON10000, WON5000, WON1000, WON500, WON100 FROM CLOSESALE"),
              QStringList{u("18000|0|7000|500|3000|10000|11000|35200|24200|13|1|1|5|2|12")});

    // Rules span the 40-column paper.
    const QString eq(40, QLatin1Char('=')), dash(40, QLatin1Char('-'));
    // A line is a caption padded to 11 print columns, ' : ', an 8-column count and a 16-column
    // right-aligned amount; a Korean character takes two columns in CP949, so '총매출액' plus 3 spaces
    // is 11, '1건 ' after 4 spaces is 8 and '8,000원' after 9 spaces is 16.
    const QStringList lines{
        sp(14) + u("<< 업무마감 >>"),
        u("영업일자") + sp(3) + u(" : 2024-06-30"),
        u("개점시간") + sp(3) + u(" : 2024-06-30 08:00:00"),
        u("마감시간") + sp(3) + u(" : 2024-06-30 10:15:07"), // the screen's "2024/06/30", in the paper's form
        eq,
        u("총매출액") + sp(3) + u(" : ") + sp(4) + u("1건 ") + sp(9) + u("8,000원"),
        u("매출취소") + sp(3) + u(" : ") + sp(4) + u("1건 ") + sp(7) + u("-10,000원"),
        u("매출할인") + sp(3) + u(" : ") + sp(8) + sp(11) + u("500원"),
        u("현금판매액") + sp(1) + u(" : ") + sp(8) + sp(13) + u("0원"),
        u("카드판매액") + sp(1) + u(" : ") + sp(8) + sp(9) + u("7,000원"),
        u("기타") + sp(7) + u(" : ") + sp(8) + sp(9) + u("1,000원"),
        eq,
        u("개점준비금") + sp(1) + u(" : ") + sp(8) + sp(8) + u("18,000원"),
        u("1,000원") + sp(4) + u(" : ") + sp(3) + u("15개 ") + sp(8) + u("15,000원"),
        u("500원") + sp(6) + u(" : ") + sp(4) + u("2개 ") + sp(9) + u("1,000원"),
        u("100원") + sp(6) + u(" : ") + sp(3) + u("20개 ") + sp(9) + u("2,000원"),
        dash,
        u("중간입금액") + sp(1) + u(" : ") + sp(8) + sp(9) + u("3,000원"),
        u("1,000원") + sp(4) + u(" : ") + sp(4) + u("3개 ") + sp(9) + u("3,000원"),
        dash,
        u("중간출금액") + sp(1) + u(" : ") + sp(8) + sp(8) + u("10,000원"),
        u("10,000원") + sp(3) + u(" : ") + sp(4) + u("1개 ") + sp(8) + u("10,000원"),
        eq,
        u("합산현금액") + sp(1) + u(" : ") + sp(8) + sp(8) + u("11,000원"),
        eq,
        u("반환한현금(방출BOX) : ") + sp(8) + sp(8) + u("15,200원"),
        u("1,000원") + sp(4) + u(" : ") + sp(3) + u("13개 ") + sp(8) + u("13,000원"),
        u("500원") + sp(6) + u(" : ") + sp(4) + u("2개 ") + sp(9) + u("1,000원"),
        u("100원") + sp(6) + u(" : ") + sp(3) + u("12개 ") + sp(9) + u("1,200원"),
        dash,
        u("입금한현금(입금BOX) : ") + sp(8) + sp(8) + u("20,000원"),
        u("10,000원") + sp(3) + u(" : ") + sp(4) + u("1개 ") + sp(8) + u("10,000원"),
        u("5,000원") + sp(4) + u(" : ") + sp(4) + u("1개 ") + sp(9) + u("5,000원"),
        u("1,000원") + sp(4) + u(" : ") + sp(4) + u("5개 ") + sp(9) + u("5,000원"),
        eq,
        u("실제현금액") + sp(1) + u(" : ") + sp(8) + sp(8) + u("35,200원"),
        eq,
        u("현금과부족") + sp(1) + u(" : ") + sp(8) + sp(8) + u("24,200원"),
        u("현금과부족 =  실제현금액 - 합산현금액"),
        QString(),
        u("출력시간") + sp(3) + u(" : 2024-06-30 10:15:07"),
    };
    // Expected bytes: the fixed prefix, each line CP949-encoded with a newline, then the fixed
    // trailer.
    QByteArray want = QByteArray("\x1d!\x00", 3);
    for (const QString &l : lines)
        want += cp949::encode(l) + '\n';
    want += "\n\n\n\x1bi\n";
    // Compared as spaced hex so a mismatch points to the byte.
    EXPECT_EQ(paper(want.size()).toHex(' '), want.toHex(' '));
}

// Zero counts have no line; a negative expected count has its line, so the block's lines add
// up to its total.
TEST_F(DayClose, ReportOfAnEmptyDayLeavesZeroCountsOutButNotNegativeOnes)
{
    // A business day with no sales, float or cash in and out, only the kind '3' row below.
    businessDay().SALEORIGIN = u("20240701");
    Clock::setTestNow(QDateTime(QDate(2024, 7, 1), QTime(23, 0)));
    kioskSettings().CASH_MACHINE_TYPE = 0;
    // Two receipts, so the report must come twice.
    settings().RecpCnt = 2;
    store.exec("INSERT INTO KIOSK_CASH (SALEGB, MJDT, POSNO, RETURN_1000) VALUES ('3', '20240701', '1', 4)");
    open();
    // The 4 returned notes give an expected 1,000 count of -4.
    EXPECT_EQ(screen->edi2Q[1]->text(), u("-4"));
    EXPECT_TRUE(screen->li1Q[1]->text().isEmpty()); // no cash in or out that day: no count
    fingerTouch(screen->BitBtn2);

    const QString eq(40, QLatin1Char('=')), dash(40, QLatin1Char('-'));
    // captions fill 11 print columns (a Korean character takes two)
    auto zero = [](const char *caption) {
        // '기타' is 4 CP949 bytes, so 7 spaces follow it; '0원' is 3 columns, so 13 spaces fill its
        // 16.
        return u(caption) + sp(11 - int(cp949::encode(u(caption)).size())) + u(" : ") + sp(8) + sp(13) + u("0원");
    };
    // '-4개 ' is 5 columns, so 3 spaces make its count 8 wide like the others.
    const QStringList lines{
        sp(14) + u("<< 업무마감 >>"),
        u("영업일자") + sp(3) + u(" : 2024-07-01"),
        u("개점시간") + sp(3) + u(" : -"),
        u("마감시간") + sp(3) + u(" : 2024-07-01 23:00:00"),
        eq,
        u("총매출액") + sp(3) + u(" : ") + sp(4) + u("0건 ") + sp(13) + u("0원"),
        u("매출취소") + sp(3) + u(" : ") + sp(4) + u("0건 ") + sp(13) + u("0원"),
        zero("매출할인"),
        zero("현금판매액"),
        zero("카드판매액"),
        zero("기타"),
        eq,
        zero("개점준비금"),
        dash,
        zero("중간입금액"),
        dash,
        zero("중간출금액"),
        eq,
        zero("합산현금액"),
        eq,
        u("반환한현금(방출BOX) : ") + sp(8) + sp(8) + u("-4,000원"),
        u("1,000원") + sp(4) + u(" : ") + sp(3) + u("-4개 ") + sp(8) + u("-4,000원"),
        dash,
        u("입금한현금(입금BOX) : ") + sp(8) + sp(13) + u("0원"),
        eq,
        u("실제현금액") + sp(1) + u(" : ") + sp(8) + sp(8) + u("-4,000원"),
        eq,
        u("현금과부족") + sp(1) + u(" : ") + sp(8) + sp(8) + u("-4,000원"),
        u("현금과부족 =  실제현금액 - 합산현금액"),
        QString(),
        u("출력시간") + sp(3) + u(" : 2024-07-01 23:00:00"),
    };
    QByteArray once = QByteArray("\x1d!\x00", 3);
    for (const QString &l : lines)
        once += cp949::encode(l) + '\n';
    once += "\n\n\n\x1bi\n";
    // Both copies back to back, nothing between them.
    EXPECT_EQ(paper(2 * once.size()).toHex(' '), (once + once).toHex(' '));
}

// Expected counts of four digits stand whole in their fields, so the over/short is right.
TEST_F(DayClose, ExpectedCountsOfFourDigitsAreHeldWhole)
{
    businessDay().SALEORIGIN = u("20240701");
    store.exec("INSERT INTO KIOSK_CASH (SALEGB, MJDT, POSNO, INPUT_1000) VALUES ('1', '20240701', '1', 1233)");
    open();
    // 1,233 notes of 1,000 won taken in, none taken out: 1,233,000 won in the deposit box, and
    // with no float, sale or cash in/out the computed cash is 0.
    EXPECT_EQ(screen->edo2Q[2]->text(), u("1233"));
    EXPECT_EQ(screen->lo2A[2]->text(), u("1,233,000"));
    EXPECT_EQ(screen->l2CALC_AMT->text(), u("1,233,000"));
    fingerTouch(screen->BitBtn2);
    // The count and both amounts keep the full 1,233.
    EXPECT_EQ(table("SELECT WON1000, CALCAMT1, CALCAMT2 FROM CLOSESALE"), QStringList{u("1233|1233000|1233000")});
}

TEST_F(DayClose, WithoutReceiptPrinterOnlyTheNotice)
{
    // The close still succeeds; a log notice takes the report's place.
    settings().useRecPrn = false;
    open();
    fingerTouch(screen->BitBtn2);
    EXPECT_EQ(screen->result(), TfmMNG01_02::mrOk);
    EXPECT_TRUE(folder.todaysLog().contains(u("영수증 프린터를 사용하지 않습니다.")));
    EXPECT_TRUE(paper().isEmpty());
}

TEST_F(DayClose, UndoGivesBackTheRowsButTheirArchiveKey)
{
    const QStringList before = snapshot();
    ASSERT_TRUE(close(QDateTime(QDate(2024, 6, 30), QTime(22, 0))));
    ASSERT_TRUE(undo());
    QStringList after = snapshot();
    // Everything is as before except ASEQ, which now holds the key the close stored there.
    EXPECT_EQ(table("SELECT PSEQ, MJDT, ASEQ FROM HSALETOTAL WHERE POSNO = 1 ORDER BY MJDT, PSEQ"),
              (QStringList{u("1|20240629|1"), u("1|20240630|1"), u("2|20240630|2"), u("3|20240630|3")}));
    EXPECT_EQ(table("SELECT ISEQ, ASEQ FROM HSALE WHERE POSNO = 1 ORDER BY MJDT, ISEQ"),
              (QStringList{u("10|10"), u("10|10"), u("20|20"), u("30|30")}));
    // Archive copies and the close record are gone.
    EXPECT_EQ(table("SELECT COUNT(*) FROM WHSALETOTAL"), QStringList{u("0")});
    EXPECT_EQ(table("SELECT COUNT(*) FROM CLOSESALE"), QStringList{u("0")});
    // Both rows, closed together, reopen with GMZ 1 and an empty CLOSEDAY, not the close day they
    // held before.
    EXPECT_EQ(table("SELECT POSNO, GMZ, OPENDAY, CLOSEDAY FROM TIMEORIGIN ORDER BY POSNO"),
              (QStringList{u("1|1|20240630|"), u("2|1|20240630|")}));
    EXPECT_EQ(businessDay().SALEORIGIN, u("20240630"));
    // Since ASEQ and CLOSEDAY come back changed, the whole snapshot is compared only by its line
    // count.
    EXPECT_EQ(before.size(), after.size());
}

TEST_F(DayClose, EachUndoTakesBackOneCloseAndOnlyItsOwnBatch)
{
    // Two closes on one day: the first archives everything, the second nothing new but a
    // later sale.
    ASSERT_TRUE(close(QDateTime(QDate(2024, 6, 30), QTime(20, 0))));
    // Bill 4 comes between the two closes, so the second close archives only it.
    sale(1, 4, "20240630", 3000, 3000, 0, 0, 0);
    ASSERT_TRUE(close(QDateTime(QDate(2024, 6, 30), QTime(21, 0))));
    // Another kiosk closes later still.
    settings().CurPosNO = u("2");
    ASSERT_TRUE(close(QDateTime(QDate(2024, 6, 30), QTime(23, 0))));
    settings().CurPosNO = u("1");

    // Undo takes POS 1's latest close even though POS 2 closed later: bill 4 alone comes back, and
    // POS 2's batch and close record stay.
    ASSERT_TRUE(undo());
    EXPECT_EQ(table("SELECT PSEQ FROM HSALETOTAL WHERE POSNO = 1"), QStringList{u("4")});
    EXPECT_EQ(table("SELECT SALETM, COUNT(*) FROM WHSALETOTAL GROUP BY SALETM ORDER BY SALETM"),
              (QStringList{u("200000|4"), u("230000|1")}));
    EXPECT_EQ(table("SELECT POSNO, ITIME FROM CLOSESALE ORDER BY ISEQ"), (QStringList{u("1|200000"), u("2|230000")}));

    ASSERT_TRUE(undo()); // the earlier close of the same day
    // The first batch's four rows return beside bill 4.
    EXPECT_EQ(table("SELECT COUNT(*) FROM HSALETOTAL WHERE POSNO = 1"), QStringList{u("5")});
    EXPECT_EQ(table("SELECT POSNO, ITIME FROM CLOSESALE"), QStringList{u("2|230000")});
    // Only POS 2's archive is left.
    EXPECT_EQ(table("SELECT POSNO, COUNT(*) FROM WHSALETOTAL GROUP BY POSNO"), QStringList{u("2|1")});
}

TEST_F(DayClose, AfterMidnightTheBatchHasTheCalendarDateAndTheUndoTakesBothBack)
{
    // The business day is closed after midnight.
    ASSERT_TRUE(close(QDateTime(QDate(2024, 7, 1), QTime(0, 30))));
    // The archive is stamped with the calendar date of the close, the close record with the
    // business date.
    EXPECT_EQ(table("SELECT DISTINCT SALEDT FROM WHSALETOTAL"), QStringList{u("20240701")});
    EXPECT_EQ(table("SELECT INPUTDT FROM CLOSESALE"), QStringList{u("20240630")});
    // The undo still finds both under their different dates.
    ASSERT_TRUE(undo());
    EXPECT_EQ(table("SELECT COUNT(*) FROM CLOSESALE"), QStringList{u("0")});
    EXPECT_EQ(table("SELECT COUNT(*) FROM WHSALETOTAL"), QStringList{u("0")});
    EXPECT_EQ(table("SELECT COUNT(*) FROM HSALETOTAL WHERE POSNO = 1"), QStringList{u("4")});
}

TEST_F(DayClose, UndoOfAnEmptyCloseRestoresNothingAndReopensTheClosedDate)
{
    // D-1 closed late on D, then an empty close of D after midnight.
    businessDay().SALEORIGIN = u("20240630");
    // Closed late on the following calendar day, so its archive carries that day's date, the same
    // as the next business day.
    ASSERT_TRUE(close(QDateTime(QDate(2024, 7, 1), QTime(23, 0))));
    businessDay().SALEORIGIN = u("20240701");
    // POS 1 has no sales on this business day, so the close archives nothing.
    ASSERT_TRUE(close(QDateTime(QDate(2024, 7, 2), QTime(0, 10))));
    // The undo of the empty close must not restore the earlier batch whose archive date equals
    // this business day.
    ASSERT_TRUE(undo());
    EXPECT_EQ(table("SELECT COUNT(*) FROM HSALETOTAL WHERE POSNO = 1"), QStringList{u("0")});
    EXPECT_EQ(table("SELECT COUNT(*) FROM WHSALETOTAL WHERE POSNO = 1"), QStringList{u("4")});
    EXPECT_EQ(table("SELECT INPUTDT FROM CLOSESALE WHERE POSNO = 1"), QStringList{u("20240630")});
    // The empty close's business day reopens, and TIMEORIGIN's CLOSEDAY falls back to the earlier
    // close's day.
    EXPECT_EQ(businessDay().SALEORIGIN, u("20240701"));
    EXPECT_EQ(table("SELECT OPENDAY, CLOSEDAY FROM TIMEORIGIN WHERE POSNO = 1"), QStringList{u("20240701|20240630")});
}

TEST_F(DayClose, TheQuestionAnsweredOtherwiseChangesNothing)
{
    ASSERT_TRUE(close(QDateTime(QDate(2024, 6, 30), QTime(22, 0))));
    // Marks the day closed in memory, as the close screen leaves it.
    businessDay().OpenStatus = u("0");
    const QStringList before = snapshot();
    // In tests this variable answers the confirmation; Cancel must return false and change
    // nothing.
    qputenv("KIOSK_TEST_MSGBOX", "Cancel");
    EXPECT_FALSE(SaleMoveCancel(store.db()));
    // Back to OK so the next call goes ahead.
    qputenv("KIOSK_TEST_MSGBOX", "OK");
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(businessDay().OpenStatus, u("0"));
    EXPECT_TRUE(SaleMoveCancel(store.db()));
    EXPECT_EQ(businessDay().OpenStatus, u("1"));
    // The reopened business date is kept in oSaleOrigin.
    EXPECT_EQ(businessDay().oSaleOrigin, u("20240630"));
    EXPECT_TRUE(folder.todaysLog().contains(u("마감이 취소되었습니다.")));
}

TEST_F(DayClose, AFailedUndoChangesNeitherTablesNorTheDayInMemory)
{
    ASSERT_TRUE(close(QDateTime(QDate(2024, 6, 30), QTime(22, 0))));
    businessDay().OpenStatus = u("0");
    businessDay().SALEORIGIN = u("20240630");
    // Three distinct values, so a write to any of the day fields shows.
    businessDay().oSaleOrigin = u("20240629");
    ASSERT_TRUE(store.exec("CREATE EXCEPTION DAY_LOCKED 'day rows are locked'"));
    // The trigger makes the TIMEORIGIN update fail, so the undo fails partway; the snapshot proves
    // nothing it did survives.
    ASSERT_TRUE(
        store.exec("CREATE TRIGGER TIMEORIGIN_LOCK FOR TIMEORIGIN BEFORE UPDATE AS BEGIN EXCEPTION DAY_LOCKED; END"));
    const QStringList before = snapshot();
    EXPECT_FALSE(SaleMoveCancel(store.db()));
    EXPECT_EQ(snapshot(), before);
    // All three day fields keep their values after the failure.
    EXPECT_EQ(businessDay().OpenStatus, u("0"));
    EXPECT_EQ(businessDay().SALEORIGIN, u("20240630"));
    EXPECT_EQ(businessDay().oSaleOrigin, u("20240629"));
    EXPECT_TRUE(folder.todaysLog().contains(u("마감취소 실패 :")));
}
