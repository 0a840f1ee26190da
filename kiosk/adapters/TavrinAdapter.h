#pragma once

#include "adapters/ClientLibrary.h"
#include "adapters/VanAdapter.h"
#include "adapters/VanClient.h"

#include <QByteArray>
#include <atomic>

struct TTavrin_COMMON_PROTOCOL
{
    QString RequestDiv, WorkDiv, TerminalID, CompanyCode, POSSerialNo, POSProductName, POSSWVersion, ProtocolTrackingNo;
};

struct TTavrin_SND_CARD_PROTOCOL
{
    QString TradeType, MonDiv, TotalPrice, SupplyPrice, TaxFreePrice, ServicePrice, TaxPrice, AcceptDateTime, AcceptNo,
        OilInfo, RequestSignData, PosSignData, MemberPointDiv, SavePointDiv, UsePGDiv, UserData, Reserve;
};

struct TTavrin_SND_CASH_PROTOCOL
{
    QString TradeType, RegInfo, TradeDiv, TotalPrice, SupplyPrice, TaxFreePrice, ServicePrice, TaxPrice, AcceptDateTime,
        AcceptNo, CancelCode, UsePGDiv, UserData, Reserve;
};

struct TTavrin_RCV_PROTOCOL
{
    QString Code, Message1, Message2, Message3, Message4, CardBin, PurchaseCode, PurchaseName, IssuerCode, IssuerName,
        MemberNo, AcceptDateTime, TradeSEQ, MonDiv, TotalPrice, SupplyPrice, TaxFreePrice, ServicePrice, TaxPrice,
        ProcessPoint, AcceptNo, PointAcceptNo, AutoTransDiv, TradeDiv, UserData, PrintMessage1, PrintMessage2,
        PrintMessage3, PrintMessage4, TradeType, CustomerSign, SignData, Reserve;
};

// What the Tavrin network keeps between exchanges: the bridge library tavrinlink, loaded once
// at start-up for the whole run, and the one exchange it takes at a time. Every TavrinAdapter
// sends through it; an adapter going away leaves it loaded.
class TavrinClient final : public VanClient
{
public:
    TavrinClient();

    // Loads the library and starts its daemon link (TavrinDaemonRun).
    bool load();
    // Refused while an exchange runs: the worker is still inside the library.
    bool unload();
    bool isLoaded() const { return m_library.isLoaded(); }
    bool isBusy() const { return m_busy; }

private:
    friend class TavrinAdapter;
    using RunFn = int32_t (*)();
    using TransFn = int32_t (*)(const char *request, int32_t length, char *answer);
    ClientLibrary m_library;
    RunFn m_run = nullptr;
    TransFn m_trans = nullptr;
    std::atomic<bool> m_busy{false};
};

// The client the Tavrin row of the network table names.
TavrinClient &tavrinClient();

// Tavrin network (VANGB 10): one exchange's request and answer, sent through the network's
// client. The exchange runs on a worker thread while the caller waits in a local event loop, so
// the kiosk's timers and sockets keep running; a second exchange while one runs is refused.
class TavrinAdapter final : public VanAdapter
{
public:
    static constexpr int kBufferSize = 2048;

    using Client = TavrinClient;
    TavrinAdapter(); // with the client its row names
    explicit TavrinAdapter(TavrinClient &client);
    ~TavrinAdapter() override;

    TTavrin_COMMON_PROTOCOL Tavrin_COMMON_PROTOCOL;
    TTavrin_SND_CARD_PROTOCOL Tavrin_SND_CARD_PROTOCOL;
    TTavrin_SND_CASH_PROTOCOL Tavrin_SND_CASH_PROTOCOL;
    TTavrin_RCV_PROTOCOL Tavrin_RCV_PROTOCOL;

    bool Tavrin_LoadDll();
    bool Tavrin_UnLoadDll();
    bool isLoaded() const { return m_client.isLoaded(); }
    bool isBusy() const { return m_client.isBusy(); }
    void Tavrin_InitProtocol(int kind, const AdapterContext &ctx);
    QByteArray Tavrin_SetProtocol(int kind) const; // the request frame in ANSI bytes
    bool Tavrin_SendProtocol(int kind);
    int TavrinCreditDataSave(ApprovalStore &store, const AdapterContext &ctx, int cancelledKey = 0);
    int TavrinCashRDataSave(ApprovalStore &store, const AdapterContext &ctx, int cancelledKey = 0);

    // Cuts an answer (as read from the answer buffer) into Tavrin_RCV_PROTOCOL.
    void parseAnswer(const QByteArray &answer, int result);

    // VanAdapter
    VanNetwork network() const override { return VanNetwork::Tavrin; }
    bool loadsPerRun() const override { return false; }
    bool LoadClient() override { return Tavrin_LoadDll(); }
    bool UnloadClient() override { return Tavrin_UnLoadDll(); }
    // Loaded once at start-up; a failure is shown and start-up goes on.
    bool startUp() override;
    void shutDown() override { Tavrin_UnLoadDll(); }
    void InitProtocol(int kind, const AdapterContext &ctx) override { Tavrin_InitProtocol(kind, ctx); }
    void FillRequest(const VanRequest &request) override;
    bool SendProtocol(int kind) override { return Tavrin_SendProtocol(kind); }
    VanAnswer answer(int kind) const override;
    bool outcomeUnknown() const override { return m_end == VanEnd::NoWord; }
    VanEnd lastEnd(int) const override { return m_end; }
    // What the bridge's result and the answer's code say of the request: no exchange (result 0
    // or less), the bridge's own failures before the daemon took the request (R001 to R004,
    // R006, R008) say it never left; its time-out, an unreadable answer and a failure after the
    // answer was taken (R005, R007, R009) and an answer without a readable code leave it
    // unknown; any other code is the network's own answer.
    static VanEnd endOf(int result, const QString &code);
    int CreditDataSave(ApprovalStore &store, const AdapterContext &ctx, int cancelledKey) override
    {
        return TavrinCreditDataSave(store, ctx, cancelledKey);
    }
    int CashRDataSave(ApprovalStore &store, const AdapterContext &ctx, int cancelledKey) override
    {
        return TavrinCashRDataSave(store, ctx, cancelledKey);
    }

private:
    QByteArray buildFrame(int kind, bool forLog) const;

    TavrinClient &m_client;
    bool m_answered = false; // the last exchange produced an answer (result 1 or more)
    VanEnd m_end = VanEnd::NotSent;
};
