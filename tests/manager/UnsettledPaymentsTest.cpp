// Manager mode's list of the payments that wait for staff, and what staff's decisions write.
#include "ManagerFixture.h"
#include "support/CaseName.h"
#include "support/Finger.h"
#include "support/Visibility.h"
#include "support/WaitUntil.h"

#include "adapters/ApprovalRows.h"
#include "adapters/VanNetworks.h"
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
#include <QRegularExpression>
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
        order17.ORDER_TIME = QStringLiteral("20240630100000");
        order17.ORDNO = 17;
    }
    TORDER_REC_AMT order17; // the order the records are of
    qint64 staffRow(Kind kind, qint64 amount, const QString &keys)
    {
        payintent::Intent i = payintent::forOrder(order17, kind, 1, amount, QStringLiteral("NET"), keys);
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
    {"change paid out", Kind::Payout, "purpose=change", Decision::PaidOut, "12,000", true, kCash,
     "3|12000|12000|0|20240630100000|no code"},
    // nothing typed is no count: never booked as paid in full
    {"change paid out, no amount typed", Kind::Payout, "purpose=change", Decision::PaidOut, "", false, kCash, ""},
    {"change paid out, blank typed", Kind::Payout, "purpose=change", Decision::PaidOut, "  ", false, kCash, ""},
    {"change not paid out", Kind::Payout, "purpose=change", Decision::NotPaidOut, "", true, kCash,
     "1|12000|12000|12000|20240630100000|code"},
    {"pay-back paid out", Kind::Payout, "purpose=payback", Decision::PaidOut, "12000", true, kCash, ""},
    {"pay-back paid out, no amount typed", Kind::Payout, "purpose=payback", Decision::PaidOut, "", false, kCash, ""},
    {"pay-back not paid out", Kind::Payout, "purpose=payback", Decision::NotPaidOut, "", true, kCash,
     "0|12000|12000|12000|20240630100000|code"},
    {"change part paid", Kind::Payout, "purpose=change", Decision::PaidOut, "5,000", true, kCash,
     "1|12000|12000|7000|20240630100000|code"},
    {"change paid more than asked", Kind::Payout, "purpose=change", Decision::PaidOut, "13000", false, kCash, ""},
    // a refund settled by staff is the sale's refund row the cancellation reads
    {"refund paid out", Kind::Payout, "purpose=refund;sale=20240629/2/5;bill=B5", Decision::PaidOut, "12000", true,
     kRefund, "1|20240629|2|5|12000|0|no code"},
    {"refund paid out, no amount typed", Kind::Payout, "purpose=refund;sale=20240629/2/5;bill=B5", Decision::PaidOut,
     "", false, kRefund, ""},
    {"dispense paid out, no amount typed", Kind::Payout, "purpose=dispense", Decision::PaidOut, "", false,
     "SELECT SALEGB, RETURN_1000, RETURN_500, RETURN_100 FROM KIOSK_CASH", ""},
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

INSTANTIATE_TEST_SUITE_P(Staff, Decisions, ::testing::ValuesIn(kDecisions),
                         [](const auto &info) { return caseName(info.param.name); });

// Staff book a card record with the approval number the network gave; a row of that number is
// already stored. Approval numbers recur across networks and days: only the row of this very
// charge (this network's terminal, its day) or the row the record itself names is booked as it
// stands; any other stays the charge it is, and the record gets a row of its own.
struct SameNumberCase
{
    const char *name;
    const char *terminal; // of the stored row
    const char *date;     // its approval date
    bool vorla;           // a Vorla payment's row
    bool named;           // the record names that row (a late approval stored on it)
    bool booked;          // that row is the one booked
};

void PrintTo(const SameNumberCase &c, std::ostream *os)
{
    *os << c.name;
}

struct SameNumber
    : PaymentChecksTest
    , ::testing::WithParamInterface<SameNumberCase>
{
};

TEST_P(SameNumber, StaffBookOnlyTheRowOfThatCharge)
{
    const SameNumberCase &c = GetParam();
    VanRow row;
    row.TRS = QStringLiteral("CB");
    row.TERMNO = QString::fromUtf8(c.terminal);
    row.CustNo = QString::fromUtf8(c.date);
    row.SALEDATE = row.CustNo + QStringLiteral("100100");
    row.PASSNO = QStringLiteral("30012345");
    row.RCVCOD = c.vorla ? QStringLiteral("TONG") : QString();
    row.TOTAMOUNT = QStringLiteral("000012000");
    row.ETX = QStringLiteral("00");
    row.CR = QStringLiteral("1");
    QString error;
    ASSERT_TRUE(SqlApprovalStore(store.db()).saveVan(row, 0, &error)) << error.toStdString();

    payintent::Intent i = payintent::forOrder(order17, Kind::Card, 1, 12000, QStringLiteral("VAN1"),
                                              QStringLiteral("request=approval;terminal=KS00001;months=0"));
    i.state = payintent::State::Staff;
    if (c.named)
        i.rowKey = row.ISEQ;
    const qint64 id = payintent::open(store.db(), i);
    ASSERT_GT(id, 0);
    const paychecks::Outcome out = paychecks::decide(store.db(), payintent::byId(store.db(), id), Decision::Approved,
                                                     QStringLiteral("30012345"), QStringLiteral("2024-06-30 10:01"));
    ASSERT_TRUE(out.ok) << out.text.toStdString();
    const qint64 paidBy = store.scalar(QStringLiteral("SELECT CARDSEQ FROM HTABLE_SUB")).toLongLong();
    EXPECT_EQ(paidBy, out.rowKey);
    const QStringList rows = store.rows(QStringLiteral("SELECT ISEQ FROM VAN WHERE PASSNO = '30012345'"));
    if (c.booked) {
        EXPECT_EQ(paidBy, row.ISEQ);
        EXPECT_EQ(rows.size(), 1);
    } else {
        // the charge of the other network or day is left as it was, for its own record
        EXPECT_NE(paidBy, row.ISEQ);
        EXPECT_EQ(rows.size(), 2);
        EXPECT_EQ(store.rows(QStringLiteral("SELECT TRIM(TERMNO), TRIM(CUSTNO), TRIM(COALESCE(RCVCOD, '')) FROM VAN "
                                            "WHERE ISEQ = ?"),
                             {paidBy}),
                  QStringList{QStringLiteral("KS00001|20240630|")});
    }
}

// clang-format off
const SameNumberCase kSameNumbers[] = {
    {"this network this day", "KS00001", "20240630", false, false, true},
    {"another network's terminal", "NI77777", "20240630", false, false, false},
    {"this network another day", "KS00001", "20240629", false, false, false},
    {"a Vorla payment", "", "20240630", true, false, false},
    // a late approval the kiosk stored on the record: its row, whatever terminal its answer named
    {"the record's own row", "SMT0001", "20240630", false, true, true},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Staff, SameNumber, ::testing::ValuesIn(kSameNumbers),
                         [](const auto &info) { return caseName(info.param.name); });

// The words staff read on the screen: shown, readable, in Korean sentences. A raw stamp, a
// network code, an English word of the program or a record dump is no word for staff. A
// network's own words are quoted as it gave them, in whatever language.
::testing::AssertionResult readsAsWords(const QString &shown)
{
    static const QRegularExpression quoted(QStringLiteral("\"[^\"\n]*\""));
    const QString text = QString(shown).remove(quoted);
    static const QRegularExpression stamp(QStringLiteral("\\d{12,14}"));
    static const QRegularExpression code(QStringLiteral("VAN\\d|STAFF|OPEN|CARD|PAYOUT|GIFT|#\\d"));
    // Latin words beyond the names staff know (networks, Vorla, POS)
    static const QRegularExpression latin(QStringLiteral("[A-Za-z]{2,}"));
    static const QStringList names{u("KSNET"), u("FIRST"),  u("DATA"),    u("NICE"),  u("JTNet"), u("KIS"),
                                   u("DAOU"),  u("Tavrin"), u("Smartro"), u("KOVAN"), u("Vorla"), u("POS")};
    if (text.trimmed().isEmpty())
        return ::testing::AssertionFailure() << "no words";
    if (const auto m = stamp.match(text); m.hasMatch())
        return ::testing::AssertionFailure()
               << "raw stamp " << m.captured().toStdString() << " in: " << text.toStdString();
    if (const auto m = code.match(text); m.hasMatch())
        return ::testing::AssertionFailure() << "code " << m.captured().toStdString() << " in: " << text.toStdString();
    for (auto it = latin.globalMatch(text); it.hasNext();) {
        const QString w = it.next().captured();
        if (!names.contains(w))
            return ::testing::AssertionFailure() << "English word " << w.toStdString() << " in: " << text.toStdString();
    }
    return ::testing::AssertionSuccess();
}

// Four records as the list gives them: a NICE charge with no word, a change pay-out of unknown
// outcome, a damaged record, and a JTNet charge the kiosk reverses by itself. Each is read in
// words: what, for which order, which network by its name, amount and time as a time, what is
// known and what is not, how to check, and for each key what it books.
TEST_F(PaymentChecksTest, EachRecordReadsAsStaffReadIt)
{
    Clock::setTestNow(QDateTime(QDate(2026, 12, 16), QTime(10, 48, 50)));
    const qint64 card =
        payintent::open(store.db(), payintent::forOrder(order17, Kind::Card, 1, 12000, QStringLiteral("VAN3"),
                                                        QStringLiteral("terminal=T1;months=0")));
    ASSERT_TRUE(
        payintent::settle(store.db(), card, payintent::State::Staff, QStringLiteral("why=no answer: outcome unknown")));
    const qint64 change =
        payintent::open(store.db(), payintent::forOrder(order17, Kind::Payout, 1, 3000, QStringLiteral("CASH"),
                                                        QStringLiteral("purpose=change")));
    ASSERT_TRUE(payintent::settle(store.db(), change, payintent::State::Staff,
                                  QStringLiteral("why=answer not believed: paid 9000 of 3000")));
    ASSERT_TRUE(
        store.exec(QStringLiteral("INSERT INTO PAY_INTENT (ID, POSNO, KIND, ORDSTAMP, AMOUNT, STATE, CRT_DATE) "
                                  "VALUES (900, '1', 'GIFT', '20240630100000', 5000, 'OPEN', '20261216104851')")));
    // a card record whose state reads as nothing this kiosk knows
    ASSERT_TRUE(store.exec(
        QStringLiteral("INSERT INTO PAY_INTENT (ID, POSNO, TABLENO, KIND, ORDSTAMP, ORDNO, AMOUNT, NETWORK, STATE, "
                       "CRT_DATE) VALUES (901, '1', 1, 'CARD', '20240630100000', 17, 7000, 'VAN10', ' op en', "
                       "'20261216104852')")));
    const qint64 reversal = payintent::open(
        store.db(), payintent::forOrder(order17, Kind::Card, 1, 12000, QStringLiteral("VAN4"),
                                        QStringLiteral("request=approval;ref.seq=77;why=no answer: outcome unknown")));
    ASSERT_GT(reversal, 0);
    // a points use its service never answered (it may have used the points)
    const qint64 points =
        payintent::open(store.db(), payintent::forOrder(order17, Kind::Points, 1, 9000, QStringLiteral("MEMBER"),
                                                        QStringLiteral("use=points;member=G0042;sale=981")));
    ASSERT_TRUE(payintent::settle(store.db(), points, payintent::State::Staff,
                                  QStringLiteral("why=no answer: outcome unknown")));
    // the list as another engineer's query may give it: every record that blocks, whatever
    // its state; this screen shows what it is given
    UnsettledPaymentsScreen screen(nullptr, store.db(), {});
    screen.show();
    ASSERT_TRUE(waitExposed(&screen));
    ManagerFixture::saveScreen(&screen, QStringLiteral("unsettled-payments"));
    ASSERT_GE(screen.lstItems->count(), 3);

    struct Expect
    {
        qint64 id;
        QStringList says; // in the list line or the facts
        QStringList keys; // the keys' words, each saying what it books
        bool entry, time; // an approval number or amount field, the approval time field
    };
    const QList<Expect> expected{
        {card,
         {u("신용카드 결제"), u("주문번호 17"), u("12,000원"), u("NICE"), u("2026-12-16 10:48:50"),
          u("2024-06-30 10:00:00"), u("모르는 것: 승인되었는지 모릅니다"), u("카드 승인 문자"),
          u("NICE 가맹점 거래 조회")},
         {u("승인됨:\n승인번호로 결제를"), u("승인 안됨:\n아무것도 기록하지")},
         true,
         true},
        {change,
         {u("거스름돈 지급"), u("3,000원"), u("현금기"), u("실제로 얼마가 나왔는지 모릅니다"),
          u("현금기 배출구와 금고"), u("자체의 입출금 합계")},
         {u("지급됨:\n입력한 금액을"), u("미지급:\n3,000원 전액을\n교환권으로")},
         true,
         false},
        {900,
         {u("알 수 없는 기록"), u("5,000원"), u("2026-12-16 10:48:51"), u("손상"), u("아무것도 하지 않았습니다")},
         {u("확인함:\n확인한 것으로")},
         false,
         false},
        {points,
         {u("포인트·쿠폰 사용"), u("9,000원"), u("답을 받지 못했습니다"), u("다른 결제를 받지 않습니다"),
          u("포인트 서비스가 처리했는지")},
         {u("확인함:\n확인한 것으로")},
         false,
         false},
        {reversal, {u("JTNet"), u("자동으로 취소"), u("이 목록에 남습니다")}, {}, false, false},
        {901,
         {u("신용카드 결제"), u("7,000원"), u("Tavrin"), u("처리 상태를 읽을 수 없습니다"),
          u("Tavrin 가맹점 거래 조회")},
         {u("확인함:\n확인한 것으로")},
         false,
         false},
    };
    for (const Expect &e : expected) {
        int row = -1;
        for (int r = 0; r < screen.items().size(); ++r)
            if (screen.items().at(r).id == e.id)
                row = r;
        if (row < 0) {
            // a record this kiosk's list query does not give yet (waiting for the reversal, a
            // state it cannot read): read as the screen would show it
            EXPECT_TRUE(e.id == reversal || e.id == 901) << "record " << e.id << " not listed";
            const QString facts = paychecks::factsText(payintent::byId(store.db(), e.id));
            EXPECT_TRUE(readsAsWords(facts));
            for (const QString &say : e.says)
                EXPECT_TRUE(facts.contains(say)) << say.toStdString() << " not in:\n" << facts.toStdString();
            const paychecks::Offer o = paychecks::offerFor(payintent::byId(store.db(), e.id));
            EXPECT_EQ(o.first, !e.keys.isEmpty());
            if (o.first)
                EXPECT_TRUE(o.firstText.startsWith(QString(e.keys.first()).replace(u("\n"), u(" "))));
            continue;
        }
        SCOPED_TRACE(e.id);
        screen.lstItems->setCurrentRow(row);
        const QString line = screen.lstItems->item(row)->text();
        const QString facts = screen.lblFacts->text();
        EXPECT_TRUE(readsAsWords(line));
        EXPECT_TRUE(readsAsWords(facts));
        EXPECT_TRUE(customerSees(screen.lstItems, 14));
        EXPECT_TRUE(customerSees(screen.lblFacts, 14));
        for (const QString &say : e.says)
            EXPECT_TRUE((line + facts).contains(say)) << say.toStdString() << " not in:\n"
                                                      << (line + u("\n") + facts).toStdString();
        QList<QPushButton *> keys;
        for (QPushButton *b : {screen.btnFirst, screen.btnSecond})
            if (b->isVisible())
                keys << b;
        ASSERT_EQ(keys.size(), e.keys.size());
        for (int k = 0; k < keys.size(); ++k) {
            EXPECT_TRUE(customerCanTouch(keys[k], 14));
            EXPECT_TRUE(captionFits(keys[k]));
            EXPECT_TRUE(keys[k]->text().startsWith(e.keys[k])) << keys[k]->text().toStdString();
            EXPECT_TRUE(readsAsWords(keys[k]->text()));
            // the facts say the same of each key
            EXPECT_TRUE(facts.contains(keys[k]->text().replace(u("\n"), u(" ")))) << keys[k]->text().toStdString();
        }
        EXPECT_EQ(screen.edtApproval->isVisible(), e.entry);
        EXPECT_EQ(screen.edtTime->isVisible(), e.time);
        if (e.entry) {
            EXPECT_TRUE(customerSees(screen.edtApproval, 14));
            EXPECT_TRUE(customerSees(screen.lblEntry, 14));
        }
        if (e.time) {
            EXPECT_TRUE(customerSees(screen.edtTime, 14));
            // the request's time, for staff to correct from the card message
            EXPECT_EQ(screen.edtTime->text(), u("2026-12-16 10:48:50"));
        }
    }
}

// Staff settle the waiting payments on the screen: a card needs the approval number and its
// time, which go on the row the receipt reads; a damaged record can only be closed.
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
    EXPECT_EQ(screen.lstItems->item(0)->text(), u("신용카드 결제 · 주문번호 17 · 12,000원 · 2024-06-30 10:15:07"));
    ASSERT_TRUE(customerCanTouch(screen.btnFirst));
    EXPECT_TRUE(screen.btnFirst->text().startsWith(u("승인됨:")));

    // without a number nothing is settled
    fingerTouch(screen.btnFirst);
    EXPECT_EQ(screen.lstItems->count(), 2);
    EXPECT_TRUE(screen.lblResult->text().contains(u("승인번호를 입력하세요")))
        << screen.lblResult->text().toStdString();

    for (const char *digit : {"3", "0", "0", "1"}) {
        QPushButton *key = screen.Keypad->key(QString::fromLatin1(digit));
        ASSERT_TRUE(key);
        ASSERT_TRUE(customerCanTouch(key));
        fingerTouch(key);
    }
    EXPECT_EQ(screen.edtApproval->text(), QStringLiteral("3001"));
    // the time from the card message, not the time of the touch
    screen.edtTime->setText(u("2024-06-30 10:00:41"));
    fingerTouch(screen.btnFirst);
    EXPECT_EQ(state(card), QStringLiteral("SETTLED"));
    EXPECT_EQ(store.rows(QStringLiteral("SELECT PASSNO, SALEDATE, CUSTNO FROM VAN")),
              QStringList{QStringLiteral("3001|20240630100041|20240630")});

    // the damaged record: its facts, one decision, no number
    ASSERT_EQ(screen.lstItems->count(), 1);
    EXPECT_TRUE(screen.lstItems->item(0)->text().startsWith(u("알 수 없는 기록 · 주문번호 모름")))
        << screen.lstItems->item(0)->text().toStdString();
    EXPECT_TRUE(screen.lblFacts->text().contains(u("손상되었습니다: 무슨 기록인지(종류)를 읽을 수 없습니다")));
    EXPECT_TRUE(customerCanTouch(screen.btnFirst));
    EXPECT_TRUE(screen.btnFirst->text().startsWith(u("확인함:")));
    EXPECT_FALSE(screen.btnSecond->isVisible());
    EXPECT_FALSE(screen.edtApproval->isVisible());
    fingerTouch(screen.btnFirst);
    EXPECT_EQ(screen.lstItems->count(), 0);
    EXPECT_TRUE(screen.lblResult->text().startsWith(u("처리되었습니다: 알 수 없는 기록")))
        << screen.lblResult->text().toStdString();
    EXPECT_FALSE(screen.btnFirst->isVisible());
    EXPECT_TRUE(vouchers.isEmpty());
}

