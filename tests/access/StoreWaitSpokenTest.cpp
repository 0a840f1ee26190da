// In the barrier-free mode the store's stumbles are heard in the language on view: ordering
// paused (when it starts, at a pay key, when it ends), the paid order's cover (payment received,
// saving, staff called), and while the kiosk waits for its store the listener is never left
// more than 20 s without a word.
#include "AccessFixture.h"
#include "HeardVoice.h"
#include "support/Finger.h"
#include "support/FirebirdServer.h"
#include "support/StoreOnServer.h"
#include "support/TestWaitClock.h"
#include "support/Visibility.h"

#include "core/runtime/Clock.h"
#include "core/runtime/Cp949.h"
#include "core/settings/Language.h"
#include "core/store/DataModule.h"
#include "sale/SaleSave.h"

#include <QBuffer>
#include <QFile>
#include <QImage>

namespace {

// The card pays what it is asked, unless `card` says what happens in its dialog; the chooser
// answers card.
struct PayingCard : ICheckoutDialogs
{
    OrderInProgress *order = nullptr;
    int cards = 0;
    std::function<bool()> card;
    int choosePayment(const QList<CheckoutListRow> &) override { return 2; }
    bool payCash(const QList<CheckoutListRow> &, int, int, int, int, int) override { return false; }
    void askCashReceipt() override {}
    bool payCard(const QList<CheckoutListRow> &, int, qint64 payAmt) override
    {
        ++cards;
        if (card)
            return card();
        order->record().CARD_AMT = int(payAmt);
        return true;
    }
    bool askVorlaMonths(qint64, QString *) override { return false; }
    bool payVorla(const VorlaRequest &) override { return false; }
    bool payPrepaid(int) override { return false; }
};

struct Words
{
    const char *paused, *staffCalled, *back;
    const char *staffNotCalled;                 // the call went nowhere
    const char *saving, *called, *savingCalled; // the paid order's cover, the sentence it grows by, and grown
    const char *saved;
};
const Words kKorean{"주문 시스템 점검 중입니다. 잠시만 기다려 주세요.",
                    "직원을 호출했습니다. 잠시만 기다려주세요.",
                    "주문을 다시 받습니다. 결제하실 금액을 확인해주세요.",
                    "직원을 호출하지 못했습니다. 카운터에 문의해주세요.",
                    "결제가 완료되었습니다 (팔천 원). 주문을 저장하고 있습니다. 잠시만 기다려 주세요.",
                    "직원을 호출했습니다.",
                    "결제가 완료되었습니다 (팔천 원). 주문을 저장하고 있습니다. 직원을 호출했습니다.",
                    "주문이 저장되었습니다."};
const Words kEnglish{"Ordering is paused for a moment. Please wait.",
                     "Staff have been called. Please wait a moment.",
                     "Ordering is back. Please check the amount to pay.",
                     "Staff could not be called. Please ask at the counter.",
                     "Your payment of 8,000 won was received. Saving your order... Please wait.",
                     "Staff are called.",
                     "Your payment of 8,000 won was received. Saving your order... Staff are called.",
                     "Your order is saved."};

// The ordering window on the real checkout, its store on a private Firebird server the test
// stops and starts, the kitchen's tickets on a loopback cash server, the barrier-free mode on with its voice recorded; the test moves the data
// module's ticks, the paid sale's tries and the clock the waiting words are said again on. The
// cart holds one 김치찌개 (8,000 won). The parameter is the language on view.
class StoreWaitSpoken
    : public CheckoutScreenTest<TKioskCheckout>
    , public ::testing::WithParamInterface<int>
{
protected:
    void SetUp() override
    {
        SaleCoreTest::SetUp();
        for (const char *file : {"KOREAN.ini", "ENGLISH.ini"}) {
            QFile f(sourceFile(QStringLiteral("demo/") + QLatin1String(file)));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            folder.write(QLatin1String(file), f.readAll());
        }
        // the store's picture of the cover
        QImage stripes(40, 30, QImage::Format_RGB32);
        stripes.fill(Qt::darkGray);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        stripes.save(&buffer, "PNG");
        folder.write(QStringLiteral("image/closing.png"), png);
        if (!fb.start())
            GTEST_SKIP() << "private Firebird server not available: " << fb.error().toStdString();
        TestDatabase::closeConnection(tdb.connectionName());
        dm = std::make_unique<TDM>();
        QString error;
        ASSERT_TRUE(openStoreOnServer(*dm, fb, tdb.path(), kFarLimitMs, &error)) << error.toStdString();
        order.language().choose(GetParam());
        LoadLanguage(GetParam(), 0);
        accessSettings().Use = true;
        accessSettings().Contrast = true; // the demo store's look, whose pictures of decoration go
        if (realVoice()) {
            heardVoice = std::make_unique<HeardVoice>();
            if (const QString why = heardVoice->start(); !why.isEmpty())
                GTEST_SKIP() << why.toStdString();
            accessMode().setSpeaker(std::make_unique<TtsSpeaker>());
        } else {
            auto rec = std::make_unique<RecordingSpeaker>();
            voice = rec.get();
            accessMode().setSpeaker(std::move(rec));
        }
        link = connectedCashLink(server); // the staff-call tickets go to the kitchen through it
        ASSERT_TRUE(link);
        co = std::make_shared<TKioskCheckout>(CheckoutDevices{link.get()}, cart, order);
        co->setDialogs(dialogs);
        co->setSaleRetryClock(&retries);
        dialogs->order = &order;
        screenDevices = std::make_shared<NullKioskDevices>();
        open();
        w->setStoreWaitClock(&waits);
        attachAccessMode(w);
        addItem(1, 1);
        QTest::keyClick(w, Qt::Key_F12);
        ASSERT_TRUE(accessMode().on());
        QApplication::processEvents();
        heard();
    }
    virtual bool realVoice() const { return false; }
    void TearDown() override
    {
        accessMode().leave();
        accessMode().setSpeaker(std::make_unique<RecordingSpeaker>()); // the real voice ends with its daemon
        if (w)
            w->setStoreWaitClock(nullptr);
        if (co)
            co->setSaleRetryClock(nullptr);
        CheckoutScreenTest::TearDown();
        dm.reset();
    }
    const Words &words() const { return GetParam() == 1 ? kEnglish : kKorean; }
    // What was heard since the last call (a moment's lines go out on the next turn of the loop).
    QStringList heard()
    {
        QApplication::processEvents();
        QApplication::processEvents();
        return voice ? std::exchange(voice->lines, {}) : QStringList();
    }
    // The order, paid by a coupon for all of it (no dialog, its payment stored with it), is
    // sold while the store server stops at the sale's first step.
    void payAsTheStoreStops()
    {
        bool stopped = false;
        salesave::Options o = co->saleOptions();
        o.onStep = [&](const char *) {
            if (!std::exchange(stopped, true))
                fb.stop();
        };
        co->setSaleOptions(o);
        rec.COUPON_NO = rec.COUPON_APPRNO = QStringLiteral("CPN8000");
        rec.COUPON_APPRAMT = 8000;
        rec.ACCEPT_AMT = 0;
        ASSERT_TRUE(fingerTouch(w->imPAYMENT));
        ASSERT_TRUE(stopped);
        o.onStep = nullptr;
        co->setSaleOptions(o);
        QApplication::processEvents(); // the mode's look laid on what the touch showed
        ASSERT_TRUE(w->lCoverWords && customerSees(w->lCoverWords));
        EXPECT_FALSE(customerCanTouch(w->imPAYMENT));
    }
    // The test's time moves to `to` in steps of 5 s: the paid sale's tries, the data module's
    // reconnection every 10 s, the clock the waiting words are said on. `step` is told each
    // moment with what was heard at it.
    void passTime(qint64 to, const std::function<void(qint64, const QStringList &)> &step)
    {
        while (waits.now < to) {
            const qint64 next = std::min(to, waits.now + 5000);
            Clock::advanceTestNow(next - waits.now);
            retries.advanceTo(next);
            if (next % 10000 == 0 && dm->tDB.isActive())
                dm->tDBTimer();
            waits.advanceTo(next);
            step(next, heard());
        }
    }
    static std::string lines(const QStringList &l) { return l.join(QStringLiteral(" | ")).toStdString(); }

    FirebirdServer fb;
    std::unique_ptr<TDM> dm;
    std::shared_ptr<PayingCard> dialogs = std::make_shared<PayingCard>();
    RecordingSpeaker *voice = nullptr;      // the recorded voice, or
    std::unique_ptr<HeardVoice> heardVoice; // a real one
    TestWaitClock retries, waits;
};

// The store goes away with a cart on the screen: the pause is heard at once, again at a pay
// key, again every 15 s while nothing else is said (a key starts the count again), staff
// called at the minute, and that ordering is back with what the screen asks then; after that
// the pause is not said again.
TEST_P(StoreWaitSpoken, OrderingPausedIsHeardFromItsStartToItsEnd)
{
    const QString paused = QString::fromUtf8(words().paused);
    fb.stop();
    dm->tProbeTimer();
    ASSERT_FALSE(dm->storeAnswers());
    EXPECT_EQ(heard(), QStringList{paused});

    ASSERT_TRUE(fingerTouch(w->imPAYMENT));
    EXPECT_EQ(heard(), QStringList{paused}); // the pay key is refused in the same words
    EXPECT_EQ(dialogs->cards, 0);

    qint64 lastWords = 0;
    bool staffHeard = false;
    passTime(120000, [&](qint64 t, const QStringList &said) {
        if (t == 20000) { // the listener moves on the screen: the count starts again
            QTest::keyClick(w, Qt::Key_Down);
            heard();
            lastWords = t;
            return;
        }
        if (t == 60000) // a minute away: staff are called
            staffHeard = said.contains(QString::fromUtf8(words().staffCalled));
        if (!said.isEmpty())
            lastWords = t;
        for (const QString &l : said)
            EXPECT_TRUE(l == paused || l == QString::fromUtf8(words().staffCalled)) << t << ": " << l.toStdString();
        EXPECT_LE(t - lastWords, 20000) << t;
        EXPECT_EQ(said.isEmpty(), t != 15000 && t != 35000 && t != 50000 && t != 60000 && t != 75000 && t != 90000
                                      && t != 105000 && t != 120000)
            << t << ": " << lines(said);
    });
    EXPECT_TRUE(staffHeard);

    ASSERT_TRUE(fb.start()) << fb.error().toStdString();
    dm->tDBTimer();
    ASSERT_TRUE(dm->storeAnswers());
    EXPECT_EQ(heard(), QStringList{QString::fromUtf8(words().back)});
    passTime(180000, [&](qint64 t, const QStringList &said) { EXPECT_TRUE(said.isEmpty()) << t << lines(said); });
}

// A minute into an outage the listener hears that staff were called when the kitchen's ticket
// went out, and to ask at the counter when it had no way there (nothing else calls staff then).
TEST_P(StoreWaitSpoken, AtTheMinuteStaffAreSaidCalledOnlyWhenTheTicketWentOut)
{
    const QString called = QString::fromUtf8(words().staffCalled),
                  notCalled = QString::fromUtf8(words().staffNotCalled);
    const auto tickets = [&] {
        int n = 0;
        for (const ReceivedFrame &f : server.frames())
            n += cp949::decode(f.payloadBytes).contains(QStringLiteral("키오스크에서 호출"));
        return n;
    };
    const struct
    {
        const char *name;
        bool printServer; // the kitchen's tickets go through the print server, else nowhere
        const QString &said;
    } cases[] = {
        {"the print server takes the ticket", true, called},
        {"no way to the kitchen", false, notCalled},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.printServer) {
            server.close();
            ASSERT_TRUE(waitUntil([&] { return !link->isConnected(); }));
        }
        const int before = tickets();
        fb.stop();
        dm->tProbeTimer();
        ASSERT_FALSE(dm->storeAnswers());
        heard();
        const qint64 minute = waits.now + 60000;
        QStringList atTheMinute;
        passTime(minute, [&](qint64 t, const QStringList &said) {
            if (t == minute)
                atTheMinute = said;
            else
                EXPECT_FALSE(said.contains(called) || said.contains(notCalled)) << t << ": " << lines(said);
        });
        EXPECT_TRUE(atTheMinute.contains(c.said)) << lines(atTheMinute);
        EXPECT_FALSE(atTheMinute.contains(c.printServer ? notCalled : called)) << lines(atTheMinute);
        if (c.printServer)
            EXPECT_TRUE(waitUntil([&] { return tickets() == before + 1; })) << tickets();
        ASSERT_TRUE(fb.start()) << fb.error().toStdString();
        dm->tDBTimer();
        ASSERT_TRUE(dm->storeAnswers());
        heard();
    }
}

