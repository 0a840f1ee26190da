/*
 * Tests the pre-order screen TfmPREODER by touching its tiles and buttons with a simulated finger,
 * then checking the cart model, the message line, the totals record `rec`, the badges and the rows
 * stored in HTABLE and HTABLE_SUB. The fixture replaces each dialog hook (keypad, take-out, table,
 * set menu) with a scripted answer held in a member, so a test steers an outcome by setting that
 * member before open(). Table-driven tests run their cases in one loop under SCOPED_TRACE,
 * deleting stored rows first so each count starts at zero. The last test runs the same save
 * against a separate Firebird server that it stops and restarts.
 */
#include "PreorderFixture.h"
#include "support/TestCustomer.h"

#include "manager/ManagerFixture.h"
#include "core/widgets/ScreenWidgets.h"
#include "ordering/cart/TfmSelTable.h"
#include "ordering/cart/TfmTAKEOUT_01.h"
#include "ordering/cart/TfrmMenu.h"
#include "preorder/PreorderSetMenus.h"
#include "preorder/TfmPREODER.h"
#include "core/text/Message.h"
#include "support/Finger.h"
#include "support/StoreOnServer.h"
#include "support/TestPaths.h"
#include "support/Visibility.h"
#include "support/WaitUntil.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QScrollArea>
#include <QTest>

namespace {

// Device stub that only counts clearDevices calls, so a test can check how often the screen reset
// its devices.
struct CountingDevices : NullKioskDevices
{
    int clears = 0;
    void clearDevices() override { ++clears; }
};

// The set dialog answered by the test: the composition for one set of the line, times q.
struct ScriptedSetMenus : PreorderSetMenus
{
    int opened = 0;
    bool cancel = false;
    int qty = 1;
    std::vector<std::pair<int, int>> perSet; // option seq, quantity for one set
    // The first four arguments are ignored. The quantity is the scripted qty capped at roomLeft,
    // and each option quantity is scaled by it. For example, qty 2 with perSet {{1001,1},{3001,2}}
    // gives iSEQ[1]=1001, iQTY[1]=2, iSEQ[2]=3001, iQTY[2]=4. The set amount is priced from the
    // catalogue.
    Answer openSetDialog(int, int, int, int roomLeft) override
    {
        // Counted before the cancel check, so a cancelled dialog still counts as opened; only a
        // touch refused before the dialog leaves this unchanged.
        ++opened;
        Answer a;
        if (cancel) {
            a.kind = Answer::Cancelled;
            return a;
        }
        a.kind = Answer::Chosen;
        a.qty = std::min(qty, roomLeft);
        // Composition steps are filled from index 1 upward, in perSet order.
        int step = 1;
        for (auto [seq, q] : perSet) {
            a.composition.iSEQ[size_t(step)] = seq;
            a.composition.iQTY[size_t(step)] = q * a.qty;
            ++step;
        }
        a.setAmount = setmenu::compositionAmount(catalogue(), a.composition);
        return a;
    }
};

class PreorderScreenTest : public PreorderTest
{
public:
    // Services must be wired here, before any open(), because the window takes them when it is
    // constructed; the kitchen hook only counts calls.
    PreorderScreenTest()
    {
        services.devices = devices;
        services.setMenus = sets;
        services.dbConnection = tdb.connectionName();
        services.kitchen = [this] { ++kitchenCalls; };
    }

    // Each window gets hooks that answer its dialogs without showing them. An accepted keypad
    // writes "010" into the dialog's message and presses its confirm image, which is why a stored
    // order's MEMNAME is checked against "010".
    std::unique_ptr<TfmPREODER> open()
    {
        auto w = std::make_unique<TfmPREODER>(order, services);
        w->runKeypad = [this](TfmSUB_PREODER &d) {
            ++keypadRuns;
            if (keypadAnswer == QDialog::Accepted) {
                d.lMSG->setText(QStringLiteral("010"));
                d.Image3Click();
            }
            return keypadAnswer;
        };
        w->runTakeout = [this](TfmTAKEOUT_01 &) { return takeoutAnswer; };
        w->runSelTable = [this](TfmSelTable &d) {
            d.edID->setText(tableText);
            return tableAnswer;
        };
        w->show();
        EXPECT_TRUE(waitExposed(w.get()));
        return w;
    }

