/*
 * Drives the set-menu dialogs through the real main window. A test pushes one script per expected
 * dialog and touches a set tile; runDialog then shows each dialog, runs the next script on it and
 * returns the dialog's result, after which the test checks the cart line, its composition and the
 * window totals. Scripts act through finger touches, the dialogs' click handlers and posted
 * MainScreenCommandEvents, and pick waits for a step's tiles to be drawn before touching one. A
 * dialog run with no script left fails the test and returns 0. WatchedScreens gives the inactivity
 * timer a fixed view of the screens and routes its commands to the open step dialog.
 */
#include "SetMenuFixture.h"
#include "support/Finger.h"
#include "support/WaitUntil.h"

#include "core/devices/InactivityWatchdog.h"
#include "checkout/MainServices.h"
#include "core/widgets/ScreenWidgets.h"
#include "ordering/TfmMain.h"
#include "ordering/cart/CartController.h"
#include "ordering/cart/TfrmMenu.h"
#include "ordering/cart/TfrmMenuSet.h"
#include "ordering/setmenu/SetMenuDialogs.h"
#include "ordering/setmenu/SetMenuHandler.h"

#include <QApplication>
#include <QScrollArea>
#include <QTest>
#include <deque>

namespace {

using Script = std::function<void(SetMenuFrame &)>;

class SetMenuScreenTest : public SetMenuFixture
{
protected:
    void SetUp() override
    {
        SetMenuFixture::SetUp();
        // Each dialog run is scripted: the dialog is shown and events are processed so its tiles
        // exist, the next script acts on it, and d.result() becomes the handler's result.
        handler->runDialog = [this](SetMenuFrame &d) {
            d.show();
            QApplication::processEvents();
            ++runs;
            if (scripts.empty()) {
                ADD_FAILURE() << "no script for " << d.objectName().toStdString();
                return 0;
            }
            Script s = scripts.front();
            scripts.pop_front();
            s(d);
            QApplication::processEvents();
            return d.result();
        };
        // This replaces the handler's own time-out follow-up, so tests see only a count; the
        // watchdog test puts the real one back.
        handler->afterTimeOut = [this] { ++ticks; };
        // The main window's services share this fixture's order and cart, so lines added by the
        // dialogs are the ones the test reads.
        services.order = &order;
        services.cart = cart;
    }
    void TearDown() override
    {
        // The window goes before the base teardown, and the events it leaves behind are processed
        // while the catalogue and settings still hold.
        delete w;
        QApplication::processEvents();
        SetMenuFixture::TearDown();
    }
    void open()
    {
        // the 5x5 grid shows all eight sets; in 3x3 the fourth and fifth lie off the screen
        kioskSettings().MenuArray = 2;
        w = new TfmMain(services);
        w->Timer2.setInterval(kFarLimitMs); // the idle entry comes only when a test calls it
        w->show();
        QApplication::processEvents();
        w->Timer2.stop();
    }
    void touch(int i)
    {
        // Main-window tiles carry hint F_NAME and the menu slot as their tag, so touch(i) hits set
        // item i of the fixture.
        for (QWidget *x : controlsWithHint(w, "F_NAME"))
            if (tagOf(x) == i) {
                fingerTouch(x);
                return;
            }
        ADD_FAILURE() << "no tile " << i;
    }
    static QWidget *tile(SetMenuFrame &d, int i, bool cover = false)
    {
        for (QWidget *x : d.SB2Box->findChildren<QWidget *>())
            if (hintOf(x) == "F_MENU" && tagOf(x) == i && x->property("SoldOut").toBool() == cover
                && (cover || qobject_cast<ClickLabel *>(x)))
                return x;
        return nullptr;
    }
    // a touch on an option tile, once the step's tiles are drawn
    static void pick(SetMenuFrame &d, int i)
    {
        // Tiles are drawn once Timer2 has stopped; a touch before then would find none.
        waitUntil([&] { return !d.Timer2.isActive(); });
        QWidget *t = tile(d, i);
        ASSERT_NE(t, nullptr) << "tile " << i;
        fingerTouch(t);
    }
    const CartLine &onlyLine()
    {
        // Tests read the single line only after the dialogs close, and a count other than one
        // fails the test.
        EXPECT_EQ(cart->model.lines().size(), 1u);
        return cart->model.lines().front();
    }
    const TSetSel_Rec &slotOf(const CartLine &l) { return l.composition; }

