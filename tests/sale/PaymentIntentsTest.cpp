// Intent records: what a restart finds of an effect asked for and never answered.
#include "sale/PaymentIntents.h"

#include "core/runtime/Clock.h"
#include "core/store/OrderRecord.h"
#include "core/settings/Settings.h"
#include "support/CaseName.h"
#include "support/TempDir.h"
#include "support/TestDatabase.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

namespace {

using payintent::Intent;
using payintent::Kind;
using payintent::State;

class PaymentIntentsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tdb.ok()) << tdb.error().toStdString();
        resetSettings();
        settings().CurPosNO = QStringLiteral("3");
        Clock::setTestNow(QDateTime(QDate(2024, 3, 15), QTime(12, 0, 0)));
        rec.clear();
        rec.ORDER_TIME = QStringLiteral("20240315115900");
        rec.ORDNO = 41;
    }
    qint64 open(Kind kind, qint64 amount, const QString &keys = {}, int table = 1)
    {
        return payintent::open(tdb.db(), payintent::forOrder(rec, kind, table, amount, QStringLiteral("NET"), keys));
    }
    QString stateOf(qint64 id)
    {
        return tdb.scalar(QStringLiteral("SELECT STATE FROM PAY_INTENT WHERE ID = ?"), {id}).toString();
    }

    TestProgramFolder folder;
    TestDatabase tdb;
    OrderInProgress order; // this test's own order
    TORDER_REC_AMT &rec = order.record();
};

TEST_F(PaymentIntentsTest, AnIntentStaysOpenUntilItsAnswerIsCommittedWithIt)
{
    const qint64 card = open(Kind::Card, 12000, payintent::keyText({{QStringLiteral("months"), QStringLiteral("03")}}));
    const qint64 payout = open(Kind::Payout, 3000);
    ASSERT_GT(card, 0);
    ASSERT_GT(payout, card);
    EXPECT_EQ(tdb.rows(QStringLiteral("SELECT POSNO, TABLENO, KIND, ORDSTAMP, ORDNO, AMOUNT, REQKEYS, STATE FROM "
                                      "PAY_INTENT WHERE ID = ?"),
                       {card}),
              QStringList{QStringLiteral("3|1|CARD|20240315115900|41|12000|months=03|OPEN")});

    // settled inside the answer's transaction, which is rolled back: still open
    QSqlDatabase db = tdb.db();
    ASSERT_TRUE(db.transaction());
    QString why;
    EXPECT_TRUE(payintent::settleIn(db, card, State::Done, QStringLiteral("stored"), 7, &why)) << why.toStdString();
    db.rollback();
    EXPECT_EQ(stateOf(card), QStringLiteral("OPEN"));

    EXPECT_TRUE(payintent::settle(db, card, State::Done, QStringLiteral("stored"), 7));
    EXPECT_EQ(stateOf(card), QStringLiteral("DONE"));
    // an answer is taken once
    EXPECT_FALSE(payintent::settle(db, card, State::Refused, QStringLiteral("late")));
    EXPECT_EQ(stateOf(card), QStringLiteral("DONE"));

    bool ok = false;
    const QList<Intent> left = payintent::unsettled(db, QStringLiteral("3"), &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left[0].id, payout);
    EXPECT_EQ(left[0].kind, Kind::Payout);
    EXPECT_TRUE(payintent::unsettled(db, QStringLiteral("4")).isEmpty()); // another kiosk's rows are not ours
}

TEST_F(PaymentIntentsTest, KeysKeepTheirValuesAndLaterKeysReplaceEarlierOnes)
{
    const QString keys =
        payintent::keyText({{QStringLiteral("sale"), QStringLiteral("a;b=c")}, {QStringLiteral("x"), {}}});
    EXPECT_EQ(keys, QStringLiteral("sale=a b c;x="));
    EXPECT_EQ(payintent::keyValue(keys, QStringLiteral("sale")), QStringLiteral("a b c"));
    EXPECT_EQ(payintent::keyValue(keys, QStringLiteral("none")), QString());

    const qint64 id = open(Kind::Points, 500,
                           payintent::keyText({{QStringLiteral("use"), QStringLiteral("points")},
                                               {QStringLiteral("sale"), QStringLiteral("1")}}));
    ASSERT_TRUE(payintent::addKeys(tdb.db(), id, payintent::keyText({{QStringLiteral("sale"), QStringLiteral("88")}})));
    EXPECT_EQ(payintent::byId(tdb.db(), id).keys, QStringLiteral("use=points;sale=88"));
}

