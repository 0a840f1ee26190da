/*
 * Tests for the open-order store on the fixture's cart, `rec`, `checkout` and test database:
 * `TableSave` writes the cart as rows in `HTABLE` plus one header row in `HTABLE_SUB`,
 * `OrderDelete` removes them, and `FirstAction` reads a stored order back into a cleared cart.
 * Each test builds a cart with `addItem`/`addSet`, sets fields of `rec`, stores, and then either
 * reads the rows as '|'-joined text or clears the cart and resumes. Payment, sale and log tables
 * are filled by hand to steer what resume restores, deletes or skips. `ResumeScreenTest` runs the
 * same resume through the main ordering window.
 */
#include "SaleCoreFixture.h"
#include "support/WaitUntil.h"

#include "sale/OpenOrder.h"
#include "sale/OrderPaymentKey.h"
#include "ordering/TfmMain.h"
#include "ordering/cart/TfrmMenu.h"

#include <QApplication>
#include <QLabel>

namespace {

// Rows come back in `ISEQ` order, so the expected text below lists them in the order they were
// written; `CANGB` is coalesced to the text NULL so an absent value still shows as a field of its
// own.
const QString kRowColumns = QStringLiteral(
    "SELECT TABLENO, POSNO, STOCKCODE, STOCKNAME, DANGA, QTY, AMOUNT, CHECKIN, KITPRN, COALESCE(CANGB, 'NULL'), "
    "SVCGB, DCGB, DCAMT, CHASU, SMAN, OTIME, ORDNO, VATGB, VAT, UNIT, DLCARDNO FROM HTABLE ORDER BY ISEQ");
// One header row per order; the last three columns are the payment keys that later tests set by
// hand and expect a new store to reset to 0.
const QString kHeaderColumns = QStringLiteral(
    "SELECT POSNO, TABLENO, GAKSU, CHECKIN, SMAN, SALEDT, AMOUNT, ORDNO, ORDERINC, ORDPOS, SPEC, DLNAME, CASHSEQ, "
    "CARDSEQ, ADVSEQ FROM HTABLE_SUB");

using OpenOrderTest = SaleCoreTest;

// The expected fee row is 4 × 500 = 2,000: the quantities of the three menu lines, 2 + 1 + 1, with
// option rows not counted.
TEST_F(OpenOrderTest, StoresLinesOptionsAndFeeAsRowsOfTheOpenOrder)
{
    // Takeout option 4 with a 500 unit fee and a whole-order takeout in `rec` make the store
    // append the fee row with code 00000000.
    kioskSettings().TAKEOUT_OPTION = 4;
    kioskSettings().SET_TAKEOUT_AMOUNT = 500;
    // The fee row takes its `VATGB` from this setting, as its expected 면세 shows.
    cart->feeVat = QStringLiteral("면세");
    rec.TAKEOUT = QStringLiteral("포장");
    addItem(1, 2, 1);
    // options chosen 1, 0 and 2 times: the second writes nothing and the walk goes on
    addSet(3, 1, {{1001, 1}, {2001, 0}, {3001, 2}});
    addItem(2, 1);
    // Guards the fee expectation: without a fee in the totals the fee row would not be expected.
    ASSERT_GT(cart->lastTotals().fee, 0);
    rec.ORDNO = 23;
    rec.PAY_AMT = 33500;

    // `TableSave` returns true only when the whole order was written.
    ASSERT_TRUE(checkout.TableSave());

    // The set row carries 8 and its option rows 9 in `SVCGB`; the first item's takeout count 1
    // shows up in the `VAT` column, the other rows carry 0 there.
    EXPECT_EQ(rows(kRowColumns).toStdString(),
              "1|1|A001|김치찌개|8000|2|16000|123456|1|NULL|0|0|0|1|self|20240315123456|23|과세|1|2|\n"
              "1|1|S001|세트A|10000|1|10000|123456|2|NULL|8|0|0|1|self|20240315123456|23|과세|0|1|\n"
              "1|1|O101|매운맛|500|1|500|123456|1|NULL|9|0|0|1|self|20240315123456|23|과세|0|1|\n"
              "1|1|O301|치즈|1500|2|3000|123456|2|NULL|9|0|0|1|self|20240315123456|23|과세|0|2|\n"
              "1|1|A002|O'Brien 라면|5000|1|5000|123456|미전|NULL|0|0|0|1|self|20240315123456|23|면세|0|1|\n"
              "1|1|00000000|포장비|500|4|2000|123456|미전|NULL|0|0|0|1|self|20240315123456|23|면세|0|4|");
    // `AMOUNT` is `rec.PAY_AMT`; `SALEDT` is the date part of the order time, and `DLNAME` holds
    // the full time.
    EXPECT_EQ(rows(kHeaderColumns).toStdString(), "1|1|1|123456|self|20240315|33500|23|1|1|0|20240315123456|0|0|0");
    // The store fills `rec.ORDER_TIME` with the same time written to `OTIME` and `DLNAME`, which
    // resume and the cash log match on later.
    EXPECT_EQ(rec.ORDER_TIME, QStringLiteral("20240315123456"));
    // After a store each cart line carries the order number in `State5`.
    for (const CartLine &l : cart->model.lines())
        EXPECT_EQ(l.State5, 23);
}

// The option row's `VAT` is the line's takeout count 2 times its stored `QTY` 2, which gives the 4
// expected below.
TEST_F(OpenOrderTest, TakeoutCountOfAnOptionIsTheLinesTimesItsQuantityAndStepTwoEmptyEndsTheWalk)
{
    // step 2 chosen nothing: the choice at step 3 is never stored
    const int line = addSet(3, 2, {{1001, 2}, {0, 0}, {3001, 2}});
    cart->model.setTakeout(line, 2);
    rec.ORDNO = 5;
    ASSERT_TRUE(checkout.TableSave());
    // Only the set row and its first option appear: the empty second step stops the walk before
    // 3001.
    EXPECT_EQ(rows(QStringLiteral("SELECT STOCKCODE, SVCGB, QTY, VAT FROM HTABLE ORDER BY ISEQ")).toStdString(),
              "S001|8|2|2\nO101|9|2|4");
}

// `rec.ORDNO` is left as the fixture sets it, and the store draws a positive number and writes
// that same number to the header.
TEST_F(OpenOrderTest, WithoutAnOrderNumberTheStoreDrawsOne)
{
    addItem(1, 1);
    ASSERT_TRUE(checkout.TableSave());
    EXPECT_GT(rec.ORDNO, 0);
    EXPECT_EQ(tdb.scalar(QStringLiteral("SELECT ORDNO FROM HTABLE_SUB")).toInt(), rec.ORDNO);
}

// The second store must not duplicate A001 and must drop the card key written between the two
// stores.
TEST_F(OpenOrderTest, StoringAgainReplacesTheWholeOrderAndItsPaymentKeys)
{
    addItem(1, 1);
    rec.ORDNO = 7;
    ASSERT_TRUE(checkout.TableSave());
    // The key is written in its own committed transaction, so it is in the header before the
    // second store replaces it.
    QSqlDatabase db = tdb.db();
    ASSERT_TRUE(db.transaction());
    ASSERT_TRUE(writeOrderPaymentKey(db, checkout.openOrder(), PaymentKeyColumn::CardSeq, 41));
    ASSERT_TRUE(db.commit());
    addItem(2, 1);
    ASSERT_TRUE(checkout.TableSave());
    EXPECT_EQ(rows(QStringLiteral("SELECT STOCKCODE, QTY FROM HTABLE ORDER BY ISEQ")).toStdString(), "A001|1\nA002|1");
    EXPECT_EQ(rows(QStringLiteral("SELECT CARDSEQ FROM HTABLE_SUB")).toStdString(), "0");
}

// Each case makes the second store fail at a different step; the first order's row and its marked
// header must survive, so the replacement takes effect all together or not at all.
TEST_F(OpenOrderTest, AFailedStoreLeavesThePreviousOrderAsItWas)
{
    struct Case
    {
        const char *name;
        const char *setup;
        const char *log;
    };
    // clang-format off
    const Case cases[] = {
        {"no row key", "DROP SEQUENCE GEN_HTABLE_ISEQ", " 순번을 읽어오지 못하였습니다."},
        {"header refused", "CREATE TRIGGER T_FAIL_SUB FOR HTABLE_SUB BEFORE INSERT AS BEGIN EXCEPTION E_TEST_FAIL; END",
         "주문자료등록중 오류.. Ordno:9"},
        {"row refused", "CREATE TRIGGER T_FAIL_ROW FOR HTABLE BEFORE INSERT AS BEGIN EXCEPTION E_TEST_FAIL; END",
         "주문자료등록중 오류.. Ordno:9"},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh database per case keeps the dropped sequence and the failing triggers away from
        // the fixture database.
        TestDatabase fresh;
        ASSERT_TRUE(fresh.ok());
        // The triggers raise `E_TEST_FAIL`, so the exception must exist before a case's setup
        // creates them.
        ASSERT_TRUE(fresh.exec(QStringLiteral("CREATE EXCEPTION E_TEST_FAIL 'refused by the test'")));
        // Pointed back at the fixture database at the end of each pass, so later cases and tests
        // use it again.
        checkout.setDatabase(fresh.connectionName());
        cart->clearCart();
        addItem(1, 1);
        rec.ORDNO = 9;
        ASSERT_TRUE(checkout.TableSave());
        // `CASHSEQ` 3 marks the first header so the check below can tell that it was neither
        // replaced nor removed.
        ASSERT_TRUE(fresh.exec(QStringLiteral("UPDATE HTABLE_SUB SET CASHSEQ = 3")));
        ASSERT_TRUE(fresh.exec(QString::fromUtf8(c.setup))) << fresh.error().toStdString();
        addItem(2, 1);
        EXPECT_FALSE(checkout.TableSave());
        EXPECT_EQ(fresh.rows(QStringLiteral("SELECT STOCKCODE FROM HTABLE")).join(',').toStdString(), "A001");
        EXPECT_EQ(fresh.rows(QStringLiteral("SELECT CASHSEQ FROM HTABLE_SUB")).join(',').toStdString(), "3");
        // Each failure writes its own message to today's log; the insert failures name the order
        // number 9.
        EXPECT_TRUE(folder.todaysLog().contains(QString::fromUtf8(c.log)));
        checkout.setDatabase(tdb.connectionName());
    }
}

// The kiosk's own order lives under `POSNO` 1 and `TABLENO` 1; rows differing in either column
// must stay.
TEST_F(OpenOrderTest, OrderDeleteRemovesOnlyThisKiosksOwnOrder)
{
    addItem(1, 1);
    ASSERT_TRUE(checkout.TableSave());
    // another kiosk's order and a pre-order of this kiosk under table 2
    ASSERT_TRUE(exec("INSERT INTO HTABLE (ISEQ, TABLENO, POSNO, STOCKCODE) VALUES (900, 1, 2, 'X')"));
    ASSERT_TRUE(exec("INSERT INTO HTABLE (ISEQ, TABLENO, POSNO, STOCKCODE) VALUES (901, 2, 1, 'Y')"));
    ASSERT_TRUE(exec("INSERT INTO HTABLE_SUB (POSNO, TABLENO) VALUES (2, 1)"));
    checkout.OrderDelete();
    EXPECT_EQ(rows("SELECT POSNO, TABLENO, STOCKCODE FROM HTABLE ORDER BY ISEQ").toStdString(), "2|1|X\n1|2|Y");
    EXPECT_EQ(rows("SELECT POSNO FROM HTABLE_SUB").toStdString(), "2");
}

TEST_F(OpenOrderTest, StoreClearResumeGivesBackTheCartWithASetOfEachDialogKind)
{
    // Each set below is built the way one kind of set dialog fills `TSetSel_Rec`, so resume has to
    // rebuild each layout.
    addItem(1, 2, 1);
    addSet(3, 1, {{1001, 1}, {2001, 1}, {3001, 1}});            // step by step: a group per step
    addSet(4, 2, {{3001, 4}, {3002, 2}});                       // toppings: every step from one group
    addSet(5, 1, {{1001, 1}, {1002, 1}, {3002, 1}});            // rows: two choices from the first row
    addSet(6, 1, {{1002, 1}, {2001, 1}, {3001, 1}, {3002, 1}}); // 3-2-1: later steps share group 3
    addItem(2, 3, 2);
    rec.ORDNO = 31;
    ASSERT_TRUE(checkout.TableSave());
    // Copies are kept because `clearCart` empties the model before resume.
    const std::vector<CartLine> before = cart->model.lines();
    std::vector<TSetSel_Rec> sets;
    for (const CartLine &l : before)
        sets.push_back(l.Setm > 0 ? l.composition : TSetSel_Rec());
    // Badge counts of group 1 for items 1 to `cat::kItems`, compared after resume to show the menu
    // counters are rebuilt too.
    const auto countsOfGroup1 = [this] {
        std::vector<int> n;
        for (int i = 1; i <= cat::kItems; ++i)
            n.push_back(cart->model.menuQty(1, i));
        return n;
    };
    const std::vector<int> badges = countsOfGroup1();
    // option text and extra price of each line, worked out by hand
    // clang-format off
    const std::pair<const char *, int> shown[] = {
        {"", 0},
        {"매운맛 , 계란 , 치즈 , ", 500 + 1000 + 1500},
        {"치즈(2), 떡 , ", 1500 * 4 + 700 * 2},
        {"매운맛 , 순한맛 , 떡 , ", 500 + 0 + 700},
        {"순한맛 , 계란 , 치즈 , 떡 , ", 0 + 1000 + 1500 + 700},
        {"", 0},
    };
    // clang-format on

    cart->clearCart();
    // Resume rebuilds the lines from the rows just stored; true means an order was offered.
    ASSERT_TRUE(checkout.FirstAction());

    const std::vector<CartLine> &after = cart->model.lines();
    ASSERT_EQ(after.size(), before.size());
    for (size_t n = 0; n < after.size(); ++n) {
        SCOPED_TRACE(n);
        const CartLine &a = after[n], &b = before[n];
        EXPECT_EQ(a.Tag, b.Tag);
        EXPECT_EQ(a.qty, b.qty);
        // The restored unit price comes from the catalogue's group 1 amount for the line's item.
        EXPECT_EQ(a.unitPrice(), int(catalogue().menuAmount[1][b.item()]));
        EXPECT_EQ(a.takeout, b.takeout);
        EXPECT_EQ(a.State5, 31);
        EXPECT_EQ(a.name, b.name);
        EXPECT_EQ(a.Setm > 0, b.Setm > 0);
        if (b.Setm > 0) {
            const TSetSel_Rec &r = a.composition;
            // A restored composition is keyed by the line's `Tag`, and its step choices and counts
            // match what was stored.
            EXPECT_EQ(r.idx, a.Tag);
            EXPECT_EQ(r.iSEQ, sets[n].iSEQ);
            EXPECT_EQ(r.iQTY, sets[n].iQTY);
        }
        EXPECT_EQ(a.setText.toStdString(), shown[n].first);
        EXPECT_EQ(a.setAmount, shown[n].second);
    }
    EXPECT_EQ(countsOfGroup1(), badges);
    EXPECT_EQ(rec.ORDNO, 31);
    EXPECT_EQ(rec.ORDER_TIME, QStringLiteral("20240315123456"));
    // Count 10 is the line quantities 2 + 1 + 2 + 1 + 1 + 3; option rows do not add to it.
    EXPECT_EQ(cart->lastTotals().count, 2 + 1 + 2 + 1 + 1 + 3);
    // Stored again, the resumed cart gives the same rows.
    const QString stored = rows("SELECT STOCKCODE, QTY, AMOUNT, SVCGB, VAT FROM HTABLE ORDER BY ISEQ");
    // Storing the resumed cart yields the same rows, so a resume followed by a store loses none of
    // these columns.
    ASSERT_TRUE(checkout.TableSave());
    EXPECT_EQ(rows("SELECT STOCKCODE, QTY, AMOUNT, SVCGB, VAT FROM HTABLE ORDER BY ISEQ"), stored);
}

// The cart is A001 × 2 = 16,000, and each case adds one payment row and points a header key at it
// before resuming.
TEST_F(OpenOrderTest, ResumeRestoresTheRecordedPayments)
{
    struct Case
    {
        const char *name;
        const char *row; // the payment's own row
        const char *key; // header column and value
        // Expected received, change, card, cash and prepaid amounts in `rec` after resume.
        int recv, send, card, cash, adv;
        const char *check; // further fields, compared below
    };
    // the cart comes to 16000 won
    // clang-format off
    const Case cases[] = {
        {"card", "INSERT INTO VAN (ISEQ, CR, STRS, PASSNO, SALEDATE, MONTHDIV, TRKDATA) VALUES "
                 "(7, '1', '0', ' 12345678 ', '20240315123000', '00', '540926******1234')",
         "CARDSEQ = 7", 16000, 0, 16000, 0, 0, "12345678|20240315123000|00|540926******1234"},
        {"cash receipt", "INSERT INTO HCASHRECPAPPR (REGNO, VANFEE, CANGB, APPRNO, INPUTDT, GRTM, OGPOINT, TRACKII) "
                         "VALUES (5, 1, '0', ' C555 ', '20240315', '123100', 1, '010****5678')",
         "CASHSEQ = 5", 16000, 0, 0, 16000, 0, "C555|20240315123100|1|사업자지출증빙|010****5678"},
        {"prepaid", "INSERT INTO HPTAPPR (REGNO, VANFEE, APPRGB, BPOINT, SENDDT, SENDTM) VALUES "
                    "(9, 1, '08', 2, '20240315', '123200')",
         "ADVSEQ = 9", 16000, 0, 0, 0, 16000, "2|20240315123200"},
        {"notes", "INSERT INTO KIOSK_CASH_LOG (POSNO, TABLENO, ORDNO, INPUTDT, INPUT_10000, INPUT_5000, INPUT_1000) "
                  "VALUES (1, 1, '20240315123456', '20240315123510', 2, 1, 3)",
         "CASHSEQ = 0", 28000, -12000, 0, 16000, 0, "2|1|3"},
        {"cancelled card", "INSERT INTO VAN (ISEQ, CR, STRS, PASSNO) VALUES (7, '1', '1', '999')",
         "CARDSEQ = 7", 0, 16000, 0, 0, 0, ""},
        {"prepaid of another kiosk", "INSERT INTO HPTAPPR (REGNO, VANFEE, APPRGB, BPOINT) VALUES (9, 2, '08', 2)",
         "ADVSEQ = 9", 0, 16000, 0, 0, 0, ""},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with empty payment tables so a row from an earlier case cannot match.
        ASSERT_TRUE(exec("DELETE FROM VAN") && exec("DELETE FROM HCASHRECPAPPR") && exec("DELETE FROM HPTAPPR")
                    && exec("DELETE FROM KIOSK_CASH_LOG"));
        cart->clearCart();
        addItem(1, 2);
        ASSERT_TRUE(checkout.TableSave());
        // an older count of the same order comes first: the newest one counts
        if (QByteArray(c.name) == "notes")
            ASSERT_TRUE(exec("INSERT INTO KIOSK_CASH_LOG (POSNO, TABLENO, ORDNO, INPUTDT, INPUT_10000) VALUES "
                             "(1, 1, '20240315123456', '20240315123500', 1)"));
        ASSERT_TRUE(exec(QString::fromUtf8(c.row))) << tdb.error().toStdString();
        // Points the header at the payment row; the notes case keeps `CASHSEQ` 0 and is matched
        // through the order time in `ORDNO`.
        ASSERT_TRUE(exec(QStringLiteral("UPDATE HTABLE_SUB SET %1").arg(QString::fromUtf8(c.key))));
        cart->clearCart();
        ASSERT_TRUE(checkout.FirstAction());
        // A cancelled card or another kiosk's prepaid row restores no payment, so the whole 16,000
        // is expected in `SEND_AMT`.
        const TORDER_REC_AMT &r = rec;
        EXPECT_EQ(r.RECV_AMT, c.recv);
        EXPECT_EQ(r.SEND_AMT, c.send);
        EXPECT_EQ(r.CARD_AMT, c.card);
        EXPECT_EQ(r.CASH_AMT, c.cash);
        EXPECT_EQ(r.ADV_AMT, c.adv);
        QString fields;
        // The spaces around the stored approval numbers are expected to be gone, and the
        // cash-receipt date joins `INPUTDT` and `GRTM`.
        if (QByteArray(c.name) == "card")
            fields = QStringList{r.CARD_APPR_NO, r.CARD_DATE, r.MONTHDIV, r.CARD_NO}.join('|');
        else if (QByteArray(c.name) == "cash receipt")
            fields = QStringList{r.CASH_APPR_NO, r.CARD_DATE, r.MONTHDIV, r.CARD_NAME, r.CARD_NO}.join('|');
        else if (QByteArray(c.name) == "prepaid")
            fields = QString::number(r.ADV_QTY) + '|' + r.ADV_DATE;
        else if (QByteArray(c.name) == "notes")
            fields = QStringList{QString::number(r.INPUT_10000), QString::number(r.INPUT_5000),
                                 QString::number(r.INPUT_1000)}
                         .join('|');
        EXPECT_EQ(fields.toStdString(), c.check);
    }
}

// What left the menu stays with the order as it was stored (the order sells and prints what
// it holds); what never made a line is skipped.
TEST_F(OpenOrderTest, ResumeKeepsRowsThatLeftTheMenuAndSkipsTheRest)
{
    struct Row
    {
        int iseq;
        const char *code, *name, *svcgb;
        int qty;
    };
    // clang-format off
    const Row stored[] = {
        {1, "O101", "매운맛", "9", 1},          // an option before any item: skipped
        {2, "A001", "김치찌개", "0", 2},
        {3, "ZZZZ", "단종메뉴", "0", 1},         // item left the menu: kept ...
        {4, "O301", "치즈", "9", 1},            // ... and so is its option, as a line of its own
        {5, "A002", nullptr, "0", 0},           // no quantity, no name: skipped
        {6, "S001", "세트A", "8", 1},
        {7, "O999", "없는옵션", "9", 1},         // option left its set: kept as a line of its own
        {8, "O201", "계란", "9", 1},
        {9, "00000000", "포장비", "0", 3},      // the fee is never a line
    };
    // clang-format on
    for (const Row &r : stored)
        ASSERT_TRUE(tdb.exec("INSERT INTO HTABLE (ISEQ, TABLENO, POSNO, STOCKCODE, STOCKNAME, SVCGB, QTY, DANGA, "
                             "AMOUNT, VAT, ORDNO) VALUES (?, 1, 1, ?, ?, ?, ?, 100, 100, 0, 4)",
                             {r.iseq, r.code,
                              r.name ? QVariant(QString::fromUtf8(r.name)) : QVariant(QMetaType::fromType<QString>()),
                              r.svcgb, r.qty}));
    // The header's `DLNAME` gives the order time that resume copies back to `rec`.
    ASSERT_TRUE(exec("INSERT INTO HTABLE_SUB (POSNO, TABLENO, AMOUNT, ORDNO, DLNAME) VALUES (1, 1, 300, 4, "
                     "'20240315120000')"));
    ASSERT_TRUE(checkout.FirstAction());
    const auto &lines = cart->model.lines();
    // Five lines: A001, kept ZZZZ, kept O301, the set S001, and kept O999; O101, A002 and the fee
    // row make none.
    ASSERT_EQ(lines.size(), 5u);
    // A001 comes back as a catalogue line, with its stored quantity 2.
    EXPECT_EQ(lines[0].Tag, 1001);
    EXPECT_EQ(lines[0].qty, 2);
    // kept items: lines of their own with the stored code, name and price
    const char *kept[][2] = {{"ZZZZ", "단종메뉴"}, {"O301", "치즈"}, {"O999", "없는옵션"}};
    int k = 0;
    for (int n : {1, 2, 4}) {
        const CartLine &l = lines[size_t(n)];
        ASSERT_TRUE(l.kept) << n;
        EXPECT_EQ(l.kept->code, QString::fromUtf8(kept[k][0])) << n;
        EXPECT_EQ(l.name, QString::fromUtf8(kept[k++][1])) << n;
        EXPECT_EQ(l.qty, 1) << n;
        EXPECT_EQ(l.price, 100) << n;
    }
    // Only O201 joins the set, as its step-2 choice; O999 has no place in it and stays outside.
    EXPECT_EQ(lines[3].Tag, 1003);
    const TSetSel_Rec &set = lines[3].composition;
    EXPECT_EQ(set.iSEQ[1], 2001);
    EXPECT_EQ(set.iSEQ[2], 0);
    // 2 x 8,000 + 3 x 100 kept + the set 10,000 with its egg 1,000
    EXPECT_EQ(rec.PAY_AMT, 16000 + 300 + 11000);
    const QString log = folder.todaysLog();
    // The log names each skipped row and each kept row.
    for (const char *code : {"O101 without an item", "ZZZZ 단종메뉴 x1 no longer on the menu, kept",
                             "O999 없는옵션 x1 no longer on the menu, kept", "A002"})
        EXPECT_TRUE(log.contains(QString::fromUtf8(code))) << code;
}

// What left the menu is the order's: the same item at the same price counts as one, at
// another price as another, and loading the menu again leaves the order as it was, its
// total 8,000 + 3 x 3,000 + 3,500 = 20,500 (all taxed: VAT 20,500 / 11 = 1,863) and the
// rows it stores.
TEST_F(OpenOrderTest, ItemsKeptByAResumedOrderOutliveAMenuReload)
{
    struct Row
    {
        const char *code;
        int qty, danga;
    };
    // Two ZZZZ rows at 3,000 and one at 3,500.
    const Row stored[] = {{"A001", 1, 8000}, {"ZZZZ", 2, 3000}, {"ZZZZ", 1, 3000}, {"ZZZZ", 1, 3500}};
    int iseq = 0;
    for (const Row &r : stored)
        ASSERT_TRUE(tdb.exec("INSERT INTO HTABLE (ISEQ, TABLENO, POSNO, STOCKCODE, STOCKNAME, SVCGB, QTY, DANGA, "
                             "AMOUNT, VATGB, KITPRN, VAT, ORDNO) VALUES (?, 1, 1, ?, '단종메뉴', '0', ?, ?, ?, '과세', "
                             "'2', 0, 4)",
                             {++iseq, r.code, r.qty, r.danga, r.qty * r.danga}));
    ASSERT_TRUE(exec("INSERT INTO HTABLE_SUB (POSNO, TABLENO, AMOUNT, ORDNO, DLNAME) VALUES (1, 1, 20500, 4, "
                     "'20240315120000')"));
    ASSERT_TRUE(checkout.FirstAction());
    const auto &lines = cart->model.lines();
    ASSERT_EQ(lines.size(), 4u);
    // Rows at the same price share a `Tag` but stay separate lines; the 3,500 row gets another
    // `Tag`.
    EXPECT_EQ(lines[1].Tag, lines[2].Tag);
    EXPECT_NE(lines[1].Tag, lines[3].Tag);
    // The kept item's count sits under group 0: 2 + 1 = 3 at 3,000.
    EXPECT_EQ(cart->model.menuQty(0, lines[1].item()), 3);
    EXPECT_EQ(rec.PAY_AMT, 20500);
    // 20,500 / 11 is 1,863.6…, so the `VAT` is cut down to 1,863.
    EXPECT_EQ(rec.VAT, 1863);

    const QString columns =
        QStringLiteral("SELECT STOCKCODE, DANGA, QTY, AMOUNT, VATGB, KITPRN FROM HTABLE ORDER BY ISEQ");
    const QString storedRows = QStringLiteral("A001|8000|1|8000|과세|1\nZZZZ|3000|2|6000|과세|2\n"
                                              "ZZZZ|3000|1|3000|과세|2\nZZZZ|3500|1|3500|과세|2");
    // Each stored row stays a row of its own; the shared `Tag` does not merge the two 3,000 rows.
    ASSERT_TRUE(checkout.TableSave());
    ASSERT_EQ(rows(columns), storedRows);

    catalogue().resetLoaded(); // the menu loaded again, as staff's sold-out save does
    fillMenu();
    // Totals are worked out again on the reloaded menu; the same 20,500 shows the kept items were
    // not dropped.
    cart->GetTotal();
    EXPECT_EQ(rec.PAY_AMT, 20500);
    EXPECT_EQ(rec.VAT, 1863);
    ASSERT_TRUE(checkout.TableSave());
    EXPECT_EQ(rows(columns), storedRows);
}

// Each case points a header key at a sale row built below; when they match, resume deletes the
// header and returns false with an empty cart.
TEST_F(OpenOrderTest, AnOrderAlreadySoldIsDeletedInsteadOfOffered)
{
    struct Case
    {
        const char *name;
        const char *header;
        const char *sale;
        bool sold;
    };
    // clang-format off
    const Case cases[] = {
        {"order number", "ORDNO = 12", "TABLENO = 12, INPUTDT = '20240315123500'", true},
        {"order number of an older sale", "ORDNO = 12", "TABLENO = 12, INPUTDT = '20240315120000'", false},
        {"card key", "CARDSEQ = 4", "REGSEQ = 4", true},
        {"cash receipt key", "CASHSEQ = 6", "ORDNO = 6", true},
        {"prepaid key", "ADVSEQ = 8", "AREGSEQ = 8", true},
        {"no keys", "CARDSEQ = 0", "REGSEQ = 0", false},
        {"other business day", "CARDSEQ = 4", "REGSEQ = 4, MJDT = '20240314'", false},
        {"other kiosk", "CARDSEQ = 4", "REGSEQ = 4, POSNO = 2", false},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(exec("DELETE FROM HSALETOTAL"));
        cart->clearCart();
        addItem(1, 1);
        rec.ORDNO = 3;
        ASSERT_TRUE(checkout.TableSave());
        ASSERT_TRUE(exec(QStringLiteral("UPDATE HTABLE_SUB SET %1").arg(QString::fromUtf8(c.header))));
        // The base sale row is of this kiosk and business day with `TABLENO` 0, so only the case's
        // update makes it match.
        ASSERT_TRUE(exec("INSERT INTO HSALETOTAL (POSNO, MJDT, PSEQ, TABLENO, INPUTDT) VALUES (1, '20240315', 1, 0, "
                         "'20240315123500')"));
        ASSERT_TRUE(exec(QStringLiteral("UPDATE HSALETOTAL SET %1").arg(QString::fromUtf8(c.sale))));
        cart->clearCart();
        EXPECT_EQ(checkout.FirstAction(), !c.sold);
        EXPECT_EQ(tdb.scalar("SELECT COUNT(*) FROM HTABLE_SUB").toInt(), c.sold ? 0 : 1);
        EXPECT_EQ(cart->model.lines().empty(), c.sold);
    }
}

// Builds the real main window on the fixture's services, so resume runs through the screen's
// startup path.
class ResumeScreenTest : public OpenOrderTest
{
protected:
    // Deleting `nullptr` does nothing, so tests that already deleted the window and cleared `w`
    // are fine.
    void TearDown() override
    {
        delete w;
        QApplication::processEvents();
    }
    void open()
    {
        MainServices s;
        s.order = &order;
        s.cart = cart;
        // The fixture owns `checkout`, so the shared pointer gets a deleter that does nothing.
        s.checkout = std::shared_ptr<ICheckout>(&checkout, [](ICheckout *) {});
        w = new TfmMain(s);
        // A far interval keeps the timer from firing while the events are processed.
        w->Timer2.setInterval(kFarLimitMs); // the idle entry comes only when a test calls it
        w->show();
        QApplication::processEvents();
        // A second pass lets the events queued by the first one run as well.
        QApplication::processEvents();
        w->runStartUp(); // as the program does once the screen shows
        w->Timer2.stop();
    }
    TfmMain *w = nullptr;
};

TEST_F(ResumeScreenTest, TheOrderingScreenShowsAStoredOrderAndAPaidTakeoutOrderStaysStored)
{
    kioskSettings().TAKEOUT_OPTION = 4;
    kioskSettings().SET_TAKEOUT_AMOUNT = 500;
    rec.TAKEOUT = QStringLiteral("포장");
    // The takeout dialog is answered with 6 at once, so no dialog waits for input.
    cart->runTakeout = [](TfmTAKEOUT_01 &) { return 6; };
    for (bool paid : {false, true}) {
        SCOPED_TRACE(paid ? "paid" : "unpaid");
        cart->clearCart();
        rec.TAKEOUT = QStringLiteral("포장");
        addItem(1, 2);
        addSet(3, 1, {{1001, 1}});
        ASSERT_TRUE(checkout.TableSave());
        if (paid)
            ASSERT_TRUE(exec("UPDATE HTABLE_SUB SET CARDSEQ = 2"));
        cart->clearCart();
        open();
        // 3 is the item's quantity 2 plus the set's 1.
        EXPECT_EQ(w->lQTY->text(), QStringLiteral("3"));
        QList<TfrmMenu *> frames = cart->frames();
        ASSERT_EQ(frames.size(), 2);
        EXPECT_TRUE(frames[0]->isVisible());
        EXPECT_EQ(frames[0]->lMenuName->text(), QStringLiteral("김치찌개"));
        // The set frame shows its one chosen option as option text.
        EXPECT_EQ(frames[1]->lSet->text(), QStringLiteral("매운맛 , "));
        // unpaid: the fee row goes and the next pay attempt stores the cart again; paid: the
        // order keeps its fee row and its key
        EXPECT_EQ(w->order().stored(), paid);
        EXPECT_EQ(tdb.scalar("SELECT COUNT(*) FROM HTABLE WHERE STOCKCODE = '00000000'").toInt(), paid ? 1 : 0);
        // Cleared after deleting so the next pass and `TearDown` do not delete the same window
        // again.
        delete w;
        w = nullptr;
        QApplication::processEvents();
    }
}

} // namespace

