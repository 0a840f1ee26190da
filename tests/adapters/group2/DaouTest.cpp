#include "Standins2.h"

#include "adapters/AnsiField.h"
#include "adapters/DaouAdapter.h"
#include "adapters/VanAdapter.h"

namespace {

// A card answer built field by field. By the expectations below, the code sits at 23, the
// date-time at 43, the approval number at 69 and the card name at 84.
QByteArray daouCardAnswer(const QString &code = QStringLiteral("0000"))
{
    QByteArray a;
    put(a, 1, QStringLiteral("1000"));
    put(a, 5, QStringLiteral("0210"));
    put(a, 9, QStringLiteral("01"));
    put(a, 11, QStringLiteral("DPT0TEST"));
    put(a, 19, QStringLiteral(" 12 "));
    put(a, 23, code);
    put(a, 43, QStringLiteral("20240305142530"));
    put(a, 57, QStringLiteral("T0001"));
    put(a, 69, QStringLiteral("30012345"));
    put(a, 81, QStringLiteral("026"));
    put(a, 84, QStringLiteral("비씨카드"));
    put(a, 101, QStringLiteral("027"));
    put(a, 104, QStringLiteral("우리비씨카드체크"));
    put(a, 120, QStringLiteral("00112233445"));
    put(a, 135, QStringLiteral("1"));
    put(a, 136, Standins2::kCard);
    put(a, 159, QStringLiteral("60000"));
    // Three message pieces, the first two padded to 28 bytes, which end up as MESSAGE1, MESSAGE2
    // and NOTICE in the saved row.
    put(a, 171,
        ansi::padRight(QStringLiteral("정상승인"), 28) + ansi::padRight(QStringLiteral("감사합니다"), 28)
            + QStringLiteral("포인트안내"));
    put(a, 270, QStringLiteral("끝"));
    return a;
}

// The identity sits at 81. Cutting this answer to 87 bytes keeps seven of its digits, 0101234, as
// the cash cancel row shows.
QByteArray daouCashAnswer()
{
    QByteArray a;
    put(a, 1, QStringLiteral("2000"));
    put(a, 11, QStringLiteral("DPT0TEST"));
    put(a, 23, QStringLiteral("0000"));
    put(a, 43, QStringLiteral("20240305142530"));
    put(a, 69, QStringLiteral("40012345"));
    put(a, 81, Standins2::kIdentity);
    put(a, 188, QStringLiteral("현금영수증 승인"));
    return a;
}

class DaouTest : public ::testing::Test
{
protected:
    // Every test needs a working database, so the test stops with its error otherwise.
    void SetUp() override { ASSERT_TRUE(db.ok()) << db.error().toStdString(); }
    void TearDown() override { dv.DAUVAN_UnLoadDll(); }

    bool run(const VanRequest &r)
    {
        // Without a load there is no exchange, and the result is false.
        if (!dv.LoadClient())
            return false;
        dv.InitProtocol(r.kind, ctx);
        dv.FillRequest(r);
        const bool sent = dv.SendProtocol(r.kind);
        EXPECT_TRUE(dv.UnloadClient());
        // run() demands an approved answer, so a refusal that was sent still returns false.
        return sent && dv.answer(r.kind).approved;
    }

    Standins2 folder;
    TestDatabase db;
    // Setting value 9, which the first test shows maps to VanNetwork::DAOU.
    AdapterContext ctx = Standins2::context(9);
    DaouAdapter dv;
};

} // namespace

TEST_F(DaouTest, EachKindSendsTheExactRequest)
{
    EXPECT_EQ(newVanExchange(9)->network(), VanNetwork::DAOU);
    // Card approval reads " K110 " with its spaces and card cancel reads S000, and both let the
    // request go on. That gives six recorded requests, matched in order below: a read and a
    // request for each card kind, and one request for each cash kind.
    folder.script(Standins2::kDaou, {{1, " K110 "},
                                     {1, daouCardAnswer()},
                                     {1, "S000"},
                                     {1, daouCardAnswer()},
                                     {1, daouCashAnswer()},
                                     {1, daouCashAnswer()}});
    const QStringList expected = {QStringLiteral("daou_read_kind0.bin"), QStringLiteral("daou_kind0.bin"),
                                  QStringLiteral("daou_read_kind1.bin"), QStringLiteral("daou_kind1.bin"),
                                  QStringLiteral("daou_kind2.bin"),      QStringLiteral("daou_kind3.bin")};
    for (int kind = 0; kind < 4; ++kind)
        EXPECT_TRUE(run(Standins2::request(kind))) << kind;
    for (int n = 0; n < expected.size(); ++n) {
        const QByteArray golden = Standins2::golden(expected[n]);
        ASSERT_FALSE(golden.isEmpty());
        EXPECT_EQ(folder.request(Standins2::kDaou, n + 1), golden) << expected[n].toStdString();
    }
    EXPECT_TRUE(folder.runs(Standins2::kDaou).contains("SockSend 127.0.0.1:8080 30"));
}

