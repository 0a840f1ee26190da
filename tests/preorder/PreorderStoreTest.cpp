/*
 * Tests preorder::TableSave and preorder::nextTableNo against the fixture's test database. Each
 * test fills the cart with addItem/addSet, sets fields of rec and saves, then reads the HTABLE
 * item rows and the HTABLE_SUB header back as pipe-joined text. The cases cover row values under
 * different settings, how table numbers are chosen and reused, food-court per-row numbers, and
 * failed saves. A failed save must leave both tables empty and no transaction open. The save
 * helper passes the iSelTableNo member, so a test can read back the value TableSave leaves in it.
 */
#include "PreorderFixture.h"

#include "preorder/PreorderStore.h"

namespace {

// Item rows in key order; COALESCE turns a null CANGB into the text NULL so it shows up in the
// joined string.
const QString kRows = QStringLiteral(
    "SELECT TABLENO, POSNO, STOCKCODE, STOCKNAME, DANGA, QTY, AMOUNT, CHECKIN, KITPRN, COALESCE(CANGB, 'NULL'), "
    "SVCGB, DCGB, DCAMT, CHASU, SMAN, OTIME, ORDNO, VATGB, VAT, UNIT, DLCARDNO FROM HTABLE ORDER BY ISEQ");
const QString kHeader = QStringLiteral(
    "SELECT POSNO, TABLENO, GAKSU, CHECKIN, SMAN, SALEDT, AMOUNT, ORDNO, ORDERINC, ORDPOS, SPEC, DLNAME, MEMNAME "
    "FROM HTABLE_SUB ORDER BY TABLENO");

class PreorderStoreTest : public PreorderTest
{
public:
    // Most tests want a customer number; the empty-number test passes QString() instead.
    preorder::SaveResult save(const QString &memName = QStringLiteral("010"))
    {
        return preorder::TableSave(tdb.db(), cart, iSelTableNo, rec, memName);
    }
    // Holds the table number picked on screen, which is used when table numbers are in use. After
    // a save without them, the first test expects TableSave to have set it to 1.
    int iSelTableNo = 0;
};

TEST_F(PreorderStoreTest, StoresItemsPartsAndHeaderUnderTheCustomerNumber)
{
    addItem(1, 1, 3);
    // two chosen parts for a line of 2: step 1 and step 2, each for the whole line
    addSet(2, {{1001, 2}, {2001, 2}});
    addItem(1, 2);
    rec.ORDNO = 31;
    rec.PAY_AMT = 38000;

    // Amounts worked through: 3 x 4500 = 13500 for the item, 2 x 10000 = 20000 for the set line,
    // and parts at 2 x 500 = 1000 and 2 x 1000 = 2000. Set lines are stored with SVCGB 8, their
    // parts with 9.
    const preorder::SaveResult r = save();
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(r.tableNo, 2);
    EXPECT_EQ(rows(kRows).toStdString(),
              "2|1|A001|김치찌개|4500|3|13500|123456|1|NULL|0|0|0|1|self|20240315123456|31|과세|0|3|\n"
              "2|1|S001|세트A|10000|2|20000|123456|2|NULL|8|0|0|1|self|20240315123456|31|과세|0|2|\n"
              "2|1|O101|매운맛|500|2|1000|123456|1|NULL|9|0|0|1|self|20240315123456|31|과세|0|2|\n"
              "2|1|O201|계란|1000|2|2000|123456|미전|NULL|9|0|0|1|self|20240315123456|31|과세|0|2|\n"
              "2|1|A002|라면|1000|1|1000|123456|미전|NULL|0|0|0|1|self|20240315123456|31|면세|0|1|");
    // The header's AMOUNT is rec.PAY_AMT (38000), not the rows' sum (13500 + 20000 + 1000 + 2000 +
    // 1000 = 37500).
    EXPECT_EQ(rows(kHeader).toStdString(), "1|2|1|123456|self|20240315|38000|31|1|1|0|20240315123456|010");
    // set line and its two parts take consecutive keys
    const QStringList keys = tdb.rows(QStringLiteral("SELECT ISEQ FROM HTABLE ORDER BY ISEQ"));
    ASSERT_EQ(keys.size(), 5);
    // The parts must follow their set line directly, with no gap in ISEQ.
    EXPECT_EQ(keys[2].toInt(), keys[1].toInt() + 1);
    EXPECT_EQ(keys[3].toInt(), keys[2].toInt() + 1);
    EXPECT_EQ(rec.ORDER_TIME, QStringLiteral("20240315123456"));
    EXPECT_EQ(iSelTableNo, 1); // no table numbers in use
    // Every cart line is stamped with the order number (31) in State5.
    for (const CartLine &l : cart.lines())
        EXPECT_EQ(l.State5, 31);
    EXPECT_TRUE(folder.todaysLog().contains(QStringLiteral("TableSave_sub : 38000")));
}

// No customer number typed: the header keeps an empty text, not a missing value.
TEST_F(PreorderStoreTest, AnEmptyCustomerNumberIsStoredAsEmptyText)
{
    addItem(1, 1);
    rec.PAY_AMT = 4500;
    ASSERT_TRUE(save(QString()).ok());
    EXPECT_EQ(tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM HTABLE_SUB WHERE MEMNAME = ''")).toInt(), 1);
}

TEST_F(PreorderStoreTest, TableNumberIsOneAboveTheHighestOfThisPosAndAtLeastTwo)
{
    struct Case
    {
        const char *name;
        std::vector<std::pair<int, int>> present;
        int expected;
    };
    // clang-format off
    const Case cases[] = {
        {"nothing open", {}, 2},
        {"only the ordering screen's order", {{1, 1}}, 2},
        {"pre-orders 2 and 3", {{1, 2}, {1, 3}}, 4},
        {"another POS's pre-order 7", {{2, 7}, {1, 2}}, 3},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(tdb.exec(QStringLiteral("DELETE FROM HTABLE")));
        // Keys start at 901 and rise, so each inserted row gets its own ISEQ.
        int key = 900;
        for (auto [pos, table] : c.present)
            ASSERT_TRUE(tdb.exec(QStringLiteral("INSERT INTO HTABLE (ISEQ, POSNO, TABLENO) VALUES (?, ?, ?)"),
                                 {++key, pos, table}));
        // Only POS 1's rows count. Tables 2 and 3 give 4, table 1 alone still gives the floor of
        // 2, and POS 2's table 7 is ignored, so POS 1's table 2 gives 3.
        EXPECT_EQ(preorder::nextTableNo(tdb.db(), 1), c.expected);
    }
}

TEST_F(PreorderStoreTest, AfterThePreOrderOnTopIsGoneItsNumberIsReused)
{
    for (int n = 0; n < 2; ++n) {
        addItem(1, 1);
        // An order number of zero makes each save draw a fresh one.
        rec.ORDNO = 0;
        ASSERT_TRUE(save().ok());
        cart.clear();
    }
    EXPECT_EQ(rows(QStringLiteral("SELECT DISTINCT TABLENO FROM HTABLE ORDER BY 1")).toStdString(), "2\n3");
    // Removing table 3 leaves 2 as the highest, so the next save takes 3 again.
    ASSERT_TRUE(tdb.exec(QStringLiteral("DELETE FROM HTABLE WHERE TABLENO = 3")));
    addItem(1, 1);
    EXPECT_EQ(save().tableNo, 3);
}

TEST_F(PreorderStoreTest, RowValuesFollowTheSettings)
{
    struct Case
    {
        const char *name;
        std::function<void(PreorderStoreTest &)> setup;
        const char *sql;
        const char *expected;
    };
    // clang-format off
    const Case cases[] = {
        {"take-out option 2: every item row's VAT is its quantity",
         [](PreorderStoreTest &t) {
             // With take-out option 2, VAT holds each item row's quantity: 3 for A001 and 2 for
             // A004.
             kioskSettings().TAKEOUT_OPTION = 2;
             t.addItem(1, 1, 3);
             t.addItem(1, 4, 2);
         },
         "SELECT STOCKCODE, VAT FROM HTABLE ORDER BY ISEQ", "A001|3\nA004|2"},
        {"kitchen printer 0 is stored as 미전",
         [](PreorderStoreTest &t) { t.addItem(1, 2); }, "SELECT KITPRN FROM HTABLE", "미전"},
        {"toppings set, line of 2: part rows count per unit of the line",
         [](PreorderStoreTest &t) {
             kioskSettings().useSetMenuType = 1;
             // With set type 1, part rows take the line's count of 2 as QTY and UNIT, with AMOUNT
             // = DANGA x QTY: 500 x 2 = 1000, and 0 for O102.
             t.addSet(2, {{1001, 2}, {1002, 2}});
         },
         "SELECT STOCKCODE, DANGA, QTY, UNIT, AMOUNT FROM HTABLE ORDER BY ISEQ",
         "S001|10000|2|2|20000\nO101|500|2|2|1000\nO102|0|2|2|0"},
        {"a step without a choice ends the parts",
         [](PreorderStoreTest &t) { t.addSet(1, {{1001, 1}, {0, 0}, {3001, 1}}); },
         "SELECT STOCKCODE, SVCGB FROM HTABLE ORDER BY ISEQ", "S001|8\nO101|9"},
        {"take-out count of a part: the line's count x one set's quantity",
         [](PreorderStoreTest &t) {
             kioskSettings().useSetMenuType = 1;
             // Per set, 3001 is 6 / 3 = 2, so its take-out count is 2 x 2 = 4. Part 1001 is 3 / 3
             // = 1 per set, giving 2.
             const int line = t.addSet(3, {{1001, 3}, {3001, 6}});
             t.cart.setTakeout(line, 2);
         },
         "SELECT STOCKCODE, QTY, VAT FROM HTABLE ORDER BY ISEQ", "S001|3|2\nO101|3|2\nO301|6|4"},
        {"table numbers in use: the chosen one in CHASU and ORDERINC",
         [](PreorderStoreTest &t) {
             kioskSettings().useTableNoSel = true;
             t.iSelTableNo = 17;
             t.addItem(1, 1);
         },
         "SELECT H.CHASU, S.ORDERINC FROM HTABLE H JOIN HTABLE_SUB S ON S.TABLENO = H.TABLENO", "17|17"},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture, so the tables, settings, cart and table choice are reset
        // each time. The fixed order number 5 keeps any draw out of the case.
        ASSERT_TRUE(tdb.exec(QStringLiteral("DELETE FROM HTABLE")));
        ASSERT_TRUE(tdb.exec(QStringLiteral("DELETE FROM HTABLE_SUB")));
        resetSettings();
        settings().CurPosNO = QStringLiteral("1");
        cart.clear();
        iSelTableNo = 0;
        rec.ORDNO = 5;
        c.setup(*this);
        ASSERT_TRUE(save().ok());
        EXPECT_EQ(rows(QString::fromUtf8(c.sql)).toStdString(), c.expected);
    }
}

// With FoodCourt and KitPrtOpt 1, each of the three rows gets its own ORDNO and the header gets
// rec.ORDNO. All four must differ, and the first cart line takes its row's number.
TEST_F(PreorderStoreTest, FoodCourtTicketsGiveEveryRowItsOwnNumberAndTheHeaderThePreOrders)
{
    settings().FoodCourt = true;
    settings().KitPrtOpt = 1;
    addItem(1, 1);
    addSet(1, {{1001, 1}});
    rec.ORDNO = 0;
    ASSERT_TRUE(save().ok());
    const QStringList numbers = tdb.rows(QStringLiteral("SELECT ORDNO FROM HTABLE ORDER BY ISEQ"));
    ASSERT_EQ(numbers.size(), 3);
    const int order = rec.ORDNO;
    EXPECT_EQ(tdb.scalar(QStringLiteral("SELECT ORDNO FROM HTABLE_SUB")).toInt(), order);
    QSet<QString> distinct(numbers.begin(), numbers.end());
    distinct << QString::number(order);
    EXPECT_EQ(distinct.size(), 4) << numbers.join(',').toStdString();
    EXPECT_EQ(cart.lines()[0].State5, numbers[0].toInt());
}

TEST_F(PreorderStoreTest, AFailedSaveStoresNothingAndKeepsItsNumber)
{
    struct Case
    {
        const char *name;
        const char *setup;
        const char *repair;
        QString memName;
        const char *log;
    };
    // clang-format off
    const Case cases[] = {
        {"no row key", "DROP SEQUENCE GEN_HTABLE_ISEQ", "CREATE SEQUENCE GEN_HTABLE_ISEQ", QStringLiteral("010"), " 순번을 읽어오지 못하였습니다."},
        {"customer number too long for its column", "", "", QString(41, QLatin1Char('1')), "주문자료등록중 오류.. Ordno:"},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A separate database per case keeps the dropped sequence away from the shared tdb.
        TestDatabase fresh;
        ASSERT_TRUE(fresh.ok());
        if (*c.setup)
            ASSERT_TRUE(fresh.exec(QString::fromUtf8(c.setup)));
        cart.clear();
        rec.clear();
        addItem(1, 1);
        addSet(1, {{1001, 1}});
        const preorder::SaveResult r = preorder::TableSave(fresh.db(), cart, iSelTableNo, rec, c.memName);
        EXPECT_FALSE(r.ok());
        const int kept = rec.ORDNO;
        // The drawn order number stays in rec.ORDNO even though the save failed.
        EXPECT_GT(kept, 0);
        EXPECT_EQ(fresh.scalar(QStringLiteral("SELECT COUNT(*) FROM HTABLE")).toInt(), 0);
        EXPECT_EQ(fresh.scalar(QStringLiteral("SELECT COUNT(*) FROM HTABLE_SUB")).toInt(), 0);
        EXPECT_TRUE(folder.todaysLog().contains(QString::fromUtf8(c.log)));
        // A failed save must leave nothingOpen true on its connection, so no transaction is left
        // behind.
        EXPECT_TRUE(nothingOpen(fresh.db()));
        // the next order draws a number of its own
        if (*c.repair)
            ASSERT_TRUE(fresh.exec(QString::fromUtf8(c.repair)));
        rec.ORDNO = 0;
        const preorder::SaveResult next =
            preorder::TableSave(fresh.db(), cart, iSelTableNo, rec, QStringLiteral("010"));
        ASSERT_TRUE(next.ok()) << next.error.toStdString();
        // After the repair, a fresh draw gives a different number, so the failed save's number is
        // not handed out again.
        EXPECT_NE(rec.ORDNO, kept);
    }
}

TEST_F(PreorderStoreTest, AnOrderNumberThatCannotBeDrawnFailsTheSave)
{
    addItem(1, 1);
    businessDay().SALEORIGIN.clear(); // the order number is refused (-1) without a business date
    rec.ORDNO = 0;
    EXPECT_FALSE(save().ok());
    // When no number can be drawn, rec.ORDNO stays 0 and neither table gets a row.
    EXPECT_EQ(rec.ORDNO, 0);
    EXPECT_EQ(tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM HTABLE")).toInt(), 0);
    EXPECT_EQ(tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM HTABLE_SUB")).toInt(), 0);
    EXPECT_TRUE(nothingOpen(tdb.db()));
}

} // namespace
