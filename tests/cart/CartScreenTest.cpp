/*
 * Drives the main ordering window through a CartController and a recording device stub. Each test
 * touches menu tiles by tag, clicks the quantity strip of cart line frames at fixed x positions,
 * and checks the labels, the global ORDER_REC_AMT, the voice numbers and the day's log. Dialogs
 * are answered by replacing the controller's runSelTable and runTakeout, or a frame's askTakeout,
 * with stubs. One test connects the real cash link and receipt printer port to a local peer and a
 * pseudo-terminal. The last two tests drive the table and number dialogs on their own.
 */
#include "FramePeer.h"
#include "Pty.h"
#include "support/TempDir.h"
#include "core/BusinessDay.h"
#include "core/Clock.h"
#include "core/KioskSettings.h"
#include "core/Language.h"
#include "core/OrderRecord.h"
#include "core/Settings.h"
#include "core/catalogue/Catalogue.h"
#include "core/devices/CashLink.h"
#include "core/devices/SerialDevices.h"
#include "ordering/OrderingState.h"
#include "ordering/ScreenWidgets.h"
#include "ordering/TfmMain.h"
#include "ordering/cart/CartController.h"
#include "ordering/cart/KioskDeviceLinks.h"
#include "ordering/cart/TfmNumbering.h"
#include "ordering/cart/TfmSelTable.h"
#include "ordering/cart/TfmTAKEOUT_01.h"
#include "ordering/cart/TfrmMenu.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Records voice numbers and counts timeout resets in place of real devices.
struct RecordingDevices : IKioskDevices
{
    QList<int> voices;
    int resets = 0;
    void PlayVoice(int n) override { voices << n; }
    void TimeOutReset() override { ++resets; }
};

class CartScreenTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Settings, ordering state, the catalogue and the order record are global, so all of them
        // are reset here and again in TearDown. The clock is fixed so the business-day checks see
        // a set time.
        resetSettings();
        resetOrderingState();
        catalogue().resetAll();
        ORDER_REC_AMT.clear();
        businessDay().OpenStatus = "1";
        Clock::setTestNow(QDateTime(QDate(2024, 5, 1), QTime(12, 0)));
        // The message file is written before LoadLanguage reads it, and the refusal tests compare
        // lMSG against these texts.
        folder.write("KOREAN.ini", "[MSG_FOOD]\nMSG1=메뉴를 선택해주세요\nMSG4=결제해주세요\nMSG6=개점전입니다\n"
                                   "MSG17=품절입니다\nMSG18=먼저 \nMSG19=번호를 입력하세요\nMSG20=품절\nMSG21=원\n"
                                   "[MSG_COMMON]\nMSG6=번호를 확인하세요\nMSG119=개 중 포장\nMSG145=포장비\n");
        LoadLanguage(0, 0);
        TCatalogue &c = catalogue();
        c.iMenuGroup = 1;
        c.MenuGroup[1] = "식사";
        c.MenuGroupIdx[1] = 1;
        const char *names[] = {"김밥", "라면", "추가", "생수", "품절면"};
        const double prices[] = {3500, 5500, 1000, 2000, 6000};
        for (int i = 1; i <= 5; ++i) {
            c.menuName[1][i] = QString::fromUtf8(names[i - 1]);
            c.en_menuName[1][i] = QStringLiteral("Item %1").arg(i);
            c.menuAmount[1][i] = prices[i - 1];
            c.menuVat[1][i] = "과세";
        }
        // Item 3 is an option kind (a line per touch), item 4 is tax-free, and item 5 is closed
        // (sold out).
        c.menuVat[1][3] = "옵션";
        c.menuVat[1][4] = "면세";
        c.menuClose[1][5] = "1";
        services.devices = devices;
        services.cart = cart;
    }
    void TearDown() override
    {
        // The window is deleted before the globals are reset. The event pass then runs any
        // deletions it posted.
        delete w;
        QApplication::processEvents();
        resetSettings();
        resetOrderingState();
        catalogue().resetAll();
        ORDER_REC_AMT.clear();
        businessDay().clear();
    }
    // Two event passes let the work posted by show run. Timer2 is then stopped so it cannot fire
    // between the test's steps.
    void open()
    {
        w = new TfmMain(services);
        w->show();
        QApplication::processEvents();
        QApplication::processEvents();
        w->Timer2.stop();
    }
    QWidget *tile(int i)
    {
        for (QWidget *x : controlsWithHint(w, "F_NAME"))
            if (tagOf(x) == i)
                return x;
        return nullptr;
    }
    void touch(int i)
    {
        QWidget *t = tile(i);
        ASSERT_NE(t, nullptr) << i;
        QTest::mouseClick(t, Qt::LeftButton);
    }
    // Returns "none" when the item has no badge, so a test can tell an item dropped from the cart
    // apart from a count.
    QString badge(int i)
    {
        for (QWidget *x : controlsWithHint(w, "F_QTY"))
            if (tagOf(x) == i)
                return static_cast<QLabel *>(x)->text();
        return "none";
    }
    // On the strip, x 20 is '-', 100 is '+', 130 does nothing and 170 asks for the take-out count.
    void step(TfrmMenu *f, int x) { QTest::mouseClick(f->imQTY, Qt::LeftButton, {}, QPoint(x, 30)); }

    TestProgramFolder folder;
    std::shared_ptr<RecordingDevices> devices = std::make_shared<RecordingDevices>();
    std::shared_ptr<CartController> cart = std::make_shared<CartController>();
    MainServices services;
    TfmMain *w = nullptr;
};

