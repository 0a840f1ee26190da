/*
 * Tests the JTNet card and cash-receipt adapter against a scripted client library: each test
 * scripts the client's results and answers, then drives the adapter through load, init, fill, send
 * and unload. Requests the client received are compared byte for byte with golden files or at
 * fixed offsets. Parsed answers are checked field by field and as rows in the VAN and
 * HCASHRECPAPPR tables. Further cases cover failed and unreadable answers, how each call's end is
 * classified, and cancelling an unanswered approval by its serial and send time. One adapter,
 * database and folder serve a whole test, so scripted answers are consumed in the order of the
 * runs.
 */
#include "Standins2.h"

#include "adapters/JtnetAdapter.h"
#include "adapters/VanAdapter.h"
#include "core/settings/Settings.h"

namespace {

// A client answer: four bytes the adapter drops, then the fields at their positions.
QByteArray jtCardAnswer(const QString &errCode, const QString &msg)
{
    // Fields are placed by position, so a test can vary only the error code at 97 and the message
    // at 101 while the rest stays one fixed approval for every card test.
    QByteArray a;
    put(a, 1, QStringLiteral("1010"));
    put(a, 5, QStringLiteral("DPT0TEST01"));
    put(a, 15, QStringLiteral(" 2142540"));
    put(a, 79, QStringLiteral("240305142530"));
    put(a, 97, errCode);
    put(a, 101, msg);
    put(a, 137, QStringLiteral("998877665"));
    put(a, 152, QStringLiteral("0300"));
    put(a, 156, QStringLiteral("NH농협카드"));
    put(a, 176, QStringLiteral("0311"));
    put(a, 180, QStringLiteral("NH채움체크카드법인")); // the row keeps 14 bytes
    put(a, 527, Standins2::kCard);
    put(a, 547, QStringLiteral("정상승인"));
    put(a, 575, QStringLiteral("감사합니다"));
    put(a, 603, QStringLiteral("포인트안내"));
    // The prefix in front and the blanks with CRLF behind frame the body; the tests assert only
    // fields inside the body.
    return "  0714" + a + "  \r\n";
}

// Cash-receipt answer: the code at 97, then at 101 a message whose trimmed first twelve characters
// give the approval number 400123456789; the identity at 452 is the last field, which lets a test
// cut the answer short before it.
QByteArray jtCashAnswer(const QString &code)
{
    QByteArray a;
    put(a, 1, QStringLiteral("5010"));
    put(a, 5, QStringLiteral("DPT0TEST01"));
    put(a, 79, QStringLiteral("240305142530"));
    put(a, 97, code);
    put(a, 101, QStringLiteral("  400123456789240305142530"));
    put(a, 452, Standins2::kIdentity);
    put(a, 472, QStringLiteral("현금영수증 승인"));
    // Unlike the card answer, this one has a four-byte prefix and no trailing CRLF.
    return "0499" + a;
}

class JtnetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.ok()) << db.error().toStdString();
        // Written and read before each test so every request is built with the same kiosk serial,
        // which keeps the golden files comparable.
        folder.write(QStringLiteral("Servers.ini"), "[KIOSK]\r\nJTNetPosSerial=JTKIOSK0001\r\n");
        ReadServersIni(); // as the kiosk reads it at start
    }
    // Unloads the client library after every test so a library left loaded cannot carry into the
    // next test.
    void TearDown() override { jt.JTVAN_UnLoadDll(); }

    // One full dialog. A load failure returns false before any request is built; otherwise the
    // client is unloaded after each send whatever the answer, and true means the send succeeded
    // and the answer parsed as approved.
    bool run(const VanRequest &r)
    {
        if (!jt.LoadClient())
            return false;
        jt.InitProtocol(r.kind, ctx);
        jt.FillRequest(r);
        const bool sent = jt.SendProtocol(r.kind);
        EXPECT_TRUE(jt.UnloadClient());
        return sent && jt.answer(r.kind).approved;
    }

    Standins2 folder;
    TestDatabase db;
    // Context 4 selects the JTNet network, as the first test checks through newVanExchange(4).
    AdapterContext ctx = Standins2::context(4);
    JtnetAdapter jt;
};

} // namespace

