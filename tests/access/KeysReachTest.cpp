#include "AccessFixture.h"
#include "AccessTree.h"

#include "app/CheckoutDialogs.h"
#include "core/settings/KioskSettings.h"
#include "core/settings/Language.h"
#include "core/settings/Settings.h"
#include "payment/points/PointServices.h"
#include "core/settings/MessageNumbers.h"
#include "core/widgets/TfmLIST.h"
#include "support/Visibility.h"

#include <QApplication>
#include <QLabel>

namespace {

// The ordering window on a real checkout (no devices), the mode allowed with its defaults, its
// voice recorded, and a menu of three groups: 식사 (the sale tests' menu), 음료 (three drinks)
// and 분식 (a set and two dishes, one of them the set 떡볶이 세트 of the screen).
class KeysReach : public CheckoutScreenTest<TKioskCheckout>
{
protected:
    void SetUp() override
    {
        SaleCoreTest::SetUp();
        lang().sMSG_ARRAY[DSP_MSG_WON_STRING] = QStringLiteral("원");
        TCatalogue &c = catalogue();
        struct Item
        {
            int g, i;
            const char *name, *en;
            int price;
            const char *set;
        };
        // clang-format off
        const Item items[] = {
            {2, 1, "콜라", "Cola", 2000, ""},
            {2, 2, "사이다", "Cider", 2000, ""},
            {2, 3, "식혜", "Sikhye", 3000, ""},
            // slots 4 and 5 of the 3x3 grid lie past the screen's edges: no finger or key reaches them
            {2, 4, "보리차", "Barley tea", 1000, ""},
            {2, 5, "수정과", "Sujeonggwa", 3000, ""},
            {3, 1, "떡볶이 세트", "Tteokbokki set", 8000, "SET1"},
            {3, 2, "김밥", "Gimbap", 4000, ""},
            {3, 3, "순대", "Sundae", 5000, ""},
            {3, 26, "라면", "Ramyeon", 4500, ""}, // the group's second page
        };
        // clang-format on
        c.iMenuGroup = 3;
        c.MenuGroupIdx[2] = 2;
        c.MenuGroup[2] = QStringLiteral("음료");
        c.en_MenuGroup[2] = QStringLiteral("Drinks");
        c.MenuGroupIdx[3] = 3;
        c.MenuGroup[3] = QStringLiteral("분식");
        c.en_MenuGroup[3] = QStringLiteral("Snacks");
        c.MenuExtend[3] = true;
        for (const Item &it : items) {
            c.menuSTOCK[it.g][it.i] = QStringLiteral("B%1%2").arg(it.g).arg(it.i);
            c.menuName[it.g][it.i] = QString::fromUtf8(it.name);
            c.en_menuName[it.g][it.i] = QString::fromUtf8(it.en);
            c.menuAmount[it.g][it.i] = it.price;
            c.menuKIT[it.g][it.i] = QStringLiteral("1");
            c.menuVat[it.g][it.i] = QStringLiteral("과세");
            c.menuSet[it.g][it.i] = QString::fromUtf8(it.set);
        }
        accessSettings() = TAccessSettings();
        accessSettings().Use = true;
        auto rec = std::make_unique<RecordingSpeaker>();
        voice = rec.get();
        accessMode().setSpeaker(std::move(rec));
        cart = std::make_shared<CartController>(order, std::make_shared<SetMenuHandler>());
        co = std::make_shared<TKioskCheckout>(CheckoutDevices{}, cart, order);
        co->setDatabase(tdb.connectionName());
        screenDevices = std::make_shared<NullKioskDevices>();
        open();
        attachAccessMode(w);
        QApplication::processEvents();
    }
    void TearDown() override
    {
        accessMode().leave();
        CheckoutScreenTest::TearDown();
    }
    QString heard() const { return voice->lines.join(QLatin1Char('\n')); }
    QStringList stopNames()
    {
        QStringList names;
        for (QWidget *c : accessMode().controls(w))
            names << AccessMode::nameOf(c);
        return names;
    }
    // The tree of the window in front once its look is laid on and it was said.
    QStringList faultsNow(QWidget *window) { return unreachableControls(window, w, &highestMm); }

