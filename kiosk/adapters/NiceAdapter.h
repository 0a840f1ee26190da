#pragma once

#include "adapters/ClientLibrary.h"
#include "adapters/VanAdapter.h"
#include "adapters/VanClient.h"

#include <QByteArray>

struct TNICE_SND_PROTOCOL
{
    QString TradeType, WorkDiv, wcc, TotalPrice, TaxPrice, ServicePrice, MonDiv, AcceptNo, AcceptDateTime, CATID,
        UserData, TaxFreePrice, SupplyPrice;
};

struct TNICE_RCV_PROTOCOL
{
    QString TradeType, WorkDiv, Code, TotalPrice, TaxPrice, ServicePrice, MonDiv, AcceptNo, AcceptDateTime,
        PurchaseCode, PurchaseName, IssuerCode, IssuerName, MerNo, CATID, balance, Msg, CardNo, CardGB;
};

// NICE network (VANGB 3) through its client "C:\NICEVCAT\NVCAT.dll" (NICEVCAT/libNVCAT.so),
// loaded by each run of the card or cash-receipt dialog and freed when the dialog closes.
class NiceAdapter final : public VanAdapter
{
public:
    static constexpr int kBufferSize = 2048;

    // The network keeps nothing between exchanges but its library's name: each exchange loads
    // the library for itself.
    using Client = VanClient;
    NiceAdapter(); // with the client its row names
    explicit NiceAdapter(VanClient &client);
    ~NiceAdapter() override;

    TNICE_SND_PROTOCOL NICE_SND_PROTOCOL;
    TNICE_RCV_PROTOCOL NICE_RCV_PROTOCOL;

    bool NICE_LoadDll();
    bool NICE_UnLoadDll();
    bool isLoaded() const { return m_library.isLoaded(); }
    void NICE_InitProtocol(int kind);
    QByteArray NICE_SetProtocol(int kind) const; // the request text in ANSI bytes
    bool NICE_SendProtocol(int kind);
    int NICECreditDataSave(ApprovalStore &store, const AdapterContext &ctx, int cancelledKey = 0);
    int NICECashRDataSave(ApprovalStore &store, const AdapterContext &ctx, int cancelledKey = 0);

    // Cuts an answer (as read from the answer buffer) into NICE_RCV_PROTOCOL; true when approved.
    bool parseAnswer(const QByteArray &answer, int result);
    static QString failureText(int result);
    // What a result other than 1 says of the request: the client's codes for a terminal program
    // that is not running, a missing amount or setting, a card not read or a request it cannot
    // build say it never left; a card it cannot take is a refusal; the rest (the link to the
    // terminal program broken, a bad answer, other or unknown errors) leave it unknown.
    static VanEnd endOfFailure(int result);

    // VanAdapter
    VanNetwork network() const override { return VanNetwork::NICE; }
    bool loadsPerRun() const override { return true; }
    bool LoadClient() override { return NICE_LoadDll(); }
    bool UnloadClient() override { return NICE_UnLoadDll(); }
    void InitProtocol(int kind, const AdapterContext &) override { NICE_InitProtocol(kind); }
    void FillRequest(const VanRequest &request) override;
    bool SendProtocol(int kind) override { return NICE_SendProtocol(kind); }
    VanAnswer answer(int kind) const override;
    bool outcomeUnknown() const override { return m_end == VanEnd::NoWord; }
    VanEnd lastEnd(int) const override { return m_end; }
    int CreditDataSave(ApprovalStore &store, const AdapterContext &ctx, int cancelledKey) override
    {
        return NICECreditDataSave(store, ctx, cancelledKey);
    }
    int CashRDataSave(ApprovalStore &store, const AdapterContext &ctx, int cancelledKey) override
    {
        return NICECashRDataSave(store, ctx, cancelledKey);
    }

private:
    QByteArray buildRequest(bool forLog) const;

    using TransFn = int32_t (*)(const char *request, char *answer);
    ClientLibrary m_library;
    TransFn NICEDaemonTrans = nullptr;
    QString m_purpose; // the cash receipt's Trade_Value of the last FillRequest
    VanEnd m_end = VanEnd::NotSent;
};