    std::shared_ptr<SetMenuHandler> handler = std::make_shared<SetMenuHandler>();
    // The cart is declared after handler, which it is built with, so member order keeps handler
    // constructed first.
    std::shared_ptr<CartController> cart = std::make_shared<CartController>(order, handler);
    MainServices services;
    TfmMain *w = nullptr;
    std::deque<Script> scripts;
    int runs = 0, ticks = 0;
};

TEST_F(SetMenuScreenTest, StepSetEndsAsPricedLineAndPlusRebuildsIt)
{
    // SetMenuString[1] is the hint the step dialog shows in lInfo1.
    kioskSettings().SetMenuString[1] = "메인을 고르세요";
    open();
    QString shownTotal;
    scripts.push_back([&](SetMenuFrame &f) {
        auto &d = static_cast<TfmSETMENU_SELECT &>(f);
        // S1 has three steps, and the message puts that count before MSG28.
        EXPECT_EQ(d.lMSG->text(), "3단계를 선택하세요");
        EXPECT_EQ(d.lInfo1->text(), "메인을 고르세요");
        EXPECT_NE(tile(d, 3, true), nullptr) << "sold-out cover";
        // Image3MouseUp(150) raises the quantity from 1 to 2; 100 falls between the halves and
        // changes nothing.
        d.Image3MouseUp(150);
        d.Image3MouseUp(100); // between the halves: nothing
        pick(d, 3);           // sold out: refused with the message
        EXPECT_EQ(d.lMSG->text(), "품절입니다");
        pick(d, 1);
        pick(d, 2);
        EXPECT_EQ(d.APROD.size(), 2);
        d.Image4Click(); // back at step 3 removes the second choice
        EXPECT_EQ(d.APROD.size(), 1);
        EXPECT_EQ(d.rules->iStep, 2);
        pick(d, 2);
        EXPECT_EQ(d.lTotal->text(), "11,600"); // 2 x 5000 + 2 x (500 + 300)
        pick(d, 1);
        shownTotal = d.lTotal->text();
        EXPECT_EQ(d.vStep(1), 1);
        EXPECT_EQ(d.vStep(3), 1);
        // After step 3 the extra is 2 × (500 + 300 + 300) = 2200, so the main window should show
        // 10,000 + 2,200 = 12,200.
        EXPECT_EQ(d.SetOrderAmount, 2200);
    });
    touch(1);
    EXPECT_EQ(handler->lastResult, 1);
    const CartLine &l = onlyLine();
    EXPECT_EQ(l.qty, 2);
    EXPECT_EQ(l.setAmount, 2200);
    EXPECT_EQ(l.setText, "불고기 , 사이다 , 감자 , ");
    const TSetSel_Rec &rec = slotOf(l);
    EXPECT_EQ(rec.idx, 1001);
    // Choices sit in iSEQ as group × 1000 + item: 10001, 11002 and 13001, with slot 4 left empty.
    EXPECT_EQ((std::vector<int>{rec.iSEQ[1], rec.iSEQ[2], rec.iSEQ[3], rec.iSEQ[4]}),
              (std::vector<int>{10001, 11002, 13001, 0}));
    EXPECT_EQ(rec.iQTY[1], 2);
    EXPECT_EQ(cart->model.menuQty(1, 1), 2);
    EXPECT_EQ(w->lTOTAL->text(), shownTotal);
    TfrmMenu *f = cart->frames().at(0);
    EXPECT_EQ(f->lSet->text(), l.setText);
    EXPECT_EQ(f->lSetAmount->text(), "+2,200");

    // Plus on the cart frame raises the line to 3 and rebuilds the rows from their per-set counts:
    // iQTY 3 each, amount 3 × 1100 = 3300, total 15,000 + 3,300 = 18,300.
    fingerTouchAt(f->imQTY, QPoint(100, 30)); // plus
    EXPECT_EQ(onlyLine().qty, 3);
    EXPECT_EQ(onlyLine().setAmount, 3300);
    EXPECT_EQ(slotOf(onlyLine()).iQTY[2], 3);
    EXPECT_EQ(onlyLine().setText, "불고기 , 사이다 , 감자 , ");
    EXPECT_EQ(w->lTOTAL->text(), "18,300");
}

TEST_F(SetMenuScreenTest, PlainLineOfOneWhereNoDialogFits)
{
    open();
    touch(5); // set kind 3
    touch(6); // set code not in the set master
    touch(7); // step names an empty option group
    // None of the three opens a dialog, so no script is used; each becomes a plain line of 1 at
    // 3000, 9,000 in all.
    EXPECT_EQ(runs, 0);
    ASSERT_EQ(cart->model.lines().size(), 3u);
    for (const CartLine &l : cart->model.lines()) {
        EXPECT_EQ(l.qty, 1);
        EXPECT_EQ(l.Setm, 0);
        EXPECT_EQ(l.setAmount, 0);
    }
    EXPECT_EQ(w->lTOTAL->text(), "9,000");
}

TEST_F(SetMenuScreenTest, CancelAndTimeOutLeaveTheCartAsItWas)
{
    open();
    scripts.push_back([](SetMenuFrame &f) { static_cast<TfmSETMENU_SELECT &>(f).Image4Click(); }); // back at step 1
    touch(1);
    // Back at step 1 closes the dialog with result 2 and adds no line.
    EXPECT_EQ(handler->lastResult, 2);
    scripts.push_back([](SetMenuFrame &f) {
        pick(f, 1);
        QCoreApplication::postEvent(&f, new MainScreenCommandEvent(103)); // ignored
        // Command 104 shows CLEANING... and ends the dialog with kTimedOut, after which
        // afterTimeOut runs once.
        QCoreApplication::postEvent(&f, new MainScreenCommandEvent(104));
        QApplication::processEvents();
        EXPECT_EQ(f.lMSG->text(), "CLEANING...");
    });
    touch(1);
    EXPECT_EQ(handler->lastResult, SetMenuFrame::kTimedOut);
    EXPECT_EQ(ticks, 1);
    EXPECT_TRUE(cart->model.lines().empty());
    // The count for menu 1 of group 1 also stays 0, so the timed-out choice holds nothing.
    EXPECT_EQ(cart->model.menuQty(1, 1), 0);
}

// The watchdog's view of the screens: the step dialog is found by its class name.
struct WatchedScreens : IWatchdogScreens
{
    // Tests switch active between Main and SetMenuSelect to tell the timer which screen it is
    // watching.
    WatchdogScreen active = WatchdogScreen::Main;
    QList<std::pair<WatchdogScreen, int>> posted;
    WatchdogScreen activeScreen() const override { return active; }
    bool mainWindowExists() const override { return true; }
    qint64 mainOrderTotal() const override { return 0; }
    void setCountdown(WatchdogScreen, bool, int) override {}
    bool postMainScreenCommand(WatchdogScreen target, int command) override
    {
        posted << std::make_pair(target, command);
        // Commands for other screens are only recorded; for the step dialog the event goes to the
        // visible TfmSETMENU_SELECT, and false is returned when none is shown.
        if (target != WatchdogScreen::SetMenuSelect)
            return true;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->isVisible() && QLatin1String(top->metaObject()->className()) == "TfmSETMENU_SELECT") {
                QCoreApplication::postEvent(top, new MainScreenCommandEvent(command));
                return true;
            }
        return false;
    }
    void showPlainMessage(const QString &) override {}
};

