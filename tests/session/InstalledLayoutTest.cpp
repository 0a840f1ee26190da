// The installed layout: the program folder the package makes with make-store, the kiosk
// started from it, the store's own database server, and the unit files.
#include "InstalledLayout.h"

#include "core/settings/IniFile.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

namespace {

quint16 unusedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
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
                                QProcessEnvironment::systemEnvironment(), 120000, &out);
        lastOutput = QString::fromLocal8Bit(out);
        return rc;
    }
    // The installed /usr/bin/kiosk on `folder`, ended by its own timer.
    int runKiosk(const QString &folder, const QString &screenshot)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("KIOSK_TEST_MSGBOX"), QStringLiteral("OK"));
        env.insert(QStringLiteral("KIOSK_PG_PATH"), folder);
        env.insert(QStringLiteral("KIOSK_RUNTIME_DIR"), work.path());
        env.insert(QStringLiteral("KIOSK_EXIT_AFTER_MS"), QStringLiteral("3000"));
        env.insert(QStringLiteral("KIOSK_SCREENSHOT"), screenshot);
        for (const char *port : {"KIOSK_CASH_PORT", "KIOSK_NOTICE_PORT", "KIOSK_KITPRN_PORT"})
            env.insert(QString::fromLatin1(port), QString::number(unusedPort()));
        return runToEnd(layout.path(QStringLiteral("/usr/bin/kiosk")), {}, env, 90000);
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

    const QString shot = work.filePath(QStringLiteral("first.png"));
    EXPECT_EQ(runKiosk(store, shot), 0) << kioskLog(store).right(2000).toStdString();
    EXPECT_TRUE(kioskLog(store).contains(QStringLiteral("main window shown")));
    EXPECT_TRUE(QFileInfo(shot).size() > 0);

    // An update runs make-store again: the store's own settings stay, a missing file comes back,
    // the database is not made again.
    IniFile morvent(folder.filePath(QStringLiteral("Morvent.ini")));
    morvent.writeString(QStringLiteral("Morvent"), QStringLiteral("GMZNM"), QStringLiteral("우리 가게"));
    ASSERT_TRUE(morvent.save());
    ASSERT_TRUE(QFile::remove(folder.filePath(QStringLiteral("KIOSK.ini"))));
    const QDateTime databaseTime = QFileInfo(folder.filePath(QStringLiteral("database/POS"))).lastModified();
    ASSERT_EQ(makeStore(store), 0) << lastOutput.toStdString();
    EXPECT_EQ(IniFile(folder.filePath(QStringLiteral("Morvent.ini"))).readString(QStringLiteral("Morvent"),
                                                                                 QStringLiteral("GMZNM")),
              QStringLiteral("우리 가게"));
    EXPECT_TRUE(QFileInfo::exists(folder.filePath(QStringLiteral("KIOSK.ini"))));
    EXPECT_EQ(QFileInfo(folder.filePath(QStringLiteral("database/POS"))).lastModified(), databaseTime);
}

// The store server of kiosk-store-server.service, as its unit runs it, serves the store
// database to a kiosk whose Servers.ini points at it, with the store's own password.
TEST_F(InstalledLayoutTest, StoreServerServesTheStoreDatabaseToAnotherKiosk)
{
    UnitFile unit;
    ASSERT_TRUE(unit.read(layout.path(QStringLiteral("/usr/lib/systemd/system/kiosk-store-server.service"))));
    const QString condition = unit.value(QStringLiteral("ConditionFileIsExecutable"));
    if (!QFileInfo(condition).isExecutable())
        GTEST_SKIP() << "Firebird server not installed: " << condition.toStdString();

    ASSERT_EQ(makeStore(store), 0) << lastOutput.toStdString();
    IniFile servers(store + QStringLiteral("/Servers.ini"));
    servers.writeString(QStringLiteral("KIOSK"), QStringLiteral("DBPassword"), QStringLiteral("it's ours"));
    ASSERT_TRUE(servers.save());

    // The unit's command, with a folder and a port of the test's own in place of /run and 3050.
    const QStringList command = unit.words(QStringLiteral("ExecStart"));
    ASSERT_EQ(command.size(), 4);
    const QString run = work.filePath(QStringLiteral("run"));
    ASSERT_TRUE(QDir().mkpath(run));
    const quint16 port = unusedPort();
    QProcess server;
    server.setProcessChannelMode(QProcess::MergedChannels);
    server.start(layout.resolve(command[0]), {run, store, QString::number(port)});
    ASSERT_TRUE(server.waitForStarted(10000));
    const bool listening = waitUntil(
        [&] {
            QTcpSocket s;
            s.connectToHost(QHostAddress::LocalHost, port);
            return s.waitForConnected(200) || server.state() != QProcess::Running;
        },
        std::chrono::minutes(2)); // the user list is made first
    ASSERT_TRUE(listening && server.state() == QProcess::Running) << server.readAll().toStdString();

    // Another kiosk: its own settings, no database of its own.
    const QString other = work.filePath(QStringLiteral("other"));
    ASSERT_TRUE(QDir().mkpath(other + QStringLiteral("/log")));
    for (const QString &name : {QStringLiteral("Morvent.ini"), QStringLiteral("KIOSK.ini"), QStringLiteral("KOREAN.ini"),
                                QStringLiteral("ENGLISH.ini"), QStringLiteral("Servers.ini")})
        ASSERT_TRUE(QFile::copy(store + QLatin1Char('/') + name, other + QLatin1Char('/') + name));
    IniFile otherServers(other + QStringLiteral("/Servers.ini"));
    otherServers.writeString(QStringLiteral("POS"), QStringLiteral("Address"), QStringLiteral("127.0.0.1/%1").arg(port));
    otherServers.writeString(QStringLiteral("POS"), QStringLiteral("DBPATH"), store + QStringLiteral("/database/"));
    ASSERT_TRUE(otherServers.save());

    EXPECT_EQ(runKiosk(other, work.filePath(QStringLiteral("other.png"))), 0)
        << kioskLog(other).right(2000).toStdString();
    EXPECT_TRUE(kioskLog(other).contains(QStringLiteral("main window shown")));
    EXPECT_FALSE(QFileInfo::exists(other + QStringLiteral("/database/POS")));

    server.terminate();
    if (!server.waitForFinished(15000)) {
        server.kill();
        server.waitForFinished(5000);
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
