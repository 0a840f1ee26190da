#include "adapters/ApprovalRows.h"
#include "core/store/BusinessDay.h"
#include "core/store/DataModule.h"
#include "core/store/Database.h"
#include "core/store/Numbering.h"
#include "core/store/PosLease.h"
#include "core/settings/Settings.h"
#include "support/FirebirdServer.h"
#include "support/StoreOnServer.h"
#include "support/TempDir.h"
#include "support/TestDatabase.h"
#include "support/TestWaitClock.h"
#include "support/WaitUntil.h"
#include "core/store/StoreTransaction.h"

#include <QFileInfo>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpServer>
#include <gtest/gtest.h>

namespace {

// A store database served by a private server. The file is made embedded (from the
// schema template) and handed to the server once the embedded connection is closed.
class PrivateServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!server.start())
            GTEST_SKIP() << "private Firebird server not available: " << server.error().toStdString();
        ASSERT_TRUE(tdb.ok()) << tdb.error().toStdString();
        TestDatabase::closeConnection(tdb.connectionName());
        businessDay().SALEORIGIN = QStringLiteral("20240315");
        settings().INITORDNO = 1;
        settings().useOrdnoRotate = false;
    }
    void TearDown() override
    {
        for (const QString &name : std::as_const(opened))
            TestDatabase::closeConnection(name);
    }

    QSqlDatabase kiosk(const QString &name, const QString &password)
    {
        opened << name;
        QSqlDatabase db = StoreDatabase::addConnection(name, server.databaseName(tdb.path()), password);
        db.open();
        return db;
    }
    QSqlDatabase kiosk(const QString &name) { return kiosk(name, server.password()); }

    FirebirdServer server;
    TestDatabase tdb;
    QStringList opened;
};

TEST_F(PrivateServerTest, KioskSettingsReachTheServerOverTcpAndAWrongPasswordIsRefused)
{
    TestProgramFolder program;
    ASSERT_TRUE(server.writeServersIni(program.path(), QFileInfo(tdb.path()).absolutePath()));
    ReadServersIni();
    const StoreDatabase::ServerConfig config = StoreDatabase::serverConfig(settings());
    EXPECT_FALSE(StoreDatabase::isLocal(config));
    EXPECT_EQ(StoreDatabase::databaseName(config), server.databaseName(tdb.path()));

    opened << QStringLiteral("viaIni");
    QSqlDatabase db = StoreDatabase::addConnection(opened.last(), StoreDatabase::databaseName(config), config.password);
    ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT TRIM(MON$REMOTE_PROTOCOL), MON$REMOTE_ADDRESS FROM MON$ATTACHMENTS "
                                      "WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION")));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("TCPv4"));
    EXPECT_TRUE(q.value(1).toString().startsWith(QStringLiteral("127.0.0.1/"))) << q.value(1).toString().toStdString();

    for (const QString &wrong : {QStringLiteral("masterkey"), QString(), server.password() + QLatin1Char('x')}) {
        QSqlDatabase bad = kiosk(QStringLiteral("wrong%1").arg(opened.size()), wrong);
        EXPECT_FALSE(bad.isOpen()) << wrong.toStdString();
    }
}

// Two kiosks, each inside an open transaction, drawing every kind of key in turn.
TEST_F(PrivateServerTest, TwoKiosksInOpenTransactionsNeverDrawTheSameKey)
{
    QSqlDatabase a = kiosk(QStringLiteral("kioskA"));
    QSqlDatabase b = kiosk(QStringLiteral("kioskB"));
    ASSERT_TRUE(a.isOpen()) << a.lastError().text().toStdString();
    ASSERT_TRUE(b.isOpen()) << b.lastError().text().toStdString();
    ASSERT_TRUE(a.transaction());
    ASSERT_TRUE(b.transaction());
    const std::pair<const char *, const char *> keys[] = {
        {"Van", "iSeq"},       {"hTable", "iSeq"},         {"hReadyTable", "iSeq"},
        {"CloseSale", "iSeq"}, {"HCASHRECPAPPR", "RegNo"}, {"HDC", "iSeq"},
        {"HPTAPPR", "RegNo"}};
    QMap<QString, QSet<int>> drawn;
    QSet<int> orderNumbers;
    SqlApprovalStore storeA(a, true), storeB(b, true);
    for (int round = 0; round < 4; ++round) {
        for (auto [db, store] : {std::pair{a, &storeA}, std::pair{b, &storeB}}) {
            for (const auto &[table, column] : keys) {
                const int key = NextSeq(QLatin1String(table), QLatin1String(column), db);
                EXPECT_GT(key, 0) << table;
                EXPECT_FALSE(drawn[QLatin1String(table)].contains(key)) << table << " " << key;
                drawn[QLatin1String(table)].insert(key);
            }
            VanRow van;
            QString error;
            ASSERT_TRUE(store->saveVan(van, 0, &error)) << error.toStdString();
            EXPECT_FALSE(drawn[QStringLiteral("Van")].contains(van.ISEQ)) << van.ISEQ;
            drawn[QStringLiteral("Van")].insert(van.ISEQ);
            const int ordNo = GetOrdNo(db);
            EXPECT_GT(ordNo, 0);
            EXPECT_FALSE(orderNumbers.contains(ordNo)) << ordNo;
            orderNumbers.insert(ordNo);
        }
    }
    ASSERT_TRUE(a.commit()) << a.lastError().text().toStdString();
    ASSERT_TRUE(b.commit()) << b.lastError().text().toStdString();
    QSqlQuery q(a);
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT COUNT(*), COUNT(DISTINCT ISEQ) FROM VAN")) && q.next());
    EXPECT_EQ(q.value(0).toInt(), 8);
    EXPECT_EQ(q.value(1).toInt(), 8);
}

