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

// A transaction made inside another on the same connection joins it: its commit keeps nothing
// yet, and its failure, however it ends, undoes the whole and makes the outer commit say so.
TEST_F(StoreTransactionTest, ANestedTransactionJoinsTheOuterOne)
{
    enum class Inner { Commits, RollsBack, LeftUncommitted, FailsInRetried };
    struct Case
    {
        const char *name;
        Inner inner;
        bool outerCommits;
        bool outerCommitted;
        QStringList kept;
    };
    const Case cases[] = {
        {"inner commits, outer commits", Inner::Commits, true, true, {"inner", "outer"}},
        {"inner commits, outer rolls back", Inner::Commits, false, false, {}},
        {"inner rolls back", Inner::RollsBack, true, false, {}},
        {"inner left without commit", Inner::LeftUncommitted, true, false, {}},
        {"inner retried work fails", Inner::FailsInRetried, true, false, {}},
    };
    QSqlDatabase db = tdb.db();
    QSqlDatabase other = tdb.openConnection(QStringLiteral("other_kiosk"));
    auto committed = [&] {
        QStringList ids;
        QSqlQuery q(other);
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT USERID FROM HSTAFF ORDER BY USERID")));
        while (q.next())
            ids << q.value(0).toString();
        return ids;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(tdb.exec(QStringLiteral("DELETE FROM HSTAFF")));
        {
            StoreTransaction outer(db);
            ASSERT_TRUE(outer.began());
            ASSERT_TRUE(insertStaff(db, "outer"));
            if (c.inner == Inner::FailsInRetried) {
                const QSqlError e = StoreTransaction::retried(db, QStringLiteral("test"), [&](QSqlDatabase &d) {
                    EXPECT_TRUE(insertStaff(d, "inner"));
                    return QSqlError(QString(), QStringLiteral("a step failed"), QSqlError::StatementError);
                });
                EXPECT_EQ(e.text(), QStringLiteral("a step failed"));
            } else {
                StoreTransaction inner(db);
                ASSERT_TRUE(inner.began()) << inner.errorText().toStdString();
                EXPECT_TRUE(inner.joined());
                ASSERT_TRUE(insertStaff(db, "inner"));
                if (c.inner == Inner::Commits)
                    EXPECT_TRUE(inner.commit()) << inner.errorText().toStdString();
                else if (c.inner == Inner::RollsBack)
                    EXPECT_TRUE(inner.rollback());
            }
            EXPECT_TRUE(outer.isOpen());
            EXPECT_TRUE(committed().isEmpty()); // the inner end committed nothing
            if (c.outerCommits) {
                EXPECT_EQ(outer.commit(), c.outerCommitted);
                if (!c.outerCommitted)
                    EXPECT_TRUE(outer.errorText().contains(QStringLiteral("a part failed")))
                        << outer.errorText().toStdString();
            }
        }
        EXPECT_EQ(committed(), c.kept);
        StoreTransaction next(db); // nothing stays open on the connection
        EXPECT_TRUE(next.began());
        EXPECT_FALSE(next.joined());
    }
}

// A transaction opened on the connection without StoreTransaction is not ours to end: a
// StoreTransaction made meanwhile does not begin, and commits none of its work.
TEST_F(StoreTransactionTest, AnotherKindOfTransactionOpenIsNeitherCommittedNorJoined)
{
    QSqlDatabase db = tdb.db();
    ASSERT_TRUE(db.transaction());
    ASSERT_TRUE(insertStaff(db, "raw"));
    {
        StoreTransaction t(db);
        EXPECT_FALSE(t.began());
        EXPECT_FALSE(t.isOpen());
        EXPECT_FALSE(t.errorText().isEmpty());
    }
    EXPECT_TRUE(db.rollback());
    EXPECT_TRUE(staff().isEmpty());
}

} // namespace
