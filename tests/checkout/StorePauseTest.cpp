// The store server goes away between orders or in the middle of one, before payment: the
// customer reads that ordering is paused, no pay key starts a payment, staff are called after
// a minute, and the kiosk sells again by itself once the server is back.
#include "CheckoutScreenFixture.h"
#include "support/Finger.h"
#include "support/FirebirdServer.h"
#include "support/StoreOnServer.h"
#include "support/Visibility.h"

#include "core/devices/CashLink.h"
#include "core/devices/VoicePrompt.h"
#include "core/widgets/ScreenWidgets.h"
#include "core/store/DataModule.h"
#include "core/store/Database.h"
#include "core/text/Message.h"
#include "printing/KitchenRoute.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QSqlQuery>
#include <QScopeGuard>

namespace {

// Each dialog notes that it opened; the card pays what it is asked.
struct NotingDialogs : ICheckoutDialogs
{
    OrderInProgress *order = nullptr;
    QStringList calls;
    int kind = 2; // the chooser's answer: card

    int choosePayment(const QList<CheckoutListRow> &) override
    {
        calls << QStringLiteral("chooser");
        return kind;
    }
    bool payCash(const QList<CheckoutListRow> &, int, int, int, int, int) override
    {
        calls << QStringLiteral("cash");
        return false;
    }
    void askCashReceipt() override { calls << QStringLiteral("receipt question"); }
    bool payCard(const QList<CheckoutListRow> &, int, qint64 payAmt) override
    {
        calls << QStringLiteral("card %1").arg(payAmt);
        order->record().CARD_AMT = int(payAmt);
        return true;
    }
    bool askVorlaMonths(qint64, QString *) override { return false; }
    bool payVorla(const VorlaRequest &) override
    {
        calls << QStringLiteral("vorla");
        return false;
    }
    bool payPrepaid(int) override
    {
        calls << QStringLiteral("prepaid");
        return false;
    }
};

struct StaffCallCheckout : TKioskCheckout
{
    using TKioskCheckout::TKioskCheckout;
    QStringList cautions;
    bool CautionPrn(const QString &reason) override
    {
        cautions << reason;
        return TKioskCheckout::CautionPrn(reason);
    }
};

struct VoiceDevices : NullKioskDevices
{
    QList<int> voices;
    void PlayVoice(int n) override { voices << n; }
};

const QString kPausedKo = QStringLiteral("주문 시스템 점검 중입니다. 잠시만 기다려 주세요.");
const QString kPausedEn = QStringLiteral("Ordering is paused for a moment. Please wait.");
const QString kChoose = QStringLiteral("메뉴를 선택하세요");
const QString kCheckPay = QStringLiteral("결제금액을 확인하세요");

// The kiosk's data module connected to the store through a private server; the test moves the
// data module's clock (its probe and reconnect ticks, and the program clock) itself.
class StorePause : public CheckoutScreenTest<StaffCallCheckout>
{
protected:
    void SetUp() override
    {
        SaleCoreTest::SetUp();
        if (!fb.start())
            GTEST_SKIP() << "private Firebird server not available: " << fb.error().toStdString();
        TestDatabase::closeConnection(tdb.connectionName());
        lang().sMSG_ARRAY[DSP_MSG_MENU_SELECT] = kChoose;
        lang().sMSG_ARRAY[DSP_MSG_MENU_GROUP_SELECT] = kChoose;
        lang().sMSG_ARRAY[DSP_MSG_CHECK_PAY_AMOUNT] = kCheckPay;
        dm = std::make_unique<TDM>();
        QString error;
        ASSERT_TRUE(openStoreOnServer(*dm, fb, tdb.path(), kFarLimitMs, &error)) << error.toStdString();
    }
    void TearDown() override
    {
        CheckoutScreenTest::TearDown();
        dm.reset();
        CashLinkState = {};
    }
    // The screen as the settings left it, with one 김치찌개 (8,000 won) in the cart.
    void start()
    {
        co = std::make_shared<StaffCallCheckout>(CheckoutDevices{}, cart, order);
        co->setDialogs(dialogs);
        dialogs->order = &order;
        screenDevices = devices;
        open();
        addItem(1, 1);
    }
    int count(const char *table) const
    {
        QSqlQuery q(dm->DB);
        if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))) || !q.next())
            return -1;
        return q.value(0).toInt();
    }
    void serverBack()
    {
        ASSERT_TRUE(fb.start()) << fb.error().toStdString();
        // the data module's reconnection tick, its try beside the screen answered
        dm->reconnectTick();
        ASSERT_TRUE(waitUntil([&] { return dm->storeAnswers(); })) << folder.todaysLog().right(800).toStdString();
    }

    FirebirdServer fb;
    std::unique_ptr<TDM> dm;
    std::shared_ptr<NotingDialogs> dialogs = std::make_shared<NotingDialogs>();
    std::shared_ptr<VoiceDevices> devices = std::make_shared<VoiceDevices>();
};

