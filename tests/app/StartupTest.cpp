// Start-up of the real kiosk executable on a test program folder (offscreen, message boxes
// answered by the test hook). Each test has its own folder, runtime folder, database and ports.
#include "support/FirebirdServer.h"
#include "support/TempDir.h"
#include "support/TestDatabase.h"
#include "support/WaitUntil.h"

#include "core/settings/IniFile.h"
#include "core/store/HeldCashRows.h"
#include "payment/HeldApprovals.h"
#include "payment/cash/HeldNoteCounts.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <functional>
#include <sys/types.h>
#include "support/TestPaths.h"

namespace {

const QString kBinary = (kioskBinaryDir() + QStringLiteral("/bin/kiosk"));
const QString kLocalServer = (kioskBinaryDir() + QStringLiteral("/bin/localserver"));

quint16 unusedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort(); // closed again at once: nothing listens there
}

// A program folder with the demo's configuration and a store database whose business day is open
// (or closed: `dayOpen` false).
class KioskFolder
{
public:
    explicit KioskFolder(bool withDatabase = true, bool dayOpen = true)
        : m_dayOpen(dayOpen)
    {
        const QDir demo((kioskSourceDir() + QStringLiteral("/demo")));
        for (const QString &name : demo.entryList(QStringList{QStringLiteral("*.ini")}, QDir::Files))
            QFile::copy(demo.filePath(name), folder.file(name));
        QDir(folder.path()).mkpath(QStringLiteral("database"));
        if (withDatabase)
            makeDatabase();
        // No download, no idle movie, no cash machine unless a test asks for one.
        setIni(QStringLiteral("Morvent.ini"), QStringLiteral("Morvent"), QStringLiteral("GMZNO"), QString());
        setIni(QStringLiteral("KIOSK.ini"), QStringLiteral("대기화면설정"), QStringLiteral("WaitDisplayType"),
               QStringLiteral("0"));
        setIni(QStringLiteral("KIOSK.ini"), QStringLiteral("기타설정"), QStringLiteral("useVORLA"),
               QStringLiteral("0"));
    }

    void setIni(const QString &file, const QString &section, const QString &key, const QString &value)
    {
        IniFile ini(folder.file(file));
        ini.writeString(section, key, value);
        ASSERT_TRUE(ini.save());
    }

    // Starts the kiosk; `exitAfterMs` ends its event loop after the main window is shown.
    void start(QProcess &p, int exitAfterMs, const QStringList &extraEnv = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("KIOSK_TEST_MSGBOX"), QStringLiteral("OK"));
        env.insert(QStringLiteral("KIOSK_PG_PATH"), folder.path());
        env.insert(QStringLiteral("KIOSK_RUNTIME_DIR"), runtime.path());
        env.insert(QStringLiteral("KIOSK_EXIT_AFTER_MS"), QString::number(exitAfterMs));
        env.insert(QStringLiteral("KIOSK_CASH_PORT"), QString::number(unusedPort()));
        env.insert(QStringLiteral("KIOSK_NOTICE_PORT"), QString::number(unusedPort()));
        env.insert(QStringLiteral("KIOSK_KITPRN_PORT"), QString::number(unusedPort()));
        for (const QString &kv : extraEnv)
            env.insert(kv.section(QLatin1Char('='), 0, 0), kv.section(QLatin1Char('='), 1));
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(folder.path());
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(kBinary, {});
        ASSERT_TRUE(p.waitForStarted(10000)) << qPrintable(kBinary);
    }

    QString log() const { return folder.todaysLog(); }
    bool waitForLog(const QString &text, int ms) const
    {
        return QTest::qWaitFor([&] { return log().contains(text); }, ms);
    }

    TestProgramFolder folder;
    QTemporaryDir runtime;

private:
    bool m_dayOpen = true;
    void makeDatabase()
    {
        const QString today = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
        TestDatabase db;
        ASSERT_TRUE(db.ok()) << qPrintable(db.error());
        ASSERT_TRUE(
            db.exec(QStringLiteral("INSERT INTO TIMEORIGIN (POSNO, GMZ, OPENDAY, CLOSEDAY) VALUES (1, ?, ?, ?)"),
                    {m_dayOpen ? QStringLiteral("1") : QStringLiteral("0"), today, today}));
        // Embedded Firebird holds the file while attached: detach before copying.
        QSqlDatabase conn = db.db();
        conn.close();
        ASSERT_TRUE(QFile::copy(db.path(), folder.file(QStringLiteral("database/POS"))));
    }
};

