#include "Standins2.h"
#include "support/Finger.h"
#include "support/Visibility.h"
#include "support/WaitUntil.h"

#include "adapters/AnsiField.h"
#include "adapters/KsnetAdapter.h"
#include "adapters/VanAdapter.h"
#include "adapters/VanNetworks.h"
#include "core/runtime/Log.h"
#include "payment/card/SignPad.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// An agent answer: length digits, STX, then the fields at their positions.
QByteArray ksAnswer(const QString &code, const QString &filler, const QString &message1 = QStringLiteral("정상승인"))
{
    QByteArray a = "0451\x02";
    put(a, 6, QStringLiteral("IC"));
    put(a, 10, QStringLiteral("0210"));
    put(a, 15, QStringLiteral("DPT0TEST01"));
    put(a, 29, QStringLiteral("432100000000"));
    put(a, 42, code);
    put(a, 50, QStringLiteral("240305142530"));
    put(a, 63, message1);
    put(a, 79, QStringLiteral("감사합니다"));
    put(a, 95, QStringLiteral("30012345"));
    put(a, 127, QStringLiteral("123456789012345"));
    put(a, 142, QStringLiteral("01"));
    put(a, 144, QStringLiteral("KB국민법인체크카드")); // 18 bytes: the field keeps 16, the row 14
    put(a, 160, QStringLiteral("02"));
    put(a, 162, QStringLiteral("신한카드"));
    put(a, 232, QStringLiteral("포인트적립"));
    put(a, 337, filler);
    put(a, 456, QStringLiteral(" "));
    return a;
}

class KsnetTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(db.ok()) << db.error().toStdString(); }
    void TearDown() override
    {
        ks.UnLoadDll();
        client.setCallTimeLimit(180000);
        client.setAbortGrace(5000);
        setVanLateOutlets({});
        client.late = {};
    }

    // One dialog run without the close: load, initialise, fill, send.
    bool run(const VanRequest &r)
    {
        if (!ks.LoadClient())
            return false;
        ks.InitProtocol(r.kind, ctx);
        ks.FillRequest(r);
        return ks.SendProtocol(r.kind) && ks.answer(r.kind).approved;
    }

    Standins2 folder;
    TestDatabase db;
    AdapterContext ctx = Standins2::context(1);
    KsnetAdapter ks;
    KsnetClient &client = ksnetClient();
};

} // namespace

TEST_F(KsnetTest, EachKindSendsTheExactRequest)
{
    EXPECT_EQ(newVanExchange(1)->network(), VanNetwork::KSNET);
    folder.script(Standins2::kKsnet,
                  QList<Standins2::Line>(4, {1, ksAnswer(QStringLiteral("0000"), Standins2::kCard)}));
    for (int kind = 0; kind < 4; ++kind) {
        EXPECT_TRUE(run(Standins2::request(kind))) << kind;
        const QByteArray golden = Standins2::golden(QStringLiteral("ksnet_kind%1.bin").arg(kind));
        ASSERT_EQ(golden.size(), 456);
        EXPECT_EQ(folder.request(Standins2::kKsnet, kind + 1), golden) << "kind " << kind;
    }
    EXPECT_TRUE(folder.runs(Standins2::kKsnet).contains("KSCATApproval 127.0.0.1:33000 456 0"));

    // ESignType turns at 50,000 won
    for (const auto &[total, sign] : {std::pair{50000, "X"}, std::pair{50001, "T"}}) {
        VanRequest r = Standins2::request(kCardApproval);
        r.total = total;
        ks.InitProtocol(kCardApproval, ctx);
        ks.FillRequest(r);
        EXPECT_EQ(ks.KSCAT_SND_PROTOCOL.ESignType, QString::fromLatin1(sign)) << total;
    }
}

