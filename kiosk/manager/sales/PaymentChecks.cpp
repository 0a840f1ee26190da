#include "manager/sales/PaymentChecks.h"

#include "sale/MoneyGuard.h"

#include "adapters/ApprovalRows.h"
#include "sale/OrderPaymentKey.h"
#include "core/store/BusinessDay.h"
#include "core/store/CashJournal.h"
#include "core/runtime/Clock.h"
#include "core/store/DataModule.h"
#include "core/settings/Language.h"
#include "core/runtime/Log.h"
#include "core/settings/KioskSettings.h"
#include "core/settings/Settings.h"
#include "payment/LoginCheck.h"
#include "payment/prepaid/PrepaidRow.h"
#include "core/store/StoreTransaction.h"

#include <QLocale>
#include <QSqlError>
#include <QSqlQuery>

namespace paychecks {
namespace {

using payintent::Intent;
using payintent::Kind;

bool isCancelRequest(const Intent &i)
{
    return payintent::keyValue(i.keys, QStringLiteral("request")) == QLatin1String("cancel");
}

// The row of the staff's decision and the record's settlement, in one transaction.
Outcome inOneTransaction(QSqlDatabase db, const Intent &i, const QString &decision,
                         const std::function<bool(QSqlDatabase &, QString *)> &write)
{
    Outcome out;
    QString why;
    const QSqlError e = StoreTransaction::retried(db, QStringLiteral("staff decision"), [&](QSqlDatabase &d) {
        if (write && !write(d, &why))
            return QSqlError(why, {}, QSqlError::UnknownError);
        if (!moneyguard::MoneyGuard(d).settleByStaffIn(d, i.id, decision, &why)) {
            // the record was settled meanwhile (by another kiosk's manager, or twice)
            if (payintent::byId(d, i.id).state == payintent::State::Settled)
                why = labelText(DSP_LABEL_ALREADY_SETTLED, "이미 처리되었습니다");
            return QSqlError(why, {}, QSqlError::UnknownError);
        }
        return QSqlError();
    });
    out.ok = e.type() == QSqlError::NoError;
    out.text = out.ok ? decision : e.text();
    SetErrorLog(
        QStringLiteral("결제확인 #%1 %2: ").arg(i.id).arg(out.ok ? QStringLiteral("처리") : QStringLiteral("실패"))
        + out.text);
    return out;
}

// The key of a stored payment goes into the order it paid, when that order is still open.
// How many open orders are stored under the record's stamp; -1 when that cannot be read.
int ordersStored(QSqlDatabase &db, const Intent &i, QString *why = nullptr)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT COUNT(*) FROM HTABLE_SUB WHERE POSNO = ? AND TABLENO = ? AND DLNAME = ?"));
    q.addBindValue(i.posNo.toInt());
    q.addBindValue(i.tableNo);
    q.addBindValue(i.ordStamp);
    if (!q.exec() || !q.next()) {
        if (why)
            *why = q.lastError().text();
        return -1;
    }
    return q.value(0).toInt();
}

bool keyIntoOrder(QSqlDatabase &db, const Intent &i, PaymentKeyColumn column, qint64 key, QString *why)
{
    if (i.ordStamp.isEmpty())
        return true;
    const int stored = ordersStored(db, i, why);
    if (stored < 0)
        return false;
    if (stored == 0)
        return true; // the order is gone: the row stands on its own
    return writeOrderPaymentKey(db, OpenOrderRef{i.posNo, i.tableNo}, column, key, why);
}

// The sale an order became, for the journal row's bill sequence (0 when none).
int saleSeqOf(QSqlDatabase &db, const Intent &i)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT FIRST 1 PSEQ FROM HSALETOTAL WHERE POSNO = ? AND TABLENO = ? AND INPUTDT >= ? "
                             "ORDER BY INPUTDT"));
    q.addBindValue(i.posNo.toInt());
    q.addBindValue(i.ordNo);
    q.addBindValue(i.ordStamp);
    return q.exec() && q.next() ? q.value(0).toInt() : 0;
}

// Whether the open order of the record is still stored (its payment key goes there).
bool orderStored(QSqlDatabase &db, const Intent &i)
{
    return !i.ordStamp.isEmpty() && ordersStored(db, i) > 0;
}

} // namespace

bool orderGone(QSqlDatabase db, const Intent &i)
{
    // an order that cannot be read is not said to be gone
    return !i.ordStamp.isEmpty() && i.posNo.trimmed() == settings().CurPosNO.trimmed() && ordersStored(db, i) == 0;
}