bool finish(QProcess &p, int ms)
{
    return QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, ms);
}

} // namespace

TEST(StartupTest, ReachesTheMainWindowAndASecondStartIsRefused)
{
    KioskFolder k;
    QProcess first;
    k.start(first, kFarLimitMs); // it must outlive the second start however slow that is
    ASSERT_TRUE(k.waitForLog(QStringLiteral("main window shown"), 120000)) << qPrintable(k.log());
    EXPECT_FALSE(k.log().contains(QStringLiteral("개점등록"))); // the day is open

    QProcess second;
    k.start(second, 60000);
    ASSERT_TRUE(finish(second, 60000));
    EXPECT_NE(second.exitCode(), 0);
    EXPECT_TRUE(k.log().contains(QStringLiteral("실행중입니다.")));
    EXPECT_EQ(k.log().count(QStringLiteral("main window shown")), 1);

    // The first one is untouched and ends normally when asked to.
    EXPECT_EQ(first.state(), QProcess::Running);
    EXPECT_FALSE(k.log().contains(QStringLiteral("kiosk ended")));
    ASSERT_EQ(::kill(pid_t(first.processId()), SIGTERM), 0);
    ASSERT_TRUE(finish(first, 60000));
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_TRUE(k.log().contains(QStringLiteral("kiosk ended")));
}

// No store server at all: the kiosk tries again on its (shortened) clock, then shows the box,
// which no one touches (no test answer): it closes by itself and the program ends non-zero.
TEST(StartupTest, NoStoreServerEndsTheKioskByItselfAfterItsAttemptsAndTheBox)
{
    KioskFolder k(false);
    k.setIni(QStringLiteral("Servers.ini"), QStringLiteral("POS"), QStringLiteral("Address"),
             QStringLiteral("127.0.0.1/%1").arg(unusedPort()));
    k.setIni(QStringLiteral("Servers.ini"), QStringLiteral("POS"), QStringLiteral("DBPATH"),
             k.folder.path() + QStringLiteral("/database/"));
    QProcess p;
    k.start(p, 5000,
            {QStringLiteral("KIOSK_TEST_MSGBOX="), QStringLiteral("KIOSK_STORE_WAIT_MS=3000"),
             QStringLiteral("KIOSK_STORE_RETRY_MS=500"), QStringLiteral("KIOSK_STORE_BOX_WAIT_MS=1500")});
    ASSERT_TRUE(finish(p, 120000)) << qPrintable(k.log());
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 2);
    const QString log = k.log();
    const QString box = QStringLiteral("데이버베이스 접속실패확인 후 재시작하십시요");
    EXPECT_EQ(log.count(box), 1) << qPrintable(log);
    // tried again before the box, and the box went by itself
    EXPECT_GE(log.count(QStringLiteral("store database not answering: attempt")), 2) << qPrintable(log);
    EXPECT_LT(log.lastIndexOf(QStringLiteral("store database not answering: attempt")), log.indexOf(box));
    EXPECT_GT(log.indexOf(QStringLiteral("message box closed by itself after 1500 ms")), log.indexOf(box));
    EXPECT_FALSE(log.contains(QStringLiteral("main window shown")));
    EXPECT_FALSE(log.contains(QStringLiteral("start-up done")));
}

// The store's server comes up only after the kiosk started (the machine that runs both boots):
// the kiosk keeps trying and reaches its first screen with no touch (no test answer to a box).
TEST(StartupTest, StoreServerThatComesUpLaterGivesTheFirstScreenWithoutATouch)
{
    FirebirdServer server;
    if (!server.start())
        GTEST_SKIP() << qPrintable(server.error());
    KioskFolder k;
    ASSERT_TRUE(server.writeServersIni(k.folder.path(), k.folder.path() + QStringLiteral("/database/")));
    server.stop();

    QProcess p;
    // a long wait: the server's start on a busy machine must not outlast it
    k.start(p, 1000, {QStringLiteral("KIOSK_TEST_MSGBOX="), QStringLiteral("KIOSK_STORE_WAIT_MS=600000")});
    ASSERT_TRUE(k.waitForLog(QStringLiteral("store database not answering: attempt 3"), 120000)) << qPrintable(k.log());
    EXPECT_FALSE(k.log().contains(QStringLiteral("main window shown")));
    ASSERT_TRUE(server.start()) << qPrintable(server.error());

    ASSERT_TRUE(finish(p, 300000)) << qPrintable(k.log());
    EXPECT_EQ(p.exitCode(), 0);
    const QString log = k.log();
    EXPECT_TRUE(log.contains(QStringLiteral("store database answered at attempt"))) << qPrintable(log);
    EXPECT_TRUE(log.contains(QStringLiteral("main window shown"))) << qPrintable(log);
    EXPECT_FALSE(log.contains(QStringLiteral("데이버베이스 접속실패확인 후 재시작하십시요")));
}

