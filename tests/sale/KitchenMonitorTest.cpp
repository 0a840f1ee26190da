/*
 * These tests cover the kitchen-monitor rows written for a sale and the order notice sent after
 * one is saved. The cart's model is first turned into lines. AdvOrderList then writes HREADYTABLE
 * rows and OrderList writes HKITCHEN rows, both inside the caller's open transaction, and each
 * returns an Outcome with its row count, failed lines and a message. The fixture's rec supplies
 * the order number, sequence and take-out flag. The OrderNoticeTest fixture joins an
 * OrderNoticeLink to a local FramePeer, so the frames sent after TableSave and saleSave can be
 * read back.
 */
#include "SaleCoreFixture.h"
#include "support/WaitUntil.h"

#include "FramePeer.h"
#include "sale/KitchenMonitor.h"
#include "core/devices/OrderNoticeLink.h"

namespace {

class KitchenMonitorTest : public SaleCoreTest
{
protected:
    void SetUp() override
    {
        SaleCoreTest::SetUp();
        rec.ORDNO = 23;
        rec.PSEQ = 5;
        rec.TAKEOUT = QStringLiteral("매장");
    }
    // Both routines over the cart, each in a transaction of its own.
    void writeBoth(kitchenmonitor::Outcome *ready = nullptr, kitchenmonitor::Outcome *kitchen = nullptr)
    {
        QSqlDatabase db = tdb.db();
        const auto lines = kitchenmonitor::monitorLines(cart->model);
        ASSERT_TRUE(db.transaction());
        const auto a = kitchenmonitor::AdvOrderList(db, lines, rec);
        // The stamp fills HKITCHEN's time columns: EveryColumnByPosition finds both "130000" and
        // "20240315130000" in its row.
        const auto b = kitchenmonitor::OrderList(db, lines, rec, QStringLiteral("20240315130000"));
        // The commit must succeed even when a trigger refused some lines, because a refused line
        // fails alone and does not abort the transaction.
        ASSERT_TRUE(db.commit());
        if (ready)
            *ready = a;
        if (kitchen)
            *kitchen = b;
    }
};

TEST_F(KitchenMonitorTest, RowsOfEachKindOfCart)
{
    struct Case
    {
        const char *name;
        std::function<void()> fill;
        bool takeout, byPrinter;
        const char *ready;   // StockName|Qty|KitPRn6 by key
        const char *kitchen; // POSGR|STOCKCODE|STOCKNAME|QTY|BIGO by stock code
    };
    // clang-format off
    const Case cases[] = {
        {"empty cart", [] {}, false, false, "", ""},
        {"take-out", [this] { addItem(1, 1); }, true, false, "김치찌개|1|1", "1|A001|포)김치찌개|1|"},
        // per set one 매운맛 and two 치즈, three sets on the line
        {"set of three", [this] { addSet(3, 3, {{1001, 3}, {3001, 6}}); }, false, false,
         "세트A|3|0\n매운맛|3|0\n치즈|6|0", "1|S001|세트A|3|매운맛(3)치즈(6)"},
        {"first step none", [this] { addSet(3, 1, {{1001, 0}, {3001, 1}}); }, false, false,
         "세트A|1|0\n치즈|1|0", "1|S001|세트A|1|치즈(1)"},
        {"no kitchen printer", [this] { addItem(2, 1); }, false, false, "O'Brien 라면|1|0", ""},
        {"kitchen printer as group",
         [this] {
             // With useKITmonitor2 set for this case, the expected kitchen rows put A001 in group
             // 1 and S004 in group 3.
             catalogue().menuKIT[1][1] = QStringLiteral("X");
             addItem(1, 1);
             addSet(6, 1, {{1001, 1}});
         },
         false, true, "김치찌개|1|0\n321세트|1|0\n매운맛|1|0", "1|A001|김치찌개|1|\n3|S004|321세트|1|매운맛(1)"},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one database, so rows left by the previous case are removed first.
        ASSERT_TRUE(exec("DELETE FROM HREADYTABLE") && exec("DELETE FROM HKITCHEN"));
        cart->clearCart();
        fillMenu();
        rec.ORDNO = 23;
        // Take-out changes both tables: the take-out case expects KitPRn6 1 and the kitchen name
        // "포)김치찌개".
        rec.TAKEOUT = c.takeout ? QStringLiteral("포장") : QStringLiteral("매장");
        settings().useKITmonitor2 = c.byPrinter;
        c.fill();
        writeBoth();
        // rows() joins columns with '|' and rows with a newline, so an empty table compares equal
        // to "".
        EXPECT_EQ(rows("SELECT STOCKNAME, QTY, KITPRN6 FROM HREADYTABLE ORDER BY ISEQ").toStdString(), c.ready);
        EXPECT_EQ(rows("SELECT POSGR, STOCKCODE, STOCKNAME, QTY, BIGO FROM HKITCHEN ORDER BY STOCKCODE").toStdString(),
                  c.kitchen);
    }
}

TEST_F(KitchenMonitorTest, EveryColumnByPosition)
{
    settings().PosGrNo = QStringLiteral("2");
    rec.TAKEOUT = QStringLiteral("포장");
    addItem(1, 2);
    writeBoth();
    // Reading the ready row: sequence 5 and order 23 come from SetUp, and 2 is the quantity. The
    // kitchen row opens with PosGrNo "2".
    EXPECT_EQ(rows("SELECT * FROM HREADYTABLE").toStdString(),
              "1|1|20240315|5|23|123456|0|1|0|0|0|1|000000|김치찌개|2||");
    EXPECT_EQ(rows("SELECT * FROM HKITCHEN").toStdString(),
              "2|130000|1|23|0|A001|포)김치찌개|2|2|20240315130000|||||||0");
}

TEST_F(KitchenMonitorTest, AFailedLineLeavesNoHalfOfItselfAndOneMessage)
{
    // The trigger refuses only the options 치즈 and 떡. Each set line must then leave none of its own
    // rows, including the set row and any option written before the failure.
    ASSERT_TRUE(exec("CREATE TRIGGER T_NO_CHEESE FOR HREADYTABLE BEFORE INSERT AS BEGIN "
                     "IF (NEW.STOCKNAME IN ('치즈', '떡')) THEN EXCEPTION E_TEST_FAIL; END"));
    addItem(1, 1);
    addSet(3, 1, {{1001, 1}, {3001, 1}}); // fails at its second option
    addSet(4, 1, {{3002, 1}});            // fails at its first option
    addItem(2, 1);
    kitchenmonitor::Outcome ready;
    writeBoth(&ready);
    EXPECT_EQ(rows("SELECT STOCKNAME FROM HREADYTABLE ORDER BY ISEQ").toStdString(), "김치찌개\nO'Brien 라면");
    // Only the two set lines fail, and both are reported in a single message.
    EXPECT_EQ(ready.failedLines, 2);
    EXPECT_TRUE(ready.message.startsWith(QStringLiteral("[주방모니터]")));
    EXPECT_TRUE(ready.message.contains(QStringLiteral("refused by the test")));
}

// A kitchen line is one statement: the refused one leaves no row, the lines around it stay and
// the sale's transaction goes on to its commit.
TEST_F(KitchenMonitorTest, ARefusedKitchenLineIsLeftOutAndTheOthersStay)
{
    // Only S001 is refused, so A001 and S004 must still be written, and rows counts just those
    // two.
    ASSERT_TRUE(exec("CREATE TRIGGER T_NO_SET FOR HKITCHEN BEFORE INSERT AS BEGIN "
                     "IF (NEW.STOCKCODE = 'S001') THEN EXCEPTION E_TEST_FAIL; END"));
    addItem(1, 1);
    addSet(3, 1, {{1001, 1}});
    addSet(6, 2, {{1001, 2}});
    kitchenmonitor::Outcome kitchen;
    writeBoth(nullptr, &kitchen);
    EXPECT_EQ(rows("SELECT STOCKCODE, QTY FROM HKITCHEN ORDER BY STOCKCODE").toStdString(), "A001|1\nS004|2");
    EXPECT_EQ(kitchen.rows, 2);
    EXPECT_EQ(kitchen.failedLines, 1);
    EXPECT_TRUE(kitchen.message.contains(QStringLiteral("refused by the test")));
}

TEST(KitchenMonitorText, NamesAndOptionTextAreCutWithoutSplittingACharacter)
{
    using kitchenmonitor::cutToBytes;
    using kitchenmonitor::kitchenName;
    const QString a29 = QString(29, 'a');
    const QString emoji = QString::fromUtf8("\xF0\x9F\x8D\x9C"); // two UTF-16 units
    // kitchenName keeps at most 30 characters. With take-out, "포)" takes two of them, so only 28
    // characters of the name remain.
    EXPECT_EQ(kitchenName(QString(40, 'a'), false), QString(30, 'a'));
    EXPECT_EQ(kitchenName(QString(28, 'a'), true), QStringLiteral("포)") + QString(28, 'a'));
    EXPECT_EQ(kitchenName(QString(29, 'a'), true), QStringLiteral("포)") + QString(28, 'a'));
    // The emoji would start at position 30, so it is dropped whole rather than split between its
    // two UTF-16 units.
    EXPECT_EQ(kitchenName(a29 + emoji, false), a29);
    const QString ga = QStringLiteral("가");
    // Here 가 counts as two bytes. Twenty-five of them fill 50 bytes; after a one-byte 'a', a 25th
    // would need 51, so only 24 fit.
    EXPECT_EQ(cutToBytes(ga.repeated(30), 50), ga.repeated(25));                                             // 50 bytes
    EXPECT_EQ(cutToBytes(QStringLiteral("a") + ga.repeated(30), 50), QStringLiteral("a") + ga.repeated(24)); // 49
    EXPECT_EQ(cutToBytes(QStringLiteral("abc"), 50), QStringLiteral("abc"));
}

class OrderNoticeTest : public SaleCoreTest
{
protected:
    void SetUp() override
    {
        SaleCoreTest::SetUp();
        settings().useKITmonitor = true;
        ASSERT_TRUE(receiver.listen());
        config.port = receiver.port();
    }
    FramePeer receiver;
    OrderNoticeConfig config;
    // The lambda reads config each time it is called, so the port set in SetUp is the one used.
    OrderNoticeLink link{[this] { return config; }};
};

TEST_F(OrderNoticeTest, ASavedSaleNotifiesTheReceiverOnlyWhileTheLinkIsUp)
{
    TKioskCheckout withLink(CheckoutDevices{nullptr, &link}, cart, order);
    withLink.setDatabase(tdb.connectionName());
    // The link's timer handler is run once directly, and the test then polls until the link
    // reports it is connected.
    link.tCSTimer();
    ASSERT_TRUE(waitUntil([&] { return link.isConnected(); }));

    // an empty cart writes no rows and still sends the notice
    rec.ORDNO = 23;
    ASSERT_TRUE(withLink.TableSave());
    ASSERT_TRUE(withLink.saleSave());
    ASSERT_TRUE(waitUntil([&] { return receiver.frames().size() == 1; }));
    // The literal is split so that "\x02" is not read as a longer hex escape. The five digits give
    // the length of the rest: ";TableUp;1;23;0;;;;;;;" is 22 characters, and 23 is the order
    // number.
    EXPECT_EQ(receiver.received(), QByteArray("\x02"
                                              "00022;TableUp;1;23;0;;;;;;;"));
    EXPECT_EQ(tdb.scalar("SELECT COUNT(*) FROM HKITCHEN").toInt(), 0);
    EXPECT_TRUE(folder.todaysLog().contains(QStringLiteral("the sale has no lines")));

    // link down: the rows are written, nothing is sent, kept or reported
    link.cs2.abort();
    receiver.clear();
    const QString before = folder.todaysLog();
    cart->clearCart();
    addItem(1, 1);
    rec.ORDNO = 24;
    ASSERT_TRUE(withLink.TableSave());
    ASSERT_TRUE(withLink.saleSave());
    EXPECT_EQ(tdb.scalar("SELECT COUNT(*) FROM HKITCHEN").toInt(), 1);
    // The condition never becomes true, so this simply gives any send 50 ms to arrive.
    FramePeer::waitUntil([] { return false; }, 50);
    EXPECT_TRUE(receiver.received().isEmpty());
    // Only the log text written after `before` is searched.
    EXPECT_FALSE(folder.todaysLog().mid(before.size()).contains(QStringLiteral("TableUp")));
}

} // namespace
