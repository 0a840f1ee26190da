#include "Standins.h"

#include "adapters/ApprovalRows.h"
#include "adapters/FirstDataAdapter.h"
#include "adapters/VanAdapter.h"
#include "core/runtime/Clock.h"
#include "core/settings/Settings.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

namespace {

// The 32 answer keys a card approval reads after Execute, in the exact order the calls must
// appear, each asked for with a 256 buffer.
const char *const kCardKeys[32] = {
    "프린터출력유무", "응답코드",     "승인번호",       "승인일자",    "거래시간",   "가맹점번호",     "DDCFlag",
    "DDC전표번호",    "응답메세지1",  "응답메세지2",    "카드명",      "발급사코드", "발급사명",       "매입사코드",
    "매입사명",       "잔액",         "Notice",         "OCB결과코드", "OCB고객명",  "적립포인트",     "누적포인트",
    "가용포인트",     "알림1",        "알림2",          "알림3",       "알림4",      "마스킹카드번호", "할부",
    "무서명금액",     "거래고유번호", "가맹점임의정보", "거래방식"};

// Script lines read "Output:key=result|value", with result 0 meaning the read succeeded. Lines in
// extra come after the defaults and win for a repeated key, as the failing card name in the last
// single-adapter test shows. The approval number is space-padded to show that the adapter trims
// it.
QByteArray approvedScript(const QByteArray &extra = {})
{
    return cp949::encode(QStringLiteral("Output:응답코드=0|0000\n"
                                        "Output:승인번호=0| 40012345 \n"
                                        "Output:승인일자=0|240305\n"
                                        "Output:거래시간=0|240305142540\n"
                                        "Output:가맹점번호=0|00998877\n"
                                        "Output:응답메세지1=0|정상승인\n"
                                        "Output:응답메세지2=0|감사합니다\n"
                                        "Output:카드명=0|신한카드\n"
                                        "Output:발급사코드=0|0301\n"
                                        "Output:발급사명=0|신한카드주식회사\n"
                                        "Output:매입사코드=0|0302\n"
                                        "Output:매입사명=0|신한\n"
                                        "Output:Notice=0|포인트 1,000점 적립되었습니다\n"
                                        "Output:마스킹카드번호=0|9410-12**-****-5678\n"
                                        "Output:거래구분=0|1\n"))
           + extra;
}

class FirstDataTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.ok()) << db.error().toStdString();
        Clock::setTestNow(QDateTime(QDate(2024, 3, 5), QTime(14, 25, 36)));
        settings().gsNo = QStringLiteral("123-45-67890");
        ctx.VANGB = 2;
        ctx.TermNO = QStringLiteral("FD000001");
        ctx.CurPosNO = QStringLiteral("3");
        ctx.SALEORIGIN = QStringLiteral("20240304");
    }
    void TearDown() override { VanClientShutDown(2); }

    // Clears the recorded calls after start-up so that its Status and Create calls do not appear
    // in what a test compares next.
    void startUp()
    {
        ASSERT_TRUE(VanClientStartUp(2));
        folder.clearCalls(Standins::kFirst);
    }
    // The three calls must come in this order. The fixture's single adapter f is reused across
    // runs, so fields left by an earlier run can carry over.
    bool run(const VanRequest &r)
    {
        f.InitProtocol(r.kind, ctx);
        f.FillRequest(r);
        return f.SendProtocol(r.kind);
    }
    // Keeps only the Input calls and drops the six-byte "Input|" prefix before decoding from
    // CP949. This leaves "key|value" strings in call order.
    QStringList inputs() const
    {
        QStringList out;
        for (const QByteArray &l : folder.rawCalls(Standins::kFirst))
            if (l.startsWith("Input|"))
                out << cp949::decode(l.mid(6));
        return out;
    }

    Standins folder;
    TestDatabase db;
    AdapterContext ctx;
    FirstDataAdapter f;
};

