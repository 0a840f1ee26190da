#include "FramePeer.h"
#include "support/WaitUntil.h"
#include "KitchenFixture.h"
#include "support/Pty.h"

#include "checkout/KioskCheckout.h"
#include "printing/KitchenRoute.h"
#include "CashServerLink.h"
#include "core/devices/CashLink.h"
#include "core/devices/Frames.h"
#include "core/devices/NetKitchenPrinters.h"
#include "core/devices/SerialDevices.h"
#include "ordering/cart/CartController.h"

namespace {

const QByteArray kNoticeShown = "DunmoMsg(test) style 2";

QByteArray job(int printer, const QByteArray &ticket)
{
    return ";befKitPrn;" + QByteArray::number(printer) + ";1;1;" + ticket + ";1;";
}

class KitchenSend : public KitchenFixture
{
protected:
    void SetUp() override
    {
        KitchenFixture::SetUp();
        cart = std::make_shared<CartController>(order);
    }

    // The opt-0 fixture cart: two bulgogi (one to take out), a cola for printer 5, the set.
    void fillCart()
    {
        CartModel &m = cart->model;
        const int bulgogi = m.addItem(1, 1, 2).lineNo;
        m.setTakeout(bulgogi, 1);
        m.addItem(1, 3, 1);
        TSetSel_Rec rec;
        rec.idx = 1002;
        m.addSetLine(1, 2, 1, 1, rec, 0, QStringLiteral("계란 추가, 곱빼기"));
    }

    TKioskCheckout checkout(CheckoutDevices d) { return TKioskCheckout(d, cart, order); }
    int noticesShown() const { return int(folder.todaysLog().toUtf8().count(kNoticeShown)); }

    // Serial printers with COM1 played by the pty com1.
    SerialDevices &openSerial(const SerialPortSettings &ports)
    {
        EXPECT_TRUE(com1.ok());
        folder.write("Servers.ini", QStringLiteral("[PORTS]\r\nCOM1=%1\r\n").arg(com1.slavePath()).toUtf8());
        serial = std::make_unique<SerialDevices>([this] { return runtime; });
        serial->openPrinterPorts(ports);
        return *serial;
    }

    std::shared_ptr<CartController> cart;
    Pty com1;
    SerialRuntimeConfig runtime;
    std::unique_ptr<SerialDevices> serial;
};

} // namespace

TEST_F(KitchenSend, LocalServerRecordsFramedJobs)
{
    CashServerPeer server;
    const std::unique_ptr<CashLink> connected = connectedCashLink(server);
    ASSERT_TRUE(connected);
    CashLink &link = *connected;
    fillCart();

    checkout({&link}).KitPrn();
    ASSERT_TRUE(waitUntil([&] { return server.frames().size() == 2; }));
    const ReceivedFrame three = server.frames().at(0);
    EXPECT_EQ(three.payloadBytes, job(3, golden("kitchen_opt0.bin")));
    EXPECT_TRUE(three.lengthMatches());
    EXPECT_TRUE(server.received().startsWith("\x02" + QByteArray::number(three.payload.size()).rightJustified(5, '0')
                                             + ";befKitPrn;3;1;1;\x1b@"));
    EXPECT_TRUE(server.frames().at(1).payloadBytes.startsWith(";befKitPrn;5;1;1;"));
    EXPECT_TRUE(folder.todaysLog().contains(QStringLiteral("kit Print Start")));
    EXPECT_EQ(noticesShown(), 0);

    // The length counts characters before the conversion: 10 Korean and 20 others.
    server.clear();
    const QString korean = QStringLiteral("가나다라마바사아자차");
    const DeviceSendResult r =
        sendKitchenJobByRoute({&link}, QStringLiteral(";befKitPrn;3;1;1;") + korean + QStringLiteral(";1;"));
    EXPECT_EQ(r.sent, 1);
    ASSERT_TRUE(waitUntil([&] { return server.frames().size() == 1; }));
    EXPECT_EQ(server.received(), "\x02"
                                 "00030;befKitPrn;3;1;1;"
                                     + cp949::encode(korean) + ";1;");
    EXPECT_EQ(server.frames().at(0).payloadBytes.size(), 40);

    // The staff call with the default settings, then on the printer the settings name.
    server.clear();
    checkout({&link}).CautionPrn(QStringLiteral("기타"));
    kioskSettings().CAUTION_CALL_PORTNO = 4;
    checkout({&link}).CautionPrn(QStringLiteral("기타"));
    ASSERT_TRUE(waitUntil([&] { return server.frames().size() == 2; }));
    EXPECT_EQ(server.frames().at(0).payloadBytes, job(1, golden("caution_default.bin")));
    EXPECT_EQ(server.frames().at(1).payloadBytes, job(4, golden("caution_default.bin")));
}

