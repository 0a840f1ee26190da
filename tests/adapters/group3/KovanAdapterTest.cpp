#include "Standins.h"

#include "adapters/ApprovalRows.h"
#include "adapters/KovanAdapter.h"
#include "core/runtime/Clock.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

namespace {

// The log checks expect only its last four digits to appear, with the "536510" prefix never
// written.
const QString kCard = QStringLiteral("536510******1234");

// The 18 answer fields in answer order. The tests show index 1 as the result code, 2 as the card
// number, 3 as installment or cash purpose, 7 as the padded approval number, 10 as the card name,
// and 13 and 14 as the two message texts.
QStringList approvedFields(const QString &tranType = QStringLiteral("0210"))
{
    return {tranType,
            QStringLiteral("0000"),
            kCard,
            QStringLiteral("03"),
            QStringLiteral("000012000"),
            QStringLiteral("240305"),
            QStringLiteral("142540"),
            QStringLiteral(" 30012345 "),
            QStringLiteral("112233445"),
            QStringLiteral("000123"),
            QStringLiteral("KB국민카드"),
            QStringLiteral("KB국민"),
            QString(),
            QStringLiteral("정상승인"),
            QStringLiteral("감사합니다"),
            QStringLiteral("포인트적립"),
            QString(),
            QStringLiteral("0107")};
}

// CP949 fields separated by FS (the code page converter does not keep control characters).
QByteArray fields(const QStringList &items)
{
    // Separators go only between items, so an empty list gives empty bytes and one item gives that
    // item alone.
    QByteArray out;
    for (int i = 0; i < items.size(); ++i)
        out += (i ? "\x1c" : "") + cp949::encode(items[i]);
    return out;
}

// One script line: result, no delay, the 18 answer fields.
QByteArray line(int result, const QStringList &items)
{
    // For example line(0, {"a", "b"}) gives "0|0|a" FS "b" and a newline, one answer for one call.
    return QByteArray::number(result) + "|0|" + fields(items) + '\n';
}

class KovanTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.ok()) << db.error().toStdString();
        Clock::setTestNow(QDateTime(QDate(2024, 3, 5), QTime(14, 25, 36)));
        ctx.VANGB = 12;
        ctx.TermNO = QStringLiteral("KV12345");
        ctx.CurPosNO = QStringLiteral("2");
        ctx.SALEORIGIN = QStringLiteral("20240304");
    }
    // Unloads here because run() never does, so the client stays loaded for the whole test.
    void TearDown() override { k.KOVAN_UnLoadDll(); }

    bool run(const VanRequest &r)
    {
        EXPECT_TRUE(k.LoadClient());
        k.InitProtocol(r.kind, ctx);
        k.FillRequest(r);
        const bool ok = k.SendProtocol(r.kind);
        return ok;
    }
    QByteArray sent(int n) const { return folder.read(QStringLiteral("KOVAN/libVPOS_Client.request.%1").arg(n)); }

    Standins folder;
    TestDatabase db;
    AdapterContext ctx;
    KovanAdapter k;
};

// The padded identity shows trimming: the request carries "01012345678" left-justified to 33
// characters, and the log masks it.
VanRequest request(int kind)
{
    return sampleRequest(kind, {.approvalNo = QStringLiteral("30012345"), .identity = QStringLiteral(" 01012345678 ")});
}

} // namespace

