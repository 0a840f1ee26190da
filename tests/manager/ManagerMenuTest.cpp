/*
 * Tests the manager menu and the paths into it. managerMenuState turns the business-day fields
 * into the states of the opening and close buttons, while TfmManage's tiles call the matching
 * IManagerScreens methods. Tiles for screens not built are disabled and show their reason. TfmMain
 * enters the menu through TManagerEntry. The store's language must stay separate from the
 * customer's. Recording doubles note which screens open, fingerTouch drives the widgets, and
 * QTimer::singleShot(0) callbacks act inside modal menus, whose loops start within the touch that
 * opens them.
 */
#include "ManagerFixture.h"
#include "support/TestCustomer.h"
#include "support/Pty.h"
#include "support/TestPaths.h"
#include "support/Finger.h"
#include "support/WaitUntil.h"
#include "support/Visibility.h"

#include "app/CheckoutDialogs.h"
#include "app/ManagerScreens.h"
#include "core/devices/SerialDevices.h"
#include "core/catalogue/Catalogue.h"
#include "core/runtime/Cp949.h"
#include "core/settings/KioskSettings.h"
#include "core/settings/Language.h"
#include "manager/ManagerEntry.h"
#include "manager/day/TfmMNG01_02.h"
#include "manager/ManagerMenuState.h"
#include "manager/ManagerScreens.h"
#include "manager/TfmManage.h"
#include "core/widgets/ScreenWidgets.h"
#include "ordering/TfmMain.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// Records one name per screen requested, in call order, and opens nothing.
struct RecordingScreens : IManagerScreens
{
    QStringList opened;
    void openDayOpening(QWidget *) override { opened << "opening"; }
    void openDayClose(QWidget *) override { opened << "close"; }
    void undoLastClose(QWidget *) override { opened << "undo"; }
    void openSales(QWidget *) override { opened << "sales"; }
    void openCashInOut(QWidget *) override { opened << "cash"; }
    void openSoldOut(QWidget *) override { opened << "soldout"; }
    void openManualDispense(QWidget *) override { opened << "dispense"; }
    void openPreorder(QWidget *) override { opened << "preorder"; }
    void openPreorderPayment(QWidget *) override { opened << "prepay"; }
    void openSettings(QWidget *) override { opened << "settings"; }
    void openExit(QWidget *) override { opened << "exit"; }
};

} // namespace

TEST(ManagerMenuState, ButtonsFollowTheBusinessDay)
{
    // The day the business-day dates are compared with.
    const QDate today(2024, 6, 30);
    struct Case
    {
        // The inputs (open status, sale origin, close date, sale type), then the expected opening
        // state, close tag, close state, state text and pre-order visibility.
        const char *what, *open, *origin, *closeDate;
        int saleType;
        bool opening;
        int tag;
        bool close;
        ManagerMenuState::StateText text;
        bool preorder;
    } cases[] = {
        {"open", "1", "20240630", "", 0, false, 0, true, ManagerMenuState::StateText::Open, true},
        {"open, an earlier close on record", "1", "20240629", "20240628", 0, false, 0, true,
         ManagerMenuState::StateText::Open, true},
        {"closed today with a close on record", "0", "20240630", "20240630", 0, false, 1, true,
         ManagerMenuState::StateText::Closed, true},
        {"closed earlier", "0", "20240629", "20240629", 0, true, 1, true, ManagerMenuState::StateText::Closed, true},
        {"closed today, no close read at start-up", "0", "20240630", "", 0, false, 0, false,
         ManagerMenuState::StateText::Keep, true},
        {"never opened", "", "", "", 0, true, 0, false, ManagerMenuState::StateText::Keep, true},
        {"list mode", "1", "20240630", "", 1, false, 0, true, ManagerMenuState::StateText::Open, false},
    };
    // For example "closed earlier": status "0" with a close before today enables the opening and
    // gives the close tile tag 1.
    for (const Case &c : cases) {
        const ManagerMenuState s = managerMenuState(QString::fromLatin1(c.open), QString::fromLatin1(c.origin),
                                                    QString::fromLatin1(c.closeDate), today, c.saleType);
        EXPECT_EQ(s.openingEnabled, c.opening) << c.what;
        // The opening picture follows whether the opening is enabled.
        EXPECT_EQ(s.openingPicture, c.opening ? u("image\\K_BTN_M1.png") : u("image\\K_BTN_M1_1.png")) << c.what;
        EXPECT_EQ(s.closeTag, c.tag) << c.what;
        EXPECT_EQ(s.closeEnabled, c.close) << c.what;
        // The close picture follows the tag, not whether the close is enabled.
        EXPECT_EQ(s.closePicture, c.tag == 1 ? u("image\\K_BTN_M2_1.png") : u("image\\K_BTN_M2.png")) << c.what;
        EXPECT_EQ(s.stateText, c.text) << c.what;
        EXPECT_EQ(s.preorderVisible, c.preorder) << c.what;
    }
}

