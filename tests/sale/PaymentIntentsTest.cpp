// Intent records: what a restart finds of an effect asked for and never answered.
#include "sale/PaymentIntents.h"

#include "core/runtime/Clock.h"
#include "core/store/OrderRecord.h"
#include "core/settings/Settings.h"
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
        ORDER_REC_AMT.clear();
        ORDER_REC_AMT.ORDER_TIME = QStringLiteral("20240315115900");
        ORDER_REC_AMT.ORDNO = 41;
    }
    qint64 open(Kind kind, qint64 amount, const QString &keys = {}, int table = 1)
    {
        return payintent::open(tdb.db(), payintent::forOrder(kind, table, amount, QStringLiteral("NET"), keys));
    }
    QString stateOf(qint64 id)
    {
        return tdb.scalar(QStringLiteral("SELECT STATE FROM PAY_INTENT WHERE ID = ?"), {id}).toString();
    }

    TestProgramFolder folder;
    TestDatabase tdb;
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
    int table;
    bool blocks;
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

// A charge of the kiosk's order whose outcome nobody knows stops it being charged again.
TEST_P(BlockCases, AnUnknownChargeOfTheOrderBlocksChargingIt)
{
    const BlockCase &c = GetParam();
    Intent i = payintent::forOrder(c.kind, c.table, 9000, QStringLiteral("NET"), QString::fromLatin1(c.keys));
    i.state = c.state;
    ASSERT_GT(payintent::open(tdb.db(), i), 0);
    EXPECT_EQ(payintent::blocksCharging(tdb.db(), QStringLiteral("3"), 1), c.blocks);
}

// clang-format off
const BlockCase kBlockCases[] = {
    {"card for staff", Kind::Card, State::Staff, "", 1, true},
    {"card still open", Kind::Card, State::Open, "", 1, true},
    {"vorla being settled", Kind::Vorla, State::Working, "", 1, true},
    {"prepaid for staff", Kind::Prepaid, State::Staff, "", 1, true},
    {"notes of unknown count", Kind::Accept, State::Staff, "", 1, true},
    {"pay-back of the order's cash", Kind::Payout, State::Staff, "purpose=payback", 1, true},
    {"card answered", Kind::Card, State::Done, "", 1, false},
    {"card settled by staff", Kind::Card, State::Settled, "", 1, false},
    {"card of a pre-order", Kind::Card, State::Staff, "", 2, false},
    {"change of a paid order", Kind::Payout, State::Staff, "purpose=change", 1, false},
    {"cash receipt takes no money", Kind::CashReceipt, State::Staff, "", 1, false},
    {"points use", Kind::Points, State::Staff, "use=points", 1, false},
    {"outputs to print", Kind::Outputs, State::Open, "outputs=KitPrn", 1, false},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Kinds, BlockCases, ::testing::ValuesIn(kBlockCases), [](const auto &info) {
    std::string n = info.param.name;
    for (char &ch : n)
        if (!isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return n;
});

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

// Rows no restart can act on are shown to staff as they stand, and staff can clear them.
TEST_F(PaymentIntentsTest, DamagedRowsWaitForStaffAsTheyStand)
{
    // clang-format off
    const char *rows[] = {
        "INSERT INTO PAY_INTENT (ID, POSNO, KIND, ORDSTAMP, AMOUNT, STATE) VALUES (101, '3', 'GIFT', '20240315110000', 5000, 'OPEN')",
        "INSERT INTO PAY_INTENT (ID, POSNO, KIND, ORDSTAMP, AMOUNT, STATE) VALUES (102, '3', 'ACCEPT', NULL, 0, 'OPEN')",
        "INSERT INTO PAY_INTENT (ID, POSNO, KIND, ORDSTAMP, AMOUNT, STATE) VALUES (103, '3', 'CARD', '20240315110000', 7000, 'HALF')",
        "INSERT INTO PAY_INTENT (ID, POSNO, KIND, ORDSTAMP, AMOUNT, STATE) VALUES (104, '3', 'CARD', '20240315110000', 7000, 'DONE')",
    };
    // clang-format on
    for (const char *sql : rows)
        ASSERT_TRUE(tdb.exec(QString::fromLatin1(sql))) << tdb.error().toStdString();
    bool ok = false;
    const QList<Intent> staff = payintent::awaitingStaff(tdb.db(), QStringLiteral("3"), &ok);
    ASSERT_TRUE(ok);
    QList<qint64> ids;
    for (const Intent &i : staff) {
        EXPECT_TRUE(i.damaged()) << i.id;
        ids << i.id;
    }
    EXPECT_EQ(ids, (QList<qint64>{101, 102, 103}));
    EXPECT_EQ(staff[0].kindText, QStringLiteral("GIFT"));

    ASSERT_TRUE(payintent::settleByStaff(tdb.db(), 101, QStringLiteral("checked")));
    EXPECT_FALSE(payintent::settleByStaff(tdb.db(), 101, QStringLiteral("twice")));
    EXPECT_EQ(payintent::awaitingStaff(tdb.db(), QStringLiteral("3")).size(), 2);
}

} // namespace