// Per kind the request varies in transaction code (S0, S1, 41, 42), installment (03 for card, 01
// and 11 for the cash kinds), date (today's 240305 for approvals, the original 240301 for
// cancels), approval number (12 blanks or the padded original) and identity (33 blanks or the
// padded number). The serial is the clock time 142536 padded to 12, and the terminal number is
// padded to 10.
TEST_F(KovanTest, EachKindSendsItsThirteenFieldsAndLogsThemMasked)
{
    // Four identical approvals, one for each kind's run.
    folder.script(Standins::kKovan, line(0, approvedFields()).repeated(4));
    const QString b12(12, QLatin1Char(' ')), b33(33, QLatin1Char(' ')), b100(100, QLatin1Char(' '));
    const QString serial = QStringLiteral("142536      ");
    const QString id = QStringLiteral("01012345678").leftJustified(33, QLatin1Char(' '));
    // clang-format off
    const QByteArray expected[4] = {
        fields({"S0", "KV12345   ", "03", "000012000", "240305", b12, serial, b33, "   ", "000001091", "000000500",
                "000000000", b100}),
        fields({"S1", "KV12345   ", "03", "000012000", "240301", "30012345    ", serial, b33, "   ", "000001091",
                "000000500", "000000000", b100}),
        fields({"41", "KV12345   ", "01", "000012000", "240305", b12, serial, id, "   ", "000001091", "000000500",
                "000000000", b100}),
        fields({"42", "KV12345   ", "11", "000012000", "240301", "30012345    ", serial, id, "   ", "000001091",
                "000000500", "000000000", b100}),
    };
    // clang-format on
    for (int kind = 0; kind < 4; ++kind) {
        EXPECT_TRUE(run(request(kind))) << kind;
        EXPECT_EQ(sent(kind + 1), expected[kind]) << "kind " << kind;
    }
    // 13 request and 18 answer lines per exchange, identity and card numbers masked
    const QStringList log = folder.logLines().filter(QStringLiteral("KoVan_Auth"));
    // 4 * 31 = 124: each exchange logs 13 SND lines, then 18 RCV lines.
    ASSERT_EQ(log.size(), 4 * 31);
    EXPECT_EQ(log[0], QStringLiteral("KoVan_Auth SND TCode : S0"));
    EXPECT_EQ(log[13], QStringLiteral("KoVan_Auth RCV TranType : 0210"));
    EXPECT_EQ(log[15], QStringLiteral("KoVan_Auth RCV CardNo : ************1234"));
    EXPECT_EQ(log[30], QStringLiteral("KoVan_Auth RCV Filler : 0107"));
    // The third exchange, the cash approval, starts at 62, and its eighth SND line is the
    // identity, masked to seven stars and the last four digits.
    EXPECT_EQ(log[62 + 7], QStringLiteral("KoVan_Auth SND IDNo : *******5678"));
    EXPECT_FALSE(folder.todaysLog().contains(QStringLiteral("01012345678")));
    EXPECT_FALSE(folder.todaysLog().contains(QStringLiteral("536510")));
}

TEST_F(KovanTest, ApprovalAndCancellationRowsAreCommittedAndMarked)
{
    // The second answer has tran type 0430 and answers the cancel run.
    folder.script(Standins::kKovan, line(0, approvedFields()) + line(0, approvedFields(QStringLiteral("0430"))));
    SqlApprovalStore store(db.db());
    ASSERT_TRUE(run(request(kCardApproval)));
    const VanAnswer a = k.answer(kCardApproval);
    // The message is answer fields 13 and 14 joined by a space, and dateTime is "20" + 240305 +
    // 142540.
    EXPECT_EQ(a.message, QStringLiteral("정상승인 감사합니다"));
    EXPECT_EQ(a.approvalNo, QStringLiteral("30012345"));
    EXPECT_EQ(a.dateTime, QStringLiteral("20240305142540"));
    EXPECT_EQ(a.cardName, QStringLiteral("KB국민카드"));
    EXPECT_EQ(a.cardNo, kCard);
    const int key = k.CreditDataSave(store, ctx, 0);
    ASSERT_EQ(key, 1);
    ASSERT_TRUE(run(request(kCardCancel)));
    // Saving the cancel with the approval's key 1 gives row 2 and sets STRS to 1 on row 1, as the
    // rows below show.
    ASSERT_EQ(k.CreditDataSave(store, ctx, key), 2);

    const QString cols = QStringLiteral(
        "SELECT ISEQ, STX, TRS, TERMNO, CUSTNO, SERINO, SALEDATE, MESSAGE1, MESSAGE2, PASSNO, CRDKND, SNDCOD, RCVNAM, "
        "RCVCOD, SHOPNO, WRKKEY, STRS, NOTICE, FILLER, TRKDATA, MONTHDIV, TOTAMOUNT, SRVAMOUNT, ETX, CR FROM VAN "
        "ORDER BY ISEQ");
    // Fields shared by both rows: SERINO 000123 and SHOPNO 112233445 come from answer fields 9 and
    // 8, and PASSNO is the trimmed approval number.
    const QString common = QStringLiteral("KV12345   |20240305|000123|20240305142540|정상승인|감사합니다|30012345|"
                                          "KB국민카드|01|KB국민|07|112233445|000000500000000000|");
    EXPECT_EQ(db.rows(cols), QStringList({QStringLiteral("1||CB|") + common + QStringLiteral("1|포인트적립|20240304|")
                                              + kCard + QStringLiteral("|03|000012000|000001091|00|2"),
                                          QStringLiteral("2||CD|") + common + QStringLiteral("|포인트적립|20240304|")
                                              + kCard + QStringLiteral("|03|000012000|000001091|00|2")}));
}

