#include "SaleCoreFixture.h"

#include "sale/OpenOrder.h"
#include "sale/SaleHeader.h"
#include "sale/SaleSave.h"
#include "core/store/TransactionParameters.h"
#include "core/store/CashJournal.h"
#include "core/store/Database.h"

#include <QSqlDatabase>
#include <QSqlError>

#include <future>
#include <thread>

namespace {

class SaleSaveTest : public SaleCoreTest
{
protected:
    void SetUp() override
    {
        SaleCoreTest::SetUp();
        for (auto [code, stock] : {std::pair{"A001", 100}, {"A002", 10}, {"S001", 50}, {"O101", 30}, {"O301", 20}})
            ASSERT_TRUE(tdb.exec("INSERT INTO HSTOCK (STOCKCODE, NOWMAEIP) VALUES (?, ?)", {code, stock}));
    }

    // Two plain lines and a set line with two options, paid by card, stored as the open
    // order at 12:34:56; the sale is saved at 13:00:00.
    void storeOrder()
    {
        addItem(1, 2, 1);
        addSet(3, 1, {{1001, 1}, {3001, 2}});
        addItem(2, 1);
        TORDER_REC_AMT &r = rec;
        r.ORDNO = 23;
        r.TAKEOUT = QStringLiteral("매장");
        ASSERT_TRUE(checkout.TableSave());
        r.PAY_AMT = 34500;
        r.ACCEPT_AMT = 34500;
        r.CARD_AMT = r.RECV_AMT = 34500;
        r.SEND_AMT = 0;
        r.VAT = 3136;
        r.CARDSEQ = 7;
        r.CARD_APPR_NO = QStringLiteral("12345678");
        Clock::setTestNow(QDateTime(QDate(2024, 3, 15), QTime(13, 0, 0)));
    }
    void useCoupon()
    {
        TORDER_REC_AMT &r = rec;
        r.COUPON_APPRNO = QStringLiteral("ABCDEFGHIJKLMN123456"); // 20 characters
        r.COUPON_APPRAMT = 1000;
        r.COUPON_APPRDT = QStringLiteral("20240315123456");
        r.ACCEPT_AMT = r.CARD_AMT = r.RECV_AMT = 33500;
    }
    QString stock() const
    {
        return rows("SELECT STOCKCODE, NOWMAEIP FROM HSTOCK ORDER BY STOCKCODE").replace('\n', ' ');
    }
    int count(const char *table) const
    {
        return tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))).toInt();
    }
};