TEST_F(JtnetTest, EachKindSendsTheExactRequest)
{
    EXPECT_EQ(newVanExchange(4)->network(), VanNetwork::JTNet);
    const QByteArray card = jtCardAnswer(QStringLiteral("0000"), QStringLiteral("300123456789240305142530"));
    folder.script(
        Standins2::kJtnet,
        {{1, card}, {1, card}, {1, jtCashAnswer(QStringLiteral("0000"))}, {1, jtCashAnswer(QStringLiteral("0000"))}});
    // Kinds 0 and 1 are card requests and 2 and 3 cash receipts, matching the order of the
    // scripted answers; requests are numbered from 1, hence kind + 1.
    for (int kind = 0; kind < 4; ++kind) {
        EXPECT_TRUE(run(Standins2::request(kind))) << kind;
        const QByteArray golden = Standins2::golden(QStringLiteral("jtnet_kind%1.bin").arg(kind));
        // Stops on a missing golden file instead of reporting a misleading byte mismatch.
        ASSERT_FALSE(golden.isEmpty());
        EXPECT_EQ(folder.request(Standins2::kJtnet, kind + 1), golden) << "kind " << kind;
    }
    // The client's call log records each entry-point call with its request length; 517 is the card
    // request size asserted in the last test, and both lengths must appear.
    const QByteArray runs = folder.runs(Standins2::kJtnet);
    EXPECT_TRUE(runs.contains("FN_JTDMAUTHREQ 517 30"));
    EXPECT_TRUE(runs.contains("FN_JTDMAUTHREQ 382 30"));
}

// TAMT is the amount less VAT and service charge: a tax-free part stays in it, for card and
// cash-receipt requests, approvals and cancellations alike.
TEST_F(JtnetTest, TaxFreePartStaysInTheSentAmount)
{
    const QByteArray card = jtCardAnswer(QStringLiteral("0000"), QStringLiteral("300123456789240305142530"));
    folder.script(
        Standins2::kJtnet,
        {{1, card}, {1, card}, {1, jtCashAnswer(QStringLiteral("0000"))}, {1, jtCashAnswer(QStringLiteral("0000"))}});
    // card: TAMT at 142-150, Free_AMT at 215-223; cash receipt: TAMT at 140-148, Free_AMT at 187-195
    struct Where
    {
        int tamt, free;
    };
    // Zero-based offsets, one less than the 1-based ranges above.
    const Where card_{141, 214}, cash{139, 186};
    for (int kind = 0; kind < 4; ++kind) {
        VanRequest r = Standins2::request(kind);
        // Worked example: the total of 22000 less 1000 VAT and 1000 service gives 20000, and the
        // tax-free 10000 is not subtracted, so TAMT reads 000020000 and Free_AMT reads 000010000,
        // each zero-padded to nine digits.
        r.total = 22000, r.vat = 1000, r.service = 1000, r.taxFree = 10000, r.supply = 10000;
        EXPECT_TRUE(run(r)) << kind;
        const QByteArray sent = folder.request(Standins2::kJtnet, kind + 1);
        const Where w = kind < 2 ? card_ : cash;
        EXPECT_EQ(sent.mid(w.tamt, 9), QByteArray("000020000")) << "kind " << kind;
        EXPECT_EQ(sent.mid(w.free, 9), QByteArray("000010000")) << "kind " << kind;
    }
}

