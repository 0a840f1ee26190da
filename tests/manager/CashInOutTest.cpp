/*
 * Checks the cash in and out screen against KIOSK_CASH journal rows: the balance shown for each
 * note and coin, how typed changes move each row and the totals under each cash machine type, and
 * what OK writes back. The fixture seeds rows of several kinds for POS 1 on the business day, plus
 * a POS 2 row and an earlier-day row that every balance must leave out. Tests set the machine type
 * before open() builds the screen.
 */
#include "ManagerFixture.h"
#include "support/Finger.h"
#include "support/Visibility.h"
#include "support/WaitUntil.h"

#include "core/settings/KioskSettings.h"
#include "manager/CountEntry.h"
#include "manager/day/TfmMNG04.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>

namespace {

// The business day 2024-06-30 of POS 1 with a row of every kind, and rows of another POS
// and another day that the balances leave out.
struct CashInOut
    : ::testing::Test
    , ManagerFixture
{
    // Marks the business day open with the MJDT of five of the rows; each string follows the
    // INSERT's column order: 1,000, 100, 500 and 5,000 returns, then 10,000, 5,000 and 1,000
    // inputs.
    CashInOut()
    {
        businessDay().OpenStatus = u("1");
        businessDay().SALEORIGIN = u("20240630");
        // clang-format off
        const char *rows[] = {
            "'8', '20240630', '1', 10, 20, 4, 1, 0, 0, 0",
            "'1', '20240630', '1', 2, 5, 0, 0, 2, 1, 3",
            "'2', '20240630', '1', 5, 0, 2, 0, 1, 0, 0",
            "'3', '20240630', '1', 1, 0, 0, 0, 0, 0, 0",
            "'0', '20240630', '1', 0, 1, 0, 0, 0, 0, 1",
            "'2', '20240630', '2', 100, 0, 0, 0, 50, 0, 0",
            "'8', '20240629', '1', 70, 0, 0, 0, 0, 0, 0",
        };
        // clang-format on
        for (const char *r : rows)
            store.exec(QStringLiteral("INSERT INTO KIOSK_CASH (SALEGB, MJDT, POSNO, RETURN_1000, RETURN_100, "
                                      "RETURN_500, RETURN_5000, INPUT_10000, INPUT_5000, INPUT_1000) VALUES (%1)")
                           .arg(QString::fromLatin1(r)));
    }
    // Assigning a new screen destroys any one built earlier in the same test, so the machine-type
    // loop gets a fresh screen per case.
    void open()
    {
        screen = std::make_unique<TfmMNG04>(nullptr, store.db());
        screen->show();
        ASSERT_TRUE(waitExposed(screen.get()));
    }
    // Cells are balance count and amount, change count and amount, then result count and amount; a
    // row without an edit gives its change count through the q2 label.
    static QStringList row(const TfmMNG04::Row &r)
    {
        QStringList l{r.q1->text(), r.a1->text()};
        l << (r.edit ? r.edit->text() : r.q2->text()) << r.a2->text() << r.q3->text() << r.a3->text();
        return l;
    }
    std::unique_ptr<TfmMNG04> screen;
};

} // namespace

TEST_F(CashInOut, BalancesOfThisKioskAndTheDay)
{
    open();
    // Only POS 1 rows of the business day count: 12 = 10 + 5 from the '8' and '2' rows, less 2 and
    // 1 from the '1' and '3' rows; the POS 2 and earlier-day rows would add 100 and 70.
    EXPECT_EQ(row(screen->po1000), (QStringList{"12", "12,000", "0", "0", "12", "12,000"}));
    EXPECT_EQ(row(screen->po100), (QStringList{"14", "1,400", "0", "0", "14", "1,400"}));
    EXPECT_EQ(row(screen->po500), (QStringList{"6", "3,000", "0", "0", "6", "3,000"}));
    EXPECT_EQ(row(screen->po5000), (QStringList{"1", "5,000", "0", "0", "1", "5,000"}));
    EXPECT_EQ(row(screen->poTotal), (QStringList{"33", "21,400", "0", "0", "33", "21,400"}));
    // Input columns count these kinds the other way: 10,000 is 2 from the '1' row less 1 from the
    // '2' row.
    EXPECT_EQ(row(screen->pi10000), (QStringList{"1", "10,000", "0", "0", "1", "10,000"}));
    EXPECT_EQ(row(screen->pi5000), (QStringList{"1", "5,000", "0", "0", "1", "5,000"}));
    EXPECT_EQ(row(screen->pi1000), (QStringList{"4", "4,000", "0", "0", "4", "4,000"}));
    EXPECT_EQ(row(screen->piTotal), (QStringList{"6", "19,000", "0", "0", "6", "19,000"}));
    for (QWidget *w : {static_cast<QWidget *>(screen->po1000.edit), static_cast<QWidget *>(screen->pi10000.edit),
                       static_cast<QWidget *>(screen->BitBtn2), static_cast<QWidget *>(screen->Keypad->key("0"))})
        EXPECT_TRUE(customerCanTouch(w)) << visibility::describe(w).toStdString();
    for (QWidget *w : {static_cast<QWidget *>(screen->poTotal.a3), static_cast<QWidget *>(screen->piTotal.a3),
                       static_cast<QWidget *>(screen->Panel1), static_cast<QWidget *>(screen->Panel40)})
        EXPECT_TRUE(customerSees(w)) << visibility::describe(w).toStdString();
}

