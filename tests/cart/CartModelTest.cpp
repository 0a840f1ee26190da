/*
 * Tests CartModel and the totals helpers against the shared catalogue, with no screen involved.
 * SetUp fills catalogue group 1. Each test then drives addItem, addSetLine, stepLine, removeLine
 * or setTakeout and checks the lines, the per-item counts and the refusals. Totals pass through
 * computeTotals and then applyTotals into an order record, so the VAT, tax-free, fee and loyalty
 * cases check both steps together.
 */
#include "core/store/OrderRecord.h"
#include "core/runtime/Cp949.h"
#include "core/catalogue/Catalogue.h"
#include "cart/CartModel.h"
#include "cart/CartTotals.h"

#include <gtest/gtest.h>

namespace {

// Group 1: 1 plain 5,500; 2 option kind; 3 set item; 4 tax-free 2,000; 5 price 1,234.5; 6 taxed 1,000.
class CartModelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // catalogue() returns one shared object that the model also holds, so it is emptied before
        // the items are laid down, and emptied again in TearDown.
        c.resetAll();
        item(1, "비빔밥", 5500);
        item(2, "곱빼기", 1000, "옵션");
        item(3, "정식세트", 9000);
        c.menuSet[1][3] = "S1";
        item(4, "생수", 2000, "면세");
        item(5, "반찬", 1234.5);
        item(6, "공기밥", 1000);
        c.SetMenuAmount[2][1] = 500; // option 2001
        c.SetMenuAmount[2][2] = 0;   // option 2002, free
        c.SetMenuAmount[3][1] = 300; // option 3001, tax-free
        c.SetMenuVAT[3][1] = "면세";
        cfg.takeoutWord = "포장";
    }
    void TearDown() override { c.resetAll(); }
    void item(int i, const char *name, double price, const char *vat = "과세")
    {
        c.menuName[1][i] = QString::fromUtf8(name);
        c.menuAmount[1][i] = price;
        c.menuVat[1][i] = QString::fromUtf8(vat);
    }
    // Sums the quantities of the lines whose Tag matches. With 1000 + item this counts every line
    // of a group-1 item, which the limit test compares with menuQty.
    int sumOfLines(int tag) const
    {
        int s = 0;
        for (const CartLine &l : m.lines())
            if (l.Tag == tag)
                s += l.qty;
        return s;
    }
    TORDER_REC_AMT totals(const QString &takeout = {})
    {
        TORDER_REC_AMT rec;
        // The record is preset to a payment group so the totals test can see applyTotals empty it
        // exactly when the order counts no items.
        rec.CurrSplit = "A";
        t = computeTotals(m, cfg, takeout);
        applyTotals(t, cfg, rec);
        return rec;
    }

    TCatalogue &c = catalogue();
    CartModel m{c};
    TotalsConfig cfg;
    OrderTotals t;
};

TEST_F(CartModelTest, TouchesMergeOnlyPlainItems)
{
    struct Case
    {
        int item;
        int touches;
        size_t lines;
        int lastQty;
    };
    // clang-format off
    const Case cases[] = {
        {1, 2, 1, 2}, // plain: one line of 2
        {2, 2, 2, 1}, // tax kind "옵션": a line per touch
        {3, 2, 2, 1}, // set item without its dialog: a plain line of one per touch
    };
    // clang-format on
    for (const Case &k : cases) {
        // menuQty must count every touch, even where each touch makes its own line.
        m.clear();
        for (int n = 0; n < k.touches; ++n)
            ASSERT_TRUE(m.addItem(1, k.item).ok());
        EXPECT_EQ(m.lines().size(), k.lines) << k.item;
        EXPECT_EQ(m.lines().back().qty, k.lastQty) << k.item;
        EXPECT_EQ(m.menuQty(1, k.item), k.touches) << k.item;
    }
}