TEST_F(CartScreenTest, TouchesAndLineButtonsKeepScreenAndTotalsInStep)
{
    open();
    touch(1);
    touch(1);
    touch(3);
    touch(3);
    touch(4);
    // Two 김밥 merge and two option touches make two lines, giving 4 frames. The total is 2 x 3,500
    // + 2 x 1,000 + 2,000 = 11,000. VAT is 9,000 / 11 = 818 on the taxed part, and the 2,000
    // tax-free goes to NONET.
    ASSERT_EQ(cart->frames().size(), 4);
    TfrmMenu *kimbap = cart->frames().at(0);
    EXPECT_EQ(kimbap->objectName(), "A0");
    EXPECT_EQ(kimbap->lQTY->text(), "2");
    EXPECT_EQ(kimbap->lAMOUNT->text(), "7,000");
    EXPECT_EQ(kimbap->y(), 0);
    // Frames stack 68 pixels apart.
    EXPECT_EQ(cart->frames().at(1)->y(), 68);
    EXPECT_EQ(badge(1), "2");
    EXPECT_EQ(badge(3), "2"); // two option lines of one
    EXPECT_EQ(w->lQTY->text(), "5");
    EXPECT_EQ(w->lTOTAL->text(), "11,000");
    EXPECT_EQ(ORDER_REC_AMT.PAY_AMT, 11000);
    EXPECT_EQ(ORDER_REC_AMT.NONET, 2000);
    EXPECT_EQ(ORDER_REC_AMT.VAT, 818);
    EXPECT_EQ(w->lMSG->text(), "결제해주세요");
    EXPECT_EQ(std::count(devices->voices.begin(), devices->voices.end(), 234), 5);
    EXPECT_GE(devices->resets, 5);

    step(kimbap, 100); // plus
    EXPECT_EQ(kimbap->lQTY->text(), "3");
    EXPECT_EQ(kimbap->lAMOUNT->text(), "10,500");
    EXPECT_EQ(badge(1), "3");
    step(kimbap, 130); // between plus and take-out: nothing
    step(kimbap, 20);  // minus
    EXPECT_EQ(catalogue().menuQty[1][1], 2);
    EXPECT_EQ(w->lTOTAL->text(), "11,000");
    EXPECT_TRUE(kimbap->isEnabled());

    // "-" on an option line of one removes it; the other line of the item stays
    TfrmMenu *option = cart->frames().at(1);
    // Removing this option line leaves 3 frames. The clear button on the other option line then
    // drops the item's badge, and 생수 moves up to 68. That leaves 7,000 + 2,000 = 9,000.
    step(option, 20);
    EXPECT_EQ(cart->frames().size(), 3);
    EXPECT_FALSE(option->isVisible());
    EXPECT_EQ(badge(3), "1");
    QTest::mouseClick(cart->frames().at(1)->imClear, Qt::LeftButton);
    EXPECT_EQ(badge(3), "none");
    EXPECT_EQ(cart->frames().at(1)->lMenuName->text(), "생수");
    EXPECT_EQ(cart->frames().at(1)->y(), 68); // the lines close up
    EXPECT_EQ(ORDER_REC_AMT.PAY_AMT, 9000);

    touch(2);
    // Frame names keep counting after removals. Only FormClear, once the deferred deletes run,
    // starts them again at A0.
    EXPECT_EQ(cart->frames().last()->objectName(), "A4"); // four lines were made before
    w->FormClear();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(cart->model.lines().empty());
    EXPECT_TRUE(w->cartArea()->findChildren<TfrmMenu *>().isEmpty());
    EXPECT_EQ(ORDER_REC_AMT.PAY_AMT, 0);
    touch(2);
    EXPECT_EQ(cart->frames().at(0)->objectName(), "A0");
}

