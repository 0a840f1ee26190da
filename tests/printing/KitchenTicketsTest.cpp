/*
 * Checks the kitchen and order tickets built by buildKitchenTickets against golden byte files and
 * exact byte sequences, and checks chooseKitchenRoute against a full truth table. Each test starts
 * from the KitchenFixture state and changes settings, kiosk settings, the catalogue or the order
 * record. It then builds a ticket set from cart lines and reads back its printer list, per-printer
 * texts, slots and footer. Most texts are compared after cp949 encoding, so a golden file must
 * match byte for byte, control codes included. Table-driven tests call SetUp() again before each
 * case so that one case's changes do not reach the next.
 */
#include "KitchenFixture.h"

#include "printing/KitchenRoute.h"
#include "printing/KitchenTickets.h"

#include <functional>

namespace {
using Lines = std::vector<CartLine>;

// Encodes ticket text as cp949 so it can be compared with golden files and byte literals rather
// than with Unicode strings.
QByteArray bytesOf(const QString &text)
{
    return cp949::encode(text);
}

// Empty subclass that gives the KitchenFixture tests the suite name KitchenTickets.
class KitchenTickets : public KitchenFixture
{
};
} // namespace

TEST_F(KitchenTickets, StandardLayoutMatchesTheGoldenTickets)
{
    // One golden ticket: the changes to apply before building, the cart lines, and the exact
    // printer list the built set must report.
    struct Case
    {
        const char *golden;
        std::function<void()> setUp;
        Lines lines;
        std::vector<int> printers;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"kitchen_opt0.bin", [] {}, {line(1, 1, 2, 1), line(1, 3, 1), kimchiSet()}, {3, 5}},
        {"kitchen_opt1.bin",
         [this] {
             // This case changes many settings and order fields at once, so the single golden file
             // kitchen_opt1.bin covers them together, and a change to how any of them prints shows
             // up as a byte difference.
             TSettings &s = settings();
             TKioskSettings &k = kioskSettings();
             s.KitPrtOpt = 1;
             s.kitAmountPrn = true;
             s.kitOrdNoPrn = true;
             s.useOrdPrn3 = true;
             k.useTableNoSel = true;
             s.KitBigoPrn = true;
             s.kit_Bigo1 = QStringLiteral("맛있게;부탁");
             s.kit_Bigo3 = QStringLiteral("Thanks");
             REC_PRINT.STATUS = QStringLiteral("용지없음");
             k.useBell = true;
             rec.BELL_COUNT = 3;
             rec.CASH_BARCODE = QStringLiteral("2612141234561");
             k.TAKEOUT_OPTION = 2;
             rec.TAKEOUT = QStringLiteral("포장");
         },
         {line(1, 1, 2, 1), kimchiSet()},
         {3}},
        {"kitchen_opt2.bin", [] { settings().KitPrtOpt = 2; }, {line(1, 1, 3, 1)}, {3}},
        {"kitchen_opt3.bin",
         [] {
             settings().KitPrtOpt = 3;
             settings().UseOrdFnt7 = false;
             settings().KitTitleSt = true;
             // The cut string is replaced by a custom byte sequence so the golden file fixes where
             // the ticket places it.
             kioskSettings().CUT_STRING = QStringLiteral("\x1bm\n");
         },
         {line(1, 2, 2)},
         {3}},
    };
    // clang-format on
    for (const Case &c : cases) {
        // Resets the fixture before each case; without it, settings changed by an earlier case
        // would carry into the next golden comparison.
        SetUp();
        c.setUp();
        const KitchenTicketSet t = buildKitchenTickets(rec, c.lines, 7, TicketUse::Kitchen);
        EXPECT_EQ(t.printers(), c.printers) << c.golden;
        // Only printer 3's kitchen job is compared, even in the first case where the set also
        // targets printer 5.
        EXPECT_EQ(bytesOf(t.kitchenJobText(3)), golden(c.golden)) << c.golden;
    }
}

