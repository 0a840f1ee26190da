/*
 * Tests the rows that point uses, savings and cancellations write to HPTAPPR, the open order's and
 * sale's links to them, and the pure reckonings of points, stamps and coupons. The PointRows tests
 * run on PointFixture's database: an open order on POS 1 table 1 and a stored sale PSEQ 17 of
 * 8,000. They check whole rows against fixed column lists, and check the keys that
 * HTABLE_SUB.POINTSEQ and HSALETOTAL.PREGSEQ take. The PointReckoning tests need no fixture; they
 * feed numbers or service replies straight to the functions and compare with tables of cases.
 */
#include "PointFixture.h"

#include "sale/OpenOrderPoints.h"
#include "payment/points/PointRows.h"
#include "payment/points/PointUseRules.h"

using namespace pointtest;

namespace {

// HPTAPPR's columns in a fixed order; an expected row lists their values in this order joined by
// "|". The trailing space lets a test append its WHERE clause.
const QString kCols = QStringLiteral(
    "SELECT INPUTDT, REGNO, OGMZNO, CARDNO, SERIALNO, SENDCOMP, SENDDT, SENDTM, APPRNO, RTNCD, GMZNO, GRDT, GRTM, "
    "APPRGB, WCC, TRACKII, POINT, OREGDT, OREGNO, BPOINT, GPOINT, NPOINT, OGPOINT, ONPOINT, VANFEE, PASS FROM HPTAPPR ");

// Empty, so the fixture's tests are grouped under this name while sharing PointFixture's setup and
// teardown.
class PointRows : public PointFixture
{
};

} // namespace

TEST_F(PointRows, UseRowsShareAKeyAndTheOpenOrderKeepsIt)
{
    // Fields in order: transaction number, amount, member, sale number, balance, date, time.
    const PointTransaction t{QStringLiteral("TX20261214000000055"),
                             QStringLiteral("1,500"),
                             QStringLiteral("G0042"),
                             QStringLiteral("981"),
                             QStringLiteral("3,500"),
                             QStringLiteral("2026-12-14"),
                             QStringLiteral("12:35:10")};
    // Key 0 asks for a new key; the order (POS 1, table 1) is the open order that takes the key as
    // POINTSEQ.
    const int key = PointUseSave(db.db(), 0, t, services().order);
    ASSERT_GT(key, 0);
    // Worked row: "2026-12-14" loses its dashes, "12:35:10" becomes 123500 (seconds zeroed),
    // "1,500" becomes 1500. OGPOINT is 3500 - 1500 = 2000. APPRNO keeps the transaction number's
    // first 12 characters and PASS its first 16.
    EXPECT_EQ(rows(kCols + QStringLiteral("WHERE REGNO = %1").arg(key)),
              QStringList{QStringLiteral("20261214|%1||G0042|123500|ASP|20261214|123500|TX2026121400|00|981|20261214|"
                                         "123500|02|S|G0042|1500||"
                                         "|0|3500|3500|2000|2000|1|TX20261214000000")
                              .arg(key)});
    EXPECT_EQ(orderPointSeq(), key);

    // A further row under the key counts the rows already there.
    EXPECT_EQ(PointUseSave(db.db(), key, t), key);
    // The first row is "00"; the second, with one row already under the key, is "01".
    EXPECT_EQ(rows(QStringLiteral("SELECT RTNCD FROM HPTAPPR WHERE REGNO = %1 ORDER BY RTNCD").arg(key)),
              (QStringList{"00", "01"}));
}

