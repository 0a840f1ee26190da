#pragma once

#include "adapters/ClientLibrary.h"
#include "adapters/VanAdapter.h"

#include <QByteArray>
#include <QObject>
#include <atomic>
#include <functional>
#include <memory>

struct TKSCAT_SND_PROTOCOL
{
    QString STX, TradeDiv, WorkDiv, ProtocolDiv, TradeType, TerminalNo, CompanyInfo, ProtocolSEQ, POSEntryMode,
        TradeSEQ, NoENCCardNo, ENC, SWModelNo, CATModelNo, ENCInfo, TrackII, FS, TradeValue, TotalPrice, ServicePrice,
        TaxPrice, SupplyPrice, TaxFreePrice, WorkingKeyIndex, Password, AcceptNo, AcceptDate, UserInfo, FranchiseeID,
        FranchiseeData, Reserved, KSNETReserved, DongleDiv, DeviceDiv, TelecomDiv, CreditCard, Filler,
        DCCExchangeRateData, ESignType, ETX, CR;
};

struct TKSCAT_RCV_PROTOCOL
{
    QString TradeDiv, WorkDiv, ProtocolDiv, TradeType, TerminalNo, CompanyInfo, ProtocolSEQ, Status, ReturnCode,
        CardCompReturnCode, TradeDate, CardType, Message1, Message2, ApprovalNO, CardCompSEQ, FranchiseeNo,
        IssueCompCode, CardKindName, PurchaseCompCode, PurchaseCompName, WorkingKeyIndex, WorkingKey, Balance, Point1,
        Point2, Point3, Notice1, Notice2, Reserved, KSNETReserved, Filler, DCCExchangeRateData;
};

// The KSNET agent's messages; `window` is the number the request named in SWModelNo.
using KsnetAgent = VanAgent;

// KSNET network (VANGB 1) through its client "ksnetcomm.dll" (libksnetcomm.so), loaded by each
// run of the card or cash-receipt dialog and freed when the dialog closes.
//
// The client interface: KSCATApproval (answer, address, port, request, length, 0) -> result;
// KSCATSetNotify (callback) names where the agent's window messages go (callback(window,
// message), window being the number in SWModelNo); KSCATSignTaken tells the agent that the
// signature is in "sign.bmp" (the Enter of the Windows agent); KSCATAbort aborts a pending
// transaction (its Escape).
class KsnetAdapter final : public VanAdapter
{
public:
    static constexpr int kBufferSize = 2048;
    static constexpr int kAgentPort = 33000;
    // The numbers the dialogs go by in SWModelNo: the agent's messages for a card run go to
    // the card dialog, those of a cash-receipt run to the cash-receipt dialog.
    static constexpr int kCardDialogWindow = VanAgent::kCardDialog;
    static constexpr int kCashDialogWindow = VanAgent::kCashReceiptDialog;

    KsnetAdapter();
    ~KsnetAdapter() override;

    TKSCAT_SND_PROTOCOL KSCAT_SND_PROTOCOL;
    TKSCAT_RCV_PROTOCOL KSCAT_RCV_PROTOCOL;

    bool LoadDll();
    void InitExternalFunction();
    void InitProtocol();
    QByteArray SetSNDProtocol() const; // four length digits and the body, ANSI bytes
    bool SendProtocol();
    bool SetRCVProtocol(const QByteArray &answer);
    QString ReturnMessage(int message) const;
    int KSCreditDataSave(ApprovalStore &store, const AdapterContext &ctx, int cancelledKey = 0);
    int KSCashRDataSave(ApprovalStore &store, const AdapterContext &ctx, int cancelledKey = 0);
    bool UnLoadDll();

    // The signature OK button (Enter at the agent) and the cancel buttons (Escape).
    bool SignTaken();
    bool AbortPending();

    KsnetAgent *agent() override { return &m_agent; }
    void signatureTaken() override { SignTaken(); }
    bool isLoaded() const { return m_library.isLoaded(); }
    bool isCallPending() const override;
    // How long one call may take (card insertion, PIN, signature) before it is aborted, and
    // how long the abort may take before the call is left to answer late.
    void setCallTimeLimit(int msecs) { m_callTimeLimit = msecs; }
    void setAbortGrace(int msecs) { m_abortGrace = msecs; }

    // A call given up at its time limit that the agent answers after all: the answer is read and
    // an approval stored through `store` (a store of its own transaction) and logged masked, then
    // handed to `dialog` while a dialog waits for it (set by the dialog, cleared when it closes);
    // without one the store is alerted through `alarm`. An approval is never dropped.
    struct LateAnswerHooks
    {
        std::function<std::unique_ptr<ApprovalStore>()> store;
        std::function<void(int kind, const VanAnswer &answer, int key)> dialog;
        std::function<void(const QString &text)> alarm;
        int cancelledKey = 0; // the row a late cancellation cancels, when the dialog knew it
    };
    LateAnswerHooks late;

