// Real kiosks (the built program, each with its own program folder, cash machine and card
// client) on one store database of a private server: their orders meet in nothing but the
// store, and no two of them run at one POS number.
#include "core/settings/IniFile.h"
#include "core/store/Database.h"
#include "core/store/PosLease.h"
#include "support/CaseName.h"
#include "support/FirebirdServer.h"
#include "support/TempDir.h"
#include "support/TestDatabase.h"
#include "support/TestPaths.h"
#include "support/WaitUntil.h"

#include "../faults/NiceScript.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QSysInfo>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <vector>

namespace {

const QString kKiosk = kioskBinaryDir() + QStringLiteral("/bin/kiosk");
const QString kLocalServer = kioskBinaryDir() + QStringLiteral("/bin/localserver");
// bounds a run gone wrong; a good one ends long before
constexpr std::chrono::milliseconds kRunLimit{240000};
// what the kiosk logs once a sale is saved and its printouts are done
const QString kSold = QStringLiteral("sale outputs done, order");

quint16 unusedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// One kiosk: its program folder with the demo's settings at its own POS number, pointed at the
// store on the server; a cash machine whose customer puts in a 10,000-won note a while after each
// accept and that pays change from its hopper; the NICE card client approving after a while.
class Kiosk
{
public:
    Kiosk(const FirebirdServer &server, const QString &databaseFolder, int posNo)
    {
        const QDir demo(kioskSourceDir() + QStringLiteral("/demo"));
        for (const QString &name : demo.entryList(QStringList{QStringLiteral("*.ini")}, QDir::Files))
            QFile::copy(demo.filePath(name), folder.file(name));
        server.writeServersIni(folder.path(), databaseFolder);
        set(QStringLiteral("Morvent.ini"), QStringLiteral("Morvent"), QStringLiteral("PosNo"), QString::number(posNo));
        set(QStringLiteral("Morvent.ini"), QStringLiteral("Morvent"), QStringLiteral("VanGB"), QStringLiteral("3"));
        set(QStringLiteral("Morvent.ini"), QStringLiteral("Morvent"), QStringLiteral("GMZNO"), QString());
        set(QStringLiteral("Morvent.ini"), QStringLiteral("Morvent"), QStringLiteral("NotCommSvr"),
            QStringLiteral("0"));
        set(QStringLiteral("KIOSK.ini"), QStringLiteral("기타설정"), QStringLiteral("CASH_MACHINE_TYPE"),
            QStringLiteral("1"));
        set(QStringLiteral("KIOSK.ini"), QStringLiteral("기타설정"), QStringLiteral("TAKEOUT_OPTION"),
            QStringLiteral("1"));
        set(QStringLiteral("KIOSK.ini"), QStringLiteral("기타설정"), QStringLiteral("dspCashR"), QStringLiteral("1"));
        set(QStringLiteral("KIOSK.ini"), QStringLiteral("기타설정"), QStringLiteral("useVORLA"), QStringLiteral("0"));
        set(QStringLiteral("KIOSK.ini"), QStringLiteral("대기화면설정"), QStringLiteral("WaitDisplayType"),
            QStringLiteral("0"));
        set(QStringLiteral("Servers.ini"), QStringLiteral("KIOSK"), QStringLiteral("CashReplyWaitMs"),
            QStringLiteral("5000"));
        QDir(folder.path()).mkpath(QStringLiteral("NICEVCAT"));
        QFile::copy(builtFile(NICE_STANDIN), folder.file(QStringLiteral("NICEVCAT/libNVCAT.so")));
        // the approval a few seconds after the request: the others' payments run meanwhile
        folder.write(QStringLiteral("NICEVCAT/libNVCAT.script"), niceApprovalLine(3000));
        cashPort = unusedPort();
        machine.setProcessChannelMode(QProcess::MergedChannels);
        machine.start(kLocalServer, {QStringLiteral("--port"), QString::number(cashPort), QStringLiteral("--notes"),
                                     QStringLiteral("2500:10000"), QStringLiteral("--hopper-ms"), QStringLiteral("300"),
                                     QStringLiteral("--ledger"), folder.file(QStringLiteral("ledger.txt")),
                                     QStringLiteral("--record"), folder.file(QStringLiteral("cash-record.txt"))});
    }
    ~Kiosk()
    {
        stop();
        machine.kill();
        machine.waitForFinished(3000);
    }
    bool machineListens()
    {
        return waitUntil([&] { return machine.readAll().contains("listening"); });
    }

