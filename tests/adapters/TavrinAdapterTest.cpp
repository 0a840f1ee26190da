#include "StandinFolder.h"

#include "adapters/TavrinAdapter.h"
#include "core/runtime/Clock.h"

#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Put in item 5 of approved answers and expected back as CardBin and cardNo.
const QString kCard = QStringLiteral("9411123456781234");

// Thirty-three items, with the unset ones empty. By the expectations below, item 0 is the code, 1
// and 2 are the messages that answer() joins with a space, 5 is the card number, 9 is the issuer
// name used as cardName, 11 is the date-time, 20 is the approval number and 27 is PrintMessage3.
QStringList approvedItems()
{
    QStringList items(33);
    items[0] = QStringLiteral("0000");
    items[1] = QStringLiteral("정상승인");
    items[2] = QStringLiteral("감사합니다");
    items[5] = kCard;
    items[6] = QStringLiteral("0107");
    items[7] = QStringLiteral("KB국민카드");
    items[8] = QStringLiteral("0207");
    items[9] = QStringLiteral("ABC신한카드법인");
    items[10] = QStringLiteral("00112233");
    items[11] = QStringLiteral("240305142530");
    items[12] = QStringLiteral("T0001");
    items[13] = QStringLiteral("00");
    items[14] = QStringLiteral("000012000");
    items[15] = QStringLiteral("000010909");
    items[16] = QStringLiteral("000000000");
    items[17] = QStringLiteral("000000000");
    items[18] = QStringLiteral("000001091");
    items[20] = QStringLiteral("30012345");
    items[23] = QStringLiteral("0");
    items[27] = QStringLiteral("포인트적립안내");
    return items;
}

class TavrinTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The fixed clock supplies the time 142536 that the no-identity frame at the end of the
        // first test must contain.
        Clock::setTestNow(QDateTime(QDate(2024, 3, 5), QTime(14, 25, 36)));
        ctx.VANGB = 10;
        ctx.TermNO = QStringLiteral("TRM0000001");
        ctx.CurPosNO = QStringLiteral("2");
        ctx.SALEORIGIN = QStringLiteral("20240305");
        ctx.TavrinCompanyCode = QStringLiteral("TV07");
        folder.installTavrin();
    }
    void TearDown() override { t.Tavrin_UnLoadDll(); }

    bool run(const VanRequest &r)
    {
        // No load here: the library stays loaded across runs, and without a load the send fails,
        // as the last test shows.
        t.Tavrin_InitProtocol(r.kind, ctx);
        t.FillRequest(r);
        return t.Tavrin_SendProtocol(r.kind);
    }

    StandinFolder folder;
    AdapterContext ctx;
    TavrinAdapter t;
};

VanRequest request(int kind)
{
    VanRequest r;
    r.kind = kind;
    if (isCardKind(kind)) {
        r.total = 12000, r.supply = 10909, r.vat = 1091;
    } else {
        r.total = 5000, r.supply = 4545, r.vat = 455;
    }
    switch (kind) {
    case kCardCancel:
        r.monthDiv = QStringLiteral("03");
        r.approvalNo = QStringLiteral("12345678");
        r.approvalDate = QStringLiteral("20240301");
        break;
    case kCashApproval:
        r.identity = QStringLiteral(" 01012345678 ");
        r.purpose = QStringLiteral("0");
        break;
    case kCashCancel:
        r.identity = QStringLiteral("가나123"); // counts 7 ANSI bytes in the length
        r.purpose = QStringLiteral("1");
        r.approvalNo = QStringLiteral("87654321");
        r.approvalDate = QStringLiteral("20240302");
        break;
    }
    return r;
}

} // namespace

