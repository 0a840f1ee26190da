/*
 * Drives the sales screen TfmMNG03 through issuing a cash receipt for a sale already paid in cash.
 * A sale row is selected and BitBtn17 touched, then ModalAnswers answers the kind dialog, keypad
 * and network dialog from inside their loops. The fixture seeds six sale totals across HSALETOTAL
 * and WHSALETOTAL that share POS and PSEQ numbers, and the screen is expected to list two of them.
 * After each approval the test checks that the request held the typed digits, that HCASHRECPAPPR
 * gained a row under the next key, and that only the selected sale's ORDNO and SENDGB changed.
 */
#include "core/store/BusinessDay.h"
#include "support/Finger.h"
#include "support/WaitUntil.h"
#include "app/ManagerScreens.h"
#include "manager/sales/TfmMNG03.h"
#include "payment/card/TfmCASH_02.h"
#include "payment/card/TfmCASH_03.h"
#include "ModalAnswers.h"
#include "PaymentDialogFixture.h"

#include <QApplication>
#include <QPointer>
#include <QSet>
#include <QTreeWidget>

namespace {

// POS 1's cash sales of the day without a receipt, one current and one archived, beside another
// POS's sales and an earlier day's archived sale under the same numbers.
class CashReceiptAfterTheFact : public PaymentDialogFixture
{
protected:
    // Sets the business day to 20240305 and VANGB to 10, the client the test scripts. Each seeded
    // row is 11000 in cash with VAT 1000, ORDNO 0 and an empty SENDGB, the two fields a receipt
    // later fills. OTIME is the row's MJDT followed by 110000.
    void SetUp() override
    {
        PaymentDialogFixture::SetUp();
        businessDay().SALEORIGIN = QStringLiteral("20240305");
        settings().VANGB = 10;
        const struct
        {
            const char *table;
            int pos, pseq;
            const char *mjdt;
        } sales[] = {
            {"HSALETOTAL", 1, 3, "20240305"},  {"HSALETOTAL", 123, 3, "20240305"},  {"HSALETOTAL", 1, 8, "20240304"},
            {"WHSALETOTAL", 1, 8, "20240305"}, {"WHSALETOTAL", 123, 8, "20240305"}, {"WHSALETOTAL", 1, 3, "20240304"},
        };
        for (const auto &s : sales)
            ASSERT_TRUE(db.exec(
                QStringLiteral("INSERT INTO %1 (POSNO, PSEQ, MJDT, TOTALAMT, CREDIT, CASH, VAT, REGSEQ, "
                               "ORDNO, SENDGB, CANGB, DSEQ, PREGSEQ, OTIME) "
                               "VALUES (?, ?, ?, 11000, 0, 11000, 1000, 0, 0, '', '0', 0, 0, ?)")
                    .arg(QLatin1String(s.table)),
                {s.pos, s.pseq, QString::fromLatin1(s.mjdt), QString::fromLatin1(s.mjdt) + QStringLiteral("110000")}));
    }
    // Clears the business day before the base teardown so the SALEORIGIN set above does not carry
    // into later tests.
    void TearDown() override
    {
        businessDay().clear();
        PaymentDialogFixture::TearDown();
    }
    // Every sale total as "table|POS|PSEQ|MJDT|ORDNO|SENDGB".
    QStringList totals()
    {
        // Both tables are read in the same order on each call, so a list taken before an action
        // compares line by line with one taken after; an empty SENDGB leaves a trailing '|'.
        QStringList out;
        for (const char *table : {"HSALETOTAL", "WHSALETOTAL"})
            for (const QString &r : db.rows(QStringLiteral("SELECT POSNO, PSEQ, MJDT, ORDNO, SENDGB FROM %1 "
                                                           "ORDER BY MJDT, POSNO, PSEQ")
                                                .arg(QLatin1String(table))))
                out << QLatin1String(table) + QLatin1Char('|') + r;
        return out;
    }
    // Makes current the tree item whose index matches the rows() entry with this PSEQ, relying on
    // rows() and LV's top-level items being in the same order; the assert fails if no listed sale
    // has that PSEQ.
    void select(TfmMNG03 &screen, int pseq)
    {
        for (int i = 0; i < screen.rows().size(); ++i)
            if (screen.rows()[i].pseq == pseq)
                screen.LV->setCurrentItem(screen.LV->topLevelItem(i));
        ASSERT_TRUE(screen.selected() && screen.selected()->pseq == pseq);
    }
};

TEST_F(CashReceiptAfterTheFact, ApprovedReceiptIsLinkedToTheSelectedSaleInItsOwnTable)
{
    TfmMNG03 screen(nullptr, db.db());
    // Points the button's hook at issueCashReceiptAfterTheFact on the test database, so the chain
    // of dialogs runs on the seeded rows.
    screen.askCashReceipt = [this](QWidget *owner) { return issueCashReceiptAfterTheFact(owner, nullptr, db.db()); };
    screen.show();
    ASSERT_TRUE(waitExposed(&screen));
    // Only the two POS 1 sales of 20240305 are listed, one per table; the POS 123 rows and the
    // 20240304 rows with the same PSEQs are not.
    ASSERT_EQ(screen.rows().size(), 2);
    QStringList expected = totals();

    const struct
    {
        int pseq;
        const char *table, *kindButton, *digits, *approvalNo, *kindWord;
    } cases[] = {
        {3, "HSALETOTAL", "Image2", "01055551234", "66601234", "소비자소득공제"},
        {8, "WHSALETOTAL", "Image3", "1234567890", "66605678", "사업자지출증빙"},
    };
    // One approval per case, each for 000011000, the sales' TOTALAMT of 11000.
    QList<StandinProgramFolder::Line> answers;
    for (const auto &c : cases)
        answers.append({1, tavrinApproval(QString::fromLatin1(c.approvalNo), QStringLiteral("0000"),
                                          QStringLiteral("000011000"))});
    folder.scriptFor(10, answers);
    // Counts receipts issued; the first gets key 1 and the second key 2, used both as the request
    // number and as the stored REGNO.
    int key = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.table);
        select(screen, c.pseq);
        ASSERT_TRUE(customerCanTouch(screen.BitBtn17));

