#include "FramePeer.h"
#include "support/TestCustomer.h"
#include "support/Finger.h"
#include "support/Pty.h"
#include "support/WaitUntil.h"
#include "support/TempDir.h"
#include "core/store/BusinessDay.h"
#include "core/runtime/Clock.h"
#include "core/settings/KioskSettings.h"
#include "core/settings/Language.h"
#include "core/store/OrderRecord.h"
#include "core/settings/Settings.h"
#include "core/text/Message.h"
#include "core/catalogue/Catalogue.h"
#include "CashServerLink.h"
#include "core/devices/CashLink.h"
#include "core/devices/SerialDevices.h"
#include "ordering/OrderingState.h"
#include "core/widgets/ScreenWidgets.h"
#include "ordering/TfmMain.h"
#include "ordering/cart/CartController.h"
#include "app/Startup.h"
#include "app/StartupServices.h"
#include "core/store/DataModule.h"
#include "core/devices/InactivityWatchdog.h"
#include "ordering/MainWatchdogScreens.h"
#include "ordering/cart/TfmNumbering.h"
#include "ordering/cart/TfmSelTable.h"
#include "ordering/cart/TfmTAKEOUT_01.h"
#include "ordering/cart/TfrmMenu.h"
#include "support/Visibility.h"
#include "support/WordsSeen.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

struct RecordingDevices : NullKioskDevices
{
    QList<int> voices;
    int resets = 0;
    idle::ReceiptPrinterState printer;
    void PlayVoice(int n) override { voices << n; }
    void TimeOutReset() override { ++resets; }
    idle::ReceiptPrinterState receiptPrinter() const override { return printer; }
};

class CartScreenTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        resetSettings();
        resetOrderingState();
        catalogue().resetAll();
        businessDay().OpenStatus = "1";
        Clock::setTestNow(QDateTime(QDate(2024, 5, 1), QTime(12, 0)));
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
        c.menuVat[1][3] = "옵션";
        c.menuVat[1][4] = "면세";
        c.menuClose[1][5] = "1";
        // 5x5: items 4 and 5 lie in the fifth column of a 3x3 page, outside the screen
        kioskSettings().MenuArray = 2;
        services.order = &order;
        services.devices = devices;
        services.cart = cart;
        // a box on the customer's path would wait for a touch: every one is noted
        setMessageListener([this](const QString &text) { boxes << text; });
    }
    void TearDown() override
    {
        setMessageListener({});
        delete w;
        QApplication::processEvents();
        resetSettings();
        resetOrderingState();
        catalogue().resetAll();
        businessDay().clear();
    }
    void open()
    {
        w = new TfmMain(services);
        w->Timer2.setInterval(kFarLimitMs); // the idle entry comes only when a test calls it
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
        ASSERT_TRUE(customerCanTouch(t));
        fingerTouch(t);
    }
    QString badge(int i)
    {
        for (QWidget *x : controlsWithHint(w, "F_QTY"))
            if (tagOf(x) == i)
                return static_cast<QLabel *>(x)->text();
        return "none";
    }
    // A touch on the stepper picture where a finger would reach it: the take-out part is
    // touched above the count that sits in it.
    void step(TfrmMenu *f, int x)
    {
        const QPoint at(x, x >= 140 ? 12 : 30);
        EXPECT_TRUE(customerCanTouchAt(f->imQTY, at)) << "x " << x;
        fingerTouchAt(f->imQTY, at);
    }
    void remove(TfrmMenu *f)
    {
        ASSERT_TRUE(customerCanTouch(f->imClear));
        fingerTouch(f->imClear);
    }

    TestProgramFolder folder;
    QStringList boxes; // the texts of the message boxes shown
    std::shared_ptr<RecordingDevices> devices = std::make_shared<RecordingDevices>();
    OrderInProgress order;
    std::shared_ptr<CartController> cart = std::make_shared<CartController>(order);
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
    ASSERT_EQ(cart->frames().size(), 4);
    TfrmMenu *kimbap = cart->frames().at(0);
    EXPECT_EQ(kimbap->objectName(), "A0");
    EXPECT_EQ(kimbap->lQTY->text(), "2");
    EXPECT_EQ(kimbap->lAMOUNT->text(), "7,000");
    EXPECT_EQ(kimbap->y(), 0);
    EXPECT_EQ(cart->frames().at(1)->y(), 68);
    EXPECT_EQ(badge(1), "2");
    EXPECT_EQ(badge(3), "2"); // two option lines of one
    EXPECT_EQ(w->lQTY->text(), "5");
    EXPECT_EQ(w->lTOTAL->text(), "11,000");
    EXPECT_EQ(order.record().PAY_AMT, 11000);
    EXPECT_EQ(order.record().NONET, 2000);
    EXPECT_EQ(order.record().VAT, 818);
    EXPECT_EQ(w->lMSG->text(), "결제해주세요");
    EXPECT_EQ(std::count(devices->voices.begin(), devices->voices.end(), 234), 5);
    EXPECT_GE(devices->resets, 5);

    step(kimbap, 100); // plus
    EXPECT_EQ(kimbap->lQTY->text(), "3");
    EXPECT_EQ(kimbap->lAMOUNT->text(), "10,500");
    EXPECT_EQ(badge(1), "3");
    step(kimbap, 130); // between plus and take-out: nothing
    step(kimbap, 20);  // minus
    EXPECT_EQ(cart->model.menuQty(1, 1), 2);
    EXPECT_EQ(w->lTOTAL->text(), "11,000");
    EXPECT_TRUE(kimbap->isEnabled());

    // "-" on an option line of one removes it; the other line of the item stays
    TfrmMenu *option = cart->frames().at(1);
    step(option, 20);
    EXPECT_EQ(cart->frames().size(), 3);
    EXPECT_FALSE(option->isVisible());
    EXPECT_EQ(badge(3), "1");
    remove(cart->frames().at(1));
    EXPECT_EQ(badge(3), "none");
    EXPECT_EQ(cart->frames().at(1)->lMenuName->text(), "생수");
    EXPECT_EQ(cart->frames().at(1)->y(), 68); // the lines close up
    EXPECT_EQ(order.record().PAY_AMT, 9000);

    touch(2);
    EXPECT_EQ(cart->frames().last()->objectName(), "A4"); // four lines were made before
    w->FormClear();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(cart->model.lines().empty());
    EXPECT_TRUE(w->cartArea()->findChildren<TfrmMenu *>().isEmpty());
    EXPECT_EQ(order.record().PAY_AMT, 0);
    touch(2);
    EXPECT_EQ(cart->frames().at(0)->objectName(), "A0");
}