TEST_F(DaouTest, ApprovedAnswersBecomeRows)
{
    folder.script(Standins2::kDaou, {{1, "K110"},
                                     {1, daouCardAnswer()},
                                     {1, "K110"},
                                     {1, daouCardAnswer()},
                                     {1, daouCashAnswer()},
                                     {1, daouCashAnswer().left(87)}});
    SqlApprovalStore store(db.db());
    ASSERT_TRUE(run(Standins2::request(kCardApproval)));
    const VanAnswer a = dv.answer(kCardApproval);
    EXPECT_EQ(a.message.left(9), QStringLiteral("0000/정상승인"));
    EXPECT_EQ(a.approvalNo, QStringLiteral("30012345"));
    EXPECT_EQ(a.dateTime, QStringLiteral("20240305142530"));
    EXPECT_EQ(a.cardName, QStringLiteral("비씨카드"));
    EXPECT_EQ(a.cardNo, Standins2::kCard);
    // Returns 1 here and then 2 for the cancel, matching the ISEQ of the rows below.
    EXPECT_EQ(dv.CreditDataSave(store, ctx, 0), 1);
    ASSERT_TRUE(run(Standins2::request(kCardCancel)));
    EXPECT_EQ(dv.CreditDataSave(store, ctx, 1), 2);
    // TRS tells the rows apart, CB for the approval and CD for the cancel. RCVNAM holds the second
    // card name in a shorter form than the answer's field.
    EXPECT_EQ(db.rows(QStringLiteral(
                  "SELECT ISEQ, TRS, TERMNO, CUSTNO, SERINO, SALEDATE, MESSAGE1, MESSAGE2, PASSNO, CRDKND, SNDCOD, "
                  "RCVNAM, RCVCOD, SHOPNO, WRKKEY, STRS, NOTICE, FILLER, TRKDATA, MONTHDIV, TOTAMOUNT, SRVAMOUNT, ETX, "
                  "CR FROM VAN ORDER BY ISEQ")),
              (QStringList{QStringLiteral("1|CB|DPT0TEST|20240305|12|20240305142530|정상승인|감사합니다|30012345|"
                                          "비씨카드|026|우리비씨카드체|027|00112233445|000000000000000000|1|포인트안내|"
                                          "20240305|9411123456781234|03|000060000|000005455|00|2"),
                           QStringLiteral("2|CD|DPT0TEST|20240305|12|20240305142530|정상승인|감사합니다|30012345|"
                                          "비씨카드|026|우리비씨카드체|027|00112233445|000000500000000000||포인트안내|"
                                          "20240305|9411123456781234|00|000012000|000001091|00|2")}));

    ASSERT_TRUE(run(Standins2::request(kCashApproval)));
    EXPECT_EQ(dv.answer(kCashApproval).monthDiv, QStringLiteral("2"));
    EXPECT_EQ(dv.CashRDataSave(store, ctx, 0), 1);
    ASSERT_TRUE(run(Standins2::request(kCashCancel))); // ends inside the identity number
    EXPECT_EQ(dv.CashRDataSave(store, ctx, 1), 2);
    // The cancel row keeps only the seven identity digits that the cut answer held, in both CARDNO
    // and TRACKII. Its CANGB is 0, against 1 for the approval.
    EXPECT_EQ(db.rows(QStringLiteral(
                  "SELECT INPUTDT, REGNO, OGMZNO, CARDNO, SERIALNO, SENDCOMP, APPRNO, APPRGB, TRACKII, POINT, BPOINT, "
                  "GPOINT, NPOINT, OGPOINT, ONPOINT, VANFEE, CANGB FROM HCASHRECPAPPR ORDER BY REGNO")),
              (QStringList{QStringLiteral("20240305|1|DPT0TEST|01012345678|142530|9|40012345|01|01012345678|5000|455|"
                                          "5000|0|1|0|2|1"),
                           QStringLiteral("20240305|2|DPT0TEST|0101234|142530|9|40012345|02|0101234|5000|400|"
                                          "5000|600|0|0|2|0")}));
    // The identity 01012345678 is logged as seven stars followed by its last four digits.
    folder.expectMaskedInLog({Standins2::kCard});
    EXPECT_TRUE(folder.todaysLog().contains(QStringLiteral("*******5678")));
}