        QStringList seen; // the dialogs in the order they came up
        ModalAnswers answer([&](QWidget *w) {
            seen << QString::fromLatin1(w->metaObject()->className());
            if (auto *kinds = qobject_cast<TfmCASH_02 *>(w)) {
                fingerTouch(QLatin1String(c.kindButton) == QLatin1String("Image2") ? kinds->Image2 : kinds->Image3);
            } else if (auto *pad = qobject_cast<TfmCASH_02_1 *>(w)) {
                for (const char *d = c.digits; *d; ++d)
                    pad->KeyClick(*d == '0' ? 0 : *d - '0', QString());
                fingerTouch(pad->Image3);
            } else if (!qobject_cast<TfmCASH_03 *>(w)) { // the network dialog runs by itself
                if (auto *dialog = qobject_cast<QDialog *>(w))
                    dialog->reject();
            }
        });
        fingerTouch(screen.BitBtn17);
        // Exactly these three dialogs, in this order; any extra one, such as a message box, would
        // show up in the list.
        EXPECT_EQ(seen, (QStringList{"TfmCASH_02", "TfmCASH_02_1", "TfmCASH_03"}));

        ++key;
        EXPECT_TRUE(folder.request(folder.baseFor(10), key).contains(c.digits));
        EXPECT_EQ(db.rows(QStringLiteral("SELECT REGNO, APPRNO, VANFEE FROM HCASHRECPAPPR WHERE REGNO = ?"), {key}),
                  QStringList{QStringLiteral("%1|%2|1").arg(key).arg(QLatin1String(c.approvalNo))});
        EXPECT_EQ(programOrder().record().CARD_NAME, QString::fromUtf8(c.kindWord));
        // no open order took the key
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT CASHSEQ FROM HTABLE_SUB")).toInt(), 0);
        // exactly the selected sale changed, in its own table
        for (QString &r : expected)
            if (r == QStringLiteral("%1|1|%2|20240305|0|").arg(QLatin1String(c.table)).arg(c.pseq))
                r = QStringLiteral("%1|1|%2|20240305|%3|%4")
                        .arg(QLatin1String(c.table))
                        .arg(c.pseq)
                        .arg(key)
                        .arg(QLatin1String(c.approvalNo));
        EXPECT_EQ(totals(), expected);
        EXPECT_FALSE(screen.BitBtn17->isVisible());
        EXPECT_EQ(screen.LV->currentItem()->text(6), QLatin1String(c.approvalNo));
    }
    EXPECT_EQ(key, 2);
    // both sales now show their receipt and offer no other
    for (const auto &c : cases) {
        select(screen, c.pseq);
        EXPECT_FALSE(screen.BitBtn17->isVisible());
        bool shown = false;
        // LV3 lists the receipts of the selected sale, with the approval number in column 1.
        for (int i = 0; i < screen.LV3->topLevelItemCount(); ++i)
            shown = shown || screen.LV3->topLevelItem(i)->text(1) == QLatin1String(c.approvalNo);
        EXPECT_TRUE(shown) << c.table;
    }
}

} // namespace