// What a customer sees of the cart lines: white lines with dark text, name, count, amount,
// the stepper's halves and the whole remove button, the take-out count only where it is used
// (a cover hides it elsewhere), and the newest of many lines once scrolled to.
TEST_F(CartScreenTest, CartLinesAreSeenAsDrawn)
{
    struct Case
    {
        const char *name;
        int takeoutOption;
        int saleType;
        bool countSeen;
    };
    const Case cases[] = {{"take-out counts", 1, 0, true},
                          {"option 3", 3, 0, false},
                          {"option 4", 4, 0, false},
                          {"list mode", 1, 1, false}};
    catalogue().menuName[1][3] = QStringLiteral("아주 긴 이름의 특선 추가 옵션 메뉴 모둠");
    TCatalogue &c = catalogue();
    c.StockInfo[1].StockCode = "8801234";
    c.StockInfo[1].StockName = QStringLiteral("바나나 우유 큰 병 묶음 상품");
    c.StockInfo[1].Amount = 1500;
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        kioskSettings().TAKEOUT_OPTION = k.takeoutOption;
        kioskSettings().KIOSK_Sale_TYPE = k.saleType;
        kioskSettings().MenuArray = 2;
        open();
        const int lines = k.saleType == 1 ? 1 : 51; // as many lines as an order holds
        for (int n = 0; n < lines; ++n) {
            if (k.saleType == 1) {
                QTest::keyClicks(w, "8801234");
                QTest::keyClick(w, Qt::Key_Return);
            } else {
                touch(3); // one line per touch
            }
        }
        QApplication::processEvents();
        ASSERT_EQ(cart->frames().size(), lines);
        TfrmMenu *f = cart->frames().at(0);
        EXPECT_TRUE(customerSees(f->lMenuName));
        EXPECT_TRUE(customerSees(f->lQTY));
        EXPECT_TRUE(customerSees(f->lAMOUNT));
        EXPECT_TRUE(customerCanTouch(f->imClear));
        EXPECT_EQ(f->imClear->size(), QSize(50, 50));
        if (k.saleType == 0) {
            EXPECT_TRUE(customerCanTouchAt(f->imQTY, {20, 30})) << "minus";
            EXPECT_TRUE(customerCanTouchAt(f->imQTY, {100, 30})) << "plus";
        }
        EXPECT_EQ(bool(customerSees(f->lTakeout)), k.countSeen) << customerSees(f->lTakeout).message();
        // the line keeps its white background and dark text on the dark screen
        const QImage img = w->grab(QRect(f->mapTo(w, QPoint(0, 0)), f->size())).toImage();
        const QColor paper = img.pixelColor(1, 1);
        EXPECT_GT(paper.lightness(), 230) << paper.name().toStdString();
        EXPECT_LT(f->lMenuName->palette().color(f->lMenuName->foregroundRole()).lightness(), 80);
        if (k.saleType == 0) {
            // the newest line, once scrolled to with the arrow
            QScrollBar *bar = w->SB->verticalScrollBar();
            for (int n = 0; n < 20 && bar->value() < bar->maximum(); ++n) {
                ASSERT_TRUE(customerCanTouch(w->Image16));
                fingerTouch(w->Image16);
            }
            QApplication::processEvents();
            TfrmMenu *last = cart->frames().last();
            EXPECT_TRUE(customerSees(last->lMenuName));
            EXPECT_TRUE(customerCanTouch(last->imClear));
        }
        delete w;
        w = nullptr;
        QApplication::processEvents();
        resetOrderingState();
        cart->model.clear();
    }
}

