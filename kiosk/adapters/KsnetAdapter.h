#pragma once

#include "adapters/ClientLibrary.h"
#include "adapters/VanAdapter.h"
#include "adapters/VanClient.h"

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

class KsnetAdapter;

// What KSNET keeps between exchanges, one for the program: the client library (loaded by the runs
// that use it, and kept while a call given up at its time limit still runs in it), the agent the
// dialogs listen to, the one call pending at the agent and what its late answer is to do, and the
// time limits of a call. Every KsnetAdapter acts on it.
//
// The client interface: KSCATApproval (answer, address, port, request, length, 0) -> result;
// KSCATSetNotify (callback) names where the agent's window messages go (callback(window,
// message), window being the number in SWModelNo); KSCATSignTaken tells the agent that the
// signature is in "sign.bmp" (the Enter of the Windows agent); KSCATAbort aborts a pending
// transaction (its Escape).
class KsnetClient final : public VanClient
{
public:
    KsnetClient();
    ~KsnetClient();

    // The signature OK button (Enter at the agent) and the cancel buttons (Escape).
    bool SignTaken();
    bool AbortPending();

    // Made at its first use, on the user-interface thread (a dialog that listens, a run that takes
    // the library), never before the application.
    KsnetAgent *agent();
    bool isLoaded() const { return m_library.isLoaded(); }
    bool isCallPending() const;
    // How long one call may take (card insertion, PIN, signature) before it is aborted, and
    // how long the abort may take before the call is left to answer late.
    void setCallTimeLimit(int msecs) { m_callTimeLimit = msecs; }
    void setAbortGrace(int msecs) { m_abortGrace = msecs; }

    // A call given up at its time limit that the agent answers after all, when no run kept what
    // its late answer is to do: the answer is read and an approval stored through `store` (a
    // store of its own transaction) and logged masked, and the store is alerted through `alarm`.
    // An approval is never dropped.
    struct LateAnswerHooks
    {
        std::function<std::unique_ptr<ApprovalStore>()> store;
        std::function<void(const QString &text)> alarm;
    };
    LateAnswerHooks late;
    void setLateOutlets(const VanLateOutlets &outlets)
    {
        late.store = outlets.store;
        late.alarm = outlets.alarm;
    }

    // The agent's message `message` of the pending call (on the client's thread).
    void noteAgentMessage(int message);

    struct PendingCall;

private:
    friend class KsnetAdapter;
    using ApprovalFn = int32_t (*)(char *answer, const char *address, int32_t port, const char *request, int32_t length,
                                   int32_t flags);
    using NotifyFn = void (*)(int32_t window, int32_t message);
    using SetNotifyFn = int32_t (*)(NotifyFn callback);
    using ActFn = int32_t (*)();

    // An exchange takes the library (loading it when no other holds it) and lets go of it; the
    // last to let go frees it, or, while a given-up call still runs in it, leaves it to be freed
    // when that call ends.
    bool take(bool alreadyHeld);
    void letGo();
    void InitExternalFunction();
    bool waitForPending(int msecs) const;
    void watchLateAnswer(const std::shared_ptr<PendingCall> &call);
    void lateAnswer(const std::shared_ptr<PendingCall> &call);
    void freeLibrary();

    ClientLibrary m_library;
    ApprovalFn KSCATApproval = nullptr;
    SetNotifyFn KSCATSetNotify = nullptr;
    ActFn KSCATSignTaken = nullptr;
    ActFn KSCATAbort = nullptr;
    std::unique_ptr<KsnetAgent> m_agent;
    int m_holders = 0; // exchanges that took the library and have not let go of it
    std::shared_ptr<PendingCall> m_pending;
    int m_callTimeLimit = 180000;
    int m_abortGrace = 5000;
    // the agent said more of the pending call than asking for the card (one call at a time)
    std::atomic<bool> m_pastCard{false};
    // The last exchange let go while a given-up call still ran: the library was kept for that
    // call alone and is freed once it ends (unless an exchange took it meanwhile).
    bool m_freeWhenIdle = false;
};

// The client the KSNET row of the network table names.
KsnetClient &ksnetClient();

// KSNET network (VANGB 1) through its client "ksnetcomm.dll" (libksnetcomm.so), loaded by each
// run of the card or cash-receipt dialog and freed when the dialog closes. One adapter is one
// exchange: its request and answer; what lasts beyond it is the program's KsnetClient.
class KsnetAdapter final : public VanAdapter
{
public:
    static constexpr int kBufferSize = 2048;
    static constexpr int kAgentPort = 33000;
    // The numbers the dialogs go by in SWModelNo: the agent's messages for a card run go to
    // the card dialog, those of a cash-receipt run to the cash-receipt dialog.
    static constexpr int kCardDialogWindow = VanAgent::kCardDialog;
    static constexpr int kCashDialogWindow = VanAgent::kCashReceiptDialog;

    using Client = KsnetClient;
    KsnetAdapter(); // with the client its row names
    explicit KsnetAdapter(KsnetClient &client);
    ~KsnetAdapter() override;
    KsnetAdapter(const KsnetAdapter &) = delete;
    KsnetAdapter &operator=(const KsnetAdapter &) = delete;

    TKSCAT_SND_PROTOCOL KSCAT_SND_PROTOCOL;
    TKSCAT_RCV_PROTOCOL KSCAT_RCV_PROTOCOL;

    bool LoadDll();
    void InitProtocol();
    QByteArray SetSNDProtocol() const; // four length digits and the body, ANSI bytes
    bool SendProtocol();
    bool SetRCVProtocol(const QByteArray &answer);
    static QString ReturnMessage(int message);
    int KSCreditDataSave(ApprovalStore &store, const AdapterContext &ctx, int cancelledKey = 0);
    int KSCashRDataSave(ApprovalStore &store, const AdapterContext &ctx, int cancelledKey = 0);
    // The dialog's close: the pending call is aborted, the signature files go, and this
    // exchange lets go of the library. False when it was not loaded or is kept for a call.
    bool UnLoadDll();

    KsnetAgent *agent() override { return m_client.agent(); }
    void signatureTaken() override { m_client.SignTaken(); }
    bool isCallPending() const override { return m_client.isCallPending(); }

    // What this exchange's next request wants done with a late answer, kept with that call;
    // taken by the next SendProtocol and cleared there.
    using LateRun = VanLateRun;
    bool keepForLateAnswer(VanLateRun run) override
    {
        m_nextRun = std::move(run);
        return true;
    }
    void setLateOutlets(const VanLateOutlets &outlets) override { m_client.setLateOutlets(outlets); }
    void abortCall() override { m_client.AbortPending(); }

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
    int CreditDataSave(ApprovalStore &store, const AdapterContext &ctx, int cancelledKey) override
    {
        return KSCreditDataSave(store, ctx, cancelledKey);
    }
    int CashRDataSave(ApprovalStore &store, const AdapterContext &ctx, int cancelledKey) override
    {
        return KSCashRDataSave(store, ctx, cancelledKey);
    }

private:
    friend class KsnetClient;
    QByteArray buildRequest(bool forLog) const;
    void readAnswer(const KsnetClient::PendingCall &call);

    KsnetClient &m_client;
    AdapterContext m_ctx;
    int m_kind = kCardApproval;
    bool m_answered = false;
    QString m_failure; // why the last send got no answer
    LateRun m_nextRun;
    bool m_leftPending = false;
    VanEnd m_end = VanEnd::NotSent;
    bool m_holdsLibrary = false; // this exchange took the client's library and has not let go
};