TEST_F(KitchenTickets, FoodCourtLayoutMatchesTheGoldenTickets)
{
    // Switches the fixture to a food-court shop; the set built from it targets only printer 3.
    useFoodCourtShop3();
    KitchenTicketSet t = buildKitchenTickets(rec, {line(1, 1, 2, 1), kimchiSet()}, 0, TicketUse::Kitchen);
    EXPECT_EQ(t.printers(), std::vector<int>{3});
    EXPECT_EQ(bytesOf(t.kitchenJobText(3)), golden("kitchen_fc_opt0.bin"));

    // The second build keeps the food-court shop from the first and changes only these settings
    // and the take-out field before rebuilding into the same variable.
    settings().KitPrtOpt = 1;
    settings().UseOrdFnt8 = true;
    settings().FCPosNoPrn = false;
    kioskSettings().TAKEOUT_OPTION = 3;
    rec.TAKEOUT = QStringLiteral("매장");
    t = buildKitchenTickets(rec, {line(1, 1, 2, 1, 0, "", 41), line(1, 2, 1, 0, 1, "계란 추가, 곱빼기", 42)}, 0,
                            TicketUse::Kitchen);
    EXPECT_EQ(bytesOf(t.kitchenJobText(3)), golden("kitchen_fc_opt1.bin"));
}

TEST_F(KitchenTickets, FoodCourtLinesCountTheirOwnQuantity)
{
    // One item on two lines (two set compositions): the cart counts 3 of it, each ticket
    // shows its own line's quantity and amount.
    useFoodCourtShop3();
    settings().KitPrtOpt = 1;
    settings().kitAmountPrn = true;
    const KitchenTicketSet t = buildKitchenTickets(
        rec, {line(1, 2, 1, 0, 1, "계란 추가", 51), line(1, 2, 2, 0, 2, "곱빼기", 52)}, 0, TicketUse::Kitchen);
    // Expected name column: the 8 cp949 bytes of the name plus one space make 9 bytes.
    const QByteArray name = cp949::encode(QStringLiteral("김치찌개")) + ' '; // name column 9
    const QByteArray text = bytesOf(t.slot[3]);
    // Each line appears once with its own quantity and amount, 1 giving 7000 and 2 giving 14000,
    // so the amount is quantity times 7000.
    EXPECT_EQ(text.count(name + "  1     7000\n"), 1);
    EXPECT_EQ(text.count(name + "  2    14000\n"), 1);
    // The item's cart total, 3 × 7000 = 21000, must not appear anywhere on the tickets.
    EXPECT_FALSE(text.contains("21000"));
}

TEST_F(KitchenTickets, WhichPrintersGetTickets)
{
    // Each case gives items 1, 2 and 3 a kit value and lists the printers the kitchen and
    // order-ticket sets must target; the expected lists show duplicates merged and numbers
    // ascending, for example 5, 3, 3 giving 3, 5.
    struct Case
    {
        const char *name;
        bool foodCourt;
        std::vector<const char *> kits; // menuKIT of items 1, 2, 3 in cart order
        std::vector<int> kitchen;
        std::vector<int> orderTicket;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"two of 3 and one of 5: printer 3 first", false, {"5", "3", "3"}, {3, 5}, {3, 5}},
        {"12 is past the standard printers", false, {"12", "11", "1"}, {1, 11}, {1, 11}},
        {"33 is past the food-court shops", true, {"33", "32", "12"}, {12, 32}, {12, 32}},
        {"no printer at all", false, {"0", "", "미전"}, {}, {1}},
        {"words, blanks and signs", false, {"3a", " 4 ", "-2"}, {4}, {1, 4}},
        {"a number too large for an integer", false, {"99999999999", "2", "0"}, {2}, {1, 2}},
    };
    // clang-format on
    for (const Case &c : cases) {
        SetUp();
        // FoodCourt changes which printer numbers are usable: 12 is dropped in the standard layout
        // but kept in the food-court one, where 33 is dropped instead.
        settings().FoodCourt = c.foodCourt;
        Lines lines;
        for (int i = 0; i < 3; ++i) {
            // Values that are not a plain number in range, such as "3a", "-2", "0", an empty
            // string or one too large for an int, give no printer, while " 4 " is accepted despite
            // its blanks.
            catalogue().menuKIT[1][i + 1] = QString::fromUtf8(c.kits[size_t(i)]);
            lines.push_back(line(1, i + 1, 1));
        }
        EXPECT_EQ(buildKitchenTickets(rec, lines, 0, TicketUse::Kitchen).printers(), c.kitchen) << c.name;
        // The order-ticket list can include printer 1 where no item names it, as in the last three
        // cases; in the first three it equals the kitchen list.
        EXPECT_EQ(buildKitchenTickets(rec, lines, 0, TicketUse::OrderTicket).printers(), c.orderTicket) << c.name;
    }
    // Below 0 nothing is printed, in either layout.
    for (bool foodCourt : {false, true}) {
        SetUp();
        settings().FoodCourt = foodCourt;
        // A negative print option yields an empty printer list in both layouts.
        settings().KitPrtOpt = -1;
        EXPECT_TRUE(buildKitchenTickets(rec, {line(1, 1, 1), line(1, 3, 1)}, 0, TicketUse::Kitchen).printers().empty());
    }
}