// Requests here carry a padded approval number and monthDiv "3". The card kinds send the
// installment as two digits, "03".
VanRequest request(int kind)
{
    return sampleRequest(kind, {.approvalNo = QStringLiteral(" 40012345 "), .monthDiv = QStringLiteral("3")});
}

} // namespace

TEST_F(FirstDataTest, StartUpThenCardApprovalRunsTheWholeSequenceAndStoresTheRow)
{
    folder.script(Standins::kFirst, approvedScript(cp949::encode(QStringLiteral("Output:할부=0|06\n"))));
    ASSERT_TRUE(VanClientStartUp(2));
    // Start-up only checks the status and creates the client, with empty arguments.
    EXPECT_EQ(folder.calls(Standins::kFirst), QStringList({"Status", "Create||"}));
    folder.clearCalls(Standins::kFirst);

    ASSERT_TRUE(run(request(kCardApproval)));
    // Status is checked again, MkTranId yields the transaction id TX0001, and Init uses it. The
    // business number is sent without its dashes, taken from the gsNo set in SetUp.
    QStringList expected = {"Status",
                            "MkTranId|40",
                            "Init|TX0001|PAY|FDK",
                            "Input|거래구분|CRD",
                            "Input|사업자번호|1234567890",
                            "Input|요청금액|12000",
                            "Input|봉사료|500",
                            "Input|세금|1091",
                            "Input|과세대상금액|10409",
                            "Input|비과세대상금액|0",
                            "Input|할부|03",
                            "Execute"};
    for (const char *key : kCardKeys)
        expected << QStringLiteral("Output|%1|256").arg(QString::fromUtf8(key));
    expected << QStringLiteral("Term");
    EXPECT_EQ(folder.rawCalls(Standins::kFirst), cp949Lines(expected));

    const VanAnswer a = f.answer(kCardApproval);
    EXPECT_TRUE(a.approved);
    // The two response messages are joined with a single space.
    EXPECT_EQ(a.message, QStringLiteral("정상승인 감사합니다"));
    EXPECT_EQ(a.approvalNo, QStringLiteral("40012345"));
    EXPECT_EQ(a.dateTime, QStringLiteral("20240305142540"));
    EXPECT_EQ(a.cardNo, QStringLiteral("9410-12**-****-5678"));
    EXPECT_EQ(a.monthDiv, QStringLiteral("06")); // what the network approved
    EXPECT_TRUE(folder.approvalLogged(QStringLiteral("FIRST DATA"), QStringLiteral("40012345"), a.cardNo));

    SqlApprovalStore store(db.db());
    // Returns the stored row's sequence, which is 1 in the empty table.
    ASSERT_EQ(f.CreditDataSave(store, ctx, 0), 1);
    // The notice is stored cut short, FILLER holds the context's SALEORIGIN, and amounts are
    // zero-padded to nine digits.
    EXPECT_EQ(db.rows(QStringLiteral("SELECT TRS, TERMNO, CUSTNO, SERINO, SALEDATE, MESSAGE1, PASSNO, CRDKND, SNDCOD, "
                                     "RCVNAM, RCVCOD, SHOPNO, WRKKEY, NOTICE, FILLER, TRKDATA, MONTHDIV, TOTAMOUNT, "
                                     "SRVAMOUNT, CR FROM VAN")),
              QStringList(QStringLiteral("CB|FD000001|20240305|240305|20240305142540|정상승인|40012345|신한카드|03|"
                                         "신한|03|00998877|000000500000000000|포인트 1,000점 적립되|20240304|"
                                         "9410-12**-****-5678|03|000012000|000001091|3")));
}

