#include "adapters/KsnetAdapter.h"
#include "adapters/VanAdapter.h"
#include "adapters/NiceAdapter.h"
#include "adapters/TavrinAdapter.h"
#include "core/runtime/Clock.h"
#include "core/runtime/Cp949.h"
#include "core/settings/Language.h"
#include "core/settings/Settings.h"
#include "core/text/Message.h"
#include "payment/card/SignPad.h"
#include "payment/card/TfmCREDIT_01.h"
#include "payment/card/VanPaymentRun.h"
#include "PaymentDialogFixture.h"
#include "adapters/SmartroAdapter.h"
#include "support/Finger.h"
#include "support/TestPaths.h"
#include "support/TestWaitClock.h"
#include "support/WordsSeen.h"

#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

namespace {

struct NetworkCase
{
    const char *name;
    int VANGB;
    QList<StandinProgramFolder::Line> script; // the run's answers, as the stand-in gives them
    QString approvalNo;
    QString cardName;
    QByteArray requested; // in what the client was given
};

void PrintTo(const NetworkCase &c, std::ostream *os)
{
    *os << c.name;
}

class CardSale
    : public PaymentDialogFixture
    , public ::testing::WithParamInterface<NetworkCase>
{
};

TEST_P(CardSale, ApprovalStoresRowAndOpenOrderKeyTogetherAndFillsTheOrderRecord)
{
    const NetworkCase &c = GetParam();
    settings().VANGB = c.VANGB;
    folder.scriptFor(c.VANGB, c.script);
    if (c.VANGB == 2)
        ASSERT_TRUE(VanClientStartUp(2)); // its library stays loaded from start-up
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO VAN (ISEQ, TRS, CR) VALUES (6, 'CB', '1')")));

    TfmCREDIT_01 dialog(order, nullptr, nullptr, db.db());
    saleFields(dialog, 12000);
    EXPECT_EQ(runToEnd(dialog), 1);

    EXPECT_EQ(rec.CARDSEQ, 7);
    EXPECT_EQ(rec.CARD_AMT, 12000);
    EXPECT_EQ(rec.CARD_APPR_NO, c.approvalNo);
    EXPECT_EQ(rec.CARD_NAME, c.cardName);
    EXPECT_EQ(rec.MONTHDIV, QStringLiteral("00"));
    EXPECT_EQ(db.rows(QStringLiteral("SELECT ISEQ, TRS, PASSNO FROM VAN WHERE ISEQ = 7")),
              QStringList{QStringLiteral("7|CB|%1").arg(c.approvalNo)});
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT CARDSEQ FROM HTABLE_SUB WHERE POSNO = 1 AND TABLENO = 1")).toInt(), 7);
    // the request was on record before it was asked, and settled with its row
    EXPECT_EQ(db.rows(QStringLiteral("SELECT KIND, AMOUNT, STATE, ROWKEY FROM PAY_INTENT")),
              QStringList{QStringLiteral("CARD|12000|DONE|7")});
    const QByteArray requests = folder.requests(c.VANGB);
    EXPECT_TRUE(requests.contains(c.requested)) << requests.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Networks, CardSale,
    ::testing::Values(NetworkCase{"Tavrin",
                                  10,
                                  {{1, tavrinApproval(QStringLiteral("30012345"))}},
                                  QStringLiteral("30012345"),
                                  QStringLiteral("ABC신한카드법인"),
                                  "000012000"},
                      NetworkCase{"NICE",
                                  3,
                                  {{1, niceApproval(QStringLiteral("77001234"))}},
                                  QStringLiteral("77001234"),
                                  QStringLiteral("NH농협카드"),
                                  "\x1c"
                                  "12000\x1c"},
                      NetworkCase{"KSNET",
                                  1,
                                  {{1, ksnetAnswer(QStringLiteral("0000"))}},
                                  QStringLiteral("30012345"),
                                  QStringLiteral("신한카드"),
                                  "000000012000"},
                      NetworkCase{"FirstData",
                                  2,
                                  {{1, firstDataApproval()}},
                                  QStringLiteral("40012345"),
                                  QStringLiteral("신한카드주식회사"),
                                  "Input|" + cp949::encode(QStringLiteral("요청금액")) + "|12000"},
                      NetworkCase{"KIS",
                                  6,
                                  {{1, kisApproval()}},
                                  QStringLiteral("50012345"),
                                  QStringLiteral("현대카드"),
                                  "PutText|inTranAmt|12000"},
                      NetworkCase{"JTNet",
                                  4,
                                  {{1, jtnetCardApproval(QStringLiteral("300123456789"))}},
                                  QStringLiteral("300123456789"),
                                  QStringLiteral("NH농협카드"),
                                  "00"
                                  "000010910"
                                  "000001090"
                                  "000000000"
                                  "KRW"},
                      NetworkCase{"DAOU",
                                  9,
                                  {{1, "K110"}, {1, daouCardApproval(QStringLiteral("30012345"))}},
                                  QStringLiteral("30012345"),
                                  QStringLiteral("비씨카드"),
                                  "12000       "
                                  "0           "
                                  "1090        "},
                      NetworkCase{"KOVAN",
                                  12,
                                  {{0, kovanApproval(QStringLiteral("70012345"), QStringLiteral("KB국민카드"),
                                                     QStringLiteral("00"), QStringLiteral("000012000"))}},
                                  QStringLiteral("70012345"),
                                  QStringLiteral("KB국민카드"),
                                  "\x1c"
                                  "000012000\x1c"},
                      NetworkCase{"Smartro",
                                  11,
                                  {{7, smartroApproval(QStringLiteral("0102"), QStringLiteral("60012345"))}},
                                  QStringLiteral("60012345"),
                                  QStringLiteral("비씨카드매입"),
                                  "SetTRData|3|12000\n"}),
    [](const auto &info) { return std::string(info.param.name); });

// Tavrin's header carries the company code of Servers.ini; "0000" while the key is missing.
TEST_F(PaymentDialogFixture, TavrinsHeaderCarriesTheCompanyCodeOfTheSettings)
{
    folder.write(QStringLiteral("Servers.ini"), "[KIOSK]\r\n");
    ReadServersIni();
    EXPECT_EQ(adapterContextFromSettings().TavrinCompanyCode, QStringLiteral("0000"));

    folder.write(QStringLiteral("Servers.ini"), "[KIOSK]\r\nTavrinCompanyCode=TV07\r\n");
    ReadServersIni();
    settings().VANGB = 10;
    folder.scriptFor(10, {{1, tavrinApproval(QStringLiteral("30012345"))}});
    TfmCREDIT_01 dialog(order, nullptr, nullptr, db.db());
    saleFields(dialog, 12000);
    ASSERT_EQ(runToEnd(dialog), 1);
    // request and work kind, the terminal's ten blanks, the company code, the POS serial
    const QByteArray requests = folder.requests(10);
    EXPECT_TRUE(requests.contains("0100A01000          TV071               ")) << requests.toStdString();
}

// A client missing, refusing, silent or answering garbage: the dialog's message or the network's
// text, nothing stored, the order record untouched, the dialog open until cancelled.
TEST_F(PaymentDialogFixture, FailuresKeepTheDialogOpenWithTheirTextAndStoreNothing)
{
    settings().VANGB = 1;
    const struct
    {
        const char *name;
        bool clientPresent;
        StandinProgramFolder::Line line;
        QString message;
        QStringList record; // what the request's record says of it
    } cases[] = {
        {"refused",
         true,
         {1, ksnetAnswer(QStringLiteral("8104"), QStringLiteral("잔액부족"))},
         QStringLiteral("잔액부족 감사합니다"),
         {QStringLiteral("CARD|REFUSED")}},
        // the agent ended the call without a word, or answered nothing readable: what the network
        // did is not known, so it is staff's (never a refusal)
        {"silent",
         true,
         {0, {}},
         QStringLiteral("결제 확인이 필요합니다. 직원을 불러 주세요."),
         {QStringLiteral("CARD|STAFF")}},
        {"garbage",
         true,
         {1, "garbage"},
         QStringLiteral("결제 확인이 필요합니다. 직원을 불러 주세요."),
         {QStringLiteral("CARD|STAFF")}},
        // the missing client was never asked
        {"missing", false, {}, QStringLiteral("모듈로드실패..관리자에게 문의하세요"), {}},
    };
    QList<StandinProgramFolder::Line> script;
    for (const auto &c : cases)
        if (c.clientPresent)
            script.append(c.line);
    folder.scriptFor(1, script);
    rec.CARD_APPR_NO = QStringLiteral("earlier");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(db.exec(QStringLiteral("DELETE FROM PAY_INTENT"))); // each case on an order of its own
        if (!c.clientPresent)
            QFile::remove(folder.file(QStringLiteral("libksnetcomm.so")));
        TfmCREDIT_01 dialog(order, nullptr, nullptr, db.db());
        saleFields(dialog, 12000);
        QSignalSpy closed(&dialog, &QDialog::finished);
        dialog.show();
        EXPECT_TRUE(waitUntil([&] { return dialog.lMSG->text() == c.message && !dialog.isApproving(); }))
            << dialog.lMSG->text().toStdString();
        EXPECT_TRUE(closed.isEmpty());
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(rec.CARDSEQ, 0);
        EXPECT_EQ(rec.CARD_APPR_NO, QStringLiteral("earlier"));
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM VAN")).toInt(), 0);
        EXPECT_TRUE(customerCanTouch(dialog.Image2));
        QSignalSpy finished(&dialog, &QDialog::finished);
        dialog.Image2Click();
        ASSERT_EQ(finished.size(), 1);
        EXPECT_EQ(finished.first().first().toInt(), 2);
        EXPECT_EQ(db.rows(QStringLiteral("SELECT KIND, TRIM(STATE) FROM PAY_INTENT ORDER BY ID")), c.record);
    }
}

