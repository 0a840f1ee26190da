#include "StandinFolder.h"

#include "adapters/NiceAdapter.h"
#include "core/runtime/Clock.h"

#include <gtest/gtest.h>

namespace {

// Nineteen items used as an approved answer; by the expectations below, item 2 is the response
// code, 7 the approval number, 8 the date-time, 10 the card name, 16 the message and 17 the card
// number.
QStringList niceApproved()
{
    return {QStringLiteral("0210"),   QStringLiteral("10"),         QStringLiteral("0000"),
            QStringLiteral("12000"),  QStringLiteral("1091"),       QStringLiteral("0"),
            QStringLiteral("00"),     QStringLiteral("77001234"),   QStringLiteral("240305142530"),
            QStringLiteral("0300"),   QStringLiteral("NH농협카드"), QStringLiteral("0311"),
            QStringLiteral("NH채움"), QStringLiteral("998877665"),  QStringLiteral("CAT01"),
            QStringLiteral("0"),      QStringLiteral("정상승인"),   QStringLiteral("5365101234567890"),
            QStringLiteral("1")};
}

// Card kinds send 12000 = 10909 + 1091 and cash kinds 5000 = 4545 + 455; the golden files hold
// these bytes, so changing a value here means new golden files.
VanRequest niceRequest(int kind)
{
    VanRequest r;
    r.kind = kind;
    if (isCardKind(kind))
        r.total = 12000, r.supply = 10909, r.vat = 1091;
    else
        r.total = 5000, r.supply = 4545, r.vat = 455;
    switch (kind) {
    case kCardApproval: r.installment = 5; break;
    case kCardCancel:
        r.monthDiv = QStringLiteral("03");
        // Spaces on both sides; nice_kind1.bin fixes what the adapter sends for this number.
        r.approvalNo = QStringLiteral(" 12345678 ");
        r.approvalDate = QStringLiteral("20240301");
        break;
    case kCashApproval:
        r.identity = QStringLiteral("010123456789012"); // 15 characters: 13 are sent
        r.purpose = QStringLiteral("1");
        break;
    case kCashCancel:
        r.purpose = QStringLiteral("0");
        r.approvalNo = QStringLiteral("87654321");
        r.approvalDate = QStringLiteral("20240302");
        break;
    }
    return r;
}

class NiceTest : public ::testing::Test
{
protected:
    void SetUp() override { folder.installNice(); }
    // Unloads again in case a test stopped with the client loaded; the result is ignored because
    // run() has usually unloaded already.
    void TearDown() override { n.NICE_UnLoadDll(); }

    // One dialog run: load, initialise, fill, send; the dialog's close frees the client.
    bool run(const VanRequest &r)
    {
        if (!n.NICE_LoadDll())
            return false;
        n.NICE_InitProtocol(r.kind);
        n.FillRequest(r);
        const bool ok = n.NICE_SendProtocol(r.kind);
        // Must succeed every time, since the next run() loads the client anew.
        EXPECT_TRUE(n.NICE_UnLoadDll());
        return ok;
    }

    StandinFolder folder;
    NiceAdapter n;
};

} // namespace

TEST_F(NiceTest, EachKindSendsTheExactRequest)
{
    QList<StandinFolder::Line> script(4, {1, fsJoin(niceApproved())});
    folder.script(StandinFolder::kNice, script);
    for (int kind = 0; kind < 4; ++kind) {
        EXPECT_TRUE(run(niceRequest(kind))) << kind;
        const QByteArray golden = StandinFolder::golden(QStringLiteral("nice_kind%1.bin").arg(kind));
        ASSERT_FALSE(golden.isEmpty());
        EXPECT_EQ(folder.request(StandinFolder::kNice, kind + 1), golden) << "kind " << kind;
    }
}