TEST_F(KitchenTickets, ItemLineColumns)
{
    // Name column 18 in large print by default; the quantity column widens for four digits.
    struct Case
    {
        const char *name;
        std::function<void()> setUp;
        const char *itemName;
        int qty;
        QByteArray line; // from the size code to the LF
    };
    // Size code that starts each large-print line; after it every large-print case below totals 21
    // bytes, normally 18 for the name and 3 for the quantity.
    const QByteArray big("\x1d!\x11");
    // clang-format off
    const std::vector<Case> cases = {
        {"quantity 1000 narrows the name column by one", [] {}, "김치찌개", 1000,
         big + cp949::encode(QStringLiteral("김치찌개")) + QByteArray(9, ' ') + "1000\n"},
        {"quantity 12345", [] {}, "ab", 12345, big + "ab" + QByteArray(14, ' ') + "12345\n"},
        {"byte 18 starts a Korean character: cut to 17, quantity in its column", [] {}, "a가나다라마바사아자", 1,
         big + cp949::encode(QStringLiteral("a가나다라마바사아")) + "   1\n"},
        {"cut name and quantity 1000", [] {}, "가나다라마바사아자차", 1000,
         big + cp949::encode(QStringLiteral("가나다라마바사아자")) + "1000\n"},
        {"exactly 18 bytes: no cut, no fill", [] {}, "가나다라마바사아자", 1,
         big + cp949::encode(QStringLiteral("가나다라마바사아자")) + "  1\n"},
        {"a ';' in the name becomes the wide one", [] {}, "a;b", 2, big + "a" + QByteArray("\xa3\xbb") + "b" + QByteArray(14, ' ') + "  2\n"},
        {"a line break and an ESC in the name print as blanks", [] {}, "a\nb\x1b@", 2,
         big + "a b @" + QByteArray(13, ' ') + "  2\n"},
        {"double height keeps 38 columns", [] { settings().KitFontSize = 2; settings().KitFont = kitFontFor(2); }, "x", 1,
         QByteArray("\x1d!\x01") + "x" + QByteArray(37, ' ') + "  1\n"},
        {"KitMenuSt prints in 0x11", [] { settings().KitFontSize = 1; settings().KitFont = kitFontFor(1); settings().KitMenuSt = true; }, "x", 1,
         big + "x" + QByteArray(17, ' ') + "  1\n"},
        {"English names", [] { kioskSettings().DEFAULT_LANGUAGE = 1; }, "무시", 1, big + "Item 2" + QByteArray(12, ' ') + "  1\n"},
    };
    // clang-format on
    for (const Case &c : cases) {
        SetUp();
        c.setUp();
        // Only the item name changes per case; each case supplies its own quantity for the single
        // line of item 2.
        catalogue().menuName[1][2] = QString::fromUtf8(c.itemName);
        const KitchenTicketSet t = buildKitchenTickets(rec, {line(1, 2, c.qty)}, 0, TicketUse::Kitchen);
        // With default settings slot 3 holds nothing but this one item line, so the whole slot is
        // compared. Example: quantity 1000 needs 4 columns, so the 8-byte name is padded by 9 to
        // 17 bytes, and 17 + 4 = 21.
        EXPECT_EQ(bytesOf(t.slot[3]), c.line) << c.name;
    }
}

