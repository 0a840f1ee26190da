#include "adapters/VanNetworks.h"

#include "adapters/DaouAdapter.h"
#include "adapters/FirstDataAdapter.h"
#include "adapters/JtnetAdapter.h"
#include "adapters/KisAdapter.h"
#include "adapters/KovanAdapter.h"
#include "adapters/KsnetAdapter.h"
#include "adapters/NiceAdapter.h"
#include "adapters/SmartroAdapter.h"
#include "adapters/TavrinAdapter.h"
#include "core/settings/Settings.h"

#include <type_traits>

namespace {

// An exchange of the network whose adapter is `Adapter`, on its row's client (of the adapter's
// own client class: another throws, and the table's test makes an exchange of every row).
template <class Adapter> std::unique_ptr<VanAdapter> exchangeOf(VanClient &client)
{
    return std::make_unique<Adapter>(dynamic_cast<typename Adapter::Client &>(client));
}

// Every network's client, owned here for the program's whole run: made before the rows that name
// them and never taken down, since a library may stay loaded to the end and a call given up may
// still run in it then (nothing of theirs is undone by the program's exit). The networks that
// keep nothing between exchanges have their library's name alone.
struct NetworkClients
{
    KsnetClient ksnet;
    FirstDataClient firstData;
    VanClient nice{QStringLiteral("C:\\NICEVCAT\\NVCAT.dll")};
    JtnetClient jtnet;
    VanClient kis{QStringLiteral("KisPosAgent.dll")};
    VanClient daou{QStringLiteral("DaouVP.dll")};
    TavrinClient tavrin;
    SmartroClient smartro;
    VanClient kovan{QStringLiteral("C:\\KOVAN\\VPOS_Client.dll")};
};
NetworkClients &networkClients = *new NetworkClients;

using Kind = VanDialogKind;
using Wait = VanCallWait;
using Vorla = VorlaTaxFree;

// clang-format off
const VanNetworkRow kNetworks[] = {
    {VanNetwork::KSNET, {1}, "KSNET", networkClients.ksnet, &exchangeOf<KsnetAdapter>, Kind::Agent, Wait::ItsOwn,
     Vorla::Deducted, "KsnetAdapter::endOfCall (ReturnCode), KsnetAdapter::ReturnMessage (the agent's messages)", {}},
    {VanNetwork::FirstData, {2}, "FIRST DATA", networkClients.firstData, &exchangeOf<FirstDataAdapter>, Kind::TellsUnsent, Wait::Blocks,
     Vorla::Deducted, "FirstDataAdapter::endOfExecute", {}},
    {VanNetwork::NICE, {3}, "NICE", networkClients.nice, &exchangeOf<NiceAdapter>, Kind::Plain, Wait::Blocks,
     Vorla::Deducted, "NiceAdapter::failureText, NiceAdapter::endOfFailure", {}},
    // JTNet's code table names only "0000" (approved): no answer of it says a charge is not there.
    {VanNetwork::JTNet, {4}, "JTNet", networkClients.jtnet, &exchangeOf<JtnetAdapter>, Kind::Plain, Wait::Blocks,
     Vorla::Kept, "JtnetAdapter::JTVAN_SendProtocol (its answer's code)", {},
     JtnetAdapter::kTurnWaitSeconds + JtnetAdapter::kClientWaitSeconds},
    {VanNetwork::KIS, {6, 16, 26}, "KIS", networkClients.kis, &exchangeOf<KisAdapter>, Kind::OneCall, Wait::Blocks,
     Vorla::Deducted, "KisAdapter::endOfReturn", {}},
    {VanNetwork::DAOU, {9}, "DAOU", networkClients.daou, &exchangeOf<DaouAdapter>, Kind::Plain, Wait::BlocksUnlessDebug,
     Vorla::Deducted, "DaouAdapter::endOfAgentCode", {}},
    {VanNetwork::Tavrin, {10}, "Tavrin", networkClients.tavrin, &exchangeOf<TavrinAdapter>, Kind::Plain, Wait::ItsOwn,
     Vorla::Deducted, "TavrinAdapter::endOf", {}},
    {VanNetwork::Smartro, {11}, "Smartro", networkClients.smartro, &exchangeOf<SmartroAdapter>, Kind::Control, Wait::ItsOwn,
     Vorla::Deducted, "SmartroAdapter::SmtRcvErrText, SmartroAdapter::SmtEndOfCode", {}},
    {VanNetwork::KOVAN, {12}, "KOVAN", networkClients.kovan, &exchangeOf<KovanAdapter>, Kind::Lingering, Wait::Blocks,
     Vorla::Deducted, "KOVAN_ResultText, KovanAdapter::endOf", {}},
};
// clang-format on

// Each value of VanNetwork has its row: with the rows' ids told apart (tests/adapters), as many
// rows as values is every value once.
static_assert(std::extent_v<decltype(kNetworks)> == std::size_t(VanNetwork::Count) - 1,
              "a VanNetwork value without its row in kNetworks (or a row too many)");

// Of the setting's values that select no network, the one whose Vorla amount keeps the tax-free part.
constexpr int kNoNetworkKeepsTaxFree = 7;

} // namespace

