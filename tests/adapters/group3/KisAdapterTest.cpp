#include "Standins.h"

#include "adapters/ApprovalRows.h"
#include "adapters/KisAdapter.h"
#include "core/runtime/Clock.h"
#include "core/runtime/Paths.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

namespace {

QByteArray approved(const QString &replyDate = QStringLiteral("20240305142540"))
{
    return QStringLiteral("outRtn=0\noutReplyCode=0000\noutAuthNo= 50012345 \noutIssuerName=현대카드\n"
                          "outIssuerCode=04\noutAccepterName=현대카드매입\noutAccepterCode=0404\n"
                          "outMerchantRegNo=7766554433\noutReplyDate=%1\noutCardNo=9490-81**-****-1111\n")
        .arg(replyDate)
        .toUtf8();
}

class KisTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.ok()) << db.error().toStdString();
        // 14:25:36 on 2024-03-05 reappears as SALEDATE "20240305142536" when the reply date
        // carries no time.
        Clock::setTestNow(QDateTime(QDate(2024, 3, 5), QTime(14, 25, 36)));
        ctx.VANGB = 16;
        ctx.TermNO = QStringLiteral("KIS0012345");
        ctx.CurPosNO = QStringLiteral("4");
        ctx.SALEORIGIN = QStringLiteral("20240304");
    }
    // Releases the library after each test, so a test that left a client loaded does not leak into
    // the next one.
    void TearDown() override { k.KIS_Unload(); }

    // One dialog run: create the control, initialise, fill, send, free the control.
    bool run(const VanRequest &r)
    {
        // Clearing first makes calls() hold only this run, so the expected lists below can be
        // compared whole.
        folder.clearCalls(Standins::kKis);
        EXPECT_TRUE(k.LoadClient());
        k.InitProtocol(r.kind, ctx);
        k.FillRequest(r);
        // The result is taken before UnloadClient, whose freeing of the control is recorded as the
        // trailing "Free".
        const bool ok = k.SendProtocol(r.kind);
        EXPECT_TRUE(k.UnloadClient());
        return ok;
    }

    Standins folder;
    TestDatabase db;
    AdapterContext ctx;
    KisAdapter k;
};

// The padded approval number shows how the two cancel kinds differ: the card cancel puts "
// 50012345   " (12 characters, padding kept), while the cash cancel puts the trimmed "50012345".
VanRequest request(int kind)
{
    return sampleRequest(kind, {.approvalNo = QStringLiteral(" 50012345 "), .identity = QStringLiteral("01012345678")});
}

// Every successful run ends with these calls: the approval call, one read per answer property,
// then the free done by UnloadClient.
const QStringList kReads = {"KIS_Approval",
                            "GetShort|outRtn",
                            "GetText|outReplyCode",
                            "GetText|outAuthNo",
                            "GetText|outIssuerName",
                            "GetText|outIssuerCode",
                            "GetText|outAccepterName",
                            "GetText|outAccepterCode",
                            "GetText|outMerchantRegNo",
                            "GetText|outReplyDate",
                            "GetText|outCardNo",
                            "Free"};

} // namespace