// The rows take the answer's Filler whole (TRKDATA) or its first 37 characters (TRACKII), blanks
// included; only the columns taken trimmed lose their blanks.
TEST_F(KsnetTest, ApprovalsAndCancellationsBecomeRows)
{
    QByteArray shortAnswer = ksAnswer(QStringLiteral("0000"), Standins2::kCard).left(94);
    folder.script(Standins2::kKsnet, {{1, ksAnswer(QStringLiteral("0000"), Standins2::kCard)},
                                      {1, ksAnswer(QStringLiteral("0000"), Standins2::kCard)},
                                      {1, ksAnswer(QStringLiteral("0000"), Standins2::kIdentity)},
                                      {1, ksAnswer(QStringLiteral("0000"), Standins2::kIdentity)},
                                      {1, shortAnswer}});
    SqlApprovalStore store(db.db());

    ASSERT_TRUE(run(Standins2::request(kCardApproval)));
    const VanAnswer a = ks.answer(kCardApproval);
    EXPECT_EQ(a.message, QStringLiteral("정상승인 감사합니다"));
    EXPECT_EQ(a.approvalNo, QStringLiteral("30012345"));
    EXPECT_EQ(a.dateTime, QStringLiteral("20240305142530"));
    EXPECT_EQ(a.monthDiv, QStringLiteral("03"));
    EXPECT_EQ(a.cardName, QStringLiteral("신한카드"));
    EXPECT_EQ(a.cardNo, Standins2::kCard);
    EXPECT_EQ(ks.KSCAT_RCV_PROTOCOL.CardKindName, QStringLiteral("KB국민법인체크카"));
    EXPECT_EQ(ks.CreditDataSave(store, ctx, 0), 1);

    ASSERT_TRUE(run(Standins2::request(kCardCancel)));
    EXPECT_EQ(ks.CreditDataSave(store, ctx, 1), 2);
    EXPECT_EQ(
        db.rows(QStringLiteral(
            "SELECT ISEQ, STX, TRS, TERMNO, CUSTNO, SERINO, SALEDATE, MESSAGE1, MESSAGE2, PASSNO, CRDKND, SNDCOD, "
            "RCVNAM, RCVCOD, SHOPNO, WRKKEY, STRS, NOTICE, FILLER, TRKDATA, MONTHDIV, TOTAMOUNT, SRVAMOUNT, ETX, "
            "CR FROM VAN ORDER BY ISEQ")),
        (QStringList{
            QStringLiteral("1||CB|DPT0TEST01|20240305|4321|20240305142530|정상승인|감사합니다|30012345|"
                           "KB국민법인체크|01|신한카드|02|123456789012345|000000000000000000|1|포인트적립|20240305|"
                           "9411123456781234              |03|000060000|000005455|00|2"),
            QStringLiteral("2||CD|DPT0TEST01|20240305|4321|20240305142530|정상승인|감사합니다|30012345|"
                           "KB국민법인체크|01|신한카드|02|123456789012345|000000500000000000||포인트적립|20240305|"
                           "9411123456781234              |00|000012000|000001091|00|2")}));

    ASSERT_TRUE(run(Standins2::request(kCashApproval)));
    EXPECT_EQ(ks.answer(kCashApproval).cardName, QStringLiteral("사업자지출증빙"));
    EXPECT_EQ(ks.CashRDataSave(store, ctx, 0), 1);
    ASSERT_TRUE(run(Standins2::request(kCashCancel)));
    EXPECT_EQ(ks.answer(kCashCancel).monthDiv, QStringLiteral("10"));
    EXPECT_EQ(ks.CashRDataSave(store, ctx, 1), 2);
    EXPECT_EQ(
        db.rows(QStringLiteral(
            "SELECT INPUTDT, REGNO, OGMZNO, CARDNO, SERIALNO, SENDCOMP, SENDDT, SENDTM, APPRNO, RTNCD, GRDT, GRTM, "
            "APPRGB, WCC, TRACKII, POINT, OREGNO, BPOINT, GPOINT, NPOINT, OGPOINT, ONPOINT, VANFEE, CANGB "
            "FROM HCASHRECPAPPR ORDER BY REGNO")),
        (QStringList{
            QStringLiteral("20240305|1|DPT0TEST|01012345678|142530|1|20240305|142540|30012345    |00|"
                           "20240305|142530|01|S|01012345678                   |5000|Self|455|4545|0|1|0|2|1"),
            QStringLiteral("20240305|2|DPT0TEST|01012345678|142530|1|20240305|142540|30012345    |00|"
                           "20240305|142530|02|S|01012345678                   |5000|Self|400|4000|600|10|0|2|0")}));

    // an approved answer that ends early is stored with empty fields
    ASSERT_TRUE(run(Standins2::request(kCardApproval)));
    EXPECT_EQ(ks.CreditDataSave(store, ctx, 0), 3);
    EXPECT_EQ(
        db.rows(QStringLiteral("SELECT MESSAGE2, PASSNO, CRDKND, SHOPNO, NOTICE, TRKDATA FROM VAN WHERE ISEQ = 3")),
        QStringList{QStringLiteral("감사합니다|||||")});

    folder.expectMaskedInLog({Standins2::kCard, Standins2::kIdentity});
}

