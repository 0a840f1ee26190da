// Each network's answer is read once: the verdict of its reading (approved, refused, not sent, no
// word) is what the record of the request, the approval row and the order's key hold. A table of
// answers is generated per network from an approval spoilt one way or two (codes padded, cut,
// blank or garbled; approval numbers missing, padded or overlong; amounts blank, negative,
// garbled, overlong or another), each charged through the real run against a store, and the
// verdict expected is written from the rules, not from the code:
//  - a code that reads as the network's approval once trimmed is an approval; a blank, cut or
//    garbled code says nothing (no word); another readable code is a refusal;
//  - an approval without an approval number, with one longer than the 12 characters every
//    network's cancellation sends back, or naming an amount that cannot be read, is no word;
//  - an approval for another amount is stored with the amount approved, never as the order's.
#include "adapters/VanAdapter.h"
#include "adapters/VanNetworks.h"
#include "payment/card/VanPaymentRun.h"
#include "PaymentDialogFixture.h"
#include "sale/PaymentIntents.h"
#include "support/NetworkRows.h"

#include <QHash>
#include <cctype>
#include <functional>
#include <vector>

namespace reading {

using Line = StandinProgramFolder::Line;

constexpr qint64 kAsked = 12000;
constexpr qint64 kOther = 11000;

enum class CodeForm { Exact, PaddedRight, PaddedLeft, Cut, Blank, Garbled, Refusal };
enum class NumberForm { Plain, Missing, Padded, Overlong };
enum class AmountForm { Asked, Blank, Negative, Garbled, Overlong, Other };

const char *name(CodeForm f)
{
    switch (f) {
    case CodeForm::Exact: return "code";
    case CodeForm::PaddedRight: return "code padded after";
    case CodeForm::PaddedLeft: return "code padded before";
    case CodeForm::Cut: return "code cut";
    case CodeForm::Blank: return "code blank";
    case CodeForm::Garbled: return "code garbled";
    case CodeForm::Refusal: return "refusal code";
    }
    return "?";
}
const char *name(NumberForm f)
{
    switch (f) {
    case NumberForm::Plain: return "number";
    case NumberForm::Missing: return "no number";
    case NumberForm::Padded: return "number padded";
    case NumberForm::Overlong: return "number overlong";
    }
    return "?";
}
const char *name(AmountForm f)
{
    switch (f) {
    case AmountForm::Asked: return "amount asked";
    case AmountForm::Blank: return "amount blank";
    case AmountForm::Negative: return "amount negative";
    case AmountForm::Garbled: return "amount garbled";
    case AmountForm::Overlong: return "amount overlong";
    case AmountForm::Other: return "another amount";
    }
    return "?";
}

// One network's answers: how its client writes them, and what its fields can hold.
struct Readings
{
    QString approvalCode; // the network's approval, as it answers it
    QString refusalCode;  // a readable code that is none of its own client's words
    // Fields cut to a fixed width cannot carry padding or more than the width.
    bool fixedWidth;
    int numberWidth;    // the approval number's field (fixed-width answers)
    bool carriesAmount; // the answer names what it approved
    int amountDigits;   // zero-padded width of an amount it names (0: as a plain number)
    bool amountBounded; // its client cuts the amount to a width: it can never run past 15 digits
    // A charge it gave no word on waits open for its time-out cancellation, not for staff.
    bool reversesNoWord;
    std::function<QList<Line>(const QString &code, const QString &number, const QString &amount)> answer;
};

QString field(const QString &value, int width)
{
    return value.leftJustified(width, QLatin1Char(' '), true);
}

QList<Line> tavrin(const QString &code, const QString &number, const QString &amount)
{
    return {{1, tavrinApproval(number, code, amount)}};
}

QList<Line> nice(const QString &code, const QString &number, const QString &amount)
{
    // "=" gives the amount as it stands (the stand-in answers the asked one otherwise)
    return {{1, niceApproval(number, code)
                    .replace("\x1c"
                             "12000\x1c",
                             "\x1c=" + amount.toUtf8() + "\x1c")}};
}

QList<Line> kovan(const QString &code, const QString &number, const QString &amount)
{
    return {{0, fsJoin({QStringLiteral("0210"), code, QStringLiteral("01012345678"), QStringLiteral("00"), amount,
                        QStringLiteral("240305"), QStringLiteral("142540"), number, QStringLiteral("112233445"),
                        QStringLiteral("000123"), QStringLiteral("KB국민카드"), QString(), QString(),
                        QStringLiteral("정상승인"), QStringLiteral("감사합니다"), QString(), QString(), QString()})}};
}

QList<Line> smartro(const QString &code, const QString &number, const QString &amount)
{
    QStringList f(26);
    f[0] = QStringLiteral("0102");
    f[1] = QStringLiteral("01");
    f[2] = QStringLiteral("5570-42**-****-9876");
    f[3] = amount;
    f[4] = QStringLiteral("1091");
    f[5] = QStringLiteral("0");
    f[6] = QStringLiteral("00");
    f[7] = number;
    f[8] = QStringLiteral("20240305");
    f[9] = QStringLiteral("142540");
    f[12] = QStringLiteral("DPT0TEST01");
    f[13] = QStringLiteral("0101비씨카드매입");
    f[14] = QStringLiteral("0102비씨카드");
    f[16] = code;
    f[17] = QStringLiteral("정상승인");
    return {{7, "state=1I\x1e"
                "complete@5="
                    + f.join(QChar(0x1c)).toUtf8()}};
}

QList<Line> daou(const QString &code, const QString &number, const QString &amount)
{
    QByteArray a = daouCardApproval(QStringLiteral("30012345"));
    put(a, 23, field(code, 4));
    put(a, 69, field(number, 12));
    put(a, 159, field(amount, 12));
    return {{1, "K110"}, {1, a}};
}

QList<Line> ksnet(const QString &code, const QString &number, const QString &)
{
    QByteArray a = ksnetAnswer(QStringLiteral("0000"));
    put(a, 42, field(code, 4));
    put(a, 95, field(number, 12));
    return {{1, a}};
}

QList<Line> jtnet(const QString &code, const QString &number, const QString &)
{
    QByteArray a = jtnetCardApproval(QStringLiteral("300123456789"));
    const int head = 6; // the blanks and length digits the adapter drops
    a.replace(head + 96, 4, field(code, 4).toLatin1());
    a.replace(head + 100, 12, field(number, 12).toLatin1());
    return {{1, a}};
}

QList<Line> firstData(const QString &code, const QString &number, const QString &)
{
    // the stand-in takes the last line of a name
    return {{1, firstDataApproval()
                    + cp949::encode(QStringLiteral("Output:응답코드=0|%1\nOutput:승인번호=0|%2\n").arg(code, number))}};
}

QList<Line> kis(const QString &code, const QString &number, const QString &)
{
    return {{1, QStringLiteral("outRtn=0\noutReplyCode=%1\noutAuthNo=%2\noutIssuerName=현대카드\n"
                               "outIssuerCode=04\noutAccepterName=현대카드매입\noutAccepterCode=0404\n"
                               "outReplyDate=20240305142540\noutCardNo=9490-81**-****-1111\n")
                    .arg(code, number)
                    .toUtf8()}};
}

// The readings of each network, by its id. The networks tested are the rows of the network
// table: a network added there without its readings here fails its test.
const QHash<VanNetwork, Readings> &readings()
{
    static const QHash<VanNetwork, Readings> all = {
        {VanNetwork::Tavrin, {QStringLiteral("0000"), QStringLiteral("7003"), false, 0, true, 9, false, false, tavrin}},
        {VanNetwork::NICE, {QStringLiteral("0000"), QStringLiteral("7003"), false, 0, true, 0, false, false, nice}},
        {VanNetwork::KOVAN, {QStringLiteral("0000"), QStringLiteral("1001"), false, 0, true, 9, true, false, kovan}},
        {VanNetwork::Smartro, {QStringLiteral("00"), QStringLiteral("51"), false, 0, true, 0, false, false, smartro}},
        {VanNetwork::DAOU, {QStringLiteral("0000"), QStringLiteral("7003"), true, 12, true, 0, true, false, daou}},
        {VanNetwork::KSNET, {QStringLiteral("0000"), QStringLiteral("7003"), true, 12, false, 0, false, false, ksnet}},
        {VanNetwork::JTNet, {QStringLiteral("0000"), QStringLiteral("7003"), true, 12, false, 0, false, true, jtnet}},
        {VanNetwork::FirstData,
         {QStringLiteral("0000"), QStringLiteral("7003"), false, 0, false, 0, false, false, firstData}},
        {VanNetwork::KIS, {QStringLiteral("0000"), QStringLiteral("7003"), false, 0, false, 0, false, false, kis}},
    };
    return all;
}

QString codeText(const Readings &n, CodeForm f)
{
    switch (f) {
    case CodeForm::Exact: return n.approvalCode;
    case CodeForm::PaddedRight: return n.approvalCode + QStringLiteral("  ");
    case CodeForm::PaddedLeft: return QStringLiteral(" ") + n.approvalCode;
    case CodeForm::Cut: return n.approvalCode.left(n.approvalCode.size() / 2);
    case CodeForm::Blank: return QString(n.approvalCode.size(), QLatin1Char(' '));
    case CodeForm::Garbled: return n.approvalCode.left(1) + QStringLiteral("?") + n.approvalCode.mid(2);
    case CodeForm::Refusal: return n.refusalCode;
    }
    return {};
}

const QString kNumber = QStringLiteral("30012345");

QString numberText(const Readings &n, NumberForm f)
{
    switch (f) {
    case NumberForm::Plain: return kNumber;
    case NumberForm::Missing: return {};
    case NumberForm::Padded: return QStringLiteral(" ") + kNumber + QStringLiteral("  ");
    case NumberForm::Overlong: return QString(n.fixedWidth ? n.numberWidth : 40, QLatin1Char('7'));
    }
    return {};
}

QString amountText(const Readings &n, AmountForm f)
{
    auto as = [&](qint64 won) {
        return n.amountDigits ? QStringLiteral("%1").arg(won, n.amountDigits, 10, QLatin1Char('0'))
                              : QString::number(won);
    };
    switch (f) {
    case AmountForm::Asked: return as(kAsked);
    case AmountForm::Blank: return {};
    case AmountForm::Negative: return QStringLiteral("-12000");
    case AmountForm::Garbled: return QStringLiteral("12,0O0");
    case AmountForm::Overlong: return QStringLiteral("1234567890123456"); // beyond 15 digits
    case AmountForm::Other: return as(kOther);
    }
    return {};
}

// The verdict the rules give, written from the forms alone.
VanEnd expected(const Readings &n, CodeForm c, NumberForm num, AmountForm a)
{
    switch (c) {
    case CodeForm::Refusal: return VanEnd::Refused;
    case CodeForm::Cut:
    case CodeForm::Blank:
    case CodeForm::Garbled: return VanEnd::NoWord;
    default: break;
    }
    if (num == NumberForm::Missing || numberText(n, num).trimmed().size() > 12)
        return VanEnd::NoWord;
    if (n.carriesAmount && (a == AmountForm::Negative || a == AmountForm::Garbled || a == AmountForm::Overlong))
        return VanEnd::NoWord;
    return VanEnd::Approved;
}

struct Case
{
    CodeForm code;
    NumberForm number;
    AmountForm amount;
};

// Every form of each field once from a sound approval, and every code with every number form.
QList<Case> table(const Readings &n)
{
    QList<CodeForm> codes = {CodeForm::Exact, CodeForm::Cut, CodeForm::Blank, CodeForm::Garbled, CodeForm::Refusal};
    if (!n.fixedWidth)
        codes << CodeForm::PaddedRight << CodeForm::PaddedLeft;
    QList<NumberForm> numbers = {NumberForm::Plain, NumberForm::Missing, NumberForm::Overlong};
    if (!n.fixedWidth)
        numbers << NumberForm::Padded;
    QList<Case> cases;
    for (CodeForm c : codes)
        for (NumberForm num : numbers)
            cases.append({c, num, AmountForm::Asked});
    QList<AmountForm> amounts = {AmountForm::Blank, AmountForm::Negative, AmountForm::Garbled, AmountForm::Other};
    if (!n.amountBounded)
        amounts << AmountForm::Overlong;
    if (n.carriesAmount)
        for (AmountForm a : amounts) {
            cases.append({CodeForm::Exact, NumberForm::Plain, a});
            cases.append({CodeForm::Refusal, NumberForm::Plain, a});
            if (!n.fixedWidth)
                cases.append({CodeForm::PaddedRight, NumberForm::Padded, a});
        }
    return cases;
}

class AnswerReading
    : public PaymentDialogFixture
    , public ::testing::WithParamInterface<const VanNetworkRow *>
{
protected:
    void SetUp() override
    {
        PaymentDialogFixture::SetUp();
        // Smartro's waits: short, and no pauses around its agent
        settings().SmartroWaitMs = 1000;
        settings().SmartroPauseMs = 0;
        settings().SmartroAbortWaitMs = 100;
        rec.ORDER_TIME = QStringLiteral("20240305142500");
        rec.ORDNO = 17;
    }
    qint64 count(const QString &sql) const { return db.scalar(sql).toLongLong(); }
};

} // namespace reading