TEST_F(FirstDataTest, EachKindHandsOverItsKeysInOrder)
{
    folder.script(Standins::kFirst, approvedScript());
    startUp();
    VanRequest personal = request(kCashApproval);
    personal.identity = QStringLiteral("01012345678");
    personal.purpose = QStringLiteral("0");
    VanRequest business = personal;
    business.purpose = QStringLiteral("1");
    VanRequest anonymous = request(kCashApproval);
    anonymous.purpose = QStringLiteral("1");
    VanRequest cancel = request(kCashCancel);
    cancel.identity = QStringLiteral("01012345678");
    // Keys every kind sends after the trade kind and any cancel flag; the business number and
    // amounts come from the request.
    const QStringList common = {"사업자번호|1234567890", "요청금액|12000", "봉사료|500", "세금|1091"};
    const struct
    {
        VanRequest request;
        QStringList keys;
    } cases[] = {
        {request(kCardCancel), QStringList{"거래구분|CRD", "취소구분|Y"} + common
                                   + QStringList{"과세대상금액|10409", "비과세대상금액|0", "할부|03",
                                                 "원거래일자|240301", "원승인번호|40012345"}},
        {personal, QStringList{"거래구분|CSH"} + common
                       + QStringList{"과세대상금액|0", "비과세대상금액|0", "사용구분|97", "식별번호|01012345678"}},
        {business, QStringList{"거래구분|CSH"} + common
                       + QStringList{"과세대상금액|0", "비과세대상금액|0", "사용구분|98", "식별번호|01012345678"}},
        {anonymous,
         QStringList{"거래구분|CSH"} + common + QStringList{"과세대상금액|0", "비과세대상금액|0", "사용구분|01"}},
        {cancel, QStringList{"거래구분|CSH", "취소구분|1"} + common
                     + QStringList{"과세대상금액|0", "비과세대상금액|0", "사용구분|97", "식별번호|01012345678",
                                   "원거래일자|240301", "원승인번호| 40012345   "}},
    };
    int i = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(++i);
        // Clearing per case makes inputs() show only this case's keys, although the adapter f
        // keeps its fields across cases.
        folder.clearCalls(Standins::kFirst);
        EXPECT_TRUE(run(c.request));
        EXPECT_EQ(inputs(), c.keys);
    }
    // a cash approval after a cancellation keeps the cancelled date and number but sends neither
    folder.clearCalls(Standins::kFirst);
    EXPECT_TRUE(run(anonymous));
    EXPECT_EQ(f.FIRST_SND_CASH_PROTOCOL.Ori_Date, QStringLiteral("240301"));
    EXPECT_FALSE(inputs().join(QLatin1Char(',')).contains(QStringLiteral("원거래일자")));

    SqlApprovalStore store(db.db());
    ASSERT_EQ(f.CashRDataSave(store, ctx, 0), 1);
    // The card number is cut to its first 16 characters and GRDT takes SALEORIGIN, not the
    // answer's date.
    EXPECT_EQ(db.rows(QStringLiteral("SELECT INPUTDT, OGMZNO, CARDNO, SERIALNO, SENDCOMP, APPRNO, GRDT, GRTM, APPRGB, "
                                     "POINT, BPOINT, GPOINT, NPOINT, OGPOINT, ONPOINT, VANFEE FROM HCASHRECPAPPR")),
              QStringList(QStringLiteral("20240305||9410-12**-****-5|142540|2|40012345|20240304|142540|01|"
                                         "12000|1091|12000|0|1|500|3")));
}

