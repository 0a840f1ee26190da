// A cancellation of a card payment or a cash receipt is asked of the network once: what an
// earlier request of the same approval left on record decides the next press, and an answer
// that never comes is never taken for a refusal.
#include "adapters/KsnetAdapter.h"
#include "adapters/SmartroAdapter.h"
#include "payment/card/VanPaymentRun.h"
#include "PaymentDialogFixture.h"
#include "sale/PaymentIntents.h"
#include "support/TestWaitClock.h"
#include "core/settings/Settings.h"

#include <QScopeGuard>
#include <QTimer>

namespace {

const QString kApproval = QStringLiteral("30012345");

// The cancellation of the card approval kApproval of 20240301, stored as Van row 5.
VanRequest cardCancel()
{
    CancelTarget t;
    t.pay = 12000, t.net = 10909, t.vat = 1091;
    t.monthDiv = QStringLiteral("00"), t.apprNo = kApproval, t.apprDate = QStringLiteral("20240301");
    return cancelRequest(kCardCancel, t);
}

class CardCancelOnce : public PaymentDialogFixture
{
protected:
    void SetUp() override
    {
        PaymentDialogFixture::SetUp();
        ASSERT_TRUE(
            db.exec(QStringLiteral("INSERT INTO VAN (ISEQ, TRS, CR, PASSNO) VALUES (5, 'CB', '1', '30012345')")));
    }
    void TearDown() override
    {
        ksnetClient().setCallTimeLimit(180000);
        ksnetClient().setAbortGrace(5000);
        PaymentDialogFixture::TearDown();
    }
    VanRunResult cancel(int VANGB, int cancelledKey)
    {
        settings().VANGB = VANGB;
        VanPaymentRun run(adapterContextFromSettings(), db.db(), rec, {});
        return run.run(cardCancel(), cancelledKey);
    }
    // A cancellation request on record as the dispatcher writes it, left in `state`.
    qint64 earlier(payintent::State state, const QString &result = {}, qint64 rowKey = 0)
    {
        payintent::Intent i;
        i.posNo = QStringLiteral("1");
        i.kind = payintent::Kind::Card;
        i.network = QStringLiteral("VAN3");
        i.keys = payintent::keyText({{QStringLiteral("request"), QStringLiteral("cancel")},
                                     {QStringLiteral("approval"), kApproval},
                                     {QStringLiteral("approvalDate"), QStringLiteral("20240301")}});
        const qint64 id = payintent::open(db.db(), i);
        if (state == payintent::State::Settled)
            payintent::settleByStaff(db.db(), id, result);
        else if (state != payintent::State::Open)
            payintent::settle(db.db(), id, state, result, rowKey);
        return id;
    }
    QStringList records() const
    {
        return db.rows(QStringLiteral("SELECT KIND, TRIM(STATE), ROWKEY FROM PAY_INTENT ORDER BY ID"));
    }
};

} // namespace

// Approved by the network, but its mark finds no row: held for staff with the approval. Whatever
// network, the next press asks nothing and says the cancellation is not stored.
TEST_F(CardCancelOnce, AnApprovedCancellationTheStoreMissedIsNotSentAgain)
{
    const struct
    {
        const char *name;
        int VANGB;
        QByteArray answer;
    } networks[] = {{"NICE", 3, niceApproval(QStringLiteral("77009999"))},
                    {"Tavrin", 10, tavrinApproval(QStringLiteral("30019999"))}};
    for (const auto &n : networks) {
        SCOPED_TRACE(n.name);
        ASSERT_TRUE(db.exec(QStringLiteral("DELETE FROM PAY_INTENT")));
        folder.scriptFor(n.VANGB, {{1, n.answer}, {1, n.answer}});
        const VanRunResult first = cancel(n.VANGB, 42);
        EXPECT_EQ(first.state, VanRunState::CancelNotStored);
        EXPECT_EQ(records(), QStringList{QStringLiteral("CARD|STAFF|0")});
        for (int press = 0; press < 2; ++press) {
            const VanRunResult again = cancel(n.VANGB, 5);
            EXPECT_EQ(again.state, VanRunState::CancelNotStored);
            EXPECT_EQ(again.message, QStringLiteral("결제취소내역 저장실패 관리자한테 문의하세요.."));
        }
        EXPECT_TRUE(folder.hasRequest(folder.baseFor(n.VANGB), 1));
        EXPECT_FALSE(folder.hasRequest(folder.baseFor(n.VANGB), 2));
        EXPECT_EQ(records(), QStringList{QStringLiteral("CARD|STAFF|0")});
    }
    EXPECT_EQ(db.rows(QStringLiteral("SELECT ISEQ, TRS, COALESCE(STRS, '') FROM VAN")),
              QStringList{QStringLiteral("5|CB|")});
}