// A pay-out is settled with the amount staff counted, never with an empty field taken as all:
// a staff member who does not count cannot book a 5,000 short pay-out as paid in full.
// A charge of unknown outcome whose order the customer then cleared ("전체취소"): the screen
// says the order is gone and that an approval booked now makes no sale, and never promises one.
TEST_F(PaymentChecksTest, AChargeWhoseOrderWasClearedPromisesNoSale)
{
    const qint64 card = staffRow(Kind::Card, 12000, QStringLiteral("terminal=T1;months=0"));
    ASSERT_GT(card, 0);
    UnsettledPaymentsScreen screen(nullptr, store.db(), [](const QString &, int) {});
    screen.show();
    ASSERT_TRUE(waitExposed(&screen));
    screen.lstItems->setCurrentRow(0);
    EXPECT_TRUE(screen.btnFirst->text().contains(u("판매가 됩니다"))) << screen.btnFirst->text().toStdString();
    EXPECT_FALSE(screen.lblFacts->text().contains(u("지워졌습니다")));

    screen.close();

    ASSERT_TRUE(store.exec(QStringLiteral("DELETE FROM HTABLE_SUB")));
    UnsettledPaymentsScreen later(nullptr, store.db(), [](const QString &, int) {});
    later.show();
    ASSERT_TRUE(waitExposed(&later));
    later.lstItems->setCurrentRow(0);
    ASSERT_TRUE(customerCanTouch(later.btnFirst));
    EXPECT_FALSE(later.btnFirst->text().contains(u("판매가 됩니다"))) << later.btnFirst->text().toStdString();
    EXPECT_TRUE(later.btnFirst->text().contains(u("승인만 남습니다"))) << later.btnFirst->text().toStdString();
    EXPECT_TRUE(later.lblFacts->text().contains(u("지워졌습니다"))) << later.lblFacts->text().toStdString();
}

