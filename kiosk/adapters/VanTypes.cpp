#include "adapters/VanTypes.h"

#include "adapters/VanGroup.h"

VanNetwork vanNetworkFor(int VANGB)
{
    switch (VANGB) {
    case VanGroup::KSNET: return VanNetwork::KSNET;
    case VanGroup::FirstData: return VanNetwork::FirstData;
    case VanGroup::NICE: return VanNetwork::NICE;
    case VanGroup::JTNet: return VanNetwork::JTNet;
    case VanGroup::KIS:
    case VanGroup::KIS16:
    case VanGroup::KIS26: return VanNetwork::KIS;
    case VanGroup::DAOU: return VanNetwork::DAOU;
    case VanGroup::Tavrin: return VanNetwork::Tavrin;
    case VanGroup::Smartro: return VanNetwork::Smartro;
    case VanGroup::KOVAN: return VanNetwork::KOVAN;
    default: return VanNetwork::None;
    }
}

QString cashReceiptPurposeName(const QString &purpose)
{
    return purpose.startsWith(QLatin1Char('0')) ? QStringLiteral("소비자소득공제") : QStringLiteral("사업자지출증빙");
}