// FIRST DATA's request that never reached the network (its agent not reachable): nothing was
// charged, and the card dialog says so on itself as any refusal, with no box waiting for a touch;
// the customer goes back with its key.
TEST_F(PaymentDialogFixture, FirstDataRequestNotDelivered)
{
    settings().VANGB = 2;
    folder.scriptFor(2, {{1, firstDataApproval("Execute=-201\n")}});
    ASSERT_TRUE(VanClientStartUp(2));
    QStringList boxes;
    setMessageListener([&](const QString &text) { boxes << text; });
    const auto quiet = qScopeGuard([] { setMessageListener({}); });
    TfmCREDIT_01 dialog(order, nullptr, nullptr, db.db());
    saleFields(dialog, 12000);
    EXPECT_EQ(runUntilSettled(dialog), -1);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('|').toStdString();
    EXPECT_TRUE(customerSees(dialog.Shape1));
    EXPECT_EQ(dialog.Shape1->text(), QStringLiteral("결제가 승인되지 않았습니다."));
    EXPECT_TRUE(customerSees(dialog.lMSG));
    EXPECT_EQ(dialog.lMSG->text(), QStringLiteral("WIN4POS 접속불가"));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM VAN")).toInt(), 0);
    EXPECT_EQ(rec.CARDSEQ, 0);
    EXPECT_EQ(db.rows(QStringLiteral("SELECT KIND, TRIM(STATE) FROM PAY_INTENT")),
              QStringList{QStringLiteral("CARD|REFUSED")});
    ASSERT_TRUE(customerCanTouch(dialog.Image2));
    QSignalSpy finished(&dialog, &QDialog::finished);
    fingerTouch(dialog.Image2);
    ASSERT_TRUE(waitUntil([&] { return !finished.isEmpty(); }));
    EXPECT_EQ(finished.first().first().toInt(), 2);
}

