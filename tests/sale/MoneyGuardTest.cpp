// The gate of every money effect: nothing more is asked for a thing while an earlier effect
// for it is not known, and a reversal on record is never asked for again.
#include "sale/MoneyGuard.h"

#include "core/runtime/Clock.h"
#include "core/settings/Settings.h"
#include "core/store/OrderRecord.h"
#include "support/CaseName.h"
#include "support/TempDir.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace {

using moneyguard::Effect;
using moneyguard::For;
using moneyguard::Go;
using moneyguard::MoneyGuard;
using moneyguard::Request;
using payintent::State;

const For kSale = For::sale(QStringLiteral("20240315"), 3, 17);
const For kOtherSale = For::sale(QStringLiteral("20240315"), 3, 18);
const For kOrder = For::order(QStringLiteral("20240315115900"));
const For kOtherOrder = For::order(QStringLiteral("20240315120000"));

class MoneyGuardTest : public ::testing::Test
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
    // An earlier record, written through the guard and then left in `state` with `result`.
    qint64 earlier(const For &what, Effect effect, State state, const QString &result = {}, const QString &ref = {})
    {
        const moneyguard::Ticket t =
            guard().begin(Request::forThing(what, effect, 9000, QStringLiteral("CASH"), {}, ref));
        EXPECT_TRUE(t.asked()) << t.verdict.why.toStdString();
        if (state == State::Settled)
            EXPECT_TRUE(guard().settleByStaff(t.id, result));
        else if (state != State::Open)
            EXPECT_TRUE(guard().settle(t.id, state, result));
        return t.id;
    }
    MoneyGuard guard() { return MoneyGuard(tdb.db()); }
    int intents() { return tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM PAY_INTENT")).toInt(); }

    TestProgramFolder folder;
    TestDatabase tdb;
    OrderInProgress order; // this test's own order
    TORDER_REC_AMT &rec = order.record();
};

struct GateCase
{
    const char *name;
    For earlierFor;
    Effect earlierEffect;
    State earlierState;
    const char *earlierResult;
    const char *earlierRef;
    For askedFor;
    Effect asked;
    const char *askedRef;
    Go expected;
    qint64 paid; // Done: what the earlier record says it paid (-1: not said)
};

void PrintTo(const GateCase &c, std::ostream *os)
{
    *os << c.name;
}

class GateCases
    : public MoneyGuardTest
    , public ::testing::WithParamInterface<GateCase>
{
};

TEST_P(GateCases, TheGuardAnswersFromWhatIsOnRecordForTheThing)
{
    const GateCase &c = GetParam();
    earlier(c.earlierFor, c.earlierEffect, c.earlierState, QString::fromLatin1(c.earlierResult),
            QString::fromLatin1(c.earlierRef));
    const int before = intents();
    const moneyguard::Ticket t = guard().begin(
        Request::forThing(c.askedFor, c.asked, 9000, QStringLiteral("CASH"), {}, QString::fromLatin1(c.askedRef)));
    EXPECT_EQ(t.verdict.go, c.expected) << t.verdict.why.toStdString();
    // only a request that may go is put on record
    EXPECT_EQ(t.asked(), c.expected == Go::Proceed);
    EXPECT_EQ(intents(), before + (c.expected == Go::Proceed ? 1 : 0));
    if (c.expected == Go::Done)
        EXPECT_EQ(t.verdict.paid, c.paid);
}

