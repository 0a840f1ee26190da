// The built kiosk on a store served by a private Firebird server, which is stopped while a card
// network approves the customer's charge: the network's answer comes back to a kiosk whose store
// is away. The approval is kept on the kiosk's disk, the customer reads that the payment is
// received and the order saved (no box), and once the server is back the kiosk stores the
// approval with its record and sells the order once, by itself; killed during the outage, the
// next start does the same. Then the next customer pays by card. A customer killed out of their
// payment is told, after the restart, that the order is saved as their screen told them the rest.
#include "support/AdapterTestSupport.h"
#include "support/CaseName.h"
#include "support/FirebirdServer.h"
#include "support/TestDatabase.h"
#include "support/WaitUntil.h"

#include "../access/HeardVoice.h"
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
    // the customer's screen: English (else Korean), in the barrier-free mode
    bool english = false, spoken = false;
};

void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.network->name << ' ' << c.moment.name << (c.kill ? " killed" : "") << (c.english ? " English" : "")
        << (c.spoken ? " spoken" : "");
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
        for (const QString &e : extraEnv)
            env.insert(e.section(QLatin1Char('='), 0, 0), e.section(QLatin1Char('='), 1));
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
    QStringList extraEnv; // NAME=value for the kiosks the test starts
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

// A customer pays by card in the language and mode of the case; the kiosk is killed with the
// approval on its disk and starts again while the store is still away. Its wait screen tells that
// customer; once the store answers the order is sold and the customer reads that it is saved, in
// the language their screen was in, and hears it (and nothing else after the restart but the
// wait's words) where that screen was in the barrier-free mode.
class StoreAwayTold : public StoreAwayApprovalTest
{
};

TEST_P(StoreAwayTold, AfterARestartTheCustomerIsToldTheOrderIsSaved)
{
    const Case &t = GetParam();
    HeardVoice voice;
    if (const QString why = voice.start(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const char *base = GetParam().network->base;
    // English by its flag; the barrier-free mode by the keypad's start key
    QString touches = t.english ? QStringLiteral("300:Image11;") : QString();
    if (t.spoken)
        touches += QStringLiteral("1000:key:F12;");
    start(first, touches + kCardOrder);
    ASSERT_TRUE(waitUntil([&] { return folder.hasRequest(base, 1); }, kStepLimit)) << log().right(3000).toStdString();
    ASSERT_EQ(log().contains(QStringLiteral("access: on")), t.spoken);
    server.stop();
    ASSERT_TRUE(logged(QStringLiteral("store not answering: ordering paused"))) << log().right(3000).toStdString();
    folder.release(base, 1);
    ASSERT_TRUE(waitUntil([&] { return heldFiles() == 1; }, kStepLimit)) << log().right(3000).toStdString();
    ASSERT_EQ(::kill(pid_t(first.processId()), SIGKILL), 0);
    ASSERT_TRUE(first.waitForFinished(int(kWaitLimit.count())));

    // the restart waits for its store, its wait screen telling the customer
    const qsizetype before = voice.lines().size();
    const QString saved = t.english ? QStringLiteral("Your order is saved.") : QStringLiteral("주문이 저장되었습니다.");
    const QString paid = t.english ? QStringLiteral("Your payment of ") : QStringLiteral("결제가 완료되었습니다 (");
    const QString picture = runtime.filePath(QStringLiteral("saved.png"));
    extraEnv = {QStringLiteral("KIOSK_STORE_WAIT_MS=150000"), QStringLiteral("KIOSK_STORE_RETRY_MS=500")};
    // a picture of the order screen once its message line, uncovered, says the order is saved
    start(second, QStringLiteral("0:shot:%1[lMSG=%2]").arg(picture, saved));
    ASSERT_TRUE(logged(QStringLiteral("store database not answering: attempt 3"))) << log().right(3000).toStdString();
    if (t.spoken)
        ASSERT_TRUE(waitUntil(
            [&] {
                const QList<HeardVoice::Line> l = voice.lines();
                return std::any_of(l.cbegin() + before, l.cend(),
                                   [&](const HeardVoice::Line &h) { return h.text.startsWith(paid) && h.whole(); });
            },
            kStepLimit))
            << voice.transcript().toStdString();
    ASSERT_TRUE(server.start()) << server.error().toStdString();
    ASSERT_TRUE(logged(QStringLiteral("start-up: the held payment's customer told the order is saved: ") + saved))
        << log().right(4000).toStdString();
    ASSERT_TRUE(logged(QStringLiteral("KIOSK_TEST_TOUCHES: shot %1 saved").arg(picture)))
        << log().right(4000).toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM HSALETOTAL")), 1);
    EXPECT_EQ(heldFiles(), 0);

    if (t.spoken) {
        EXPECT_TRUE(waitUntil([&] {
            const QList<HeardVoice::Line> l = voice.lines();
            return !l.isEmpty() && l.last().text == saved && l.last().whole();
        })) << voice.transcript().toStdString();
    } else {
        // nothing to hear: the order screen is out of the mode, as the customer's was
        EXPECT_TRUE(voice.silentFor(1000));
    }
    second.terminate();
    EXPECT_TRUE(second.waitForFinished(int(kWaitLimit.count())));
    const QList<HeardVoice::Line> after = voice.lines().mid(before);
    QStringList texts;
    for (const HeardVoice::Line &l : after) {
        texts << l.text;
        EXPECT_TRUE(l.text.startsWith(paid) || l.text == saved) << l.text.toStdString();
        EXPECT_EQ(l.language, t.english ? QStringLiteral("en") : QStringLiteral("ko")) << l.text.toStdString();
    }
    EXPECT_EQ(texts.count(saved), t.spoken ? 1 : 0) << voice.transcript().toStdString();
    EXPECT_EQ(texts.isEmpty(), !t.spoken) << voice.transcript().toStdString();
}

const Moment kRestartedAway{"RestartedWhileTheStoreIsAway", true};
INSTANTIATE_TEST_SUITE_P(Restart, StoreAwayTold,
                         ::testing::Values(Case{&kNice, kRestartedAway, true, false, true},
                                           Case{&kNice, kRestartedAway, true, true, true},
                                           Case{&kNice, kRestartedAway, true, false, false},
                                           Case{&kNice, kRestartedAway, true, true, false}),
                         [](const auto &info) {
                             const Case &c = info.param;
                             return std::string(c.english ? "English" : "Korean") + (c.spoken ? "_Spoken" : "_Shown");
                         });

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
