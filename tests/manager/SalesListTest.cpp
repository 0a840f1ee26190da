/*
 * Tests the manager's sales list against a seeded database. The fixture inserts day and archived
 * sale totals, item lines, and coupon, point, card, Vorla and cash-receipt records. The tests then
 * read them back through GetSale and LV2View, and through the TfmMNG03 screen. Helpers build one
 * filter per call and flatten each result row into a short string, so one expectation can compare
 * a whole list. The screen tests press widgets by finger touch, replace askCashReceipt with a
 * lambda, and query the stored totals to see which table a late cash receipt changed.
 */
#include "ManagerFixture.h"
#include "core/settings/Language.h"
#include "support/Finger.h"
#include "support/Visibility.h"

#include "core/settings/KioskSettings.h"
#include "core/store/OrderRecord.h"
#include "manager/sales/SalesList.h"
#include "manager/sales/TfmMNG03.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include "support/TestPaths.h"
#include "support/WaitUntil.h"

namespace {

// POS 1 and POS 123 on 2024-06-30: day sales, archived sales, a card sale and its
// cancellation, a cash sale with a coupon and points, a Vorla sale and a tax-free line.
struct SalesList
    : ::testing::Test
    , ManagerFixture
{
    SalesList()
    {
        // Every insert below writes MJDT 20240630, the same date the business day is set to here
        // and the date the filters ask for.
        businessDay().SALEORIGIN = u("20240630");
        //    table          pos pseq total  credit cash  regseq ordno sendgb   cangb dseq preg otime
        total("HSALETOTAL", 1, 1, 9000, 9000, 0, 1, 0, "", "1", 0, 0, "20240630101500");
        // Pseq 2 cancels pseq 1: its amounts are negated and SENDGB holds the original bill
        // number, which OrderFiltersAndMarks reads back as sendGb.
        total("HSALETOTAL", 1, 2, -9000, -9000, 0, 2, 0, "240630-01-0001", "0", 0, 0, "20240630103000");
        // The cash sale with dseq 1 and pregSeq 1; those are the keys of the HDC and HPTAPPR rows
        // inserted below, and detail(3) shows a coupon and points for it.
        total("HSALETOTAL", 1, 3, 12000, 0, 12000, 0, 0, "", "0", 1, 1, "20240630110000");
        // Only visible when bills is asked for POS 123, where its bill number carries the
        // three-digit POS: 240630-123-0004.
        total("HSALETOTAL", 123, 4, 5000, 0, 5000, 0, 0, "", "0", 0, 0, "20240630110500");
        // Archived rows come back with source 2 and day rows with source 1. Pseq 7 has regSeq 3,
        // the ISEQ of the TONG van row and of the VAN_VORLA row, and detail(7) reads it as a Vorla
        // sale.
        total("WHSALETOTAL", 1, 7, 6000, 6000, 0, 3, 0, "", "0", 0, 0, "20240630090000");
        // Its ordNo 5 is the REGNO of the HCASHRECPAPPR row below, and detail(8) shows that cash
        // receipt.
        total("WHSALETOTAL", 1, 8, 4000, 0, 4000, 0, 5, "A123", "0", 0, 0, "20240630093000");
        line("HSALE", 1, 3, 10, u("김밥"), 2, 8000, u("과세"));
        line("HSALE", 1, 3, 11, u("생수"), 1, 4000, u("면세"));
        line("WHSALE", 1, 3, 9, u("라면"), 1, 1000, u("과세")); // archived line of the same key comes first
        // CHECKIN 'CP12' and CHECKOUT '34 ' come back as coupon number CP1234, so the two parts
        // are joined and the trailing blank is dropped.
        store.exec("INSERT INTO HDC (ISEQ, AMOUNT, CHECKIN, CHECKOUT) VALUES (1, 1500, 'CP12', '34 ')");
        store.exec("INSERT INTO HPTAPPR (REGNO, APPRGB, BPOINT, POINT, TRACKII, GMZNO, PASS, GPOINT, VANFEE) "
                   "VALUES (1, '01', 120, 0, '01012345678', 'M77', 'P9', 3400, 1)");
        // Van rows 1 and 2 share one card, CB for the approval and CC for the cancellation
        // (detail(1) shows 승인, detail(2) shows 취소). The 16-digit number is shown with only its
        // last four digits.
        van(1, "CB", "9410123456784321", "TOTAL", "");
        van(2, "CC", "9410123456784321", "TOTAL", "");
        van(3, "CB", "PHONE-777", "TONG", "T55");
        // ETX ' E ' is read back trimmed to "E". METHODTYPE CANCEL makes detail(7) negate the
        // amounts, so 6000 becomes -6000.
        store.exec("INSERT INTO VAN_VORLA (ISEQ, ETX, METHODTYPE, APPROVAL_NO, TOTALAMT, APPRAMT, COUPONAMT, POINTAMT) "
                   "VALUES (3, ' E ', 'CANCEL', 'T55-001', '6000', '6000', '0', '0')");
        store.exec("INSERT INTO HCASHRECPAPPR (REGNO, TRACKII, APPRNO, SENDDT, SENDTM, OGPOINT, APPRGB, VANFEE) "
                   "VALUES (5, '01099998888', 'C777', '20240630', '093000', 0, '01', 1)");
    }
    // Writes VAT 818 on every row. REGNO is "AP" plus regSeq only when regSeq is above zero, for
    // example 3 gives "AP3"; otherwise it is an empty string.
    void total(const char *table, int pos, int pseq, int amount, int credit, int cash, int regSeq, int ordNo,
               const char *sendGb, const char *canGb, int dseq, int pregSeq, const char *otime)
    {
        store.exec(
            QStringLiteral(
                "INSERT INTO %1 (POSNO, PSEQ, MJDT, TOTALAMT, CREDIT, CASH, REGSEQ, ORDNO, SENDGB, CANGB, "
                "DSEQ, PREGSEQ, OTIME, VAT, REGNO) VALUES (?, ?, '20240630', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 818, ?)")
                .arg(QString::fromLatin1(table)),
            {pos, pseq, amount, credit, cash, regSeq, ordNo, QString::fromLatin1(sendGb), QString::fromLatin1(canGb),
             dseq, pregSeq, QString::fromLatin1(otime), regSeq > 0 ? QStringLiteral("AP%1").arg(regSeq) : QString()});
    }
    void line(const char *table, int pos, int pseq, int iseq, const QString &name, int qty, int amount,
              const QString &vat)
    {
        store.exec(QStringLiteral("INSERT INTO %1 (POSNO, PSEQ, MJDT, ISEQ, STOCKNAME, QTY, AMOUNT, VAT, STOCKCODE) "
                                  "VALUES (?, ?, '20240630', ?, ?, ?, ?, ?, 'S1')")
                       .arg(QString::fromLatin1(table)),
                   {pos, pseq, iseq, name, qty, amount, vat});
    }
    // An empty passNo falls back to "P" plus the sequence, so van row 1 gets P1, the approval
    // number that detail(1) lists.
    void van(int seq, const char *trs, const char *card, const char *rcvcod, const char *passNo)
    {
        store.exec(
            "INSERT INTO VAN (ISEQ, TRS, TRKDATA, RCVCOD, PASSNO, TOTAMOUNT, CRDKND, MONTHDIV, SALEDATE, RCVNAM, CR) "
            "VALUES (?, ?, ?, ?, ?, '9000', 'VISA', '00', '20240630101500', 'KB', '1')",
            {seq, QString::fromLatin1(trs), QString::fromLatin1(card), QString::fromLatin1(rcvcod),
             QString::fromLatin1(passNo).isEmpty() ? QStringLiteral("P%1").arg(seq) : QString::fromLatin1(passNo)});
    }
    // Renders each row as bill/source/mark, so 240630-01-0001/1/1 is a day sale with mark 1. The
    // query's error text is streamed out if it fails.
    QStringList bills(SalesFilter::Pay pay, const char *amount = "", const char *date = "20240630", int pos = 1)
    {
        SalesFilter f;
        f.date = QString::fromLatin1(date);
        f.amount = QString::fromLatin1(amount);
        f.pay = pay;
        QList<SaleRow> rows;
        QString error;
        EXPECT_TRUE(GetSale(store.db(), f, pos, &rows, &error)) << error.toStdString();
        QStringList out;
        for (const SaleRow &r : rows)
            out << r.billNo + QLatin1Char('/') + QString::number(r.source) + QLatin1Char('/')
                       + QString::number(r.mark());
        return out;
    }
    // Searches the unfiltered list of one POS for the pseq. If it is absent, it records a failure
    // and returns an empty row so the caller keeps running.
    SaleRow row(int pseq, int pos = 1)
    {
        SalesFilter f;
        f.date = QStringLiteral("20240630");
        QList<SaleRow> rows;
        GetSale(store.db(), f, pos, &rows);
        for (const SaleRow &r : rows)
            if (r.pseq == pseq)
                return r;
        ADD_FAILURE() << "no sale " << pseq;
        return {};
    }
    // Looks the row up again on every call, so changes made to the database between calls are
    // seen.
    SaleDetail detail(int pseq)
    {
        SaleDetail d;
        QString error;
        EXPECT_TRUE(LV2View(store.db(), row(pseq), QStringLiteral("1"), SaleDetail(), &d, &error))
            << error.toStdString();
        return d;
    }
    // Joins caption, value and kind with bars, matching the strings the expectations list.
    static QStringList lines(const SaleDetail &d)
    {
        QStringList out;
        for (const SalePaymentLine &p : d.payments)
            out << p.caption + QLatin1Char('|') + p.value + QLatin1Char('|') + p.kind;
        return out;
    }
};

} // namespace

