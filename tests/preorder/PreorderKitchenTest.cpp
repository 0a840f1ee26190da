/*
 * Checks how preorder kitchen tickets are built and sent. buildKitchenTickets turns the order
 * record and cart lines into a KitchenTicketSet keyed by printer number. preorderKitPrn sends each
 * ticket as a ;befKitPrn; job to the local cash server or to network kitchen printers, and writes
 * an exchange copy to the receipt printer on a pty. The first tests read ticket text; the later
 * ones catch bytes at a CashServerPeer, FramePeer or ArrivalRecorder and compare them with the
 * ticket set's own text or with golden files. The last test uses wake-up numbers to show each copy
 * reaches the printer before its job reaches the kitchen.
 */
#include "ArrivalRecorder.h"
#include "support/WaitUntil.h"
#include "PreorderFixture.h"
#include "support/Pty.h"

#include "printing/KitchenRoute.h"
#include "printing/KitchenTickets.h"
#include "core/runtime/Cp949.h"
#include "CashServerLink.h"
#include "core/devices/CashLink.h"
#include "core/devices/NetKitchenPrinters.h"
#include "core/devices/SerialDevices.h"
#include "core/devices/SerialReplies.h"
#include "FramePeer.h"
#include "preorder/PreorderKitchen.h"

#include <QFile>
#include "support/TestPaths.h"