TEST_F(FirstDataTest, AFailedInputStopsBeforeExecuteAndStillEndsTheTransaction)
{
    // Two Input failures and a failing Init, each with a negative result. The answer's ResCd must
    // be the number after '='.
    for (const char *failing : {"Input:세금=-2", "Init=-1", "Input:사업자번호=-7"}) {
        SCOPED_TRACE(failing);
        folder.script(Standins::kFirst, approvedScript(cp949::encode(QString::fromUtf8(failing)) + '\n'));
        startUp();
        EXPECT_FALSE(run(request(kCardApproval)));
        const QList<QByteArray> calls = folder.rawCalls(Standins::kFirst);
        EXPECT_FALSE(calls.contains("Execute"));
        // Term comes last in every case, even when Init itself failed.
        EXPECT_EQ(calls.last(), QByteArray("Term"));
        const VanAnswer a = f.answer(kCardApproval);
        EXPECT_FALSE(a.approved);
        EXPECT_TRUE(a.message.startsWith(QStringLiteral("결제요청 전달실패("))) << a.message.toStdString();
        EXPECT_EQ(f.FIRST_RCV_CARD_PROTOCOL.ResCd, QString::fromUtf8(failing).section(QLatin1Char('='), 1));
        // Shutting down per case unloads the client so startUp loads it with the new script.
        VanClientShutDown(2);
    }
    const QString log = folder.todaysLog();
    EXPECT_TRUE(log.contains(QStringLiteral("init함수를 실행하지않거나 상태확인실패")));
    EXPECT_TRUE(log.contains(QStringLiteral("FIRST Init 객체 생성 실패")));
    EXPECT_TRUE(log.contains(QStringLiteral("사업자번호/1234567890 SetData 요청구분 또는 업무구분 오류-7")));
}

TEST_F(FirstDataTest, ExecuteErrorsGiveTheirTextsAndNoAnswerIsRead)
{
    const struct
    {
        int code;
        QString text;
    } cases[] = {{1, QStringLiteral("이미실해중")},
                 {-105, QStringLiteral("전문오류")},
                 {-119, QStringLiteral("기타오류")},
                 {-203, QStringLiteral("사용자 화면 취소")},
                 {-400, QStringLiteral("권한오류")}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        // Term is scripted to fail as well, and the checks show this does not change the Execute
        // error's code or text.
        folder.script(Standins::kFirst, approvedScript("Execute=" + QByteArray::number(c.code) + "\nTerm=-2\n"));
        startUp();
        EXPECT_FALSE(run(request(kCashApproval)));
        EXPECT_EQ(f.FIRST_RCV_CASH_PROTOCOL.ResCd, QString::number(c.code));
        EXPECT_EQ(f.answer(kCashApproval).message, c.text);
        const QList<QByteArray> calls = folder.rawCalls(Standins::kFirst);
        // After a failed Execute no Output is read: the calls end with Execute then Term.
        EXPECT_EQ(calls.mid(calls.size() - 2), QList<QByteArray>({"Execute", "Term"}));
        VanClientShutDown(2);
    }
    EXPECT_TRUE(folder.todaysLog().contains(QStringLiteral("실행중이지 않거나 상태확인실패")));
}

// A request that stopped before Execute, Execute's results and the answer's code say whether the
// request may have reached the network.
TEST_F(FirstDataTest, EachEndTellsWhetherTheRequestLeft)
{
    const struct
    {
        QByteArray script;
        VanEnd end;
    } cases[] = {
        {approvedScript(cp949::encode(QStringLiteral("Input:세금=-2\n"))), VanEnd::NotSent}, // never executed
        {approvedScript("Execute=1\n"), VanEnd::NotSent},                                    // already running
        {approvedScript("Execute=-111\n"), VanEnd::NotSent},                                 // reader not connected
        {approvedScript("Execute=-201\n"), VanEnd::NotSent},                                 // WIN4POS not reachable
        {approvedScript("Execute=-203\n"), VanEnd::NotSent},                                 // cancelled on the screen
        {approvedScript("Execute=-1\n"), VanEnd::NoWord},                                    // failure
        {approvedScript("Execute=-105\n"), VanEnd::NoWord},                                  // message format
        {approvedScript("Execute=-204\n"), VanEnd::NoWord},                                  // the timer's cancel
        {approvedScript("Execute=-211\n"), VanEnd::NoWord}, // calling the network's library
        {approvedScript("Execute=-220\n"), VanEnd::NoWord}, // unknown error
        {approvedScript("Execute=-119\n"), VanEnd::NoWord}, // not in the table
        {approvedScript(cp949::encode(QStringLiteral("Output:응답코드=0|8001\n"))), VanEnd::Refused},
        {approvedScript(cp949::encode(QStringLiteral("Output:응답코드=-5|\n"))), VanEnd::NoWord}, // code not read
        {approvedScript(), VanEnd::Approved},
    };
    int i = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(++i);
        folder.script(Standins::kFirst, c.script);
        startUp();
        // A run counts as approved only if SendProtocol succeeded and the answer is approved.
        EXPECT_EQ(run(request(kCardApproval)) && f.answer(kCardApproval).approved, c.end == VanEnd::Approved);
        EXPECT_STREQ(vanEndWord(f.lastEnd(kCardApproval)), vanEndWord(c.end));
        // outcomeUnknown is expected exactly for the NoWord end, where the request may have
        // reached the network.
        EXPECT_EQ(f.outcomeUnknown(), c.end == VanEnd::NoWord);
        VanClientShutDown(2);
    }
}