TEST_F(SetMenuScreenTest, OrderTimeOutInTheStepDialogResetsTheMainWindow)
{
    InactivityTimer timer([] { return 3; }, nullptr);
    timer.tTimeOut.stop(); // ticks are driven by the test
    WatchedScreens screens;
    timer.setScreens(&screens);
    handler->afterTimeOut = SetMenuHandler().afterTimeOut; // the live watchdog
    open();
    scripts.push_back([&](SetMenuFrame &f) {
        screens.active = WatchdogScreen::SetMenuSelect;
        pick(f, 1); // a touch restarts the count
        for (int k = 0; k < 3; ++k)
            timer.tTimeOutTimer();
        QApplication::processEvents();
        screens.active = WatchdogScreen::Main;
    });
    touch(1);
    EXPECT_EQ(handler->lastResult, SetMenuFrame::kTimedOut);
    // Exactly two posts are expected: first one to the step dialog, then command 104 to Main.
    ASSERT_EQ(screens.posted.size(), 2);
    EXPECT_EQ(screens.posted[0].first, WatchdogScreen::SetMenuSelect);
    EXPECT_EQ(screens.posted[1], std::make_pair(WatchdogScreen::Main, 104));
    EXPECT_TRUE(cart->model.lines().empty());
}

TEST_F(SetMenuScreenTest, StepDialogRestartAndLimits)
{
    TfmSETMENU_SELECT d;
    d.iSelMenuGroup = 1;
    d.iSelMenuNo = 1;
    d.idx = 1;
    d.maxQty = 3; // room for three more
    d.show();
    // Five presses on the plus half stop at 3, the room that maxQty gives.
    for (int k = 0; k < 5; ++k)
        d.Image3MouseUp(150);
    EXPECT_EQ(d.qty(), 3);
    pick(d, 1);
    pick(d, 2);
    // Image7Click starts over: quantity 1, step 1, no chosen lines, and the total back to the bare
    // 5,000 of one set.
    d.Image7Click();
    EXPECT_EQ(d.qty(), 1);
    EXPECT_EQ(d.rules->iStep, 1);
    EXPECT_TRUE(d.APROD.isEmpty());
    EXPECT_EQ(d.lTotal->text(), "5,000");
    EXPECT_EQ(d.rules->SetMenuQTY()[1][1], 0);
    kioskSettings().useJaegoClose = true;
    // With stock checks on and no day stock left for option 2 of group 10, the redraw covers its
    // tile and captions it with MSG20.
    catalogue().SetMenuCloseQTY[10][2] = 0;
    d.Image7Click();
    ASSERT_NE(tile(d, 2, true), nullptr) << "no day stock: covered";
    QStringList captions;
    for (QWidget *x : d.SB2Box->findChildren<QWidget *>())
        if (hintOf(x) == "F_MENU" && tagOf(x) == 2 && qobject_cast<QLabel *>(x))
            captions << static_cast<QLabel *>(x)->text();
    EXPECT_TRUE(captions.contains("품절")) << captions.join('|').toStdString();
    // the keys' stop for it names the option and that it is sold out
    EXPECT_EQ(tile(d, 2, false)->accessibleName(), catalogue().SetMenu[10][2] + QStringLiteral(", 품절"));
}

