#pragma once

#include "adapters/ClientLibrary.h"
#include "adapters/VanAdapter.h"
#include "adapters/VanClient.h"

#include <QByteArray>
#include <mutex>

struct TJTVAN_COMMON_PROTOCOL
{
    QString TCode, TID, Tran_Serial, Tran_DateTime;
    QString TAMT; // not sent: the total amount as decimal text, read by the savers
};

struct TJTVAN_SND_CARD_PROTOCOL
{
    QString wcc, TRACKII, Halbu, TAMT, Tax_AMT, Sfee_AMT, KRW, Ori_Date, Ori_AuthNo, Ori_SerialNo, FallBack_info,
        Pay_info, Service_code, Free_AMT, Pass, Oil_info, Down_Reg, POS_Serial, Add_info1, Add_info2, Reserved,
        Sign_Flag, CR;
};

struct TJTVAN_SND_CASH_PROTOCOL
{
    QString wcc, TRACKII, TAMT, Tax_AMT, Sfee_AMT, g_gubun, Ori_Date, Ori_AuthNo, Cancel_code, Free_AMT, Down_Reg,
        Add_info1, Add_info2, Add_info3, CR;
};

struct TJTVAN_RCV_CARD_PROTOCOL
{
    QString TCode, TID, Tran_Serial, SW_Version, HW_Serial, KTC_Info, TranDateTime, filler, Packet_Type, ErrCode, Msg,
        MerNo, PurchaseCard_cd, PurchaseCard, issueCard_cd, IssueCard, CardGB, MaeipGB, EMV_Opt, Paperless, SaleAmt,
        BPoint, Point, NPoint, GiftPoint, CardPoint, PointInfo, Addinfo1, Addinfo2, Addinfo3, CardNo, Msg1, Msg2, Msg3,
        Msg4, Msg5, Msg6, EMV, CR, AuthNo, AuthDate;
};

struct TJTVAN_RCV_CASH_PROTOCOL
{
    QString TCode, TID, Tran_Serial, SW_Version, HW_Serial, KTC_Info, TranDateTime, filler, Packet_Type, ErrCode, Msg,
        title, BPoint, Point, NPoint, PointInfo, Addinfo1, Addinfo2, Addinfo3, CardNo, Msg1, Msg2, Msg3, Msg4, Msg5,
        Msg6, CR, AuthNo, AuthDate;
};

// Setting that holds the software certification id JTNet gave this POS product (POS_Serial):
// Servers.ini, section "KIOSK", key "JTNetPosSerial".
QString jtnetPosSerialSetting();

// What JTNet keeps between exchanges: whose turn it is at the client, which takes one call at a
// time whichever exchange makes it. Each exchange loads the library for itself.
class JtnetClient final : public VanClient
{
public:
    JtnetClient();

private:
    friend class JtnetAdapter;
    std::timed_mutex m_turn;
};

// JTNet network (VANGB 4) through its client "JTPosSeqDmDll.dll" (libJTPosSeqDmDll.so), loaded
// by each run of the card or cash-receipt dialog and freed when the dialog closes.
class JtnetAdapter final : public VanAdapter
{
public:
    static constexpr int kBufferSize = 2048;
    static constexpr int kClientWaitSeconds = 30;

    using Client = JtnetClient;
    JtnetAdapter(); // with the client its row names
    explicit JtnetAdapter(JtnetClient &client);
    ~JtnetAdapter() override;

    TJTVAN_COMMON_PROTOCOL JTVAN_COMMON_PROTOCOL;
    TJTVAN_SND_CARD_PROTOCOL JTVAN_SND_CARD_PROTOCOL;
    TJTVAN_SND_CASH_PROTOCOL JTVAN_SND_CASH_PROTOCOL;
    TJTVAN_RCV_CARD_PROTOCOL JTVAN_RCV_CARD_PROTOCOL;
    TJTVAN_RCV_CASH_PROTOCOL JTVAN_RCV_CASH_PROTOCOL;

    bool JTVAN_LoadDll();
    bool JTVAN_UnLoadDll();
    void JTVAN_InitExternalFunction();
    void JTVAN_InitProtocol(int kind, const AdapterContext &ctx);
    QByteArray JTVAN_SetProtocol(int kind) const; // ANSI bytes
    bool JTVAN_SendProtocol(int kind);
    void JTVAN_SetRcvProtocol(int kind, const QByteArray &answer);
    int JTVANCreditDataSave(ApprovalStore &store, const AdapterContext &ctx, int cancelledKey = 0);
    int JTVANCashRDataSave(ApprovalStore &store, const AdapterContext &ctx, int cancelledKey = 0);
    bool isLoaded() const { return m_library.isLoaded(); }

    // VanAdapter
    VanNetwork network() const override { return VanNetwork::JTNet; }
    bool loadsPerRun() const override { return true; }
    bool LoadClient() override { return JTVAN_LoadDll(); }
    bool UnloadClient() override { return JTVAN_UnLoadDll(); }
    void InitProtocol(int kind, const AdapterContext &ctx) override { JTVAN_InitProtocol(kind, ctx); }
    void FillRequest(const VanRequest &request) override;
    bool SendProtocol(int kind) override { return JTVAN_SendProtocol(kind); }
    VanAnswer answer(int kind) const override;
    // The client's results other than 1 and their codes are its own and do not say whether the
    // request left: once handed to it, only an answer with a readable code says more.
    bool outcomeUnknown() const override { return m_end == VanEnd::NoWord; }
    VanEnd lastEnd(int) const override { return m_end; }
    // A card approval is named by its serial and its date and time; a card cancellation naming
    // them (Ori_SerialNo, Ori_Date, no approval number) cancels it when it was never answered.
    QHash<QString, QString> requestReference() const override;
    bool FillUnansweredCancel(const VanRequest &original, const QHash<QString, QString> &reference) override;
    QString answerCode(int kind) const override;
    // The client takes one call at a time, whichever adapter makes it: a call waits at most this
    // long for the one before it (itself bounded by the client's own wait), else it is not sent.
    static constexpr int kTurnWaitSeconds = 2 * kClientWaitSeconds;
    int CreditDataSave(ApprovalStore &store, const AdapterContext &ctx, int cancelledKey) override
    {
        return JTVANCreditDataSave(store, ctx, cancelledKey);
    }
    int CashRDataSave(ApprovalStore &store, const AdapterContext &ctx, int cancelledKey) override
    {
        return JTVANCashRDataSave(store, ctx, cancelledKey);
    }

    // AuthNo and AuthDate of an approved answer's message (both empty when it lacks them).
    static void takeApproval(const QString &msg, QString *authNo, QString *authDate);

private:
    QByteArray buildRequest(int kind, bool forLog) const;

    using AuthFn = int32_t (*)(const char *request, int32_t length, char *answer, int32_t wait);
    JtnetClient &m_client;
    ClientLibrary m_library;
    AuthFn JTVan_FN_JTDMAUTHREQ = nullptr;
    QString m_posSerial;
    bool m_sendOk = false; // the last exchange was answered (client result 1)
    int m_result = 0;
    VanEnd m_end = VanEnd::NotSent;
};
