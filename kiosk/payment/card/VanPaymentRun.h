#pragma once

#include "adapters/VanAdapter.h"
#include "sale/OrderPaymentKey.h"
#include "core/store/OrderRecord.h"
#include "sale/MoneyGuard.h"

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

// KOVAN's request as one log line, the identity number masked (its padding blanks kept).
QString kovanRequestLogLine();

// The networks whose call blocks the calling thread: the dialogs run it on a worker while
// their screen keeps working (KSNET, Tavrin and Smartro wait by themselves).
bool sendsOnWorker(VanNetwork network);

enum class VanRunState {
    NoNetwork,       // VANGB selects none: nothing starts
    LoadFailed,      // the client could not be loaded
    NoTransactionId, // FIRST DATA gave no transaction id (its message box said why)
    NotDelivered,    // FIRST DATA: the request never reached the network
    Refused,         // refused, not answered or garbage: `message` says so
    Approved,        // approved and committed (key 0: the store failed and said so)
    CancelNotStored, // a cancellation the network approved but whose row or mark was not stored
};

struct VanRunResult
{
    VanRunState state = VanRunState::NoNetwork;
    QString message; // for the message line
    VanAnswer answer;
    qint64 key = 0;
};

// One approval or cancellation on the card network `VANGB` selects, from loading its client
// to the commit of its row (and the open order's key). Waits in local event loops, so the
// screen keeps working; the per-run client stays loaded until unload().
class VanPaymentRun
{
public:
    VanPaymentRun(const AdapterContext &ctx, QSqlDatabase db, const OpenOrderRef &order);
    ~VanPaymentRun();

    VanAdapter *adapter() const { return m_adapter; }
    VanRunResult run(const VanRequest &request, int cancelledKey = 0);
    bool isRunning() const { return m_running; }
    // The cancel button while a call runs: the network's abort where it has one.
    void abort();
    // Frees a per-run client (every path of the dialog's close); never under a running call.
    void unload();

private:
    VanRunResult runLoaded(const VanRequest &request, int cancelledKey);
    payintent::Intent requestIntent(const VanRequest &request) const;
    // What the guard is asked: the order's charge, or the cancellation of an approval.
    moneyguard::Request guardRequest(const VanRequest &request) const;
    AdapterContext m_ctx;
    QSqlDatabase m_db;
    OpenOrderRef m_order;
    VanAdapter *m_adapter = nullptr;
    bool m_loaded = false;
    bool m_running = false;
};

// Table of what an approval leaves in the order record.
void applyCardApproval(TORDER_REC_AMT &order, VanNetwork network, const VanAnswer &answer, qint64 key);
void applyCashApproval(TORDER_REC_AMT &order, const VanAnswer &answer, qint64 key);

// The text shown when the request could not be put on record first, so it was not sent.
inline const char *const kNotAsked = "결제요청 기록실패..관리자에게 문의하세요";

// The text shown when a network-approved cancellation could not be stored.
inline const char *const kCancelNotStored = "결제취소내역 저장실패 관리자한테 문의하세요..";