namespace {

Outcome approve(QSqlDatabase db, const Intent &i, const QString &approvalNo, const QString &approvalTime)
{
    const QString no = approvalNo.trimmed();
    if (no.isEmpty())
        return {false, QStringLiteral("승인번호를 입력하세요"), {}, 0};
    // The approval's own time goes on the row the receipt reads: as the network or staff gave
    // it, else the time of the request (never the time staff touched the key).
    QString when = approvalTime.isEmpty() ? networkApprovalTime(i) : enteredTime(approvalTime);
    if (when.isEmpty() && approvalTime.isEmpty())
        when = enteredTime(i.created);
    if (when.isEmpty())
        return {false, QStringLiteral("승인일시를 2026-12-16 10:48:50 처럼 입력하세요"), {}, 0};
    const QString now = when;
    qint64 key = 0;
    bool paidOrder = false;
    Outcome out = inOneTransaction(
        db, i,
        payintent::keyText({{QStringLiteral("staff"), QStringLiteral("approved")},
                            {QStringLiteral("approval"), no},
                            {QStringLiteral("date"), when}}),
        [&](QSqlDatabase &d, QString *why) {
            paidOrder = i.posNo.trimmed() == settings().CurPosNO.trimmed() && orderStored(d, i);
            if (i.kind == Kind::Prepaid) {
                PrepaidApproval a;
                a.now = Clock::now();
                a.businessDate = businessDay().SALEORIGIN;
                a.cardId = payintent::keyValue(i.keys, QStringLiteral("card"));
                a.amount = int(i.amount);
                a.meals = payintent::keyValue(i.keys, QStringLiteral("meals")).toInt();
                a.userId = UserID;
                a.posNo = i.posNo;
                key = insertPrepaidRow(d, a, why);
                return key > 0 && keyIntoOrder(d, i, PaymentKeyColumn::AdvSeq, key, why);
            }
            VanRow row;
            row.TRS = QStringLiteral("CB");
            row.TERMNO = payintent::keyValue(i.keys, QStringLiteral("terminal"));
            row.CustNo = now.left(8);
            row.MESSAGE1 = QStringLiteral("직원확인 승인");
            row.SALEDATE = when;
            row.PASSNO = no;
            row.RCVCOD = i.kind == Kind::Vorla ? QStringLiteral("TONG") : QString();
            row.FILLER = businessDay().SALEORIGIN;
            row.MONTHDIV = QStringLiteral("%1").arg(payintent::keyValue(i.keys, QStringLiteral("months")).toInt(), 2,
                                                    10, QLatin1Char('0'));
            row.TOTAMOUNT = QStringLiteral("%1").arg(i.amount, 9, 10, QLatin1Char('0'));
            row.ETX = QStringLiteral("00");
            row.CR = i.posNo;
            SqlApprovalStore store(d, true);
            if (!store.saveVan(row, 0, why))
                return false;
            key = row.ISEQ;
            return keyIntoOrder(d, i, PaymentKeyColumn::CardSeq, key, why);
        });
    out.rowKey = out.ok ? key : 0;
    out.orderPaid = out.ok && paidOrder;
    return out;
}

// What staff counted as paid out: a whole amount up to the record's. Nothing typed is no
// answer: a pay-out is never booked in full because a field was left empty.
bool paidEntry(const Intent &i, const QString &entry, qint64 *paid)
{
    QString t = entry.trimmed();
    t.remove(QLatin1Char(','));
    if (t.isEmpty())
        return false;
    bool ok = false;
    *paid = t.toLongLong(&ok);
    return ok && *paid > 0 && *paid <= i.amount;
}

// A voucher payout staff found paid: the voucher's amount paid goes up by it, only while that
// stays within what the voucher owes.
bool payVoucher(QSqlDatabase &d, const QString &number, qint64 paid, QString *why)
{
    QSqlQuery q(d);
    q.prepare(QStringLiteral("UPDATE KIOSK_CASH SET OUTAMT = COALESCE(OUTAMT, 0) + ?, UP_DATE = ? WHERE BARCODENO = ? "
                             "AND COALESCE(OUTAMT, 0) + ? <= COALESCE(RES_AMT, 0) ROWS 1"));
    q.addBindValue(paid);
    q.addBindValue(cashStamp(Clock::now()));
    q.addBindValue(number);
    q.addBindValue(paid);
    if (!q.exec()) {
        *why = q.lastError().text();
        return false;
    }
    if (q.numRowsAffected() != 1) {
        *why =
            shownWord("교환권 %1에 남은 금액이 %2보다 적습니다", "voucher %1 owes less than %2").arg(number).arg(paid);
        return false;
    }
    return true;
}

Outcome payout(QSqlDatabase db, const Intent &i, bool paid, const QString &entry)
{
    const QString effect = i.effect;
    const bool refund = effect == QLatin1String("REFUND");
    const bool voucherPayout = effect == QLatin1String("VPAYOUT");
    const bool dispense = effect == QLatin1String("DISPENSE");
    const bool payback = effect == QLatin1String("PAYBACK");
    qint64 out = 0;
    if (paid && !paidEntry(i, entry, &out))
        return {false,
                entry.trimmed().isEmpty()
                    ? QStringLiteral("나온 금액을 세어 입력하세요 (전부 나왔으면 %1)").arg(QLocale().toString(i.amount))
                    : QStringLiteral("지급액은 1원부터 %1원까지입니다").arg(QLocale().toString(i.amount)),
                {},
                0};
    const qint64 owed = i.amount - out;
    // what nobody paid out of a change, pay-back or refund is owed on a voucher; a voucher
    // payout or an amount dispense not paid simply did not happen
    const bool owesVoucher = owed > 0 && !voucherPayout && !dispense;
    const QDateTime now = Clock::now();
    const QString code = owesVoucher ? cashVoucherCode(now) : QString();
    const QString word = out == i.amount ? QStringLiteral("paid out")
                         : out > 0       ? QStringLiteral("part")
                         : owesVoucher   ? QStringLiteral("voucher")
                                         : QStringLiteral("not paid");
    const QString decision = payintent::keyText({{QStringLiteral("staff"), word},
                                                 {QStringLiteral("paid"), QString::number(out)},
                                                 {QStringLiteral("code"), code}});
    Outcome o = inOneTransaction(db, i, decision, [&](QSqlDatabase &d, QString *why) {
        if (voucherPayout)
            return out <= 0 || payVoucher(d, i.thingKey, out, why);
        CashRow row;
        if (dispense) {
            if (out <= 0)
                return true;
            // the machine's cash-out, in the notes and coins it pays out
            const int type = kioskSettings().CASH_MACHINE_TYPE;
            row.SALEGB = QStringLiteral("2");
            row.MJDT = businessDay().SALEORIGIN;
            row.POSNO = i.posNo;
            row.RETURN_1000 = -int(out / 1000);
            row.RETURN_500 = type == 1 ? -int(out % 1000 / 500) : 0;
            row.RETURN_100 = -int((out + 1000LL * row.RETURN_1000 + 500LL * row.RETURN_500) / 100);
        } else if (payback && owed <= 0) {
            return true; // the pay-back of an order's own cash is not journalled
        } else if (refund) {
            // the refund row of the sale the cancellation reads
            const QStringList sale = i.thingKey.split(QLatin1Char('/'));
            row.SALEGB = QStringLiteral("1");
            row.MJDT = sale.value(0);
            row.POSNO = sale.value(1);
            row.PSEQ = sale.value(2).toInt();
            row.TOTALAMT = int(i.amount);
            row.REQ_AMT = int(i.amount);
            row.RES_AMT = int(owed);
            row.BARCODENO = code;
        } else {
            row.SALEGB = payback ? QStringLiteral("0") : (owed > 0 ? QStringLiteral("1") : QStringLiteral("3"));
            row.BARCODENO = code;
            row.TOTALAMT = int(i.amount);
            row.ORDNO = i.ordNo;
            row.MJDT = businessDay().SALEORIGIN;
            row.POSNO = payback ? QString() : i.posNo;
            row.PSEQ = payback ? 0 : saleSeqOf(d, i);
            row.REQ_AMT = int(i.amount);
            row.RES_AMT = int(owed);
            row.ORDSTAMP = i.ordStamp;
        }
        const QSqlError e = insertCashRow(d, row, now);
        if (e.type() != QSqlError::NoError)
            *why = e.text();
        return e.type() == QSqlError::NoError;
    });
    if (o.ok) {
        o.voucherCode = code;
        o.owed = code.isEmpty() ? 0 : owed;
    }
    return o;
}

} // namespace

