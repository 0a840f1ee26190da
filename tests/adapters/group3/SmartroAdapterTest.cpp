#include "Standins.h"
#include "support/WaitUntil.h"

#include "adapters/ApprovalRows.h"
#include "adapters/SmartroAdapter.h"
#include "core/runtime/Clock.h"
#include "core/settings/Settings.h"
#include "support/TestDatabase.h"

#include <QElapsedTimer>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

const QString kCard = QStringLiteral("5570-42**-****-9876");
const QString kMsg = QString(100, QChar(0xAC00)) + QString(100, QChar(0xB098)); // 가 x100, 나 x100
const QString kNotice = QString(100, QChar(0xB2E4));                            // 다 x100

QStringList answerFields(const QString &service = QStringLiteral("0102"), const QString &code = QStringLiteral("00"))
{
    return {service,
            QStringLiteral("01"),
            kCard,
            QStringLiteral("12000"),
            QStringLiteral("1091"),
            QStringLiteral("500"),
            QStringLiteral("03"),
            QStringLiteral("60012345"),
            QStringLiteral("20240305"),
            QStringLiteral("142540"),
            QStringLiteral("PK000123"),
            QStringLiteral("MER77"),
            QStringLiteral("SMT9988776"),
            QStringLiteral("0101비씨카드매입"),
            QStringLiteral("0102비씨카드"),
            QString(),
            code,
            kMsg,
            QStringLiteral("신용승인"),
            kNotice,
            QStringLiteral("7"),
            QStringLiteral("WORKINGKEY0123456789"),
            QString(),
            QString(),
            QString(),
            QString()};
}

// The stand-in's completion event, delayMs after the previous event; kInTheSend: before the send
// returns; kAfterTheAbort: once the abort was sent.
constexpr int kInTheSend = -1;
constexpr int kAfterTheAbort = -2;
QByteArray complete(const QStringList &fields, int delayMs = 5)
{
    const QByteArray when = delayMs == kInTheSend       ? QByteArray("send")
                            : delayMs == kAfterTheAbort ? QByteArray("abort")
                                                        : QByteArray::number(delayMs);
    return "complete@" + when + '=' + fields.join(QChar(0x1c)).toUtf8();
}

// One script line: the send's result, then its events.
QByteArray line(int result, const QList<QByteArray> &events = {})
{
    QByteArray text = QByteArray::number(result) + '|';
    for (int i = 0; i < events.size(); ++i)
        text += (i ? "\x1e" : "") + events[i];
    return text + '\n';
}

QStringList sets(const QList<int> &numbers, const QStringList &values)
{
    QStringList out;
    for (int i = 0; i < numbers.size(); ++i)
        out << QStringLiteral("SetTRData|%1|%2").arg(numbers[i]).arg(values[i]);
    return out;
}

QStringList reads(int handle, int from, int to)
{
    QStringList out;
    for (int n = from; n <= to; ++n)
        out << QStringLiteral("GetResDataCount|%1|%2").arg(handle).arg(n);
    return out;
}

const QStringList kAbort = {"InitData", "SetTRData|1|9901", "SetTRData|10| ", "SetTRData|11| ",
                            "SendToVCat|127.0.0.1|13855|30"};

class SmartroTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.ok()) << db.error().toStdString();
        Clock::setTestNow(QDateTime(QDate(2024, 3, 5), QTime(14, 25, 36)));
        timing(kFarLimitMs); // the agent answers inside the wait unless a test shortens it
        settings().TermNO = QStringLiteral("SETTING01");
        settings().CurPosNO = QStringLiteral("5");
        ctx.VANGB = 11;
        ctx.TermNO = settings().TermNO;
        ctx.CurPosNO = QStringLiteral("5");
        ctx.SALEORIGIN = QStringLiteral("20240304");
    }
    void TearDown() override { s.UnloadClient(); }

    void timing(int waitMs, int abortWaitMs = 200) const
    {
        folder.write(QStringLiteral("Servers.ini"),
                     "[KIOSK]\nSmartroWaitMs=" + QByteArray::number(waitMs)
                         + "\nSmartroPauseMs=0\nSmartroAbortWaitMs=" + QByteArray::number(abortWaitMs) + "\n");
        ReadServersIni(); // as the kiosk reads it at start
    }
    // The dialog's cancel button, pressed once the agent has shown a state: the order of the
    // events is then the one the test means, however slow the machine.
    void cancelAfterTheState()
    {
        auto *watch = new QTimer;
        QObject::connect(watch, &QTimer::timeout, watch, [this, watch] {
            if (!folder.calls(Standins::kSmartro).contains(QStringLiteral("> state|1I")))
                return;
            watch->deleteLater();
            watch->stop();
            s.SmtCancel();
        });
        watch->start(5);
    }
    bool run(const VanRequest &r)
    {
        folder.clearCalls(Standins::kSmartro);
        EXPECT_TRUE(s.LoadClient());
        s.InitProtocol(r.kind, ctx);
        s.FillRequest(r);
        return s.SendProtocol(r.kind);
    }

    Standins folder;
    TestDatabase db;
    AdapterContext ctx;
    SmartroAdapter s;
};

VanRequest request(int kind)
{
    return sampleRequest(kind, {.approvalNo = QStringLiteral(" 60012345 "),
                                .approvalDate = QStringLiteral("20240301142540"),
                                .identity = QStringLiteral("0101234567"),
                                .taxFree = 300});
}

} // namespace