TEST_F(FirstDataTest, MissingLibraryExportOrIdMeansNoTransaction)
{
    // With the library gone, start-up fails and a request fails as well.
    folder.remove(Standins::kFirst);
    EXPECT_FALSE(VanClientStartUp(2));
    EXPECT_FALSE(run(request(kCardApproval)));
    EXPECT_TRUE(
        folder.todaysLog().contains(QStringLiteral("FIRST DATA 모듈로드실패-신용카드/현금영수증등 결제제한됩니다.")));

    folder.install(Standins::kFirst, KOVAN_STANDIN);
    EXPECT_FALSE(VanClientStartUp(2));
    EXPECT_TRUE(folder.todaysLog().contains(QStringLiteral("pfFDK_WIN4POS_Create Fail_Load")));
    EXPECT_TRUE(folder.todaysLog().contains(
        QStringLiteral("FIRST DATA FUNCTION로드실패-신용카드/현금영수증등 결제제한됩니다.")));
    VanClientShutDown(2);

    folder.install(Standins::kFirst, FIRSTDATA_STANDIN);
    // A failing MkTranId gives no transaction id, so neither Init nor Term is called.
    folder.script(Standins::kFirst, approvedScript("MkTranId=-2\n"));
    startUp();
    EXPECT_FALSE(run(request(kCardApproval)));
    EXPECT_EQ(folder.calls(Standins::kFirst), QStringList({"Status", "MkTranId|40"})); // no Init, nothing to end
    EXPECT_TRUE(folder.todaysLog().contains(QStringLiteral("초기상태아님")));
}

TEST_F(FirstDataTest, AFailedOutputLeavesOneFieldEmptyAndABadTradeDivIsStoredAsZero)
{
    // A failed read leaves only that field empty, and the keys after it are still read.
    folder.script(Standins::kFirst,
                  approvedScript(cp949::encode(QStringLiteral("Output:카드명=-5|\nOutput:거래구분=0|X\n"))));
    startUp();
    ASSERT_TRUE(run(request(kCardApproval)));
    EXPECT_EQ(f.FIRST_RCV_CARD_PROTOCOL.CardName, QString());
    EXPECT_EQ(f.FIRST_RCV_CARD_PROTOCOL.PauchNm, QStringLiteral("신한카드주식회사"));
    EXPECT_TRUE(folder.todaysLog().contains(QStringLiteral("카드명 GetData 요청구분 또는 업무구분 오류-5")));

    // The result code approved the receipt: an odd trade kind is stored as 0, never lost.
    ASSERT_TRUE(run(request(kCashApproval)));
    SqlApprovalStore store(db.db());
    EXPECT_EQ(f.CashRDataSave(store, ctx, 0), 1);
    EXPECT_EQ(db.rows(QStringLiteral("SELECT APPRNO, OGPOINT FROM HCASHRECPAPPR")),
              QStringList{QStringLiteral("40012345|0")});
    const QString log = folder.todaysLog();
    EXPECT_TRUE(log.contains(QStringLiteral("FIRST DATA: answer field TradeDiv \"X\" is not a number, 0 stored")));
    EXPECT_FALSE(log.contains(QStringLiteral("9410-12**-****-5678")));
}

