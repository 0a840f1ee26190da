#include "support/Finger.h"
#include "support/Pty.h"
#include "support/TempDir.h"
#include "support/WaitUntil.h"
#include "cart/CartModel.h"
#include "core/runtime/Clock.h"
#include "core/runtime/Cp949.h"
#include "core/settings/KioskSettings.h"
#include "core/settings/Language.h"
#include "core/store/OrderRecord.h"
#include "core/settings/Settings.h"
#include "core/catalogue/Catalogue.h"
#include "core/devices/SerialDevices.h"
#include "core/widgets/TfmLIST.h"
#include "ordering/IdleScreens.h"
#include "ordering/OrderingState.h"
#include "core/widgets/ScreenWidgets.h"
#include "ordering/TfmMain.h"
#include "printing/CautionTicket.h"
#include "printing/KitchenRoute.h"
#include "support/Visibility.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// A touch where a customer can make it: the control is seen, whole and on top.
void tap(QWidget *x)
{
    ASSERT_TRUE(customerCanTouch(x));
    fingerTouch(x);
}

struct FakeCheckout : NullCheckout
{
    QStringList calls;
    bool saved = true;
    QString takeout;
    bool FirstAction() override
    {
        calls << "FirstAction";
        return false;
    }
    void OrderDelete() override { calls << "OrderDelete"; }
    void imCASHClick(QObject *) override { calls << "imCASHClick"; }
    bool saleSave() override
    {
        calls << "saleSave";
        return saved;
    }
    void PrintReceipt() override { calls << "PrintReceipt"; }
    void KitPrn() override { calls << "KitPrn"; }
    QString orderTakeout() const override { return takeout; }
    void setOrderTakeout(const QString &t) override { takeout = t; }
    // the staff call's ticket goes the kitchen's way, as the kiosk's checkout sends it: nowhere
    // unless a test gives a printer
    CheckoutDevices kitchen;
    bool CautionPrn(const QString &r) override
    {
        calls << "CautionPrn:" + r;
        return sendCautionTicket(kitchen, r);
    }
};
struct FakeManager : NullManagerMode
{
    int logins = 0, menus = 0;
    bool ok = true;
    bool login(QWidget *) override
    {
        ++logins;
        return ok;
    }
    void runManagerMenu(QWidget *) override { ++menus; }
};
struct FakeCart : NullCart
{
    QList<QPair<int, int>> touched;
    int clears = 0;
    void onItemTouched(int g, int n) override { touched << qMakePair(g, n); }
    void clearCart() override
    {
        ++clears;
        model.clear(); // its counters with it, as the real cart does
    }
};
struct FakeDevices : NullKioskDevices
{
    QList<int> voices;
    QStringList sms;
    QString compNo = QStringLiteral("C77");
    bool smsTaken = true; // the service's answer to a text message
    void PlayVoice(int n) override { voices << n; }
    QString GetCompNo() override { return compNo; }
    bool SMS_MSG_Send(const QString &t) override
    {
        sms << t;
        return smsTaken;
    }
};

QByteArray picture(const char *format, QColor colour = Qt::red)
{
    QImage i(40, 30, QImage::Format_RGB32);
    i.fill(colour);
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    i.save(&b, format);
    return bytes;
}

QList<QWidget *> hinted(TfmMain &w, const char *hint)
{
    return controlsWithHint(&w, QString::fromLatin1(hint));
}

QLabel *tab(TfmMain &w, int group)
{
    for (QWidget *x : hinted(w, "GM"))
        if (tagOf(x) == group && x->property("caption").toBool())
            return static_cast<QLabel *>(x);
    return nullptr;
}

QStringList texts(TfmMain &w, const char *hint)
{
    QStringList out;
    for (QWidget *x : hinted(w, hint))
        out << static_cast<QLabel *>(x)->text();
    return out;
}

class MainWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        resetSettings();
        resetOrderingState();
        catalogue().resetAll();
        Clock::setTestNow(QDateTime(QDate(2024, 5, 1), QTime(12, 0)));
        folder.write("image/closing.png", picture("PNG", Qt::gray));
        folder.write("image/Touch2.png", picture("PNG", Qt::white));
        folder.write("image/KIOSK_PG01.jpg", picture("JPG"));
        folder.write("image/en_KIOSK_PG01.jpg", picture("JPG", Qt::blue));
        folder.write("image/LOGO.jpg", picture("JPG"));
        folder.write("image/2num_on.png", picture("PNG"));
        folder.write("GMZ_image/m1.png", picture("PNG", Qt::green));
        folder.write("GMZ_image/broken.png", "not a picture");
        folder.write("KOREAN.ini",
                     "[MSG_FOOD]\nMSG1=메뉴를 선택해주세요\nMSG3=그룹을 선택해주세요\nMSG17=품절된 메뉴입니다.\n"
                     "MSG20=품절\nMSG21=원\n"
                     "[DISPLAY_LABEL]\nMSG5=수량\nMSG6=금액\n[MSG_COMMON]\nMSG142=직원호출\n");
        folder.write("ENGLISH.ini", "[MSG_FOOD]\nMSG1=Choose a menu\nMSG17=This item is sold out.\nMSG20=Sold out\n"
                                    "MSG21=won\n"
                                    "[DISPLAY_LABEL]\nMSG5=Qty\nMSG6=Amount\n[MSG_COMMON]\nMSG142=Staff call\n");
        LoadLanguage(0, 0);
        kioskSettings().b_ENG = true;

        TCatalogue &c = catalogue();
        c.iMenuGroup = 3;
        const char *names[] = {"식사", "음료", "디저트"};
        const char *en[] = {"Meals", "Drinks", "Desserts"};
        for (int i = 1; i <= 3; ++i) {
            c.MenuGroup[i] = QString::fromUtf8(names[i - 1]);
            c.en_MenuGroup[i] = QString::fromUtf8(en[i - 1]);
            c.MenuGroupIdx[i] = i;
        }
        for (int n = 1; n <= 30; ++n) {
            c.menuName[1][n] = QStringLiteral("메뉴%1").arg(n);
            c.en_menuName[1][n] = QStringLiteral("Menu %1").arg(n);
            c.menuAmount[1][n] = 1000 * n + 500;
        }
        c.MenuExtend[1] = true;
        c.menuimage[1][1] = QStringLiteral("M1.PNG"); // letter case differs from the file
        c.menuimage[1][2] = QStringLiteral("broken.png");
        c.menuClose[1][3] = QStringLiteral("1");
        c.menuName[2][1] = QStringLiteral("콜라");
        c.menuAmount[2][1] = 2000;
        c.menuName[3][1] = QStringLiteral("케이크");
        services.order = &order;
        services.checkout = checkout;
        services.manager = manager;
        services.cart = cart;
        services.devices = devices;
    }
    void TearDown() override
    {
        delete w;
        resetSettings();
        resetOrderingState();
        catalogue().resetAll();
    }
    void open()
    {
        w = new TfmMain(services);
        w->Timer2.setInterval(kFarLimitMs); // the idle entry comes only when a test calls it
        w->show();
        QApplication::processEvents();
        QApplication::processEvents();
        w->runStartUp();  // as the program does once the screen shows
        w->Timer2.stop(); // keep the idle screen out of tests that do not ask for it
    }
    // A kitchen printer on COM1 (the receipt printer's port, played by the pty com1), served
    // the serial way, where the staff call's ticket goes.
    void kitchenPrinter()
    {
        ASSERT_TRUE(com1.ok());
        folder.write("Servers.ini", QStringLiteral("[PORTS]\r\nCOM1=%1\r\n").arg(com1.slavePath()).toUtf8());
        serial = std::make_unique<SerialDevices>([] { return SerialRuntimeConfig{}; });
        serial->openPrinterPorts(SerialPortSettings{});
        ASSERT_TRUE(serial->billComm.isOpen());
        settings().NotCommSvr = true;
        checkout->kitchen.serial = serial.get();
    }
    // The staff-call key touched and, on the list it opens, the reason in `row` touched.
    void callStaff(int row)
    {
        QTimer::singleShot(0, [row] {
            auto *list = qobject_cast<TfmLIST *>(QApplication::activeModalWidget());
            ASSERT_TRUE(list);
            QTreeWidgetItem *reason = list->LV->topLevelItem(row);
            ASSERT_TRUE(reason);
            fingerTouchAt(list->LV->viewport(), list->LV->visualItemRect(reason).center());
        });
        tap(w->Image13);
        ASSERT_FALSE(QApplication::activeModalWidget());
    }
    void command(int code)
    {
        postMainScreenCommand(code);
        QApplication::processEvents();
    }

    TestProgramFolder folder;
    OrderInProgress order;
    std::shared_ptr<FakeCheckout> checkout = std::make_shared<FakeCheckout>();
    std::shared_ptr<FakeManager> manager = std::make_shared<FakeManager>();
    std::shared_ptr<FakeCart> cart = std::make_shared<FakeCart>();
    std::shared_ptr<FakeDevices> devices = std::make_shared<FakeDevices>();
    MainServices services;
    TfmMain *w = nullptr;
    Pty com1;
    std::unique_ptr<SerialDevices> serial;
};

} // namespace

