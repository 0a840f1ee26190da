#include "FramePeer.h"
#include "support/WaitUntil.h"
#include "ManagerFixture.h"
#include "support/Pty.h"

#include "core/runtime/Cp949.h"
#include "core/settings/KioskSettings.h"
#include "core/catalogue/Catalogue.h"
#include "CashServerLink.h"
#include "core/devices/CashLink.h"
#include "core/devices/NetKitchenPrinters.h"
#include "core/devices/SerialDevices.h"
#include "printing/SaleReprintTickets.h"
#include "manager/sales/SaleReprints.h"

#include <QFile>
#include <gtest/gtest.h>
#include "support/TestPaths.h"

namespace {

const QByteArray kNoticeShown = "DunmoMsg(test) style 2";

QByteArray golden(const char *name)
{
    QFile f((kioskSourceDir() + QStringLiteral("/tests/manager/golden/")) + QString::fromLatin1(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

QByteArray cancelJob(int printer, const QByteArray &ticket)
{
    return ";befKitPrn;" + QByteArray::number(printer) + ";1;1;" + ticket + ";1;";
}

SaleItemLine line(const char *code, const char *name, const char *qty, qint64 amount)
{
    SaleItemLine l;
    l.stockCode = QString::fromLatin1(code);
    l.name = QString::fromUtf8(name);
    l.qty = QString::fromLatin1(qty);
    l.amount = amount;
    return l;
}

// A menu of kitchen printers 3 and 5 and an item without one ("미전"); S999 left the menu.
// Sales of those items, a cancellation of two items of printer 3 among them.
class SaleReprintTickets : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("KIOSK_TEST_MSGBOX"))
            qputenv("KIOSK_TEST_MSGBOX", "OK");
        catalogue().resetAll();
        menu(1, "S001", "불고기덮밥", "3", 3);
        menu(2, "S002", "김치;찌개", "3", 1);
        menu(3, "S003", "콜라", "5", 1);
        menu(4, "S004", "생수", "미전", 1);
        row.billNo = QStringLiteral("240630-01-0010");
        row.total = -23000;
        row.tableNo = 42;
        cancel.items = {line("S001", "불고기덮밥", "-1", -8000), line("S004", "생수", "-1", -1000),
                        line("S002", "김치;찌개", "-2", -14000), line("S999", "물티슈", "-1", 0)};
        TSettings &s = settings();
        s.kitAmountPrn = true;
        s.useOrdPrn3 = true;
        s.KitBigoPrn = true;
        s.kit_Bigo1 = QStringLiteral("조리 중지");
    }
    void TearDown() override { catalogue().resetAll(); }

    static void menu(int i, const char *code, const char *name, const char *kit, int printCount)
    {
        TCatalogue &c = catalogue();
        c.menuSTOCK[1][i] = QString::fromLatin1(code);
        c.menuName[1][i] = QString::fromUtf8(name);
        c.menuKIT[1][i] = QString::fromUtf8(kit);
        c.menuPrnQty[1][i] = printCount;
    }

    int noticesShown() const { return int(f.folder.todaysLog().toUtf8().count(kNoticeShown)); }

    // COM1 played by the pty.
    SerialDevices &openSerial(const SerialPortSettings &ports)
    {
        EXPECT_TRUE(com1.ok());
        f.folder.write("Servers.ini", QStringLiteral("[PORTS]\r\nCOM1=%1\r\n").arg(com1.slavePath()).toUtf8());
        serial = std::make_unique<SerialDevices>([] { return SerialRuntimeConfig{}; });
        serial->openPrinterPorts(ports);
        return *serial;
    }

    ManagerFixture f;
    SaleRow row;
    SaleDetail cancel;
    Pty com1;
    std::unique_ptr<SerialDevices> serial;
};

} // namespace

// The local server gets one ticket for printer 3 (the item without a printer and the one
// off the menu stay off), framed with the length of its CP949 bytes.
TEST_F(SaleReprintTickets, CancelTicketReachesTheLocalServerFramedByBytes)
{
    CashServerPeer server;
    const std::unique_ptr<CashLink> connected = connectedCashLink(server);
    ASSERT_TRUE(connected);
    CashLink &link = *connected;

    TSaleReprints({&link}).reKitPrn(row, cancel);
    ASSERT_TRUE(waitUntil([&] { return !server.frames().isEmpty(); }));
    FramePeer::waitUntil([] { return false; }, 100); // nothing more follows
    ASSERT_EQ(server.frames().size(), 1);
    const QByteArray payload = cancelJob(3, golden("cancel_ticket_printer3.bin"));
    EXPECT_EQ(server.received(), "\x02" + QByteArray::number(payload.size()).rightJustified(5, '0') + payload);
    EXPECT_GT(payload.size(), cp949::decode(payload).size()); // bytes, not characters, were counted
    EXPECT_EQ(noticesShown(), 0);
}