TEST_F(KsnetTest, AgentMessagesArriveWhileTheCallIsPendingAndTheSignatureIsTaken)
{
    folder.script(Standins2::kKsnet, {{1, ksAnswer(QStringLiteral("0000"), Standins2::kCard)}});
    folder.write(QStringLiteral("libksnetcomm.cues"), "1325,1332,1365,sign,1366\n");
    TfmSign pad;
    pad.resize(420, 300);
    pad.setAgentWaits(&ks);
    pad.show();
    ASSERT_TRUE(waitExposed(&pad));

    QList<std::tuple<int, int, QString>> seen;
    QObject::connect(ks.agent(), &KsnetAgent::agentMessage, &pad, [&](int window, int message, const QString &text) {
        seen.append({window, message, text});
        if (message == 1365) {
            // the signature is asked for while KSCATApproval is still pending
            EXPECT_TRUE(ks.isCallPending());
            SetSignImage(pad.imgSign);
            const std::unique_ptr<QPointingDevice> touchDevice(QTest::createTouchDevice());
            QPointingDevice *touch = touchDevice.get();
            EXPECT_TRUE(customerCanTouchAt(pad.imgSign, QPoint(20, 20)));
            QTest::touchEvent(pad.imgSign, touch).press(0, QPoint(20, 20));
            QTest::touchEvent(pad.imgSign, touch).move(0, QPoint(120, 80));
            QTest::touchEvent(pad.imgSign, touch).release(0, QPoint(120, 80));
            fingerTouch(pad.Image14);
        }
    });
    ASSERT_TRUE(run(Standins2::request(kCardApproval)));
    EXPECT_TRUE(waitUntil([&] { return seen.size() >= 4; })); // the last message is queued behind the answer
    ASSERT_EQ(seen.size(), 4);
    EXPECT_EQ(seen[0], std::make_tuple(1, 1325, QStringLiteral("신용카드를 리더기 투입구에꾹 밀어  넣어주세요.")));
    EXPECT_EQ(seen[1],
              std::make_tuple(1, 1332, QStringLiteral("승인 요청중입니다.\r\n 완료 시까지 카드를 제거하지 마세요.")));
    EXPECT_EQ(seen[2], std::make_tuple(1, 1365, QStringLiteral("사인 후 [확인] 버튼을 눌러주세요.")));
    EXPECT_EQ(seen[3], std::make_tuple(1, 1366, QStringLiteral("사인완료")));
    EXPECT_TRUE(folder.runs(Standins2::kKsnet).contains("KSCATSignTaken"));
    EXPECT_EQ(pad.lMSG->text(), QStringLiteral("사인이미지저장"));
    EXPECT_TRUE(QFile::exists(folder.file(QStringLiteral("sign.bmp"))));

    // the dialog's close aborts at the agent, removes both files and frees the library
    folder.write(QStringLiteral("sign_check.bmp"), "BM");
    EXPECT_TRUE(ks.UnLoadDll());
    EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("sign.bmp"))));
    EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("sign_check.bmp"))));
    const QString log = folder.todaysLog();
    for (const char *line :
         {"UnLoadDll:Key-ESCAPE", "UnLoadDll:Del Sign.bmp", "UnLoadDll:Del Sign_check.bmp", "UnLoadDll:FreeLib"})
        EXPECT_TRUE(log.contains(QString::fromLatin1(line))) << line;
    EXPECT_TRUE(folder.runs(Standins2::kKsnet).contains("KSCATAbort"));
}

