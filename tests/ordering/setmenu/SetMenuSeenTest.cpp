#include "SetMenuFixture.h"
#include "support/TestCustomer.h"
#include "support/Finger.h"
#include "support/WaitUntil.h"

#include "core/settings/IniFile.h"
#include "core/settings/KioskSettings.h"
#include "core/store/OrderRecord.h"
#include "core/catalogue/GetInitData.h"
#include "checkout/MainServices.h"
#include "core/widgets/ScreenWidgets.h"
#include "ordering/TfmMain.h"
#include "ordering/cart/CartController.h"
#include "ordering/cart/TfrmMenu.h"
#include "ordering/cart/TfrmMenuSet.h"
#include "ordering/setmenu/SetMenuDialogs.h"
#include "ordering/setmenu/SetMenuHandler.h"
#include "support/TestDatabase.h"
#include "support/Visibility.h"

#include <QApplication>
#include <QFile>
#include <QFontMetrics>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTest>
#include <functional>
#include <memory>
#include "support/TestPaths.h"

// What a customer sees and touches in the set dialogs, and a long series of touches on every
// control of each dialog (run once under AddressSanitizer in the closing check).
namespace {

void settle()
{
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

enum class Kind { Select, SelN, SelNTopping, Topping, Set321, Simple };

struct Case
{
    const char *name;
    Kind kind;
};
void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.name;
}

// Each dialog opened on the fixture's sets as the set handling would open it.
std::unique_ptr<SetMenuFrame> openDialog(Kind kind)
{
    std::unique_ptr<SetMenuFrame> d;
    switch (kind) {
    case Kind::Select: {
        auto *x = new TfmSETMENU_SELECT;
        x->idx = 1;
        d.reset(x);
        break;
    }
    case Kind::SelN: {
        auto *x = new TfmSETMENU_SEL_N;
        x->idx = 3;
        d.reset(x);
        break;
    }
    case Kind::SelNTopping: {
        auto *x = new TfmSETMENU_SEL_N_TOPPING;
        x->iSetGroupNo3 = 12;
        x->iSetOrderAmount = 4500;
        x->sSet = QStringLiteral("불고기 , 닭갈비 , ");
        x->maxLines = 8;
        d.reset(x);
        break;
    }
    case Kind::Topping: {
        auto *x = new TfmSETMENU_TOPPING;
        x->iSetGroupNo3 = 12;
        d.reset(x);
        break;
    }
    case Kind::Set321: {
        auto *x = new TfmSETMENU3_2_1;
        x->iSetGroupNo1 = 10;
        x->iSetGroupNo2 = 11;
        x->iSetGroupNo3 = 13;
        d.reset(x);
        break;
    }
    case Kind::Simple: {
        auto *x = new TfmSETMENU_SIMPLE;
        x->idx = 4;
        d.reset(x);
        break;
    }
    }
    d->iSelMenuGroup = 1;
    d->iSelMenuNo = kind == Kind::Select                              ? 1
                    : kind == Kind::SelN || kind == Kind::SelNTopping ? 3
                    : kind == Kind::Topping                           ? 2
                    : kind == Kind::Set321                            ? 1
                                                                      : 4;
    d->show();
    settle();
    return d;
}

// Touchable pictures and captions of the dialog, in creation order. A control lying wholly
// outside its own parent (an option line's second remove key, below the line's edge) is on no
// screen, so no finger reaches it.
QList<QPointer<ClickLabel>> touchables(QWidget *d)
{
    QList<QPointer<ClickLabel>> out;
    for (ClickLabel *c : d->findChildren<ClickLabel *>())
        if (c->isVisible() && !c->testAttribute(Qt::WA_TransparentForMouseEvents) && hintOf(c) != "-"
            && c->parentWidget()->rect().intersects(c->geometry()))
            out << c;
    return out;
}

// A touch on c; no touch may delete the control it is handled on (a redraw defers that to the
// event loop), so c outlives its own touch.
void touchAt(ClickLabel *c, int x)
{
    QPointer<ClickLabel> alive(c);
    // a control in a scrolled box is touched as a customer reaches it: the box swiped to it first
    for (QWidget *p = c->parentWidget(); p; p = p->parentWidget())
        if (auto *box = qobject_cast<QScrollArea *>(p)) {
            box->ensureWidgetVisible(c, 0, 0);
            settle();
            break;
        }
    if (!alive)
        return;
    fingerTouchAt(c, QPoint(x, c->height() / 2));
    EXPECT_TRUE(alive) << "a touch deleted the control it ran on";
    settle();
}

// Half way through: a few options taken, so option lines stand in the box.
void takeSome(SetMenuFrame &d, Kind kind)
{
    auto pick = [&](int i) {
        waitUntil([&] { return !d.Timer2.isActive(); });
        for (QWidget *x : d.findChildren<QWidget *>())
            if (hintOf(x) == "F_MENU" && tagOf(x) == i && qobject_cast<ClickLabel *>(x) && x->isVisible()
                && !x->testAttribute(Qt::WA_TransparentForMouseEvents)) {
                fingerTouch(x);
                settle();
                return;
            }
        ADD_FAILURE() << "no tile " << i;
    };
    switch (kind) {
    case Kind::Select:
    case Kind::SelN:
        pick(1);
        pick(2);
        break;
    case Kind::Topping:
    case Kind::SelNTopping:
        pick(2);
        pick(4);
        break;
    case Kind::Set321: {
        auto &x = static_cast<TfmSETMENU3_2_1 &>(d);
        x.menuGroupClick(1, 1);
        x.menuGroupClick(2, 2);
        settle();
        pick(1);
        break;
    }
    case Kind::Simple: {
        auto &x = static_cast<TfmSETMENU_SIMPLE &>(d);
        x.menuClick(1, 1);
        x.menuClick(3, 2);
        settle();
        break;
    }
    }
}

class SetDialogSeen
    : public SetMenuFixture
    , public ::testing::WithParamInterface<Case>
{
};

TEST_P(SetDialogSeen, HeaderOptionLinesAndCaptionsAreSeen)
{
    std::unique_ptr<SetMenuFrame> d = openDialog(GetParam().kind);
    takeSome(*d, GetParam().kind);
    ASSERT_TRUE(d->isVisible());

    // the header is read from a step away: the name in 64 pixels, quantity, price and total
    EXPECT_TRUE(customerSees(d->lStockName, 40));
    EXPECT_GE(visibility::fontPoints(d->lStockName), 64 * 72.0 / 96 - 0.01);
    EXPECT_TRUE(captionFits(d->lAmount));
    EXPECT_TRUE(customerSees(d->lAmount, 24));
    EXPECT_TRUE(captionFits(d->lTotal));
    EXPECT_TRUE(customerSees(d->lTotal, 24));
    if (GetParam().kind != Kind::SelNTopping)
        EXPECT_TRUE(customerSees(d->lQTY, 24));

    if (GetParam().kind == Kind::Simple) {
        auto &s = static_cast<TfmSETMENU_SIMPLE &>(*d);
        for (int r = 1; r <= s.rules->rows; ++r) {
            EXPECT_TRUE(customerSees(s.findChild<QLabel *>(QStringLiteral("lRowNo%1").arg(r)))) << "row " << r;
            EXPECT_TRUE(customerSees(s.findChild<QLabel *>(QStringLiteral("lRowCaption%1").arg(r)))) << "row " << r;
        }
        EXPECT_TRUE(customerCanTouch(s.Image3));
        EXPECT_TRUE(customerCanTouch(s.Image12));
        return;
    }

    // every option line at its height, with its name, count and amount; toppings add X, - and +
    ASSERT_GE(d->APROD.size(), 2);
    for (const auto &l : d->APROD) {
        ASSERT_TRUE(l);
        EXPECT_EQ(l->height(), 68);
        EXPECT_TRUE(customerSees(l->lMenuName)) << l->lMenuName->text().toStdString();
        EXPECT_TRUE(customerSees(l->lAMOUNT));
        if (hintOf(l) == "F_SET3" && !l->imQTY->isHidden()) {
            EXPECT_TRUE(customerSees(l->lQTY));
            EXPECT_TRUE(customerCanTouch(l->imClear));
            EXPECT_TRUE(customerCanTouchAt(l->imQTY, QPoint(20, 30))) << "minus";
            EXPECT_TRUE(customerCanTouchAt(l->imQTY, QPoint(l->imQTY->width() - 20, 30))) << "plus";
        }
    }

    // option tiles: a caption with a price has it on a line of its own
    const QRegularExpression price(QStringLiteral("\\d00$"));
    int priced = 0;
    for (QLabel *cap : d->findChildren<QLabel *>())
        if ((hintOf(cap) == "F_MENU" || hintOf(cap).startsWith("F_SET")) && cap->isVisible()
            && price.match(cap->text()).hasMatch()) {
            EXPECT_TRUE(cap->text().contains('\n')) << cap->text().toStdString();
            EXPECT_TRUE(customerSees(cap));
            ++priced;
        }
    if (GetParam().kind != Kind::SelN) // both its steps are chosen: no tiles left
        EXPECT_GT(priced, 0);
}

// Touches on every tile, stepper half, line button, back and restart, in rounds, then done
// (with one more option tile each time it is refused); the dialog must survive each and keep
// its lines at their height. Tiles and lines go first, then back once (a step is open then:
// back on the first step would cancel), then the other buttons; cancel never (it would end the
// series). Returns the number of touches.
int touchEveryControl(SetMenuFrame &d)
{
    QList<QWidget *> cancel, back, done;
    if (auto *x = qobject_cast<TfmSETMENU_SELECT *>(&d))
        cancel << x->Image6, back << x->Image4;
    if (auto *x = qobject_cast<TfmSETMENU_SEL_N *>(&d))
        back << x->Image4, done << x->Image7;
    if (auto *x = qobject_cast<TfmSETMENU_TOPPING *>(&d))
        cancel << x->Image6, done << x->Image4;
    if (auto *x = qobject_cast<TfmSETMENU_SEL_N_TOPPING *>(&d))
        done << x->Image4;
    if (auto *x = qobject_cast<TfmSETMENU3_2_1 *>(&d))
        cancel << x->Image6, done << x->Image4;
    if (auto *x = qobject_cast<TfmSETMENU_SIMPLE *>(&d))
        cancel << x->Image6, done << x->Image4;
    auto touch = [&](QPointer<ClickLabel> c) {
        if (!c || !d.isVisible())
            return;
        touchAt(c, c->width() / 2);
        if (c && c->isVisible() && c->width() > 90 && c->height() <= 100 && !back.contains(c.data())) {
            touchAt(c, 20); // steppers: both halves
            if (c)
                touchAt(c, c->width() - 20);
        }
    };
    auto asLabel = [](QWidget *b) { return QPointer<ClickLabel>(static_cast<ClickLabel *>(b)); };
    int touches = 0;
    for (int round = 0; round < 3 && d.isVisible(); ++round) {
        QList<QPointer<ClickLabel>> all = touchables(&d);
        all.removeIf([&](const QPointer<ClickLabel> &c) {
            return !c || cancel.contains(c.data()) || back.contains(c.data()) || done.contains(c.data());
        });
        const auto buttons = std::stable_partition(all.begin(), all.end(), [&](const QPointer<ClickLabel> &c) {
            return c && c->parentWidget() != &d; // tiles and lines before the form's buttons
        });
        for (auto it = all.begin(); it != all.end() && d.isVisible(); ++it) {
            if (it == buttons)
                for (QWidget *b : back)
                    touch(asLabel(b)), ++touches;
            if (!*it || !(*it)->isVisible())
                continue;
            touch(*it);
            ++touches;
            for (const auto &l : d.APROD)
                if (l && d.isVisible())
                    EXPECT_EQ(l->height(), 68);
        }
    }
    for (int k = 0; k < 12 && d.isVisible(); ++k) {
        for (QWidget *b : done)
            touch(asLabel(b));
        waitUntil([&] { return !d.Timer2.isActive(); });
        // one option tile of each choice row, in turn, so a sold-out one does not hold the series
        for (const char *hint : {"F_MENU", "F_SET1", "F_SET2"}) {
            QList<QPointer<ClickLabel>> tiles = touchables(&d);
            tiles.removeIf([&](const QPointer<ClickLabel> &c) { return !c || hintOf(c) != hint; });
            if (!tiles.isEmpty())
                touch(tiles[k % tiles.size()]);
        }
    }
    settle();
    return touches;
}

TEST_P(SetDialogSeen, SurvivesTouchesOnEveryControl)
{
    std::unique_ptr<SetMenuFrame> d = openDialog(GetParam().kind);
    EXPECT_GT(touchEveryControl(*d), 0);
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(d->result(), 1) << "accepted at the end";
}

INSTANTIATE_TEST_SUITE_P(Dialogs, SetDialogSeen,
                         ::testing::Values(Case{"Step", Kind::Select}, Case{"SelectN", Kind::SelN},
                                           Case{"SelectNTopping", Kind::SelNTopping}, Case{"Topping", Kind::Topping},
                                           Case{"TwoChoice", Kind::Set321}, Case{"Simple", Kind::Simple}),
                         [](const ::testing::TestParamInfo<Case> &i) { return std::string(i.param.name); });

// The demo store's own sets, loaded from its menu and settings as the kiosk loads them, touched
// under each set dialog setting through the set handling: every dialog it opens gets the series,
// and what a dialog accepted is what the set line charges.
struct DemoCase
{
    int setMenuType;
    QStringList dialogs; // dialog classes the demo's sets open under the setting
};
void PrintTo(const DemoCase &c, std::ostream *os)
{
    *os << "SetMenuType " << c.setMenuType;
}

class DemoSetDialogs
    : public SetMenuFixture
    , public ::testing::WithParamInterface<DemoCase>
{
protected:
    void SetUp() override
    {
        SetMenuFixture::SetUp();
        const QString demo = (kioskSourceDir() + QStringLiteral("/demo/"));
        for (const char *ini : {"KOREAN.ini", "KIOSK.ini"}) {
            QFile::remove(folder.file(ini));
            ASSERT_TRUE(QFile::copy(demo + ini, folder.file(ini)));
        }
        readKioskIni(IniFile(folder.file("KIOSK.ini")), {}, kioskSettings());
        kioskSettings().useSetMenuType = GetParam().setMenuType;
        LoadLanguage(0, 0);
        QFile menu((kioskSourceDir() + QStringLiteral("/kiosk/store/demo-menu.sql")));
        ASSERT_TRUE(menu.open(QIODevice::ReadOnly));
        QString sql = QString::fromUtf8(menu.readAll());
        sql.remove(QRegularExpression(QStringLiteral("^COMMIT;"), QRegularExpression::MultilineOption));
        db = std::make_unique<TestDatabase>(sql); // it runs the rows in one transaction of its own
        ASSERT_TRUE(db->ok()) << db->error().toStdString();
        TCatalogueOptions o;
        o.useSetMenuType = GetParam().setMenuType;
        ASSERT_EQ(GetInitData(db->db(), o), QString());
    }
    std::unique_ptr<TestDatabase> db;
};

TEST_P(DemoSetDialogs, EveryDialogSurvivesTouchesOnEveryControl)
{
    constexpr int kRoom = 99;
    SetMenuHandler handler;
    QStringList opened;
    int accepted = 0; // what the dialogs of one set accepted
    handler.runDialog = [&](SetMenuFrame &d) {
        d.show();
        settle();
        opened << QString::fromLatin1(d.metaObject()->className());
        EXPECT_GT(touchEveryControl(d), 0) << opened.last().toStdString();
        if (d.result() == 1)
            accepted += d.SetOrderAmount;
        return d.result();
    };
    const TCatalogue &c = catalogue();
    int sets = 0;
    for (int g = 1; g <= cat::kGroups; ++g)
        for (int i = 1; i <= cat::kItems; ++i) {
            if (!handler.opensDialog(g, i))
                continue;
            SCOPED_TRACE(c.menuName[g][i].toStdString());
            ++sets;
            accepted = 0;
            const ISetMenus::Answer a = handler.openSetDialog(g, i, 1, kRoom);
            ASSERT_EQ(a.kind, ISetMenus::Answer::Chosen) << "the series ends with done";
            EXPECT_GE(a.qty, 1);
            EXPECT_LE(a.qty, kRoom);
            EXPECT_EQ(a.setAmount, accepted) << "charged as the dialog showed";
            EXPECT_EQ(a.setText.isEmpty(), a.composition.iSEQ[1] < 1);
        }
    EXPECT_GT(sets, 0);
    opened.removeDuplicates();
    opened.sort();
    QStringList expected = GetParam().dialogs;
    expected.sort();
    EXPECT_EQ(opened.join(' ').toStdString(), expected.join(' ').toStdString());
}

// The demo's option names as a customer on the English screen reads them on the simple
// dialog's tiles: each on its one line, at a readable size ("Scorched Rice Soup" was cut).
TEST_P(DemoSetDialogs, SimpleTileNamesFitTheirLineInEnglish)
{
    testCustomer().choose(1);
    SetMenuHandler handler;
    int names = 0;
    handler.runDialog = [&](SetMenuFrame &d) {
        d.show();
        settle();
        if (qobject_cast<TfmSETMENU_SIMPLE *>(&d))
            for (QLabel *l : d.findChildren<QLabel *>())
                if (l->isVisible() && hintOf(l).startsWith(QLatin1String("F_SET")) && l->wordWrap()
                    && !l->text().isEmpty()) {
                    ++names;
                    EXPECT_LE(QFontMetrics(l->font()).horizontalAdvance(l->text()), l->contentsRect().width())
                        << l->text().toStdString();
                    EXPECT_GE(visibility::fontPoints(l), visibility::kMinPointSize) << l->text().toStdString();
                }
        return 2;
    };
    for (int g = 1; g <= cat::kGroups; ++g)
        for (int i = 1; i <= cat::kItems; ++i)
            if (handler.opensDialog(g, i))
                handler.openSetDialog(g, i, 1, 99);
    if (GetParam().dialogs.contains(QStringLiteral("TfmSETMENU_SIMPLE")))
        EXPECT_GT(names, 0);
}

INSTANTIATE_TEST_SUITE_P(Demo, DemoSetDialogs,
                         ::testing::Values(DemoCase{0,
                                                    {"TfmSETMENU_SELECT", "TfmSETMENU_TOPPING", "TfmSETMENU_SIMPLE",
                                                     "TfmSETMENU_SEL_N", "TfmSETMENU_SEL_N_TOPPING"}},
                                           DemoCase{1, {"TfmSETMENU3_2_1"}}, DemoCase{2, {"TfmSETMENU_SELECT"}},
                                           DemoCase{3, {"TfmSETMENU_TOPPING"}}, DemoCase{4, {"TfmSETMENU_SIMPLE"}}),
                         [](const ::testing::TestParamInfo<DemoCase> &i) {
                             return "SetMenuType" + std::to_string(i.param.setMenuType);
                         });

class SetMenuSeenTest : public SetMenuFixture
{
};

// The simple dialog redraws the row it was touched in: a second touch on the same tile used
// to run on a deleted control.
TEST_F(SetMenuSeenTest, SimpleTileTouchedTwiceAndSoldOutRefused)
{
    catalogue().SetMenuClose[10][2] = "1";
    std::unique_ptr<SetMenuFrame> d = openDialog(Kind::Simple);
    auto &s = static_cast<TfmSETMENU_SIMPLE &>(*d);
    auto tileOf = [&](int row, int item) -> ClickLabel * {
        for (ClickLabel *c : s.APanel[size_t(row)]->findChildren<ClickLabel *>())
            if (c->isVisible() && tagOf(c) == s.rules->group[size_t(row)] * 1000 + item && hintOf(c) != "-")
                return c;
        return nullptr;
    };
    for (int k = 0; k < 2; ++k) {
        ClickLabel *t = tileOf(3, 1);
        ASSERT_NE(t, nullptr);
        ASSERT_TRUE(customerCanTouchAt(t, t->rect().center())); // its check mark sits in a corner
        touchAt(t, t->width() / 2);
    }
    EXPECT_FALSE(s.rules->isOn(3, 1)) << "on, then off again";
    ClickLabel *closed = tileOf(1, 2);
    ASSERT_NE(closed, nullptr);
    fingerTouch(closed);
    settle();
    EXPECT_EQ(s.lMSG->text(), "품절입니다");
    EXPECT_FALSE(s.rules->isOn(1, 2));
}

TEST_F(SetMenuSeenTest, EleventhDistinctToppingIsRefusedWithAMessage)
{
    for (int t = 8; t <= 11; ++t)
        option(12, t, "추가", 100);
    std::unique_ptr<SetMenuFrame> d = openDialog(Kind::Topping);
    auto &x = static_cast<TfmSETMENU_TOPPING &>(*d);
    for (int t = 1; t <= 10; ++t)
        x.menuClick(t);
    EXPECT_EQ(x.APROD.size(), 10);
    x.menuClick(11);
    settle();
    EXPECT_EQ(x.APROD.size(), 10);
    EXPECT_EQ(x.lMSG->text(), toppingsFullText());
    EXPECT_TRUE(customerSees(x.APROD.last()->lMenuName)) << "the newest line scrolled into view";
}

// The main screen over a cart of `order` whose set dialogs run `dialog` once shown, after a
// touch on the first item's tile.
struct MainScreenTouched
{
    std::shared_ptr<CartController> cart;
    std::unique_ptr<TfmMain> w;
};
MainScreenTouched touchFirstItem(OrderInProgress &order, std::function<int(SetMenuFrame &)> dialog)
{
    auto handler = std::make_shared<SetMenuHandler>();
    MainScreenTouched m;
    m.cart = std::make_shared<CartController>(order, handler);
    MainServices services;
    services.order = &order;
    services.cart = m.cart;
    handler->runDialog = [dialog = std::move(dialog)](SetMenuFrame &f) {
        f.show();
        settle();
        return dialog(f);
    };
    m.w = std::make_unique<TfmMain>(services);
    m.w->Timer2.setInterval(kFarLimitMs); // the idle entry comes only when a test calls it
    m.w->show();
    settle();
    m.w->Timer2.stop();
    for (QWidget *x : controlsWithHint(m.w.get(), "F_NAME"))
        if (tagOf(x) == 1) {
            fingerTouch(x);
            break;
        }
    settle();
    return m;
}

// One price rule for options with a negative extra price: not charged, in the dialog, on the
// line and in the order record alike (a 5,000 set with options 0, -500 and +300 costs 5,300).
class NegativeExtraPrice
    : public SetMenuFixture
    , public ::testing::WithParamInterface<bool>
{
};

TEST_P(NegativeExtraPrice, IsChargedNowhere)
{
    const bool summed = GetParam();
    catalogue().SetMenuAmount[11][1] = -500;
    kioskSettings().DspSetSumAmount = summed;
    QString dialogTotal;
    const MainScreenTouched m = touchFirstItem(order, [&](SetMenuFrame &f) {
        auto &d = static_cast<TfmSETMENU_SELECT &>(f);
        for (int i : {2, 1, 1}) { // 닭갈비 +0, 콜라 -500, 감자 +300
            waitUntil([&] { return !d.Timer2.isActive(); });
            d.menuClick(i);
        }
        dialogTotal = d.lTotal->text();
        for (const auto &l : d.APROD)
            if (l)
                EXPECT_FALSE(l->lAMOUNT->text().contains('-')) << l->lAMOUNT->text().toStdString();
        return d.result();
    });
    EXPECT_EQ(dialogTotal, "5,300");
    ASSERT_EQ(m.cart->frames().size(), 1);
    TfrmMenu *f = m.cart->frames().at(0);
    if (summed) {
        EXPECT_EQ(f->lAMOUNT->text(), "5,300");
    } else {
        EXPECT_EQ(f->lAMOUNT->text(), "5,000");
        EXPECT_EQ(f->lSetAmount->text(), "+300");
    }
    EXPECT_EQ(order.record().PAY_AMT, 5300);
    EXPECT_EQ(m.w->lTOTAL->text(), "5,300");
}

INSTANTIATE_TEST_SUITE_P(SetAmount, NegativeExtraPrice, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &i) { return i.param ? "Summed" : "Apart"; });

// The set dialog's quantity holds against the item's day stock, as a touch on its tile does.
TEST_F(SetMenuSeenTest, DialogQuantityHoldsAgainstDayStock)
{
    kioskSettings().useJaegoClose = true;
    catalogue().menuCloseQTY[1][1] = 2;
    const MainScreenTouched m = touchFirstItem(order, [&](SetMenuFrame &f) {
        auto &d = static_cast<TfmSETMENU_SELECT &>(f);
        for (int k = 0; k < 4; ++k)
            d.Image3MouseUp(150);
        EXPECT_EQ(d.qty(), 2) << "two left of the day stock";
        for (int i : {1, 1, 1}) {
            waitUntil([&] { return !d.Timer2.isActive(); });
            d.menuClick(i);
        }
        return d.result();
    });
    EXPECT_EQ(m.cart->model.menuQty(1, 1), 2);
}

} // namespace