TEST_F(StorePause, BetweenOrdersTheScreenSaysSoAndTheNextCustomerPaysOnceTheServerIsBack)
{
    order.language().choose(1); // the customer reads English
    // the store's screen artwork, its pay key drawn in it as the kiosk's own pictures have it
    ASSERT_TRUE(QDir().mkpath(folder.file(QStringLiteral("image"))));
    QImage artwork(1080, 1920, QImage::Format_RGB32);
    artwork.fill(QColor(250, 243, 230));
    QPainter(&artwork).fillRect(699, 1768, 381, 152, QColor(244, 121, 41));
    for (const char *name : {"image/KIOSK_PG01.jpg", "image/en_KIOSK_PG01.jpg"}) // English: its own
        ASSERT_TRUE(artwork.save(folder.file(QLatin1String(name)), "PNG"));
    const auto keyBrightness = [&] {
        const QImage key = w->grab(w->imPAYMENT->geometry()).toImage();
        qint64 sum = 0;
        for (int y = 0; y < key.height(); ++y)
            for (int x = 0; x < key.width(); ++x)
                sum += qGray(key.pixel(x, y));
        return sum / qMax(qint64(1), qint64(key.width()) * key.height());
    };
    start();
    const qint64 live = keyBrightness();
    fb.stop();
    dm->tProbeTimer(); // the idle question finds the store away
    EXPECT_FALSE(dm->storeAnswers());
    EXPECT_EQ(w->lMSG->text(), kPausedEn);
    EXPECT_TRUE(customerSees(w->lMSG));
    // the pay key takes no payment now: it looks so, darker than it was
    EXPECT_LT(keyBrightness() + 40, live) << "the inert pay key looks lit";

    // A pay touch opens no chooser and no payment; the key stays there for later.
    ASSERT_TRUE(fingerTouch(w->imPAYMENT));
    EXPECT_TRUE(dialogs->calls.isEmpty()) << dialogs->calls.join(' ').toStdString();
    EXPECT_EQ(w->lMSG->text(), kPausedEn);
    EXPECT_TRUE(w->imPAYMENT->isEnabled());

    // The next customer (the screen cleared) reads it too, in the language on view.
    order.language().choose(0);
    w->FormClear();
    EXPECT_EQ(w->lMSG->text(), kPausedKo);
    addItem(1, 1); // the customer orders on
    EXPECT_EQ(w->lMSG->text(), kPausedKo);
    EXPECT_TRUE(customerSees(w->lMSG));

    serverBack();
    EXPECT_EQ(w->lMSG->text(), kCheckPay);
    EXPECT_GE(keyBrightness() + 5, live) << "the pay key stays grey with the store back";
    EXPECT_EQ(cart->model.lines().size(), 1u); // the cart the customer had stays
    EXPECT_EQ(count("HTABLE_SUB"), 0);         // nothing was stored while the store was away
    ASSERT_TRUE(fingerTouch(w->imPAYMENT));
    EXPECT_EQ(dialogs->calls, (QStringList{"chooser", "card 8000"}));
    EXPECT_EQ(count("HSALETOTAL"), 1);
    EXPECT_TRUE(cart->model.lines().empty());
    EXPECT_EQ(w->lMSG->text(), kChoose);
}