TEST_F(MainWindowTest, GridShowsTilesPricesSoldOutAndPages)
{
    kioskSettings().MenuArray = 2;
    ASSERT_TRUE(cart->model.addItem(1, 4, 2).ok());
    open();
    EXPECT_EQ(w->size(), QSize(1080, 1920));
    EXPECT_EQ(hinted(*w, "F_NAME").size(), 25);
    const QStringList prices = texts(*w, "F_AMOUNT");
    EXPECT_EQ(prices.at(0), QStringLiteral("1,500원"));
    EXPECT_EQ(prices.at(2), QStringLiteral("품절"));
    EXPECT_EQ(hinted(*w, "F_MENU").size(), 26); // 25 pictures and one sold-out cover
    EXPECT_EQ(hinted(*w, "F_QTY").size(), 0);   // the order clear empties the cart counts
    auto *pic1 = static_cast<ClickLabel *>(hinted(*w, "F_MENU").at(0));
    EXPECT_EQ(pic1->pixmap().toImage().pixelColor(5, 5), QColor(Qt::green));
    EXPECT_TRUE(folder.todaysLog().contains(QStringLiteral("broken.png")));
    EXPECT_TRUE(w->imRIGHT->isVisible());
    EXPECT_FALSE(w->imLEFT->isVisible());

    // a touch on a tile goes to the cart; the covered tile takes none
    tap(hinted(*w, "F_NAME").at(1));
    QWidget *cover = hinted(*w, "F_MENU").at(3);
    ASSERT_EQ(tagOf(cover), 3);
    fingerTouch(cover);
    EXPECT_EQ(cart->touched, (QList<QPair<int, int>>{{1, 2}}));

    tap(w->imRIGHT);
    EXPECT_EQ(w->iPage, 1);
    EXPECT_EQ(texts(*w, "F_NAME"), (QStringList{"메뉴26", "메뉴27", "메뉴28", "메뉴29", "메뉴30"}));
    EXPECT_TRUE(w->imLEFT->isVisible());
    // the same tab again keeps the page, another tab shows its first page
    tap(tab(*w, 1));
    EXPECT_EQ(w->iPage, 1);
    tap(tab(*w, 2));
    EXPECT_EQ(w->iPage, 0);
    EXPECT_EQ(texts(*w, "F_NAME"), QStringList{"콜라"});
    EXPECT_FALSE(w->imLEFT->isVisible() || w->imRIGHT->isVisible());
}

// A finger on a sold-out tile lands on its cover: the message line says the item is sold out,
// in the language on view, blinking, and nothing goes into the cart. Covers of every sold-out
// rule: the flag, no day stock left, the day stock's sold-out time passed.
TEST_F(MainWindowTest, ASoldOutTouchSaysSoInTheLanguageOnView)
{
    kioskSettings().MenuArray = 2;
    kioskSettings().useJaegoClose = true;
    kioskSettings().useJaegoReset = true;
    TCatalogue &c = catalogue();
    for (int n = 1; n <= 30; ++n)
        c.menuCloseQTY[1][n] = 10;
    c.menuCloseQTY[1][5] = 0;                       // no day stock left
    c.menuCloseTime[1][6] = QStringLiteral("1130"); // sold out at 11:30, the clock says 12:00
    open();
    struct Case
    {
        bool english;
        const char *said;
    };
    for (const Case &k : {Case{false, "품절된 메뉴입니다."}, Case{true, "This item is sold out."}}) {
        SCOPED_TRACE(k.said);
        if (k.english) {
            ASSERT_TRUE(fingerTouch(w->Image11));
            QApplication::processEvents();
        }
        for (int item : {3, 5, 6}) {
            SCOPED_TRACE(item);
            w->SetMSG(QString(), false);
            QWidget *cover = nullptr;
            for (QWidget *x : hinted(*w, "F_MENU"))
                if (tagOf(x) == item)
                    cover = x; // the cover comes after the tile's picture
            ASSERT_TRUE(cover);
            ASSERT_TRUE(fingerTouch(cover));
            EXPECT_EQ(w->lMSG->text(), QString::fromUtf8(k.said));
            EXPECT_TRUE(w->Timer1.isActive()); // blinking: seen in its shown half
            ASSERT_TRUE(waitUntil([&] { return w->lMSG->isVisible(); }));
            EXPECT_TRUE(customerSees(w->lMSG));
            EXPECT_TRUE(captionFits(w->lMSG));
        }
    }
    EXPECT_TRUE(cart->touched.isEmpty());
}