namespace {

// Three characters, 0x1d, '!' and a NUL, placed in the expected strings where the tickets carry
// them.
const QString kGS0 = QStringLiteral("\x1d!") + QChar(0);

class PreorderKitchenTest : public PreorderTest
{
public:
    PreorderKitchenTest()
    {
        // Order number 31 and amount 9000 are what the captions below expect, as "주문번호 : 31" and
        // "합 계 9,000".
        rec.ORDNO = 31;
        rec.PAY_AMT = 9000;
        // REC_PRINT is global, so it is cleared on the way in and out to keep one test's printer
        // status from leaking into another.
        REC_PRINT = {};
    }
    ~PreorderKitchenTest() override { REC_PRINT = {}; }
    // 김치찌개 (printer 1), 라면 ("0"), 세트A (printer 2), 만두 ("미전"), 소주 (printer 12)
    void fillCart()
    {
        addItem(1, 1, 2);
        addItem(1, 2);
        // Option 1001 is group 1, option 1 (매운맛), one for the line.
        const int set = addSet(1, {{1001, 1}});
        // setText is the option text printed under a set line; here it is set by hand to match the
        // chosen option.
        cart.mutableLine(set)->setText = QStringLiteral("매운맛 , ");
        addItem(1, 4);
        addItem(2, 1);
    }
    KitchenTicketSet tickets() { return buildKitchenTickets(rec, cart.lines(), 7, TicketUse::Preorder); }
};

TEST_F(PreorderKitchenTest, PrintersTakeTheLinesByTheirKitchenNumber)
{
    fillCart();
    const KitchenTicketSet t = tickets();
    // Only printers 1 and 2 get tickets: 라면's kitchen "0" and 소주's 12 add none, and 만두's "미전"
    // joins printer 1.
    EXPECT_EQ(t.printers(), (std::vector<int>{1, 2}));
    const QString one = t.completed(1);
    EXPECT_TRUE(one.contains(QStringLiteral("김치찌개")));
    EXPECT_TRUE(one.contains(QStringLiteral("만두"))); // "미전" prints on printer 1
    EXPECT_FALSE(one.contains(QStringLiteral("라면")));
    EXPECT_FALSE(t.completed(2).contains(QStringLiteral("소주")));
    // 소주 with kitchen 12 must not land on any of the printers 1 to 11.
    for (int p = 1; p <= 11; ++p)
        EXPECT_FALSE(t.completed(p).contains(QStringLiteral("소주"))) << p;
}

TEST_F(PreorderKitchenTest, CaptionsAreTheStoresFixedWords)
{
    // setup changes globals before the cart is filled; an empty present or absent string skips
    // that check.
    struct Case
    {
        const char *name;
        std::function<void()> setup;
        QString present; // in printer 1's ticket
        QString absent;
    };
    // clang-format off
    const Case cases[] = {
        {"kitchen title", [] {}, QStringLiteral("<주방주문서>"), QString()},
        {"take-out option 4: the order-number word", [this] {
             // With option 4, a take-out order still carries the order-number word and not 포장.
             kioskSettings().TAKEOUT_OPTION = 4;
             settings().kitOrdNoPrn = true;
             rec.TAKEOUT = QStringLiteral("포장");
         }, QStringLiteral("주문번호 : 31"), QStringLiteral("포장 : 31")},
        {"take-out option 3: no take-out word, the order-number word", [] {
             // With option 3 and no take-out, the caption before " : 31" must not be left as only
             // kGS0.
             kioskSettings().TAKEOUT_OPTION = 3;
             settings().kitOrdNoPrn = true;
         }, QStringLiteral("주문번호 : 31"), kGS0 + QStringLiteral(" : 31")},
        {"take-out option 2, take-out chosen", [this] {
             // With option 2 and take-out chosen, the caption becomes 포장.
             kioskSettings().TAKEOUT_OPTION = 2;
             settings().kitOrdNoPrn = true;
             rec.TAKEOUT = QStringLiteral("포장");
         }, QStringLiteral("포장 : 31"), QString()},
        {"terminal line", [] { settings().useOrdPrn3 = true; }, QStringLiteral("기기번호 : 1"), QStringLiteral("KIOSK : ")},
        {"total line", [] { settings().kitAmountPrn = true; }, QStringLiteral("  합 계 9,000       "), QStringLiteral("TOTAL")},
        {"time line", [] {}, QStringLiteral("시  간 : 2024-03-15 12:34:56"), QString()},
        {"bill number line carries no number", [] { settings().useOrdPrn10 = true; }, QStringLiteral("영수NO : \r\n"),
         QStringLiteral("BILL NO")},
        {"receipt printer state", [] { REC_PRINT.STATUS = QStringLiteral("용지없음"); }, QStringLiteral("1번프린터 : 용지없음"),
         QStringLiteral("KIOSK BILL PRINTER")},
        {"English default language: names stay Korean", [] {
             kioskSettings().DEFAULT_LANGUAGE = 1;
             catalogue().en_menuName[1][1] = QStringLiteral("Kimchi stew");
         }, QStringLiteral("김치찌개"), QStringLiteral("Kimchi stew")},
        {"no pager line", [] {
             kioskSettings().useBell = true;
         }, QString(), QStringLiteral("호출벨")},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture was built once for the whole table, so each case clears what the previous
        // setup changed. CurPosNO 1 is what the terminal line prints as "기기번호 : 1".
        resetSettings();
        settings().CurPosNO = QStringLiteral("1");
        REC_PRINT = {};
        rec.TAKEOUT.clear();
        c.setup();
        cart.clear();
        // Two 김치찌개, which all land on printer 1.
        addItem(1, 1, 2);
        const QString one = tickets().completed(1);
        if (!c.present.isEmpty())
            EXPECT_TRUE(one.contains(c.present)) << one.toStdString();
        if (!c.absent.isEmpty())
            EXPECT_FALSE(one.contains(c.absent)) << one.toStdString();
    }
}

TEST_F(PreorderKitchenTest, TakeoutMarkAndOptionsByTicketMode)
{
    struct Case
    {
        int kitPrtOpt;
        QString expected;
    };
    const QString name = QStringLiteral("세트A");
    // clang-format off
    const Case cases[] = {
        // the options as chosen, without the mark
        {0, QStringLiteral("└포장( 1 )\n") + QStringLiteral("매운맛 , ") + kGS0 + QStringLiteral("\n")},
        // mark, options, then one blank line
        {1, QStringLiteral("└포장( 1 )\n") + QStringLiteral("└매운맛 , \n") + kGS0 + QStringLiteral("\n")},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kitPrtOpt);
        // KitPrtOpt 0 prints the options as set; 1 puts the mark before them and ends with one
        // blank line.
        settings().KitPrtOpt = c.kitPrtOpt;
        cart.clear();
        const int line = addSet(1, {{1001, 1}});
        cart.mutableLine(line)->setText = QStringLiteral("매운맛 , ");
        // One of the line's units is take-out, giving "└포장( 1 )".
        cart.setTakeout(line, 1);
        EXPECT_TRUE(tickets().completed(2).contains(c.expected)) << tickets().completed(2).toStdString();
    }
    // the extra take-out ticket of a ticket per unit
    settings().KitPrtOpt = 2;
    cart.clear();
    const int line = addItem(1, 1, 2);
    cart.setTakeout(line, 1);
    EXPECT_TRUE(tickets().completed(1).contains(QStringLiteral("└포장 김치찌개(1)\n")));
}