TEST_F(CartModelTest, OneQuantityLimitForTouchesPlusAndSetLines)
{
    // 99 plus one '+' reaches 100, the per-item ceiling. One more, by touch or by '+', is refused
    // and the line stays at 100.
    ASSERT_TRUE(m.addItem(1, 1, 99).ok());
    const int no = m.lines().front().no;
    EXPECT_TRUE(m.stepLine(no, +1).ok());
    EXPECT_EQ(m.addItem(1, 1).refused, CartRefusal::ItemLimit);
    EXPECT_EQ(m.stepLine(no, +1).refused, CartRefusal::ItemLimit);
    EXPECT_EQ(m.line(no)->qty, 100);

    // option lines share the limit of their item
    ASSERT_TRUE(m.addItem(1, 2, 98).ok());
    ASSERT_TRUE(m.addItem(1, 2).ok());
    // 98 + 1 on two lines makes 99, so adding 2 more (101) is refused. The line of one can still
    // step to 100 in all, and then no further.
    EXPECT_EQ(m.addItem(1, 2, 2).refused, CartRefusal::ItemLimit);
    EXPECT_EQ(m.addSetLine(1, 3, 101, 1, {}, 0, {}).refused, CartRefusal::ItemLimit);
    EXPECT_EQ(m.stepLine(m.lines().back().no, +1).refused, CartRefusal::None);
    EXPECT_EQ(m.stepLine(m.lines().back().no, +1).refused, CartRefusal::ItemLimit);
    // After the refusals each item's count still equals the sum of its lines.
    for (int i : {1, 2})
        EXPECT_EQ(m.menuQty(1, i), sumOfLines(1000 + i));
    EXPECT_EQ(m.menuQty(1, 2), 100);
}

TEST_F(CartModelTest, LineLimitCountsLinesPresentAndNumbersStayUnique)
{
    // Each touch of the option item makes a new line. The count of 51 afterwards shows kMaxLines
    // lines were added.
    for (int n = 0; n < cartlimits::kMaxLines; ++n)
        ASSERT_TRUE(m.addItem(1, 2).ok()) << n;
    EXPECT_TRUE(m.full());
    EXPECT_EQ(m.addItem(1, 2).refused, CartRefusal::CartFull);
    EXPECT_EQ(m.menuQty(1, 2), 51);
    EXPECT_TRUE(m.removeLine(7).removed);
    EXPECT_EQ(m.menuQty(1, 2), 50);
    const CartChange ch = m.addItem(1, 6);
    ASSERT_TRUE(ch.ok());
    EXPECT_EQ(ch.lineNo, 51); // "A51": removed line 7 does not give its name back
    EXPECT_EQ(m.iSelMenuList(), 52);
    // a merge needs no new place
    EXPECT_TRUE(m.addItem(1, 6).ok());
    m.clear();
    EXPECT_EQ(m.iSelMenuList(), 0);
    EXPECT_EQ(m.menuQty(1, 2), 0);
}

TEST_F(CartModelTest, SetLinesOwnASlotThatFollowsTheQuantity)
{
    TSetSel_Rec comp;
    comp.iSEQ[1] = 2001;
    comp.iQTY[1] = 2; // one per set, two sets
    comp.iSEQ[2] = 3001;
    comp.iQTY[2] = 4;
    // The set line takes the slot named by its fourth argument, records it in Setm, and gets idx
    // 1003 for group 1, item 3. A second line asking for slot 1 is refused.
    ASSERT_EQ(m.freeSetSlot(1, 3), 1);
    ASSERT_TRUE(m.addSetLine(1, 3, 2, 1, comp, 2200, "콜라, 감자").ok());
    EXPECT_EQ(m.lines().front().composition.idx, 1003);
    EXPECT_EQ(m.lines().front().Setm, 1);
    EXPECT_EQ(m.freeSetSlot(1, 3), 2);
    EXPECT_EQ(m.addSetLine(1, 3, 1, 1, comp, 0, {}).refused, CartRefusal::NoSetSlot);
    const int no = m.lines().front().no;
    // '+' scales each option count by the set count: going from 2 sets to 3 turns 2 into 3 and 4
    // into 6. '-' turns 6 back into 4.
    ASSERT_TRUE(m.stepLine(no, +1).ok());
    EXPECT_EQ(m.line(no)->composition.iQTY[1], 3);
    EXPECT_EQ(m.line(no)->composition.iQTY[2], 6);
    ASSERT_TRUE(m.stepLine(no, -1).ok());
    EXPECT_EQ(m.line(no)->composition.iQTY[2], 4);

    // totals: 2 x 9,000 + 2 x 500 + 4 x 300 (tax-free)
    const TORDER_REC_AMT rec = totals();
    EXPECT_EQ(rec.PAY_AMT, 18000 + 1000 + 1200);
    EXPECT_EQ(rec.NONET, 1200);
    // Only the taxed 19,000 carries VAT: 19,000 / 11 = 1,727 in integer division.
    EXPECT_EQ(rec.VAT, 19000 / 11);

    // Filling the other slots leaves none free (0). Removing the first line gives slot 1 back.
    for (int k = 2; k <= cat::kSetSlots; ++k)
        ASSERT_TRUE(m.addSetLine(1, 3, 1, k, comp, 0, {}).ok());
    EXPECT_EQ(m.freeSetSlot(1, 3), 0);
    EXPECT_TRUE(m.removeLine(no).removed);
    EXPECT_EQ(m.freeSetSlot(1, 3), 1);
}

