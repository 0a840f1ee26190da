#include "core/store/Database.h"
#include "core/store/TransactionParameters.h"
#include "support/FirebirdServer.h"
#include "support/PrivateNetwork.h"
#include "support/TcpRelay.h"
#include "support/TempDir.h"
#include "support/TestDatabase.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>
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
        QSqlDatabase db =
            StoreDatabase::addConnection(QStringLiteral("check"), server.databaseName(tdb.path()), server.password());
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
            EXPECT_EQ(
                scalar(db, QStringLiteral("SELECT (SELECT COUNT(*) FROM HTABLE) + (SELECT COUNT(*) FROM HTABLE_SUB) "
                                          "FROM RDB$DATABASE"))
                    .toInt(),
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
class SeveralKiosksTest
    : public SellerTest
    , public ::testing::WithParamInterface<bool>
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
    EXPECT_EQ(
        scalar(db, QStringLiteral("SELECT COUNT(*) FROM (SELECT DISTINCT MJDT, TABLENO FROM HSALETOTAL)")).toInt(),
        total);
    EXPECT_EQ(
        scalar(db, QStringLiteral("SELECT COUNT(*) FROM (SELECT DISTINCT POSNO, MJDT, PSEQ FROM HSALETOTAL)")).toInt(),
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
                                        "FROM RDB$DATABASE"))
                  .toInt(),
              0);
    // Each item's day stock lowered by exactly the quantities sold: lowered already, or still due
    // when a stock row stayed held past the lock time-out on a busy machine.
    const QString stockOff =
        QStringLiteral("SELECT COUNT(*) FROM HSTOCK K WHERE K.NOWMAEIP - COALESCE((SELECT SUM(D.QTY) "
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
class HeldStockTest
    : public SellerTest
    , public ::testing::WithParamInterface<bool>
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
        ASSERT_TRUE(a.waitForFinished(int(kWaitLimit.count())));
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
    const QString stockOff =
        QStringLiteral("SELECT COUNT(*) FROM HSTOCK K WHERE K.NOWMAEIP %1 100000 - COALESCE((SELECT "
                       "SUM(S.QTY) FROM HSALE S WHERE S.STOCKCODE = K.STOCKCODE), 0)");
    EXPECT_EQ(scalar(db, stockOff.arg(QLatin1Char('<'))).toInt(), 0) << "stock lowered more than sold";
    EXPECT_EQ(scalar(db, stockOff.arg(QLatin1Char('>'))).toInt(), 0) << "stock lowered less than sold";
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT 100000 - NOWMAEIP FROM HSTOCK WHERE STOCKCODE = 'M001'")).toInt(),
              sales);
}

INSTANTIATE_TEST_SUITE_P(Server, HeldStockTest, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "KilledWithTheServerNotTold" : "Stopped"; });

// A kiosk process in serve mode: one sale per "sell" line, its lines read as they come.
class ServingKiosk
{
public:
    ServingKiosk(const QString &folder, int pos)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KIOSK_SELLER_SAME_CART"), QStringLiteral("1"));
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(kSeller, {folder, QString::number(pos), QStringLiteral("serve")});
    }
    ~ServingKiosk()
    {
        if (p.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(p.processId()), SIGCONT);
        p.kill();
        p.waitForFinished(10000);
    }
    void send(const QByteArray &line)
    {
        sinceSend.clear();
        p.write(line + '\n');
        p.waitForBytesWritten(5000);
    }
    // The next line that begins with one of `starts` (other lines are kept in the output); empty
    // when none came within `ms`.
    QByteArray next(std::initializer_list<const char *> starts, int ms = 120000)
    {
        const QDeadlineTimer deadline(ms);
        for (;;) {
            while (pending.contains('\n')) {
                const qsizetype end = pending.indexOf('\n');
                const QByteArray line = pending.left(end).trimmed();
                pending.remove(0, end + 1);
                output += line + '\n';
                sinceSend += line + '\n';
                for (const char *start : starts)
                    if (line.startsWith(start))
                        return line;
            }
            if (deadline.hasExpired() || !p.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime()))))
                return {};
            pending += p.readAll();
        }
    }
    // The number after `word` in a "sale done" line.
    static int figure(const QByteArray &line, const char *word)
    {
        const QList<QByteArray> words = line.split(' ');
        const QByteArray w(word);
        for (qsizetype i = 0; i + 1 < words.size(); ++i)
            if (words[i] == w)
                return words[i + 1].toInt();
        return -1;
    }
    void stop() { ::kill(pid_t(p.processId()), SIGSTOP); }
    void resume() { ::kill(pid_t(p.processId()), SIGCONT); }

    QProcess p;
    QByteArray pending, output, sinceSend; // all its lines; those since the last line sent to it
};