class PreorderKitchenSend : public PreorderKitchenTest
{
public:
    // Writes Servers.ini in the test folder so COM1 names the pty slave; openPrinterPorts then
    // opens it as billComm. Each call replaces the previous SerialDevices.
    SerialDevices &openReceiptPrinter()
    {
        EXPECT_TRUE(com1.ok());
        folder.write("Servers.ini", QStringLiteral("[PORTS]\r\nCOM1=%1\r\n").arg(com1.slavePath()).toUtf8());
        // The callback returns the runtime member on each call, so changes made to runtime
        // afterwards are seen.
        serial = std::make_unique<SerialDevices>([this] { return runtime; });
        serial->openPrinterPorts(SerialPortSettings{});
        EXPECT_TRUE(serial->billComm.isOpen());
        return *serial;
    }
    Pty com1;
    SerialRuntimeConfig runtime;
    std::unique_ptr<SerialDevices> serial;
};

TEST_F(PreorderKitchenSend, ExchangeCopyOnTheReceiptPrinterAndTheJobToTheLocalServer)
{
    CashServerPeer server;
    const std::unique_ptr<CashLink> connected = connectedCashLink(server);
    ASSERT_TRUE(connected);
    CashLink &link = *connected;
    fillCart();
    const KitchenTicketSet t = tickets();
    SerialDevices &printer = openReceiptPrinter();

    // Only the cash link and the receipt printer are given, so jobs go to the local server.
    preorderKitPrn(rec, cart.lines(), 7, CheckoutDevices{&link, nullptr, nullptr, &printer, nullptr});

    ASSERT_TRUE(waitUntil([&] { return server.frames().size() == 2; }));
    for (int i = 0; i < 2; ++i) {
        const int p = i == 0 ? 1 : 2;
        // Each job is ;befKitPrn;, the printer number, ;1;1;, the CP949 ticket and a closing ;1;,
        // sent in printer order 1 then 2.
        const QByteArray job = ";befKitPrn;" + QByteArray::number(p) + ";1;1;" + cp949::encode(t.completed(p)) + ";1;";
        EXPECT_EQ(server.frames().at(i).payloadBytes, job) << p;
    }
    QByteArray copies = cp949::encode(t.orderTicketText(1)) + cp949::encode(t.orderTicketText(2));
    // Reads exactly as many bytes as the expected copies, which must be the exchange tickets
    // without the kitchen title.
    const QByteArray printed = com1.read(int(copies.size()));
    EXPECT_EQ(printed, copies);
    EXPECT_TRUE(printed.contains(cp949::encode(QStringLiteral("<<교 환 권>>"))));
    EXPECT_FALSE(printed.contains(cp949::encode(QStringLiteral("<주방주문서>"))));
}

TEST_F(PreorderKitchenSend, WithoutARouteEachTicketGetsTheNoticeAfterItsCopy)
{
    // With no route given, preorderKitPrn prints each copy and logs kNoPrintServerText once per
    // ticket, two here.
    settings().PrnTitle3.clear(); // the copy is then the kitchen ticket itself
    fillCart();
    const KitchenTicketSet t = tickets();
    SerialDevices &printer = openReceiptPrinter();
    preorderKitPrn(rec, cart.lines(), 7, CheckoutDevices{nullptr, nullptr, nullptr, &printer, nullptr});
    const QByteArray copies = cp949::encode(t.completed(1)) + cp949::encode(t.completed(2));
    EXPECT_EQ(com1.read(int(copies.size())), copies);
    EXPECT_EQ(folder.todaysLog().count(kNoPrintServerText), 2);
}