// The store stops while the customer is in the card's dialog and is still away when they leave
// it without paying: the pause is heard as the order screen comes back, and from then on the
// listener is never left more than 20 s without a word (staff called at the minute among them).
TEST_P(StoreWaitSpoken, APauseMetInAPaymentsDialogIsHeardOnceTheDialogEnds)
{
    const QString paused = QString::fromUtf8(words().paused), called = QString::fromUtf8(words().staffCalled);
    dialogs->card = [&] {
        fb.stop();
        dm->tProbeTimer();
        passTime(40000, [](qint64, const QStringList &) {}); // what the dialog says is its own
        return false;
    };
    ASSERT_TRUE(fingerTouch(w->imPAYMENT));
    ASSERT_EQ(dialogs->cards, 1);
    ASSERT_FALSE(dm->storeAnswers());
    EXPECT_EQ(heard(), QStringList{paused});

    qint64 lastWords = waits.now;
    QStringList all;
    passTime(150000, [&](qint64 t, const QStringList &said) {
        if (!said.isEmpty())
            lastWords = t;
        all << said;
        EXPECT_LE(t - lastWords, 20000) << t << ": " << lines(all);
    });
    for (const QString &l : all)
        EXPECT_TRUE(l == paused || l == called) << l.toStdString();
    EXPECT_EQ(all.count(called), 1) << lines(all);
}

