#include "payment/PaymentCommit.h"

#include "payment/HeldApprovals.h"

#include "core/runtime/KillPoint.h"
#include "adapters/AdapterCommon.h"
#include "adapters/VanAdapter.h"
#include "sale/SqlSteps.h"
#include "core/store/DataModule.h"
#include "core/runtime/Log.h"
#include "sale/MoneyGuard.h"
#include "core/store/StoreTransaction.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

// The approval store inside the commit's transaction. A failed save rolls the transaction
// back before the adapter shows its message, so no transaction waits on a person.
class CommitStore final : public ApprovalStore
{
public:
    explicit CommitStore(StoreTransaction &t)
        : m_t(t)
        , m_store(t.db(), true)
    {
    }

    bool saveVan(VanRow &row, int cancelledKey, QString *error) override
    {
        return settle(m_store.saveVan(row, cancelledKey, error));
    }
    bool saveCashReceipt(CashReceiptRow &row, int cancelledKey, QString *error) override
    {
        return settle(m_store.saveCashReceipt(row, cancelledKey, error));
    }

private:
    bool settle(bool ok)
    {
        if (!ok && !m_rolledBack) {
            m_t.rollback();
            m_rolledBack = true;
        }
        return ok;
    }
    StoreTransaction &m_t;
    SqlApprovalStore m_store;
    bool m_rolledBack = false;
};

// Writes an approval's row with the amount approved: the one the network's answer names, else
// the one asked (the adapters fill the row from the request, some from the answer).
class ApprovedAmountStore final : public ApprovalStore
{
public:
    // `won` below 0: the row keeps what the adapter put in it
    ApprovedAmountStore(ApprovalStore &inner, qint64 won)
        : m_inner(inner)
        , m_won(won)
    {
    }
    bool saveVan(VanRow &row, int cancelledKey, QString *error) override
    {
        if (m_won >= 0)
            row.TOTAMOUNT = QStringLiteral("%1").arg(m_won, 9, 10, QLatin1Char('0'));
        return m_inner.saveVan(row, cancelledKey, error);
    }
    bool saveCashReceipt(CashReceiptRow &row, int cancelledKey, QString *error) override
    {
        if (m_won >= 0)
            row.POINT = m_won;
        return m_inner.saveCashReceipt(row, cancelledKey, error);
    }

private:
    ApprovalStore &m_inner;
    qint64 m_won;
};

// Writes the key under a savepoint, so a failed or wrong write is undone without the row.
// False only when the transaction itself can no longer be trusted.
bool writeKeyOrLeaveIt(QSqlDatabase &db, const OpenOrderRef &order, PaymentKeyColumn column, qint64 key, QString *error)
{
    QString why;
    StoreSavepoint sp(db, "PAYMENT_KEY");
    if (!sp.ok()) {
        SetErrorLog(QStringLiteral("결제키 기록실패: %1=%2 POS %3 테이블 %4 오류=%5")
                        .arg(paymentKeyColumnName(column))
                        .arg(key)
                        .arg(order.posNo)
                        .arg(order.tableNo)
                        .arg(sp.error()));
        return true;
    }
    if (writeOrderPaymentKey(db, order, column, key, &why)) {
        sp.release();
        return true;
    }
    SetErrorLog(QStringLiteral("결제키 기록실패, 결제자료만 저장: %1=%2 POS %3 테이블 %4 오류=%5")
                    .arg(paymentKeyColumnName(column))
                    .arg(key)
                    .arg(order.posNo)
                    .arg(order.tableNo)
                    .arg(why));
    if (sp.rollback())
        return true;
    *error = sp.error();
    return false;
}

} // namespace

