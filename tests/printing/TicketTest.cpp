/*
 * Checks meal tickets. buildMealTickets turns cart lines into MealTicket entries following the
 * ticket mode and print-count settings, and sendMealTickets and sendPrepaidTickets write them to
 * the pty printer, calling a pause function with TicketDelay between tickets. The fixture resets
 * settings and the catalogue around each test, fixes the clock, registers three menu items and
 * opens COM1 on a pty. Tests compare bytes with binary goldens, check where each pause falls, and
 * cover a closed port and the checkout's TicketPrn.
 */
#include "support/Pty.h"
#include "support/TempDir.h"

#include "checkout/KioskCheckout.h"
#include "printing/TicketPrint.h"
#include "core/runtime/Clock.h"
#include "core/runtime/Cp949.h"
#include "core/settings/KioskSettings.h"
#include "core/store/OrderRecord.h"
#include "core/settings/Settings.h"
#include "core/catalogue/Catalogue.h"
#include "core/devices/SerialDevices.h"
#include "ordering/cart/CartController.h"

#include <QFile>
#include <functional>
#include <gtest/gtest.h>
#include "support/TestPaths.h"

namespace {

QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Unlike the receipt goldens, the .bin files are raw bytes read unchanged; a missing file fails
// the expectation and gives an empty array.
QByteArray golden(const char *name)
{
    QFile f((kioskSourceDir() + QStringLiteral("/tests/printing/golden/")) + QString::fromLatin1(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

// Items in three menu groups, the receipt printer on COM1 (a pty the test reads), the clock
// at 2026-12-14 12:34:56, order 42, store name and telephone set.
class Tickets : public ::testing::Test
{
protected:
    // TicketDelay is 0 here; tests that count pauses set their own.
    void SetUp() override
    {
        reset();
        Clock::setTestNow(QDateTime(QDate(2026, 12, 14), QTime(12, 34, 56)));
        item(1, 1, "김치찌개", 7000);
        item(2, 3, "라면", 4500);
        item(3, 5, "Cola", 2000);
        rec.ORDNO = 42;
        settings().GmzName = u("한식당");
        settings().TelNo = QStringLiteral("02-123-4567");
        kioskSettings().TicketDelay = 0;
        folder.write("Servers.ini", QStringLiteral("[PORTS]\r\nCOM1=%1\r\n").arg(printer.slavePath()).toUtf8());
        serial.openPrinterPorts(SerialPortSettings{});
        // The assertion ends the test early when the pty port did not open.
        ASSERT_TRUE(serial.billComm.isOpen());
    }
    void TearDown() override { reset(); }

    // Shared by SetUp and TearDown, so calling both again, as EachModeMatchesItsGoldenTickets
    // does, starts each case from reset state.
    void reset()
    {
        resetSettings();
        catalogue().resetAll();
        rec.clear();
    }
    // Only the name and price are set; all other catalogue fields keep their reset values.
    static void item(int g, int i, const char *name, double price)
    {
        catalogue().menuName[g][i] = u(name);
        catalogue().menuAmount[g][i] = price;
    }
    static CartLine line(int g, int i, int qty)
    {
        CartLine l;
        // The tag packs group and index as g * 1000 + i, e.g. line(2, 3, 1) gives 2003.
        l.Tag = g * 1000 + i;
        l.qty = qty;
        return l;
    }

    // Sends the cart lines' tickets; at every pause the tickets sent so far (ticketBytes each)
    // are collected and the byte count recorded.
    QByteArray print(const std::vector<CartLine> &lines, int expectedBytes, int ticketBytes)
    {
        pausesAt.clear();
        received.clear();
        // At each pause the callback reads until ticketBytes times the pause count have arrived,
        // so pausesAt proves each pause came right after a whole ticket; readAvailable(5) catches
        // any byte sent too early.
        sendMealTickets(&serial, buildMealTickets(rec, lines, false), [this, ticketBytes](int ms) {
            pauses.push_back(ms);
            // With 100-byte tickets, the second pause waits for 200 bytes in all.
            const int wanted = ticketBytes * int(pauses.size());
            received += printer.read(wanted - int(received.size()));
            received += printer.readAvailable(5);
            pausesAt.push_back(int(received.size()));
        });
        // After the send, the rest is read up to the golden size; the empty readAvailable then
        // shows that nothing more came.
        received += printer.read(expectedBytes - int(received.size()));
        EXPECT_TRUE(printer.readAvailable(30).isEmpty());
        return received;
    }

    TestProgramFolder folder;
    OrderInProgress order; // this test's own order
    TORDER_REC_AMT &rec = order.record();
    Pty printer;
    SerialDevices serial{[] { return SerialRuntimeConfig{}; }};
    std::vector<int> pauses, pausesAt;
    QByteArray received;
};

} // namespace

TEST_F(Tickets, EachModeMatchesItsGoldenTickets)
{
    struct Case
    {
        const char *golden;
        std::function<void()> setUp;
        std::vector<CartLine> lines;
        int pausedTickets; // the per-unit modes pause after every ticket
    };
    // clang-format off
    const std::vector<Case> cases = {
        // One ticket per line; the stew stands on two lines and each shows its own amount.
        {"ticket_opt0.bin",
         [this] {
             settings().kitAmountPrn = true;
             settings().kitOrdNoPrn = true;
             rec.CASH_AMT = 25500;
         },
         {line(1, 1, 2), line(2, 3, 1), line(3, 5, 3), line(1, 1, 1)},
         0},
        {"ticket_opt1.bin",
         [this] {
             settings().KitPrtOpt = 1;
             settings().kitAmountPrn = true;
             rec.CARD_AMT = 20000;
             rec.CARD_NAME = u("비씨카드");
         },
         {line(1, 1, 2), line(3, 5, 3)},
         2},
        {"ticket_opt2.bin", [] { settings().KitPrtOpt = 2; }, {line(2, 3, 3)}, 3},
        {"ticket_print_count.bin",
         [] {
             // A print count of 2 on the stew, ordered three times, gives 3 * 2 = 6 tickets, each
             // followed by a pause.
             kioskSettings().TICKET_OPTION_PRINT = true;
             catalogue().menuPrnQty[1][1] = 2;
         },
         {line(1, 1, 3)},
         6},
    };
    // clang-format on
    for (const Case &c : cases) {
        // Each case gets a fresh fixture; TicketDelay is then set to 7, so every recorded pause
        // must carry 7.
        TearDown();
        SetUp();
        kioskSettings().TicketDelay = 7;
        c.setUp();
        pauses.clear();
        const QByteArray want = golden(c.golden);
        // The golden is split evenly over the pausing tickets, e.g. three ramen tickets take a
        // third each; with no pauses ticketBytes is 0 and pausesAt stays empty.
        const int ticketBytes = c.pausedTickets ? int(want.size()) / c.pausedTickets : 0;
        EXPECT_EQ(print(c.lines, int(want.size()), ticketBytes).toHex(' '), want.toHex(' ')) << c.golden;
        EXPECT_EQ(pauses, std::vector<int>(size_t(c.pausedTickets), 7)) << c.golden;
        // Each pause follows a whole ticket.
        for (size_t n = 0; n < pausesAt.size(); ++n)
            EXPECT_EQ(pausesAt[n], ticketBytes * int(n + 1)) << c.golden;
    }
}

TEST_F(Tickets, PrepaidTicketsRepeatForEachMeal)
{
    rec.ADV_NAME = u("한빛상사");
    rec.ADV_DATE = QStringLiteral("20261214090507");
    // ADV_QTY 3 makes the prepaid ticket print three times, with a pause of 5 after each copy.
    rec.ADV_QTY = 3;
    settings().KitBigoPrn = true;
    settings().kit_Bigo1 = u("맛있게 드세요");
    kioskSettings().TicketDelay = 5;
    int paused = 0;
    sendPrepaidTickets(&serial, prepaidTicketText(rec), rec.ADV_QTY, [&](int ms) {
        EXPECT_EQ(ms, 5);
        ++paused;
    });
    const QByteArray want = golden("ticket_prepaid.bin");
    EXPECT_EQ(printer.read(int(want.size())).toHex(' '), want.toHex(' '));
    EXPECT_EQ(paused, 3);

    // A short issue stamp prints what there is.
    rec.ADV_DATE = QStringLiteral("2026121409");
    const QString t = prepaidTicketText(rec);
    EXPECT_TRUE(t.contains(u(" 발 행 일 자 : 20261214\r\n")));
    EXPECT_TRUE(t.contains(u(" 발 행 시 간 : 09\r\n")));
}

TEST_F(Tickets, ClosedPortSendsNothingPausesNeverAndShowsNothing)
{
    serial.billComm.close();
    settings().KitPrtOpt = 2;
    // ADV_QTY 2 and the per-unit ticket mode would pause several times on an open port.
    rec.ADV_QTY = 2;
    int paused = 0;
    const PauseFn count = [&](int) { ++paused; };
    sendMealTickets(&serial, buildMealTickets(rec, {line(2, 3, 3), line(1, 1, 1)}, false), count);
    settings().KitPrtOpt = 0;
    sendMealTickets(&serial, buildMealTickets(rec, {line(2, 3, 3)}, false), count);
    sendPrepaidTickets(&serial, prepaidTicketText(rec), 2, count);
    EXPECT_EQ(paused, 0);
    EXPECT_TRUE(printer.readAvailable(50).isEmpty());
    // With the port closed, none of the three sends pauses, writes, or logs a DunmoMsg entry.
    EXPECT_FALSE(folder.todaysLog().contains(QStringLiteral("DunmoMsg")));
}

TEST_F(Tickets, ListModeTicketsAndPrintCountPerUnit)
{
    // Stock items have no print count: with the print-count option one ticket per unit.
    TStock &s = catalogue().StockInfo[7];
    s.StockName = u("라면");
    s.Amount = 4500;
    kioskSettings().TICKET_OPTION_PRINT = true;
    CartLine l;
    l.Tag = 7;
    l.qty = 2;
    // The final true makes the tag index StockInfo directly; with the print-count option the two
    // units become copies, and printCount stays -1.
    const std::vector<MealTicket> t = buildMealTickets(rec, {l}, true);
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].copies, 2);
    EXPECT_EQ(t[0].printCount, -1);
    EXPECT_TRUE(t[0].text.contains(u("라면")));
}

TEST_F(Tickets, TicketPrnPrintsTheCartOnScreen)
{
    auto cart = std::make_shared<CartController>(order);
    cart->model.addItem(2, 3, 1);
    // Only the serial devices are given, as the fourth member; the other three device pointers are
    // null.
    TKioskCheckout checkout(CheckoutDevices{nullptr, nullptr, nullptr, &serial}, cart, order);
    checkout.TicketPrn();
    QByteArray got; // the ticket ends with its cut
    // The ticket is read in small pieces until its closing cut arrives; waitUntil gives up if the
    // cut never comes.
    EXPECT_TRUE(waitUntil([&] { return (got += printer.readAvailable(5)).endsWith("\x1bi\n"); }));
    EXPECT_TRUE(got.startsWith("\x1b@\n"));
    EXPECT_TRUE(got.contains(cp949::encode(u("라면"))));
    EXPECT_TRUE(got.endsWith("\x1bi\n"));
    EXPECT_TRUE(folder.todaysLog().contains(QStringLiteral("Ticket Print Start")));
}
