#include "FramePeer.h"
#include "support/WaitUntil.h"
#include "support/TempDir.h"

#include "core/runtime/Clock.h"
#include "core/runtime/Cp949.h"
#include "core/devices/CashLink.h"
#include "core/devices/CashReplyRegistry.h"

#include <QWidget>
#include <gtest/gtest.h>

#include <QTest>

namespace {

// A screen with a CashRun, as the payment screens will have.
class FakeCashScreen : public ICashReplyReceiver
{
public:
    explicit FakeCashScreen(const QString &name) { window.setObjectName(name); }
    void CashRun(const QString &reply) override
    {
        replies << reply;
        recvData << CashLinkState.CASH_MACHINE_RECV_DATA;
    }
    QWidget *cashReplyWindow() const override { return const_cast<QWidget *>(&window); }
    QWidget window;
    QStringList replies;
    QStringList recvData;
};

class CashLinkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CashLinkState = {};
        CashReplyRegistry::instance().reset();
        CashReplyRegistry::instance().setActiveWindowProvider([this] { return active; });
        ASSERT_TRUE(server.listen());
        config.port = server.port();
        config.quietMs = 80;
        config.maxReplyBytes = 256;
        config.reconnectMs = 60000; // tests drive the reconnect tick themselves
        link = std::make_unique<CashLink>(config);
        CashReplyRegistry::instance().addScreen(&cash01);
        CashReplyRegistry::instance().addScreen(&main);
    }
    void TearDown() override
    {
        link.reset();
        CashReplyRegistry::instance().reset();
    }
    void connectLink()
    {
        link->start();
        ASSERT_TRUE(link->waitConnected(int(kWaitLimit.count())));
        ASSERT_TRUE(waitUntil([&] { return server.clientCount() == 1; }));
    }
    bool waitReplies(FakeCashScreen &s, int n)
    {
        return waitUntil([&] { return s.replies.size() >= n; });
    }

    TestProgramFolder folder;
    CashServerPeer server;
    CashLinkConfig config;
    std::unique_ptr<CashLink> link;
    FakeCashScreen cash01{"fmCASH_01"};
    FakeCashScreen main{"fmMain"};
    QWidget *active = nullptr;
};

} // namespace

TEST_F(CashLinkTest, ResetGoesOutExactlyAndItsAnswerIsDroppedButNotItsNeighbours)
{
    // Down: nothing is sent, then or later.
    link->CashReset();
    connectLink();
    EXPECT_EQ(CashLinkState.CASH_MACHINE_NET_STAT, QString("CONNECTED"));
    EXPECT_TRUE(CashLinkState.CASH_MACHINE_STATUS);
    EXPECT_FALSE(link->Timer2.isActive());

    // The reset's answer and a dispense answer arrive in one read.
    server.addReply("$01", "$01,1,0,\r\n$04,8,0,1000,1000,0,0,1,\r\n");
    active = &main.window;
    link->CashReset();
    ASSERT_TRUE(waitUntil([&] { return server.lines().size() == 1; }));
    EXPECT_EQ(server.received(), QByteArray("$01,4,1,1,1,1\r\n"));
    ASSERT_TRUE(waitReplies(main, 1));
    EXPECT_EQ(main.replies, QStringList{"$04,8,0,1000,1000,0,0,1,"});
    EXPECT_EQ(main.recvData, main.replies);
    EXPECT_TRUE(cash01.replies.isEmpty());

    // "$01" inside a later field is not a reset echo.
    server.sendToClients("$91,4,0,CODE$01X,\r\n");
    ASSERT_TRUE(waitReplies(main, 2));
    EXPECT_EQ(main.replies.last(), QString("$91,4,0,CODE$01X,"));
}