// The server stopped in the middle of an order, nothing asked the store since: the touch
// itself finds it away. Every pay key of the screen is refused in words.
TEST_F(StorePause, InTheMiddleOfAnOrderNoPayKeyStartsAPayment)
{
    TKioskSettings &k = kioskSettings();
    k.useETCPayUI = true; // a key per way to pay
    k.useCASH_MACHINE = true;
    k.useVorla = true;
    CashLinkState.CASH_MACHINE_STATUS = true;
    start();
    fb.stop();
    ASSERT_TRUE(dm->storeAnswers()); // nothing has noticed yet
    for (ClickLabel *key : {w->imCREDIT, w->imCASH, w->imVorla}) {
        SCOPED_TRACE(key->objectName().toStdString());
        key->setEnabled(true);
        key->show();
        key->raise();
        ASSERT_TRUE(fingerTouch(key));
        EXPECT_TRUE(dialogs->calls.isEmpty()) << dialogs->calls.join(' ').toStdString();
        EXPECT_EQ(w->lMSG->text(), kPausedKo);
        EXPECT_TRUE(key->isEnabled());
    }
    co->PayPrePhis(); // the meal card's way, from the chooser
    EXPECT_TRUE(dialogs->calls.isEmpty());
    EXPECT_FALSE(dm->storeAnswers());
    EXPECT_FALSE(w->imBack && w->imBack->isVisible());

    serverBack();
    ASSERT_TRUE(fingerTouch(w->imCREDIT));
    EXPECT_EQ(dialogs->calls, (QStringList{"card 8000"}));
    EXPECT_EQ(count("HSALETOTAL"), 1);
}

// Nothing asked the store since it went away; the first routine that meets the loss pauses
// ordering: the order's save says the pause (no box with the engine's text), as does the
// grid's read of the day stock.
TEST_F(StorePause, ARoutineThatMeetsTheLossPausesOrdering)
{
    start();
    QStringList boxes;
    setMessageListener([&](const QString &text) { boxes << text; });
    const std::pair<const char *, std::function<void()>> routines[] = {
        {"the order's save", [&] { EXPECT_FALSE(co->TableSave()); }},
        {"the day stock", [&] { w->GetCloseQty(); }},
    };
    for (const auto &[name, run] : routines) {
        SCOPED_TRACE(name);
        fb.stop();
        ASSERT_TRUE(dm->storeAnswers());
        run();
        EXPECT_FALSE(dm->storeAnswers());
        EXPECT_EQ(w->lMSG->text(), kPausedKo);
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join('|').toStdString();
        serverBack();
    }
    setMessageListener({});
    EXPECT_EQ(cart->model.lines().size(), 1u);
    ASSERT_TRUE(fingerTouch(w->imPAYMENT));
    EXPECT_EQ(count("HSALETOTAL"), 1);
}

// The call's ticket has no way to the kitchen here (no print server, no printer of the kiosk's
// own): that is staff's, in the log; the customer's screen shows no box waiting for a touch.
TEST_F(StorePause, StaffAreCalledOnceAMinuteIntoEachOutage)
{
    start();
    QStringList boxes;
    setMessageListener([&](const QString &text) { boxes << text; });
    const auto quiet = qScopeGuard([] { setMessageListener({}); });
    const auto calls = [&] { return int(devices->voices.count(Voice::ErrorCallStaff)); };
    for (int outage = 1; outage <= 2; ++outage) {
        SCOPED_TRACE(outage);
        fb.stop();
        dm->tProbeTimer();
        ASSERT_FALSE(dm->storeAnswers());
        Clock::advanceTestNow(50000);
        dm->tDBTimer();
        EXPECT_EQ(calls(), outage - 1);
        Clock::advanceTestNow(10000); // a minute away
        dm->tDBTimer();
        EXPECT_EQ(calls(), outage);
        EXPECT_EQ(co->cautions.size(), outage);
        Clock::advanceTestNow(120000);
        dm->tDBTimer();
        EXPECT_EQ(calls(), outage);
        EXPECT_EQ(w->lMSG->text(), kPausedKo);
        EXPECT_TRUE(customerReads(w->lMSG));
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join('|').toStdString();
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        serverBack();
        EXPECT_EQ(w->lMSG->text(), kCheckPay);
    }
    EXPECT_EQ(folder.todaysLog().count(kNoPrintServerText), 2);
}

} // namespace