// Day stock holds against "+" on a line as against a touch on the tile.
TEST_F(CartScreenTest, DayStockHoldsAgainstPlus)
{
    kioskSettings().useJaegoClose = true;
    catalogue().menuCloseQTY[1][2] = 3;
    open();
    touch(2);
    TfrmMenu *f = cart->frames().at(0);
    step(f, 100);
    step(f, 100);
    EXPECT_EQ(f->lQTY->text(), "3");
    step(f, 100); // a fourth of three
    EXPECT_EQ(cart->model.menuQty(1, 2), 3);
    EXPECT_EQ(f->lQTY->text(), "3");
    EXPECT_EQ(w->lMSG->text(), "품절입니다");
    EXPECT_EQ(order.record().PAY_AMT, 3 * 5500);
    touch(2);
    EXPECT_EQ(cart->model.menuQty(1, 2), 3);
}

TEST_F(CartScreenTest, RefusedTouchesChangeNothing)
{
    kioskSettings().useTableNoSel = true;
    kioskSettings().TableDspName = "좌석";
    int tablePrompts = 0;
    QString typed;
    cart->runSelTable = [&](TfmSelTable &d) {
        ++tablePrompts;
        d.edID->setText(typed);
        return typed.isEmpty() ? 0 : 1;
    };
    open();
    struct Case
    {
        const char *name;
        std::function<void()> setup;
        int item;
        QString msg;
    };
    // clang-format off
    const Case cases[] = {
        {"day closed", [] { businessDay().OpenStatus = "0"; }, 1, "개점전입니다"},
        {"sold out", [] {}, 5, "품절입니다"},
        {"out of day stock", [] { kioskSettings().useJaegoClose = true; catalogue().menuCloseQTY[1][1] = 0; }, 1, "품절입니다"},
        {"no table number", [] {}, 1, "먼저좌석번호를 입력하세요"},
    };
    // clang-format on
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
        EXPECT_EQ(order.record().PAY_AMT, 0) << k.name;
    }
    EXPECT_EQ(tablePrompts, 1);

    // the table prompt takes 1..99 only, then the touch goes on
    for (const char *bad : {"0", "100"}) {
        typed = bad;
        touch(1);
        EXPECT_EQ(w->order().tableNo(), 0) << bad;
    }
    typed = "12";
    touch(1);
    EXPECT_EQ(w->order().tableNo(), 12);
    EXPECT_EQ(w->lTable->text(), "12");
    EXPECT_EQ(cart->model.lines().size(), 1u);

    // one payment group per order
    catalogue().menuSplit[1][1] = "A";
    catalogue().menuSplit[1][2] = "B";
    order.record().CurrSplit = "A";
    touch(2);
    EXPECT_EQ(cart->model.lines().size(), 1u);
    // read on the message line, no box waiting for a touch
    EXPECT_EQ(w->lMSG->text(), CartController::kSplitText);
    EXPECT_TRUE(w->Timer1.isActive()); // blinking

    // an English-speaking customer reads the refusal in English
    order.language().choose(1);
    touch(2);
    EXPECT_EQ(cart->model.lines().size(), 1u);
    EXPECT_EQ(w->lMSG->text(), QStringLiteral("This item cannot be ordered together with the items already chosen."));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('|').toStdString();
}