TEST_F(NiceTest, ApprovedAnswerFillsTheRecord)
{
    // Items 0 to 8 only, so there is no card name, message or card number after the date-time.
    QStringList shortAnswer = niceApproved().mid(0, 9);
    // The first answer ends with one extra '\x1c' byte and must still fill the record; the short
    // one serves the cash approval further down.
    folder.script(StandinFolder::kNice, {{1, fsJoin(niceApproved()) + '\x1c'}, {1, fsJoin(shortAnswer)}});
    ASSERT_TRUE(run(niceRequest(kCardApproval)));
    // A reference to the adapter's record, so further down it shows the second run's values.
    const auto &r = n.NICE_RCV_PROTOCOL;
    EXPECT_EQ(r.TradeType, QString()); // items 0 and 1 are not taken
    EXPECT_EQ(r.AcceptNo, QStringLiteral("77001234"));
    EXPECT_EQ(r.PurchaseName, QStringLiteral("NH농협카드"));
    EXPECT_EQ(r.Msg, QStringLiteral("정상승인"));
    EXPECT_EQ(r.CardGB, QStringLiteral("1"));
    // dateTime puts "20" before item 8, so 240305142530 becomes 20240305142530.
    const VanAnswer a = n.answer(kCardApproval);
    EXPECT_TRUE(a.approved);
    EXPECT_EQ(a.dateTime, QStringLiteral("20240305142530"));
    EXPECT_EQ(a.cardName, QStringLiteral("NH농협카드"));
    EXPECT_EQ(a.cardNo, QStringLiteral("5365101234567890"));

    // an approval that lacks fields is still an approval; the fields stay empty
    ASSERT_TRUE(run(niceRequest(kCashApproval)));
    EXPECT_EQ(r.AcceptDateTime, QStringLiteral("240305142530"));
    // Empty rather than the first run's number, so each exchange starts from a cleared record.
    EXPECT_EQ(r.CardNo, QString());
    EXPECT_EQ(n.answer(kCashApproval).monthDiv, QStringLiteral("1"));
    EXPECT_EQ(n.answer(kCashApproval).cardName, QStringLiteral("사업자지출증빙"));
}

TEST_F(NiceTest, FailuresGiveTheNetworksMessageOrAClearOne)
{
    // Items 0 to 16, with a refusal code and its message in item 16; declined16 drops that
    // message.
    QStringList declined17 = niceApproved().mid(0, 17);
    declined17[2] = QStringLiteral("7003");
    declined17[16] = QStringLiteral("잔액부족");
    const QStringList declined16 = declined17.mid(0, 16);
    // A negative result gives code 9999 and a text per number, and an unlisted one such as -16
    // gets the generic text plus the number. Result 0 fails the same way even with an approved
    // answer. Result 1 takes the answer's own code and message, with the message empty when item
    // 16 is missing; unreadable or empty data leaves the code empty.
    const struct
    {
        int result;
        QByteArray answer;
        QString code, msg;
    } cases[] = {
        {-1, {}, QStringLiteral("9999"), QStringLiteral("NVCAT 실행이 실행중이 아님")},
        {-15, {}, QStringLiteral("9999"), QStringLiteral("카드리더 Port오픈 에러")},
        {-16, {}, QStringLiteral("9999"), QStringLiteral("기타오류:-16")},
        {0, fsJoin(niceApproved()), QStringLiteral("9999"), QStringLiteral("기타오류:0")},
        {1, fsJoin(declined17), QStringLiteral("7003"), QStringLiteral("잔액부족")},
        {1, fsJoin(declined16), QStringLiteral("7003"), QString()},
        {1, "garbage", QString(), QStringLiteral("기타 응답데이터 오류")},
        {1, {}, QString(), QStringLiteral("기타 응답데이터 오류")},
    };
    QList<StandinFolder::Line> script;
    for (const auto &c : cases)
        script.append({c.result, c.answer});
    folder.script(StandinFolder::kNice, script);
    int i = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(++i);
        EXPECT_FALSE(run(niceRequest(kCardApproval)));
        EXPECT_EQ(n.NICE_RCV_PROTOCOL.Code, c.code);
        EXPECT_EQ(n.NICE_RCV_PROTOCOL.Msg, c.msg);
        // Empty in every case, even for result 0 with a full approved answer.
        EXPECT_EQ(n.NICE_RCV_PROTOCOL.CardNo, QString());
        EXPECT_FALSE(n.answer(kCardApproval).approved);
    }
}

