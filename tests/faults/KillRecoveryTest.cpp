// The built kiosk is killed (SIGKILL) right after one step of a paid order and started again
// on the same store: what was committed stays, the order completes exactly once, and nothing
// is charged or paid out twice.
#include "support/CaseName.h"
#include "support/TempDir.h"
#include "support/WaitUntil.h"

#include "NiceScript.h"
#include "core/settings/IniFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include "support/TestPaths.h"

namespace {

const QString kKiosk = (kioskBinaryDir() + QStringLiteral("/bin/kiosk"));
const QString kLocalServer = (kioskBinaryDir() + QStringLiteral("/bin/localserver"));
// bounds one run of the kiosk that has gone wrong; a good run ends long before
constexpr std::chrono::milliseconds kRunLimit{180000};

quint16 unusedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

struct KillCase
{
    const char *step;
    bool card;
    bool payAgain; // killed before any money moved: the customer pays on the resumed cart
};

void PrintTo(const KillCase &c, std::ostream *os)
{
    *os << (c.card ? "card " : "cash ") << c.step;
}

// The demo store with a cash machine that pays out change, the NICE network and no prompts
// between the payment and the sale.
class KillRecoveryTest : public ::testing::TestWithParam<KillCase>
{
protected:
    void SetUp() override
    {
        const QDir demo((kioskSourceDir() + QStringLiteral("/demo")));
        for (const QString &name : demo.entryList(QStringList{QStringLiteral("*.ini")}, QDir::Files))
            ASSERT_TRUE(QFile::copy(demo.filePath(name), folder.file(name)));
        QDir(folder.path()).mkpath(QStringLiteral("log"));
        QProcess make;
        make.start((kioskSourceDir() + QStringLiteral("/scripts/demo-store")), {folder.path()});
        ASSERT_TRUE(make.waitForFinished(int(kRunLimit.count()))); // bounds a hang only: a loaded machine is slow
        ASSERT_EQ(make.exitCode(), 0) << make.readAllStandardError().toStdString();
        set(QStringLiteral("KIOSK.ini"), QStringLiteral("기타설정"), QStringLiteral("CASH_MACHINE_TYPE"), "1");
        set(QStringLiteral("KIOSK.ini"), QStringLiteral("기타설정"), QStringLiteral("TAKEOUT_OPTION"), "1");
        set(QStringLiteral("KIOSK.ini"), QStringLiteral("기타설정"), QStringLiteral("dspCashR"), "1");
        set(QStringLiteral("KIOSK.ini"), QStringLiteral("기타설정"), QStringLiteral("useVORLA"), "0");
        set(QStringLiteral("Morvent.ini"), QStringLiteral("Morvent"), QStringLiteral("VanGB"), "3");
        set(QStringLiteral("Morvent.ini"), QStringLiteral("Morvent"), QStringLiteral("GMZNO"), "");
        // kitchen tickets through the cash and print server, whose record shows them
        set(QStringLiteral("Morvent.ini"), QStringLiteral("Morvent"), QStringLiteral("NotCommSvr"), "0");
        set(QStringLiteral("Servers.ini"), QStringLiteral("KIOSK"), QStringLiteral("CashReplyWaitMs"), "5000");
        QDir(folder.path()).mkpath(QStringLiteral("NICEVCAT"));
        ASSERT_TRUE(QFile::copy(builtFile(NICE_STANDIN), folder.file(QStringLiteral("NICEVCAT/libNVCAT.so"))));
        folder.write(QStringLiteral("NICEVCAT/libNVCAT.script"), niceApprovalLine());
        // one 10,000-won note for a 9,000-won order; 1,000 won of change paid out
        folder.write(QStringLiteral("cash.txt"), "$01\t$01,1,0,\\r\\n\n$02\t$02,9,0,0,0,0,0,0,0,1,\\r\\n\n"
                                                 "$04\t$04,8,0,1000,1000,0,0,1,\\r\\n\n"
                                                 // the pay-back of the note taken before a kill
                                                 "$04,1,10000\t$04,8,0,10000,10000,0,0,10,\\r\\n\n"
                                                 // asked to stop, it says what it took since its accept
                                                 "$05\t$05,1,0,10000,\\r\\n\n");
        cashPort = unusedPort();
        server.setProcessChannelMode(QProcess::MergedChannels);
        server.start(kLocalServer, {QStringLiteral("--port"), QString::number(cashPort), QStringLiteral("--script"),
                                    folder.file(QStringLiteral("cash.txt")), QStringLiteral("--record"),
                                    folder.file(QStringLiteral("cash-record.txt"))});
        ASSERT_TRUE(server.waitForStarted(int(kWaitLimit.count())));
        // it says so once it listens
        ASSERT_TRUE(waitUntil([&] { return server.readAll().contains("listening"); }));
    }
    void TearDown() override
    {
        server.kill();
        server.waitForFinished(3000);
    }
    void set(const QString &file, const QString &section, const QString &key, const char *value)
    {
        IniFile ini(folder.file(file));
        ini.writeString(section, key, QString::fromUtf8(value));
        ASSERT_TRUE(ini.save());
    }
    // Runs the kiosk. A run given a kill step ends by that kill; any other run is ended the
    // normal way (SIGTERM) once its log, from this start on, holds `until`. Either waits at
    // most kRunLimit, which only bounds a run that has already gone wrong: a kill step never
    // reached or a line never logged then ends the kiosk the normal way and the checks fail.
    QProcess::ExitStatus run(const QString &touches, const QString &killAt, const QString &until = {})
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("KIOSK_TEST_MSGBOX"), QStringLiteral("OK"));
        env.insert(QStringLiteral("KIOSK_PG_PATH"), folder.path());
        env.insert(QStringLiteral("KIOSK_RUNTIME_DIR"), runtime.path());
        env.insert(QStringLiteral("KIOSK_CASH_PORT"), QString::number(cashPort));
        env.insert(QStringLiteral("KIOSK_NOTICE_PORT"), QString::number(unusedPort()));
        env.insert(QStringLiteral("KIOSK_KITPRN_PORT"), QString::number(unusedPort()));
        env.remove(QStringLiteral("KIOSK_EXIT_AFTER_MS"));
        env.remove(QStringLiteral("KIOSK_TEST_TOUCHES"));
        env.remove(QStringLiteral("KIOSK_KILL_AT"));
        if (!touches.isEmpty())
            env.insert(QStringLiteral("KIOSK_TEST_TOUCHES"), touches);
        if (!killAt.isEmpty())
            env.insert(QStringLiteral("KIOSK_KILL_AT"), killAt);
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        const qsizetype before = folder.todaysLog().size();
        p.start(kKiosk, {});
        EXPECT_TRUE(p.waitForStarted(10000));
        if (killAt.isEmpty())
            EXPECT_TRUE(waitUntil([&] { return folder.todaysLog().mid(before).contains(until); }, kRunLimit))
                << "never logged: " << until.toStdString() << "\n"
                << folder.todaysLog().right(2000).toStdString();
        else
            EXPECT_TRUE(p.waitForFinished(int(kRunLimit.count())));
        if (p.state() != QProcess::NotRunning) {
            p.terminate();
            if (!p.waitForFinished(int(kWaitLimit.count()))) {
                p.kill();
                p.waitForFinished(10000);
            }
        }
        return p.exitStatus();
    }
    // Read through isql-fb in a process of its own: an embedded engine in this process would
    // keep the file locked against the next kiosk.
    int count(const QString &sql)
    {
        QProcess isql;
        isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("SYSDBA"),
                                               QStringLiteral("-password"), QStringLiteral("masterkey"),
                                               folder.file(QStringLiteral("database/POS"))});
        if (!isql.waitForStarted(int(kWaitLimit.count())))
            return -1;
        isql.write(("SET HEADING OFF; " + sql + "; QUIT;\n").toUtf8());
        isql.closeWriteChannel();
        isql.waitForFinished(int(kWaitLimit.count()));
        bool ok = false;
        const int n = QString::fromUtf8(isql.readAllStandardOutput()).trimmed().toInt(&ok);
        return ok ? n : -1;
    }
    int sentLines(const QByteArray &prefix) const
    {
        int n = 0;
        for (const QByteArray &l : folder.read(QStringLiteral("cash-record.txt")).split('\n'))
            n += l.startsWith("LINE " + prefix) ? 1 : 0;
        return n;
    }
    int kitchenJobs() const
    {
        int n = 0;
        for (const QByteArray &l : folder.read(QStringLiteral("cash-record.txt")).split('\n'))
            n += l.startsWith("FRAME ") && l.contains(";befKitPrn;") ? 1 : 0;
        return n;
    }
    int niceRequests() const
    {
        return int(QDir(folder.file(QStringLiteral("NICEVCAT")))
                       .entryList(QStringList{QStringLiteral("libNVCAT.request.*")}, QDir::Files)
                       .size());
    }

    TestProgramFolder folder;
    QTemporaryDir runtime;
    QProcess server;
    quint16 cashPort = 0;
};

