// The built kiosk on a store served by a private Firebird server, which is stopped while a card
// network approves the customer's charge: the network's answer comes back to a kiosk whose store
// is away. The approval is kept on the kiosk's disk, the customer reads that the payment is
// received and the order saved (no box), and once the server is back the kiosk stores the
// approval with its record and sells the order once, by itself; killed during the outage, the
// next start does the same. Then the next customer pays by card.
#include "support/AdapterTestSupport.h"
#include "support/CaseName.h"
#include "support/FirebirdServer.h"
#include "support/TestDatabase.h"
#include "support/WaitUntil.h"

#include "NiceScript.h"
#include "core/settings/IniFile.h"
#include "core/store/Database.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTemporaryDir>

#include <csignal>
#include <memory>
#include <sys/types.h>

namespace {

const QString kKiosk = (kioskBinaryDir() + QStringLiteral("/bin/kiosk"));
// bounds a step that has already gone wrong; a good one ends long before
constexpr std::chrono::milliseconds kStepLimit{180000};

quint16 unusedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

struct Network
{
    const char *name;
    int vanGb;
    const char *base;       // the client library under the program folder, without ".so"
    const char *built;      // the stand-in's file in the build
    QByteArray (*answer)(); // an approval of whatever the request asks
};

QByteArray ksnetApproval()
{
    return ksnetAnswer(QStringLiteral("0000"));
}

const Network kNice{"NICE", 3, "NICEVCAT/libNVCAT", NICE_STANDIN, niceApproval};
const Network kKsnet{"KSNET", 1, "libksnetcomm", KSNET_STANDIN, ksnetApproval};

struct Moment
{
    const char *name;
    // the kiosk has found its store away (and paused ordering) before the answer comes back;
    // otherwise the approval's own store is the first thing to meet the loss
    bool pausedFirst;
};

struct Case
{
    const Network *network;
    Moment moment;
    bool kill; // the kiosk killed during the outage, started again once the server is back
};

void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.network->name << ' ' << c.moment.name << (c.kill ? " killed" : "");
}

// The customer's touches: the first tile, the pay key, the chooser's card.
const QString kCardOrder = QStringLiteral("300:hint:F_MENU#1;300:imPAYMENT;300:fmPAYMENT_02/Image3");
// the next customer on the same kiosk: the tile waits until the screen is theirs (a touch waits a
// minute at most for its target, from its delay on)
const QString kNextCustomer = QStringLiteral(";20000:hint:F_MENU#1;300:imPAYMENT;300:fmPAYMENT_02/Image3");
// what a kiosk logs once a sale's outputs ran
const QString kSold = QStringLiteral("sale outputs done, order");