// A seat number the keypad cannot take is said on the keypad's own blinking line in the language
// on view, read whole over the keys with no box waiting for a touch; the customer then types one
// and the item goes in under it.
TEST_F(CartScreenTest, ASeatNumberTheKeypadRefusesIsSaidOnItsLine)
{
    folder.write("ENGLISH.ini", "[MSG_FOOD]\nMSG19=number first.\n[MSG_COMMON]\nMSG6=Please enter a number.\n");
    kioskSettings().useTableNoSel = true;
    kioskSettings().TableDspName = "좌석";
    struct Case
    {
        int language;
        const char *typed;
        const char *words;
    };
    const Case cases[] = {
        {0, "", "번호를 확인하세요"},
        {0, "100", "번호를 확인하세요"},
        {1, "0", "Please enter a number."},
    };
    open();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        order.language().choose(c.language);
        LoadLanguage(c.language, 0);
        w->FormClear();
        bool refused = false, closed = false;
        cart->runSelTable = [&](TfmSelTable &d) {
            QTimer::singleShot(0, &d, [&] {
                for (const char *k = c.typed; *k; ++k)
                    fingerTouch(d.digit(*k - '0'));
                fingerTouch(d.BitBtn2);
                // the words are read on the blinking line, in front of the keys
                refused = waitUntil(
                    [&] { return d.Label4->text() == QString::fromUtf8(c.words) && customerReads(d.Label4); });
                EXPECT_TRUE(refused) << d.Label4->text().toStdString();
                EXPECT_EQ(QApplication::activeModalWidget(), &d);
                EXPECT_TRUE(d.isVisible());
                fingerTouch(d.keyWithHint("CLEAR"));
                fingerTouch(d.digit(7));
                fingerTouch(d.BitBtn2);
                closed = !d.isVisible();
                if (!closed)
                    d.reject(); // a keypad left open fails the test rather than holding it
            });
            return d.exec();
        };
        touch(1);
        EXPECT_TRUE(refused);
        EXPECT_TRUE(closed);
        EXPECT_EQ(order.tableNo(), 7);
        EXPECT_EQ(w->lTable->text(), "7");
        EXPECT_EQ(cart->model.lines().size(), 1u);
    }
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('|').toStdString();
    order.language().choose(0);
}

// The receipt printer's trouble at the idle entry is read on the message line in the language on
// view; the entry goes on with no box waiting for a touch.
TEST_F(CartScreenTest, ReceiptPrinterTroubleAtTheIdleEntryIsOnTheMessageLine)
{
    settings().useRecPrn = true;
    kioskSettings().useRecTrace = true;
    kioskSettings().TICKET_OPTION = 1;
    devices->printer.NO_PAPER = true;
    open();
    for (const auto &[language, words] : {std::pair{0, "영수증용지없음 관리자에 문의해주세요"},
                                          std::pair{1, "The receipt paper has run out. Please ask the staff."}}) {
        order.language().choose(language);
        w->Timer2Timer();
        EXPECT_EQ(w->lMSG->text(), QString::fromUtf8(words)) << language;
        EXPECT_TRUE(customerSees(w->lMSG, 0)) << language;
    }
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('|').toStdString();
    devices->printer.NO_PAPER = false; // paper put in: nothing is said
    w->SetMSG(QStringLiteral("-"), false);
    w->Timer2Timer();
    EXPECT_EQ(w->lMSG->text(), QStringLiteral("-"));
}

