// Manager mode's list of the payments that wait for staff, and what staff's decisions write.
#include "ManagerFixture.h"
#include "support/Visibility.h"
#include "support/WaitUntil.h"

#include "core/store/OrderRecord.h"
#include "core/widgets/ScreenWidgets.h"
#include "manager/CountEntry.h"
#include "manager/ManagerScreens.h"
#include "manager/sales/PaymentChecks.h"
#include "manager/TfmManage.h"
#include "manager/sales/UnsettledPaymentsScreen.h"
#include "sale/MoneyGuard.h"
#include "sale/PaymentIntents.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

namespace {

using payintent::Kind;
using paychecks::Decision;

// POS 1's open order 17 of 2024-06-30 10:00:00 (12,000 won) waits in HTABLE_SUB.
struct PaymentChecksTest
    : ::testing::Test
    , ManagerFixture
{
    PaymentChecksTest()
    {
        settings().CurPosNO = QStringLiteral("1");
        businessDay().SALEORIGIN = QStringLiteral("20240630");
        store.exec(QStringLiteral("INSERT INTO HTABLE_SUB (POSNO, TABLENO, ORDNO, AMOUNT, DLNAME) VALUES (1, 1, 17, "
                                  "12000, '20240630100000')"));
        ORDER_REC_AMT.clear();
        ORDER_REC_AMT.ORDER_TIME = QStringLiteral("20240630100000");
        ORDER_REC_AMT.ORDNO = 17;
    }
    ~PaymentChecksTest() override { ORDER_REC_AMT.clear(); }
    qint64 staffRow(Kind kind, qint64 amount, const QString &keys)
    {
        payintent::Intent i = payintent::forOrder(kind, 1, amount, QStringLiteral("NET"), keys);
        i.state = payintent::State::Staff;
        return payintent::open(store.db(), i);
    }
    QString state(qint64 id) const
    {
        return store.scalar(QStringLiteral("SELECT STATE FROM PAY_INTENT WHERE ID = ?"), {id}).toString();
    }
};

struct DecisionCase
{
    const char *name;
    Kind kind;
    const char *keys;
    Decision decision;
    const char *approvalNo;
    bool ok;
    const char *query; // what the decision wrote
    const char *wrote; // its rows, '|'-joined, rows by ';'; "#" stands for the new key
};

void PrintTo(const DecisionCase &c, std::ostream *os)
{
    *os << c.name;
}

const char *const kVan = "SELECT TRS, PASSNO, TOTAMOUNT, MONTHDIV, CR FROM VAN";
const char *const kRefund =
    "SELECT SALEGB, MJDT, POSNO, PSEQ, REQ_AMT, RES_AMT, "
    "TRIM(CASE WHEN COALESCE(BARCODENO, '') = '' THEN 'no code' ELSE 'code' END) FROM KIOSK_CASH";
const char *const kCash = "SELECT SALEGB, TOTALAMT, REQ_AMT, RES_AMT, ORDSTAMP, "
                          "TRIM(CASE WHEN COALESCE(BARCODENO, '') = '' THEN 'no code' ELSE 'code' END) FROM KIOSK_CASH";

// clang-format off
const DecisionCase kDecisions[] = {
    {"card approved", Kind::Card, "months=3", Decision::Approved, "30012345", true, kVan, "CB|30012345|000012000|03|1"},
    {"card approved without a number", Kind::Card, "", Decision::Approved, " ", false, kVan, ""},
    {"card not charged", Kind::Card, "", Decision::NotCharged, "", true, kVan, ""},
    {"vorla approved", Kind::Vorla, "", Decision::Approved, "77", true, kVan, "CB|77|000012000|00|1"},
    {"prepaid approved", Kind::Prepaid, "card=3B8F;meals=2", Decision::Approved, "1", true,
     "SELECT APPRGB, TRACKII, POINT, BPOINT, VANFEE FROM HPTAPPR", "08|3B8F|12000|2|1"},
    {"change paid out", Kind::Payout, "purpose=change", Decision::PaidOut, "", true, kCash,
     "3|12000|12000|0|20240630100000|no code"},
    {"change not paid out", Kind::Payout, "purpose=change", Decision::NotPaidOut, "", true, kCash,
     "1|12000|12000|12000|20240630100000|code"},
    {"pay-back paid out", Kind::Payout, "purpose=payback", Decision::PaidOut, "", true, kCash, ""},
    {"pay-back not paid out", Kind::Payout, "purpose=payback", Decision::NotPaidOut, "", true, kCash,
     "0|12000|12000|12000|20240630100000|code"},
    {"change part paid", Kind::Payout, "purpose=change", Decision::PaidOut, "5,000", true, kCash,
     "1|12000|12000|7000|20240630100000|code"},
    {"change paid more than asked", Kind::Payout, "purpose=change", Decision::PaidOut, "13000", false, kCash, ""},
    // a refund settled by staff is the sale's refund row the cancellation reads
    {"refund paid out", Kind::Payout, "purpose=refund;sale=20240629/2/5;bill=B5", Decision::PaidOut, "", true, kRefund,
     "1|20240629|2|5|12000|0|no code"},
    {"refund part paid", Kind::Payout, "purpose=refund;sale=20240629/2/5;bill=B5", Decision::PaidOut, "9000", true,
     kRefund, "1|20240629|2|5|12000|3000|code"},
    {"refund not paid out", Kind::Payout, "purpose=refund;sale=20240629/2/5;bill=B5", Decision::NotPaidOut, "", true,
     kRefund, "1|20240629|2|5|12000|12000|code"},
    // a dispense that did not happen is no voucher; one that did is the machine's cash-out
    {"dispense paid out", Kind::Payout, "purpose=dispense", Decision::PaidOut, "3500", true,
     "SELECT SALEGB, RETURN_1000, RETURN_500, RETURN_100 FROM KIOSK_CASH", "2|-3|-1|0"},
    {"dispense not paid out", Kind::Payout, "purpose=dispense", Decision::NotPaidOut, "", true, kCash, ""},
    // a cancellation the network did make: on record for the next press, nothing stored here
    {"card cancellation made", Kind::Card, "request=cancel;approval=30012345", Decision::Approved, "30019999", true,
     kVan, ""},
    {"points checked", Kind::Points, "use=points", Decision::Checked, "", true, kVan, ""},
    {"approval of a pay-out refused", Kind::Payout, "purpose=change", Decision::Approved, "1", false, kCash, ""},
};
// clang-format on

struct Decisions
    : PaymentChecksTest
    , ::testing::WithParamInterface<DecisionCase>
{
};

TEST_P(Decisions, EachDecisionWritesItsRowsWithTheSettlementOnce)
{
    const DecisionCase &c = GetParam();
    const qint64 id = staffRow(c.kind, 12000, QString::fromUtf8(c.keys));
    ASSERT_GT(id, 0);
    const paychecks::Outcome out =
        paychecks::decide(store.db(), payintent::byId(store.db(), id), c.decision, QString::fromUtf8(c.approvalNo));
    EXPECT_EQ(out.ok, c.ok) << out.text.toStdString();
    EXPECT_EQ(store.rows(QString::fromUtf8(c.query)).join(QLatin1Char(';')).toStdString(), std::string(c.wrote));
    EXPECT_EQ(state(id), c.ok ? QStringLiteral("SETTLED") : QStringLiteral("STAFF"));
    // a voucher is printed exactly when a row owing money on a claim code was written
    EXPECT_EQ(!out.voucherCode.isEmpty(), std::string(c.wrote).find("|code") != std::string::npos);
    if (c.decision == Decision::Approved && c.ok) {
        // the open order gets the key of the stored payment, so the resume completes the sale
        const char *column = c.kind == Kind::Prepaid ? "ADVSEQ" : "CARDSEQ";
        EXPECT_EQ(store.scalar(QStringLiteral("SELECT %1 FROM HTABLE_SUB").arg(QLatin1String(column))).toLongLong(),
                  out.rowKey);
    }
    // taken once: a second decision changes nothing
    if (c.ok) {
        EXPECT_FALSE(
            paychecks::decide(store.db(), payintent::byId(store.db(), id), c.decision, QString::fromUtf8(c.approvalNo))
                .ok);
        EXPECT_EQ(store.rows(QString::fromUtf8(c.query)).join(QLatin1Char(';')).toStdString(), std::string(c.wrote));
    }
}

INSTANTIATE_TEST_SUITE_P(Staff, Decisions, ::testing::ValuesIn(kDecisions), [](const auto &info) {
    std::string n = info.param.name;
    for (char &ch : n)
        if (!isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return n;
});

// Staff see the waiting payments on the screen and settle them there; a damaged record is
// shown as it stands and can only be marked checked.
TEST_F(PaymentChecksTest, StaffSettleTheWaitingPaymentsOnTheScreen)
{
    const qint64 card = staffRow(Kind::Card, 12000, QStringLiteral("terminal=T1;months=0"));
    ASSERT_GT(card, 0);
    ASSERT_TRUE(
        store.exec(QStringLiteral("INSERT INTO PAY_INTENT (ID, POSNO, KIND, ORDSTAMP, AMOUNT, STATE, CRT_DATE) "
                                  "VALUES (900, '1', 'GIFT', '20240630100000', 5000, 'OPEN', '20240630100500')")));
    QStringList vouchers;
    UnsettledPaymentsScreen screen(
        nullptr, store.db(), [&](const QString &code, int amount) { vouchers << code + QString::number(amount); });
    screen.show();
    ASSERT_TRUE(waitExposed(&screen));
    ASSERT_EQ(screen.lstItems->count(), 2);
    EXPECT_TRUE(screen.lstItems->item(0)->text().startsWith(QStringLiteral("[카드] 12,000원  주문번호 17")))
        << screen.lstItems->item(0)->text().toStdString();
    EXPECT_TRUE(customerSees(screen.lstItems));
    EXPECT_TRUE(customerSees(screen.lblFacts));
    EXPECT_TRUE(screen.lblFacts->text().contains(QStringLiteral("주문번호 17 (주문시각 20240630100000)")));
    EXPECT_TRUE(customerCanTouch(screen.btnFirst));
    EXPECT_TRUE(customerCanTouch(screen.btnSecond));
    EXPECT_TRUE(customerSees(screen.edtApproval));
    EXPECT_EQ(screen.btnFirst->text(), QStringLiteral("승인됨 (승인번호)"));
    EXPECT_EQ(screen.btnSecond->text(), QStringLiteral("승인 안됨"));

    // without a number nothing is settled
    QTest::mouseClick(screen.btnFirst, Qt::LeftButton);
    EXPECT_EQ(screen.lstItems->count(), 2);
    EXPECT_TRUE(screen.lblResult->text().contains(QStringLiteral("승인번호를 입력하세요")));

    for (const char *digit : {"3", "0", "0", "1"}) {
        QPushButton *key = screen.Keypad->key(QString::fromLatin1(digit));
        ASSERT_TRUE(key);
        ASSERT_TRUE(customerCanTouch(key));
        QTest::mouseClick(key, Qt::LeftButton);
    }
    EXPECT_EQ(screen.edtApproval->text(), QStringLiteral("3001"));
    QTest::mouseClick(screen.btnFirst, Qt::LeftButton);
    EXPECT_EQ(state(card), QStringLiteral("SETTLED"));
    EXPECT_EQ(store.rows(QStringLiteral("SELECT PASSNO FROM VAN")), QStringList{QStringLiteral("3001")});

    // the damaged record: its facts, one decision, no number
    ASSERT_EQ(screen.lstItems->count(), 1);
    EXPECT_TRUE(screen.lstItems->item(0)->text().startsWith(QStringLiteral("[알수없음(GIFT)] 5,000원")))
        << screen.lstItems->item(0)->text().toStdString();
    EXPECT_TRUE(screen.lblFacts->text().contains(QStringLiteral("기록이 손상되었습니다")));
    EXPECT_TRUE(customerCanTouch(screen.btnFirst));
    EXPECT_EQ(screen.btnFirst->text(), QStringLiteral("확인함"));
    EXPECT_FALSE(screen.btnSecond->isVisible());
    EXPECT_FALSE(screen.edtApproval->isVisible());
    QTest::mouseClick(screen.btnFirst, Qt::LeftButton);
    EXPECT_EQ(screen.lstItems->count(), 0);
    EXPECT_TRUE(screen.lblResult->text().startsWith(QStringLiteral("처리되었습니다: [알수없음(GIFT)]")))
        << screen.lblResult->text().toStdString();
    EXPECT_FALSE(screen.btnFirst->isVisible());
    EXPECT_TRUE(vouchers.isEmpty());
}

// A voucher payout left to staff: "not paid" leaves the voucher payable as it is and issues
// no second voucher; a payout found made raises the voucher's amount paid, never beyond it.
TEST_F(PaymentChecksTest, AVoucherPayoutSettledByStaffIsReadFromTheVoucher)
{
    ASSERT_TRUE(store.exec(QStringLiteral("INSERT INTO KIOSK_CASH (BARCODENO, SALEGB, REQ_AMT, RES_AMT, OUTAMT, MJDT, "
                                          "POSNO) VALUES ('V1', '1', 5000, 5000, 0, '20240630', '1')")));
    auto payout = [&](const QString &entry, Decision d) {
        const qint64 id = staffRow(Kind::Payout, 5000, QStringLiteral("purpose=voucher;voucher=V1"));
        return paychecks::decide(store.db(), payintent::byId(store.db(), id), d, entry);
    };
    const paychecks::Outcome none = payout({}, Decision::NotPaidOut);
    EXPECT_TRUE(none.ok);
    EXPECT_TRUE(none.voucherCode.isEmpty());
    EXPECT_EQ(store.rows(QStringLiteral("SELECT BARCODENO, OUTAMT FROM KIOSK_CASH")),
              QStringList{QStringLiteral("V1|0")});

    EXPECT_TRUE(payout(QStringLiteral("3000"), Decision::PaidOut).ok);
    EXPECT_FALSE(payout(QStringLiteral("3000"), Decision::PaidOut).ok); // only 2,000 is still owed
    EXPECT_EQ(store.rows(QStringLiteral("SELECT BARCODENO, OUTAMT FROM KIOSK_CASH")),
              QStringList{QStringLiteral("V1|3000")});
}

// A change pay-out staff find unpaid: the voucher is printed for it.
TEST_F(PaymentChecksTest, AnUnpaidChangeIsPrintedOnAVoucher)
{
    staffRow(Kind::Payout, 3000, QStringLiteral("purpose=change"));
    QStringList vouchers;
    UnsettledPaymentsScreen screen(
        nullptr, store.db(), [&](const QString &code, int amount) { vouchers << QString::number(amount) + code; });
    screen.show();
    ASSERT_TRUE(waitExposed(&screen));
    EXPECT_EQ(screen.btnFirst->text(), QStringLiteral("지급됨"));
    ASSERT_TRUE(customerCanTouch(screen.btnSecond));
    EXPECT_EQ(screen.btnSecond->text(), QStringLiteral("미지급 (교환권)"));
    QTest::mouseClick(screen.btnSecond, Qt::LeftButton);
    const QString code = store.scalar(QStringLiteral("SELECT BARCODENO FROM KIOSK_CASH")).toString().trimmed();
    ASSERT_FALSE(code.isEmpty());
    EXPECT_EQ(vouchers, QStringList{QStringLiteral("3000") + code});
}

// A points cancellation the network made (its approval number on the record) waits for staff:
// "확인함" keeps that number as the outcome, so the cancellation's next press sends nothing.
TEST_F(PaymentChecksTest, ACheckedCancellationKeepsItsApprovalAndIsNotSentAgain)
{
    using namespace moneyguard;
    const Request cancel =
        Request::forThing(For::sale(QStringLiteral("20240629"), 1, 5), Effect::PointsCancel, 12000,
                          QStringLiteral("NET"), QStringLiteral("request=cancel"), QStringLiteral("P5001"));
    MoneyGuard guard(store.db());
    const Ticket first = guard.begin(cancel);
    ASSERT_TRUE(first.asked());
    ASSERT_TRUE(guard.toStaff(first.id, QStringLiteral("why=not stored;approval=C7788")));
    ASSERT_EQ(guard.check(cancel).go, Go::Done);

    UnsettledPaymentsScreen screen(nullptr, store.db(), {});
    screen.show();
    ASSERT_TRUE(waitExposed(&screen));
    ASSERT_EQ(screen.lstItems->count(), 1);
    screen.lstItems->setCurrentRow(0);
    ASSERT_EQ(screen.btnFirst->text(), QStringLiteral("확인함"));
    ASSERT_TRUE(customerCanTouch(screen.btnFirst));
    QTest::mouseClick(screen.btnFirst, Qt::LeftButton);
    EXPECT_EQ(state(first.id), QStringLiteral("SETTLED"));
    EXPECT_EQ(payintent::keyValue(payintent::byId(store.db(), first.id).result, QStringLiteral("approval")),
              QStringLiteral("C7788"));

    // the next press: nothing is asked of the network
    const Ticket again = guard.begin(cancel);
    EXPECT_FALSE(again.asked());
    EXPECT_EQ(again.verdict.go, Go::Done);
}

struct CountedScreens : IManagerScreens
{
    int waiting = 2;
    int opened = 0;
    void openUnsettledPayments(QWidget *) override
    {
        ++opened;
        waiting = 0;
    }
    int unsettledPayments() override { return waiting; }
};

TEST_F(PaymentChecksTest, TheMenuShowsHowManyWaitAndOpensTheList)
{
    auto screens = std::make_shared<CountedScreens>();
    TfmManage menu(nullptr, screens);
    menu.show();
    ASSERT_TRUE(waitExposed(&menu));
    ASSERT_TRUE(customerCanTouch(menu.btnPayChecks));
    EXPECT_EQ(menu.btnPayChecks->text(), QStringLiteral("결제확인\n2"));
    QTest::mouseClick(menu.btnPayChecks, Qt::LeftButton);
    EXPECT_EQ(screens->opened, 1);
    EXPECT_EQ(menu.btnPayChecks->text(), QStringLiteral("결제확인\n0"));
}

} // namespace
