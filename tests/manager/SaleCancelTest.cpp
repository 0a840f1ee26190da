/*
 * Tests cancelling a recorded sale from the manager's sales screen, from the store layer up.
 * storeSaleCancel writes a negated copy of the sale's header, item and coupon rows and marks the
 * original, all or nothing. runSaleCancel first undoes the outside parts of the payment through
 * the functions injected in SaleCancelServices, in a fixed order, and stores only once the payment
 * is reversed. Records of earlier requests in PAY_INTENT, and the money guard for refunds, decide
 * whether a press asks a party again or reuses what an earlier press got. The SaleRefund tests
 * talk to a loopback cash server, so the command sent, the answers, the KIOSK_CASH journal and the
 * refund voucher lines can be checked exactly.
 */
#include "CashServerLink.h"
#include "core/settings/Language.h"
#include "support/CaseName.h"
#include "support/WaitUntil.h"
#include "ManagerFixture.h"

#include "core/settings/KioskSettings.h"
#include "core/devices/Frames.h"
#include "manager/day/ManualDispense.h"
#include "manager/sales/SaleCancelRun.h"
#include "manager/sales/SaleRefund.h"
#include "manager/sales/TfmMNG03.h"
#include "payment/ModalAnswers.h"
#include "payment/card/TfmCASH_02.h"
#include "payment/card/TfmCASH_03.h"
#include "core/settings/KioskSettings.h"
#include "printing/CashReturnReceipt.h"
#include "payment/card/VanPaymentRun.h"
#include "sale/PaymentIntents.h"
#include "sale/MoneyGuard.h"

#include <QScopeGuard>
#include <QTest>
#include <QPushButton>
#include <QTreeWidget>
#include <QWidget>
#include <gtest/gtest.h>
#include <optional>