// A network's client that cannot ready, start or take the request during a sale: nothing is
// charged, its words are on the card dialog's line, and no box waits for a touch.
TEST_F(PaymentDialogFixture, AClientsTroubleDuringASaleIsSaidOnTheDialogWithNoBox)
{
    folder.write(QStringLiteral("Servers.ini"), "[KIOSK]\r\nSmartroPauseMs=0\r\n");
    ReadServersIni(); // as the kiosk reads it at start
    const struct
    {
        const char *name;
        int VANGB;
        QList<StandinProgramFolder::Line> script;
        QString line;
    } cases[] = {
        {"FIRST DATA gives no transaction id", 2, {{1, "MkTranId=-2\n"}}, QStringLiteral("초기상태아님")},
        {"FIRST DATA cannot start the request",
         2,
         {{1, "Init=-1\n"}},
         QStringLiteral("결제요청 전달실패(Init) - 결제가 진행되지 않았습니다.")},
        {"Smartro cannot read the card",
         11,
         {{7, smartroApproval(QStringLiteral("0102"), QString(), QStringLiteral("12000"), QStringLiteral("FE"))}},
         QStringLiteral("응답에러코드 : FE\r카드 인식 실패 (IC, MS 모두 실패)")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        settings().VANGB = c.VANGB;
        folder.scriptFor(c.VANGB, c.script);
        if (c.VANGB == 2)
            ASSERT_TRUE(VanClientStartUp(2));
        const qsizetype logged = folder.todaysLog().size();
        TfmCREDIT_01 dialog(order, nullptr, nullptr, db.db());
        saleFields(dialog, 12000);
        EXPECT_EQ(runUntilSettled(dialog), -1);
        // every box is logged by the message hook ("DunmoMsg(test)"), or as missing its dialog
        const QString log = folder.todaysLog().mid(logged);
        EXPECT_FALSE(log.contains(QStringLiteral("DunmoMsg"))) << log.toStdString();
        EXPECT_EQ(dialog.lMSG->text(), c.line);
        EXPECT_TRUE(customerSees(dialog.lMSG));
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM VAN")).toInt(), 0);
    }
}

// A message error of FIRST DATA's (it may be the network's reply) is no refusal: the dialog stays
// open saying staff must check it, and the charge waits for them.
TEST_F(PaymentDialogFixture, FirstDataMessageErrorIsOfUnknownOutcome)
{
    settings().VANGB = 2;
    folder.scriptFor(2, {{1, firstDataApproval("Execute=-105\n")}});
    ASSERT_TRUE(VanClientStartUp(2));
    TfmCREDIT_01 dialog(order, nullptr, nullptr, db.db());
    saleFields(dialog, 12000);
    EXPECT_EQ(runUntilSettled(dialog), -1);
    EXPECT_EQ(dialog.lMSG->text(), QStringLiteral("결제 확인이 필요합니다. 직원을 불러 주세요."));
    EXPECT_EQ(db.rows(QStringLiteral("SELECT KIND, TRIM(STATE) FROM PAY_INTENT")),
              QStringList{QStringLiteral("CARD|STAFF")});
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM VAN")).toInt(), 0);
    dialog.Image2Click();
}

// The amount decides the months question and KSNET's signature type.
TEST_F(PaymentDialogFixture, FiftyThousandWonIsTheLastLumpSumWithoutQuestionOrSignature)
{
    settings().VANGB = 1;
    const struct
    {
        qint64 amount;
        bool asksMonths;
        char signType;
    } cases[] = {{50000, false, 'X'}, {50001, true, 'T'}};
    int call = 0;
    folder.scriptFor(1, {{1, ksnetAnswer(QStringLiteral("0000"))}, {1, ksnetAnswer(QStringLiteral("0000"))}});
    for (const auto &c : cases) {
        SCOPED_TRACE(c.amount);
        TfmCREDIT_01 dialog(order, nullptr, nullptr, db.db());
        saleFields(dialog, c.amount);
        dialog.show();
        ASSERT_TRUE(waitExposed(&dialog));
        for (QWidget *key : dialog.keys)
            EXPECT_EQ(bool(customerCanTouch(key)), c.asksMonths) << key->objectName().toStdString();
        if (c.asksMonths) {
            EXPECT_TRUE(dialog.hint().isEmpty());
            fingerTouch(dialog.keys.first());                    // lump sum
            EXPECT_FALSE(customerCanTouch(dialog.keys.first())); // covered after one touch
        }
        ASSERT_TRUE(waitUntil([&] { return !dialog.isVisible(); }));
        EXPECT_EQ(dialog.result(), 1);
        EXPECT_EQ(dialog.hint(), QStringLiteral("0|"));
        const QByteArray request = folder.request(folder.baseFor(1), ++call);
        ASSERT_GT(request.size(), 3);
        EXPECT_EQ(request.at(request.size() - 3), c.signType);
        EXPECT_EQ(rec.MONTHDIV, QStringLiteral("00"));
    }
}

TEST_F(PaymentDialogFixture, InstallmentKeySendsItsMonths)
{
    settings().VANGB = 3;
    folder.scriptFor(3, {{1, niceApproval(QStringLiteral("77001234"))}});
    TfmCREDIT_01 dialog(order, nullptr, nullptr, db.db());
    saleFields(dialog, 60000);
    dialog.show();
    ASSERT_TRUE(waitExposed(&dialog));
    fingerTouch(dialog.keys.at(2)); // "3"
    EXPECT_EQ(dialog.hint(), QStringLiteral("3|"));
    EXPECT_EQ(dialog.lPROC->text(), QStringLiteral("할부:3"));
    ASSERT_TRUE(waitUntil([&] { return !dialog.isVisible(); }));
    EXPECT_EQ(dialog.result(), 1);
    EXPECT_TRUE(cp949::decode(folder.request(folder.baseFor(3), 1))
                    .contains(QStringLiteral("\x1c"
                                             "03\x1c")));
}

// JTNet asks for no signature up to 50000 won; above it the request keeps its default.
TEST_F(PaymentDialogFixture, JtnetSignFlagAtFiftyThousandWon)
{
    settings().VANGB = 4;
    folder.scriptFor(4, {{1, jtnetCardApproval(QStringLiteral("300123456789"))},
                         {1, jtnetCardApproval(QStringLiteral("300123456789"))}});
    int call = 0;
    for (qint64 amount : {50000, 50001}) {
        TfmCREDIT_01 dialog(order, nullptr, nullptr, db.db());
        saleFields(dialog, amount);
        dialog.show();
        ASSERT_TRUE(waitExposed(&dialog));
        if (amount > 50000)
            fingerTouch(dialog.keys.first());
        ASSERT_TRUE(waitUntil([&] { return !dialog.isVisible(); }));
        EXPECT_EQ(dialog.result(), 1);
        // the signature flag is the request's last field before its CR
        const QByteArray request = folder.request(folder.baseFor(4), ++call);
        ASSERT_GT(request.size(), 2);
        EXPECT_EQ(request.at(request.size() - 2) == 'N', amount <= 50000) << request.right(3).toStdString();
    }
}

TEST_F(PaymentDialogFixture, CancellationStoresItsRowAndMarkAndLeavesTheOpenOrderAlone)
{
    settings().VANGB = 10;
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO VAN (ISEQ, TRS, CR, MONTHDIV) VALUES (5, 'CB', '1', '03')")));
    folder.scriptFor(
        10, {{1, tavrinApproval(QStringLiteral("30019999"))}, {1, tavrinApproval(QStringLiteral("30018888"))}});

    auto cancel = [&](int key, const QString &approval = QStringLiteral("30012345")) {
        auto dialog = std::make_unique<TfmCREDIT_01>(order, nullptr, nullptr, db.db());
        dialog->CancelGB = true;
        dialog->iPAY_AMT = 12000, dialog->iNet = 10909, dialog->iVat = 1091;
        dialog->ApprNo = approval, dialog->ApprDate = QStringLiteral("20240301");
        dialog->Cardnm = QStringLiteral("KB국민카드"), dialog->MonthDiv = QStringLiteral("03");
        dialog->oCardSeq = key;
        dialog->Order = {QStringLiteral("1"), 1};
        return dialog;
    };
    auto ok = cancel(5, QStringLiteral("30012345"));
    ok->show();
    ASSERT_TRUE(waitExposed(ok.get()));
    for (QWidget *key : ok->keys)
        EXPECT_FALSE(customerCanTouch(key)); // a cancellation never asks for months
    ASSERT_TRUE(waitUntil([&] { return !ok->isVisible(); }));
    EXPECT_EQ(ok->result(), 1);
    EXPECT_EQ(ok->CardSeq, 6);
    EXPECT_EQ(db.rows(QStringLiteral("SELECT ISEQ, TRS, STRS FROM VAN ORDER BY ISEQ")),
              (QStringList{QStringLiteral("5|CB|1"), QStringLiteral("6|CD|")}));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT CARDSEQ FROM HTABLE_SUB")).toInt(), 0);
    // the request carried the stored months of what it cancels
    EXPECT_TRUE(cp949::decode(folder.request(folder.baseFor(10), 1))
                    .contains(QStringLiteral("\x1c"
                                             "03\x1c")));

    // another approval's cancellation, approved by the network but its mark finds no row: said,
    // logged, the dialog stays open (the first approval's is done and never asked again)
    auto lost = cancel(42, QStringLiteral("30012399"));
    lost->show();
    ASSERT_TRUE(waitUntil([&] { return folder.hasRequest(folder.baseFor(10), 2) && !lost->isApproving(); }));
    EXPECT_TRUE(waitUntil(
        [&] { return lost->lMSG->text() == QStringLiteral("결제취소내역 저장실패 관리자한테 문의하세요.."); }));
    EXPECT_TRUE(lost->isVisible());
    EXPECT_EQ(lost->CardSeq, 0);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM VAN")).toInt(), 2);
    EXPECT_TRUE(
        folder.todaysLog().contains(QStringLiteral("결제취소내역 저장실패 관리자한테 문의하세요.. 승인번호=30018888")));
}

TEST_F(PaymentDialogFixture, VorlaModeNeverCallsANetwork)
{
    settings().VANGB = 1;
    // 50000 or less: closes at once with the lump sum
    {
        TfmCREDIT_01 dialog(order, nullptr, nullptr, db.db());
        dialog.bVorla = true;
        dialog.iPAY_AMT = 50000;
        EXPECT_EQ(runToEnd(dialog), 1);
        EXPECT_EQ(dialog.hint(), QStringLiteral("0|"));
    }
    // over it: months, then the signature; saving closes with 1
    {
        TfmCREDIT_01 dialog(order, nullptr, nullptr, db.db());
        dialog.bVorla = true;
        dialog.iPAY_AMT = 80000;
        dialog.show();
        ASSERT_TRUE(waitExposed(&dialog));
        EXPECT_FALSE(customerSees(dialog.Shape2->imgSign));
        fingerTouch(dialog.keys.at(5)); // "6"
        EXPECT_TRUE(customerSees(dialog.Shape2->imgSign));
        EXPECT_TRUE(customerCanTouch(dialog.Shape2->Image14));
        QSignalSpy finished(&dialog, &QDialog::finished);
        fingerTouch(dialog.Shape2->Image14);
        ASSERT_EQ(finished.size(), 1);
        EXPECT_EQ(finished.first().first().toInt(), 1);
        EXPECT_EQ(dialog.hint(), QStringLiteral("6|"));
        EXPECT_TRUE(QFile::exists(folder.file(QStringLiteral("sign.bmp"))));
    }
    // cancel: 2, and no key goes to the KSNET agent
    {
        TfmCREDIT_01 dialog(order, nullptr, nullptr, db.db());
        dialog.bVorla = true;
        dialog.iPAY_AMT = 80000;
        dialog.show();
        dialog.Image2Click();
        EXPECT_EQ(dialog.result(), 2);
    }
    EXPECT_FALSE(folder.hasRequest(folder.baseFor(1), 1));
    EXPECT_FALSE(folder.runs(folder.baseFor(1)).contains("KSCATAbort"));
}

TEST_F(PaymentDialogFixture, KsnetAgentTalksDuringTheCallAndTheSignatureLetsItFinish)
{
    settings().VANGB = 1;
    folder.scriptFor(1, {{1, ksnetAnswer(QStringLiteral("0000"))}});
    folder.write(QStringLiteral("libksnetcomm.cues"), "1325,1399,1365,sign\n");
    TfmCREDIT_01 dialog(order, nullptr, nullptr, db.db());
    saleFields(dialog, 60000);
    dialog.show();
    ASSERT_TRUE(waitExposed(&dialog));

    // what the customer sees while the call runs; the signature is given a little later
    ::testing::AssertionResult padSeen = ::testing::AssertionFailure() << "pad never shown";
    bool stillOpenWhileSigning = false;
    QString padMessage;
    int ticks = 0, ticksWithPad = 0;
    QTimer during;
    QObject::connect(&during, &QTimer::timeout, [&] {
        ++ticks;
        if (!dialog.Shape2->isVisible() || ++ticksWithPad != 5)
            return;
        padSeen = customerCanTouch(dialog.Shape2->Image14);
        if (padSeen)
            padSeen = customerSees(dialog.Shape2->imgSign);
        padMessage = dialog.lMSG->text();
        stillOpenWhileSigning = dialog.isVisible() && dialog.isApproving();
        fingerTouch(dialog.Shape2->Image14);
    });
    during.start(20);
    fingerTouch(dialog.keys.first());
    during.stop();

    EXPECT_TRUE(padSeen);
    EXPECT_TRUE(stillOpenWhileSigning);
    EXPECT_EQ(padMessage, QStringLiteral("사인 후 [확인] 버튼을 눌러주세요."));
    EXPECT_GE(ticks, 5); // the screen kept running during the call
    EXPECT_EQ(dialog.result(), 1);
    EXPECT_TRUE(folder.runs(folder.baseFor(1)).contains("KSCATSignTaken"));
    EXPECT_EQ(rec.CARDSEQ, 1);
}

// NICE blocks in its call: it runs on a worker while the screen goes on; a cancel pressed
// meanwhile waits for the call, and an approval that still comes is kept.
TEST_F(PaymentDialogFixture, CancelDuringAWorkerCallTakesEffectWhenTheCallReturns)
{
    settings().VANGB = 3;
    const struct
    {
        QByteArray answer;
        int result;
        int rows;
    } cases[] = {{niceApproval(QStringLiteral("77001234")), 1, 1}, {niceRefusal(), 2, 1}};
    QList<StandinProgramFolder::Line> script;
    for (const auto &c : cases)
        script.append({1, c.answer, StandinProgramFolder::kHeld});
    folder.scriptFor(3, script);
    int call = 0;
    for (const auto &c : cases) {
        ++call;
        TfmCREDIT_01 dialog(order, nullptr, nullptr, db.db());
        saleFields(dialog, 12000);
        QSignalSpy finished(&dialog, &QDialog::finished);
        // inside the call: let the screen tick a while, press cancel, look again
        int ticks = 0, ticksInCall = 0;
        bool closedUnderTheCall = true, stillRunning = false, loadedInTheCall = false;
        QTimer during;
        QObject::connect(&during, &QTimer::timeout, [&] {
            ++ticks;
            if (!dialog.isApproving())
                return;
            ++ticksInCall;
            if (ticksInCall == 8)
                dialog.Image2Click();
            if (ticksInCall == 12) {
                closedUnderTheCall = !finished.isEmpty();
                stillRunning = dialog.isApproving();
                loadedInTheCall = ClientLibrary::loadedInProcess(QStringLiteral("C:\\NICEVCAT\\NVCAT.dll"));
                folder.release(folder.baseFor(3), call); // now the call returns
            }
        });
        during.start(20);
        EXPECT_EQ(runToEnd(dialog), c.result);
        during.stop();
        EXPECT_FALSE(closedUnderTheCall);
        EXPECT_TRUE(stillRunning);
        EXPECT_TRUE(loadedInTheCall);
        EXPECT_GE(ticksInCall, 12);
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM VAN")).toInt(), c.rows);
        // the per-run client went with the dialog
        EXPECT_FALSE(ClientLibrary::loadedInProcess(QStringLiteral("C:\\NICEVCAT\\NVCAT.dll")));
    }
}

// The agent's window messages: the line, the pictures, the pad.
TEST_F(PaymentDialogFixture, AgentMessagesDriveTheLinePictureAndPad)
{
    settings().VANGB = 1;
    TfmCREDIT_01 dialog(order, nullptr, nullptr, db.db());
    saleFields(dialog, 60000);
    dialog.show();
    ASSERT_TRUE(waitExposed(&dialog));
    dialog.SetMSG(QStringLiteral("대기"), false);
    dialog.WndProc(1399, QStringLiteral("모르는 메시지"));
    EXPECT_EQ(dialog.lMSG->text(), QStringLiteral("대기"));
    EXPECT_FALSE(dialog.Image9->isVisible());
    dialog.WndProc(1325, QStringLiteral("카드를 넣어주세요"));
    EXPECT_EQ(dialog.lMSG->text(), QStringLiteral("카드를 넣어주세요"));
    EXPECT_TRUE(customerSees(dialog.Image9));
    EXPECT_FALSE(customerSees(dialog.Shape2->imgSign));
    // The save button cannot be reached before the pad opens, and no grey box stands for it.
    EXPECT_FALSE(customerCanTouch(dialog.Shape2->Image14));
    EXPECT_FALSE(dialog.Image3->isVisible());
    dialog.WndProc(1365, QStringLiteral("사인 후 [확인] 버튼을 눌러주세요."));
    EXPECT_FALSE(dialog.Image9->isVisible());
    EXPECT_FALSE(dialog.Image3->isVisible());
    EXPECT_TRUE(customerSees(dialog.Shape2->imgSign));
    EXPECT_TRUE(customerCanTouch(dialog.Shape2->Image14));
}

TEST_F(PaymentDialogFixture, NetworkWithNoRoutineWaitsForTheCancelButton)
{
    for (int VANGB : {0, 7}) {
        settings().VANGB = VANGB;
        TfmCREDIT_01 dialog(order, nullptr, nullptr, db.db());
        saleFields(dialog, 12000);
        lang().sMSG_ARRAY_COMMON[148] = QStringLiteral("카드를 넣어주세요");
        dialog.show();
        ASSERT_TRUE(waitUntil([&] { return !dialog.Timer2.isActive(); })); // the moment its routine would start
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.lMSG->text(), QStringLiteral("카드를 넣어주세요"));
        dialog.Image2Click();
        EXPECT_EQ(dialog.result(), 2);
    }
}

