// The KIS, Smartro and FIRST DATA stand-ins answer call by call, as the other networks' do: the
// N-th request of the program folder, whichever control or transaction sends it, is answered by
// line N of a script of "<result>|<delay ms>|<answer>" lines, and recorded as the values put for it
// (lib<name>.request.N) with its answer (lib<name>.answer.N) as it arrives.
#include "Standins.h"

#include "adapters/VanAdapter.h"
#include "adapters/VanNetworks.h"
#include "core/runtime/Clock.h"
#include "core/settings/Settings.h"

#include <gtest/gtest.h>

namespace {

QByteArray kisApproval(const QByteArray &number)
{
    return "outRtn=0\noutReplyCode=0000\noutAuthNo=" + number
           + "\noutReplyDate=20240305142540\noutCardNo=9490-81**-****-1111\n";
}

QByteArray firstDataApproval(const QByteArray &number)
{
    return cp949::encode(QStringLiteral("Output:응답코드=0|0000\nOutput:승인번호=0|%1\nOutput:거래시간=0|240305142540\n"
                                        "Output:마스킹카드번호=0|9410-12**-****-5678\n")
                             .arg(QString::fromLatin1(number)));
}

QByteArray smartroApproval(const QByteArray &number)
{
    QStringList f(26);
    f[0] = QStringLiteral("0102");
    f[2] = QStringLiteral("5570-42**-****-9876");
    f[3] = QStringLiteral("12000");
    f[7] = QString::fromLatin1(number);
    f[8] = QStringLiteral("20240305");
    f[9] = QStringLiteral("142540");
    f[16] = QStringLiteral("00");
    return "complete=" + f.join(QChar(0x1c)).toUtf8();
}

struct Network
{
    const char *base;
    int VANGB;
    int ok; // the client's success
    QByteArray (*approval)(const QByteArray &number);
    QByteArray amountPut; // how the request's values name its amount
};

const Network kNetworks[] = {
    {Standins::kKis, 16, 0, kisApproval, "PutText|inTranAmt|12000\n"},
    {Standins::kSmartro, 11, 1, smartroApproval, "SetTRData|3|12000\n"},
    {Standins::kFirst, 2, 0, firstDataApproval, cp949::encode(QStringLiteral("Input|요청금액|12000\n"))},
};

} // namespace

TEST(CallByCallStandins, EachRequestIsAnsweredByItsOwnLineAndRecorded)
{
    Standins folder;
    Clock::setTestNow(QDateTime(QDate(2024, 3, 5), QTime(14, 25, 36)));
    settings().gsNo = QStringLiteral("123-45-67890");
    folder.write(QStringLiteral("Servers.ini"), "[KIOSK]\nSmartroPauseMs=0\n");
    ReadServersIni();
    for (const Network &n : kNetworks) {
        SCOPED_TRACE(n.base);
        // the second request has a number of its own: a stand-in that answered it with the first
        // line (a new control, a new transaction) would give the first
        folder.script(n.base, QList<StandinProgramFolder::Line>{{n.ok, n.approval("71000001"), 5},
                                                                {n.ok, n.approval("71000002"), 5}});
        const QString base = QString::fromLatin1(n.base);
        AdapterContext ctx;
        ctx.VANGB = n.VANGB;
        for (const QByteArray number : {QByteArray("71000001"), QByteArray("71000002")}) {
            // a new exchange each, as each payment of the kiosk has
            const std::unique_ptr<VanAdapter> exchange = newVanExchange(n.VANGB);
            ASSERT_TRUE(exchange->LoadClient());
            VanRequest r = sampleRequest(kCardApproval, {});
            exchange->InitProtocol(kCardApproval, ctx);
            exchange->FillRequest(r);
            EXPECT_TRUE(exchange->SendProtocol(kCardApproval));
            EXPECT_EQ(exchange->answer(kCardApproval).approvalNo, QString::fromLatin1(number));
            exchange->UnloadClient();
        }
        for (int call = 1; call <= 2; ++call) {
            EXPECT_TRUE(folder.request(n.base, call).contains(n.amountPut)) << call;
            EXPECT_TRUE(folder.read(base + QStringLiteral(".answer.%1").arg(call))
                            .contains(call == 1 ? "71000001" : "71000002"))
                << call;
        }
        EXPECT_FALSE(folder.hasRequest(n.base, 3));
    }
    VanClientShutDown(2);
}