// Kinds 0 to 3 send tran codes D1, D2, CC and CR; only the two cancels add the original date
// 240301 and number, and only the cash kinds add the identity and installment 01.
TEST_F(KisTest, EachKindSetsThePropertiesInOrderAndReadsTheAnswer)
{
    folder.script(Standins::kKis, approved());
    // Built from Paths::PG_PATH, so the expectation follows whatever program folder the test runs
    // in.
    const QString sign = QStringLiteral("PutText|inSignFileName|") + Paths::PG_PATH() + QStringLiteral("sign.bmp");
    const QStringList head = {"Create", "Init", "PutText|inAgentIP|127.0.0.1", "PutShort|inAgentPort|1515"};
    const QStringList amounts = {"PutText|inTranAmt|12000", "PutText|inVatAmt|1091", "PutText|inSvcAmt|500"};
    // clang-format off
    const QStringList expected[4] = {
        head + QStringList{"PutText|inTranCode|D1", "PutText|inInstallment|03"} + amounts
            + QStringList{"PutText|inSignYN|Y", sign} + kReads,
        head + QStringList{"PutText|inTranCode|D2", "PutText|inInstallment|03"} + amounts
            + QStringList{"PutText|inOrgAuthDate|240301", "PutText|inOrgAuthNo| 50012345   ", "PutText|inSignYN|Y",
                          sign}
            + kReads,
        head + QStringList{"PutText|inTranCode|CC", "PutText|inCashAuthId|01012345678", "PutText|inInstallment|01"}
            + amounts + QStringList{"PutText|inSignYN|Y", sign} + kReads,
        head + QStringList{"PutText|inTranCode|CR", "PutText|inCashAuthId|01012345678", "PutText|inInstallment|01"}
            + amounts
            + QStringList{"PutText|inOrgAuthDate|240301", "PutText|inOrgAuthNo|50012345", "PutText|inSignYN|Y", sign}
            + kReads,
    };
    // clang-format on
    for (int kind = 0; kind < 4; ++kind) {
        SCOPED_TRACE(kind);
        EXPECT_TRUE(run(request(kind)));
        EXPECT_EQ(folder.calls(Standins::kKis), expected[kind]);
    }
    // After the loop the receive block holds the answer to the last run, the cash cancel.
    const auto &r = k.KIS_RCV_PROTOCOL;
    EXPECT_EQ(r.appr_no, QStringLiteral("50012345"));
    EXPECT_EQ(r.tx_dt, QStringLiteral("20240305142540"));
    EXPECT_EQ(r.ms_data, QStringLiteral("9490-81**-****-1111"));
    EXPECT_TRUE(folder.approvalLogged(QStringLiteral("KIS"), r.appr_no, r.ms_data));
    // A cash answer's card name is this fixed text rather than the issuer name from the reply.
    EXPECT_EQ(k.answer(kCashCancel).cardName, QStringLiteral("사업자지출증빙"));
}