namespace {

// Business day 2024-07-01 of POS 1. Sale 3 of the day (cash 12,000, coupon row 4, two item
// lines) and the archived card sale 8 of 2024-06-30.
struct SaleCancelFixture
    : ::testing::Test
    , ManagerFixture
{
    // Writes the message texts LoadLanguage reads, so the expected notices below, such as 이미 취소된
    // 매출입니다 or 환불실패, come from this file. It then stores sale 3 with its header, two item lines
    // and coupon row 4 in the current tables, and sale 8 in the W-prefixed archive tables.
    SaleCancelFixture()
    {
        folder.write("KOREAN.ini",
                     "[MSG_FOOD]\nMSG13=교환권을 받으세요\nMSG25=프린터없음\n[MSG_COMMON]\nMSG49=자료 처리 오류\n"
                     "MSG52=영수증번호\nMSG67=식별번호\nMSG61=이미 취소된 매출입니다\nMSG63=승인금액\nMSG69=환불실패\n"
                     "MSG70=환불교환권\nMSG71=처리번호\nMSG72=지불예정금액\nMSG73=지불한금액\nMSG74=미처리금액\n"
                     "MSG100=번호를 입력하세요\nMSG101=배출완료\nMSG102=자료없음\nMSG104=연결안됨\n"
                     "MSG20=500원\nMSG21=100원\nMSG29=원\nMSG99=개 배출\n");
        LoadLanguage(0, 0);
        businessDay().SALEORIGIN = u("20240701");
        settings().CurPosNO = u("1");
        db = store.db();
        // Cash 12,000 with DSEQ 4 pointing at the HDC row inserted below, and no approval row.
        total("HSALETOTAL", 3, "20240701", 12000, 0, 12000, 0, 0, "", 4, 0);
        line("HSALE", 3, "20240701", 10, u("김밥"), 2, 8000);
        line("HSALE", 3, "20240701", 11, u("생수"), 1, 4000);
        store.exec(
            "INSERT INTO HDC (ISEQ, CPOSNO, PSEQ, DCODE, AMOUNT, POSNO, SALEDT) VALUES (4, 1, 3, 7, 1500, 1, '20240701')");
        // A card sale of 6,000 with REGSEQ 5, the approval row archivedCardSale names.
        total("WHSALETOTAL", 8, "20240630", 6000, 6000, 0, 5, 0, "", 0, 0);
        line("WHSALE", 8, "20240630", 12, u("라면"), 1, 6000);
    }
    // Inserts one sale header; the table name is put in with arg because a placeholder cannot
    // stand for a table. The fields not passed are fixed: OTIME, VAT 1000, TABLENO 37, RECVAMT
    // 20000, and SALEAMT equals amount. canGb "0" leaves the sale uncancelled and "1" marks it
    // cancelled.
    void total(const char *table, int pseq, const char *mjdt, int amount, int credit, int cash, int regSeq, int ordNo,
               const char *sendGb, int dseq, int pregSeq, const char *canGb = "0")
    {
        store.exec(
            QStringLiteral("INSERT INTO %1 (POSNO, PSEQ, MJDT, TOTALAMT, CREDIT, CASH, REGSEQ, ORDNO, SENDGB, CANGB, "
                           "DSEQ, PREGSEQ, OTIME, VAT, SALEAMT, TABLENO, RECVAMT, GIFTCARD) "
                           "VALUES (1, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, '20240701093000', 1000, ?, 37, 20000, '')")
                .arg(QString::fromLatin1(table)),
            {pseq, QString::fromLatin1(mjdt), amount, credit, cash, regSeq, ordNo, QString::fromLatin1(sendGb),
             QString::fromLatin1(canGb), dseq, pregSeq, amount});
    }
    // Inserts one item line; DANGA is amount / qty by integer division, e.g. 8000 / 2 = 4000, and
    // every line carries stock code S1.
    void line(const char *table, int pseq, const char *mjdt, int iseq, const QString &name, int qty, int amount)
    {
        store.exec(
            QStringLiteral("INSERT INTO %1 (POSNO, PSEQ, MJDT, ISEQ, STOCKNAME, QTY, AMOUNT, DANGA, STOCKCODE, OTIME) "
                           "VALUES (1, ?, ?, ?, ?, ?, ?, ?, 'S1', '20240701093000')")
                .arg(QString::fromLatin1(table)),
            {pseq, QString::fromLatin1(mjdt), iseq, name, qty, amount, amount / qty});
    }
    // The list row for sale 3, matching its inserted header: pseq 3, cash 12,000, coupon row 4,
    // table 37.
    static SaleRow cashSale()
    {
        SaleRow r;
        r.billNo = u("240701-01-0003");
        r.total = 12000;
        r.cash = 12000;
        r.mjdt = u("20240701");
        r.posNo = 1;
        r.pseq = 3;
        r.source = 1;
        r.dseq = 4;
        r.tableNo = 37;
        r.vat = 1000;
        return r;
    }
    // The list row for archived sale 8, carrying approval number AP5 and approval row 5, to which
    // a card cancellation refers.
    static SaleRow archivedCardSale()
    {
        SaleRow r;
        r.billNo = u("240630-01-0008");
        r.total = 6000;
        r.credit = 6000;
        r.regNo = u("AP5");
        r.regSeq = 5;
        r.mjdt = u("20240630");
        r.posNo = 1;
        r.pseq = 8;
        r.source = 2;
        r.tableNo = 37;
        return r;
    }
    QSqlDatabase db;
};

using SaleCancelStore = SaleCancelFixture;

TEST_F(SaleCancelStore, CurrentSaleGetsNegatedRowsAndItsMarkAndIsRefusedAfterwards)
{
    SaleCancelInput in;
    in.row = cashSale();
    in.kind = u("Cash");
    // approvalRow is where the payment's reversal is recorded: for a cash sale it lands in ORDNO
    // (6 below), and for a credit sale in REGSEQ (9 in the archived test).
    in.approvalRow = 6;
    in.businessDate = u("20240701");
    in.posNo = 1;
    in.newPseq = 4;
    in.now = kNow;
    // Gives the original its own last change so the copy can be told apart from the values the
    // cancellation writes.
    store.exec("UPDATE HSALETOTAL SET UPDATEID = 'kim', UPDATEDT = '20240701100000' WHERE PSEQ = 3");
    const SaleCancelResult r = storeSaleCancel(db, in);
    // On failure the message shows the error and the statement that failed.
    ASSERT_EQ(r.end, SaleCancelResult::End::Stored) << r.error.toStdString() << r.statement.toStdString();
    // the cancelled sale's own last change, not the mark this cancellation puts on it
    EXPECT_EQ(store.rows("SELECT UPDATEID, UPDATEDT FROM HSALETOTAL WHERE PSEQ = 4"),
              QStringList{u("kim|20240701100000")});
    // The coupon row is copied into a new HDC row rather than written over row 4.
    EXPECT_GT(r.couponRow, 0);
    EXPECT_NE(r.couponRow, 4);
    // TOTALAMT and CASH are negated, RECVAMT is not carried over, REGSEQ is 0 and ORDNO holds the
    // approval row, and SENDGB holds the cancelled sale's bill number. PNDT, like the original's
    // CANDT below, differs from businessDate, so both come from in.now.
    EXPECT_EQ(
        store.rows("SELECT MJDT, PSEQ, TOTALAMT, CASH, CREDIT, RECVAMT, REGSEQ, ORDNO, SENDGB, INPUTID, GIFTCARD, "
                   "PNDT, COALESCE(CANGB, '') FROM HSALETOTAL WHERE PSEQ = 4"),
        QStringList{u("20240701|4|-12000|-12000|0|0|0|6|240701-01-0003|self|0|20240630|")});
    EXPECT_EQ(store.rows("SELECT CANGB, CANDT, CANMAN FROM HSALETOTAL WHERE PSEQ = 3"),
              QStringList{u("1|20240630|self")});
    // Each line keeps its ISEQ with quantity and amount negated, and PNTM copies the original's
    // OTIME.
    EXPECT_EQ(store.rows("SELECT ISEQ, QTY, AMOUNT, SMAN, PNTM FROM HSALE WHERE PSEQ = 4 ORDER BY ISEQ"),
              (QStringList{u("10|-2|-8000|self|20240701093000"), u("11|-1|-4000|self|20240701093000")}));
    // The copied coupon row keeps the cancelled sale's PSEQ 3 and negates 1,500.
    EXPECT_EQ(store.rows("SELECT PSEQ, AMOUNT, SALEDT, CPOSNO FROM HDC WHERE ISEQ = ?", {r.couponRow}),
              QStringList{u("3|-1500|20240701|1")});

    // A second cancellation with another new number is refused because of the original's mark, and
    // writes nothing.
    in.newPseq = 5;
    EXPECT_EQ(storeSaleCancel(db, in).end, SaleCancelResult::End::AlreadyCancelled);
    EXPECT_EQ(store.scalar("SELECT COUNT(*) FROM HSALETOTAL WHERE PSEQ = 5").toInt(), 0);
}

TEST_F(SaleCancelStore, ArchivedSaleIsCancelledIntoTheCurrentDay)
{
    SaleCancelInput in;
    in.row = archivedCardSale();
    in.kind = u("Credit");
    in.approvalRow = 9;
    in.businessDate = u("20240701");
    in.posNo = 1;
    in.newPseq = 4;
    in.now = kNow;
    // The archived sale's cancellation goes into the current tables under the business day, with
    // approval row 9 in REGSEQ because the kind is Credit.
    ASSERT_EQ(storeSaleCancel(db, in).end, SaleCancelResult::End::Stored);
    EXPECT_EQ(store.rows("SELECT MJDT, TOTALAMT, CREDIT, REGSEQ, ORDNO, SENDGB FROM HSALETOTAL WHERE PSEQ = 4"),
              QStringList{u("20240701|-6000|-6000|9|0|240630-01-0008")});
    EXPECT_EQ(store.rows("SELECT MJDT, QTY, AMOUNT FROM HSALE WHERE PSEQ = 4"), QStringList{u("20240701|-1|-6000")});
    // The mark goes on the archived row in WHSALETOTAL.
    EXPECT_EQ(store.scalar("SELECT CANGB FROM WHSALETOTAL WHERE PSEQ = 8").toString(), u("1"));

    // cancellationRow gives the row the screen adds to its list. Its bill number is built from the
    // business day, POS 1 and newPseq 4, its SENDGB points at the cancelled bill, and mark() 2
    // sets it apart from a cancelled original, which reads 1.
    const SaleRow added = cancellationRow(in, {});
    EXPECT_EQ(added.billNo, u("240701-01-0004"));
    EXPECT_EQ(added.credit, -6000);
    EXPECT_EQ(added.cash, 0);
    EXPECT_EQ(added.sendGb, u("240630-01-0008"));
    EXPECT_EQ(added.mark(), 2);
}

TEST_F(SaleCancelStore, AFailingCouponRowLeavesNoRowAndNoMark)
{
    // With no HDC rows, copying coupon row 4 fails after the header and lines have been written.
    store.exec("DELETE FROM HDC");
    SaleCancelInput in;
    in.row = cashSale();
    in.kind = u("Cash");
    in.businessDate = u("20240701");
    in.posNo = 1;
    in.newPseq = 4;
    in.now = kNow;
    const SaleCancelResult r = storeSaleCancel(db, in);
    // The result names the failing statement, and neither the rows written before it nor the mark
    // remain, so the steps are undone together.
    EXPECT_EQ(r.end, SaleCancelResult::End::Failed);
    EXPECT_FALSE(r.statement.isEmpty());
    EXPECT_EQ(store.scalar("SELECT COUNT(*) FROM HSALETOTAL WHERE PSEQ = 4").toInt(), 0);
    EXPECT_EQ(store.scalar("SELECT COUNT(*) FROM HSALE WHERE PSEQ = 4").toInt(), 0);
    EXPECT_EQ(store.scalar("SELECT CANGB FROM HSALETOTAL WHERE PSEQ = 3").toString(), u("0"));
}

TEST(SaleCancelBytes, VorlaProductListAndOrderNotice)
{
    // The code and name carry spaces that the list trims.
    SaleItemLine a;
    a.stockCode = u(" A1 ");
    a.name = u("김밥 ");
    a.danga = 4000;
    a.qty = u("2");
    SaleItemLine b;
    b.stockCode = u("B2");
    b.name = u("생수");
    b.danga = 1000;
    b.qty = u("1");
    // Fields are joined by \x01 and the list is framed by \x02 and \x03. Price and quantity are
    // negated for the cancellation, so 4000 and 2 become -4000 and -2.
    EXPECT_EQ(vorlaProductList({a, b}), u("\x02"
                                          "A1\x01김밥\x01-4000\x01-2\x01"
                                          "B2\x01생수\x01-1000\x01-1\x03"));
    // The TableUp notice for POS 1 and table 37 as Len5Frame frames it.
    EXPECT_EQ(Len5Frame(orderNoticePayload(u("1"), u("37"))), QByteArray("\x02"
                                                                         "00022;TableUp;1;37;0;;;;;;;"));
}

// ---- the dispatcher over stand-ins of the outside parties

struct DispatchCase
{
    // Also names the generated test through caseName.
    const char *name;
    // A positive credit gives the sale approval row 5, and a non-empty sendGb gives it ORDNO 6, in
    // both the store and the row.
    int credit, cash;
    const char *sendGb; // cash receipt
    // A dseq above 0 gives the sale a coupon and a pregSeq above 0 gives it points; pregSeq also
    // sets detail.PointSEQ.
    int dseq, pregSeq;
    bool vorla;
    // "1" makes the sale already cancelled, and a negative total makes it a cancellation itself;
    // both are refused before any call.
    const char *canGb;
    int total;
    // Becomes settings().PointGB. In the table, with a coupon, 14 calls the coupon cancellation
    // and 15 does not; with points, 14 calls points14, msales and pointsave, 15 calls points15 and
    // pointsave, and 3 stops the press before any call.
    int pointGb;
    // "1" is the test mode, in which cash is reversed without calling the refund.
    const char *debug;
    // "00;ok" lets the cancellation go on; "99;no" leads to the question, whose answer decides.
    const char *couponReply;
    const char *answer; // to the question
    // A non-zero value is the row the dialog stored and lands in REGSEQ or ORDNO; 0 counts as a
    // closed dialog and stops the press.
    int dialogResult;   // card, Vorla, cash-receipt dialogs
    bool refundResult;
    // The expected calls joined by spaces, in the order they were made.
    const char *calls;
    SaleCancelOutcome::End end;
    // Empty when no cancellation row may exist.
    const char *stored; // CREDIT|CASH|REGSEQ|ORDNO of the cancellation
};

// clang-format off
const DispatchCase kDispatch[] = {
    {"already cancelled", 0, 5000, "", 0, 0, false, "1", 5000, 0, "0", "", "", 0, false, "", SaleCancelOutcome::End::Refused, ""},
    {"a cancellation row", 0, -5000, "", 0, 0, false, "0", -5000, 0, "0", "", "", 0, false, "", SaleCancelOutcome::End::Refused, ""},
    {"card with coupon cancelled first", 6000, 0, "", 4, 0, false, "0", 6000, 14, "0", "00;ok", "", 21, false,
     "coupon credit", SaleCancelOutcome::End::Stored, "-6000|0|21|0"},
    {"coupon refused, staff go on", 6000, 0, "", 4, 0, false, "0", 6000, 14, "0", "99;no", "mrOK", 21, false,
     "coupon credit", SaleCancelOutcome::End::Stored, "-6000|0|21|0"},
    {"coupon refused, staff stop", 6000, 0, "", 4, 0, false, "0", 6000, 14, "0", "99;no", "mrCancel", 21, false,
     "coupon", SaleCancelOutcome::End::Stopped, ""},
    {"coupon of another service untouched", 6000, 0, "", 4, 0, false, "0", 6000, 15, "0", "", "", 21, false, "credit",
     SaleCancelOutcome::End::Stored, "-6000|0|21|0"},
    {"points of the membership service", 6000, 0, "", 0, 2, false, "0", 6000, 14, "0", "", "", 21, false,
     "points14 msales pointsave credit", SaleCancelOutcome::End::Stored, "-6000|0|21|0"},
    {"points of the Touching service", 6000, 0, "", 0, 2, false, "0", 6000, 15, "0", "", "", 21, false,
     "points15 pointsave credit", SaleCancelOutcome::End::Stored, "-6000|0|21|0"},
    {"points of a service no longer configured", 6000, 0, "", 0, 2, false, "0", 6000, 3, "0", "", "", 21, false, "",
     SaleCancelOutcome::End::Stopped, ""},
    {"Vorla", 6000, 0, "", 0, 0, true, "0", 6000, 0, "0", "", "", 31, false, "tong", SaleCancelOutcome::End::Stored,
     "-6000|0|31|0"},
    {"card dialog closed", 6000, 0, "", 0, 0, false, "0", 6000, 0, "0", "", "", 0, false, "credit",
     SaleCancelOutcome::End::Stopped, ""},
    {"cash with receipt", 0, 5000, "C777", 0, 0, false, "0", 5000, 0, "0", "", "", 41, true, "cashr refund",
     SaleCancelOutcome::End::Stored, "0|-5000|0|41"},
    {"cash with receipt, refund impossible", 0, 5000, "C777", 0, 0, false, "0", 5000, 0, "0", "", "", 41, false,
     "cashr refund", SaleCancelOutcome::End::Stopped, ""},
    {"cash in test mode", 0, 5000, "", 0, 0, false, "0", 5000, 0, "1", "", "", 0, false, "",
     SaleCancelOutcome::End::Stored, "0|-5000|0|0"},
    {"cash refunded", 0, 5000, "", 0, 0, false, "0", 5000, 0, "0", "", "", 0, true, "refund",
     SaleCancelOutcome::End::Stored, "0|-5000|0|0"},
    {"paid with points only", 0, 0, "", 0, 0, false, "0", 3000, 0, "0", "", "", 0, false, "",
     SaleCancelOutcome::End::Stored, "0|0|0|0"},
};
// clang-format on

void PrintTo(const DispatchCase &c, std::ostream *os)
{
    *os << c.name;
}

// Runs each kDispatch row on the store fixture; the test's sale is PSEQ 20, so its cancellation is
// PSEQ 21.
struct SaleCancelDispatch
    : SaleCancelFixture
    , ::testing::WithParamInterface<DispatchCase>
{
};

TEST_P(SaleCancelDispatch, UndoesInOrderAndStoresOnlyWhenThePaymentIsReversed)
{
    const DispatchCase &c = GetParam();
    settings().PointGB = c.pointGb;
    settings().bDebug = QString::fromLatin1(c.debug);
    // The header mirrors the row passed to runSaleCancel field for field.
    total("HSALETOTAL", 20, "20240701", c.total, c.credit, c.cash, c.credit > 0 ? 5 : 0, c.sendGb[0] ? 6 : 0, c.sendGb,
          c.dseq, c.pregSeq, c.canGb);
    SaleRow row;
    row.billNo = u("240701-01-0020");
    row.total = c.total;
    row.credit = c.credit;
    row.cash = c.cash;
    row.regSeq = c.credit > 0 ? 5 : 0;
    row.ordNo = c.sendGb[0] ? 6 : 0;
    row.sendGb = QString::fromLatin1(c.sendGb);
    row.mjdt = u("20240701");
    row.posNo = 1;
    row.pseq = 20;
    row.dseq = c.dseq;
    row.pregSeq = c.pregSeq;
    row.cancelled = QLatin1String(c.canGb) == QLatin1String("1");
    row.tableNo = 37;
    SaleDetail detail;
    detail.Vorla_GB = c.vorla;
    detail.COUPON_NO = u("CP1");
    detail.PointSEQ = c.pregSeq > 0 ? u("2") : u("0");
    detail.POINT_SEQ_NO = u("PS1");
    detail.MEM_NO = u("M1");

    QStringList calls, messages;
    SaleCancelServices s;
    // Each stub appends its name to calls and answers from the case, so the joined list shows
    // which parties were asked and in what order.
    s.ASPCouponCancel = [&](const QString &) {
        calls << u("coupon");
        return QString::fromLatin1(c.couponReply);
    };
    s.compNo = [] { return u("C1"); };
    s.m_saves_io_c_v2 = [&](const QString &, const QString &, QString &d, QString &t, QString &b) {
        calls << u("points14");
        d = u("2024-07-01");
        t = u("10:15");
        b = u("100");
        return true;
    };
    s.m_msales_in_c = [&](const QString &, const QString &) {
        calls << u("msales");
        return true;
    };
    s.T_saves_io_c = [&](const QString &, QString &d, QString &t, QString &b) {
        calls << u("points15");
        d = u("20240701");
        t = u("101500");
        b = u("100");
        return true;
    };
    // Returns 2, which the stored cancellation takes as PREGSEQ when the sale had points.
    s.PointSaveCancel = [&](const SaleRow &, const SaleDetail &, const QString &, const QString &, const QString &) {
        calls << u("pointsave");
        return 2;
    };
    // The card, Vorla and cash-receipt dialogs all answer with the case's dialogResult.
    s.CreditCancel = [&] {
        calls << u("credit");
        return c.dialogResult;
    };
    s.TongCancel = [&] {
        calls << u("tong");
        return c.dialogResult;
    };
    s.CashRCancel = [&] {
        calls << u("cashr");
        return c.dialogResult;
    };
    s.CashCancel = [&](const SaleRow &) {
        calls << u("refund");
        return c.refundResult;
    };
    // Style 1 is the question, which gets the case's answer; every other message is acknowledged
    // with mrOK.
    s.message = [&](const QString &text, int style) {
        messages << text;
        return style == 1 ? QString::fromLatin1(c.answer) : u("mrOK");
    };
    const SaleCancelOutcome out = runSaleCancel(db, row, detail, s);
    EXPECT_EQ(out.end, c.end);
    EXPECT_EQ(calls.join(QLatin1Char(' ')), QString::fromLatin1(c.calls));
    // A refused press shows only the already-cancelled text (MSG61).
    if (c.end == SaleCancelOutcome::End::Refused)
        EXPECT_EQ(messages, QStringList{u("이미 취소된 매출입니다")});
    // Empty when nothing was stored, since rows() then has nothing to join.
    EXPECT_EQ(store.rows("SELECT CREDIT, CASH, REGSEQ, ORDNO FROM HSALETOTAL WHERE PSEQ = 21").join(QLatin1Char(';')),
              QString::fromLatin1(c.stored));
    const bool stored = c.end == SaleCancelOutcome::End::Stored;
    // The sale is marked only when its cancellation was stored; otherwise it keeps its own CANGB.
    EXPECT_EQ(store.scalar("SELECT CANGB FROM HSALETOTAL WHERE PSEQ = 20").toString(),
              stored ? u("1") : QString::fromLatin1(c.canGb));
    if (stored)
        EXPECT_EQ(store.scalar("SELECT PREGSEQ FROM HSALETOTAL WHERE PSEQ = 21").toInt(), c.pregSeq > 0 ? 2 : 0);
}

// caseName turns the readable case name into a valid test name.
INSTANTIATE_TEST_SUITE_P(Cases, SaleCancelDispatch, ::testing::ValuesIn(kDispatch),
                         [](const auto &info) { return caseName(info.param.name); });

// What an earlier cancellation request of the sale's payment left on record decides the press:
// one whose outcome nobody knows stops it before anything is undone; one the network made is
// reused (also when its row could not be stored: the sale's approval row is marked with the
// sale's cancellation); one refused, or settled by staff without an approval, is asked again.
TEST_F(SaleCancelStore, AnEarlierCancellationOnRecordIsNeverAskedAgain)
{
    // An approval kept in the record's result: a press that finds it reuses approval 77001111
    // instead of calling the card dialog.
    const QString approved =
        payintent::keyText({{u("approval"), u("77001111")}, {u("why"), u("approved, not stored")}});
    // For example, "card stored" leaves a DONE record pointing at row 77, so the cancellation
    // carries REGSEQ 77 with no call. "card refused" calls the dialog again, and its 21 lands in
    // REGSEQ.
    const struct
    {
        const char *name;
        const char *kind;    // of the earlier request
        const char *payment; // "card", "vorla" or "receipt"
        payintent::State state;
        QString result;
        // The approval row a settled record points at.
        qint64 rowKey;
        const char *calls;
        SaleCancelOutcome::End end;
        const char *stored; // CREDIT|CASH|REGSEQ|ORDNO of the cancellation
    } cases[] = {
        {"card asked, the kiosk stopped",
         "CARD",
         "card",
         payintent::State::Open,
         {},
         0,
         "",
         SaleCancelOutcome::End::Failed,
         ""},
        {"card without a word, with staff", "CARD", "card", payintent::State::Staff, u("why=no answer"), 0, "",
         SaleCancelOutcome::End::Failed, ""},
        {"card interrupted at a restart",
         "CARD",
         "card",
         payintent::State::Working,
         {},
         0,
         "",
         SaleCancelOutcome::End::Failed,
         ""},
        {"card approved, not stored", "CARD", "card", payintent::State::Staff, approved, 0, "",
         SaleCancelOutcome::End::Stored, "-6000|0|0|0"},
        {"card stored", "CARD", "card", payintent::State::Done, u("stored"), 77, "", SaleCancelOutcome::End::Stored,
         "-6000|0|77|0"},
        {"card refused", "CARD", "card", payintent::State::Refused, u("8100"), 0, "credit",
         SaleCancelOutcome::End::Stored, "-6000|0|21|0"},
        {"card settled by staff, nothing found", "CARD", "card", payintent::State::Settled, u("staff=checked"), 0,
         "credit", SaleCancelOutcome::End::Stored, "-6000|0|21|0"},
        {"Vorla asked, the kiosk stopped",
         "VORLA",
         "vorla",
         payintent::State::Open,
         {},
         0,
         "",
         SaleCancelOutcome::End::Failed,
         ""},
        {"Vorla approved, not stored", "VORLA", "vorla", payintent::State::Staff, approved, 0, "",
         SaleCancelOutcome::End::Stored, "-6000|0|0|0"},
        {"receipt asked, the kiosk stopped",
         "CASHRCPT",
         "receipt",
         payintent::State::Open,
         {},
         0,
         "",
         SaleCancelOutcome::End::Failed,
         ""},
        {"receipt approved, not stored", "CASHRCPT", "receipt", payintent::State::Staff, approved, 0, "refund",
         SaleCancelOutcome::End::Stored, "0|-5000|0|0"},
    };
    // No points service and no test mode, so only the payment's own reversal is asked.
    settings().PointGB = 0;
    settings().bDebug = u("0");
    // Each case gets its own sale number (30, 40, 50, ...) and reads only the cancellation rows
    // above the highest PSEQ that existed before its press.
    int pseq = 30;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const bool receipt = QLatin1String(c.payment) == QLatin1String("receipt");
        // Each case starts with only its own record, plus fresh approval rows for the card (VAN
        // row 5, AP5) and the receipt (REGNO 6, C777).
        store.exec("DELETE FROM PAY_INTENT");
        store.exec("DELETE FROM VAN");
        store.exec("DELETE FROM HCASHRECPAPPR");
        store.exec("INSERT INTO VAN (ISEQ, TRS, STRS, CR, PASSNO) VALUES (5, 'CB', '', '1', 'AP5')");
        store.exec("INSERT INTO HCASHRECPAPPR (REGNO, APPRNO, VANFEE, APPRGB) VALUES (6, 'C777', 1, '01')");
        // A receipt sale is cash 5,000 with ORDNO 6 and SENDGB C777; the others are card sales of
        // 6,000 with REGSEQ 5.
        total("HSALETOTAL", pseq, "20240701", receipt ? 5000 : 6000, receipt ? 0 : 6000, receipt ? 5000 : 0,
              receipt ? 0 : 5, receipt ? 6 : 0, receipt ? "C777" : "", 0, 0);
        SaleRow row;
        row.billNo = u("240701-01-00") + QString::number(pseq);
        row.total = receipt ? 5000 : 6000;
        row.credit = receipt ? 0 : 6000;
        row.cash = receipt ? 5000 : 0;
        row.regSeq = receipt ? 0 : 5;
        row.regNo = receipt ? QString() : u("AP5");
        row.ordNo = receipt ? 6 : 0;
        row.sendGb = receipt ? u("C777") : QString();
        row.mjdt = u("20240701");
        row.posNo = 1;
        row.pseq = pseq;
        row.tableNo = 37;
        SaleDetail detail;
        detail.Vorla_GB = QLatin1String(c.payment) == QLatin1String("vorla");

        // The earlier request's keys name a cancellation of the sale's approval; the Vorla one
        // also names sale 5.
        payintent::Intent i;
        i.posNo = u("1");
        i.kind = payintent::kindOf(QString::fromLatin1(c.kind));
        i.keys =
            detail.Vorla_GB
                ? payintent::keyText({{u("request"), u("cancel")}, {u("approval"), u("AP5")}, {u("sale"), u("5")}})
                : payintent::keyText({{u("request"), u("cancel")}, {u("approval"), receipt ? u("C777") : u("AP5")}});
        // Open is left as opened, as if the kiosk stopped after asking; other states are settled,
        // by staff or with a result and row.
        const qint64 id = payintent::open(db, i);
        if (c.state == payintent::State::Settled)
            payintent::settleByStaff(db, id, c.result);
        else if (c.state != payintent::State::Open)
            payintent::settle(db, id, c.state, c.result, c.rowKey);

        QStringList calls, messages;
        SaleCancelServices s;
        // A fresh call shows in the stored row: 21 for card, 31 for Vorla, 41 for receipt.
        s.CreditCancel = [&] {
            calls << u("credit");
            return 21;
        };
        s.TongCancel = [&] {
            calls << u("tong");
            return 31;
        };
        s.CashRCancel = [&] {
            calls << u("cashr");
            return 41;
        };
        s.CashCancel = [&](const SaleRow &) {
            calls << u("refund");
            return true;
        };
        s.message = [&](const QString &text, int) {
            messages << text;
            return u("mrOK");
        };
        const int before = store.scalar("SELECT MAX(PSEQ) FROM HSALETOTAL").toInt();
        const SaleCancelOutcome out = runSaleCancel(db, row, detail, s);
        EXPECT_EQ(out.end, c.end);
        // In "receipt approved, not stored" only the cash refund runs: the receipt's cancellation
        // is reused, so ORDNO stays 0.
        EXPECT_EQ(calls.join(QLatin1Char(' ')), QString::fromLatin1(c.calls));
        EXPECT_EQ(
            store.rows("SELECT CREDIT, CASH, REGSEQ, ORDNO FROM HSALETOTAL WHERE PSEQ > ?", {before}).join(u(";")),
            QString::fromLatin1(c.stored));
        // A record whose outcome is unknown stops the press with the kCancelPending text and
        // leaves the sale unmarked.
        if (c.end == SaleCancelOutcome::End::Failed) {
            EXPECT_EQ(messages, QStringList{QString::fromUtf8(kCancelPending)});
            EXPECT_NE(store.scalar("SELECT CANGB FROM HSALETOTAL WHERE PSEQ = ?", {pseq}).toString(), u("1"));
        } else {
            // the sale's approval row or receipt carries the cancellation's mark
            EXPECT_EQ(store
                          .scalar(receipt ? "SELECT CANGB FROM HCASHRECPAPPR WHERE REGNO = 6"
                                          : "SELECT STRS FROM VAN WHERE ISEQ = 5")
                          .toString(),
                      u("1"));
        }
        pseq += 10;
    }
}