TEST_F(SaleReprintTickets, CancelTicketGoesOnceToEachNetworkPrinter)
{
    FramePeer printers[3];
    const char *addresses[3] = {"127.0.0.2", "127.0.0.3", "127.0.0.4"};
    bool listening = false;
    for (int attempt = 0; attempt < 5 && !listening; ++attempt) {
        for (FramePeer &p : printers)
            p.close();
        if (!printers[0].listen(QHostAddress(addresses[0])))
            continue;
        listening = printers[1].listen(QHostAddress(addresses[1]), printers[0].port())
                    && printers[2].listen(QHostAddress(addresses[2]), printers[0].port());
    }
    ASSERT_TRUE(listening);
    settings().useKitComm = true;
    NetKitchenConfig config;
    config.useKitComm = true;
    config.port = printers[0].port();
    for (int i = 0; i < 3; ++i)
        config.kitCommIP[size_t(i)] = QString::fromLatin1(addresses[i]);
    NetKitchenPrinters net([&] { return config; });
    net.start();
    const auto connected = [&] {
        for (int n = 1; n <= 3; ++n)
            if (net.iKitPrn(n).state() != QAbstractSocket::ConnectedState)
                return false;
        return true;
    };
    ASSERT_TRUE(waitUntil(connected));

    TSaleReprints({nullptr, nullptr, &net}).reKitPrn(row, cancel);
    const QByteArray payload = cancelJob(3, golden("cancel_ticket_printer3.bin"));
    for (FramePeer &p : printers) {
        ASSERT_TRUE(waitUntil([&] { return !p.frames().isEmpty(); }));
        EXPECT_EQ(p.received(), "\x02" + QByteArray::number(payload.size()).rightJustified(5, '0') + payload);
    }
    EXPECT_EQ(noticesShown(), 0);

    // No printer takes it: the notice says so, once for the ticket.
    for (FramePeer &p : printers)
        p.close();
    ASSERT_TRUE(waitUntil([&] {
        return net.iKitPrn(1).state() != QAbstractSocket::ConnectedState
               && net.iKitPrn(2).state() != QAbstractSocket::ConnectedState
               && net.iKitPrn(3).state() != QAbstractSocket::ConnectedState;
    }));
    net.tSocket.stop();
    TSaleReprints({nullptr, nullptr, &net}).reKitPrn(row, cancel);
    EXPECT_EQ(noticesShown(), 1);
}

// The link is down and nothing else is set up: the server notice once per ticket (printers
// 3 and 5 here), nothing printed.
TEST_F(SaleReprintTickets, WithoutRouteTheNoticeShowsOncePerTicket)
{
    CashLinkConfig config;
    config.port = 1;
    CashLink link(config);
    cancel.items << line("S003", "콜라", "-1", -2000);
    TSaleReprints({&link}).reKitPrn(row, cancel);
    EXPECT_EQ(noticesShown(), 2);
}

TEST_F(SaleReprintTickets, CancelTicketOnTheSerialKitchenPrinter)
{
    settings().NotCommSvr = true;
    SerialPortSettings ports;
    ports.port = {0, 0, 0, 0};
    ports.KitPrt = {3, 0, 0, 0};
    ports.kitPrnType = 2;
    SerialDevices &s = openSerial(ports);
    ASSERT_TRUE(s.vKitPrt[0].isOpen());

    TSaleReprints({nullptr, nullptr, nullptr, &s}).reKitPrn(row, cancel);
    const QByteArray ticket = golden("cancel_ticket_printer3.bin") + "\r\n";
    EXPECT_EQ(com1.read(int(ticket.size())), ticket);
    EXPECT_EQ(noticesShown(), 0);
}