// The answer's "0210" marks an approval only when an approval was asked: a cancellation answered
// with it is still booked as a cancellation and marks the row it cancels.
TEST_F(KovanTest, CancellationAnsweredAsApprovalIsStoredAsCancellation)
{
    // Purpose "11" in the answers to the two cash runs; the first two lines answer the card
    // approval and the card cancel with tran type 0210.
    QStringList receipt = approvedFields();
    receipt[3] = QStringLiteral("11");
    folder.script(Standins::kKovan, line(0, approvedFields()).repeated(2) + line(0, receipt).repeated(2));
    SqlApprovalStore store(db.db());
    ASSERT_TRUE(run(request(kCardApproval)));
    ASSERT_EQ(k.CreditDataSave(store, ctx, 0), 1);
    ASSERT_TRUE(run(request(kCardCancel)));
    ASSERT_EQ(k.CreditDataSave(store, ctx, 1), 2);
    EXPECT_EQ(db.rows(QStringLiteral("SELECT ISEQ, TRS, STRS FROM VAN ORDER BY ISEQ")),
              (QStringList{"1|CB|1", "2|CD|"}));

    ASSERT_TRUE(run(request(kCashApproval)));
    ASSERT_EQ(k.CashRDataSave(store, ctx, 0), 1);
    ASSERT_TRUE(run(request(kCashCancel)));
    ASSERT_EQ(k.CashRDataSave(store, ctx, 1), 2);
    // APPRGB is 01 for the approval and 02 for the cancel, and the cancel leaves CANGB 1 on the
    // receipt it cancels.
    EXPECT_EQ(db.rows(QStringLiteral("SELECT REGNO, APPRGB, CANGB FROM HCASHRECPAPPR ORDER BY REGNO")),
              (QStringList{"1|01|1", "2|02|0"}));
}

