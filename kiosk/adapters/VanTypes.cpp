#include "adapters/VanTypes.h"

VanNetwork vanNetworkFor(int VANGB)
{
    switch (VANGB) {
    case 1: return VanNetwork::KSNET;
    case 2: return VanNetwork::FirstData;
    case 3: return VanNetwork::NICE;
    case 4: return VanNetwork::JTNet;
    case 6:
    case 16:
    case 26: return VanNetwork::KIS;
    case 9: return VanNetwork::DAOU;
    case 10: return VanNetwork::Tavrin;
    case 11: return VanNetwork::Smartro;
    case 12: return VanNetwork::KOVAN;
    default: return VanNetwork::None;
    }
}

QString cashReceiptPurposeName(const QString &purpose)
{
    return purpose.startsWith(QLatin1Char('0')) ? QStringLiteral("소비자소득공제") : QStringLiteral("사업자지출증빙");
}