TEST_F(SmartroTest, CardApprovalAndCancellationFollowTheEventsAndStoreLongValues)
{
    folder.script(Standins::kSmartro, line(7, {"state@5=1I", "state=CK", complete(answerFields())}));
    SqlApprovalStore store(db.db());

    ASSERT_TRUE(run(request(kCardApproval)));
    const QStringList expected =
        QStringList{"Create", "InitData"}
        + sets({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
               {"0101", "01", "12000", "1091", "500", "3", "NULL", " ", "3", " ", " "})
        + QStringList{"SendToVCat|127.0.0.1|13855|30", "> state|1I",          "> state|CK", "> complete",
                      "GetResDataCount|7|1",           "GetResDataCount|7|17"}
        + reads(7, 1, 26) + QStringList{"Free"}; // released after the event, not inside it
    EXPECT_EQ(folder.calls(Standins::kSmartro), expected);
    EXPECT_EQ(s.statusText(), QStringLiteral("카드정상처리"));
    EXPECT_TRUE(s.CancelChk.isEmpty());
    const VanAnswer a = s.answer(kCardApproval);
    EXPECT_TRUE(a.approved);
    EXPECT_EQ(a.approvalNo, QStringLiteral("60012345"));
    EXPECT_EQ(a.dateTime, QStringLiteral("20240305142540"));
    EXPECT_EQ(a.cardName, QStringLiteral("비씨카드매입"));
    EXPECT_TRUE(folder.approvalLogged(QStringLiteral("Smartro"), a.approvalNo, kCard));
    ASSERT_EQ(s.CreditDataSave(store, ctx, 0), 1);
    EXPECT_EQ(settings().TermNO, QStringLiteral("SMT9988776"));

    folder.script(Standins::kSmartro, line(8, {complete(answerFields(QStringLiteral("2102")))}));
    ASSERT_TRUE(run(request(kCardCancel)));
    EXPECT_EQ(folder.calls(Standins::kSmartro).mid(2, 14), sets({1, 2, 3, 4, 5, 6, 12, 13, 7, 8, 9, 14, 10, 11},
                                                                {"2101", "01", "12000", "1091", "500", "03", "60012345",
                                                                 "20240301", "NULL", " ", "3", "1", " ", " "}));
    ASSERT_EQ(s.CreditDataSave(store, ctx, 1), 2);

    const QString tail = QStringLiteral("|20240305|PK000123|20240305142540|") + QString(100, QChar(0xAC00))
                         + QLatin1Char('|') + QString(100, QChar(0xB098))
                         + QStringLiteral("|60012345|비씨카드매입|0101|비씨카드|0102|MER77|7||%1|") + kNotice
                         + QStringLiteral("|20240304|") + kCard + QStringLiteral("|03|12000|1091|00|5");
    EXPECT_EQ(
        db.rows(QStringLiteral("SELECT TRS, TERMNO, CUSTNO, SERINO, SALEDATE, MESSAGE1, MESSAGE2, PASSNO, CRDKND, "
                               "SNDCOD, RCVNAM, RCVCOD, SHOPNO, WRKINDEX, WRKKEY, STRS, NOTICE, FILLER, TRKDATA, "
                               "MONTHDIV, TOTAMOUNT, SRVAMOUNT, ETX, CR FROM VAN ORDER BY ISEQ")),
        QStringList({QStringLiteral("CB|SMT9988776") + tail.arg(QStringLiteral("1")),
                     QStringLiteral("CD|SMT9988776") + tail.arg(QString())}));
}

TEST_F(SmartroTest, CashReceiptsSendTheUseCodeAndStoreThePlainPrice)
{
    const struct
    {
        QString identity, purpose, use;
    } codes[] = {
        {QStringLiteral("0101234567890"), QStringLiteral("0"), QStringLiteral("01")},
        {QStringLiteral("1234567890"), QStringLiteral("1"), QStringLiteral("12")},
        {QStringLiteral("01012345678"), QStringLiteral("0"), QStringLiteral("03")},
        {QStringLiteral("01012345678"), QStringLiteral("1"), QStringLiteral("13")},
        {QStringLiteral("123456789012345"), QStringLiteral("1"), QStringLiteral("13")},
        {QStringLiteral("123456789"), QStringLiteral("1"), QStringLiteral("03")},
        {QString(), QStringLiteral("0"), QStringLiteral("00")},
        {QString(), QStringLiteral("1"), QStringLiteral("10")},
    };
    for (const auto &c : codes) {
        VanRequest r = request(kCashApproval);
        r.identity = c.identity;
        r.purpose = c.purpose;
        s.InitProtocol(kCashApproval, ctx);
        s.FillRequest(r);
        EXPECT_EQ(s.SMT_SND_PROTOCOL.ReqHalbu, c.use) << c.identity.toStdString() << '/' << c.purpose.toStdString();
    }

    QStringList cash = answerFields();
    cash[3] = QStringLiteral("1,234,000");
    cash[4] = QString();
    cash[5] = QString();
    cash[6] = QStringLiteral("12");
    folder.script(Standins::kSmartro, line(3, {complete(cash)}));
    ASSERT_TRUE(run(request(kCashApproval)));
    EXPECT_EQ(folder.calls(Standins::kSmartro).mid(2, 13),
              sets({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 68, 69},
                   {"0111", "02", "12000", "1091", "500", "12", "NULL", " ", "3", " ", " ", "0101234567", " "}));
    SqlApprovalStore store(db.db());
    ASSERT_EQ(s.CashRDataSave(store, ctx, 0), 1);
    EXPECT_EQ(s.answer(kCashApproval).cardName, QStringLiteral("사업자지출증빙"));

    cash[0] = QStringLiteral("2112");
    folder.script(Standins::kSmartro, line(4, {complete(cash)}));
    ASSERT_TRUE(run(request(kCashCancel)));
    EXPECT_EQ(folder.calls(Standins::kSmartro).mid(2, 16),
              sets({1, 2, 3, 4, 5, 6, 12, 13, 7, 8, 9, 14, 10, 11, 68, 69},
                   {"2111", "02", "12000", "1091", "300", "12", " 60012345 ", "20240301142540", " ", " ", "3", "1", " ",
                    " ", "0101234567", " "}));
    EXPECT_EQ(db.rows(QStringLiteral("SELECT INPUTDT, REGNO, OGMZNO, CARDNO, SERIALNO, SENDCOMP, APPRNO, GRDT, GRTM, "
                                     "APPRGB, TRACKII, POINT, BPOINT, GPOINT, NPOINT, OGPOINT, ONPOINT, VANFEE "
                                     "FROM HCASHRECPAPPR")),
              QStringList(QStringLiteral("20240305|1|MER77|") + kCard
                          + QStringLiteral("|142540|11|60012345|20240304|"
                                           "142540|01|")
                          + kCard + QStringLiteral("|1234000|0|1234000|0|1|0|5")));

    // The result code alone decides: a missing purpose echo is stored as 0, not lost.
    cash[0] = answerFields()[0];
    cash[6] = QString();
    folder.script(Standins::kSmartro, line(5, {complete(cash)}));
    ASSERT_TRUE(run(request(kCashApproval)));
    ASSERT_EQ(s.CashRDataSave(store, ctx, 0), 2);
    EXPECT_EQ(db.rows(QStringLiteral("SELECT OGPOINT FROM HCASHRECPAPPR WHERE REGNO = 2")),
              QStringList{QStringLiteral("0")});
}

TEST_F(SmartroTest, ErrorCodesAnIgnoredAbortAnswerAndUserCancel)
{
    folder.script(Standins::kSmartro, line(2, {complete(answerFields(QStringLiteral("0102"), QStringLiteral("FE")))}));
    EXPECT_FALSE(run(request(kCardApproval)));
    EXPECT_EQ(s.answer(kCardApproval).message, QStringLiteral("응답에러코드 : FE\r카드 인식 실패 (IC, MS 모두 실패)"));
    EXPECT_EQ(s.statusText(), QStringLiteral("카드를 빼주시고 다시 결제하세요."));
    EXPECT_TRUE(folder.todaysLog().contains(QStringLiteral("카드 인식 실패 (IC, MS 모두 실패)")));
    EXPECT_TRUE(s.hasControl()); // the customer may try again or cancel
    EXPECT_EQ(s.CancelChk, QStringLiteral("Y"));
    EXPECT_EQ(folder.calls(Standins::kSmartro).mid(14),
              QStringList({"> complete", "GetResDataCount|2|1", "GetResDataCount|2|17"}));

    folder.clearCalls(Standins::kSmartro);
    s.SmtCancel();
    EXPECT_EQ(folder.calls(Standins::kSmartro), kAbort + QStringList{"Free"});
    EXPECT_FALSE(s.hasControl());
    EXPECT_TRUE(s.CancelChk.isEmpty());

    folder.script(Standins::kSmartro, line(3, {complete(answerFields(QStringLiteral("0102"), QStringLiteral("ZZ")))}));
    EXPECT_FALSE(run(request(kCardApproval)));
    EXPECT_EQ(s.answer(kCardApproval).message, QStringLiteral("응답에러코드 : ZZ"));

    // the dialog's cancel while the request waits ends the wait, long before its limit
    timing(int(kWaitLimit.count()));
    folder.script(Standins::kSmartro, line(4, {"state=1I"}));
    cancelAfterTheState();
    EXPECT_FALSE(run(request(kCardApproval)));
    EXPECT_EQ(s.answer(kCardApproval).message, QStringLiteral("사용자 취소"));
    EXPECT_EQ(folder.calls(Standins::kSmartro).first(), QStringLiteral("Free")); // the declined run's control
    EXPECT_EQ(folder.calls(Standins::kSmartro).mid(15), QStringList({"> state|1I"}) + kAbort + QStringList{"Free"});
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM VAN")).toInt(), 0);
}

TEST_F(SmartroTest, SilentAgentNegativeSendAndRefusedFieldEndWithoutAnApproval)
{
    timing(300);
    // an answer to an abort is ignored; then the agent stays silent beyond the limit
    folder.script(Standins::kSmartro, line(5, {complete(answerFields(QStringLiteral("9902")), kInTheSend)}));
    EXPECT_FALSE(run(request(kCardApproval)));
    EXPECT_EQ(folder.calls(Standins::kSmartro).mid(14),
              QStringList({"> complete", "GetResDataCount|5|1"}) + kAbort + QStringList{"Free"});
    EXPECT_EQ(s.answer(kCardApproval).message, QStringLiteral("결제단말기 응답시간 초과 - 결제가 취소되었습니다."));
    EXPECT_FALSE(s.hasControl());
    EXPECT_TRUE(s.CancelChk.isEmpty());

    // a request that was not sent fails at once, not at the end of the wait
    timing(kFarLimitMs);
    folder.script(Standins::kSmartro, line(-3));
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(run(request(kCashApproval)));
    EXPECT_LT(clock.elapsed(), kWaitLimit.count());
    EXPECT_EQ(folder.calls(Standins::kSmartro).mid(15), QStringList({"SendToVCat|127.0.0.1|13855|30", "Free"}));
    EXPECT_EQ(s.answer(kCashApproval).message, QStringLiteral("결제단말기 요청실패(-3) - 다시 결제하세요."));

    folder.write(QStringLiteral("libSmtSndRcvVCAT.refuse"), "7\n");
    EXPECT_FALSE(run(request(kCardApproval)));
    EXPECT_EQ(folder.calls(Standins::kSmartro).mid(8), QStringList({"SetTRData|7|NULL", "Free"}));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM VAN")).toInt(), 0);
}

// The agent approves while the abort of a cancel or of the time-out is on its way: the
// approval that answers the abort is the customer's payment and is stored like any other.
TEST_F(SmartroTest, AnApprovalAnsweringTheAbortIsStored)
{
    SqlApprovalStore store(db.db());
    timing(int(kWaitLimit.count()), int(kWaitLimit.count()));
    folder.script(Standins::kSmartro, line(7, {"state=1I", complete(answerFields(), kAfterTheAbort)}));
    cancelAfterTheState();
    ASSERT_TRUE(run(request(kCardApproval)));
    EXPECT_EQ(folder.calls(Standins::kSmartro).mid(14, 7),
              QStringList({"> state|1I"}) + kAbort + QStringList{"> complete"});
    EXPECT_TRUE(s.answer(kCardApproval).approved);
    ASSERT_EQ(s.CreditDataSave(store, ctx, 0), 1);

    timing(100, int(kWaitLimit.count())); // the agent's wait runs out first
    folder.script(Standins::kSmartro, line(8, {complete(answerFields(), kAfterTheAbort)}));
    ASSERT_TRUE(run(request(kCardApproval)));
    EXPECT_EQ(folder.calls(Standins::kSmartro).mid(14, 6), kAbort + QStringList{"> complete"});
    ASSERT_EQ(s.CreditDataSave(store, ctx, 0), 2);

    EXPECT_EQ(db.rows(QStringLiteral("SELECT TRS, PASSNO, TOTAMOUNT FROM VAN ORDER BY ISEQ")),
              QStringList({QStringLiteral("CB|60012345|12000"), QStringLiteral("CB|60012345|12000")}));
    EXPECT_EQ(folder.todaysLog().count(QStringLiteral("approval made despite the abort, kept: 60012345 card ")), 2);
    EXPECT_FALSE(s.hasControl());

    // An abort the agent answers as such ends without a payment.
    // Its answer ends the abort wait (far here): the completion is read and taken as the last word.
    timing(int(kWaitLimit.count()), int(kWaitLimit.count()));
    folder.script(Standins::kSmartro,
                  line(9, {"state=1I"}) + line(4, {complete(answerFields(QStringLiteral("9902")), 50)}));
    cancelAfterTheState();
    EXPECT_FALSE(run(request(kCardApproval)));
    const QStringList calls = folder.calls(Standins::kSmartro);
    const qsizetype answered = calls.indexOf(QStringLiteral("> complete"));
    ASSERT_GE(answered, 0) << calls.join(',').toStdString();
    EXPECT_TRUE(calls.mid(answered).contains(QStringLiteral("GetResDataCount|9|1"))) << calls.join(',').toStdString();
    EXPECT_EQ(s.answer(kCardApproval).message, QStringLiteral("사용자 취소"));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM VAN")).toInt(), 2);
}

// An abort (the time limit here, the cancel button alike) that the agent answers as such ("9902")
// ends by the agent's last state: while it only asked for the card nothing went out (not sent);
// once the card was read, the network called or the signature asked, the request may stand at
// the network (no word, never refused nor not sent).
TEST_F(SmartroTest, AnAbortAnsweredAsSuchEndsByTheAgentsLastState)
{
    const struct
    {
        const char *name;
        QList<QByteArray> states;
        VanEnd end;
    } cases[] = {
        {"no state", {}, VanEnd::NotSent},
        {"card asked", {"state=1I"}, VanEnd::NotSent},
        {"card read", {"state=1I", "state@5=CK"}, VanEnd::NoWord},
        {"at the network", {"state=1I", "state@5=CK", "state@5=TS"}, VanEnd::NoWord},
        {"signature asked", {"state=1I", "state@5=1S"}, VanEnd::NoWord},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        timing(300, int(kWaitLimit.count()));
        folder.script(Standins::kSmartro,
                      line(9, c.states) + line(4, {complete(answerFields(QStringLiteral("9902")), 50)}));
        EXPECT_FALSE(run(request(kCardApproval)));
        EXPECT_TRUE(folder.calls(Standins::kSmartro).contains(QStringLiteral("> complete")));
        EXPECT_EQ(s.lastEnd(kCardApproval), c.end);
        EXPECT_EQ(s.verdict(kCardApproval).end, c.end);
        EXPECT_EQ(s.outcomeUnknown(), c.end == VanEnd::NoWord);
    }
}

// An approval whose code comes padded is an approval.
TEST_F(SmartroTest, APaddedApprovalCodeIsAnApproval)
{
    for (const char *code : {"00 ", " 00"}) {
        SCOPED_TRACE(code);
        folder.script(Standins::kSmartro,
                      line(7, {complete(answerFields(QStringLiteral("0102"), QString::fromLatin1(code)))}));
        EXPECT_TRUE(run(request(kCardApproval)));
        EXPECT_EQ(s.lastEnd(kCardApproval), VanEnd::Approved);
        EXPECT_TRUE(s.answer(kCardApproval).approved);
        EXPECT_EQ(s.verdict(kCardApproval).approvalNo, QStringLiteral("60012345"));
    }
}

TEST_F(SmartroTest, MissingControlLibraryFailsTheLoad)
{
    folder.remove(Standins::kSmartro);
    EXPECT_FALSE(s.LoadClient());
    EXPECT_FALSE(s.SendProtocol(kCardApproval));
    EXPECT_EQ(s.answer(kCardApproval).message, QStringLiteral("모듈로드실패..관리자에게 문의하세요"));
}

// Smartro's answer codes: the agent's own failures before anything went out are not sent; codes
// that may come with the request at the network, and anything unreadable, are no word; another
// readable code is the network's refusal.
TEST(SmartroEnd, AnswerCodesSortIntoApprovedRefusedNotSentAndNoWord)
{
    const struct
    {
        const char *code;
        VanEnd end;
    } cases[] = {
        {"00", VanEnd::Approved},  {"FE", VanEnd::NotSent},   {"UC", VanEnd::NotSent}, {"F2", VanEnd::NotSent},
        {"FF", VanEnd::NoWord},    {"IC", VanEnd::NoWord},    {"D9", VanEnd::NoWord},  {"32", VanEnd::Refused},
        {"51", VanEnd::Refused},   {"", VanEnd::NoWord},      {"?!", VanEnd::NoWord},  {"0 0", VanEnd::NoWord},
        {"00 ", VanEnd::Approved}, {" 00", VanEnd::Approved}, {"0", VanEnd::NoWord},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(SmartroAdapter::SmtEndOfCode(QString::fromLatin1(c.code)), c.end);
    }
}

// Two exchanges at once, each with its own control: one fills its request, the other sends and
// reads its answer, then the first sends. Each sends its own fields and reads its own answer by
// its own handle. The dialogs' cancel outside a run, made through an adapter of its own, then
// aborts the control the refused exchange still holds.
TEST_F(SmartroTest, TwoExchangesInterleavedEachSendAndReadTheirOwn)
{
    SmartroAdapter sale, cancel;
    folder.clearCalls(Standins::kSmartro);
    ASSERT_TRUE(sale.LoadClient());
    ASSERT_TRUE(cancel.LoadClient());
    VanRequest small = request(kCardApproval);
    small.total = 8000, small.vat = 727, small.service = 0, small.installment = 0;
    sale.InitProtocol(kCardApproval, ctx);
    sale.FillRequest(small);
    cancel.InitProtocol(kCardCancel, ctx);
    cancel.FillRequest(request(kCardCancel));

    folder.script(Standins::kSmartro, line(8, {complete(answerFields(QStringLiteral("2102")))}));
    ASSERT_TRUE(cancel.SendProtocol(kCardCancel));
    folder.script(Standins::kSmartro, line(7, {complete(answerFields(QStringLiteral("0102"), QStringLiteral("FE")))}));
    EXPECT_FALSE(sale.SendProtocol(kCardApproval));
    EXPECT_TRUE(sale.hasControl()); // the customer may try again or cancel
    const QStringList afterRefusal = folder.calls(Standins::kSmartro);
    newVanExchange(11)->abortCall(); // as the dialogs cancel outside a run

    const QStringList expected =
        QStringList{"Create", "Create", "InitData"}
        + sets({1, 2, 3, 4, 5, 6, 12, 13, 7, 8, 9, 14, 10, 11},
               {"2101", "01", "12000", "1091", "500", "03", "60012345", "20240301", "NULL", " ", "3", "1", " ", " "})
        + QStringList{"SendToVCat|127.0.0.1|13855|30", "> complete", "GetResDataCount|8|1", "GetResDataCount|8|17"}
        + reads(8, 1, 26) + QStringList{"Free", "InitData"}
        + sets({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, {"0101", "01", "8000", "727", "0", "0", "NULL", " ", "3", " ", " "})
        + QStringList{"SendToVCat|127.0.0.1|13855|30", "> complete", "GetResDataCount|7|1", "GetResDataCount|7|17"};
    EXPECT_EQ(afterRefusal, expected);
    EXPECT_EQ(folder.calls(Standins::kSmartro), expected + kAbort + QStringList{"Free"});
    EXPECT_FALSE(sale.hasControl());
    EXPECT_EQ(sale.answer(kCardApproval).message, QStringLiteral("사용자 취소"));
    EXPECT_FALSE(sale.answer(kCardApproval).approved);

    const VanAnswer undone = cancel.answer(kCardCancel);
    EXPECT_TRUE(undone.approved);
    EXPECT_EQ(undone.approvalNo, QStringLiteral("60012345"));
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO VAN (ISEQ, TRS, CR, MONTHDIV) VALUES (5, 'CB', '5', '03')")));
    SqlApprovalStore store(db.db());
    ASSERT_GT(cancel.CreditDataSave(store, ctx, 5), 5);
    EXPECT_EQ(db.rows(QStringLiteral("SELECT TRS, PASSNO, TOTAMOUNT FROM VAN ORDER BY ISEQ")),
              QStringList({QStringLiteral("CB||"), QStringLiteral("CD|60012345|12000")}));
}

// The dialogs' cancel outside a run ends what an exchange holds after its request, never another
// exchange's request still waiting for its answer (the restart's reversal waits on this thread
// while a screen is up).
TEST_F(SmartroTest, ACancelOutsideARunLeavesAnotherExchangesWaitingRequestAlone)
{
    SmartroAdapter reversal;
    folder.clearCalls(Standins::kSmartro);
    ASSERT_TRUE(reversal.LoadClient());
    reversal.InitProtocol(kCardCancel, ctx);
    reversal.FillRequest(request(kCardCancel));
    folder.script(Standins::kSmartro, line(8, {"state=1I", complete(answerFields(QStringLiteral("2102")), 1000)}));
    bool cancelled = false;
    QTimer watch; // the request waits in a loop of its own: the cancel is made from inside it
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (cancelled || !folder.calls(Standins::kSmartro).contains(QStringLiteral("> state|1I")))
            return;
        cancelled = true;
        newVanExchange(11)->abortCall();
    });
    watch.start(5);
    EXPECT_TRUE(reversal.SendProtocol(kCardCancel));
    EXPECT_TRUE(cancelled);
    EXPECT_FALSE(folder.calls(Standins::kSmartro).contains(QStringLiteral("SetTRData|1|9901")));
    EXPECT_EQ(reversal.answer(kCardCancel).approvalNo, QStringLiteral("60012345"));
}