// the first item, the pay touch, and then a tile of the payment chooser
const QString kOrder = QStringLiteral("300:hint:F_MENU#1;300:imPAYMENT;300:fmPAYMENT_02/");
const QString kPayAgain = QStringLiteral("300:imPAYMENT;300:fmPAYMENT_02/");
// what a restart logs once the order is sold and its printouts are done, or given up
const QString kSold = QStringLiteral("sale outputs done, order");
const QString kGivenUp = QStringLiteral("OrderDelete: open order");

TEST_P(KillRecoveryTest, TheOrderCompletesOnceAfterARestart)
{
    const KillCase &c = GetParam();
    const QString tile = c.card ? QStringLiteral("Image3") : QStringLiteral("Image2");
    EXPECT_EQ(run(kOrder + tile, QString::fromLatin1(c.step)), QProcess::CrashExit)
        << "the kiosk was not killed at " << c.step << "\n"
        << folder.todaysLog().right(2000).toStdString();
    const bool soldBefore = count(QStringLiteral("SELECT COUNT(*) FROM HSALETOTAL")) == 1;
    const int cashRowsBefore = count(QStringLiteral("SELECT COUNT(*) FROM KIOSK_CASH"));
    const int notesBefore = count(QStringLiteral("SELECT COUNT(*) FROM KIOSK_CASH_LOG"));
    const int approvalsBefore = count(QStringLiteral("SELECT COUNT(*) FROM VAN"));

    // the restart: the resume completes a paid order by itself; an unpaid one is paid again
    // (the customer closes the completion screen rather than wait for its countdown)
    run(c.payAgain ? kPayAgain + tile + QStringLiteral(";300:fmCOMPLETE_01/Image4") : QString(), QString(), kSold);
    const QString log = folder.todaysLog().right(3000);

    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM HSALETOTAL")), 1) << log.toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM HTABLE_SUB")), 0);
    // what was committed before the kill is still there
    EXPECT_GE(count(QStringLiteral("SELECT COUNT(*) FROM KIOSK_CASH")), cashRowsBefore);
    EXPECT_GE(count(QStringLiteral("SELECT COUNT(*) FROM KIOSK_CASH_LOG")), notesBefore);
    EXPECT_GE(count(QStringLiteral("SELECT COUNT(*) FROM VAN")), approvalsBefore);
    if (soldBefore)
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM HSALE")) > 0, true);
    // the kitchen heard of the paid order (twice is better than never)
    EXPECT_GE(kitchenJobs(), 1) << folder.read(QStringLiteral("cash-record.txt")).right(1500).toStdString();
    if (c.card) {
        EXPECT_EQ(niceRequests(), 1);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM VAN")), 1);
        EXPECT_EQ(sentLines("$04"), 0);
    } else {
        // An accept answered after the kill took a note nobody counted: the restart asks the
        // machine what it took, gives that note back, and the customer pays again.
        const bool uncounted = QByteArray(c.step) == "cash.$02";
        // A pay-out asked before the kill: its outcome is for staff, never paid again nor
        // put on a voucher.
        const bool changeUnknown = QByteArray(c.step) == "cash.$04";
        EXPECT_EQ(sentLines("$02,4"), uncounted ? 2 : 1);
        if (uncounted)
            EXPECT_EQ(sentLines("$04"), 2); // the note given back, then the change
        else
            EXPECT_LE(sentLines("$04"), 1);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM KIOSK_CASH WHERE SALEGB IN ('1', '3')")),
                  changeUnknown ? 0 : 1)
            << log.toStdString();
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PAY_INTENT WHERE KIND = 'PAYOUT' AND STATE = 'STAFF'")),
                  changeUnknown ? 1 : 0);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM KIOSK_CASH_LOG")), 1);
    }
}