TEST_F(CartScreenTest, RefusedTouchesChangeNothing)
{
    kioskSettings().useTableNoSel = true;
    kioskSettings().TableDspName = "좌석";
    int tablePrompts = 0;
    QString typed;
    // Returns 0 while nothing is typed, which makes the table prompt a refusal.
    cart->runSelTable = [&](TfmSelTable &d) {
        ++tablePrompts;
        d.edID->setText(typed);
        return typed.isEmpty() ? 0 : 1;
    };
    open();
    struct Case { const char *name; std::function<void()> setup; int item; QString msg; };
    const Case cases[] = {
        {"day closed", [] { businessDay().OpenStatus = "0"; }, 1, "개점전입니다"},
        {"sold out", [] {}, 5, "품절입니다"},
        {"out of day stock", [] { kioskSettings().useJaegoClose = true; catalogue().menuCloseQTY[1][1] = 0; }, 1, "품절입니다"},
        {"no table number", [] {}, 1, "먼저좌석번호를 입력하세요"},
    };
    // Each case must leave the cart empty, blink the message, and play only voice 234.
    for (const Case &k : cases) {
        businessDay().OpenStatus = "1";
        kioskSettings().useJaegoClose = false;
        k.setup();
        devices->voices.clear();
        touch(k.item);
        EXPECT_EQ(w->lMSG->text(), k.msg) << k.name;
        EXPECT_TRUE(w->Timer1.isActive()) << k.name; // blinking
        EXPECT_EQ(devices->voices, QList<int>{234}) << k.name;
        EXPECT_TRUE(cart->model.lines().empty()) << k.name;
        EXPECT_EQ(ORDER_REC_AMT.PAY_AMT, 0) << k.name;
    }
    // Only the last case reaches the table prompt, so the day, sold-out and day-stock checks run
    // before it.
    EXPECT_EQ(tablePrompts, 1);

    // the table prompt takes 1..99 only, then the touch goes on
    for (const char *bad : {"0", "100"}) {
        typed = bad;
        touch(1);
        EXPECT_EQ(w->iSelTableNo, 0) << bad;
    }
    typed = "12";
    touch(1);
    EXPECT_EQ(w->iSelTableNo, 12);
    EXPECT_EQ(w->lTable->text(), "12");
    EXPECT_EQ(cart->model.lines().size(), 1u);

    // one payment group per order
    catalogue().menuSplit[1][1] = "A";
    catalogue().menuSplit[1][2] = "B";
    // Item 2 belongs to group B while the order is in group A, so it is refused and logged.
    ORDER_REC_AMT.CurrSplit = "A";
    touch(2);
    EXPECT_EQ(cart->model.lines().size(), 1u);
    EXPECT_TRUE(folder.todaysLog().contains(CartController::kSplitText));
}

TEST_F(CartScreenTest, ItemLimitHoldsOnScreenAndInTheTotal)
{
    open();
    touch(1);
    // The model is filled straight to 99, then the frame's '+' makes 100 x 3,500 = 350,000.
    ASSERT_TRUE(cart->model.addItem(1, 1, 98).ok());
    TfrmMenu *f = cart->frames().at(0);
    step(f, 100);
    EXPECT_EQ(f->lQTY->text(), "100");
    EXPECT_EQ(w->lTOTAL->text(), "350,000");
    step(f, 100); // refused: the frame goes back to what the cart holds
    EXPECT_EQ(f->lQTY->text(), "100");
    EXPECT_EQ(f->lAMOUNT->text(), "350,000");
    touch(1);
    EXPECT_EQ(catalogue().menuQty[1][1], 100);
    EXPECT_EQ(ORDER_REC_AMT.PAY_AMT, 350000);
    // The refused '+' and the refused touch each log the limit once.
    EXPECT_EQ(folder.todaysLog().count(CartController::kItemLimitText), 2);
}