const VanCode *VanNetworkRow::notChargedBy(const QString &code) const
{
    const QString c = code.trimmed();
    if (c.isEmpty())
        return nullptr;
    for (const VanCode &entry : notCharged)
        if (c == QLatin1String(entry.code))
            return &entry;
    return nullptr;
}

const VanDialogRules &dialogRules(VanDialogKind kind)
{
    static const VanDialogRules plain;
    static const VanDialogRules agent{.agentSpeaks = true, .saysCashApproved = true};
    static const VanDialogRules control{.asksShownAmount = true, .namesReceiptKindFirst = true};
    static const VanDialogRules oneCall{.freesClientAfterCall = true};
    static const VanDialogRules lingering{.cashReceiptLingers = true};
    static const VanDialogRules tellsUnsent{.unsentIsNotDelivered = true};
    switch (kind) {
    case VanDialogKind::Plain: return plain;
    case VanDialogKind::Agent: return agent;
    case VanDialogKind::Control: return control;
    case VanDialogKind::OneCall: return oneCall;
    case VanDialogKind::Lingering: return lingering;
    case VanDialogKind::TellsUnsent: return tellsUnsent;
    }
    return plain;
}

std::span<const VanNetworkRow> vanNetworks()
{
    return kNetworks;
}

const VanNetworkRow *networkRow(int VANGB)
{
    for (const VanNetworkRow &row : kNetworks)
        if (row.VANGB.contains(VANGB))
            return &row;
    return nullptr;
}

const VanNetworkRow *networkRow(VanNetwork id)
{
    for (const VanNetworkRow &row : kNetworks)
        if (row.id == id)
            return &row;
    return nullptr;
}

const VanNetworkRow *networkRowNamed(const QString &name)
{
    for (const VanNetworkRow &row : kNetworks)
        if (name.compare(QLatin1String(row.name), Qt::CaseInsensitive) == 0)
            return &row;
    return nullptr;
}

const VanDialogRules &dialogRulesFor(int VANGB)
{
    const VanNetworkRow *row = networkRow(VANGB);
    return row ? row->rules() : dialogRules(VanDialogKind::Plain);
}

VanNetwork vanNetworkFor(int VANGB)
{
    const VanNetworkRow *row = networkRow(VANGB);
    return row ? row->id : VanNetwork::None;
}

bool hasVanNetwork(int VANGB)
{
    return networkRow(VANGB) != nullptr;
}

std::unique_ptr<VanAdapter> newVanExchange(int VANGB)
{
    const VanNetworkRow *row = networkRow(VANGB);
    return row ? row->newExchange() : nullptr;
}

QList<VanAgent *> networkAgents()
{
    QList<VanAgent *> agents;
    for (const VanNetworkRow &row : kNetworks)
        if (row.rules().agentSpeaks)
            if (VanAgent *agent = row.newExchange()->agent())
                agents << agent;
    return agents;
}

bool sendsOnWorker(VanNetwork network)
{
    const VanNetworkRow *row = networkRow(network);
    switch (row ? row->call : VanCallWait::ItsOwn) {
    case VanCallWait::Blocks: return true;
    case VanCallWait::BlocksUnlessDebug: return settings().bDebug != QLatin1String("1");
    case VanCallWait::ItsOwn: return false;
    }
    return false;
}

bool vorlaKeepsTaxFree(int VANGB)
{
    if (const VanNetworkRow *row = networkRow(VANGB))
        return row->vorlaTaxFree == VorlaTaxFree::Kept;
    return VANGB == kNoNetworkKeepsTaxFree;
}

void setVanLateOutlets(const VanLateOutlets &outlets)
{
    for (const VanNetworkRow &row : kNetworks)
        row.newExchange()->setLateOutlets(outlets);
}