TEST_F(SalesList, OrderFiltersAndMarks)
{
    using P = SalesFilter::Pay;
    // Day sales come before archived ones, each newest pseq first. Pseq 1 (CANGB "1") gets mark 1
    // and its cancellation pseq 2 gets mark 2.
    EXPECT_EQ(bills(P::All), (QStringList{"240630-01-0003/1/0", "240630-01-0002/1/2", "240630-01-0001/1/1",
                                          "240630-01-0008/2/0", "240630-01-0007/2/0"}));
    // The card filter keeps the cancellation of a card sale (negative card part).
    EXPECT_EQ(bills(P::Card), (QStringList{"240630-01-0002/1/2", "240630-01-0001/1/1", "240630-01-0007/2/0"}));
    EXPECT_EQ(bills(P::Cash), (QStringList{"240630-01-0003/1/0", "240630-01-0008/2/0"}));
    // The amount may carry thousands separators: "12,000" matches only the 12000 total.
    EXPECT_EQ(bills(P::All, "12,000"), QStringList{"240630-01-0003/1/0"});
    // A non-numeric amount does not filter, so all five rows stay.
    EXPECT_EQ(bills(P::All, "abc").size(), 5);
    EXPECT_TRUE(bills(P::All, "", "2024-06-30").isEmpty()); // not a date: an empty list
    EXPECT_EQ(bills(P::All, "", "20240630", 123), QStringList{"240630-123-0004/1/0"});
    const SaleRow cancel = row(2);
    EXPECT_EQ(cancel.sendGb, u("240630-01-0001"));
    EXPECT_EQ(cancel.time, u("10:30"));
}

