#include "CashServerLink.h"
#include "support/CaseName.h"
#include "support/TestWaitClock.h"
#include "support/WaitUntil.h"

#include "payment/cash/CashDispense.h"
#include "core/settings/Settings.h"
#include "core/devices/CashLink.h"
#include "core/devices/CashReplyRegistry.h"

#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// The change pay-out against the loopback cash server.
class CashDispenseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        settings().CurPosNO = QStringLiteral("2");
        link = connectedCashLink(server);
        ASSERT_TRUE(link);
        CashReplyRegistry::instance().setActiveWindowProvider([this] { return &window; });
    }
    void TearDown() override
    {
        dispense.reset();
        link.reset();
        CashReplyRegistry::instance().reset();
    }
    CashDispense &make(int limitMs = kFarLimitMs, int machineType = 1) // far: the machine answers
    {
        CashDispense::Hooks h;
        h.sms = [this](const QString &t) { sms << t; };
        h.resendShown = [this](int n) { shown << n; };
        h.late = [this](const DispenseResult &r) { late << r; };
        dispense = std::make_unique<CashDispense>(link.get(), &window, machineType, limitMs, h);
        return *dispense;
    }
    QStringList sent() const
    {
        QStringList out;
        for (const QByteArray &l : server.lines())
            out << QString::fromLatin1(l);
        return out;
    }

    QWidget window;
    CashServerPeer server;
    std::unique_ptr<CashLink> link;
    std::unique_ptr<CashDispense> dispense;
    QStringList sms;
    QList<int> shown;
    QList<DispenseResult> late;
};

const char *const kUnsure = "2키오스크에서 현금배출 확인필요";

struct DispenseCase
{
    const char *name;
    int won;
    QList<QByteArray> turns; // answers to the n-th "$04"
    int sends;
    DispenseEnd end;
    int unpaid;
    int return500, return1000;
    QStringList sms;
    QList<int> shown;
};