TEST_F(TavrinTest, EachKindSendsTheExactFrameOnce)
{
    folder.script(StandinFolder::kTavrin, {{1, tavrinFrame(approvedItems())},
                                           {1, tavrinFrame(approvedItems())},
                                           {1, tavrinFrame(approvedItems())},
                                           {1, tavrinFrame(approvedItems())}});
    ASSERT_TRUE(t.Tavrin_LoadDll());
    EXPECT_EQ(folder.read(QStringLiteral("libtavrinlink.run")), QByteArray("TavrinDaemonRun\n"));
    for (int kind = 0; kind < 4; ++kind) {
        ASSERT_TRUE(run(request(kind))) << kind;
        const QByteArray golden = StandinFolder::golden(QStringLiteral("tavrin_kind%1.bin").arg(kind));
        ASSERT_FALSE(golden.isEmpty());
        EXPECT_EQ(folder.request(StandinFolder::kTavrin, kind + 1), golden) << "kind " << kind;
        // Tavrin_SetProtocol rebuilds the frame from the same record without sending, and it must
        // match what was sent.
        EXPECT_EQ(t.Tavrin_SetProtocol(kind), golden);
    }
    // a cash receipt without identity number goes out as "99" with an empty RegInfo
    t.Tavrin_InitProtocol(kCashApproval, ctx);
    VanRequest noId = request(kCashApproval);
    // An identity of spaces only counts as none.
    noId.identity = QStringLiteral("   ");
    t.FillRequest(noId);
    EXPECT_TRUE(t.Tavrin_SetProtocol(kCashApproval)
                    .contains(QByteArray("142536\x1c"
                                         "99\x1c\x1c"
                                         "0\x1c")));
}

TEST_F(TavrinTest, ApprovedAnswerFillsTheRecordAndTheDialogsAnswer)
{
    folder.script(StandinFolder::kTavrin, {{1, tavrinFrame(approvedItems())}});
    ASSERT_TRUE(t.Tavrin_LoadDll());
    ASSERT_TRUE(run(request(kCardApproval)));
    const auto &r = t.Tavrin_RCV_PROTOCOL;
    EXPECT_EQ(r.Code, QStringLiteral("0000"));
    EXPECT_EQ(r.Message1, QStringLiteral("정상승인"));
    EXPECT_EQ(r.CardBin, kCard);
    EXPECT_EQ(r.IssuerName, QStringLiteral("ABC신한카드법인"));
    EXPECT_EQ(r.AcceptDateTime, QStringLiteral("240305142530"));
    EXPECT_EQ(r.PrintMessage3, QStringLiteral("포인트적립안내"));
    EXPECT_EQ(r.Reserve, QString()); // item 32 is present and empty

    // message joins items 1 and 2 with a space, dateTime puts "20" before item 11, and cardName
    // comes from the issuer name in item 9, not from item 7.
    const VanAnswer a = t.answer(kCardApproval);
    EXPECT_TRUE(a.approved);
    EXPECT_EQ(a.message, QStringLiteral("정상승인 감사합니다"));
    EXPECT_EQ(a.approvalNo, QStringLiteral("30012345"));
    EXPECT_EQ(a.dateTime, QStringLiteral("20240305142530"));
    EXPECT_EQ(a.cardName, QStringLiteral("ABC신한카드법인"));
    EXPECT_EQ(a.cardNo, kCard);
}

TEST_F(TavrinTest, AnswersOtherThanApprovalChangeOnlyCodeAndMessages)
{
    QStringList declined = approvedItems();
    declined[0] = QStringLiteral("8001");
    declined[1] = QStringLiteral("한도초과");
    // sent is what SendProtocol returns. With result 0 nothing counts as sent: an empty answer
    // gives a four-space code and keeps CardBin at its 20 initial spaces, and a frame with result
    // 0 gives its code and first message but never its card fields. With result 1, a declined
    // frame also keeps CardBin blank, GARBAGE becomes the code with a data-error text, and a
    // seven-item approval fills CardBin.
    const struct
    {
        int result;
        QByteArray answer;
        bool sent;
        QString code, message1, cardBin;
    } cases[] = {
        {0, {}, false, QStringLiteral("    "), QStringLiteral("승인 응답이 없습니다"), QString(20, ' ')},
        {0, tavrinFrame({QStringLiteral("R003"), QStringLiteral("데몬 미실행")}), false, QStringLiteral("R003"),
         QStringLiteral("데몬 미실행"), QString(20, ' ')},
        // a bridge failure with result 0 still never fills the card fields
        {0, tavrinFrame(approvedItems()), false, QStringLiteral("0000"), QStringLiteral("정상승인"), QString(20, ' ')},
        {1, tavrinFrame(declined), true, QStringLiteral("8001"), QStringLiteral("한도초과"), QString(20, ' ')},
        {1, "GARBAGE", true, QStringLiteral("GARBAGE"), QStringLiteral("기타 응답데이터 오류"), QString(20, ' ')},
        {1, tavrinFrame(approvedItems().mid(0, 7)), true, QStringLiteral("0000"), QStringLiteral("정상승인"), kCard},
    };
    QList<StandinFolder::Line> script;
    for (const auto &c : cases)
        script.append({c.result, c.answer});
    folder.script(StandinFolder::kTavrin, script);
    ASSERT_TRUE(t.Tavrin_LoadDll());
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(++n);
        EXPECT_EQ(run(request(kCardApproval)), c.sent);
        const auto &r = t.Tavrin_RCV_PROTOCOL;
        EXPECT_EQ(r.Code, c.code);
        EXPECT_EQ(r.Message1, c.message1);
        EXPECT_EQ(r.CardBin, c.cardBin);
        if (n == 6) { // a short approval: the ETX gives one more, empty item; the rest stay as initialised
            EXPECT_EQ(r.PurchaseName, QString());
            EXPECT_EQ(r.IssuerName, QString(50, ' '));
        }
        // Only the sixth case is approved; the third has code 0000 but result 0, while a short
        // approval still counts.
        EXPECT_EQ(t.answer(kCardApproval).approved, c.code == QLatin1String("0000") && c.sent && n == 6);
    }
}

