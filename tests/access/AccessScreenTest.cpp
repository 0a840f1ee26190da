#include "AccessFixture.h"

#include "access/FocusFrame.h"
#include "access/SpokenWords.h"
#include "access/StartButton.h"
#include "access/TouchPart.h"
#include "cart/CartModel.h"
#include "core/settings/Language.h"
#include "core/settings/MessageNumbers.h"
#include "core/store/OrderRecord.h"
#include "core/text/Message.h"
#include "ordering/cart/CartController.h"
#include "ordering/cart/TfmSelTable.h"
#include "ordering/cart/TfmTAKEOUT_01.h"
#include "ordering/cart/TfrmMenuSet.h"
#include "support/Finger.h"
#include "support/TestPaths.h"
#include "support/Visibility.h"

#include <QAccessible>
#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QFontMetricsF>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>

namespace {

// The ordering window with the sale tests' menu on a real checkout (no devices), the mode
// allowed, its voice recorded. What the customer meets there in the mode, as seen on the
// screen, all in the low band: the language and staff-call keys (one row), the tab 식사, the
// items that can be touched (김치찌개, O'Brien 라면 and 세트A in the first row, 321세트 in the
// second; the others lie off the page), then 전체취소 and 처음으로 (one row), the cart's up and
// down arrows and 결제하기.
class AccessScreen : public CheckoutScreenTest<TKioskCheckout>
{
protected:
    void SetUp() override
    {
        SaleCoreTest::SetUp();
        lang().sMSG_ARRAY[DSP_MSG_WON_STRING] = QStringLiteral("원");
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
    QWidget *startKey() const { return w->findChild<QWidget *>(QStringLiteral("imAccess")); }
    // The store's picture that covers a sold-out tile.
    void writeSoldOutCover()
    {
        QImage grey(40, 30, QImage::Format_RGB32);
        grey.fill(Qt::gray);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        grey.save(&buffer, "PNG");
        folder.write(QStringLiteral("image/closing.png"), png);
    }
    void press(Qt::Key k)
    {
        QTest::keyClick(w, k);
        QApplication::processEvents();
    }
    QString lastLine() const { return voice->lines.isEmpty() ? QString() : voice->lines.last(); }

    RecordingSpeaker *voice = nullptr;
};

TEST_F(AccessScreen, TheKeypadStartsTheModeAndEachMoveSaysTheControlItsRoleAndPlace)
{
    ASSERT_TRUE(startKey());
    EXPECT_TRUE(customerCanTouch(startKey()));
    EXPECT_GE(startKey()->y(), w->height() / 2); // in the low band
    press(Qt::Key_F12);
    ASSERT_TRUE(accessMode().on());
    EXPECT_FALSE(startKey()->isVisible());
    // this store shows no English key: no way to English is told
    EXPECT_EQ(voice->lines,
              (QStringList{QStringLiteral("쉬운 주문을 시작합니다. 화살표 키로 움직이고 확인 키로 누르세요. 모든 "
                                          "키의 안내는 도움말 키를 누르세요."),
                           QStringLiteral("주문 화면"), QStringLiteral("한국어, 버튼, 열두 개 중 첫 번째")}));

    voice->lines.clear();
    press(Qt::Key_Down);
    press(Qt::Key_Up);
    press(Qt::Key_Up); // from the first control round to the last
    press(Qt::Key_Left);
    press(Qt::Key_Left);
    press(Qt::Key_Left);
    press(Qt::Key_Left);
    press(Qt::Key_Left);
    EXPECT_EQ(voice->lines, (QStringList{
                                QStringLiteral("직원호출, 버튼, 열두 개 중 두 번째"),
                                QStringLiteral("한국어, 버튼, 열두 개 중 첫 번째"),
                                QStringLiteral("결제하기, 버튼, 열두 개 중 열두 번째"),
                                QStringLiteral("장바구니 아래로, 버튼, 열두 개 중 열한 번째"),
                                QStringLiteral("장바구니 위로, 버튼, 열두 개 중 열 번째"),
                                QStringLiteral("처음으로, 버튼, 열두 개 중 아홉 번째"),
                                QStringLiteral("전체취소, 버튼, 열두 개 중 여덟 번째"),
                                QStringLiteral("321세트 만 이천 원, 버튼, 열두 개 중 일곱 번째"),
                            }));

    // the frame stands round the focused control, over it and not in the way of a touch
    auto *frame = w->findChild<FocusFrame *>();
    ASSERT_TRUE(frame && frame->isVisible());
    QWidget *focused = accessMode().focused();
    ASSERT_TRUE(focused);
    const QRect r(focused->mapTo(w, QPoint(0, 0)), focused->size());
    EXPECT_EQ(frame->geometry(),
              r.adjusted(-FocusFrame::kWidth, -FocusFrame::kWidth, FocusFrame::kWidth, FocusFrame::kWidth));
    EXPECT_TRUE(customerCanTouch(focused));

    // help, repeat, louder and faster
    voice->lines.clear();
    press(Qt::Key_F2);
    press(Qt::Key_Plus);
    press(Qt::Key_Asterisk);
    EXPECT_EQ(voice->lines, (QStringList{QStringLiteral("321세트 만 이천 원, 버튼, 열두 개 중 일곱 번째"),
                                         QStringLiteral("소리 구"), QStringLiteral("말 빠르기 빠르게")}));
    EXPECT_NEAR(voice->volume, 0.9, 1e-9);
    EXPECT_GT(voice->rate, 0.0);
    press(Qt::Key_F1);
    EXPECT_EQ(lastLine(),
              QStringLiteral("주문 화면. 장바구니가 비었습니다. 위아래 화살표 키로 움직이고 확인 키로 누르세요. "
                             "다시 듣기 키는 마지막 말을 다시 들려줍니다. 소리 크게 키와 소리 작게 키로 소리를 "
                             "바꾸고, 빠르기 키로 말 빠르기를 바꿉니다. 직원을 부르시려면 직원호출 버튼에서 확인 "
                             "키를 누르세요. 뒤로 키는 쉬운 주문을 마칩니다. 도움말 키를 누르면 안내를 다시 듣습니다"));
    EXPECT_EQ(voice->kinds.last(), SpeechKind::Key); // the next key's answer may cut it
}

TEST_F(AccessScreen, OkOnAnItemPutsItInTheCartAndTheCartIsSaidWithItsTotal)
{
    press(Qt::Key_F12);
    KeyDriver keys({pick(QStringLiteral("김치찌개")), pick(QStringLiteral("김치찌개"))});
    keys.start();
    ASSERT_TRUE(waitUntil([&] { return keys.done(); })) << keys.stuck().toStdString();
    ASSERT_TRUE(waitUntil([&] { return lastLine().startsWith(QStringLiteral("장바구니, 김치찌개 두 개")); }))
        << voice->lines.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(cart->model.lines().size(), 1u);
    EXPECT_EQ(cart->model.lines()[0].qty, 2);
    EXPECT_EQ(w->lTOTAL->text(), QStringLiteral("16,000"));
    EXPECT_EQ(lastLine(), QStringLiteral("장바구니, 김치찌개 두 개 만 육천 원, 합계 만 육천 원"))
        << voice->lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(voice->lines.contains(QStringLiteral("장바구니, 김치찌개 한 개 팔천 원, 합계 팔천 원")));
}

TEST_F(AccessScreen, TheStartKeyTheBackKeyAndTheScreensResetPutTheKioskBackAsItWas)
{
    fingerTouch(startKey());
    ASSERT_TRUE(accessMode().on());
    EXPECT_EQ(accessMode().timeFactor(), 3);
    press(Qt::Key_Escape);
    EXPECT_FALSE(accessMode().on());
    EXPECT_EQ(lastLine(), QStringLiteral("쉬운 주문을 마칩니다."));
    EXPECT_EQ(accessMode().timeFactor(), 1);
    EXPECT_TRUE(startKey()->isVisible());
    for (const FocusFrame *frame : w->findChildren<FocusFrame *>())
        EXPECT_FALSE(frame->isVisible());

    // outside the mode the keys other than the start keys are the window's own
    voice->lines.clear();
    press(Qt::Key_Down);
    EXPECT_TRUE(voice->lines.isEmpty());

    press(Qt::Key_Return); // not OK: a barcode scanner's Enter must not start it
    EXPECT_FALSE(accessMode().on());
    press(Qt::Key_F1); // the keypad's help key does
    ASSERT_TRUE(accessMode().on());
    emit w->screenReset(); // idle reset, start over, end of an order
    EXPECT_FALSE(accessMode().on());
    EXPECT_TRUE(startKey()->isVisible());
}

TEST_F(AccessScreen, MessageBoxesAndTheResetWarningAreSpoken)
{
    press(Qt::Key_F12);
    voice->lines.clear();
    DunmoMsg(QStringLiteral("재고가 부족합니다. 남은 수량 3개"), 2);
    EXPECT_EQ(lastLine(), QStringLiteral("재고가 부족합니다. 남은 수량 세 개"));
    AccessWatchdogScreens screens;
    screens.setCountdown(WatchdogScreen::Main, true, 10);
    screens.setCountdown(WatchdogScreen::Main, true, 9); // said once, not every second
    EXPECT_EQ(voice->lines.size(), 2);
    EXPECT_EQ(lastLine(), QStringLiteral("10초 뒤에 처음 화면으로 돌아갑니다. 계속하시려면 아무 키나 누르세요."));
    EXPECT_TRUE(w->lTimeOut->isVisible());
}

TEST_F(AccessScreen, AStoreWithoutTheModeHasNoStartKeyAndTheKeysStartNothing)
{
    accessSettings().Use = false;
    delete w;
    w = nullptr;
    open();
    attachAccessMode(w);
    EXPECT_FALSE(startKey());
    press(Qt::Key_F12);
    EXPECT_FALSE(accessMode().on());
}

// A screen reader reads the same names the voice says: each control of the first screen is a
// button with its name, the start key included, the selected tab marked.
TEST_F(AccessScreen, EveryControlOfTheFirstScreenIsANamedButtonForAScreenReader)
{
    const QList<QWidget *> controls = accessMode().controls(w); // the mode is off: the start key is one
    ASSERT_EQ(controls.size(), 13);
    EXPECT_TRUE(controls.contains(startKey()));
    for (QWidget *c : controls) {
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(c);
        ASSERT_TRUE(a) << visibility::describe(c).toStdString();
        EXPECT_EQ(a->role(), QAccessible::Button) << visibility::describe(c).toStdString();
        EXPECT_FALSE(a->text(QAccessible::Name).isEmpty()) << visibility::describe(c).toStdString();
        EXPECT_EQ(a->state().selected, c->property("accessSelected").toBool()) << visibility::describe(c).toStdString();
    }
    EXPECT_EQ(QAccessible::queryAccessibleInterface(startKey())->text(QAccessible::Name), QStringLiteral("쉬운 주문"));
    // pictures that are not controls stay what they are
    EXPECT_NE(QAccessible::queryAccessibleInterface(w->Image1)->role(), QAccessible::Button);
}

} // namespace

namespace {

// The idle entry may ask eat-in or take-out before the first screen: the start key starts the
// mode there too, and the question is said with its keys named (its areas are drawn on the
// background picture).
TEST_F(AccessScreen, TheStartKeyWorksOnTheEatInQuestionAndItsKeysAreNamed)
{
    TfmTAKEOUT_01 question(w);
    question.open();
    ASSERT_TRUE(waitUntil([&] { return accessMode().currentWindow() == &question; }));
    press(Qt::Key_F12);
    ASSERT_TRUE(accessMode().on());
    ASSERT_TRUE(waitUntil([&] { return lastLine().contains(QStringLiteral("버튼")); }));
    QStringList names;
    for (QWidget *c : accessMode().controls(&question))
        names << AccessMode::nameOf(c);
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("매장"), QStringLiteral("취소"), QStringLiteral("포장")}));
    question.done(2);
}

} // namespace