TEST_F(JtnetTest, ApprovedAnswersBecomeRows)
{
    // the approval number and date come from the trimmed message
    const QByteArray card = jtCardAnswer(QStringLiteral("0000"), QStringLiteral("  300123456789240305142530"));
    folder.script(Standins2::kJtnet, {{1, card},
                                      {1, card},
                                      {1, jtCashAnswer(QStringLiteral("0000"))},
                                      {1, jtCashAnswer(QStringLiteral("0000")).left(455)}});
    SqlApprovalStore store(db.db());

    ASSERT_TRUE(run(Standins2::request(kCardApproval)));
    const VanAnswer a = jt.answer(kCardApproval);
    // The message trims to a 12-character approval number followed by the date-time, and the date
    // gains its century to become 20240305142530.
    EXPECT_EQ(a.approvalNo, QStringLiteral("300123456789"));
    EXPECT_EQ(a.dateTime, QStringLiteral("20240305142530"));
    EXPECT_EQ(a.monthDiv, QStringLiteral("03"));
    EXPECT_EQ(a.cardName, QStringLiteral("NH농협카드"));
    EXPECT_EQ(a.cardNo, Standins2::kCard);
    // The serial is taken trimmed from " 2142540".
    EXPECT_EQ(jt.JTVAN_RCV_CARD_PROTOCOL.Tran_Serial, QStringLiteral("2142540"));
    // CreditDataSave returns the new row's ISEQ; its last argument is 0 for an approval and 1 for
    // a cancellation, and the rows show these as TRS CB and CD.
    EXPECT_EQ(jt.CreditDataSave(store, ctx, 0), 1);
    ASSERT_TRUE(run(Standins2::request(kCardCancel)));
    EXPECT_EQ(jt.CreditDataSave(store, ctx, 1), 2);
    // RCVNAM keeps 14 bytes: NH takes two and each of the six following Hangul syllables two more
    // in CP949, so the last two syllables of the answer's name are dropped.
    EXPECT_EQ(
        db.rows(QStringLiteral(
            "SELECT ISEQ, TRS, TERMNO, CUSTNO, SERINO, SALEDATE, MESSAGE1, MESSAGE2, PASSNO, CRDKND, SNDCOD, "
            "RCVNAM, RCVCOD, SHOPNO, WRKKEY, STRS, NOTICE, FILLER, TRKDATA, MONTHDIV, TOTAMOUNT, SRVAMOUNT, ETX, "
            "CR FROM VAN ORDER BY ISEQ")),
        (QStringList{QStringLiteral("1|CB|DPT0TEST01|20240305|2142540|20240305142530|정상승인|감사합니다|"
                                    "300123456789|NH농협카드|0300|NH채움체크카드|0311|998877665|000000000000000000|1|"
                                    "포인트안내|20240305|9411123456781234|03|000060000|000005455|00|2"),
                     QStringLiteral("2|CD|DPT0TEST01|20240305|2142540|20240305142530|정상승인|감사합니다|"
                                    "300123456789|NH농협카드|0300|NH채움체크카드|0311|998877665|000000500000000000||"
                                    "포인트안내|20240305|9411123456781234|00|000012000|000001091|00|2")}));

    ASSERT_TRUE(run(Standins2::request(kCashApproval)));
    EXPECT_EQ(jt.answer(kCashApproval).approvalNo, QStringLiteral("400123456789"));
    EXPECT_EQ(jt.CashRDataSave(store, ctx, 0), 1);
    // an approved answer that ends before the identity number: stored with empty fields
    ASSERT_TRUE(run(Standins2::request(kCashCancel)));
    // The short cancellation answer still saves, and the second row has empty CARDNO and TRACKII.
    EXPECT_EQ(jt.CashRDataSave(store, ctx, 1), 2);
    EXPECT_EQ(
        db.rows(QStringLiteral(
            "SELECT INPUTDT, REGNO, OGMZNO, CARDNO, SERIALNO, SENDCOMP, APPRNO, APPRGB, TRACKII, POINT, BPOINT, "
            "GPOINT, NPOINT, OGPOINT, ONPOINT, VANFEE, CANGB FROM HCASHRECPAPPR ORDER BY REGNO")),
        (QStringList{QStringLiteral("20240305|1|DPT0TEST|01012345678|142530|4|400123456789|01|"
                                    "01012345678         |5000|455|4545|0|1|0|2|1"),
                     QStringLiteral("20240305|2|DPT0TEST||142530|4|400123456789|02||5000|400|4600|600|0|0|2|0")}));
    // Fails if the card number or the identity number appears unmasked in the log written during
    // the test.
    folder.expectMaskedInLog({Standins2::kCard, Standins2::kIdentity});
}