TEST_F(KsnetTest, AbortOrTimeLimitEndsAPendingCall)
{
    folder.script(Standins2::kKsnet, {{1, ksAnswer(QStringLiteral("0000"), Standins2::kCard)},
                                      {1, ksAnswer(QStringLiteral("0000"), Standins2::kCard)}});
    folder.write(QStringLiteral("libksnetcomm.cues"), "1325,hold\nhold\n");

    const QString timedOut = QStringLiteral("KSNET: 응답 시간초과, 거래 중단");
    client.setAbortGrace(int(kWaitLimit.count()));

    // the cancel button while the agent waits for the card
    int aborts = 0;
    QObject listening; // the agent outlives this test: the connection ends with it
    QObject::connect(ks.agent(), &KsnetAgent::agentMessage, &listening, [&](int, int message, const QString &) {
        if (message == 1325 && aborts++ == 0)
            EXPECT_TRUE(client.AbortPending());
    });
    EXPECT_FALSE(run(Standins2::request(kCardApproval)));
    EXPECT_EQ(aborts, 1);
    EXPECT_EQ(ks.answer(kCardApproval).message, QStringLiteral("호출실패"));
    EXPECT_FALSE(folder.todaysLog().contains(timedOut)); // its limit is far

    // nobody cancels: the time limit does
    client.setCallTimeLimit(300);
    EXPECT_FALSE(run(Standins2::request(kCardApproval)));
    EXPECT_TRUE(folder.todaysLog().contains(timedOut));
    EXPECT_FALSE(ks.isCallPending());
    EXPECT_TRUE(ks.UnLoadDll());
}

// A call aborted (the cancel button here, the time limit alike) ends by what the agent had said
// of it: asking for the card (1325) and nothing more, nothing went out; once it read the card
// (1329), asked the network (1332, 1333) or asked for the signature (1365), the request may
// stand at the network: no word, never "not sent".
TEST_F(KsnetTest, AnAbortedCallEndsByTheAgentsLastWord)
{
    const struct
    {
        const char *cues;
        VanEnd end;
    } cases[] = {
        {"hold", VanEnd::NotSent},          {"1325,hold", VanEnd::NotSent},     {"1325,1329,hold", VanEnd::NoWord},
        {"1325,1332,hold", VanEnd::NoWord}, {"1325,1333,hold", VanEnd::NoWord}, {"1325,1365,hold", VanEnd::NoWord},
    };
    client.setAbortGrace(int(kWaitLimit.count()));
    client.setCallTimeLimit(int(kWaitLimit.count()));
    const QString calls = folder.file(QStringLiteral("libksnetcomm.run"));
    auto callsMade = [&calls] {
        QFile f(calls);
        return f.open(QIODevice::ReadOnly) ? f.readAll().count("KSCATApproval ") : 0;
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.cues);
        for (int n = 1; folder.hasRequest(Standins2::kKsnet, n); ++n)
            QFile::remove(folder.file(QStringLiteral("libksnetcomm.request.%1").arg(n)));
        folder.script(Standins2::kKsnet, {{1, ksAnswer(QStringLiteral("0000"), Standins2::kCard)}});
        folder.write(QStringLiteral("libksnetcomm.cues"), QByteArray(c.cues) + '\n');
        // The call is given up once it is in the agent and the agent has said all it will: the
        // cancel button at that moment, whatever the machine's pace.
        const qsizetype words = QByteArray(c.cues).count(',');
        const qsizetype before = callsMade();
        int heard = 0;
        QObject listening; // the agent outlives this case: the connection ends with it
        QObject::connect(ks.agent(), &KsnetAgent::agentMessage, &listening,
                         [&](int, int, const QString &) { ++heard; });
        QTimer giveUp;
        giveUp.setInterval(5);
        QObject::connect(&giveUp, &QTimer::timeout, [&] {
            if (heard == words && callsMade() > before) {
                giveUp.stop();
                client.AbortPending();
            }
        });
        giveUp.start();
        EXPECT_FALSE(run(Standins2::request(kCardApproval)));
        EXPECT_EQ(ks.lastEnd(kCardApproval), c.end);
        EXPECT_EQ(ks.verdict(kCardApproval).end, c.end);
        EXPECT_EQ(ks.outcomeUnknown(), c.end == VanEnd::NoWord);
        EXPECT_TRUE(ks.UnLoadDll());
    }
}