// Each result says whether the request may have reached the network: a request that never left
// may be asked again, one of unknown outcome never is (it is not a refusal).
TEST_F(NiceTest, EachResultTellsWhetherTheRequestLeft)
{
    QStringList declined = niceApproved();
    declined[2] = QStringLiteral("7003");
    QStringList garbledCode = niceApproved();
    garbledCode[2] = QStringLiteral("00?0");
    QStringList noApprovalNo = niceApproved();
    noApprovalNo[7].clear();
    // Result 0 counts as NoWord here despite an approved answer. With result 1, code 0000 without
    // an approval number is NoWord, not Approved.
    const struct
    {
        int result;
        QByteArray answer;
        VanEnd end;
    } cases[] = {
        // the terminal program not running, no amount, no settings, the card not read or
        // refused by the reader, a request it cannot build, the reader's port
        {-1, {}, VanEnd::NotSent},
        {-2, {}, VanEnd::NotSent},
        {-3, {}, VanEnd::NotSent},
        {-6, {}, VanEnd::NotSent},
        {-7, {}, VanEnd::NotSent},
        {-8, {}, VanEnd::NotSent},
        {-10, {}, VanEnd::NotSent},
        {-11, {}, VanEnd::NotSent},
        {-14, {}, VanEnd::NotSent},
        {-15, {}, VanEnd::NotSent},
        {-12, {}, VanEnd::Refused}, // a card that cannot be used
        // the link to the terminal program, a bad answer, other and unknown errors
        {-4, {}, VanEnd::NoWord},
        {-5, {}, VanEnd::NoWord},
        {-9, {}, VanEnd::NoWord},
        {-13, {}, VanEnd::NoWord},
        {-16, {}, VanEnd::NoWord},
        {0, fsJoin(niceApproved()), VanEnd::NoWord},
        // answered: the network's code decides, an answer without one says nothing
        {1, fsJoin(declined), VanEnd::Refused},
        {1, fsJoin(garbledCode), VanEnd::NoWord},
        {1, "garbage", VanEnd::NoWord},
        {1, {}, VanEnd::NoWord},
        {1, fsJoin(noApprovalNo), VanEnd::NoWord},
        {1, fsJoin(niceApproved()), VanEnd::Approved},
    };
    QList<StandinFolder::Line> script;
    for (const auto &c : cases)
        script.append({c.result, c.answer});
    folder.script(StandinFolder::kNice, script);
    int i = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(++i);
        // Cancels are classified too: true only for Approved, unknown only for NoWord.
        EXPECT_EQ(run(niceRequest(kCardCancel)), c.end == VanEnd::Approved);
        EXPECT_STREQ(vanEndWord(n.lastEnd(kCardCancel)), vanEndWord(c.end));
        EXPECT_EQ(n.outcomeUnknown(), c.end == VanEnd::NoWord);
        EXPECT_EQ(n.answer(kCardCancel).approved, c.end == VanEnd::Approved);
    }
}

TEST_F(NiceTest, MissingClientFailsTheLoad)
{
    // A fresh folder in which installNice() is never called; the load below fails with it.
    StandinFolder empty;
    EXPECT_FALSE(n.NICE_LoadDll());
    EXPECT_FALSE(n.NICE_UnLoadDll());
    n.NICE_InitProtocol(kCardApproval);
    // Without a client the send still fails cleanly, with the module-load message and a "not sent"
    // end.
    EXPECT_FALSE(n.NICE_SendProtocol(kCardApproval));
    EXPECT_EQ(n.NICE_RCV_PROTOCOL.Msg, QStringLiteral("모듈로드실패..관리자에게 문의하세요"));
    EXPECT_STREQ(vanEndWord(n.lastEnd(kCardApproval)), "not sent");
}
