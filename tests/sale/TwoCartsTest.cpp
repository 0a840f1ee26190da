#include "SaleCoreFixture.h"

#include "cart/CartTotals.h"
#include "printing/ReceiptBuilder.h"
#include "sale/KitchenMonitor.h"
#include "sale/OpenOrder.h"

namespace {

// Two carts filled at the same time, as a customer's cart and a staff pre-order are, with the
// pre-order cancelled and started again half way: each keeps its own counts and set choices.
// Every figure below is worked out by hand from the fixture's menu.
class TwoCartsTest : public SaleCoreTest
{
protected:
    static TSetSel_Rec options(std::initializer_list<std::pair<int, int>> steps)
    {
        TSetSel_Rec rec;
        int n = 1;
        for (auto [seq, qty] : steps) {
            rec.iSEQ[size_t(n)] = seq;
            rec.iQTY[size_t(n)] = qty;
            ++n;
        }
        return rec;
    }
    static void addSet(CartModel &m, int qty, const TSetSel_Rec &rec)
    {
        ASSERT_TRUE(m.addSetLine(1, 3, qty, m.freeSetSlot(1, 3), rec, 0, QString()).ok());
    }

    // The receipt lines naming `name`, blanks squeezed ("치즈 1 1,500 1,500").
    static QStringList receiptLines(const CartModel &m, const QString &name)
    {
        ReceiptInput in;
        in.lines = m.lines();
        in.cat = &m.cat();
        in.now = QDateTime(QDate(2024, 3, 15), QTime(12, 34, 56));
        QStringList out;
        for (const QString &l : buildReceipt(in).receipt)
            if (l.contains(name))
                out << l.simplified();
        return out;
    }

    // The open order's rows of the cart: code, quantity, amount and take-out count.
    QString storedRows(CartModel &m, int count)
    {
        int table = 0;
        TORDER_REC_AMT r;
        r.ORDNO = 40;
        const openorder::StoreResult st = openorder::TableSave(tdb.db(), m, count, 0, QStringLiteral("과세"), table, r);
        EXPECT_TRUE(st.ok()) << st.error.toStdString();
        return rows(QStringLiteral("SELECT STOCKCODE, QTY, AMOUNT, VAT FROM HTABLE ORDER BY ISEQ"));
    }

    static std::string kitchenRows(const CartModel &m)
    {
        QStringList out;
        for (const kitchenmonitor::MonitorLine &l : kitchenmonitor::monitorLines(m)) {
            QString row = l.name + QLatin1Char(' ') + QString::number(l.qty);
            for (const kitchenmonitor::MonitorOption &o : l.options)
                row += QStringLiteral(" +%1 %2").arg(o.name).arg(o.qty);
            out << row;
        }
        return out.join(QLatin1Char('\n')).toStdString();
    }

    CartModel customer{catalogue()};
    CartModel preorder{catalogue()};
};

TEST_F(TwoCartsTest, EachCartKeepsItsOwnCountsAndSetChoices)
{
    // With the take-out question every stored row counts its item's whole cart count.
    kioskSettings().TAKEOUT_OPTION = 2;
    const TSetSel_Rec spicyCheese = options({{1001, 1}, {3001, 1}}); // 매운맛 500, 치즈 1,500
    const TSetSel_Rec spicyEgg = options({{1001, 2}, {2001, 2}});    // two sets: 매운맛 and 계란 1,000 each

    ASSERT_TRUE(customer.addItem(1, 1).ok()); // 김치찌개
    ASSERT_TRUE(preorder.addItem(1, 1).ok()); // 김치찌개
    addSet(customer, 1, spicyCheese);         // 세트A
    ASSERT_TRUE(preorder.addItem(1, 2).ok()); // O'Brien 라면
    preorder.clear();                         // staff start the pre-order again
    ASSERT_TRUE(preorder.addItem(1, 1).ok()); // 김치찌개
    ASSERT_TRUE(customer.addItem(1, 1).ok()); // a second 김치찌개, on the same line
    addSet(preorder, 2, spicyEgg);            // 세트A x 2
    ASSERT_TRUE(preorder.addItem(1, 2).ok()); // O'Brien 라면

    ASSERT_EQ(customer.lines().size(), 2u);
    ASSERT_EQ(preorder.lines().size(), 3u);

    // Totals. Customer: 2 x 8,000 + 10,000 + 500 + 1,500 = 28,000.
    // Pre-order: 8,000 + 2 x 10,000 + 2 x 500 + 2 x 1,000 + 5,000 (5,000.5 cut) = 36,000, of
    // which the noodles' 5,000 are tax free.
    const TotalsConfig cfg;
    const OrderTotals a = computeTotals(customer, cfg, QString());
    const OrderTotals b = computeTotals(preorder, cfg, QString());
    EXPECT_EQ(a.total, 28000);
    EXPECT_EQ(a.count, 3);
    EXPECT_EQ(a.taxfree, 0);
    EXPECT_EQ(b.total, 36000);
    EXPECT_EQ(b.count, 4);
    EXPECT_EQ(b.taxfree, 5000);

    // Receipts (with unit prices): each set line prints its own options, counted for the whole line.
    settings().RecDangaPrn = true;
    EXPECT_EQ(receiptLines(customer, QStringLiteral("김치찌개")), QStringList{"김치찌개 2 8,000 16,000"});
    EXPECT_EQ(receiptLines(customer, QStringLiteral("매운맛")), QStringList{"매운맛 1 500 500"});
    EXPECT_EQ(receiptLines(customer, QStringLiteral("치즈")), QStringList{"치즈 1 1,500 1,500"});
    EXPECT_TRUE(receiptLines(customer, QStringLiteral("계란")).isEmpty());
    EXPECT_TRUE(receiptLines(customer, QStringLiteral("라면")).isEmpty());
    EXPECT_EQ(receiptLines(preorder, QStringLiteral("세트A")), QStringList{"세트A 2 10,000 20,000"});
    EXPECT_EQ(receiptLines(preorder, QStringLiteral("매운맛")), QStringList{"매운맛 2 500 1,000"});
    EXPECT_EQ(receiptLines(preorder, QStringLiteral("계란")), QStringList{"계란 2 1,000 2,000"});
    EXPECT_TRUE(receiptLines(preorder, QStringLiteral("치즈")).isEmpty());

    // Kitchen rows: the lines with their own options.
    EXPECT_EQ(kitchenRows(customer), "김치찌개 2\n세트A 1 +매운맛 1 +치즈 1");
    EXPECT_EQ(kitchenRows(preorder), "김치찌개 1\n세트A 2 +매운맛 2 +계란 2\nO'Brien 라면 1");

    // Open-order rows: an option's take-out count is its item's cart count x its quantity.
    EXPECT_EQ(storedRows(customer, a.count).toStdString(), "A001|2|16000|2\n"
                                                           "S001|1|10000|1\n"
                                                           "O101|1|500|1\n"
                                                           "O301|1|1500|1");
    EXPECT_EQ(storedRows(preorder, b.count).toStdString(), "A001|1|8000|1\n"
                                                           "S001|2|20000|2\n"
                                                           "O101|2|1000|4\n"
                                                           "O201|2|2000|4\n"
                                                           "A002|1|5000|1");
}

} // namespace
