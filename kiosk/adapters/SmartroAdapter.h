#pragma once

#include "adapters/ClientLibrary.h"
#include "adapters/SmartroVCatApi.h"
#include "adapters/VanAdapter.h"
#include "adapters/VanClient.h"

#include <QList>
#include <QObject>
#include <atomic>
#include <functional>

class QEventLoop;

struct TSMT_SND_PROTOCOL
{
    QString ReqServiceType, ReqTradeCode, ReqTradePrice, ReqTradeTax, ReqTradeTip, ReqHalbu, ReqTradeNumb, ReqTradeDate,
        ReqPassword, ReqPrtItem, ReqSign, ReqCancelType, ReqField1, ReqField2, ReqSignData, ReqSignHash;
};

struct TSMT_RCV_PROTOCOL
{
    QString RcvServiceType, RcvTradeCode, RcvCard, RcvTradePrice, RcvTradeTax, RcvTradeTip, RcvHalbu, RcvTradeNumb,
        RcvTradeDate, RcvTradeTime, RcvPKNumb, RcvMatchNumb, RcvReaderNumb, RcvPurchase, RcvIssuer, RcvDDC, RcvCode,
        RcvMsg, RcvPrtTitle, RcvPrtMsg, RcvMasterIndex, RcvWorkingKey, RcvSignInfo, RcvSignData, RcvField1, RcvField2;
};

// Servers.ini, section "KIOSK": "SmartroWaitMs" how long a sent request waits for the agent's
// answer before it is aborted (default 40000, above the agent's own 30 s); "SmartroPauseMs" the
// pauses the dialogs make around the agent (default 1000; the cash receipt's is half of it).
// "SmartroAbortWaitMs" how long an aborted request (cancel or time-out) still waits for the
// agent's last word (default 5000): an approval that answers the abort is the customer's
// payment all the same.
struct SmartroTiming
{
    int waitLimitMs = 40000;
    int pauseMs = 1000;
    int abortWaitMs = 5000;
};
SmartroTiming smartroTimingSetting();

// Smartro network (VANGB 11) through its agent control, here our C interface
// (adapters/SmartroVCatApi.h) in libSmtSndRcvVCAT.so of the program folder. The control answers
// by events; they are queued to the user-interface thread and handled there, so the control is
// never released inside its own callback.
class QTimer;
class WaitClock;
class SmartroAdapter;

// What the Smartro network keeps beyond one exchange: the clock the requests' limits run on, and
// which exchanges hold a control, so that the dialogs' cancel reaches a control through any
// adapter. Each exchange makes, uses and frees its own control (its requests and its events).
class SmartroClient final : public VanClient
{
public:
    SmartroClient();
    // The clock a sent request's time limit runs on; nullptr (the default) is the real one. Not owned.
    void setClock(WaitClock *clock) { m_clock = clock; }
    WaitClock *clock() const { return m_clock; }
    // Every control an exchange still holds after its request is aborted ("9901") and freed; a
    // request still waiting for its answer is left to its own run.
    void abortHeld();

private:
    friend class SmartroAdapter;
    WaitClock *m_clock = nullptr;
    QList<SmartroAdapter *> m_holders; // the exchanges holding a control, oldest first
};

// The client the Smartro row of the network table names.
SmartroClient &smartroClient();

class SmartroAdapter final : public VanAdapter
{
public:
    static constexpr int kAgentPort = 13855;
    static constexpr int kAgentWait = 30;

    using Client = SmartroClient;
    SmartroAdapter(); // with the client its row names
    explicit SmartroAdapter(SmartroClient &client);
    ~SmartroAdapter() override;

    TSMT_SND_PROTOCOL SMT_SND_PROTOCOL;
    TSMT_RCV_PROTOCOL SMT_RCV_PROTOCOL;
    int ReqVal = 0;
    QString CancelChk;

    bool SmtSndProtocol(int ReqType);
    bool SmtSnd_TermComplete();
    static QString SmtSnd_RcvState(const QString &state);
    void SmtSnd_TermExit();
    int SmtDataSave_Credit(ApprovalStore &store, const AdapterContext &ctx, int cancelledKey = 0);
    int SmtDataSave_Cash(ApprovalStore &store, const AdapterContext &ctx, int cancelledKey = 0);
    static QString SmtRcvErrText(const QString &code, bool *found = nullptr);
    // What an answer's code (RcvCode) says: "00" approved, a code of the agent's table as the
    // table has it, another readable code refused, nothing readable no word.
    static VanEnd SmtEndOfCode(const QString &code);

