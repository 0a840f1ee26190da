/*
 * Tests the routines that each write one KIOSK_CASH row. GetReCashBarcodeOrder and
 * GetReCashBarcodeSALE return a voucher code, while GetReCashReturnSALE and SetCashINOUT return a
 * Boolean. Each writer runs with a fixed clock and record, and the row is then read through a
 * second connection, which proves it was committed. Failure cases add a CHECK constraint that
 * every such row breaks, then expect a logged message, no row, and a connection still usable.
 */
#include "StoreTestSupport.h"

#include "core/store/CashJournal.h"

#include <QSqlQuery>
#include <functional>

namespace {

// Twenty-two columns in the order that the expected row strings join them with '|'.
const QString kColumns =
    QStringLiteral("BARCODENO, TOTALAMT, RECVAMT, SENDAMT, SALEGB, ORDNO, MJDT, POSNO, PSEQ, CRT_DATE, REQ_AMT, "
                   "RETURN_100, RETURN_1000, RETURN_500, RETURN_5000, RES_AMT, INPUT_10000, INPUT_5000, INPUT_1000, "
                   "INPUT_500, INPUT_100, INPUT_50000");

// Received 20000 is two 10000 notes. The change of 7500 is REQ_AMT, paid as 1 x 5000 + 2 x 1000 +
// 1 x 500, and SEND_AMT holds it negated.
void fillOrderRecord(TORDER_REC_AMT &o)
{
    o.PAY_AMT = 12500;
    o.RECV_AMT = 20000;
    o.SEND_AMT = -7500;
    o.ORDNO = 17;
    o.REQ_AMT = 7500;
    o.RETURN_100 = 0;
    o.RETURN_1000 = 2;
    o.RETURN_500 = 1;
    o.RETURN_5000 = 1;
    o.RES_AMT = 0;
    o.INPUT_10000 = 2;
    o.INPUT_5000 = 0;
    o.INPUT_1000 = 0;
    o.MJDT = QStringLiteral("20240314");
    o.POSNO = QStringLiteral("1");
    o.PSEQ = 33;
}

struct WriterCase
{
    const char *name;
    // Wraps each routine so results compare as text: the code itself, or "T"/"F" from flag.
    std::function<QString(const TORDER_REC_AMT &, QSqlDatabase)> write; // returns the code, "T"/"F" for Booleans
    const char *result;                                                 // expected return ("code" for the voucher)
    const char *row;                                                    // expected row, CRT_DATE and BARCODENO as given
};

class CashWriters
    : public StoreTest
    , public ::testing::WithParamInterface<WriterCase>
{
};

QString flag(bool b)
{
    return b ? QStringLiteral("T") : QStringLiteral("F");
}

TEST_P(CashWriters, WritesTheRowAndCommitsIt)
{
    const WriterCase &c = GetParam();
    // CRT_DATE becomes 20240315090807, and each voucher code below is its last twelve digits
    // followed by 1.
    setNow("2024-03-15 09:08:07");
    settings().CurPosNO = QStringLiteral("1");
    businessDay().SALEORIGIN = QStringLiteral("20240315");
    fillOrderRecord(rec);
    QSqlDatabase db = tdb.db();
    const QString result = c.write(rec, db);
    EXPECT_EQ(result, QString::fromLatin1(c.result));
    // Committed: a second connection sees the row at once.
    TestDatabase::closeConnection(QStringLiteral("reader"));
    QSqlDatabase reader = tdb.openConnection(QStringLiteral("reader"));
    QSqlQuery q(reader);
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT ") + kColumns + QStringLiteral(" FROM KIOSK_CASH")));
    QStringList rows;
    while (q.next()) {
        QStringList cols;
        for (int i = 0; i < 22; ++i)
            cols << q.value(i).toString();
        rows << cols.join(QLatin1Char('|'));
    }
    // Releases the result set so the reader holds nothing open on the table.
    q.finish();
    EXPECT_EQ(rows, QStringList{QString::fromLatin1(c.row)});
}

// The order voucher (SALEGB 0) takes MJDT from SALEORIGIN and leaves POSNO empty, PSEQ 0 and
// INPUT_10000 0. The sale voucher (1) and the return (3) take MJDT, POSNO, PSEQ and INPUT_10000
// from the record, and the return has no code. The in/out row (2) uses SALEORIGIN and the current
// POS.
INSTANTIATE_TEST_SUITE_P(
    Store, CashWriters,
    ::testing::Values(
        WriterCase{"OrderVoucher0",
                   [](const TORDER_REC_AMT &o, QSqlDatabase db) { return GetReCashBarcodeOrder(o, db); },
                   "2403150908071",
                   "2403150908071|12500|20000|-7500|0|17|20240315||0|20240315090807|7500|0|2|1|1|0|0|0|0|0|0|0"},
        WriterCase{"SaleVoucher1", [](const TORDER_REC_AMT &o, QSqlDatabase db) { return GetReCashBarcodeSALE(o, db); },
                   "2403150908071",
                   "2403150908071|12500|20000|-7500|1|17|20240314|1|33|20240315090807|7500|0|2|1|1|0|2|0|0|0|0|0"},
        WriterCase{"SaleReturn3",
                   [](const TORDER_REC_AMT &o, QSqlDatabase db) { return flag(GetReCashReturnSALE(o, db)); }, "T",
                   "|12500|20000|-7500|3|17|20240314|1|33|20240315090807|7500|0|2|1|1|0|2|0|0|0|0|0"},
        WriterCase{"InOut2NegativeAsGiven",
                   [](const TORDER_REC_AMT &, QSqlDatabase db) {
                       // The first, second and fourth arguments land in RETURN_1000, RETURN_100
                       // and RETURN_500, and the fifth to seventh in INPUT_10000, INPUT_5000 and
                       // INPUT_1000. Negative values are stored as given, and 7, 8 and 9 appear in
                       // none of the 22 columns read.
                       return flag(SetCashINOUT(-3, 10, 0, -1, 4, 5, 6, 7, 8, 9, db));
                   },
                   "T", "|0|0|0|2|0|20240315|1|0|20240315090807|0|10|-3|-1|0|0|4|5|6|0|0|0"}),
    [](const ::testing::TestParamInfo<WriterCase> &info) { return std::string(info.param.name); });

// Two vouchers in one second get the same code, and both rows are kept, so BARCODENO does not
// identify a single row.
TEST_F(StoreTest, VouchersOfOneSecondShareTheirCode)
{
    setNow("2024-03-15 09:08:07");
    businessDay().SALEORIGIN = QStringLiteral("20240315");
    const QString a = GetReCashBarcodeSALE(rec, tdb.db());
    const QString b = GetReCashBarcodeOrder(rec, tdb.db());
    EXPECT_EQ(a, b);
    EXPECT_EQ(tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM KIOSK_CASH WHERE BARCODENO = ?"), {a}).toInt(), 2);
}

struct FailCase
{
    const char *name;
    std::function<bool(const TORDER_REC_AMT &, QSqlDatabase)> failed; // true when the routine reported failure
    const char *message;
};

class CashWriterFailures
    : public StoreTest
    , public ::testing::WithParamInterface<FailCase>
{
};

TEST_P(CashWriterFailures, ShowTheirMessageAndLeaveNoRow)
{
    const FailCase &c = GetParam();
    businessDay().SALEORIGIN = QStringLiteral("20240315");
    // The row breaks a constraint: the insert fails inside its transaction.
    ASSERT_TRUE(tdb.exec(QStringLiteral("ALTER TABLE KIOSK_CASH ADD CONSTRAINT CK_TEST CHECK (SALEGB = 'Z')")))
        << tdb.error().toStdString();
    EXPECT_TRUE(c.failed(rec, tdb.db()));
    EXPECT_TRUE(folder.todaysLog().contains(QString::fromUtf8(c.message))) << folder.todaysLog().toStdString();
    EXPECT_EQ(tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM KIOSK_CASH")).toInt(), 0);
    // The connection is still usable afterwards.
    EXPECT_TRUE(tdb.exec(QStringLiteral("INSERT INTO HORDNO (SALEDT, ISEQ) VALUES ('20240315', 1)")));
}

// Vouchers report failure with an empty code and share one message; the return and in/out rows
// report it with false and share the other.
INSTANTIATE_TEST_SUITE_P(
    Store, CashWriterFailures,
    ::testing::Values(
        FailCase{"Order",
                 [](const TORDER_REC_AMT &o, QSqlDatabase db) { return GetReCashBarcodeOrder(o, db).isEmpty(); },
                 "잔액배출교환권자료등록실패..."},
        FailCase{"Sale", [](const TORDER_REC_AMT &o, QSqlDatabase db) { return GetReCashBarcodeSALE(o, db).isEmpty(); },
                 "잔액배출교환권자료등록실패..."},
        FailCase{"Return", [](const TORDER_REC_AMT &o, QSqlDatabase db) { return !GetReCashReturnSALE(o, db); },
                 "잔액배출자료등록실패..."},
        FailCase{
            "InOut",
            [](const TORDER_REC_AMT &, QSqlDatabase db) { return !SetCashINOUT(1, 0, 0, 0, 0, 0, 0, 0, 0, 0, db); },
            "잔액배출자료등록실패..."}),
    [](const ::testing::TestParamInfo<FailCase> &info) { return std::string(info.param.name); });

} // namespace
