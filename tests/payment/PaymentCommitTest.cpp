/*
 * Tests commitPayment and commitVanPayment, where a writer stores one payment row through
 * ApprovalStore and the returned key is written into one key column of the matching open-order
 * header in HTABLE_SUB, all in one transaction. A row the store refuses, a writer that fails, or a
 * commit the database refuses leaves no row, no key and no open transaction, and the reason
 * reaches the failure callback once. A key with no single header to go into is only logged, and
 * the row stays. The fixture seeds three headers, with table 3 present twice, and most tests end
 * by checking that a new transaction can start.
 */
#include "adapters/TavrinAdapter.h"
#include "core/runtime/Clock.h"
#include "core/runtime/Cp949.h"
#include "payment/PaymentCommit.h"
#include "support/AdapterTestSupport.h"
#include "support/TestDatabase.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

namespace {

// The open orders of the fixture: POS 1 table 1 (the kiosk's cart) and, twice by mistake,
// POS 1 table 3 (a pre-order).
const QString kOrders = QStringLiteral("INSERT INTO HTABLE_SUB (POSNO, TABLENO) VALUES (1, 1);"
                                       "INSERT INTO HTABLE_SUB (POSNO, TABLENO) VALUES (1, 3);"
                                       "INSERT INTO HTABLE_SUB (POSNO, TABLENO) VALUES (1, 3)");

// A card row with fixed TRS, PASSNO and CR. The amount defaults to 000012000 and is passed as
// 000066600 where the commit-refusing trigger must fire.
VanRow approvalRow(const QString &amount = QStringLiteral("000012000"))
{
    VanRow row;
    row.TRS = QStringLiteral("CB");
    row.PASSNO = QStringLiteral("30012345");
    row.TOTAMOUNT = amount;
    row.CR = QStringLiteral("1");
    return row;
}

class PaymentCommitTest : public ::testing::Test
{
protected:
    // A database that failed to open stops the test before any commit runs.
    void SetUp() override { ASSERT_TRUE(db.ok()) << db.error().toStdString(); }

    // Writer of one card row through the commit's store.
    static PaymentRowWriter vanWriter(VanRow row, int cancelledKey = 0)
    {
        // The key returned is row.ISEQ read after saveVan, so the number the store assigned
        // reaches commitPayment (5 after a seeded row 4). A refused save returns 0.
        return [row, cancelledKey](ApprovalStore &store, QString *error) mutable {
            return store.saveVan(row, cancelledKey, error) ? qint64(row.ISEQ) : qint64(0);
        };
    }
    // The card column is the default. Each reason commitPayment reports is appended to failures,
    // so tests can tell how many times the failure path ran.
    qint64 commit(const OpenOrderRef &order, const PaymentRowWriter &write,
                  PaymentKeyColumn column = PaymentKeyColumn::CardSeq)
    {
        return commitPayment(db.db(), order, column, write, [this](const QString &e) { failures << e; });
    }
    QStringList headers() const
    {
        // One line per header as TABLENO|CARDSEQ|CASHSEQ|ADVSEQ. The duplicate table 3 shows
        // twice, so a key written into the wrong header is visible.
        return db.rows(QStringLiteral("SELECT TABLENO, CARDSEQ, CASHSEQ, ADVSEQ FROM HTABLE_SUB ORDER BY TABLENO"));
    }
    // A transaction can start: none was left open.
    bool noTransactionLeftOpen()
    {
        QSqlDatabase d = db.db();
        // The rollback ends the probe's own transaction, so the check leaves the connection as it
        // found it.
        return d.transaction() && d.rollback();
    }