using reading::AnswerReading;

TEST_P(AnswerReading, TheVerdictIsWhatTheStoreHolds)
{
    using namespace reading;
    const VanNetworkRow &network = *GetParam();
    ASSERT_TRUE(readings().contains(network.id))
        << network.name << " has no answer readings: write how its client "
        << "answers (its approval and refusal codes, its fields) in readings()";
    const Readings &n = *readings().constFind(network.id);
    const int VANGB = network.VANGB.first();
    settings().VANGB = VANGB;
    if (!network.newExchange()->loadsPerRun()) {
        // its library stays loaded from start-up: loaded afresh as the program does
        VanClientShutDown(VANGB);
        ASSERT_TRUE(VanClientStartUp(VANGB));
    }
    for (const Case &c : table(n)) {
        const QString code = codeText(n, c.code);
        const QString number = numberText(n, c.number);
        const QString amount = amountText(n, c.amount);
        const VanEnd want = expected(n, c.code, c.number, c.amount);
        const bool other = want == VanEnd::Approved && n.carriesAmount && c.amount == AmountForm::Other;
        SCOPED_TRACE(std::string(network.name) + ": " + name(c.code) + ", " + name(c.number) + ", " + name(c.amount)
                     + " -> " + vanEndWord(want));
        ASSERT_TRUE(db.exec(QStringLiteral("DELETE FROM PAY_INTENT")));
        ASSERT_TRUE(db.exec(QStringLiteral("DELETE FROM VAN")));
        ASSERT_TRUE(db.exec(QStringLiteral("UPDATE HTABLE_SUB SET CARDSEQ = 0")));
        folder.forgetCalls();
        folder.scriptFor(VANGB, n.answer(code, number, amount));

        TORDER_REC_AMT order;
        order.ACCEPT_AMT = int(kAsked), order.VAT = 1091, order.NET = 10909;
        VanPaymentRun run(adapterContextFromSettings(), db.db(), rec, {QStringLiteral("1"), 1});
        const VanRunResult result = run.run(cardSaleRequest(order, 0));

        // the routine's verdict (after another amount the adapter has gone on to cancel it)
        if (!other) {
            const VanVerdict verdict = run.adapter()->verdict(kCardApproval);
            EXPECT_EQ(verdict.end, want) << vanEndWord(verdict.end) << " " << verdict.why.toStdString();
        }
        const QStringList rows =
            db.rows(QStringLiteral("SELECT ISEQ, TRIM(PASSNO), CAST(TOTAMOUNT AS BIGINT) FROM VAN WHERE TRS = 'CB'"));
        const qint64 orderKey = count(QStringLiteral("SELECT CARDSEQ FROM HTABLE_SUB WHERE POSNO = 1 AND TABLENO = 1"));
        const QString state = db.scalar(QStringLiteral("SELECT TRIM(STATE) FROM PAY_INTENT")).toString();
        switch (want) {
        case VanEnd::Approved: {
            // an approval row with the approved amount and the number
            ASSERT_EQ(rows.size(), 1);
            const QStringList row = rows.first().split(QLatin1Char('|'));
            EXPECT_EQ(row.value(1), number.trimmed()); // the number the network gave, whole
            if (other) {
                // never the order's payment: on its own, for what the network approved
                EXPECT_EQ(row.value(2).toLongLong(), kOther);
                EXPECT_EQ(orderKey, 0);
                EXPECT_TRUE(result.state == VanRunState::OtherAmount || result.state == VanRunState::OtherAmountHeld);
                EXPECT_NE(state, QStringLiteral("DONE"));
            } else {
                EXPECT_EQ(row.value(2).toLongLong(), kAsked);
                EXPECT_EQ(orderKey, row.value(0).toLongLong());
                EXPECT_EQ(result.state, VanRunState::Approved);
                EXPECT_EQ(state, QStringLiteral("DONE"));
            }
            break;
        }
        case VanEnd::NoWord:
            // nothing stored, the record with staff (JTNet's charge waits open for its reversal)
            EXPECT_TRUE(rows.isEmpty());
            EXPECT_EQ(orderKey, 0);
            EXPECT_EQ(result.state, VanRunState::Unknown);
            EXPECT_EQ(state, n.reversesNoWord ? QStringLiteral("OPEN") : QStringLiteral("STAFF"));
            EXPECT_TRUE(payintent::blocksOrder(db.db(), QStringLiteral("1"), rec.ORDER_TIME));
            break;
        default:
            // nothing happened: nothing stored, the order may be charged again
            EXPECT_TRUE(rows.isEmpty());
            EXPECT_EQ(orderKey, 0);
            EXPECT_EQ(result.state, VanRunState::Refused);
            EXPECT_EQ(state, QStringLiteral("REFUSED"));
            break;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Networks, AnswerReading, ::testing::ValuesIn(networkTableRows()),
                         [](const auto &info) { return networkCaseName(info); });