// The bridge's result and its codes say whether the request may have reached the network.
TEST_F(TavrinTest, EachAnswerTellsWhetherTheRequestLeft)
{
    QStringList declined = approvedItems();
    declined[0] = QStringLiteral("8001");
    // A two-item bridge answer holding an R code and a text.
    auto bridge = [](const char *code) { return tavrinFrame({QString::fromLatin1(code), QStringLiteral("내부오류")}); };
    // Result 0 is NotSent here, and a code with a non-digit such as 0?00 is NoWord, just like
    // GARBAGE.
    const struct
    {
        int result;
        QByteArray answer;
        VanEnd end;
    } cases[] = {
        {0, {}, VanEnd::NotSent}, // no exchange took place
        {1, bridge("R001"), VanEnd::NotSent},
        {1, bridge("R003"), VanEnd::NotSent}, // the daemon not running
        {1, bridge("R004"), VanEnd::NotSent},
        {1, bridge("R006"), VanEnd::NotSent}, // the daemon refused to take it
        {1, bridge("R008"), VanEnd::NotSent},
        {1, bridge("R005"), VanEnd::NoWord}, // timed out (perhaps after the daemon took it)
        {1, bridge("R007"), VanEnd::NoWord}, // its answer unreadable
        {1, bridge("R009"), VanEnd::NoWord}, // failed after the answer was taken
        {1, tavrinFrame(declined), VanEnd::Refused},
        {1, "GARBAGE", VanEnd::NoWord},
        {1, tavrinFrame({QStringLiteral("0?00")}), VanEnd::NoWord},
        {1, tavrinFrame(approvedItems()), VanEnd::Approved},
    };
    QList<StandinFolder::Line> script;
    for (const auto &c : cases)
        script.append({c.result, c.answer});
    folder.script(StandinFolder::kTavrin, script);
    ASSERT_TRUE(t.Tavrin_LoadDll());
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(++n);
        // The send result is not checked here; lastEnd() carries the outcome.
        run(request(kCardCancel));
        EXPECT_STREQ(vanEndWord(t.lastEnd(kCardCancel)), vanEndWord(c.end));
        EXPECT_EQ(t.outcomeUnknown(), c.end == VanEnd::NoWord);
        EXPECT_EQ(t.answer(kCardCancel).approved, c.end == VanEnd::Approved);
    }
}

TEST_F(TavrinTest, AnswerIsReadUpToItsFirstZeroAndNeverBeyondTheBuffer)
{
    // The frame's last byte is dropped, so the reserve item runs into the 3000 'R' bytes.
    QByteArray items = tavrinFrame(approvedItems());
    items.chop(1);                  // no ETX: the reserve field runs on
    items += QByteArray(3000, 'R'); // the stand-in fills all 2048 bytes, no zero byte
    QByteArray withZero = tavrinFrame(approvedItems());
    // A zero byte four bytes into the card number, with more bytes after it.
    withZero.insert(withZero.indexOf(kCard.toLatin1()) + 4, QByteArray("\0TAIL", 5));
    folder.script(StandinFolder::kTavrin, {{2048, items}, {1, withZero}});
    ASSERT_TRUE(t.Tavrin_LoadDll());
    ASSERT_TRUE(run(request(kCardApproval)));
    // The reserve starts where the chopped frame ends. For a frame of N bytes the chopped copy has
    // N - 1, so the reserve runs from N - 1 up to the 2048th byte, which is 2048 - (N - 1) bytes,
    // and the surplus 'R' bytes are never read.
    const int reserveStart = int(tavrinFrame(approvedItems()).size()) - 1; // after the last FS
    EXPECT_EQ(t.Tavrin_RCV_PROTOCOL.Reserve.size(), 2048 - reserveStart);
    ASSERT_TRUE(run(request(kCardApproval)));
    // Reading stops at the zero, so CardBin keeps only the four bytes before it.
    EXPECT_EQ(t.Tavrin_RCV_PROTOCOL.CardBin, QStringLiteral("9411"));
}