TEST_F(PointRows, SavingRowMarksTheSale)
{
    settings().CurPosNO = QStringLiteral("1");
    // Touching hands the date and time over without separators.
    const int key = PointSave(db.db(), 0,
                              {QStringLiteral("ML-77"),
                               QStringLiteral("80"),
                               QStringLiteral("01012345678"),
                               {},
                               QStringLiteral("1530"),
                               QStringLiteral("20261214"),
                               QStringLiteral("070501")},
                              8000, QStringLiteral("20261214"), 17);
    ASSERT_GT(key, 0);
    // A saving row: POINT is the sale amount 8000, BPOINT the 80 points saved, GPOINT the balance
    // 1530, and OGPOINT 1530 - 80 = 1450. "070501" becomes 070500; with no sale number GMZNO stays
    // empty.
    EXPECT_EQ(rows(QStringLiteral("SELECT APPRGB, RTNCD, POINT, BPOINT, GPOINT, OGPOINT, GMZNO, CARDNO, SERIALNO, "
                                  "APPRNO, PASS FROM HPTAPPR WHERE REGNO = %1")
                       .arg(key)),
              QStringList{"01|00|8000|80|1530|1450||01012345678|070500|ML-77|ML-77"});
    // The stored sale PSEQ 17 now points at the saving row.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT PREGSEQ FROM HSALETOTAL WHERE POSNO = 1 AND PSEQ = 17")).toInt(), key);
}

TEST_F(PointRows, CancelRowsTakeTheirKindAndCountThisKiosksRows)
{
    settings().CurPosNO = QStringLiteral("x"); // not a number: the rows carry POS 1
    const PointTransaction t{QStringLiteral("T1"),      QStringLiteral("500"),  QStringLiteral("G1"),
                             QStringLiteral("9"),       QStringLiteral("1000"), QStringLiteral("2026/12/14"),
                             QStringLiteral("09:08:07")};
    // The use row is written first, so each cancel below has a row under the key and the open
    // order holding it.
    const int key = PointUseSave(db.db(), 0, t, services().order);
    ASSERT_GT(key, 0);
    ASSERT_EQ(orderPointSeq(), key);
    // apprGb is what the cancel is given; kind and rtncd are what its row must be stored with.
    const struct
    {
        const char *apprGb;
        const char *kind;
        const char *rtncd;
    } cases[] = {{"02", "04", "02"}, {"01", "03", "02"}}; // cancel rows (VanFee 0) do not count
    for (const auto &c : cases) {
        // Each cancel returns the key it was given and writes under it.
        EXPECT_EQ(PointSaveCancel(db.db(), key, QString::fromLatin1(c.apprGb), QStringLiteral("T1"),
                                  QStringLiteral("30"), QStringLiteral("500"), QStringLiteral("G1"),
                                  QStringLiteral("9"), QStringLiteral("1,530"), QStringLiteral("2026-12-15"),
                                  QStringLiteral("10:11:12"), services().order),
                  key);
        // Worked row: OGPOINT 1530 - 30 = 1500. VANFEE 0 marks a cancel row, so the second case
        // still gets RTNCD "02" because the first cancel is not counted.
        EXPECT_EQ(rows(QStringLiteral("SELECT INPUTDT, SERIALNO, POINT, BPOINT, GPOINT, OGPOINT, VANFEE FROM HPTAPPR "
                                      "WHERE REGNO = %1 AND APPRGB = '%2' AND RTNCD = '%3'")
                           .arg(key)
                           .arg(QString::fromLatin1(c.kind), QString::fromLatin1(c.rtncd))),
                  QStringList{"20261215|101100|500|30|1530|1500|0"})
            << c.apprGb;
    }
    // Cancelling the use clears the open order's link to its key.
    EXPECT_EQ(orderPointSeq(), 0);
}

