#include "support/Pty.h"
#include "support/TempDir.h"
#include "support/WaitUntil.h"

#include "checkout/KioskCheckout.h"
#include "printing/PagerCall.h"
#include "core/store/OrderRecord.h"
#include "core/devices/SerialDevices.h"

#include <QElapsedTimer>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// The pager transmitter on COM7, a pty the test plays; steps of 40 ms.
class PagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        PagerCallTiming::stepMs = 40;
        folder.write("Servers.ini", QStringLiteral("[PORTS]\r\nCOM7=%1\r\n").arg(pager.slavePath()).toUtf8());
        ASSERT_TRUE(serial.openPager(7, 0));
        ASSERT_EQ(pager.read(11), QByteArray("**CONN_ON*;"));
    }
    void TearDown() override
    {
        PagerCallTiming::stepMs = 1000;
        rec.clear();
    }

    TestProgramFolder folder;
    OrderInProgress order; // this test's own order
    TORDER_REC_AMT &rec = order.record();
    Pty pager;
    SerialDevices serial{[] { return SerialRuntimeConfig{}; }};
};

} // namespace

TEST_F(PagerTest, AnswersEndTheWaitAtTheNextCheck)
{
    struct Case
    {
        int orderNo;
        QByteArray call;
        QByteArray answer; // written at the second check; empty: the pager stays silent
        int checks;
        int bellCount;
    } cases[] = {
        {7, "**SET_NO:0007;00*;", "**SET_NO:0007;00*;05", 3, 5},
        {12345, "**SET_NO:12345;00*;", "CHECK", 3, -2},
        {42, "**SET_NO:0042;00*;", "\x01garbage\xff", 4, -1},
        {42, "**SET_NO:0042;00*;", "", 4, -1},
    };
    for (const Case &c : cases) {
        serial.bell.Bell_Count = 9;
        int answer = 9;
        const int checks = pagerCall(
            &serial, c.orderNo,
            [&](int check) {
                if (check == 1)
                    EXPECT_EQ(pager.read(int(c.call.size())), c.call) << c.orderNo; // sent before the first check
                if (check == 2 && !c.answer.isEmpty())
                    pager.write(c.answer);
                // An answer written at the second check is in before the third looks, however
                // slow the machine: the test waits for the port to have taken it.
                if (check == 3 && c.bellCount != -1)
                    EXPECT_TRUE(waitUntil([&] { return serial.bell.Bell_Count == c.bellCount; })) << c.orderNo;
            },
            &answer);
        EXPECT_EQ(checks, c.checks) << c.answer.constData();
        EXPECT_EQ(answer, c.bellCount) << c.answer.constData();
        EXPECT_TRUE(folder.todaysLog().contains(QString::fromLatin1(c.call)));
    }
}

TEST_F(PagerTest, LEETEKCallCallsTheOrderNumberAndTheOrderKeepsTheAnswer)
{
    rec.ORDNO = 7;
    rec.BELL_COUNT = 9;
    TKioskCheckout checkout(CheckoutDevices{nullptr, nullptr, nullptr, &serial}, nullptr, order);
    checkout.LEETEKCall();
    EXPECT_EQ(pager.readDue(18, 20), QByteArray("**SET_NO:0007;00*;"));
    EXPECT_EQ(rec.BELL_COUNT, -1); // silent: no pager handed out

    // Another order's call, answered: its count is that order's, the first order keeps its own.
    OrderInProgress next;
    next.record().ORDNO = 8;
    TKioskCheckout nextCheckout(CheckoutDevices{nullptr, nullptr, nullptr, &serial}, nullptr, next);
    PagerCallTiming::stepMs = 200;
    QTimer::singleShot(0, [&] { pager.write("**SET_NO:0008;00*;06"); });
    nextCheckout.LEETEKCall();
    EXPECT_EQ(next.record().BELL_COUNT, 6);
    EXPECT_EQ(rec.BELL_COUNT, -1);
}

TEST_F(PagerTest, ClosedPortSendsNothingAndWaitsItsSevenSteps)
{
    serial.bellComm.close();
    serial.bell.Bell_Count = 3;
    serial.bell.BellDataPacket = QStringLiteral("**SET_");
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(pagerCall(&serial, 7), 4);
    EXPECT_GE(t.elapsed(), 7 * 40 - 10); // three re-checks of the port, four of the answer
    EXPECT_EQ(serial.bell.Bell_Count, -1);
    EXPECT_TRUE(serial.bell.BellDataPacket.isEmpty());
    EXPECT_TRUE(pager.readAvailable(20).isEmpty());
    EXPECT_FALSE(folder.todaysLog().contains(QStringLiteral("SET_NO")));
    EXPECT_EQ(pagerCall(nullptr, 7), 4); // no pager at all
}

TEST_F(PagerTest, PortThatComesUpWhileRecheckedGetsTheCall)
{
    serial.bellComm.close();
    QTimer::singleShot(60, &serial, [this] { serial.bellComm.open(QIODevice::ReadWrite); }); // during the re-checks
    EXPECT_EQ(pagerCall(&serial, 7), 4);
    EXPECT_EQ(pager.readDue(18, 20), QByteArray("**SET_NO:0007;00*;"));
}