// The agent answers after the call was given up and no run kept what its answer is to do: the
// approval is stored, logged masked and reported to the store by SMS.
TEST_F(KsnetTest, AnApprovalAnsweredAfterTheTimeLimitIsNeverDropped)
{
    folder.script(Standins2::kKsnet, {{1, ksAnswer(QStringLiteral("0000"), Standins2::kCard)}});
    folder.write(QStringLiteral("libksnetcomm.cues"), "1325,late\n");
    client.setCallTimeLimit(200);
    client.setAbortGrace(50); // the stand-in answers only once the test lets it, after the call was given up
    // the outlets as the program hands them to every network at start-up
    QStringList alarms;
    setVanLateOutlets({.store = [this] { return std::make_unique<SqlApprovalStore>(db.db()); },
                       .alarm = [&alarms](const QString &text) { alarms << text; }});

    EXPECT_FALSE(run(Standins2::request(kCardApproval)));
    EXPECT_TRUE(alarms.isEmpty());
    folder.write(QStringLiteral("libksnetcomm.release"), "1");
    ASSERT_TRUE(waitUntil([&] { return !alarms.isEmpty(); }));
    EXPECT_TRUE(alarms.first().contains(QStringLiteral("30012345"))) << alarms.first().toStdString();
    EXPECT_TRUE(alarms.first().contains(QStringLiteral("60000")));

    EXPECT_EQ(db.rows(QStringLiteral("SELECT ISEQ, TRS, PASSNO, TOTAMOUNT FROM VAN ORDER BY ISEQ")),
              QStringList{QStringLiteral("1|CB|30012345|000060000")});
    const QString log = folder.todaysLog();
    EXPECT_TRUE(log.contains(QStringLiteral("승인=30012345 카드=") + maskSensitive(Standins2::kCard)));
    EXPECT_FALSE(log.contains(Standins2::kCard));
}