namespace {

TEST_F(OpenOrderTest, ListModeStoresAndResumesStockLinesWithoutOptions)
{
    // List mode sells stock entries directly; lines have no set options, and the store logs
    // `TableSave2`.
    kioskSettings().KIOSK_Sale_TYPE = 1;
    TCatalogue &c = catalogue();
    // Only entry 1 is reset; entry 2 keeps other fields, and item 1's unset kitchen printer is
    // stored as 미전.
    c.StockInfo[1] = TStock{};
    c.StockInfo[1].StockCode = QStringLiteral("B001");
    c.StockInfo[1].StockName = QStringLiteral("생수");
    c.StockInfo[1].Amount = 1000;
    c.StockInfo[1].VatGB = QStringLiteral("면세");
    c.StockInfo[2].StockCode = QStringLiteral("B002");
    c.StockInfo[2].StockName = QStringLiteral("커피");
    c.StockInfo[2].Amount = 3000;
    c.StockInfo[2].KitPrn = 2;
    c.StockInfo[2].VatGB = QStringLiteral("과세");
    cart->clearCart();
    ASSERT_TRUE(cart->model.listMode);
    cart->model.addStock(1);
    cart->model.addStock(1);
    // The `lineNo` of the returned line is what `setTakeout` expects.
    const int coffee = cart->model.addStock(2).lineNo;
    cart->model.setTakeout(coffee, 1);
    // The list-mode totals are worked out before storing, as in the main flow.
    cart->GetTotal2();
    rec.ORDNO = 8;
    ASSERT_TRUE(checkout.TableSave());
    // `VAT` carries the coffee's takeout count 1, and water keeps the 면세 it was given.
    EXPECT_EQ(rows("SELECT STOCKCODE, STOCKNAME, DANGA, QTY, AMOUNT, KITPRN, SVCGB, VATGB, VAT, ORDNO FROM HTABLE "
                   "ORDER BY ISEQ")
                  .toStdString(),
              "B001|생수|1000|2|2000|미전|0|면세|0|8\nB002|커피|3000|1|3000|2|0|과세|1|8");
    EXPECT_TRUE(folder.todaysLog().contains(QStringLiteral("TableSave2")));

    cart->clearCart();
    ASSERT_TRUE(checkout.FirstAction());
    const auto &lines = cart->model.lines();
    ASSERT_EQ(lines.size(), 2u);
    // Resumed lines take the stock index as `Tag`, and the stock counts are rebuilt to 2 and 1.
    EXPECT_EQ(lines[0].Tag, 1);
    EXPECT_EQ(lines[0].qty, 2);
    EXPECT_EQ(lines[1].Tag, 2);
    EXPECT_EQ(lines[1].takeout, 1);
    EXPECT_EQ(cart->model.StockInfoQty(1), 2);
    EXPECT_EQ(cart->model.StockInfoQty(2), 1);
    EXPECT_EQ(cart->lastTotals().count, 3);
}

} // namespace