TEST_F(SaleCancelStore, NewBillNumberMissingStopsBeforeAnythingIsUndone)
{
    settings().CurPosNO = u("x"); // MaxBillNo cannot number this kiosk's sales
    QStringList calls, messages;
    SaleCancelServices s;
    s.CashCancel = [&](const SaleRow &) {
        calls << u("refund");
        return true;
    };
    s.message = [&](const QString &text, int) {
        messages << text;
        return u("mrOK");
    };
    const SaleCancelOutcome out = runSaleCancel(db, cashSale(), SaleDetail(), s);
    // The new bill number is needed before any party is asked, so no refund is called and MSG49's
    // text is shown.
    EXPECT_EQ(out.end, SaleCancelOutcome::End::Failed);
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_EQ(messages, QStringList{u("자료 처리 오류")});
}

// The sales screen's cancel button: the cancelled row is marked, the cancellation goes on top.
TEST_F(SaleCancelStore, CancelButtonMarksTheRowAndPutsTheCancellationOnTop)
{
    // The screen lists the current day's sales, so archived sale 8 is not among its rows.
    TfmMNG03 screen(nullptr, db);
    screen.show();
    ASSERT_TRUE(waitExposed(&screen));
    ASSERT_EQ(screen.rows().size(), 1); // the day's sale 3
    screen.LV->setCurrentItem(screen.LV->topLevelItem(0));
    int refunds = 0;
    // Every refund succeeds, and refunds counts how many were asked for.
    screen.cancelServices.CashCancel = [&](const SaleRow &) { return ++refunds > 0; };
    screen.cancelServices.message = [](const QString &, int) { return u("mrOK"); };
    // The cancel button's handler; the question it asks is answered with mrOK.
    screen.BitBtn16Click();
    EXPECT_EQ(refunds, 1);
    ASSERT_EQ(screen.rows().size(), 2);
    // The cancellation comes first with mark 2, and the cancelled sale follows with mark 1.
    EXPECT_EQ(screen.rows()[0].mark(), 2);
    EXPECT_EQ(screen.rows()[1].mark(), 1);
    // Column 0 ends with the new bill number, column 5 shows the negated total and column 6 the
    // cancelled bill.
    EXPECT_TRUE(screen.LV->topLevelItem(0)->text(0).endsWith(u("240701-01-0004")));
    EXPECT_EQ(screen.LV->topLevelItem(0)->text(5), u("-12,000"));
    EXPECT_EQ(screen.LV->topLevelItem(0)->text(6), u("240701-01-0003"));
    // laid out as the rows read from the store: amounts to the right
    for (int column : {2, 3, 5})
        EXPECT_EQ(screen.LV->topLevelItem(0)->textAlignment(column), int(Qt::AlignRight | Qt::AlignVCenter)) << column;
    EXPECT_TRUE(screen.BitBtn16->isEnabled());

    // pressed again on the cancelled sale: refused, nothing asked
    screen.LV->setCurrentItem(screen.LV->topLevelItem(1));
    // On the original again, its mark refuses the press before any refund, so the count stays 1
    // and there is still one negative row.
    screen.BitBtn16Click();
    EXPECT_EQ(refunds, 1);
    EXPECT_EQ(store.scalar("SELECT COUNT(*) FROM HSALETOTAL WHERE TOTALAMT < 0").toInt(), 1);
}