TEST_F(KitchenTickets, OrderNumberPlacesAndPagerStock)
{
    // Separator line: a size code, then 21 dashes.
    const QByteArray sep = QByteArray("\x1d!\x10") + QByteArray(21, '-');
    const QByteArray ordNo = QByteArray("\x1d!\x00", 3) + cp949::encode(QStringLiteral("주문번호 : 42"));
    settings().kitOrdNoPrn = true;
    settings().kitOrdNoUpPrn = true;
    KitchenTicketSet t = buildKitchenTickets(rec, {line(1, 3, 1)}, 0, TicketUse::Kitchen);
    // With the upper option the order number stands at the top of slot 0, between two separators,
    // after the opening bytes and before the first item's size code; the footer does not repeat
    // it.
    EXPECT_TRUE(bytesOf(t.slot[0]).startsWith("\x1b@\n" + sep + "\r\n" + ordNo + "\r\n" + sep + "\r\n\x1d!\x11"));
    EXPECT_FALSE(bytesOf(t.footer).contains(ordNo));

    settings().kitOrdNoUpPrn = false;
    // Switching to the lower option moves the same separator-number-separator block into the
    // footer, followed by a size code and a line break.
    settings().kitOrdNoDownPrn = true;
    t = buildKitchenTickets(rec, {line(1, 3, 1)}, 0, TicketUse::Kitchen);
    EXPECT_FALSE(bytesOf(t.slot[0]).contains(ordNo));
    EXPECT_TRUE(
        bytesOf(t.footer).contains(sep + "\r\n" + ordNo + "\r\n" + sep + "\r\n" + QByteArray("\x1d!\x00\r\n", 5)));

    // One bell count and the footer line it must produce.
    struct Bell
    {
        int count;
        const char *line; // after the POS number; null: no line
    };
    kioskSettings().useBell = true;
    // The tested counts give four footers: 10 prints no bell line, 9 and 5 print the count, 4 and
    // 0 print a fixed wording without the number, and -1 and -2 print another fixed wording.
    for (const Bell &b : {Bell{10, nullptr}, Bell{9, " KIOSK 호출벨 잔여갯수:9"}, Bell{5, " KIOSK 호출벨 잔여갯수:5"},
                          Bell{4, " KIOSK 호출벨 잔여갯수부족"}, Bell{0, " KIOSK 호출벨 잔여갯수부족"},
                          Bell{-1, " KIOSK 호출벨 불출오류 "}, Bell{-2, " KIOSK 호출벨 불출오류 "}}) {
        rec.BELL_COUNT = b.count;
        const QString footer = buildKitchenTickets(rec, {line(1, 3, 1)}, 0, TicketUse::Kitchen).footer;
        // The expected text is matched together with the preceding "\r\n1" and the trailing CRLF,
        // so the bell text must stand on a line of its own.
        if (b.line)
            EXPECT_TRUE(footer.contains(QStringLiteral("\r\n1") + QString::fromUtf8(b.line) + QStringLiteral("\r\n")))
                << b.count;
        else
            EXPECT_FALSE(footer.contains(QStringLiteral("호출벨"))) << b.count;
    }
}

TEST_F(KitchenTickets, OrderTicketCopiesAreRetitled)
{
    const Lines lines = {line(1, 4, 1), line(1, 1, 2, 1)};
    KitchenTicketSet t = buildKitchenTickets(rec, lines, 0, TicketUse::OrderTicket);
    // ASSERT stops the test if the printers differ, since the golden comparisons below read the
    // texts for printers 1 and 3.
    ASSERT_EQ(t.printers(), (std::vector<int>{1, 3}));
    EXPECT_EQ(bytesOf(t.orderTicketText(1)), golden("order_printer1.bin"));
    EXPECT_EQ(bytesOf(t.orderTicketText(3)), golden("order_printer3.bin"));

    // The title word is replaced wherever it stands, a remark included; without the title
    // line nothing of it is left.
    settings().KitBigoPrn = true;
    // The remark contains the kitchen title word, so after retitling, the exchange title appears
    // twice: once as the title and once inside the remark.
    settings().kit_Bigo2 = QStringLiteral("<주방주문서> 참고");
    t = buildKitchenTickets(rec, lines, 0, TicketUse::OrderTicket);
    EXPECT_FALSE(t.orderTicketText(3).contains(QStringLiteral("<주방주문서>")));
    EXPECT_EQ(t.orderTicketText(3).count(kExchangeTitle), 2);
    // With the title line turned off and the title word emptied, the order ticket must be the
    // kitchen's completed text unchanged.
    settings().useOrdPrn1 = false;
    lang().DEFAULT_LANGUAGE_KITBILL.clear(); // an empty word must not be "found" everywhere
    t = buildKitchenTickets(rec, lines, 0, TicketUse::OrderTicket);
    EXPECT_EQ(t.orderTicketText(3), t.completed(3));
    EXPECT_FALSE(t.orderTicketText(3).contains(kExchangeTitle));

    // Food court, one ticket per printer: the exchange title on top, the kitchen's text below.
    SetUp();
    // The fresh fixture drops the remark and title changes above before the food-court build.
    useFoodCourtShop3();
    t = buildKitchenTickets(rec, {line(1, 1, 2, 1)}, 0, TicketUse::OrderTicket);
    EXPECT_EQ(bytesOf(t.orderTicketText(3)), golden("order_fc_opt0.bin"));
    // The food-court order ticket ends with the kiosk's cut string.
    EXPECT_TRUE(t.orderTicketText(3).endsWith(kioskSettings().CUT_STRING));
}