// clang-format off
const GateCase kGateCases[] = {
    // a refund whose pay-out nobody knows the end of is never paid again
    {"refund still out", kSale, Effect::Refund, State::Open, "", "", kSale, Effect::Refund, "", Go::Busy, -1},
    {"refund looked into at start", kSale, Effect::Refund, State::Working, "", "", kSale, Effect::Refund, "", Go::Busy, -1},
    {"refund paid amount unknown", kSale, Effect::Refund, State::Staff, "why=paid, amount unknown", "", kSale,
     Effect::Refund, "", Go::Busy, -1},
    {"refund paid, not journalled", kSale, Effect::Refund, State::Staff, "asked=9000;paid=9000", "", kSale,
     Effect::Refund, "", Go::Done, 9000},
    {"refund part paid with staff", kSale, Effect::Refund, State::Staff, "asked=9000;paid=4000", "", kSale,
     Effect::Refund, "", Go::Done, 4000},
    {"refund booked", kSale, Effect::Refund, State::Done, "asked=9000;paid=9000", "", kSale, Effect::Refund, "",
     Go::Done, 9000},
    {"refund refused by the machine", kSale, Effect::Refund, State::Refused, "paid=0", "", kSale, Effect::Refund, "",
     Go::Proceed, -1},
    {"refund staff put on a voucher", kSale, Effect::Refund, State::Settled, "staff=voucher", "", kSale,
     Effect::Refund, "", Go::Done, -1},
    {"refund staff found unpaid", kSale, Effect::Refund, State::Settled, "staff=not paid", "", kSale, Effect::Refund,
     "", Go::Proceed, -1},
    // a pay-out still out may still be paying: the machine pays nothing for another sale either
    {"refund still out, another sale", kSale, Effect::Refund, State::Open, "", "", kOtherSale, Effect::Refund, "",
     Go::Busy, -1},
    {"refund booked, another sale", kSale, Effect::Refund, State::Done, "paid=9000", "", kOtherSale, Effect::Refund, "",
     Go::Proceed, -1},
    // a card cancellation of an approval is sent once
    {"cancel approved, not stored", kSale, Effect::CardCancel, State::Staff, "approval=77001122;why=not stored",
     "55550001", kSale, Effect::CardCancel, "55550001", Go::Done, -1},
    {"cancel with no word", kSale, Effect::CardCancel, State::Staff, "why=no answer", "55550001", kSale,
     Effect::CardCancel, "55550001", Go::Busy, -1},
    {"cancel under an old key", For::sale({}, 0, 0), Effect::CardCancel, State::Open, "", "55550001", kSale,
     Effect::CardCancel, "55550001", Go::Busy, -1},
    {"cancel refused", kSale, Effect::CardCancel, State::Refused, "8000 no such", "55550001", kSale, Effect::CardCancel,
     "55550001", Go::Proceed, -1},
    {"cancel of the sale's other approval", For::sale({}, 0, 0), Effect::CardCancel, State::Done, "", "55550001",
     kOtherSale, Effect::CardCancel, "55550002", Go::Proceed, -1},
    {"cancel open stops the cash refund", kSale, Effect::VorlaCancel, State::Open, "", "9001", kSale, Effect::Refund,
     "", Go::Busy, -1},
    // voucher and drawer
    {"voucher payout with staff", For::voucher(QStringLiteral("V1")), Effect::VoucherPayout, State::Staff,
     "why=killed", "", For::voucher(QStringLiteral("V1")), Effect::VoucherPayout, "", Go::Busy, -1},
    // a voucher payout that says what it paid stands for that amount only: the rest may be paid
    {"voucher paid in part by staff", For::voucher(QStringLiteral("V1")), Effect::VoucherPayout, State::Settled,
     "staff=part;paid=5000", "", For::voucher(QStringLiteral("V1")), Effect::VoucherPayout, "", Go::Proceed, -1},
    {"voucher paid short by the machine", For::voucher(QStringLiteral("V1")), Effect::VoucherPayout, State::Done,
     "asked=9000;paid=4000", "", For::voucher(QStringLiteral("V1")), Effect::VoucherPayout, "", Go::Proceed, -1},
    {"voucher paid, not booked", For::voucher(QStringLiteral("V1")), Effect::VoucherPayout, State::Staff,
     "asked=9000;paid=4000", "", For::voucher(QStringLiteral("V1")), Effect::VoucherPayout, "", Go::Done, 4000},
    {"voucher paid by staff, amount not said", For::voucher(QStringLiteral("V1")), Effect::VoucherPayout,
     State::Settled, "staff=paid out", "", For::voucher(QStringLiteral("V1")), Effect::VoucherPayout, "", Go::Done, -1},
    {"dispense with staff", For::drawer(), Effect::AmountDispense, State::Staff, "", "", For::drawer(),
     Effect::AmountDispense, "", Go::Busy, -1},
    {"dispense settled", For::drawer(), Effect::AmountDispense, State::Settled, "staff=paid out", "", For::drawer(),
     Effect::AmountDispense, "", Go::Proceed, -1},
    // the order: points and cash receipts are held apart, printouts never block
    {"change unknown", kOrder, Effect::Change, State::Staff, "", "", kOrder, Effect::Change, "", Go::Busy, -1},
    {"card of the order still out", kOrder, Effect::CardCharge, State::Open, "", "", kOrder, Effect::CashAccept, "",
     Go::Busy, -1},
    {"points use with staff", kOrder, Effect::PointsUse, State::Staff, "", "", kOrder, Effect::CardCharge, "",
     Go::Proceed, -1},
    // a use its service never answered may have paid part of the order: no money is taken for it
    {"points use unanswered, the order's card", kOrder, Effect::PointsUse, State::Staff,
     "why=no answer: outcome unknown", "", kOrder, Effect::CardCharge, "", Go::Busy, -1},
    {"points use unanswered, the order's cash", kOrder, Effect::PointsUse, State::Staff,
     "why=no answer: outcome unknown", "", kOrder, Effect::CashAccept, "", Go::Busy, -1},
    {"points use unanswered, the order's Vorla", kOrder, Effect::PointsUse, State::Staff,
     "why=no answer: outcome unknown", "", kOrder, Effect::VorlaCharge, "", Go::Busy, -1},
    {"points use unanswered, another order's card", kOrder, Effect::PointsUse, State::Staff,
     "why=no answer: outcome unknown", "", kOtherOrder, Effect::CardCharge, "", Go::Proceed, -1},
    {"points use unanswered, settled by staff", kOrder, Effect::PointsUse, State::Settled, "staff=looked", "",
     kOrder, Effect::CardCharge, "", Go::Proceed, -1},
    {"points use answered, not stored", kOrder, Effect::PointsUse, State::Staff, "why=not stored", "", kOrder,
     Effect::CardCharge, "", Go::Proceed, -1},
    {"points use with staff, more points", kOrder, Effect::PointsUse, State::Staff, "", "", kOrder, Effect::PointsUse,
     "", Go::Busy, -1},
    {"cash receipt unknown", kOrder, Effect::CashReceipt, State::Staff, "", "", kOrder, Effect::Change, "", Go::Proceed,
     -1},
    {"printouts pending", kOrder, Effect::Outputs, State::Open, "", "", kOrder, Effect::Change, "", Go::Proceed, -1},
    // another order: an unknown charge of the first never stops it; an unknown pay-out stops
    // only the cash machine
    {"card unknown, another order's cash", kOrder, Effect::CardCharge, State::Staff, "why=no answer", "", kOtherOrder,
     Effect::CashAccept, "", Go::Proceed, -1},
    {"card unknown, another order's card", kOrder, Effect::CardCharge, State::Staff, "why=no answer", "", kOtherOrder,
     Effect::CardCharge, "", Go::Proceed, -1},
    {"change unknown, another order's cash", kOrder, Effect::Change, State::Staff, "why=no final answer", "",
     kOtherOrder, Effect::CashAccept, "", Go::Busy, -1},
    {"change unknown, another order's card", kOrder, Effect::Change, State::Staff, "why=no final answer", "",
     kOtherOrder, Effect::CardCharge, "", Go::Proceed, -1},
    {"change paid, not journalled", kOrder, Effect::Change, State::Staff, "paid=2000", "", kOtherOrder,
     Effect::CashAccept, "", Go::Proceed, -1},
    {"dispense unknown, a voucher payout", For::drawer(), Effect::AmountDispense, State::Staff, "why=no final answer",
     "", For::voucher(QStringLiteral("V1")), Effect::VoucherPayout, "", Go::Busy, -1},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Records, GateCases, ::testing::ValuesIn(kGateCases),
                         [](const auto &info) { return caseName(info.param.name); });