TEST_F(PreorderKitchenSend, FoodCourtShopsGoToTheNetworkPrinterWithTheirExchangeCopies)
{
    FramePeer peer;
    ASSERT_TRUE(peer.listen(QHostAddress("127.0.0.2")));
    TSettings &s = settings();
    s.FoodCourt = true;
    s.useKitComm = true;
    s.vShopName[2] = QStringLiteral("한식당");
    s.vShopName[5] = QStringLiteral("분식집");
    NetKitchenConfig config;
    config.useKitComm = true;
    config.port = peer.port();
    config.kitCommIP[0] = "127.0.0.2";
    NetKitchenPrinters printers([&] { return config; });
    printers.start();
    ASSERT_TRUE(waitUntil([&] { return printers.iKitPrn(1).state() == QAbstractSocket::ConnectedState; }));
    // Kitchen "5" moves 만두 to shop 5 while the set stays on printer 2, giving printers {2, 5}.
    catalogue().menuKIT[1][4] = QStringLiteral("5");
    addItem(1, 4);
    addSet(1, {{1001, 1}}); // shop 2
    const KitchenTicketSet t = tickets();
    ASSERT_EQ(t.printers(), (std::vector<int>{2, 5}));
    SerialDevices &printer = openReceiptPrinter();

    preorderKitPrn(rec, cart.lines(), 7, CheckoutDevices{nullptr, nullptr, &printers, &printer, nullptr});

    ASSERT_TRUE(waitUntil([&] { return peer.frames().size() == 2; }));
    const QByteArray size2 = QByteArray("\x1d!\x10", 3);
    const QByteArray exchange = cp949::encode(QStringLiteral("<<교 환 권>>"));
    const QByteArray kitchen = cp949::encode(QStringLiteral("<<주 방 용>>"));
    for (int i = 0; i < 2; ++i) {
        const int p = i == 0 ? 2 : 5;
        const QByteArray payload = peer.frames().at(i).payloadBytes;
        // Network payloads start with the size2 bytes and carry the kitchen title and the shop's
        // name; the receipt copies carry the exchange title and end with CUT_STRING.
        EXPECT_TRUE(payload.startsWith(";befKitPrn;" + QByteArray::number(p) + ";1;1;" + size2)) << p;
        EXPECT_TRUE(payload.contains(kitchen));
        EXPECT_TRUE(payload.contains(cp949::encode(s.vShopName[p])));
    }
    const QByteArray copies = cp949::encode(t.orderTicketText(2)) + cp949::encode(t.orderTicketText(5));
    const QByteArray printed = com1.read(int(copies.size()));
    EXPECT_EQ(printed, copies);
    const QByteArray cut = cp949::encode(kioskSettings().CUT_STRING);
    const QByteArray first = cp949::encode(t.orderTicketText(2));
    EXPECT_TRUE(first.startsWith(size2) && first.mid(3).trimmed().startsWith(exchange));
    EXPECT_TRUE(first.endsWith(cut));
    EXPECT_FALSE(printed.contains(kitchen));
}

// Reads a golden file from the source tree. A file that fails to open adds a test failure and
// yields empty bytes.
QByteArray golden(const QString &name)
{
    QFile f((kioskSourceDir() + QStringLiteral("/tests/preorder/golden/")) + name);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    return f.readAll();
}

// Wraps ticket bytes in the same job frame the local server and network printers receive.
QByteArray kitchenJob(int printer, const QByteArray &ticket)
{
    return ";befKitPrn;" + QByteArray::number(printer) + ";1;1;" + ticket + ";1;";
}