    // The dialogs' cancel button: aborts a pending request ("9901"). A waiting SendProtocol
    // then takes the agent's last word (its abort answer, or an approval made all the same,
    // which stands) within the abort wait; otherwise the control is released at once.
    // Nothing happens when no request may be aborted.
    void SmtCancel();
    bool hasControl() const { return m_control != nullptr; }
    // The last SendProtocol's request was refused by the control (nothing reached the agent).
    bool requestRefused() const override { return m_refused; }
    // The status line: agent states and error hints, as they come.
    std::function<void(const QString &)> onStatus;
    void setStatusLine(std::function<void(const QString &)> line) override { onStatus = std::move(line); }
    // This exchange's own control when it holds one; else what the network's exchanges hold (the
    // dialogs' cancel outside a run comes through an adapter of its own).
    void abortCall() override;
    // The card's purchasing company as the agent names it.
    QString cardNameOnReceipt(const VanAnswer &) const override { return SMT_RCV_PROTOCOL.RcvPurchase.mid(4, 13); }
    QString statusText() const { return m_status; }

    // VanAdapter
    VanNetwork network() const override { return VanNetwork::Smartro; }
    bool loadsPerRun() const override { return true; }
    // Creates the dialog's control for this run.
    bool LoadClient() override;
    bool UnloadClient() override;
    void InitProtocol(int kind, const AdapterContext &ctx) override;
    void FillRequest(const VanRequest &request) override;
    // Sends and waits (its time limit, the dialog's cancel) for the completion event.
    bool SendProtocol(int kind) override;
    VanAnswer answer(int kind) const override;
    // Sent, then ended by the time limit or the cancel button without any word of the agent, or
    // with the agent's answer to the abort ("9902") after its last state said more than asking
    // for the card, or answered with a code that leaves open what the network did.
    bool outcomeUnknown() const override
    {
        return !m_approved
               && ((m_sent && !m_heard) || m_codeEnd == VanEnd::NoWord
                   || (m_abortAnswered && !SmtStateBeforeRequest(m_lastState)));
    }
    // An agent state (OnRcvState) that only asks for the card or a number, or says the request
    // could not be taken: nothing has gone to the network yet. No state at all is the same.
    static bool SmtStateBeforeRequest(const QString &state);
    VanEnd lastEnd(int) const override
    {
        return m_approved                     ? VanEnd::Approved
               : outcomeUnknown()             ? VanEnd::NoWord
               : m_codeEnd == VanEnd::Refused ? VanEnd::Refused
                                              : VanEnd::NotSent;
    }
    int CreditDataSave(ApprovalStore &store, const AdapterContext &ctx, int cancelledKey) override
    {
        return SmtDataSave_Credit(store, ctx, cancelledKey);
    }
    int CashRDataSave(ApprovalStore &store, const AdapterContext &ctx, int cancelledKey) override
    {
        return SmtDataSave_Cash(store, ctx, cancelledKey);
    }

private:
    friend class SmartroClient;
    enum class Outcome { Waiting, Approved, Declined, Cancelled, TimedOut };
    static void eventThunk(void *context, int32_t event, const char16_t *state);
    void handleEvent(int generation, int event, const QString &state);
    void releaseControl();
    bool setField(int number, const QString &value);
    QString resField(int number) const;
    void pause(int msecs);
    void showStatus(const QString &text);
    void finish(Outcome outcome);
    void startAbort(Outcome reason);

    SmartroClient &m_client;
    ClientLibrary m_library;
    SmtVCat_Create_t m_create = nullptr;
    SmtVCat_Free_t m_free = nullptr;
    SmtVCat_InitData_t m_initData = nullptr;
    SmtVCat_SetTRData_t m_setTRData = nullptr;
    SmtVCat_SendToVCat_t m_send = nullptr;
    SmtVCat_GetResDataCount_t m_getRes = nullptr;
    SmtVCat *m_control = nullptr;
    std::atomic<int> m_generation{0};
    QObject m_receiver;
    QEventLoop *m_loop = nullptr;
    Outcome m_outcome = Outcome::Waiting;
    bool m_aborting = false; // the waiting request was aborted
    Outcome m_abortReason = Outcome::Cancelled;
    QTimer *m_abortLimit = nullptr;
    SmartroTiming m_timing;
    AdapterContext m_ctx;
    int m_kind = kCardApproval;
    bool m_approved = false;
    bool m_refused = false;
    bool m_sent = false;                // the last request reached the agent
    bool m_heard = false;               // the agent said something of it (its answer, or of the abort)
    VanEnd m_codeEnd = VanEnd::NotSent; // a declined answer's code, by the agent's table
    bool m_abortAnswered = false;       // the request ended by the agent's word on its abort
    QString m_lastState;                // the agent's last state of the request
    QString m_message;
    QString m_status;
    QString m_purpose;
};