    RecordingSpeaker *voice = nullptr;
    double highestMm = 0;
};

// A customer changes groups (and a group's page) by the keys, back and forth: after each group
// change the group is said
// with the number of its items the keys reach (not those the grid puts past the screen's edges), every item of it is a stop with its name and amount, and every
// control of the screen has a stop, a name and its place on the screen within a seated
// customer's reach. (Before, the tiles of a group chosen in the mode lay off the screen with no
// height and only the group shown on entry could be ordered.)
TEST_F(KeysReach, EveryGroupsItemsAreStopsAfterAnyGroupChange)
{
    struct Change
    {
        const char *tab;   // a group's tab, or a page arrow
        const char *heard; // what a group change says (nullptr: a page change)
        QStringList items; // stops, by the start of their names
    };
    const Change changes[] = {
        {"음료",
         "음료, 메뉴 세 개",
         {QStringLiteral("콜라 2,000원"), QStringLiteral("사이다 2,000원"), QStringLiteral("식혜 3,000원")}},
        {"분식",
         "분식, 메뉴 네 개",
         {QStringLiteral("떡볶이 세트 8,000원"), QStringLiteral("김밥 4,000원"), QStringLiteral("순대 5,000원")}},
        {"다음 메뉴", nullptr, {QStringLiteral("라면 4,500원"), QStringLiteral("이전 메뉴")}},
        {"이전 메뉴", nullptr, {QStringLiteral("떡볶이 세트 8,000원"), QStringLiteral("다음 메뉴")}},
        // six items, two of them in slots 4 and 5
        {"식사", "식사, 메뉴 네 개", {QStringLiteral("김치찌개 8,000원"), QStringLiteral("세트A 10,000원")}},
        {"음료", "음료, 메뉴 세 개", {QStringLiteral("콜라 2,000원"), QStringLiteral("식혜 3,000원")}},
    };
    QTest::keyClick(w, Qt::Key_F12);
    ASSERT_TRUE(accessMode().on());
    ASSERT_TRUE(waitUntil([&] { return w->property("accessAnnounced").toBool() && accessMode().settled(); }));
    EXPECT_EQ(faultsNow(w), QStringList());
    for (const Change &ch : changes) {
        SCOPED_TRACE(ch.tab);
        voice->lines.clear();
        KeyDriver keys({pick(QString::fromUtf8(ch.tab))});
        keys.start();
        ASSERT_TRUE(waitUntil([&] { return keys.done(); })) << keys.stuck().toStdString();
        ASSERT_TRUE(waitUntil([&] { return !ch.heard || voice->lines.contains(QString::fromUtf8(ch.heard)); }))
            << heard().toStdString();
        ASSERT_TRUE(waitUntil([&] { return accessMode().settled(); }));
        QApplication::processEvents();
        const QStringList names = stopNames();
        for (const QString &item : ch.items)
            EXPECT_TRUE(std::any_of(names.begin(), names.end(), [&](const QString &n) { return n.startsWith(item); }))
                << item.toStdString() << " is no stop; the stops: " << names.join(QStringLiteral(" | ")).toStdString();
        const QStringList faults = faultsNow(w);
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
        // what is only read stays above the band: no caption of an item lands on the cart's line
        for (QWidget *name : w->findChildren<QWidget *>())
            if (name->isVisible() && name->property("Hint").toString() == QLatin1String("F_NAME"))
                EXPECT_TRUE(customerSees(name)) << visibility::describe(name).toStdString();
        EXPECT_TRUE(customerSees(w->imPAYMENT));
    }
    // the other language after the group changes (the screen comes back on its first group),
    // then a group change in it
    w->Image11Click(1);
    ASSERT_TRUE(waitUntil([&] { return accessMode().settled() && stopNames().contains(QStringLiteral("Drinks")); }))
        << stopNames().join(QStringLiteral(" | ")).toStdString();
    voice->lines.clear();
    KeyDriver english({pick(QStringLiteral("Drinks"))});
    english.start();
    ASSERT_TRUE(waitUntil([&] { return english.done(); })) << english.stuck().toStdString();
    ASSERT_TRUE(waitUntil([&] { return voice->lines.contains(QStringLiteral("Drinks, 3 items")); }))
        << heard().toStdString();
    ASSERT_TRUE(waitUntil([&] { return accessMode().settled(); }));
    QApplication::processEvents();
    {
        const QStringList names = stopNames();
        EXPECT_TRUE(std::any_of(names.begin(), names.end(), [](const QString &n) { return n.startsWith(u"Sikhye"); }))
            << names.join(QStringLiteral(" | ")).toStdString();
        const QStringList faults = faultsNow(w);
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
    }
    w->Image11Click(0);
    ASSERT_TRUE(waitUntil([&] { return accessMode().settled() && stopNames().contains(QStringLiteral("음료")); }));
    KeyDriver back({pick(QStringLiteral("음료"))});
    back.start();
    ASSERT_TRUE(waitUntil([&] { return back.done(); })) << back.stuck().toStdString();
    // and an item of the group in front goes into the cart by the keys
    KeyDriver keys({pick(QStringLiteral("식혜"))});
    keys.start();
    ASSERT_TRUE(waitUntil([&] { return keys.done(); })) << keys.stuck().toStdString();
    ASSERT_TRUE(waitUntil([&] { return !cart->model.lines().empty(); }));
    EXPECT_EQ(cart->model.lines()[0].name, QStringLiteral("식혜"));
    EXPECT_GT(highestMm, 0.0);
    std::printf("highest control centre at the README's mounting: %.0f mm\n", highestMm);
}

// The staff call by the keys: its reasons are stops with their names, the close key is named,
// the list waits three times as long in the mode, and the reason picked calls staff. This kiosk
// has no kitchen printer and no number for a text message: the customer reads and hears that
// the call did not go out.
TEST_F(KeysReach, TheStaffCallsReasonsAreNamedStopsAndACallThatWentNowhereIsSaidSo)
{
    QTest::keyClick(w, Qt::Key_F12);
    ASSERT_TRUE(accessMode().on());
    QStringList listFaults, listStops;
    QString countdown;
    auto list = [] { return qobject_cast<TfmLIST *>(accessMode().currentWindow()); };
    KeyDriver keys({
        pick(QStringLiteral("직원호출")),
        happen(
            "TfmLIST", [&] { return list() && list()->lCountdown->isVisible(); },
            [&] {
                countdown = list()->lCountdown->text();
                listFaults = unreachableControls(list(), w);
                for (QWidget *c : accessMode().controls(list()))
                    listStops << AccessMode::nameOf(c);
            }),
        pick(QStringLiteral("기타"), "TfmLIST"),
        key(0, "TfmMain"),
    });
    keys.start();
    ASSERT_TRUE(waitUntil([&] { return keys.done(); })) << keys.stuck().toStdString() << "\n" << heard().toStdString();
    EXPECT_TRUE(listFaults.isEmpty()) << listFaults.join(QLatin1Char('\n')).toStdString();
    QStringList sorted = listStops;
    sorted.sort();
    EXPECT_EQ(sorted, (QStringList{QStringLiteral("기타"), QStringLiteral("닫기"), QStringLiteral("신용카드관련"),
                                   QStringLiteral("주문관련"), QStringLiteral("현금관련")}));
    EXPECT_EQ(countdown, QStringLiteral("60")); // 20 s, three times as long in the mode
    EXPECT_TRUE(std::any_of(voice->lines.begin(), voice->lines.end(), [](const QString &l) {
        return l.startsWith(QStringLiteral("기타, 버튼"));
    })) << heard().toStdString();
    const QString notCalled = QStringLiteral("직원을 호출하지 못했습니다. 카운터에 문의해주세요.");
    ASSERT_TRUE(waitUntil([&] { return voice->lines.contains(notCalled); })) << heard().toStdString();
    EXPECT_EQ(w->lMSG->text(), notCalled);
    EXPECT_TRUE(customerSees(w->lMSG));
}

} // namespace