TEST(ManagerMenu, TilesOpenTheirScreensAndTheStateBarReadsTheDay)
{
    ManagerFixture f;
    businessDay().OpenStatus = u("0");
    businessDay().SALEORIGIN = u("20240629");
    businessDay().CloseDate = u("20240629");
    auto screens = std::make_shared<RecordingScreens>();
    TfmManage menu(nullptr, screens);
    menu.show();
    QApplication::processEvents();

    EXPECT_EQ(menu.Label3->text(), u("관리화면"));
    ManagerFixture::saveScreen(&menu, QStringLiteral("manager-menu"));
    // A closed day shows the close text with its close date written with dashes.
    EXPECT_EQ(menu.Panel3->text(), u("마감 ( 마감일자 : 2024-06-29 )"));
    for (QWidget *w :
         {static_cast<QWidget *>(menu.Image3), static_cast<QWidget *>(menu.Image4), static_cast<QWidget *>(menu.Image5),
          static_cast<QWidget *>(menu.Image6), static_cast<QWidget *>(menu.Image7), static_cast<QWidget *>(menu.Image8),
          static_cast<QWidget *>(menu.Image9), static_cast<QWidget *>(menu.Image10),
          static_cast<QWidget *>(menu.Panel3), static_cast<QWidget *>(menu.BitBtn7),
          static_cast<QWidget *>(menu.BitBtn1)})
        EXPECT_TRUE(customerCanTouch(w)) << visibility::describe(w).toStdString();
    // Pictures are missing in this folder: the tiles show captions and the log says so.
    EXPECT_FALSE(menu.Image5->hasPicture());
    // A tile without its picture falls back to a caption.
    EXPECT_FALSE(menu.Image5->text().isEmpty());
    EXPECT_TRUE(f.folder.todaysLog().contains(u("K_BTN_M4.png")));

    // Image4 carries tag 1 on a closed day, so its touch is recorded as "undo" rather than
    // "close".
    for (QWidget *w :
         {static_cast<QWidget *>(menu.Image3), static_cast<QWidget *>(menu.Image4), static_cast<QWidget *>(menu.Image5),
          static_cast<QWidget *>(menu.Image6), static_cast<QWidget *>(menu.Image7), static_cast<QWidget *>(menu.Image8),
          static_cast<QWidget *>(menu.Image9), static_cast<QWidget *>(menu.Image10)})
        fingerTouch(w);
    fingerTouch(menu.BitBtn7);
    fingerTouch(menu.BitBtn1);
    EXPECT_EQ(screens->opened, (QStringList{"opening", "undo", "sales", "cash", "soldout", "dispense", "preorder",
                                            "prepay", "settings", "exit"}));

    // The day opened elsewhere: the next activation disables the opening and offers the close.
    businessDay().OpenStatus = u("1");
    businessDay().SALEORIGIN = u("20240630");
    // Activation re-reads the business day, so the open day now disables the opening and sets the
    // close tile's tag to 0.
    menu.FormActivate();
    EXPECT_FALSE(menu.Image3->isEnabled());
    EXPECT_EQ(menu.Image4->property("Tag").toInt(), 0);
    EXPECT_EQ(menu.Panel3->text(), u("영업중 ( 영업일자 : 2024-06-30 )"));
    screens->opened.clear();
    QTest::mouseClick(menu.Image3, Qt::LeftButton); // disabled: no touch
    fingerTouch(menu.Image4);
    EXPECT_EQ(screens->opened, QStringList{"close"});

    // List mode hides both pre-order tiles on the next activation.
    kioskSettings().KIOSK_Sale_TYPE = 1;
    menu.FormActivate();
    EXPECT_FALSE(menu.Image9->isVisible());
    EXPECT_FALSE(menu.Image10->isVisible());
}