TEST_F(KitchenSend, NetworkPrintersEachTakeEveryJob)
{
    FramePeer first, second;
    ASSERT_TRUE(FramePeer::listenOnOnePort(first, QHostAddress("127.0.0.2"), second, QHostAddress("127.0.0.3")));
    TSettings &s = settings();
    s.useKitComm = true;
    s.FoodCourt = true; // the network route also serves a food court that has no local server
    s.NotCommSvr = true;
    NetKitchenConfig config;
    config.useKitComm = true;
    config.port = first.port();
    config.kitCommIP[0] = "127.0.0.2";
    config.kitCommIP[1] = "127.0.0.3";
    config.kitCommIP[2] = "127.0.0.4"; // switched off
    NetKitchenPrinters printers([&] { return config; });
    printers.start();
    const auto connected = [&](int n) { return printers.iKitPrn(n).state() == QAbstractSocket::ConnectedState; };
    ASSERT_TRUE(waitUntil([&] { return connected(1) && connected(2); }));
    catalogue().menuKIT[1][3] = QStringLiteral("20");
    cart->model.addItem(1, 3, 1);
    cart->model.addItem(1, 1, 1);

    checkout({nullptr, nullptr, &printers}).KitPrn();
    for (FramePeer *peer : {&first, &second}) {
        ASSERT_TRUE(waitUntil([&] { return peer->frames().size() == 2; }));
        EXPECT_TRUE(peer->frames().at(0).payloadBytes.startsWith(";befKitPrn;3;1;1;"));
        EXPECT_TRUE(peer->frames().at(1).payloadBytes.startsWith(";befKitPrn;20;1;1;"));
        EXPECT_TRUE(peer->frames().at(1).payloadBytes.endsWith(";1;;1;"));
        EXPECT_TRUE(peer->frames().at(1).lengthMatches());
    }
    EXPECT_EQ(noticesShown(), 0); // the printer that is off goes unmentioned

    // No printer connected: the notice's first line once per printer, nothing queued.
    first.close();
    second.close();
    ASSERT_TRUE(waitUntil([&] { return !connected(1) && !connected(2); }));
    printers.tSocket.stop();
    checkout({nullptr, nullptr, &printers}).KitPrn();
    EXPECT_EQ(noticesShown(), 2);
    const QString log = folder.todaysLog();
    EXPECT_TRUE(log.contains(kNoPrintServerText));
    EXPECT_FALSE(log.contains(kNoPrintServerRemedy));
}

TEST_F(KitchenSend, SerialPrintersTakeTheJobUnframed)
{
    settings().NotCommSvr = true;
    SerialPortSettings ports;
    ports.port = {0, 0, 0, 0};
    ports.KitPrt = {3, 0, 0, 0};
    ports.kitPrnType = 2;
    SerialDevices &serial = openSerial(ports);
    ASSERT_TRUE(serial.vKitPrt[0].isOpen());
    Pty &kitchen = com1;
    fillCart();

    checkout({nullptr, nullptr, nullptr, &serial}).KitPrn();
    const QByteArray ticket = golden("kitchen_opt0.bin") + "\r\n";
    EXPECT_EQ(kitchen.read(int(ticket.size())), ticket);
    EXPECT_TRUE(kitchen.readAvailable(50).isEmpty()); // printer 5 has no port here
    EXPECT_EQ(noticesShown(), 0);

    // The port is gone: printer 3's job reaches nothing and says so once; printer 5 stays silent.
    serial.vKitPrt[0].close();
    checkout({nullptr, nullptr, nullptr, &serial}).KitPrn();
    EXPECT_EQ(noticesShown(), 1);
}