// The store's server comes back while the box after the attempts stands (a kiosk killed in an
// outage and started again by its service): the box goes at once and the kiosk reaches its first
// screen, with no touch, not waiting out the box and the service's next start.
TEST(StartupTest, StoreServerBackWhileTheBoxStandsGivesTheFirstScreenAtOnce)
{
    FirebirdServer server;
    if (!server.start())
        GTEST_SKIP() << qPrintable(server.error());
    KioskFolder k;
    ASSERT_TRUE(server.writeServersIni(k.folder.path(), k.folder.path() + QStringLiteral("/database/")));
    server.stop();

    QProcess p;
    // a box that would stand far longer than any start of the server
    k.start(p, 1000,
            {QStringLiteral("KIOSK_TEST_MSGBOX="), QStringLiteral("KIOSK_STORE_WAIT_MS=1500"),
             QStringLiteral("KIOSK_STORE_RETRY_MS=500"), QStringLiteral("KIOSK_STORE_BOX_WAIT_MS=3600000")});
    const QString box = QStringLiteral("데이버베이스 접속실패확인 후 재시작하십시요");
    ASSERT_TRUE(k.waitForLog(box, 120000)) << qPrintable(k.log());
    ASSERT_TRUE(server.start()) << qPrintable(server.error());

    ASSERT_TRUE(finish(p, 300000)) << qPrintable(k.log());
    EXPECT_EQ(p.exitCode(), 0);
    const QString log = k.log();
    EXPECT_EQ(log.count(box), 1) << qPrintable(log);
    EXPECT_GT(log.indexOf(QStringLiteral("store database answered while its box stood")), log.indexOf(box))
        << qPrintable(log);
    EXPECT_TRUE(log.contains(QStringLiteral("main window shown"))) << qPrintable(log);
    EXPECT_FALSE(log.contains(QStringLiteral("message box closed by itself")));
}