TEST_F(MainWindowTest, TabsFollowOpeningHoursAfterEveryClear)
{
    kioskSettings().useMenuGroupOpenTime = 1;
    TCatalogue &c = catalogue();
    c.MenuGroupOpenTime[1] = QStringLiteral("1100");
    c.MenuGroupCloseTime[1] = QStringLiteral("1400");
    c.MenuGroupOpenTime[3] = QStringLiteral("2500");
    Clock::setTestNow(QDateTime(QDate(2024, 5, 1), QTime(9, 0)));
    open();
    EXPECT_FALSE(tab(*w, 1)->isEnabled());
    EXPECT_TRUE(tab(*w, 2)->isEnabled());
    EXPECT_EQ(orderingState().iSelMenuGroup, 2);
    EXPECT_EQ(texts(*w, "F_NAME"), QStringList{"콜라"});
    EXPECT_TRUE(folder.todaysLog().contains(QStringLiteral("2500")));

    Clock::setTestNow(QDateTime(QDate(2024, 5, 1), QTime(11, 0)));
    command(107);
    EXPECT_TRUE(tab(*w, 1)->isEnabled());
    EXPECT_EQ(orderingState().iSelMenuGroup, 1);

    Clock::setTestNow(QDateTime(QDate(2024, 5, 1), QTime(14, 1)));
    c.MenuGroupCloseTime[2] = c.MenuGroupCloseTime[3] = QStringLiteral("1000");
    command(107);
    for (int g = 1; g <= 3; ++g)
        EXPECT_FALSE(tab(*w, g)->isEnabled()) << g;
    QTest::mouseClick(tab(*w, 2), Qt::LeftButton); // disabled: no touch
    EXPECT_EQ(orderingState().iSelMenuGroup, 1);
}

TEST_F(MainWindowTest, ManagerEntryNeedsBothCorners)
{
    open();
    tap(w->Image3);
    tap(w->Image3);
    EXPECT_EQ(manager->logins, 0);
    command(107); // the order clear forgets a single corner
    EXPECT_EQ(tagOf(w->Image3), 0);
    tap(w->Image4);
    manager->ok = false;
    tap(w->Image3);
    EXPECT_EQ(manager->logins, 1);
    EXPECT_EQ(manager->menus, 0);
    EXPECT_EQ(tagOf(w->Image3) + tagOf(w->Image4), 0);
    manager->ok = true;
    checkout->calls.clear();
    tap(w->Image3);
    tap(w->Image4);
    EXPECT_EQ(manager->logins, 2);
    EXPECT_EQ(manager->menus, 1);
    QApplication::processEvents(); // the posted reload
    EXPECT_TRUE(checkout->calls.contains("FirstAction"));
    EXPECT_FALSE(w->Timer2.isActive());
}

TEST_F(MainWindowTest, ScreenCommands)
{
    open();
    // codes no screen sends start no payment and save no sale
    checkout->calls.clear();
    checkout->saved = true;
    command(1);
    command(2);
    EXPECT_TRUE(checkout->calls.isEmpty()) << checkout->calls.join(QLatin1Char(',')).toStdString();
    EXPECT_FALSE(devices->voices.contains(214));

    // 102 rewrites prices only; 105 draws covers anew
    catalogue().menuAmount[1][1] = 9000;
    catalogue().menuClose[1][2] = QStringLiteral("1");
    const int covers = hinted(*w, "F_MENU").size();
    command(102);
    EXPECT_EQ(texts(*w, "F_AMOUNT").at(0), QStringLiteral("9,000원"));
    EXPECT_EQ(texts(*w, "F_AMOUNT").at(1), QStringLiteral("품절"));
    EXPECT_EQ(hinted(*w, "F_MENU").size(), covers);
    command(105);
    EXPECT_EQ(hinted(*w, "F_MENU").size(), covers + 1);

    // 103: a logo setting naming a missing file falls back to LOGO.jpg
    kioskSettings().LOGO_Name = QStringLiteral("gone.jpg");
    folder.write("GMZ_image/shop.jpg", picture("JPG"));
    command(103);
    EXPECT_EQ(w->Image2->property("file").toString(), QStringLiteral("image/LOGO.jpg"));
    kioskSettings().LOGO_Name = QStringLiteral("SHOP.JPG");
    command(103);
    EXPECT_EQ(w->Image2->property("file").toString(), QStringLiteral("GMZ_image/SHOP.JPG"));

    checkout->calls.clear();
    command(104);
    EXPECT_EQ(checkout->calls, QStringList{"OrderDelete"});
    EXPECT_TRUE(w->Timer2.isActive());
    w->Timer2.stop();

    checkout->takeout = QStringLiteral("포장");
    w->order().setTableNo(12);
    checkout->calls.clear();
    const int clears = cart->clears;
    command(107);
    EXPECT_EQ(checkout->calls, QStringList{"OrderDelete"});
    EXPECT_EQ(cart->clears, clears + 1);
    EXPECT_EQ(checkout->takeout, QStringLiteral("포장"));
    EXPECT_EQ(w->order().tableNo(), 12);

    checkout->calls.clear();
    for (int code : {0, 3, 100, 106, 108, 1024}) {
        command(code);
        EXPECT_TRUE(checkout->calls.isEmpty()) << code;
        EXPECT_EQ(cart->clears, clears + 1) << code;
    }
}

