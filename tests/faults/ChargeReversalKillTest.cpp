// The built kiosk is killed (SIGKILL) while a card approval is out at the network (JTNet, whose
// client stand-in keeps the network's ledger), then started again on the same store: the start
// reverses the charge by the network's cancellation of an unanswered request, or leaves it to
// staff; the customer is never left charged for an order nobody sold, and paying again on the
// resumed order charges once.
#include "support/AdapterTestSupport.h"
#include "support/TempDir.h"
#include "support/WaitUntil.h"

#include "core/runtime/Cp949.h"
#include "core/settings/IniFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include "support/TestPaths.h"

namespace {

const QString kKiosk = (kioskBinaryDir() + QStringLiteral("/bin/kiosk"));
const QString kLocalServer = (kioskBinaryDir() + QStringLiteral("/bin/localserver"));
constexpr const char *kJtnet = "libJTPosSeqDmDll";
constexpr std::chrono::milliseconds kRunLimit{180000};

// the first item, the pay touch, the card tile of the payment chooser
const QString kOrderByCard = QStringLiteral("300:hint:F_MENU#1;300:imPAYMENT;300:fmPAYMENT_02/Image3");
const QString kPayAgainByCard = QStringLiteral("300:imPAYMENT;300:fmPAYMENT_02/Image3;300:fmCOMPLETE_01/Image4");

quint16 unusedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// The JTNet client's answer to a card approval: length digits, then the fields at their places.
QByteArray jtnetApprovalAnswer(const QString &code)
{
    QByteArray a;
    put(a, 1, QStringLiteral("1010"));
    put(a, 79, QStringLiteral("261214120000"));
    put(a, 97, code);
    put(a, 101, QStringLiteral("300123456789261214120000"));
    put(a, 156, QStringLiteral("NH농협카드"));
    put(a, 527, QStringLiteral("9411123456781234"));
    put(a, 547, code == QLatin1String("0000") ? QStringLiteral("정상승인") : QStringLiteral("거래거절"));
    return "0714" + a.leftJustified(714, ' ');
}

class ChargeReversalKillTest : public ::testing::Test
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
        set(QStringLiteral("Morvent.ini"), QStringLiteral("Morvent"), QStringLiteral("VanGB"), "4");
        set(QStringLiteral("Morvent.ini"), QStringLiteral("Morvent"), QStringLiteral("GMZNO"), "");
        set(QStringLiteral("Morvent.ini"), QStringLiteral("Morvent"), QStringLiteral("NotCommSvr"), "0");
        set(QStringLiteral("Servers.ini"), QStringLiteral("KIOSK"), QStringLiteral("CashReplyWaitMs"), "5000");
        folder.install(kJtnet, JTNET_STANDIN);
        folder.write(QStringLiteral("cash.txt"), "$01\t$01,1,0,\\r\\n\n$05\t$05,1,0,0,\\r\\n\n");
        cashPort = unusedPort();
        server.setProcessChannelMode(QProcess::MergedChannels);
        server.start(kLocalServer, {QStringLiteral("--port"), QString::number(cashPort), QStringLiteral("--script"),
                                    folder.file(QStringLiteral("cash.txt")), QStringLiteral("--record"),
                                    folder.file(QStringLiteral("cash-record.txt"))});
        ASSERT_TRUE(server.waitForStarted(int(kWaitLimit.count())));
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
    // Runs the kiosk with `touches`. It is killed from outside once `killWhen` holds, at the kill
    // point `killAt`, or else ended the normal way once its log (from this start on) holds `until`.
    QProcess::ExitStatus run(const QString &touches, const std::function<bool()> &killWhen, const QString &killAt = {},
                             const QString &until = {})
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
        if (killWhen) {
            EXPECT_TRUE(waitUntil([&] { return killWhen() || p.state() == QProcess::NotRunning; }, kRunLimit));
            p.kill();
        } else if (!killAt.isEmpty()) {
            EXPECT_TRUE(p.waitForFinished(int(kRunLimit.count())));
        } else {
            EXPECT_TRUE(waitUntil([&] { return folder.todaysLog().mid(before).contains(until); }, kRunLimit))
                << "never logged: " << until.toStdString() << "\n"
                << folder.todaysLog().right(2000).toStdString();
        }
        if (p.state() != QProcess::NotRunning) {
            p.terminate();
            if (!p.waitForFinished(int(kWaitLimit.count()))) {
                p.kill();
                p.waitForFinished(10000);
            }
        }
        return p.exitStatus();
    }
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
    // won the network holds of the customer: charged less reversed
    int charged() const
    {
        int won = 0;
        for (const QByteArray &l : folder.read(QString::fromLatin1(kJtnet) + QStringLiteral(".ledger")).split('\n')) {
            const QList<QByteArray> w = l.split(' ');
            if (w.size() == 3)
                won += (w[0] == "charge" ? 1 : -1) * w[2].toInt();
        }
        return won;
    }
    int sold() { return count(QStringLiteral("SELECT COALESCE(SUM(CREDIT), 0) FROM HSALETOTAL")); }
    int intents(const char *state)
    {
        return count(QStringLiteral("SELECT COUNT(*) FROM PAY_INTENT WHERE KIND = 'CARD' AND STATE = '%1'")
                         .arg(QLatin1String(state)));
    }
    // killed while the first request is out at the network
    void killWhileTheApprovalIsOut()
    {
        EXPECT_EQ(run(kOrderByCard, [&] { return folder.hasRequest(kJtnet, 1); }), QProcess::CrashExit);
        ASSERT_TRUE(folder.hasRequest(kJtnet, 1)) << folder.todaysLog().right(2000).toStdString();
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM HSALETOTAL")), 0);
    }

    StandinProgramFolder folder;
    QTemporaryDir runtime;
    QProcess server;
    quint16 cashPort = 0;
};