// The order's notes go back to the customer (the cash screen's cancel, or "cancel all" on a
// resumed order); the kiosk is killed after the machine paid them out and before anything of
// that was committed. The restart never pays them again: the pay-back waits for staff, the
// note log holds nothing, a cancel then pays nothing, and the machine's money balances.
class PaybackKillTest : public KillRecoveryTest
{
protected:
    void SetUp() override
    {
        KillRecoveryTest::SetUp();
        // the scripted machine gives way to one that takes a 5,000-won note and keeps a ledger
        server.kill();
        server.waitForFinished(3000);
        server.start(kLocalServer, {QStringLiteral("--port"), QString::number(cashPort), QStringLiteral("--notes"),
                                    QStringLiteral("450:5000"), QStringLiteral("--hopper-ms"), QStringLiteral("300"),
                                    QStringLiteral("--ledger"), folder.file(QStringLiteral("ledger.txt")),
                                    QStringLiteral("--record"), folder.file(QStringLiteral("cash-record.txt"))});
        ASSERT_TRUE(server.waitForStarted(int(kWaitLimit.count())));
        ASSERT_TRUE(waitUntil([&] { return server.readAll().contains("listening"); }));
    }
    // won the machine took in and paid out, from its own ledger
    QPair<int, int> machine() const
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
    void expectPaidBackOnceAndLeftToStaff()
    {
        const QString log = folder.todaysLog().right(3000);
        EXPECT_EQ(machine(), qMakePair(5000, 5000)) << log.toStdString();
        EXPECT_EQ(sentLines("$04"), 1);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PAY_INTENT WHERE KIND = 'PAYOUT' AND STATE = 'STAFF' "
                                       "AND AMOUNT = 5000")),
                  1);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PAY_INTENT WHERE KIND = 'PAYOUT' AND STATE <> 'STAFF'")),
                  0);
        // nothing sold, nothing owed on a voucher, the note log's newest row holds nothing
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM HSALETOTAL")), 0);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM KIOSK_CASH")), 0);
        EXPECT_EQ(count(QStringLiteral("SELECT FIRST 1 10000 * INPUT_10000 + 5000 * INPUT_5000 + 1000 * INPUT_1000 "
                                       "FROM KIOSK_CASH_LOG ORDER BY SEQ_NO DESC")),
                  0);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM HTABLE_SUB")), 0) << log.toStdString();
        EXPECT_TRUE(folder.todaysLog().contains(QStringLiteral("반환이 확인되지 않았습니다")));
    }
};