TEST_F(DaouTest, RefusalsGiveCodeAndTextAndSendNoRequest)
{
    QByteArray refused = daouCardAnswer(QStringLiteral("8002"));
    // One-line cases end at the card read: K004 and K777 become the code, and an empty read with
    // result 1 or 0 gives a generic pair. Two-line cases end at the request: the first four bytes
    // become the code, as 0023 from "0023 timeout" and garb from garbage. Result 0 leaves the code
    // empty, and a refusal takes its code and 67 bytes of text from offset 170.
    const struct
    {
        QList<Standins2::Line> lines;
        QString resCode, msg;
    } cases[] = {
        {{{1, "K004"}}, QStringLiteral("K004"), QStringLiteral("FALLBACK거래")},
        {{{1, ""}}, QStringLiteral("기타"), QStringLiteral("오류")},
        {{{0, ""}}, QStringLiteral("기타"), QStringLiteral("오류")},
        {{{1, "K777"}}, QStringLiteral("K777"), QStringLiteral("기타오류")},
        {{{1, "K110"}, {1, "0023 timeout"}}, QStringLiteral("0023"), QStringLiteral("VAN Timeout")},
        {{{1, "K110"}, {1, "0010"}}, QStringLiteral("0010"), QStringLiteral("EOT 미수신 에러")},
        {{{1, "K110"}, {0, ""}}, QString(), QStringLiteral("기타오류")},
        {{{1, "K110"}, {1, "garbage"}}, QStringLiteral("garb"), QStringLiteral("기타오류")},
        {{{1, "K110"}, {1, refused}}, QStringLiteral("8002"), ansi::text(ansi::cutField(refused, 170, 67))},
    };
    int i = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(++i);
        // Each case scripts its own Standins2, so no lines are left over from the previous case.
        Standins2 own;
        own.script(Standins2::kDaou, c.lines);
        EXPECT_FALSE(run(Standins2::request(kCardApproval)));
        EXPECT_EQ(dv.DAUVAN_RCV_CARD_PROTOCOL.ResCode, c.resCode);
        EXPECT_EQ(dv.DAUVAN_RCV_CARD_PROTOCOL.Msg, c.msg);
        EXPECT_FALSE(dv.answer(kCardApproval).approved);
        // A second request is recorded exactly when the card read let the exchange go on.
        EXPECT_EQ(own.hasRequest(Standins2::kDaou, 2), c.lines.size() > 1);
    }
}

// The card read, the agent's code and the network's code say whether the request may have
// reached the network.
TEST_F(DaouTest, EachAnswerTellsWhetherTheRequestLeft)
{
    // A blank code in an otherwise whole answer is NoWord, and so is an unknown agent code such as
    // 0777.
    const struct
    {
        QList<Standins2::Line> lines;
        VanEnd end;
    } cases[] = {
        {{{1, "K004"}}, VanEnd::NotSent},              // the card read stopped it
        {{{1, "K110"}, {1, "0027"}}, VanEnd::NotSent}, // connect error
        {{{1, "K110"}, {1, "0001"}}, VanEnd::NotSent}, // request data
        {{{1, "K110"}, {1, "0064"}}, VanEnd::NotSent}, // reader port
        {{{1, "K110"}, {1, "0023"}}, VanEnd::NoWord},  // VAN time-out
        {{{1, "K110"}, {1, "0002"}}, VanEnd::NoWord},  // the network's reply garbled
        {{{1, "K110"}, {1, "0017"}}, VanEnd::NoWord},  // receive error
        {{{1, "K110"}, {1, "0010"}}, VanEnd::NoWord},  // no EOT
        {{{1, "K110"}, {1, "0039"}}, VanEnd::NoWord},  // other error
        {{{1, "K110"}, {1, "0777"}}, VanEnd::NoWord},  // unknown
        {{{1, "K110"}, {0, ""}}, VanEnd::NoWord},      // no answer
        {{{1, "K110"}, {1, "garbage"}}, VanEnd::NoWord},
        {{{1, "K110"}, {1, daouCardAnswer(QStringLiteral("8002"))}}, VanEnd::Refused},
        {{{1, "K110"}, {1, daouCardAnswer(QStringLiteral("  "))}}, VanEnd::NoWord},
        {{{1, "K110"}, {1, daouCardAnswer()}}, VanEnd::Approved},
    };
    int i = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(++i);
        Standins2 own;
        own.script(Standins2::kDaou, c.lines);
        EXPECT_EQ(run(Standins2::request(kCardApproval)), c.end == VanEnd::Approved);
        EXPECT_STREQ(vanEndWord(dv.lastEnd(kCardApproval)), vanEndWord(c.end));
        EXPECT_EQ(dv.outcomeUnknown(), c.end == VanEnd::NoWord);
    }
}