class StoreAwayApprovalTest : public ::testing::TestWithParam<Case>
{
protected:
    void SetUp() override
    {
        if (!server.start())
            GTEST_SKIP() << "private Firebird server not available: " << server.error().toStdString();
        const QDir demo((kioskSourceDir() + QStringLiteral("/demo")));
        for (const QString &name : demo.entryList(QStringList{QStringLiteral("*.ini")}, QDir::Files))
            ASSERT_TRUE(QFile::copy(demo.filePath(name), folder.file(name)));
        QDir(folder.path()).mkpath(QStringLiteral("log"));
        QProcess make;
        make.start((kioskSourceDir() + QStringLiteral("/scripts/demo-store")), {folder.path()});
        ASSERT_TRUE(make.waitForFinished(int(kStepLimit.count())));
        ASSERT_EQ(make.exitCode(), 0) << make.readAllStandardError().toStdString();
        const Network &n = *GetParam().network;
        set(QStringLiteral("Servers.ini"), QStringLiteral("POS"), QStringLiteral("Address"), server.address());
        set(QStringLiteral("Servers.ini"), QStringLiteral("POS"), QStringLiteral("DBPATH"),
            folder.file(QStringLiteral("database")));
        set(QStringLiteral("Servers.ini"), QStringLiteral("KIOSK"), QStringLiteral("DBPassword"), server.password());
        set(QStringLiteral("KIOSK.ini"), QStringLiteral("기타설정"), QStringLiteral("TAKEOUT_OPTION"), "1");
        set(QStringLiteral("KIOSK.ini"), QStringLiteral("기타설정"), QStringLiteral("useVORLA"), "0");
        set(QStringLiteral("Morvent.ini"), QStringLiteral("Morvent"), QStringLiteral("VanGB"),
            QByteArray::number(n.vanGb).constData());
        set(QStringLiteral("Morvent.ini"), QStringLiteral("Morvent"), QStringLiteral("GMZNO"), "");
        QDir(folder.path()).mkpath(QFileInfo(folder.file(QString::fromLatin1(n.base))).absolutePath());
        folder.install(n.base, n.built);
        // the first customer's approval waits at the network until the test lets it come back;
        // the next customer's comes at once
        folder.script(n.base, {{1, n.answer(), StandinProgramFolder::kHeld}, {1, n.answer(), 0}});
    }
    void TearDown() override
    {
        for (QProcess *p : {&first, &second})
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(10000);
            }
        TestDatabase::closeConnection(QStringLiteral("check"));
    }
    void set(const QString &file, const QString &section, const QString &key, const char *value)
    {
        set(file, section, key, QString::fromUtf8(value));
    }
    void set(const QString &file, const QString &section, const QString &key, const QString &value)
    {
        IniFile ini(folder.file(file));
        ini.writeString(section, key, value);
        ASSERT_TRUE(ini.save());
    }
    void start(QProcess &p, const QString &touches)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("KIOSK_TEST_MSGBOX"), QStringLiteral("OK"));
        env.insert(QStringLiteral("KIOSK_PG_PATH"), folder.path());
        env.insert(QStringLiteral("KIOSK_RUNTIME_DIR"), runtime.path());
        env.insert(QStringLiteral("KIOSK_CASH_PORT"), QString::number(unusedPort()));
        env.insert(QStringLiteral("KIOSK_NOTICE_PORT"), QString::number(unusedPort()));
        env.insert(QStringLiteral("KIOSK_KITPRN_PORT"), QString::number(unusedPort()));
        for (const char *name : {"KIOSK_EXIT_AFTER_MS", "KIOSK_KILL_AT"})
            env.remove(QLatin1String(name));
        env.insert(QStringLiteral("KIOSK_TEST_TOUCHES"), touches);
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(kKiosk, {});
        ASSERT_TRUE(p.waitForStarted(10000));
    }
    QString log() const { return folder.todaysLog(); }
    bool logged(const QString &text, int times = 1) const
    {
        return waitUntil([&] { return log().count(text) >= times; }, kStepLimit);
    }
    int heldFiles() const
    {
        return int(QDir(folder.file(QStringLiteral("held-approvals")))
                       .entryList({QStringLiteral("*.approval")}, QDir::Files)
                       .size());
    }
    int requests() const
    {
        int n = 0;
        while (folder.hasRequest(GetParam().network->base, n + 1))
            ++n;
        return n;
    }
    int count(const QString &sql)
    {
        int n = -1;
        {
            QSqlDatabase db = StoreDatabase::addConnection(
                QStringLiteral("check"), server.databaseName(folder.file(QStringLiteral("database/POS"))),
                server.password());
            if (db.open()) {
                QSqlQuery q(db);
                if (q.exec(sql) && q.next())
                    n = q.value(0).toInt();
                else
                    ADD_FAILURE() << sql.toStdString() << ": " << q.lastError().text().toStdString();
            } else {
                ADD_FAILURE() << db.lastError().text().toStdString();
            }
        }
        TestDatabase::closeConnection(QStringLiteral("check"));
        return n;
    }

    FirebirdServer server;
    StandinProgramFolder folder;
    QTemporaryDir runtime;
    QProcess first, second;
};