TEST_F(SetMenuScreenTest, SelectNThenToppingsChargeWhatWasShown)
{
    open();
    scripts.push_back([](SetMenuFrame &f) {
        auto &d = static_cast<TfmSETMENU_SEL_N &>(f);
        d.Image7Click(); // confirm too early
        EXPECT_EQ(d.lMSG->text(), "모두 선택하세요");
        pick(d, 1);
        pick(d, 1); // same option in both steps
        EXPECT_EQ(d.lMSG->text(), "주문담기를 누르세요");
        waitUntil([&] { return !d.Timer2.isActive(); });
        EXPECT_EQ(tile(d, 1), nullptr) << "grid empty once every step is chosen";
        // Two presses of Image8 raise the line from 1 to 3: 3 × 4500 + 2 steps × 500 × 3 = 16,500.
        d.Image8Click();
        d.Image8Click();
        EXPECT_EQ(d.iTotal, 3 * 4500 + 2 * 500 * 3);
        d.Image7Click();
    });
    scripts.push_back([](SetMenuFrame &f) {
        auto &d = static_cast<TfmSETMENU_SEL_N_TOPPING &>(f);
        // The topping dialog opens with the select-N total and the text of the chosen options.
        EXPECT_EQ(d.lTotal1->text(), "16,500");
        EXPECT_EQ(d.lOPT->text(), "불고기 , 불고기 , ");
        EXPECT_EQ(d.lMSG->text(), "토핑을 고르세요");
        d.Image4Click(); // nothing taken yet, toppings are there: stays open
        EXPECT_EQ(d.result(), 0);
        pick(d, 2);
        pick(d, 2); // a chosen topping changes on its line only
        EXPECT_EQ(d.rules->count(2), 1);
        // One topping 2 at 200 per set on a line of 3 gives 600, and 16,500 + 600 = 17,100.
        EXPECT_EQ(d.lTotal2->text(), "600");
        EXPECT_EQ(d.lTotal->text(), "17,100");
        d.Image4Click();
    });
    touch(3);
    EXPECT_EQ(runs, 2);
    const CartLine &l = onlyLine();
    EXPECT_EQ(l.qty, 3);
    // The line's extra joins both dialogs, 3000 for the steps and 600 for the topping, and the
    // topping takes slot 3 with iQTY 3.
    EXPECT_EQ(l.setAmount, 3600);
    const TSetSel_Rec &rec = slotOf(l);
    EXPECT_EQ((std::vector<int>{rec.iSEQ[1], rec.iSEQ[2], rec.iSEQ[3]}), (std::vector<int>{10001, 10001, 12002}));
    EXPECT_EQ(rec.iQTY[3], 3);
    EXPECT_EQ(w->lTOTAL->text(), "17,100");
}