TEST_F(SaleSaveTest, TheOpenOrderBecomesTheSaleWithCouponMonitorRowsAndStock)
{
    settings().useKITmonitor = true;
    kioskSettings().useJaegoClose = true;
    storeOrder();
    useCoupon();
    // a cancelled row sells nothing but still lowers the stock
    ASSERT_TRUE(exec("UPDATE HTABLE SET CANGB = '취소' WHERE STOCKCODE = 'A002'"));

    ASSERT_TRUE(checkout.saleSave());

    const TORDER_REC_AMT &r = rec;
    EXPECT_EQ(r.BILLNO, QStringLiteral("240315-01-0001"));
    EXPECT_EQ(r.PSEQ, 1);
    EXPECT_EQ(r.MJDT, QStringLiteral("20240315"));
    EXPECT_EQ(r.POSNO, QStringLiteral("1"));
    EXPECT_EQ(
        rows("SELECT POSNO, PNDT, PSEQ, MJDT, TOTALAMT, CASH, CREDIT, ADVAMT, GIFTAMT, POINTAMT, DIVAMT, SALEAMT, "
             "ACCEPTAMT, RECVAMT, SENDAMT, VATGB, VAT, SVCAMT, PANMEGB, GJGB, GAKCH, GAKSU, CHECKIN, CHECKOUT, "
             "CARDNO, REGNO, REGSEQ, POINTCARD, PREGNO, PREGSEQ, ADVCARD, AREGNO, AREGSEQ, GIFTCARD, GREGNO, "
             "GREGSEQ, INPUTID, INPUTDT, SALEAMT2, GAKSUSEQ, TABLENO, TABLENM, ORDPOS, ORDNO, SMAN, DTIME, ITIME, "
             "OTIME, DSEQ, SENDGB, ASEQ FROM HSALETOTAL")
            .toStdString(),
        "1|20240315|1|20240315|34500|0|33500|0|0|0|0|1000|33500|33500|0|0|3136|0|판매||0|4|130000|130000|"
        "|12345678|7||0|0|||0|0|0|0||20240315130000|0|0|23|ABCDEFGHIJKLMN123456|1|0||0|20240315130000|"
        "20240315130000|1||0");
    EXPECT_EQ(rows("SELECT * FROM HSALE ORDER BY STOCKCODE").toStdString(),
              "0|1|20240315|1|20240315|20240315130000|A001|2|8000|16000|0|0|0|과세|판매||1|0|self|1001|130000|23|2|"
              "|self|1|김치찌개|20240315130000|2|0\n"
              "0|1|20240315|1|20240315|20240315130000|O101|1|500|500|9|0|0|과세|판매||0|0|self|1001|130000|23|1|"
              "|self|1|매운맛|20240315130000|1|0\n"
              "0|1|20240315|1|20240315|20240315130000|O301|2|1500|3000|9|0|0|과세|판매||0|0|self|1001|130000|23|2|"
              "|self|2|치즈|20240315130000|2|0\n"
              "0|1|20240315|1|20240315|20240315130000|S001|1|10000|10000|8|0|0|과세|판매||0|0|self|1001|130000|23|1|"
              "|self|2|세트A|20240315130000|1|0");
    EXPECT_EQ(rows("SELECT CPOSNO, ISEQ, PSEQ, DCODE, DNAME, RATE, AMOUNT, POSNO, TABLENO, SALEDT, CHECKIN, CHECKOUT, "
                   "SENDGB FROM HDC")
                  .toStdString(),
              "1|1|1|2|쿠폰할인|1000|1000|10|1|20240315|ABCDEFGHIJKLMN|123456|1234");
    EXPECT_EQ(count("HKITCHEN"), 2); // the line without a kitchen printer has none
    EXPECT_EQ(stock().toStdString(), "A001|98 A002|9 O101|29 O301|18 S001|49");
    EXPECT_EQ(count("HTABLE") + count("HTABLE_SUB"), 0);
}

// The header is read back by its one reader under the columns' names; the columns whose names
// differ from their use hold the order number (TABLENO), the coupon approval (TABLENM), the cash
// receipt's key (ORDNO) and its approval number (SENDGB).
TEST_F(SaleSaveTest, TheHeaderIsReadBackByNameWithTheColumnsThatHoldOtherThings)
{
    storeOrder();
    useCoupon();
    rec.CASHSEQ = 5;
    rec.CASH_APPR_NO = QStringLiteral("C0001");
    ASSERT_TRUE(checkout.saleSave());
    salesave::SaleHeader h;
    QString error;
    ASSERT_TRUE(salesave::readSaleHeader(checkout.database(), 1, QStringLiteral("20240315"), 1, &h, &error))
        << error.toStdString();
    EXPECT_EQ(h.TABLENO, 23);
    EXPECT_EQ(h.TABLENM, QStringLiteral("ABCDEFGHIJKLMN123456"));
    EXPECT_EQ(h.ORDNO, 5);
    EXPECT_EQ(h.SENDGB, QStringLiteral("C0001"));
    EXPECT_EQ(h.TOTALAMT, 34500);
    EXPECT_EQ(h.CREDIT, 33500);
    EXPECT_EQ(h.SALEAMT, 1000);
    EXPECT_EQ(h.REGNO, QStringLiteral("12345678"));
    EXPECT_EQ(h.REGSEQ, 7);
    EXPECT_EQ(h.PANMEGB, QStringLiteral("판매"));
    EXPECT_EQ(h.INPUTDT, QStringLiteral("20240315130000"));
    EXPECT_FALSE(salesave::readSaleHeader(checkout.database(), 1, QStringLiteral("20240315"), 2, &h, &error));
    EXPECT_EQ(error, QStringLiteral("sale 20240315/2 not found"));
}

