#pragma once

#include "adapters/ClientLibrary.h"
#include "adapters/VanAdapter.h"
#include "adapters/VanClient.h"

struct TFIRST_SND_CARD_PROTOCOL
{
    QString TransID, TradeDiv, Cancel, ResterNo, ProdSeq, GMZinfo, TAMT, Sfee_AMT, Tax_AMT, Org_AMT, Free_AMT, Halbu,
        Ori_Date, Ori_AuthNo, UserService, UserServiceData, CashIC, Sign_Flag, bokhapGB, PointGB;
};

struct TFIRST_SND_CASH_PROTOCOL
{
    QString TransID, TradeDiv, CancelGB, ResterNo, ProdSeq, GMZinfo, TAMT, Sfee_AMT, Tax_AMT, Org_AMT, Free_AMT,
        Ori_Date, Ori_AuthNo, Halbu, TRACKII, UserService, UserServiceData;
};

struct TFIRST_RCV_CARD_PROTOCOL
{
    QString PrintYN, ResCd, ApprNO, ApprDT, SaleDate, ShopNo, DDCflag, DDCno, Message1, Message2, CardName, PauchCD,
        PauchNm, issueCD, issueNm, Janak, Notice, OCBResCd, OCBggName, bPoint, nPoint, gPoint, Alrim1, Alrim2, Alrim3,
        Alrim4, MaskedCard, installment, noCVMamt, SaleSEQ, info, TradeDiv;
};

struct TFIRST_RCV_CASH_PROTOCOL
{
    QString PrintYN, ResCd, ApprNO, ApprDT, SaleDate, ShopNo, Message1, Message2, OCBResCd, OCBggName, bPoint, nPoint,
        gPoint, Alrim1, Alrim2, Alrim3, Alrim4, MaskedCard, TradeDiv, SaleSEQ, info;
};

// FIRST DATA network (VANGB 2) through its POS agent library "WIN4POS\Win4POSDll.dll" under the
// program folder (WIN4POS/libWin4POSDll.so), loaded once at start-up and freed at shutdown: the
// network's client, one for the whole run, through which every exchange calls.
class FirstDataClient final : public VanClient
{
public:
    FirstDataClient();

    bool FIRST_LoadDll();
    bool FIRST_unLoadDll();
    bool FIRSTLoadFunction();
    bool FIRSTinitLibrary();
    // Start-up (VANGB 2): load, bind, create the library object; warnings shown, never fatal.
    bool FIRSTStartUp();
    bool isBound() const { return m_bound; }
    // The library's object, created when there is none; false (the warning shown) when it cannot be had.
    bool ensureObject(const QByteArray &address, const QByteArray &port);

private:
    friend class FirstDataAdapter;
    using VoidFn = int32_t (*)();
    using CreateFn = int32_t (*)(const char *address, const char *port);
    using InitFn = int32_t (*)(const char *tranId, const char *reqKind, const char *jobKind);
    using InputFn = int32_t (*)(const char *key, const char *value);
    using OutputFn = int32_t (*)(const char *key, char *buffer, int32_t size);
    using MkTranIdFn = int32_t (*)(char *buffer, int32_t size);

    ClientLibrary m_library;
    bool m_bound = false;
    CreateFn pfFDK_WIN4POS_Create = nullptr;
    VoidFn pfFDK_WIN4POS_Status = nullptr;
    VoidFn pfFDK_WIN4POS_Destroy = nullptr;
    VoidFn pfFDK_WIN4POS_Execute = nullptr;
    VoidFn pfFDK_WIN4POS_Term = nullptr;
    InputFn pfFDK_WIN4POS_Input = nullptr;
    OutputFn pfFDK_WIN4POS_Output = nullptr;
    InitFn pfFDK_WIN4POS_Init = nullptr;
    MkTranIdFn pfFDK_WIN4POS_MkTranID = nullptr;
};

// The client the FIRST DATA row of the network table names.
FirstDataClient &firstDataClient();