class StalledKioskTest : public SellerTest
{
protected:
    static constexpr int kLockTimeout = 2;

    // Every sale saved once and whole, no order number twice, each kiosk's numbers rising with its
    // bill sequence, the day's number row at the last number drawn (no gap but the `unsold` numbers
    // drawn for orders never sold), and the day stock lowered by exactly what was sold (lowered or
    // still due). `paidUnsold` card rows belong to orders not sold.
    void verifySales(int sales, int unsold, int paidUnsold = 0)
    {
        QSqlDatabase db = check();
        ASSERT_TRUE(db.isOpen()) << db.lastError().text().toStdString();
        EXPECT_EQ(scalar(db, QStringLiteral("SELECT COUNT(*) FROM HSALETOTAL")).toInt(), sales);
        EXPECT_EQ(scalar(db, QStringLiteral("SELECT COUNT(DISTINCT TABLENO) FROM HSALETOTAL")).toInt(), sales);
        EXPECT_GE(scalar(db, QStringLiteral("SELECT MIN(TABLENO) FROM HSALETOTAL")).toInt(), 1);
        const int last = scalar(db, QStringLiteral("SELECT ISEQ FROM HORDNO")).toInt();
        EXPECT_GE(last, scalar(db, QStringLiteral("SELECT MAX(TABLENO) FROM HSALETOTAL")).toInt());
        EXPECT_GE(last, sales);
        EXPECT_LE(last, sales + unsold);
        EXPECT_EQ(scalar(db, QStringLiteral("SELECT COUNT(*) FROM HSALETOTAL A JOIN HSALETOTAL B ON B.POSNO = A.POSNO "
                                            "AND B.PSEQ > A.PSEQ WHERE B.TABLENO < A.TABLENO"))
                      .toInt(),
                  0)
            << "a kiosk's later sale with an earlier order number";
        EXPECT_EQ(scalar(db, QStringLiteral("SELECT COUNT(*) FROM HSALE")).toInt(), sales * kLinesPerSale);
        EXPECT_EQ(scalar(db, QStringLiteral("SELECT COUNT(*) FROM HKITCHEN")).toInt(), sales * kKitchenPerSale);
        EXPECT_EQ(scalar(db, QStringLiteral("SELECT COUNT(*) FROM VAN")).toInt(), sales + paidUnsold);
        EXPECT_EQ(scalar(db, QStringLiteral("SELECT COUNT(*) FROM HSTOCK_DUE")).toInt(), 0);
        const QString stockOff = QStringLiteral(
            "SELECT COUNT(*) FROM HSTOCK K WHERE K.NOWMAEIP - COALESCE((SELECT SUM(D.QTY) FROM HSTOCK_DUE D WHERE "
            "D.STOCKCODE = K.STOCKCODE), 0) %1 100000 - COALESCE((SELECT SUM(S.QTY) FROM HSALE S WHERE "
            "S.STOCKCODE = K.STOCKCODE), 0)");
        EXPECT_EQ(scalar(db, stockOff.arg(QLatin1Char('<'))).toInt(), 0) << "stock lowered more than sold";
        EXPECT_EQ(scalar(db, stockOff.arg(QLatin1Char('>'))).toInt(), 0) << "stock lowered less than sold";
    }