// With purpose echo 01 the row stores OGPOINT 1, and the answer's card name is replaced by a fixed
// text.
TEST_F(KovanTest, CashReceiptRowTakesThePurposeFromTheAnswer)
{
    QStringList answer = approvedFields();
    answer[2] = QStringLiteral("010****5678");
    answer[3] = QStringLiteral("01");
    // then the same approval with a missing and with an odd purpose echo
    QStringList noEcho = answer, oddEcho = answer;
    noEcho[3] = QString();
    oddEcho[3] = QStringLiteral("0X");
    folder.script(Standins::kKovan, line(0, answer) + line(0, noEcho) + line(0, oddEcho));
    SqlApprovalStore store(db.db());
    ASSERT_TRUE(run(request(kCashApproval)));
    EXPECT_EQ(k.answer(kCashApproval).cardName, QStringLiteral("사업자지출증빙"));
    ASSERT_EQ(k.CashRDataSave(store, ctx, 0), 1);
    // OGMZNO is the terminal number fitted to 8 characters, SENDCOMP 12 comes from VANGB, VANFEE 2
    // from CurPosNO, and GPOINT is 12000 - 1091 = 10909.
    EXPECT_EQ(db.rows(QStringLiteral("SELECT INPUTDT, REGNO, OGMZNO, CARDNO, SERIALNO, SENDCOMP, APPRNO, GRDT, GRTM, "
                                     "APPRGB, TRACKII, POINT, BPOINT, GPOINT, NPOINT, OGPOINT, ONPOINT, VANFEE, CANGB "
                                     "FROM HCASHRECPAPPR")),
              QStringList(QStringLiteral("20240305|1|KV12345 |010****5678|142540|12|30012345|20240304|142540|01|"
                                         "010****5678|12000|1091|10909|0|1|500|2|0")));

    // The result code alone decides: a missing or odd purpose echo is stored as 0.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(run(request(kCashApproval))) << i;
        // Each approval adds the next key, 2 then 3.
        EXPECT_EQ(k.CashRDataSave(store, ctx, 0), 2 + i);
    }
    EXPECT_EQ(db.rows(QStringLiteral("SELECT OGPOINT FROM HCASHRECPAPPR ORDER BY REGNO")),
              (QStringList{"1", "0", "0"}));
}

// The call's result is checked before the answer code: 5013 gives one text under -6 and another
// under -1. An unknown code under -1 falls back to "KOVAN 통신 오류 (-1/1234)", and an empty or
// unparsable answer gives an empty code in "KOVAN 응답 오류 ()".
TEST_F(KovanTest, FailedExchangesShowTheCodeTexts)
{
    auto withErr = [](const QString &code) {
        QStringList f = approvedFields();
        f[1] = code;
        return f;
    };
    QStringList declined = withErr(QStringLiteral("8234"));
    declined[13] = QStringLiteral("한도초과");
    declined[14] = QStringLiteral("카드사문의");
    const struct
    {
        int result;
        QStringList answer;
        QString message;
    } cases[] = {
        {-6, withErr(QStringLiteral("5013")), QStringLiteral("거래구붂오류")},
        {-2, {}, QStringLiteral(" 프로그램 통신 접속 실패")},
        {-5, {}, QStringLiteral("프로그램 통신 수싞 실패 ")},
        {-11, {}, QStringLiteral("수표조회정보 오류")},
        {-1, withErr(QStringLiteral("5013")), QStringLiteral("리더기 연결이 끊어짐")},
        {-1, withErr(QStringLiteral("5010")), QStringLiteral("은렦카드를 일반거래요청 ")},
        {-1, withErr(QStringLiteral("8005")), QStringLiteral("pin거래 MS 불가")},
        {-1, withErr(QStringLiteral("9999")), QStringLiteral("기타")},
        {-1, withErr(QStringLiteral("1234")), QStringLiteral("KOVAN 통신 오류 (-1/1234)")},
        {0, declined, QStringLiteral("한도초과 카드사문의")},
        {0, {}, QStringLiteral("KOVAN 응답 오류 ()")},
        {0, {QStringLiteral("garbage")}, QStringLiteral("KOVAN 응답 오류 ()")},
    };
    // All cases are scripted up front and each run uses the next line, so the order of cases must
    // match the order of runs.
    QByteArray script;
    for (const auto &c : cases)
        script += line(c.result, c.answer);
    folder.script(Standins::kKovan, script);
    SqlApprovalStore store(db.db());
    int i = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(++i);
        EXPECT_FALSE(run(request(kCardApproval)));
        // lastResult() returns the call's own result, kept apart from the answer code.
        EXPECT_EQ(k.lastResult(), c.result);
        const VanAnswer a = k.answer(kCardApproval);
        EXPECT_FALSE(a.approved);
        EXPECT_EQ(a.message, c.message);
    }
    // None of the failed exchanges put a row in VAN.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM VAN")).toInt(), 0);
}