// The pre-order payment is not built into this kiosk: its tile cannot be touched and says
// why on its face; the other tiles (manual dispense among them) stay as they are.
TEST(ManagerMenu, TilesOfScreensNotBuiltAreDisabledWithTheirReason)
{
    ManagerFixture f;
    businessDay().OpenStatus = u("1");
    businessDay().SALEORIGIN = u("20240630");
    // The plain production screens have no payment dialogs, so the pre-order payment tile is
    // disabled and gets a reason label.
    TfmManage menu(nullptr, std::make_shared<TManagerScreens>());
    menu.show();
    QApplication::processEvents();
    EXPECT_FALSE(menu.Image10->isEnabled());
    EXPECT_FALSE(customerCanTouch(menu.Image10));
    ASSERT_NE(menu.Image10Reason, nullptr);
    EXPECT_TRUE(customerSees(menu.Image10Reason)) << visibility::describe(menu.Image10Reason).toStdString();
    EXPECT_FALSE(menu.Image10Reason->text().isEmpty());
    EXPECT_EQ(menu.Image8Reason, nullptr);
    EXPECT_TRUE(customerCanTouch(menu.Image8));
    EXPECT_TRUE(menu.Image9->isEnabled());
    EXPECT_TRUE(customerCanTouch(menu.Image5));

    // With screens that are all there, no tile carries a reason.
    TfmManage full(nullptr, std::make_shared<RecordingScreens>());
    EXPECT_EQ(full.Image8Reason, nullptr);
    EXPECT_TRUE(full.Image8->isEnabled());

    // The production screens with the payment dialogs wired: the pre-order payment tile is live.
    auto wired = std::make_shared<TManagerScreens>();
    // A factory for payment dialogs is what makes the pre-order payment tile live.
    wired->payDialogsFor = [](OrderInProgress &order) {
        return std::make_shared<TCheckoutDialogs>(nullptr, nullptr, nullptr, order);
    };
    TfmManage withPayment(nullptr, wired);
    withPayment.show();
    QApplication::processEvents();
    EXPECT_TRUE(withPayment.Image10->isEnabled());
    EXPECT_EQ(withPayment.Image10Reason, nullptr);
    EXPECT_TRUE(customerCanTouch(withPayment.Image10));
}

namespace {
// Counts each reload of the order screen; it returns false.
struct CountingCheckout : NullCheckout
{
    int firstActions = 0;
    bool FirstAction() override
    {
        ++firstActions;
        return false;
    }
};
} // namespace

TEST(ManagerMenu, OneVisitFromTheOrderScreenGivesOneReload)
{
    ManagerFixture f;
    businessDay().OpenStatus = u("1");
    businessDay().SALEORIGIN = u("20240630");
    auto screens = std::make_shared<RecordingScreens>();
    auto entry = std::make_shared<TManagerEntry>(screens);
    int logins = 0;
    entry->runLogin = [&logins](QWidget *) {
        ++logins;
        return true;
    };
    auto checkout = std::make_shared<CountingCheckout>();
    MainServices services;
    services.manager = entry;
    services.checkout = checkout;
    TfmMain w(services);
    // Keeps the idle timer from entering the manager by itself during the test.
    w.Timer2.setInterval(kFarLimitMs); // the idle entry comes only when a test calls it
    w.show();
    QApplication::processEvents();
    w.Timer2.stop();
    QApplication::processEvents();
    // Ignores the reloads that start-up caused.
    checkout->firstActions = 0;

    // One corner alone, however often touched, neither starts the login nor reloads.
    for (int i = 0; i < 5; ++i)
        fingerTouch(w.Image3);
    QApplication::processEvents();
    EXPECT_EQ(logins, 0);
    EXPECT_EQ(checkout->firstActions, 0);

    // The menu shows modally; the test closes it with its close picture.
    bool menuSeen = false;
    // Runs inside the menu's modal loop, which the touch of the second corner starts.
    QTimer::singleShot(0, [&menuSeen] {
        auto *menu = qobject_cast<TfmManage *>(QApplication::activeModalWidget());
        menuSeen = menu != nullptr;
        if (menu)
            fingerTouch(menu->Image2);
    });
    fingerTouch(w.Image4);
    // Several rounds so that commands posted after the menu closes are handled.
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    EXPECT_TRUE(menuSeen);
    EXPECT_EQ(logins, 1);
    EXPECT_EQ(checkout->firstActions, 1); // command 101 reloads the order screen once
    EXPECT_TRUE(screens->opened.isEmpty());
}