// A sale's cancellation writes its own row (the next key, RTNCD "00"), and a later attempt at
// the same cancellation finds it rather than cancelling the points again.
TEST_F(PointRows, ASaleCancellationRowTakesTheNextKeyAndIsFoundAgain)
{
    const PointTransaction use{QStringLiteral("TX20261214000000055"),
                               QStringLiteral("1,500"),
                               QStringLiteral("G0042"),
                               QStringLiteral("981"),
                               QStringLiteral("3,500"),
                               QStringLiteral("2026-12-14"),
                               QStringLiteral("12:35:10")};
    // Saved with no order, so no open order is touched here.
    const int key = PointUseSave(db.db(), 0, use);
    // Date and time without separators, and a short time, are accepted as well.
    const int other = PointUseSave(db.db(), 0,
                                   {QStringLiteral("TX9"),
                                    QStringLiteral("100"),
                                    QStringLiteral("G7"),
                                    {},
                                    QStringLiteral("0"),
                                    QStringLiteral("20261214"),
                                    QStringLiteral("1200")});
    ASSERT_GT(other, key);
    // Before any cancellation the lookup by the original row's key finds nothing.
    EXPECT_EQ(earlierPointCancelRow(db.db(), key), 0);
    const int cancel =
        SalePointCancelSave(db.db(), QStringLiteral("02"), use.transNo, QStringLiteral("30"), QStringLiteral("1500"),
                            QStringLiteral("G0042"), QStringLiteral("981"), QStringLiteral("5,000"),
                            QStringLiteral("20261215"), QStringLiteral("101100"));
    // The cancellation takes a new key rather than writing under the use row's key.
    EXPECT_EQ(cancel, other + 1); // the highest key plus one
    // Worked row: kind "04" for a cancelled use, BPOINT 30, GPOINT "5,000" read as 5000, OGPOINT
    // 5000 - 30 = 4970, VANFEE 0.
    EXPECT_EQ(rows(kCols + QStringLiteral("WHERE REGNO = %1").arg(cancel)),
              QStringList{QStringLiteral("20261215|%1||G0042|101100|ASP|20261215|101100|TX2026121400|00|981|20261215|"
                                         "101100|04|S|G0042|1500||"
                                         "|30|5000|5000|4970|4970|0|TX20261214000000")
                              .arg(cancel)});
    // Found by the use row's key; the other row has no cancellation yet.
    EXPECT_EQ(earlierPointCancelRow(db.db(), key), cancel);
    EXPECT_EQ(earlierPointCancelRow(db.db(), other), 0);
    // a saving cancelled: kind "03"
    const int saving = SalePointCancelSave(db.db(), QStringLiteral("01"), QStringLiteral("TX9"), QStringLiteral("80"),
                                           QStringLiteral("0"), QStringLiteral("G7"), {}, QStringLiteral("0"),
                                           QStringLiteral("20261215"), QStringLiteral("101200"));
    EXPECT_EQ(rows(QStringLiteral("SELECT APPRGB, RTNCD FROM HPTAPPR WHERE REGNO = %1").arg(saving)),
              QStringList{"03|00"});
    // The saving's cancellation is found by its own original key, apart from the use's.
    EXPECT_EQ(earlierPointCancelRow(db.db(), other), saving);
}

TEST_F(PointRows, NoNumberStoresNothingAndNoMinusOne)
{
    // Without the key generator no key can be drawn, and both saves must fail.
    ASSERT_TRUE(db.exec(QStringLiteral("DROP SEQUENCE GEN_HPTAPPR_REGNO")));
    const PointTransaction t{QStringLiteral("T1"),   QStringLiteral("500"),      QStringLiteral("G1"),    {},
                             QStringLiteral("1000"), QStringLiteral("20261214"), QStringLiteral("101112")};
    // Failure returns 0, not a negative key, so callers can test a key with "> 0".
    EXPECT_EQ(PointUseSave(db.db(), 0, t, services().order), 0);
    EXPECT_EQ(PointSave(db.db(), 0, t, 8000, QStringLiteral("20261214"), 17), 0);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM HPTAPPR")).toInt(), 0);
    EXPECT_EQ(orderPointSeq(), 0);
    // Neither the open order nor the sale is linked to a failed row.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT PREGSEQ FROM HSALETOTAL WHERE PSEQ = 17")).toInt(), 0);
    EXPECT_TRUE(log().contains(QStringLiteral("(적립완료)다음오류로 내부적립정보를 저장하지못하였습니다.")));
}