// Two exchanges after one start-up, made through an adapter of its own: one takes its id and fills
// its request, the other takes its own, sends and reads its answer, then the first sends. Each
// sends its own id and keys and reads its own answer; the library goes at shutdown.
TEST_F(FirstDataTest, TwoExchangesInterleavedEachSendAndReadTheirOwn)
{
    folder.script(Standins::kFirst, approvedScript());
    startUp();
    // The client library stays loaded in the process from start-up until shutdown.
    EXPECT_TRUE(ClientLibrary::loadedInProcess(QStringLiteral("WIN4POS\\Win4POSDll.dll")));
    FirstDataAdapter sale, cancel;
    VanRequest small = request(kCardApproval);
    // Smaller amounts so that the sale's keys and stored total differ from the cancel's.
    small.total = 8000, small.supply = 7273, small.vat = 727, small.service = 0, small.installment = 0;
    sale.InitProtocol(kCardApproval, ctx);
    sale.FillRequest(small);

    // While sale waits, the script gives the next id TX0002 and another approval number, so cancel
    // takes both.
    folder.script(Standins::kFirst,
                  approvedScript(cp949::encode(QStringLiteral("MkTranId=0|TX0002\nOutput:승인번호=0|40099999\n"))));
    cancel.InitProtocol(kCardCancel, ctx);
    cancel.FillRequest(request(kCardCancel));
    ASSERT_TRUE(cancel.SendProtocol(kCardCancel));
    // Restoring the default script gives sale the approval number 40012345. Sale's id TX0001 was
    // taken at InitProtocol, yet Init is sent only at SendProtocol, after cancel's.
    folder.script(Standins::kFirst, approvedScript());
    ASSERT_TRUE(sale.SendProtocol(kCardApproval));

    QStringList inits;
    for (const QByteArray &l : folder.rawCalls(Standins::kFirst))
        if (l.startsWith("Init|"))
            inits << QString::fromLatin1(l);
    EXPECT_EQ(inits, QStringList({"Init|TX0002|PAY|FDK", "Init|TX0001|PAY|FDK"}));
    EXPECT_EQ(inputs(),
              QStringList({"거래구분|CRD", "취소구분|Y", "사업자번호|1234567890", "요청금액|12000", "봉사료|500",
                           "세금|1091", "과세대상금액|10409", "비과세대상금액|0", "할부|03", "원거래일자|240301",
                           "원승인번호|40012345", "거래구분|CRD", "사업자번호|1234567890", "요청금액|8000", "봉사료|0",
                           "세금|727", "과세대상금액|7273", "비과세대상금액|0", "할부|00"}));
    EXPECT_EQ(cancel.answer(kCardCancel).approvalNo, QStringLiteral("40099999"));
    EXPECT_EQ(sale.answer(kCardApproval).approvalNo, QStringLiteral("40012345"));
    // Row 5 stands for the original approval. The cancel is saved against it, and its PASSNO and
    // TOTAMOUNT stay empty.
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO VAN (ISEQ, TRS, CR, MONTHDIV) VALUES (5, 'CB', '3', '03')")));
    SqlApprovalStore store(db.db());
    // Each save adds a new row, so both sequences lie above 5; the cancel row is stored as CD, the
    // approval as CB.
    ASSERT_GT(cancel.CreditDataSave(store, ctx, 5), 5);
    ASSERT_GT(sale.CreditDataSave(store, ctx, 0), 5);
    EXPECT_EQ(db.rows(QStringLiteral("SELECT TRS, PASSNO, TOTAMOUNT FROM VAN ORDER BY ISEQ")),
              QStringList({QStringLiteral("CB||"), QStringLiteral("CD|40099999|000012000"),
                           QStringLiteral("CB|40012345|000008000")}));

    VanClientShutDown(2);
    EXPECT_FALSE(ClientLibrary::loadedInProcess(QStringLiteral("WIN4POS\\Win4POSDll.dll")));
}