TEST_F(CartModelTest, TakeoutCountNeverAboveTheLine)
{
    ASSERT_TRUE(m.addItem(1, 1, 3).ok());
    const int no = m.lines().front().no;
    // A take-out count of 4 on a line of 3 is refused. When '-' brings the line to 2, the take-out
    // count of 3 drops with it to 2.
    EXPECT_FALSE(m.setTakeout(no, 4));
    EXPECT_TRUE(m.setTakeout(no, 3));
    m.stepLine(no, -1);
    EXPECT_EQ(m.line(no)->takeout, 2);
    EXPECT_EQ(m.line(no)->qty, 2);
    m.stepLine(no, -1);
    m.stepLine(no, -1); // the last unit removes the line
    EXPECT_EQ(m.line(no), nullptr);
    EXPECT_EQ(m.menuQty(1, 1), 0);
}

TEST_F(CartModelTest, TotalsVatTaxFreeAndPackingFee)
{
    struct Case
    {
        const char *name;
        std::vector<std::pair<int, int>> items; // item, count
        int option;
        const char *takeout;
        int pay, vat, net, nonet, fee;
        FeeLabel label;
    };
    // clang-format off
    const Case cases[] = {
        {"taxed 5,500", {{1, 1}}, 1, "", 5500, 500, 5000, 0, 0, FeeLabel::Keep},
        {"taxed and tax-free", {{6, 1}, {4, 1}}, 1, "", 3000, 90, 910, 2000, 0, FeeLabel::Keep},
        {"price cut", {{5, 3}}, 1, "", 3703, 336, 3367, 0, 0, FeeLabel::Keep},
        {"fee per item", {{1, 1}, {6, 2}}, 4, "포장", 7500 + 1500, 818, 8182, 0, 1500, FeeLabel::Shown},
        {"fee per order", {{1, 1}, {6, 2}}, 5, "포장", 7500 + 500, 727, 7273, 0, 500, FeeLabel::Shown},
        {"eat-in", {{1, 1}}, 5, "홀", 5500, 500, 5000, 0, 0, FeeLabel::Empty},
        {"empty cart, fee per order", {}, 5, "포장", 0, 0, 0, 0, 0, FeeLabel::Empty},
        {"price 0", {{2, 0}}, 1, "", 0, 0, 0, 0, 0, FeeLabel::Keep},
    };
    // clang-format on
    cfg.SET_TAKEOUT_AMOUNT = 500;
    // 1,000 taxed with 2,000 tax-free gives VAT 1,000 / 11 = 90 and net 910. Three items at
    // 1,234.5 make 3,703.5, counted as 3,703 with VAT 336. Option 4 charges 500 on each of the 3
    // items (1,500), option 5 charges 500 once, and eat-in or an empty cart charges nothing.
    for (const Case &k : cases) {
        m.clear();
        for (auto [i, q] : k.items)
            if (q > 0)
                ASSERT_TRUE(m.addItem(1, i, q).ok());
        cfg.TAKEOUT_OPTION = k.option;
        const TORDER_REC_AMT rec = totals(QString::fromUtf8(k.takeout));
        EXPECT_EQ(rec.PAY_AMT, k.pay) << k.name;
        EXPECT_EQ(rec.ACCEPT_AMT, k.pay) << k.name;
        EXPECT_EQ(rec.VAT, k.vat) << k.name;
        EXPECT_EQ(rec.NET, k.net) << k.name;
        EXPECT_EQ(rec.NONET, k.nonet) << k.name;
        EXPECT_EQ(t.fee, k.fee) << k.name;
        EXPECT_EQ(t.feeLabel, k.label) << k.name;
        EXPECT_EQ(rec.CurrSplit.isEmpty(), t.count == 0) << k.name;
    }
    // a tax-free packing fee
    m.clear();
    m.addItem(1, 1);
    // With feeVat tax-free, the fee of 500 on one item goes to NONET.
    cfg.TAKEOUT_OPTION = 4;
    cfg.feeVat = "면세";
    EXPECT_EQ(totals("포장").NONET, 500);

    // an item priced 0 is sold and counted
    c.menuAmount[1][6] = 0;
    m.clear();
    ASSERT_TRUE(m.addItem(1, 6).ok());
    cfg.TAKEOUT_OPTION = 1;
    EXPECT_EQ(totals().PAY_AMT, 0);
    EXPECT_EQ(t.count, 1);
}