// A write in a short transaction of its own that meets another kiosk's committed change of the
// same row is done again in a fresh transaction; a conflict that never clears ends after the
// bounded attempts, and any other error at once.
TEST_F(PrivateServerTest, AWriteThatMeetsAnotherKiosksChangeIsDoneAgain)
{
    QSqlDatabase a = kiosk(QStringLiteral("kioskA"));
    QSqlDatabase b = kiosk(QStringLiteral("kioskB"));
    ASSERT_TRUE(a.isOpen()) << a.lastError().text().toStdString();
    ASSERT_TRUE(b.isOpen()) << b.lastError().text().toStdString();
    struct Case
    {
        const char *name;
        int otherSells;  // attempts during which kiosk B sells 3 and commits first
        const char *sql; // kiosk A's write
        bool done;
        int attempts;
        int stock;
    };
    const int n = StoreDatabase::kConflictAttempts;
    // clang-format off
    const Case cases[] = {
        {"conflict once", 1, "UPDATE HSTOCK SET NOWMAEIP = NOWMAEIP - 1 WHERE STOCKCODE = 'M001'", true, 2, 96},
        {"conflict always", n, "UPDATE HSTOCK SET NOWMAEIP = NOWMAEIP - 1 WHERE STOCKCODE = 'M001'", false, n,
         100 - 3 * n},
        {"other error", 0, "UPDATE HSTOCK SET NO_SUCH_COLUMN = 1", false, 1, 100},
    };
    // clang-format on
    QSqlQuery setup(a);
    ASSERT_TRUE(setup.exec(QStringLiteral("INSERT INTO HSTOCK (STOCKCODE, NOWMAEIP) VALUES ('M001', 100)")));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(setup.exec(QStringLiteral("UPDATE HSTOCK SET NOWMAEIP = 100")));
        int attempts = 0;
        const QSqlError e = StoreTransaction::retried(a, QStringLiteral("test write"), [&](QSqlDatabase &d) {
            if (attempts++ < c.otherSells) {
                // A's transaction is open; B's sale commits before A's write reaches the row.
                QSqlQuery other(b);
                EXPECT_TRUE(b.transaction());
                EXPECT_TRUE(other.exec(QStringLiteral("UPDATE HSTOCK SET NOWMAEIP = NOWMAEIP - 3")));
                EXPECT_TRUE(b.commit());
            }
            QSqlQuery q(d);
            return q.exec(QLatin1String(c.sql)) ? QSqlError() : q.lastError();
        });
        EXPECT_EQ(e.type() == QSqlError::NoError, c.done) << e.text().toStdString();
        EXPECT_EQ(StoreDatabase::isConflict(e), !c.done && c.otherSells > 0) << e.text().toStdString();
        EXPECT_EQ(attempts, c.attempts);
        QSqlQuery q(b);
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT NOWMAEIP FROM HSTOCK")) && q.next());
        EXPECT_EQ(q.value(0).toInt(), c.stock);
    }
}

// The server goes away mid-sale: the open transaction's rows are not half-stored, the
// error reads as a lost connection, and once the server is back a new connection stores.
TEST_F(PrivateServerTest, ServerStoppedMidTransactionLosesNothingCommittedAndComesBack)
{
    QSqlDatabase a = kiosk(QStringLiteral("kioskA"));
    ASSERT_TRUE(a.isOpen()) << a.lastError().text().toStdString();
    SqlApprovalStore committed(a);
    VanRow first;
    QString error;
    ASSERT_TRUE(committed.saveVan(first, 0, &error)) << error.toStdString();

    const int ordNo = GetOrdNo(a);
    ASSERT_GT(ordNo, 0);
    ASSERT_TRUE(a.transaction());
    SqlApprovalStore open(a, true);
    VanRow pending;
    ASSERT_TRUE(open.saveVan(pending, 0, &error)) << error.toStdString();
    server.stop();
    EXPECT_FALSE(a.commit());
    EXPECT_TRUE(StoreDatabase::isConnectionLost(a.lastError())) << a.lastError().text().toStdString();
    a.rollback();
    a.close();

    // The kiosk reopens its connection; the order numbers carry on after the restart.
    ASSERT_TRUE(server.start()) << server.error().toStdString();
    QSqlDatabase again = a;
    ASSERT_TRUE(again.open()) << again.lastError().text().toStdString();
    EXPECT_EQ(GetOrdNo(again), ordNo + 1);
    QSqlQuery q(again);
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT LIST(ISEQ) FROM VAN")) && q.next());
    EXPECT_EQ(q.value(0).toString(), QString::number(first.ISEQ));
    SqlApprovalStore after(again);
    VanRow next;
    ASSERT_TRUE(after.saveVan(next, 0, &error)) << error.toStdString();
    EXPECT_NE(next.ISEQ, first.ISEQ);
}