// Two exchanges at once: one fills its request, the other fills, sends, reads its answer and
// closes, then the first sends. Each sends its own request and reads its own answer, the first
// still has the client after the second closed, and the agent the dialogs took before either
// began (from an adapter long gone) tells of both calls.
TEST_F(KsnetTest, TwoExchangesInterleavedEachSendAndReadTheirOwn)
{
    folder.script(Standins2::kKsnet, {{1, ksAnswer(QStringLiteral("0000"), Standins2::kIdentity)},
                                      {1, ksAnswer(QStringLiteral("7003"), {}, QStringLiteral("한도초과"))}});
    folder.write(QStringLiteral("libksnetcomm.cues"), "1333\n1325\n");
    QList<std::pair<int, int>> told;
    QObject listening;
    for (VanAgent *agent : networkAgents())
        QObject::connect(agent, &VanAgent::agentMessage, &listening, [&told](int window, int message, const QString &) {
            told.append({window, message});
        });

    KsnetAdapter card;
    KsnetAdapter cash;
    ASSERT_TRUE(card.LoadClient());
    card.InitProtocol(kCardApproval, ctx);
    card.FillRequest(Standins2::request(kCardApproval));

    ASSERT_TRUE(cash.LoadClient());
    cash.InitProtocol(kCashApproval, ctx);
    cash.FillRequest(Standins2::request(kCashApproval));
    ASSERT_TRUE(cash.SendProtocol(kCashApproval));
    cash.UnLoadDll();
    EXPECT_TRUE(ClientLibrary::loadedInProcess(QStringLiteral("ksnetcomm.dll"))); // the card's run still holds it

    EXPECT_TRUE(card.SendProtocol(kCardApproval));
    EXPECT_EQ(folder.request(Standins2::kKsnet, 1), Standins2::golden(QStringLiteral("ksnet_kind2.bin")));
    EXPECT_EQ(folder.request(Standins2::kKsnet, 2), Standins2::golden(QStringLiteral("ksnet_kind0.bin")));

    const VanAnswer cashAnswer = cash.answer(kCashApproval);
    EXPECT_EQ(cash.lastEnd(kCashApproval), VanEnd::Approved);
    EXPECT_EQ(cashAnswer.cardNo, Standins2::kIdentity);
    EXPECT_EQ(cashAnswer.monthDiv, QStringLiteral("01"));
    EXPECT_EQ(cashAnswer.cardName, QStringLiteral("사업자지출증빙"));
    const VanAnswer cardAnswer = card.answer(kCardApproval);
    EXPECT_EQ(card.lastEnd(kCardApproval), VanEnd::Refused);
    EXPECT_EQ(cardAnswer.message, QStringLiteral("한도초과 감사합니다"));
    EXPECT_EQ(cardAnswer.monthDiv, QStringLiteral("03"));

    ASSERT_TRUE(waitUntil([&] { return told.size() >= 2; }));
    EXPECT_EQ(told, (QList<std::pair<int, int>>{{KsnetAdapter::kCashDialogWindow, 1333},
                                                {KsnetAdapter::kCardDialogWindow, 1325}}));
    EXPECT_TRUE(card.UnLoadDll());
    EXPECT_FALSE(ClientLibrary::loadedInProcess(QStringLiteral("ksnetcomm.dll")));
}

// A call given up at its time limit answers after its dialog closed, while the next exchange has
// filled a request of its own: the late approval is stored with the amounts of the request it
// answers, and the next exchange's request and answer stay as they were.
TEST_F(KsnetTest, ALateAnswerIsStoredWithItsOwnRequestAndLeavesTheNextExchangeAlone)
{
    folder.script(Standins2::kKsnet, {{1, ksAnswer(QStringLiteral("0000"), Standins2::kCard)}});
    folder.write(QStringLiteral("libksnetcomm.cues"), "1325,late\n");
    client.setCallTimeLimit(200);
    client.setAbortGrace(50); // the stand-in answers only once the test lets it
    QStringList alarms;
    setVanLateOutlets({.store = [this] { return std::make_unique<SqlApprovalStore>(db.db()); },
                       .alarm = [&alarms](const QString &text) { alarms << text; }});
    {
        KsnetAdapter given;
        ASSERT_TRUE(given.LoadClient());
        given.InitProtocol(kCardApproval, ctx);
        given.FillRequest(Standins2::request(kCardApproval));
        EXPECT_FALSE(given.SendProtocol(kCardApproval));
        EXPECT_EQ(given.lastEnd(kCardApproval), VanEnd::NoWord);
        EXPECT_FALSE(given.UnLoadDll()); // kept for the call that still runs
    }
    KsnetAdapter next;
    ASSERT_TRUE(next.LoadClient());
    next.InitProtocol(kCardCancel, ctx);
    next.FillRequest(Standins2::request(kCardCancel));
    ASSERT_EQ(next.SetSNDProtocol(), Standins2::golden(QStringLiteral("ksnet_kind1.bin")));

    folder.write(QStringLiteral("libksnetcomm.release"), "1");
    ASSERT_TRUE(waitUntil([&] { return !alarms.isEmpty(); }));
    EXPECT_TRUE(alarms.first().contains(QStringLiteral(" 60000원"))) << alarms.first().toStdString();
    EXPECT_EQ(db.rows(QStringLiteral("SELECT ISEQ, TRS, PASSNO, MONTHDIV, TOTAMOUNT, SRVAMOUNT, WRKKEY FROM VAN")),
              QStringList{QStringLiteral("1|CB|30012345|03|000060000|000005455|000000000000000000")});

    EXPECT_EQ(next.SetSNDProtocol(), Standins2::golden(QStringLiteral("ksnet_kind1.bin")));
    EXPECT_EQ(next.KSCAT_RCV_PROTOCOL.ApprovalNO.trimmed(), QString());
    EXPECT_FALSE(next.answer(kCardCancel).approved);
    EXPECT_TRUE(next.UnLoadDll());
    EXPECT_FALSE(ClientLibrary::loadedInProcess(QStringLiteral("ksnetcomm.dll")));
}