TEST_F(CashLinkTest, RepliesAreLinesWhateverTheReadsLookLike)
{
    // Only line ends end these replies, however slowly the reads come.
    config.quietMs = kFarLimitMs;
    link = std::make_unique<CashLink>(config);
    connectLink();
    active = &cash01.window;
    // One reply in three reads (its CR apart from its LF), then two replies in one read.
    server.sendToClients("$02,3,0,");
    FramePeer::waitUntil([] { return false; }, 20);
    server.sendToClients("5000,\r");
    FramePeer::waitUntil([] { return false; }, 20);
    server.sendToClients("\n$05,1,0,\r\n");
    ASSERT_TRUE(waitReplies(cash01, 2));
    EXPECT_EQ(cash01.replies, (QStringList{"$02,3,0,5000,", "$05,1,0,"}));

    // A reply without CR LF comes after the quiet time.
    link.reset();
    config.quietMs = 80;
    link = std::make_unique<CashLink>(config);
    connectLink();
    server.sendToClients("$07,2,1,");
    ASSERT_TRUE(waitReplies(cash01, 3));
    EXPECT_EQ(cash01.replies.at(2), QString("$07,2,1,"));
    EXPECT_EQ(CashLinkState.CASH_MACHINE_RECV_DATA, QString("$07,2,1,"));

    // Endless data without a line end is cut at the cap and the link keeps working.
    server.sendToClients(QByteArray(5000, 'x'));
    server.sendToClients("\r\n$04,8,0,500,500,0,1,0,\r\n");
    ASSERT_TRUE(waitReplies(cash01, 5));
    EXPECT_EQ(cash01.replies.at(3), QString(256, 'x'));
    EXPECT_EQ(cash01.replies.at(4), QString("$04,8,0,500,500,0,1,0,"));
    EXPECT_TRUE(folder.todaysLog().contains("reply longer than 256 bytes cut"));

    // Korean text in a reply is decoded from CP949.
    server.sendToClients(cp949::encode(QString::fromUtf8("$91,1,0,교환권,\r\n")));
    ASSERT_TRUE(waitReplies(cash01, 6));
    EXPECT_EQ(cash01.replies.at(5), QString::fromUtf8("$91,1,0,교환권,"));
}

TEST_F(CashLinkTest, WaitingScreenGetsItsAnswerWhateverWindowIsActive)
{
    connectLink();
    QWidget messageBox;
    messageBox.setObjectName("fmDunmoMsg");
    QWidget tableDialog;
    tableDialog.setObjectName("fmTableNo");

    // No screen waits and the active form has no CashRun: only logged.
    active = &tableDialog;
    server.sendToClients("$04,8,0,0,0,0,0,0,\r\n");
    ASSERT_TRUE(waitUntil([&] { return folder.todaysLog().contains("ETC Form ( fmTableNo)$04,8,0,0,0,0,0,0,"); }));
    // Control bytes of a reply show as escapes in the log.
    server.sendToClients("$04,\x1b[2J\x08,\r\n");
    ASSERT_TRUE(waitUntil([&] { return folder.todaysLog().contains("ETC Form ( fmTableNo)$04,\\x1b[2J\\x08,"); }))
        << folder.todaysLog().toStdString();

    {
        // The cash screen sent a command and shows its own message while waiting.
        CashReplyWait wait(&cash01);
        active = &messageBox;
        server.sendToClients("$04,8,0,1000,1000,0,0,1,\r\n");
        ASSERT_TRUE(waitReplies(cash01, 1));
        EXPECT_TRUE(main.replies.isEmpty());
        // A later waiter (main window) takes precedence until it is done.
        {
            CashReplyWait inner(&main);
            server.sendToClients("$04,8,2,\r\n");
            ASSERT_TRUE(waitReplies(main, 1));
        }
        server.sendToClients("$05,1,0,\r\n");
        ASSERT_TRUE(waitReplies(cash01, 2));
    }
    // Done waiting: replies follow the active screen again.
    active = &main.window;
    server.sendToClients("$06,1,0,\r\n");
    ASSERT_TRUE(waitReplies(main, 2));
    EXPECT_EQ(main.replies.last(), QString("$06,1,0,"));
    EXPECT_EQ(cash01.replies, (QStringList{"$04,8,0,1000,1000,0,0,1,", "$05,1,0,"}));

    // A screen that goes away while waiting is forgotten.
    {
        auto temp = std::make_unique<FakeCashScreen>("fmMNG06");
        CashReplyRegistry::instance().beginWaiting(temp.get());
    }
    EXPECT_EQ(CashReplyRegistry::instance().waitingScreen(), nullptr);
}