TEST_F(CashInOut, ChangesByMachineType)
{
    struct Case
    {
        int type;
        const char *coinField; // the coin row that counts
        QStringList coinRow, total;
    } cases[] = {
        {0, "100", {"14", "1,400", "-4", "-400", "10", "1,000"}, {"33", "21,400", "-1", "2,600", "25", "16,000"}},
        {1, "500", {"6", "3,000", "2", "1,000", "8", "4,000"}, {"33", "21,400", "5", "4,000", "23", "19,000"}},
    };
    // Only the coin row of the machine type takes a change: the 500 row for type 1, the 100 row
    // otherwise.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        kioskSettings().CASH_MACHINE_TYPE = c.type;
        open();
        EXPECT_EQ(screen->po500.edit->isEnabled(), c.type == 1);
        EXPECT_EQ(screen->po100.edit->isEnabled(), c.type != 1);
        screen->po1000.edit->setText(u("3"));
        TfmMNG04::Row &coin = c.type == 1 ? screen->po500 : screen->po100;
        coin.edit->setText(c.type == 1 ? u("2") : u("-4"));
        EXPECT_EQ(row(screen->po1000), (QStringList{"12", "12,000", "3", "3,000", "15", "15,000"}));
        // Out rows add the change to the balance: 12 + 3 = 15 notes of 1,000, and 14 - 4 = 10
        // coins of 100 for type 0 or 6 + 2 = 8 of 500 for type 1.
        EXPECT_EQ(row(coin), c.coinRow) << c.coinField;
        // The change column sums every row, but the result column takes only the 1,000 row and the
        // enabled coin row: for type 0, 3 - 4 = -1 change, then 15 + 10 = 25 pieces worth 15,000 +
        // 1,000 = 16,000.
        EXPECT_EQ(row(screen->poTotal), c.total);
    }
    screen->pi10000.edit->setText(u("1"));
    screen->pi1000.edit->setText(u("2"));
    saveScreen(screen.get(), QStringLiteral("manager-cash-in-out"));
    // In rows subtract the change: 1 - 1 = 0 and 4 - 2 = 2; the total keeps the 5,000 row, 19,000
    // - 12,000 = 7,000.
    EXPECT_EQ(row(screen->pi10000), (QStringList{"1", "10,000", "1", "10,000", "0", "0"}));
    EXPECT_EQ(row(screen->pi1000), (QStringList{"4", "4,000", "2", "2,000", "2", "2,000"}));
    EXPECT_EQ(row(screen->piTotal), (QStringList{"6", "19,000", "3", "12,000", "3", "7,000"}));
}

TEST_F(CashInOut, OkJournalsOneRowAndTheFiveThousandCountOnlyOnce)
{
    kioskSettings().CASH_MACHINE_TYPE = 0;
    open();
    screen->po1000.edit->setText(u("3"));
    screen->po100.edit->setText(u("-4"));
    screen->po5000.edit->setText(u("2"));
    screen->pi10000.edit->setText(u("1"));
    screen->pi1000.edit->setText(u("2"));
    fingerTouch(screen->BitBtn2);
    EXPECT_TRUE(screen->isVisible()); // the screen stays for the next change
    EXPECT_TRUE(folder.todaysLog().contains(u("입출금 등록 완료")));

    // A second connection sees the journal only once it is committed; RETURN_1000 DESC orders the
    // two rows if their CRT_DATE values tie.
    const QString cols = QStringLiteral("SELECT SALEGB, MJDT, POSNO, RETURN_1000, RETURN_100, RETURN_5000, RETURN_500, "
                                        "INPUT_10000, INPUT_5000, INPUT_1000, INPUT_50000 FROM KIOSK_CASH "
                                        "WHERE SALEGB = '2' AND POSNO = '1' ORDER BY CRT_DATE, RETURN_1000 DESC");
    QSqlDatabase other = store.openConnection(QStringLiteral("second"));
    QSqlQuery q(other);
    ASSERT_TRUE(q.exec(cols));
    QStringList seen;
    while (q.next()) {
        QStringList v;
        for (int i = 0; i < 11; ++i)
            v << q.value(i).toString();
        seen << v.join('|');
    }
    EXPECT_EQ(seen, (QStringList{u("2|20240630|1|5|0|0|2|1|0|0|0"), u("2|20240630|1|3|-4|2|0|1|0|2|0")}));

    // Fields and balances after OK.
    for (TfmMNG04::Row *r : {&screen->po5000, &screen->po1000, &screen->po100, &screen->pi10000, &screen->pi1000})
        EXPECT_EQ(r->edit->text(), u("0"));
    EXPECT_EQ(row(screen->po1000), (QStringList{"15", "15,000", "0", "0", "15", "15,000"}));

    // A second OK with every field at 0 still journals a row, making three kind '2' rows for POS
    // 1, while the 5,000 sum stays 2, so the earlier count is not written again.
    fingerTouch(screen->BitBtn2);
    EXPECT_EQ(store.scalar("SELECT SUM(RETURN_5000) FROM KIOSK_CASH WHERE SALEGB = '2' AND POSNO = '1'").toInt(), 2);
    EXPECT_EQ(store.scalar("SELECT COUNT(*) FROM KIOSK_CASH WHERE SALEGB = '2' AND POSNO = '1'").toInt(), 3);
}