TEST_F(SaleSaveTest, WithoutMonitorLinesKeepTheOrderTimeAndWithoutCouponThereIsNoDiscountRow)
{
    storeOrder();
    ASSERT_TRUE(checkout.saleSave());
    EXPECT_EQ(rows("SELECT DISTINCT PNTM FROM HSALE").toStdString(), "20240315123456");
    EXPECT_EQ(count("HDC"), 0);
    EXPECT_EQ(tdb.scalar("SELECT DSEQ FROM HSALETOTAL").toInt(), 0);
    EXPECT_EQ(count("HKITCHEN") + count("HREADYTABLE"), 0);
    EXPECT_EQ(stock().toStdString(), "A001|100 A002|10 O101|30 O301|20 S001|50");
    // the next sale of the day and POS takes the next bill number
    cart->clearCart();
    storeOrder();
    ASSERT_TRUE(checkout.saleSave());
    EXPECT_EQ(rec.BILLNO, QStringLiteral("240315-01-0002"));
}

TEST_F(SaleSaveTest, EachFailingStepEndsOrSparesTheSaleAsItMust)
{
    struct Case
    {
        const char *name;
        const char *setup; // SQL run before the sale ("" none)
        bool saved;
        const char *message; // start of the message shown, "" none
        const char *logged;  // in the log
        int sales, lines, coupons, kitchen, openOrder;
        int a001; // day stock of A001 after
    };
    const QString trigger = QStringLiteral("CREATE TRIGGER T_FAIL FOR %1 AS BEGIN EXCEPTION E_TEST_FAIL; END");
    // clang-format off
    const Case cases[] = {
        {"sale header", "HSALETOTAL BEFORE INSERT", false, "[판매저장]:1", "[판매저장]:1", 0, 0, 0, 0, 2, 100},
        {"sale lines", "HSALE BEFORE INSERT", false, "[판매저장]:2", "[판매저장]:2", 0, 0, 0, 0, 2, 100},
        {"coupon row", "HDC BEFORE INSERT", true, "", "[판매저장]:2", 1, 5, 0, 2, 0, 98},
        {"coupon key", "", true, "", "[판매저장]:2no hDC key", 1, 5, 0, 2, 0, 98},
        {"monitor rows", "HKITCHEN BEFORE INSERT", true, "[주방모니터]", "[주방모니터]", 1, 5, 1, 0, 0, 98},
        {"stock", "HSTOCK BEFORE UPDATE", true, "", "[판매저장]:4", 1, 5, 1, 2, 0, 100},
        // the sale stands; its open order stays whole (both deletes undone together)
        {"open order delete", "HTABLE_SUB BEFORE DELETE", true, "[주문삭제]:5", "[주문삭제]:5", 1, 5, 1, 2, 2, 98},
        {"bill number", "", false, "[판매저장]:0", "[판매저장]:0", 0, 0, 0, 0, 2, 100},
        {"commit", "", false, "[판매저장]", "refused by the test", 0, 0, 0, 0, 2, 100},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestDatabase fresh;
        ASSERT_TRUE(fresh.ok());
        ASSERT_TRUE(fresh.exec("CREATE EXCEPTION E_TEST_FAIL 'refused by the test'"));
        ASSERT_TRUE(fresh.exec("INSERT INTO HSTOCK (STOCKCODE, NOWMAEIP) VALUES ('A001', 100)"));
        checkout.setDatabase(fresh.connectionName());
        settings().useKITmonitor = true;
        kioskSettings().useJaegoClose = true;
        Clock::setTestNow(QDateTime(QDate(2024, 3, 15), QTime(12, 34, 56)));
        cart->clearCart();
        storeOrder();
        useCoupon();
        const QString name = QString::fromLatin1(c.name);
        if (*c.setup)
            ASSERT_TRUE(fresh.exec(trigger.arg(QString::fromLatin1(c.setup)))) << fresh.error().toStdString();
        if (name == "coupon key")
            ASSERT_TRUE(fresh.exec("DROP SEQUENCE GEN_HDC_ISEQ"));
        if (name == "commit") // the database refuses the sale's commit
            ASSERT_TRUE(fresh.exec("CREATE TRIGGER T_FAIL_COMMIT ON TRANSACTION COMMIT AS BEGIN IF (EXISTS(SELECT 1 "
                                   "FROM HSALETOTAL)) THEN EXCEPTION E_TEST_FAIL; END"))
                << fresh.error().toStdString();
        if (name == "bill number")
            settings().CurPosNO = QStringLiteral("1a"); // the bill sequence cannot be read
        const QString logBefore = folder.todaysLog();

        EXPECT_EQ(checkout.saleSave(), c.saved);

        settings().CurPosNO = QStringLiteral("1");
        const QString log = folder.todaysLog().mid(logBefore.size());
        EXPECT_TRUE(log.contains(QString::fromUtf8(c.logged))) << log.toStdString();
        // No box waits for a touch, whether the sale was saved or not (a message dialog logs its
        // text, then its answer): what failed is in the log, with the engine's text; a paid
        // customer whose sale was not saved reads the cover's words while it is tried again.
        EXPECT_FALSE(log.contains(QStringLiteral("DunmoMsg"))) << log.toStdString();
        if (*c.message)
            EXPECT_TRUE(log.contains((c.saved ? QStringLiteral("sale saved: ") : QStringLiteral("sale not saved: "))
                                     + QString::fromUtf8(c.message)))
                << log.toStdString();
        auto n = [&](const char *table) {
            return fresh.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))).toInt();
        };
        EXPECT_EQ(n("HSALETOTAL"), c.sales);
        EXPECT_EQ(n("HSALE"), c.lines);
        EXPECT_EQ(n("HDC"), c.coupons);
        EXPECT_EQ(n("HKITCHEN"), c.kitchen);
        EXPECT_EQ(n("HTABLE_SUB") + (n("HTABLE") > 0 ? 1 : 0), c.openOrder);
        EXPECT_EQ(fresh.scalar("SELECT NOWMAEIP FROM HSTOCK WHERE STOCKCODE = 'A001'").toInt(), c.a001);
        if (c.sales == 1)
            EXPECT_EQ(fresh.scalar("SELECT DSEQ FROM HSALETOTAL").toInt(), c.coupons);
        if (name == "commit") {
            // the refused sale left nothing open: once the database takes commits again the same
            // connection lowers the same stock row and saves the sale
            ASSERT_TRUE(fresh.exec("DROP TRIGGER T_FAIL_COMMIT"));
            EXPECT_TRUE(checkout.saleSave());
            EXPECT_EQ(n("HSALETOTAL"), 1);
            EXPECT_EQ(fresh.scalar("SELECT NOWMAEIP FROM HSTOCK WHERE STOCKCODE = 'A001'").toInt(), 98);
        }
        if (name == "open order delete") {
            // the sale is saved: its open order is never offered again
            cart->clearCart();
            EXPECT_FALSE(checkout.FirstAction());
            EXPECT_TRUE(cart->model.lines().empty());
        }
        checkout.setDatabase(tdb.connectionName());
    }
}