// The card dialog waiting for the card, from the kiosk (its card key's tag 0) and from the
// pre-order payment (tag 2), with the demo store's language files: every word seen is in the
// language on view, and the request for the card is drawn once.
TEST_F(PaymentDialogFixture, TheWaitingCardDialogSpeaksOneLanguageAndAsksOnce)
{
    for (const char *file : {"KOREAN.ini", "ENGLISH.ini"}) {
        QFile demo(sourceFile(QStringLiteral("demo/") + QLatin1String(file)));
        ASSERT_TRUE(demo.open(QIODevice::ReadOnly));
        folder.write(QLatin1String(file), demo.readAll());
    }
    settings().VANGB = 0; // no network: the dialog stays waiting
    for (const int language : {0, 1})
        for (const int tag : {0, 2}) {
            SCOPED_TRACE(testing::Message() << "language " << language << ", tag " << tag);
            order.language().choose(language);
            LoadLanguage(language, 0);
            TfmCREDIT_01 dialog(order, nullptr, nullptr, db.db());
            saleFields(dialog, 12000);
            dialog.Tag = tag;
            dialog.show();
            ASSERT_TRUE(waitExposed(&dialog));
            ASSERT_TRUE(waitUntil([&] { return !dialog.Timer2.isActive(); }));
            // the blinking message at a moment it is lit
            dialog.Timer1.stop();
            dialog.lMSG->show();
            const QStringList seen = wordsSeen(&dialog);
            EXPECT_TRUE(inLanguageOnView(seen, language == 1)) << seen.join(QLatin1Char('|')).toStdString();
            EXPECT_TRUE(noLineTwice(seen)) << seen.join(QLatin1Char('|')).toStdString();
            EXPECT_TRUE(
                seen.join(QLatin1Char('|')).contains(language == 1 ? QStringLiteral("card") : QStringLiteral("카드")));
            dialog.Image2Click();
        }
    order.language().choose(0);
}

} // namespace