TEST_F(JtnetTest, FailuresAreClearAndNeverAnApproval)
{
    const struct
    {
        // The client's return value for the call.
        int result;
        QByteArray answer;
        QString errCode, message;
    } cases[] = {
        // the client's own failure: code and message after the four dropped bytes
        {0, cp949::encode(QStringLiteral("0000ABCD8100  한도초과  ")), QStringLiteral("8100"),
         QStringLiteral("한도초과")},
        // a failed call whose bytes 5 to 8 read "0000" is still a failure
        {-1, cp949::encode(QStringLiteral("0000XXXX0000 통신장애")), QStringLiteral("0000"),
         QStringLiteral("통신장애")},
        {1, jtCardAnswer(QStringLiteral("7001"), QStringLiteral("거래거절")), QStringLiteral("7001"),
         QStringLiteral("거래거절")},
        {1, "   \r\n", QStringLiteral("    "), QStringLiteral("기타 응답데이터 오류")},
        {1, "garb", QStringLiteral("    "), QStringLiteral("기타 응답데이터 오류")},
        {1, "garbage!", QString(), QStringLiteral("기타 응답데이터 오류")},
    };
    // Each case consumes one scripted line in order, so the runs below must follow the cases one
    // for one.
    QList<Standins2::Line> script;
    for (const auto &c : cases)
        script.append({c.result, c.answer});
    folder.script(Standins2::kJtnet, script);
    int i = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(++i);
        EXPECT_FALSE(run(Standins2::request(kCardApproval)));
        // Unreadable answers leave ErrCode as four blanks, or empty for "garbage!", and all of
        // them give the same generic message.
        EXPECT_EQ(jt.JTVAN_RCV_CARD_PROTOCOL.ErrCode, c.errCode);
        EXPECT_EQ(jt.answer(kCardApproval).message, c.message);
    }

    // With the library file removed, both loading and unloading report failure.
    QFile::remove(folder.file(QStringLiteral("libJTPosSeqDmDll.so")));
    EXPECT_FALSE(jt.JTVAN_LoadDll());
    EXPECT_FALSE(jt.JTVAN_UnLoadDll());
}

// The client does not say what its results other than 1 mean: once it has the request, only an
// answer with a readable code tells a refusal from a request of unknown outcome.
TEST_F(JtnetTest, OnlyAReadableAnswerTellsARefusal)
{
    const struct
    {
        int result;
        QByteArray answer;
        VanEnd end;
    } cases[] = {
        {0, cp949::encode(QStringLiteral("0000ABCD8100  한도초과  ")), VanEnd::NoWord},
        {-1, cp949::encode(QStringLiteral("0000XXXX0000 통신장애")), VanEnd::NoWord},
        {2, {}, VanEnd::NoWord},
        {1, jtCardAnswer(QStringLiteral("7001"), QStringLiteral("거래거절")), VanEnd::Refused},
        {1, "   \r\n", VanEnd::NoWord},
        {1, "garbage!", VanEnd::NoWord},
        {1, jtCardAnswer(QStringLiteral("0000"), QStringLiteral("30012345    240305142530")), VanEnd::Approved},
    };
    QList<Standins2::Line> script;
    for (const auto &c : cases)
        script.append({c.result, c.answer});
    folder.script(Standins2::kJtnet, script);
    int i = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(++i);
        // run is true only for an approval; every other end, including a readable refusal, returns
        // false.
        EXPECT_EQ(run(Standins2::request(kCardApproval)), c.end == VanEnd::Approved);
        EXPECT_STREQ(vanEndWord(jt.lastEnd(kCardApproval)), vanEndWord(c.end));
        // outcomeUnknown is set exactly when the end is NoWord, meaning the request may have
        // reached the network without a readable answer.
        EXPECT_EQ(jt.outcomeUnknown(), c.end == VanEnd::NoWord);
    }
    // no client: nothing was handed over
    QFile::remove(folder.file(QStringLiteral("libJTPosSeqDmDll.so")));
    EXPECT_FALSE(jt.LoadClient());
    jt.InitProtocol(kCardApproval, ctx);
    // Sending with no client loaded fails, and the end is recorded as not sent rather than as no
    // word.
    EXPECT_FALSE(jt.SendProtocol(kCardApproval));
    EXPECT_STREQ(vanEndWord(jt.lastEnd(kCardApproval)), "not sent");
}

