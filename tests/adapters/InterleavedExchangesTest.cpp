// Two exchanges of one network at once: a customer's payment and a cancellation (the restart's
// reversal, staff's cancel). Each must send its own request and keep its own answer: a crossed
// request charges the customer the cancellation's amount, a crossed answer books another's
// approval number. The tests run on every row of the network table, through the client stand-in
// the kill sweep scripts for that network (faults/SweepNetworks.h): a row without one there
// fails, naming its network.
#include "StandinFolder.h"

#include "adapters/ClientLibrary.h"
#include "adapters/VanAdapter.h"
#include "adapters/VanNetworks.h"
#include "core/runtime/Clock.h"
#include "core/settings/Settings.h"
#include "faults/SweepNetworks.h"
#include "support/NetworkRows.h"
#include "support/WaitUntil.h"

#include <QHash>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace {

const QByteArray kCancelledNo = "55550005"; // the earlier approval the cancellation names
const QByteArray kCancelAnswerNo = "11110001";
const QByteArray kPaymentAnswerNo = "22220002";

const sweepnet::Network *standinOf(VanNetwork id)
{
    for (const sweepnet::Network &n : sweepnet::networks())
        if (n.id == id)
            return &n;
    return nullptr;
}

// The network's approval numbered `number`, as its stand-in answers one call; `held` until the
// test lets it go.
QByteArray approvalLine(VanNetwork id, const QByteArray &number, bool held = false)
{
    const int delay = held ? StandinProgramFolder::kHeld : 0;
    if (id == VanNetwork::NICE)
        return sweepnet::scriptLine(1, delay, niceApproval().replace("77001234", number));
    return sweepnet::scriptLine(sweepnet::approvedResult(id), delay, sweepnet::approval(id, number));
}

// The won a request asks, in its client's own layout (NICE's: the fourth item).
qint64 askedWon(VanNetwork id, const QByteArray &request)
{
    if (id == VanNetwork::NICE)
        return request.split('\x1c').value(3).trimmed().toLongLong();
    return sweepnet::detail::askedWon(id, request);
}

VanRequest payment()
{
    VanRequest r;
    r.kind = kCardApproval;
    r.total = 12000, r.supply = 10909, r.vat = 1091;
    return r;
}

VanRequest cancellation()
{
    VanRequest r;
    r.kind = kCardCancel;
    r.total = 34000, r.supply = 30909, r.vat = 3091;
    r.monthDiv = QStringLiteral("00");
    r.approvalNo = QString::fromLatin1(kCancelledNo);
    r.approvalDate = QStringLiteral("20240304");
    return r;
}

// What a network's client does with a second call while another waits there for its answer.
enum class SecondCall {
    Answered,     // both are in the client at once, each answered on its own
    WaitsItsTurn, // the client takes one call at a time: the second goes once the first is answered
    Refused,      // one call at a time, and the second is not sent: the customer may ask again
};

// Each network's, by its id. A network of the table without one fails, naming it.
const QHash<VanNetwork, SecondCall> &secondCalls()
{
    static const QHash<VanNetwork, SecondCall> all = {
        {VanNetwork::KSNET, SecondCall::Refused},      // the one call pending at its agent
        {VanNetwork::Tavrin, SecondCall::Refused},     // the one exchange its bridge takes at a time
        {VanNetwork::JTNet, SecondCall::WaitsItsTurn}, // its client's turn
        {VanNetwork::NICE, SecondCall::Answered},      {VanNetwork::FirstData, SecondCall::Answered},
        {VanNetwork::KIS, SecondCall::Answered},       {VanNetwork::DAOU, SecondCall::Answered},
        {VanNetwork::Smartro, SecondCall::Answered},   {VanNetwork::KOVAN, SecondCall::Answered},
    };
    return all;
}

