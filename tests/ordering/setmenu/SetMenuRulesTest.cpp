/*
 * Checks the set-menu rules without any window: which dialog a set item gets, how set rows are
 * found, how a chosen composition turns into text and an extra amount, and how the rule objects
 * for step, select-N, topping, two-choice and simple dialogs keep counts, quantity limits and day
 * stock. Choices are packed in iSEQ as group × 1000 + item, and iQTY holds the count for the whole
 * line, so 12004 with iQTY 6 on a line of 3 is topping 4 twice per set.
 */
#include "SetMenuFixture.h"

#include "cart/CartModel.h"
#include "ordering/setmenu/SetMenuHandler.h"
#include "cart/SetMenuRules.h"

using namespace setmenu;

namespace {

class SetMenuRulesTest : public SetMenuFixture
{
};

TEST_F(SetMenuRulesTest, DialogChoiceBySettingAndSetKindWithPlainFallbacks)
{
    // Each case pairs the setting passed as chooseDialog's second argument with a set item of
    // group 1 and the dialog expected; under setting 0, kinds 1, 2, 5 and 6 map to the four
    // dialogs.
    struct Case
    {
        int type;
        int item;
        DialogKind want;
    };
    // clang-format off
    const Case cases[] = {
        {0, 1, DialogKind::Select}, {0, 2, DialogKind::Topping}, {0, 3, DialogKind::SelN}, {0, 4, DialogKind::Simple},
        {0, 5, DialogKind::None},   // set kind 3 has no dialog
        {0, 6, DialogKind::None},   // set code not in the set master
        {0, 7, DialogKind::None},   // its only step names an option group without items
        {0, 8, DialogKind::SelN},   // select-N without single-choice steps: toppings only
        {1, 1, DialogKind::Set321}, {1, 2, DialogKind::None}, // needs iSEQ1..3
        {2, 1, DialogKind::Select}, {2, 2, DialogKind::None}, // a step-by-step set without steps
        {3, 1, DialogKind::Topping}, {4, 2, DialogKind::Simple}, {4, 1, DialogKind::Simple},
        {5, 1, DialogKind::None},
    };
    // clang-format on
    for (const Case &k : cases)
        EXPECT_EQ(chooseDialog(catalogue(), k.type, 1, k.item), k.want) << k.type << "/" << k.item;

    // required rows beyond the set's rows, or one without items: plain line
    catalogue().SetMenuMaster[4].Cnt = 5;
    // S4 has four rows, so a Cnt of 5 required rows cannot be met and the item becomes a plain
    // line.
    EXPECT_EQ(chooseDialog(catalogue(), 0, 1, 4), DialogKind::None);
    catalogue().SetMenuMaster[4].Cnt = 2;
    catalogue().SetMenuCode[11][1].clear(); // leading item gone: the row is empty
    catalogue().SetMenuCode[11][2].clear();
    EXPECT_EQ(chooseDialog(catalogue(), 0, 1, 4), DialogKind::None);
}

TEST_F(SetMenuRulesTest, FindSetStopsAtTheFirstEmptyCode)
{
    TCatalogue &c = catalogue();
    EXPECT_EQ(findSet(c, "S3"), 3);
    c.SetMenuMaster[7].SetCode = "LATE";
    c.SetMenuMaster[4].SetCode.clear();
    // With row 4 blank the search ends there, so S5 in row 5 and LATE in row 7 both give 0
    // although their codes are set.
    EXPECT_EQ(findSet(c, "S5"), 0);
    EXPECT_EQ(findSet(c, "LATE"), 0);
}

TEST_F(SetMenuRulesTest, OptionTextAndAmountOfAComposition)
{
    TCatalogue &c = catalogue();
    TSetSel_Rec three;
    for (int k = 1; k <= 3; ++k) {
        three.iSEQ[k] = (k == 1 ? 10001 : k == 2 ? 11002 : 13001);
        three.iQTY[k] = 2;
    }
    EXPECT_EQ(compositionText(c, three, 2, false), "불고기 , 사이다 , 감자 , ");
    EXPECT_EQ(compositionText(c, three, 2, true), "opt10.1 , opt11.2 , opt13.1 , ");
    // Each row costs its option amount times iQTY: 2 × (500 + 300 + 300) = 2200.
    EXPECT_EQ(compositionAmount(c, three), 2 * (500 + 300 + 300));

    // toppings 4 x2 and 7 x1 with q = 3
    ToppingRules t(c, 12, 9, true, 10);
    t.touch(4, true);
    t.touch(4, true);
    t.touch(7, true);
    TSetSel_Rec rec;
    // Two lines fill slots 1 and 2 and the call returns 3, the slot after them; each iQTY is the
    // per-set count times q, 2 × 3 = 6 and 1 × 3 = 3.
    EXPECT_EQ(t.compose(rec, 1, 3), 3);
    EXPECT_EQ(rec.iSEQ[1], 12004);
    EXPECT_EQ(rec.iQTY[1], 6);
    EXPECT_EQ(rec.iSEQ[2], 12007);
    EXPECT_EQ(rec.iQTY[2], 3);
    // The text shows the per-set count: 6 / 3 = 2 gives 토핑4(2), while 3 / 3 = 1 shows the name
    // alone.
    EXPECT_EQ(compositionText(c, rec, 3, false), "토핑4(2), 토핑7 , ");
    EXPECT_EQ(compositionAmount(c, rec), 6 * 400 + 3 * 700);
}

TEST_F(SetMenuRulesTest, PlusOnASetLineRaisesEachStepByItsCountPerSet)
{
    TCatalogue &c = catalogue();
    CartModel model(c);
    TSetSel_Rec rec;
    rec.iSEQ[1] = 12004;
    rec.iQTY[1] = 4; // 2 per set, line of 2
    rec.iSEQ[2] = 12001;
    rec.iQTY[2] = 2;
    const CartChange ch = model.addSetLine(1, 2, 2, 1, rec, 1800, "x");
    ASSERT_TRUE(ch.ok());
    // The line goes from 2 to 3, and ReSetSetMenu rescales each row from its per-set count: 4 / 2
    // × 3 = 6 and 2 / 2 × 3 = 3.
    ASSERT_TRUE(model.stepLine(ch.lineNo, +1).ok());
    SetMenuHandler h;
    CartLine *l = model.mutableLine(ch.lineNo);
    h.ReSetSetMenu(*l);
    EXPECT_EQ(l->composition.iQTY[1], 6);
    EXPECT_EQ(l->composition.iQTY[2], 3);
    EXPECT_EQ(l->setText, "토핑4(2), 토핑1 , ");
    EXPECT_EQ(l->setAmount, 6 * 400 + 3 * 100);
    ASSERT_TRUE(model.stepLine(ch.lineNo, -1).ok());
    h.ReSetSetMenu(*l);
    // Back at 2, the amount returns to the 1800 the line was added with.
    EXPECT_EQ(l->setAmount, 4 * 400 + 2 * 100);
}

TEST_F(SetMenuRulesTest, SelectNPricesEveryStepAndHoldsDayStockAgainstChoices)
{
    TCatalogue &c = catalogue();
    StepRules r(c, 3, StepRules::SelN, 100);
    ASSERT_EQ(r.cnt, 2);
    EXPECT_FALSE(r.choose(3)) << "sold out";
    ASSERT_TRUE(r.choose(1));
    ASSERT_TRUE(r.choose(1));
    // SetMenuQTY counts how often each option is chosen across the steps, here option 1 of group
    // 10 twice.
    EXPECT_EQ(r.SetMenuQTY()[10][1], 2);
    EXPECT_TRUE(r.complete());
    ASSERT_TRUE(r.setQty(3));
    // charged per step, as the line's two rows are
    EXPECT_EQ(r.extra(), 2 * 500 * 3);
    EXPECT_EQ(r.extra(), compositionAmount(c, r.composition()));
    ASSERT_TRUE(r.back());
    EXPECT_EQ(r.SetMenuQTY()[10][1], 1);

    // One choice of option 1 remains after back, so a day stock of 1 is already used up once stock
    // checks are on, while option 2 still has 99.
    c.SetMenuCloseQTY[10][1] = 1;
    kioskSettings().useJaegoClose = true;
    EXPECT_TRUE(r.isSoldOut(1));
    EXPECT_FALSE(r.choose(1));
    EXPECT_TRUE(r.choose(2));
}

TEST_F(SetMenuRulesTest, QuantityLimitsIncludeTheRoomLeftForTheItem)
{
    TCatalogue &c = catalogue();
    StepRules n(c, 3, StepRules::SelN, 100);
    n.qty = 100;
    EXPECT_FALSE(n.setQty(101));
    // The last constructor argument caps the quantity: with 9, a quantity of 10 is refused, and 0
    // is refused too.
    StepRules s(c, 1, StepRules::Select, 9);
    s.qty = 9;
    EXPECT_FALSE(s.setQty(10));
    EXPECT_FALSE(s.setQty(0));
    StepRules room(c, 1, StepRules::Select, 2); // 98 already in the cart
    EXPECT_TRUE(room.setQty(2));
    EXPECT_FALSE(room.setQty(3));
    SimpleRules simple(c, 4, 5);
    EXPECT_FALSE(simple.setQty(6));
}

TEST_F(SetMenuRulesTest, ToppingCountsStayWithinNineAndLinesWithinTheStepsLeft)
{
    TCatalogue &c = catalogue();
    ToppingRules t(c, 12, 9, true, 2);
    for (int k = 0; k < 10; ++k)
        t.touch(1, true);
    // Ten touches on one topping stop at a count of 9.
    EXPECT_EQ(t.count(1), 9);
    EXPECT_EQ(t.touch(2, true), ToppingRules::NewLine);
    EXPECT_EQ(t.touch(3, true), ToppingRules::Full) << "a third topping would not fit the line";
    EXPECT_FALSE(t.takeable());
    // Removing the second line frees a line, so a topping can be taken again; created still reads
    // 2.
    t.lineButton(2, 'X');
    EXPECT_EQ(t.count(2), 0);
    EXPECT_TRUE(t.takeable());
    EXPECT_EQ(t.created, 2);

    c.SetMenuCloseQTY[12][5] = 1;
    kioskSettings().useJaegoClose = true;
    // Topping 5 takes the freed line; its day stock of 1 then refuses a second touch, and the
    // line's own plus is refused the same way.
    EXPECT_EQ(t.touch(5, true), ToppingRules::NewLine);
    EXPECT_EQ(t.touch(5, true), ToppingRules::SoldOut);
    t.lineButton(5, '+');
    EXPECT_EQ(t.count(5), 1) << "the line's plus holds the day stock too";
}

TEST_F(SetMenuRulesTest, TwoChoicesAndToppingsPriceAndCompose)
{
    TCatalogue &c = catalogue();
    Set321Rules r(c, 10, 11, 12, 9);
    EXPECT_FALSE(r.chooseRow(1, 3)) << "sold out";
    ASSERT_TRUE(r.chooseRow(1, 1));
    EXPECT_EQ(r.iStep, 2);
    ASSERT_TRUE(r.chooseRow(2, 1));
    EXPECT_EQ(r.iStep, 3);
    ASSERT_TRUE(r.setQty(2));
    for (int k = 0; k < 3; ++k)
        r.toppings.touch(1, true);
    // The amount is changed after the touches and extra still uses it, so extra reads amounts when
    // called: 2 × (500 + 0 + 3 × 1000) = 7000.
    c.SetMenuAmount[12][1] = 1000;
    EXPECT_EQ(r.extra(), 7000);
    ASSERT_TRUE(r.chooseRow(1, 2)); // change at step 3: toppings stay
    EXPECT_EQ(r.toppings.count(1), 3);
    EXPECT_EQ(r.SetMenuQTY()[10][1], 0);
    const TSetSel_Rec rec = r.composition();
    EXPECT_EQ(rec.iSEQ[1], 10002);
    EXPECT_EQ(rec.iSEQ[2], 11001);
    EXPECT_EQ(rec.iSEQ[3], 12001);
    // Toppings get the third slot with iQTY 3 per set × 2 = 6, and the whole now costs 2 × (0 + 0
    // + 3000).
    EXPECT_EQ(rec.iQTY[3], 6);
    EXPECT_EQ(compositionAmount(c, rec), r.extra());
}

TEST_F(SetMenuRulesTest, SimpleRowsRequiredAndOptional)
{
    TCatalogue &c = catalogue();
    SimpleRules r(c, 4, 100);
    // S4 has four rows and Cnt 2, so rows 1 and 2 are required single choices and rows 3 and 4 are
    // optional; row 3 draws on group 12's seven items.
    ASSERT_EQ(r.rows, 4);
    EXPECT_EQ(r.selectRows, 2);
    EXPECT_EQ(r.items[3], 7);
    EXPECT_FALSE(r.StateOK);
    r.touch(1, 1);
    r.touch(3, 2);
    r.touch(4, 1);
    EXPECT_FALSE(r.StateOK) << "row 2 unanswered";
    r.touch(2, 2);
    EXPECT_TRUE(r.StateOK);
    r.touch(1, 2); // single choice replaces
    EXPECT_EQ(r.SetMenuQTY()[10][1], 0);
    r.touch(1, 1);
    r.touch(3, 2); // optional: off again
    EXPECT_FALSE(r.isOn(3, 2));
    r.touch(3, 3);
    c.SetMenuAmount[12][3] = 300;
    ASSERT_TRUE(r.setQty(4));
    // 4 × (10/1 at 500 + 11/2 at 300 + 12/3 at 300 + 13/1 at 300) = 5600.
    EXPECT_EQ(r.extra(), 4 * (500 + 300 + 300 + 300));
    const TSetSel_Rec rec = r.composition(4);
    EXPECT_EQ(compositionAmount(c, rec), r.extra());
    EXPECT_EQ(usedSteps(rec), 4);

    SimpleRules none(c, 2, 100); // Cnt 0: accepted only after a recomputation
    EXPECT_FALSE(none.StateOK);
    none.setQty(1);
    EXPECT_TRUE(none.StateOK);
}

TEST_F(SetMenuRulesTest, SimpleRowsNeverHoldMoreOptionsThanTheLineHasSteps)
{
    TCatalogue &c = catalogue();
    for (int i = 8; i <= 12; ++i)
        option(12, i, "더", 100);
    SimpleRules r(c, 4, 100);
    r.touch(1, 1);
    r.touch(2, 1);
    int taken = 0;
    for (int i = 1; i <= 12; ++i)
        taken += r.touch(3, i) ? 1 : 0;
    // Rows 1 and 2 use two steps, so row 3 takes only eight of its twelve options and the line
    // stops at ten used steps.
    EXPECT_EQ(taken, 8);
    EXPECT_EQ(r.stepsUsed(), 10);
    EXPECT_EQ(usedSteps(r.composition(1)), 10);
    EXPECT_EQ(compositionAmount(c, r.composition(1)), r.extra());
}

TEST_F(SetMenuRulesTest, SimpleLayoutTables)
{
    struct Case
    {
        int rows, minH, h, gap;
    };
    // Each case gives a row count and minimum height and expects the row height and gap that
    // simpleRowMetrics returns.
    for (const Case &k : {Case{3, 160, 200, 60}, Case{6, 160, 190, 50}, Case{9, 160, 160, 20}, Case{10, 160, 160, 10},
                          Case{10, 200, 200, 10}, Case{10, 110, 150, 10}}) {
        const auto [h, gap] = simpleRowMetrics(k.rows, k.minH);
        EXPECT_EQ(h, k.h) << k.rows << "/" << k.minH;
        EXPECT_EQ(gap, k.gap) << k.rows;
    }
    EXPECT_EQ(simplePages(10), 2);
    EXPECT_EQ(simplePages(11), 3);
    EXPECT_EQ(simplePages(5), 1);
}

} // namespace