// One touch sends nothing: staff are first asked about the very sale, its amount and payment.
TEST_F(SaleCancelStore, TheCancelButtonAsksAboutTheSaleBeforeAnythingGoesOut)
{
    TfmMNG03 screen(nullptr, db);
    screen.show();
    ASSERT_TRUE(waitExposed(&screen));
    screen.LV->setCurrentItem(screen.LV->topLevelItem(0));
    int refunds = 0;
    QStringList asked;
    QString answer = u("mrCancel");
    screen.cancelServices.CashCancel = [&](const SaleRow &) { return ++refunds > 0; };
    // Records each message with its style, and the answer can be changed between presses.
    screen.cancelServices.message = [&](const QString &text, int style) {
        asked << QString::number(style) + u(":") + text;
        return answer;
    };
    screen.BitBtn16Click();
    // One style-1 question naming the bill number, the amount with separators and the payment,
    // joined by \r.
    EXPECT_EQ(asked,
              QStringList{u("1:이 매출을 취소하시겠습니까?\r영수증번호 240701-01-0003\r금액 12,000원\r결제 현금")});
    // Answering mrCancel stops before the refund and leaves the button and the list usable.
    EXPECT_EQ(refunds, 0);
    EXPECT_EQ(screen.rows().size(), 1);
    EXPECT_EQ(store.scalar("SELECT COUNT(*) FROM HSALETOTAL WHERE TOTALAMT < 0").toInt(), 0);
    EXPECT_TRUE(screen.BitBtn16->isEnabled());
    EXPECT_TRUE(screen.LV->isEnabled());

    answer = u("mrOK");
    screen.BitBtn16Click();
    EXPECT_EQ(refunds, 1);
    EXPECT_EQ(store.scalar("SELECT COUNT(*) FROM HSALETOTAL WHERE TOTALAMT < 0").toInt(), 1);
}

