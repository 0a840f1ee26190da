// The built kiosk on a store served by a private Firebird server, which is stopped while the
// membership service (the points peer, kiosk-webserver on 127.0.0.1) uses the customer's points:
// the service's answer comes back to a kiosk whose store is away. The use is kept on the kiosk's
// disk, the customer reads that the payment is received and the order saved (no box), and once the
// server is back the kiosk stores the use with its record and sells the order once, by itself;
// killed during the outage, the next start does the same. Then the next customer pays by card.
// The peer's own ledger (what it answered) says the points were used once, as the rows say.
// With the store there, a use the service answers only after the kiosk's limit is an unknown
// outcome: with staff, never refused, and the order takes no other payment meanwhile.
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
#include <QJsonDocument>
#include <QJsonObject>

#include <chrono>
#include <csignal>
#include <sys/types.h>
#include <thread>

namespace {

const QString kKiosk = (kioskBinaryDir() + QStringLiteral("/bin/kiosk"));
const QString kPeer = (kioskBinaryDir() + QStringLiteral("/bin/kiosk-webserver"));
// bounds a step that has already gone wrong; a good one ends long before
constexpr std::chrono::milliseconds kStepLimit{180000};

quint16 unusedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// The maker's membership service: a member with 20,000 points, whose sale and use succeed; each
// use answered with a transaction number of its own.
const struct
{
    const char *path;
    const char *answer;
} kMemberAnswers[] = {
    {"hgmz_ccode.asp", "{\"RESULT\":\"1\",\"COMPNO\":\"77\",\"C_CODE\":\"C1\"}"},
    {"mem_json/m_ggno_hp_list.asp", "{\"RESULT\":\"1\",\"GGNO\":\"G0042\",\"SAVEAMT\":\"20000\"}"},
    {"mem_json/m_msales_in.asp", "{\"RESULT\":\"1\",\"SEQ_NO\":\"98{n}\"}"},
    {"mem_json/m_msales_in_c.asp", "{\"RESULT\":\"1\"}"},
    {"mem_json/m_saves_io.asp", "{\"RESULT\":\"1\",\"SEQ_NO\":\"TX2026121400000{n}\",\"MJDT\":\"2026-12-14\","
                                "\"MJTM\":\"12:35:10\",\"GAYONGPT\":\"11,000\"}"},
    {"mem_json/m_saves_io_c.asp", "{\"RESULT\":\"1\",\"MJDT\":\"2026-12-14\",\"MJTM\":\"12:36:10\","
                                  "\"GAYONGPT\":\"20,000\"}"},
};
const char *const kUse = "mem_json/m_saves_io.asp";

struct Moment
{
    const char *name;
    // how long the service works on the use after the store's server went away, before its
    // answer comes back (within the kiosk's 15 s limit of a call to the service)
    int workingMs;
};

struct Case
{
    Moment moment;
    bool kill; // the kiosk killed during the outage, started again once the server is back
    // the customer's touches once the points are used (a part of the order only)
    const char *afterUse = "";
};

void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.moment.name << (c.kill ? " killed" : "");
}

// The customer's touches: the first tile (9,000), the pay key, the chooser's points key, the
// member's phone number (after the "010" shown), search, all of the order in points, use; the
// dialog closes by itself and the points pay the order whole.
const QString kPointsOrder = QStringLiteral(
    "300:hint:F_MENU#1;300:imPAYMENT;300:fmPAYMENT_02/Image9;300:fmPOINTUSE_01/Image2;150:Image3;150:Image6;"
    "150:Image7;150:Image8;150:Image9;150:Image10;150:Image11;300:Image19;300:Image32;300:Image18");
// the next customer on the same kiosk pays by card: the tile waits until the screen is theirs
// (a touch waits a minute at most for its target, from its delay on)
const QString kNextCustomer = QStringLiteral("20000:hint:F_MENU#1;300:imPAYMENT;300:fmPAYMENT_02/Image3");
// what a kiosk logs once a sale's outputs ran
const QString kSold = QStringLiteral("sale outputs done, order");
const char *const kNice = "NICEVCAT/libNVCAT";