// The database refuses the commit of a saving row: 0, the reason logged, and nothing stays
// open on the connection that would hold the sale's row from the next write.
TEST_F(PointRows, RefusedCommitLeavesNothingOpen)
{
    // Firebird objects: a trigger that raises an exception at commit whenever a row with APPRNO
    // 'REFUSE' exists.
    ASSERT_TRUE(db.exec(QStringLiteral("CREATE EXCEPTION E_TEST_FAIL 'refused by the test'")));
    ASSERT_TRUE(
        db.exec(QStringLiteral("CREATE TRIGGER T_FAIL_COMMIT ON TRANSACTION COMMIT AS BEGIN IF (EXISTS("
                               "SELECT 1 FROM HPTAPPR WHERE APPRNO = 'REFUSE')) THEN EXCEPTION E_TEST_FAIL; END")));
    // The transaction number becomes APPRNO, so this saving trips the trigger.
    const PointTransaction t{QStringLiteral("REFUSE"), QStringLiteral("80"),       QStringLiteral("01012345678"), {},
                             QStringLiteral("1530"),   QStringLiteral("20261214"), QStringLiteral("070501")};
    EXPECT_EQ(PointSave(db.db(), 0, t, 8000, QStringLiteral("20261214"), 17), 0);
    EXPECT_TRUE(log().contains(QStringLiteral("refused by the test")));
    // only the transaction of this query itself
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM MON$TRANSACTIONS WHERE MON$ATTACHMENT_ID = "
                                       "CURRENT_CONNECTION"))
                  .toInt(),
              1);
    // The refused write was rolled back and no row remains.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM HPTAPPR")).toInt(), 0);
}

// percentOfRoundedEven gives amount x rate / 100 with halves rounded to even: 250 x 1 = 2.5 gives
// 2, 350 x 1 = 3.5 gives 4, 300 x 1.5 = 4.5 gives 4, 100 x 1.5 = 1.5 gives 2, 5 x 10 = 0.5 gives
// 0. Other fractions round to nearest: 12345 x 1.5 = 185.175 gives 185.
TEST(PointReckoning, TouchingPointsAreExactAndHalvesGoToEven)
{
    const struct
    {
        qint64 amount;
        double rate;
        qint64 points;
    } cases[] = {{12345, 1, 123}, {250, 1, 2},      {350, 1, 4}, {12345, 1.5, 185}, {300, 1.5, 4},
                 {100, 1.5, 2},   {12345, 0.1, 12}, {5, 10, 0},  {15, 10, 2},       {0, 3, 0}};
    for (const auto &c : cases)
        EXPECT_EQ(percentOfRoundedEven(c.amount, c.rate), c.points) << c.amount << " x " << c.rate;
}

TEST(PointReckoning, TouchingStamps)
{
    PointRules r;
    // Two stamps for each StampType1Amount the order reaches; each case below sets the type,
    // amount and maximum.
    r.StampType1Qty = 2;
    r.StampType1Amount = 5000;
    const struct
    {
        int type, amount, max;
        qint64 save, use; // stamps of a saving and of a coupon use, order 12,000 with 3 stamps
    } cases[] = {
        {0, 5000, 0, 3, 2},  // the order's stamps; a use saves them less one
        {1, 5000, 0, 4, 2},  // 12,000 div 5,000 = 2 times 2
        {1, 5000, 3, 3, 2},  // at most 3
        {1, 0, 0, 1, 0},     // no amount per stamp: one stamp saved, none on a use
        {2, 5000, 0, 2, 0},  // per receipt: 12,000 reaches 5,000
        {2, 20000, 0, 0, 0}, // 12,000 does not reach 20,000
        {2, 0, 0, 0, 0},     {7, 5000, 0, 0, 0},
    };
    for (const auto &c : cases) {
        r.StampType = c.type;
        r.StampType1Amount = c.amount;
        r.StampType1Max = c.max;
        // Every case uses an order of 3 stamps and 12,000 won, so only the rules change.
        EXPECT_EQ(touchingSaveStamps(r, 3, 12000), c.save) << c.type << "/" << c.amount;
        EXPECT_EQ(touchingUseStamps(r, 3, 12000), c.use) << c.type << "/" << c.amount;
    }
}