    void set(const QString &file, const QString &section, const QString &key, const QString &value)
    {
        IniFile ini(folder.file(file));
        ini.writeString(section, key, value);
        ASSERT_TRUE(ini.save());
    }
    void start(const QString &touches, const QString &now = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("KIOSK_TEST_MSGBOX"), QStringLiteral("OK"));
        env.insert(QStringLiteral("KIOSK_PG_PATH"), folder.path());
        env.insert(QStringLiteral("KIOSK_RUNTIME_DIR"), runtime.path());
        env.insert(QStringLiteral("KIOSK_CASH_PORT"), QString::number(cashPort));
        env.insert(QStringLiteral("KIOSK_NOTICE_PORT"), QString::number(unusedPort()));
        env.insert(QStringLiteral("KIOSK_KITPRN_PORT"), QString::number(unusedPort()));
        for (const char *name : {"KIOSK_EXIT_AFTER_MS", "KIOSK_TEST_TOUCHES", "KIOSK_KILL_AT", "KIOSK_TEST_NOW"})
            env.remove(QString::fromLatin1(name));
        if (!touches.isEmpty())
            env.insert(QStringLiteral("KIOSK_TEST_TOUCHES"), touches);
        if (!now.isEmpty())
            env.insert(QStringLiteral("KIOSK_TEST_NOW"), now);
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(kKiosk, {});
        EXPECT_TRUE(process.waitForStarted(10000));
    }
    bool logged(const QString &text, int times = 1) const { return folder.todaysLog().count(text) >= times; }
    bool ended() { return process.state() == QProcess::NotRunning || process.waitForFinished(0); }
    // Ends the kiosk the normal way.
    void stop()
    {
        if (process.state() == QProcess::NotRunning)
            return;
        process.terminate();
        if (!process.waitForFinished(60000)) {
            process.kill();
            process.waitForFinished(10000);
        }
    }
    // won the machine took in and paid out, from its own ledger
    QPair<int, int> money() const
    {
        int in = 0, out = 0;
        for (const QByteArray &l : folder.read(QStringLiteral("ledger.txt")).split('\n')) {
            if (l.startsWith("IN "))
                in += l.mid(3).toInt();
            else if (l.startsWith("OUT "))
                out += l.mid(4).toInt();
        }
        return {in, out};
    }
    std::string tail() const { return folder.todaysLog().right(3000).toStdString(); }

    TestProgramFolder folder;
    QTemporaryDir runtime;
    QProcess machine, process;
    quint16 cashPort = 0;
};

class RealKiosksTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!server.start())
            GTEST_SKIP() << "private Firebird server not available: " << server.error().toStdString();
        // the demo store (menu, POS 1's day open), served by the server
        for (const char *ini : {"Morvent.ini", "KIOSK.ini"})
            QFile::copy(kioskSourceDir() + QStringLiteral("/demo/") + QString::fromLatin1(ini),
                        store.file(QString::fromLatin1(ini)));
        QProcess make;
        make.start(kioskSourceDir() + QStringLiteral("/scripts/demo-store"), {store.path()});
        ASSERT_TRUE(make.waitForFinished(int(kRunLimit.count())));
        ASSERT_EQ(make.exitCode(), 0) << make.readAllStandardError().toStdString();
    }
    void TearDown() override { TestDatabase::closeConnection(QStringLiteral("check")); }

    QString databaseFolder() const { return store.file(QStringLiteral("database/")); }
    QSqlDatabase check()
    {
        QSqlDatabase db = QSqlDatabase::database(QStringLiteral("check"), false);
        if (!db.isValid())
            db = StoreDatabase::addConnection(QStringLiteral("check"),
                                              server.databaseName(store.file(QStringLiteral("database/POS"))),
                                              server.password());
        if (!db.isOpen())
            db.open();
        return db;
    }
    QVariant scalar(const QString &sql)
    {
        QSqlQuery q(check());
        if (!q.exec(sql) || !q.next()) {
            ADD_FAILURE() << sql.toStdString() << ": " << q.lastError().text().toStdString();
            return {};
        }
        return q.value(0);
    }
    bool exec(const QString &sql)
    {
        QSqlDatabase db = check();
        QSqlQuery q(db);
        const bool ok = q.exec(sql);
        EXPECT_TRUE(ok) << sql.toStdString() << ": " << q.lastError().text().toStdString();
        db.commit();
        return ok;
    }

    FirebirdServer server;
    TestProgramFolder store{false};
};