class StoreAwayPointsTest : public ::testing::TestWithParam<Case>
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
        set(QStringLiteral("Servers.ini"), QStringLiteral("POS"), QStringLiteral("Address"), server.address());
        set(QStringLiteral("Servers.ini"), QStringLiteral("POS"), QStringLiteral("DBPATH"),
            folder.file(QStringLiteral("database")));
        set(QStringLiteral("Servers.ini"), QStringLiteral("KIOSK"), QStringLiteral("DBPassword"), server.password());
        set(QStringLiteral("KIOSK.ini"), QStringLiteral("기타설정"), QStringLiteral("TAKEOUT_OPTION"), "1");
        set(QStringLiteral("KIOSK.ini"), QStringLiteral("기타설정"), QStringLiteral("useVORLA"), "0");
        set(QStringLiteral("Morvent.ini"), QStringLiteral("Morvent"), QStringLiteral("VanGB"), "3");

        // the points peer: the service's answers, the use's held until the test lets it go
        QDir(folder.path()).mkpath(QStringLiteral("answers/mem_json"));
        for (const auto &a : kMemberAnswers)
            folder.write(QStringLiteral("answers/") + QString::fromLatin1(a.path), a.answer);
        folder.write(QStringLiteral("answers/%1.hold").arg(QLatin1String(kUse)), {});
        const quint16 port = unusedPort();
        peer.setStandardOutputFile(folder.file(QStringLiteral("peer.record")));
        peer.start(kPeer, {QStringLiteral("--port"), QString::number(port), QStringLiteral("--answers"),
                           folder.file(QStringLiteral("answers")), QStringLiteral("--ledger"),
                           folder.file(QStringLiteral("peer.ledger"))});
        ASSERT_TRUE(peer.waitForStarted(10000));
        ASSERT_TRUE(waitUntil([&] { return record().contains("listening"); }, kStepLimit));
        set(QStringLiteral("Servers.ini"), QStringLiteral("KIOSK"), QStringLiteral("WEBSVCURL"),
            QStringLiteral("http://127.0.0.1:%1").arg(port));
        set(QStringLiteral("Morvent.ini"), QStringLiteral("Morvent"), QStringLiteral("PointGB"), "14");
        set(QStringLiteral("Morvent.ini"), QStringLiteral("Morvent"), QStringLiteral("GMZNO"), "1234");

        // the next customer's card approved at once
        QDir(folder.path()).mkpath(QFileInfo(folder.file(QString::fromLatin1(kNice))).absolutePath());
        folder.install(kNice, NICE_STANDIN);
        folder.script(kNice, {{1, niceApproval(), 0}});
    }
    void TearDown() override
    {
        for (QProcess *p : {&first, &second, &peer})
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
    QByteArray record() const { return folder.read(QStringLiteral("peer.record")); }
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
    // The points the peer's ledger says it took (uses answered less uses given back), and how
    // many uses it answered.
    qint64 pointsTaken(int *uses) const
    {
        qint64 taken = 0;
        *uses = 0;
        for (const QByteArray &line : folder.read(QStringLiteral("peer.ledger")).split('\n')) {
            // the service's calls carry their values as one JSON object, "JSND"
            const QByteArray jsnd = line.mid(line.indexOf("JSND=") + 5);
            const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromPercentEncoding(jsnd)).object();
            if (line.startsWith(QByteArray("/") + kUse + '?')) {
                ++*uses;
                taken += o.value(QStringLiteral("SAVEUSE")).toString().toLongLong();
            } else if (line.startsWith("/mem_json/m_saves_io_c.asp?")) {
                taken -= o.value(QStringLiteral("C_SAVEUSE")).toString().toLongLong();
            }
        }
        return taken;
    }
    qint64 number(const QString &sql)
    {
        qint64 n = -1;
        {
            QSqlDatabase db = StoreDatabase::addConnection(
                QStringLiteral("check"), server.databaseName(folder.file(QStringLiteral("database/POS"))),
                server.password());
            if (db.open()) {
                QSqlQuery q(db);
                if (q.exec(sql) && q.next())
                    n = q.value(0).toLongLong();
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
    QProcess first, second, peer;
};

TEST_P(StoreAwayPointsTest, TheUseIsKeptAndTheOrderSoldOnceWhenTheStoreIsBack)
{
    const Case &c = GetParam();
    // the first customer pays in points; unless the kiosk is killed, the next customer orders
    // and pays by card on the same kiosk once the screen is theirs again
    start(first, c.kill ? kPointsOrder : kPointsOrder + QLatin1Char(';') + kNextCustomer);
    ASSERT_TRUE(waitUntil([&] { return record().contains(QByteArray(" /") + kUse); }, kStepLimit))
        << log().right(3000).toStdString();
    // the store's server gone at once, as a machine that fails
    ::kill(pid_t(server.processId()), SIGKILL);
    server.stop();
    const qsizetype answered = log().size();
    std::this_thread::sleep_for(std::chrono::milliseconds(c.moment.workingMs));
    QFile::remove(folder.file(QStringLiteral("answers/%1.hold").arg(QLatin1String(kUse))));

    // The use is on the kiosk's disk; the customer read no box and the engine's text only went
    // to the log.
    ASSERT_TRUE(waitUntil([&] { return heldFiles() == 1; }, kStepLimit)) << log().right(3000).toStdString();
    ASSERT_TRUE(logged(QStringLiteral("sale not saved: the order's approval waits on disk for the store")))
        << log().right(3000).toStdString();
    const QString during = log().mid(answered);
    EXPECT_FALSE(during.contains(QStringLiteral("DunmoMsg"))) << during.toStdString();
    EXPECT_TRUE(during.contains(QStringLiteral("포인트 사용 보관"))) << during.toStdString();

    if (c.kill) {
        ASSERT_EQ(::kill(pid_t(first.processId()), SIGKILL), 0);
        ASSERT_TRUE(first.waitForFinished(int(kWaitLimit.count())));
    }
    ASSERT_TRUE(server.start()) << server.error().toStdString();
    if (c.kill)
        start(second, kNextCustomer); // the restart, and then the next customer
    ASSERT_TRUE(logged(kSold, 2)) << log().right(4000).toStdString();
    QProcess &last = c.kill ? second : first;
    last.terminate();
    EXPECT_TRUE(last.waitForFinished(int(kWaitLimit.count())));

    const QString all = log();
    // the points used once at the service, as the rows keep them; the sale counts them
    int uses = 0;
    const qint64 taken = pointsTaken(&uses);
    EXPECT_EQ(uses, 1);
    EXPECT_EQ(taken, 9000);
    EXPECT_EQ(heldFiles(), 0);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM HPTAPPR WHERE APPRGB = '02'")), 1)
        << all.right(4000).toStdString();
    EXPECT_EQ(number(QStringLiteral("SELECT COALESCE(SUM(POINT), 0) FROM HPTAPPR WHERE APPRGB = '02'"))
                  - number(QStringLiteral("SELECT COALESCE(SUM(POINT), 0) FROM HPTAPPR WHERE APPRGB = '04'")),
              taken);
    // each customer's sale saved once: the points sale with its use row, the card sale with its
    // approval
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM HSALETOTAL")), 2);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM HSALETOTAL S JOIN HPTAPPR P ON P.REGNO = S.PREGSEQ "
                                    "AND P.APPRGB = '02' WHERE S.POINTAMT = 9000")),
              1);
    EXPECT_EQ(number(QStringLiteral("SELECT COALESCE(SUM(POINTAMT), 0) FROM HSALETOTAL")), taken);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM VAN")), 1);
    // the use's record settled with its row, nothing open or with staff, no order left open
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM PAY_INTENT WHERE EFFECT = 'POINTS' AND STATE = 'DONE' AND "
                                    "ROWKEY > 0")),
              1);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM PAY_INTENT WHERE STATE IN ('OPEN', 'WORKING', 'STAFF')")), 0)
        << all.right(4000).toStdString();
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM HTABLE_SUB")), 0);
    EXPECT_FALSE(all.contains(QStringLiteral("staff settle it")));
}