TEST_F(CashLinkTest, LinkStatesAndReconnect)
{
    const quint16 port = server.port();
    server.close(); // nobody listens any more
    link->start();
    ASSERT_TRUE(waitUntil([] { return CashLinkState.CASH_MACHINE_NET_STAT == "10061"; }))
        << CashLinkState.CASH_MACHINE_NET_STAT.toStdString();
    EXPECT_FALSE(CashLinkState.CASH_MACHINE_STATUS);
    EXPECT_TRUE(link->Timer2.isActive());

    // Down: a kitchen job is logged and reported failed; a command reports not sent.
    const DeviceSendResult down = link->sendKitchenJob(";befKitPrn;1;01;1;A;0;");
    EXPECT_EQ(down.failed, 1);
    EXPECT_TRUE(folder.todaysLog().contains("CS: link down, kitchen job not sent: ;befKitPrn;1;01;1;A;0;"));
    EXPECT_FALSE(link->send(cashCommand("$05")));

    // The server comes up; the next tick connects and switches the timer off.
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, port));
    link->Timer2Timer();
    ASSERT_TRUE(link->waitConnected(int(kWaitLimit.count())));
    EXPECT_EQ(CashLinkState.CASH_MACHINE_NET_STAT, QString("CONNECTED"));
    EXPECT_FALSE(link->Timer2.isActive());

    // The server goes away mid-reply: the partial reply is still handed over.
    active = &main.window;
    ASSERT_TRUE(waitUntil([&] { return server.clientCount() == 1; }));
    server.sendToClients("$04,8,1,");
    FramePeer::waitUntil([] { return false; }, 20);
    server.disconnectClients();
    ASSERT_TRUE(waitUntil([] { return CashLinkState.CASH_MACHINE_NET_STAT == "DISCONNECT"; }));
    EXPECT_FALSE(CashLinkState.CASH_MACHINE_STATUS);
    EXPECT_TRUE(link->Timer2.isActive());
    EXPECT_EQ(main.replies, QStringList{"$04,8,1,"});
}

TEST_F(CashLinkTest, KitchenJobFramedOnTheLocalServer)
{
    connectLink();
    const QString ticket =
        QString::fromUtf8("주방 1번\n김치찌개 x2\n") + frameSafeText(QString::fromUtf8("메모;덜 맵게"));
    const QString payload = kitchenJobPayload(1, "01", ticket, "0");
    const DeviceSendResult r = link->sendKitchenJob(payload);
    EXPECT_EQ(r.sent, 1);
    EXPECT_EQ(r.failed, 0);
    ASSERT_TRUE(waitUntil([&] { return server.frames().size() == 1; }));
    const QByteArray expected =
        QByteArray("\x02") + QByteArray::number(payload.size()).rightJustified(5, '0') + cp949::encode(payload);
    EXPECT_EQ(server.received(), expected);
    const ReceivedFrame f = server.frames().first();
    EXPECT_TRUE(f.lengthMatches()) << f.declaredLength << " vs " << f.characters;
    EXPECT_LT(f.declaredLength, f.payloadBytes.size()); // characters, not bytes
    EXPECT_EQ(f.payload, payload);
    EXPECT_EQ(cutField(f.payload.mid(1), 5, ';'), ticket);
}