namespace {
// The day close opened from the menu: the real close screen, closed with OK as staff would.
struct CloseScreens : RecordingScreens
{
    // The printer and connection the close screen is given.
    SerialDevices *printer = nullptr;
    QSqlDatabase db;
    QString closeTitle;
    // Runs the real close screen modally from the menu, records its title and presses its OK
    // button.
    void openDayClose(QWidget *parent) override
    {
        TfmMNG01_02 screen(parent, printer, db);
        screen.show();
        if (!waitExposed(&screen))
            return;
        closeTitle = screen.Label3->text();
        fingerTouch(screen.BitBtn2);
    }
};
// One group of one item with its English names, on the customer's screen while it lives.
struct OneItemMenu
{
    // Fills one group with one item at 9000 in the shared catalogue, with Korean and English
    // names.
    OneItemMenu()
    {
        TCatalogue &c = catalogue();
        c.iMenuGroup = 1;
        c.MenuGroup[1] = u("식사");
        c.en_MenuGroup[1] = QStringLiteral("Meals");
        c.MenuGroupIdx[1] = 1;
        c.menuName[1][1] = u("비빔밥");
        c.en_menuName[1][1] = QStringLiteral("Bibimbap");
        c.menuAmount[1][1] = 9000;
    }
    // Resets the shared catalogue so later tests do not see this item.
    ~OneItemMenu() { catalogue().resetAll(); }
};

// The prices the item tiles of the ordering screen show.
QStringList prices(const QWidget &screen)
{
    // Collects the texts of the controls hinted F_AMOUNT, in the order controlsWithHint returns
    // them.
    QStringList shown;
    for (const QWidget *p : controlsWithHint(&screen, QStringLiteral("F_AMOUNT")))
        shown << static_cast<const QLabel *>(p)->text();
    return shown;
}

void writeDemoEnglish(ManagerFixture &f)
{
    // Copies the demo English texts from the source tree into the program folder; the ASSERT only
    // returns from this helper.
    QFile english(kioskSourceDir() + QStringLiteral("/demo/ENGLISH.ini"));
    ASSERT_TRUE(english.open(QIODevice::ReadOnly));
    f.folder.write("ENGLISH.ini", english.readAll());
}
} // namespace