// The service takes the use and holds its answer past the kiosk's 15 s limit (the store there
// all along).
// The customer then goes back from the points dialog and chooses the card.
using PointsNoAnswerTest = StoreAwayPointsTest;

TEST_F(PointsNoAnswerTest, AnUnansweredUseIsWithStaffAndTheOrderIsNotPaidAgain)
{
    start(first, kPointsOrder + QStringLiteral(";300:fmPOINTUSE_01/Image17;300:fmPAYMENT_02/Image3"));
    ASSERT_TRUE(waitUntil([&] { return record().contains(QByteArray(" /") + kUse); }, kStepLimit))
        << log().right(3000).toStdString();
    ASSERT_TRUE(logged(QStringLiteral("outcome unknown"))) << log().right(3000).toStdString();
    // staff are called as for a card network's silence
    ASSERT_TRUE(logged(QStringLiteral("직원호출(결제확인필요) 포인트 9000원"))) << log().right(3000).toStdString();
    // the card the customer chose is not asked: the order's money waits for staff
    ASSERT_TRUE(logged(QStringLiteral("payment refused: a payment of this order waits for staff")))
        << log().right(3000).toStdString();
    first.terminate();
    EXPECT_TRUE(first.waitForFinished(int(kWaitLimit.count())));
    EXPECT_FALSE(folder.hasRequest(kNice, 1));

    // the service took the use once and its answer never reached the kiosk (its ledger holds
    // no answered use): the record with staff is all the kiosk knows, and it says so
    EXPECT_EQ(record().count(QByteArray(" /") + kUse), 1);
    int uses = 0;
    EXPECT_EQ(pointsTaken(&uses), 0);
    EXPECT_EQ(uses, 0);
    const QString all = log();
    EXPECT_FALSE(all.contains(QStringLiteral("DunmoMsg"))) << all.right(4000).toStdString();
    EXPECT_FALSE(all.contains(kSold));
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM PAY_INTENT WHERE EFFECT = 'POINTS' AND STATE = 'REFUSED'")),
              0);
    EXPECT_EQ(
        number(QStringLiteral("SELECT COUNT(*) FROM PAY_INTENT WHERE EFFECT = 'POINTS' AND STATE = 'STAFF' AND "
                              "AMOUNT = 9000 AND RESULT CONTAINING 'no answer' AND REQKEYS CONTAINING 'sale=98'")),
        1)
        << all.right(4000).toStdString();
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM PAY_INTENT WHERE EFFECT <> 'POINTS'")), 0);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM HSALETOTAL")), 0);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM HPTAPPR")), 0);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM VAN")), 0);
}