TEST_F(CashLinkTest, ScriptedServerAnswersWithAndWithoutLineEnd)
{
    folder.write("cash-script.txt", QString::fromUtf8("# replies\n$05\t$05,1,0,\\r\\n\n$06\t$06,1,0,\n"
                                                      "$91\t$91,1,0,상품권\\x2C\\r\\n\n")
                                        .toUtf8());
    ASSERT_TRUE(server.loadScript(folder.file("cash-script.txt")));
    connectLink();
    active = &main.window;
    ASSERT_TRUE(link->send(cashCommand("$05")));
    ASSERT_TRUE(waitReplies(main, 1));
    const TCASH_MACHINE resent = cashCommand("$06", {"2"});
    ASSERT_TRUE(link->send(resent));
    ASSERT_TRUE(waitReplies(main, 2)); // no CR LF: after the quiet time
    EXPECT_TRUE(link->send(resent));
    ASSERT_TRUE(waitReplies(main, 3));
    ASSERT_TRUE(link->send(cashCommand("$91")));
    ASSERT_TRUE(waitReplies(main, 4));
    EXPECT_EQ(main.replies, (QStringList{"$05,1,0,", "$06,1,0,", "$06,1,0,", QString::fromUtf8("$91,1,0,상품권,")}));
    EXPECT_EQ(server.received(), QByteArray("$05,0\r\n$06,1,2\r\n$06,1,2\r\n$91,0\r\n"));
}

TEST_F(CashLinkTest, AReplyAfterAPaymentClosedIsLoggedWithItsOrderTime)
{
    CashReplyRegistry &registry = CashReplyRegistry::instance();
    registry.noteClosedCashPayment(QStringLiteral("20240630101500"));
    // A screen waiting for its own answer still gets it, and no payment is named.
    {
        CashReplyWait wait(&main);
        registry.dispatch(QStringLiteral("$04,0,3000,"));
    }
    EXPECT_EQ(main.replies, QStringList{QStringLiteral("$04,0,3000,")});
    EXPECT_FALSE(folder.todaysLog().contains(QStringLiteral("closed: $04,0,3000,")));
    // Nobody waits: the late answer is logged with the closed payment's order time.
    registry.dispatch(QStringLiteral("$04,0,5000,"));
    EXPECT_TRUE(
        folder.todaysLog().contains(QStringLiteral("cash reply after payment 20240630101500 closed: $04,0,5000,")));
}

TEST_F(CashLinkTest, AnEndlessStreamAfterAPaymentClosedIsHeldToTheSameBurstLimit)
{
    Clock::setTestNow(QDateTime(QDate(2024, 6, 30), QTime(10, 20))); // the stream takes no time
    CashReplyRegistry &registry = CashReplyRegistry::instance();
    registry.noteClosedCashPayment(QStringLiteral("20240630101500"));
    for (int i = 0; i < 200; ++i)
        registry.dispatch(QStringLiteral("$07,%1,").arg(i));
    const QString log = folder.todaysLog();
    EXPECT_EQ(log.count(QStringLiteral("cash reply after payment 20240630101500 closed:")), 3);
    EXPECT_EQ(log.count(QStringLiteral("ETC Form")), 3);
}

TEST_F(CashLinkTest, AnEndlessStreamOfUnclaimedRepliesIsLoggedOncePerBurst)
{
    Clock::setTestNow(QDateTime(QDate(2024, 6, 30), QTime(10, 20))); // the stream takes no time
    CashReplyRegistry &registry = CashReplyRegistry::instance();
    for (int i = 0; i < 200; ++i)
        registry.dispatch(QStringLiteral("$07,%1,").arg(i));
    QString log = folder.todaysLog();
    EXPECT_EQ(log.count(QStringLiteral("ETC Form")), 3);
    Clock::advanceTestNow(1000); // a quiet second ends the burst
    registry.dispatch(QStringLiteral("$07,next,"));
    log = folder.todaysLog();
    EXPECT_TRUE(log.contains(QStringLiteral("CS: 197 more unclaimed replies of the last burst not logged")));
    EXPECT_TRUE(log.contains(QStringLiteral("$07,next,")));
}
