// A card network that approves, or cancels, another amount than it was asked for: its answer is
// never the payment (nor the cancellation) of the sale. An approval is stored on its own and
// cancelled again for exactly what it approved; what cannot be undone waits for staff with the
// facts, and the order is not charged again until they settle it. The balance: what the network
// charged less what it cancelled is what the order holds, or staff have it.
#include "adapters/SmartroAdapter.h"
#include "payment/card/TfmCREDIT_01.h"
#include "payment/card/VanPaymentRun.h"
#include "PaymentDialogFixture.h"
#include "sale/MoneyGuard.h"
#include "sale/PaymentIntents.h"

namespace otheramount {

constexpr int kPreorderTable = 7;
const QString kSaleApproval = QStringLiteral("30012345");

// A NICE answer approving `amount`: "=N" gives N whatever was asked; without it the stand-in
// answers the amount asked.
QByteArray niceAnswer(const QString &number, const QByteArray &amount = "12000")
{
    return niceApproval(number).replace("\x1c"
                                        "12000\x1c",
                                        "\x1c" + amount + "\x1c");
}

enum class Place { Checkout, Preorder, SalesList };

class CardOtherAmount : public PaymentDialogFixture
{
protected:
    void SetUp() override
    {
        PaymentDialogFixture::SetUp();
        settings().VANGB = 3;
        ASSERT_TRUE(
            db.exec(QStringLiteral("INSERT INTO HTABLE_SUB (POSNO, TABLENO) VALUES (1, %1)").arg(kPreorderTable)));
        ASSERT_TRUE(
            db.exec(QStringLiteral("INSERT INTO VAN (ISEQ, TRS, CR, PASSNO) VALUES (5, 'CB', '1', '30012345')")));
    }

    static OpenOrderRef orderOf(Place s)
    {
        switch (s) {
        case Place::Checkout: return {QStringLiteral("1"), 1};
        case Place::Preorder: return {QStringLiteral("1"), kPreorderTable};
        case Place::SalesList: return {};
        }
        return {};
    }
    static VanRequest requestOf(Place s, int kind = kCardApproval)
    {
        if (s == Place::SalesList) {
            CancelTarget t;
            t.pay = 12000, t.net = 10909, t.vat = 1091;
            t.monthDiv = QStringLiteral("00"), t.apprNo = kSaleApproval, t.apprDate = QStringLiteral("20240301");
            return cancelRequest(kCardCancel, t);
        }
        TORDER_REC_AMT order;
        order.ACCEPT_AMT = 12000, order.VAT = 1091, order.NET = 10909;
        return kind == kCashApproval ? cashSaleRequest(order, QStringLiteral("01012345678"), QStringLiteral("0"))
                                     : cardSaleRequest(order, 0);
    }
    VanRunResult press(Place s, int kind = kCardApproval)
    {
        rec.ORDER_TIME = s == Place::Preorder ? QStringLiteral("20240305120000") : QStringLiteral("20240305142500");
        rec.ORDNO = s == Place::Preorder ? 3 : 17;
        VanPaymentRun run(adapterContextFromSettings(), db.db(), rec, orderOf(s));
        return run.run(requestOf(s, kind), s == Place::SalesList ? 5 : 0);
    }
    bool chargeRefused(Place s)
    {
        return !moneyguard::MoneyGuard(db.db())
                    .check(moneyguard::Request::forOrder(rec, moneyguard::Effect::CardCharge, orderOf(s).tableNo, 12000,
                                                         QStringLiteral("VAN3"), {}))
                    .proceed();
    }
    QList<QByteArray> requestItems(int n) const { return folder.request("NICEVCAT/libNVCAT", n).split('\x1c'); }
    int sent() const
    {
        int n = 0;
        while (folder.hasRequest("NICEVCAT/libNVCAT", n + 1))
            ++n;
        return n;
    }
    void clear()
    {
        for (const char *sql :
             {"DELETE FROM PAY_INTENT", "DELETE FROM VAN WHERE ISEQ <> 5", "UPDATE VAN SET STRS = NULL",
              "DELETE FROM HCASHRECPAPPR", "UPDATE HTABLE_SUB SET CARDSEQ = 0, CASHSEQ = 0"})
            ASSERT_TRUE(db.exec(QString::fromLatin1(sql)));
        folder.forgetCalls();
    }
    // What the network charged less what it cancelled, from what the stand-in answered.
    qint64 chargedNet() const
    {
        qint64 net = 0;
        for (int n = 1; folder.hasRequest("NICEVCAT/libNVCAT", n); ++n) {
            const QByteArray answer = folder.read(QStringLiteral("NICEVCAT/libNVCAT.answer.%1").arg(n));
            const QList<QByteArray> items = answer.mid(answer.indexOf('|') + 1).split('\x1c');
            if (!answer.startsWith("1|") || items.value(2) != "0000")
                continue;
            net += (requestItems(n).value(0) == "0420" ? -1 : 1) * items.value(3).toLongLong();
        }
        return net;
    }
    QStringList intents() const
    {
        return db.rows(QStringLiteral("SELECT EFFECT, TRIM(STATE) FROM PAY_INTENT ORDER BY ID"));
    }
    qint64 count(const QString &sql) const { return db.scalar(sql).toLongLong(); }
};

} // namespace otheramount