// A kiosk killed in an outage after a customer paid starts again with the payment on its disk and
// no store: after the wait staff are called once (the paid sale's ticket through the cash and print
// server, whose record shows it) and the screen says the payment is kept; with nothing held, nobody
// paid and nobody is called.
TEST(StartupTest, APaymentHeldOnDiskCallsStaffOnceWhenTheStoreDoesNotAnswer)
{
    const QString stamp = QStringLiteral("20240315123400");
    const struct
    {
        const char *held;
        std::function<bool(const QString &programFolder)> hold; // empty: nothing held
        int won;
    } cases[] = {
        {"card approval",
         [&](const QString &dir) {
             HeldApprovals::Entry e;
             e.van.TRS = QStringLiteral("CB");
             e.van.PASSNO = QStringLiteral("77001234");
             e.van.TOTAMOUNT = QStringLiteral("000009000");
             e.order.posNo = QStringLiteral("1");
             e.orderStamp = stamp;
             e.intent = 7;
             return HeldApprovals(dir + QStringLiteral("/held-approvals")).hold(e);
         },
         9000},
        {"notes counted",
         [&](const QString &dir) {
             CashLogRow c;
             c.ORDNO = stamp;
             c.INPUTDT = QStringLiteral("20240315123410");
             c.INPUT_10000 = 1;
             return HeldNoteCounts(dir + QStringLiteral("/held-note-counts")).holdCount(c, 8);
         },
         10000},
        {"change row",
         [&](const QString &dir) {
             CashRow r;
             r.TOTALAMT = 9000;
             r.RECVAMT = 10000;
             r.SENDAMT = 1000;
             r.ORDSTAMP = stamp;
             return HeldCashRows(dir + QStringLiteral("/held-cash-rows"))
                 .hold(r, QDateTime::currentDateTime(), nullptr);
         },
         9000},
        {"nothing", {}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.held);
        KioskFolder k(false);
        k.setIni(QStringLiteral("Servers.ini"), QStringLiteral("POS"), QStringLiteral("Address"),
                 QStringLiteral("127.0.0.1/%1").arg(unusedPort()));
        k.setIni(QStringLiteral("Morvent.ini"), QStringLiteral("Morvent"), QStringLiteral("NotCommSvr"),
                 QStringLiteral("0"));
        if (c.hold)
            ASSERT_TRUE(c.hold(k.folder.path()));
        const quint16 cashPort = unusedPort();
        const QString record = k.folder.file(QStringLiteral("cash-record.txt"));
        QProcess server;
        server.setProcessChannelMode(QProcess::MergedChannels);
        server.start(kLocalServer,
                     {QStringLiteral("--port"), QString::number(cashPort), QStringLiteral("--record"), record});
        ASSERT_TRUE(server.waitForStarted(10000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.readAll().contains("listening"); }, 60000));

        QProcess p;
        k.start(p, 5000,
                {QStringLiteral("KIOSK_TEST_MSGBOX="), QStringLiteral("KIOSK_STORE_WAIT_MS=1500"),
                 QStringLiteral("KIOSK_STORE_RETRY_MS=500"), QStringLiteral("KIOSK_STORE_BOX_WAIT_MS=3000"),
                 QStringLiteral("KIOSK_CASH_PORT=%1").arg(cashPort)});
        ASSERT_TRUE(finish(p, 120000)) << qPrintable(k.log());
        EXPECT_EQ(p.exitCode(), 2);
        server.kill();
        server.waitForFinished(10000);

        const QString log = k.log();
        QFile f(record);
        const QString kitchen = f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
        const QString box = QStringLiteral("데이버베이스 접속실패확인 후 재시작하십시요");
        if (!c.hold) {
            EXPECT_EQ(kitchen.count(QStringLiteral("키오스크에서 호출")), 0) << qPrintable(kitchen);
            EXPECT_FALSE(log.contains(QStringLiteral("직원호출"))) << qPrintable(log);
            EXPECT_FALSE(log.contains(QStringLiteral("결제가 완료되었습니다"))) << qPrintable(log);
            continue;
        }
        // one ticket with the running kiosk's words, though the box went on trying the store
        EXPECT_EQ(kitchen.count(QStringLiteral("키오스크에서 호출")), 1) << qPrintable(kitchen);
        EXPECT_TRUE(kitchen.contains(QStringLiteral("결제완료 주문저장안됨 %1원").arg(c.won))) << qPrintable(kitchen);
        EXPECT_EQ(log.count(QStringLiteral("직원호출(주문저장안됨) start-up %1원: 보냄").arg(c.won)), 1)
            << qPrintable(log);
        // after the wait, before the box
        const qsizetype call = log.indexOf(QStringLiteral("직원호출(주문저장안됨)"));
        EXPECT_GT(call, log.indexOf(QStringLiteral("store database not answering after")));
        EXPECT_LT(call, log.indexOf(box));
        EXPECT_TRUE(log.contains(QStringLiteral("start-up screen: 매장 데이터베이스에 연결하고 있습니다...")))
            << qPrintable(log);
        EXPECT_TRUE(
            log.contains(QStringLiteral("결제가 완료되었습니다 (%1원). 주문을 저장하고 있습니다. 직원을 호출했습니다.")
                             .arg(QLocale(QLocale::Korean).toString(c.won))))
            << qPrintable(log);
    }
}