    // Its daily log is where the key-failure line is looked for.
    TestProgramFolder folder;
    // Seeded with kOrders; the expected header lines show every key column reading 0 until a
    // commit writes one.
    TestDatabase db{kOrders};
    QStringList failures;
};

// One keyed-commit scenario: the order and key column passed in, the header lines expected
// afterwards, and whether the key-failure line must appear in the log.
struct KeyCase
{
    const char *name;
    OpenOrderRef order;
    PaymentKeyColumn column;
    QStringList headers; // after the commit
    bool keyFailureLogged;
};

// Lets gtest print a failing case by its name.
void PrintTo(const KeyCase &c, std::ostream *os)
{
    *os << c.name;
}

class PaymentKeyCases
    : public PaymentCommitTest
    , public ::testing::WithParamInterface<KeyCase>
{
};

TEST_P(PaymentKeyCases, RowIsAlwaysCommittedAndTheKeyOnlyIntoExactlyOneHeader)
{
    const KeyCase &c = GetParam();
    // With ISEQ 4 already stored, every case expects the new row at 5. No seeded header holds 5,
    // so a 5 in the headers shows where the key went.
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO VAN (ISEQ, TRS, CR) VALUES (4, 'CB', '1')")));
    EXPECT_EQ(commit(c.order, vanWriter(approvalRow()), c.column), 5);
    EXPECT_EQ(db.rows(QStringLiteral("SELECT ISEQ, PASSNO FROM VAN WHERE ISEQ = 5")),
              QStringList{QStringLiteral("5|30012345")});
    // Only a single matching header gets the key. For the empty reference, an unmatched table, the
    // duplicated table 3 and the non-numeric POS number, every header stays 0 while row 5 still
    // stands.
    EXPECT_EQ(headers(), c.headers);
    // The empty reference writes no key and logs nothing. The other three non-matching cases log
    // the key failure.
    EXPECT_EQ(folder.todaysLog().contains(QStringLiteral("결제키 기록실패")), c.keyFailureLogged);
    // An unwritten key never reaches the failure callback, because the row itself was committed.
    EXPECT_TRUE(failures.isEmpty());
    EXPECT_TRUE(noTransactionLeftOpen());
}

// The name generator gives each instance its case name as a suffix, so a failure reads as, for
// example, .../twoHeaders.
INSTANTIATE_TEST_SUITE_P(
    Orders, PaymentKeyCases,
    ::testing::Values(KeyCase{"cart",
                              {QStringLiteral("1"), 1},
                              PaymentKeyColumn::CardSeq,
                              {QStringLiteral("1|5|0|0"), QStringLiteral("3|0|0|0"), QStringLiteral("3|0|0|0")},
                              false},
                      KeyCase{"cashColumn",
                              {QStringLiteral("1"), 1},
                              PaymentKeyColumn::CashSeq,
                              {QStringLiteral("1|0|5|0"), QStringLiteral("3|0|0|0"), QStringLiteral("3|0|0|0")},
                              false},
                      KeyCase{"prepaidColumn",
                              {QStringLiteral("1"), 1},
                              PaymentKeyColumn::AdvSeq,
                              {QStringLiteral("1|0|0|5"), QStringLiteral("3|0|0|0"), QStringLiteral("3|0|0|0")},
                              false},
                      KeyCase{"managerMode",
                              {},
                              PaymentKeyColumn::CardSeq,
                              {QStringLiteral("1|0|0|0"), QStringLiteral("3|0|0|0"), QStringLiteral("3|0|0|0")},
                              false},
                      KeyCase{"noSuchOrder",
                              {QStringLiteral("1"), 2},
                              PaymentKeyColumn::CardSeq,
                              {QStringLiteral("1|0|0|0"), QStringLiteral("3|0|0|0"), QStringLiteral("3|0|0|0")},
                              true},
                      // both rows were changed by the write, and both are undone
                      KeyCase{"twoHeaders",
                              {QStringLiteral("1"), 3},
                              PaymentKeyColumn::CardSeq,
                              {QStringLiteral("1|0|0|0"), QStringLiteral("3|0|0|0"), QStringLiteral("3|0|0|0")},
                              true},
                      KeyCase{"badPosNumber",
                              {QStringLiteral("X"), 1},
                              PaymentKeyColumn::CardSeq,
                              {QStringLiteral("1|0|0|0"), QStringLiteral("3|0|0|0"), QStringLiteral("3|0|0|0")},
                              true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(PaymentCommitTest, AnotherConnectionSeesRowAndKeyTogetherOrNeither)
{
    // A second connection sees only committed data, so it can tell whether the row and the key
    // appeared in one step.
    const QSqlDatabase other = db.openConnection(QStringLiteral("other"));
    auto seen = [&] {
        QSqlQuery q(other);
        // Counts the VAN rows and reads table 1's CARDSEQ in one statement, so both values come
        // from the same snapshot.
        q.exec(QStringLiteral("SELECT (SELECT COUNT(*) FROM VAN), (SELECT CARDSEQ FROM HTABLE_SUB WHERE TABLENO = 1) "
                              "FROM RDB$DATABASE"));
        q.next();
        const QString result = q.value(0).toString() + QLatin1Char('|') + q.value(1).toString();
        return result;
    };
    QString during;
    const PaymentRowWriter write = vanWriter(approvalRow());
    // The wrapper looks from the other connection right after the row is written, before the key
    // is written and the commit runs.
    const qint64 key = commit({QStringLiteral("1"), 1}, [&](ApprovalStore &store, QString *error) {
        const qint64 k = write(store, error);
        during = seen();
        return k;
    });
    EXPECT_EQ(key, 1);
    // Mid-commit the other connection sees 0 rows and key 0. Afterwards it sees 1 row and key 1,
    // never one without the other.
    EXPECT_EQ(during, QStringLiteral("0|0"));
    EXPECT_EQ(seen(), QStringLiteral("1|1"));
}

TEST_F(PaymentCommitTest, RowThatCannotBeStoredLeavesNothingAndNoOpenTransaction)
{
    // a cancellation naming a row that does not exist: the store refuses it
    VanRow cancel = approvalRow();
    cancel.TRS = QStringLiteral("CD");
    // Cancelling ISEQ 7 while VAN is empty makes saveVan fail, so the commit returns 0 and neither
    // a row nor a key is stored.
    EXPECT_EQ(commit({QStringLiteral("1"), 1}, vanWriter(cancel, 7)), 0);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM VAN")).toInt(), 0);
    EXPECT_EQ(headers().first(), QStringLiteral("1|0|0|0"));
    EXPECT_TRUE(noTransactionLeftOpen());
    // the writer passed the store's reason on: the failure path hears it, once
    ASSERT_EQ(failures.size(), 1);
    // The reason names the ISEQ the cancel pointed at, which shows the store's own text was passed
    // on.
    EXPECT_TRUE(failures.first().contains(QStringLiteral("ISEQ 7"))) << failures.first().toStdString();

    // a writer's own failure after a stored row: the row goes too, and the reason is heard
    failures.clear();
    const PaymentRowWriter row = vanWriter(approvalRow());
    // The first row is stored before the writer fails. Returning 0 makes commitPayment roll the
    // whole transaction back, the stored row included, and the writer's error string is the reason
    // reported.
    const qint64 key = commit({QStringLiteral("1"), 1}, [&](ApprovalStore &store, QString *error) {
        if (row(store, error) <= 0)
            return qint64(0);
        *error = QStringLiteral("no second row");
        return qint64(0);
    });
    EXPECT_EQ(key, 0);
    EXPECT_EQ(failures, QStringList{QStringLiteral("no second row")});
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM VAN")).toInt(), 0);
    EXPECT_TRUE(noTransactionLeftOpen());
}

TEST_F(PaymentCommitTest, CancellationStoresItsRowAndMarkTogether)
{
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO VAN (ISEQ, TRS, CR) VALUES (1, 'CB', '1')")));
    VanRow cancel = approvalRow();
    cancel.TRS = QStringLiteral("CD");
    // An empty order reference still commits a cancellation. The new row gets ISEQ 2, and the
    // cancelled row 1 gets STRS 1 in the same commit, while the cancel row's own STRS stays empty.
    EXPECT_EQ(commit({}, vanWriter(cancel, 1)), 2);
    EXPECT_EQ(db.rows(QStringLiteral("SELECT ISEQ, TRS, STRS FROM VAN ORDER BY ISEQ")),
              (QStringList{QStringLiteral("1|CB|1"), QStringLiteral("2|CD|")}));
}

// A commit the database refuses: the trigger fails every commit that holds this amount.
const QString kRefuseCommit =
    QStringLiteral("CREATE TRIGGER REFUSE_COMMIT ON TRANSACTION COMMIT AS BEGIN "
                   "IF (EXISTS (SELECT 1 FROM VAN WHERE TOTAMOUNT = '000066600')) THEN EXCEPTION REFUSED; END");

// A framed Tavrin reply built around 33 CP949 items joined by 0x1c. Item 14 carries the amount the
// commit trigger refuses, and item 5 is the number whose first twelve digits must never reach the
// log.
QByteArray tavrinApproval()
{
    QStringList items(33);
    items[0] = QStringLiteral("0000");
    items[1] = QStringLiteral("정상승인");
    items[5] = QStringLiteral("9411123456781234");
    items[14] = QStringLiteral("000066600");
    items[20] = QStringLiteral("30012345");
    // 62 filler bytes and a separator come before the items, and they count toward the length.
    QByteArray body = QByteArray(62, 'H') + '\x1c';
    for (int i = 0; i < items.size(); ++i)
        body += (i ? "\x1c" : "") + cp949::encode(items[i]);
    body += '\x03';
    // The four-digit, zero-padded length covers the filler, the items and the trailing 0x03, but
    // not the leading 0x02 or the length itself.
    return '\x02' + QByteArray::number(body.size()).rightJustified(4, '0') + body;
}

class RefusedCommitTest : public PaymentCommitTest
{
protected:
    // Adds the REFUSED exception and the commit trigger, so any transaction holding a VAN row of
    // 000066600 fails at COMMIT after all its writes have succeeded.
    void SetUp() override
    {
        // The base check runs first, so no DDL is attempted on a database that failed to open.
        PaymentCommitTest::SetUp();
        ASSERT_TRUE(db.exec(QStringLiteral("CREATE EXCEPTION REFUSED 'commit refused'")));
        ASSERT_TRUE(db.exec(kRefuseCommit));
    }
};

TEST_F(RefusedCommitTest, WriterOfItsOwnHearsTheDatabasesReason)
{
    // The row and key writes succeed and only COMMIT is refused. The single reason reported names
    // the database exception, and no row remains.
    EXPECT_EQ(commit({QStringLiteral("1"), 1}, vanWriter(approvalRow(QStringLiteral("000066600")))), 0);
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures.first().contains(QStringLiteral("REFUSED"))) << failures.first().toStdString();
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM VAN")).toInt(), 0);
}

TEST_F(RefusedCommitTest, CardCommitTakesTheAdaptersFailedStorePath)
{
    // message, masked log line, key 0
    StandinProgramFolder standins;
    // The adapter loads libtavrinlink from this folder, and the script line hands it
    // tavrinApproval() as the terminal's reply.
    standins.install("libtavrinlink", TAVRIN_STANDIN);
    standins.write(QStringLiteral("libtavrinlink.script"), "1|0|" + tavrinApproval() + '\n');
    // The clock is pinned so the run does not depend on the current date and time.
    Clock::setTestNow(QDateTime(QDate(2024, 3, 5), QTime(14, 25, 40)));
    TavrinAdapter tavrin;
    ASSERT_TRUE(tavrin.Tavrin_LoadDll());
    AdapterContext ctx;
    ctx.VANGB = 10;
    ctx.CurPosNO = QStringLiteral("1");
    VanRequest request;
    request.total = 66600;
    tavrin.Tavrin_InitProtocol(kCardApproval, ctx);
    tavrin.FillRequest(request);
    ASSERT_TRUE(tavrin.Tavrin_SendProtocol(kCardApproval));
    ASSERT_TRUE(tavrin.answer(kCardApproval).approved);
    // The adapter sees an approved answer, but the trigger refuses the 66600 commit, so
    // commitVanPayment returns 0 and leaves neither a row nor a header key.
    EXPECT_EQ(commitVanPayment(db.db(), {QStringLiteral("1"), 1}, tavrin, kCardApproval, ctx), 0);
    tavrin.Tavrin_UnLoadDll();

    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM VAN")).toInt(), 0);
    EXPECT_EQ(headers().first(), QStringLiteral("1|0|0|0"));
    const QString log = standins.todaysLog();
    // The adapter's failed-store path writes both failure lines and the approval's PASSNO to the
    // log, but never the card number's leading digits.
    EXPECT_TRUE(log.contains(QStringLiteral("승인자료 저장실패(카드)")));
    EXPECT_TRUE(log.contains(QStringLiteral("PASSNO=30012345")));
    EXPECT_TRUE(log.contains(QStringLiteral("승인자료 저장중 오류")));
    EXPECT_FALSE(log.contains(QStringLiteral("941112345678")));
}

} // namespace

namespace {

// A refused commit must not leave its transaction, and the locks of its key write, on the
// server: another connection sees no active transaction of ours and can write the header.
TEST_F(RefusedCommitTest, RefusedCommitLeavesNoTransactionOnTheServer)
{
    // The server's id for the fixture's attachment, read before the commit, lets the monitoring
    // query count only this connection's transactions.
    const QVariant attachment = db.scalar(QStringLiteral("SELECT CURRENT_CONNECTION FROM RDB$DATABASE"));
    EXPECT_EQ(commit({QStringLiteral("1"), 1}, vanWriter(approvalRow(QStringLiteral("000066600")))), 0);
    ASSERT_EQ(failures.size(), 1);

    QSqlDatabase other = db.openConnection(QStringLiteral("refused_watch"));
    QSqlQuery active(other);
    // A count of 0 active transactions for that attachment means the refused commit's transaction
    // was ended on the server and holds no locks on the header.
    ASSERT_TRUE(active.exec(QStringLiteral("SELECT COUNT(*) FROM MON$TRANSACTIONS WHERE MON$ATTACHMENT_ID = %1")
                                .arg(attachment.toLongLong())));
    ASSERT_TRUE(active.next());
    EXPECT_EQ(active.value(0).toInt(), 0);
    // Releases the result set before the fixture connection writes the header again.
    active.finish();
    // the connection itself goes on: the next payment commits (keys come from a generator:
    // the refused draw leaves a gap)
    const int key = commit({QStringLiteral("1"), 1}, vanWriter(approvalRow()));
    EXPECT_GT(key, 0);
    EXPECT_EQ(headers().first(), QStringLiteral("1|%1|0|0").arg(key));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT ISEQ FROM VAN")).toInt(), key);
}

} // namespace
