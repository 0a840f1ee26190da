#pragma once

#include "adapters/VanAdapter.h"
#include "adapters/VanNetworks.h"
#include "sale/OrderPaymentKey.h"
#include "core/store/OrderRecord.h"
#include "sale/MoneyGuard.h"
#include "sale/PaymentIntents.h"

#include <QSqlDatabase>
#include <QString>

// The adapters' view of the settings and the business day.
AdapterContext adapterContextFromSettings();

// What the card and cash-receipt dialogs put into a request.
VanRequest cardSaleRequest(const TORDER_REC_AMT &order, int months);
VanRequest cashSaleRequest(const TORDER_REC_AMT &order, const QString &identity, const QString &tradeValue);
// A cancellation: the amounts, months and approval of what is cancelled.
struct CancelTarget
{
    qint64 pay = 0, net = 0, vat = 0, nonet = 0, svc = 0;
    QString monthDiv, apprNo, apprDate;
    QString tradeValue = QStringLiteral("0"); // cash receipts: the kind of the receipt
    QString identity;                         // cash receipts: the number typed for it
};
VanRequest cancelRequest(int kind, const CancelTarget &target);

// The months of the installment line's hint "N|" (0 when it is not a number).
int monthsOfHint(const QString &hint);

// The cash receipt's kind word: "소비자소득공제" for "0", "사업자지출증빙" for anything else.
QString cashReceiptKindWord(const QString &tradeValue);

// What the money guard is asked for a request just filled into `adapter`: a charge of the open
// order whose record is `record` (or, in manager mode, of no order), or the cancellation of an
// approval (by its number).
// Its keys say what was asked, and what a cancellation of it would need should it never be
// answered.
moneyguard::Request vanGuardRequest(const AdapterContext &ctx, const TORDER_REC_AMT &record, const OpenOrderRef &order,
                                    const VanAdapter &adapter, const VanRequest &request);

enum class VanRunState {
    NoNetwork,       // VANGB selects none: nothing starts
    LoadFailed,      // the client could not be loaded
    NoTransactionId, // the request could not be readied (FIRST DATA: no transaction id; its box said why)
    NotDelivered,    // the request never reached the network, where its rules tell that (FIRST DATA)
    Refused,         // refused, not answered or garbage: `message` says so
    Approved,        // approved and committed (key 0: the store failed and said so)
    CancelNotStored, // a cancellation the network approved but whose row or mark was not stored
    Unknown,         // sent without any word back (a charge or a cancellation): with staff, its late
                     // answer, or (a charge a network can cancel unanswered) the next start's reversal
    OtherAmount,     // approved for another amount than asked: never the payment of the sale; the
                     // approval was cancelled again (nothing charged) or waits for staff
    OtherAmountHeld, // as OtherAmount, but it could not be undone (or a cancellation came back for
                     // another amount): with staff, the sale not paid (nor cancelled)
};

struct VanRunResult
{
    VanRunState state = VanRunState::NoNetwork;
    QString message; // for the message line
    VanAnswer answer;
    qint64 key = 0;
    bool held = false; // approved, its row kept on the kiosk's disk until the store takes it (key 0)
};

// One approval or cancellation on the card network `VANGB` selects, from loading its client
// to the commit of its row (and the open order's key), through an adapter of its own. Waits in local event loops, so the
// screen keeps working; the per-run client stays loaded until unload().
class VanPaymentRun
{
public:
    // `record` is the record of the order paid (its stamp and number go on the guard's record).
    VanPaymentRun(const AdapterContext &ctx, QSqlDatabase db, const TORDER_REC_AMT &record, const OpenOrderRef &order);
    ~VanPaymentRun();

    // This run's own adapter: its requests and answers are the run's alone.
    VanAdapter *adapter() const { return m_adapter.get(); }
    VanRunResult run(const VanRequest &request, int cancelledKey = 0);
    bool isRunning() const { return m_running; }
    // The cancel button while a call runs: the network's abort where it has one.
    void abort();
    // Frees a per-run client (every path of the dialog's close); never under a running call.
    void unload();

private:
    VanRunResult runLoaded(const VanRequest &request, int cancelledKey);
    bool send(int kind);
    // The network approved (or cancelled) another amount than `request` asked: never taken as the
    // payment (or cancellation) of the sale. An approval is stored on its own and cancelled again
    // for exactly what it approved; what cannot be undone waits for staff with the facts.
    void otherAmount(const VanRequest &request, qint64 intent, const AnsweredAmount &said, VanRunResult &result);
    // The guard's word on the request: true with the record's id when it may go out; false
    // with `result` set (an earlier request of the same approval or order decides).
    bool guardLetsAsk(const VanRequest &request, VanRunResult &result, qint64 *intent) const;
    void keepLateCancel(int kind, int cancelledKey, qint64 intent) const;
    void keepLateCharge(const VanRequest &request, qint64 intent) const;
    // A request that got no word back: its record stays of unknown outcome, `result` says so.
    void keepUnknown(const VanRequest &request, int cancelledKey, qint64 intent, VanRunResult &result,
                     const QString &why = {}) const;
    AdapterContext m_ctx;
    QSqlDatabase m_db;
    const TORDER_REC_AMT &m_record;
    OpenOrderRef m_order;
    std::unique_ptr<VanAdapter> m_adapter;
    bool m_loaded = false;
    bool m_running = false;
};

// Table of what an approval leaves in the order record.
void applyCardApproval(TORDER_REC_AMT &order, const VanAdapter &exchange, const VanAnswer &answer, qint64 key);
void applyCashApproval(TORDER_REC_AMT &order, const VanAnswer &answer, qint64 key);

// The text shown when the request could not be put on record first, so it was not sent.
inline const char *const kNotAsked = "결제요청 기록실패..관리자에게 문의하세요";

// The texts of a request the guard did not let out: an earlier cancellation of the same approval
// is not known yet, or done already; an earlier payment of the order waits for staff.
inline const char *const kCancelPending = "이전 취소요청의 결과를 알 수 없습니다. 미처리 결제에서 먼저 확인하세요.";
inline const char *const kAlreadyCancelled = "이미 취소된 거래입니다.";
inline const char *const kChargePending = "결제 확인이 필요합니다. 직원을 불러 주세요.";

// The text shown when a cancellation got no word back: it is not asked again until its outcome is known.
inline const char *const kCancelUnknown = "취소 응답이 없어 결과를 알 수 없습니다. 관리자에게 문의하세요..";

// The texts of an answer for another amount than asked: the approval was cancelled again (the
// customer pays anew), it waits for staff, or a cancellation came back for another amount.
inline const char *const kOtherAmountReversed = "승인금액이 결제금액과 달라 승인을 취소하였습니다. 다시 결제해 주세요.";
inline const char *const kOtherAmountHeld = "승인금액이 결제금액과 다릅니다. 직원을 불러 주세요.";
inline const char *const kCancelOtherAmount = "취소금액이 요청금액과 다릅니다. 미처리 결제에서 확인하세요.";

// The text shown when a network-approved cancellation could not be stored.
inline const char *const kCancelNotStored = "결제취소내역 저장실패 관리자한테 문의하세요..";