// The order is paid and the store stops as the sale is being saved: the cover's words are
// heard (payment received, saving), again every 15 s, staff called as a sentence of its own at
// the minute; once the server is back the sale is saved and the words stop.
TEST_P(StoreWaitSpoken, APaidOrderWaitingForTheStoreIsHeardUntilItIsSaved)
{
    ASSERT_NO_FATAL_FAILURE(payAsTheStoreStops());
    const QString saving = QString::fromUtf8(words().saving);
    QStringList said = heard();
    EXPECT_TRUE(said.contains(saving)) << lines(said);
    // said before what the screen under the cover still had to say
    EXPECT_EQ(voice->kinds.isEmpty() ? SpeechKind::Kept : voice->kinds.last(), SpeechKind::Urgent);

    qint64 lastWords = 0;
    QStringList all;
    passTime(120000, [&](qint64 t, const QStringList &now) {
        if (!now.isEmpty())
            lastWords = t;
        all << now;
        EXPECT_LE(t - lastWords, 20000) << t;
    });
    // before the minute the cover's words, at it only the sentence they grew by, then the words grown
    const QString called = QString::fromUtf8(words().called), grown = QString::fromUtf8(words().savingCalled);
    ASSERT_EQ(all.count(called), 1) << lines(all);
    const qsizetype at = all.indexOf(called);
    EXPECT_EQ(all.mid(0, at), QStringList(int(at), saving)) << lines(all);
    EXPECT_EQ(all.mid(at + 1), QStringList(int(all.size() - at - 1), grown)) << lines(all);
    EXPECT_GE(all.size() - at - 1, 3) << lines(all);

    ASSERT_TRUE(fb.start()) << fb.error().toStdString();
    QStringList end;
    passTime(140000, [&](qint64, const QStringList &now) { end << now; });
    EXPECT_EQ(end.count(QString::fromUtf8(words().saved)), 1) << lines(end);
    EXPECT_EQ(tdb.rowsIn(dm->DB, QStringLiteral("SELECT COUNT(*) FROM HSALETOTAL")), QStringList{QStringLiteral("1")});
    EXPECT_FALSE(customerSees(w->lCoverWords));
    passTime(200000, [&](qint64 t, const QStringList &now) { EXPECT_TRUE(now.isEmpty()) << t << lines(now); });
}