TEST(KitchenRouteChoice, FirstRouteThatApplies)
{
    using R = KitchenRoute;
    struct Case
    {
        bool cs, notCommSvr, prtOnly, kitComm, foodCourt;
        R want;
    };
    // Every combination, written out: the server when it is connected and wanted and the
    // network printers are not; the network printers when wanted and allowed; the serial
    // printers when the server is not used; else nothing.
    // clang-format off
    const Case cases[] = {
        {0, 0, 0, 0, 0, R::None},            {0, 0, 0, 0, 1, R::None},
        {0, 0, 0, 1, 0, R::NetworkPrinters}, {0, 0, 0, 1, 1, R::NetworkPrinters},
        {0, 0, 1, 0, 0, R::None},            {0, 0, 1, 0, 1, R::None},
        {0, 0, 1, 1, 0, R::NetworkPrinters}, {0, 0, 1, 1, 1, R::NetworkPrinters},
        {0, 1, 0, 0, 0, R::SerialPrinters},  {0, 1, 0, 0, 1, R::SerialPrinters},
        {0, 1, 0, 1, 0, R::SerialPrinters},  {0, 1, 0, 1, 1, R::NetworkPrinters},
        {0, 1, 1, 0, 0, R::SerialPrinters},  {0, 1, 1, 0, 1, R::SerialPrinters},
        {0, 1, 1, 1, 0, R::NetworkPrinters}, {0, 1, 1, 1, 1, R::NetworkPrinters},
        {1, 0, 0, 0, 0, R::LocalServer},     {1, 0, 0, 0, 1, R::LocalServer},
        {1, 0, 0, 1, 0, R::NetworkPrinters}, {1, 0, 0, 1, 1, R::NetworkPrinters},
        {1, 0, 1, 0, 0, R::LocalServer},     {1, 0, 1, 0, 1, R::LocalServer},
        {1, 0, 1, 1, 0, R::NetworkPrinters}, {1, 0, 1, 1, 1, R::NetworkPrinters},
        {1, 1, 0, 0, 0, R::SerialPrinters},  {1, 1, 0, 0, 1, R::SerialPrinters},
        {1, 1, 0, 1, 0, R::SerialPrinters},  {1, 1, 0, 1, 1, R::NetworkPrinters},
        {1, 1, 1, 0, 0, R::LocalServer},     {1, 1, 1, 0, 1, R::LocalServer},
        {1, 1, 1, 1, 0, R::NetworkPrinters}, {1, 1, 1, 1, 1, R::NetworkPrinters},
    };
    // clang-format on
    for (const Case &c : cases) {
        // The flags are passed in the same order as the case fields.
        const KitchenRouteInputs in{c.cs, c.notCommSvr, c.prtOnly, c.kitComm, c.foodCourt};
        // On failure the five flags are streamed as digits, naming the failing row of the table.
        EXPECT_EQ(chooseKitchenRoute(in), c.want) << c.cs << c.notCommSvr << c.prtOnly << c.kitComm << c.foodCourt;
    }
}