TEST_F(SetMenuScreenTest, SelectNWithoutStepsTakesToppingsOfItsFirstGroupAndAlwaysCloses)
{
    open();
    // Every topping of group 12 is closed by flag, so nothing can be taken in the topping dialog.
    for (int t = 1; t <= 7; ++t)
        catalogue().SetMenuClose[12][t] = "1";
    // S6 has Cnt 0, so the select-N dialog can be confirmed at once.
    scripts.push_back([](SetMenuFrame &f) { static_cast<TfmSETMENU_SEL_N &>(f).Image7Click(); });
    scripts.push_back([](SetMenuFrame &f) {
        auto &d = static_cast<TfmSETMENU_SEL_N_TOPPING &>(f);
        EXPECT_EQ(d.lTotal->text(), "3,000");
        pick(d, 1);
        EXPECT_EQ(d.lMSG->text(), "품절입니다");
        d.Image4Click(); // nothing can be taken: done still closes
    });
    touch(8);
    EXPECT_EQ(handler->lastResult, 1);
    // No slot was filled, so the line adds nothing to its 3000.
    EXPECT_EQ(onlyLine().setAmount, 0);
    EXPECT_EQ(slotOf(onlyLine()).iSEQ[1], 0);
    EXPECT_EQ(w->lTOTAL->text(), "3,000");

    // Reopening topping 5 lets the second run take it: 500 at quantity 1, and 3,000 + 3,500 =
    // 6,500.
    catalogue().SetMenuClose[12][5] = "0";
    scripts.push_back([](SetMenuFrame &f) { static_cast<TfmSETMENU_SEL_N &>(f).Image7Click(); });
    scripts.push_back([](SetMenuFrame &f) {
        pick(f, 5);
        static_cast<TfmSETMENU_SEL_N_TOPPING &>(f).Image4Click();
    });
    touch(8);
    ASSERT_EQ(cart->model.lines().size(), 2u);
    const CartLine &l = cart->model.lines().back();
    EXPECT_EQ(slotOf(l).iSEQ[1], 12005);
    EXPECT_EQ(l.setAmount, 500);
    EXPECT_EQ(w->lTOTAL->text(), "6,500");
}

TEST_F(SetMenuScreenTest, ToppingSetLineCarriesCountsPerSet)
{
    open();
    scripts.push_back([](SetMenuFrame &f) {
        auto &d = static_cast<TfmSETMENU_TOPPING &>(f);
        // Two plus presses give quantity 3 before any topping is taken.
        d.Image3MouseUp(150);
        d.Image3MouseUp(150);
        pick(d, 4);
        pick(d, 4);
        pick(d, 7);
        pick(d, 1);
        ASSERT_EQ(d.APROD.size(), 3);
        // A press on a line's button is made by setting ClickedBtn and calling SelMenuProc; X
        // removes the line of topping 1.
        d.APROD.last()->ClickedBtn = "X";
        d.SelMenuProc(d.APROD.last());
        EXPECT_EQ(d.APROD.size(), 2);
        // Each line costs per-set count × amount × quantity: topping 4 twice is 2 × 400 × 3 =
        // 2,400, and topping 7 adds 700 × 3.
        EXPECT_EQ(d.SetOrderAmount, (2 * 400 + 700) * 3);
        EXPECT_EQ(d.APROD.first()->lAMOUNT->text(), "2,400");
        d.Image4Click();
    });
    touch(2);
    const CartLine &l = onlyLine();
    EXPECT_EQ(l.qty, 3);
    EXPECT_EQ(l.setText, "토핑4(2), 토핑7 , ");
    EXPECT_EQ(l.setAmount, 4500);
    EXPECT_EQ(slotOf(l).iQTY[1], 6);
    // 3 × 4000 for the sets plus 4500 of toppings.
    EXPECT_EQ(w->lTOTAL->text(), "16,500");

    scripts.push_back([](SetMenuFrame &f) {
        auto &d = static_cast<TfmSETMENU_TOPPING &>(f);
        EXPECT_TRUE(d.APROD.isEmpty());
        d.Image4Click(); // done with no topping
    });
    touch(2);
    ASSERT_EQ(cart->model.lines().size(), 2u);
    const CartLine &bare = cart->model.lines().back();
    // A topping set closed with no topping still becomes a set line, with an empty first slot and
    // no text.
    EXPECT_EQ(bare.Setm, 2);
    EXPECT_EQ(slotOf(bare).idx, 1002);
    EXPECT_EQ(slotOf(bare).iSEQ[1], 0);
    EXPECT_TRUE(bare.setText.isEmpty());
}