// A kiosk whose store server stopped past the bound holds its POS number again as soon as its
// data module finds the store answering, and renews it at its turn on a new connection when the
// server was restarted unseen: a second kiosk started at the number meanwhile is refused, and
// the first is never told that it lost it.
TEST_F(PrivateServerTest, AKioskBackOnItsStoreKeepsItsNumberFromAKioskStartedThen)
{
    TDM dm;
    QString error;
    ASSERT_TRUE(openStoreOnServer(dm, server, tdb.path(), kFarLimitMs, &error)) << error.toStdString();
    ASSERT_TRUE(PosLease::ensureTable(dm.DB, &error)) << error.toStdString();
    const QString first = QStringLiteral("kiosk-a:/var/lib/kiosk/");
    TestWaitClock clock, otherClock;
    PosLease running(kiosk(QStringLiteral("leaseA")), QStringLiteral("1"), first, clock);
    QStringList lost;
    running.setOnLost([&](const QString &holder) { lost << holder; });
    ASSERT_EQ(running.take(), PosLease::Take::Taken);

    QSqlDatabase look = kiosk(QStringLiteral("look"));
    // The row's age by the server's clock, and the row made as old as an outage of `seconds`.
    const auto seenAgo = [&] {
        QSqlQuery q(look);
        return q.exec(QStringLiteral("SELECT DATEDIFF(SECOND FROM SEEN TO CURRENT_TIMESTAMP) FROM POS_LEASE "
                                     "WHERE POSNO = '1'"))
                       && q.next()
                   ? q.value(0).toInt()
                   : -1;
    };
    const auto restartedAged = [&](int seconds) {
        server.stop();
        ASSERT_TRUE(server.start()) << server.error().toStdString();
        look.close();
        ASSERT_TRUE(look.open()) << look.lastError().text().toStdString();
        QSqlQuery q(look);
        ASSERT_TRUE(q.exec(QStringLiteral("UPDATE POS_LEASE SET SEEN = DATEADD(%1 SECOND TO CURRENT_TIMESTAMP) "
                                          "WHERE POSNO = '1'")
                               .arg(-seconds)))
            << q.lastError().text().toStdString();
    };

    // the server stops: the data module's probe finds it away, the renewal fails meanwhile
    server.stop();
    dm.tProbeTimer();
    ASSERT_FALSE(dm.storeAnswers());
    clock.advanceTo(clock.now + PosLease::kRenewMs);
    // back after an outage past the bound; the data module's reconnection finds it answering
    restartedAged(PosLease::kStaleSeconds + 30);
    dm.tDBTimer();
    ASSERT_TRUE(dm.storeAnswers());
    EXPECT_TRUE(waitUntil([&] { return seenAgo() >= 0 && seenAgo() < PosLease::kStaleSeconds; })) << seenAgo();
    {
        PosLease second(kiosk(QStringLiteral("leaseB")), QStringLiteral("1"), QStringLiteral("kiosk-b:/srv/kiosk/"),
                        otherClock);
        EXPECT_EQ(second.take(), PosLease::Take::InUse);
        EXPECT_EQ(second.holder(), first);
    }

    // restarted between two probes, the row as old as the bound by the time of the next renewal
    restartedAged(PosLease::kStaleSeconds + 1);
    clock.advanceTo(clock.now + PosLease::kRenewMs);
    {
        PosLease second(kiosk(QStringLiteral("leaseC")), QStringLiteral("1"), QStringLiteral("kiosk-c:/srv/kiosk/"),
                        otherClock);
        EXPECT_EQ(second.take(), PosLease::Take::InUse);
        EXPECT_EQ(second.holder(), first);
    }
    clock.advanceTo(clock.now + PosLease::kRenewMs);
    EXPECT_TRUE(running.held());
    EXPECT_TRUE(lost.isEmpty()) << lost.join('|').toStdString();
}

// Two test runs on one machine: a port chosen free can be taken by the other run's server
// before this one listens. A server that answers there is not this one: its start says so
// instead of handing out another server's address (whose password nobody here knows).
TEST_F(PrivateServerTest, AServerWhosePortAnotherProcessHoldsDoesNotStartOnItsAnswer)
{
    const int port = server.port();
    server.stop();
    QTcpServer other;
    ASSERT_TRUE(other.listen(QHostAddress::LocalHost, quint16(port))) << other.errorString().toStdString();

    EXPECT_FALSE(server.start());
    EXPECT_TRUE(server.error().contains(QStringLiteral("another process listens"))) << server.error().toStdString();
    EXPECT_FALSE(server.running());

    other.close();
    ASSERT_TRUE(server.start()) << server.error().toStdString();
    QSqlDatabase db = kiosk(QStringLiteral("back"));
    EXPECT_TRUE(db.isOpen()) << db.lastError().text().toStdString();
}

} // namespace