struct FourKiosksCase
{
    const char *name;
    bool serverKilled; // the store's server killed while the first payments run, then started again
};

void PrintTo(const FourKiosksCase &c, std::ostream *os)
{
    *os << c.name;
}

class FourKiosks
    : public RealKiosksTest
    , public ::testing::WithParamInterface<FourKiosksCase>
{
};

// Four kiosks sell at once, each a cash order paid with a 10,000-won note (1,000 won change) and a
// card order, in turn the other way round on every other kiosk. Their clocks are held at one
// moment, so the four orders of each round start in the same second: every kiosk's order has
// the stamp of the others'. Each sale is saved once with its own line, each change paid out by
// its own machine (or, where the store's server was killed under it, owed on a numbered
// voucher), and no payment is refused or left open.
TEST_P(FourKiosks, OrdersStartedInTheSameSecondAreEachSoldOnceWhole)
{
    const FourKiosksCase &c = GetParam();
    constexpr int kKiosks = 4;
    for (int pos = 2; pos <= kKiosks; ++pos) // every kiosk has its own day, open
        ASSERT_TRUE(exec(QStringLiteral("INSERT INTO TIMEORIGIN (POSNO, GMZ, OPENDAY, CLOSEDAY) SELECT %1, GMZ, "
                                        "OPENDAY, CLOSEDAY FROM TIMEORIGIN WHERE POSNO = 1")
                             .arg(pos)));
    TestDatabase::closeConnection(QStringLiteral("check"));

    const QString order = QStringLiteral("300:hint:F_MENU#1;300:imPAYMENT;300:fmPAYMENT_02/");
    const QString cash = order + QStringLiteral("Image2;300:fmCOMPLETE_01/Image4");
    const QString card = order + QStringLiteral("Image3;300:fmCOMPLETE_01/Image4");
    const QString now = QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("095924");
    std::vector<std::unique_ptr<Kiosk>> kiosks;
    for (int pos = 1; pos <= kKiosks; ++pos) {
        kiosks.push_back(std::make_unique<Kiosk>(server, databaseFolder(), pos));
        ASSERT_TRUE(kiosks.back()->machineListens());
    }
    for (int pos = 1; pos <= kKiosks; ++pos)
        kiosks[size_t(pos - 1)]->start(pos % 2 ? cash + QLatin1Char(';') + card : card + QLatin1Char(';') + cash, now);
    if (c.serverKilled) {
        // every kiosk's first payment under way (the card network asked, the cash machine asked to
        // take notes): the server goes at once, as a failing machine's
        for (auto &k : kiosks)
            ASSERT_TRUE(waitUntil(
                [&] {
                    return k->logged(QStringLiteral("NICE 요청("))
                           || k->folder.read(QStringLiteral("ledger.txt")).contains("CMD $02") || k->ended();
                },
                kRunLimit))
                << k->tail();
        ASSERT_EQ(::kill(pid_t(server.processId()), SIGKILL), 0);
        server.stop();
        for (auto &k : kiosks)
            ASSERT_TRUE(
                waitUntil([&] { return k->logged(QStringLiteral("store not answering")) || k->ended(); }, kRunLimit))
                << k->tail();
        ASSERT_TRUE(server.start()) << server.error().toStdString();
    }
    for (int pos = 1; pos <= kKiosks; ++pos) {
        Kiosk &k = *kiosks[size_t(pos - 1)];
        EXPECT_TRUE(waitUntil([&] { return k.logged(kSold, 2) || k.ended(); }, kRunLimit))
            << "POS " << pos << " did not sell twice\n"
            << k.tail();
    }
    for (int pos = 1; pos <= kKiosks; ++pos) {
        Kiosk &k = *kiosks[size_t(pos - 1)];
        k.stop();
        EXPECT_EQ(k.process.exitCode(), 0) << "POS " << pos;
        EXPECT_FALSE(k.logged(QStringLiteral("FAILED"))) << "POS " << pos << "\n" << k.tail();
        EXPECT_FALSE(k.logged(QStringLiteral("not asked"))) << "POS " << pos << "\n" << k.tail();
        // its own machine took the note and paid the change of its cash sale, or what it could
        // not pay is owed on a numbered voucher of that kiosk
        const QPair<int, int> money = k.money();
        EXPECT_EQ(money.first, 10000) << "POS " << pos;
        const int owed = scalar(QStringLiteral("SELECT COALESCE(SUM(RES_AMT), 0) FROM KIOSK_CASH WHERE SALEGB = '1' "
                                               "AND POSNO = '%1' AND COALESCE(BARCODENO, '') <> ''")
                                    .arg(pos))
                             .toInt();
        EXPECT_EQ(money.second + owed, 1000) << "POS " << pos << " paid " << money.second << ", owes " << owed;
        if (!c.serverKilled)
            EXPECT_EQ(owed, 0) << "POS " << pos;
    }

    // The orders of each round shared their stamp second across the four kiosks.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(DISTINCT ORDSTAMP) FROM PAY_INTENT WHERE THING = 'ORDER'")).toInt(),
              2);
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT COUNT(DISTINCT POSNO) FROM PAY_INTENT WHERE ORDSTAMP = '%1'").arg(now)).toInt(),
        kKiosks);
    // Every sale once, per kiosk one paid in cash and one by card, each with its own one line.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM HSALETOTAL")).toInt(), 2 * kKiosks);
    for (int pos = 1; pos <= kKiosks; ++pos)
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) || ' ' || SUM(CASH) || ' ' || SUM(CREDIT) FROM HSALETOTAL "
                                        "WHERE POSNO = %1 AND TOTALAMT = 9000")
                             .arg(pos))
                      .toString(),
                  QStringLiteral("2 9000 9000"))
            << "POS " << pos;
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM HSALETOTAL T WHERE (SELECT COUNT(*) || ' ' || SUM(S.AMOUNT) "
                                    "FROM HSALE S WHERE S.POSNO = T.POSNO AND S.PNDT = T.PNDT AND S.PSEQ = T.PSEQ) "
                                    "<> '1 ' || T.TOTALAMT"))
                  .toInt(),
              0);
    // each card sale has its own approval, each cash sale its change asked once
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(DISTINCT CR) FROM VAN")).toInt(), kKiosks);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM VAN")).toInt(), kKiosks);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(DISTINCT POSNO) || ' ' || COUNT(*) || ' ' || SUM(REQ_AMT) FROM "
                                    "KIOSK_CASH WHERE SALEGB IN ('1', '3')"))
                  .toString(),
              QStringLiteral("4 4 4000"));
    if (!c.serverKilled)
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM KIOSK_CASH WHERE SALEGB = '1'")).toInt(), 0);
    // nothing open: no order left stored, no payment record unsettled
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM HTABLE_SUB")).toInt(), 0);
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT COUNT(*) FROM PAY_INTENT WHERE STATE IN ('OPEN', 'WORKING', 'STAFF')")).toInt(),
        0);
}