TEST_F(SalesList, DetailLinesAndPaymentsInOrder)
{
    const SaleDetail d = detail(3);
    QStringList items;
    for (const SaleItemLine &l : d.items)
        items << l.name + QLatin1Char('|') + l.qty + QLatin1Char('|') + QString::number(l.amount);
    EXPECT_EQ(items, (QStringList{u("라면|1|1000"), u("김밥|2|8000"), u("생수|1|4000")}));
    // The taxed lines add up to 8000 + 1000 = 9000 net and the tax-free line to 4000; VAT is the
    // stored 818.
    EXPECT_EQ(d.iNet, 9000);
    EXPECT_EQ(d.iNoNEt, 4000);
    EXPECT_EQ(d.iVat, 818);
    EXPECT_EQ(lines(d), (QStringList{u("쿠폰할인|-1,500|COUPON"), u("쿠폰번호|CP1234|COUPON"), u("POINT|SAVE|POINT"),
                                     u("SAVE POINT|120|POINT")}));
    EXPECT_EQ(d.COUPON_NO, u("CP1234"));
    EXPECT_EQ((QStringList{d.POINT_APPR_GB, d.POINT_SAVE_AMT, d.POINT_APPR_AMT, d.MEM_NO, d.MS_NO, d.POINT_SEQ_NO,
                           d.PointSEQ, d.fJANAK}),
              (QStringList{"01", "120", "0", "01012345678", "M77", "P9", "1", "3400"}));

    // A card approval, its cancellation (card number shown only masked), and a cash receipt.
    EXPECT_EQ(lines(detail(1)).mid(0, 4),
              (QStringList{u("신용카드|승인|CREDIT"), u("승인금액|9,000|CREDIT"), u("승인번호|P1|CREDIT"),
                           u("카드번호|************4321|CREDIT")}));
    // The cancelled card shows 취소 and a negated amount, 9000 becoming -9,000.
    EXPECT_EQ(lines(detail(2)).mid(0, 2), (QStringList{u("신용카드|취소|CREDIT"), u("취소금액|-9,000|CREDIT")}));
    // The receipt number keeps only its last four digits, and SENDDT and SENDTM are joined into
    // one date and time.
    EXPECT_EQ(lines(detail(8)),
              (QStringList{u("현금매출[|소비자소득]|CASH"), u("식별번호|*******8888|CASH"), u("승인번호|C777|CASH"),
                           u("승인일시|2024-06-30 09:30:00|CASH"), u("승인구분|소비자소득|CASH")}));
}