TEST_F(CartScreenTest, ItemLimitHoldsOnScreenAndInTheTotal)
{
    open();
    touch(1);
    ASSERT_TRUE(cart->model.addItem(1, 1, 98).ok());
    TfrmMenu *f = cart->frames().at(0);
    step(f, 100);
    EXPECT_EQ(f->lQTY->text(), "100");
    EXPECT_EQ(w->lTOTAL->text(), "350,000");
    step(f, 100); // refused: the frame goes back to what the cart holds
    EXPECT_EQ(f->lQTY->text(), "100");
    EXPECT_EQ(f->lAMOUNT->text(), "350,000");
    touch(1);
    EXPECT_EQ(cart->model.menuQty(1, 1), 100);
    EXPECT_EQ(order.record().PAY_AMT, 350000);
    EXPECT_EQ(folder.todaysLog().count(CartController::kItemLimitText), 2);
    EXPECT_EQ(w->lMSG->text(), CartController::kItemLimitText);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('|').toStdString();
}

TEST_F(CartScreenTest, TakeoutChoicePackingFeeAndLineTakeoutCount)
{
    kioskSettings().TAKEOUT_OPTION = 4;
    kioskSettings().SET_TAKEOUT_AMOUNT = 500;
    open();
    int answer = 6;
    cart->runTakeout = [&](TfmTAKEOUT_01 &d) {
        d.show();
        EXPECT_TRUE(d.Label1->isVisible());
        EXPECT_FALSE(d.Shape1->isVisible());
        fingerTouch(answer == 6 ? d.Image3 : answer == 1 ? d.Image2 : d.Image4);
        return d.result();
    };
    EXPECT_TRUE(cart->GettakeoutStr());
    EXPECT_EQ(order.record().TAKEOUT, "포장");
    touch(2);
    touch(2);
    EXPECT_EQ(w->lFee->text(), "포장비 : 1000");
    EXPECT_EQ(order.record().PAY_AMT, 12000);
    answer = 2;
    EXPECT_FALSE(cart->GettakeoutStr());
    EXPECT_EQ(order.record().TAKEOUT, "");
    touch(2);
    EXPECT_EQ(w->lFee->text(), "");
    EXPECT_EQ(order.record().PAY_AMT, 16500);

    // with take-out counts not used, the cover hides the line's count
    EXPECT_FALSE(customerSees(cart->frames().at(0)->lTakeout));
    // a next customer sees no fee of the last one
    answer = 6;
    EXPECT_TRUE(cart->GettakeoutStr());
    touch(2);
    EXPECT_FALSE(w->lFee->text().isEmpty());
    w->FormClear();
    EXPECT_EQ(w->lFee->text(), "");
    EXPECT_EQ(w->lFee->property("Tag").toInt(), 0);
}

TEST_F(CartScreenTest, LineTakeoutCountThroughTheKeypad)
{
    kioskSettings().TAKEOUT_OPTION = 1;
    open();
    touch(2);
    touch(2);
    touch(2);
    // take-out count of a line of 3: the keypad takes one digit up to 3
    TfrmMenu *f = cart->frames().at(0);
    EXPECT_TRUE(customerSees(f->lTakeout, 9));
    QString key = "2";
    f->askTakeout = [&](TfrmMenu *fr) {
        TfmNumbering pad(fr);
        pad.setLimit(fr->lQTY->property("Tag").toInt());
        pad.SpeedButton12Click("5"); // above the line: ignored
        EXPECT_EQ(pad.Edit1->text(), "");
        pad.SpeedButton12Click(key);
        return pad.result() == 1 ? pad.sNumber : QString();
    };
    devices->voices.clear();
    step(f, 170);
    EXPECT_EQ(devices->voices, QList<int>{234});
    EXPECT_EQ(cart->model.lines().front().takeout, 2);
    EXPECT_EQ(f->lTakeout->text(), "2");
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
    EXPECT_EQ(cart->frames().at(0)->height(), 136);
    EXPECT_EQ(cart->frames().at(1)->lQTY->text(), "2");
    EXPECT_EQ(cart->frames().at(1)->lAMOUNT->text(), "3,000");
    EXPECT_EQ(order.record().PAY_AMT, 5500);
    EXPECT_EQ(w->lQTY->text(), "3");

    QTest::keyClicks(w, "#%garbage");
    QTest::keyClick(w, Qt::Key_Return);
    EXPECT_EQ(devices->voices.last(), 235);
    EXPECT_EQ(w->lMSG->text(), CartController::kNotFoundText);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('|').toStdString();
    EXPECT_EQ(order.record().PAY_AMT, 5500);
    EXPECT_TRUE(w->FormKeyCode.isEmpty());

    remove(cart->frames().at(1));
    EXPECT_EQ(cart->model.StockInfoQty(1), 0);
    EXPECT_EQ(order.record().PAY_AMT, 2500);
}

