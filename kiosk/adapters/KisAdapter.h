#pragma once

#include "adapters/ClientLibrary.h"
#include "adapters/KisAgentApi.h"
#include "adapters/VanAdapter.h"
#include "adapters/VanClient.h"

struct TKIS_SND_PROTOCOL
{
    QString inTranCode, inTranAmt, inVatAmt, inSvcAmt, inInstallment, inOrgAuthDate, inOrgAuthNo, inCashAuthId, inCatId,
        inSupplyPrice, inTaxFreePrice;
};

struct TKIS_RCV_PROTOCOL
{
    QString appr_no, cc_name, cc_cd, ac_name, ac_code, mcht_no, tx_dt, ms_data, msg;
};

// KIS network (VANGB 6, 16, 26) through its agent control, here our C interface
// (adapters/KisAgentApi.h) in libKisPosAgent.so of the program folder. Each dialog run creates
// the control (KIS_InitExternalFunction) and frees it at its end (KIS_Unload). One adapter per
// exchange: the control it made, the request it puts into it and the answer it reads are that
// exchange's alone; nothing of the network outlives them.
class KisAdapter final : public VanAdapter
{
public:
    static constexpr int kAgentPort = 1515;

    // The network keeps nothing between exchanges but its library's name: each exchange loads
    // the library for itself.
    using Client = VanClient;
    KisAdapter(); // with the client its row names
    explicit KisAdapter(VanClient &client);
    ~KisAdapter() override;

    TKIS_SND_PROTOCOL KIS_SND_PROTOCOL;
    TKIS_RCV_PROTOCOL KIS_RCV_PROTOCOL;

    bool KIS_InitExternalFunction();
    bool KIS_Unload();
    bool hasAgent() const { return kisAgent != nullptr; }
    void KIS_InitProtocol(int kind);
    bool KIS_SendProtocol();
    static QString GetReturnErr(int code);
    int KISCreditDataSave(ApprovalStore &store, const AdapterContext &ctx, int cancelledKey = 0);
    int KISCashRDataSave(ApprovalStore &store, const AdapterContext &ctx, int cancelledKey = 0);

    // VanAdapter
    VanNetwork network() const override { return VanNetwork::KIS; }
    bool loadsPerRun() const override { return true; }
    bool LoadClient() override { return KIS_InitExternalFunction(); }
    bool UnloadClient() override { return KIS_Unload(); }
    void InitProtocol(int kind, const AdapterContext &) override { KIS_InitProtocol(kind); }
    void FillRequest(const VanRequest &request) override;
    bool SendProtocol(int) override { return m_approved = KIS_SendProtocol(); }
    VanAnswer answer(int kind) const override;
    bool outcomeUnknown() const override { return m_end == VanEnd::NoWord; }
    VanEnd lastEnd(int) const override { return m_end; }
    // What the agent's return code (outRtn, not 0) says of the request: reader, key, parameter
    // and set-up faults say it never left; a refused card is a refusal; a network cancellation of
    // the agent's own, a stop by the terminal, a failure it does not explain leave it unknown.
    static VanEnd endOfReturn(int rtn);
    int CreditDataSave(ApprovalStore &store, const AdapterContext &ctx, int cancelledKey) override
    {
        return KISCreditDataSave(store, ctx, cancelledKey);
    }
    int CashRDataSave(ApprovalStore &store, const AdapterContext &ctx, int cancelledKey) override
    {
        return KISCashRDataSave(store, ctx, cancelledKey);
    }

private:
    bool putText(int dispId, const QString &eightBitField);
    QString getText(int dispId) const;

    VanEnd m_end = VanEnd::NotSent;
    ClientLibrary m_library;
    KisPosAgent *kisAgent = nullptr;
    KisPosAgent_Create_t m_create = nullptr;
    KisPosAgent_Free_t m_free = nullptr;
    KisPosAgent_PutText_t m_putText = nullptr;
    KisPosAgent_PutShort_t m_putShort = nullptr;
    KisPosAgent_GetText_t m_getText = nullptr;
    KisPosAgent_GetShort_t m_getShort = nullptr;
    KisPosAgent_Init_t m_init = nullptr;
    KisPosAgent_KIS_Approval_t m_approval = nullptr;
    bool m_approved = false;
    QString m_purpose;
};