    // What the next request's run wants done with a late answer, kept with that call; taken by
    // the next SendProtocol and cleared there.
    using LateRun = VanLateRun;
    void setNextRun(LateRun run) { m_nextRun = std::move(run); }
    bool keepForLateAnswer(VanLateRun run) override
    {
        setNextRun(std::move(run));
        return true;
    }
    void setLateOutlets(const VanLateOutlets &outlets) override
    {
        late.store = outlets.store;
        late.alarm = outlets.alarm;
    }
    void abortCall() override { AbortPending(); }

    // VanAdapter
    VanNetwork network() const override { return VanNetwork::KSNET; }
    bool loadsPerRun() const override { return true; }
    bool LoadClient() override;
    bool UnloadClient() override { return UnLoadDll(); }
    void InitProtocol(int kind, const AdapterContext &ctx) override;
    void FillRequest(const VanRequest &request) override;
    bool SendProtocol(int kind) override;
    VanAnswer answer(int kind) const override;
    // The last call was given up at its time limit and still runs (its answer comes late or
    // never), or it ended without a word that says what the network did.
    bool outcomeUnknown() const override { return m_leftPending || m_end == VanEnd::NoWord; }
    VanEnd lastEnd(int) const override { return m_leftPending ? VanEnd::NoWord : m_end; }
    // How a call ended, by the client's result and the answer's ReturnCode (read trimmed). 1 or
    // more: the agent answered, and "0000" is an approval, another readable code a refusal,
    // anything else no word. Below 1 the agent gave no answer: 0 after the kiosk's abort is the
    // agent's end of the transaction it was told to drop, not sent while the agent had only asked
    // for the card (`pastCard` false: 1325 to 1328 or nothing), no word once it said more (reading
    // the card 1329, the request at the network 1332/1333, the signature 1365...); 0 unasked no
    // word; -1 (the agent not reached) and -2 (the request not handed over) not sent; any other
    // (the link broke, the client stopped waiting) no word.
    static VanEnd endOfCall(int result, bool aborted, const QString &returnCode, bool pastCard = false);
    // The agent's message `message` of the pending call (on the client's thread).
    void noteAgentMessage(int message);
    int CreditDataSave(ApprovalStore &store, const AdapterContext &ctx, int cancelledKey) override
    {
        return KSCreditDataSave(store, ctx, cancelledKey);
    }
    int CashRDataSave(ApprovalStore &store, const AdapterContext &ctx, int cancelledKey) override
    {
        return KSCashRDataSave(store, ctx, cancelledKey);
    }

    struct PendingCall;

private:
    QByteArray buildRequest(bool forLog) const;
    bool waitForPending(int msecs) const;
    void readAnswer(const std::shared_ptr<PendingCall> &call);
    void watchLateAnswer(const std::shared_ptr<PendingCall> &call);
    void lateAnswer(const std::shared_ptr<PendingCall> &call, int kind, const TKSCAT_SND_PROTOCOL &request,
                    const AdapterContext &ctx, const LateRun &run);

    using ApprovalFn = int32_t (*)(char *answer, const char *address, int32_t port, const char *request, int32_t length,
                                   int32_t flags);
    using NotifyFn = void (*)(int32_t window, int32_t message);
    using SetNotifyFn = int32_t (*)(NotifyFn callback);
    using ActFn = int32_t (*)();

    ClientLibrary m_library;
    ApprovalFn KSCATApproval = nullptr;
    SetNotifyFn KSCATSetNotify = nullptr;
    ActFn KSCATSignTaken = nullptr;
    ActFn KSCATAbort = nullptr;
    KsnetAgent m_agent;
    AdapterContext m_ctx;
    std::shared_ptr<PendingCall> m_pending;
    int m_callTimeLimit = 180000;
    int m_abortGrace = 5000;
    int m_kind = kCardApproval;
    bool m_answered = false;
    QString m_failure; // why the last send got no answer
    LateRun m_nextRun;
    bool m_leftPending = false;
    std::atomic<bool> m_pastCard{false}; // the agent said more of the pending call than asking for the card
    VanEnd m_end = VanEnd::NotSent;
    // The dialog closed while a given-up call still ran: the library was kept for that call
    // alone and is freed once it ends (unless a new run took it over meanwhile).
    bool m_freeWhenIdle = false;
    void freeLibrary();
};

KsnetAdapter &ksnetAdapter();
