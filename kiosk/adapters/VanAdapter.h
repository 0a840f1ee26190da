#pragma once

#include "adapters/ApprovalRows.h"
#include "adapters/VanTypes.h"

#include <QHash>
#include <QObject>

#include <functional>
#include <memory>

// How the last request to a network ended, as far as the kiosk can tell. A failure is either
// NotSent (the request never left: the client is missing or not running, a parameter or the card
// reading failed, so nothing happened and it may be asked again) or NoWord (it may have reached
// the network and no readable answer came back: whether money moved is not known, so it is
// never taken for a refusal and never asked again until staff know).
enum class VanEnd { Approved, Refused, NotSent, NoWord };
inline const char *vanEndWord(VanEnd end)
{
    switch (end) {
    case VanEnd::Approved: return "approved";
    case VanEnd::Refused: return "refused";
    case VanEnd::NotSent: return "not sent";
    case VanEnd::NoWord: return "no word";
    }
    return "?";
}

// What one answer says, read once: the end, and for an approval its number and the amount the
// network says it approved. The approval row, the record of the request and the sale all take it.
struct VanVerdict
{
    VanEnd end = VanEnd::NotSent;
    QString approvalNo;    // trimmed
    AnsweredAmount amount; // `said` false where the answer names none
    QString why;           // an approval read as no word: what it lacked
    bool approved() const { return end == VanEnd::Approved; }
};

// The rules every network's answer shares, after its own code (read trimmed) gave `networkEnd`:
// an approval without an approval number, with one longer than kApprovalNoWidth, or naming an
// amount that cannot be read (garbled, negative, beyond 15 digits), is no word: nothing can be
// stored or cancelled by it, and what was charged is not known.
VanVerdict readVerdict(VanEnd networkEnd, const QString &approvalNo, const QString &amount);

// The approval number as the approval row keeps it and every network's cancellation sends it
// back: a longer one is a spoilt answer, never a number the network could cancel by.
constexpr int kApprovalNoWidth = 12;

// What a run wants done with the late answer of a call given up at its time limit, kept with
// that call (the run and its adapter may be long gone when it comes): the row a late
// cancellation cancels, its store (which also settles the run's own record, in the same
// transaction; the new row's key or 0; `answer` is the late approval), and the end of a late
// call that brought no approval (`answered` false: no word at all).
struct VanLateRun
{
    int cancelledKey = 0;
    std::function<int(const std::function<int(ApprovalStore &)> &save, const VanAnswer &answer)> store;
    std::function<void(bool answered, const QString &message)> ended;
};

// Where a late answer goes when no run of the running kiosk waits for it: a store of its own
// transaction for its row, and the shop's alarm (an SMS) that tells of it.
struct VanLateOutlets
{
    std::function<std::unique_ptr<ApprovalStore>()> store;
    std::function<void(const QString &text)> alarm;
};

// Carries an agent's progress messages to the dialogs (KSNET's 1325 to 1366). The agent talks
// while its call is still pending on a worker thread; the messages arrive here queued, on the
// user-interface thread. `window` names the dialog the request was made for.
class VanAgent : public QObject
{
    Q_OBJECT
public:
    static constexpr int kCardDialog = 1;
    static constexpr int kCashReceiptDialog = 2;
signals:
    void agentMessage(int window, int message, const QString &text);
};

// What the card and cash-receipt dialogs drive, whatever the network. One run:
// (LoadClient when loadsPerRun), InitProtocol, FillRequest, SendProtocol, answer, and on an
// approval CreditDataSave or CashRDataSave; the dialog's close calls UnloadClient when
// loadsPerRun. Each network's class also offers its own routines under their own names.
//
// An adapter is one exchange's (newVanExchange): the request it fills and the answer it reads
// are that payment's, cancellation's or reversal's alone, and go with it. What a network keeps
// between exchanges (a client loaded once for the whole run, a call left running, the agent,
// the outlets of late answers) is the network's client (VanClient, named by its row of the
// network table), shared by all its adapters: the network-wide calls below (startUp, shutDown,
// setLateOutlets, agent, abortCall of what the client still holds) act on it, whichever adapter
// makes them.
class VanAdapter
{
public:
    virtual ~VanAdapter() = default;

    virtual VanNetwork network() const = 0;
    // True for clients loaded by each dialog run and freed when the dialog closes;
    // False for clients the data module loads once at start-up.
    virtual bool loadsPerRun() const = 0;
    virtual bool LoadClient() = 0;
    virtual bool UnloadClient() = 0;

    virtual void InitProtocol(int kind, const AdapterContext &ctx) = 0;
    virtual void FillRequest(const VanRequest &request) = 0;
    // False when no answer could be had; answer() then says why.
    virtual bool SendProtocol(int kind) = 0;
    virtual VanAnswer answer(int kind) const = 0;
    // The last request reached the network's client and no word came back, neither its answer
    // nor an answer to its abort: whether the network acted on it is not known.
    virtual bool outcomeUnknown() const { return false; }
    // How the last SendProtocol of `kind` ended (networks that tell the failures apart override it).
    virtual VanEnd lastEnd(int kind) const
    {
        return answer(kind).approved ? VanEnd::Approved : outcomeUnknown() ? VanEnd::NoWord : VanEnd::Refused;
    }

