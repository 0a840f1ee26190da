#pragma once

#include "adapters/VanClient.h"
#include "adapters/VanTypes.h"

#include <QList>

#include <memory>
#include <span>

class VanAdapter;
class VanAgent;
struct VanLateOutlets;

// What the card dialog (TfmCREDIT_01) and the cash-receipt dialog (TfmCASH_03) do differently
// for a network. A new network takes the kind whose rules fit it.
enum class VanDialogKind {
    Plain,      // the dialogs' own prompts and words; the run's end is the dialog's end
    Agent,      // KSNET: its agent prompts, shows its messages and waits for the signature itself
    Control,    // Smartro: a control made per request; a card sale asks the amount shown, a cash
                // receipt's kind is named before its request
    OneCall,    // KIS: its client is freed as soon as the call ends
    Lingering,  // KOVAN: an approved cash receipt lets the client's last messages run, then closes
    TellsUnsent // FIRST DATA: a request that never reached the network is told in a box
};

// The rules of a dialog kind, read by both dialogs and the run.
struct VanDialogRules
{
    // The agent says "keep the card inserted" and reads the card by itself, waits for the
    // signature, and the cancel button's Escape is logged (not in Vorla mode, where the card
    // dialog asks nothing of the network).
    bool agentSpeaks = false;
    // A cash receipt's approval is said as cash approved (elsewhere with the card's words).
    bool saysCashApproved = false;
    // A card sale asks the amount the dialog shows.
    bool asksShownAmount = false;
    // The order names the cash receipt's kind before the request goes out.
    bool namesReceiptKindFirst = false;
    // The per-run client is freed right after the call, not when the dialog closes.
    bool freesClientAfterCall = false;
    // An approved cash receipt lets the client's pending messages run, frees it and closes half
    // a second later.
    bool cashReceiptLingers = false;
    // A request that never reached the network ends the run as not delivered (the card dialog
    // tells it in a box and closes) rather than as refused.
    bool unsentIsNotDelivered = false;
};
const VanDialogRules &dialogRules(VanDialogKind kind);

// How a network's client call waits for its answer.
enum class VanCallWait {
    ItsOwn,           // in a local event loop of its own: called on this thread
    Blocks,           // blocks the calling thread: the dialogs run it on a worker
    BlocksUnlessDebug // as Blocks, but its debugging mode shows each answer in a message box,
                      // which only this thread may do
};

// What the Vorla mobile payment's amount does with the order's tax-free part under a network.
enum class VorlaTaxFree {
    Deducted, // the taxable amount sent is the order's without it
    Kept      // JTNet: it stays in the taxable amount
};

// A code of a network's answer with its meaning, both as the network's own code table gives them.
struct VanCode
{
    const char *code;
    const char *meaning;
};

// One card network, described once: adding a network is its adapter files, its VanNetwork value
// and a row here.
struct VanNetworkRow
{
    VanNetwork id;
    QList<int> VANGB; // the setting's values that select it
    const char *name; // as staff read it (the payment checks)
    // What the network keeps between exchanges (its client library, a call left running, its
    // agent, whose turn it is), one for the program, owned by the table; every adapter of the
    // network is handed it.
    VanClient &client;
    // A new adapter of the network for one exchange (a payment, a cancellation, a reversal) on
    // `client`: it holds that exchange's request and answer and nothing else.
    std::unique_ptr<VanAdapter> (*exchange)(VanClient &client);
    VanDialogKind dialog;
    VanCallWait call;
    VorlaTaxFree vorlaTaxFree;
    // Where its answer codes are read: the text shown for a code and the VanEnd it gives.
    const char *returnCodes;
    // The answers to its cancellation of an unanswered request that say the network holds no such
    // charge: only these close the charge as not charged. Each comes from the network's own code
    // table (name the table and the meaning beside it); any other answer leaves it to staff.
    QList<VanCode> notCharged;
    // How long a reversal's call may still be out when the kiosk stops: its turn at the client,
    // then the client's own wait. 0 where the network has no cancellation of an unanswered request.
    int reversalCallSeconds = 0;

    const VanDialogRules &rules() const { return dialogRules(dialog); }
    std::unique_ptr<VanAdapter> newExchange() const { return exchange(client); }
    // The entry of `code` (blanks around it dropped) in notCharged; nullptr when it is none.
    const VanCode *notChargedBy(const QString &code) const;
};

std::span<const VanNetworkRow> vanNetworks();
// The row of the network `VANGB` selects, of `id`, or of the network named `name` (case
// ignored); nullptr when none.
const VanNetworkRow *networkRow(int VANGB);
const VanNetworkRow *networkRow(VanNetwork id);
const VanNetworkRow *networkRowNamed(const QString &name);

// The client of the network `id`, the one its row names, as that network's own class.
template <class Client> Client &networkClient(VanNetwork id)
{
    return dynamic_cast<Client &>(networkRow(id)->client);
}

// The rules of the dialogs for the network `VANGB` selects (the plain rules when it selects none).
const VanDialogRules &dialogRulesFor(int VANGB);

// The agents of the networks whose agent speaks in the dialogs: a dialog listens to them from
// its start, whichever network the call goes to.
QList<VanAgent *> networkAgents();

// Whether the run sends on a worker thread (Blocks, or BlocksUnlessDebug outside the debugging mode).
bool sendsOnWorker(VanNetwork network);

// The Vorla amount rule of the network `VANGB` selects (its row's `vorlaTaxFree`); of the
// values that select none, 7 keeps the tax-free part too.
bool vorlaKeepsTaxFree(int VANGB);

// Hands the outlets of late answers to every network's client (start-up), or takes them back
// with empty ones (shutdown).
void setVanLateOutlets(const VanLateOutlets &outlets);