TEST_F(KsnetTest, FailuresAreClearAndNotApproved)
{
    const struct
    {
        int result;
        QByteArray answer;
        QString message;
    } cases[] = {
        {0, ksAnswer(QStringLiteral("0000"), Standins2::kCard), QStringLiteral("호출실패")},
        {-1, {}, QStringLiteral("호출실패")},
        {1, ksAnswer(QStringLiteral("8104"), {}, QStringLiteral("잔액부족")), QStringLiteral("잔액부족 감사합니다")},
        {1, "garbage", QStringLiteral("기타 응답데이터 오류")},
        {1, {}, QStringLiteral("기타 응답데이터 오류")},
    };
    QList<Standins2::Line> script;
    for (const auto &c : cases)
        script.append({c.result, c.answer});
    folder.script(Standins2::kKsnet, script);
    int i = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(++i);
        EXPECT_FALSE(run(Standins2::request(kCardApproval)));
        EXPECT_FALSE(ks.answer(kCardApproval).approved);
        EXPECT_EQ(ks.answer(kCardApproval).message, c.message);
    }

    ks.UnLoadDll();
    QFile::remove(folder.file(QStringLiteral("libksnetcomm.so")));
    EXPECT_FALSE(ks.LoadClient());
    ks.InitProtocol(kCardApproval, ctx);
    EXPECT_FALSE(ks.SendProtocol(kCardApproval));
    EXPECT_EQ(ks.answer(kCardApproval).message, QStringLiteral("모듈로드실패..관리자에게 문의하세요"));
}

// KSNET's table of how a call ended: the agent's ReturnCode when it answered, the client's result
// when it did not. Nothing that leaves open what the network did is a refusal.
TEST(KsnetEnd, ResultsAndCodesSortIntoApprovedRefusedNotSentAndNoWord)
{
    const struct
    {
        int result;
        bool aborted;  // the kiosk told the agent to drop the call
        bool pastCard; // the agent said more than asking for the card
        const char *code;
        VanEnd end;
    } cases[] = {
        {1, false, false, "0000", VanEnd::Approved},
        {451, false, false, "7003", VanEnd::Refused},
        {1, false, false, "E101", VanEnd::Refused},
        {1, false, false, "00?0", VanEnd::NoWord},
        {1, false, false, "    ", VanEnd::NoWord},
        {1, true, false, "", VanEnd::NoWord},
        {0, true, false, "", VanEnd::NotSent},
        {0, false, false, "", VanEnd::NoWord},
        {-1, false, false, "", VanEnd::NotSent},
        {-2, true, false, "", VanEnd::NotSent},
        {-3, false, false, "", VanEnd::NoWord},
        {-99, true, false, "", VanEnd::NoWord},
        // an approval padded is an approval; aborted once the request may be at the network: no word
        {1, false, false, "0000  ", VanEnd::Approved},
        {1, false, false, " 0000", VanEnd::Approved},
        {0, true, true, "", VanEnd::NoWord},
        {0, false, true, "", VanEnd::NoWord},
        {-1, true, true, "", VanEnd::NotSent},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.result) + (c.aborted ? " aborted " : " ") + (c.pastCard ? "past card " : "")
                     + c.code);
        EXPECT_EQ(KsnetAdapter::endOfCall(c.result, c.aborted, QString::fromLatin1(c.code), c.pastCard), c.end);
    }
}