// clang-format off
const DispenseCase kDispenseCases[] = {
    {"nothing to pay out", 0, {}, 0, DispenseEnd::Nothing, 0, 0, 0, {}, {}},
    {"paid at once", 3000, {"$04,8,0,3000,3000,0,2,2,\r\n"}, 1, DispenseEnd::Paid, 0, 2, 2, {}, {}},
    {"short 5000 asked 3000 paid", 5000, {"$04,8,1,5000,3000,0,0,3,\r\n"}, 1, DispenseEnd::Short, 2000, 0, 3,
     {"2키오스크에서 잔액부족 발생"}, {}},
    {"resend asked four times", 3000,
     {"$04,2,2,\r\n", "$04,2,2,\r\n", "$04,2,2,\r\n", "$04,2,2,\r\n"}, 4, DispenseEnd::Refused, 3000, 0, 0,
     {"2키오스크에서 현금배출요청실패"}, {2, 3, 4}},
    {"resend then paid", 3000, {"$04,2,2,\r\n", "$04,8,0,3000,3000,0,6,0,\r\n"}, 2, DispenseEnd::Paid, 0, 6, 0, {},
     {2}},
    {"a shortage whose line end never comes", 5000, {"$04,8,1,5000,3000,0,0,3,"}, 1, DispenseEnd::Short, 2000, 0, 3,
     {"2키오스크에서 잔액부족 발생"}, {}},
    {"nothing paid of a shortage owes it all", 5000, {"$04,8,1,5000,0,0,0,0,\r\n"}, 1, DispenseEnd::Short, 5000, 0, 0,
     {"2키오스크에서 잔액부족 발생"}, {}},
    {"answers to other commands and unknown results wait on", 3000,
     {"$02,3,0,10000,\r\n$04,8,9,\r\n$04,8,0,3000,3000,0,2,2,\r\n"}, 1, DispenseEnd::Paid, 0, 2, 2, {}, {}},
    // The machine says it paid, but not what can be believed: staff settle it, nothing counts
    // as paid or owed (no voucher for money that may be out, no second pay-out).
    {"a shortage whose amount asked cannot be read", 5000, {"$04,8,1,abc,3000,0,0,3,\r\n"}, 1, DispenseEnd::Unsure, 0, 0,
     0, {kUnsure}, {}},
    {"a shortage whose amount paid cannot be read", 5000, {"$04,8,1,5000,3x00,0,0,3,\r\n"}, 1, DispenseEnd::Unsure, 0,
     0, 0, {kUnsure}, {}},
    {"a shortage paying more than asked", 5000, {"$04,8,1,5000,6000,0,0,6,\r\n"}, 1, DispenseEnd::Unsure, 0, 0, 0,
     {kUnsure}, {}},
    {"an answer naming another amount nobody asked", 5000, {"$04,8,1,9000,1000,0,0,1,\r\n"}, 1, DispenseEnd::Unsure, 0,
     0, 0, {kUnsure}, {}},
    {"a shortage whose amounts overflow", 5000, {"$04,8,1,2000000000,-2000000000,0,0,0,\r\n"}, 1, DispenseEnd::Unsure,
     0, 0, 0, {kUnsure}, {}},
    {"a shortage with a negative amount paid", 5000, {"$04,8,1,5000,-1000,0,0,0,\r\n"}, 1, DispenseEnd::Unsure, 0, 0,
     0, {kUnsure}, {}},
    {"all paid whose counts do not add up", 3000, {"$04,8,0,3000,3000,0,1,1,\r\n"}, 1, DispenseEnd::Unsure, 0, 0, 0,
     {kUnsure}, {}},
    {"all paid saying less was paid", 3000, {"$04,8,0,3000,2000,0,0,2,\r\n"}, 1, DispenseEnd::Unsure, 0, 0, 0,
     {kUnsure}, {}},
    {"negative counts that add up", 5000, {"$04,8,1,5000,3000,0,-2,4,\r\n"}, 1, DispenseEnd::Unsure, 0, 0, 0,
     {kUnsure}, {}},
    {"an absurd count of notes", 5000, {"$04,8,1,5000,3000,0,0,9999999,\r\n"}, 1, DispenseEnd::Unsure, 0, 0, 0,
     {kUnsure}, {}},
    {"leading junk and a letter for a count", 3000, {"junk$04,8,0,3000,3000,0,1,x,\r\n"}, 1, DispenseEnd::Unsure, 0,
     0, 0, {kUnsure}, {}},
};
// clang-format on

void PrintTo(const DispenseCase &c, std::ostream *os)
{
    *os << c.name;
}

class CashDispenseCases
    : public CashDispenseTest
    , public ::testing::WithParamInterface<DispenseCase>
{
};

TEST_P(CashDispenseCases, PaysOutAndCountsWhatIsOwed)
{
    const DispenseCase &c = GetParam();
    for (const QByteArray &t : c.turns)
        server.addTurnReply(QStringLiteral("$04"), t);
    const DispenseResult r = make().run(c.won);
    EXPECT_EQ(r.end, c.end);
    EXPECT_EQ(r.sends, c.sends);
    EXPECT_EQ(r.asked, c.won);
    EXPECT_EQ(r.unpaid, c.unpaid);
    EXPECT_EQ(r.paid, c.end == DispenseEnd::Unsure ? 0 : c.won - c.unpaid);
    EXPECT_EQ(r.counts.RETURN_500, c.return500);
    EXPECT_EQ(r.counts.RETURN_1000, c.return1000);
    EXPECT_EQ(sms, c.sms);
    EXPECT_EQ(shown, c.shown);
    QStringList expected;
    for (int i = 0; i < c.sends; ++i)
        expected << QStringLiteral("$04,1,%1").arg(c.won);
    waitUntil([&] { return server.lines().size() >= c.sends; });
    EXPECT_EQ(sent(), expected);
    if (c.sends > 0)
        EXPECT_TRUE(server.received().endsWith("\r\n"));
}

