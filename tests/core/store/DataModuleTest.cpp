#include "StoreTestSupport.h"

#include "core/store/DataModule.h"
#include "core/store/Database.h"

#include "support/WaitUntil.h"

#include <QDir>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTcpSocket>

namespace {

struct NameCase
{
    const char *address;
    const char *dbPath;   // nullptr: key missing
    const char *expected; // "~" stands for the program folder
};

TEST(StoreDatabaseName, Rule)
{
    TestProgramFolder folder;
    // clang-format off
    const NameCase cases[] = {
        {"127.0.0.1", nullptr, "~database/POS"},
        {"127.0.0.1", "C:\\BRIOLA\\DATABASE", "~database/POS"},
        {"127.0.0.1", "D:\\shop\\db", "~shop/db/POS"},
        {"127.0.0.1", "/srv/kiosk", "/srv/kiosk/POS"},
        {"127.0.0.1", "data", "~data/POS"},
        {"localhost", nullptr, "localhost:C:\\BRIOLA\\DATABASE\\POS"},
        {"127.0.0.01", "/srv/db", "127.0.0.01:/srv/db/POS"},
        {"10.0.0.5", "D:\\DB", "10.0.0.5:D:\\DB\\POS"},
    };
    // clang-format on
    for (const NameCase &c : cases) {
        QString ini = QStringLiteral("[POS]\r\nAddress=") + QString::fromLatin1(c.address) + QStringLiteral("\r\n");
        if (c.dbPath)
            ini += QStringLiteral("DBPATH=") + QString::fromLatin1(c.dbPath) + QStringLiteral("\r\n");
        folder.write(QStringLiteral("Servers.ini"), ini.toUtf8());
        QString expected = QString::fromLatin1(c.expected);
        expected.replace(QLatin1Char('~'), folder.path());
        EXPECT_EQ(StoreDatabase::databaseName(startConfig()), expected) << c.address;
    }
    QFile::remove(folder.file(QStringLiteral("Servers.ini")));
    const StoreDatabase::ServerConfig none = startConfig();
    EXPECT_EQ(StoreDatabase::databaseName(none), folder.path() + QStringLiteral("database/POS"));
    EXPECT_EQ(none.password, QStringLiteral("masterkey"));
}

TEST(DataModule, FirstStartCreatesTheLocalFileOnlyWhenItsFolderExists)
{
    TestProgramFolder folder;
    {
        TDM dm;
        EXPECT_FALSE(dm.OpenDB()); // no "database" folder: nothing is created
        EXPECT_FALSE(QFileInfo::exists(folder.file(QStringLiteral("database/POS"))));
    }
    QDir(folder.path()).mkpath(QStringLiteral("database"));
    folder.write(QStringLiteral("Servers.ini"), "[KIOSK]\r\nDBPassword=s3cret-pw\r\n");
    {
        TDM dm;
        ASSERT_TRUE(dm.OpenDB());
        QSqlQuery q(dm.DB);
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT COUNT(*) FROM HORDNO")) && q.next());
        EXPECT_EQ(q.value(0).toInt(), 0);
    }
    const QString log = folder.todaysLog();
    EXPECT_TRUE(
        log.contains(QStringLiteral("store database created: ") + folder.path() + QStringLiteral("database/POS")));
    EXPECT_FALSE(log.contains(QStringLiteral("s3cret-pw")));
}

TEST(DataModule, NeverCreatesAgainstAServer)
{
    TestProgramFolder folder;
    QDir(folder.path()).mkpath(QStringLiteral("database"));
    folder.write(QStringLiteral("Servers.ini"), "[POS]\r\nAddress=127.0.0.2\r\nDBPATH=/nonexistent/\r\n");
    TDM dm;
    QString error;
    EXPECT_FALSE(dm.OpenDB(&error)); // nothing listens on 127.0.0.2 in the tests
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(QDir(folder.file(QStringLiteral("database"))).isEmpty());
    EXPECT_EQ(dm.DB.databaseName(), QStringLiteral("127.0.0.2:/nonexistent/POS"));
}

TEST(DataModule, ReconnectsAndLogsAFailedAttemptOncePerOutage)
{
    TestProgramFolder folder;
    QDir(folder.path()).mkpath(QStringLiteral("database"));
    // Its own local store: a key Servers.ini leaves out keeps the value read before, which an
    // earlier test in this process may have pointed at a server.
    folder.write(QStringLiteral("Servers.ini"), "[POS]\r\nAddress=127.0.0.1\r\nDBPATH=database\r\n");
    TDM dm;
    ASSERT_TRUE(dm.OpenDB());
    const QString file = folder.file(QStringLiteral("database/POS"));
    dm.DB.close();
    QFile::rename(file, file + QStringLiteral(".away")); // the database is gone for a while
    dm.DBAfterDisconnect();
    EXPECT_TRUE(dm.tDB.isActive());
    EXPECT_EQ(dm.tDB.interval(), TDM::kReconnectMs);
    dm.tDBTimer();
    dm.tDBTimer();
    dm.tDBTimer();
    EXPECT_EQ(folder.todaysLog().count(QStringLiteral("DB reconnect failed")), 1);
    EXPECT_TRUE(dm.tDB.isActive());
    QFile::rename(file + QStringLiteral(".away"), file);
    dm.tDBTimer();
    EXPECT_TRUE(dm.DB.isOpen());
    EXPECT_FALSE(dm.tDB.isActive());
    // Closing: no more reconnection.
    dm.DataModuleDestroy();
    dm.DBAfterDisconnect();
    EXPECT_FALSE(dm.tDB.isActive());
}

// A server that takes the connection and never says a word (a server machine half up): the
// tries of the reconnection run beside the screen, whose thread goes on; one without an answer
// past its bound counts as failed (logged once) and another starts beside it, three at most; the
// minute away still calls staff; once the stalled tries end, the tries go on.
TEST(DataModule, ATryTheServerNeverAnswersHoldsNeitherTheScreenNorTheNextTries)
{
    TestProgramFolder folder;
    Clock::setTestNow(QDateTime(QDate(2026, 3, 2), QTime(10, 0)));
    auto realTime = qScopeGuard([] { Clock::setTestNow({}); });
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    QList<QTcpSocket *> taken;
    QObject::connect(&silent, &QTcpServer::newConnection, [&] {
        while (QTcpSocket *s = silent.nextPendingConnection())
            taken << s;
    });
    TDM dm;
    dm.DB = StoreDatabase::addConnection(QString::fromLatin1(TDM::kConnectionName),
                                         QStringLiteral("127.0.0.1/%1:/srv/kiosk/POS").arg(silent.serverPort()),
                                         QStringLiteral("secret"));
    QSignalSpy awayLong(&dm, &TDM::storeAwayLong);
    dm.DBAfterDisconnect();
    ASSERT_TRUE(dm.tDB.isActive());
    dm.tDB.stop(); // the test ticks itself
    const auto tick = [&](qint64 ms) {
        Clock::advanceTestNow(ms);
        dm.reconnectTick();
    };
    const auto tries = [&] { return int(taken.size()); };

    tick(0);
    ASSERT_TRUE(waitUntil([&] { return tries() == 1; }));
    tick(1000); // within the bound: the try stands alone
    tick(4000); // past it: another beside it
    ASSERT_TRUE(waitUntil([&] { return tries() == 2; }));
    tick(5000);
    ASSERT_TRUE(waitUntil([&] { return tries() == 3; }));
    tick(5000);
    tick(5000);
    EXPECT_FALSE(waitUntil([&] { return tries() > 3; }, std::chrono::milliseconds(700)));
    EXPECT_FALSE(dm.storeAnswers());
    EXPECT_EQ(folder.todaysLog().count(QStringLiteral("DB reconnect failed")), 1);
    EXPECT_TRUE(folder.todaysLog().contains(QStringLiteral("no answer from the server within 5000 ms")));
    EXPECT_EQ(awayLong.count(), 0);
    tick(40000); // a minute away
    EXPECT_EQ(awayLong.count(), 1);

    // the stalled tries end with the server's sockets; the next tick tries again
    for (QTcpSocket *s : taken)
        s->abort();
    qDeleteAll(taken);
    taken.clear();
    EXPECT_TRUE(waitUntil([&] {
        tick(1000);
        return tries() > 0;
    }));
    EXPECT_EQ(folder.todaysLog().count(QStringLiteral("DB reconnect failed")), 1);
    EXPECT_EQ(awayLong.count(), 1);
    // every try's thread has its answer before the test ends: a thread still inside the client
    // library while the program exits crashes it
    EXPECT_TRUE(waitUntil([&] {
        for (QTcpSocket *s : taken)
            s->abort();
        return dm.triesUnderWay() == 0;
    }));
    qDeleteAll(taken);
}

} // namespace