TEST_F(SetMenuScreenTest, SummedSetAmountShowsInTheLineAmount)
{
    kioskSettings().DspSetSumAmount = true;
    open();
    scripts.push_back([](SetMenuFrame &f) {
        auto &d = static_cast<TfmSETMENU_TOPPING &>(f);
        d.Image3MouseUp(150);
        pick(d, 4);
        d.Image4Click();
    });
    touch(2);
    TfrmMenu *f = cart->frames().at(0);
    EXPECT_EQ(f->lAMOUNT->text(), "8,800"); // 2 x 4000 + 2 x 400
    EXPECT_EQ(f->lSetAmount->text(), "");
    // With summing on, the set amount moves into lAMOUNT; lSetAmount shows nothing but keeps 800
    // in its Tag property.
    EXPECT_EQ(f->lSetAmount->property("Tag").toInt(), 800);
    EXPECT_EQ(w->lTOTAL->text(), "8,800");
}

TEST_F(SetMenuScreenTest, TwoChoiceDialogOfSettingOne)
{
    kioskSettings().useSetMenuType = 1;
    kioskSettings().SetMenuString[1] = "맛을 고르세요";
    open();
    scripts.push_back([](SetMenuFrame &f) {
        auto &d = static_cast<TfmSETMENU3_2_1 &>(f);
        // Done before any choice shows the SetMenuString hint and starts Timer1.
        d.Image4Click();
        EXPECT_EQ(d.lMSG->text(), "맛을 고르세요");
        EXPECT_TRUE(d.Timer1.isActive()) << "blinking";
        // menuGroupClick takes the row and the option, with row 1 on group 10 and row 2 on group
        // 11; menuClick picks in group 13, the set's third step.
        d.menuGroupClick(1, 1);
        d.menuGroupClick(2, 2);
        EXPECT_EQ(d.iStep(), 3);
        d.Image3MouseUp(150);
        d.menuClick(1);
        d.menuClick(1);
        d.menuGroupClick(1, 2); // change at step 3: one line for the row, toppings kept
        EXPECT_EQ(d.APROD.size(), 3);
        // Row 1 is now 10/2 at 0 and row 2 is 11/2 at 300, both × 2, and side 1 twice per set adds
        // 300 × 2 × 2: 1800 in all.
        EXPECT_EQ(d.SetOrderAmount, (0 + 300) * 2 + 300 * 2 * 2);
        // Image7Click clears every line and step and removes the second row's tiles.
        d.Image7Click();
        EXPECT_TRUE(d.APROD.isEmpty());
        EXPECT_EQ(d.iStep(), 1);
        EXPECT_EQ(d.vStep1(), 0);
        EXPECT_TRUE(controlsWithHint(&d, "F_SET2").isEmpty());
        d.menuGroupClick(1, 1);
        d.menuGroupClick(2, 1);
        d.menuClick(2);
        d.Image4Click();
    });
    touch(1);
    EXPECT_EQ(handler->lastResult, 1);
    const CartLine &l = onlyLine();
    const TSetSel_Rec &rec = slotOf(l);
    // The run after the restart is 10001, 11001 and 13002 at quantity 1: 500 + 0 + 300 = 800, and
    // 5,000 + 800 = 5,800.
    EXPECT_EQ((std::vector<int>{rec.iSEQ[1], rec.iSEQ[2], rec.iSEQ[3]}), (std::vector<int>{10001, 11001, 13002}));
    EXPECT_EQ(l.setAmount, 800);
    EXPECT_EQ(w->lTOTAL->text(), "5,800");
}