// Two kiosks of one store (POS 3 and 4) whose orders got the same stamp second, and whose card
// terminals may be given the same approval number: a record of one kiosk's order, drawer or
// approval is never the other's. A sale names its POS in its key, whichever kiosk asks. A record
// stored without a POS number is every kiosk's until staff settle it.
struct KioskCase
{
    const char *name;
    const char *recordPos; // the POS number the earlier record was stored with
    For earlierFor;
    Effect earlierEffect;
    State earlierState;
    const char *ref;
    For askedFor;
    Effect asked;
    Go atThree, atFour;
};

void PrintTo(const KioskCase &c, std::ostream *os)
{
    *os << c.name;
}

class KioskCases
    : public MoneyGuardTest
    , public ::testing::WithParamInterface<KioskCase>
{
};

TEST_P(KioskCases, ARecordBelongsToTheKioskThatStoredIt)
{
    const KioskCase &c = GetParam();
    Request first =
        Request::forThing(c.earlierFor, c.earlierEffect, 9000, QStringLiteral("CASH"), {}, QString::fromLatin1(c.ref));
    first.posNo = QString::fromLatin1(c.recordPos);
    first.ordStamp = c.earlierFor.thing == moneyguard::Thing::Order ? c.earlierFor.key : QString();
    const moneyguard::Ticket t = guard().begin(first);
    ASSERT_TRUE(t.asked()) << t.verdict.why.toStdString();
    if (c.earlierState != State::Open)
        ASSERT_TRUE(guard().settle(t.id, c.earlierState, QStringLiteral("paid=9000")));
    for (const auto &[pos, expected] : {std::pair{"3", c.atThree}, std::pair{"4", c.atFour}}) {
        Request asked =
            Request::forThing(c.askedFor, c.asked, 9000, QStringLiteral("CASH"), {}, QString::fromLatin1(c.ref));
        asked.posNo = QString::fromLatin1(pos);
        asked.ordStamp = c.askedFor.thing == moneyguard::Thing::Order ? c.askedFor.key : QString();
        const moneyguard::Verdict v = guard().check(asked);
        EXPECT_EQ(v.go, expected) << "at POS " << pos << ": " << v.why.toStdString();
        bool ok = false;
        const bool listed = !payintent::awaitingStaff(tdb.db(), QString::fromLatin1(pos), &ok).isEmpty();
        ASSERT_TRUE(ok);
        EXPECT_EQ(listed, c.earlierState != State::Done && (*c.recordPos == 0 || QLatin1String(c.recordPos) == pos))
            << "staff's list at POS " << pos;
    }
}