// Every state an earlier request of the same approval may be in, and what the next press does.
TEST_F(CardCancelOnce, WhatIsOnRecordDecidesTheNextPress)
{
    const QString staffApproved = payintent::keyText({{QStringLiteral("approval"), QStringLiteral("77001111")},
                                                      {QStringLiteral("why"), QStringLiteral("approved, not stored")}});
    const struct
    {
        const char *name;
        payintent::State state;
        QString result;
        qint64 rowKey;
        bool sent;
        VanRunState end;
    } cases[] = {
        {"asked, the kiosk stopped", payintent::State::Open, {}, 0, false, VanRunState::Refused},
        {"interrupted at the restart", payintent::State::Working, {}, 0, false, VanRunState::Refused},
        {"no word, with staff", payintent::State::Staff, QStringLiteral("why=no answer"), 0, false,
         VanRunState::Refused},
        {"approved, with staff", payintent::State::Staff, staffApproved, 0, false, VanRunState::CancelNotStored},
        {"approved, staff settled it", payintent::State::Settled,
         payintent::keyText({{QStringLiteral("staff"), QStringLiteral("approved")},
                             {QStringLiteral("approval"), QStringLiteral("77001111")}}),
         0, false, VanRunState::CancelNotStored},
        {"stored", payintent::State::Done, QStringLiteral("stored"), 6, false, VanRunState::Approved},
        {"refused", payintent::State::Refused, QStringLiteral("8100"), 0, true, VanRunState::Approved},
        {"staff found nothing", payintent::State::Settled, QStringLiteral("staff=checked"), 0, true,
         VanRunState::Approved},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(db.exec(QStringLiteral("DELETE FROM PAY_INTENT")));
        ASSERT_TRUE(db.exec(QStringLiteral("DELETE FROM VAN WHERE ISEQ <> 5")));
        ASSERT_TRUE(db.exec(QStringLiteral("UPDATE VAN SET STRS = '' WHERE ISEQ = 5")));
        for (int n = 1; n <= 2; ++n)
            QFile::remove(folder.file(QStringLiteral("NICEVCAT/libNVCAT.request.%1").arg(n)));
        folder.scriptFor(3, {{1, niceApproval(QStringLiteral("77002222"))}});
        earlier(c.state, c.result, c.rowKey);
        const VanRunResult r = cancel(3, 5);
        EXPECT_EQ(r.state, c.end);
        EXPECT_EQ(folder.hasRequest("NICEVCAT/libNVCAT", 1), c.sent);
        if (c.end == VanRunState::Refused)
            EXPECT_EQ(r.message, QString::fromUtf8(kCancelPending));
        if (c.state == payintent::State::Done)
            EXPECT_EQ(r.key, 6);
    }
}