// clang-format off
const FourKiosksCase kFourKiosksCases[] = {
    {"the store answering throughout", false},
    {"the store's server killed once", true},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Runs, FourKiosks, ::testing::ValuesIn(kFourKiosksCases),
                         [](const auto &info) { return caseName(info.param.name); });

// A second kiosk set up at the number a running kiosk holds says so and goes no further; once
// the first is gone without a word (killed) and the bound has passed, it starts at that number.
TEST_F(RealKiosksTest, ASecondKioskAtANumberInUseRefusesToStartInWords)
{
    Kiosk first(server, databaseFolder(), 1), second(server, databaseFolder(), 1);
    first.start({});
    ASSERT_TRUE(
        waitUntil([&] { return first.logged(QStringLiteral("main window shown")) || first.ended(); }, kRunLimit))
        << first.tail();
    ASSERT_FALSE(first.ended()) << first.tail();

    second.start({});
    ASSERT_TRUE(waitUntil([&] { return second.ended(); }, kRunLimit)) << second.tail();
    EXPECT_EQ(second.process.exitCode(), 3);
    const QString log = second.folder.todaysLog();
    // the words on its screen: the number, the kiosk that holds it and what to change
    const qsizetype box = log.indexOf(QStringLiteral("POS 번호 1"));
    ASSERT_GE(box, 0) << log.toStdString();
    const QString words = log.mid(box, 400);
    for (const QString &part : {first.folder.path().chopped(1), QStringLiteral("Morvent.ini"), QStringLiteral("PosNo")})
        EXPECT_TRUE(words.contains(part)) << part.toStdString() << " not in: " << words.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("main window shown")));
    EXPECT_FALSE(log.contains(QStringLiteral("start-up done"))) << "it went on";
    EXPECT_EQ(first.process.state(), QProcess::Running);

    // The first kiosk loses its power: its hold stays until the bound, by the server's clock,
    // which the store's row is set past here.
    ASSERT_EQ(::kill(pid_t(first.process.processId()), SIGKILL), 0);
    first.process.waitForFinished(10000);
    ASSERT_TRUE(exec(QStringLiteral("UPDATE POS_LEASE SET SEEN = DATEADD(-31 SECOND TO CURRENT_TIMESTAMP)")));
    TestDatabase::closeConnection(QStringLiteral("check"));
    second.start({});
    EXPECT_TRUE(
        waitUntil([&] { return second.logged(QStringLiteral("main window shown")) || second.ended(); }, kRunLimit))
        << second.tail();
    EXPECT_TRUE(second.logged(QStringLiteral("POS 1 held"))) << second.tail();
    EXPECT_FALSE(second.ended());
}