namespace {

// Each dialog on the way of an order by the keys, walked as a screen reader walks it: the
// set dialog at each step, the payment chooser. Every customer control has a stop, a name
// and its place on the screen within a seated customer's reach.
TEST_F(KeysReach, EveryDialogOfASetOrderHasEachControlReachable)
{
    TCatalogue &c = catalogue();
    c.menuSetGUBUN[3][1] = QStringLiteral("1"); // 떡볶이 세트 step by step: 매운맛 or 순한맛, 계란, 치즈 or 떡
    c.SetMenuMaster[1].Cnt = 3;
    // the pay key offers cash and card
    settings().useCredit = true;
    kioskSettings().CASH_MACHINE_TYPE = 1;
    kioskSettings().useCASH_MACHINE = true;
    auto dialogs = std::make_shared<TCheckoutDialogs>(nullptr, nullptr, nullptr, order);
    dialogs->database = co->database();
    dialogs->pointServices = [this] {
        PointServices p;
        p.db = co->database();
        p.order = co->openOrder();
        return p;
    };
    co->setDialogs(dialogs);
    TreeWatch watch(w);
    KeyDriver keys({key(Qt::Key_F12), pick(QStringLiteral("분식")), pick(QStringLiteral("떡볶이 세트")),
                    pick(QStringLiteral("매운맛"), "TfmSETMENU_SELECT"),
                    pick(QStringLiteral("계란"), "TfmSETMENU_SELECT"),
                    pick(QStringLiteral("치즈"), "TfmSETMENU_SELECT"), key(0, "TfmMain"),
                    pick(QStringLiteral("결제하기"), "TfmMain"), key(0, "TfmPAYMENT_02"),
                    // walked: the customer goes back (the chooser's own keys are not what is tested here)
                    happen(
                        "TfmPAYMENT_02", [&] { return watch.windows.contains(QStringLiteral("TfmPAYMENT_02")); },
                        [] { static_cast<QDialog *>(accessMode().currentWindow())->reject(); }),
                    key(0, "TfmMain")});
    keys.start();
    ASSERT_TRUE(waitUntil([&] { return keys.done(); })) << keys.stuck().toStdString() << "\n" << heard().toStdString();
    ASSERT_EQ(cart->model.lines().size(), 1u);
    EXPECT_TRUE(watch.windows.contains(QStringLiteral("TfmSETMENU_SELECT")))
        << watch.windows.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(watch.faults.isEmpty()) << watch.faults.join(QLatin1Char('\n')).toStdString();
    std::printf("windows walked: %s; highest control centre: %.0f mm\n",
                qPrintable(watch.windows.join(QLatin1Char(' '))), watch.highestMm);
}

} // namespace