    // The last SendProtocol of `kind` read once: its end (lastEnd) under the rules every network
    // shares. Every reader of an answer goes by this.
    VanVerdict verdict(int kind) const
    {
        const VanAnswer a = answer(kind);
        return readVerdict(lastEnd(kind), a.approvalNo, a.amount);
    }

    // The cancellation of a request that was never answered (the time-out cancellation), where the
    // network's client has one: the request names the unanswered one by what the kiosk sent with
    // it. requestReference(): those values of the request just filled (empty: no such
    // cancellation). FillUnansweredCancel(): after InitProtocol(kCardCancel), fills the
    // cancellation of `original` (its amounts and months) named by `reference`; false where the
    // network has none or the reference is incomplete.
    virtual QHash<QString, QString> requestReference() const { return {}; }
    virtual bool FillUnansweredCancel(const VanRequest &original, const QHash<QString, QString> &reference)
    {
        Q_UNUSED(original);
        Q_UNUSED(reference);
        return false;
    }
    // The network's own code in the answer to the last SendProtocol of `kind`, as it gave it; empty
    // when no answer was read (what a code means is the network's row's to say).
    virtual QString answerCode(int kind) const
    {
        Q_UNUSED(kind);
        return {};
    }
    // What the dialogs and the run ask of a network beyond the exchange; each default is what a
    // network without the thing does.

    // The cancel button: aborts the pending call where the network's client has an abort (KSNET's
    // Escape, Smartro's "9901"); the others' calls run to their end.
    virtual void abortCall() {}
    // InitProtocol readied the request of `kind` (FIRST DATA: a transaction id was had; without
    // one its message box said why and nothing is sent).
    virtual bool requestReady(int kind) const
    {
        Q_UNUSED(kind);
        return true;
    }
    // The request just filled as one log line, sensitive values masked (empty: not logged).
    virtual QString requestLogLine() const { return {}; }
    // The client's own status texts during a call (Smartro's agent states) go to `line`; nullptr
    // stops them.
    virtual void setStatusLine(std::function<void(const QString &)> line) { Q_UNUSED(line); }
    // The last request was refused by the client itself before anything reached the network.
    virtual bool requestRefused() const { return false; }
    // A call given up at its time limit still runs in the client and may answer late (KSNET).
    virtual bool isCallPending() const { return false; }
    // What the next request's run wants done with such a late answer; false where the network's
    // calls are never left running (nothing is kept).
    virtual bool keepForLateAnswer(VanLateRun run)
    {
        Q_UNUSED(run);
        return false;
    }
    // The outlets of a late answer that no run waits for, handed over at start-up and taken back
    // (empty) at shutdown; a network whose calls are never left running has no use for them.
    virtual void setLateOutlets(const VanLateOutlets &outlets) { Q_UNUSED(outlets); }
    // The card name the order and its receipt show for an approval (FIRST DATA, Smartro: the
    // issuer as their answer names it).
    virtual QString cardNameOnReceipt(const VanAnswer &approval) const { return approval.cardName; }
    // Start-up and shutdown of the data module, for a client loaded once for the whole run
    // (Tavrin, FIRST DATA); a failure is shown and start-up goes on.
    virtual bool startUp() { return true; }
    virtual void shutDown() {}
    // The agent whose messages the dialogs show during a call (KSNET), or nullptr.
    virtual VanAgent *agent() { return nullptr; }
    // The signature pad saved "sign.bmp" for the agent waiting for it (KSNET's Enter).
    virtual void signatureTaken() {}

    // Store the approved (or cancelling) answer; `cancelledKey` is the key of the row being
    // cancelled. The new row's key, or 0 when it could not be stored.
    virtual int CreditDataSave(ApprovalStore &store, const AdapterContext &ctx, int cancelledKey = 0) = 0;
    virtual int CashRDataSave(ApprovalStore &store, const AdapterContext &ctx, int cancelledKey = 0) = 0;
};

// A new adapter, for one exchange, of the network `VANGB` selects (its row in
// adapters/VanNetworks.cpp), or nullptr when it selects none: the dialogs then call nothing and
// store nothing.
std::unique_ptr<VanAdapter> newVanExchange(int VANGB);
bool hasVanNetwork(int VANGB);

// Start-up and shutdown of the data module: the selected network's startUp() / shutDown().
bool VanClientStartUp(int VANGB);
void VanClientShutDown(int VANGB);

// Text of the dialogs when a per-run client cannot be loaded.
inline const char *const kModuleLoadFailed = "모듈로드실패..관리자에게 문의하세요";