// A running kiosk stopped past the bound while a card payment ran, and a second kiosk started at
// its number meanwhile: once it runs again it finishes that sale, then takes no more orders, says
// so in the words of the start's refusal and ends as that refusal does. The second runs on.
TEST_F(RealKiosksTest, AKioskWhoseNumberWasTakenOverFinishesThePaymentInHandThenLeavesInWords)
{
    Kiosk first(server, databaseFolder(), 1), second(server, databaseFolder(), 1);
    ASSERT_TRUE(first.machineListens());
    first.start(QStringLiteral("300:hint:F_MENU#1;300:imPAYMENT;300:fmPAYMENT_02/Image3;300:fmCOMPLETE_01/Image4"));
    ASSERT_TRUE(waitUntil([&] { return first.logged(QStringLiteral("NICE 요청(")) || first.ended(); }, kRunLimit))
        << first.tail();
    ASSERT_EQ(::kill(pid_t(first.process.processId()), SIGSTOP), 0);
    // stopped past the bound, by the server's clock
    ASSERT_TRUE(exec(QStringLiteral("UPDATE POS_LEASE SET SEEN = DATEADD(-31 SECOND TO CURRENT_TIMESTAMP)")));
    TestDatabase::closeConnection(QStringLiteral("check"));
    second.start({});
    const bool secondRuns =
        waitUntil([&] { return second.logged(QStringLiteral("start-up done")) || second.ended(); }, kRunLimit);
    ASSERT_EQ(::kill(pid_t(first.process.processId()), SIGCONT), 0);
    ASSERT_TRUE(secondRuns) << second.tail();
    ASSERT_FALSE(second.ended()) << second.tail();

    ASSERT_TRUE(waitUntil([&] { return first.ended(); }, kRunLimit)) << first.tail();
    EXPECT_EQ(first.process.exitCode(), 3) << first.tail();
    const QString log = first.folder.todaysLog();
    // the sale in hand first, then the words
    const qsizetype sold = log.indexOf(kSold), stopped = log.indexOf(QStringLiteral("ordering stopped"));
    ASSERT_GE(sold, 0) << first.tail();
    ASSERT_GT(stopped, sold) << first.tail();
    // the very words a kiosk refused that number at its start shows, naming the second kiosk
    // (the log writes a line break as "\\r")
    const QString words =
        PosLease::inUseText(QStringLiteral("1"), QSysInfo::machineHostName() + QLatin1Char(':') + second.folder.path())
            .replace(QLatin1Char('\r'), QStringLiteral("\\r"));
    EXPECT_TRUE(log.mid(stopped).contains(words)) << first.tail();
    EXPECT_TRUE(first.logged(QStringLiteral("kiosk ended: its POS number is in use"))) << first.tail();
    EXPECT_FALSE(first.logged(QStringLiteral("FAILED"))) << first.tail();

    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) || ' ' || SUM(CREDIT) FROM HSALETOTAL")).toString(),
              QStringLiteral("1 9000"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM VAN")).toInt(), 1);
    // the second kiosk left the first's payment in hand to it: the first settled it
    EXPECT_TRUE(second.logged(QStringLiteral("taken over from"))) << second.tail();
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT COUNT(*) FROM PAY_INTENT WHERE STATE IN ('OPEN', 'WORKING', 'STAFF')")).toInt(),
        0)
        << second.tail();
    // the number stays the second kiosk's
    EXPECT_EQ(second.process.state(), QProcess::Running);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM POS_LEASE WHERE KIOSK LIKE '%%1'").arg(second.folder.path()))
                  .toInt(),
              1);
}

