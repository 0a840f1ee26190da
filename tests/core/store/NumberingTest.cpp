/*
 * Tests the store's numbering functions against a test database: the per-day order number kept in
 * HORDNO, the next bill sequence read from current and archived sale totals, and the key draws of
 * NextSeq and NextSeqs. Parameterised cases seed tables, set the shared business-day and settings
 * values, then compare the returned number and the rows left behind. Other tests use a second
 * connection, or two threads, to show that draws stay unique, are committed apart from the
 * caller's transaction and leave the day's row unlocked. Every function under test reports failure
 * as -1.
 */
#include "StoreTestSupport.h"

#include "core/store/Database.h"
#include "core/store/Numbering.h"

#include <QSet>
#include <QSqlQuery>
#include <QThread>

namespace {

// One GetOrdNo case: init, rotate and rotateMax go into the settings as INITORDNO, useOrdnoRotate
// and ordNoRotateMax. rows is written with ':' between date and number, while rowsAfter uses '|'
// because that is how tdb.rows joins the columns.
struct OrdNoCase
{
    const char *name;
    const char *rows; // HORDNO rows before, "date:iseq,..."
    int init;
    bool rotate;
    int rotateMax;
    int expected;
    const char *rowsAfter; // HORDNO rows after, "date|iseq" joined by ','
};

class GetOrdNoCases
    : public StoreTest
    , public ::testing::WithParamInterface<OrdNoCase>
{
};

TEST_P(GetOrdNoCases, NumberAndStoredRows)
{
    const OrdNoCase &c = GetParam();
    // "20240313:7" splits into SALEDT "20240313" and ISEQ 7. SkipEmptyParts makes an empty rows
    // string insert nothing.
    for (const QString &row : QString::fromLatin1(c.rows).split(QLatin1Char(','), Qt::SkipEmptyParts))
        ASSERT_TRUE(tdb.exec(QStringLiteral("INSERT INTO HORDNO (SALEDT, ISEQ) VALUES (?, ?)"),
                             {row.section(QLatin1Char(':'), 0, 0), row.section(QLatin1Char(':'), 1).toInt()}));
    // The settings and business day are shared values, so each case sets every field it depends
    // on. The day is always 15 March 2024.
    businessDay().SALEORIGIN = QStringLiteral("20240315");
    settings().INITORDNO = c.init;
    settings().useOrdnoRotate = c.rotate;
    settings().ordNoRotateMax = c.rotateMax;
    // Worked example, WrapsAfterMax: the stored ISEQ is 100, rotation is on and the max is 100, so
    // the draw returns init 1 and rewrites the day's row to 1 instead of 101.
    EXPECT_EQ(GetOrdNo(tdb.db()), c.expected);
    EXPECT_EQ(tdb.rows(QStringLiteral("SELECT SALEDT, ISEQ FROM HORDNO ORDER BY SALEDT")).join(QLatin1Char(',')),
              QString::fromLatin1(c.rowsAfter));
}

// In ZeroRowIsUpdatedNotDuplicated, the 20240301 row is dropped like any earlier day. The day's 0
// row restarts at init 1, so only one row for 20240315 remains.
INSTANTIATE_TEST_SUITE_P(
    Store, GetOrdNoCases,
    ::testing::Values(
        OrdNoCase{"FirstOfTheDayDropsEarlierDays", "20240313:7,20240314:55", 1, false, 100, 1, "20240315|1"},
        OrdNoCase{"FirstOfTheDayStartsAtInit", "", 500, false, 100, 500, "20240315|500"},
        OrdNoCase{"Increments", "20240315:41", 1, false, 100, 42, "20240315|42"},
        OrdNoCase{"NoWrapWithoutRotation", "20240315:100", 1, false, 100, 101, "20240315|101"},
        OrdNoCase{"WrapsAfterMax", "20240315:100", 1, true, 100, 1, "20240315|1"},
        OrdNoCase{"BelowMaxWithRotation", "20240315:99", 1, true, 100, 100, "20240315|100"},
        OrdNoCase{"RotateMaxZeroGivesInit", "20240315:1", 1, true, 0, 1, "20240315|1"},
        OrdNoCase{"BelowInitRestartsWithRotation", "20240315:3", 10, true, 100, 10, "20240315|10"},
        OrdNoCase{"BelowInitContinuesWithoutRotation", "20240315:3", 10, false, 100, 4, "20240315|4"},
        // A row left at 0 is restarted in place, never duplicated.
        OrdNoCase{"ZeroRowIsUpdatedNotDuplicated", "20240315:0,20240301:9", 1, false, 100, 1, "20240315|1"}),
    [](const ::testing::TestParamInfo<OrdNoCase> &info) { return std::string(info.param.name); });

TEST_F(StoreTest, GetOrdNoRefusesABusinessDateThatIsNotEightDigits)
{
    // The dates are empty, seven digits, containing dashes, and an impossible month 13. Each must
    // return -1 without inserting a row.
    for (const char *day : {"", "2024031", "2024-03-1", "20241345"}) {
        businessDay().SALEORIGIN = QString::fromLatin1(day);
        EXPECT_EQ(GetOrdNo(tdb.db()), -1) << day;
    }
    EXPECT_EQ(tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM HORDNO")).toInt(), 0);
    EXPECT_TRUE(folder.todaysLog().contains(QStringLiteral("GetORdNO:")));
}

TEST_F(StoreTest, GetOrdNoLogsAndReturnsMinusOneWhenTheTableIsMissing)
{
    ASSERT_TRUE(tdb.exec(QStringLiteral("DROP TABLE HORDNO")));
    businessDay().SALEORIGIN = QStringLiteral("20240315");
    EXPECT_EQ(GetOrdNo(tdb.db()), -1);
    EXPECT_TRUE(folder.todaysLog().contains(QStringLiteral("GetORdNO:")));
}

// Two draws inside the caller's transaction give 1 and 2. After the rollback the next draw gives
// 3, so the earlier numbers were committed on their own.
TEST_F(StoreTest, GetOrdNoKeepsItsNumberOutOfTheCallersTransaction)
{
    businessDay().SALEORIGIN = QStringLiteral("20240315");
    QSqlDatabase db = tdb.db();
    ASSERT_TRUE(db.transaction());
    EXPECT_EQ(GetOrdNo(db), 1);
    EXPECT_EQ(GetOrdNo(db), 2);
    db.rollback();
    // Numbers handed out stay used: a rolled-back caller never causes a duplicate.
    EXPECT_EQ(GetOrdNo(db), 3);
}

// A kiosk's transaction stays open after its draws (it is stopped, or still storing its order): the
// day's row is free at once, so another kiosk's draw or change of the row waits for nothing.
TEST_F(StoreTest, GetOrdNoLeavesTheDaysRowFreeWhileTheCallersTransactionStaysOpen)
{
    businessDay().SALEORIGIN = QStringLiteral("20240315");
    settings().useOrdnoRotate = false;
    QSqlDatabase a = tdb.db();
    QSqlDatabase b = tdb.openConnection(tdb.connectionName() + QStringLiteral("_b"));
    ASSERT_TRUE(a.transaction());
    // Connection a's transaction stays open from here until the end of the test.
    EXPECT_EQ(GetOrdNo(a), 1); // the day's row inserted
    EXPECT_EQ(GetOrdNo(a), 2); // and raised
    // With no lock wait, b's update of the day's row would fail at once if a still held that row.
    // It succeeds and touches exactly one row, so a's draws left the row committed and free.
    ASSERT_TRUE(StoreDatabase::beginTransaction(b, StoreDatabase::Isolation::Snapshot, StoreDatabase::LockWait::None));
    QSqlQuery q(b);
    EXPECT_TRUE(q.exec(QStringLiteral("UPDATE HORDNO SET ISEQ = ISEQ WHERE SALEDT = '20240315'")))
        << q.lastError().text().toStdString();
    EXPECT_EQ(q.numRowsAffected(), 1);
    b.rollback();
    // The two connections keep counting from one shared counter.
    EXPECT_EQ(GetOrdNo(b), 3);
    EXPECT_EQ(GetOrdNo(a), 4);
    a.rollback();
}

// The database refuses the commit of a number: -1, and nothing stays open on the numbering
// connection that would hold the day's row from the next draw (of this kiosk or another).
TEST_F(StoreTest, GetOrdNoWithARefusedCommitLeavesTheRowFree)
{
    businessDay().SALEORIGIN = QStringLiteral("20240315");
    settings().useOrdnoRotate = false;
    ASSERT_TRUE(tdb.exec(QStringLiteral("INSERT INTO HORDNO (SALEDT, ISEQ) VALUES ('20240315', 41)")));
    ASSERT_TRUE(tdb.exec(QStringLiteral("CREATE EXCEPTION E_TEST_FAIL 'refused by the test'")));
    // refused while the staff table holds a row "refuse"
    ASSERT_TRUE(tdb.exec(QStringLiteral("INSERT INTO HSTAFF (USERID) VALUES ('refuse')")));
    // The commit trigger fires only when ISEQ 42 exists and the "refuse" staff row is present.
    // Raising 41 to 42 is therefore refused on commit, and GetOrdNo returns -1 and logs the
    // exception text.
    ASSERT_TRUE(tdb.exec(QStringLiteral(
        "CREATE TRIGGER T_FAIL_COMMIT ON TRANSACTION COMMIT AS BEGIN IF (EXISTS(SELECT 1 FROM HORDNO WHERE ISEQ = 42) "
        "AND EXISTS(SELECT 1 FROM HSTAFF WHERE USERID = 'refuse')) THEN EXCEPTION E_TEST_FAIL; END")));
    EXPECT_EQ(GetOrdNo(tdb.db()), -1);
    EXPECT_TRUE(folder.todaysLog().contains(QStringLiteral("refused by the test")));
    ASSERT_TRUE(tdb.exec(QStringLiteral("DELETE FROM HSTAFF")));
    // Once the staff row is gone, the next draw gets 42. This shows the refused raise was undone
    // and nothing kept the row locked.
    EXPECT_EQ(GetOrdNo(tdb.db()), 42);
}

// Two kiosks on one database draw order numbers at the same time.
TEST_F(StoreTest, TwoConnectionsOnTwoThreadsNeverShareAnOrderNumber)
{
    businessDay().SALEORIGIN = QStringLiteral("20240315");
    settings().useOrdnoRotate = false;
    // 200 draws per thread, 400 in all, are enough to make the two threads overlap on the day's
    // row.
    constexpr int kEach = 200;
    QList<int> drawn[2];
    auto worker = [&](int k) {
        const QString name = tdb.connectionName() + QStringLiteral("_kiosk%1").arg(k);
        QSqlDatabase db = tdb.openConnection(name);
        for (int i = 0; i < kEach; ++i) {
            // As the sale saving does: a short transaction around the draw.
            db.transaction();
            drawn[k] << GetOrdNo(db);
            db.commit();
        }
        TestDatabase::closeConnection(name);
    };
    QThread *a = QThread::create(worker, 0);
    QThread *b = QThread::create(worker, 1);
    a->start();
    b->start();
    a->wait();
    b->wait();
    delete a;
    delete b;
    QSet<int> all;
    for (const auto &list : drawn)
        for (int n : list) {
            EXPECT_GT(n, 0);
            all.insert(n);
        }
    // Every number drawn on either thread is distinct, and the stored counter ends at the total
    // number of draws.
    EXPECT_EQ(all.size(), 2 * kEach);
    EXPECT_EQ(tdb.scalar(QStringLiteral("SELECT ISEQ FROM HORDNO")).toInt(), 2 * kEach);
}

// The current rows fill HSALETOTAL and the archive rows fill WHSALETOTAL. Each row is written as
// "mjdt:pos:pseq", and expected is the next PSEQ for POS 2 on 20240315.
struct BillCase
{
    const char *name;
    const char *current; // "mjdt:pos:pseq,..."
    const char *archive;
    int expected;
};

class MaxBillNoCases
    : public StoreTest
    , public ::testing::WithParamInterface<BillCase>
{
};

TEST_P(MaxBillNoCases, NextSequence)
{
    const BillCase &c = GetParam();
    auto fill = [&](const char *table, const char *rows) {
        for (const QString &r : QString::fromLatin1(rows).split(QLatin1Char(','), Qt::SkipEmptyParts))
            ASSERT_TRUE(tdb.exec(
                QStringLiteral("INSERT INTO %1 (MJDT, POSNO, PSEQ) VALUES (?, ?, ?)").arg(QLatin1String(table)),
                {r.section(QLatin1Char(':'), 0, 0), r.section(QLatin1Char(':'), 1, 1).toInt(),
                 r.section(QLatin1Char(':'), 2, 2).toInt()}));
    };
    fill("HSALETOTAL", c.current);
    fill("WHSALETOTAL", c.archive);
    businessDay().SALEORIGIN = QStringLiteral("20240315");
    settings().CurPosNO = QStringLiteral("2");
    EXPECT_EQ(MaxBillNo(tdb.db()), c.expected);
}

// Worked examples for POS 2 on 20240315. CurrentSales: the PSEQ values 7 and 3 give 8, while POS
// 1's 40 and the 14th's 90 are ignored. ArchiveWhenNoCurrentSale: there is no current row for POS
// 2, so the archive's 12 gives 13. CurrentWinsOverArchive: the current 2 gives 3, even though the
// archive holds 12.
INSTANTIATE_TEST_SUITE_P(
    Store, MaxBillNoCases,
    ::testing::Values(BillCase{"Empty", "", "", 1},
                      BillCase{"CurrentSales", "20240315:2:7,20240315:2:3,20240315:1:40,20240314:2:90", "", 8},
                      BillCase{"ArchiveWhenNoCurrentSale", "20240315:1:40", "20240315:2:12,20240315:2:5", 13},
                      BillCase{"CurrentWinsOverArchive", "20240315:2:2", "20240315:2:12", 3},
                      BillCase{"OtherDaysAndPosIgnored", "20240314:2:5", "20240316:2:9,20240315:3:4", 1}),
    [](const ::testing::TestParamInfo<BillCase> &info) { return std::string(info.param.name); });

TEST_F(StoreTest, MaxBillNoFailsWithMinusOne)
{
    businessDay().SALEORIGIN = QStringLiteral("20240315");
    // A missing archive table and a seven-digit business date both make MaxBillNo fail.
    ASSERT_TRUE(tdb.exec(QStringLiteral("DROP TABLE WHSALETOTAL")));
    EXPECT_EQ(MaxBillNo(tdb.db()), -1);
    businessDay().SALEORIGIN = QStringLiteral("2024031");
    EXPECT_EQ(MaxBillNo(tdb.db()), -1);
}

TEST_F(StoreTest, NextSeqCountsRowsOfTheOpenTransaction)
{
    QSqlDatabase db = tdb.db();
    // Each accepted table and column pair, written in mixed case as callers pass it, gives 1 on an
    // empty table.
    for (const auto &key : {std::pair{"Van", "iSeq"},
                            {"hTable", "iSeq"},
                            {"hReadyTable", "iSeq"},
                            {"CloseSale", "iSeq"},
                            {"HCASHRECPAPPR", "RegNo"},
                            {"HDC", "ISEQ"}})
        EXPECT_EQ(NextSeq(QString::fromLatin1(key.first), QString::fromLatin1(key.second), db), 1) << key.first;

    ASSERT_TRUE(tdb.exec(QStringLiteral("INSERT INTO HTABLE (ISEQ) VALUES (41)")));
    ASSERT_TRUE(db.transaction());
    const int first = NextSeq(QStringLiteral("hTable"), QStringLiteral("iSeq"), db);
    EXPECT_EQ(first, 42);
    QSqlQuery ins(db);
    ASSERT_TRUE(ins.exec(QStringLiteral("INSERT INTO HTABLE (ISEQ) VALUES (42)")));
    // The row 42 inserted in the still-open transaction is counted, so the next key is 43, not 42
    // again.
    EXPECT_EQ(NextSeq(QStringLiteral("hTable"), QStringLiteral("iSeq"), db), 43);
    db.commit();
}

TEST_F(StoreTest, NextSeqTwoKiosksInOpenTransactionsGetDifferentKeys)
{
    QSqlDatabase a = tdb.db();
    QSqlDatabase b = tdb.openConnection(tdb.connectionName() + QStringLiteral("_b"));
    ASSERT_TRUE(a.transaction());
    ASSERT_TRUE(b.transaction());
    // Both transactions are still open, yet the two draws on the same table give different keys.
    const int ka = NextSeq(QStringLiteral("Van"), QStringLiteral("iSeq"), a);
    const int kb = NextSeq(QStringLiteral("Van"), QStringLiteral("iSeq"), b);
    EXPECT_GT(ka, 0);
    EXPECT_GT(kb, 0);
    EXPECT_NE(ka, kb);
    a.commit();
    b.commit();
}

// The keys of a whole order in one draw: past the highest key, the next draw after the block,
// and two kiosks' blocks never overlap.
TEST_F(StoreTest, NextSeqsDrawsABlockOfKeys)
{
    QSqlDatabase a = tdb.db();
    QSqlDatabase b = tdb.openConnection(tdb.connectionName() + QStringLiteral("_b"));
    ASSERT_TRUE(tdb.exec(QStringLiteral("INSERT INTO HTABLE (ISEQ) VALUES (41)")));
    ASSERT_TRUE(a.transaction());
    ASSERT_TRUE(b.transaction());
    EXPECT_EQ(NextSeqs(QStringLiteral("hTable"), QStringLiteral("iSeq"), 5, a), 42); // 42..46
    // Nothing has been inserted after a's block, yet b starts at 47, and a's next single key is
    // 50. Draws therefore account for blocks already handed out, not only the rows in the table.
    EXPECT_EQ(NextSeqs(QStringLiteral("hTable"), QStringLiteral("iSeq"), 3, b), 47); // 47..49
    EXPECT_EQ(NextSeq(QStringLiteral("hTable"), QStringLiteral("iSeq"), a), 50);
    // A block count of 0 or below, or above 10000, is refused.
    for (int count : {0, -1, 10001})
        EXPECT_EQ(NextSeqs(QStringLiteral("hTable"), QStringLiteral("iSeq"), count, a), -1) << count;
    a.commit();
    b.commit();
}

TEST_F(StoreTest, NextSeqRefusesNamesOutsideItsList)
{
    EXPECT_EQ(NextSeq(QStringLiteral("HSTOCK"), QStringLiteral("QTY"), tdb.db()), -1);
    // Neither a table outside the accepted list nor a name carrying extra SQL is used. A listed
    // table that has been dropped also gives -1.
    EXPECT_EQ(NextSeq(QStringLiteral("Van; DROP TABLE VAN"), QStringLiteral("iSeq"), tdb.db()), -1);
    ASSERT_TRUE(tdb.exec(QStringLiteral("DROP TABLE HDC")));
    EXPECT_EQ(NextSeq(QStringLiteral("HDC"), QStringLiteral("ISEQ"), tdb.db()), -1);
}

} // namespace