// A payment's waits let events through: the screen's resets and its language and back buttons
// must not reach the order under it (the reset finished it a second time as a resumed order).
TEST_F(MainWindowTest, NothingResetsTheOrderWhileItIsPaid)
{
    open();
    checkout->calls.clear();
    w->order().setPaying(true);
    command(101);
    command(104);
    command(107);
    tap(w->Image11);
    w->Image7Click();
    QApplication::processEvents();
    EXPECT_TRUE(checkout->calls.isEmpty()) << checkout->calls.join(',').toStdString();
    EXPECT_EQ(w->order().language().current(), 0);
    // The commands posted meanwhile run once the payment is over, each once, in order.
    w->order().setPaying(false);
    EXPECT_TRUE(waitUntil([this] { return checkout->calls.size() >= 3; }));
    EXPECT_EQ(checkout->calls, (QStringList{"FirstAction", "OrderDelete", "OrderDelete"}));
    w->Timer2.stop();
}

TEST_F(MainWindowTest, ListModeHeadingsOnceAfterReloads)
{
    kioskSettings().KIOSK_Sale_TYPE = 1;
    open();
    for (int i = 0; i < 3; ++i) {
        command(101);
        command(104);
        w->Timer2.stop();
        command(105);
    }
    EXPECT_EQ(texts(*w, "G"), (QStringList{"상품명", "수량", "판매금액"}));
    EXPECT_TRUE(hinted(*w, "GM").isEmpty());
    EXPECT_TRUE(hinted(*w, "F_NAME").isEmpty());
}

TEST_F(MainWindowTest, LanguageSwitchAndReturnAfterManagerReset)
{
    open();
    for (QWidget *b : {static_cast<QWidget *>(w->Image11), static_cast<QWidget *>(w->Image12)})
        EXPECT_TRUE(captionFits(b)); // the language captions fit their buttons
    tap(w->Image11);
    ASSERT_TRUE(w->imBack);
    EXPECT_TRUE(w->imBack->isVisible());
    QApplication::processEvents();
    EXPECT_FALSE(w->imBack->isVisible());
    EXPECT_EQ(tab(*w, 1)->text(), QStringLiteral("Meals"));
    EXPECT_EQ(texts(*w, "F_NAME").at(0), QStringLiteral("Menu 1"));
    EXPECT_EQ(texts(*w, "F_AMOUNT").at(0), QStringLiteral("1,500 won"));
    EXPECT_EQ(w->Image1->property("file").toString(), QStringLiteral("en_KIOSK_PG01.jpg"));
    EXPECT_EQ(w->lMSG->text(), QStringLiteral("Choose a menu"));

    // a save of the settings in manager mode puts the default language back
    deriveKioskSettings(kioskSettings());
    command(101);
    EXPECT_EQ(w->lMSG->text(), QStringLiteral("메뉴를 선택해주세요"));
    EXPECT_EQ(tab(*w, 1)->text(), QStringLiteral("식사"));
    EXPECT_EQ(texts(*w, "F_AMOUNT").at(0), QStringLiteral("1,500원"));
    EXPECT_EQ(w->Image1->property("file").toString(), QStringLiteral("KIOSK_PG01.jpg"));

    // the flag of the language shown does nothing
    checkout->calls.clear();
    tap(w->Image12);
    QApplication::processEvents();
    EXPECT_TRUE(checkout->calls.isEmpty());
}