// The same answers, the last one reaching the kiosk as the limit passes and the limit handled
// first (a busy machine's timer let through before the link's read): the same outcome.
TEST_P(CashDispenseCases, TheLastAnswerAtTheLimitEndsAsBeforeIt)
{
    const DispenseCase &c = GetParam();
    if (c.turns.isEmpty())
        return; // nothing asked
    AnswerAtTheLimit race(server, c.turns);
    CashDispense &d = make(500);
    d.setClock(&race.clock);
    const DispenseResult r = d.run(c.won);
    EXPECT_TRUE(race.limitPassed);
    EXPECT_EQ(r.end, c.end);
    EXPECT_EQ(r.sends, c.sends);
    EXPECT_EQ(r.unpaid, c.unpaid);
    EXPECT_EQ(r.paid, c.end == DispenseEnd::Unsure ? 0 : c.won - c.unpaid);
    EXPECT_EQ(r.counts.RETURN_500, c.return500);
    EXPECT_EQ(r.counts.RETURN_1000, c.return1000);
    EXPECT_EQ(sms, c.sms);
}

INSTANTIATE_TEST_SUITE_P(Answers, CashDispenseCases, ::testing::ValuesIn(kDispenseCases),
                         [](const auto &info) { return caseName(info.param.name); });

TEST_F(CashDispenseTest, SilenceGivesUpAtTheLimitAndALateAnswerIsTakenOnce)
{
    CashDispense &d = make(300);
    QElapsedTimer t;
    t.start();
    const DispenseResult r = d.run(4000);
    EXPECT_GE(t.elapsed(), 300);
    EXPECT_EQ(r.end, DispenseEnd::Silent); // the limit ended it
    EXPECT_EQ(r.unpaid, 4000);
    EXPECT_TRUE(d.awaitsLateAnswer());

    // The machine paid after all: taken once, however often it says so.
    server.sendToClients("$04,8,0,4000,4000,0,0,4,\r\n");
    ASSERT_TRUE(waitUntil([&] { return !late.isEmpty(); }));
    CashLinkState.CASH_MACHINE_RECV_DATA.clear();
    server.sendToClients("$04,8,0,4000,4000,0,0,4,\r\n");
    ASSERT_TRUE(waitUntil([] { return !CashLinkState.CASH_MACHINE_RECV_DATA.isEmpty(); })); // read and handled
    ASSERT_EQ(late.size(), 1);
    EXPECT_EQ(late[0].paid, 4000);
    EXPECT_EQ(late[0].unpaid, 0);
    EXPECT_EQ(late[0].counts.RETURN_1000, 4);
    EXPECT_EQ(sms.size(), 1);
    EXPECT_FALSE(d.awaitsLateAnswer());
}

// A screen of the program with its own window, taking the replies meant for it.
struct OtherScreen : ICashReplyReceiver
{
    QWidget *window = nullptr;
    QStringList got;
    void CashRun(const QString &reply) override { got << reply; }
    QWidget *cashReplyWindow() const override { return window; }
};

TEST_F(CashDispenseTest, ALateAnswerIsTheDispensesWhateverWindowIsInFront)
{
    CashDispense &d = make(300);
    ASSERT_EQ(d.run(4000).end, DispenseEnd::Silent);

    // Staff are told the pay-out failed: a message box is in front, and another screen is up.
    QMessageBox box;
    OtherScreen other;
    other.window = &box;
    CashReplyRegistry::instance().addScreen(&other);
    CashReplyRegistry::instance().setActiveWindowProvider([&box] { return &box; });

    // A reply to something else still goes to the window in front.
    server.sendToClients("$91,8,0,C-0001,\r\n");
    ASSERT_TRUE(waitUntil([&] { return !other.got.isEmpty(); }));
    EXPECT_TRUE(late.isEmpty());
    EXPECT_TRUE(d.awaitsLateAnswer());

    server.sendToClients("$04,8,1,4000,2500,0,1,2,\r\n");
    ASSERT_TRUE(waitUntil([&] { return !late.isEmpty(); }));
    ASSERT_EQ(late.size(), 1);
    EXPECT_EQ(late[0].paid, 2500);
    EXPECT_EQ(late[0].unpaid, 1500);
    EXPECT_EQ(other.got.size(), 1); // the screen in front did not see the pay-out answer
    EXPECT_FALSE(d.awaitsLateAnswer());

    // Taken once: a repeat goes to the window in front like any reply.
    server.sendToClients("$04,8,1,4000,2500,0,1,2,\r\n");
    ASSERT_TRUE(waitUntil([&] { return other.got.size() == 2; }));
    EXPECT_EQ(late.size(), 1);
    CashReplyRegistry::instance().forget(&other);
}