// A card approval left unanswered is cancelled by naming it: a card cancellation carrying its
// serial (Ori_SerialNo) and date (Ori_Date) and no approval number. The stand-in reverses the
// charge it made once, and refuses a cancellation of a charge it never made or already reversed.
TEST_F(JtnetTest, AnUnansweredApprovalIsCancelledByItsSerial)
{
    const QByteArray card = jtCardAnswer(QStringLiteral("0000"), QStringLiteral("300123456789240305142530"));
    folder.script(Standins2::kJtnet, {{1, card}});
    const VanRequest approval = Standins2::request(kCardApproval);
    // The approval runs once so the ledger holds a charge to reverse; the client is then reloaded
    // to rebuild the same request and read its reference.
    ASSERT_TRUE(run(approval));
    ASSERT_TRUE(jt.LoadClient());
    jt.InitProtocol(kCardApproval, ctx);
    jt.FillRequest(approval);
    const QHash<QString, QString> reference = jt.requestReference();
    // The reference holds the request's serial and its send time 240305142540, ten seconds after
    // the answer's 142530.
    EXPECT_EQ(reference, (QHash<QString, QString>{{"serial", "2142540"}, {"sent", "240305142540"}}));

    // the approval's own request with the cancellation's code and the three names of the original
    QByteArray expected = Standins2::golden(QStringLiteral("jtnet_kind0.bin"));
    ASSERT_EQ(expected.size(), 517);
    // Worked example: the code becomes 1050, the six-digit date 240305 from the send time goes at
    // 171, and the serial 2142540 padded to twelve bytes goes at 189; all other bytes stay as the
    // approval sent them.
    expected.replace(0, 4, "1050");
    expected.replace(171, 6, "240305");
    expected.replace(189, 12, "2142540     ");
    // The same cancellation is sent twice, and only the first finds a charge to reverse.
    for (int n = 0; n < 2; ++n) {
        SCOPED_TRACE(n);
        jt.InitProtocol(kCardCancel, ctx);
        ASSERT_TRUE(jt.FillUnansweredCancel(approval, reference));
        const bool sent = jt.SendProtocol(kCardCancel);
        EXPECT_EQ(folder.request(Standins2::kJtnet, 2 + n), expected);
        // reversed once; the second finds nothing left to reverse
        EXPECT_EQ(sent && jt.answer(kCardCancel).approved, n == 0);
    }
    // The ledger shows one charge of 60000 and exactly one reversal, so the second cancellation
    // was refused.
    EXPECT_EQ(folder.read(QStringLiteral("libJTPosSeqDmDll.ledger")), QByteArray("charge 2142540 60000\n"
                                                                                 "reverse 2142540 60000\n"));

    // nothing to name, or not a card approval's cancellation: nothing is filled
    const struct
    {
        int initKind;
        QHash<QString, QString> reference;
    } refused[] = {{kCardCancel, {}},
                   {kCardCancel, {{"serial", "2142540"}}},
                   {kCardCancel, {{"serial", "2142540"}, {"sent", "2403051425"}}},
                   {kCardCancel, {{"serial", "2142540 too long"}, {"sent", "240305142540"}}},
                   {kCardApproval, reference}};
    // The refused cases are no reference, no send time, a send time of ten digits instead of
    // twelve, a serial longer than its twelve-byte field, and a state initialised for an approval.
    for (const auto &c : refused) {
        jt.InitProtocol(c.initKind, ctx);
        EXPECT_FALSE(jt.FillUnansweredCancel(approval, c.reference)) << c.reference.value("sent").toStdString();
    }
    jt.InitProtocol(kCashApproval, ctx);
    // After init for a cash approval the reference is empty.
    EXPECT_TRUE(jt.requestReference().isEmpty());
}
