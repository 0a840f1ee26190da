#include "core/store/Database.h"
#include "core/store/TransactionParameters.h"
#include "support/FirebirdServer.h"
#include "support/PrivateNetwork.h"
#include "support/TcpRelay.h"
#include "support/TempDir.h"
#include "support/TestDatabase.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>
#include <signal.h>
#include <vector>
#include "support/TestPaths.h"

namespace {

const QString kSeller = (kioskBinaryDir() + QStringLiteral("/bin/several_kiosks_seller"));
constexpr int kKiosks = 4;
constexpr int kSales = 25;
constexpr int kLinesPerSale = 6;   // three items, a set and its two options
constexpr int kKitchenPerSale = 4; // the kitchen-monitor rows: three items and the set

// Kiosk processes (the seller) against one store database on a private server.
class SellerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!QFileInfo(kSeller).isExecutable())
            GTEST_SKIP() << "kiosk seller not built: " << kSeller.toStdString();
        if (!server.start())
            GTEST_SKIP() << "private Firebird server not available: " << server.error().toStdString();
        ASSERT_TRUE(tdb.ok()) << tdb.error().toStdString();
        TestDatabase::closeConnection(tdb.connectionName());
        ASSERT_TRUE(server.writeServersIni(program.path(), QFileInfo(tdb.path()).absolutePath()));
    }
    void TearDown() override { TestDatabase::closeConnection(QStringLiteral("check")); }

    void run(const QStringList &args, QProcess &p)
    {
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(kSeller, QStringList{program.path()} + args);
    }
    QSqlDatabase check()
    {
        QSqlDatabase db = StoreDatabase::addConnection(QStringLiteral("check"), server.databaseName(tdb.path()),
                                                       server.password());
        db.open();
        return db;
    }
    QVariant scalar(QSqlDatabase db, const QString &sql)
    {
        QSqlQuery q(db);
        if (!q.exec(sql) || !q.next()) {
            ADD_FAILURE() << sql.toStdString() << ": " << q.lastError().text().toStdString();
            return {};
        }
        return q.value(0);
    }

    // Gives every item a day stock of 100000.
    void seed()
    {
        QProcess seed;
        run({QStringLiteral("seed")}, seed);
        ASSERT_TRUE(seed.waitForFinished(60000));
        ASSERT_EQ(seed.exitCode(), 0) << seed.readAll().toStdString();
    }

    // One sale stored whole, nothing of the open order left, the day stock lowered by it; the
    // day is then emptied again.
    void verifyOneWholeSaleThenClear()
    {
        {
            QSqlDatabase db = check();
            ASSERT_TRUE(db.isOpen());
            EXPECT_EQ(scalar(db, QStringLiteral("SELECT COUNT(*) FROM HSALETOTAL")).toInt(), 1);
            EXPECT_EQ(scalar(db, QStringLiteral("SELECT COUNT(*) FROM HSALE")).toInt(), kLinesPerSale);
            EXPECT_EQ(scalar(db, QStringLiteral("SELECT COUNT(*) FROM HKITCHEN")).toInt(), kKitchenPerSale);
            EXPECT_EQ(scalar(db, QStringLiteral("SELECT (SELECT COUNT(*) FROM HTABLE) + (SELECT COUNT(*) FROM HTABLE_SUB) "
                                                "FROM RDB$DATABASE")).toInt(),
                      0);
            EXPECT_EQ(scalar(db, QStringLiteral("SELECT COUNT(*) FROM HSTOCK K WHERE K.NOWMAEIP <> 100000 - COALESCE("
                                                "(SELECT SUM(S.QTY) FROM HSALE S WHERE S.STOCKCODE = K.STOCKCODE), 0)"))
                          .toInt(),
                      0);
            // The next step starts from an empty day.
            for (const char *table : {"HSALETOTAL", "HSALE", "HKITCHEN", "VAN"})
                QSqlQuery(db).exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
            QSqlQuery(db).exec(QStringLiteral("UPDATE HSTOCK SET NOWMAEIP = 100000"));
        }
        TestDatabase::closeConnection(QStringLiteral("check"));
    }

    FirebirdServer server;
    TestDatabase tdb;
    TestProgramFolder program{false};
};