// Another kiosk lowers the same stock rows while this sale is open. A change it commits is
// lowered further. A row it still holds when this sale lowers its stock is waited for no longer
// than the lock time-out: the sale then stands and leaves its quantities due, and sales take
// what is due into the day stock once the row is free, each due row once.
TEST_F(SaleSaveTest, StockChangedOrHeldByAnotherKioskDuringTheSaleIsLoweredByBoth)
{
    struct Case
    {
        const char *name;
        bool holds;             // the other kiosk has not committed when this sale lowers its stock
        const char *afterSale;  // day stock once the other kiosk committed
        const char *due;        // left due then
        const char *afterNext;  // after a second sale of the same cart, the other kiosk gone
        int conflicts, leftDue; // log lines
    };
    // The cart lowers A001 by 2, A002 by 1, O101 by 1, O301 by 2 and S001 by 1; the other kiosk
    // lowers A001 by 3.
    // clang-format off
    const Case cases[] = {
        {"committed meanwhile", false, "A001|95 A002|9 O101|29 O301|18 S001|49", "",
         "A001|93 A002|8 O101|28 O301|16 S001|48", 0, 0},
        // Once the wait for A001 ran out, no other row is waited for: all go due. The due rows
        // whose stock row is free are taken right after the commit; A001 stays due until the
        // next sale.
        {"held past the lock time-out", true, "A001|97 A002|9 O101|29 O301|18 S001|49", "A001|2|1|20240315",
         "A001|93 A002|8 O101|28 O301|16 S001|48", 1, 5},
    };
    // clang-format on
    kioskSettings().useJaegoClose = true;
    StoreDatabase::setLockTimeoutSeconds(2);
    QSqlDatabase other = tdb.openConnection(QStringLiteral("other_kiosk"));
    ASSERT_TRUE(other.isOpen());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(exec("DELETE FROM HSALE") && exec("DELETE FROM HSALETOTAL"));
        ASSERT_TRUE(exec("UPDATE HSTOCK SET NOWMAEIP = DECODE(STOCKCODE, 'A001', 100, 'A002', 10, 'S001', 50, "
                         "'O101', 30, 20)"));
        cart->clearCart();
        storeOrder();
        salesave::Options withSteps = checkout.saleOptions();
        withSteps.onStep = [&](const char *step) {
            if (QByteArray(step) != "lines")
                return;
            // the other kiosk sells three A001 while this sale is open
            ASSERT_TRUE(other.transaction());
            QSqlQuery q(other);
            ASSERT_TRUE(q.exec("UPDATE HSTOCK SET NOWMAEIP = NOWMAEIP - 3 WHERE STOCKCODE = 'A001'"));
            if (!c.holds)
                ASSERT_TRUE(other.commit());
        };
        checkout.setSaleOptions(withSteps);
        const QString before = folder.todaysLog();
        ASSERT_TRUE(checkout.saleSave());
        {
            salesave::Options o = checkout.saleOptions();
            o.onStep = nullptr;
            checkout.setSaleOptions(o);
        }
        if (c.holds)
            ASSERT_TRUE(other.commit());
        EXPECT_EQ(stock().toStdString(), c.afterSale);
        EXPECT_EQ(rows("SELECT STOCKCODE, QTY, POSNO, MJDT FROM HSTOCK_DUE").toStdString(), c.due);
        EXPECT_EQ(count("HSALETOTAL"), 1);
        EXPECT_EQ(count("HSALE"), 5);
        EXPECT_EQ(count("HTABLE") + count("HTABLE_SUB"), 0);
        const QString log = folder.todaysLog().mid(before.size());
        EXPECT_EQ(log.count(QStringLiteral("재고품절시Lock:")), c.conflicts) << log.toStdString();
        EXPECT_EQ(log.count(QStringLiteral("left due")), c.leftDue) << log.toStdString();

        cart->clearCart();
        storeOrder();
        ASSERT_TRUE(checkout.saleSave());
        EXPECT_EQ(stock().toStdString(), c.afterNext);
        EXPECT_EQ(count("HSTOCK_DUE"), 0);
    }
    StoreDatabase::setLockTimeoutSeconds(StoreDatabase::kDefaultLockTimeoutSeconds);
}