// Each case sets the display language and a payment. A credit amount names the card with its
// approval number, a Vorla detail names Vorla instead, a sendGb adds the cash receipt's number,
// and a sale with neither credit nor cash reads as paid by points or coupon.
TEST(SaleCancelQuestion, NamesThePaymentInTheLanguageOnView)
{
    SaleRow card;
    card.billNo = u("240701-01-0005");
    card.total = 6000;
    card.credit = 6000;
    card.regNo = u("AP5");
    SaleRow receipt;
    receipt.billNo = u("240701-01-0006");
    // Shows that amounts are grouped by thousands: 1,234,567.
    receipt.total = 1234567;
    receipt.cash = 1234567;
    receipt.sendGb = u("CR77");
    SaleRow points;
    points.billNo = u("240701-01-0007");
    points.total = 3000;
    SaleDetail vorla;
    vorla.Vorla_GB = true;
    struct Case
    {
        const SaleRow *row;
        const SaleDetail *detail;
        int language;
        const char *text;
    };
    const SaleDetail none;
    // clang-format off
    const Case cases[] = {
        {&card, &none, 0, "이 매출을 취소하시겠습니까?\r영수증번호 240701-01-0005\r금액 6,000원\r결제 카드 (승인번호 AP5)"},
        {&card, &none, 1, "Cancel this sale?\rReceipt 240701-01-0005\rAmount 6,000 won\rPaid by card (approval AP5)"},
        {&card, &vorla, 1, "Cancel this sale?\rReceipt 240701-01-0005\rAmount 6,000 won\rPaid by Vorla (approval AP5)"},
        {&receipt, &none, 0, "이 매출을 취소하시겠습니까?\r영수증번호 240701-01-0006\r금액 1,234,567원\r결제 현금 + 현금영수증 CR77"},
        {&points, &none, 1, "Cancel this sale?\rReceipt 240701-01-0007\rAmount 3,000 won\rPaid by points/coupon"},
    };
    // clang-format on
    for (const Case &c : cases) {
        kioskSettings().DEFAULT_LANGUAGE = c.language;
        EXPECT_EQ(cancelQuestion(*c.row, *c.detail), QString::fromUtf8(c.text));
    }
    // DEFAULT_LANGUAGE is global, so it is set back to Korean for the tests that follow.
    kioskSettings().DEFAULT_LANGUAGE = 0;
}