using otheramount::CardOtherAmount;
using otheramount::niceAnswer;
using otheramount::Place;

// Approved 11,500 for 12,000 on the checkout or a pre-order: stored apart and cancelled again for
// 11,500 under its own number and date; the order holds nothing, may be charged again, and the
// second charge is its payment. The network kept 12,000 and so does the order.
TEST_F(CardOtherAmount, AnApprovalForAnotherAmountIsCancelledAgainAndTheOrderIsChargedOnce)
{
    for (Place screen : {Place::Checkout, Place::Preorder}) {
        SCOPED_TRACE(screen == Place::Checkout ? "checkout" : "pre-order");
        clear();
        folder.scriptFor(3, {{1, niceAnswer(QStringLiteral("77001234"), "=11500")},
                             {1, niceAnswer(QStringLiteral("77009999"))},
                             {1, niceAnswer(QStringLiteral("77005555"))}});
        const VanRunResult first = press(screen);
        EXPECT_EQ(first.state, VanRunState::OtherAmount);
        EXPECT_EQ(first.message,
                  QStringLiteral("승인금액이 결제금액과 달라 승인을 취소하였습니다. 다시 결제해 주세요."));
        // the cancellation: 11,500 of approval 77001234 of 2024-03-05
        const QList<QByteArray> back = requestItems(2);
        EXPECT_EQ(back.value(0), "0420");
        EXPECT_EQ(back.value(1), "10");
        EXPECT_EQ(back.value(3), "11500");
        EXPECT_EQ(back.value(7), "77001234");
        EXPECT_EQ(back.value(8), "240305");
        EXPECT_EQ(
            db.rows(QStringLiteral("SELECT TRS, PASSNO, COALESCE(STRS, '') FROM VAN WHERE ISEQ <> 5 ORDER BY ISEQ")),
            (QStringList{QStringLiteral("CB|77001234|1"), QStringLiteral("CD|77009999|")}));
        EXPECT_EQ(
            count(QStringLiteral("SELECT CARDSEQ FROM HTABLE_SUB WHERE TABLENO = %1").arg(orderOf(screen).tableNo)), 0);
        EXPECT_EQ(intents(), (QStringList{QStringLiteral("CARD|REFUSED"), QStringLiteral("CARDCANCEL|DONE")}));
        EXPECT_FALSE(chargeRefused(screen));

        const VanRunResult again = press(screen);
        EXPECT_EQ(again.state, VanRunState::Approved);
        EXPECT_EQ(sent(), 3);
        const qint64 held = count(
            QStringLiteral("SELECT CAST(V.TOTAMOUNT AS INTEGER) FROM HTABLE_SUB H JOIN VAN V ON V.ISEQ = H.CARDSEQ "
                           "WHERE H.TABLENO = %1 AND COALESCE(V.STRS, '') <> '1'")
                .arg(orderOf(screen).tableNo));
        EXPECT_EQ(held, 12000);
        EXPECT_EQ(chargedNet(), held);
    }
}