// A sold-out option of the two-choice dialog is a stop that names the option and that it is
// sold out, not the sold-out word alone.
TEST_F(SetMenuScreenTest, TwoChoiceDialogNamesASoldOutOption)
{
    kioskSettings().useSetMenuType = 1;
    // Option 2 of group 10 has no day stock, but that only counts once useJaegoClose is turned on
    // inside the script.
    catalogue().SetMenuCloseQTY[10][2] = 0;
    open();
    QString name;
    scripts.push_back([&name](SetMenuFrame &f) {
        auto &d = static_cast<TfmSETMENU3_2_1 &>(f);
        kioskSettings().useJaegoClose = true; // the day stock counts from now: the first row drawn again
        d.Showinit(1);
        for (QWidget *x : d.findChildren<ClickLabel *>())
            if (hintOf(x) == "F_SET1" && tagOf(x) == 2) {
                name = x->accessibleName(); // the picture, made before its caption
                break;
            }
        // Closing with result 0 ends the run; only the accessible name is checked.
        d.done(0);
    });
    touch(1);
    EXPECT_EQ(name, catalogue().SetMenu[10][2] + QStringLiteral(", 품절"));
}

TEST_F(SetMenuScreenTest, SimpleDialogRequiredAndOptionalRows)
{
    open();
    scripts.push_back([](SetMenuFrame &f) {
        auto &d = static_cast<TfmSETMENU_SIMPLE &>(f);
        EXPECT_EQ(d.iSET_Simple_Height, 200);
        // Row 3 holds group 12's seven options over two pages, so it has a right arrow, while row
        // 1 has no left arrow.
        EXPECT_EQ(d.pages(3), 2);
        EXPECT_TRUE(d.rightArrow[3]->isVisibleTo(&d));
        EXPECT_EQ(d.leftArrow[1], nullptr);
        d.Image4Click();
        EXPECT_EQ(d.lMSG->text(), "옵션을 선택하세요");
        // menuClick takes the row and the option; a chosen option of an optional row gets an F_QTY
        // check mark.
        d.menuClick(1, 1);
        d.menuClick(3, 2);
        EXPECT_EQ(controlsWithHint(d.APanel[3], "F_QTY").size(), 1) << "check mark";
        d.Image4Click();
        EXPECT_EQ(d.result(), 0) << "row 2 unanswered";
        d.menuClick(2, 2);
        // SwipUp moves row 3 to its second page, where option 6 is touched.
        d.SwipUp(3);
        EXPECT_EQ(d.page(3), 2);
        d.menuClick(3, 6);
        // Image12Click raises the quantity to 2: (500 + 300 + 200 + 600) × 2 = 3200.
        d.Image12Click();
        EXPECT_EQ(d.SetOrderAmount, (500 + 300 + 200 + 600) * 2);
        d.Image4Click();
    });
    touch(4);
    const CartLine &l = onlyLine();
    EXPECT_EQ(l.qty, 2);
    EXPECT_EQ(l.setAmount, 3200);
    const TSetSel_Rec &rec = slotOf(l);
    EXPECT_EQ((std::vector<int>{rec.iSEQ[1], rec.iSEQ[2], rec.iSEQ[3], rec.iSEQ[4]}),
              (std::vector<int>{10001, 11002, 12002, 12006}));
    // 2 × 6000 + 3200 = 15,200.
    EXPECT_EQ(w->lTOTAL->text(), "15,200");

    scripts.push_back([](SetMenuFrame &f) {
        f.lMSG->setText("그대로");
        // Command 104 leaves lMSG as the script set it, yet the dialog still ends with kTimedOut
        // and no line is added.
        QCoreApplication::postEvent(&f, new MainScreenCommandEvent(104));
        QApplication::processEvents();
        EXPECT_EQ(f.lMSG->text(), "그대로");
    });
    touch(4);
    EXPECT_EQ(handler->lastResult, SetMenuFrame::kTimedOut);
    EXPECT_EQ(cart->model.lines().size(), 1u);
}

} // namespace