namespace {

// A silent Smartro agent: its states reach the message line, then, at the time limit, that the
// charge needs staff (no word of it came); nothing stored, the dialog open. The cancel button
// then closes it.
TEST_F(PaymentDialogFixture, SilentSmartroAgentLeavesTheDialogOpenWithTheStaffText)
{
    settings().VANGB = 11;
    // the agent never answers the request nor its abort: the limits are the only way on
    folder.write(QStringLiteral("Servers.ini"),
                 "[KIOSK]\r\nSmartroWaitMs=2000\r\nSmartroPauseMs=10\r\nSmartroAbortWaitMs=100\r\n");
    ReadServersIni(); // as the kiosk reads it at start
    folder.write(QStringLiteral("libSmtSndRcvVCAT.script"), "7|state=1I\n");
    // The request's limit runs on the test's clock: it passes once the screen shows the
    // agent's state, however long that takes.
    TestWaitClock clock;
    smartroClient().setClock(&clock);
    const auto realClock = qScopeGuard([] { smartroClient().setClock(nullptr); });
    TfmCREDIT_01 dialog(order, nullptr, nullptr, db.db());
    saleFields(dialog, 12000);
    QString stateSeen;
    qint64 limitSet = -1;
    QTimer during; // the request waits in a loop of its own: the test looks from inside it
    QObject::connect(&during, &QTimer::timeout, [&] {
        if (!dialog.isApproving() || !stateSeen.isEmpty() || clock.wakeAt < 0)
            return;
        if (dialog.lMSG->text() != QStringLiteral("신용카드를 삽입해주세요."))
            return;
        stateSeen = dialog.lMSG->text();
        limitSet = clock.wakeAt;
        clock.advanceTo(clock.wakeAt);
    });
    during.start(10);
    QSignalSpy closed(&dialog, &QDialog::finished);
    dialog.show();
    // not a word of the agent, not even to the abort: the charge may have gone through
    const QString timedOut = QStringLiteral("결제 확인이 필요합니다. 직원을 불러 주세요.");
    EXPECT_TRUE(waitUntil([&] { return dialog.lMSG->text() == timedOut && !dialog.isApproving(); }));
    EXPECT_EQ(db.rows(QStringLiteral("SELECT KIND, TRIM(STATE) FROM PAY_INTENT")),
              QStringList{QStringLiteral("CARD|STAFF")});
    EXPECT_TRUE(closed.isEmpty());
    EXPECT_EQ(stateSeen, QStringLiteral("신용카드를 삽입해주세요."));
    EXPECT_EQ(limitSet, 2000); // from Servers.ini
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM VAN")).toInt(), 0);
    dialog.Image2Click();
    EXPECT_EQ(dialog.result(), 2);
}

// The agent's refusal of the card leaves the control with the dialog for another try; the
// customer's cancel then ends the agent's transaction ("9901") and frees the control.
TEST_F(PaymentDialogFixture, CancelAfterASmartroRefusalEndsTheAgentsTransaction)
{
    settings().VANGB = 11;
    folder.write(QStringLiteral("Servers.ini"), "[KIOSK]\r\nSmartroPauseMs=0\r\n");
    ReadServersIni(); // as the kiosk reads it at start
    folder.scriptFor(
        11, {{7, smartroApproval(QStringLiteral("0102"), QString(), QStringLiteral("12000"), QStringLiteral("FE"))}});
    TfmCREDIT_01 dialog(order, nullptr, nullptr, db.db());
    saleFields(dialog, 12000);
    QSignalSpy finished(&dialog, &QDialog::finished);
    dialog.show();
    const auto calls = [&] { return QString::fromUtf8(folder.requests(11)).split(QLatin1Char('\n')); };
    EXPECT_TRUE(
        waitUntil([&] { return calls().contains(QStringLiteral("GetResDataCount|7|17")) && !dialog.isApproving(); }));
    EXPECT_TRUE(finished.isEmpty());
    EXPECT_FALSE(calls().contains(QStringLiteral("SetTRData|1|9901")));
    ASSERT_TRUE(fingerTouch(dialog.Image2));
    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(finished.first().first().toInt(), 2);
    const QStringList after = calls();
    const qsizetype abort = after.indexOf(QStringLiteral("SetTRData|1|9901"));
    ASSERT_GE(abort, 0) << after.join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(after.mid(abort + 3, 2), QStringList({"SendToVCat|127.0.0.1|13855|30", "Free"}));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM VAN")).toInt(), 0);
}

} // namespace