class InterleavedExchanges : public ::testing::TestWithParam<const VanNetworkRow *>
{
protected:
    void SetUp() override
    {
        Clock::setTestNow(QDateTime(QDate(2024, 3, 5), QTime(14, 25, 40)));
        settings().SmartroPauseMs = 0; // no pauses around Smartro's agent
        settings().gsNo = QStringLiteral("123-45-67890");
        ctx.VANGB = row().VANGB.first();
        ctx.TermNO = QStringLiteral("DEMO0001"); // the terminal the stand-ins' requests are read for
        ctx.CurPosNO = QStringLiteral("2");
        ctx.SALEORIGIN = QStringLiteral("20240305");
    }

    const VanNetworkRow &row() const { return *GetParam(); }

    // The network's client stand-in answering the cancellation's call (`held` until let go)
    // and then the payment's, the client started, and the two exchanges made: the payment fills
    // its request, then the cancellation fills its own.
    void begin(bool held)
    {
        standin = standinOf(row().id);
        ASSERT_NE(standin, nullptr) << row().name << " has no client stand-in: add its library and scripted "
                                    << "answers to networks() and approval() of tests/faults/SweepNetworks.h";
        folder.install(standin->base, standin->standin);
        const QString base = QString::fromLatin1(standin->base);
        folder.write(base + QStringLiteral(".script"),
                     approvalLine(row().id, kCancelAnswerNo, held) + approvalLine(row().id, kPaymentAnswerNo));
        folder.write(base + QStringLiteral(".card"), {}); // a card on the reader of a client that reads it first

        perRun = row().newExchange()->loadsPerRun();
        if (!perRun)
            ASSERT_TRUE(VanClientStartUp(ctx.VANGB));
        pay = row().newExchange();
        cancel = row().newExchange();
        if (perRun)
            ASSERT_TRUE(pay->LoadClient());
        pay->InitProtocol(kCardApproval, ctx);
        pay->FillRequest(payment());
        if (perRun)
            ASSERT_TRUE(cancel->LoadClient());
        cancel->InitProtocol(kCardCancel, ctx);
        cancel->FillRequest(cancellation());
    }

    // The cancellation asked for its own, and read its own answer.
    void expectCancellationItsOwn() const
    {
        const QByteArray sent = folder.request(standin->base, 1);
        EXPECT_EQ(askedWon(row().id, sent), 34000) << sent.toStdString();
        EXPECT_TRUE(sent.contains(kCancelledNo)) << sent.toStdString();
        const VanVerdict verdict = cancel->verdict(kCardCancel);
        EXPECT_EQ(verdict.end, VanEnd::Approved) << vanEndWord(verdict.end);
        EXPECT_EQ(verdict.approvalNo, QString::fromLatin1(kCancelAnswerNo));
    }

    // The payment asked for its own, after the cancellation, and read its own answer.
    void expectPaymentItsOwn() const
    {
        const QByteArray sent = folder.request(standin->base, 2);
        EXPECT_EQ(askedWon(row().id, sent), 12000) << sent.toStdString();
        EXPECT_FALSE(sent.contains(kCancelledNo)) << sent.toStdString();
        EXPECT_FALSE(folder.hasRequest(standin->base, 3));
        const VanVerdict verdict = pay->verdict(kCardApproval);
        EXPECT_EQ(verdict.end, VanEnd::Approved) << vanEndWord(verdict.end);
        EXPECT_EQ(verdict.approvalNo, QString::fromLatin1(kPaymentAnswerNo));
    }

    // Both exchanges end; the network's client, the one its row names, frees its library once
    // neither needs it.
    void end()
    {
        if (perRun) {
            cancel->UnloadClient();
            pay->UnloadClient();
        } else {
            VanClientShutDown(ctx.VANGB);
        }
        EXPECT_FALSE(ClientLibrary::loadedInProcess(row().client.libraryName()));
    }

    StandinFolder folder;
    AdapterContext ctx;
    const sweepnet::Network *standin = nullptr;
    bool perRun = false;
    std::unique_ptr<VanAdapter> pay, cancel;
};

} // namespace