// Four kiosk processes selling at once; with the parameter set the server is stopped and
// started again while they sell.
class SeveralKiosksTest : public SellerTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(SeveralKiosksTest, EveryNumberStaysUniqueAndEverySaleWhole)
{
    const bool restart = GetParam();
    seed();
    std::vector<std::unique_ptr<QProcess>> kiosks;
    for (int pos = 1; pos <= kKiosks; ++pos) {
        kiosks.push_back(std::make_unique<QProcess>());
        if (restart) {
            // Each kiosk keeps its last sale until the server was back: none can finish before
            // the stop, however the machine shares its time.
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("KIOSK_SELLER_HOLD_BEFORE_SALE"), QString::number(kSales - 1));
            kiosks.back()->setProcessEnvironment(env);
        }
        run({QString::number(pos), QString::number(kSales)}, *kiosks.back());
        ASSERT_TRUE(kiosks.back()->waitForStarted(10000));
    }
    int soldBeforeStop = 0;
    if (restart) {
        // Stop the server once some sales stand, while the kiosks are still selling.
        const QDeadlineTimer deadline(120000);
        while (!deadline.hasExpired() && soldBeforeStop < kKiosks * kSales / 4) {
            QThread::msleep(100);
            {
                QSqlDatabase db = check();
                if (db.isOpen())
                    soldBeforeStop = scalar(db, QStringLiteral("SELECT COUNT(*) FROM HSALETOTAL")).toInt();
            }
            TestDatabase::closeConnection(QStringLiteral("check"));
        }
        ASSERT_GT(soldBeforeStop, 0);
        ASSERT_LT(soldBeforeStop, kKiosks * kSales) << "the kiosks finished before the stop";
        server.stop();
        QThread::msleep(1000);
        ASSERT_TRUE(server.start()) << server.error().toStdString();
        for (const auto &kiosk : kiosks)
            kiosk->write("\n"); // a kiosk not yet at its hold finds the line there
    }
    for (int i = 0; i < kKiosks; ++i) {
        QProcess &p = *kiosks[size_t(i)];
        ASSERT_TRUE(p.waitForFinished(240000)) << "kiosk " << i + 1 << " still selling";
        const QByteArray output = p.readAll();
        EXPECT_EQ(p.exitCode(), 0) << "kiosk " << i + 1 << ": " << output.toStdString();
        EXPECT_TRUE(output.contains("sold " + QByteArray::number(kSales) + ' ')) << output.toStdString();
        if (restart)
            EXPECT_TRUE(output.contains("holding before sale")) << output.toStdString();
    }

    QSqlDatabase db = check();
    ASSERT_TRUE(db.isOpen()) << db.lastError().text().toStdString();
    const int total = kKiosks * kSales;
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT COUNT(*) FROM HSALETOTAL")).toInt(), total);
    if (restart)
        EXPECT_GE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM HSALETOTAL")).toInt(), soldBeforeStop);
    // Order numbers (the sale's TABLENO) per business day, bill numbers per POS.
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT COUNT(*) FROM (SELECT DISTINCT MJDT, TABLENO FROM HSALETOTAL)")).toInt(),
              total);
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT COUNT(*) FROM (SELECT DISTINCT POSNO, MJDT, PSEQ FROM HSALETOTAL)")).toInt(),
              total);
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT COUNT(DISTINCT POSNO) FROM HSALETOTAL")).toInt(), kKiosks);
    // Keys of the approval and journal tables.
    for (const char *key : {"ISEQ) FROM VAN", "ISEQ) FROM HREADYTABLE", "REGNO) FROM HCASHRECPAPPR",
                            "REGNO) FROM HPTAPPR", "SEQ_NO) FROM KIOSK_CASH_LOG", "ISEQ) FROM HDC"})
        EXPECT_EQ(scalar(db, QStringLiteral("SELECT COUNT(*) - COUNT(DISTINCT %1").arg(QLatin1String(key))).toInt(), 0)
            << key;
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT COUNT(*) FROM VAN")).toInt(), total);
    // Every sale whole: its lines and its card row; no open order left behind.
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT COUNT(*) FROM HSALETOTAL T WHERE (SELECT COUNT(*) FROM HSALE S WHERE "
                                        "S.POSNO = T.POSNO AND S.PNDT = T.PNDT AND S.PSEQ = T.PSEQ) <> %1")
                             .arg(kLinesPerSale))
                  .toInt(),
              0);
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT COUNT(*) FROM HSALETOTAL T WHERE NOT EXISTS (SELECT 1 FROM VAN V "
                                        "WHERE V.ISEQ = T.REGSEQ AND V.CR = CAST(T.POSNO AS VARCHAR(10)))"))
                  .toInt(),
              0);
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT COUNT(*) FROM HSALETOTAL T WHERE (SELECT COUNT(*) FROM HKITCHEN K "
                                        "WHERE K.POSNO = T.POSNO AND K.TABLENO = T.TABLENO) <> %1")
                             .arg(kKitchenPerSale))
                  .toInt(),
              0);
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT COUNT(*) FROM HKITCHEN")).toInt(), total * kKitchenPerSale);
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT (SELECT COUNT(*) FROM HTABLE) + (SELECT COUNT(*) FROM HTABLE_SUB) "
                                        "FROM RDB$DATABASE")).toInt(),
              0);
    // Each item's day stock lowered by exactly the quantities sold: lowered already, or still due
    // when a stock row stayed held past the lock time-out on a busy machine.
    const QString stockOff = QStringLiteral("SELECT COUNT(*) FROM HSTOCK K WHERE K.NOWMAEIP - COALESCE((SELECT SUM(D.QTY) "
                                            "FROM HSTOCK_DUE D WHERE D.STOCKCODE = K.STOCKCODE), 0) %1 100000 - "
                                            "COALESCE((SELECT SUM(S.QTY) FROM HSALE S WHERE S.STOCKCODE = K.STOCKCODE), 0)");
    EXPECT_EQ(scalar(db, stockOff.arg(QLatin1Char('<'))).toInt(), 0) << "stock lowered more than sold";
    EXPECT_EQ(scalar(db, stockOff.arg(QLatin1Char('>'))).toInt(), 0) << "stock lowered less than sold";
    EXPECT_GT(scalar(db, QStringLiteral("SELECT SUM(100000 - NOWMAEIP) FROM HSTOCK")).toInt(), 0);
}