    // The other kiosk's sale while the first one is stalled: saved, after one wait for the first
    // kiosk's rows at most and one retry at most.
    void expectDelayedOnceAtMost(ServingKiosk &other, const std::string &where)
    {
        const QByteArray done = other.next({"sale done"});
        const std::string lines = other.sinceSend.toStdString();
        ASSERT_FALSE(done.isEmpty()) << "the other kiosk's sale did not end, " << where << ": " << lines;
        EXPECT_EQ(ServingKiosk::figure(done, "saved"), 1) << where << ": " << lines;
        EXPECT_LE(ServingKiosk::figure(done, "retries"), 1) << where << ": " << lines;
        EXPECT_LE(ServingKiosk::figure(done, "waits"), 1) << where << ": " << lines;
        last = done;
    }
    QByteArray last; // the other kiosk's last "sale done" line
};

// The first kiosk is stopped (SIGSTOP) after each statement call of its order and sale in turn,
// from the open order and its order-number draw to the sale's commit; each time the second kiosk
// sells the same cart meanwhile. It is delayed no more than one wait for the stopped kiosk's rows
// (the lock time-out) and one retry, and nothing is lost.
TEST_F(StalledKioskTest, AKioskStoppedAtAnyStepDelaysAnotherOnceAtMost)
{
    seed();
    const QString dbFolder = QFileInfo(tdb.path()).absolutePath();
    TestProgramFolder first(false), second(false);
    ASSERT_TRUE(server.writeServersIni(first.path(), dbFolder, 0, kLockTimeout));
    ASSERT_TRUE(server.writeServersIni(second.path(), dbFolder, 0, kLockTimeout));
    ServingKiosk a(first.path(), 1), b(second.path(), 2);
    int sales = 0, longestSale = 0, longestWait = 0, waited = 0;
    bool drawStopped = false;
    int call = 1;
    for (;; ++call) {
        a.send("sell " + QByteArray::number(call));
        const QByteArray at = a.next({"holding after call", "sale done"});
        ASSERT_FALSE(at.isEmpty()) << "call " << call << ": " << a.output.toStdString();
        if (at.startsWith("sale done")) { // the sale has fewer calls: every one was a stop
            EXPECT_EQ(ServingKiosk::figure(at, "saved"), 1) << at.toStdString();
            ++sales;
            break;
        }
        const std::string where = at.toStdString();
        drawStopped = drawStopped || at.contains("EXECUTE BLOCK");
        a.stop();
        b.send("sell");
        expectDelayedOnceAtMost(b, where);
        const QByteArray done = last;
        ++sales;
        longestSale = std::max(longestSale, ServingKiosk::figure(done, "sale-ms"));
        longestWait = std::max(longestWait, ServingKiosk::figure(done, "longest-wait-ms"));
        waited += ServingKiosk::figure(done, "waits") > 0;
        a.resume();
        a.send("");
        const QByteArray after = a.next({"sale done"});
        ASSERT_EQ(ServingKiosk::figure(after, "saved"), 1) << where << ": " << after.toStdString();
        ++sales;
        if (HasFatalFailure())
            return;
    }
    std::cout << "[ note ] stopped after each of " << call - 1 << " calls; the other kiosk waited for it in " << waited
              << " sales, longest wait " << longestWait << " ms, longest sale " << longestSale << " ms (lock time-out "
              << kLockTimeout << " s)\n";
    EXPECT_GT(call, 20) << "too few calls for an order and a sale";
    EXPECT_TRUE(drawStopped) << "never stopped inside the order-number draw";
    EXPECT_GT(waited, 0) << "the stopped kiosk never held a row the other needed";
    // The last due stock is taken by the next sale.
    b.send("sell");
    expectDelayedOnceAtMost(b, "after");
    ++sales;
    a.send("quit");
    b.send("quit");
    verifySales(sales, 0);
}

