/*
 * Tests the order-notice link and the network kitchen printers against loopback FramePeer
 * listeners. They call the timer slots tCSTimer and tSocketTimer directly, so no test waits out a
 * reconnect interval. The checks cover socket state, the timers' activity and intervals, the exact
 * bytes each listener received, the sent and failed counts of each send, and the log lines written
 * into a TestProgramFolder. Both classes take a function that returns their config, so a test can
 * change `config` between calls.
 */
#include "FramePeer.h"
#include "support/WaitUntil.h"
#include "support/TempDir.h"

#include "core/runtime/Cp949.h"
#include "core/devices/Frames.h"
#include "core/devices/NetKitchenPrinters.h"
#include "core/devices/OrderNoticeLink.h"

#include <gtest/gtest.h>

namespace {
// Polls until the socket reaches ConnectedState. It returns false if waitUntil's limit passes
// first, so ASSERT_TRUE turns a connect that stalls into a failure instead of a hang.
bool connected(QTcpSocket &s)
{
    return waitUntil([&] { return s.state() == QAbstractSocket::ConnectedState; });
}
} // namespace

TEST(OrderNoticeLink, NoticesAreFramedAndReconnectSlowsDownAfterTheFirstLoss)
{
    // Gives the link a program folder to log into; todaysLog reads that log back.
    TestProgramFolder folder;
    FramePeer receiver;
    ASSERT_TRUE(receiver.listen());
    OrderNoticeConfig config;
    config.port = receiver.port();
    // The lambda reads `config` by reference, so a change made later in the test reaches the link
    // at its next tick or send.
    OrderNoticeLink link([&] { return config; });

    // Down: logged and reported failed.
    EXPECT_EQ(link.sendNotice(orderNoticePayload("01", "0042")).failed, 1);
    EXPECT_TRUE(folder.todaysLog().contains("cs2: link down, notice not sent: ;TableUp;01;0042;0;;;;;;;"));

    // The timer is started by hand to check its first interval of 3000 ms. Calling tCSTimer
    // connects at once instead of waiting, and a successful connect stops the timer.
    link.tCS.start();
    EXPECT_EQ(link.tCS.interval(), 3000);
    link.tCSTimer();
    ASSERT_TRUE(connected(link.cs2));
    EXPECT_FALSE(link.tCS.isActive());

    EXPECT_EQ(link.sendNotice(orderNoticePayload("01", "0042")).sent, 1);
    EXPECT_EQ(link.sendNotice(orderNoticePayloadWithTotal("01", "0043", 15500)).sent, 1);
    ASSERT_TRUE(waitUntil([&] { return receiver.frames().size() == 2; }));
    // Each notice is STX, then a five-digit payload length, then the payload. The two payloads are
    // 25 and 29 characters long.
    EXPECT_EQ(receiver.received(), QByteArray("\x02"
                                              "00025"
                                              ";TableUp;01;0042;0;;;;;;;"
                                              "\x02"
                                              "00029"
                                              ";TableUp;01;0043;15500;;;;;;;"));

    // The receiver goes away: from now on every 10000 ms.
    receiver.disconnectClients();
    // After a lost connection the link restarts tCS on its own, now at 10000 ms instead of 3000.
    ASSERT_TRUE(waitUntil([&] { return link.tCS.isActive(); }));
    EXPECT_EQ(link.tCS.interval(), 10000);
    link.tCSTimer();
    ASSERT_TRUE(connected(link.cs2));
    receiver.disconnectClients();
    ASSERT_TRUE(waitUntil([&] { return link.tCS.isActive(); }));
    EXPECT_EQ(link.tCS.interval(), 10000);

    // Garbage from the receiver is ignored.
    link.tCSTimer();
    ASSERT_TRUE(connected(link.cs2));
    receiver.sendToClients(QByteArray(10000, '\xff'));
    // The condition is never true, so this is only a 30 ms pause that lets the link read the
    // garbage before the next send.
    FramePeer::waitUntil([] { return false; }, 30);
    EXPECT_EQ(link.sendNotice(orderNoticePayload("02", "7")).sent, 1);
}

TEST(OrderNoticeLink, NeverOpensWithNotCommSvrOrWithoutHost)
{
    FramePeer receiver;
    ASSERT_TRUE(receiver.listen());
    OrderNoticeConfig config;
    config.port = receiver.port();
    config.NotCommSvr = true;
    OrderNoticeLink link([&] { return config; });
    link.tCSTimer();
    config.NotCommSvr = false;
    config.HostIP.clear();
    link.tCSTimer();
    // A 100 ms pause gives any connect attempt time to reach the receiver before the test checks
    // that none did.
    FramePeer::waitUntil([] { return false; }, 100);
    EXPECT_EQ(link.cs2.state(), QAbstractSocket::UnconnectedState);
    EXPECT_EQ(receiver.connections(), 0);
}