// Each kind's own words once its order is gone from the open orders: the cleared-order paragraph
// only for a charge whose order was given up unsold (the card's names the kiosk's cancel key,
// a Vorla or prepaid charge's the service staff cancel it at); never for a sold order's change,
// a damaged record or a pre-order's charge. A damaged record names what is damaged.
TEST_F(PaymentChecksTest, EachRecordOfAGoneOrderSaysItsOwnWords)
{
    struct Case
    {
        const char *name;
        const char *insert; // PAY_INTENT (KIND, THING, THINGKEY, EFFECT, REQKEYS)
        bool sold;          // the order became a sale
        const char *says;   // nullptr: no cleared-order paragraph
        const char *damage; // what the damaged record says is damaged
    };
    const Case cases[] = {
        {"card charge", "'CARD', 'ORDER', '20240630100000', 'CARD', 'request=approval'", false, "그 키로 취소합니다",
         nullptr},
        {"vorla charge", "'VORLA', 'ORDER', '20240630100000', 'VORLA', ''", false,
         "Vorla에서 직접 취소한 뒤 그 취소 번호로 닫습니다", nullptr},
        {"prepaid charge", "'PREPAID', 'ORDER', '20240630100000', 'PREPAID', 'card=3B8F'", false,
         "선불카드 서버에서 직접 취소한 뒤", nullptr},
        {"change of a sold order", "'PAYOUT', 'ORDER', '20240630100000', 'CHANGE', 'purpose=change'", true, nullptr,
         nullptr},
        {"card charge of a sold order", "'CARD', 'ORDER', '20240630100000', 'CARD', ''", true, nullptr, nullptr},
        {"pre-order charge", "'CARD', 'PREORDER', 'P77', 'CARD', ''", false, nullptr, nullptr},
        {"voucher payout whose keys say change", "'PAYOUT', 'VOUCHER', 'V1', 'VPAYOUT', 'purpose=change'", false,
         nullptr, "교환권 지급으로 기록되었는데 요청 내용은 거스름돈 지급을 말합니다"},
        {"card charge whose state is damaged", "'CARD', 'ORDER', '20240630100000', 'CARD', ''", false, nullptr,
         "처리 상태를 읽을 수 없습니다"},
    };
    ASSERT_TRUE(store.exec(QStringLiteral("DELETE FROM HTABLE_SUB")));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(store.exec(QStringLiteral("DELETE FROM PAY_INTENT")));
        ASSERT_TRUE(store.exec(QStringLiteral("DELETE FROM HSALETOTAL")));
        if (c.sold) {
            ASSERT_TRUE(store.exec(QStringLiteral("INSERT INTO HSALETOTAL (POSNO, PSEQ, MJDT, TABLENO, INPUTDT) VALUES "
                                                  "(1, 5, '20240630', 17, '20240630100410')")));
        }
        const bool stateDamaged = QByteArray(c.name).contains("state");
        ASSERT_TRUE(store.exec(QStringLiteral("INSERT INTO PAY_INTENT (ID, POSNO, TABLENO, ORDSTAMP, ORDNO, AMOUNT, "
                                              "NETWORK, STATE, KIND, THING, THINGKEY, EFFECT, REQKEYS) VALUES (50, "
                                              "'1', 1, '20240630100000', 17, 12000, '%1', '%2', %3)")
                                   .arg(QByteArray(c.insert).startsWith("'VORLA'") ? u("VORLA") : u("VAN3"),
                                        stateDamaged ? u("stuck") : u("STAFF"), QString::fromUtf8(c.insert))));
        const payintent::Intent i = payintent::byId(store.db(), 50);
        const QString facts = paychecks::factsText(i, paychecks::orderGone(store.db(), i));
        EXPECT_EQ(facts.contains(u("지워졌습니다")), c.says != nullptr) << facts.toStdString();
        if (c.says) {
            EXPECT_TRUE(facts.contains(u(c.says))) << facts.toStdString();
        }
        EXPECT_EQ(i.damaged(), c.damage != nullptr);
        if (c.damage) {
            EXPECT_TRUE(facts.contains(u(c.damage))) << facts.toStdString();
            EXPECT_FALSE(facts.contains(u("주문 시각이 없습니다"))) << facts.toStdString();
        }
    }
}