// A refund gave up on a silent machine; staff start another pay-out before the machine
// answers the first, on another dispense or on the same one used again. Each answer is
// booked to the pay-out (and record) whose amount it names.
class LateAnswerCases
    : public CashDispenseTest
    , public ::testing::WithParamInterface<bool>
{
};

TEST_P(LateAnswerCases, ALateAnswerDuringTheNextDispenseIsTheEarlierOnes)
{
    const bool reused = GetParam();
    qint64 records = 0;
    server.addTurnReply(QStringLiteral("$04"), QByteArray()); // silent to the first
    CashDispense::Hooks h;
    h.late = [this](const DispenseResult &r) { late << r; };
    h.record = [&records](int) { return ++records; };
    CashDispense first(link.get(), &window, 1, 300, h);
    const DispenseResult silent = first.run(4000);
    ASSERT_EQ(silent.end, DispenseEnd::Silent);
    EXPECT_EQ(silent.intent, 1);

    QList<DispenseResult> secondLate;
    CashDispense::Hooks h2 = h;
    h2.late = [&secondLate](const DispenseResult &r) { secondLate << r; };
    std::unique_ptr<CashDispense> other;
    if (!reused)
        other = std::make_unique<CashDispense>(link.get(), &window, 1, kFarLimitMs, h2);
    CashDispense &second = reused ? first : *other;
    // the machine answers the first, then the second
    server.addTurnReply(QStringLiteral("$04"), "$04,8,1,4000,3000,0,0,3,\r\n$04,8,0,2500,2500,0,1,2,\r\n");
    const DispenseResult r = second.run(2500);
    EXPECT_EQ(r.end, DispenseEnd::Paid);
    EXPECT_EQ(r.paid, 2500);
    EXPECT_EQ(r.counts.RETURN_1000, 2);
    EXPECT_EQ(r.intent, 2);
    ASSERT_EQ(late.size(), 1);
    EXPECT_EQ(late[0].asked, 4000);
    EXPECT_EQ(late[0].intent, 1);
    EXPECT_EQ(late[0].paid, 3000);
    EXPECT_EQ(late[0].unpaid, 1000);
    EXPECT_TRUE(secondLate.isEmpty());
    EXPECT_FALSE(first.awaitsLateAnswer());
}

INSTANTIATE_TEST_SUITE_P(Dispenses, LateAnswerCases, ::testing::Bool(),
                         [](const auto &info) { return std::string(info.param ? "SameDispense" : "AnotherDispense"); });

// The link hands an answer over in two pieces when the machine pauses inside it: the pieces
// are read as one. A piece whose rest never comes said the machine paid: for staff.
TEST_F(CashDispenseTest, AnAnswerCutInTwoIsReadWhole)
{
    QObject::connect(&server, &FramePeer::lineReceived, &server, [this] {
        server.sendToClients("$04,8,1,5000,30");
        QTimer::singleShot(600, &server, [this] { server.sendToClients("00,0,0,3,\r\n"); }); // after the quiet time
    });
    const DispenseResult r = make(3000).run(5000);
    EXPECT_EQ(r.end, DispenseEnd::Short);
    EXPECT_EQ(r.paid, 3000);
    EXPECT_EQ(r.unpaid, 2000);
    EXPECT_EQ(r.counts.RETURN_1000, 3);
}