// A row whose update fails for another reason than a held row is skipped (logged); the other rows
// of the sale are lowered once each.
TEST_F(SaleSaveTest, AStockRowThatFailsIsSkippedAndEveryOtherRowIsLoweredOnce)
{
    kioskSettings().useJaegoClose = true;
    ASSERT_TRUE(exec("CREATE TRIGGER T_FAIL_O101 FOR HSTOCK BEFORE UPDATE AS BEGIN IF (OLD.STOCKCODE = 'O101') THEN "
                     "EXCEPTION E_TEST_FAIL; END"));
    storeOrder();
    const QString before = folder.todaysLog();
    ASSERT_TRUE(checkout.saleSave());
    EXPECT_EQ(stock().toStdString(), "A001|98 A002|9 O101|30 O301|18 S001|49");
    EXPECT_EQ(count("HSALETOTAL"), 1);
    EXPECT_EQ(count("HSTOCK_DUE"), 0);
    const QString log = folder.todaysLog().mid(before.size());
    EXPECT_TRUE(log.contains(QStringLiteral("[판매저장]:4")) && log.contains(QStringLiteral("(O101 skipped)")))
        << log.toStdString();
}

// Another kiosk holds a stock row when this sale lowers it and commits while the sale waits:
// the row is lowered after the other kiosk's change, nothing is left due.
TEST_F(SaleSaveTest, AStockRowHeldUntilItsHolderCommitsIsLoweredAfterIt)
{
    kioskSettings().useJaegoClose = true;
    StoreDatabase::setLockTimeoutSeconds(5);
    storeOrder();
    std::promise<bool> holding;
    std::thread other;
    salesave::Options options = checkout.saleOptions();
    options.onStep = [&](const char *step) {
        if (QByteArray(step) != "stock")
            return;
        other = std::thread([&] {
            bool committed = false;
            {
                // a connection of its own thread (the test database's password)
                QSqlDatabase db =
                    StoreDatabase::addConnection(QStringLiteral("holder"), tdb.path(), QStringLiteral("masterkey"));
                const bool open = db.open() && db.transaction();
                QSqlQuery q(db);
                const bool held = open && q.exec("UPDATE HSTOCK SET NOWMAEIP = NOWMAEIP - 3 WHERE STOCKCODE = 'A001'");
                if (!held)
                    ADD_FAILURE() << db.lastError().text().toStdString() << q.lastError().text().toStdString();
                holding.set_value(held);
                std::this_thread::sleep_for(std::chrono::milliseconds(600)); // the sale waits meanwhile
                committed = held && db.commit();
                EXPECT_TRUE(committed) << db.lastError().text().toStdString();
                db.close();
            }
            QSqlDatabase::removeDatabase(QStringLiteral("holder"));
        });
        ASSERT_TRUE(holding.get_future().get());
    };
    checkout.setSaleOptions(options);
    const QString before = folder.todaysLog();
    const bool saved = checkout.saleSave();
    if (other.joinable())
        other.join();
    options.onStep = nullptr;
    checkout.setSaleOptions(options);
    StoreDatabase::setLockTimeoutSeconds(StoreDatabase::kDefaultLockTimeoutSeconds);
    ASSERT_TRUE(saved);
    EXPECT_EQ(stock().toStdString(), "A001|95 A002|9 O101|29 O301|18 S001|49");
    EXPECT_EQ(count("HSTOCK_DUE"), 0);
    const QString log = folder.todaysLog().mid(before.size());
    EXPECT_EQ(log.count(QStringLiteral("재고품절시Lock:")), 1) << log.toStdString();
    EXPECT_EQ(log.count(QStringLiteral("left due")), 0) << log.toStdString();
}

