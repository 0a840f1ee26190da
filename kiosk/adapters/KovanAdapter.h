#pragma once

#include "adapters/ClientLibrary.h"
#include "adapters/VanAdapter.h"
#include "adapters/VanClient.h"

#include <array>

struct TKOVAN_SND_PROTOCOL
{
    QString TCode, TID, Halbu, TAMT, Ori_Date, Ori_AuthNo, Tran_Serial, IDNo, AMT_Flag, Tax_AMT, Sfee_AMT, Free_AMT,
        Filler;
};

struct TKOVAN_RCV_PROTOCOL
{
    QString TranType, ErrCode, CardNo, Halbu, TAMT, TranDate, TranTime, AuthNo, MerNo, TranSerial, IssueCard,
        PurchaseCard, SignPath, Msg1, Msg2, Msg3, Msg4, Filler;
};

// Result codes of the KOVAN client call and error codes of its answer, in search order.
struct TVanResult
{
    int Code;
    const char *MSG;
};
struct TErrCode
{
    const char *Code;
    const char *MSG;
};
extern const std::array<TVanResult, 11> GC_ARR_VAN_RESULT;
extern const std::array<TErrCode, 38> GC_ARR_ERR_CODE;

// The dialogs' message for a call result other than 0: the result's text, else the text of the
// answer's error code; empty (and *found false) when neither table has it.
QString KOVAN_ResultText(int result, const QString &errCode, bool *found = nullptr);

// KOVAN network (VANGB 12) through its client "C:\KOVAN\VPOS_Client.dll" (KOVAN/libVPOS_Client.so),
// loaded by each run of the card or cash-receipt dialog and freed when the dialog closes. One
// adapter per exchange: its request, its answer and its hold on the library are its own; nothing
// of the network outlives them (an approved cash receipt's lingering is its dialog's, whose run
// frees the library before it closes).
class KovanAdapter final : public VanAdapter
{
public:
    // Answer buffer sizes of the call, terminating zero included, in response-record order.
    static constexpr std::array<int, 18> kAnswerSizes = {11, 11, 41, 11,  11,  11,  11,  21,  21,
                                                         21, 51, 51, 101, 151, 151, 151, 151, 151};
    static constexpr int kExchangeError = -9999;

    // The network keeps nothing between exchanges but its library's name: each exchange loads
    // the library for itself.
    using Client = VanClient;
    KovanAdapter(); // with the client its row names
    explicit KovanAdapter(VanClient &client);
    ~KovanAdapter() override;

    TKOVAN_SND_PROTOCOL KOVAN_SND_PROTOCOL;
    TKOVAN_RCV_PROTOCOL KOVAN_RCV_PROTOCOL;

    bool KOVAN_LoadDll();
    bool KOVAN_UnLoadDll();
    bool KOVAN_InitExternalFunction();
    void KOVAN_InitProtocol(int kind, const AdapterContext &ctx);
    int KOVAN_SendProtocol();
    int KOVANCreditDataSave(ApprovalStore &store, const AdapterContext &ctx, int cancelledKey = 0);
    int KOVANCashRDataSave(ApprovalStore &store, const AdapterContext &ctx, int cancelledKey = 0);
    int lastResult() const { return m_result; }
    // What a call's result and the answer's error code say of the request: the client's codes for
    // a link it could not open or send on, a bad parameter, a reader, PIN pad or set-up fault say
    // it never left; the server's refusal ("8234" and the network's own codes) is a refusal;
    // a reply not received, blank or of another kind, a network cancellation the client made on
    // its own, an interrupted run and codes nobody knows leave it unknown.
    static VanEnd endOf(int result, const QString &errCode);

    // VanAdapter
    VanNetwork network() const override { return VanNetwork::KOVAN; }
    bool loadsPerRun() const override { return true; }
    bool LoadClient() override { return KOVAN_LoadDll(); }
    bool UnloadClient() override { return KOVAN_UnLoadDll(); }
    void InitProtocol(int kind, const AdapterContext &ctx) override { KOVAN_InitProtocol(kind, ctx); }
    void FillRequest(const VanRequest &request) override;
    QString requestLogLine() const override;
    bool SendProtocol(int) override { return KOVAN_SendProtocol() == 0 && approved(); }
    VanAnswer answer(int kind) const override;
    bool outcomeUnknown() const override { return lastEnd(0) == VanEnd::NoWord; }
    VanEnd lastEnd(int) const override
    {
        return m_called ? endOf(m_result, KOVAN_RCV_PROTOCOL.ErrCode) : VanEnd::NotSent;
    }
    int CreditDataSave(ApprovalStore &store, const AdapterContext &ctx, int cancelledKey) override
    {
        return KOVANCreditDataSave(store, ctx, cancelledKey);
    }
    int CashRDataSave(ApprovalStore &store, const AdapterContext &ctx, int cancelledKey) override
    {
        return KOVANCashRDataSave(store, ctx, cancelledKey);
    }

private:
    bool approved() const { return m_called && lastEnd(0) == VanEnd::Approved; }

    using AuthFn = int32_t (*)(const char *, const char *, const char *, const char *, const char *, const char *,
                               const char *, const char *, const char *, const char *, const char *, const char *,
                               const char *, char *, char *, char *, char *, char *, char *, char *, char *, char *,
                               char *, char *, char *, char *, char *, char *, char *, char *, char *);
    ClientLibrary m_library;
    AuthFn KoVan_Auth = nullptr;
    int m_result = kExchangeError;
    bool m_called = false; // the last exchange reached the client's call
    QString m_purpose;
};

// KOVAN's request as one log line, the identity number masked (its padding blanks kept).
QString kovanRequestLogLine(const TKOVAN_SND_PROTOCOL &request);
