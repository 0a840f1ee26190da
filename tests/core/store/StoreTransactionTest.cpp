#include "StoreTestSupport.h"

#include "core/store/StoreTransaction.h"

#include <QSqlQuery>
#include <memory>
#include <stdexcept>

namespace {

class StoreTransactionTest : public StoreTest
{
protected:
    bool insertStaff(QSqlDatabase db, const char *id, const char *name = "")
    {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("INSERT INTO HSTAFF (USERID, USERNAME) VALUES (:ID, :NAME)"));
        q.bindValue(QStringLiteral(":ID"), QString::fromLatin1(id));
        q.bindValue(QStringLiteral(":NAME"), QString::fromLatin1(name));
        return q.exec();
    }
    QStringList staff() const { return tdb.rows(QStringLiteral("SELECT USERID FROM HSTAFF ORDER BY USERID")); }
};

// The work of a scope stays only when it was committed, whichever way the scope is left.
TEST_F(StoreTransactionTest, WorkStaysOnlyWhenCommitted)
{
    QSqlDatabase db = tdb.db();
    auto writer = [&](const char *id, bool commit, bool returnEarly) {
        StoreTransaction t(db);
        if (!t.began() || !insertStaff(t.db(), id))
            return false;
        if (returnEarly)
            return true;
        return commit ? t.commit() : true;
    };
    EXPECT_TRUE(writer("committed", true, false));
    EXPECT_TRUE(writer("not committed", false, false));
    EXPECT_TRUE(writer("early return", true, true));
    try {
        StoreTransaction t(db);
        ASSERT_TRUE(insertStaff(t.db(), "thrown"));
        throw std::runtime_error("a step failed");
    } catch (const std::runtime_error &) {
    }
    {
        StoreTransaction t(db);
        ASSERT_TRUE(insertStaff(t.db(), "rolled back"));
        EXPECT_TRUE(t.rollback());
        EXPECT_FALSE(t.isOpen());
        EXPECT_FALSE(t.commit()); // nothing left to commit
    }
    EXPECT_EQ(staff(), QStringList{QStringLiteral("committed")});
    // nothing stays open on the connection: another transaction begins at once
    StoreTransaction next(db);
    EXPECT_TRUE(next.began());
}

// A savepoint left without release() undoes only what ran after it; the transaction commits the rest.
TEST_F(StoreTransactionTest, SavepointRolledBackByItsScopeWhileTheTransactionCommits)
{
    QSqlDatabase db = tdb.db();
    {
        StoreTransaction t(db);
        ASSERT_TRUE(insertStaff(db, "before"));
        {
            StoreSavepoint sp(db, "TEST_SP");
            ASSERT_TRUE(sp.ok()) << sp.error().toStdString();
            ASSERT_TRUE(insertStaff(db, "undone"));
        }
        {
            StoreSavepoint sp(db, "TEST_SP");
            ASSERT_TRUE(insertStaff(db, "kept"));
            sp.release();
        }
        {
            StoreSavepoint sp(db, "TEST_SP");
            ASSERT_TRUE(insertStaff(db, "undone now"));
            EXPECT_TRUE(sp.rollback());
            ASSERT_TRUE(insertStaff(db, "after the rollback"));
        }
        ASSERT_TRUE(t.commit()) << t.errorText().toStdString();
    }
    EXPECT_EQ(staff(),
              (QStringList{QStringLiteral("after the rollback"), QStringLiteral("before"), QStringLiteral("kept")}));
}

// The database refuses the commit: false with its reason, nothing kept, and nothing left holding
// the row (another connection writes the same key at once, without waiting).
TEST_F(StoreTransactionTest, ARefusedCommitIsReportedAndLeavesNothingHeld)
{
    ASSERT_TRUE(tdb.exec(QStringLiteral("CREATE EXCEPTION E_TEST_FAIL 'refused by the test'")));
    ASSERT_TRUE(
        tdb.exec(QStringLiteral("CREATE TRIGGER T_FAIL_COMMIT ON TRANSACTION COMMIT AS BEGIN IF (EXISTS("
                                "SELECT 1 FROM HSTAFF WHERE USERNAME = 'refuse')) THEN EXCEPTION E_TEST_FAIL; END")));
    QSqlDatabase db = tdb.db();
    {
        StoreTransaction t(db);
        ASSERT_TRUE(insertStaff(t.db(), "kim", "refuse"));
        EXPECT_FALSE(t.commit());
        EXPECT_TRUE(t.errorText().contains(QStringLiteral("refused by the test"))) << t.errorText().toStdString();
        EXPECT_FALSE(t.isOpen());
    }
    EXPECT_TRUE(staff().isEmpty());
    QSqlDatabase other = tdb.openConnection(QStringLiteral("other_kiosk"));
    {
        StoreTransaction t(other, StoreDatabase::Isolation::ReadCommitted, StoreDatabase::LockWait::None);
        ASSERT_TRUE(t.began());
        EXPECT_TRUE(insertStaff(other, "kim"));
        EXPECT_TRUE(t.commit()) << t.errorText().toStdString();
    }
    EXPECT_EQ(staff(), QStringList{QStringLiteral("kim")});
}

// One connection holds one transaction: a second one begun inside the first commits the first's
// work and takes over; when the first goes away it undoes nothing of the second's.
TEST_F(StoreTransactionTest, ATransactionBegunInsideAnotherCommitsItsWorkFirst)
{
    QSqlDatabase db = tdb.db();
    auto outer = std::make_unique<StoreTransaction>(db);
    ASSERT_TRUE(insertStaff(db, "outer"));
    {
        StoreTransaction inner(db);
        ASSERT_TRUE(inner.began()) << inner.errorText().toStdString();
        EXPECT_FALSE(outer->isOpen());
        ASSERT_TRUE(insertStaff(db, "inner"));
        ASSERT_TRUE(inner.commit());
    }
    StoreTransaction last(db);
    ASSERT_TRUE(insertStaff(db, "last"));
    outer.reset(); // goes away while `last` holds the connection: it rolls nothing back
    EXPECT_TRUE(last.commit()) << last.errorText().toStdString();
    EXPECT_EQ(staff(), (QStringList{QStringLiteral("inner"), QStringLiteral("last"), QStringLiteral("outer")}));
}

} // namespace