TEST(PointReckoning, MemberCouponList)
{
    const QString two = QStringLiteral(
        "{\"TOTCNT\":\"3\",\"LIST\":[{\"CP_NM\":\"아메리카노\",\"CP_AMT\":\"3000\",\"CP_GB\":\"원\",\"END_DATE\":"
        "\"2026-12-31\",\"CP_NO\":\"C-1\"},{\"CP_NM\":\"10% 할인\",\"CP_AMT\":10,\"CP_GB\":\"%\",\"END_DATE\":"
        "\"2027-01-31\",\"CP_NO\":\"C-2\"},{\"OTHER\":\"x\"},{\"CP_NM\":\"after\",\"CP_NO\":\"C-9\"}]}");
    // TOTCNT says 3, but reading stops at the third object, which has no CP_NM, so "after" is
    // never reached.
    const QList<CouponRow> rows = memberCouponRows(two);
    ASSERT_EQ(rows.size(), 2); // the object without a name ends the list
    EXPECT_EQ(rows[0].name, QStringLiteral("아메리카노"));
    // The amount is CP_AMT and CP_GB joined by "/"; a numeric CP_AMT (10 below) yields "10/%".
    EXPECT_EQ(rows[0].amount, QStringLiteral("3000/원"));
    EXPECT_EQ(rows[0].validity, "2026-12-31");
    EXPECT_EQ(rows[0].couponNo, "C-1");
    EXPECT_EQ(rows[1].amount, "10/%");

    // Each reply yields a single notice row with no coupon number: the TOTCNT text itself when it
    // is "ERROR", otherwise the no-coupon notice for an empty list, truncated JSON or text that is
    // not JSON.
    const struct
    {
        const char *reply;
        const char *onlyRow;
    } notices[] = {
        {"{\"TOTCNT\":\"ERROR\"}", "ERROR"},
        {"{\"TOTCNT\":\"0\",\"LIST\":[]}", "사용가능 쿠폰이 없습니다"},
        {"{\"TOTCNT\":\"2\",\"LIST\":[{\"CP_NM\":\"broken\",\"CP_NO\":\"C-1\"", "사용가능 쿠폰이 없습니다"},
        {"garbage", "사용가능 쿠폰이 없습니다"},
    };
    for (const auto &n : notices) {
        const QList<CouponRow> r = memberCouponRows(QString::fromUtf8(n.reply));
        ASSERT_EQ(r.size(), 1) << n.reply;
        EXPECT_EQ(r[0].name, QString::fromUtf8(n.onlyRow));
        EXPECT_TRUE(r[0].couponNo.isEmpty());
    }
}

TEST(PointReckoning, TouchingCouponList)
{
    const QString reply = QStringLiteral(
        "{\"milecard\":{\"current_mile\":12},\"usable_coupons\":1,\"coupons\":[{\"id\":\"CP7\",\"dtl\":\"음료\","
        "\"extra\":\"1잔\",\"price\":2500,\"valid_until\":\"2026-12-31\"}]}");
    const QList<CouponRow> rows = touchingCouponRows(reply);
    ASSERT_EQ(rows.size(), 1);
    // The name joins dtl and extra with " / "; amount is price and the coupon number is id.
    EXPECT_EQ(rows[0].name, QStringLiteral("음료 / 1잔"));
    EXPECT_EQ(rows[0].amount, "2500");
    EXPECT_EQ(rows[0].couponNo, "CP7");
    // No usable coupons still yields one row, carrying kNoCouponsText.
    EXPECT_EQ(touchingCouponRows(QStringLiteral("{\"usable_coupons\":0,\"coupons\":[]}"))[0].name, kNoCouponsText);
}