// The same on a real voice (speech-dispatcher with the test's logging module).
class StoreWaitHeard : public StoreWaitSpoken
{
protected:
    bool realVoice() const override { return true; }
    bool heardWhole(const char *line) const
    {
        return waitUntil([&] {
            for (const HeardVoice::Line &l : heardVoice->lines())
                if (l.text == QString::fromUtf8(line) && l.whole())
                    return true;
            return false;
        });
    }
};

// The paid order's wait is heard whole, in the language on view, from the payment received to
// the order saved, nothing of it cut.
TEST_P(StoreWaitHeard, APaidOrderWaitingForTheStoreIsHeardByARealVoice)
{
    ASSERT_TRUE(waitUntil([&] { return heardVoice->quiet() && accessMode().speaker()->quiet(); }))
        << heardVoice->transcript().toStdString();
    ASSERT_NO_FATAL_FAILURE(payAsTheStoreStops());
    EXPECT_TRUE(heardWhole(words().saving)) << heardVoice->transcript().toStdString();
    // the test's time waits for the voice: a moment is heard out before the next comes (on a busy
    // machine the next moment's words would otherwise cut what is still being said)
    const auto listened = [&](qint64, const QStringList &) {
        EXPECT_TRUE(waitUntil([&] { return heardVoice->quiet() && accessMode().speaker()->quiet(); }));
    };
    passTime(60000, listened);
    EXPECT_TRUE(heardWhole(words().called)) << heardVoice->transcript().toStdString();
    ASSERT_TRUE(fb.start()) << fb.error().toStdString();
    passTime(80000, listened);
    EXPECT_TRUE(heardWhole(words().saved)) << heardVoice->transcript().toStdString();
    EXPECT_EQ(heardVoice->cut(), QStringList()) << heardVoice->transcript().toStdString();
    const Words &said = words();
    for (const HeardVoice::Line &l : heardVoice->lines())
        for (const char *line : {said.saving, said.called, said.savingCalled, said.saved})
            if (l.text == QString::fromUtf8(line))
                EXPECT_EQ(l.language, GetParam() == 1 ? QStringLiteral("en") : QStringLiteral("ko")) << line;
}

