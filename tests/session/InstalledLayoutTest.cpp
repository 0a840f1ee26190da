// The installed layout: the program folder the package makes with make-store, the kiosk
// started from it, the store's own database server, and the unit files.
#include "InstalledLayout.h"

#include "core/settings/IniFile.h"
#include "core/store/Database.h"
#include "support/TestPaths.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <algorithm>

#include <signal.h>

namespace {

quint16 unusedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// isql-fb on an embedded file with a lock folder of its own; what it printed.
QString isqlEmbedded(const QString &database, const QString &lockFolder, const QString &sql)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FIREBIRD_LOCK"), lockFolder);
    QProcess isql;
    isql.setProcessEnvironment(env);
    isql.setProcessChannelMode(QProcess::MergedChannels);
    isql.start(QStringLiteral("isql-fb"),
               {QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("SYSDBA"), database});
    if (!isql.waitForStarted(int(kWaitLimit.count())))
        return QStringLiteral("isql-fb did not start");
    isql.write(("SET HEADING OFF; " + sql + "; QUIT;\n").toUtf8());
    isql.closeWriteChannel();
    isql.waitForFinished(60000);
    return QString::fromUtf8(isql.readAll()).trimmed();
}

bool answersOn(const QString &address, quint16 port)
{
    QTcpSocket s;
    s.connectToHost(QHostAddress(address), port);
    return s.waitForConnected(1000);
}

class InstalledLayoutTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(layout.install(&error)) << error.toStdString();
        ASSERT_TRUE(work.isValid());
        store = work.filePath(QStringLiteral("store"));
    }
    int makeStore(const QString &folder)
    {
        QByteArray out;
        const int rc = runToEnd(layout.path(QStringLiteral("/usr/lib/kiosk/make-store")), {folder},
                                QProcessEnvironment::systemEnvironment(), 300000, &out);
        lastOutput = QString::fromLocal8Bit(out);
        return rc;
    }
    // The installed /usr/bin/kiosk on `folder`, ended by its own timer; `hooks` are further
    // NAME=value settings of its environment (touches, a cash machine's port, a lock folder).
    int runKiosk(const QString &folder, const QString &screenshot, const QStringList &hooks = {},
                 int exitAfterMs = 3000)
    {
        return runToEnd(layout.path(QStringLiteral("/usr/bin/kiosk")), {},
                        kioskEnvironment(folder, screenshot, hooks, exitAfterMs), 90000);
    }
    QProcessEnvironment kioskEnvironment(const QString &folder, const QString &screenshot, const QStringList &hooks,
                                         int exitAfterMs)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("KIOSK_TEST_MSGBOX"), QStringLiteral("OK"));
        env.insert(QStringLiteral("KIOSK_PG_PATH"), folder);
        env.insert(QStringLiteral("KIOSK_RUNTIME_DIR"), work.path());
        env.insert(QStringLiteral("KIOSK_EXIT_AFTER_MS"), QString::number(exitAfterMs));
        env.insert(QStringLiteral("KIOSK_SCREENSHOT"), screenshot);
        for (const char *port : {"KIOSK_CASH_PORT", "KIOSK_NOTICE_PORT", "KIOSK_KITPRN_PORT"})
            env.insert(QString::fromLatin1(port), QString::number(unusedPort()));
        for (const QString &hook : hooks)
            env.insert(hook.section(QLatin1Char('='), 0, 0), hook.section(QLatin1Char('='), 1));
        return env;
    }
    // The store server as kiosk-store-server.service runs it, with a run-time folder and a port
    // of the test's own in place of /run and 3050. Empty when the Firebird server is missing.
    QString storeServerCommand()
    {
        UnitFile unit;
        if (!unit.read(layout.path(QStringLiteral("/usr/lib/systemd/system/kiosk-store-server.service"))))
            return {};
        if (!QFileInfo(unit.value(QStringLiteral("ConditionFileIsExecutable"))).isExecutable())
            return {};
        const QStringList command = unit.words(QStringLiteral("ExecStart"));
        return command.size() == 4 ? layout.resolve(command[0]) : QString();
    }
    void startStoreServer(QProcess &server, const QString &folder, quint16 port)
    {
        const QString run = work.filePath(QStringLiteral("run%1").arg(port));
        QDir().mkpath(run);
        server.setProcessChannelMode(QProcess::MergedChannels);
        server.start(storeServerCommand(), {run, folder, QString::number(port)});
        server.waitForStarted(10000);
    }
    // The unit's ExecStartPost for the server startStoreServer started, run to its end (the
    // unit counts as started then); its exit code.
    int runStartPost(const QString &folder, quint16 port)
    {
        UnitFile unit;
        if (!unit.read(layout.path(QStringLiteral("/usr/lib/systemd/system/kiosk-store-server.service"))))
            return -1;
        QStringList command = unit.words(QStringLiteral("ExecStartPost"));
        if (command.size() != 5 || command.mid(2) != unit.words(QStringLiteral("ExecStart")).mid(1))
            return -1; // the same folders and port as the server's
        const QString run = work.filePath(QStringLiteral("run%1").arg(port));
        QByteArray out;
        const int rc = runToEnd(layout.resolve(command[0]), {command[1], run, folder, QString::number(port)},
                                QProcessEnvironment::systemEnvironment(), 180000, &out);
        lastOutput = QString::fromLocal8Bit(out);
        return rc;
    }
    // SIGTERM, and SIGKILL when that does not end it in time.
    static void stopServer(QProcess &server)
    {
        server.terminate();
        if (!server.waitForFinished(15000)) {
            server.kill();
            server.waitForFinished(5000);
        }
    }
    // True once the server listens on `address` (the user list is made first), false when it ended.
    bool waitListening(QProcess &server, const QString &address, quint16 port)
    {
        return waitUntil([&] { return answersOn(address, port) || server.state() != QProcess::Running; },
                         std::chrono::minutes(2))
               && server.state() == QProcess::Running;
    }
    void setKiosk(const QString &folder, const QString &key, const QString &value)
    {
        IniFile servers(folder + QStringLiteral("/Servers.ini"));
        servers.writeString(QStringLiteral("KIOSK"), key, value);
        ASSERT_TRUE(servers.save());
    }

    // A kiosk of the example store that sells with a cash machine and no card network (what
    // the sale of sell() touches).
    void makeSeller(const QString &folder)
    {
        setKiosk(folder, QStringLiteral("CashReplyWaitMs"), QStringLiteral("5000"));
        IniFile kiosk(folder + QStringLiteral("/KIOSK.ini"));
        for (const auto &[key, value] :
             {std::pair{"CASH_MACHINE_TYPE", "1"}, {"TAKEOUT_OPTION", "1"}, {"dspCashR", "1"}, {"useVORLA", "0"}})
            kiosk.writeString(QStringLiteral("기타설정"), QString::fromLatin1(key), QString::fromLatin1(value));
        ASSERT_TRUE(kiosk.save());
        IniFile morvent(folder + QStringLiteral("/Morvent.ini"));
        morvent.writeString(QStringLiteral("Morvent"), QStringLiteral("VanGB"), QStringLiteral("3"));
        morvent.writeString(QStringLiteral("Morvent"), QStringLiteral("GMZNO"), QString());
        ASSERT_TRUE(morvent.save());
    }
    // The cash machine's stand-in, scripted for one 9,000-won order paid with a 10,000-won note;
    // its port, 0 when it did not start.
    quint16 startCashMachine(QProcess &cash)
    {
        const QString script = work.filePath(QStringLiteral("cash.txt"));
        QFile f(script);
        if (!f.open(QIODevice::WriteOnly))
            return 0;
        f.write("$01\t$01,1,0,\\r\\n\n$02\t$02,9,0,0,0,0,0,0,0,1,\\r\\n\n$04\t$04,8,0,1000,1000,0,0,1,\\r\\n\n"
                "$05\t$05,1,0,\\r\\n\n");
        f.close();
        const quint16 port = unusedPort();
        cash.setProcessChannelMode(QProcess::MergedChannels);
        cash.start(kioskBinaryDir() + QStringLiteral("/bin/localserver"),
                   {QStringLiteral("--port"), QString::number(port), QStringLiteral("--script"), script});
        if (!cash.waitForStarted(int(kWaitLimit.count()))
            || !waitUntil([&] { return cash.readAll().contains("listening"); }))
            return 0;
        return port;
    }
    // One sale on the kiosk of `folder`: a 9,000-won item, paid in cash; the kiosk ends by its
    // timer. The log of that start.
    QString sell(const QString &folder, quint16 cashPort)
    {
        const qsizetype before = kioskLog(folder).size();
        EXPECT_EQ(runKiosk(folder, work.filePath(QStringLiteral("sold.png")),
                           {QStringLiteral("KIOSK_TEST_TOUCHES=1500:hint:F_MENU#1;500:imPAYMENT;1200:Image2"),
                            QStringLiteral("KIOSK_CASH_PORT=%1").arg(cashPort)},
                           15000),
                  0)
            << kioskLog(folder).mid(before).right(2000).toStdString();
        return kioskLog(folder).mid(before);
    }
    static bool soldOnce(const QString &log)
    {
        return log.indexOf(QStringLiteral("FormClear-END"), log.indexOf(QStringLiteral("saleSave"))) > 0;
    }

    InstalledLayout layout;
    QTemporaryDir work;
    QString store;
    QString lastOutput;
};