TEST_F(CartScreenTest, TakeoutChoicePackingFeeAndLineTakeoutCount)
{
    kioskSettings().TAKEOUT_OPTION = 4;
    kioskSettings().SET_TAKEOUT_AMOUNT = 500;
    open();
    int answer = 6;
    // Answer 6 clicks Image3 and is taken as take-out. Any other answer except 1 clicks Image4,
    // and GettakeoutStr then returns false with TAKEOUT empty.
    cart->runTakeout = [&](TfmTAKEOUT_01 &d) {
        d.show();
        EXPECT_TRUE(d.Label1->isVisible());
        EXPECT_FALSE(d.Shape1->isVisible());
        QTest::mouseClick(answer == 6 ? d.Image3 : answer == 1 ? d.Image2 : d.Image4, Qt::LeftButton);
        return d.result();
    };
    EXPECT_TRUE(cart->GettakeoutStr());
    EXPECT_EQ(ORDER_REC_AMT.TAKEOUT, "포장");
    touch(2);
    touch(2);
    // Option 4 charges 500 per item, so two 라면 give 11,000 + 1,000 = 12,000. A third 라면 after
    // choosing eat-in adds 5,500 with no fee.
    EXPECT_EQ(w->lFee->text(), "포장비 : 1000");
    EXPECT_EQ(ORDER_REC_AMT.PAY_AMT, 12000);
    answer = 2;
    EXPECT_FALSE(cart->GettakeoutStr());
    EXPECT_EQ(ORDER_REC_AMT.TAKEOUT, "");
    touch(2);
    EXPECT_EQ(w->lFee->text(), "");
    EXPECT_EQ(ORDER_REC_AMT.PAY_AMT, 16500);

    // take-out count of a line of 3: the keypad takes one digit up to 3
    TfrmMenu *f = cart->frames().at(0);
    QString key = "2";
    f->askTakeout = [&](TfrmMenu *fr) {
        TfmNumbering pad(fr);
        // The keypad limit is the line's quantity of 3, so "5" is ignored.
        pad.setLimit(fr->lQTY->property("Tag").toInt());
        pad.SpeedButton12Click("5"); // above the line: ignored
        EXPECT_EQ(pad.Edit1->text(), "");
        pad.SpeedButton12Click(key);
        return pad.result() == 1 ? pad.sNumber : QString();
    };
    step(f, 170);
    EXPECT_EQ(cart->model.lines().front().takeout, 2);
    EXPECT_EQ(f->lTakeout->text(), "2");
    // Two '-' take the line from 3 to 1, and the take-out count of 2 drops to 1.
    step(f, 20);
    step(f, 20);
    EXPECT_EQ(cart->model.lines().front().takeout, 1);
    EXPECT_EQ(f->lTakeout->text(), "1");
}

TEST_F(CartScreenTest, ListModeTakesScannedCodes)
{
    kioskSettings().KIOSK_Sale_TYPE = 1;
    TCatalogue &c = catalogue();
    c.StockInfo[1].StockCode = "8801234";
    c.StockInfo[1].StockName = "우유";
    c.StockInfo[1].Amount = 1500;
    c.StockInfo[2].StockCode = "8805678";
    c.StockInfo[2].StockName = "빵";
    c.StockInfo[2].Amount = 2500;
    c.StockInfo[2].StockName2 = "BREAD";
    open();
    // Keys build a code that Return or Enter looks up. The scanner's line feed and a bare Return
    // add nothing, and "bread" finds StockName2. The second 8801234 merges into a line of 2
    // (3,000), so the total is 3,000 + 2,500 = 5,500 over 3 units.
    QTest::keyClicks(w, "8801234");
    QTest::keyClick(w, Qt::Key_Return);
    QKeyEvent lineFeed(QEvent::KeyPress, 0, Qt::NoModifier, "\n"); // a scanner's line feed after the carriage return
    QApplication::sendEvent(w, &lineFeed);
    QTest::keyClicks(w, "bread");
    QTest::keyClick(w, Qt::Key_Return);
    QTest::keyClick(w, Qt::Key_Return); // a bare Return adds nothing
    QTest::keyClicks(w, "8801234");
    QTest::keyClick(w, Qt::Key_Enter);
    ASSERT_EQ(cart->frames().size(), 2);
    EXPECT_EQ(cart->frames().at(0)->lMenuName->text(), "빵"); // newest first
    // List mode lines are 136 pixels high.
    EXPECT_EQ(cart->frames().at(0)->height(), 136);
    EXPECT_EQ(cart->frames().at(1)->lQTY->text(), "2");
    EXPECT_EQ(cart->frames().at(1)->lAMOUNT->text(), "3,000");
    EXPECT_EQ(ORDER_REC_AMT.PAY_AMT, 5500);
    EXPECT_EQ(w->lQTY->text(), "3");

    // An unknown code plays voice 235, logs the miss, changes no total, and empties the typed
    // code.
    QTest::keyClicks(w, "#%garbage");
    QTest::keyClick(w, Qt::Key_Return);
    EXPECT_EQ(devices->voices.last(), 235);
    EXPECT_TRUE(folder.todaysLog().contains(CartController::kNotFoundText));
    EXPECT_EQ(ORDER_REC_AMT.PAY_AMT, 5500);
    EXPECT_TRUE(w->FormKeyCode.isEmpty());

    QTest::mouseClick(cart->frames().at(1)->imClear, Qt::LeftButton);
    EXPECT_EQ(c.StockInfoQty[1], 0);
    EXPECT_EQ(ORDER_REC_AMT.PAY_AMT, 2500);
}