TEST_F(CartModelTest, PointsStampsAndMemberItemList)
{
    // Only item 1 is flagged. Flagged-only points give 3 x 5,500 = 16,500 against 17,500, and 3
    // units against 4.
    c.menuStockPoint[1][1] = "1";
    m.addItem(1, 1, 3);
    m.addItem(1, 6, 1);
    struct Case
    {
        int gb;
        bool point, stamp, onlyFlagged;
        int points, qty;
    };
    // clang-format off
    const Case cases[] = {
        {14, false, false, false, 0, 0},      // no points or stamps in use: nothing
        {14, true, false, false, 17500, 4},   // amounts and counts
        {14, true, false, true, 16500, 3},    // only flagged items
        {15, false, true, false, 4, 0},       // stamps: counts
        {15, true, false, false, 17500, 0},
        {0, true, false, false, 0, 0},        // no loyalty service
    };
    // clang-format on
    for (const Case &k : cases) {
        // PointGB 14 puts amounts in IADDPOINT and counts in IADDQTY. 15 with stamps puts the
        // count of 4 in IADDPOINT. 0 gives nothing whatever the flags.
        cfg.PointGB = k.gb;
        cfg.useStockPoint = k.point;
        cfg.useStockStamp = k.stamp;
        cfg.usePointStock = k.onlyFlagged;
        const TORDER_REC_AMT rec = totals();
        EXPECT_EQ(rec.IADDPOINT, k.points) << k.gb << k.point << k.stamp << k.onlyFlagged;
        EXPECT_EQ(rec.IADDQTY, k.qty) << k.gb << k.point << k.stamp << k.onlyFlagged;
        if (k.gb == 14)
            EXPECT_EQ(rec.MENUNM, cp949::encode(QString::fromUtf8("비빔밥x3. 공기밥x1. ")));
    }
}

TEST_F(CartModelTest, ListModeLookupAndLines)
{
    m.listMode = true;
    auto stock = [&](int i, const char *code, int amount, const char *code2 = "", const char *set = "") {
        TStock &s = c.StockInfo[size_t(i)];
        s.StockCode = code;
        s.StockName = QString::fromUtf8("상품") + code;
        s.Amount = amount;
        s.StockName2 = code2;
        s.SetCode = set;
        s.VatGB = "과세";
    };
    stock(1, "880ABC", 1200);
    stock(2, "880DEF", 800, "ALT-2");
    stock(3, "880SET", 3000, "", "S9");
    // findStock matches StockCode or StockName2 whatever the letter case, returning the row index,
    // or 0 when nothing matches.
    EXPECT_EQ(m.findStock("880abc"), 1);
    EXPECT_EQ(m.findStock("alt-2"), 2);
    EXPECT_EQ(m.findStock("nothing"), 0);
    EXPECT_EQ(m.findStock(QString::fromUtf8("\x01\xff#")), 0);
    // A plain row merges into one line, while a row with a SetCode makes a line each time. That
    // gives 4 lines and 6 units: 3 x 1,200 + 3 x 3,000 = 12,600.
    for (int n = 0; n < 3; ++n) {
        m.addStock(1);
        m.addStock(3);
    }
    EXPECT_EQ(m.lines().size(), 4u); // one line of 3, three set lines of 1
    EXPECT_EQ(m.lines().front().qty, 3);
    EXPECT_EQ(m.StockInfoQty(1), 3);
    EXPECT_EQ(m.StockInfoQty(3), 3);
    EXPECT_EQ(totals().PAY_AMT, 3 * 1200 + 3 * 3000);
    EXPECT_EQ(t.count, 6);
    // "+" in the list mode is not held at the grid's item limit, "X" lowers the stock count
    const int no = m.lines().front().no;
    EXPECT_TRUE(m.stepLine(no, +1).ok());
    EXPECT_EQ(m.StockInfoQty(1), 4);
    // Removing the line sets the row's count to 0, not just one lower.
    EXPECT_TRUE(m.removeLine(no).removed);
    EXPECT_EQ(m.StockInfoQty(1), 0);
}

TEST(AmountText, ThousandsSeparators)
{
    EXPECT_EQ(amountText(0), "0");
    EXPECT_EQ(amountText(999), "999");
    EXPECT_EQ(amountText(1000), "1,000");
    EXPECT_EQ(amountText(1234567), "1,234,567");
    EXPECT_EQ(amountText(-3500), "-3,500");
}

} // namespace