// The striped cover over the order screen (a payment under way, a paid sale that waits for the
// store): nothing of the screen under it shows through, whatever the screen draws again while it
// is up (its keys and tiles drawn again, as in another language; the cart read back by a resume
// with its lines and the tiles' count badges). The keys above it (language, staff call) stay.
TEST_F(CartScreenTest, NothingShowsThroughTheCover)
{
    open();
    touch(1);
    touch(2);
    touch(2);
    std::vector<RestoredLine> lines;
    for (const CartLine &l : cart->model.lines())
        lines.push_back({l, {}});
    w->order().setPaying(true); // the cover of a payment under way
    w->showOverlay();
    w->FormCreate(true); // the screen drawn again, as in another language
    cart->clearCart();
    ASSERT_EQ(cart->loadLines(lines), int(lines.size()));
    QApplication::processEvents();
    ASSERT_TRUE(w->imBack->isVisible());
    if (const QString dir = qEnvironmentVariable("KIOSK_RENDER_DIR"); !dir.isEmpty())
        w->grab().save(dir + QStringLiteral("/order-screen-under-the-cover.png"));
    const QRect cover(w->imBack->mapTo(w, QPoint()), w->imBack->size());
    QStringList through;
    for (QWidget *x : w->findChildren<QWidget *>()) {
        if (x->window() != w || x == w->imBack || w->imBack->isAncestorOf(x) || !x->isVisible())
            continue;
        const QRect r(x->mapTo(w, QPoint()), x->size());
        if (!r.isEmpty() && cover.contains(r) && customerSees(x))
            through << visibility::describe(x);
    }
    EXPECT_TRUE(through.isEmpty()) << through.join(QLatin1Char('\n')).toStdString();
    w->order().setPaying(false);
}

// The order clear and the watchdog through the devices of the running kiosk (TKioskDevices
// over the start-up's own objects).
class KioskDevicesTest : public CartScreenTest
{
protected:
    void SetUp() override
    {
        CartScreenTest::SetUp();
        startup = std::make_unique<TKioskStartup>(dm);
        startup->timeOut = std::make_unique<InactivityTimer>([] { return 3; }, nullptr);
        // three ticks make the time-out: far, unless a test waits for it
        startup->timeOut->tTimeOut.setInterval(kFarLimitMs);
        startup->timeOut->setScreens(&screens);
        startup->highlight = std::make_unique<HighlightTimer>([this] {
            if (startup->highlightReset)
                startup->highlightReset();
        });
    }
    void TearDown() override
    {
        delete w;
        w = nullptr;
        QApplication::processEvents();
        startup.reset();
        CartScreenTest::TearDown();
    }
    void openKiosk()
    {
        services = kioskMainServices(*startup);
        cart = std::static_pointer_cast<CartController>(services.cart);
        open();
    }
    TDM dm;
    std::unique_ptr<TKioskStartup> startup;
    MainWatchdogScreens screens;
};