Outcome decide(QSqlDatabase db, const Intent &i, Decision decision, const QString &approvalNo,
               const QString &approvalTime)
{
    const Offer offer = offerFor(i);
    // only what the record offers: a key not on screen books nothing
    if (!(offer.first && offer.firstDecision == decision) && !(offer.second && offer.secondDecision == decision))
        return {false, QStringLiteral("이 기록에는 그 처리를 할 수 없습니다"), {}, 0};
    switch (decision) {
    case Decision::Approved:
        if (isCancelRequest(i)) {
            // the network cancelled it: on record for the cancellation's next press, which
            // books it without asking again
            if (approvalNo.trimmed().isEmpty())
                return {false, QStringLiteral("승인번호를 입력하세요"), {}, 0};
            return inOneTransaction(db, i,
                                    payintent::keyText({{QStringLiteral("staff"), QStringLiteral("approved")},
                                                        {QStringLiteral("approval"), approvalNo.trimmed()}}),
                                    {});
        }
        return approve(db, i, approvalNo, approvalTime);
    case Decision::NotCharged:
        return inOneTransaction(db, i, payintent::keyText({{QStringLiteral("staff"), QStringLiteral("not charged")}}),
                                {});
    case Decision::PaidOut: return payout(db, i, true, approvalNo);
    case Decision::NotPaidOut: return payout(db, i, false, {});
    case Decision::Checked: break;
    }
    // A cancellation whose record holds the network's approval number was made: marking it
    // checked keeps that number as its outcome, so it is never sent again.
    const QString held = payintent::keyValue(i.result, QStringLiteral("approval")).trimmed();
    if (isCancelRequest(i) && !held.isEmpty())
        return inOneTransaction(db, i,
                                payintent::keyText({{QStringLiteral("staff"), QStringLiteral("approved")},
                                                    {QStringLiteral("approval"), held}}),
                                {});
    return inOneTransaction(db, i, payintent::keyText({{QStringLiteral("staff"), QStringLiteral("checked")}}), {});
}

} // namespace paychecks