// The words built from parts take the particle of the word before them.
TEST_F(PaymentChecksTest, HowToCheckTakesTheParticleOfItsWord)
{
    const qint64 charge = staffRow(Kind::Card, 12000, QStringLiteral("request=approval"));
    const qint64 cancel = staffRow(Kind::Card, 12000, QStringLiteral("request=cancel;approval=30012345"));
    EXPECT_TRUE(paychecks::factsText(payintent::byId(store.db(), charge)).contains(u("12,000원 승인이 있는지")));
    EXPECT_TRUE(paychecks::factsText(payintent::byId(store.db(), cancel)).contains(u("12,000원 취소가 있는지")))
        << paychecks::factsText(payintent::byId(store.db(), cancel)).toStdString();
}

// An answer that came, late or to the kiosk's own reversal, is told as the network gave it: paid
// with its approval number, not paid with its code, a reversal refused with its code and words.
// "No answer" is said only where none came.
TEST_F(PaymentChecksTest, WhatAnAnswerSaidIsToldNeverNoAnswer)
{
    const struct
    {
        const char *name;
        Kind kind;
        const char *network;
        const char *result; // the record's facts as the kiosk left them
        QStringList says;
    } cases[] = {
        {"late Vorla answer: not paid",
         Kind::Vorla,
         "VORLA",
         "why=answered after the dialog closed;code=8001;said=잔액부족;approval=;trade=;answered=;date=",
         {u("Vorla의 답: 결제 안됨 (코드 8001, \"잔액부족\")")}},
        {"late Vorla answer: paid",
         Kind::Vorla,
         "VORLA",
         "why=answered after the dialog closed;code=0;said=;approval=44556677;trade=T1;answered=12000;"
         "date=20240630100130",
         {u("Vorla의 답: 승인 (승인번호 44556677"), u("2024-06-30 10:01:30")}},
        {"JTNet reversal refused",
         Kind::Card,
         "VAN4",
         "why=no answer, its reversal refused;code=7001;said=NO ORIGINAL;reversal=asked",
         {u("자동 취소(망취소)를 보냈으나, JTNet의 답은 취소 거절입니다 (코드 7001, \"NO ORIGINAL\")"),
          u("카드에서 돈이 빠져나갔는지 모릅니다")}},
        {"JTNet reversal unanswered",
         Kind::Card,
         "VAN4",
         "why=no answer, nor to its reversal;reversal=asked",
         {u("그 취소에도 답이 없었습니다")}},
        {"an approval whose number is spoilt",
         Kind::Card,
         "VAN6",
         "why=approval number longer than 12 characters",
         {u("KIS의 답은 승인이었으나 승인번호가 12자보다 길어 (손상된 답) 저장하지 않았습니다"),
          u("실제로 승인되었는지, 어떤 승인번호인지 모릅니다")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 id =
            payintent::open(store.db(), payintent::forOrder(order17, c.kind, 1, 12000, QString::fromLatin1(c.network),
                                                            QStringLiteral("request=approval")));
        ASSERT_TRUE(payintent::settle(store.db(), id, payintent::State::Staff, QString::fromUtf8(c.result)));
        const QString facts = paychecks::factsText(payintent::byId(store.db(), id));
        for (const QString &say : c.says)
            EXPECT_TRUE(facts.contains(say)) << say.toStdString() << " not in:\n" << facts.toStdString();
        EXPECT_FALSE(facts.contains(u("답을 받지 못했습니다"))) << facts.toStdString();
        EXPECT_TRUE(readsAsWords(facts));
    }
}

// Over every network: a refused reversal is told as refused, by the network's own name, with
// the code and the words it answered.
TEST_F(PaymentChecksTest, EachNetworksRefusedReversalIsToldWithItsCode)
{
    for (const VanNetworkRow &row : vanNetworks()) {
        SCOPED_TRACE(row.name);
        const qint64 id =
            payintent::open(store.db(), payintent::forOrder(order17, Kind::Card, 1, 9000,
                                                            QStringLiteral("VAN%1").arg(row.VANGB.first()),
                                                            QStringLiteral("request=approval")));
        ASSERT_TRUE(payintent::settle(store.db(), id, payintent::State::Staff,
                                      QStringLiteral("why=no answer, its reversal refused;code=E123;said=거래 불가")));
        const QString facts = paychecks::factsText(payintent::byId(store.db(), id));
        const QString told = QStringLiteral("%1의 답은 취소 거절입니다 (코드 E123, \"거래 불가\")").arg(row.name);
        EXPECT_TRUE(facts.contains(told)) << facts.toStdString();
    }
}

TEST_F(PaymentChecksTest, APayOutIsSettledOnlyWithTheAmountTyped)
{
    const qint64 id = staffRow(Kind::Payout, 9000, QStringLiteral("purpose=change"));
    QStringList vouchers;
    UnsettledPaymentsScreen screen(
        nullptr, store.db(), [&](const QString &code, int amount) { vouchers << QString::number(amount) + code; });
    screen.show();
    ASSERT_TRUE(waitExposed(&screen));
    ASSERT_TRUE(customerCanTouch(screen.btnFirst));
    ASSERT_TRUE(customerSees(screen.edtApproval));
    EXPECT_TRUE(screen.edtApproval->text().isEmpty());
    EXPECT_EQ(screen.lblEntry->text(), u("나온 금액"));
    fingerTouch(screen.btnFirst);
    EXPECT_EQ(state(id), QStringLiteral("STAFF"));
    EXPECT_TRUE(store.rows(QStringLiteral("SELECT SALEGB FROM KIOSK_CASH")).isEmpty());
    EXPECT_TRUE(screen.lblResult->text().contains(u("나온 금액을 세어 입력하세요")))
        << screen.lblResult->text().toStdString();
    EXPECT_EQ(screen.lstItems->count(), 1);

    // counted: 4,000 came out, the 5,000 short is owed on a voucher
    for (const char *digit : {"4", "0", "0", "0"})
        fingerTouch(screen.Keypad->key(QString::fromLatin1(digit)));
    fingerTouch(screen.btnFirst);
    EXPECT_EQ(state(id), QStringLiteral("SETTLED"));
    EXPECT_EQ(store.rows(QStringLiteral("SELECT SALEGB, REQ_AMT, RES_AMT FROM KIOSK_CASH")),
              QStringList{QStringLiteral("1|9000|5000")});
    ASSERT_EQ(vouchers.size(), 1);
    EXPECT_TRUE(vouchers.first().startsWith(QStringLiteral("5000")));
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

    EXPECT_FALSE(payout({}, Decision::PaidOut).ok); // nothing typed: nothing paid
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
    EXPECT_TRUE(screen.btnFirst->text().startsWith(u("지급됨:")));
    ASSERT_TRUE(customerCanTouch(screen.btnSecond));
    EXPECT_EQ(screen.btnSecond->text(), u("미지급:\n3,000원 전액을\n교환권으로 발행합니다"));
    fingerTouch(screen.btnSecond);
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
    ASSERT_TRUE(screen.btnFirst->text().startsWith(u("확인함:\n기록된 번호 C7788로")))
        << screen.btnFirst->text().toStdString();
    ASSERT_TRUE(customerCanTouch(screen.btnFirst));
    fingerTouch(screen.btnFirst);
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
    fingerTouch(menu.btnPayChecks);
    EXPECT_EQ(screens->opened, 1);
    EXPECT_EQ(menu.btnPayChecks->text(), QStringLiteral("결제확인\n0"));
}

} // namespace
