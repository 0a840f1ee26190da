// A kiosk that its store server lets in with the password every Firebird has by default says so
// in its log and on the manager's screens; the embedded file (which checks no password) and a
// server with the store's own password say nothing.
#include "core/settings/IniFile.h"
#include "core/store/DataModule.h"
#include "core/store/Database.h"
#include "core/store/WellKnownPassword.h"
#include "manager/TfmLOGIN.h"
#include "support/FirebirdServer.h"
#include "support/TempDir.h"
#include "support/TestDatabase.h"
#include "support/Visibility.h"
#include "support/WaitUntil.h"

#include <QFileInfo>
#include <QLabel>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace {

void setServers(const QString &folder, const QString &address, const QString &dbPath, const QString &password)
{
    IniFile ini(folder + QStringLiteral("Servers.ini"));
    ini.writeString(QStringLiteral("POS"), QStringLiteral("Address"), address);
    ini.writeString(QStringLiteral("POS"), QStringLiteral("DBPATH"), dbPath);
    ini.writeString(QStringLiteral("KIOSK"), QStringLiteral("DBPassword"), password);
    ASSERT_TRUE(ini.save());
}

// Opens the store as the kiosk does at its start; whether it reported a well-known password,
// and whether the login screen shows the warning.
std::pair<bool, bool> openAndLook()
{
    TDM dm;
    QString error;
    EXPECT_TRUE(dm.OpenDB(&error)) << error.toStdString();
    TfmLOGIN login;
    login.show();
    EXPECT_TRUE(waitExposed(&login));
    const bool shown = customerSees(login.lbWarning, 14);
    login.close();
    return {StoreDatabase::wellKnownPasswordInUse, shown};
}

TEST(StorePassword, OnlyAServerThatAnswersToMasterkeyIsReported)
{
    TestProgramFolder program;

    // the embedded file, with masterkey: no password is checked, nothing is on the network
    TestDatabase local;
    ASSERT_TRUE(local.ok()) << local.error().toStdString();
    TestDatabase::closeConnection(local.connectionName());
    setServers(program.path(), QStringLiteral("127.0.0.1"), QFileInfo(local.path()).absolutePath() + QLatin1Char('/'),
               QStringLiteral("masterkey"));
    EXPECT_EQ(openAndLook(), std::make_pair(false, false));

    FirebirdServer server;
    if (!server.start())
        GTEST_SKIP() << "private Firebird server not available: " << server.error().toStdString();
    TestDatabase served;
    ASSERT_TRUE(served.ok()) << served.error().toStdString();
    TestDatabase::closeConnection(served.connectionName());
    const QString folder = QFileInfo(served.path()).absolutePath() + QLatin1Char('/');

    // the server with a password of its own
    setServers(program.path(), server.address(), folder, server.password());
    EXPECT_EQ(openAndLook(), std::make_pair(false, false));

    // the same server once its SYSDBA answers to masterkey
    {
        QSqlDatabase admin = StoreDatabase::addConnection(QStringLiteral("admin"), server.databaseName(served.path()),
                                                          server.password());
        ASSERT_TRUE(admin.open()) << admin.lastError().text().toStdString();
        QSqlQuery q(admin);
        ASSERT_TRUE(q.exec(QStringLiteral("ALTER USER SYSDBA PASSWORD 'masterkey' USING PLUGIN Srp")))
            << q.lastError().text().toStdString();
        admin.commit();
        admin.close();
    }
    TestDatabase::closeConnection(QStringLiteral("admin"));
    setServers(program.path(), server.address(), folder, QStringLiteral("masterkey"));
    EXPECT_EQ(openAndLook(), std::make_pair(true, true));
    const QString log = program.todaysLog();
    EXPECT_TRUE(log.contains(QStringLiteral("answers to the well-known password masterkey"))) << log.toStdString();
    EXPECT_EQ(log.count(QStringLiteral("well-known password")), 1);
    EXPECT_FALSE(log.contains(server.password()));
}

} // namespace