// The cancellation of a cash receipt asks for the identity on the keypad; the masked text of
// the detail view never goes to the network. Left empty, the identity stored with the
// approval goes.
TEST_F(SaleCancelStore, ACashReceiptCancelTakesTheIdentityFromTheKeypadNeverFromTheMaskedLine)
{
    // An approved cash receipt whose stored identity is the full number; sale 3 is tied to it
    // through ORDNO 9 and SENDGB CR77.
    store.exec("INSERT INTO HCASHRECPAPPR (REGNO, VANFEE, APPRGB, APPRNO, TRACKII, SENDDT, SENDTM, OGPOINT) "
               "VALUES (9, 1, '01', 'CR77', '01012345678', '20240701', '093000', 0)");
    store.exec("UPDATE HSALETOTAL SET ORDNO = 9, SENDGB = 'CR77' WHERE PSEQ = 3");
    struct Case
    {
        const char *typed;
        bool confirm;
        const char *sent;
    };
    // Typed digits are sent, an empty keypad sends the stored identity, and cancelling the keypad
    // means the receipt dialog is not reached.
    const Case cases[] = {{"01099998888", true, "01099998888"}, {"", true, "01012345678"}, {"123", false, nullptr}};
    for (const Case &c : cases) {
        TfmMNG03 screen(nullptr, db);
        screen.show();
        ASSERT_TRUE(waitExposed(&screen));
        screen.LV->setCurrentItem(screen.LV->topLevelItem(0));
        screen.cancelServices.message = [](const QString &, int) { return u("mrOK"); };
        QString label, sent = u("(not asked)");
        // Handles each dialog as it opens. It types the case's digits on the keypad and closes it
        // with 1 to confirm or 2 to cancel, and it closes the receipt dialog with 2 after reading
        // the identity it would send.
        ModalAnswers answers([&](QWidget *w) {
            if (auto *keypad = qobject_cast<TfmCASH_02_1 *>(w)) {
                label = keypad->Label1->text();
                for (const char *d = c.typed; *d; ++d)
                    keypad->KeyClick(*d - '0', QString());
                keypad->done(c.confirm ? 1 : 2);
            } else if (auto *dialog = qobject_cast<TfmCASH_03 *>(w)) {
                sent = dialog->sID;
                static_cast<QDialog *>(dialog)->done(2);
            }
        });
        screen.BitBtn16Click();
        // The keypad's label shows the stored identity masked down to its last four digits.
        EXPECT_EQ(label, u("승인된 식별ID : *******5678")) << c.typed;
        EXPECT_EQ(sent, c.sent ? QString::fromLatin1(c.sent) : u("(not asked)")) << c.typed;
        // The receipt dialog is closed in every case, so no cancellation is stored.
        EXPECT_EQ(store.scalar("SELECT COUNT(*) FROM HSALETOTAL WHERE TOTALAMT < 0").toInt(), 0);
    }
}

// ---- the refund through the loopback cash server

struct SaleRefundTest : SaleCancelFixture
{
    // Connects a cash link to the loopback server and lets cash replies find a window; the receipt
    // layout is 42 columns with the printer off.
    SaleRefundTest()
    {
        link = connectedCashLink(server);
        CashReplyRegistry::instance().setActiveWindowProvider([this] { return &window; });
        settings().RecColCnt = 42;
        settings().RecBotCnt = 2;
        settings().useRecFnt1 = false;
        settings().useRecPrn = false; // the voucher lines are checked from the builder
    }
    // The refund uses the link, so it is destroyed first, then the link; the reply registry is
    // global and is reset last.
    ~SaleRefundTest() override
    {
        refund.reset();
        link.reset();
        CashReplyRegistry::instance().reset();
    }
    // Builds a refund over the link: limitMs bounds the wait for the machine's answer, and the
    // hooks record notices and retry numbers.
    SaleRefund &make(int limitMs = kFarLimitMs, int machineType = 1) // far: the machine answers
    {
        SaleRefund::Hooks h;
        h.notice = [this](const QString &t) { notices << t; };
        h.retryShown = [this](int n) { retries << n; };
        refund = std::make_unique<SaleRefund>(db, link.get(), &window, machineType, limitMs, nullptr, h);
        return *refund;
    }
    QStringList sent() const
    {
        QStringList out;
        for (const QByteArray &l : server.lines())
            out << QString::fromLatin1(l);
        return out;
    }
    // One row per journal entry in write order; the last column tells whether a claim number was
    // stored in BARCODENO.
    QStringList journal() const
    {
        return store.rows(
            "SELECT SALEGB, REQ_AMT, RES_AMT, RETURN_1000, RETURN_500, MJDT, POSNO, PSEQ, "
            "TRIM(CASE WHEN COALESCE(BARCODENO, '') = '' THEN 'none' ELSE 'claim' END) FROM KIOSK_CASH ORDER BY CRT_DATE");
    }
    QWidget window;
    CashServerPeer server;
    std::unique_ptr<CashLink> link;
    std::unique_ptr<SaleRefund> refund;
    QStringList notices;
    QList<int> retries;
};

TEST_F(SaleRefundTest, AllPaidBooksARowWithoutClaim)
{
    // The machine pays all 12,000: the journal books 12,000 asked and 0 still owed, and the
    // payment record ends DONE.
    server.addTurnReply(u("$04"), "$04,8,0,12000,12000,0,0,12,\r\n");
    EXPECT_TRUE(make().CashCancel(cashSale()));
    // The command carries the 12,000 to refund and ends with CR LF.
    EXPECT_EQ(sent(), QStringList{u("$04,1,12000")});
    EXPECT_TRUE(server.received().endsWith("\r\n"));
    EXPECT_EQ(journal(), QStringList{u("1|12000|0|12|0|20240701|1|3|none")});
    // findPriorReversal now finds the refund, which is what lets a later press reuse it.
    EXPECT_TRUE(findPriorReversal(db, cashSale()).refund);
    EXPECT_EQ(store.scalar("SELECT STATE FROM PAY_INTENT").toString(), u("DONE"));
}

// Four busy answers in a row: the retry hook sees tries 2 to 4, then the refund gives up with the
// failure notice and books nothing.
TEST_F(SaleRefundTest, FourBusyRepliesGiveUpWithoutARow)
{
    for (int i = 0; i < 4; ++i)
        server.addTurnReply(u("$04"), "$04,8,2,\r\n");
    EXPECT_FALSE(make().CashCancel(cashSale()));
    // Waits until all four commands have reached the server before counting them.
    waitUntil([&] { return server.lines().size() >= 4; });
    EXPECT_EQ(sent().size(), 4);
    EXPECT_EQ(retries, (QList<int>{2, 3, 4}));
    EXPECT_EQ(notices, QStringList{u("환불실패")});
    EXPECT_TRUE(journal().isEmpty());
    EXPECT_FALSE(findPriorReversal(db, cashSale()).refund);
}