TEST_F(SaleSaveTest, AdvanceModeDrawsANewOrderNumberOrSavesNothing)
{
    settings().useAdvance = true;
    settings().useOrderListOpt = true;
    storeOrder();
    ASSERT_TRUE(checkout.saleSave());
    const int drawn = rec.ORDNO;
    EXPECT_GT(drawn, 0);
    EXPECT_NE(drawn, 23);
    EXPECT_EQ(tdb.scalar("SELECT TABLENO FROM HSALETOTAL").toInt(), drawn);
    EXPECT_EQ(rows("SELECT DISTINCT TABLENO FROM HREADYTABLE").toInt(), drawn);

    // No order number to be had: five attempts, then nothing is saved and nothing shown.
    cart->clearCart();
    storeOrder();
    businessDay().SALEORIGIN = QStringLiteral("2024-03-15");
    const QString before = folder.todaysLog();
    EXPECT_FALSE(checkout.saleSave());
    const QString log = folder.todaysLog().mid(before.size());
    EXPECT_TRUE(log.contains("GetOrdNo-Error-5"));
    EXPECT_FALSE(log.contains("GetOrdNo-Error-6"));
    EXPECT_FALSE(log.contains("[판매저장]"));
    EXPECT_EQ(count("HSALETOTAL"), 1);
    EXPECT_EQ(count("HTABLE_SUB"), 1);
}