// One after the other: the cancellation sends and reads its answer while the payment's request
// waits filled, then the payment sends.
TEST_P(InterleavedExchanges, EachSendsItsOwnRequestAndKeepsItsOwnAnswer)
{
    ASSERT_NO_FATAL_FAILURE(begin(false));
    ASSERT_TRUE(cancel->SendProtocol(kCardCancel));
    if (perRun)
        EXPECT_TRUE(cancel->UnloadClient()); // the payment's run still holds the client
    ASSERT_TRUE(pay->SendProtocol(kCardApproval));
    expectCancellationItsOwn();
    expectPaymentItsOwn();
    end();
}

// At once: the cancellation's call waits at the client for its answer when the payment sends, as
// the run sends it (on a worker where the call blocks, else from the screen while the first call
// waits in its own loop). The payment is answered on its own, after the cancellation where the
// client takes one call at a time, or refused without a word of the cancellation's answer; the
// cancellation's answer, once let go, is the cancellation's.
TEST_P(InterleavedExchanges, ASecondCallWhileOneWaitsIsAnsweredOnItsOwnOrRefused)
{
    ASSERT_TRUE(secondCalls().contains(row().id))
        << row().name << " does not say what its client does with a second call: add it to secondCalls()";
    const SecondCall second = secondCalls().value(row().id);
    ASSERT_NO_FATAL_FAILURE(begin(true));
    const char *base = standin->base;
    std::atomic<bool> paying{false}, paid{false}, cancelled{false};
    bool payAnswered = false;
    // what the payment had done when the cancellation's answer was let go
    bool paidBeforeLetGo = false, sentBeforeLetGo = false;
    const auto sendPayment = [&] {
        paying = true;
        payAnswered = pay->SendProtocol(kCardApproval);
        paid = true;
    };
    const auto letGo = [&] {
        paidBeforeLetGo = paid;
        sentBeforeLetGo = folder.hasRequest(base, 2);
        folder.release(base, 1);
    };
    if (sendsOnWorker(row().id)) {
        const std::unique_ptr<QThread> cancelling(QThread::create([&] {
            cancel->SendProtocol(kCardCancel);
            cancelled = true;
        }));
        cancelling->start();
        EXPECT_TRUE(waitUntil([&] { return folder.hasRequest(base, 1); }));
        const std::unique_ptr<QThread> payingThread(QThread::create(sendPayment));
        payingThread->start();
        // a payment that waits for its turn does so where the test cannot see it: the
        // cancellation is let go once the payment is on its way
        EXPECT_TRUE(waitUntil([&] { return second == SecondCall::WaitsItsTurn ? paying.load() : paid.load(); }));
        letGo();
        EXPECT_TRUE(waitUntil([&] { return paid && cancelled; }));
        cancelling->wait();
        payingThread->wait();
    } else {
        QTimer whileTheFirstWaits;
        QObject::connect(&whileTheFirstWaits, &QTimer::timeout, [&] {
            if (paying || !folder.hasRequest(base, 1))
                return;
            sendPayment();
            letGo();
        });
        whileTheFirstWaits.start(1);
        cancel->SendProtocol(kCardCancel);
        EXPECT_TRUE(paid);
    }

    // both in the client at once, or the second after the first
    if (second == SecondCall::WaitsItsTurn)
        EXPECT_FALSE(sentBeforeLetGo);
    else
        EXPECT_TRUE(paidBeforeLetGo);
    expectCancellationItsOwn();
    if (second == SecondCall::Refused) {
        EXPECT_FALSE(payAnswered);
        EXPECT_FALSE(folder.hasRequest(base, 2));
        const VanVerdict verdict = pay->verdict(kCardApproval);
        EXPECT_EQ(verdict.end, VanEnd::NotSent) << vanEndWord(verdict.end);
        EXPECT_TRUE(verdict.approvalNo.isEmpty()) << verdict.approvalNo.toStdString();
    } else {
        EXPECT_TRUE(payAnswered);
        expectPaymentItsOwn();
    }
    end();
}

INSTANTIATE_TEST_SUITE_P(EveryNetwork, InterleavedExchanges, ::testing::ValuesIn(networkTableRows()),
                         [](const auto &info) { return networkCaseName(info); });