TEST_F(SaleRefundTest, PartPaidBooksTheClaimPrintsTheVoucherAndTheSearchFindsIt)
{
    // The machine pays 7,000 of 12,000, so the journal owes 12,000 - 7,000 = 5,000 and a claim
    // number is stored.
    server.addTurnReply(u("$04"), "$04,8,1,12000,7000,0,0,7,\r\n");
    SaleRefund &r = make();
    EXPECT_TRUE(r.CashCancel(cashSale()));
    EXPECT_EQ(journal(), QStringList{u("1|12000|5000|7|0|20240701|1|3|claim")});
    const QString claim = r.lastClaim();
    EXPECT_EQ(claim, u("2406301015071")); // YYMMDDHHNNSS of the clock and the POS number
    // what is owed, the paper that stands for it and where it is paid out: not a change voucher
    EXPECT_EQ(notices, QStringList{u("환불금 중 5,000원을 배출하지 못했습니다.\r환불교환권(번호 2406301015071)을 "
                                     "고객에게 드리고, 관리자 메뉴 \"잔액배출\" 화면에서 그 번호로 지급하십시오.")});
    // The same notice in English, built by refundOwedText from the amount and the claim.
    kioskSettings().DEFAULT_LANGUAGE = 1;
    EXPECT_EQ(refundOwedText(5000, claim),
              u("5,000 won of the refund was not paid out.\rGive the customer the refund voucher no. 2406301015071;"
                " it is paid out by its number on the manager screen \"잔액배출\"."));
    kioskSettings().DEFAULT_LANGUAGE = 0;

    RefundVoucher v;
    v.claimNo = claim;
    v.billNo = u("240701-01-0003");
    v.refund = v.refundAgain = 12000;
    v.unpaid = 5000;
    v.paidOut = 7000;
    // The zero is appended as a QChar so it stays part of the string.
    const QString gs0 = QString(QStringLiteral("\x1d!")) + QChar(0);
    const QString left = QString(QStringLiteral("\x1b"
                                                "a"))
                         + QChar(0);
    EXPECT_EQ(buildRefundVoucher(v),
              // the labels padded in print columns to the widest, 지불예정금액's 12: one colon column
              (QStringList{gs0, QString(16, QLatin1Char(' ')) + u("환불교환권"), u("처리번호     : 2406301015071"),
                           u("승인금액     : 12,000"), u("지불예정금액 : 12,000"), u("지불한금액   : 7,000"),
                           u("미처리금액   : 5,000"), u("영수증번호   : 240701-01-0003"), u("\x1dh\x4d"),
                           u("\x1dw\x02"), u("\x1dH\x02"),
                           u("\x1b"
                             "a\x01"),
                           u("\x1dk\x04") + claim + QChar(0), left, u("\n"), u("\n"), u("\x1bi\n")}));

    // The claim is found by its number, with 5,000 still owed.
    const VoucherView found = findVoucher(db, claim);
    EXPECT_TRUE(found.found);
    EXPECT_EQ(found.owed(), 5000);
}

TEST_F(SaleRefundTest, ALateReplyIsBookedOnceAndTheNextPressFindsIt)
{
    // With a 300 ms limit no answer arrives in time: failure notice, nothing booked.
    EXPECT_FALSE(make(300).CashCancel(cashSale()));
    EXPECT_EQ(notices, QStringList{u("환불실패")});
    EXPECT_TRUE(journal().isEmpty());
    // The late answer pays 10,000, so the claim books 12,000 - 10,000 = 2,000 owed.
    server.sendToClients("$04,8,1,12000,10000,0,0,10,\r\n");
    ASSERT_TRUE(waitUntil([&] { return !journal().isEmpty(); }));
    server.sendToClients("$04,8,0,12000,12000,0,0,12,\r\n");
    // a second answer has nothing left to settle
    ASSERT_TRUE(waitUntil([] { return CashLinkState.CASH_MACHINE_RECV_DATA.contains(QLatin1String("12000,12000")); }));
    // The second answer was received, but the journal still holds only the first row.
    EXPECT_EQ(journal(), QStringList{u("1|12000|2000|10|0|20240701|1|3|claim")});
    // The next press finds the late refund, so nothing is paid again.
    EXPECT_TRUE(findPriorReversal(db, cashSale()).refund);
}

TEST_F(SaleRefundTest, AClaimRowThatCannotBeWrittenGivesNoVoucherButTellsStaffWhatIsOwed)
{
    // A check that allows nothing owed makes the claim row's insert fail.
    ASSERT_TRUE(store.exec("ALTER TABLE KIOSK_CASH ADD CONSTRAINT CK_NOTHING_OWED CHECK (RES_AMT = 0)"));
    server.addTurnReply(u("$04"), "$04,8,1,12000,7000,0,0,7,\r\n");
    SaleRefund &r = make();
    EXPECT_TRUE(r.CashCancel(cashSale())); // the money went out: the cancellation goes on
    EXPECT_TRUE(r.lastClaim().isEmpty());
    // Instead of a voucher, one notice names the bill and the 5,000 owed, and the payment record
    // is left with staff.
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices[0].contains(u("240701-01-0003")));
    EXPECT_TRUE(notices[0].contains(u("미처리 5000원")));
    EXPECT_TRUE(journal().isEmpty());
    EXPECT_EQ(store.scalar("SELECT STATE FROM PAY_INTENT").toString(), u("STAFF"));
}

// A refund of the sale left on record by an earlier press decides the next press: one still
// out (killed during the pay-out, or its answer lost) or with staff without a paid amount is
// never paid again; one booked, paid and left with staff, or settled by staff lets the
// cancellation go on without a command; one the machine refused is paid.
struct EarlierRefund
{
    const char *name;
    payintent::State state;
    const char *result;
    bool cancels;  // the press books the cancellation
    bool commands; // the press sends "$04"
};

class EarlierRefundCases
    : public SaleRefundTest
    , public ::testing::WithParamInterface<EarlierRefund>
{
};

// Registers a refund of 12,000 for sale 3 through the money guard and settles it as the case says.
// The server has a full answer ready, so commands shows whether the press reached the machine.
TEST_P(EarlierRefundCases, TheNextPressReadsTheRefundOnRecord)
{
    const EarlierRefund &c = GetParam();
    moneyguard::MoneyGuard guard(db);
    const moneyguard::Ticket t = guard.begin(moneyguard::Request::forThing(
        moneyguard::For::sale(u("20240701"), 1, 3), moneyguard::Effect::Refund, 12000, u("CASH"), {}));
    ASSERT_TRUE(t.asked());
    if (c.state == payintent::State::Settled)
        ASSERT_TRUE(guard.settleByStaff(t.id, QString::fromUtf8(c.result)));
    else if (c.state != payintent::State::Open)
        ASSERT_TRUE(guard.settleLate(t.id, c.state, QString::fromUtf8(c.result)));
    server.addTurnReply(u("$04"), "$04,8,0,12000,12000,0,0,12,\r\n");
    EXPECT_EQ(make().CashCancel(cashSale()), c.cancels);
    EXPECT_EQ(server.lines().size(), c.commands ? 1 : 0);
}

// clang-format off
const EarlierRefund kEarlierRefunds[] = {
    {"killed during the pay-out", payintent::State::Open, "", false, false},
    {"answer lost, with staff", payintent::State::Staff, "why=no final answer", false, false},
    {"paid, amount unknown", payintent::State::Staff, "why=answer not believed", false, false},
    {"paid, not journalled", payintent::State::Staff, "asked=12000;paid=12000;owed=0", true, false},
    {"booked", payintent::State::Done, "asked=12000;paid=12000", true, false},
    {"staff found it paid", payintent::State::Settled, "staff=paid out;paid=12000", true, false},
    {"staff put it on a voucher", payintent::State::Settled, "staff=voucher;code=V9", true, false},
    {"machine refused", payintent::State::Refused, "asked=12000;paid=0", true, true},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Records, EarlierRefundCases, ::testing::ValuesIn(kEarlierRefunds),
                         [](const auto &info) { return caseName(info.param.name); });