// The network charged the card and the kiosk died before it read the answer: the restart
// reverses the charge; the customer (or the next) then pays the resumed order once.
TEST_F(ChargeReversalKillTest, AChargeOutAtTheKillIsReversedAndTheOrderPaidOnce)
{
    // the second call, the reversal, is answered by the stand-in's ledger, not by its line
    folder.script(kJtnet, {{1, jtnetApprovalAnswer(QStringLiteral("0000")), StandinProgramFolder::kHeld},
                           {0, {}},
                           {1, jtnetApprovalAnswer(QStringLiteral("0000"))}});
    killWhileTheApprovalIsOut();
    EXPECT_EQ(charged(), 9000);

    run({}, {}, {}, QStringLiteral("reversal: reversed by the network"));
    EXPECT_EQ(charged(), 0);
    const QByteArray approval = folder.request(kJtnet, 1), reversal = folder.request(kJtnet, 2);
    EXPECT_EQ(reversal.left(4), QByteArray("1050"));
    EXPECT_EQ(reversal.mid(189, 12), approval.mid(14, 12));  // named by the approval's serial
    EXPECT_EQ(reversal.mid(171, 6), approval.mid(26, 6));    // and its date
    EXPECT_EQ(reversal.mid(141, 27), approval.mid(141, 27)); // the same amounts
    EXPECT_EQ(intents("REFUSED"), 1);
    EXPECT_EQ(intents("STAFF"), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM VAN")), 0);

    // paid again on the resumed order: one sale, one charge, and the balance holds
    run(kPayAgainByCard, {}, {}, QStringLiteral("sale outputs done, order"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM HSALETOTAL")), 1);
    EXPECT_EQ(sold(), 9000);
    EXPECT_EQ(charged(), sold());
    EXPECT_FALSE(folder.hasRequest(kJtnet, 4));
}

// The kiosk dies again while reversing, or the network refuses the reversal with a code its own
// code table does not give (JTNet's "7001" for an approval it refused): the record goes to staff
// with what the network said, nothing is reversed twice, and the order is not charged meanwhile.
struct StaffCase
{
    const char *name;
    const char *code;   // the network's answer to the approval
    const char *killAt; // a kill during the restart's reversal
    int charged;
    bool reversalSent;
    const char *said; // what the record tells staff of the reversal's answer (empty: none)
};

void PrintTo(const StaffCase &c, std::ostream *os)
{
    *os << c.name;
}

class ChargeReversalStaff
    : public ChargeReversalKillTest
    , public ::testing::WithParamInterface<StaffCase>
{
};

TEST_P(ChargeReversalStaff, WhatTheRestartCannotReverseIsLeftToStaff)
{
    const StaffCase &c = GetParam();
    folder.script(kJtnet, {{1, jtnetApprovalAnswer(QString::fromLatin1(c.code)), StandinProgramFolder::kHeld}});
    killWhileTheApprovalIsOut();
    if (*c.killAt) {
        EXPECT_EQ(run({}, {}, QString::fromLatin1(c.killAt)), QProcess::CrashExit);
        EXPECT_EQ(intents("WORKING"), 1);
    }
    run({}, {}, {}, QStringLiteral("직원확인 필요"));
    EXPECT_EQ(charged(), c.charged);
    EXPECT_EQ(folder.hasRequest(kJtnet, 2), c.reversalSent);
    EXPECT_FALSE(folder.hasRequest(kJtnet, 3));
    EXPECT_EQ(intents("STAFF"), 1);
    if (*c.said)
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PAY_INTENT WHERE STATE = 'STAFF' AND RESULT "
                                       "CONTAINING '%1'")
                            .arg(QLatin1String(c.said))),
                  1);
    EXPECT_EQ(sold(), 0);
    // the record with staff blocks a second charge of the order: resumed, it offers no pay key
    run({}, {}, {}, QStringLiteral("a payment of it waits for staff, no pay key"));
    EXPECT_FALSE(folder.hasRequest(kJtnet, c.reversalSent ? 3 : 2));
    EXPECT_EQ(sold(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, ChargeReversalStaff,
                         ::testing::Values(StaffCase{"killed_again_while_reversing", "0000", "reversal.send", 9000,
                                                     false, ""},
                                           StaffCase{"reversal_refused_with_a_code_outside_the_table", "8100", "", 0,
                                                     true, "code=7001;said=NO ORIGINAL"}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
