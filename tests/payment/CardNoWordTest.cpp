// A card request whose answer is spoilt, on the three screens that charge or cancel by card: the
// checkout (the kiosk's order, table 1), the pre-order payment (a pre-order's own table) and the
// sales list's cancellation (no order). An answer that says nothing readable is never taken for a
// refusal: the record stays of unknown outcome with staff, the screen says so, and the next press
// asks nothing. The balance: what the network may have charged (or cancelled) is what the store
// holds plus what waits for staff, and each request went out once.
#include "payment/card/VanPaymentRun.h"
#include "PaymentDialogFixture.h"
#include "sale/MoneyGuard.h"
#include "sale/PaymentIntents.h"

#include <QElapsedTimer>

namespace nowordtest {

const QString kApproval = QStringLiteral("30012345");
constexpr int kPreorderTable = 7;

enum class Screen { Checkout, Preorder, SalesList };

const char *screenName(Screen s)
{
    switch (s) {
    case Screen::Checkout: return "checkout";
    case Screen::Preorder: return "pre-order";
    case Screen::SalesList: return "sales list";
    }
    return "?";
}

// The NICE client's answer items spoilt the ways an answer comes spoilt.
struct Fault
{
    const char *name;
    StandinProgramFolder::Line line;
    bool known; // the answer says what happened (an approval): stored; else with staff
};

QList<Fault> faults()
{
    const QByteArray good = niceApproval(QStringLiteral("77001234"));
    const int number = int(good.indexOf("77001234"));
    return {
        {"garbled",
         {1, QByteArray("0210\x1c"
                        "10\x1c"
                        "00?0\x1c"
                        "8,5OO\x1c\xff\xfe\x1c\x1c")},
         false},
        // only a first piece came: with the approval number it is an approval, before it nothing
        {"split after the number", {1, good.left(number + 8 + 1 + 12)}, true},
        {"split before the number", {1, good.left(number - 1)}, false},
        {"late", {1, good, 1500}, true},
        {"missing", {-4, {}}, false},
        // a number longer than the 12 characters the row keeps and a cancellation sends back:
        // never stored cut, as a number the network did not give and no cancellation could undo
        {"absurd", {1, QByteArray(good).replace("77001234", QByteArray(40, '7'))}, false},
        {"doubled", {1, good + '\x1c' + good}, true},
    };
}

class CardNoWord : public PaymentDialogFixture
{
protected:
    void SetUp() override
    {
        PaymentDialogFixture::SetUp();
        settings().VANGB = 3;
        ASSERT_TRUE(
            db.exec(QStringLiteral("INSERT INTO HTABLE_SUB (POSNO, TABLENO) VALUES (1, %1)").arg(kPreorderTable)));
        ASSERT_TRUE(
            db.exec(QStringLiteral("INSERT INTO VAN (ISEQ, TRS, CR, PASSNO) VALUES (5, 'CB', '1', '30012345')")));
    }

    OpenOrderRef orderOf(Screen s) const
    {
        switch (s) {
        case Screen::Checkout: return {QStringLiteral("1"), 1};
        case Screen::Preorder: return {QStringLiteral("1"), kPreorderTable};
        case Screen::SalesList: return {};
        }
        return {};
    }
    VanRequest requestOf(Screen s) const
    {
        if (s != Screen::SalesList) {
            TORDER_REC_AMT order;
            order.ACCEPT_AMT = 12000, order.VAT = 1091, order.NET = 10909;
            return cardSaleRequest(order, 0);
        }
        CancelTarget t;
        t.pay = 12000, t.net = 10909, t.vat = 1091;
        t.monthDiv = QStringLiteral("00"), t.apprNo = kApproval, t.apprDate = QStringLiteral("20240301");
        return cancelRequest(kCardCancel, t);
    }
    VanRunResult press(Screen s)
    {
        // the order being paid: the kiosk's, or the pre-order's (each with its own stamp)
        rec.ORDER_TIME = s == Screen::Preorder ? QStringLiteral("20240305120000") : QStringLiteral("20240305142500");
        rec.ORDNO = s == Screen::Preorder ? 3 : 17;
        VanPaymentRun run(adapterContextFromSettings(), db.db(), rec, orderOf(s));
        return run.run(requestOf(s), s == Screen::SalesList ? 5 : 0);
    }
    // What the screen itself asks before it opens the card dialog again.
    bool screenRefuses(Screen s)
    {
        switch (s) {
        case Screen::Checkout: return payintent::blocksOrder(db.db(), QStringLiteral("1"), rec.ORDER_TIME);
        case Screen::Preorder:
            return !moneyguard::MoneyGuard(db.db())
                        .check(moneyguard::Request::forOrder(rec, moneyguard::Effect::CardCharge, kPreorderTable, 12000,
                                                             QStringLiteral("VAN3"), {}))
                        .proceed();
        case Screen::SalesList:
            return !moneyguard::MoneyGuard(db.db())
                        .check(moneyguard::Request::forThing({moneyguard::Thing::Sale, {}},
                                                             moneyguard::Effect::CardCancel, 12000,
                                                             QStringLiteral("VAN3"), {}, kApproval))
                        .proceed();
        }
        return false;
    }
    int sent() const
    {
        int n = 0;
        while (folder.hasRequest("NICEVCAT/libNVCAT", n + 1))
            ++n;
        return n;
    }
    // the client's requests and its count of calls start again from the first
    void clearRequests() const
    {
        for (int n = 1; folder.hasRequest("NICEVCAT/libNVCAT", n); ++n)
            QFile::remove(folder.file(QStringLiteral("NICEVCAT/libNVCAT.request.%1").arg(n)));
    }
    qint64 count(const QString &sql) const { return db.scalar(sql).toLongLong(); }
};

} // namespace nowordtest