TEST_F(DaouTest, AnEarlierApprovalIsNeverReadAsANewOne)
{
    folder.script(Standins2::kDaou, {{1, "K110"}, {1, daouCardAnswer()}});
    ASSERT_TRUE(run(Standins2::request(kCardApproval)));
    // the next run cannot send: the answer record starts empty and says so
    dv.InitProtocol(kCardApproval, ctx);
    dv.FillRequest(Standins2::request(kCardApproval));
    EXPECT_FALSE(dv.SendProtocol(kCardApproval));
    EXPECT_FALSE(dv.answer(kCardApproval).approved);
    // Empty, not the first run's code and approval number.
    EXPECT_EQ(dv.DAUVAN_RCV_CARD_PROTOCOL.ResCode, QString());
    EXPECT_EQ(dv.DAUVAN_RCV_CARD_PROTOCOL.ApprNo, QString());
    EXPECT_EQ(dv.DAUVAN_RCV_CARD_PROTOCOL.Msg, QStringLiteral("모듈로드실패..관리자에게 문의하세요"));
}

// Two exchanges at once (a dialog's payment and the restart's reversal): each sends its own
// request and reads its own answer, and the one that ends first leaves the other's client loaded.
TEST_F(DaouTest, TwoExchangesInterleavedKeepTheirOwnRequestsAndAnswers)
{
    // Lines are consumed in call order: the cash exchange sends first and takes the cash answer,
    // then the card exchange takes the read answer and the card answer.
    folder.script(Standins2::kDaou, {{1, daouCashAnswer()}, {1, "K110"}, {1, daouCardAnswer()}});
    // Two adapters from the same setting value, each loading the client for itself.
    const std::unique_ptr<VanAdapter> card = newVanExchange(9), cash = newVanExchange(9);
    ASSERT_TRUE(card->LoadClient());
    card->InitProtocol(kCardApproval, ctx);
    card->FillRequest(Standins2::request(kCardApproval));

    ASSERT_TRUE(cash->LoadClient());
    cash->InitProtocol(kCashApproval, ctx);
    cash->FillRequest(Standins2::request(kCashApproval));
    ASSERT_TRUE(cash->SendProtocol(kCashApproval));
    // The library stays loaded after this unload, because the card exchange loaded it too and
    // sends afterwards.
    EXPECT_TRUE(cash->UnloadClient());

    ASSERT_TRUE(card->SendProtocol(kCardApproval));
    // Requests are recorded in send order: the cash request first, then the card's read and
    // request.
    EXPECT_EQ(folder.request(Standins2::kDaou, 1), Standins2::golden(QStringLiteral("daou_kind2.bin")));
    EXPECT_EQ(folder.request(Standins2::kDaou, 2), Standins2::golden(QStringLiteral("daou_read_kind0.bin")));
    EXPECT_EQ(folder.request(Standins2::kDaou, 3), Standins2::golden(QStringLiteral("daou_kind0.bin")));
    EXPECT_EQ(cash->answer(kCashApproval).approvalNo, QStringLiteral("40012345"));
    EXPECT_EQ(card->answer(kCardApproval).approvalNo, QStringLiteral("30012345"));

    SqlApprovalStore store(db.db());
    EXPECT_EQ(cash->CashRDataSave(store, ctx, 0), 1);
    EXPECT_EQ(card->CreditDataSave(store, ctx, 0), 1);
    // Each save writes only its own approval, and the other table gets no row from it.
    EXPECT_EQ(db.rows(QStringLiteral("SELECT APPRNO, POINT FROM HCASHRECPAPPR")), QStringList{"40012345|5000"});
    EXPECT_EQ(db.rows(QStringLiteral("SELECT PASSNO, TOTAMOUNT FROM VAN")), QStringList{"30012345|000060000"});
    EXPECT_TRUE(card->UnloadClient());
    // Only the last unload frees the library.
    EXPECT_FALSE(ClientLibrary::loadedInProcess(QStringLiteral("DaouVP.dll")));
}