// What cannot be cancelled again waits for staff with the facts: the cancellation refused or never
// answered, or an amount that cannot be read (nothing to cancel it for). The order is not paid and
// is not charged again; staff have what the network kept.
TEST_F(CardOtherAmount, WhatCannotBeCancelledAgainWaitsForStaff)
{
    const struct
    {
        const char *name;
        QByteArray amount;
        StandinProgramFolder::Line back; // the answer to the cancellation
        int sent;
        QStringList intents;
        qint64 charged; // what the network kept
    } cases[] = {
        {"cancellation refused",
         "=11500",
         {1, niceRefusal()},
         2,
         {QStringLiteral("CARD|STAFF"), QStringLiteral("CARDCANCEL|REFUSED")},
         11500},
        {"cancellation not answered",
         "=11500",
         {-4, {}},
         2,
         {QStringLiteral("CARD|STAFF"), QStringLiteral("CARDCANCEL|STAFF")},
         11500},
        // an amount that cannot be read is no word, nothing stored (AnswerReadingTest)
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        clear();
        folder.scriptFor(3, {{1, niceAnswer(QStringLiteral("77001234"), c.amount)},
                             c.back,
                             {1, niceAnswer(QStringLiteral("77005555"))}});
        const VanRunResult first = press(Place::Checkout);
        EXPECT_EQ(first.state, VanRunState::OtherAmountHeld);
        EXPECT_EQ(first.message, QStringLiteral("승인금액이 결제금액과 다릅니다. 직원을 불러 주세요."));
        EXPECT_EQ(intents(), c.intents);
        const QString facts =
            db.scalar(QStringLiteral("SELECT RESULT FROM PAY_INTENT WHERE EFFECT = 'CARD'")).toString();
        EXPECT_EQ(payintent::keyValue(facts, QStringLiteral("asked")), QStringLiteral("12000"));
        EXPECT_EQ(payintent::keyValue(facts, QStringLiteral("answered")), QString::fromLatin1(c.amount.mid(1)));
        EXPECT_EQ(payintent::keyValue(facts, QStringLiteral("approval")), QStringLiteral("77001234"));
        // the approval is on record apart, not cancelled, and the order holds nothing
        EXPECT_EQ(db.rows(QStringLiteral("SELECT TRS, PASSNO, COALESCE(STRS, '') FROM VAN WHERE ISEQ <> 5")),
                  QStringList{QStringLiteral("CB|77001234|")});
        EXPECT_EQ(count(QStringLiteral("SELECT CARDSEQ FROM HTABLE_SUB WHERE TABLENO = 1")), 0);

        EXPECT_TRUE(payintent::blocksOrder(db.db(), QStringLiteral("1"), rec.ORDER_TIME));
        const VanRunResult again = press(Place::Checkout);
        EXPECT_EQ(again.state, VanRunState::Refused);
        EXPECT_EQ(again.message, QStringLiteral("결제 확인이 필요합니다. 직원을 불러 주세요."));
        EXPECT_EQ(sent(), c.sent);
        if (c.amount.startsWith("=1"))
            EXPECT_EQ(chargedNet(), c.charged);
    }
}

// A cancellation from the sales list that the network made for another amount is not the sale's:
// nothing is stored or marked, staff have the facts, and no second cancellation goes out.
TEST_F(CardOtherAmount, ACancellationForAnotherAmountIsNotTheSalesCancellation)
{
    folder.scriptFor(
        3, {{1, niceAnswer(QStringLiteral("77009999"), "=11500")}, {1, niceAnswer(QStringLiteral("77008888"))}});
    const VanRunResult first = press(Place::SalesList);
    EXPECT_EQ(first.state, VanRunState::OtherAmountHeld);
    EXPECT_EQ(first.message, QStringLiteral("취소금액이 요청금액과 다릅니다. 미처리 결제에서 확인하세요."));
    EXPECT_EQ(db.rows(QStringLiteral("SELECT ISEQ, TRS, COALESCE(STRS, '') FROM VAN")),
              QStringList{QStringLiteral("5|CB|")});
    EXPECT_EQ(intents(), QStringList{QStringLiteral("CARDCANCEL|STAFF")});
    const QString facts = db.scalar(QStringLiteral("SELECT RESULT FROM PAY_INTENT")).toString();
    EXPECT_EQ(payintent::keyValue(facts, QStringLiteral("answered")), QStringLiteral("11500"));
    EXPECT_EQ(payintent::keyValue(facts, QStringLiteral("cancelApproval")), QStringLiteral("77009999"));

    const VanRunResult again = press(Place::SalesList);
    EXPECT_EQ(again.state, VanRunState::Refused);
    EXPECT_EQ(again.message, QStringLiteral("이전 취소요청의 결과를 알 수 없습니다. 미처리 결제에서 먼저 확인하세요."));
    EXPECT_EQ(sent(), 1);
}

// A cash receipt issued for another amount is cancelled again the cash-receipt way, with the
// customer's number and purpose; the order keeps no receipt.
TEST_F(CardOtherAmount, ACashReceiptForAnotherAmountIsCancelledAgain)
{
    folder.scriptFor(
        3, {{1, niceAnswer(QStringLiteral("77001234"), "=11500")}, {1, niceAnswer(QStringLiteral("77009999"))}});
    const VanRunResult first = press(Place::Checkout, kCashApproval);
    EXPECT_EQ(first.state, VanRunState::OtherAmount);
    const QList<QByteArray> back = requestItems(2);
    EXPECT_EQ(back.value(0), "0420");
    EXPECT_EQ(back.value(1), "21");
    EXPECT_EQ(back.value(3), "11500");
    EXPECT_EQ(back.value(7), "77001234");
    EXPECT_EQ(
        db.rows(QStringLiteral("SELECT APPRGB, TRIM(APPRNO), COALESCE(CANGB, '') FROM HCASHRECPAPPR ORDER BY REGNO")),
        (QStringList{QStringLiteral("01|77001234|1"), QStringLiteral("02|77009999|0")}));
    EXPECT_EQ(count(QStringLiteral("SELECT CASHSEQ FROM HTABLE_SUB WHERE TABLENO = 1")), 0);
    EXPECT_EQ(intents(), (QStringList{QStringLiteral("CASHRCPT|REFUSED"), QStringLiteral("CASHRCPTCANCEL|DONE")}));
}

