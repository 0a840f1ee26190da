/*
 * Tests writeOrderPaymentKey, which stores a payment key in one key column of the open-order
 * header in HTABLE_SUB that matches a POS and table, inside a transaction the caller opens. SetUp
 * adds three headers: POS 3 and POS 4 under table 1, and POS 3 under table 2. keys() reads one
 * header's three keys back. The tests check that a key reaches only the named header and column,
 * and that it is gone after a rollback. They also check that the write fails when no header or
 * more than one matches, when the key is zero or negative, or when the POS is not a number.
 * Finally they check that an empty order reference succeeds and writes nothing.
 */
#include "sale/OrderPaymentKey.h"

#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <QSqlQuery>

namespace {

class OrderPaymentKeyTest : public ::testing::Test
{
protected:
    TestDatabase tdb;
    QSqlDatabase db;

    void SetUp() override
    {
        ASSERT_TRUE(tdb.ok()) << tdb.error().toStdString();
        db = tdb.db();
        // Two kiosks' own orders and a pre-order of kiosk 3 under table 2.
        for (auto [pos, table] : {std::pair{3, 1}, {4, 1}, {3, 2}})
            ASSERT_TRUE(tdb.exec(QStringLiteral("INSERT INTO HTABLE_SUB (POSNO, TABLENO, AMOUNT) VALUES (?, ?, 1000)"),
                                 {pos, table}));
    }

    // Gives "CARDSEQ|CASHSEQ|ADVSEQ" for the header, with several headers joined by ';'. A key
    // never written reads as 0, so a fresh header reads "0|0|0".
    QString keys(int pos, int table) const
    {
        return tdb
            .rows(QStringLiteral("SELECT CARDSEQ, CASHSEQ, ADVSEQ FROM HTABLE_SUB WHERE POSNO = ? AND TABLENO = ?"),
                  {pos, table})
            .join(QLatin1Char(';'));
    }
};

TEST_F(OrderPaymentKeyTest, EachColumnLandsInTheNamedHeaderOnly)
{
    // Cases run in order on the same store, so keys add up: after card key 11 on table 1, cash key
    // 12 reads "11|12|0".
    struct Case
    {
        PaymentKeyColumn column;
        int table;
        qint64 key;
        const char *expected;
    };
    // clang-format off
    const Case cases[] = {
        {PaymentKeyColumn::CardSeq, 1, 11, "11|0|0"},
        {PaymentKeyColumn::CashSeq, 1, 12, "11|12|0"},
        {PaymentKeyColumn::AdvSeq, 1, 13, "11|12|13"},
        {PaymentKeyColumn::CardSeq, 2, 21, "21|0|0"},
    };
    // clang-format on
    for (const Case &c : cases) {
        ASSERT_TRUE(db.transaction());
        QString error;
        EXPECT_TRUE(writeOrderPaymentKey(db, {QStringLiteral("3"), c.table}, c.column, c.key, &error))
            << error.toStdString();
        ASSERT_TRUE(db.commit());
        EXPECT_EQ(keys(3, c.table), QString::fromLatin1(c.expected));
    }
    // POS 4 shares table 1 with POS 3, yet none of POS 3's keys reached it.
    EXPECT_EQ(keys(4, 1), QStringLiteral("0|0|0"));
}

TEST_F(OrderPaymentKeyTest, KeyOfARolledBackTransactionIsGone)
{
    ASSERT_TRUE(db.transaction());
    // The write itself succeeds; only the rollback removes it.
    ASSERT_TRUE(writeOrderPaymentKey(db, {QStringLiteral("4")}, PaymentKeyColumn::CardSeq, 77));
    ASSERT_TRUE(db.rollback());
    EXPECT_EQ(keys(4, 1), QStringLiteral("0|0|0"));
}

TEST_F(OrderPaymentKeyTest, FailsUnlessExactlyOneHeaderChanges)
{
    // A second header under the same POS and table (a damaged store) must not take the key.
    ASSERT_TRUE(tdb.exec(QStringLiteral("INSERT INTO HTABLE_SUB (POSNO, TABLENO) VALUES (4, 1)")));
    struct Case
    {
        const char *pos;
        int table;
        qint64 key;
    };
    // clang-format off
    const Case cases[] = {
        {"9", 1, 5},    // no open order
        {"4", 1, 5},    // two headers
        {"3", 1, 0},    // no key drawn
        {"3", 1, -1},   // numbering failed
        {"x3", 1, 5},   // not a POS number
    };
    // clang-format on
    for (const Case &c : cases) {
        ASSERT_TRUE(db.transaction());
        QString error;
        EXPECT_FALSE(
            writeOrderPaymentKey(db, {QString::fromLatin1(c.pos), c.table}, PaymentKeyColumn::CashSeq, c.key, &error))
            << c.pos << " " << c.key;
        // Every refusal explains itself in error, not just by returning false.
        EXPECT_FALSE(error.isEmpty());
        ASSERT_TRUE(db.rollback());
    }
    // After every refused case, POS 3's header and both POS 4 headers still hold 0 in their key
    // columns.
    EXPECT_EQ(keys(3, 1), QStringLiteral("0|0|0"));
    EXPECT_EQ(tdb.rows(QStringLiteral("SELECT CASHSEQ FROM HTABLE_SUB WHERE POSNO = 4")).join(QLatin1Char(',')),
              QStringLiteral("0,0"));
}

TEST_F(OrderPaymentKeyTest, ManagerModeWritesNothing)
{
    // A default reference is "none". Writing through it returns true but leaves all three headers
    // at 0.
    EXPECT_TRUE(OpenOrderRef{}.isNone());
    ASSERT_TRUE(db.transaction());
    EXPECT_TRUE(writeOrderPaymentKey(db, OpenOrderRef{}, PaymentKeyColumn::CardSeq, 5));
    ASSERT_TRUE(db.commit());
    EXPECT_EQ(tdb.rows(QStringLiteral("SELECT CARDSEQ FROM HTABLE_SUB")).join(QLatin1Char(',')),
              QStringLiteral("0,0,0"));
}

} // namespace