TEST_F(MainWindowTest, GroupViewReachesEveryGroup)
{
    TCatalogue &c = catalogue();
    c.iMenuGroup = 9;
    for (int i = 4; i <= 9; ++i) {
        c.MenuGroup[i] = QStringLiteral("그룹%1").arg(i);
        c.MenuGroupIdx[i] = i;
        c.menuName[i][1] = QStringLiteral("품목%1").arg(i);
    }
    kioskSettings().ORDER_DISPLAY_OPTION = 1;
    open();
    const QList<QWidget *> tiles = hinted(*w, "G_NAME");
    ASSERT_EQ(tiles.size(), 9);
    for (QWidget *t : tiles)
        EXPECT_TRUE(t->geometry().left() >= 0 && t->geometry().right() < 1080) << tagOf(t);
    tap(tiles.at(8));
    QApplication::processEvents();
    EXPECT_EQ(orderingState().iSelMenuGroup, 9);
    EXPECT_EQ(texts(*w, "F_NAME"), QStringList{"품목9"});
    EXPECT_TRUE(hinted(*w, "G_NAME").isEmpty());
}

TEST_F(MainWindowTest, StaffCallPicksAReasonAndSendsTheSms)
{
    kioskSettings().CAUTION_CALL_TEL = QStringLiteral("01000000000");
    settings().CurPosNO = QStringLiteral("3");
    open();
    ASSERT_TRUE(w->Image13->isVisible());
    QTimer::singleShot(0, [] {
        auto *list = qobject_cast<TfmLIST *>(QApplication::activeModalWidget());
        ASSERT_TRUE(list);
        EXPECT_TRUE(list->Timer1.isActive());
        ASSERT_EQ(list->LV->topLevelItemCount(), 4);
        EXPECT_EQ(list->LV->topLevelItem(3)->text(1), QStringLiteral("4"));
        list->LV->topLevelItem(1)->setSelected(true);
    });
    tap(w->Image13);
    EXPECT_EQ(checkout->calls.last(), QStringLiteral("CautionPrn:현금관련"));
    EXPECT_EQ(devices->sms, QStringList{"3 직원호출 : 현금관련"});

    QTimer::singleShot(0, [] { fingerTouch(static_cast<TfmLIST *>(QApplication::activeModalWidget())->Image2); });
    tap(w->Image13);
    EXPECT_EQ(devices->sms.size(), 1);
}

// After a reason is touched the customer sees that the call went out, in the language on
// view; the kitchen's ticket keeps the store's own words.
TEST_F(MainWindowTest, StaffCallIsConfirmedInTheCustomersLanguage)
{
    // one page of the 3x3 grid (the tiles of a longer group run on below it)
    for (int n = 10; n <= 30; ++n)
        catalogue().menuName[1][n].clear();
    folder.write("ENGLISH.ini",
                 "[MSG_FOOD]\nMSG1=Choose a menu\n[MSG_COMMON]\nMSG142=Staff call\n"
                 "MSG160=About my order\nMSG161=About cash\nMSG162=About my card\nMSG163=Something else\n"
                 "MSG164=Staff have been called.\n");
    kitchenPrinter();
    open();
    w->Image11Click(1);
    QApplication::processEvents();
    EXPECT_EQ(w->Image13->text(), QStringLiteral("Staff call")); // no English picture here: its words
    QStringList shown;
    QTimer::singleShot(0, [&shown] {
        auto *list = qobject_cast<TfmLIST *>(QApplication::activeModalWidget());
        ASSERT_TRUE(list);
        shown << list->Label3->text();
        for (int i = 0; i < list->LV->topLevelItemCount(); ++i)
            shown << list->LV->topLevelItem(i)->text(0);
        EXPECT_TRUE(list->LV->isHeaderHidden());
        EXPECT_TRUE(list->LV->isColumnHidden(1)); // the reason's code is not the customer's
        list->Timer1Timer();
        // the seconds left stand apart from the title, both seen
        shown << list->Label3->text() << list->lCountdown->text();
        EXPECT_TRUE(customerSees(list->Label3));
        EXPECT_TRUE(customerSees(list->lCountdown));
        EXPECT_FALSE(list->Label3->geometry().intersects(list->lCountdown->geometry()));
        EXPECT_FALSE(list->lCountdown->geometry().intersects(list->Image2->geometry()));
        list->LV->topLevelItem(2)->setSelected(true);
    });
    tap(w->Image13);
    EXPECT_EQ(shown, QStringList({"Staff call", "About my order", "About cash", "About my card", "Something else",
                                  "Staff call", "20"}));
    EXPECT_EQ(checkout->calls.last(), QStringLiteral("CautionPrn:신용카드관련"));
    EXPECT_EQ(w->lMSG->text(), QStringLiteral("Staff have been called."));
    EXPECT_TRUE(customerSees(w->lMSG));
}