// Every ticket byte for byte against the hand-laid files, on the route each store uses: the
// local server, or two network printers sharing a port; the receipt printer is a pty.
TEST_F(PreorderKitchenSend, TicketsAndExchangeCopiesByteForByteOnEachRoute)
{
    // The tickets for a case are compared with the files <name>_p<printer>.bin, and the receipt
    // copies with <name>_x<printer>.bin, or with the p files when copyIsTheTicket is set.
    enum Route { LocalServer, NetworkPrinters };
    struct Case
    {
        const char *name; // file prefix
        Route route;
        std::function<void(PreorderKitchenSend &)> setup;
        std::vector<int> printers;
        bool copyIsTheTicket; // no kitchen title to swap
    };
    // clang-format off
    const Case cases[] = {
        {"standard", LocalServer, [](PreorderKitchenSend &t) {
             t.cart.setTakeout(t.addItem(1, 1, 2), 1);
             t.addItem(1, 2);
             t.cart.mutableLine(t.addSet(1, {{1001, 1}, {3001, 2}}))->setText = QStringLiteral("매운맛 , 치즈(2), ");
             t.addItem(1, 4);
             t.addItem(2, 1);
         }, {1, 2}, false},
        {"untitled_units", LocalServer, [](PreorderKitchenSend &t) {
             settings().PrnTitle3.clear();
             settings().KitPrtOpt = 2;
             t.cart.setTakeout(t.addItem(1, 1, 2), 1);
         }, {1}, true},
        {"captions", NetworkPrinters, [](PreorderKitchenSend &t) {
             TSettings &s = settings();
             TKioskSettings &k = kioskSettings();
             s.KitPrtOpt = 1;
             s.kitOrdNoPrn = s.useOrdPrn3 = s.kitAmountPrn = s.useOrdPrn10 = true;
             k.TAKEOUT_OPTION = 2;
             k.useTableNoSel = true;
             k.useBell = true;
             k.DEFAULT_LANGUAGE = 1;
             catalogue().en_menuName[1][1] = QStringLiteral("Kimchi stew");
             t.rec.BELL_COUNT = 3;
             REC_PRINT.STATUS = QStringLiteral("용지없음");
             t.rec.TAKEOUT = QStringLiteral("포장");
             t.rec.CASH_BARCODE = QStringLiteral("1234");
             t.rec.PAY_AMT = 19000;
             t.cart.setTakeout(t.addItem(1, 1, 2), 1);
             t.cart.mutableLine(t.addSet(1, {{1001, 1}, {3001, 2}}))->setText = QStringLiteral("매운맛 , 치즈(2), ");
         }, {1, 2}, false},
        {"foodcourt", NetworkPrinters, [](PreorderKitchenSend &t) {
             TSettings &s = settings();
             s.FoodCourt = true;
             s.vShopName[2] = QStringLiteral("한식당");
             s.vShopName[5] = QStringLiteral("분식집");
             catalogue().menuKIT[1][4] = QStringLiteral("5");
             t.cart.mutableLine(t.addSet(1, {{1001, 1}}))->setText = QStringLiteral("매운맛 , ");
             t.cart.setTakeout(t.addItem(1, 4, 2), 1);
         }, {2, 5}, false},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // resetAll also empties the catalogue, so the menu is filled again and the order number
        // restored.
        resetAll();
        fillMenu();
        settings().CurPosNO = QStringLiteral("1");
        rec.ORDNO = 31;
        REC_PRINT = {};
        cart.clear();
        // All route objects live inside the loop, so each case's peers and links close before the
        // next case starts.
        CashServerPeer server;
        FramePeer first, second;
        NetKitchenConfig config;
        std::unique_ptr<CashLink> link;
        std::unique_ptr<NetKitchenPrinters> printers;
        std::vector<FramePeer *> kitchens;
        if (c.route == LocalServer) {
            link = connectedCashLink(server);
            ASSERT_TRUE(link);
            kitchens = {&server};
        } else {
            // Both peers share one port on different loopback addresses, so a single config.port
            // serves both kitCommIP entries.
            ASSERT_TRUE(
                FramePeer::listenOnOnePort(first, QHostAddress("127.0.0.2"), second, QHostAddress("127.0.0.3")));
            settings().useKitComm = true;
            config.useKitComm = true;
            config.port = first.port();
            config.kitCommIP[0] = "127.0.0.2";
            config.kitCommIP[1] = "127.0.0.3";
            printers = std::make_unique<NetKitchenPrinters>([&] { return config; });
            printers->start();
            const auto up = [&](int n) { return printers->iKitPrn(n).state() == QAbstractSocket::ConnectedState; };
            ASSERT_TRUE(waitUntil([&] { return up(1) && up(2); }));
            kitchens = {&first, &second};
        }
        // setup runs after the route is up and before the receipt port opens.
        c.setup(*this);
        SerialDevices &receipt = openReceiptPrinter();

        preorderKitPrn(rec, cart.lines(), 7, CheckoutDevices{link.get(), nullptr, printers.get(), &receipt, nullptr});

        QByteArray copies;
        for (int p : c.printers) {
            // %1 takes the prefix, then %2 the letter and %3 the printer; for example "captions"
            // on printer 2 with a copy gives captions_x2.bin.
            const QString name = QStringLiteral("%1_%2%3.bin").arg(QLatin1String(c.name));
            copies += golden(name.arg(c.copyIsTheTicket ? QLatin1Char('p') : QLatin1Char('x')).arg(p));
        }
        // Comparing hex text makes a mismatch print readable bytes.
        EXPECT_EQ(com1.read(int(copies.size())).toHex(' '), copies.toHex(' '));
        for (FramePeer *kitchen : kitchens) {
            // Waiting for at least the expected count and then asserting the exact count makes a
            // surplus frame fail. Every listening peer must hold one job per printer, in the
            // case's printer order.
            ASSERT_TRUE(waitUntil([&] { return kitchen->frames().size() >= int(c.printers.size()); }));
            ASSERT_EQ(kitchen->frames().size(), int(c.printers.size()));
            for (size_t n = 0; n < c.printers.size(); ++n) {
                const int p = c.printers[n];
                const QByteArray want =
                    kitchenJob(p, golden(QStringLiteral("%1_p%2.bin").arg(QLatin1String(c.name)).arg(p)));
                EXPECT_EQ(kitchen->frames().at(int(n)).payloadBytes.toHex(' '), want.toHex(' ')) << p;
                EXPECT_TRUE(kitchen->frames().at(int(n)).lengthMatches()) << p;
            }
        }
        // Nothing further may reach the receipt pty during a short wait.
        EXPECT_TRUE(com1.readAvailable(50).isEmpty());
        serial.reset();
    }
}