// An initialisation failure, a negative approval call, a non-zero outRtn and a non-zero reply code
// each give their own message form. An empty script yields "/": an empty reply code joined with
// empty messages.
TEST_F(KisTest, FailuresSayWhyAndAnApprovalAfterOneStoresNoMessage)
{
    const struct
    {
        QByteArray script;
        QString msg;
    } cases[] = {
        {"Init=1\n", QStringLiteral("초기화실패:")},
        {"KIS_Approval=-23\n", QStringLiteral("통신오류:-23KIS-AGENT 접속 실패")},
        {"KIS_Approval=-5\n", QStringLiteral("통신오류:-5")},
        {"outRtn=140\n", QStringLiteral("140IC 카드 APDU 응답 오류")},
        {"outRtn=255\n", QStringLiteral("255실패 ")},
        {"outRtn=3\n", QStringLiteral("3기타오류")},
        {"outRtn=-1\n", QStringLiteral("-1기타오류")},
        {QStringLiteral("outReplyCode=8035\noutReplyMsg1=한도초과\noutReplyMsg2=카드사문의 \n").toUtf8(),
         QStringLiteral("8035/한도초과 카드사문의")},
        {"", QStringLiteral("/")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.msg.toStdString());
        folder.script(Standins::kKis, c.script);
        EXPECT_FALSE(run(request(kCardApproval)));
        EXPECT_EQ(k.KIS_RCV_PROTOCOL.msg, c.msg);
        EXPECT_FALSE(k.answer(kCardApproval).approved);
        // The control is freed even when the exchange fails.
        EXPECT_EQ(folder.calls(Standins::kKis).last(), QStringLiteral("Free"));
    }
    // The calls left from the empty-script case hold no approval-number read, so that property is
    // read only after the reply code passes.
    EXPECT_FALSE(folder.calls(Standins::kKis).contains(QStringLiteral("GetText|outAuthNo")));

    // a date without time gets the current time; the failed run's message is gone
    folder.script(Standins::kKis, approved(QStringLiteral("20240305")));
    ASSERT_TRUE(run(request(kCardApproval)));
    // The message is empty, not carried over from the failed run before it.
    EXPECT_EQ(k.answer(kCardApproval).message, QString());
    SqlApprovalStore store(db.db());
    // The first stored row gets key 1; the row shows PASSNO trimmed, MONTHDIV 03 from the request
    // and CR 4 from CurPosNO.
    ASSERT_EQ(k.CreditDataSave(store, ctx, 0), 1);
    EXPECT_EQ(
        db.rows(QStringLiteral("SELECT TRS, TERMNO, CUSTNO, SERINO, SALEDATE, MESSAGE1, MESSAGE2, PASSNO, CRDKND, "
                               "SNDCOD, RCVNAM, RCVCOD, SHOPNO, WRKKEY, NOTICE, FILLER, TRKDATA, MONTHDIV, "
                               "TOTAMOUNT, SRVAMOUNT, CR FROM VAN")),
        QStringList(QStringLiteral("CB|KIS0012345|20240305||20240305142536|||50012345|현대카드매입|0404|현대카드|04|"
                                   "7766554433|000000500000000000||20240304|9490-81**-****-1111|03|000012000|"
                                   "000001091|4")));

    folder.script(Standins::kKis, approved());
    ASSERT_TRUE(run(request(kCashApproval)));
    // OGMZNO is the terminal number cut to 8 characters and CARDNO the card number cut to 16.
    // SENDCOMP 16 comes from VANGB, and GPOINT is 12000 - 1091 - 500 = 10409.
    ASSERT_EQ(k.CashRDataSave(store, ctx, 0), 1);
    EXPECT_EQ(
        db.rows(QStringLiteral("SELECT INPUTDT, OGMZNO, CARDNO, SERIALNO, SENDCOMP, APPRNO, GRDT, GRTM, APPRGB, "
                               "TRACKII, POINT, BPOINT, GPOINT, NPOINT, OGPOINT, ONPOINT, VANFEE FROM HCASHRECPAPPR")),
        QStringList(QStringLiteral("20240305|KIS00123|9490-81**-****-1|142540|16|50012345|20240304|142540|01|"
                                   "9490-81**-****-1111|12000|1091|10409|0|1|500|4")));
}

// The agent's results say whether the request may have reached the network.
TEST_F(KisTest, EachResultTellsWhetherTheRequestLeft)
{
    // Only an approval makes run() return true, and outcomeUnknown() is true exactly for the
    // NoWord cases.
    const struct
    {
        QByteArray script;
        VanEnd end;
    } cases[] = {
        {"Init=1\n", VanEnd::NotSent},
        {"KIS_Approval=-23\n", VanEnd::NotSent}, // the agent not reached
        {"KIS_Approval=-5\n", VanEnd::NoWord},   // the exchange with it failed
        {"outRtn=149\n", VanEnd::NotSent},       // 95: command or parameter
        {"outRtn=242\n", VanEnd::NotSent},       // F2: no card
        {"outRtn=206\n", VanEnd::Refused},       // CE: the card refused
        {"outRtn=204\n", VanEnd::NoWord},        // CC: cancelled after the host approved
        {"outRtn=205\n", VanEnd::NoWord},        // CD: stopped by the terminal or POS
        {"outRtn=255\n", VanEnd::NoWord},        // FF: failure
        {"outRtn=3\n", VanEnd::NoWord},          // unknown
        {"outReplyCode=8035\n", VanEnd::Refused},
        {"outReplyCode=8?\n", VanEnd::NoWord},
        {"", VanEnd::NoWord},                              // no reply code at all
        {"outRtn=0\noutReplyCode=0000\n", VanEnd::NoWord}, // approved without an approval number
        {approved(), VanEnd::Approved},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.script.toStdString());
        folder.script(Standins::kKis, c.script);
        EXPECT_EQ(run(request(kCardCancel)), c.end == VanEnd::Approved);
        EXPECT_STREQ(vanEndWord(k.lastEnd(kCardCancel)), vanEndWord(c.end));
        EXPECT_EQ(k.outcomeUnknown(), c.end == VanEnd::NoWord);
    }
}