TEST_F(InstalledLayoutTest, MakeStoreMakesAProgramFolderTheKioskRunsOnAndAnUpdateKeepsTheStoresFiles)
{
    ASSERT_EQ(makeStore(store), 0) << lastOutput.toStdString();
    const QDir folder(store);
    EXPECT_EQ(QFileInfo(folder.filePath(QStringLiteral("Morvent.ini"))).permissions() & 0x0077, 0)
        << "Morvent.ini is readable by others";
    EXPECT_TRUE(QFileInfo(folder.filePath(QStringLiteral("database/POS"))).size() > 0);
    EXPECT_TRUE(QFileInfo::exists(folder.filePath(QStringLiteral("store/schema.sql"))));
    EXPECT_EQ(QFileInfo(folder.filePath(QStringLiteral("libtavrinlink.so"))).canonicalFilePath(),
              QFileInfo(layout.path(QStringLiteral("/usr/lib/kiosk/libtavrinlink.so"))).canonicalFilePath());
    EXPECT_FALSE(QDir(folder.filePath(QStringLiteral("image"))).entryList(QDir::Files).isEmpty())
        << "the example store has no pictures";
    // the exit dialog's commands of the kiosk session
    const IniFile servers(folder.filePath(QStringLiteral("Servers.ini")));
    EXPECT_EQ(servers.readString(QStringLiteral("KIOSK"), QStringLiteral("LogoffCommand")),
              QStringLiteral("systemctl --no-block restart kiosk.service"));
    EXPECT_EQ(servers.readString(QStringLiteral("KIOSK"), QStringLiteral("PoweroffCommand")),
              QStringLiteral("systemctl poweroff"));
    EXPECT_EQ(servers.readString(QStringLiteral("KIOSK"), QStringLiteral("RestartCommand")),
              QStringLiteral("systemctl reboot"));

    // The store's own database password, readable by the kiosk's user alone; no staff account.
    EXPECT_EQ(QFileInfo(folder.filePath(QStringLiteral("Servers.ini"))).permissions() & 0x0077, 0)
        << "Servers.ini is readable by others";
    const QString password = servers.readString(QStringLiteral("KIOSK"), QStringLiteral("DBPassword"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-Za-z0-9]{24}$")).match(password).hasMatch())
        << password.toStdString();
    const QString database = folder.filePath(QStringLiteral("database/POS"));
    const QString lock = work.filePath(QStringLiteral("isql-lock"));
    EXPECT_EQ(isqlEmbedded(database, lock, QStringLiteral("SELECT COUNT(*) FROM HSTAFF")), QStringLiteral("0"));
    EXPECT_NE(isqlEmbedded(database, lock, QStringLiteral("SELECT COUNT(*) FROM HSTOCK")), QStringLiteral("0"));
    QStringList leftOver = folder.entryList({QStringLiteral(".new.*")}, QDir::AllEntries | QDir::Hidden);
    leftOver += QDir(folder.filePath(QStringLiteral("database")))
                    .entryList({QStringLiteral(".new.*")}, QDir::AllEntries | QDir::Hidden);
    EXPECT_TRUE(leftOver.isEmpty()) << leftOver.join(QLatin1Char(' ')).toStdString();
    // A second store gets a password of its own.
    const QString second = work.filePath(QStringLiteral("second"));
    ASSERT_EQ(makeStore(second), 0) << lastOutput.toStdString();
    EXPECT_NE(IniFile(second + QStringLiteral("/Servers.ini"))
                  .readString(QStringLiteral("KIOSK"), QStringLiteral("DBPassword")),
              password);

    // The first manager entry (the two corners) asks for the new manager before anything else.
    const QString shot = work.filePath(QStringLiteral("first.png"));
    const QString entry = work.filePath(QStringLiteral("first-manager.png"));
    EXPECT_EQ(runKiosk(store, shot,
                       // the example's take-out question first, then the two corners
                       {QStringLiteral("KIOSK_TEST_TOUCHES=2500:Image3;500:Image4;300:Image3;800:lbExplain;300:shot:")
                        + entry},
                       7000),
              0)
        << kioskLog(store).right(2000).toStdString();
    EXPECT_TRUE(kioskLog(store).contains(QStringLiteral("main window shown")));
    EXPECT_TRUE(QFileInfo(shot).size() > 0);
    EXPECT_TRUE(kioskLog(store).contains(QStringLiteral("no staff account yet: the first manager is asked for")))
        << kioskLog(store).right(2000).toStdString();
    EXPECT_TRUE(kioskLog(store).contains(QStringLiteral("shot %1 saved").arg(entry)));
    EXPECT_FALSE(kioskLog(store).contains(QStringLiteral("LOGIN: ") + QStringLiteral("1 logged in")));

    // A manager of the store's own, as the screen stores it.
    EXPECT_EQ(
        isqlEmbedded(
            database, lock,
            QStringLiteral("INSERT INTO HSTAFF (USERID, USERNAME, PASS, SIGUB) VALUES ('55', '관리자', '$y$x', 'M'); "
                           "COMMIT; SELECT COUNT(*) FROM HSTAFF")),
        QStringLiteral("1"));

    // An update runs make-store again: the store's own settings stay, a missing file comes back,
    // the database is not made again.
    IniFile morvent(folder.filePath(QStringLiteral("Morvent.ini")));
    morvent.writeString(QStringLiteral("Morvent"), QStringLiteral("GMZNM"), QStringLiteral("우리 가게"));
    ASSERT_TRUE(morvent.save());
    ASSERT_TRUE(QFile::remove(folder.filePath(QStringLiteral("KIOSK.ini"))));
    const QDateTime databaseTime = QFileInfo(folder.filePath(QStringLiteral("database/POS"))).lastModified();
    ASSERT_EQ(makeStore(store), 0) << lastOutput.toStdString();
    EXPECT_EQ(IniFile(folder.filePath(QStringLiteral("Morvent.ini")))
                  .readString(QStringLiteral("Morvent"), QStringLiteral("GMZNM")),
              QStringLiteral("우리 가게"));
    EXPECT_TRUE(QFileInfo::exists(folder.filePath(QStringLiteral("KIOSK.ini"))));
    EXPECT_EQ(QFileInfo(folder.filePath(QStringLiteral("database/POS"))).lastModified(), databaseTime);
    // the store's password and its staff stay
    EXPECT_EQ(IniFile(folder.filePath(QStringLiteral("Servers.ini")))
                  .readString(QStringLiteral("KIOSK"), QStringLiteral("DBPassword")),
              password);
    EXPECT_EQ(isqlEmbedded(database, lock, QStringLiteral("SELECT USERID FROM HSTAFF")), QStringLiteral("55"));
}

// The store server of kiosk-store-server.service, as its unit runs it, serves the store
// database to a kiosk whose Servers.ini points at it, with the store's own password: the kiosk
// sells through it (a 9,000-won order paid with a 10,000-won note).
TEST_F(InstalledLayoutTest, AnotherKioskSellsThroughTheStoreServer)
{
    if (storeServerCommand().isEmpty())
        GTEST_SKIP() << "Firebird server not installed";
    ASSERT_EQ(makeStore(store), 0) << lastOutput.toStdString();
    setKiosk(store, QStringLiteral("DBPassword"), QStringLiteral("it's ours"));
    const quint16 port = unusedPort();
    QProcess server;
    startStoreServer(server, store, port);
    ASSERT_TRUE(waitListening(server, QStringLiteral("127.0.0.1"), port)) << server.readAll().toStdString();

    // Another kiosk: its own settings, no database of its own, a cash machine.
    const QString other = work.filePath(QStringLiteral("other"));
    ASSERT_TRUE(QDir().mkpath(other + QStringLiteral("/log")));
    for (const QString &name :
         {QStringLiteral("Morvent.ini"), QStringLiteral("KIOSK.ini"), QStringLiteral("KOREAN.ini"),
          QStringLiteral("ENGLISH.ini"), QStringLiteral("Servers.ini")})
        ASSERT_TRUE(QFile::copy(store + QLatin1Char('/') + name, other + QLatin1Char('/') + name));
    IniFile otherServers(other + QStringLiteral("/Servers.ini"));
    otherServers.writeString(QStringLiteral("POS"), QStringLiteral("Address"),
                             QStringLiteral("127.0.0.1/%1").arg(port));
    otherServers.writeString(QStringLiteral("POS"), QStringLiteral("DBPATH"), store + QStringLiteral("/database/"));
    ASSERT_TRUE(otherServers.save());
    makeSeller(other);
    QProcess cash;
    const quint16 cashPort = startCashMachine(cash);
    ASSERT_NE(cashPort, 0);

    const QString log = sell(other, cashPort);
    EXPECT_TRUE(log.contains(QStringLiteral("main window shown")));
    EXPECT_TRUE(soldOnce(log)) << log.right(3000).toStdString();
    EXPECT_FALSE(QFileInfo::exists(other + QStringLiteral("/database/POS")));
    EXPECT_FALSE(log.contains(QStringLiteral("well-known password")));

    // the sale is in the store's database, read through the server
    {
        QSqlDatabase db = StoreDatabase::addConnection(
            QStringLiteral("check"), QStringLiteral("127.0.0.1/%1:%2/database/POS").arg(port).arg(store),
            QStringLiteral("it's ours"));
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT COUNT(*), SUM(TOTALAMT) FROM HSALETOTAL")) && q.next())
            << q.lastError().text().toStdString();
        EXPECT_EQ(q.value(0).toInt(), 1);
        EXPECT_EQ(q.value(1).toInt(), 9000);
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
    cash.kill();
    cash.waitForFinished(5000);
    stopServer(server);
}

namespace {
// One step of the README's store-server steps: a command, with the lines it writes when it is
// the editor ("[SECTION]" then "KEY=value", as the README gives them).
struct ReadmeStep
{
    QString command;
    QStringList lines;
    bool lastInBlock = false; // nothing pasted with its code block comes after it
};

// The commands of the README's "Several kiosks on one store database", in the README's order,
// one list for each machine (the server machine's steps, then every other kiosk's; a machine's
// steps end with its kiosk's start); a comment after a command is dropped.
QList<QList<ReadmeStep>> readmeStoreServerSteps()
{
    QFile f(kioskSourceDir() + QStringLiteral("/README.md"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    QList<QList<ReadmeStep>> blocks;
    bool inSection = false;
    bool inBlock = false;
    for (const QString &line : lines) {
        if (line.startsWith(QLatin1Char('#'))) {
            inSection = line == QStringLiteral("### Several kiosks on one store database");
            continue;
        }
        if (!inSection)
            continue;
        if (!line.startsWith(QStringLiteral("    "))) {
            inBlock = false;
            continue;
        }
        if (!inBlock) {
            blocks.append(QList<ReadmeStep>());
            inBlock = true;
        }
        if (line.startsWith(QStringLiteral("        ")) && !blocks.last().isEmpty()) {
            blocks.last().last().lines << line.trimmed();
            continue;
        }
        QString command = line.trimmed();
        const qsizetype comment = command.indexOf(QStringLiteral("  #"));
        if (comment > 0)
            command = command.left(comment).trimmed();
        blocks.last().append({command, {}});
    }
    QList<QList<ReadmeStep>> machines{{}};
    for (auto block : blocks) {
        if (block.isEmpty() || !std::any_of(block.begin(), block.end(), [](const ReadmeStep &st) {
                return st.command.startsWith(QStringLiteral("systemctl"))
                       || st.command.startsWith(QStringLiteral("runuser"));
            }))
            continue; // not commands (the firewall's table)
        block.last().lastInBlock = true;
        machines.last() << block;
        if (std::any_of(block.begin(), block.end(), [](const ReadmeStep &st) {
                return st.command == QStringLiteral("systemctl start kiosk")
                       || st.command == QStringLiteral("systemctl restart kiosk");
            }))
            machines.append(QList<ReadmeStep>());
    }
    if (machines.last().isEmpty())
        machines.removeLast();
    return machines;
}
} // namespace

// The README's store-server steps, run in its order on a fresh install: the server machine's
// kiosk is running embedded (as kiosk.service after the install); once the server is enabled it
// serves the store at once, and in the end that kiosk and another sell through it.
TEST_F(InstalledLayoutTest, TheReadmesStoreServerStepsInTheirOrderEndWithTwoKiosksSelling)
{
    if (storeServerCommand().isEmpty())
        GTEST_SKIP() << "Firebird server not installed";
    const QList<QList<ReadmeStep>> blocks = readmeStoreServerSteps();
    ASSERT_EQ(blocks.size(), 2) << "the server machine's steps, then every other kiosk's";

    ASSERT_EQ(makeStore(store), 0) << lastOutput.toStdString();
    makeSeller(store);
    const QString other = work.filePath(QStringLiteral("other"));
    ASSERT_TRUE(QDir().mkpath(other + QStringLiteral("/log")));
    for (const QString &name :
         {QStringLiteral("Morvent.ini"), QStringLiteral("KIOSK.ini"), QStringLiteral("KOREAN.ini"),
          QStringLiteral("ENGLISH.ini"), QStringLiteral("Servers.ini")})
        ASSERT_TRUE(QFile::copy(store + QLatin1Char('/') + name, other + QLatin1Char('/') + name));
    setKiosk(other, QStringLiteral("DBPassword"), QStringLiteral("that kiosk's own store"));
    QProcess cash;
    const quint16 cashPort = startCashMachine(cash);
    ASSERT_NE(cashPort, 0);

    // The server machine's kiosk, running on its own file.
    QProcess running;
    running.setProcessEnvironment(kioskEnvironment(store, work.filePath(QStringLiteral("running.png")),
                                                   {QStringLiteral("KIOSK_CASH_PORT=%1").arg(cashPort)}, 600000));
    running.setProcessChannelMode(QProcess::MergedChannels);
    running.start(layout.path(QStringLiteral("/usr/bin/kiosk")), {});
    ASSERT_TRUE(running.waitForStarted(10000));
    ASSERT_TRUE(waitUntil([&] { return kioskLog(store).contains(QStringLiteral("main window shown")); },
                          std::chrono::minutes(2)))
        << kioskLog(store).right(2000).toStdString();

    const quint16 port = unusedPort();
    QProcess server;
    QString password;
    int sales = 0;
    // What each step of the README does, on the machine of `folder`.
    auto run = [&](const ReadmeStep &step, const QString &folder) {
        SCOPED_TRACE(step.command.toStdString());
        const QString &c = step.command;
        const QStringList words = c.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.contains(QStringLiteral("apt-get")) && words.contains(QStringLiteral("firebird3.0-server"))) {
            // pasted with its block, apt's question, or the package's own for its SYSDBA password,
            // would take the commands after it for its answer; and apt reading the terminal takes
            // in what is typed while dpkg runs, even when nothing asks
            EXPECT_TRUE(step.lastInBlock
                        || (words.contains(QStringLiteral("DEBIAN_FRONTEND=noninteractive"))
                            && (words.contains(QStringLiteral("-y")) || words.contains(QStringLiteral("--yes")))
                            && QString(c).remove(QLatin1Char(' ')).contains(QStringLiteral("</dev/null"))))
                << "apt asks or reads the terminal, and a command follows it in its block";
            return; // the server is installed; the test's has a port of its own
        }
        if (c == QStringLiteral("systemctl disable --now firebird3.0"))
            return;
        if (c == QStringLiteral("runuser -u kiosk -- editor /var/lib/kiosk/Servers.ini")) {
            // pasted with its block, a command after it would be typed into the editor
            EXPECT_TRUE(step.lastInBlock) << "a command follows the editor in its block";
            IniFile servers(folder + QStringLiteral("/Servers.ini"));
            QString section;
            for (const QString &line : step.lines) {
                if (line.startsWith(QLatin1Char('['))) {
                    section = line.mid(1, line.size() - 2);
                    continue;
                }
                const QString key = line.section(QLatin1Char('='), 0, 0);
                const QString shown = line.section(QLatin1Char('='), 1);
                QString value;
                if (key == QStringLiteral("StoreServerAddress"))
                    value = QStringLiteral("127.0.0.1");
                else if (key == QStringLiteral("Address"))
                    value = QStringLiteral("127.0.0.1/%1").arg(port);
                else if (key == QStringLiteral("DBPATH"))
                    value = QString(shown).replace(QStringLiteral("/var/lib/kiosk"), store);
                else if (key == QStringLiteral("DBPassword") && !password.isEmpty())
                    value = password;
                else
                    ADD_FAILURE() << "a setting the test does not know: " << line.toStdString();
                servers.writeString(section, key, value);
            }
            ASSERT_TRUE(servers.save());
            return;
        }
        if (c == QStringLiteral("runuser -u kiosk -- editor /var/lib/kiosk/Morvent.ini")) {
            EXPECT_TRUE(step.lastInBlock) << "a command follows the editor in its block";
            IniFile morvent(folder + QStringLiteral("/Morvent.ini"));
            QString section;
            QString posNo;
            for (const QString &line : step.lines) {
                if (line.startsWith(QLatin1Char('['))) {
                    section = line.mid(1, line.size() - 2);
                    continue;
                }
                const QString key = line.section(QLatin1Char('='), 0, 0);
                QString value = line.section(QLatin1Char('='), 1);
                if (key == QStringLiteral("PosNo"))
                    value = posNo = QStringLiteral("2");
                else if (key != QStringLiteral("optCloseSale"))
                    ADD_FAILURE() << "a setting the test does not know: " << line.toStdString();
                morvent.writeString(section, key, value);
            }
            ASSERT_TRUE(morvent.save());
            ASSERT_FALSE(posNo.isEmpty()) << "the other kiosk keeps the server machine's POS number";
            // The README then has staff open this kiosk's own day on it (manager mode); the
            // day-opening screen has tests of its own, so here the day is opened in the store.
            QSqlDatabase db = StoreDatabase::addConnection(
                QStringLiteral("readme-day"), QStringLiteral("127.0.0.1/%1:%2/database/POS").arg(port).arg(store),
                IniFile(store + QStringLiteral("/Servers.ini"))
                    .readString(QStringLiteral("KIOSK"), QStringLiteral("DBPassword")));
            ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
            {
                QSqlQuery q(db);
                q.prepare(QStringLiteral("INSERT INTO TIMEORIGIN (POSNO, GMZ, OPENDAY) VALUES (:P, '1', :D)"));
                q.bindValue(QStringLiteral(":P"), posNo.toInt());
                q.bindValue(QStringLiteral(":D"), QDate::currentDate().toString(QStringLiteral("yyyyMMdd")));
                EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
            }
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(QStringLiteral("readme-day"));
            return;
        }
        if (c == QStringLiteral("runuser -u kiosk -- grep DBPassword /var/lib/kiosk/Servers.ini")) {
            password = IniFile(folder + QStringLiteral("/Servers.ini"))
                           .readString(QStringLiteral("KIOSK"), QStringLiteral("DBPassword"));
            return;
        }
        if (c == QStringLiteral("systemctl stop kiosk")) {
            ASSERT_EQ(folder, store) << "only the server machine's kiosk runs before its step";
            running.terminate();
            ASSERT_TRUE(running.waitForFinished(60000));
            EXPECT_EQ(running.exitCode(), 0) << running.readAll().toStdString();
            return;
        }
        if (c == QStringLiteral("systemctl enable --now kiosk-store-server")) {
            // systemctl returns once the unit is started: its server runs and its start's last
            // command has ended
            startStoreServer(server, store, port);
            EXPECT_EQ(runStartPost(store, port), 0);
            ASSERT_EQ(server.state(), QProcess::Running) << server.readAll().toStdString();
            // it serves the store from then on, with no wait of anyone's
            QSqlDatabase db = StoreDatabase::addConnection(
                QStringLiteral("readme"), QStringLiteral("127.0.0.1/%1:%2/database/POS").arg(port).arg(store),
                IniFile(store + QStringLiteral("/Servers.ini"))
                    .readString(QStringLiteral("KIOSK"), QStringLiteral("DBPassword")));
            const bool opened = db.open();
            EXPECT_TRUE(opened) << "the server does not serve the store: " << db.lastError().text().toStdString();
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(QStringLiteral("readme"));
            return;
        }
        if (c == QStringLiteral("systemctl start kiosk") || c == QStringLiteral("systemctl restart kiosk")) {
            ASSERT_NE(running.state(), QProcess::Running) << "the kiosk still runs on its own file";
            const QString log = sell(folder, cashPort);
            EXPECT_TRUE(soldOnce(log)) << log.right(3000).toStdString();
            EXPECT_FALSE(log.contains(QStringLiteral("DB open failed"))) << log.right(3000).toStdString();
            sales += soldOnce(log) ? 1 : 0;
            return;
        }
        ADD_FAILURE() << "a step the test does not know: " << c.toStdString();
    };
    for (const ReadmeStep &step : blocks[0])
        run(step, store);
    for (const ReadmeStep &step : blocks[1])
        run(step, other);
    EXPECT_EQ(sales, 2);

    // Both sales are in the store's database, read through the server.
    if (running.state() == QProcess::Running) {
        running.kill();
        running.waitForFinished(10000);
    }
    {
        QSqlDatabase db = StoreDatabase::addConnection(
            QStringLiteral("check"), QStringLiteral("127.0.0.1/%1:%2/database/POS").arg(port).arg(store), password);
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT COUNT(*), SUM(TOTALAMT) FROM HSALETOTAL")) && q.next())
            << q.lastError().text().toStdString();
        EXPECT_EQ(q.value(0).toInt(), 2);
        EXPECT_EQ(q.value(1).toInt(), 18000);
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
    EXPECT_FALSE(QFileInfo::exists(other + QStringLiteral("/database/POS")));
    cash.kill();
    cash.waitForFinished(5000);
    stopServer(server);
}

// The store server's unit is started only once its server accepts connections: its last start
// command waits for that (and gives up, failing the start, when nothing comes); the kiosk's unit
// starts after it where both are enabled, and never starts it where it is not.
TEST_F(InstalledLayoutTest, StoreServerUnitIsStartedOnlyOnceItsServerListens)
{
    if (storeServerCommand().isEmpty())
        GTEST_SKIP() << "Firebird server not installed";
    ASSERT_EQ(makeStore(store), 0) << lastOutput.toStdString();
    const quint16 port = unusedPort();

    // The wait begins before the server does (systemd runs it right after the server's start).
    UnitFile unit;
    ASSERT_TRUE(unit.read(layout.path(QStringLiteral("/usr/lib/systemd/system/kiosk-store-server.service"))));
    const QStringList post = unit.words(QStringLiteral("ExecStartPost"));
    ASSERT_EQ(post.size(), 5) << unit.value(QStringLiteral("ExecStartPost")).toStdString();
    const QString run = work.filePath(QStringLiteral("run%1").arg(port));
    QProcess started;
    started.setProcessChannelMode(QProcess::MergedChannels);
    started.start(layout.resolve(post[0]), {post[1], run, store, QString::number(port)});
    ASSERT_TRUE(started.waitForStarted(10000));
    EXPECT_FALSE(started.waitForFinished(2000)) << "started with no server: " << started.readAll().toStdString();
    QProcess server;
    startStoreServer(server, store, port);
    ASSERT_TRUE(started.waitForFinished(180000));
    const bool listening = answersOn(QStringLiteral("127.0.0.1"), port);
    EXPECT_EQ(started.exitCode(), 0) << started.readAll().toStdString();
    EXPECT_TRUE(listening);
    stopServer(server);

    // nothing comes: the start fails once its wait is over
    QProcessEnvironment shortWait = QProcessEnvironment::systemEnvironment();
    shortWait.insert(QStringLiteral("LISTEN_WAIT"), QStringLiteral("1"));
    QByteArray out;
    EXPECT_EQ(
        runToEnd(layout.resolve(post[0]), {post[1], run, store, QString::number(unusedPort())}, shortWait, 60000, &out),
        1)
        << out.toStdString();
    EXPECT_TRUE(out.contains("nothing listens")) << out.toStdString();

    // kiosk.service: ordered after the store server, never pulling it in
    QFile kiosk(layout.path(QStringLiteral("/usr/lib/systemd/system/kiosk.service")));
    ASSERT_TRUE(kiosk.open(QIODevice::ReadOnly | QIODevice::Text));
    QStringList after, pulls;
    for (const QString &raw : QString::fromUtf8(kiosk.readAll()).split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        const QString key = line.section(QLatin1Char('='), 0, 0);
        const QStringList words = line.section(QLatin1Char('='), 1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (key == QStringLiteral("After"))
            after << words;
        else if (QStringList{QStringLiteral("Wants"), QStringLiteral("Requires"), QStringLiteral("Requisite"),
                             QStringLiteral("BindsTo"), QStringLiteral("Upholds")}
                     .contains(key))
            pulls << words;
    }
    EXPECT_TRUE(after.contains(QStringLiteral("kiosk-store-server.service"))) << after.join(' ').toStdString();
    EXPECT_FALSE(pulls.contains(QStringLiteral("kiosk-store-server.service")));
}

// The store server's unit stops it within a bound of its own with a kiosk attached that holds
// its sale open: the server lets go of the kiosk and ends, and one that does not end (here
// frozen) is killed. Either way the store's file stays whole, with what was committed and
// without what was not.
TEST_F(InstalledLayoutTest, StoreServerStopsWithAKioskAttachedAndTheStoreStaysWhole)
{
    if (storeServerCommand().isEmpty())
        GTEST_SKIP() << "Firebird server not installed";
    ASSERT_EQ(makeStore(store), 0) << lastOutput.toStdString();
    UnitFile unit;
    ASSERT_TRUE(unit.read(layout.path(QStringLiteral("/usr/lib/systemd/system/kiosk-store-server.service"))));
    const QStringList stop = unit.words(QStringLiteral("ExecStop"));
    ASSERT_EQ(stop.size(), 6) << unit.value(QStringLiteral("ExecStop")).toStdString();
    ASSERT_EQ(stop.mid(2, 3), unit.words(QStringLiteral("ExecStart")).mid(1)); // the server's folders and port
    EXPECT_EQ(stop[5], QStringLiteral("$MAINPID"));
    // systemd's own limit leaves the command its bound (3 s for the kiosks, 5 for the server)
    EXPECT_GT(unit.value(QStringLiteral("TimeoutStopSec")).toInt(), 9);

    QProcessEnvironment client = QProcessEnvironment::systemEnvironment();
    client.insert(QStringLiteral("ISC_USER"), QStringLiteral("SYSDBA"));
    client.insert(QStringLiteral("ISC_PASSWORD"),
                  IniFile(store + QStringLiteral("/Servers.ini"))
                      .readString(QStringLiteral("KIOSK"), QStringLiteral("DBPassword")));
    const QString database = store + QStringLiteral("/database/POS");
    struct Case
    {
        const char *what;
        bool frozen;
        const char *staff; // committed; "9" and this is left open
    };
    const Case cases[] = {{"the server ends", false, "71"}, {"the server does not end", true, "72"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const quint16 port = unusedPort();
        QProcess server;
        startStoreServer(server, store, port);
        ASSERT_TRUE(waitListening(server, QStringLiteral("127.0.0.1"), port)) << server.readAll().toStdString();
        QProcess kiosk;
        kiosk.setProcessEnvironment(client);
        kiosk.setProcessChannelMode(QProcess::MergedChannels);
        kiosk.start(QStringLiteral("isql-fb"),
                    {QStringLiteral("-q"), QStringLiteral("127.0.0.1/%1:%2").arg(port).arg(database)});
        ASSERT_TRUE(kiosk.waitForStarted(10000));
        kiosk.write(
            QStringLiteral("INSERT INTO HSTAFF (USERID, USERNAME, PASS, SIGUB) VALUES ('%1', 'kept', 'x', 'M');\n"
                           "COMMIT;\n"
                           "INSERT INTO HSTAFF (USERID, USERNAME, PASS, SIGUB) VALUES ('9%1', 'open', 'x', 'M');\n"
                           "SELECT 'holding' FROM RDB$DATABASE;\n")
                .arg(QLatin1String(c.staff))
                .toUtf8());
        QByteArray said;
        ASSERT_TRUE(waitUntil(
            [&] {
                said += kiosk.readAll();
                return said.contains("holding") || kiosk.state() != QProcess::Running;
            },
            std::chrono::minutes(2)));
        ASSERT_TRUE(said.contains("holding")) << said.toStdString();
        if (c.frozen)
            ::kill(pid_t(server.processId()), SIGSTOP);

        QByteArray out;
        EXPECT_EQ(runToEnd(layout.resolve(stop[0]),
                           {stop[1], work.filePath(QStringLiteral("run%1").arg(port)), store, QString::number(port),
                            QString::number(server.processId())},
                           QProcessEnvironment::systemEnvironment(), 180000, &out),
                  0)
            << out.toStdString();
        // ended when the command returns: only left to be reaped
        EXPECT_TRUE(server.waitForFinished(int(kWaitLimit.count()))) << out.toStdString();
        if (c.frozen)
            EXPECT_TRUE(out.contains("killed")) << out.toStdString();
        kiosk.kill();
        kiosk.waitForFinished(10000);
        stopServer(server);
    }

    // The file as an engine of its own finds it: whole, the committed rows in, the open ones not.
    const QString lock = work.filePath(QStringLiteral("isql-lock"));
    QProcessEnvironment own = QProcessEnvironment::systemEnvironment();
    own.insert(QStringLiteral("FIREBIRD_LOCK"), lock);
    QByteArray validated;
    EXPECT_EQ(runToEnd(QStringLiteral("gfix"),
                       {QStringLiteral("-v"), QStringLiteral("-full"), QStringLiteral("-user"),
                        QStringLiteral("SYSDBA"), database},
                       own, 300000, &validated),
              0)
        << validated.toStdString();
    EXPECT_FALSE(QString::fromLocal8Bit(validated).contains(QRegularExpression(QStringLiteral("errors\\s*:\\s*[1-9]"))))
        << validated.toStdString();
    EXPECT_EQ(isqlEmbedded(database, lock, QStringLiteral("SELECT COUNT(*) FROM HSTAFF WHERE USERID IN ('71', '72')")),
              QStringLiteral("2"));
    EXPECT_EQ(
        isqlEmbedded(database, lock, QStringLiteral("SELECT COUNT(*) FROM HSTAFF WHERE USERID STARTING WITH '9'")),
        QStringLiteral("0"));
}

// The store server starts only with a password of the store's own, and says why not in what it
// prints (the journal).
TEST_F(InstalledLayoutTest, StoreServerRefusesAPasswordAnyoneKnows)
{
    if (storeServerCommand().isEmpty())
        GTEST_SKIP() << "Firebird server not installed";
    ASSERT_EQ(makeStore(store), 0) << lastOutput.toStdString();
    struct Case
    {
        const char *password; // nullptr: no key
        const char *address;
        const char *why;
    };
    // clang-format off
    const Case cases[] = {
        {"masterkey", nullptr, "DBPassword is masterkey"},
        {"MasterKey", nullptr, "DBPassword is masterkey"},
        {"", nullptr, "DBPassword is empty"},
        {nullptr, nullptr, "has no DBPassword"},
        {"it's ours", "127.0.0.1;x", "is not an address"},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        IniFile servers(store + QStringLiteral("/Servers.ini"));
        if (c.password)
            servers.writeString(QStringLiteral("KIOSK"), QStringLiteral("DBPassword"), QString::fromUtf8(c.password));
        else
            servers.deleteKey(QStringLiteral("KIOSK"), QStringLiteral("DBPassword"));
        servers.writeString(QStringLiteral("KIOSK"), QStringLiteral("StoreServerAddress"),
                            QString::fromLatin1(c.address ? c.address : "127.0.0.1"));
        ASSERT_TRUE(servers.save());
        const quint16 port = unusedPort();
        QProcess server;
        startStoreServer(server, store, port);
        ASSERT_TRUE(server.waitForFinished(60000));
        EXPECT_EQ(server.exitCode(), 78); // not started again by the unit
        const QString said = QString::fromLocal8Bit(server.readAll());
        EXPECT_TRUE(said.contains(QLatin1String(c.why)) && said.contains(QStringLiteral("not started")))
            << said.toStdString();
        EXPECT_FALSE(answersOn(QStringLiteral("127.0.0.1"), port));
    }
    UnitFile unit;
    ASSERT_TRUE(unit.read(layout.path(QStringLiteral("/usr/lib/systemd/system/kiosk-store-server.service"))));
    EXPECT_EQ(unit.value(QStringLiteral("RestartPreventExitStatus")), QStringLiteral("78"));
}

// The store server listens on the address set (this machine only unless set), and a client with
// its password can run no code on the machine, read or write no file outside the store's folder.
TEST_F(InstalledLayoutTest, StoreServerListensWhereSetAndServesOnlyTheStoresFolder)
{
    if (storeServerCommand().isEmpty())
        GTEST_SKIP() << "Firebird server not installed";
    ASSERT_EQ(makeStore(store), 0) << lastOutput.toStdString();
    const QString password = IniFile(store + QStringLiteral("/Servers.ini"))
                                 .readString(QStringLiteral("KIOSK"), QStringLiteral("DBPassword"));
    struct Case
    {
        const char *setting; // StoreServerAddress, nullptr: none
        const char *answers, *silent;
    };
    const Case cases[] = {{nullptr, "127.0.0.1", "127.0.0.2"}, {"127.0.0.2", "127.0.0.2", "127.0.0.1"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answers);
        IniFile servers(store + QStringLiteral("/Servers.ini"));
        if (c.setting)
            servers.writeString(QStringLiteral("KIOSK"), QStringLiteral("StoreServerAddress"),
                                QString::fromLatin1(c.setting));
        else
            servers.deleteKey(QStringLiteral("KIOSK"), QStringLiteral("StoreServerAddress"));
        ASSERT_TRUE(servers.save());
        const quint16 port = unusedPort();
        QProcess server;
        startStoreServer(server, store, port);
        ASSERT_TRUE(waitListening(server, QLatin1String(c.answers), port)) << server.readAll().toStdString();
        EXPECT_FALSE(answersOn(QLatin1String(c.silent), port));
        stopServer(server);
    }

    // Loopback again: what a client with the password tries.
    IniFile servers(store + QStringLiteral("/Servers.ini"));
    servers.deleteKey(QStringLiteral("KIOSK"), QStringLiteral("StoreServerAddress"));
    ASSERT_TRUE(servers.save());
    const quint16 port = unusedPort();
    QProcess server;
    startStoreServer(server, store, port);
    ASSERT_TRUE(waitListening(server, QStringLiteral("127.0.0.1"), port)) << server.readAll().toStdString();
    const QString at = QStringLiteral("127.0.0.1/%1:").arg(port);
    const QString elsewhere = work.filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    {
        QSqlDatabase db = StoreDatabase::addConnection(QStringLiteral("intruder"),
                                                       at + store + QStringLiteral("/database/POS"), password);
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
        struct Attempt
        {
            const char *what;
            QStringList statements; // the last one must fail
        };
        // clang-format off
        const QList<Attempt> attempts = {
            {"a C library function",
             {QStringLiteral("DECLARE EXTERNAL FUNCTION LIBC_ABS INTEGER RETURNS INTEGER BY VALUE "
                             "ENTRY_POINT 'abs' MODULE_NAME 'libc.so.6'"),
              QStringLiteral("SELECT LIBC_ABS(-3) FROM RDB$DATABASE")}},
            {"Firebird's own function library",
             {QStringLiteral("DECLARE EXTERNAL FUNCTION IB_ABS DOUBLE PRECISION RETURNS DOUBLE PRECISION BY VALUE "
                             "ENTRY_POINT 'IB_UDF_abs' MODULE_NAME 'ib_udf'"),
              QStringLiteral("SELECT IB_ABS(-3) FROM RDB$DATABASE")}},
            {"an external table",
             {QStringLiteral("CREATE TABLE OUTSIDE_FILE EXTERNAL FILE '%1/table.txt' (A CHAR(10))").arg(elsewhere),
              QStringLiteral("INSERT INTO OUTSIDE_FILE VALUES ('x')")}},
        };
        // clang-format on
        for (const Attempt &a : attempts) {
            for (int i = 0; i < a.statements.size(); ++i) {
                QSqlQuery q(db);
                const bool done = q.exec(a.statements[i]);
                if (i + 1 < a.statements.size())
                    EXPECT_TRUE(done) << a.what << ": " << q.lastError().text().toStdString();
                else
                    EXPECT_FALSE(done) << a.what;
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("intruder"));
    EXPECT_TRUE(QDir(elsewhere).isEmpty());
    // a new database in another folder (the program folder's pictures, say)
    QProcess isql;
    isql.setProcessChannelMode(QProcess::MergedChannels);
    isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q")});
    ASSERT_TRUE(isql.waitForStarted(int(kWaitLimit.count())));
    isql.write(QStringLiteral("CREATE DATABASE '%1%2/planted.fdb' USER 'SYSDBA' PASSWORD '%3';\nQUIT;\n")
                   .arg(at, store + QStringLiteral("/image"), password)
                   .toUtf8());
    isql.closeWriteChannel();
    ASSERT_TRUE(isql.waitForFinished(60000));
    EXPECT_TRUE(isql.readAll().contains("not allowed"));
    EXPECT_FALSE(QFileInfo::exists(store + QStringLiteral("/image/planted.fdb")));

    stopServer(server);
}

// The kiosk's embedded engine keeps its lock files in a folder of its own (kiosk.service's
// run-time folder); another engine with another lock folder still cannot open the store file
// while the kiosk has it, nor the kiosk while another engine has it.
TEST_F(InstalledLayoutTest, TheKiosksEngineHasALockFolderOfItsOwnAndTheFileStaysItsAlone)
{
    UnitFile unit;
    ASSERT_TRUE(unit.read(layout.path(QStringLiteral("/usr/lib/systemd/system/kiosk.service"))));
    const QString runtime = QStringLiteral("/run/") + unit.value(QStringLiteral("RuntimeDirectory"));
    EXPECT_TRUE(unit.environment().contains(QStringLiteral("FIREBIRD_LOCK=") + runtime))
        << unit.environment().join(' ').toStdString();

    ASSERT_EQ(makeStore(store), 0) << lastOutput.toStdString();
    const QString database = store + QStringLiteral("/database/POS");
    const QString kioskLock = work.filePath(QStringLiteral("kiosk-lock"));
    const QString otherLock = work.filePath(QStringLiteral("other-lock"));
    ASSERT_TRUE(QDir().mkpath(kioskLock));

    // another engine holds the file
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FIREBIRD_LOCK"), otherLock);
    QProcess holder;
    holder.setProcessEnvironment(env);
    holder.setProcessChannelMode(QProcess::MergedChannels);
    holder.start(QStringLiteral("isql-fb"),
                 {QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("SYSDBA"), database});
    ASSERT_TRUE(holder.waitForStarted(int(kWaitLimit.count())));
    holder.write("SELECT 'holding' FROM RDB$DATABASE;\n");
    ASSERT_TRUE(waitUntil([&] { return holder.readAll().contains("holding") || holder.state() != QProcess::Running; }));
    ASSERT_EQ(holder.state(), QProcess::Running);
    EXPECT_NE(
        runKiosk(store, work.filePath(QStringLiteral("refused.png")), {QStringLiteral("FIREBIRD_LOCK=") + kioskLock}),
        0);
    EXPECT_TRUE(kioskLog(store).contains(QStringLiteral("DB open failed")))
        << kioskLog(store).right(2000).toStdString();
    holder.write("QUIT;\n");
    holder.closeWriteChannel();
    ASSERT_TRUE(holder.waitForFinished(int(kWaitLimit.count())));

    // the kiosk alone: its lock files in its own folder; meanwhile another engine is refused
    QProcess kiosk;
    QProcessEnvironment kioskEnv = QProcessEnvironment::systemEnvironment();
    kioskEnv.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    kioskEnv.insert(QStringLiteral("KIOSK_TEST_MSGBOX"), QStringLiteral("OK"));
    kioskEnv.insert(QStringLiteral("KIOSK_PG_PATH"), store);
    kioskEnv.insert(QStringLiteral("KIOSK_RUNTIME_DIR"), work.path());
    kioskEnv.insert(QStringLiteral("KIOSK_EXIT_AFTER_MS"), QStringLiteral("60000"));
    kioskEnv.insert(QStringLiteral("FIREBIRD_LOCK"), kioskLock);
    for (const char *port : {"KIOSK_CASH_PORT", "KIOSK_NOTICE_PORT", "KIOSK_KITPRN_PORT"})
        kioskEnv.insert(QString::fromLatin1(port), QString::number(unusedPort()));
    kiosk.setProcessEnvironment(kioskEnv);
    kiosk.setProcessChannelMode(QProcess::MergedChannels);
    kiosk.start(layout.path(QStringLiteral("/usr/bin/kiosk")), {});
    ASSERT_TRUE(kiosk.waitForStarted(10000));
    ASSERT_TRUE(waitUntil([&] { return kioskLog(store).count(QStringLiteral("main window shown")) == 1; },
                          std::chrono::minutes(2)))
        << kioskLog(store).right(2000).toStdString();
    EXPECT_FALSE(QDir(kioskLock).isEmpty());
    const QString refused = isqlEmbedded(database, otherLock, QStringLiteral("SELECT COUNT(*) FROM HSTOCK"));
    EXPECT_FALSE(refused.contains(QRegularExpression(QStringLiteral("^\\s*\\d+\\s*$")))) << refused.toStdString();
    kiosk.terminate();
    EXPECT_TRUE(kiosk.waitForFinished(int(kWaitLimit.count())));
    EXPECT_EQ(kiosk.exitCode(), 0) << kiosk.readAll().toStdString();
}

// The units' sandboxes, as systemd rates them (lower is safer; 10 is no sandbox at all), and the
// stop command of a session that ended by itself (no process id).
TEST_F(InstalledLayoutTest, BothUnitsAreSandboxed)
{
    QByteArray out;
    EXPECT_EQ(runToEnd(layout.path(QStringLiteral("/usr/lib/kiosk/stop-kiosk")), {},
                       QProcessEnvironment::systemEnvironment(), 10000, &out),
              0)
        << out.toStdString();
    const QString analyze = QStandardPaths::findExecutable(QStringLiteral("systemd-analyze"));
    if (analyze.isEmpty())
        GTEST_SKIP() << "systemd-analyze not installed (package systemd)";
    for (const QString &name : {QStringLiteral("kiosk.service"), QStringLiteral("kiosk-store-server.service")}) {
        const QString file = layout.path(QStringLiteral("/usr/lib/systemd/system/") + name);
        ASSERT_EQ(
            runToEnd(analyze,
                     {QStringLiteral("security"), QStringLiteral("--offline=true"), QStringLiteral("--no-pager"), file},
                     QProcessEnvironment::systemEnvironment(), 120000, &out),
            0)
            << out.toStdString();
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("Overall exposure level for [^:]+: ([0-9.]+)"))
                .match(QString::fromUtf8(out));
        ASSERT_TRUE(m.hasMatch()) << out.toStdString();
        EXPECT_LE(m.captured(1).toDouble(), 4.0) << name.toStdString() << "\n" << out.toStdString();
    }
}

// Both units, with the commands of this package pointing into the installed root, pass
// systemd-analyze verify without a complaint (it warns of unknown keys and still succeeds).
TEST_F(InstalledLayoutTest, UnitFilesPassSystemdVerify)
{
    const QString analyze = QStandardPaths::findExecutable(QStringLiteral("systemd-analyze"));
    if (analyze.isEmpty())
        GTEST_SKIP() << "systemd-analyze not installed (package systemd)";
    QStringList units;
    for (const QString &name : {QStringLiteral("kiosk.service"), QStringLiteral("kiosk-store-server.service")}) {
        QFile in(layout.path(QStringLiteral("/usr/lib/systemd/system/") + name));
        ASSERT_TRUE(in.open(QIODevice::ReadOnly | QIODevice::Text)) << name.toStdString();
        QStringList lines;
        for (const QString &line : QString::fromUtf8(in.readAll()).split(QLatin1Char('\n'))) {
            if (!line.startsWith(QLatin1String("Exec"))) {
                lines << line;
                continue;
            }
            QStringList words = line.section(QLatin1Char('='), 1).split(QLatin1Char(' '));
            for (QString &w : words)
                w = layout.resolve(w);
            lines << line.section(QLatin1Char('='), 0, 0) + QLatin1Char('=') + words.join(QLatin1Char(' '));
        }
        const QString copy = work.filePath(name);
        QFile out(copy);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(lines.join(QLatin1Char('\n')).toUtf8());
        units << copy;
    }
    QByteArray out;
    EXPECT_EQ(runToEnd(analyze, QStringList{QStringLiteral("verify")} + units, QProcessEnvironment::systemEnvironment(),
                       120000, &out),
              0)
        << out.toStdString();
    EXPECT_EQ(out.trimmed(), QByteArray()) << out.toStdString();
}

} // namespace