// One recorder watches the receipt printer and the kitchen: each exchange copy is in by the
// time the first byte of its job is, on the local server and on a network printer.
TEST_F(PreorderKitchenSend, EachExchangeCopyArrivesBeforeItsJob)
{
    // The local-server pass runs first and the network pass second; the recorder reads the pty
    // master and listens where that pass's kitchen side connects.
    for (const bool network : {false, true}) {
        SCOPED_TRACE(network ? "network printer" : "local server");
        ArrivalRecorder recorder(com1.masterFd(), network ? "127.0.0.2" : "127.0.0.1");
        ASSERT_NE(recorder.port(), 0);
        NetKitchenConfig config;
        std::unique_ptr<CashLink> link;
        std::unique_ptr<NetKitchenPrinters> printers;
        if (network) {
            settings().useKitComm = true;
            config.useKitComm = true;
            config.port = recorder.port();
            config.kitCommIP[0] = "127.0.0.2";
            printers = std::make_unique<NetKitchenPrinters>([&] { return config; });
            printers->start();
            ASSERT_TRUE(waitUntil([&] { return printers->iKitPrn(1).state() == QAbstractSocket::ConnectedState; }));
        } else {
            CashLinkConfig cc;
            // The cash link is pointed at the recorder, so its bytes fill the recorder's kitchen
            // stream.
            cc.port = recorder.port();
            link = std::make_unique<CashLink>(cc);
            link->start();
            ASSERT_TRUE(link->waitConnected(int(kWaitLimit.count())));
        }
        cart.clear();
        cart.setTakeout(addItem(1, 1, 2), 1);
        cart.mutableLine(addSet(1, {{1001, 1}, {3001, 2}}))->setText = QStringLiteral("매운맛 , 치즈(2), ");
        addItem(1, 4);
        // This cart reuses the standard case's exchange-copy files for printers 1 and 2.
        const QByteArray copy1 = golden(QStringLiteral("standard_x1.bin"));
        const QByteArray copies = copy1 + golden(QStringLiteral("standard_x2.bin"));
        SerialDevices &receipt = openReceiptPrinter();

        preorderKitPrn(rec, cart.lines(), 7, CheckoutDevices{link.get(), nullptr, printers.get(), &receipt, nullptr});

        // The offset of printer p's job header in the kitchen stream, or -1 before it has come.
        const auto jobAt = [&](int p) {
            return recorder.stream(ArrivalRecorder::Kitchen).indexOf(";befKitPrn;" + QByteArray::number(p) + ";");
        };
        ASSERT_TRUE(waitUntil(
            [&] { return jobAt(2) >= 0 && recorder.stream(ArrivalRecorder::Receipt).size() >= copies.size(); }));
        EXPECT_EQ(recorder.stream(ArrivalRecorder::Receipt), copies);
        // copyEnd gives the wake-up of a copy's last byte (offset end - 1) and jobStart the
        // wake-up of a job's first byte. Because the recorder reads the kitchen side before
        // draining the pty, an equal number still means the copy was written first, so the checks
        // use LE.
        const auto copyEnd = [&](qsizetype end) { return recorder.wakeUpOf(ArrivalRecorder::Receipt, end - 1); };
        const auto jobStart = [&](int p) { return recorder.wakeUpOf(ArrivalRecorder::Kitchen, jobAt(p)); };
        EXPECT_LE(copyEnd(copy1.size()), jobStart(1));
        EXPECT_LE(copyEnd(copies.size()), jobStart(2));
        // Printer 1's job must come before printer 2's.
        EXPECT_LT(jobAt(1), jobAt(2));
        serial.reset();
        // Turns off the flag the network pass set.
        settings().useKitComm = false;
    }
}

} // namespace