// One exchange of FIRST DATA: its transaction id, request and answer. A transaction is a sequence
// of calls: id, Init, Inputs by key, Execute, Outputs by key, Term.
class FirstDataAdapter final : public VanAdapter
{
public:
    using Client = FirstDataClient;
    FirstDataAdapter(); // with the client its row names
    explicit FirstDataAdapter(FirstDataClient &client);
    ~FirstDataAdapter() override;

    TFIRST_SND_CARD_PROTOCOL FIRST_SND_CARD_PROTOCOL;
    TFIRST_SND_CASH_PROTOCOL FIRST_SND_CASH_PROTOCOL;
    TFIRST_RCV_CARD_PROTOCOL FIRST_RCV_CARD_PROTOCOL;
    TFIRST_RCV_CASH_PROTOCOL FIRST_RCV_CASH_PROTOCOL;

    QByteArray FIRSTGetTranID(const QByteArray &address, const QByteArray &port);
    bool FIRSTinit(const QByteArray &tranId, const QByteArray &reqKind, const QByteArray &jobKind);
    bool FIRSTSetData(const QString &key, const QString &value);
    QString FIRSTGetData(const QString &key);
    void FIRST_InitProtocol(int kind);
    bool FIRST_SetProtocol(int kind);
    bool FIRST_SendProtocol(int kind);
    bool FIRST_SetRcvProtocol(int kind);
    void FIRST_Term();
    static QString FIRST_GET_ERROR_Reutn(int code);
    int FIRSTCreditDataSave(int kind, ApprovalStore &store, const AdapterContext &ctx, int cancelledKey = 0);
    int FIRSTCashRDataSave(int kind, ApprovalStore &store, const AdapterContext &ctx, int cancelledKey = 0);

    // One attempt of the dialogs after the id and the request are set: Init and Inputs, and only
    // when they all went through, Execute and the Outputs; Term always. True when executed.
    bool FIRSTRunTransaction(int kind);

    // VanAdapter
    VanNetwork network() const override { return VanNetwork::FirstData; }
    bool loadsPerRun() const override { return false; }
    bool LoadClient() override { return m_client.FIRSTStartUp(); }
    bool UnloadClient() override { return m_client.FIRST_unLoadDll(); }
    bool startUp() override { return m_client.FIRSTStartUp(); }
    void shutDown() override { m_client.FIRST_unLoadDll(); }
    // InitProtocol took a transaction id for the request of `kind`.
    bool requestReady(int kind) const override
    {
        return !(isCardKind(kind) ? FIRST_SND_CARD_PROTOCOL.TransID : FIRST_SND_CASH_PROTOCOL.TransID).isEmpty();
    }
    // The issuer, as the receipt names it.
    QString cardNameOnReceipt(const VanAnswer &) const override { return FIRST_RCV_CARD_PROTOCOL.PauchNm; }
    // Takes a new transaction id (the run stops when there is none) and resets the request.
    void InitProtocol(int kind, const AdapterContext &ctx) override;
    void FillRequest(const VanRequest &request) override;
    bool SendProtocol(int kind) override;
    VanAnswer answer(int kind) const override;
    bool outcomeUnknown() const override { return m_end == VanEnd::NoWord; }
    VanEnd lastEnd(int) const override { return m_end; }
    // What an Execute result other than 0 says of the request: a library busy or not reachable,
    // reader, pads, set-up and rights, a screen cancel say it never left; a plain failure, a
    // message of the wrong kind or format, a timer's cancel, an error while calling the network's
    // library and errors it does not know leave it unknown.
    static VanEnd endOfExecute(int result);
    int CreditDataSave(ApprovalStore &store, const AdapterContext &ctx, int cancelledKey) override
    {
        return FIRSTCreditDataSave(m_kind, store, ctx, cancelledKey);
    }
    int CashRDataSave(ApprovalStore &store, const AdapterContext &ctx, int cancelledKey) override
    {
        return FIRSTCashRDataSave(m_kind, store, ctx, cancelledKey);
    }

private:
    FirstDataClient &m_client;
    int m_kind = kCardApproval;
    bool m_executed = false;
    VanEnd m_end = VanEnd::NotSent;
    int m_failedCall = 0; // result of the Init or Input call that stopped the request
    QString m_failedKey;
    QString m_purpose;
};