TEST_F(CartScreenTest, OrderClearResetsCashMachineAndAsksReceiptPrinter)
{
    // The reconnect delay is long so the link does not reconnect by itself after the abort below.
    FramePeer server;
    ASSERT_TRUE(server.listen());
    CashLinkConfig config;
    config.port = server.port();
    config.reconnectMs = 60000;
    CashLinkState = {};
    CashLink link(config);
    link.start();
    ASSERT_TRUE(link.waitConnected(3000));
    Pty printer;
    ASSERT_TRUE(printer.ok());
    SerialDevices serial([] { return SerialRuntimeConfig{}; });
    serial.billComm.setPortName(printer.slavePath());
    ASSERT_TRUE(serial.billComm.open(QIODevice::ReadWrite));
    services.devices = std::make_shared<KioskDeviceLinks>(&link, &serial);
    open(); // the first show clears the order
    ASSERT_TRUE(FramePeer::waitUntil([&] { return server.received().contains("\r\n"); }, 2000));
    // Each clear sends this 15-byte frame to the cash machine and 3 bytes to the printer. The
    // touch and the second clear bring the total to 30 bytes.
    EXPECT_EQ(server.received(), QByteArray("$01,4,1,1,1,1\r\n"));
    EXPECT_EQ(printer.read(3), QByteArray("\x10\x04\x02", 3));

    touch(1);
    w->FormClear();
    ASSERT_TRUE(FramePeer::waitUntil([&] { return server.received().size() == 30; }, 2000));
    EXPECT_EQ(printer.read(3), QByteArray("\x10\x04\x02", 3));
    EXPECT_TRUE(cart->model.lines().empty());
    EXPECT_EQ(w->lTOTAL->text(), "0");

    // with the link down the clear says so and sends nothing
    link.CS.abort();
    // With the status false, the clear only logs that it is not connected.
    CashLinkState.CASH_MACHINE_STATUS = false;
    w->FormClear();
    EXPECT_TRUE(folder.todaysLog().contains("CashReset:미연결"));
}

TEST(TableDialog, KeysTypeIntoTheEntryAndOkChecksTheRange)
{
    TestProgramFolder folder;
    TfmSelTable d;
    d.show();
    QApplication::processEvents();
    // The entry takes at most three digits. "<" deletes one digit and CLEAR empties the entry.
    for (int n : {1, 2, 3, 4})
        d.BitBtn3Click(d.digit(n));
    EXPECT_EQ(d.edID->text(), "123"); // a fourth digit is not taken
    d.BitBtn3Click(d.keyWithHint("<"));
    EXPECT_EQ(d.edID->text(), "12");
    d.BitBtn3Click(d.keyWithHint("CLEAR"));
    EXPECT_EQ(d.edID->text(), "");
    // OK keeps the dialog open for an empty entry, 0 or 100, and closes with result 1 for 99.
    for (const char *bad : {"", "0", "100"}) {
        d.edID->setText(bad);
        d.BitBtn2Click();
        EXPECT_TRUE(d.isVisible()) << bad;
    }
    d.BitBtn3Click(d.keyWithHint("CLEAR"));
    d.BitBtn3Click(d.digit(9));
    d.BitBtn3Click(d.digit(9));
    d.BitBtn2Click();
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), 1);
}

TEST(NumberKeypad, BackOnEmptyCancelsEnterTakesTheEntry)
{
    TfmNumbering pad;
    pad.show();
    // BACK on an empty entry closes with result 2. ENTER closes with 1 and leaves the digits in
    // sNumber.
    pad.SpeedButton12Click("BACK");
    EXPECT_EQ(pad.result(), 2);
    TfmNumbering free;
    free.show();
    free.SpeedButton12Click("1");
    free.SpeedButton12Click("2");
    EXPECT_TRUE(free.isVisible());
    free.SpeedButton12Click("ENTER");
    EXPECT_EQ(free.result(), 1);
    EXPECT_EQ(free.sNumber, "12");
}

} // namespace