// The first kiosk's network goes away without a word to the server (its packets are dropped, as
// with a machine that lost power or its cable) inside its order-number draw and inside its sale
// with the stock rows lowered. With the store server's TCP settings of the package the server
// drops its connection, and frees its rows, within 30 s; meanwhile the second kiosk's sale is
// delayed once at most, and nothing of the cut kiosk's sale is half stored.
struct CutPoint
{
    const char *name;
    const char *hold; // where the kiosk stops before its network goes
    int paidUnsold;   // its open order stored and its card row committed before the cut
};

class CutOffKioskTest
    : public StalledKioskTest
    , public ::testing::WithParamInterface<CutPoint>
{
protected:
    void SetUp() override
    {
        QString why;
        if (!network.enter(&why))
            GTEST_SKIP() << "no network of the test's own: " << why.toStdString();
        ASSERT_TRUE(applyStoreServerSettings(&why)) << why.toStdString();
        StalledKioskTest::SetUp();
    }

    // The package's store-server.sysctl, written into this network's own settings.
    bool applyStoreServerSettings(QString *why)
    {
        QFile conf(sourceFile(QStringLiteral("machine/store-server.sysctl")));
        if (!conf.open(QIODevice::ReadOnly | QIODevice::Text)) {
            *why = conf.fileName() + QStringLiteral(": ") + conf.errorString();
            return false;
        }
        int applied = 0;
        for (const QString &raw : QString::fromUtf8(conf.readAll()).split(QLatin1Char('\n'))) {
            const QString line = raw.trimmed();
            if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
                continue;
            const QString key = line.section(QLatin1Char('='), 0, 0).trimmed();
            QFile setting(QStringLiteral("/proc/sys/") + QString(key).replace(QLatin1Char('.'), QLatin1Char('/')));
            if (!setting.open(QIODevice::WriteOnly)
                || setting.write(line.section(QLatin1Char('='), 1).trimmed().toLatin1() + '\n') <= 0) {
                *why = key + QStringLiteral(": ") + setting.errorString();
                return false;
            }
            ++applied;
        }
        return applied > 0;
    }

    // The local port of the connection of the kiosk process `pid`, as the server sees it.
    int kioskPort(qint64 pid)
    {
        int port = 0;
        {
            QSqlDatabase db = check();
            QSqlQuery q(db);
            q.prepare(QStringLiteral("SELECT MON$REMOTE_ADDRESS FROM MON$ATTACHMENTS WHERE MON$REMOTE_PID = ?"));
            q.addBindValue(pid);
            if (q.exec() && q.next())
                port = q.value(0).toString().section(QLatin1Char('/'), 1).toInt();
        }
        TestDatabase::closeConnection(QStringLiteral("check"));
        return port;
    }
    bool connected(qint64 pid)
    {
        bool found = false;
        {
            QSqlDatabase db = check();
            QSqlQuery q(db);
            q.prepare(QStringLiteral("SELECT 1 FROM MON$ATTACHMENTS WHERE MON$REMOTE_PID = ?"));
            q.addBindValue(pid);
            found = !q.exec() || q.next();
        }
        TestDatabase::closeConnection(QStringLiteral("check"));
        return found;
    }
    // Every packet to and from `port` on this network's loopback vanishes from now on: it is queued
    // behind a class of 8 bit/s whose budget is spent beforehand (a queue that drops would count as
    // the machine's own congestion, which TCP tries again without end).
    bool cut(int port, QString *why)
    {
        auto tc = [why](const QString &args) {
            QProcess p;
            p.setProcessChannelMode(QProcess::MergedChannels);
            p.start(QStringLiteral("tc"), args.split(QLatin1Char(' ')));
            if (p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
                return true;
            *why = QStringLiteral("tc ") + args + QStringLiteral(": ") + QString::fromLocal8Bit(p.readAll())
                   + p.errorString();
            return false;
        };
        const QString filter = QStringLiteral("filter add dev lo parent 1: protocol ip prio 1 u32 match ip %1 0xffff "
                                              "flowid 1:20");
        if (!tc(QStringLiteral("qdisc add dev lo root handle 1: htb default 10"))
            || !tc(QStringLiteral("class add dev lo parent 1: classid 1:10 htb rate 10gbit"))
            || !tc(QStringLiteral("class add dev lo parent 1: classid 1:20 htb rate 8bit"))
            || !tc(QStringLiteral("qdisc add dev lo parent 1:20 pfifo limit 100000"))
            || !tc(filter.arg(QStringLiteral("dport 9"))))
            return false;
        // The budget: one large datagram to the discard port.
        const int udp = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(9);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const QByteArray junk(1400, 'x');
        const bool sent = udp >= 0
                          && ::sendto(udp, junk.constData(), size_t(junk.size()), 0,
                                      reinterpret_cast<const sockaddr *>(&to), sizeof to)
                                 == junk.size();
        if (udp >= 0)
            ::close(udp);
        if (!sent) {
            *why = QStringLiteral("the datagram that spends the budget was not sent");
            return false;
        }
        QThread::msleep(200);
        return tc(filter.arg(QStringLiteral("dport %1").arg(port)))
               && tc(filter.arg(QStringLiteral("sport %1").arg(port)));
    }

    PrivateNetwork network;
};

TEST_P(CutOffKioskTest, ItsRowsAreFreeWithinThirtySecondsAndTheOtherKioskWaitsOnceAtMost)
{
    seed();
    const QString dbFolder = QFileInfo(tdb.path()).absolutePath();
    TestProgramFolder first(false), second(false);
    ASSERT_TRUE(server.writeServersIni(first.path(), dbFolder, 0, kLockTimeout));
    ASSERT_TRUE(server.writeServersIni(second.path(), dbFolder, 0, kLockTimeout));
    ServingKiosk a(first.path(), 1), b(second.path(), 2);
    // A sale of each first, so that both have drawn and stored before.
    for (ServingKiosk *k : {&a, &b}) {
        k->send("sell");
        ASSERT_EQ(ServingKiosk::figure(k->next({"sale done"}), "saved"), 1) << k->output.toStdString();
    }
    a.send(QByteArray("sell ") + GetParam().hold);
    const QByteArray at = a.next({"holding after call", "holding at", "sale done"});
    ASSERT_TRUE(at.startsWith("holding")) << a.output.toStdString();
    const qint64 pid = a.p.processId();
    const int port = kioskPort(pid);
    ASSERT_GT(port, 0);
    QString why;
    ASSERT_TRUE(cut(port, &why)) << why.toStdString();
    QElapsedTimer sinceCut;
    sinceCut.start();

    b.send("sell");
    expectDelayedOnceAtMost(b, at.toStdString());

    while (connected(pid) && sinceCut.elapsed() < 60000)
        QThread::msleep(250);
    const qint64 droppedMs = sinceCut.elapsed();
    std::cout << "[ note ] " << GetParam().name << ": the cut kiosk's connection was dropped " << droppedMs
              << " ms after the cut\n";
    EXPECT_LE(droppedMs, 30000) << "the server kept the cut kiosk's connection";
    a.p.kill();
    a.p.waitForFinished(10000);

    // The next sale takes any stock left due.
    b.send("sell");
    expectDelayedOnceAtMost(b, "after the cut");
    b.send("quit");
    ASSERT_TRUE(b.p.waitForFinished(int(kWaitLimit.count())));
    verifySales(4, 1, GetParam().paidUnsold); // the cut kiosk's order may have drawn its number
    // The cut kiosk's sale was undone whole; its open order, once stored, stays to be resumed.
    QSqlDatabase db = check();
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT COUNT(*) FROM HSALETOTAL WHERE POSNO = 1")).toInt(), 1);
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT COUNT(*) FROM HTABLE_SUB WHERE POSNO = 1")).toInt(),
              GetParam().paidUnsold);
}

INSTANTIATE_TEST_SUITE_P(Server, CutOffKioskTest,
                         ::testing::Values(CutPoint{"InsideItsOrderNumberDraw", "sql:EXECUTE BLOCK", 0},
                                           CutPoint{"InsideItsSaleWithTheStockLowered", "step:commit", 1}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