namespace {

// A screen reader lists a window's child widgets: tiles of the other language that were
// discarded when the screen was drawn again must not stay among them, hidden.
TEST_F(AccessScreen, AfterTheLanguageKeyTheOldTilesAreGoneFromTheWindow)
{
    auto discarded = [&] {
        QStringList out;
        for (QWidget *c : w->findChildren<QWidget *>())
            if (c->property("Hint").toString() == QLatin1String("-"))
                out << visibility::describe(c);
        return out;
    };
    w->Image11Click(1);
    QApplication::processEvents(); // (no deletion: that waits for the event loop)
    const QStringList left = discarded();
    EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char('\n')).toStdString();
}

} // namespace

namespace {

// An option line of a set dialog shows "치즈 ( 1,500 )", its count and its amount; a listener
// hears the option, the count in words where the line has a stepper, and the line's amount.
TEST(OptionLine, IsHeardAsItsOptionItsCountAndItsAmount)
{
    struct Case
    {
        bool fixed;
        int qty;
        const char *heard;
        const char *more; // the stepper's plus stop ("" for a fixed line)
    };
    // clang-format off
    const Case cases[] = {
        {true, 1, "순한맛, 영 원", ""},
        {false, 2, "치즈, 두 개, 삼천 원", "치즈 수량 하나 늘리기, 지금 두 개"},
    };
    // clang-format on
    for (const Case &c : cases) {
        TfrmMenuSet line;
        const QString option = QString::fromUtf8(c.fixed ? "순한맛" : "치즈");
        line.iAmount = c.fixed ? 0 : 1500;
        line.lMenuName->setText(option + (c.fixed ? QStringLiteral(" ( 0 )") : QStringLiteral(" ( 1,500 )")));
        if (c.fixed) {
            line.imQTY->hide();
            line.lQTY->hide();
        }
        line.setOptionName(option);
        line.setQty(c.qty);
        EXPECT_EQ(spoken::speakable(AccessMode::nameOf(line.lMenuName), false), QString::fromUtf8(c.heard));
        EXPECT_TRUE(line.lAMOUNT->property("accessSkip").toBool()); // not read apart from the line
        QStringList parts;
        for (TouchPart *p : line.findChildren<TouchPart *>())
            parts << spoken::speakable(p->name(), false);
        if (!c.fixed)
            EXPECT_TRUE(parts.contains(QString::fromUtf8(c.more))) << parts.join(QLatin1Char('|')).toStdString();
    }
}

// In the mode a sold-out item is said aloud when it is pressed: by keys, OK on an item sold out
// that no cover hides (the store has no cover picture); by a finger, on a sold-out tile's cover.
TEST_F(AccessScreen, ASoldOutItemIsSaidWhenItIsPressed)
{
    lang().sMSG_ARRAY[DSP_MSG_SOLDOUT] = QStringLiteral("품절된 메뉴입니다.");
    catalogue().menuClose[1][1] = QStringLiteral("1"); // 김치찌개
    w->FormClear();
    press(Qt::Key_F12);
    KeyDriver keys({pick(QStringLiteral("김치찌개"))});
    keys.start();
    ASSERT_TRUE(waitUntil([&] { return keys.done(); })) << keys.stuck().toStdString();
    ASSERT_TRUE(waitUntil([&] { return lastLine() == QStringLiteral("품절된 메뉴입니다."); }))
        << voice->lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(w->lMSG->text(), QStringLiteral("품절된 메뉴입니다."));
    EXPECT_TRUE(cart->model.lines().empty());

    // with the cover picture the tile is covered (the contrast theme, which puts large pictures
    // away, off): a finger lands on the cover
    accessMode().leave();
    accessSettings().Contrast = false;
    writeSoldOutCover();
    w->FormClear();
    press(Qt::Key_F12);
    QWidget *cover = nullptr;
    for (QWidget *x : controlsWithHint(w, QStringLiteral("F_MENU")))
        if (tagOf(x) == 1)
            cover = x; // the cover comes after the tile's picture
    ASSERT_TRUE(cover);
    w->SetMSG(QString(), false);
    voice->lines.clear();
    ASSERT_TRUE(fingerTouch(cover));
    EXPECT_EQ(w->lMSG->text(), QStringLiteral("품절된 메뉴입니다."));
    EXPECT_EQ(lastLine(), QStringLiteral("품절된 메뉴입니다.")) << voice->lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(cart->model.lines().empty());
}

// In the mode a cart refusal is said aloud as the message line shows it, and no box waits for a
// key: an item of another payment group than the cart's.
TEST_F(AccessScreen, ACartRefusalIsSaidWithNoBox)
{
    catalogue().menuSplit[1][1] = QStringLiteral("B"); // 김치찌개
    w->FormClear();
    press(Qt::Key_F12);
    order.record().CurrSplit = QStringLiteral("A");
    QStringList boxes;
    setMessageListener([&](const QString &text) { boxes << text; });
    const auto quiet = qScopeGuard([] { setMessageListener({}); });
    KeyDriver keys({pick(QStringLiteral("김치찌개"))});
    keys.start();
    ASSERT_TRUE(waitUntil([&] { return keys.done(); })) << keys.stuck().toStdString();
    ASSERT_TRUE(waitUntil([&] { return lastLine() == CartController::kSplitText; }))
        << voice->lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(w->lMSG->text(), CartController::kSplitText);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('|').toStdString();
    EXPECT_TRUE(cart->model.lines().empty());
}

// In the mode a seat number the keypad refuses is said aloud as its line shows it, with no box
// waiting for a key; the number typed next is taken and the item goes in.
TEST_F(AccessScreen, ARefusedSeatNumberIsSaidWithNoBox)
{
    kioskSettings().useTableNoSel = true;
    kioskSettings().TableDspName = QStringLiteral("좌석");
    const QString words = QStringLiteral("번호를 선택해주세요");
    lang().sMSG_ARRAY_COMMON[DSP_MSG_COMMON_ENTER_NUMBER] = words;
    w->FormClear();
    press(Qt::Key_F12);
    QStringList boxes;
    setMessageListener([&](const QString &text) { boxes << text; });
    const auto quiet = qScopeGuard([] { setMessageListener({}); });
    KeyDriver::Step seven = pick(QStringLiteral("7"), "TfmSelTable");
    seven.when = [&] { return voice->lines.contains(words); }; // heard before the next key
    KeyDriver keys({pick(QStringLiteral("김치찌개")), pick(QStringLiteral("확인"), "TfmSelTable"), seven,
                    pick(QStringLiteral("확인"), "TfmSelTable")});
    // a keypad that stays open fails the test rather than holding it
    QTimer rescue;
    rescue.setSingleShot(true);
    QObject::connect(&rescue, &QTimer::timeout, [] {
        if (auto *d = qobject_cast<TfmSelTable *>(QApplication::activeModalWidget()))
            d->reject();
    });
    rescue.start(int(kWaitLimit.count()));
    keys.start();
    ASSERT_TRUE(waitUntil([&] { return keys.done(); }))
        << keys.stuck().toStdString() << voice->lines.join(QLatin1Char('\n')).toStdString();
    ASSERT_TRUE(waitUntil([&] { return cart->model.lines().size() == 1; }));
    EXPECT_EQ(order.tableNo(), 7);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('|').toStdString();
}

// A group's count says how many of its items cannot be ordered now, and such an item is a stop
// that says why: a sold-out one under its cover, one outside its hours; pressing either puts
// nothing in the cart.
TEST_F(AccessScreen, ItemsNotAvailableNowAreStopsThatSaySoAndAreCounted)
{
    accessSettings().Contrast = false;
    writeSoldOutCover();
    TCatalogue &c = catalogue();
    c.menuClose[1][2] = QStringLiteral("1"); // O'Brien 라면: sold out
    kioskSettings().useMenuGroupOpenTime = 2;
    c.MenuTime[1][6].ALLSALE = QStringLiteral("N"); // 321세트: not sold at this hour
    for (int h = 0; h < 24; ++h)
        c.MenuTime[1][6].SALE[h] = QStringLiteral("N");
    struct Case
    {
        bool english;
        const char *soldOutWord, *soldOutTouch;
        const char *group, *soldOut, *notNow;
    };
    // clang-format off
    const Case cases[] = {
        {false, "품절", "품절된 메뉴입니다.", "식사, 메뉴 네 개, 그중 두 개는 지금 주문할 수 없습니다",
         "O'Brien 라면, 품절", "321세트, 지금은 주문할 수 없습니다"},
        {true, "Sold out", "This item is sold out.", "Meals, 4 items, 2 not available now",
         "Item 2, Sold out", "Item 6, not available now"},
    };
    // clang-format on
    for (const Case &run : cases) {
        SCOPED_TRACE(run.english ? "English" : "Korean");
        order.language().choose(run.english ? 1 : 0);
        c.en_MenuGroup[1] = QStringLiteral("Meals");
        lang().sMSG_ARRAY[DSP_MSG_SOLDOUT_STRING] = QString::fromUtf8(run.soldOutWord);
        lang().sMSG_ARRAY[DSP_MSG_SOLDOUT] = QString::fromUtf8(run.soldOutTouch);
        // the tabs and tiles drawn again in the language
        w->MenuGroupFree();
        w->Showinit();
        w->ShowMenuGroup();
        w->FormClear();
        press(Qt::Key_F12);
        const QString group = QString::fromUtf8(run.group).section(QLatin1Char(','), 0, 0);
        KeyDriver keys({pick(group), pick(QString::fromUtf8(run.soldOut)), pick(QString::fromUtf8(run.notNow))});
        keys.start();
        ASSERT_TRUE(waitUntil([&] { return keys.done(); })) << keys.stuck().toStdString();
        ASSERT_TRUE(waitUntil([&] { return lastLine() == QString::fromUtf8(run.notNow); }))
            << voice->lines.join(QLatin1Char('\n')).toStdString();
        const QStringList heard = voice->lines;
        auto at = [&](const QString &start) {
            for (qsizetype i = 0; i < heard.size(); ++i)
                if (heard[i].startsWith(start))
                    return i;
            return qsizetype(-1);
        };
        const qsizetype groupLine = at(QString::fromUtf8(run.group));
        const qsizetype soldOutStop = at(QString::fromUtf8(run.soldOut) + QStringLiteral(", "));
        const qsizetype soldOutSaid = at(QString::fromUtf8(run.soldOutTouch));
        const qsizetype notNowStop = at(QString::fromUtf8(run.notNow) + QStringLiteral(", "));
        EXPECT_GE(groupLine, 0) << heard.join(QLatin1Char('\n')).toStdString();
        EXPECT_GT(soldOutStop, groupLine) << heard.join(QLatin1Char('\n')).toStdString();
        EXPECT_GT(soldOutSaid, soldOutStop) << heard.join(QLatin1Char('\n')).toStdString();
        EXPECT_GT(notNowStop, soldOutSaid) << heard.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(cart->model.lines().empty());
        // every item on the screen is a stop: the two that can be ordered and the two that cannot
        int items = 0;
        for (QWidget *x : accessMode().controls(w))
            for (int n : {1, 2, 3, 6})
                if (AccessMode::nameOf(x).startsWith(run.english ? QStringLiteral("Item %1").arg(n) : c.menuName[1][n]))
                    ++items;
        EXPECT_EQ(items, 4);
        accessMode().leave();
        voice->lines.clear();
    }
}

// A screen's words are said once each: a cover that repeats the guidance line adds nothing,
// and amounts (each with its own place on the screen) are said every time.
TEST_F(AccessScreen, AScreenSaysARepeatedSentenceOnceAndEveryAmount)
{
    press(Qt::Key_F12);
    QDialog d(w);
    d.setAccessibleName(QStringLiteral("카드 결제"));
    d.resize(1080, 1920);
    auto label = [&](const QString &text, int y, bool won) {
        auto *l = new QLabel(text, &d);
        l->setGeometry(0, y, 1000, 60);
        l->setProperty("accessWon", won);
    };
    label(QStringLiteral("17,000"), 100, true);
    label(QStringLiteral("카드를 넣어주세요. 결제 중입니다."), 300, false);
    label(QStringLiteral("카드를 넣어주세요."), 500, false);
    label(QStringLiteral("17,000"), 700, true);
    (new QPushButton(QStringLiteral("취소"), &d))->setGeometry(400, 1500, 200, 100);
    voice->lines.clear();
    d.open();
    ASSERT_TRUE(waitUntil([&] { return voice->lines.size() >= 2; }));
    EXPECT_EQ(voice->lines.first(),
              QStringLiteral("카드 결제. 만 칠천 원. 카드를 넣어주세요. 결제 중입니다. 만 칠천 원"));
    d.done(0);
}

// After the language key the screen is said again in the new language, once it is laid out
// again, with the control the focus is on.
// After the language key the screen and the keys are said again in the language chosen (the
// start told the keys in the one before), then the focused control; the eat-in question
// answered before is not asked again: its answer holds in the new language.
TEST_F(AccessScreen, TheScreenAndTheKeysAreSaidAgainInTheLanguageChosen)
{
    kioskSettings().TAKEOUT_OPTION = 3;
    press(Qt::Key_F12);
    rec.TAKEOUT = lang().DEFAULT_LANGUAGE_HALL; // the customer chose to eat here
    int asked = 0;
    QTimer answer; // a question asked all the same is counted and answered
    answer.setInterval(20);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto *d = qobject_cast<TfmTAKEOUT_01 *>(QApplication::activeModalWidget())) {
            ++asked;
            d->done(1);
        }
    });
    answer.start();
    voice->lines.clear();
    w->Image11Click(1);
    ASSERT_TRUE(waitUntil([&] { return voice->lines.size() >= 2; }))
        << voice->lines.join(QLatin1Char('\n')).toStdString();
    QTest::qWait(100); // and said once
    EXPECT_EQ(
        voice->lines,
        (QStringList{QStringLiteral("Order screen. Move with the arrow keys and press OK. For every key, press help"),
                     QStringLiteral("한국어, button, 1 of 12")}))
        << voice->lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(rec.TAKEOUT, lang().DEFAULT_LANGUAGE_HALL);
    EXPECT_EQ(lang().loadedLanguage, 1);

    // outside the mode the switch asks again, as the kiosk always did
    accessMode().leave();
    w->Image11Click(0);
    ASSERT_TRUE(waitUntil([&] { return asked == 1; }));
}

} // namespace