namespace {

// Ten set lines take slots 1 to 10; the eleventh has none, so it comes back as a plain line with
// no option text or amount, while the item count still reaches 11.
TEST_F(OpenOrderTest, ASetLineWithoutAFreeSlotComesBackWithoutItsOptions)
{
    // eleven stored lines of one set item, each with an option: the item has ten set slots
    int key = 1;
    // Each option row follows its set row in `ISEQ` order, so resume attaches it to the set just
    // read.
    for (int n = 0; n < 11; ++n) {
        ASSERT_TRUE(tdb.exec("INSERT INTO HTABLE (ISEQ, TABLENO, POSNO, STOCKCODE, STOCKNAME, SVCGB, QTY, DANGA) "
                             "VALUES (?, 1, 1, 'S001', '세트A', '8', 1, 10000)",
                             {key++}));
        ASSERT_TRUE(tdb.exec("INSERT INTO HTABLE (ISEQ, TABLENO, POSNO, STOCKCODE, STOCKNAME, SVCGB, QTY, DANGA) "
                             "VALUES (?, 1, 1, 'O101', '매운맛', '9', 1, 500)",
                             {key++}));
    }
    ASSERT_TRUE(exec("INSERT INTO HTABLE_SUB (POSNO, TABLENO, ORDNO, DLNAME) VALUES (1, 1, 4, '20240315120000')"));
    ASSERT_TRUE(checkout.FirstAction());
    const auto &lines = cart->model.lines();
    ASSERT_EQ(lines.size(), 11u);
    for (size_t n = 0; n < 10; ++n)
        EXPECT_EQ(lines[n].Setm, int(n) + 1);
    EXPECT_EQ(lines[10].Setm, 0);
    EXPECT_TRUE(lines[10].setText.isEmpty());
    EXPECT_EQ(lines[10].setAmount, 0);
    EXPECT_EQ(cart->model.menuQty(1, 3), 11);
    // The line without a slot is logged rather than failing the resume.
    EXPECT_TRUE(folder.todaysLog().contains(QStringLiteral("no free set slot")));
}

} // namespace