// Killed while the service holds its answer to the use: the start cannot know whether the points
// were used. As after the service's silence in a running kiosk, the use is with staff, staff are
// called, and the resumed order says it waits for staff and offers no pay key: the customer who
// touches pay and card at once is never charged by the card network.
TEST_F(PointsNoAnswerTest, KilledWhileTheUseWaitsTheResumedOrderTakesNoOtherMoney)
{
    start(first, kPointsOrder);
    ASSERT_TRUE(waitUntil([&] { return record().contains(QByteArray(" /") + kUse); }, kStepLimit))
        << log().right(3000).toStdString();
    ASSERT_EQ(::kill(pid_t(first.processId()), SIGKILL), 0);
    ASSERT_TRUE(first.waitForFinished(int(kWaitLimit.count())));
    // the service goes on with the use; its answer reaches nobody
    QFile::remove(folder.file(QStringLiteral("answers/%1.hold").arg(QLatin1String(kUse))));
    const qsizetype calls = record().count("sms_utf8.asp");

    const qsizetype before = log().size();
    start(second, QStringLiteral("3000:?imPAYMENT;1000:?fmPAYMENT_02/Image3"));
    // the card touched or not: what the kiosk made of it is in the log
    ASSERT_TRUE(waitUntil(
        [&] {
            const QString l = log().mid(before);
            return l.contains(QStringLiteral("skipped fmPAYMENT_02/Image3")) || l.contains(kSold)
                   || l.contains(QStringLiteral("payment refused: a payment of this order waits for staff"));
        },
        kStepLimit))
        << log().mid(before).toStdString();
    const QString after = log().mid(before);
    EXPECT_TRUE(after.contains(QStringLiteral("resumed order: a payment of it waits for staff, no pay key")))
        << after.toStdString();
    EXPECT_FALSE(after.contains(QStringLiteral("DunmoMsg"))) << after.toStdString();
    // staff were called
    EXPECT_GT(record().count("sms_utf8.asp"), calls);
    second.terminate();
    EXPECT_TRUE(second.waitForFinished(int(kWaitLimit.count())));

    EXPECT_FALSE(folder.hasRequest(kNice, 1));
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM PAY_INTENT WHERE EFFECT <> 'POINTS'")), 0);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM VAN")), 0);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM HSALETOTAL")), 0);
    // staff's list reads the service's silence; the order is still there for them
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM PAY_INTENT WHERE EFFECT = 'POINTS' AND STATE = 'STAFF' AND "
                                    "AMOUNT = 9000 AND RESULT STARTING WITH 'why=no answer'")),
              1)
        << log().right(4000).toStdString();
    EXPECT_GT(number(QStringLiteral("SELECT COUNT(*) FROM HTABLE_SUB")), 0);
}