// The customer reads that staff were called only when the call went somewhere: the kitchen's
// ticket printed, or the text message taken by the service. Otherwise they read that the call
// did not go out and to ask at the counter.
TEST_F(MainWindowTest, StaffCallSaysCalledOnlyWhenTheCallWentOut)
{
    const char *called = "직원을 호출했습니다. 잠시만 기다려주세요.";
    const char *notCalled = "직원을 호출하지 못했습니다. 카운터에 문의해주세요.";
    struct Case
    {
        const char *name;
        bool printer;     // the kitchen printer is served (serial, on the pty)
        bool printerShut; // and its port is closed
        const char *tel, *compNo;
        bool smsTaken, english;
        const char *shown;
    };
    // clang-format off
    const Case cases[] = {
        {"no kitchen printer, no SMS number",      false, false, "",            "C77", true,  false, notCalled},
        {"SMS number, no company number",          false, false, "01000000000", "",    true,  false, notCalled},
        {"SMS refused by the service",             false, false, "01000000000", "C77", false, false, notCalled},
        {"SMS taken, no kitchen printer",          false, false, "01000000000", "C77", true,  false, called},
        {"ticket printed",                         true,  false, "",            "C77", true,  false, called},
        {"ticket printed, SMS refused",            true,  false, "01000000000", "C77", false, false, called},
        {"in English, ticket printed",             true,  false, "",            "C77", true,  true,
         "Staff have been called. Please wait a moment."},
        {"in English, nothing went out",           false, false, "",            "C77", true,  true,
         "Staff could not be called. Please ask at the counter."},
        {"kitchen printer's port closed",          true,  true,  "",            "C77", true,  false, notCalled},
    };
    // clang-format on
    // one page of the 3x3 grid (the tiles of a longer group run on below it)
    for (int n = 10; n <= 30; ++n)
        catalogue().menuName[1][n].clear();
    settings().CurPosNO = QStringLiteral("3");
    kitchenPrinter();
    open();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        settings().NotCommSvr = c.printer; // without it, and no store link, the ticket has no way
        if (c.printerShut)
            serial->billComm.close();
        kioskSettings().CAUTION_CALL_TEL = QString::fromUtf8(c.tel);
        settings().COMPNO.clear();
        devices->compNo = QString::fromUtf8(c.compNo);
        devices->smsTaken = c.smsTaken;
        w->Image11Click(c.english ? 1 : 0);
        QApplication::processEvents();
        w->lMSG->clear();
        callStaff(0);
        EXPECT_EQ(checkout->calls.last(), QStringLiteral("CautionPrn:주문관련"));
        EXPECT_EQ(w->lMSG->text().toStdString(), c.shown);
        EXPECT_TRUE(customerSees(w->lMSG));
        if (c.printer && !c.printerShut) {
            const QByteArray ticket = cp949::encode(cautionTicketText(QStringLiteral("주문관련")) + "\r\n");
            EXPECT_EQ(com1.readDue(ticket.size()), ticket);
        }
    }
}

// The inactivity countdown and the take-out mark stand where they cover no button, in both
// payment layouts; the mark shows while the order is a take-out order.
TEST_F(MainWindowTest, CountdownAndTakeoutMarkCoverNoButton)
{
    folder.write("KOREAN.ini", "[MSG_FOOD]\nMSG1=메뉴를 선택해주세요\n[MSG_COMMON]\nMSG128=매장\nMSG129=포장\n");
    LoadLanguage(0, 0);
    // one page of the 3x3 grid (the tiles of a longer group run on below it)
    for (int n = 10; n <= 30; ++n)
        catalogue().menuName[1][n].clear();
    for (bool separateButtons : {false, true}) {
        SCOPED_TRACE(separateButtons ? "separate payment buttons" : "one payment button");
        kioskSettings().useETCPayUI = separateButtons;
        open();
        checkout->takeout.clear();
        w->lTimeOut->setText(QStringLiteral("42"));
        w->lTimeOut->show();
        w->showTakeoutMark();
        EXPECT_FALSE(w->lTakeoutMark->isVisible());
        order.record().TAKEOUT = QStringLiteral("포장");
        w->showTakeoutMark();
        EXPECT_TRUE(customerSees(w->lTimeOut)) << visibility::describe(w->lTimeOut).toStdString();
        EXPECT_TRUE(customerSees(w->lTakeoutMark)) << visibility::describe(w->lTakeoutMark).toStdString();
        EXPECT_EQ(w->lTakeoutMark->text(), QStringLiteral("포장"));
        for (QWidget *button : {static_cast<QWidget *>(w->Image7), static_cast<QWidget *>(w->Image10)})
            EXPECT_TRUE(customerCanTouch(button)) << visibility::describe(button).toStdString();
        EXPECT_TRUE(customerSees(w->lMSG)) << visibility::describe(w->lMSG).toStdString();
        order.record().TAKEOUT = QStringLiteral("매장");
        w->showTakeoutMark();
        EXPECT_FALSE(w->lTakeoutMark->isVisible());
        delete w;
        w = nullptr;
    }
}