// Without the library the load fails, yet InitProtocol and SendProtocol can still be called; the
// send fails with the load-failure message.
TEST_F(KisTest, MissingControlLibraryFailsTheLoad)
{
    folder.remove(Standins::kKis);
    EXPECT_FALSE(k.LoadClient());
    EXPECT_FALSE(k.hasAgent());
    k.InitProtocol(kCardApproval, ctx);
    EXPECT_FALSE(k.SendProtocol(kCardApproval));
    EXPECT_EQ(k.answer(kCardApproval).message, QStringLiteral("모듈로드실패..관리자에게 문의하세요"));
}

// Two exchanges at once (a dialog's payment and the restart's reversal): each puts its own
// request into the agent and reads its own answer, and the one that ends first leaves the other's
// control and client in place.
TEST_F(KisTest, TwoExchangesInterleavedKeepTheirOwnRequestsAndAnswers)
{
    // Two separate adapters for the same VANGB, both filled before either sends, as in the comment
    // above.
    const std::unique_ptr<VanAdapter> card = newVanExchange(16), cash = newVanExchange(16);
    ASSERT_TRUE(card->LoadClient());
    card->InitProtocol(kCardApproval, ctx);
    card->FillRequest(request(kCardApproval));

    ASSERT_TRUE(cash->LoadClient());
    cash->InitProtocol(kCashCancel, ctx);
    cash->FillRequest(request(kCashCancel));
    folder.script(Standins::kKis, approved());
    // Cleared after both fills, so the puts recorded next come from the cash send alone; they are
    // put at send time, not at fill time.
    folder.clearCalls(Standins::kKis);
    ASSERT_TRUE(cash->SendProtocol(kCashCancel));
    // mid(1, ...) skips the agent IP put that opens every request.
    EXPECT_EQ(folder.calls(Standins::kKis).filter(QStringLiteral("PutText|in")).mid(1, 7),
              (QStringList{"PutText|inTranCode|CR", "PutText|inCashAuthId|01012345678", "PutText|inInstallment|01",
                           "PutText|inTranAmt|12000", "PutText|inVatAmt|1091", "PutText|inSvcAmt|500",
                           "PutText|inOrgAuthDate|240301"}));
    // Unloading the cash exchange must leave the card exchange's control usable for its send
    // below.
    EXPECT_TRUE(cash->UnloadClient());

    folder.script(Standins::kKis, approved().replace("50012345", "50099999"));
    folder.clearCalls(Standins::kKis);
    ASSERT_TRUE(card->SendProtocol(kCardApproval));
    EXPECT_EQ(folder.calls(Standins::kKis).filter(QStringLiteral("PutText|in")).mid(1, 5),
              (QStringList{"PutText|inTranCode|D1", "PutText|inInstallment|03", "PutText|inTranAmt|12000",
                           "PutText|inVatAmt|1091", "PutText|inSvcAmt|500"}));
    // Nothing from the cash cancel's original-approval fields reaches the card request.
    EXPECT_FALSE(folder.calls(Standins::kKis).join(QLatin1Char('\n')).contains(QStringLiteral("inOrgAuth")));
    EXPECT_EQ(cash->answer(kCashCancel).approvalNo, QStringLiteral("50012345"));
    EXPECT_EQ(card->answer(kCardApproval).approvalNo, QStringLiteral("50099999"));
    EXPECT_TRUE(card->UnloadClient());
    // Only once both exchanges have unloaded is the library gone from the process.
    EXPECT_FALSE(ClientLibrary::loadedInProcess(QStringLiteral("KisPosAgent.dll")));
}
