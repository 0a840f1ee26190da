#include "StandinFolder.h"

#include "adapters/AnsiField.h"
#include "adapters/VanAdapter.h"
#include "core/runtime/Clock.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// An approval naming `approvalNo`, as each network's client writes it.
QByteArray tavrinApproval(const QString &approvalNo)
{
    QStringList items(33);
    items[0] = QStringLiteral("0000");
    items[1] = QStringLiteral("정상승인");
    items[20] = approvalNo;
    return tavrinFrame(items);
}

QByteArray niceApproval(const QString &approvalNo)
{
    QStringList items(19);
    items[0] = QStringLiteral("0210");
    items[1] = QStringLiteral("10");
    items[2] = QStringLiteral("0000");
    items[7] = approvalNo;
    items[8] = QStringLiteral("240305142540");
    items[16] = QStringLiteral("정상승인");
    return fsJoin(items);
}

QByteArray jtnetApproval(const QString &approvalNo)
{
    // the approval number and the date lead the message, 12 bytes each
    QByteArray a;
    put(a, 1, QStringLiteral("1010"));
    put(a, 97, QStringLiteral("0000"));
    put(a, 101, approvalNo.leftJustified(12) + QStringLiteral("240305142540"));
    put(a, 714, QStringLiteral(" "));
    return "0714" + a;
}

// The sale's amount as each request carries it: Tavrin's total in nine digits, NICE's total
// between separators, JTNet's amount less VAT in nine digits.
QByteArray tavrinAmount(const VanRequest &r)
{
    return QByteArray::number(r.total).rightJustified(9, '0');
}

QByteArray niceAmount(const VanRequest &r)
{
    return '\x1c' + QByteArray::number(r.total) + '\x1c';
}

QByteArray jtnetAmount(const VanRequest &r)
{
    return QByteArray::number(r.total - r.vat).rightJustified(9, '0');
}

VanRequest cardSale(qint64 total, qint64 vat)
{
    VanRequest r;
    r.kind = kCardApproval;
    r.total = total, r.vat = vat, r.supply = total - vat;
    return r;
}

} // namespace

// Two exchanges of one network at once (a payment and a reversal, a late answer and the next
// payment): one fills its request, the other sends and reads its answer, then the first sends.
// Each sends its own request and keeps its own answer; Tavrin's library, loaded once at
// start-up, serves both.
TEST(InterleavedExchanges, EachExchangeSendsItsOwnRequestAndKeepsItsOwnAnswer)
{
    const struct
    {
        int VANGB;
        const char *standin;
        const char *built;
        QByteArray (*approval)(const QString &approvalNo);
        QByteArray (*amount)(const VanRequest &r);
    } networks[] = {
        {10, StandinFolder::kTavrin, TAVRIN_STANDIN, &tavrinApproval, &tavrinAmount},
        {3, StandinFolder::kNice, NICE_STANDIN, &niceApproval, &niceAmount},
        {4, "libJTPosSeqDmDll", JTNET_STANDIN, &jtnetApproval, &jtnetAmount},
    };
    for (const auto &n : networks) {
        SCOPED_TRACE(n.VANGB);
        StandinFolder folder;
        folder.install(n.standin, n.built);
        folder.script(n.standin,
                      {{1, n.approval(QStringLiteral("11110001"))}, {1, n.approval(QStringLiteral("22220002"))}});
        Clock::setTestNow(QDateTime(QDate(2024, 3, 5), QTime(14, 25, 40)));
        AdapterContext ctx;
        ctx.VANGB = n.VANGB;
        ctx.TermNO = QStringLiteral("DPT0TEST01");
        ctx.CurPosNO = QStringLiteral("2");
        ASSERT_TRUE(VanClientStartUp(n.VANGB));

        const VanRequest first = cardSale(12000, 1091), second = cardSale(34000, 3091);
        std::unique_ptr<VanAdapter> a = newVanExchange(n.VANGB), b = newVanExchange(n.VANGB);
        if (a->loadsPerRun()) {
            ASSERT_TRUE(a->LoadClient());
            ASSERT_TRUE(b->LoadClient());
        }
        a->InitProtocol(kCardApproval, ctx);
        a->FillRequest(first);

        b->InitProtocol(kCardApproval, ctx);
        b->FillRequest(second);
        ASSERT_TRUE(b->SendProtocol(kCardApproval));
        EXPECT_EQ(b->verdict(kCardApproval).approvalNo, QStringLiteral("11110001"));

        ASSERT_TRUE(a->SendProtocol(kCardApproval));
        const QByteArray sentByB = folder.request(n.standin, 1), sentByA = folder.request(n.standin, 2);
        EXPECT_TRUE(sentByB.contains(n.amount(second))) << sentByB.toStdString();
        EXPECT_FALSE(sentByB.contains(n.amount(first))) << sentByB.toStdString();
        EXPECT_TRUE(sentByA.contains(n.amount(first))) << sentByA.toStdString();
        EXPECT_FALSE(sentByA.contains(n.amount(second))) << sentByA.toStdString();

        const VanVerdict ofA = a->verdict(kCardApproval), ofB = b->verdict(kCardApproval);
        EXPECT_TRUE(ofA.approved());
        EXPECT_EQ(ofA.approvalNo, QStringLiteral("22220002"));
        EXPECT_TRUE(ofB.approved());
        EXPECT_EQ(ofB.approvalNo, QStringLiteral("11110001"));

        if (a->loadsPerRun()) {
            EXPECT_TRUE(a->UnloadClient());
            EXPECT_TRUE(b->UnloadClient());
        }
        a.reset();
        b.reset();
        VanClientShutDown(n.VANGB);
    }
}