    // Returns the first control with the given hint whose tag is n, or null; tests use null to
    // show that a tile was removed.
    static QWidget *tile(TfmPREODER &w, const char *hint, int n)
    {
        for (QWidget *t : controlsWithHint(&w, QLatin1String(hint)))
            if (tagOf(t) == n)
                return t;
        return nullptr;
    }
    static void touchItem(TfmPREODER &w, int n)
    {
        QWidget *t = tile(w, "F_MENU", n);
        ASSERT_TRUE(t);
        fingerTouch(t);
    }
    static int storedRows(const TestDatabase &db)
    {
        return db.scalar(QStringLiteral("SELECT COUNT(*) FROM HTABLE")).toInt();
    }

    std::shared_ptr<CountingDevices> devices = std::make_shared<CountingDevices>();
    std::shared_ptr<ScriptedSetMenus> sets = std::make_shared<ScriptedSetMenus>();
    PreorderServices services;
    int kitchenCalls = 0, keypadRuns = 0;
    // Defaults let a save go through: keypad accepted, take-out answer 1, table 5 accepted.
    int keypadAnswer = QDialog::Accepted, takeoutAnswer = 1, tableAnswer = QDialog::Accepted;
    QString tableText = QStringLiteral("5");
};

// Each case stops the save at a different point. Whatever the outcome, the keypad runs first, and
// nothing is stored or sent unless every check passes.
TEST_F(PreorderScreenTest, SaveRunsKeypadThenChecksThenStoresSendsAndCloses)
{
    struct Case
    {
        const char *name;
        int keypad;
        bool dayOpen;
        int takeoutOption, takeout;
        bool withItem;
        // Index into sMSG_ARRAY compared with the message line after saving.
        int message; // order message shown afterwards, 0: not looked at
        bool stored;
        const char *takeoutWord;
    };
    // clang-format off
    const Case cases[] = {
        {"keypad cancelled", QDialog::Rejected, true, 1, 1, true, 0, false, ""},
        {"day closed", QDialog::Accepted, false, 1, 1, true, 6, false, ""},
        {"take-out question cancelled", QDialog::Accepted, true, 2, 2, true, 0, false, ""},
        {"empty cart", QDialog::Accepted, true, 1, 1, false, 1, false, ""},
        {"eat-in chosen", QDialog::Accepted, true, 2, 1, true, 0, true, "홀"},
        {"stored", QDialog::Accepted, true, 1, 1, true, 0, true, ""},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(tdb.exec(QStringLiteral("DELETE FROM HTABLE")));
        ASSERT_TRUE(tdb.exec(QStringLiteral("DELETE FROM HTABLE_SUB")));
        // TAKEOUT_OPTION 2 is the only value here for which the test reads the take-out answer
        // back from rec.TAKEOUT.
        kioskSettings().TAKEOUT_OPTION = c.takeoutOption;
        businessDay().OpenStatus = QStringLiteral("1");
        keypadAnswer = c.keypad;
        takeoutAnswer = c.takeout;
        kitchenCalls = keypadRuns = 0;
        auto w = open();
        if (c.withItem)
            touchItem(*w, 1);
        // The day is closed only after the item is touched, so the cart has its line and the
        // closed day is met by the save itself.
        if (!c.dayOpen)
            businessDay().OpenStatus = QStringLiteral("0");
        // Seeded with a marker so the option-2 cases pass only if the save overwrote TAKEOUT,
        // whether with "홀" or with nothing.
        rec.TAKEOUT = QStringLiteral("before");
        fingerTouch(w->IMG_PREORDER);
        // Exactly one keypad run in every case, including the closed-day and empty-cart cases,
        // shows the keypad comes before those checks.
        EXPECT_EQ(keypadRuns, 1);
        if (c.message)
            EXPECT_EQ(w->lMSG->text(), lang().sMSG_ARRAY[c.message]);
        EXPECT_EQ(storedRows(tdb), c.stored ? 1 : 0);
        EXPECT_EQ(kitchenCalls, c.stored ? 1 : 0);
        // A refused save leaves the window open with result 0; only a stored order closes it as
        // Accepted.
        EXPECT_EQ(w->result(), c.stored ? int(QDialog::Accepted) : 0);
        if (c.takeoutOption == 2)
            EXPECT_EQ(rec.TAKEOUT.toStdString(), c.takeoutWord);
        if (c.stored)
            EXPECT_EQ(tdb.scalar(QStringLiteral("SELECT MEMNAME FROM HTABLE_SUB")).toString(), QStringLiteral("010"));
        else
            EXPECT_EQ(w->model.lines().size(), c.withItem ? 1u : 0u); // the cart stays
    }
}

// Opening clears the devices once and each of three clear touches clears them again, giving 4.
// Group 2 is selected first so the clear has to restore group 1.
TEST_F(PreorderScreenTest, ClearsLeaveOneSetOfTabsAndResetTheDevicesEachTime)
{
    auto w = open();
    EXPECT_EQ(devices->clears, 1);
    touchItem(*w, 1);
    fingerTouch(tile(*w, "GM", 2));
    for (int n = 0; n < 3; ++n) {
        fingerTouch(w->Image10);
        QCoreApplication::processEvents();
    }
    // Flushes deleteLater so the tabs removed by the clears are gone before the GM controls are
    // counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(devices->clears, 4);
    const QList<QWidget *> gm = controlsWithHint(w.get(), QStringLiteral("GM"));
    EXPECT_EQ(gm.size(), 3);                                   // two tabs and one marker
    EXPECT_EQ(w->MenuGroupShape->x(), tile(*w, "GM", 1)->x()); // behind group 1
    EXPECT_TRUE(w->model.lines().empty());
    EXPECT_EQ(w->model.menuQty(1, 1), 0);
    EXPECT_EQ(orderingState().iSelMenuGroup, 1);
    for (QWidget *t : gm)
        if (t != w->MenuGroupShape)
            EXPECT_TRUE(customerCanTouch(t));
}

// Each case rebuilds the catalogue, then its setup overrides one entry before the window opens.
TEST_F(PreorderScreenTest, ItemTouchesFollowTheCartRules)
{
    struct Case
    {
        const char *name;
        std::function<void()> setup;
        std::vector<int> touches;
        int message; // order message after the touches, 0: not looked at
        size_t lines;
        int count;                  // menuQty of the last item touched
        // Used where a refusal is reported as plain text rather than an order message.
        const char *says = nullptr; // words on the message line in place of an order message
    };
    // clang-format off
    const Case cases[] = {
        {"plain item twice: one line of 2", [] {}, {1, 1}, 4, 1, 2},
        {"option kind twice: two lines", [] { catalogue().menuVat[1][2] = QStringLiteral("옵션"); }, {2, 2}, 4, 2, 2},
        {"sold out", [] { catalogue().menuClose[1][2] = QStringLiteral("1"); }, {2}, 17, 0, 0},
        {"day closed", [] { businessDay().OpenStatus = QStringLiteral("0"); }, {1}, 6, 0, 0},
        {"101 touches stop at 100", [] {}, std::vector<int>(101, 1), 0, 1, 100, "한 상품은 100개까지 주문하실 수 있습니다."},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        resetAll();
        fillMenu();
        // Distinct texts per index make a message comparison prove which index was shown.
        for (int n = 1; n <= 30; ++n)
            lang().sMSG_ARRAY[n] = QStringLiteral("[주문%1]").arg(n);
        businessDay().OpenStatus = QStringLiteral("1");
        c.setup();
        auto w = open();
        for (int n : c.touches)
            touchItem(*w, n);
        if (c.message)
            EXPECT_EQ(w->lMSG->text(), lang().sMSG_ARRAY[c.message]);
        if (c.says)
            EXPECT_EQ(w->lMSG->text(), QString::fromUtf8(c.says));
        EXPECT_EQ(w->model.lines().size(), c.lines);
        EXPECT_EQ(w->model.menuQty(1, c.touches.back()), c.count);
        // Every touch in a case hits the same item, so the line quantities must add up to that
        // item's menuQty. For the 101-touch case that is 100, in a single line.
        int sum = 0;
        for (const CartLine &l : w->model.lines())
            sum += l.qty;
        EXPECT_EQ(sum, c.count);
    }
}

// Two of item 1 cost 9000; VAT 818 plus NET 8182 make that taxed 9000. The tax-free 1000 of item 2
// goes only into NONET and the payable total, leaving VAT and NET as they were.
TEST_F(PreorderScreenTest, TotalsBadgeAndLineButtons)
{
    auto w = open();
    touchItem(*w, 1);
    touchItem(*w, 1);
    EXPECT_EQ(rec.PAY_AMT, 9000);
    EXPECT_EQ(rec.VAT, 818);
    EXPECT_EQ(rec.NONET, 0);
    EXPECT_EQ(rec.NET, 8182);
    touchItem(*w, 2); // tax free, 1,000
    EXPECT_EQ(rec.PAY_AMT, 10000);
    EXPECT_EQ(rec.VAT, 818);
    EXPECT_EQ(rec.NONET, 1000);
    EXPECT_EQ(rec.NET, 8182);
    EXPECT_EQ(w->lTOTAL->text(), QStringLiteral("10,000"));
    EXPECT_EQ(w->lQTY->text(), QStringLiteral("3"));
    EXPECT_TRUE(customerSees(w->lTOTAL));
    QWidget *badge = tile(*w, "F_QTY", 1);
    ASSERT_TRUE(badge);
    EXPECT_EQ(static_cast<QLabel *>(badge)->text(), QStringLiteral("2"));
    // the touched tile's frame is black until the highlight timer clears it
    auto *shape = static_cast<ShapeFrame *>(tile(*w, "F_SHAPE", 2));
    EXPECT_EQ(shape->penColour(), QColor(Qt::black));
    w->ShapeBorderClear();
    EXPECT_NE(shape->penColour(), QColor(Qt::black));
    ManagerFixture::saveScreen(w.get(), QStringLiteral("preorder_cart"));

    // "-" on the tax-free line of 1 removes it and its badge
    QList<TfrmMenu *> frames = w->frames();
    ASSERT_EQ(frames.size(), 2);
    TfrmMenu *second = frames[1];
    // Simulates the frame's minus button by setting ClickedBtn and handing the frame to
    // SelMenuProc.
    second->ClickedBtn = QStringLiteral("-");
    w->SelMenuProc(second);
    // The removed frame and badge are deleted later, so deferred deletes are flushed before
    // checking that they are gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(w->model.lines().size(), 1u);
    EXPECT_FALSE(tile(*w, "F_QTY", 2));
    EXPECT_EQ(rec.PAY_AMT, 9000);
    EXPECT_EQ(w->lMSG->text(), lang().sMSG_ARRAY[4]);
}

// For each set type the amount is checked as chosen, after a plus and after a minus. Each stored
// unit totals 10000 plus the per-set option amounts, and HTABLE_SUB holds the sum of the HTABLE
// rows.
TEST_F(PreorderScreenTest, SetLinesOfBothKindsTotalTheirStoredRowsBeforeAndAfterPlusOrMinus)
{
    struct Case
    {
        const char *name;
        int type;
        int qty;
        std::vector<std::pair<int, int>> perSet;
    };
    // clang-format off
    const Case cases[] = {
        {"toppings set", 1, 2, {{1001, 1}, {2001, 1}, {3001, 2}}},
        {"step-by-step set", 2, 1, {{1001, 1}, {2001, 1}}},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (int change : {0, 1, -1}) {
            // Skips a minus that would leave no units, which here is the step-by-step case of 1.
            if (c.qty + change < 1)
                continue;
            SCOPED_TRACE(change == 0 ? "as chosen" : change > 0 ? "after +" : "after -");
            ASSERT_TRUE(tdb.exec(QStringLiteral("DELETE FROM HTABLE")));
            ASSERT_TRUE(tdb.exec(QStringLiteral("DELETE FROM HTABLE_SUB")));
            kioskSettings().useSetMenuType = c.type;
            sets->qty = c.qty;
            sets->perSet = c.perSet;
            auto w = open();
            touchItem(*w, 3);
            ASSERT_EQ(w->model.lines().size(), 1u);
            EXPECT_EQ(w->model.lines()[0].Setm, 1);
            if (change) {
                TfrmMenu *f = w->frames().first();
                f->ClickedBtn = change > 0 ? QStringLiteral("+") : QStringLiteral("-");
                w->SelMenuProc(f);
            }
            const int units = c.qty + change;
            EXPECT_EQ(w->model.menuQty(1, 3), units);
            fingerTouch(w->IMG_PREORDER);
            ASSERT_EQ(w->result(), int(QDialog::Accepted));
            const int rowsSum = tdb.scalar(QStringLiteral("SELECT SUM(AMOUNT) FROM HTABLE")).toInt();
            int perSetExtra = 0;
            // An option seq splits into catalogue indices: 3001 reads SetMenuAmount[3][1], times
            // its per-set quantity. For the toppings set after "+", units is 3, and the expected
            // sum is 3 times (10000 plus those extras).
            for (auto [seq, q] : c.perSet)
                perSetExtra += catalogue().SetMenuAmount[seq / 1000][seq % 1000] * q;
            EXPECT_EQ(rowsSum, units * (10000 + perSetExtra));
            EXPECT_EQ(tdb.scalar(QStringLiteral("SELECT AMOUNT FROM HTABLE_SUB")).toInt(), rowsSum);
        }
    }
}

TEST_F(PreorderScreenTest, RefusedAndCancelledChoicesLeaveTheCartAsItWas)
{
    kioskSettings().useSetMenuType = 2;
    sets->perSet = {{1001, 1}};
    auto w = open();
    sets->cancel = true;
    touchItem(*w, 3);
    EXPECT_TRUE(w->model.lines().empty());
    EXPECT_EQ(w->model.menuQty(1, 3), 0);
    EXPECT_EQ(rec.PAY_AMT, 0);
    sets->cancel = false;
    for (int n = 0; n < 10; ++n)
        touchItem(*w, 3);
    EXPECT_EQ(w->model.lines().size(), 10u);
    for (size_t n = 0; n < w->model.lines().size(); ++n)
        EXPECT_EQ(w->model.lines()[n].Setm, int(n) + 1); // each choice on a set line of its own
    const int opened = sets->opened;
    const int total = rec.PAY_AMT;
    touchItem(*w, 3); // no free set line: refused before the dialog
    EXPECT_EQ(sets->opened, opened);
    EXPECT_EQ(w->model.lines().size(), 10u);
    EXPECT_EQ(rec.PAY_AMT, total);
}

// Only 1 to 99 is taken. 0, 100, an empty entry or a rejected dialog leave iSelTableNo at 0 and
// add no line, and the message joins texts 18 and 19 around the table's display name.
TEST_F(PreorderScreenTest, TableNumberIsTakenOnlyFromOneTo99)
{
    kioskSettings().useTableNoSel = true;
    kioskSettings().TableDspName = QStringLiteral("좌석NO");
    struct Case
    {
        const char *text;
        int answer;
        int taken;
    };
    const Case cases[] = {{"5", QDialog::Accepted, 5},   {"99", QDialog::Accepted, 99}, {"0", QDialog::Accepted, 0},
                          {"100", QDialog::Accepted, 0}, {"", QDialog::Accepted, 0},    {"7", QDialog::Rejected, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        tableText = QString::fromUtf8(c.text);
        tableAnswer = c.answer;
        auto w = open();
        touchItem(*w, 1);
        // The table is asked for on the first item touch, and that touch is added only when a
        // number is taken.
        EXPECT_EQ(w->iSelTableNo, c.taken);
        EXPECT_EQ(w->model.lines().size(), c.taken ? 1u : 0u);
        if (!c.taken)
            EXPECT_EQ(w->lMSG->text(), lang().sMSG_ARRAY[18] + QStringLiteral("좌석NO") + lang().sMSG_ARRAY[19]);
        else
            EXPECT_TRUE(customerSees(w->lTable));
    }
}

// Items 26 and 27 with MenuExtend fill a second page of group 1. On the first page only the right
// arrow shows; after paging, tile 26 replaces tile 1 and only the left arrow shows.
TEST_F(PreorderScreenTest, PagesAndGroupTilesAsStaffSeeThem)
{
    for (int n = 26; n <= 27; ++n) {
        catalogue().menuName[1][n] = QStringLiteral("뒷장%1").arg(n);
        catalogue().menuAmount[1][n] = 1000;
    }
    catalogue().MenuExtend[1] = true;
    auto w = open();
    ManagerFixture::saveScreen(w.get(), QStringLiteral("preorder_items"));
    EXPECT_TRUE(customerCanTouch(w->imRIGHT));
    EXPECT_FALSE(w->imLEFT->isVisible());
    EXPECT_TRUE(customerCanTouch(w->IMG_PREORDER));
    EXPECT_TRUE(customerCanTouch(w->Image7));
    EXPECT_TRUE(customerCanTouch(w->Image10));
    EXPECT_TRUE(customerCanTouch(tile(*w, "F_MENU", 1)));
    fingerTouch(w->imRIGHT);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(tile(*w, "F_MENU", 26));
    EXPECT_FALSE(tile(*w, "F_MENU", 1));
    EXPECT_TRUE(customerCanTouch(w->imLEFT));
    EXPECT_FALSE(w->imRIGHT->isVisible());

    // With this display option and debug on, a second window opens at x 1920 on group tiles with
    // message 3; touching group 2 shows its items with message 1 and selects group 2.
    kioskSettings().ORDER_DISPLAY_OPTION = 1;
    settings().bDebug = QStringLiteral("1");
    auto g = open();
    EXPECT_EQ(g->x(), 1920);
    EXPECT_EQ(w->x(), 0);
    EXPECT_EQ(g->lMSG->text(), lang().sMSG_ARRAY[3]);
    QWidget *group2 = tile(*g, "G_NAME", 2);
    ASSERT_TRUE(group2);
    EXPECT_TRUE(customerCanTouch(group2));
    ManagerFixture::saveScreen(g.get(), QStringLiteral("preorder_groups"));
    fingerTouch(group2);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(g->lMSG->text(), lang().sMSG_ARRAY[1]);
    EXPECT_TRUE(tile(*g, "F_MENU", 1)); // 소주 of group 2
    EXPECT_EQ(orderingState().iSelMenuGroup, 2);
}

// Because item 2 is an option kind, each of its touches makes a new line. After eight lines the
// newest is in the scroll view and the first is not, until touching item 1 again brings the first
// line back into view.
TEST_F(PreorderScreenTest, TheLineJustChangedComesIntoTheCartBoxView)
{
    catalogue().menuVat[1][2] = QStringLiteral("옵션"); // a line of its own per touch
    auto w = open();
    touchItem(*w, 1);
    for (int n = 0; n < 7; ++n)
        touchItem(*w, 2);
    // A frame is in view when its top, mapped into the scroll viewport, lies between 0 and the
    // viewport height minus the frame's own height.
    const auto inView = [&](TfrmMenu *f) {
        const int top = f->mapTo(w->SB->viewport(), QPoint(0, 0)).y();
        return top >= 0 && top + f->height() <= w->SB->viewport()->height();
    };
    const QList<TfrmMenu *> frames = w->frames();
    ASSERT_EQ(frames.size(), 8);
    EXPECT_TRUE(inView(frames.last()));
    EXPECT_FALSE(inView(frames.first()));
    touchItem(*w, 1); // one more on the first line
    EXPECT_TRUE(inView(frames.first()));
}

} // namespace

// Staff save a pre-order while the store server is stopped: no box, the line says the pause in
// the language on view, read whole, and the cart stays; the server back, the same touch stores it.
TEST_F(PreorderScreenTest, SavedWhileTheServerIsStoppedItSaysThePauseWithNoBoxAndKeepsTheCart)
{
    // Skipped rather than failed when the private server cannot start.
    FirebirdServer fb;
    if (!fb.start())
        GTEST_SKIP() << "private Firebird server not available: " << fb.error().toStdString();
    // Closes the fixture's own connection so the store file is reached only through the server.
    TestDatabase::closeConnection(tdb.connectionName());
    TDM dm;
    QString error;
    ASSERT_TRUE(openStoreOnServer(dm, fb, tdb.path(), kFarLimitMs, &error)) << error.toStdString();
    // Switched before open() so the window saves through the data module's server connection.
    services.dbConnection = QString::fromLatin1(TDM::kConnectionName);
    QStringList boxes;
    setMessageListener([&](const QString &text) { boxes << text; });
    // Removes the listener on every way out of the test, including a failed assertion.
    const auto noListener = qScopeGuard([] { setMessageListener({}); });
    auto w = open();
    // The item is added while the server is up, so the cart has a line when the save meets the
    // stopped server.
    touchItem(*w, 1);
    fb.stop();
    for (const auto &[language, words] : {std::pair{0, "주문 시스템 점검 중입니다. 잠시만 기다려 주세요."},
                                          std::pair{1, "Ordering is paused for a moment. Please wait."}}) {
        // Each language must show its own pause text on the message line, with no box and no
        // kitchen call.
        testCustomer().choose(language);
        ASSERT_TRUE(fingerTouch(w->IMG_PREORDER));
        EXPECT_EQ(w->lMSG->text().toStdString(), words);
        EXPECT_TRUE(customerReads(w->lMSG));
        EXPECT_EQ(w->model.lines().size(), 1u); // the cart stays
        EXPECT_EQ(kitchenCalls, 0);
    }
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('|').toStdString();

    ASSERT_TRUE(fb.start()) << fb.error().toStdString();
    // Reconnects by hand before checking that the store answers again; the next touch then stores
    // one row and calls the kitchen once.
    dm.tDBTimer(); // the data module's reconnection
    ASSERT_TRUE(dm.storeAnswers());
    ASSERT_TRUE(fingerTouch(w->IMG_PREORDER));
    EXPECT_EQ(kitchenCalls, 1);
    EXPECT_EQ(TestDatabase::rowsIn(dm.DB, QStringLiteral("SELECT COUNT(*) FROM HTABLE")), QStringList{"1"});
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('|').toStdString();
    w.reset();
}