namespace {

// A wrapped message shows whole: its words, wrapped at the label's width, fit its height.
::testing::AssertionResult wrappedFits(const QLabel *l)
{
    const QRect room = l->contentsRect();
    const QRect need = QFontMetrics(l->font()).boundingRect(room, int(l->alignment()) | Qt::TextWordWrap, l->text());
    if (need.width() > room.width() || need.height() > room.height())
        return ::testing::AssertionFailure()
               << visibility::describe(l).toStdString() << ": its words need " << need.width() << "x" << need.height()
               << " px at " << l->font().pixelSize() << " px, it has " << room.width() << "x" << room.height();
    return ::testing::AssertionSuccess();
}

// The start key stands in the message bar of the order screen: the key, the countdown, the
// take-out mark and the message are each seen whole, in both languages, with and without a
// cart and a take-out order, for the messages the bar shows (the longest of the demo store's
// among them); entering and leaving the mode puts the bar back as it was.
TEST_F(AccessScreen, TheStartKeyAndEverythingInTheMessageBarAreSeenWhole)
{
    for (const char *file : {"KOREAN.ini", "ENGLISH.ini"}) {
        QFile f(sourceFile(QStringLiteral("demo/") + QLatin1String(file)));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        folder.write(QLatin1String(file), f.readAll());
    }
    delete w;
    w = nullptr;
    LoadLanguage(0, 0);
    open();
    attachAccessMode(w);
    QApplication::processEvents();
    ASSERT_TRUE(startKey());
    auto *key = qobject_cast<AccessStartButton *>(startKey());
    ASSERT_TRUE(key);

    auto look = [&] {
        QStringList out;
        for (QWidget *x : {static_cast<QWidget *>(w->lMSG), static_cast<QWidget *>(w->lTakeoutMark), startKey()})
            out << QStringLiteral("%1 %2,%3 %4x%5 %6px")
                       .arg(x->objectName())
                       .arg(x->x())
                       .arg(x->y())
                       .arg(x->width())
                       .arg(x->height())
                       .arg(x->font().pixelSize());
        return out;
    };
    for (int en : {0, 1}) {
        w->Image11Click(en);
        QApplication::processEvents();
        const TLanguage &l = lang();
        const QString takeout = l.DEFAULT_LANGUAGE_TAKEOUT;
        ASSERT_FALSE(takeout.isEmpty());
        for (bool withCart : {false, true}) {
            if (withCart && cart->model.lines().empty()) {
                QWidget *tile = nullptr;
                for (QWidget *c : accessMode().controls(w))
                    if (!tile && c->property("Hint").toString().startsWith(QLatin1String("F_")))
                        tile = c;
                ASSERT_TRUE(tile);
                fingerTouch(tile);
                ASSERT_TRUE(waitUntil([&] { return !cart->model.lines().empty(); }));
            }
            for (bool takeoutOn : {false, true}) {
                rec.TAKEOUT = takeoutOn ? takeout : QString();
                w->showTakeoutMark();
                w->lTimeOut->setText(QStringLiteral("42"));
                w->lTimeOut->show();
                const QString staffNotCalled =
                    en ? QStringLiteral("Staff could not be called. Please ask at the counter.")
                       : QStringLiteral("직원을 호출하지 못했습니다. 카운터에 문의해주세요.");
                for (const QString &message :
                     {l.sMSG_ARRAY[DSP_MSG_MENU_SELECT], l.sMSG_ARRAY[DSP_MSG_CHECK_PAY_AMOUNT],
                      l.sMSG_ARRAY[DSP_MSG_DAY_NOT_OPEN], l.sMSG_ARRAY_COMMON[DSP_MSG_COMMON_STAFF_CALLED],
                      staffNotCalled}) {
                    SCOPED_TRACE(QStringLiteral("%1, %2, %3, \"%4\"")
                                     .arg(en ? "English" : "Korean", withCart ? "a cart" : "no cart",
                                          takeoutOn ? "take-out" : "eat-in", message)
                                     .toStdString());
                    ASSERT_FALSE(message.isEmpty());
                    w->SetMSG(message, false);
                    QApplication::processEvents();
                    EXPECT_TRUE(customerCanTouch(key));
                    EXPECT_GE(key->y(), w->height() / 2); // in the low band
                    EXPECT_GE(key->height(), 56);         // as tall as the bar allows
                    EXPECT_EQ(key->accessibleName(), en ? QStringLiteral("Easy order") : QStringLiteral("쉬운 주문"));
                    EXPECT_LE(QFontMetricsF(key->captionFont()).horizontalAdvance(key->accessibleName()),
                              key->captionRect().width());
                    EXPECT_TRUE(key->rect().contains(key->captionRect().toRect()));
                    EXPECT_TRUE(customerSees(w->lMSG, 13.0)); // 18 px: still read at arm's length
                    EXPECT_TRUE(wrappedFits(w->lMSG));
                    EXPECT_TRUE(customerSees(w->lTimeOut));
                    EXPECT_EQ(w->lTakeoutMark->isVisible(), takeoutOn);
                    if (takeoutOn) {
                        EXPECT_TRUE(customerSees(w->lTakeoutMark));
                        EXPECT_TRUE(captionFits(w->lTakeoutMark));
                    }
                    for (QWidget *button : {static_cast<QWidget *>(w->Image7), static_cast<QWidget *>(w->Image10)})
                        EXPECT_TRUE(customerCanTouch(button));
                }
                const QStringList before = look();
                accessMode().enter();
                QApplication::processEvents();
                accessMode().leave();
                QApplication::processEvents();
                EXPECT_EQ(look(), before);
            }
        }
        w->FormClear();
    }
}

} // namespace