// Another kiosk holds the day's order-number row and does not finish: the sale stops drawing
// after the one attempt that waited the whole lock time-out, and saves nothing.
TEST_F(SaleSaveTest, AdvanceModeGivesUpOnAnOrderNumberRowHeldPastTheLockTimeOut)
{
    settings().useAdvance = true;
    StoreDatabase::setLockTimeoutSeconds(2);
    ASSERT_TRUE(tdb.exec(QStringLiteral("INSERT INTO HORDNO (SALEDT, ISEQ) VALUES ('20240315', 40)")));
    QSqlDatabase other = tdb.openConnection(QStringLiteral("other_kiosk"));
    ASSERT_TRUE(other.isOpen());
    ASSERT_TRUE(other.transaction());
    QSqlQuery hold(other);
    ASSERT_TRUE(hold.exec(QStringLiteral("UPDATE HORDNO SET ISEQ = ISEQ + 1 WHERE SALEDT = '20240315'")));
    storeOrder();
    const QString before = folder.todaysLog();
    EXPECT_FALSE(checkout.saleSave());
    const QString log = folder.todaysLog().mid(before.size());
    EXPECT_TRUE(log.contains("GetOrdNo-Error-1")) << log.toStdString();
    EXPECT_FALSE(log.contains("GetOrdNo-Error-2")) << log.toStdString();
    ASSERT_TRUE(other.rollback());
    EXPECT_EQ(count("HSALETOTAL"), 0);
    EXPECT_EQ(count("HTABLE_SUB"), 1);
    StoreDatabase::setLockTimeoutSeconds(StoreDatabase::kDefaultLockTimeoutSeconds);
}

// Change journalled before the sale of an advance-mode order (its number not drawn yet) takes
// the sale's order number with the sale.
TEST_F(SaleSaveTest, AdvanceModeChangeRowTakesTheSalesOrderNumber)
{
    settings().useAdvance = true;
    storeOrder();
    rec.ORDNO = 0;
    rec.POSNO = settings().CurPosNO; // as the cash payment fills them before journalling
    rec.MJDT = businessDay().SALEORIGIN;
    rec.REQ_AMT = 500;
    rec.RETURN_100 = 5;
    ASSERT_TRUE(GetReCashReturnSALE(rec, tdb.db()));
    ASSERT_TRUE(checkout.saleSave());
    const int drawn = rec.ORDNO;
    EXPECT_GT(drawn, 0);
    EXPECT_EQ(rows("SELECT SALEGB, ORDNO, RETURN_100 FROM KIOSK_CASH").toStdString(),
              "3|" + std::to_string(drawn) + "|5");
}

// Texts left empty in the sale and kitchen rows are empty texts, not missing values: the
// kitchen's programs read these rows.
TEST_F(SaleSaveTest, EmptyTextsOfSaleAndKitchenRowsAreEmptyTextNotNull)
{
    settings().useKITmonitor = true;
    storeOrder();
    rec.CARD_APPR_NO.clear();
    ASSERT_TRUE(checkout.saleSave());
    // clang-format off
    const char *nulls[] = {
        "SELECT COUNT(*) FROM HSALETOTAL WHERE GJGB IS NULL OR CARDNO IS NULL OR REGNO IS NULL OR POINTCARD IS NULL "
        "OR ADVCARD IS NULL OR AREGNO IS NULL OR INPUTID IS NULL OR TABLENM IS NULL OR SMAN IS NULL OR SENDGB IS NULL",
        "SELECT COUNT(*) FROM HSALE WHERE GJGB IS NULL OR DLCARDNO IS NULL",
        "SELECT COUNT(*) FROM HKITCHEN WHERE BIGO IS NULL OR KTIME IS NULL OR FILLER1 IS NULL",
    };
    // clang-format on
    for (const char *sql : nulls)
        EXPECT_EQ(tdb.scalar(QString::fromLatin1(sql)).toInt(), 0) << sql;
    EXPECT_GT(count("HKITCHEN"), 0);
}

} // namespace
