#include "StoreTestSupport.h"

#include "core/store/DataModule.h"
#include "core/store/Database.h"
#include "core/store/TransactionParameters.h"

#include <QDir>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>

namespace {

TEST(LockTimeout, ServersIniKeyWithItsDefaultAndLimits)
{
    TestProgramFolder folder;
    const std::pair<const char *, int> cases[] = {
        {nullptr, 5}, {"2", 2}, {"1", 1}, {"600", 600}, {"0", 5}, {"-3", 5}, {"601", 5}, {"abc", 5},
    };
    for (auto [value, expected] : cases) {
        QByteArray ini = "[KIOSK]\r\nDBPassword=pw\r\n";
        if (value)
            ini += QByteArray("LockTimeout=") + value + "\r\n";
        folder.write(QStringLiteral("Servers.ini"), ini);
        EXPECT_EQ(startConfig().lockTimeoutSeconds, expected) << (value ? value : "missing");
    }
    // Opening the database puts the setting into force.
    QDir(folder.path()).mkpath(QStringLiteral("database"));
    folder.write(QStringLiteral("Servers.ini"), "[KIOSK]\r\nLockTimeout=3\r\n");
    {
        TDM dm;
        ASSERT_TRUE(dm.OpenDB());
        EXPECT_EQ(StoreDatabase::lockTimeoutSeconds(), 3);
    }
    StoreDatabase::setLockTimeoutSeconds(StoreDatabase::kDefaultLockTimeoutSeconds);
}

// Two kiosks on one database (two connections): one lowers a stock row, the other then lowers
// the same row in a transaction of the kind under test.
class LockWaitTest : public StoreTest
{
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        ASSERT_TRUE(tdb.exec(QStringLiteral("INSERT INTO HSTOCK (STOCKCODE, NOWMAEIP) VALUES ('A001', 100)")));
        StoreDatabase::setLockTimeoutSeconds(2);
    }
    void TearDown() override { StoreDatabase::setLockTimeoutSeconds(StoreDatabase::kDefaultLockTimeoutSeconds); }
};

TEST_F(LockWaitTest, AHeldRowIsWaitedForAtMostTheLockTimeOutAndACommittedOneAsTheIsolationSays)
{
    enum class Begin { DriversOwn, ReadCommitted, ReadCommittedNoWait };
    struct Case
    {
        const char *name;
        Begin begin;
        bool otherCommitsFirst; // else it still holds the row when this kiosk writes
        bool lowered;           // this kiosk's write goes through
        bool waitedOut;         // it failed only after waiting for the whole time-out
        int stock;              // once both are over
    };
    // clang-format off
    const Case cases[] = {
        // the driver's own transactions wait for a held row no longer than the time-out
        {"held, driver's own transaction", Begin::DriversOwn, false, false, true, 97},
        {"held, read committed", Begin::ReadCommitted, false, false, true, 97},
        {"held, no wait", Begin::ReadCommittedNoWait, false, false, false, 97},
        // a change committed after this transaction began: a snapshot conflicts, read committed
        // lowers the row further
        {"committed meanwhile, driver's own transaction", Begin::DriversOwn, true, false, false, 97},
        {"committed meanwhile, read committed", Begin::ReadCommitted, true, true, false, 95},
    };
    // clang-format on
    QSqlDatabase other = tdb.openConnection(QStringLiteral("other_kiosk"));
    ASSERT_TRUE(other.isOpen());
    QSqlDatabase db = tdb.db();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(tdb.exec(QStringLiteral("UPDATE HSTOCK SET NOWMAEIP = 100")));
        switch (c.begin) {
        case Begin::DriversOwn: ASSERT_TRUE(db.transaction()); break;
        case Begin::ReadCommitted:
            ASSERT_TRUE(StoreDatabase::beginTransaction(db, StoreDatabase::Isolation::ReadCommitted));
            break;
        case Begin::ReadCommittedNoWait:
            ASSERT_TRUE(StoreDatabase::beginTransaction(db, StoreDatabase::Isolation::ReadCommitted,
                                                        StoreDatabase::LockWait::None));
            break;
        }
        QSqlQuery touch(db); // the transaction really begins with its first statement
        ASSERT_TRUE(touch.exec(QStringLiteral("SELECT NOWMAEIP FROM HSTOCK")));
        ASSERT_TRUE(other.transaction());
        QSqlQuery sell(other);
        ASSERT_TRUE(sell.exec(QStringLiteral("UPDATE HSTOCK SET NOWMAEIP = NOWMAEIP - 3 WHERE STOCKCODE = 'A001'")));
        if (c.otherCommitsFirst)
            ASSERT_TRUE(other.commit());

        QSqlQuery mine(db);
        QElapsedTimer waited;
        waited.start();
        const bool lowered =
            mine.exec(QStringLiteral("UPDATE HSTOCK SET NOWMAEIP = NOWMAEIP - 2 WHERE STOCKCODE = 'A001'"));
        const qint64 waitedMs = waited.elapsed();
        EXPECT_EQ(lowered, c.lowered) << mine.lastError().text().toStdString();
        if (!lowered) {
            EXPECT_TRUE(StoreDatabase::isConflict(mine.lastError())) << mine.lastError().text().toStdString();
            if (c.waitedOut)
                EXPECT_TRUE(StoreDatabase::waitedOutLock(waitedMs)) << waitedMs << " ms";
        }
        ASSERT_TRUE(lowered ? db.commit() : db.rollback());
        if (!c.otherCommitsFirst)
            ASSERT_TRUE(other.commit());
        EXPECT_EQ(tdb.scalar(QStringLiteral("SELECT NOWMAEIP FROM HSTOCK")).toInt(), c.stock);
    }
}

} // namespace