// The printer is unplugged while its port stays open: the ticket did not leave, so it is
// not counted as printed; the log says why and the notice shows.
TEST_F(KitchenSend, ATicketForAPrinterGoneUnderItsOpenPortShowsTheNotice)
{
    settings().NotCommSvr = true;
    SerialPortSettings ports;
    ports.port = {0, 0, 0, 0};
    ports.KitPrt = {3, 0, 0, 0};
    ports.kitPrnType = 2;
    SerialDevices &serial = openSerial(ports);
    ASSERT_TRUE(serial.vKitPrt[0].isOpen());
    com1.vanish();
    ASSERT_TRUE(serial.vKitPrt[0].isOpen());
    fillCart();

    checkout({nullptr, nullptr, nullptr, &serial}).KitPrn();
    EXPECT_EQ(noticesShown(), 1);
    EXPECT_TRUE(folder.todaysLog().contains(QStringLiteral("KitPrt1Com: kitchen ticket write failed")));
}

TEST_F(KitchenSend, WithoutRouteTheServerNoticeShowsOncePerPrinter)
{
    CashLinkConfig config;
    config.port = 1; // nothing listens: the link stays down
    CashLink link(config);
    fillCart();
    checkout({&link}).KitPrn();
    EXPECT_EQ(noticesShown(), 2);
    EXPECT_TRUE(folder.todaysLog().contains(kNoPrintServerText + QStringLiteral("\\r")
                                            + kNoPrintServerRemedy)); // the log escapes CR

    // a staff call is made while a customer waits: its trouble is in the log, in no box
    const auto inLog = [&] { return folder.todaysLog().count(kNoPrintServerText); };
    const qsizetype before = inLog();
    checkout({&link}).CautionPrn(QStringLiteral("현금관련"));
    EXPECT_EQ(noticesShown(), 2);
    EXPECT_EQ(inLog(), before + 1);
}

TEST_F(KitchenSend, OrderTicketPrintsEachCopyOnTheReceiptPrinter)
{
    SerialDevices &serial = openSerial(SerialPortSettings{});
    ASSERT_TRUE(serial.billComm.isOpen());
    Pty &receipt = com1;
    cart->model.addItem(1, 4, 1);
    const int bulgogi = cart->model.addItem(1, 1, 2).lineNo;
    cart->model.setTakeout(bulgogi, 1);

    checkout({nullptr, nullptr, nullptr, &serial}).OrderKitPrn();
    const QByteArray both = golden("order_printer1.bin") + golden("order_printer3.bin");
    EXPECT_EQ(receipt.read(int(both.size())), both);

    // Food court, one ticket per printer: the exchange title on top of the kitchen's text.
    useFoodCourtShop3();
    cart->model.clear();
    const int line = cart->model.addItem(1, 1, 2).lineNo;
    cart->model.setTakeout(line, 1);
    checkout({nullptr, nullptr, nullptr, &serial}).OrderKitPrn();
    const QByteArray fc = golden("order_fc_opt0.bin");
    EXPECT_EQ(receipt.read(int(fc.size())), fc);

    // A closed port prints nothing and says nothing.
    serial.billComm.close();
    checkout({nullptr, nullptr, nullptr, &serial}).OrderKitPrn();
    EXPECT_TRUE(receipt.readAvailable(50).isEmpty());
    EXPECT_EQ(noticesShown(), 0);
}

TEST_F(KitchenSend, StaffCallReachesTheSerialKitchenPrinter)
{
    // Default ports: kitchen printer 1 is the receipt printer on COM1.
    settings().NotCommSvr = true;
    SerialDevices &serial = openSerial(SerialPortSettings{});
    ASSERT_TRUE(serial.billComm.isOpen());
    Pty &printer = com1;

    checkout({nullptr, nullptr, nullptr, &serial}).CautionPrn(QStringLiteral("기타"));
    const QByteArray ticket = golden("caution_default.bin") + "\r\n";
    EXPECT_EQ(printer.read(int(ticket.size())), ticket);
    EXPECT_EQ(noticesShown(), 0);
}
