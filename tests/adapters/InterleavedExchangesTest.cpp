// Two exchanges of one network at once: a customer's payment fills its request, then a
// cancellation (the restart's reversal, staff's cancel) fills, sends and reads its answer, and
// the payment sends after it. Each must send its own request and keep its own answer: a crossed
// request charges the customer the cancellation's amount, a crossed answer books another's
// approval number. The test runs on every row of the network table, through the client stand-in
// the kill sweep scripts for that network (faults/SweepNetworks.h): a row without one there
// fails, naming its network.
#include "StandinFolder.h"

#include "adapters/ClientLibrary.h"
#include "adapters/VanAdapter.h"
#include "adapters/VanNetworks.h"
#include "core/runtime/Clock.h"
#include "core/settings/Settings.h"
#include "faults/SweepNetworks.h"

#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <vector>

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

// The network's approval numbered `number`, as its stand-in answers one call.
QByteArray approvalLine(VanNetwork id, const QByteArray &number)
{
    if (id == VanNetwork::NICE)
        return sweepnet::scriptLine(1, 0, niceApproval().replace("77001234", number));
    return sweepnet::scriptLine(sweepnet::approvedResult(id), 0, sweepnet::approval(id, number));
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

std::vector<const VanNetworkRow *> tableRows()
{
    std::vector<const VanNetworkRow *> rows;
    for (const VanNetworkRow &row : vanNetworks())
        rows.push_back(&row);
    return rows;
}

class InterleavedExchanges : public ::testing::TestWithParam<const VanNetworkRow *>
{
protected:
    void SetUp() override
    {
        Clock::setTestNow(QDateTime(QDate(2024, 3, 5), QTime(14, 25, 40)));
        settings().SmartroPauseMs = 0; // no pauses around Smartro's agent
        settings().gsNo = QStringLiteral("123-45-67890");
        ctx.VANGB = GetParam()->VANGB.first();
        ctx.TermNO = QStringLiteral("DEMO0001"); // the terminal the stand-ins' requests are read for
        ctx.CurPosNO = QStringLiteral("2");
        ctx.SALEORIGIN = QStringLiteral("20240305");
    }

    StandinFolder folder;
    AdapterContext ctx;
};

} // namespace

// A failing network is named by its row, not by the row's address.
static void PrintTo(const VanNetworkRow *row, std::ostream *os)
{
    *os << row->name;
}

TEST_P(InterleavedExchanges, EachSendsItsOwnRequestAndKeepsItsOwnAnswer)
{
    const VanNetworkRow &row = *GetParam();
    const sweepnet::Network *standin = standinOf(row.id);
    ASSERT_NE(standin, nullptr) << row.name << " has no client stand-in: add its library and scripted answers to "
                                << "networks() and approval() of tests/faults/SweepNetworks.h";
    folder.install(standin->base, standin->standin);
    const QString base = QString::fromLatin1(standin->base);
    folder.write(base + QStringLiteral(".script"),
                 approvalLine(row.id, kCancelAnswerNo) + approvalLine(row.id, kPaymentAnswerNo));
    folder.write(base + QStringLiteral(".card"), {}); // a card on the reader of a client that reads it first

    const bool perRun = row.newExchange()->loadsPerRun();
    if (!perRun)
        ASSERT_TRUE(VanClientStartUp(ctx.VANGB));
    const std::unique_ptr<VanAdapter> pay = row.newExchange(), cancel = row.newExchange();
    if (perRun)
        ASSERT_TRUE(pay->LoadClient());
    pay->InitProtocol(kCardApproval, ctx);
    pay->FillRequest(payment());

    if (perRun)
        ASSERT_TRUE(cancel->LoadClient());
    cancel->InitProtocol(kCardCancel, ctx);
    cancel->FillRequest(cancellation());
    ASSERT_TRUE(cancel->SendProtocol(kCardCancel));
    if (perRun)
        EXPECT_TRUE(cancel->UnloadClient()); // the payment's run still holds the client
    ASSERT_TRUE(pay->SendProtocol(kCardApproval));

    // what the network was asked, in the order it was asked
    const QByteArray cancelSent = folder.request(standin->base, 1), paySent = folder.request(standin->base, 2);
    EXPECT_EQ(askedWon(row.id, cancelSent), 34000) << cancelSent.toStdString();
    EXPECT_TRUE(cancelSent.contains(kCancelledNo)) << cancelSent.toStdString();
    EXPECT_EQ(askedWon(row.id, paySent), 12000) << paySent.toStdString();
    EXPECT_FALSE(paySent.contains(kCancelledNo)) << paySent.toStdString();
    EXPECT_FALSE(folder.hasRequest(standin->base, 3));

    // what each read back
    const VanVerdict ofCancel = cancel->verdict(kCardCancel), ofPay = pay->verdict(kCardApproval);
    EXPECT_EQ(ofCancel.end, VanEnd::Approved) << vanEndWord(ofCancel.end);
    EXPECT_EQ(ofCancel.approvalNo, QString::fromLatin1(kCancelAnswerNo));
    EXPECT_EQ(ofPay.end, VanEnd::Approved) << vanEndWord(ofPay.end);
    EXPECT_EQ(ofPay.approvalNo, QString::fromLatin1(kPaymentAnswerNo));

    // the network's client, the one its row names, frees its library once neither needs it
    if (perRun)
        EXPECT_TRUE(pay->UnloadClient());
    else
        VanClientShutDown(ctx.VANGB);
    EXPECT_FALSE(ClientLibrary::loadedInProcess(row.client.libraryName()));
}

INSTANTIATE_TEST_SUITE_P(EveryNetwork, InterleavedExchanges, ::testing::ValuesIn(tableRows()),
                         [](const ::testing::TestParamInfo<const VanNetworkRow *> &info) {
                             std::string name;
                             for (const char *c = info.param->name; *c; ++c)
                                 if (std::isalnum(uchar(*c)))
                                     name += *c;
                             return name;
                         });