// The call's result and the answer's code say whether the request may have reached the network.
TEST_F(KovanTest, EachResultTellsWhetherTheRequestLeft)
{
    auto withErr = [](const QString &code) {
        QStringList f = approvedFields();
        f[1] = code;
        return f;
    };
    // Each result and answer code maps to one end, and only the NoWord ends make outcomeUnknown()
    // true.
    const struct
    {
        int result;
        QStringList answer;
        VanEnd end;
    } cases[] = {
        {-2, {}, VanEnd::NotSent},                              // link not opened
        {-3, {}, VanEnd::NotSent},                              // not sent on it
        {-7, {}, VanEnd::NotSent},                              // months
        {-9, {}, VanEnd::NotSent},                              // original approval number
        {-4, {}, VanEnd::NoWord},                               // not ready to receive
        {-5, {}, VanEnd::NoWord},                               // nothing received
        {-1, withErr(QStringLiteral("5013")), VanEnd::NotSent}, // reader disconnected
        {-1, withErr(QStringLiteral("1234")), VanEnd::NoWord},
        {-1, {}, VanEnd::NoWord},
        {0, withErr(QStringLiteral("4004")), VanEnd::NotSent}, // port not opened
        {0, withErr(QStringLiteral("8234")), VanEnd::Refused}, // the server refused
        {0, withErr(QStringLiteral("7511")), VanEnd::Refused}, // the network's own code
        {0, withErr(QStringLiteral("8003")), VanEnd::NoWord},  // reply not received, cancelled by the client
        {0, withErr(QStringLiteral("8555")), VanEnd::NoWord},  // the server's reply blank
        {0, withErr(QStringLiteral("8899")), VanEnd::NoWord},  // the server's reply of another kind
        {0, withErr(QStringLiteral("8001")), VanEnd::NoWord},  // stopped during the run
        {0, {}, VanEnd::NoWord},
        {0, {QStringLiteral("garbage")}, VanEnd::NoWord},
        {0, withErr(QStringLiteral("00?0")), VanEnd::NoWord},
        {0, approvedFields(), VanEnd::Approved},
    };
    QByteArray script;
    for (const auto &c : cases)
        script += line(c.result, c.answer);
    folder.script(Standins::kKovan, script);
    int i = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(++i);
        EXPECT_EQ(run(request(kCardApproval)), c.end == VanEnd::Approved);
        EXPECT_STREQ(vanEndWord(k.lastEnd(kCardApproval)), vanEndWord(c.end));
        EXPECT_EQ(k.outcomeUnknown(), c.end == VanEnd::NoWord);
    }
    // nothing called: not sent
    k.KOVAN_UnLoadDll();
    folder.remove(Standins::kKovan);
    EXPECT_FALSE(k.LoadClient());
    k.InitProtocol(kCardApproval, ctx);
    EXPECT_FALSE(k.SendProtocol(kCardApproval));
    EXPECT_STREQ(vanEndWord(k.lastEnd(kCardApproval)), "not sent");
}

// Two oversize fields are surrounded by normal ones. The neighbours Halbu and Msg2 come through
// unchanged, so truncation stays inside each buffer.
TEST_F(KovanTest, OversizeAnswerFieldsStayInTheirBuffers)
{
    QStringList answer = approvedFields();
    answer[2] = QString(60, QLatin1Char('9')); // 41-byte buffer filled without its zero
    answer[13] = QString(200, QLatin1Char('M'));
    folder.script(Standins::kKovan, line(0, answer));
    ASSERT_TRUE(run(request(kCardApproval)));
    EXPECT_EQ(k.KOVAN_RCV_PROTOCOL.CardNo, QString(41, QLatin1Char('9')));
    EXPECT_EQ(k.KOVAN_RCV_PROTOCOL.Halbu, QStringLiteral("03"));
    // 200 characters are cut to 151, the size shown for this field.
    EXPECT_EQ(k.KOVAN_RCV_PROTOCOL.Msg1, QString(151, QLatin1Char('M')));
    EXPECT_EQ(k.KOVAN_RCV_PROTOCOL.Msg2, QStringLiteral("감사합니다"));
}

