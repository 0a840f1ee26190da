// Counted notes and the settle of their acceptance kept on disk while the store cannot take
// them: they reach the note log with the record's settle in one transaction, in the order
// counted, once.
#include "payment/cash/HeldNoteCounts.h"

#include "core/settings/Settings.h"
#include "core/store/OrderRecord.h"
#include "sale/PaymentIntents.h"
#include "support/TempDir.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <QDir>

namespace {

class HeldNotes : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tdb.ok()) << tdb.error().toStdString();
        settings().CurPosNO = QStringLiteral("1");
        rec.ORDER_TIME = QStringLiteral("20240315123400");
        accept =
            payintent::open(tdb.db(), payintent::forOrder(rec, payintent::Kind::Accept, 1, 8000, QStringLiteral("CASH"),
                                                          QStringLiteral("before=0;due=8000")));
        ASSERT_GT(accept, 0);
    }
    void TearDown() override { resetSettings(); }
    CashLogRow count(int notes, const char *at) const
    {
        CashLogRow r;
        r.ORDNO = rec.ORDER_TIME;
        r.INPUTDT = QString::fromLatin1(at);
        r.INPUT_10000 = notes;
        r.MJDT = QStringLiteral("20240315");
        return r;
    }
    QStringList noteLog() const
    {
        return tdb.rows(QStringLiteral("SELECT INPUTDT, INPUT_10000 FROM KIOSK_CASH_LOG ORDER BY SEQ_NO"));
    }
    QString record() const
    {
        return tdb
            .scalar(QStringLiteral("SELECT STATE || '|' || COALESCE(RESULT, '') FROM PAY_INTENT WHERE ID = ?"),
                    {accept})
            .toString();
    }
    int files() const
    {
        return int(
            QDir(folder.file(QStringLiteral("held"))).entryList({QStringLiteral("*.notes")}, QDir::Files).size());
    }

    TestProgramFolder folder;
    TestDatabase tdb;
    TORDER_REC_AMT rec;
    qint64 accept = 0;
};

} // namespace

TEST_F(HeldNotes, TheNewestCountGoesInWithTheSettleOnceTheStoreTakesIt)
{
    HeldNoteCounts held(folder.file(QStringLiteral("held")));
    EXPECT_FALSE(held.holds(rec.ORDER_TIME, accept));
    ASSERT_TRUE(held.holdCount(count(1, "20240315123410"), accept));
    ASSERT_TRUE(held.holdCount(count(2, "20240315123420"), accept));
    ASSERT_TRUE(held.holdEnd(rec.ORDER_TIME, 1, accept, QStringLiteral("received=20000;result=1")));
    EXPECT_TRUE(held.holds(rec.ORDER_TIME, accept));
    EXPECT_TRUE(held.holdsOrder(rec.ORDER_TIME));
    EXPECT_EQ(files(), 1);

    // the store refuses the note log: neither the count nor the settle goes in
    ASSERT_TRUE(tdb.exec(QStringLiteral("CREATE EXCEPTION E_DOWN 'down'")));
    ASSERT_TRUE(tdb.exec(
        QStringLiteral("CREATE TRIGGER T_DOWN FOR KIOSK_CASH_LOG BEFORE INSERT AS BEGIN EXCEPTION E_DOWN; END")));
    EXPECT_EQ(held.flush(tdb.db()), 1);
    EXPECT_TRUE(noteLog().isEmpty());
    EXPECT_TRUE(record().startsWith(QStringLiteral("OPEN|")));

    // a restart over the same folder: in together, once
    ASSERT_TRUE(tdb.exec(QStringLiteral("DROP TRIGGER T_DOWN")));
    HeldNoteCounts again(folder.file(QStringLiteral("held")));
    EXPECT_EQ(again.flush(tdb.db()), 0);
    EXPECT_EQ(noteLog(), QStringList{QStringLiteral("20240315123420|2")});
    EXPECT_EQ(record(), QStringLiteral("DONE|received=20000;result=1"));
    EXPECT_EQ(files(), 0);
    EXPECT_EQ(again.flush(tdb.db()), 0);
    EXPECT_EQ(noteLog().size(), 1);
}

// A count already in the log, or one counted after the held one, stays the newest: the held
// count never goes in above it.
TEST_F(HeldNotes, ACountNeverGoesInAboveTheOneCountedAfterIt)
{
    const struct
    {
        const char *name;
        const char *loggedAt;
        int loggedNotes;
    } cases[] = {
        {"the same count, committed before its file went", "20240315123410", 1},
        {"a count after it (the pay-back's zero)", "20240315123430", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(tdb.exec(QStringLiteral("DELETE FROM KIOSK_CASH_LOG")));
        HeldNoteCounts held(folder.file(QStringLiteral("held")));
        ASSERT_TRUE(held.holdCount(count(1, "20240315123410"), accept));
        ASSERT_EQ(insertCashLogRow(count(c.loggedNotes, c.loggedAt), tdb.db()).type(), QSqlError::NoError);
        EXPECT_EQ(held.flush(tdb.db()), 0);
        EXPECT_EQ(noteLog(), QStringList{QStringLiteral("%1|%2").arg(QLatin1String(c.loggedAt)).arg(c.loggedNotes)});
        EXPECT_EQ(files(), 0);
    }
}