// the cash screen's cancel after one note: "$05", "$04,1,5000", killed at the answer
TEST_F(PaybackKillTest, TheCashScreensPayBackCutByAKillIsNeverPaidAgain)
{
    EXPECT_EQ(
        run(kOrder + QStringLiteral("Image2;300:fmCASH_01/Image2[lRECV=5,000]"), QStringLiteral("payback.answer")),
        QProcess::CrashExit)
        << folder.todaysLog().right(2000).toStdString();
    EXPECT_EQ(sentLines("$05"), 1);
    // the restart, and the customer gives up the order again
    run(QStringLiteral("300:fmMain/Image10"), QString(), kGivenUp);
    expectPaidBackOnceAndLeftToStaff();
}

// the note is counted and the kiosk killed; after the restart "cancel all" pays it back and
// is killed at the answer; the next restart and "cancel all" pay nothing
TEST_F(PaybackKillTest, AResumedOrdersPayBackCutByAKillIsNeverPaidAgain)
{
    EXPECT_EQ(run(kOrder + QStringLiteral("Image2"), QStringLiteral("cashlog.commit")), QProcess::CrashExit);
    EXPECT_EQ(run(QStringLiteral("300:fmMain/Image10"), QStringLiteral("payback.answer")), QProcess::CrashExit)
        << folder.todaysLog().right(2000).toStdString();
    run(QStringLiteral("300:fmMain/Image10"), QString(), kGivenUp);
    expectPaidBackOnceAndLeftToStaff();
}

INSTANTIATE_TEST_SUITE_P(
    Steps, KillRecoveryTest,
    ::testing::Values(KillCase{"order.commit", false, true}, KillCase{"cash.$02", false, true},
                      KillCase{"cashlog.commit", false, false}, KillCase{"cash.$04", false, false},
                      KillCase{"journal.commit", false, false}, KillCase{"sale.commit", false, false},
                      // killed once the kitchen ticket is marked printed: it must have left
                      KillCase{"output.done", false, false}, KillCase{"order.commit", true, true},
                      KillCase{"payment.commit", true, false}, KillCase{"sale.commit", true, false}),
    [](const auto &info) {
        return caseName((std::string(info.param.card ? "card_" : "cash_") + info.param.step).c_str());
    });

} // namespace