using nowordtest::CardNoWord;
using nowordtest::Fault;
using nowordtest::faults;
using nowordtest::Screen;
using nowordtest::screenName;

TEST_F(CardNoWord, ASpoiltAnswerIsStoredOrWaitsForStaffAndIsNeverAskedTwice)
{
    for (Screen screen : {Screen::Checkout, Screen::Preorder, Screen::SalesList}) {
        for (const Fault &f : faults()) {
            SCOPED_TRACE(std::string(screenName(screen)) + ", answer " + f.name);
            ASSERT_TRUE(db.exec(QStringLiteral("DELETE FROM PAY_INTENT")));
            ASSERT_TRUE(db.exec(QStringLiteral("DELETE FROM VAN WHERE ISEQ <> 5")));
            ASSERT_TRUE(db.exec(QStringLiteral("UPDATE VAN SET STRS = NULL")));
            ASSERT_TRUE(db.exec(QStringLiteral("UPDATE HTABLE_SUB SET CARDSEQ = 0")));
            folder.scriptFor(3, {f.line, {1, niceApproval(QStringLiteral("77005555"))}});
            clearRequests();

            const VanRunResult first = press(screen);
            const bool cancel = screen == Screen::SalesList;
            if (f.known) {
                EXPECT_EQ(first.state, VanRunState::Approved);
                EXPECT_GT(first.key, 0);
            } else {
                EXPECT_EQ(first.state, VanRunState::Unknown);
                // the texts for an outcome nobody knows: a cancellation's, a charge's
                EXPECT_EQ(first.message,
                          cancel ? QStringLiteral("취소 응답이 없어 결과를 알 수 없습니다. 관리자에게 문의하세요..")
                                 : QStringLiteral("결제 확인이 필요합니다. 직원을 불러 주세요."));
                EXPECT_EQ(db.rows(QStringLiteral("SELECT TRIM(STATE) FROM PAY_INTENT")),
                          QStringList{QStringLiteral("STAFF")});
            }

            // the next press (a stored charge has paid the order: its screen goes on to the sale
            // and offers no second one): the screen refuses, and the guard would ask nothing either
            if (!f.known || cancel) {
                const bool refused = screenRefuses(screen);
                const VanRunResult second = press(screen);
                EXPECT_TRUE(refused);
                if (f.known) {
                    EXPECT_EQ(second.state, VanRunState::Approved);
                    EXPECT_EQ(second.message, QStringLiteral("이미 취소된 거래입니다."));
                } else {
                    EXPECT_EQ(second.state, VanRunState::Refused);
                    EXPECT_EQ(second.message,
                              cancel ? QStringLiteral(
                                  "이전 취소요청의 결과를 알 수 없습니다. 미처리 결제에서 먼저 확인하세요.")
                                     : QStringLiteral("결제 확인이 필요합니다. 직원을 불러 주세요."));
                }
            }
            EXPECT_EQ(sent(), 1) << "a second request went out";

            // the balance: one request at the network, and it is stored or waits for staff
            const qint64 stored =
                count(cancel ? QStringLiteral("SELECT COUNT(*) FROM VAN WHERE TRS = 'CD'")
                             : QStringLiteral("SELECT COUNT(*) FROM VAN WHERE TRS = 'CB' AND ISEQ <> 5"));
            const qint64 forStaff =
                count(QStringLiteral("SELECT COUNT(*) FROM PAY_INTENT WHERE STATE IN ('OPEN', 'STAFF')"));
            EXPECT_EQ(stored + forStaff, 1);
            EXPECT_EQ(stored, f.known ? 1 : 0);
            if (cancel) // the sale's approval is marked only by a stored cancellation
                EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM VAN WHERE ISEQ = 5 AND STRS = '1'")), stored);
            else // the order holds the key of a stored charge, nothing else
                EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM HTABLE_SUB WHERE CARDSEQ > 0 AND TABLENO = %1")
                                    .arg(orderOf(screen).tableNo)),
                          stored);
        }
    }
}