TEST_F(KioskDevicesTest, OrderClearResetsCashMachineAndAsksReceiptPrinter)
{
    FramePeer server;
    startup->cash = connectedCashLink(server);
    ASSERT_TRUE(startup->cash);
    CashLink &link = *startup->cash;
    Pty printer;
    ASSERT_TRUE(printer.ok());
    startup->serial = std::make_unique<SerialDevices>([] { return SerialRuntimeConfig{}; });
    SerialDevices &serial = *startup->serial;
    serial.billComm.setPortName(printer.slavePath());
    ASSERT_TRUE(serial.billComm.open(QIODevice::ReadWrite));
    openKiosk(); // the first show clears the order
    ASSERT_TRUE(waitUntil([&] { return server.received().contains("\r\n"); }));
    EXPECT_EQ(server.received(), QByteArray("$01,4,1,1,1,1\r\n"));
    EXPECT_EQ(printer.read(3), QByteArray("\x10\x04\x02", 3));

    touch(1);
    w->FormClear();
    ASSERT_TRUE(waitUntil([&] { return server.received().size() == 30; }));
    EXPECT_EQ(printer.read(3), QByteArray("\x10\x04\x02", 3));
    EXPECT_TRUE(cart->model.lines().empty());
    EXPECT_EQ(w->lTOTAL->text(), "0");

    // with the link down the clear says so and sends nothing
    link.CS.abort();
    CashLinkState.CASH_MACHINE_STATUS = false;
    w->FormClear();
    EXPECT_TRUE(folder.todaysLog().contains("CashReset:미연결"));
}

// The watchdog switches itself off at a time-out; the order clear that follows switches it on
// again, so a second abandoned order returns to the start as well.
TEST_F(KioskDevicesTest, TwoAbandonedOrdersInARowBothReturnToTheStart)
{
    startup->timeOut->tTimeOut.setInterval(20); // three ticks of 20 ms make the time-out
    openKiosk();
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        touch(1);
        ASSERT_EQ(cart->model.lines().size(), 1u);
        ASSERT_TRUE(startup->timeOut->tTimeOut.isActive());
        EXPECT_TRUE(waitUntil([&] { return cart->model.lines().empty(); })) << "not reset";
        w->Timer2.stop(); // the idle entry the reset starts
        EXPECT_EQ(w->lTOTAL->text(), "0");
    }
}

// The time-out of a set dialog that is gone by the time its reset is posted finds no window: the
// program's word for it ("noShow") goes to the log, and no box stands over the order screen,
// where the next customer orders at once.
TEST_F(KioskDevicesTest, ASetDialogResetThatFindsNoWindowLeavesNoBoxOverTheOrderScreen)
{
    // the kiosk's screens, but the active one a set dialog that no longer stands
    struct SetDialogGone : IWatchdogScreens
    {
        explicit SetDialogGone(MainWatchdogScreens &real)
            : real(real)
        {
        }
        WatchdogScreen activeScreen() const override { return WatchdogScreen::SetMenuSelect; }
        bool mainWindowExists() const override { return real.mainWindowExists(); }
        qint64 mainOrderTotal() const override { return real.mainOrderTotal(); }
        void setCountdown(WatchdogScreen s, bool visible, int seconds) override
        {
            real.setCountdown(s, visible, seconds);
        }
        bool postMainScreenCommand(WatchdogScreen s, int command) override
        {
            return real.postMainScreenCommand(s, command);
        }
        void showPlainMessage(const QString &text) override { real.showPlainMessage(text); }
        MainWatchdogScreens &real;
    } gone(screens);
    startup->timeOut->setScreens(&gone);
    openKiosk();
    for (int tick = 1; tick <= 3; ++tick) // the time-out is three ticks
        startup->timeOut->tTimeOutTimer();
    EXPECT_TRUE(folder.todaysLog().contains(QStringLiteral("noShow")));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('|').toStdString();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    touch(1);
    EXPECT_EQ(cart->model.lines().size(), 1u);
}