qint64 commitPayment(QSqlDatabase db, const OpenOrderRef &order, PaymentKeyColumn column, const PaymentRowWriter &write,
                     const PaymentStoreFailed &failed, qint64 intent, const QString &settled)
{
    StoreTransaction t(db);
    if (!t.began()) {
        failed(t.errorText());
        return 0;
    }
    CommitStore store(t);
    QString error;
    const qint64 key = write(store, &error);
    if (key <= 0) {
        // reported once nothing is open any more; a writer that reported its failure itself (the
        // adapters' store routines do) leaves `error` empty
        t.rollback(); // when the store has not already
        if (!error.isEmpty())
            failed(error);
        return 0;
    }
    if (!order.isNone() && !writeKeyOrLeaveIt(db, order, column, key, &error)) {
        t.rollback();
        failed(error);
        return 0;
    }
    QString why;
    if (intent > 0
        && !moneyguard::MoneyGuard(db).settleIn(db, intent, payintent::State::Done,
                                                settled.isEmpty() ? QStringLiteral("stored") : settled, key, &why))
        SetErrorLog(QStringLiteral("결제기록 %1 정리실패, 결제자료는 저장: ").arg(intent) + why);
    if (!t.commit()) {
        failed(t.errorText());
        return 0;
    }
    killPoint(QStringLiteral("payment.commit"));
    return key;
}

qint64 commitVanPayment(QSqlDatabase db, const OpenOrderRef &order, VanAdapter &adapter, int kind,
                        const AdapterContext &ctx, int cancelledKey, qint64 intent, qint64 asked, ApprovalHold *hold)
{
    const bool card = isCardKind(kind);
    // the row is the answer as it was read once: an approval for the amount it names
    const VanVerdict verdict = adapter.verdict(kind);
    if (!verdict.approved()) {
        SetErrorLog(QStringLiteral("결제자료 저장안함: 승인이 아님 (%1 %2)")
                        .arg(QLatin1String(vanEndWord(verdict.end)), verdict.why));
        return 0;
    }
    auto save = [&](ApprovalStore &inner) {
        ApprovedAmountStore store(inner, verdict.amount.readable ? verdict.amount.won : asked);
        return card ? adapter.CreditDataSave(store, ctx, cancelledKey)
                    : adapter.CashRDataSave(store, ctx, cancelledKey);
    };
    const OpenOrderRef target = isCancelKind(kind) ? OpenOrderRef{} : order;
    const PaymentKeyColumn column = card ? PaymentKeyColumn::CardSeq : PaymentKeyColumn::CashSeq;
    // a charge of the order: what the store cannot take goes to the kiosk's disk
    const bool holds = hold && !hold->orderStamp.isEmpty() && !target.isNone() && intent > 0;
    HeldApprovals::Entry where;
    if (holds) {
        where.order = target;
        where.orderStamp = hold->orderStamp;
        where.column = column;
        where.intent = intent;
    }
    auto saveOrHold = [&](ApprovalStore &inner) {
        if (!holds)
            return save(inner);
        HoldingApprovalStore store(inner, where);
        const int key = save(store);
        hold->held = hold->held || store.held();
        return key;
    };
    return commitPayment(
        db, target, column, [&](ApprovalStore &store, QString *) { return qint64(saveOrHold(store)); },
        [&](const QString &error) {
            vancommon::RejectingStore lost(error);
            saveOrHold(lost);
        },
        intent);
}

qint64 storedApprovalRow(QSqlDatabase db, const ChargeName &charge)
{
    const QString no = charge.approvalNo.trimmed();
    const QString date = charge.date.trimmed().left(8);
    if (no.isEmpty() || date.size() != 8)
        return 0;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT FIRST 1 ISEQ FROM VAN WHERE TRS = 'CB' AND TRIM(PASSNO) = ? AND TRIM(CR) = ? "
                             "AND TRIM(COALESCE(TERMNO, '')) = ? AND LEFT(TRIM(COALESCE(CUSTNO, '')), 8) = ? AND ")
              + (charge.vorla ? QStringLiteral("COALESCE(RCVCOD, '') = 'TONG'")
                              : QStringLiteral("COALESCE(RCVCOD, '') <> 'TONG'"))
              + QStringLiteral(" ORDER BY ISEQ"));
    q.addBindValue(no);
    q.addBindValue(charge.posNo.trimmed());
    q.addBindValue(charge.terminal.trimmed());
    q.addBindValue(date);
    if (!q.exec())
        return -1;
    return q.next() ? q.value(0).toLongLong() : 0;
}