// The client takes one exchange at a time, whichever adapter asks: a second exchange (another
// payment's adapter, filled while the first call runs) is refused and changes nothing of the first.
TEST_F(TavrinTest, ExchangeRunsOnAWorkerWhileTimersRunAndASecondCallIsRefused)
{
    // the first call answers only when the ticks let it
    folder.script(StandinFolder::kTavrin,
                  {{1, tavrinFrame(approvedItems()), StandinFolder::kHeld}, {1, tavrinFrame(approvedItems())}});
    ASSERT_TRUE(t.Tavrin_LoadDll());
    // A second adapter that is never loaded itself.
    TavrinAdapter second;
    int ticks = 0;
    bool secondResult = true;
    QTimer timer;
    timer.setInterval(20);
    // The timer fires while run() is still waiting, so the event loop keeps turning during the
    // exchange. On the third tick the second adapter already reports busy and is refused, and the
    // fifth tick releases the held answer.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (++ticks == 3) {
            EXPECT_TRUE(second.isBusy());
            second.Tavrin_InitProtocol(kCardCancel, ctx);
            second.FillRequest(request(kCardCancel));
            secondResult = second.Tavrin_SendProtocol(kCardCancel);
            EXPECT_FALSE(second.Tavrin_UnLoadDll()); // the library stays while the worker is inside it
        }
        if (ticks == 5)
            folder.release(StandinFolder::kTavrin, 1);
    });
    timer.start();
    EXPECT_TRUE(run(request(kCardApproval)));
    timer.stop();
    // At least five ticks, because run() can only return after the release.
    EXPECT_GE(ticks, 5);
    EXPECT_FALSE(secondResult);
    EXPECT_EQ(second.Tavrin_RCV_PROTOCOL.Message1, QStringLiteral("이전 거래를 처리중입니다"));
    EXPECT_FALSE(second.answer(kCardCancel).approved);
    EXPECT_EQ(t.Tavrin_RCV_PROTOCOL.Code, QStringLiteral("0000"));
    EXPECT_TRUE(t.answer(kCardApproval).approved);
    EXPECT_EQ(folder.request(StandinFolder::kTavrin, 1), StandinFolder::golden(QStringLiteral("tavrin_kind0.bin")));
    EXPECT_FALSE(folder.hasRequest(StandinFolder::kTavrin, 2));
    EXPECT_FALSE(t.isBusy());
}

TEST_F(TavrinTest, NothingIsSentWithoutLibraryOrWithAnOversizeRequest)
{
    // No Tavrin_LoadDll yet, so the send fails with the module-load message.
    EXPECT_FALSE(run(request(kCardApproval)));
    EXPECT_EQ(t.Tavrin_RCV_PROTOCOL.Message1, QStringLiteral("모듈로드실패..관리자에게 문의하세요"));

    folder.script(StandinFolder::kTavrin, {{1, tavrinFrame(approvedItems())}});
    ASSERT_TRUE(t.Tavrin_LoadDll());
    t.Tavrin_InitProtocol(kCardApproval, ctx);
    t.FillRequest(request(kCardApproval));
    t.Tavrin_SND_CARD_PROTOCOL.UserData = QString(2000, 'U');
    EXPECT_FALSE(t.Tavrin_SendProtocol(kCardApproval));
    EXPECT_EQ(t.Tavrin_RCV_PROTOCOL.Message1, QStringLiteral("요청 전문 데이터 오류"));
    EXPECT_FALSE(folder.hasRequest(StandinFolder::kTavrin, 1));
}