// Every network whose answer names its amount is held to it: an approval of 11,500 for 12,000
// never pays the order, whatever becomes of its cancellation; the amount asked does.
TEST_F(CardOtherAmount, EveryNetworkThatNamesTheAmountIsHeldToIt)
{
    folder.write(QStringLiteral("Servers.ini"),
                 "[KIOSK]\r\nSmartroWaitMs=500\r\nSmartroPauseMs=0\r\nSmartroAbortWaitMs=50\r\n");
    auto tavrin = [](const char *amount) {
        QByteArray a = tavrinApproval(QStringLiteral("30012345"));
        return a.replace("\x1c"
                         "000012000\x1c",
                         QByteArray("\x1c") + amount + "\x1c");
    };
    auto daou = [](const QString &amount) {
        QByteArray a = daouCardApproval(QStringLiteral("30012345"));
        put(a, 159, amount);
        return a;
    };
    auto smartro = [](const char *amount) {
        return smartroApproval(QStringLiteral("0102"), QStringLiteral("60012345"))
            .replace("\x1c"
                     "12000\x1c",
                     QByteArray("\x1c") + amount + "\x1c");
    };
    const struct
    {
        const char *name;
        int VANGB;
        QList<StandinProgramFolder::Line> other, asked;
    } cases[] = {
        {"Tavrin", 10, {{1, tavrin("000011500")}}, {{1, tavrin("000012000")}}},
        {"NICE",
         3,
         {{1, niceAnswer(QStringLiteral("77001234"), "=11500")}},
         {{1, niceAnswer(QStringLiteral("77001234"))}}},
        {"DAOU",
         9,
         {{1, "K110"}, {1, daou(QStringLiteral("11500"))}},
         {{1, "K110"}, {1, daou(QStringLiteral("12000"))}}},
        {"KOVAN",
         12,
         {{0, kovanApproval(QStringLiteral("70012345"), {}, QStringLiteral("00"), QStringLiteral("000011500"))}},
         {{0, kovanApproval(QStringLiteral("70012345"), {}, QStringLiteral("00"), QStringLiteral("000012000"))}}},
        {"Smartro", 11, {{7, smartro("11,500")}}, {{7, smartro("12,000")}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        clear();
        settings().VANGB = c.VANGB;
        folder.scriptFor(c.VANGB, c.other);
        const VanRunResult other = press(Place::Checkout);
        EXPECT_TRUE(other.state == VanRunState::OtherAmount || other.state == VanRunState::OtherAmountHeld)
            << int(other.state) << " " << other.message.toStdString();
        EXPECT_EQ(count(QStringLiteral("SELECT CARDSEQ FROM HTABLE_SUB WHERE TABLENO = 1")), 0);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PAY_INTENT WHERE EFFECT = 'CARD' AND STATE = 'DONE'")), 0);

        clear();
        folder.scriptFor(c.VANGB, c.asked);
        const VanRunResult asked = press(Place::Checkout);
        EXPECT_EQ(asked.state, VanRunState::Approved) << asked.message.toStdString();
        EXPECT_GT(count(QStringLiteral("SELECT CARDSEQ FROM HTABLE_SUB WHERE TABLENO = 1")), 0);
    }
}

// On the card dialog the customer reads what happened; it stays open, nothing paid, until they
// close it and pay again.
TEST_F(CardOtherAmount, TheCardDialogSaysSoAndStaysOpenUnpaid)
{
    folder.scriptFor(
        3, {{1, niceAnswer(QStringLiteral("77001234"), "=11500")}, {1, niceAnswer(QStringLiteral("77009999"))}});
    TfmCREDIT_01 dialog(order, nullptr, nullptr, db.db());
    saleFields(dialog, 12000);
    QSignalSpy closed(&dialog, &QDialog::finished);
    dialog.show();
    ASSERT_TRUE(waitUntil([&] {
        return dialog.lMSG->text()
                   == QStringLiteral("승인금액이 결제금액과 달라 승인을 취소하였습니다. 다시 결제해 주세요.")
               && !dialog.isApproving();
    })) << dialog.lMSG->text().toStdString();
    EXPECT_TRUE(customerSees(dialog.lMSG));
    EXPECT_TRUE(customerCanTouch(dialog.Image2));
    EXPECT_TRUE(closed.isEmpty());
    EXPECT_EQ(rec.CARDSEQ, 0);
    EXPECT_EQ(rec.CARD_APPR_NO, QString());
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT CARDSEQ FROM HTABLE_SUB WHERE TABLENO = 1")).toInt(), 0);
}
