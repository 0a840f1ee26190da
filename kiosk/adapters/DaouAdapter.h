#pragma once

#include "adapters/ClientLibrary.h"
#include "adapters/VanAdapter.h"
#include "adapters/VanClient.h"

#include <QByteArray>

struct TDAUVAN_SND_CARD_PROTOCOL
{
    QString PayGB, CardGB, TID, Res, VatGB, MonthDiv, TAMT, Sfee_AMT, Tax_AMT, Free_AMT, Ori_Date, Ori_AuthNo,
        Add_info1;
};

struct TDAUVAN_SND_CASH_PROTOCOL
{
    QString PayGB, CardGB, TID, Res, VatGB, MonthDiv, TAMT, Sfee_AMT, Tax_AMT, Free_AMT, Ori_Date, Ori_AuthNo, Cancel,
        KeyIN, UserInfo, Add_info1;
    QString g_Gubun; // not sent: the receipt purpose, read by the saver
};

struct TDAUVAN_RCV_CARD_PROTOCOL
{
    QString ErrCode, TCode, PayGB, TID, Serial, ResCode, ErrInfo, TranDateTime, TranSerial, ApprNo, PurchaseCard_cd,
        PurchaseCard, issueCard_cd, IssueCard, MerNo, CardGB, CardNo, ApprAmt, Msg, MaeipGB, Msg1;
};

struct TDAUVAN_RCV_CASH_PROTOCOL
{
    QString ErrCode, TCode, PayGB, TID, Serial, ResCode, ErrInfo, TranDateTime, TranSerial, ApprNo, CardNo, ApprAmt,
        PointInfo, Msg, MaeipGB, Msg1;
};

// DAOU network (VANGB 9) through its client "DaouVP.dll" (libDaouVP.so), whose SockSend hands a
// request to the agent at 127.0.0.1:8080. Loaded by each run of the card or cash-receipt dialog
// and freed when either dialog closes. A card transaction reads the card ("K100") first.
// One adapter per exchange: its request, its answer and its hold on the library are its own (the
// library stays loaded while any exchange holds it); nothing of the network outlives them.
class DaouAdapter final : public VanAdapter
{
public:
    static constexpr int kBufferSize = 2048;
    static constexpr int kAgentPort = 8080;
    static constexpr int kClientWaitSeconds = 30;
    static constexpr int kMaxAnswer = 8192; // an answer is cut here, whatever the library returns

    // The network keeps nothing between exchanges but its library's name: each exchange loads
    // the library for itself.
    using Client = VanClient;
    DaouAdapter(); // with the client its row names
    explicit DaouAdapter(VanClient &client);
    ~DaouAdapter() override;

    TDAUVAN_SND_CARD_PROTOCOL DAUVAN_SND_CARD_PROTOCOL;
    TDAUVAN_SND_CASH_PROTOCOL DAUVAN_SND_CASH_PROTOCOL;
    TDAUVAN_RCV_CARD_PROTOCOL DAUVAN_RCV_CARD_PROTOCOL;
    TDAUVAN_RCV_CASH_PROTOCOL DAUVAN_RCV_CASH_PROTOCOL;

    bool DAUVAN_LoadDll();
    bool DAUVAN_UnLoadDll();
    void DAUVAN_InitExternalFunction();
    void DAUVAN_InitProtocol(int kind, const AdapterContext &ctx);
    QByteArray DAUVAN_SetProtocol(int kind) const; // ANSI bytes
    QString DAUVAN_INputProtocol();
    bool DAUVAN_SendProtocol(int kind);
    static QString DAUVAN_GetResMsg(const QString &code);
    static QString cardReadText(const QString &answer);
    void DAUVAN_SetRcvProtocol(int kind, const QByteArray &answer);
    int DAUVANCreditDataSave(ApprovalStore &store, const AdapterContext &ctx, int cancelledKey = 0);
    int DAUVANCashRDataSave(ApprovalStore &store, const AdapterContext &ctx, int cancelledKey = 0);
    bool isLoaded() const { return m_library.isLoaded(); }

    // VanAdapter
    VanNetwork network() const override { return VanNetwork::DAOU; }
    bool loadsPerRun() const override { return true; }
    bool LoadClient() override { return DAUVAN_LoadDll(); }
    bool UnloadClient() override { return DAUVAN_UnLoadDll(); }
    void InitProtocol(int kind, const AdapterContext &ctx) override { DAUVAN_InitProtocol(kind, ctx); }
    void FillRequest(const VanRequest &request) override;
    bool SendProtocol(int kind) override { return DAUVAN_SendProtocol(kind); }
    VanAnswer answer(int kind) const override;
    bool outcomeUnknown() const override { return m_end == VanEnd::NoWord; }
    VanEnd lastEnd(int) const override { return m_end; }
    // What the agent's or library's code (bytes 1 to 4 of the answer, other than "1000" and
    // "2000") says of the request: a request it could not take, a link or port it could not open,
    // the reader, PIN or sign pad, a terminal not opened say it never left; a reply not received
    // or not readable, a time-out, a stop, an error it does not explain leave it unknown.
    static VanEnd endOfAgentCode(const QString &code);
    int CreditDataSave(ApprovalStore &store, const AdapterContext &ctx, int cancelledKey) override
    {
        return DAUVANCreditDataSave(store, ctx, cancelledKey);
    }
    int CashRDataSave(ApprovalStore &store, const AdapterContext &ctx, int cancelledKey) override
    {
        return DAUVANCashRDataSave(store, ctx, cancelledKey);
    }

private:
    QByteArray sockSend(const QByteArray &request) const;
    void setFailure(int kind, const QString &code, const QString &msg);

    using SockSendFn = const char *(*)(const char *address, int32_t port, const char *request, int32_t wait);
    ClientLibrary m_library;
    SockSendFn DAUVAN_FN = nullptr;
    AdapterContext m_ctx;
    bool m_sendOk = false; // the last exchange ended in an approved answer
    VanEnd m_end = VanEnd::NotSent;
};