// The store's server gone past the bound with no other kiosk at the number: once it answers the
// kiosk renews its hold quietly and runs on; a second kiosk at that number is still refused.
TEST_F(RealKiosksTest, AKioskKeepsItsNumberQuietlyAfterAStoreOutagePastTheBound)
{
    Kiosk first(server, databaseFolder(), 1), second(server, databaseFolder(), 1);
    first.start({});
    ASSERT_TRUE(waitUntil([&] { return first.logged(QStringLiteral("start-up done")) || first.ended(); }, kRunLimit))
        << first.tail();
    ASSERT_EQ(::kill(pid_t(server.processId()), SIGKILL), 0);
    server.stop();
    ASSERT_TRUE(
        waitUntil([&] { return first.logged(QStringLiteral("its hold not renewed")) || first.ended(); }, kRunLimit))
        << first.tail();
    ASSERT_TRUE(server.start()) << server.error().toStdString();
    // away past the bound, by the server's clock
    ASSERT_TRUE(exec(QStringLiteral("UPDATE POS_LEASE SET SEEN = DATEADD(-%1 SECOND TO CURRENT_TIMESTAMP)")
                         .arg(PosLease::kStaleSeconds + 30)));
    EXPECT_TRUE(waitUntil(
        [&] {
            return first.ended()
                   || scalar(QStringLiteral("SELECT COUNT(*) FROM POS_LEASE WHERE SEEN > DATEADD(-%1 SECOND TO "
                                            "CURRENT_TIMESTAMP)")
                                 .arg(PosLease::kStaleSeconds))
                              .toInt()
                          == 1;
        },
        kRunLimit))
        << first.tail();
    EXPECT_FALSE(first.ended()) << first.tail();
    EXPECT_FALSE(first.logged(QStringLiteral("POS 번호"))) << first.tail();
    EXPECT_FALSE(first.logged(QStringLiteral("held by another kiosk"))) << first.tail();
    TestDatabase::closeConnection(QStringLiteral("check"));

    second.start({});
    ASSERT_TRUE(waitUntil([&] { return second.ended(); }, kRunLimit)) << second.tail();
    EXPECT_EQ(second.process.exitCode(), 3) << second.tail();
    EXPECT_TRUE(second.logged(first.folder.path().chopped(1))) << second.tail();
    EXPECT_EQ(first.process.state(), QProcess::Running);
}

} // namespace