// clang-format off
const KioskCase kKioskCases[] = {
    {"notes taken, the same second's change", "3", kOrder, Effect::CashAccept, State::Open, "", kOrder, Effect::Change,
     Go::Busy, Go::Proceed},
    {"notes taken, the same second's notes", "3", kOrder, Effect::CashAccept, State::Open, "", kOrder,
     Effect::CashAccept, Go::Busy, Go::Proceed},
    {"card with staff, the same second's card", "3", kOrder, Effect::CardCharge, State::Staff, "", kOrder,
     Effect::CardCharge, Go::Busy, Go::Proceed},
    {"change unknown, the same second's cash", "3", kOrder, Effect::Change, State::Staff, "", kOrder,
     Effect::CashAccept, Go::Busy, Go::Proceed},
    {"dispense unknown", "3", For::drawer(), Effect::AmountDispense, State::Staff, "", For::drawer(),
     Effect::AmountDispense, Go::Busy, Go::Proceed},
    {"approval cancelled, the same number", "3", kSale, Effect::CardCancel, State::Done, "55550001",
     For::sale(QStringLiteral("20240315"), 4, 17), Effect::CardCancel, Go::Done, Go::Proceed},
    {"refund of a sale of POS 3 still out", "3", kSale, Effect::Refund, State::Open, "", kSale, Effect::Refund,
     Go::Busy, Go::Busy},
    {"notes taken, stored without a POS", "", kOrder, Effect::CashAccept, State::Open, "", kOrder, Effect::CashAccept,
     Go::Busy, Go::Busy},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Kiosks, KioskCases, ::testing::ValuesIn(kKioskCases),
                         [](const auto &info) { return caseName(info.param.name); });