TEST_F(CashDispenseTest, AnAnswerCutShortForGoodIsForStaff)
{
    QObject::connect(&server, &FramePeer::lineReceived, &server, [this] { server.sendToClients("$04,8,1,5000,30"); });
    const DispenseResult r = make(1500).run(5000);
    EXPECT_EQ(r.end, DispenseEnd::Unsure);
    EXPECT_EQ(r.paid, 0);
    EXPECT_EQ(r.unpaid, 0);
}

TEST_F(CashDispenseTest, AResendDoesNotExtendTheLimit)
{
    // On the test's clock the machine asks for a resend 300 ms after the first command; the
    // resent command stays unanswered and the first command's limit of 400 ms ends the wait.
    TestWaitClock clock;
    CashDispense &d = make(400);
    d.setClock(&clock);
    qint64 wakeAtTheResend = -1;
    QObject::connect(&server, &FramePeer::lineReceived, &server, [&] {
        if (server.lines().size() == 1) {
            clock.advanceTo(300);
            server.sendToClients("$04,2,2,\r\n");
        } else {
            wakeAtTheResend = clock.wakeAt;
            clock.letRun(); // a wait counted anew would end later, not hang the test
        }
    });
    const DispenseResult r = d.run(3000);
    EXPECT_EQ(wakeAtTheResend, 400);
    EXPECT_EQ(clock.now, 400); // when it gave up
    EXPECT_EQ(r.end, DispenseEnd::Silent);
    EXPECT_EQ(r.sends, 2);
    EXPECT_EQ(r.unpaid, 3000);
    EXPECT_EQ(shown, QList<int>{2});
}

// A pay-out the machine asks to send again is sent again as it was, even when another command
// went out on the link in between (here the machine's reset).
TEST_F(CashDispenseTest, AResendIsThePayOutAfterAnotherCommandWent)
{
    QObject::connect(&server, &FramePeer::lineReceived, &server, [this] {
        if (server.lines().size() == 1) {
            link->CashReset();
            server.sendToClients("$04,2,2,\r\n");
        } else if (server.lines().size() == 3) {
            server.sendToClients("$04,8,0,3000,3000,0,0,3,\r\n");
        }
    });
    const DispenseResult r = make().run(3000);
    EXPECT_EQ(sent(), (QStringList{"$04,1,3000", "$01,4,1,1,1,1", "$04,1,3000"}));
    EXPECT_EQ(r.end, DispenseEnd::Paid);
    EXPECT_EQ(r.sends, 2);
    EXPECT_EQ(shown, QList<int>{2});
}

TEST_F(CashDispenseTest, LinkDownSendsNothingAndOwesEverything)
{
    server.disconnectClients();
    ASSERT_TRUE(waitUntil([&] { return !link->isConnected(); }));
    const DispenseResult r = make().run(2000);
    EXPECT_EQ(r.end, DispenseEnd::LinkDown);
    EXPECT_EQ(r.sends, 0);
    EXPECT_EQ(r.unpaid, 2000);
    EXPECT_FALSE(dispense->awaitsLateAnswer());
    EXPECT_TRUE(server.lines().isEmpty());
}

TEST_F(CashDispenseTest, LinkLostBeforeAResendEndsTheWait)
{
    server.addTurnReply(QStringLiteral("$04"), "$04,2,2,\r\n");
    CashDispense &d = make(2000);
    // queued: the scripted "2" is written first
    QObject::connect(
        &server, &FramePeer::lineReceived, &server, [this] { server.disconnectClients(); }, Qt::QueuedConnection);
    // The "2" is already on its way when the server drops the link.
    const DispenseResult r = d.run(3000);
    EXPECT_NE(r.end, DispenseEnd::Paid);
    EXPECT_EQ(r.unpaid, 3000);
}

} // namespace