TEST(OrderNoticeLink, RefusedConnectionKeepsTheTimerRunning)
{
    FramePeer probe;
    ASSERT_TRUE(probe.listen());
    OrderNoticeConfig config;
    config.port = probe.port();
    // Closing the probe leaves a port with nothing listening, so the connect is refused. The
    // interval stays at 3000 because no connection was ever lost.
    probe.close();
    OrderNoticeLink link([&] { return config; });
    link.tCSTimer();
    ASSERT_TRUE(waitUntil([&] { return link.tCS.isActive(); }));
    EXPECT_EQ(link.cs2.state(), QAbstractSocket::UnconnectedState);
    EXPECT_EQ(link.tCS.interval(), 3000);
}

TEST(NetKitchenPrinters, EveryConnectedPrinterGetsTheFramedJob)
{
    TestProgramFolder folder;
    // Two printers on one port at different loopback addresses, as in a store.
    FramePeer first;
    FramePeer second;
    // Both printers listen on the same port at different loopback addresses. The link therefore
    // tells them apart by address alone.
    ASSERT_TRUE(FramePeer::listenOnOnePort(first, QHostAddress("127.0.0.2"), second, QHostAddress("127.0.0.3")));
    FramePeer probe; // an address with a printer that is switched off
    ASSERT_TRUE(probe.listen(QHostAddress("127.0.0.4"), first.port()));
    probe.close();

    NetKitchenConfig config;
    config.useKitComm = true;
    config.port = first.port();
    config.kitCommIP[0] = "127.0.0.2";
    config.kitCommIP[2] = "127.0.0.3";
    // Slots 0, 2 and 4 are printers 1, 3 and 5 to iKitPrn, as the connected checks and the
    // iKitPrn5 log line show.
    config.kitCommIP[4] = "127.0.0.4";
    NetKitchenPrinters printers([&] { return config; });
    printers.start();
    EXPECT_TRUE(printers.tSocket.isActive());
    ASSERT_TRUE(connected(printers.iKitPrn(1)));
    ASSERT_TRUE(connected(printers.iKitPrn(3)));
    // Slot 1 has no address, so printer 2 is never opened.
    EXPECT_EQ(printers.iKitPrn(2).state(), QAbstractSocket::UnconnectedState); // no address

    const QString ticket =
        QString::fromUtf8("테이블 5\n비빔밥 x1\n") + frameSafeText(QString::fromUtf8("곱빼기;계란 추가"));
    const QString payload = kitchenJobPayload(2, "01", ticket, "1");
    const DeviceSendResult r = printers.sendJob(payload);
    EXPECT_EQ(r.sent, 2);
    // The failure is printer 5, whose address has nothing listening. It is logged, not skipped.
    EXPECT_EQ(r.failed, 1); // 127.0.0.4 is down
    EXPECT_TRUE(folder.todaysLog().contains("iKitPrn5: not connected, kitchen job not sent"));

    const QByteArray expected = Len5Frame(payload);
    ASSERT_TRUE(waitUntil([&] { return first.frames().size() == 1 && second.frames().size() == 1; }));
    EXPECT_EQ(first.received(), expected);
    EXPECT_EQ(second.received(), expected);
    const ReceivedFrame f = first.frames().first();
    // The declared length equals the QString length of the payload, which counts each hangul as
    // one character, not as its CP949 bytes.
    EXPECT_EQ(f.declaredLength, payload.size());
    EXPECT_TRUE(f.lengthMatches());
    EXPECT_EQ(f.payload, payload);

    // A printer that closes is reconnected by the next tick.
    second.disconnectClients();
    ASSERT_TRUE(waitUntil([&] { return printers.iKitPrn(3).state() == QAbstractSocket::UnconnectedState; }));
    // Called directly once the socket is unconnected; the tick reconnects only the printer that
    // was lost.
    printers.tSocketTimer();
    ASSERT_TRUE(connected(printers.iKitPrn(3)));
    EXPECT_TRUE(printers.tSocket.isActive());

    // Without useKitComm nothing is opened or sent.
    config.useKitComm = false;
    const DeviceSendResult off = printers.sendJob(payload);
    EXPECT_EQ(off.sent + off.failed, 0);
}