// A cart line's take-out count pad left open by a customer who walked away: the idle reset
// closes it and clears the order, as it would on the order screen itself.
TEST_F(KioskDevicesTest, TheIdleResetClosesALinesCountPad)
{
    kioskSettings().TAKEOUT_OPTION = 1;
    openKiosk();
    touch(2);
    touch(2);
    TfrmMenu *f = cart->frames().at(0);
    bool padShown = false, rescued = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!padShown && qobject_cast<TfmNumbering *>(QApplication::activeModalWidget())) {
            padShown = true;
            // from here on three ticks of 20 ms make the time-out
            startup->timeOut->tTimeOut.setInterval(20);
            startup->timeOut->tTimeOut.start();
        }
    });
    watch.start(10);
    // a pad that stays open fails the test rather than holding it
    QTimer rescue;
    rescue.setSingleShot(true);
    QObject::connect(&rescue, &QTimer::timeout, [&] {
        if (auto *pad = qobject_cast<TfmNumbering *>(QApplication::activeModalWidget())) {
            rescued = true;
            pad->done(2);
        }
    });
    rescue.start(int(kWaitLimit.count()));
    step(f, 170); // the take-out count: the pad opens, and this touch ends once it is closed
    rescue.stop();
    EXPECT_TRUE(padShown);
    EXPECT_FALSE(rescued) << "the pad outlived the idle reset";
    EXPECT_TRUE(waitUntil([&] { return cart->model.lines().empty(); })) << "not reset";
    w->Timer2.stop(); // the idle entry the reset starts
    EXPECT_EQ(w->lTOTAL->text(), "0");
}

// A touched tile's frame turns black and the highlight timer's tick gives it its colour back.
TEST_F(KioskDevicesTest, TouchedTileFrameReturnsToNormal)
{
    openKiosk();
    auto frameOf = [&](int i) -> ShapeFrame * {
        for (QWidget *x : controlsWithHint(w, "F_SHAPE"))
            if (tagOf(x) == i)
                return qobject_cast<ShapeFrame *>(x);
        return nullptr;
    };
    ShapeFrame *f = frameOf(2);
    ASSERT_NE(f, nullptr);
    const QColor normal = f->penColour();
    touch(2);
    EXPECT_EQ(f->penColour(), QColor(Qt::black));
    EXPECT_TRUE(startup->highlight->Timer1.isActive());
    startup->highlight->Timer1Timer();
    EXPECT_EQ(f->penColour(), normal);
}

// The clear key is captioned in the language on view.
TEST(TableDialog, TheClearKeySpeaksTheLanguageOnView)
{
    TestProgramFolder folder;
    for (const int language : {0, 1}) {
        testCustomer().choose(language);
        TfmSelTable d;
        EXPECT_TRUE(inLanguageOnView({d.keyWithHint("CLEAR")->text(), d.keyWithHint("<")->text()}, language == 1))
            << d.keyWithHint("CLEAR")->text().toStdString();
        EXPECT_FALSE(d.keyWithHint("CLEAR")->text().isEmpty());
    }
    testCustomer().choose(0);
}

TEST(TableDialog, KeysTypeIntoTheEntryAndOkChecksTheRange)
{
    TestProgramFolder folder;
    TfmSelTable d;
    d.show();
    QApplication::processEvents();
    for (int n : {1, 2, 3, 4})
        d.BitBtn3Click(d.digit(n));
    EXPECT_EQ(d.edID->text(), "123"); // a fourth digit is not taken
    d.BitBtn3Click(d.keyWithHint("<"));
    EXPECT_EQ(d.edID->text(), "12");
    d.BitBtn3Click(d.keyWithHint("CLEAR"));
    EXPECT_EQ(d.edID->text(), "");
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

// A set line's option text and extra price are read at a glance: 15 points.
TEST(CartLine, OptionTextOfASetLineIsReadable)
{
    QWidget window;
    window.resize(700, 200);
    OrderInProgress order;
    TfrmMenu frame(order, &window);
    CartLine line;
    line.no = 1;
    line.Tag = 1001;
    line.Setm = 1;
    line.qty = 1;
    line.price = 9000;
    line.setAmount = 1500;
    line.name = QStringLiteral("불고기 정식 세트");
    line.setText = QStringLiteral("잡곡밥(1), 콜라(1)");
    frame.showLine(line, false);
    window.show();
    ASSERT_TRUE(waitExposed(&window));
    EXPECT_TRUE(customerSees(frame.lSet, 15)) << visibility::describe(frame.lSet).toStdString();
    EXPECT_TRUE(customerSees(frame.lSetAmount, 15)) << visibility::describe(frame.lSetAmount).toStdString();
}

TEST(NumberKeypad, BackOnEmptyCancelsEnterTakesTheEntry)
{
    TfmNumbering pad;
    pad.show();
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