// The staff call of a start that waits for its store, with a paid customer's approval on disk,
// meets a kitchen printer port that is not there: the port's words and the call not made are in
// the log, no box waits for a touch (the test hook is off: a box would hold the start), and the
// start ends as it does without the printer.
TEST(StartupTest, AStaffCallWhoseKitchenPrinterIsMissingHoldsNoStartOnABox)
{
    KioskFolder k(false);
    k.setIni(QStringLiteral("Servers.ini"), QStringLiteral("POS"), QStringLiteral("Address"),
             QStringLiteral("127.0.0.1/%1").arg(unusedPort()));
    k.setIni(QStringLiteral("Morvent.ini"), QStringLiteral("Morvent"), QStringLiteral("Extport1"), QStringLiteral("8"));
    k.setIni(QStringLiteral("Morvent.ini"), QStringLiteral("Morvent"), QStringLiteral("ExtKitPrt1"),
             QStringLiteral("1"));
    k.setIni(QStringLiteral("Servers.ini"), QStringLiteral("PORTS"), QStringLiteral("COM8"),
             k.folder.path() + QStringLiteral("/no-such-tty"));
    HeldApprovals::Entry e;
    e.van.TRS = QStringLiteral("CB");
    e.van.PASSNO = QStringLiteral("77001234");
    e.van.TOTAMOUNT = QStringLiteral("000009000");
    e.order.posNo = QStringLiteral("1");
    e.orderStamp = QStringLiteral("20240315123400");
    e.intent = 7;
    ASSERT_TRUE(HeldApprovals(k.folder.path() + QStringLiteral("/held-approvals")).hold(e));
    QProcess p;
    k.start(p, 5000,
            {QStringLiteral("KIOSK_TEST_MSGBOX="), QStringLiteral("KIOSK_STORE_WAIT_MS=1500"),
             QStringLiteral("KIOSK_STORE_RETRY_MS=500"), QStringLiteral("KIOSK_STORE_BOX_WAIT_MS=3000")});
    ASSERT_TRUE(finish(p, 120000)) << qPrintable(k.log());
    EXPECT_EQ(p.exitCode(), 2);
    const QString log = k.log();
    EXPECT_TRUE(log.contains(QStringLiteral("통신포트[8] 를 Open 할때 에러가 발생했습니다."))) << qPrintable(log);
    EXPECT_EQ(log.count(QStringLiteral("직원호출(주문저장안됨) start-up 9000원: 못보냄")), 1) << qPrintable(log);
    // the call went nowhere: the customer is not told that staff were called
    EXPECT_TRUE(log.contains(QStringLiteral("결제가 완료되었습니다 (9,000원). 주문을 저장하고 있습니다. 직원을 "
                                            "호출하지 못했습니다. 카운터에 문의해주세요.")))
        << qPrintable(log);
    EXPECT_FALSE(log.contains(QStringLiteral("직원을 호출했습니다"))) << qPrintable(log);
}

// A stop (SIGTERM from the service) while the kiosk waits for its store ends it at once, as
// through its shutdown, not after the wait and the box.
TEST(StartupTest, StopWhileWaitingForTheStoreEndsTheKioskAtOnce)
{
    KioskFolder k(false);
    k.setIni(QStringLiteral("Servers.ini"), QStringLiteral("POS"), QStringLiteral("Address"),
             QStringLiteral("127.0.0.1/%1").arg(unusedPort()));
    QProcess p;
    k.start(p, 5000, {QStringLiteral("KIOSK_TEST_MSGBOX="), QStringLiteral("KIOSK_STORE_WAIT_MS=600000")});
    ASSERT_TRUE(k.waitForLog(QStringLiteral("store database not answering: attempt 2"), 120000)) << qPrintable(k.log());
    ASSERT_EQ(::kill(pid_t(p.processId()), SIGTERM), 0);
    ASSERT_TRUE(finish(p, 60000)) << qPrintable(k.log());
    EXPECT_EQ(p.exitCode(), 0);
    const QString log = k.log();
    EXPECT_TRUE(log.contains(QStringLiteral("kiosk ended"))) << qPrintable(log);
    EXPECT_FALSE(log.contains(QStringLiteral("데이버베이스 접속실패확인 후 재시작하십시요")));
}

// A stop (SIGTERM from the service) during the start-up on a day that is open: the kiosk ends
// through its shutdown and says nothing wrong (the store still answers what the day is).
TEST(StartupTest, StopDuringTheStartUpSaysNothingWrong)
{
    KioskFolder k;
    const QString trace = k.runtime.filePath(QStringLiteral("startup.trace"));
    QProcess p;
    k.start(p, 120000, {QStringLiteral("KIOSK_STARTUP_TRACE=") + trace});
    // the store is open and the master-data loader shows (it stands a few seconds)
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            QFile f(trace);
            return f.open(QIODevice::ReadOnly) && f.readAll().contains("step 5 Vorla daily job");
        },
        120000))
        << qPrintable(k.log());
    ASSERT_EQ(::kill(pid_t(p.processId()), SIGTERM), 0);
    ASSERT_TRUE(finish(p, 60000)) << qPrintable(k.log());
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    const QString log = k.log();
    EXPECT_TRUE(log.contains(QStringLiteral("kiosk ended"))) << qPrintable(log);
    EXPECT_FALSE(log.contains(QStringLiteral("개점되지 않았습니다"))) << qPrintable(log);
    EXPECT_FALSE(log.contains(QStringLiteral("GetOpenStatus"))) << qPrintable(log);
}