TEST_F(MoneyGuardTest, TheIntentIsWrittenWithItsThingAndCommitsWithTheCallersWork)
{
    // the order's change: the keys the start-up pass reads are there
    const moneyguard::Ticket change = guard().begin(
        Request::forOrder(rec, Effect::Change, 1, 3000, QStringLiteral("CASH"),
                          payintent::keyText({{QStringLiteral("command"), QStringLiteral("$04,1,3000")}})));
    ASSERT_TRUE(change.asked());
    EXPECT_EQ(tdb.rows(QStringLiteral("SELECT KIND, ORDSTAMP, ORDNO, AMOUNT, REQKEYS, STATE, THING, THINGKEY, EFFECT "
                                      "FROM PAY_INTENT WHERE ID = ?"),
                       {change.id}),
              QStringList{QStringLiteral("PAYOUT|20240315115900|41|3000|purpose=change;command=$04,1,3000|OPEN|ORDER|"
                                         "20240315115900|CHANGE")});

    // inside the caller's transaction: rolled back with it, nothing stays on record
    QSqlDatabase db = tdb.db();
    ASSERT_TRUE(db.transaction());
    QString why;
    const QString approval = QStringLiteral("55550009");
    const moneyguard::Ticket cancel = guard().beginIn(
        db, Request::forThing(kSale, Effect::CardCancel, 9000, QStringLiteral("VAN1"), {}, approval), &why);
    ASSERT_TRUE(cancel.asked()) << why.toStdString();
    db.rollback();
    EXPECT_EQ(tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM PAY_INTENT WHERE EFFECT = 'CARDCANCEL'")).toInt(), 0);
    EXPECT_TRUE(guard().check(Request::forThing(kSale, Effect::CardCancel, 9000, {}, {}, approval)).proceed());
    // the change still out holds the cash machine: no refund of any sale meanwhile
    EXPECT_EQ(guard().check(Request::forThing(kSale, Effect::Refund, 9000, {}, {})).go, Go::Busy);

    // settled in the transaction of the rows: rolled back, it stays open and blocks
    ASSERT_TRUE(db.transaction());
    EXPECT_TRUE(guard().settleIn(db, change.id, State::Done, QStringLiteral("paid=3000"), 0, &why));
    db.rollback();
    EXPECT_EQ(guard().check(Request::forOrder(rec, Effect::Change, 1, 3000, {}, {})).go, Go::Busy);
    EXPECT_TRUE(guard().settle(change.id, State::Done, QStringLiteral("paid=3000")));
    EXPECT_EQ(guard().check(Request::forOrder(rec, Effect::Change, 1, 3000, {}, {})).go, Go::Proceed);
}

// A pay-out given up on waits for staff; its late answer still books it, unless staff
// settled it first (their word stands and nothing is booked twice).
TEST_F(MoneyGuardTest, ALateAnswerSettlesARecordWithStaffButNotOneStaffSettled)
{
    const qint64 second =
        earlier(kOtherSale, Effect::Refund, State::Settled, QStringLiteral("staff=paid out;paid=9000"));
    const qint64 first = earlier(kSale, Effect::Refund, State::Staff, QStringLiteral("why=no final answer"));
    EXPECT_TRUE(guard().settleLate(first, State::Done, QStringLiteral("paid=9000;late=1")));
    EXPECT_FALSE(guard().settleLate(second, State::Done, QStringLiteral("paid=9000;late=1")));
    EXPECT_EQ(
        tdb.rows(QStringLiteral("SELECT STATE, RESULT FROM PAY_INTENT ORDER BY ID")),
        (QStringList{QStringLiteral("SETTLED|staff=paid out;paid=9000"), QStringLiteral("DONE|paid=9000;late=1")}));
}

// The pay-back of the order's notes gives back what its acceptance took: that acceptance,
// still open (or being looked into at start), does not hold it up; a change of the order
// whose outcome is unknown does.
TEST_F(MoneyGuardTest, APaybackIsNotHeldUpByTheAcceptanceWhoseNotesItGivesBack)
{
    const moneyguard::Ticket accept = guard().begin(
        Request::forOrder(rec, Effect::CashAccept, 1, 16000, QStringLiteral("CASH"), QStringLiteral("before=0")));
    ASSERT_TRUE(accept.asked());
    ASSERT_TRUE(guard().settle(accept.id, State::Working, QStringLiteral("probe")));
    const Request payback = Request::forOrder(rec, Effect::Payback, 1, 10000, QStringLiteral("CASH"), {});
    EXPECT_EQ(guard().check(payback).go, Go::Proceed);
    EXPECT_EQ(guard().check(Request::forOrder(rec, Effect::CardCharge, 1, 16000, {}, {})).go, Go::Busy);

    ASSERT_TRUE(guard().settle(accept.id, State::Done, QStringLiteral("received=16000")));
    earlier(kOrder, Effect::Change, State::Staff);
    EXPECT_EQ(guard().check(payback).go, Go::Busy);
}

// A store whose record table came before the thing columns: they are added, its rows get
// their words, and the guard reads an old refund still out as such.
TEST_F(MoneyGuardTest, AStoreMadeBeforeTheThingColumnsGetsThemAndItsRowsAreRead)
{
    ASSERT_TRUE(tdb.exec(QStringLiteral("DROP TABLE PAY_INTENT")));
    ASSERT_TRUE(tdb.exec(QStringLiteral(
        "CREATE TABLE PAY_INTENT (ID INTEGER NOT NULL, POSNO VARCHAR(10), TABLENO INTEGER DEFAULT 1, KIND VARCHAR(10), "
        "ORDSTAMP VARCHAR(14), ORDNO INTEGER DEFAULT 0, AMOUNT INTEGER DEFAULT 0, NETWORK VARCHAR(20), REQKEYS "
        "VARCHAR(1000), STATE VARCHAR(8), RESULT VARCHAR(1000), ROWKEY INTEGER DEFAULT 0, CRT_DATE VARCHAR(14), "
        "UPD_DATE VARCHAR(14), CONSTRAINT PK_PAY_INTENT PRIMARY KEY (ID))")));
    ASSERT_TRUE(tdb.exec(QStringLiteral("INSERT INTO PAY_INTENT (ID, POSNO, TABLENO, KIND, AMOUNT, REQKEYS, STATE) "
                                        "VALUES (1, '3', 0, 'PAYOUT', 9000, 'purpose=refund;sale=20240315/3/17;"
                                        "bill=0017;command=$04,1,9000', 'OPEN')")));
    ASSERT_TRUE(tdb.exec(QStringLiteral("INSERT INTO PAY_INTENT (ID, POSNO, TABLENO, KIND, AMOUNT, REQKEYS, STATE, "
                                        "RESULT) VALUES (2, '3', 0, 'CARD', 9000, 'request=cancel;approval=55550001', "
                                        "'STAFF', 'approval=77001122')")));
    QString error;
    ASSERT_TRUE(payintent::ensureTable(tdb.db(), &error)) << error.toStdString();
    ASSERT_TRUE(payintent::ensureTable(tdb.db(), &error)) << error.toStdString(); // again: nothing to do
    EXPECT_EQ(tdb.rows(QStringLiteral("SELECT THING, THINGKEY, EFFECT, COALESCE(REF, '') FROM PAY_INTENT ORDER BY ID")),
              (QStringList{QStringLiteral("SALE|20240315/3/17|REFUND|"), QStringLiteral("SALE||CARDCANCEL|55550001")}));

    EXPECT_EQ(guard().check(Request::forThing(kSale, Effect::Refund, 9000, {}, {})).go, Go::Busy);
    EXPECT_EQ(guard().check(Request::forThing(kSale, Effect::CardCancel, 9000, {}, {}, QStringLiteral("55550001"))).go,
              Go::Done);
    // the old refund still out holds the cash machine; another sale's card is its own thing
    EXPECT_EQ(guard().check(Request::forThing(kOtherSale, Effect::Refund, 5000, {}, {})).go, Go::Busy);
    EXPECT_TRUE(guard()
                    .begin(Request::forThing(kOtherSale, Effect::CardCancel, 5000, QStringLiteral("VAN1"), {},
                                             QStringLiteral("55550002")))
                    .asked());
}

TEST_F(MoneyGuardTest, ASecretKeyWrittenTwiceHasEveryValueMasked)
{
    payintent::Intent i;
    i.keys = QStringLiteral("card=AAAA;months=0;card=9410123412345678;identity=8001011234567");
    const QString masked = payintent::maskedKeys(i);
    EXPECT_EQ(masked, QStringLiteral("card=****;months=0;card=************5678;identity=*********4567"));
    EXPECT_FALSE(masked.contains(QStringLiteral("94101234")));
}

// The store went away with the commit of a change's record in flight: the machine was not
// asked, and the record may or may not have reached the store. Once the store answers, the
// change is asked again and paid: a record that did get in is settled as never sent (it holds
// neither the change nor the cash machine), and nothing of it stays on the kiosk's disk.
class UnansweredRecordCommit
    : public MoneyGuardTest
    , public ::testing::WithParamInterface<bool>
{
};

TEST_P(UnansweredRecordCommit, TheChangeIsAskedAgainOnceTheStoreAnswers)
{
    const bool reachedTheStore = GetParam();
    const QString keys = payintent::keyText({{QStringLiteral("command"), QStringLiteral("$04,1,1000")}});
    auto change = [&] { return Request::forOrder(rec, Effect::Change, 1, 1000, QStringLiteral("CASH"), keys); };
    ASSERT_TRUE(tdb.exec(QStringLiteral("CREATE EXCEPTION E_TEST_GONE 'the store went away'")));
    ASSERT_TRUE(tdb.exec(QStringLiteral("CREATE TRIGGER T_GONE ON TRANSACTION COMMIT AS BEGIN IF (EXISTS("
                                        "SELECT 1 FROM PAY_INTENT WHERE EFFECT = 'CHANGE')) THEN EXCEPTION "
                                        "E_TEST_GONE; END")));
    const moneyguard::Ticket lost = guard().begin(change());
    ASSERT_FALSE(lost.asked());
    EXPECT_EQ(lost.verdict.go, Go::NoStore);
    const qint64 lostId =
        tdb.scalar(QStringLiteral("SELECT GEN_ID(GEN_PAY_INTENT_ID, 0) FROM RDB$DATABASE")).toLongLong();
    ASSERT_TRUE(tdb.exec(QStringLiteral("DROP TRIGGER T_GONE")));
    EXPECT_EQ(QDir(folder.file(QStringLiteral("held-unasked-records"))).entryList(QDir::Files).size(), 1);
    if (reachedTheStore) {
        // the row as the commit that went through would have left it
        const qint64 copy =
            payintent::open(tdb.db(), payintent::forOrder(rec, payintent::Kind::Payout, 1, 1000, QStringLiteral("CASH"),
                                                          QStringLiteral("purpose=change;") + keys));
        ASSERT_GT(copy, 0);
        ASSERT_TRUE(tdb.exec(QStringLiteral("UPDATE PAY_INTENT SET ID = %1 WHERE ID = %2").arg(lostId).arg(copy)));
        ASSERT_EQ(guard().check(change()).go, Go::Busy);
    }

    const moneyguard::Ticket again = guard().begin(change());
    ASSERT_TRUE(again.asked()) << again.verdict.why.toStdString();
    EXPECT_NE(again.id, lostId);
    EXPECT_EQ(tdb.rows(QStringLiteral("SELECT STATE FROM PAY_INTENT WHERE ID = ?"), {lostId}),
              reachedTheStore ? QStringList{QStringLiteral("REFUSED")} : QStringList{});
    EXPECT_TRUE(QDir(folder.file(QStringLiteral("held-unasked-records"))).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(guard().settle(again.id, State::Done, QStringLiteral("paid=1000")));
    EXPECT_FALSE(payintent::cashMachineBusy(tdb.db(), QStringLiteral("3")));
}

// The card network refused the order's charge while the store was away: its record could not be
// settled then. The refusal waits on the kiosk's disk, the record holding the order meanwhile;
// once the store answers (at the next look at the order, or at a start after a kill: the disk
// alone tells it) the record is settled refused with the network's words and the order is
// charged again.
TEST_F(MoneyGuardTest, ARefusalTheStoreCouldNotTakeSettlesItsRecordOnceTheStoreAnswers)
{
    auto charge = [&] { return Request::forOrder(rec, Effect::CardCharge, 1, 9000, QStringLiteral("VAN3"), {}); };
    const moneyguard::Ticket refused = guard().begin(charge());
    ASSERT_TRUE(refused.asked());
    ASSERT_TRUE(tdb.exec(QStringLiteral("CREATE EXCEPTION E_TEST_GONE 'the store went away'")));
    ASSERT_TRUE(tdb.exec(QStringLiteral("CREATE TRIGGER T_GONE FOR PAY_INTENT BEFORE UPDATE AS BEGIN EXCEPTION "
                                        "E_TEST_GONE; END")));
    guard().refused(refused.id, QStringLiteral("refused: 잔액부족"));
    EXPECT_EQ(QDir(folder.file(QStringLiteral("held-unasked-records"))).entryList(QDir::Files).size(), 1);
    EXPECT_TRUE(payintent::blocksOrder(tdb.db(), QStringLiteral("3"), rec.ORDER_TIME));
    payintent::settleUnasked(tdb.db()); // still refused by the store: the refusal stays held
    EXPECT_EQ(QDir(folder.file(QStringLiteral("held-unasked-records"))).entryList(QDir::Files).size(), 1);

    ASSERT_TRUE(tdb.exec(QStringLiteral("DROP TRIGGER T_GONE")));
    payintent::settleUnasked(tdb.db());
    EXPECT_EQ(tdb.rows(QStringLiteral("SELECT TRIM(STATE), RESULT FROM PAY_INTENT WHERE ID = ?"), {refused.id}),
              QStringList{QStringLiteral("REFUSED|refused: 잔액부족")});
    EXPECT_TRUE(QDir(folder.file(QStringLiteral("held-unasked-records"))).entryList(QDir::Files).isEmpty());
    EXPECT_FALSE(payintent::blocksOrder(tdb.db(), QStringLiteral("3"), rec.ORDER_TIME));
    EXPECT_TRUE(guard().begin(charge()).asked());
}

INSTANTIATE_TEST_SUITE_P(MoneyGuard, UnansweredRecordCommit, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &i) {
                             return i.param ? std::string("ItsRecordReachedTheStore")
                                            : std::string("ItsRecordNeverGotIn");
                         });

} // namespace