// A request that never left (the terminal program not running, the reader's port) is no
// charge: it may be asked again, and the second press is answered.
TEST_F(CardNoWord, ARequestThatNeverLeftMayBeAskedAgain)
{
    for (int code : {-1, -15}) {
        SCOPED_TRACE(code);
        ASSERT_TRUE(db.exec(QStringLiteral("DELETE FROM PAY_INTENT")));
        ASSERT_TRUE(db.exec(QStringLiteral("DELETE FROM VAN WHERE ISEQ <> 5")));
        ASSERT_TRUE(db.exec(QStringLiteral("UPDATE HTABLE_SUB SET CARDSEQ = 0")));
        folder.scriptFor(3, {{code, {}}, {1, niceApproval(QStringLiteral("77005555"))}});
        clearRequests();
        EXPECT_EQ(press(Screen::Checkout).state, VanRunState::Refused);
        EXPECT_FALSE(screenRefuses(Screen::Checkout));
        const VanRunResult again = press(Screen::Checkout);
        EXPECT_EQ(again.state, VanRunState::Approved);
        EXPECT_EQ(db.rows(QStringLiteral("SELECT TRIM(STATE), RESULT FROM PAY_INTENT ORDER BY ID"))
                      .value(0)
                      .section('|', 0, 0),
                  QStringLiteral("REFUSED"));
        EXPECT_TRUE(db.rows(QStringLiteral("SELECT RESULT FROM PAY_INTENT ORDER BY ID"))
                        .value(0)
                        .startsWith(QStringLiteral("not sent")));
    }
}

// KSNET and Smartro by their own tables: an end that leaves open what the network did (KSNET's
// call ended by the agent unasked or an unreadable code, Smartro's "FF" or "IC") is of unknown
// outcome with staff; one that says nothing went out, or a refusal, may be asked again.
TEST_F(CardNoWord, KsnetAndSmartroEndsFollowTheirNetworksTables)
{
    folder.write(QStringLiteral("Servers.ini"),
                 "[KIOSK]\r\nSmartroWaitMs=2000\r\nSmartroPauseMs=0\r\nSmartroAbortWaitMs=100\r\n");
    auto smartroCode = [](const char *code) {
        return smartroApproval(QStringLiteral("0102"), QStringLiteral("60012345"))
            .replace("\x1c"
                     "00\x1c"
                     "\xec\xa0\x95",
                     QByteArray("\x1c") + code
                         + "\x1c"
                           "\xec\xa0\x95");
    };
    const struct
    {
        const char *name;
        int VANGB;
        StandinProgramFolder::Line line;
        VanRunState state;
        const char *record;
    } cases[] = {
        {"KSNET ended unasked", 1, {0, {}}, VanRunState::Unknown, "STAFF"},
        {"KSNET unreadable code", 1, {1, ksnetAnswer(QStringLiteral("00?0"))}, VanRunState::Unknown, "STAFF"},
        {"KSNET link broke", 1, {-3, {}}, VanRunState::Unknown, "STAFF"},
        {"KSNET agent not reached", 1, {-1, {}}, VanRunState::Refused, "REFUSED"},
        {"KSNET refusal",
         1,
         {1, ksnetAnswer(QStringLiteral("7003"), QStringLiteral("잔액부족"))},
         VanRunState::Refused,
         "REFUSED"},
        {"Smartro transaction failed", 11, {7, smartroCode("FF")}, VanRunState::Unknown, "STAFF"},
        {"Smartro card not read", 11, {7, smartroCode("FE")}, VanRunState::Refused, "REFUSED"},
        {"Smartro network refusal", 11, {7, smartroCode("51")}, VanRunState::Refused, "REFUSED"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(db.exec(QStringLiteral("DELETE FROM PAY_INTENT")));
        folder.forgetCalls();
        settings().VANGB = c.VANGB;
        folder.scriptFor(c.VANGB, {c.line});
        const VanRunResult r = press(Screen::Checkout);
        EXPECT_EQ(r.state, c.state) << r.message.toStdString();
        EXPECT_EQ(db.rows(QStringLiteral("SELECT TRIM(STATE) FROM PAY_INTENT")),
                  QStringList{QString::fromLatin1(c.record)});
        EXPECT_EQ(screenRefuses(Screen::Checkout), c.state == VanRunState::Unknown);
    }
}