struct BlockCase
{
    const char *name;
    Kind kind;
    State state;
    const char *keys;
    const char *stamp; // the record's order; null: the order being paid
    bool blocks;
    const char *result = ""; // what is known of its outcome
};

void PrintTo(const BlockCase &c, std::ostream *os)
{
    *os << c.name;
}

class BlockCases
    : public PaymentIntentsTest
    , public ::testing::WithParamInterface<BlockCase>
{
};

// A payment of the order whose outcome nobody knows stops that order being paid; it never stops
// another order of the kiosk (one after "cancel all" or the idle reset has a stamp of its own).
TEST_P(BlockCases, AnUnknownPaymentBlocksItsOwnOrderOnly)
{
    const BlockCase &c = GetParam();
    const QString paying = rec.ORDER_TIME;
    if (c.stamp)
        rec.ORDER_TIME = QString::fromLatin1(c.stamp);
    Intent i = payintent::forOrder(rec, c.kind, 1, 9000, QStringLiteral("NET"), QString::fromLatin1(c.keys));
    i.state = c.state;
    i.result = QString::fromLatin1(c.result);
    ASSERT_GT(payintent::open(tdb.db(), i), 0);
    EXPECT_EQ(payintent::blocksOrder(tdb.db(), QStringLiteral("3"), paying), c.blocks);
    EXPECT_FALSE(payintent::blocksOrder(tdb.db(), QStringLiteral("4"), paying)); // another kiosk's
}