INSTANTIATE_TEST_SUITE_P(Server, SeveralKiosksTest, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "StoppedAndRestartedMidway" : "Steady"; });

// The server stops while a sale's transaction is open at a given step: the sale is not
// reported done and nothing of it is stored; the kiosk reconnects, the stored open order is
// sold again, once and whole.
TEST_F(SellerTest, ServerStoppedInsideTheSaleLeavesNothingHalfWrittenAndTheOrderResumes)
{
    seed();
    for (const char *step : {"header", "stock", "commit"}) {
        SCOPED_TRACE(step);
        QProcess kiosk;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KIOSK_SELLER_HOLD_AT"), QLatin1String(step));
        kiosk.setProcessEnvironment(env);
        run({QStringLiteral("1"), QStringLiteral("1")}, kiosk);
        QByteArray output;
        while (!output.contains("holding at") && kiosk.waitForReadyRead(30000))
            output += kiosk.readAll();
        ASSERT_TRUE(output.contains("holding at")) << output.toStdString();
        {
            QSqlDatabase db = check();
            ASSERT_TRUE(db.isOpen());
            EXPECT_EQ(scalar(db, QStringLiteral("SELECT COUNT(*) FROM HTABLE_SUB")).toInt(), 1) << "the open order";
        }
        TestDatabase::closeConnection(QStringLiteral("check"));
        server.stop();
        ASSERT_TRUE(server.start()) << server.error().toStdString();
        kiosk.write("\n");
        kiosk.waitForBytesWritten(5000);
        ASSERT_TRUE(kiosk.waitForFinished(120000));
        output += kiosk.readAll();
        EXPECT_EQ(kiosk.exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(output.contains("sold 1 ")) << output.toStdString();
        EXPECT_FALSE(output.contains("reconnects 0")) << output.toStdString();
        verifyOneWholeSaleThenClear();
    }
}

// A kiosk that stops inside its sale, or whose connection is cut (it is killed and the server is
// not told), after its sale lowered the day stock and before the commit: it holds those stock
// rows. Another kiosk selling the same cart waits for them once, no longer than the lock
// time-out, and its sale is saved while they are still held; what it could not lower is left
// due. Once the first kiosk goes on, or the server has found by itself that it is gone, the next
// sale takes the due stock: every sale whole, and the day stock lowered by exactly what was sold.
//
// The cut runs in a network of the test's own, where the server's TCP keep-alive probes a silent
// connection after 3 s (as a store's server is set up, README); the cut kiosk's machine answers
// the probe with a reset, as one does whose kiosk program died or restarted.
class HeldStockTest : public SellerTest, public ::testing::WithParamInterface<bool>
{
protected:
    void SetUp() override
    {
        if (GetParam()) {
            QString why;
            ownNetwork = network.enter(&why) && network.setKeepAlive(3, 1, 2, &why);
            if (!ownNetwork)
                std::cout << "[ note ] no network of the test's own (" << why.toStdString()
                          << "): the cut connection is closed at the end, which tells the server\n";
        }
        SellerTest::SetUp();
    }

    // True when a kiosk holds `code`'s stock row now: lowering it without waiting conflicts.
    bool held(const char *code)
    {
        bool conflict = false;
        {
            QSqlDatabase db = check();
            EXPECT_TRUE(StoreDatabase::beginTransaction(db, StoreDatabase::Isolation::ReadCommitted,
                                                        StoreDatabase::LockWait::None));
            QSqlQuery q(db);
            q.prepare(QStringLiteral("UPDATE HSTOCK SET NOWMAEIP = NOWMAEIP WHERE STOCKCODE = :C"));
            q.bindValue(QStringLiteral(":C"), QLatin1String(code));
            conflict = !q.exec() && StoreDatabase::isConflict(q.lastError());
            db.rollback();
        }
        TestDatabase::closeConnection(QStringLiteral("check"));
        return conflict;
    }
    void sellOne(QProcess &p, const QString &folder, int pos, const QProcessEnvironment &env)
    {
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(kSeller, {folder, QString::number(pos), QStringLiteral("1")});
    }

    PrivateNetwork network;
    bool ownNetwork = false;
};

TEST_P(HeldStockTest, AnotherKioskWaitsOnceAtMostTheLockTimeOutAndNothingIsLost)
{
    const bool cutOff = GetParam();
    constexpr int kLockTimeout = 2;
    constexpr const char *kHeld = "M001"; // the first stock row of the cart, in code order
    seed();
    const QString dbFolder = QFileInfo(tdb.path()).absolutePath();
    auto relay = std::make_unique<TcpRelay>(server.port());
    ASSERT_TRUE(relay->ok());
    TestProgramFolder first(false), second; // the second kiosk's folder keeps a log
    ASSERT_TRUE(server.writeServersIni(first.path(), dbFolder, cutOff ? relay->port() : 0, kLockTimeout));
    ASSERT_TRUE(server.writeServersIni(second.path(), dbFolder, 0, kLockTimeout));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KIOSK_SELLER_SAME_CART"), QStringLiteral("1"));

    // The first kiosk stops inside its sale, its stock rows lowered.
    QProcess a;
    QProcessEnvironment holdEnv = env;
    holdEnv.insert(QStringLiteral("KIOSK_SELLER_HOLD_AT"), QStringLiteral("commit"));
    sellOne(a, first.path(), 1, holdEnv);
    QByteArray output;
    while (!output.contains("holding at") && a.waitForReadyRead(60000))
        output += a.readAll();
    ASSERT_TRUE(output.contains("holding at")) << output.toStdString();
    if (cutOff) {
        ASSERT_GE(relay->connections(), 1);
        ASSERT_EQ(::kill(pid_t(a.processId()), SIGKILL), 0);
        ASSERT_TRUE(a.waitForFinished(30000));
    } else {
        ASSERT_EQ(::kill(pid_t(a.processId()), SIGSTOP), 0);
    }
    ASSERT_TRUE(held(kHeld)) << "the server let the stock row go";

    // The second kiosk sells the same cart while the rows stay held.
    QProcess b;
    sellOne(b, second.path(), 2, env);
    ASSERT_TRUE(b.waitForFinished(120000)) << "the second kiosk's sale waits for the first kiosk";
    const QByteArray bOutput = b.readAll();
    EXPECT_EQ(b.exitCode(), 0) << bOutput.toStdString();
    EXPECT_TRUE(bOutput.contains("sold 1 retries 0 ")) << bOutput.toStdString();
    EXPECT_TRUE(held(kHeld)) << "the first kiosk let go before the second kiosk's sale was saved";
    const QString log = second.todaysLog();
    EXPECT_EQ(log.count(QStringLiteral("재고품절시Lock:")), 1) << "one wait for the held rows, no more";
    EXPECT_EQ(log.count(QStringLiteral("left due")), 6) << log.toStdString();

    if (cutOff) {
        // The network comes back without the kiosk: the relay forgets its connections without a
        // word, and the server finds out by itself.
        if (!ownNetwork || !relay->dropServerSidesSilently())
            relay.reset();
    } else {
        ASSERT_EQ(::kill(pid_t(a.processId()), SIGCONT), 0);
        a.write("\n");
        ASSERT_TRUE(a.waitForFinished(120000));
        output += a.readAll();
        EXPECT_EQ(a.exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(output.contains("sold 1 ")) << output.toStdString();
    }
    const QDeadlineTimer deadline(120000);
    while (held(kHeld) && !deadline.hasExpired())
        QThread::msleep(200);
    ASSERT_FALSE(held(kHeld)) << "the server never let the first kiosk's rows go";

    // The second kiosk's next sale takes what was left due.
    QProcess next;
    sellOne(next, second.path(), 2, env);
    ASSERT_TRUE(next.waitForFinished(120000));
    EXPECT_EQ(next.exitCode(), 0) << next.readAll().toStdString();

    QSqlDatabase db = check();
    ASSERT_TRUE(db.isOpen()) << db.lastError().text().toStdString();
    const int sales = cutOff ? 2 : 3;
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT COUNT(*) FROM HSALETOTAL")).toInt(), sales);
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT COUNT(*) FROM HSALETOTAL WHERE POSNO = 1")).toInt(), cutOff ? 0 : 1);
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT COUNT(*) FROM HSALE")).toInt(), sales * kLinesPerSale);
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT COUNT(*) FROM HKITCHEN")).toInt(), sales * kKitchenPerSale);
    // The cut-off kiosk's sale was undone whole; its open order stays to be resumed.
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT COUNT(*) FROM HTABLE_SUB WHERE POSNO = 1")).toInt(), cutOff ? 1 : 0);
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT COUNT(*) FROM HTABLE_SUB WHERE POSNO = 2")).toInt(), 0);
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT COUNT(*) FROM HSTOCK_DUE")).toInt(), 0);
    const QString stockOff = QStringLiteral("SELECT COUNT(*) FROM HSTOCK K WHERE K.NOWMAEIP %1 100000 - COALESCE((SELECT "
                                            "SUM(S.QTY) FROM HSALE S WHERE S.STOCKCODE = K.STOCKCODE), 0)");
    EXPECT_EQ(scalar(db, stockOff.arg(QLatin1Char('<'))).toInt(), 0) << "stock lowered more than sold";
    EXPECT_EQ(scalar(db, stockOff.arg(QLatin1Char('>'))).toInt(), 0) << "stock lowered less than sold";
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT 100000 - NOWMAEIP FROM HSTOCK WHERE STOCKCODE = 'M001'")).toInt(), sales);
}

INSTANTIATE_TEST_SUITE_P(Server, HeldStockTest, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "KilledWithTheServerNotTold" : "Stopped"; });

} // namespace