// The focus of a dialog that just closed is being said, slowly, and the cart waits after it when
// the store stops under the sale: the cover's words are the next heard, and nothing of what was
// said or waiting before them comes after them.
TEST_P(StoreWaitHeard, TheCoversWordsComeBeforeWhatWaitedToBeSaid)
{
    ASSERT_TRUE(waitUntil([&] { return heardVoice->quiet() && accessMode().speaker()->quiet(); }))
        << heardVoice->transcript().toStdString();
    const qsizetype earlier = heardVoice->lines().size();
    heardVoice->setPace(1000); // the dialog's words outlast the server's stop
    accessMode().say(GetParam() == 1 ? QStringLiteral("Cancel, button, 1 of 1")
                                     : QStringLiteral("취소, 버튼, 한 개 중 첫 번째"),
                     SpeechKind::Focus);
    accessMode().say(accessMode().cartSummary(), SpeechKind::Cart);
    ASSERT_TRUE(waitUntil([&] { return heardVoice->lines().size() > earlier; }))
        << heardVoice->transcript().toStdString();
    heardVoice->setPace(10);
    const qsizetype stale = heardVoice->lines().size();
    ASSERT_NO_FATAL_FAILURE(payAsTheStoreStops());
    EXPECT_TRUE(heardWhole(words().saving)) << heardVoice->transcript().toStdString();
    const QList<HeardVoice::Line> all = heardVoice->lines();
    ASSERT_GT(all.size(), stale) << heardVoice->transcript().toStdString();
    for (qsizetype i = stale; i < all.size(); ++i)
        EXPECT_EQ(all[i].text, QString::fromUtf8(words().saving)) << heardVoice->transcript().toStdString();
}

const auto languageName = [](const auto &info) { return std::string(info.param == 1 ? "English" : "Korean"); };
INSTANTIATE_TEST_SUITE_P(Languages, StoreWaitSpoken, ::testing::Values(0, 1), languageName);
INSTANTIATE_TEST_SUITE_P(Languages, StoreWaitHeard, ::testing::Values(0, 1), languageName);

} // namespace