// An English customer, then the owner: the login, the menu, the close screen and the printed
// close report are in the store's language (Korean); the next customer still sees English.
TEST(ManagerMenu, TheOwnersScreensAndPapersKeepTheStoresLanguageAfterAnEnglishCustomer)
{
    ManagerFixture f;
    writeDemoEnglish(f);
    TKioskSettings &k = kioskSettings();
    // Both languages on, with Korean as the default.
    k.b_KOR = k.b_ENG = k.MULTI_LANGUAGE = true;
    k.DEFAULT_LANGUAGE = 0;
    businessDay().OpenStatus = u("1");
    businessDay().SALEORIGIN = u("20240630");
    Pty printer;
    // COM1 points at the pty, so the printed close report can be read back from the other end.
    f.folder.write("Servers.ini", QStringLiteral("[PORTS]\r\nCOM1=%1\r\n").arg(printer.slavePath()).toUtf8());
    SerialDevices devices{[] { return SerialRuntimeConfig{}; }};
    devices.openPrinterPorts(SerialPortSettings{});
    auto screens = std::make_shared<CloseScreens>();
    screens->printer = &devices;
    screens->db = f.store.db();
    auto entry = std::make_shared<TManagerEntry>(screens);
    QString loginTitle;
    entry->runLogin = [&loginTitle](QWidget *) {
        // Takes the store-language label at login time, while the customer is still in English.
        loginTitle = storeLang().sDSP_ARRAY_LABEL[10];
        return true;
    };
    const OneItemMenu menu;
    MainServices services;
    services.manager = entry;
    TfmMain w(services);
    w.Timer2.setInterval(kFarLimitMs);
    w.show();
    QApplication::processEvents();
    w.Timer2.stop();

    // The customer chooses English.
    ASSERT_TRUE(customerCanTouch(w.Image11)) << visibility::describe(w.Image11).toStdString();
    fingerTouch(w.Image11);
    // Waits until both the chosen language and the loaded texts are English.
    ASSERT_TRUE(waitUntil([&] { return customerLanguage() == 1 && lang().loadedLanguage == 1; }));
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();

    // The owner: the two corners, the menu, its close tile, then the menu's close picture.
    QString menuTitle, menuState;
    QStringList pricesBehind;
    bool menuSeen = false;
    QTimer::singleShot(0, [&] {
        auto *menu = qobject_cast<TfmManage *>(QApplication::activeModalWidget());
        menuSeen = menu != nullptr;
        if (!menu)
            return;
        menuTitle = menu->Label3->text();
        menuState = menu->Panel3->text();
        // A save of the sold-out screen has the customer's screen redraw its marks while the
        // staff screens stay open: the customer's screen keeps the customer's language.
        postMainScreenCommand(MainCommand::RefreshSoldOut);
        QApplication::processEvents();
        pricesBehind = prices(w);
        // The close tile (tag 0 on an open day) runs the close screen, then the close picture
        // leaves the menu.
        fingerTouch(menu->Image4);
        fingerTouch(menu->Image2);
    });
    fingerTouch(w.Image3);
    fingerTouch(w.Image4);
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    ASSERT_TRUE(menuSeen);
    EXPECT_EQ(loginTitle, u("관리화면"));
    EXPECT_EQ(menuTitle, u("관리화면"));
    EXPECT_EQ(menuState, u("영업중 ( 영업일자 : 2024-06-30 )"));
    EXPECT_EQ(screens->closeTitle, u("업무마감"));
    EXPECT_EQ(businessDay().OpenStatus, u("0"));
    // Reads what arrived at the printer within 300 ms and decodes it from CP949.
    const QString paper = cp949::decode(printer.readDue(0, 300));
    EXPECT_TRUE(paper.contains(u("<< 업무마감 >>"))) << paper.toStdString();
    // The close time comes from the fixture's test clock.
    EXPECT_TRUE(paper.contains(u("마감시간    : 2024-06-30 10:15:07"))) << paper.toStdString();
    EXPECT_FALSE(paper.contains(QStringLiteral("Closed at"))) << paper.toStdString();
    EXPECT_EQ(pricesBehind, QStringList{QStringLiteral("9,000 won")});

    // The next customer is still served in English.
    EXPECT_EQ(prices(w), QStringList{QStringLiteral("9,000 won")});
    EXPECT_EQ(customerLanguage(), 1);
    EXPECT_EQ(Words::customer().picturePrefix(), QStringLiteral("en_"));
    EXPECT_EQ(lang().loadedLanguage, 1);
    // The customer's texts are still the English ones, while the store's stayed Korean.
    EXPECT_EQ(lang().sDSP_ARRAY_LABEL[10], QStringLiteral("Manager"));
}

// Saving the settings in manager mode starts the default language anew, as at start-up.
TEST(ManagerMenu, SavedSettingsGiveTheNextCustomerTheDefaultLanguage)
{
    ManagerFixture f;
    writeDemoEnglish(f);
    TKioskSettings &k = kioskSettings();
    k.DEFAULT_LANGUAGE = 0;
    // Loads Korean, then English for the customer, so the two language sets differ before the
    // save.
    LoadLanguage(0, 0);
    LoadLanguage(1, 0);
    testCustomer().choose(1);
    EXPECT_EQ(lang().sDSP_ARRAY_LABEL[10], QStringLiteral("Manager"));
    EXPECT_EQ(storeLang().sDSP_ARRAY_LABEL[10], u("관리화면"));
    // Resets the customer's language to the default, Korean, and reloads its texts.
    deriveKioskSettings(k); // what the settings screen's save runs
    EXPECT_EQ(customerLanguage(), 0);
    EXPECT_EQ(Words::customer().picturePrefix(), QString());
    EXPECT_EQ(lang().loadedLanguage, 0);
    EXPECT_EQ(lang().sDSP_ARRAY_LABEL[10], u("관리화면"));
}