// The cancellation of a cash receipt sends its kind as the detail shows it: the word must be
// read back as the same kind whichever language the detail was shown in.
TEST_F(SalesList, CashReceiptKindReadsBackInEitherLanguage)
{
    // The language is put back after the loops, because kioskSettings is shared with later tests.
    const int shown = storeLanguage();
    for (const int language : {0, 1})
        for (const bool business : {false, true}) {
            // Trace value 11, for example, means language 1 with a business receipt.
            SCOPED_TRACE(language * 10 + int(business));
            kioskSettings().DEFAULT_LANGUAGE = language;
            // OGPOINT 1 turns the receipt into a business-expense kind and 0 into a consumer one.
            store.exec(business ? "UPDATE HCASHRECPAPPR SET OGPOINT = 1" : "UPDATE HCASHRECPAPPR SET OGPOINT = 0");
            const QList<SalePaymentLine> lines = detail(8).payments;
            ASSERT_FALSE(lines.isEmpty());
            EXPECT_EQ(isBusinessExpenseWord(lines.last().value), business) << lines.last().value.toStdString();
        }
    kioskSettings().DEFAULT_LANGUAGE = shown;
}

TEST_F(SalesList, VorlaApprovalFillsTheRecordWithSignsByMethod)
{
    const SaleDetail d = detail(7);
    EXPECT_TRUE(d.Vorla_GB);
    EXPECT_EQ(d.VorlaAppr.CARDNO, u("PHONE-777"));
    EXPECT_EQ(d.VorlaAppr.ETX, u("E"));
    EXPECT_EQ(d.VorlaAppr.TOTALAMT, u("-6000")); // not "APPROVAL": negated
    EXPECT_EQ(d.VorlaAppr.APPRAMT, u("-6000"));
    // With METHODTYPE APPROVAL the sign is kept, so the amount stays 6000.
    store.exec("UPDATE VAN_VORLA SET METHODTYPE = 'APPROVAL'");
    EXPECT_EQ(detail(7).VorlaAppr.TOTALAMT, u("6000"));
    // Without a VAN_VORLA row the card number still comes from VAN, but the amounts are left
    // empty.
    store.exec("DELETE FROM VAN_VORLA");
    const SaleDetail bare = detail(7);
    EXPECT_EQ(bare.VorlaAppr.CARDNO, u("PHONE-777"));
    EXPECT_TRUE(bare.VorlaAppr.TOTALAMT.isEmpty());
    EXPECT_FALSE(detail(1).Vorla_GB);
}