TEST_P(StoreAwayApprovalTest, TheApprovalIsKeptAndTheOrderSoldOnceWhenTheStoreIsBack)
{
    const Case &c = GetParam();
    const char *base = c.network->base;
    // the first customer pays by card; unless the kiosk is killed, the next customer orders
    // and pays on the same kiosk once the screen is theirs again
    start(first, c.kill ? kCardOrder : kCardOrder + kNextCustomer);
    ASSERT_TRUE(waitUntil([&] { return folder.hasRequest(base, 1); }, kStepLimit)) << log().right(3000).toStdString();
    server.stop();
    if (c.moment.pausedFirst)
        ASSERT_TRUE(logged(QStringLiteral("store not answering: ordering paused"))) << log().right(3000).toStdString();
    const qsizetype answered = log().size();
    folder.release(base, 1);

    // The approval is on the kiosk's disk; the customer read no box and the engine's text only
    // went to the log.
    ASSERT_TRUE(waitUntil([&] { return heldFiles() == 1; }, kStepLimit)) << log().right(3000).toStdString();
    ASSERT_TRUE(logged(QStringLiteral("sale not saved: the order's approval waits on disk for the store")))
        << log().right(3000).toStdString();
    const QString during = log().mid(answered);
    EXPECT_FALSE(during.contains(QStringLiteral("DunmoMsg"))) << during.toStdString();
    EXPECT_FALSE(during.contains(QStringLiteral("승인자료 저장실패"))) << during.toStdString();
    EXPECT_TRUE(during.contains(QStringLiteral("승인자료 보관"))) << during.toStdString();

    if (c.kill) {
        ASSERT_EQ(::kill(pid_t(first.processId()), SIGKILL), 0);
        ASSERT_TRUE(first.waitForFinished(int(kWaitLimit.count())));
    }
    ASSERT_TRUE(server.start()) << server.error().toStdString();
    if (c.kill)
        start(second, kCardOrder); // the restart, and then the next customer
    ASSERT_TRUE(logged(kSold, 2)) << log().right(4000).toStdString();
    QProcess &last = c.kill ? second : first;
    last.terminate();
    EXPECT_TRUE(last.waitForFinished(int(kWaitLimit.count())));

    const QString all = log();
    // each customer's charge asked once at the network; each sale saved once with its approval
    EXPECT_EQ(requests(), 2);
    EXPECT_EQ(heldFiles(), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM HSALETOTAL")), 2) << all.right(4000).toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM VAN")), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM HSALETOTAL T WHERE NOT EXISTS (SELECT 1 FROM VAN V WHERE "
                                   "V.ISEQ = T.REGSEQ)")),
              0);
    // both records settled with their rows, nothing open or with staff, no order left open
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PAY_INTENT WHERE EFFECT = 'CARD' AND STATE = 'DONE' AND "
                                   "ROWKEY > 0")),
              2);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PAY_INTENT WHERE STATE IN ('OPEN', 'WORKING', 'STAFF')")), 0)
        << all.right(4000).toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM HTABLE_SUB")), 0);
    EXPECT_FALSE(all.contains(QStringLiteral("staff settle it")));
}

const Moment kWhileTheNetworkWorks{"WhileTheNetworkWorks", true};
const Moment kJustBeforeTheApproval{"JustBeforeTheApproval", false};

INSTANTIATE_TEST_SUITE_P(
    Outage, StoreAwayApprovalTest,
    ::testing::Values(Case{&kNice, kWhileTheNetworkWorks, false}, Case{&kNice, kJustBeforeTheApproval, false},
                      Case{&kNice, kWhileTheNetworkWorks, true}, Case{&kNice, kJustBeforeTheApproval, true},
                      Case{&kKsnet, kWhileTheNetworkWorks, false}, Case{&kKsnet, kJustBeforeTheApproval, false},
                      Case{&kKsnet, kWhileTheNetworkWorks, true}, Case{&kKsnet, kJustBeforeTheApproval, true}),
    [](const auto &info) {
        const Case &c = info.param;
        return caseName((std::string(c.network->name) + '_' + c.moment.name + (c.kill ? "_Killed" : "")).c_str());
    });

} // namespace