// The machine says it paid, but not what can be believed (more than asked, a paid amount
// that cannot be read): nothing is booked, staff settle it, and the next press pays nothing.
TEST_F(SaleRefundTest, AnAnswerThatCannotBeBelievedGoesToStaffAndIsNotPaidAgain)
{
    // Two answers that cannot be believed: 13,000 paid of 12,000 asked, and a paid amount that is
    // not a number.
    for (const QByteArray answer :
         {QByteArray("$04,8,1,12000,13000,0,0,13,\r\n"), QByteArray("$04,8,1,12000,7x00,0,0,7,\r\n")}) {
        SCOPED_TRACE(answer.constData());
        // Clears the record so each answer starts as a first press; sent keeps the count of
        // commands from the earlier round.
        ASSERT_TRUE(store.exec("DELETE FROM PAY_INTENT"));
        const int sent = int(server.lines().size());
        server.addTurnReply(u("$04"), answer);
        SaleRefund &r = make();
        EXPECT_FALSE(r.CashCancel(cashSale()));
        EXPECT_TRUE(journal().isEmpty());
        EXPECT_EQ(store.scalar("SELECT STATE FROM PAY_INTENT").toString(), u("STAFF"));
        // The second press reads the record left with staff and sends nothing.
        EXPECT_FALSE(r.CashCancel(cashSale()));
        EXPECT_EQ(server.lines().size(), sent + 1); // one command, never a second
    }
}

// The refund's answer and its limit due at once: read first or after the limit was handled,
// the same answer books the same rows (a busy machine lets either through first).
TEST_F(SaleRefundTest, TheAnswerDecidesWhicheverOfItAndTheLimitComesFirst)
{
    // Each answer is tried twice: once read before a far limit, and once arriving together with a
    // 500 ms limit on a shared clock.
    const struct
    {
        const char *name;
        QByteArray answer;
        bool refunded;
        QStringList journal;
        const char *state;
    } cases[] = {
        {"all paid", "$04,8,0,12000,12000,0,0,12,\r\n", true, {u("1|12000|0|12|0|20240701|1|3|none")}, "DONE"},
        {"part paid", "$04,8,1,12000,7000,0,0,7,\r\n", true, {u("1|12000|5000|7|0|20240701|1|3|claim")}, "DONE"},
        {"garbled", "$04,8,1,12000,7x00,0,0,?,\r\n", false, {}, "STAFF"},
    };
    for (const auto &c : cases)
        for (const bool atTheLimit : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (atTheLimit ? ", at the limit" : ", before the limit"));
            ASSERT_TRUE(store.exec("DELETE FROM PAY_INTENT"));
            ASSERT_TRUE(store.exec("DELETE FROM KIOSK_CASH"));
            std::optional<AnswerAtTheLimit> race;
            if (atTheLimit) {
                // AnswerAtTheLimit holds the answer and a clock that CashDispense uses, so the
                // limit falls due with the answer; limitPassed confirms it did.
                race.emplace(server, QList<QByteArray>{c.answer});
                CashDispense::setSharedClock(&race->clock);
            } else {
                server.addTurnReply(u("$04"), c.answer);
            }
            // Puts the real clock back even when an assertion returns early.
            const auto realClock = qScopeGuard([] { CashDispense::setSharedClock(nullptr); });
            EXPECT_EQ(make(atTheLimit ? 500 : kFarLimitMs).CashCancel(cashSale()), c.refunded);
            if (race)
                EXPECT_TRUE(race->limitPassed);
            EXPECT_EQ(journal(), c.journal);
            EXPECT_EQ(store.scalar("SELECT STATE FROM PAY_INTENT").toString(), QString::fromLatin1(c.state));
        }
}

// A cancellation that fails to store after the refund or card cancellation went out: the
// next press reuses the reversal and asks nothing a second time.
TEST_F(SaleRefundTest, ASecondPressSendsNoSecondRefundOrCardCancellation)
{
    store.exec("DELETE FROM HDC"); // the coupon row the cancellation copies is missing
    server.addTurnReply(u("$04"), "$04,8,0,12000,12000,0,0,12,\r\n");
    SaleRefund &r = make();
    int cardCancels = 0;
    SaleCancelServices s;
    // The cash reversal goes through the real refund, so the server sees every command.
    s.CashCancel = [&](const SaleRow &row) { return r.CashCancel(row); };
    s.message = [](const QString &, int) { return u("mrOK"); };
    // Stands in for the card dialog: it marks VAN row 5, leaves a DONE record with row 77 and
    // counts its calls.
    s.CreditCancel = [&] {
        ++cardCancels;
        // what the card dialog stores: the cancellation row, the mark and its settled request
        store.exec("UPDATE VAN SET STRS = '1' WHERE ISEQ = 5");
        payintent::Intent i;
        i.posNo = u("1");
        i.kind = payintent::Kind::Card;
        i.keys = payintent::keyText({{u("request"), u("cancel")}, {u("approval"), u("AP5")}});
        const qint64 id = payintent::open(db, i);
        payintent::settle(db, id, payintent::State::Done, u("stored"), 77);
        return 77;
    };
    store.exec("INSERT INTO VAN (ISEQ, TRS, STRS, CR) VALUES (5, 'CB', '0', '1')");
    // Card sale 9 points at coupon row 99, which does not exist either.
    total("HSALETOTAL", 9, "20240701", 6000, 6000, 0, 5, 0, "", 99, 0);
    SaleRow card = cashSale();
    card.billNo = u("240701-01-0009");
    card.pseq = 9;
    card.cash = 0;
    card.credit = 6000;
    card.total = 6000;
    card.regSeq = 5;
    card.regNo = u("AP5");
    card.dseq = 99;

    // Each sale is pressed twice, and every press fails on its missing coupon row after its
    // reversal has gone out.
    for (const SaleRow &sale : {cashSale(), card}) {
        EXPECT_EQ(runSaleCancel(db, sale, SaleDetail(), s).end, SaleCancelOutcome::End::Failed);
        EXPECT_EQ(runSaleCancel(db, sale, SaleDetail(), s).end, SaleCancelOutcome::End::Failed);
    }
    // Even so, only one refund command and one card call were made.
    EXPECT_EQ(sent(), QStringList{u("$04,1,12000")});
    EXPECT_EQ(cardCancels, 1);
    EXPECT_EQ(store.scalar("SELECT COUNT(*) FROM HSALETOTAL WHERE TOTALAMT < 0").toInt(), 0);
    EXPECT_EQ(store.scalar("SELECT COUNT(*) FROM HSALETOTAL WHERE CANGB = '1'").toInt(), 0);

    // With the coupon rows back, both stores succeed without asking any party again.
    store.exec("INSERT INTO HDC (ISEQ, PSEQ, AMOUNT) VALUES (4, 3, 1500)");
    store.exec("INSERT INTO HDC (ISEQ, PSEQ, AMOUNT) VALUES (99, 9, 500)");
    EXPECT_EQ(runSaleCancel(db, cashSale(), SaleDetail(), s).end, SaleCancelOutcome::End::Stored);
    EXPECT_EQ(runSaleCancel(db, card, SaleDetail(), s).end, SaleCancelOutcome::End::Stored);
    EXPECT_EQ(sent(), QStringList{u("$04,1,12000")});
    EXPECT_EQ(cardCancels, 1);
    // The card cancellation carries row 77 from the earlier record.
    EXPECT_EQ(store.rows("SELECT CREDIT, CASH, REGSEQ FROM HSALETOTAL WHERE TOTALAMT < 0 ORDER BY PSEQ"),
              (QStringList{u("0|-12000|0"), u("-6000|0|77")}));
}

} // namespace