namespace {
struct Screen : SalesList
{
    void open()
    {
        screen = std::make_unique<TfmMNG03>(nullptr, store.db());
        screen->show();
        ASSERT_TRUE(waitExposed(screen.get()));
    }
    // Relies on the list's items being in the same order as screen->rows().
    void select(int pseq)
    {
        for (int i = 0; i < screen->rows().size(); ++i)
            if (screen->rows()[i].pseq == pseq)
                screen->LV->setCurrentItem(screen->LV->topLevelItem(i));
    }
    std::unique_ptr<TfmMNG03> screen;
};
} // namespace

TEST_F(Screen, ListDetailAndKeypadAsStaffSeeThem)
{
    open();
    ASSERT_EQ(screen->LV->topLevelItemCount(), 5);
    // The first row is pseq 3, the newest day sale, at 12,000.
    EXPECT_EQ(screen->LV->topLevelItem(0)->text(2), u("12,000"));
    select(3);
    // The same three item lines and four payment lines that detail(3) returns.
    EXPECT_EQ(screen->LV2->topLevelItemCount(), 3);
    EXPECT_EQ(screen->LV3->topLevelItemCount(), 4);
    EXPECT_TRUE(screen->BitBtn17->isVisible()); // cash without a receipt
    for (QWidget *w :
         {static_cast<QWidget *>(screen->LV), static_cast<QWidget *>(screen->LV2), static_cast<QWidget *>(screen->LV3),
          static_cast<QWidget *>(screen->BitBtn17), static_cast<QWidget *>(screen->BitBtn2),
          static_cast<QWidget *>(screen->Edit1), static_cast<QWidget *>(screen->SpeedButton[15])})
        EXPECT_TRUE(customerSees(w)) << visibility::describe(w).toStdString();
    saveScreen(screen.get(), QStringLiteral("manager-sales"));
    select(8);
    EXPECT_FALSE(screen->BitBtn17->isVisible()); // already has a receipt
    select(2);
    EXPECT_FALSE(screen->BitBtn17->isVisible()); // a cancellation row

    // CLEAR before any edit was touched changes nothing; then the amount filter by keypad.
    fingerTouch(screen->SpeedButton[15]);
    // The date edit keeps its value because no edit was touched before CLEAR.
    EXPECT_EQ(screen->Edit1->text(), u("20240630"));
    screen->Edit2->setFocus();
    QTest::qWait(0);
    for (int key : {4, 5, 14, 14, 14, 14, 9}) // 1 2 0 0 0 0, BACK
        fingerTouch(screen->SpeedButton[key]);
    EXPECT_EQ(screen->Edit2->text(), u("12000"));
    fingerTouch(screen->BitBtn1);
    // The typed 12000 filters the list down to the single 12,000 sale.
    EXPECT_EQ(screen->LV->topLevelItemCount(), 1);
}

TEST_F(Screen, CashReceiptAfterTheFactUpdatesTheRightSale)
{
    open();
    int asked = 0;
    // Stands in for the dialog. The returned 41 is stored as ORDNO and the approval number as
    // SENDGB.
    screen->askCashReceipt = [&asked](QWidget *, OrderInProgress &order) {
        ++asked;
        EXPECT_EQ(order.record().ACCEPT_AMT, 12000);
        // NET is the accepted amount less the stored VAT: 12000 - 818 = 11182.
        EXPECT_EQ(order.record().NET, 12000 - 818);
        order.record().CASH_APPR_NO = QStringLiteral("R900");
        return 41;
    };
    select(3);
    fingerTouch(screen->BitBtn17);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(store.rows("SELECT PSEQ, ORDNO, SENDGB FROM HSALETOTAL WHERE PSEQ = 3"), QStringList{u("3|41|R900")});
    // No other row received the approval number.
    EXPECT_EQ(store.rows("SELECT COUNT(*) FROM HSALETOTAL WHERE SENDGB = 'R900'"), QStringList{u("1")});
    EXPECT_FALSE(screen->BitBtn17->isVisible());
    EXPECT_EQ(screen->LV->currentItem()->text(6), u("R900"));

    // An archived sale is updated in the archive.
    store.exec("UPDATE WHSALETOTAL SET ORDNO = 0, SENDGB = '' WHERE PSEQ = 8");
    fingerTouch(screen->BitBtn1);
    select(8);
    screen->askCashReceipt = [](QWidget *, OrderInProgress &order) {
        order.record().CASH_APPR_NO = QStringLiteral("R901");
        return 42;
    };
    fingerTouch(screen->BitBtn17);
    EXPECT_EQ(store.rows("SELECT PSEQ, ORDNO, SENDGB FROM WHSALETOTAL WHERE PSEQ = 8"), QStringList{u("8|42|R901")});
}