// The day not open, the cash link down after its six checks and a card network's library that
// does not load: the unattended start-up says each in words and reaches the order screen without
// a box waiting for a touch.
TEST(StartupTest, DayNotOpenAndCashLinkDownAreSaidWithNoBoxAndStartUpGoesOn)
{
    KioskFolder k(true, false);
    k.setIni(QStringLiteral("KIOSK.ini"), QStringLiteral("기타설정"), QStringLiteral("CASH_MACHINE_TYPE"),
             QStringLiteral("1"));
    k.setIni(QStringLiteral("Morvent.ini"), QStringLiteral("Morvent"), QStringLiteral("VanGB"), QStringLiteral("10"));
    QProcess p;
    k.start(p, 1000);
    ASSERT_TRUE(finish(p, 120000)) << qPrintable(k.log());
    EXPECT_EQ(p.exitCode(), 0);
    const QString log = k.log();
    const QString dayWords = QStringLiteral("개점되지 않았습니다. 관리자에게 문의하세요."); // the store's own words
    const QString cashWords = QStringLiteral("현금제어모듈 PG이 실행중이지 않아 현금기능을 사용할 수 없습니다.");
    EXPECT_TRUE(log.contains(dayWords)) << qPrintable(log);
    EXPECT_EQ(log.count(cashWords), 1) << qPrintable(log);
    EXPECT_TRUE(log.contains(QStringLiteral("cash link down after 6 checks")));
    EXPECT_LT(log.indexOf(cashWords), log.indexOf(QStringLiteral("main window shown")));
    EXPECT_TRUE(log.contains(QStringLiteral("Tavrin모듈로드실패"))) << qPrintable(log);
    EXPECT_TRUE(log.contains(QStringLiteral("FormShow: start-up done"))) << qPrintable(log);
    // the test hook answers any box at once and notes it: none was shown
    EXPECT_FALSE(log.contains(QStringLiteral("DunmoMsg(test)"))) << qPrintable(log);
    EXPECT_FALSE(log.contains(QStringLiteral("MessageBox(test)"))) << qPrintable(log);
}

TEST(StartupTest, CorruptIniAndMissingDevicesDoNotStopStartUp)
{
    KioskFolder k;
    // Unreadable bytes in KIOSK.ini, a pager on a port whose device does not exist, a Tavrin
    // network without its library: each is reported and start-up reaches the main window.
    QFile f(k.folder.file(QStringLiteral("KIOSK.ini")));
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write("\n[\xff\xfe garbage\n=\x01\x02\nuseBell\n");
    f.close();
    k.setIni(QStringLiteral("KIOSK.ini"), QStringLiteral("기타설정"), QStringLiteral("useBell"), QStringLiteral("1"));
    k.setIni(QStringLiteral("KIOSK.ini"), QStringLiteral("기타설정"), QStringLiteral("bellPort"), QStringLiteral("7"));
    k.setIni(QStringLiteral("Servers.ini"), QStringLiteral("PORTS"), QStringLiteral("COM7"),
             k.folder.path() + QStringLiteral("no-such-tty"));
    k.setIni(QStringLiteral("Morvent.ini"), QStringLiteral("Morvent"), QStringLiteral("VanGB"), QStringLiteral("10"));
    QProcess p;
    k.start(p, 1000);
    ASSERT_TRUE(finish(p, 120000)) << qPrintable(k.log());
    EXPECT_EQ(p.exitCode(), 0);
    const QString log = k.log();
    EXPECT_TRUE(log.contains(QStringLiteral("호출벨 통신포트[7] 를 Open 할때 에러가 발생했습니다.")))
        << qPrintable(log);
    EXPECT_TRUE(log.contains(QStringLiteral("Tavrin모듈로드실패")));
    EXPECT_TRUE(log.contains(QStringLiteral("main window shown")));
}

TEST(StartupTest, TermAndIntEndTheKioskThroughItsShutdown)
{
    for (const int signo : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signo);
        KioskFolder k;
        QProcess p;
        k.start(p, 120000);
        ASSERT_TRUE(k.waitForLog(QStringLiteral("main window shown"), 120000)) << qPrintable(k.log());
        ASSERT_EQ(::kill(pid_t(p.processId()), signo), 0);
        ASSERT_TRUE(finish(p, 30000)) << qPrintable(k.log());
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0);
        const QString log = k.log();
        EXPECT_TRUE(log.contains(QStringLiteral("signal %1: ending").arg(signo))) << qPrintable(log);
        EXPECT_TRUE(log.contains(QStringLiteral("kiosk ended")));
    }
}