TEST_F(KovanTest, MissingClientOrExportFailsTheLoad)
{
    folder.remove(Standins::kKovan);
    EXPECT_FALSE(k.KOVAN_LoadDll());
    // The file is present but lacks the export, so the load still fails and there is nothing for
    // the unload to release.
    folder.install(Standins::kKovan, KIS_STANDIN); // a library without Kovan_Auth
    EXPECT_FALSE(k.KOVAN_LoadDll());
    EXPECT_FALSE(k.KOVAN_UnLoadDll());
    k.InitProtocol(kCardApproval, ctx);
    // Without a loaded client the send returns the adapter's exchange-error code and gives no
    // approval.
    EXPECT_EQ(k.KOVAN_SendProtocol(), KovanAdapter::kExchangeError);
    EXPECT_FALSE(k.answer(kCardApproval).approved);
}

// Two exchanges at once (a dialog's payment and the restart's reversal): each sends its own
// request and reads its own answer, and the one that ends first leaves the other's client loaded.
TEST_F(KovanTest, TwoExchangesInterleavedKeepTheirOwnRequestsAndAnswers)
{
    // The cash receipt answer comes first in the script because the cash exchange sends first.
    QStringList receipt = approvedFields();
    receipt[2] = QStringLiteral("010****5678");
    receipt[3] = QStringLiteral("01");
    receipt[7] = QStringLiteral("40012345");
    folder.script(Standins::kKovan, line(0, receipt) + line(0, approvedFields()));
    const std::unique_ptr<VanAdapter> card = newVanExchange(12), cash = newVanExchange(12);
    ASSERT_TRUE(card->LoadClient());
    card->InitProtocol(kCardApproval, ctx);
    card->FillRequest(request(kCardApproval));

    ASSERT_TRUE(cash->LoadClient());
    cash->InitProtocol(kCashApproval, ctx);
    cash->FillRequest(request(kCashApproval));
    ASSERT_TRUE(cash->SendProtocol(kCashApproval));
    EXPECT_TRUE(cash->UnloadClient());

    ASSERT_TRUE(card->SendProtocol(kCardApproval));
    // sent(1) is the cash request and sent(2) the card request, in send order, even though the
    // card was filled first.
    const QList<QByteArray> cashSent = sent(1).split('\x1c'), cardSent = sent(2).split('\x1c');
    ASSERT_EQ(cashSent.size(), 13);
    ASSERT_EQ(cardSent.size(), 13);
    EXPECT_EQ(cashSent[0] + '|' + cashSent[2] + '|' + cashSent[7].trimmed(), "41|01|01012345678");
    // The card request's identity field is all blanks, so it trims to empty.
    EXPECT_EQ(cardSent[0] + '|' + cardSent[2] + '|' + cardSent[7].trimmed(), "S0|03|");
    EXPECT_EQ(cash->answer(kCashApproval).approvalNo, QStringLiteral("40012345"));
    EXPECT_EQ(cash->answer(kCashApproval).cardName, QStringLiteral("사업자지출증빙"));
    EXPECT_EQ(card->answer(kCardApproval).approvalNo, QStringLiteral("30012345"));
    EXPECT_EQ(card->answer(kCardApproval).cardName, QStringLiteral("KB국민카드"));
    EXPECT_TRUE(card->UnloadClient());
    // After both exchanges unload, the client library is no longer loaded in the process.
    EXPECT_FALSE(ClientLibrary::loadedInProcess(QStringLiteral("C:\\KOVAN\\VPOS_Client.dll")));
}