TEST_F(Screen, AReceiptThatCannotBeLinkedLeavesTheRowAndOffersNoSecond)
{
    // An exception and a before-update trigger make every update of HSALETOTAL fail.
    ASSERT_TRUE(store.exec("CREATE EXCEPTION SALE_LOCKED 'sale rows are locked'"));
    ASSERT_TRUE(
        store.exec("CREATE TRIGGER HSALETOTAL_LOCK FOR HSALETOTAL BEFORE UPDATE AS BEGIN EXCEPTION SALE_LOCKED; END"));
    open();
    screen->askCashReceipt = [](QWidget *, OrderInProgress &order) {
        order.record().CASH_APPR_NO = QStringLiteral("R902");
        return 43;
    };
    select(3);
    fingerTouch(screen->BitBtn17);
    // The row keeps ORDNO 0 and an empty SENDGB, and the log keeps the approval number and the
    // REGNO 43 instead.
    EXPECT_EQ(store.rows("SELECT ORDNO, SENDGB FROM HSALETOTAL WHERE PSEQ = 3"), QStringList{u("0|")});
    EXPECT_FALSE(screen->BitBtn17->isVisible());
    const QString log = folder.todaysLog();
    EXPECT_TRUE(log.contains(u("R902")));
    EXPECT_TRUE(log.contains(u("HCASHRECPAPPR.REGNO 43")));
    // Moving away and back does not bring the button back.
    select(1);
    select(3);
    EXPECT_FALSE(screen->BitBtn17->isVisible()); // not offered again this visit
}

// With the demo store's own language file, every caption says what its control does: numbers
// that other screens use for other words (the day opening's title, the chooser's discount) are
// not shown here.
TEST_F(Screen, CaptionsFromTheDemoLanguageFileNameTheirControls)
{
    QFile demo((kioskSourceDir() + QStringLiteral("/demo/KOREAN.ini")));
    ASSERT_TRUE(demo.open(QIODevice::ReadOnly));
    folder.write("KOREAN.ini", demo.readAll());
    // Reads the copied demo file, so the captions come from it.
    LoadLanguage(0, 0);
    open();
    EXPECT_EQ(screen->Label3->text(), u("매출내역"));
    EXPECT_EQ(screen->Panel2->text(), u("영업일자"));
    EXPECT_EQ(screen->SpeedButton1->text(), u("전체"));
    EXPECT_EQ(screen->SpeedButton2->text(), u("신용카드"));
    EXPECT_EQ(screen->SpeedButton3->text(), u("현금"));
    EXPECT_EQ(screen->BitBtn1->text(), u("조회"));
    QStringList headings;
    for (int c = 0; c < 7; ++c)
        headings << screen->LV->headerItem()->text(c).trimmed();
    EXPECT_EQ(headings, QStringList({u("영수증번호"), u("판매시간"), u("주문금액"), u("신용카드"), u("승인번호"),
                                     u("현금"), u("현금영수증(원영수증)")}));
    EXPECT_EQ(screen->LV3->headerItem()->text(0), u("구분"));
    EXPECT_EQ(screen->LV3->headerItem()->text(1), u("내용"));
    EXPECT_EQ(screen->LV2->headerItem()->text(0), u("상품명"));
    EXPECT_EQ(screen->LV2->headerItem()->text(2).trimmed(), u("주문금액"));

    // The card lines of a card sale.
    select(1);
    QStringList kinds;
    for (int i = 0; i < screen->LV3->topLevelItemCount(); ++i)
        kinds << screen->LV3->topLevelItem(i)->text(0);
    EXPECT_EQ(kinds, QStringList({u("신용카드"), u("결제금액"), u("승인번호"), u("카드번호"), u("카드종류"),
                                  u("할부개월"), u("승인일시"), u("매입사")}));
}