// couponDiscount(service, amount, pay, previous) gives the discount, or nothing to refuse the
// coupon.
TEST(PointReckoning, CouponDiscounts)
{
    const struct
    {
        int service;
        const char *amount;
        qint64 pay, previous;
        std::optional<qint64> discount; // none: the coupon is refused
    } cases[] = {
        {14, "3000/원", 2000, 0, 3000}, // shown whole; the dialog applies at most the order
        {14, "10/%", 15000, 0, 1500},
        {14, "3000", 15000, 700, 700}, // no "/": the previous discount stays
        {14, "1,000/원", 5000, 0, 1000},
        {15, "2500", 8000, 0, 2500},
        {14, "-2500/원", 8000, 0, std::nullopt},
        {14, "abc/원", 8000, 0, std::nullopt},
        {14, "/원", 8000, 0, std::nullopt},
        {14, "101/%", 8000, 0, std::nullopt},
        {14, "3000000000/원", 8000, 0, std::nullopt},
        {15, "-2500", 8000, 0, std::nullopt},
        {15, "", 8000, 0, std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(couponDiscount(c.service, QString::fromUtf8(c.amount), c.pay, c.previous), c.discount) << c.amount;
}

// A resumed order gets its registered use back: neither the full price nor a second use.
TEST_F(PointRows, ResumedOrderKeepsItsUse)
{
    const PointTransaction t{QStringLiteral("TX20261214000000055"),
                             QStringLiteral("1,500"),
                             QStringLiteral("G0042"),
                             QStringLiteral("981"),
                             QStringLiteral("3500"),
                             QStringLiteral("20261214"),
                             QStringLiteral("123500")};
    // The use row is linked to the open order, which is where restorePointUse finds it.
    const int key = PointUseSave(db.db(), 0, t, services().order);
    ASSERT_GT(key, 0);
    TORDER_REC_AMT rec;
    rec.PAY_AMT = rec.ACCEPT_AMT = 8000;
    // Without stamp mode the points use comes back: 8000 - 1500 leaves 6500 to accept, and the
    // balance is restored as stored.
    openorder::restorePointUse(db.db(), QStringLiteral("1"), false, rec);
    EXPECT_EQ(rec.POINTSEQ, key);
    EXPECT_EQ(rec.POINT_APPRAMT, 1500);
    EXPECT_EQ(rec.ACCEPT_AMT, 6500);
    EXPECT_EQ(rec.MEM_NO, "G0042");
    EXPECT_EQ(rec.MS_NO, "981");
    EXPECT_EQ(rec.POINT_SEQ_NO, "TX20261214000000"); // as far as the row keeps it
    EXPECT_EQ(rec.fJANAK, "3500");

    // A coupon at the maker's service (stamp mode): the header keeps it.
    order.record().COUPON_NO = order.record().COUPON_APPRNO = QStringLiteral("C-1");
    order.record().COUPON_APPRAMT = 3000;
    order.record().COUPON_APPRDT = QStringLiteral("20261214123456");
    // Writes the coupon fields of the fixture's order onto the open order so restorePointUse can
    // read them back.
    ASSERT_TRUE(writeOrderUse(db.db(), services().order, order.record()));
    // A blank record, so everything checked below comes from the database alone.
    rec = TORDER_REC_AMT();
    rec.PAY_AMT = rec.ACCEPT_AMT = 8000;
    // In stamp mode the coupon comes back instead of the points use: POINT_APPRAMT 0 and 8000 -
    // 3000 = 5000 to accept.
    openorder::restorePointUse(db.db(), QStringLiteral("1"), true, rec);
    EXPECT_EQ(rec.COUPON_NO, "C-1");
    EXPECT_EQ(rec.COUPON_APPRNO, "C-1");
    EXPECT_EQ(rec.COUPON_APPRAMT, 3000);
    EXPECT_EQ(rec.COUPON_APPRDT, "20261214123456");
    EXPECT_EQ(rec.POINT_APPRAMT, 0);
    EXPECT_EQ(rec.ACCEPT_AMT, 5000);

    // Undone at the service: nothing comes back.
    ASSERT_EQ(PointSaveCancel(db.db(), key, QStringLiteral("02"), t.transNo, QStringLiteral("0"), t.amount, t.memberId,
                              t.saleNo, QStringLiteral("5000"), t.date, t.time, services().order),
              key);
    order.record().COUPON_NO.clear();
    order.record().COUPON_APPRAMT = 0;
    ASSERT_TRUE(writeOrderUse(db.db(), services().order, order.record()));
    rec = TORDER_REC_AMT();
    rec.PAY_AMT = rec.ACCEPT_AMT = 8000;
    openorder::restorePointUse(db.db(), QStringLiteral("1"), false, rec);
    EXPECT_EQ(rec.POINTSEQ, 0);
    EXPECT_EQ(rec.POINT_APPRAMT + rec.COUPON_APPRAMT, 0);
    // With neither a use nor a coupon left, the full 8000 remains to accept.
    EXPECT_EQ(rec.ACCEPT_AMT, 8000);
}
