/*
 * Reads a network's end into a verdict under the rules every network shares, and starts up or
 * shuts down the selected network's client through a throwaway adapter of its row.
 */
#include "adapters/VanAdapter.h"

VanVerdict readVerdict(VanEnd networkEnd, const QString &approvalNo, const QString &amount)
{
    VanVerdict v;
    v.end = networkEnd;
    if (networkEnd != VanEnd::Approved)
        return v;
    v.approvalNo = approvalNo.trimmed();
    v.amount = readAnsweredAmount(amount);
    if (v.approvalNo.isEmpty())
        v.why = QStringLiteral("approved without an approval number");
    else if (v.approvalNo.size() > kApprovalNoWidth)
        v.why = QStringLiteral("approval number longer than %1 characters").arg(kApprovalNoWidth);
    else if (v.amount.said && !v.amount.readable)
        v.why = QStringLiteral("approved amount not readable");
    // A missing or unreadable piece turns the approval into no word, so nothing is stored or
    // cancelled by it.
    if (!v.why.isEmpty())
        v.end = VanEnd::NoWord;
    return v;
}

bool VanClientStartUp(int VANGB)
{
    const std::unique_ptr<VanAdapter> adapter = newVanExchange(VANGB);
    // A setting that selects no network counts as a start-up that went well.
    return adapter ? adapter->startUp() : true;
}

void VanClientShutDown(int VANGB)
{
    if (const std::unique_ptr<VanAdapter> adapter = newVanExchange(VANGB))
        adapter->shutDown();
}