// clang-format off
const BlockCase kBlockCases[] = {
    {"card for staff", Kind::Card, State::Staff, "", nullptr, true},
    {"card still open", Kind::Card, State::Open, "", nullptr, true},
    {"vorla being settled", Kind::Vorla, State::Working, "", nullptr, true},
    {"prepaid for staff", Kind::Prepaid, State::Staff, "", nullptr, true},
    {"notes of unknown count", Kind::Accept, State::Staff, "", nullptr, true},
    {"pay-back of the order's cash", Kind::Payout, State::Staff, "purpose=payback", nullptr, true},
    {"card answered", Kind::Card, State::Done, "", nullptr, false},
    {"card settled by staff", Kind::Card, State::Settled, "", nullptr, false},
    {"change of a paid order", Kind::Payout, State::Staff, "purpose=change", nullptr, false},
    {"cash receipt takes no money", Kind::CashReceipt, State::Staff, "", nullptr, false},
    {"points use", Kind::Points, State::Staff, "use=points", nullptr, false},
    // the service never answered: it may have paid part of the order
    {"points use with no answer", Kind::Points, State::Staff, "use=points", nullptr, true,
     "why=no answer: outcome unknown"},
    {"points use with no answer at a restart", Kind::Points, State::Staff, "use=points", nullptr, true,
     "why=no answer before the restart: outcome unknown"},
    {"points use not stored", Kind::Points, State::Staff, "use=points", nullptr, false, "why=not stored"},
    {"points use with no answer, settled by staff", Kind::Points, State::Settled, "use=points", nullptr, false,
     "why=no answer: outcome unknown;staff=looked"},
    {"outputs to print", Kind::Outputs, State::Open, "outputs=KitPrn", nullptr, false},
    // the order before, given up with "cancel all" while its charge was not known
    {"card of the order before", Kind::Card, State::Staff, "", "20240315115800", false},
    {"vorla of the order before", Kind::Vorla, State::Open, "", "20240315115800", false},
    {"notes of the order before", Kind::Accept, State::Staff, "", "20240315115800", false},
    {"points with no answer of the order before", Kind::Points, State::Staff, "use=points", "20240315115800", false,
     "why=no answer: outcome unknown"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Kinds, BlockCases, ::testing::ValuesIn(kBlockCases),
                         [](const auto &info) { return caseName(info.param.name); });

// The cash machine takes and pays nothing while a pay-out of it may still be paying: one of no
// known outcome, of any thing; one whose answer came (late, or what staff are to book) does not.
TEST_F(PaymentIntentsTest, ThePayoutsOfUnknownOutcomeHoldTheCashMachine)
{
    const struct
    {
        const char *name;
        const char *insert; // the row (ID 1, POS 3)
        bool busy;
    } cases[] = {
        {"change, no final answer",
         "'PAYOUT', 'ORDER', '20240315115900', 'CHANGE', 'STAFF', 'purpose=change', 'why=no final answer'", true},
        {"refund still out", "'PAYOUT', 'SALE', '20240315/3/17', 'REFUND', 'OPEN', 'purpose=refund', ''", true},
        {"dispense being settled", "'PAYOUT', 'DRAWER', '', 'DISPENSE', 'WORKING', 'purpose=dispense', ''", true},
        {"damaged pay-out", "'PAYOUT', 'ORDER', '20240315115900', 'CHANGE', 'half', 'purpose=change', ''", true},
        {"change paid, not journalled",
         "'PAYOUT', 'ORDER', '20240315115900', 'CHANGE', 'STAFF', 'purpose=change', 'paid=2000'", false},
        {"pay-back answered late",
         "'PAYOUT', 'ORDER', '20240315115900', 'PAYBACK', 'STAFF', 'purpose=payback;late=3000', 'why=no final answer'",
         false},
        {"voucher payout booked", "'PAYOUT', 'VOUCHER', 'V1', 'VPAYOUT', 'DONE', 'purpose=voucher', 'paid=1000'",
         false},
        {"dispense settled by staff",
         "'PAYOUT', 'DRAWER', '', 'DISPENSE', 'SETTLED', 'purpose=dispense', 'staff=not paid'", false},
        {"card with no word", "'CARD', 'ORDER', '20240315115900', 'CARD', 'STAFF', 'request=approval', 'why=no answer'",
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(tdb.exec(QStringLiteral("INSERT INTO PAY_INTENT (ID, POSNO, TABLENO, ORDSTAMP, KIND, THING, "
                                            "THINGKEY, EFFECT, STATE, REQKEYS, RESULT) VALUES (1, '3', 1, "
                                            "'20240315115900', ")
                             + QString::fromLatin1(c.insert) + QLatin1Char(')')))
            << tdb.error().toStdString();
        EXPECT_EQ(payintent::cashMachineBusy(tdb.db(), QStringLiteral("3")), c.busy);
        EXPECT_FALSE(payintent::cashMachineBusy(tdb.db(), QStringLiteral("4")));
        ASSERT_TRUE(tdb.exec(QStringLiteral("DELETE FROM PAY_INTENT")));
    }
}

TEST_F(PaymentIntentsTest, AStoreMadeBeforeTheRecordsGetsTheirTable)
{
    ASSERT_TRUE(tdb.exec(QStringLiteral("DROP TABLE PAY_INTENT")));
    ASSERT_TRUE(tdb.exec(QStringLiteral("DROP SEQUENCE GEN_PAY_INTENT_ID")));
    EXPECT_EQ(open(Kind::Card, 1000), 0); // nothing on record: the request must not be asked
    QString error;
    ASSERT_TRUE(payintent::ensureTable(tdb.db(), &error)) << error.toStdString();
    ASSERT_TRUE(payintent::ensureTable(tdb.db(), &error)) << error.toStdString();
    const qint64 id = open(Kind::Card, 1000);
    EXPECT_GT(id, 0);
    EXPECT_EQ(stateOf(id), QStringLiteral("OPEN"));
}

// Every row that blocks anything is on staff's list, whatever its state or shape, with what it
// waits for; a row the kiosk reads well is never taken for damaged, and a row that blocks
// nothing is not listed.
TEST_F(PaymentIntentsTest, EveryRowThatBlocksIsListedWithWhatItWaitsFor)
{
    const struct
    {
        int id;
        const char *values; // KIND, ORDSTAMP, STATE, REQKEYS, THING, THINGKEY, EFFECT
        payintent::Awaits awaits;
        bool damaged;
        bool blocksOrder; // the order 20240315110000
    } rows[] = {
        {101, "'GIFT', '20240315110000', 'OPEN', '', NULL, NULL, NULL", payintent::Awaits::Damaged, true, true},
        {102, "'ACCEPT', NULL, 'OPEN', '', NULL, NULL, NULL", payintent::Awaits::Damaged, true, false},
        {103, "'CARD', '20240315110000', 'HALF', '', NULL, NULL, NULL", payintent::Awaits::Damaged, true, true},
        // a state in another case, or with blanks before it: no settlement of the kiosk's finds it
        {104, "'CARD', '20240315110000', ' open ', '', 'ORDER', '20240315110000', 'CARD'", payintent::Awaits::Damaged,
         true, true},
        {105, "'VORLA', '20240315110000', 'Staff', '', 'ORDER', '20240315110000', 'VORLA'", payintent::Awaits::Damaged,
         true, true},
        // a cash-receipt cancellation from the sales list names a sale, not an order
        {106, "'CASHRCPT', NULL, 'STAFF', 'request=cancel;approval=123', 'SALE', '20240315/3/17', 'CASHRCPTCANCEL'",
         payintent::Awaits::Staff, false, false},
        // a JTNet charge with no word, and one out when the kiosk stopped: both wait for the reversal
        {107,
         "'CARD', '20240315110000', 'OPEN', 'request=approval;terminal=T1;months=0;ref.serial=2142540;why=no answer', "
         "'ORDER', '20240315110000', 'CARD'",
         payintent::Awaits::Reversal, false, true},
        {108,
         "'CARD', '20240315110000', 'OPEN', 'request=approval;terminal=T1;months=0;ref.serial=2142540', 'ORDER', "
         "'20240315110000', 'CARD'",
         payintent::Awaits::Reversal, false, true},
        {109, "'ACCEPT', '20240315110000', 'OPEN', 'before=0', 'ORDER', '20240315110000', 'ACCEPT'",
         payintent::Awaits::Restart, false, true},
        {110, "'PREPAID', '20240315110000', 'WORKING', '', 'ORDER', '20240315110000', 'PREPAID'",
         payintent::Awaits::Restart, false, true},
        // not listed: answered, settled, printouts still to do
        {111, "'CARD', '20240315110000', 'DONE', '', 'ORDER', '20240315110000', 'CARD'", payintent::Awaits::None, false,
         false},
        {112, "'OUTPUTS', '20240315110000', 'OPEN', 'outputs=KitPrn', 'ORDER', '20240315110000', 'OUTPUTS'",
         payintent::Awaits::None, false, false},
        {113, "'CARD', '20240315110000', 'SETTLED', '', 'ORDER', '20240315110000', 'CARD'", payintent::Awaits::None,
         false, false},
    };
    QList<qint64> listed;
    for (const auto &r : rows) {
        ASSERT_TRUE(tdb.exec(QStringLiteral("INSERT INTO PAY_INTENT (ID, POSNO, KIND, ORDSTAMP, STATE, REQKEYS, THING, "
                                            "THINGKEY, EFFECT, AMOUNT) VALUES (%1, '3', ")
                                 .arg(r.id)
                             + QString::fromLatin1(r.values) + QStringLiteral(", 7000)")))
            << r.id << tdb.error().toStdString();
        if (r.awaits != payintent::Awaits::None)
            listed << r.id;
    }
    bool ok = false;
    const QList<Intent> staff = payintent::awaitingStaff(tdb.db(), QStringLiteral("3"), &ok);
    ASSERT_TRUE(ok);
    QList<qint64> ids;
    for (const Intent &i : staff)
        ids << i.id;
    EXPECT_EQ(ids, listed);
    for (const auto &r : rows) {
        SCOPED_TRACE(r.id);
        const Intent i = payintent::byId(tdb.db(), r.id);
        EXPECT_EQ(payintent::awaits(i), r.awaits);
        EXPECT_EQ(i.damaged(), r.damaged);
    }
    // each of the order's blocking rows alone stops that order, never the next one
    for (const auto &r : rows) {
        SCOPED_TRACE(r.id);
        ASSERT_TRUE(tdb.exec(QStringLiteral("UPDATE PAY_INTENT SET POSNO = '9' WHERE ID <> ?"), {r.id}));
        EXPECT_EQ(payintent::blocksOrder(tdb.db(), QStringLiteral("3"), QStringLiteral("20240315110000")),
                  r.blocksOrder);
        EXPECT_FALSE(payintent::blocksOrder(tdb.db(), QStringLiteral("3"), QStringLiteral("20240315110500")));
        ASSERT_TRUE(tdb.exec(QStringLiteral("UPDATE PAY_INTENT SET POSNO = '3'")));
    }
    // a damaged row is settled by staff only, and then no longer listed
    EXPECT_FALSE(payintent::settle(tdb.db(), 104, State::Staff, QStringLiteral("why=restart")));
    ASSERT_TRUE(payintent::settleByStaff(tdb.db(), 104, QStringLiteral("staff=not charged")));
    EXPECT_FALSE(payintent::settleByStaff(tdb.db(), 104, QStringLiteral("twice")));
    EXPECT_EQ(payintent::awaitingStaff(tdb.db(), QStringLiteral("3")).size(), listed.size() - 1);
}

} // namespace