TEST(PickList, CountsDownThenCancels)
{
    TfmLIST list(nullptr);
    int result = -1;
    QObject::connect(&list, &QDialog::finished, [&](int r) { result = r; });
    list.open();
    for (int i = 0; i < 21; ++i)
        list.Timer1Timer();
    EXPECT_EQ(list.Label3->text(), QStringLiteral("Message선택 0"));
    EXPECT_EQ(result, -1);
    list.Timer1Timer();
    EXPECT_EQ(result, TfmLIST::mrCancel);
}

TEST_F(MainWindowTest, IdleEntryShowsPicturesUntilATouch)
{
    kioskSettings().useWaitDisplayType = 2;
    kioskSettings().TAKEOUT_OPTION = 3;
    folder.write("K_DownLoad/a.JPG", picture("JPG"));
    folder.write("K_DownLoad/b.txt", "x");
    folder.write("K_DownLoad/c.png", "broken");
    open();
    bool sawSlides = false;
    QTimer::singleShot(0, [&] {
        auto *pics = qobject_cast<TfmPIC_PLAY *>(QApplication::activeModalWidget());
        ASSERT_TRUE(pics);
        EXPECT_EQ(pics->img_Count, 2);
        for (int i = 0; i < 12; ++i)
            pics->Timer1Timer();
        sawSlides = pics->shownIndex == 0;
        tap(pics->Image1);
    });
    w->Timer2Timer();
    EXPECT_TRUE(sawSlides);
    EXPECT_TRUE(devices->voices.contains(220));
    EXPECT_TRUE(folder.todaysLog().contains(QStringLiteral("c.png")));
}

TEST_F(MainWindowTest, CartScrollsByButtonsAndSwipe)
{
    // 5x5 keeps the 30 items above the cart; in 3x3 the items from 16 on lie over it
    kioskSettings().MenuArray = 2;
    open();
    w->cartArea()->resize(630, 2000);
    QScrollBar *bar = w->SB->verticalScrollBar();
    tap(w->Image16);
    EXPECT_EQ(bar->value(), w->SB->height());
    tap(w->Image15);
    EXPECT_EQ(bar->value(), 0);
    QWidget *vp = w->SB->viewport();
    ASSERT_TRUE(customerCanTouchAt(vp, QPoint(100, 50))); // the stroke starts where a finger lands
    QTest::mousePress(vp, Qt::LeftButton, {}, QPoint(100, 50));
    QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(100, 250));
    EXPECT_EQ(bar->value(), w->SB->height());
}

TEST_F(MainWindowTest, MissingPicturesLeaveAUsableScreen)
{
    for (const char *f : {"image/closing.png", "image/Touch2.png", "image/KIOSK_PG01.jpg", "image/LOGO.jpg"})
        QFile::remove(folder.file(f));
    catalogue().menuName[1][5].clear();
    catalogue().en_menuName[1][5] = QStringLiteral("Ghost");
    open();
    EXPECT_EQ(hinted(*w, "F_NAME").size(), 24);
    EXPECT_EQ(w->Image7->text(), QStringLiteral("처음으로"));
    EXPECT_FALSE(w->imPAYMENT->text().isEmpty());
    const QString log = folder.todaysLog();
    EXPECT_TRUE(log.contains(QStringLiteral("KIOSK_PG01.jpg")));
    EXPECT_TRUE(log.contains(QStringLiteral("1-5")));
    // without the cover picture a sold-out flag leaves the tile uncovered with its text
    EXPECT_EQ(hinted(*w, "F_MENU").size(), 24);
    EXPECT_EQ(texts(*w, "F_AMOUNT").at(2), QStringLiteral("품절"));
}