// Part of the order in points as the store's server goes away: stopped once the use is stored
// (the kiosk learns it at its next look), or while the service works on the use (its answer kept
// on the kiosk's disk). The payment chooser, left with the rest due, closes by itself, as does the
// card dialog where the customer chose the card: the customer's finger reaches the order screen's
// pay key, which says ordering is paused, and staff are called once the store has been away a
// minute. Once the server is back the kept use goes in once, and the customer pays the rest by
// card (on the kiosk started again): one sale with its points and its card, the points used once.
using StoreAwayAtTheCardTest = StoreAwayPointsTest;

const QString kPartInPoints = QStringLiteral(
    "300:hint:F_MENU#1;300:imPAYMENT;300:fmPAYMENT_02/Image9;300:fmPOINTUSE_01/Image2;150:Image3;150:Image6;"
    "150:Image7;150:Image8;150:Image9;150:Image10;150:Image11;300:Image19;300:Image5;150:Image23;150:Image29;"
    "150:Image29;300:Image18");

TEST_P(StoreAwayAtTheCardTest, ThePaymentScreensCloseToTheOrderScreenAndTheUseGoesInOnce)
{
    const bool kept = GetParam().moment.workingMs >= 0;
    const QString hold = folder.file(QStringLiteral("answers/%1.hold").arg(QLatin1String(kUse)));
    if (!kept)
        QFile::remove(hold);
    start(first, kPartInPoints + QString::fromLatin1(GetParam().afterUse));
    if (kept) {
        ASSERT_TRUE(waitUntil([&] { return record().contains(QByteArray(" /") + kUse); }, kStepLimit))
            << log().right(3000).toStdString();
    } else {
        ASSERT_TRUE(
            waitUntil([&] { return number(QStringLiteral("SELECT COUNT(*) FROM HPTAPPR WHERE APPRGB = '02'")) == 1; },
                      kStepLimit))
            << log().right(3000).toStdString();
    }
    ::kill(pid_t(server.processId()), SIGKILL);
    server.stop();
    const qsizetype away = log().size();
    if (kept) {
        std::this_thread::sleep_for(std::chrono::milliseconds(GetParam().moment.workingMs));
        QFile::remove(hold);
        ASSERT_TRUE(waitUntil([&] { return heldFiles() == 1; }, kStepLimit)) << log().right(3000).toStdString();
    }

    // the finger lands on the order screen's pay key: no payment screen stays over it
    ASSERT_TRUE(waitUntil(
        [&] {
            return log().mid(away).contains(QStringLiteral("KIOSK_TEST_TOUCHES: touch fmMain/imPAYMENT"))
                   || log().mid(away).contains(QStringLiteral("KIOSK_TEST_TOUCHES: FAILED"));
        },
        kStepLimit));
    ASSERT_TRUE(log().mid(away).contains(QStringLiteral("KIOSK_TEST_TOUCHES: touch fmMain/imPAYMENT")))
        << log().mid(away).toStdString();
    // staff are called once the store has been away a minute
    ASSERT_TRUE(logged(QStringLiteral("직원호출: 매장 서버 응답없음"))) << log().mid(away).toStdString();
    const QString during = log().mid(away);
    EXPECT_TRUE(during.contains(QStringLiteral("payment refused: the store does not answer"))) << during.toStdString();
    EXPECT_FALSE(during.contains(QStringLiteral("DunmoMsg"))) << during.toStdString();
    EXPECT_FALSE(folder.hasRequest(kNice, 1));

    // the server back: the kept use goes in by itself
    ASSERT_TRUE(server.start()) << server.error().toStdString();
    ASSERT_TRUE(waitUntil(
        [&] {
            return heldFiles() == 0 && number(QStringLiteral("SELECT COUNT(*) FROM HPTAPPR WHERE APPRGB = '02'")) == 1;
        },
        kStepLimit))
        << log().right(4000).toStdString();
    first.terminate();
    EXPECT_TRUE(first.waitForFinished(int(kWaitLimit.count())));
    start(second, QStringLiteral("300:imPAYMENT;300:fmPAYMENT_02/Image3"));
    ASSERT_TRUE(logged(kSold)) << log().right(4000).toStdString();
    second.terminate();
    EXPECT_TRUE(second.waitForFinished(int(kWaitLimit.count())));

    const QString all = log();
    int uses = 0;
    EXPECT_EQ(pointsTaken(&uses), 1500);
    EXPECT_EQ(uses, 1);
    EXPECT_EQ(heldFiles(), 0);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM HPTAPPR WHERE APPRGB = '02'")), 1);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM HPTAPPR WHERE APPRGB = '04'")), 0);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM HSALETOTAL")), 1);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM HSALETOTAL S JOIN HPTAPPR P ON P.REGNO = S.PREGSEQ "
                                    "AND P.APPRGB = '02' WHERE S.POINTAMT = 1500 AND S.CREDIT = 7500")),
              1)
        << all.right(4000).toStdString();
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM VAN")), 1);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM PAY_INTENT WHERE STATE IN ('OPEN', 'WORKING', 'STAFF')")), 0)
        << all.right(4000).toStdString();
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM HTABLE_SUB")), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Outage, StoreAwayAtTheCardTest,
    ::testing::Values(
        // the card chosen on the chooser, unless it closed first
        Case{{"CardAfterTheUseIsStored", -1}, false, ";8000:?fmPAYMENT_02/Image3;3000:fmMain/imPAYMENT"},
        Case{{"AfterTheUseIsStored", -1}, false, ";1000:fmMain/imPAYMENT"},
        Case{{"BeforeTheUseIsStored", 0}, false, ";1000:fmMain/imPAYMENT"}),
    [](const auto &info) { return caseName(info.param.moment.name); });

// The store gone as the service takes the use: its answer comes 8 s later (the service working),
// or at once (just before its approval).
const Moment kWhileTheServiceWorks{"WhileTheServiceWorks", 8000};
const Moment kJustBeforeItsApproval{"JustBeforeItsApproval", 0};

INSTANTIATE_TEST_SUITE_P(Outage, StoreAwayPointsTest,
                         ::testing::Values(Case{kWhileTheServiceWorks, false}, Case{kJustBeforeItsApproval, false},
                                           Case{kWhileTheServiceWorks, true}, Case{kJustBeforeItsApproval, true}),
                         [](const auto &info) {
                             const Case &c = info.param;
                             return caseName((std::string(c.moment.name) + (c.kill ? "_Killed" : "")).c_str());
                         });

} // namespace