// KSNET gives up a cancellation at its time limit and the agent answers later: the approval is
// stored against the row it cancels and settles the request's record. Until then the record
// stays open, so a press meanwhile asks nothing; a late end without any word goes to staff.
TEST_F(CardCancelOnce, AKsnetCancellationAnsweredLateIsStoredAgainstItsSale)
{
    KsnetClient &ks = ksnetClient();
    ks.setCallTimeLimit(200);
    ks.setAbortGrace(50);
    folder.scriptFor(1, {{1, ksnetAnswer(QStringLiteral("0000"))}, {0, {}}});
    folder.write(QStringLiteral("libksnetcomm.cues"), "late\nlate\n");
    const auto release = [this] { folder.write(QStringLiteral("libksnetcomm.release"), "1"); };

    const VanRunResult first = cancel(1, 5);
    EXPECT_EQ(first.state, VanRunState::Unknown);
    EXPECT_EQ(records(), QStringList{QStringLiteral("CARD|OPEN|0")});
    EXPECT_EQ(cancel(1, 5).state, VanRunState::Refused); // its answer may still come: not asked again
    EXPECT_FALSE(folder.hasRequest("libksnetcomm", 2));

    release();
    ASSERT_TRUE(waitUntil([&] { return records() == QStringList{QStringLiteral("CARD|DONE|6")}; }))
        << records().join(' ').toStdString();
    EXPECT_EQ(db.rows(QStringLiteral("SELECT ISEQ, TRS, COALESCE(STRS, '') FROM VAN ORDER BY ISEQ")),
              (QStringList{QStringLiteral("5|CB|1"), QStringLiteral("6|CD|")}));
    // now known: the next press finds it done and asks nothing
    const VanRunResult done = cancel(1, 5);
    EXPECT_EQ(done.state, VanRunState::Approved);
    EXPECT_EQ(done.key, 6);
    EXPECT_FALSE(folder.hasRequest("libksnetcomm", 2));

    // another approval: its cancellation ends late without a word
    ASSERT_TRUE(db.exec(QStringLiteral("DELETE FROM PAY_INTENT")));
    ASSERT_TRUE(db.exec(QStringLiteral("DELETE FROM VAN WHERE ISEQ = 6")));
    ASSERT_TRUE(db.exec(QStringLiteral("UPDATE VAN SET STRS = '' WHERE ISEQ = 5")));
    EXPECT_EQ(cancel(1, 5).state, VanRunState::Unknown);
    release();
    ASSERT_TRUE(waitUntil([&] { return records() == QStringList{QStringLiteral("CARD|STAFF|0")}; }))
        << records().join(' ').toStdString();
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM VAN")).toInt(), 1);
    // the dialog closed while the call still ran: the library kept for it goes once it ended,
    // so the next run loads its own again
    EXPECT_FALSE(ClientLibrary::loadedInProcess(QStringLiteral("ksnetcomm.dll")));
}

// A Smartro agent that says nothing to a cancellation, nor to its abort: of unknown outcome, with
// staff, never refused; the next press asks nothing.
TEST_F(CardCancelOnce, ASilentSmartroCancellationIsOfUnknownOutcome)
{
    folder.write(QStringLiteral("Servers.ini"),
                 "[KIOSK]\r\nSmartroWaitMs=2000\r\nSmartroPauseMs=0\r\nSmartroAbortWaitMs=100\r\n");
    ReadServersIni(); // as the kiosk reads it at start
    folder.write(QStringLiteral("libSmtSndRcvVCAT.script"), "7|state=1I\n");
    TestWaitClock clock;
    smartroClient().setClock(&clock);
    const auto realClock = qScopeGuard([] { smartroClient().setClock(nullptr); });
    QTimer limit; // the request waits in a loop of its own: its limit is passed from inside it
    QObject::connect(&limit, &QTimer::timeout, [&] {
        if (clock.wakeAt >= 0 && folder.read(QStringLiteral("libSmtSndRcvVCAT.calls")).contains("> state|1I"))
            clock.advanceTo(clock.wakeAt);
    });
    limit.start(10);
    const VanRunResult r = cancel(11, 5);
    EXPECT_EQ(r.state, VanRunState::Unknown);
    EXPECT_EQ(r.message, QString::fromUtf8(kCancelUnknown));
    EXPECT_EQ(records(), QStringList{QStringLiteral("CARD|STAFF|0")});
    EXPECT_EQ(cancel(11, 5).state, VanRunState::Refused);
    EXPECT_EQ(folder.read(QStringLiteral("libSmtSndRcvVCAT.calls")).count("SetTRData|1|2101"), 1);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM VAN")).toInt(), 1);
}
