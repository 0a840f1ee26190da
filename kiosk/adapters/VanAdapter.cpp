#include "adapters/VanAdapter.h"

#include "adapters/DaouAdapter.h"
#include "adapters/FirstDataAdapter.h"
#include "adapters/JtnetAdapter.h"
#include "adapters/KisAdapter.h"
#include "adapters/KovanAdapter.h"
#include "adapters/KsnetAdapter.h"
#include "adapters/NiceAdapter.h"
#include "adapters/SmartroAdapter.h"
#include "adapters/TavrinAdapter.h"
#include "core/text/Message.h"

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
    else if (v.amount.said && !v.amount.readable)
        v.why = QStringLiteral("approved amount not readable");
    if (!v.why.isEmpty())
        v.end = VanEnd::NoWord;
    return v;
}

VanAdapter *adapterFor(int VANGB)
{
    switch (vanNetworkFor(VANGB)) {
    case VanNetwork::Tavrin: return &tavrinAdapter();
    case VanNetwork::NICE: return &niceAdapter();
    case VanNetwork::KSNET: return &ksnetAdapter();
    case VanNetwork::JTNet: return &jtnetAdapter();
    case VanNetwork::DAOU: return &daouAdapter();
    case VanNetwork::KOVAN: return &kovanAdapter();
    case VanNetwork::FirstData: return &firstDataAdapter();
    case VanNetwork::KIS: return &kisAdapter();
    case VanNetwork::Smartro: return &smartroAdapter();
    default: return nullptr;
    }
}

bool VanClientStartUp(int VANGB)
{
    if (vanNetworkFor(VANGB) == VanNetwork::FirstData)
        return firstDataAdapter().FIRSTStartUp();
    if (vanNetworkFor(VANGB) != VanNetwork::Tavrin)
        return true;
    if (tavrinAdapter().Tavrin_LoadDll())
        return true;
    DunmoMsg(QStringLiteral("Tavrin모듈로드실패..신용카드결제가 제한될 수 있습니다.\r 관리자 에게 문의하세요"), 2);
    return false;
}

void VanClientShutDown(int VANGB)
{
    if (vanNetworkFor(VANGB) == VanNetwork::Tavrin)
        tavrinAdapter().Tavrin_UnLoadDll();
    if (vanNetworkFor(VANGB) == VanNetwork::FirstData)
        firstDataAdapter().FIRST_unLoadDll();
}