// Printer 1 takes the item without a printer and the one off the menu; printer 3 the rest.
TEST_F(SaleReprintTickets, OrderTicketReprintOnTheReceiptPrinter)
{
    SerialDevices &s = openSerial(SerialPortSettings{});
    ASSERT_TRUE(s.billComm.isOpen());
    TSettings &st = settings();
    st.kitAmountPrn = false;
    st.KitBigoPrn = false;
    st.kitOrdNoPrn = true;
    kioskSettings().CUT_STRING = QStringLiteral("\x1bm\n");
    lang().DEFAULT_LANGUAGE_ORDNO = QStringLiteral("주문번호");
    row.billNo = QStringLiteral("240630-01-0011");
    row.total = 23000;
    SaleDetail sale;
    sale.items = {line("S001", "불고기덮밥", "1", 8000), line("S004", "생수", "1", 1000),
                  line("S002", "김치;찌개", "2", 14000), line("S999", "물티슈", "1", 0)};

    TSaleReprints reprints({nullptr, nullptr, nullptr, &s});
    reprints.KitPrn(row, sale);
    const QByteArray both = golden("order_reprint_printer1.bin") + golden("order_reprint_printer3.bin");
    EXPECT_EQ(com1.read(int(both.size())), both);
    EXPECT_TRUE(com1.readAvailable().isEmpty());

    // A closed port prints nothing and says nothing.
    s.billComm.close();
    reprints.KitPrn(row, sale);
    EXPECT_TRUE(com1.readAvailable().isEmpty());
    EXPECT_EQ(noticesShown(), 0);
}

// Quantity 2 of an item printed 3 times a unit: six tickets in one transmission.
TEST_F(SaleReprintTickets, MealTicketReprintSendsEveryTicketAtOnce)
{
    SerialDevices &s = openSerial(SerialPortSettings{});
    ASSERT_TRUE(s.billComm.isOpen());
    TSettings &st = settings();
    st.kitAmountPrn = false;
    st.KitBigoPrn = false;
    st.UseLogoPrn1 = true;
    st.kitOrdNoPrn = true;
    st.kitOrdNoUpPrn = true;
    st.useOrdPrn10 = true;
    st.gAddr1 = QStringLiteral("서울 중구");
    st.TelNo = QStringLiteral("02-123-4567");
    st.GmzName = QStringLiteral("행복식당");
    kioskSettings().TICKET_OPTION = 1;
    kioskSettings().TICKET_OPTION_PRINT = true;
    row.billNo = QStringLiteral("240630-01-0012");
    SaleDetail sale;
    sale.items = {line("S001", "불고기덮밥", "2", 16000)};

    TSaleReprints reprints({nullptr, nullptr, nullptr, &s});
    reprints.ticketPrn(&row, sale);
    const QByteArray six = golden("meal_reprint_ticket.bin").repeated(6);
    EXPECT_EQ(com1.read(int(six.size())), six);
    EXPECT_TRUE(f.folder.todaysLog().contains(QStringLiteral("kit Print Start")));

    // No sale chosen: nothing.
    reprints.ticketPrn(nullptr, sale);
    EXPECT_TRUE(com1.readAvailable().isEmpty());

    // Print counts off, KitPrtOpt 0: one ticket listing every line.
    kioskSettings().TICKET_OPTION_PRINT = false;
    sale.items << line("S999", "물티슈", "x", 0);
    const QString one = saletickets::mealTickets(row, sale);
    EXPECT_EQ(one.count(QStringLiteral("\x1b@")), 1);
    EXPECT_TRUE(one.contains(QStringLiteral("불고기덮밥")) && one.contains(QStringLiteral("물티슈")));
    // Print counts on: an item that left the menu prints once a unit; a quantity that is
    // no number counts as 1.
    kioskSettings().TICKET_OPTION_PRINT = true;
    EXPECT_EQ(saletickets::mealTickets(row, sale).count(QStringLiteral("\x1b@")), 7);
}

// Groups: one ticket per row whatever its quantity with KitPrtOpt 2, printer numbers
// above 11 left out and logged, 0 left out; nothing at all in a food court.
TEST_F(SaleReprintTickets, TicketGroups)
{
    settings().KitPrtOpt = 2;
    catalogue().menuKIT[1][3] = QStringLiteral("12");
    SaleDetail sale;
    sale.items = {line("S001", "불고기덮밥", "3", 24000), line("S003", "콜라", "1", 2000)};
    std::vector<saletickets::KitchenTicket> t = saletickets::orderTickets(row, sale);
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].printer, 3);
    EXPECT_EQ(t[0].text.count(QStringLiteral("\x1b@")), 1);
    EXPECT_TRUE(t[0].text.contains(QStringLiteral("  3   24,000")));
    EXPECT_TRUE(f.folder.todaysLog().contains(QStringLiteral("printer 12")));

    catalogue().menuKIT[1][3] = QStringLiteral("0");
    EXPECT_EQ(saletickets::cancelTickets(row, sale).size(), 1u);

    settings().FoodCourt = true;
    EXPECT_TRUE(saletickets::cancelTickets(row, sale).empty());
    EXPECT_TRUE(saletickets::orderTickets(row, sale).empty());
}
