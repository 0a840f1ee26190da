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
#include "payment/PaymentCommit.h"
#include "payment/prepaid/PrepaidRow.h"
#include "payment/vorla/VorlaApproval.h"
#include "core/store/StoreTransaction.h"
#include "core/text/Particle.h"

#include <QLocale>
#include <QSet>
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
                why = Words::store().label(DSP_LABEL_ALREADY_SETTLED, "이미 처리되었습니다");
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
    // an order that cannot be read is not said to be gone, nor one that became a sale
    return !i.ordStamp.isEmpty() && i.posNo.trimmed() == settings().CurPosNO.trimmed() && ordersStored(db, i) == 0
           && !(i.ordNo > 0 && saleSeqOf(db, i) > 0);
}

namespace {

// The approval row (TRS "CB") or its cancellation (TRS "CD") of a card or Vorla charge as staff
// book it, in the columns the kiosk's own rows fill; a cancellation is saved as the card
// dialog's is, which marks the approval it undoes.
VanRow staffVanRow(const Intent &i, bool cancellation, const QString &no, const QString &when)
{
    VanRow row;
    row.TRS = cancellation ? QStringLiteral("CD") : QStringLiteral("CB");
    row.TERMNO = payintent::keyValue(i.keys, QStringLiteral("terminal"));
    row.CustNo = when.left(8);
    row.MESSAGE1 = cancellation ? QStringLiteral("직원확인 취소") : QStringLiteral("직원확인 승인");
    row.SALEDATE = when;
    row.PASSNO = no;
    row.RCVCOD = i.kind == Kind::Vorla ? QStringLiteral("TONG") : QString();
    row.FILLER = businessDay().SALEORIGIN;
    row.MONTHDIV = QStringLiteral("%1").arg(payintent::keyValue(i.keys, QStringLiteral("months")).toInt(), 2, 10,
                                            QLatin1Char('0'));
    row.TOTAMOUNT = QStringLiteral("%1").arg(i.amount, 9, 10, QLatin1Char('0'));
    row.ETX = QStringLiteral("00");
    row.CR = i.posNo;
    return row;
}

// A Vorla approval staff book leaves what its cancellation from the sales list reads: the
// VAN_VORLA row with the trade its late answer gave (on the record until the settlement
// overwrites it). Without one on record (a number staff typed) nothing is written: the sales
// list sends staff to the service.
bool vorlaRowFromRecord(QSqlDatabase &d, const Intent &i, qint64 key, const QString &no, const QString &when,
                        QString *why)
{
    const auto fact = [&](const char *name) { return payintent::keyValue(i.result, QLatin1String(name)).trimmed(); };
    if (fact("trade").isEmpty() || fact("approval") != no)
        return true;
    QSqlQuery q(d);
    q.prepare(QStringLiteral("SELECT COUNT(*) FROM VAN_VORLA WHERE ISEQ = ?"));
    q.addBindValue(key);
    if (!q.exec() || !q.next()) {
        *why = q.lastError().text();
        return false;
    }
    if (q.value(0).toInt() > 0)
        return true; // the payment's own
    TRec row;
    row.ETX = i.posNo.trimmed();
    row.METHODTYPE = QStringLiteral("APPROVAL");
    row.SERVICETYPE = fact("service");
    row.TRADE_METHOD = QStringLiteral("APPROVAL");
    row.TRADE_NO = fact("trade");
    row.APPROVAL_NO = no;
    row.APPROVAL_TIME = fact("date").isEmpty() ? when : fact("date");
    row.TRADE_DATE = fact("traded").isEmpty() ? row.APPROVAL_TIME : fact("traded");
    row.INSTALLMENT = QStringLiteral("00");
    row.TOTALAMT = QString::number(i.amount);
    row.APPRAMT = fact("answered").isEmpty() ? row.TOTALAMT : fact("answered");
    row.COUPONAMT = fact("coupon");
    row.POINTAMT = fact("point");
    row.APPROVALCOMPNANYCODE = fact("company");
    return insertVanVorlaRow(d, int(key), row, why);
}

// The approval row the record itself names (a late approval stored on it, a row listed with no
// record) when it holds `no`: its key, 0 when the record names none of that number, -1 when it
// cannot be read.
qint64 ownApprovalRow(QSqlDatabase &d, const Intent &i, const QString &no)
{
    qint64 key = i.rowKey;
    if (key <= 0)
        key = payintent::keyValue(i.result, QStringLiteral("row")).trimmed().toLongLong();
    if (key <= 0 || i.kind == Kind::Prepaid)
        return 0;
    QSqlQuery q(d);
    q.prepare(QStringLiteral("SELECT COUNT(*) FROM VAN WHERE ISEQ = ? AND TRS = 'CB' AND TRIM(PASSNO) = ? AND "
                             "TRIM(CR) = ?"));
    q.addBindValue(key);
    q.addBindValue(no);
    q.addBindValue(i.posNo.trimmed());
    if (!q.exec() || !q.next())
        return -1;
    return q.value(0).toInt() > 0 ? key : 0;
}

// An approval row already stored that staff book for the record: false (with staff's words)
// when it is another payment's already (a sale's, an open order's, another record's) or
// cancelled.
bool approvalRowFree(QSqlDatabase &d, const Intent &i, qint64 key, const QString &no, QString *why)
{
    QSqlQuery q(d);
    q.prepare(
        QStringLiteral("SELECT (SELECT COUNT(*) FROM VAN WHERE ISEQ = ? AND COALESCE(STRS, '') = '1') "
                       "+ (SELECT COUNT(*) FROM HSALETOTAL WHERE REGSEQ = ? AND POSNO = ?) "
                       "+ (SELECT COUNT(*) FROM WHSALETOTAL WHERE REGSEQ = ? AND POSNO = ?) "
                       "+ (SELECT COUNT(*) FROM HTABLE_SUB WHERE CARDSEQ = ? AND POSNO = ?) "
                       "+ (SELECT COUNT(*) FROM PAY_INTENT WHERE ROWKEY = ? AND ID <> ? AND KIND IN ('CARD', 'VORLA') "
                       "AND TRIM(STATE) = 'DONE') FROM RDB$DATABASE"));
    const int pos = i.posNo.toInt();
    for (const QVariant &v : {QVariant(key), QVariant(key), QVariant(pos), QVariant(key), QVariant(pos), QVariant(key),
                              QVariant(pos), QVariant(key), QVariant(i.id)})
        q.addBindValue(v);
    bool taken = true;
    if (q.exec() && q.next())
        taken = q.value(0).toInt() > 0;
    else {
        *why = q.lastError().text();
        return false;
    }
    // ... or booked by staff for another record
    QSqlQuery o(d);
    o.prepare(QStringLiteral("SELECT ID, RESULT FROM PAY_INTENT WHERE ID <> ? AND RESULT CONTAINING 'row='"));
    o.addBindValue(i.id);
    if (!o.exec()) {
        *why = o.lastError().text();
        return false;
    }
    while (!taken && o.next())
        taken = payintent::keyValue(o.value(1).toString(), QStringLiteral("row")).trimmed().toLongLong() == key;
    if (!taken)
        return true;
    *why = QStringLiteral("승인번호 %1 승인은 이미 다른 결제로 기록되어 있거나 취소되었습니다. 번호를 확인하세요.")
               .arg(no);
    return false;
}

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
    const QList<QPair<QString, QString>> said{{QStringLiteral("staff"), QStringLiteral("approved")},
                                              {QStringLiteral("approval"), no},
                                              {QStringLiteral("date"), when}};
    // read when the settlement is written, after the row: an approval that pays no order says
    // so and names its row, so it stays on staff's list until it is cancelled
    QString decision = payintent::keyText(said);
    Outcome out = inOneTransaction(db, i, decision, [&](QSqlDatabase &d, QString *why) {
        decision = payintent::keyText(said);
        paidOrder = i.posNo.trimmed() == settings().CurPosNO.trimmed() && orderStored(d, i);
        const auto noSale = [&] {
            if (!paidOrder)
                decision = payintent::keyText(QList<QPair<QString, QString>>(said)
                                              << qMakePair(QStringLiteral("sale"), QStringLiteral("none"))
                                              << qMakePair(QStringLiteral("row"), QString::number(key)));
        };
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
            noSale();
            return key > 0 && keyIntoOrder(d, i, PaymentKeyColumn::AdvSeq, key, why);
        }
        // one approval is stored once: the record's own row (a late approval's) or the row already
        // stored for this very charge (its number at this network's terminal on its day) is
        // booked as it stands
        qint64 stored = ownApprovalRow(d, i, no);
        if (stored == 0)
            stored = storedApprovalRow(d, {i.posNo, no, payintent::keyValue(i.keys, QStringLiteral("terminal")),
                                           when.left(8), i.kind == Kind::Vorla});
        if (stored < 0) {
            *why = QStringLiteral("승인 기록을 읽지 못했습니다");
            return false;
        }
        if (stored > 0) {
            if (!approvalRowFree(d, i, stored, no, why))
                return false;
            key = stored;
            noSale();
            return (i.kind != Kind::Vorla || vorlaRowFromRecord(d, i, key, no, when, why))
                   && keyIntoOrder(d, i, PaymentKeyColumn::CardSeq, key, why);
        }
        VanRow row = staffVanRow(i, false, no, now);
        SqlApprovalStore store(d, true);
        if (!store.saveVan(row, 0, why))
            return false;
        key = row.ISEQ;
        noSale();
        return (i.kind != Kind::Vorla || vorlaRowFromRecord(d, i, key, no, when, why))
               && keyIntoOrder(d, i, PaymentKeyColumn::CardSeq, key, why);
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
        *why = Words::store()
                   .word("교환권 %1에 남은 금액이 %2보다 적습니다", "voucher %1 owes less than %2")
                   .arg(number)
                   .arg(paid);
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

// The cancellation of an approval with no sale, by the kind of its charge.
moneyguard::Effect cancelEffectOf(const Intent &i)
{
    switch (i.kind) {
    case Kind::Vorla: return moneyguard::Effect::VorlaCancel;
    case Kind::Prepaid: return moneyguard::Effect::PrepaidCancel;
    // only a charge is booked as an approval with no sale: the rest never get here
    case Kind::Card:
    case Kind::CashReceipt:
    case Kind::Points:
    case Kind::Payout:
    case Kind::Accept:
    case Kind::Outputs:
    case Kind::Unknown: break;
    }
    return moneyguard::Effect::CardCancel;
}

moneyguard::Request cancelRequestOf(const Intent &i, const QString &keys = {})
{
    const ApprovalToCancel a = approvalToCancel(i);
    return moneyguard::Request::forThing({moneyguard::Thing::Sale, {}}, cancelEffectOf(i), a.amount, i.network, keys,
                                         a.approvalNo);
}

// The approval row's cancelled mark: 1 marked, 0 not, -1 not readable or not there.
int vanMark(QSqlDatabase db, qint64 rowKey)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT COALESCE(STRS, '') FROM VAN WHERE ISEQ = ?"));
    q.addBindValue(rowKey);
    if (!q.exec() || !q.next())
        return -1;
    return q.value(0).toString().trimmed() == QLatin1String("1") ? 1 : 0;
}

// Staff cancelled the approval with the network's own tools: the cancellation goes on record
// as the guard's once-only effect, settled by staff with its number, and the approval row is
// marked, in one transaction.
Outcome closeCancelled(QSqlDatabase db, const Intent &i, const QString &cancelNo)
{
    const QString no = cancelNo.trimmed();
    if (no.isEmpty())
        return {false, QStringLiteral("취소 승인번호를 입력하세요"), {}, 0};
    const ApprovalToCancel a = approvalToCancel(i);
    const QString decision =
        payintent::keyText({{QStringLiteral("staff"), QStringLiteral("approved")}, {QStringLiteral("approval"), no}});
    QString why;
    const QSqlError e = StoreTransaction::retried(db, QStringLiteral("staff cancellation"), [&](QSqlDatabase &d) {
        moneyguard::MoneyGuard guard(d);
        const moneyguard::Ticket t = guard.beginIn(
            d, cancelRequestOf(i, payintent::keyText({{QStringLiteral("by"), QStringLiteral("staff")}})), &why);
        if (t.verdict.go == moneyguard::Go::Busy) {
            why = QStringLiteral("이전 취소요청의 결과를 알 수 없습니다. 그 기록을 먼저 확인하세요.");
            return QSqlError(why, {}, QSqlError::UnknownError);
        }
        if (t.verdict.go == moneyguard::Go::NoStore)
            return QSqlError(why, {}, QSqlError::UnknownError);
        if (t.asked() && !guard.settleByStaffIn(d, t.id, decision, &why))
            return QSqlError(why, {}, QSqlError::UnknownError);
        if (i.kind != Kind::Prepaid && a.rowKey > 0) {
            // the cancellation row the card dialog's cancellation writes, which marks the approval
            VanRow row = staffVanRow(i, true, no, cashStamp(Clock::now()));
            if (!SqlApprovalStore(d, true).saveVan(row, int(a.rowKey), &why))
                return QSqlError(why, {}, QSqlError::UnknownError);
        }
        return QSqlError();
    });
    const bool ok = e.type() == QSqlError::NoError;
    SetErrorLog(QStringLiteral("결제확인 #%1 판매 없는 승인 %2 취소됨(직원) %3: ")
                    .arg(i.id)
                    .arg(a.approvalNo, ok ? QStringLiteral("처리") : QStringLiteral("실패"))
                + (ok ? no : e.text()));
    if (!ok)
        return {false, e.text(), {}, 0};
    return {true, QStringLiteral("취소 승인번호 %1 닫았습니다").arg(particle::euroRo(no)), {}, 0};
}

} // namespace

bool approvalWithoutSale(const Intent &i)
{
    return (i.kind == Kind::Card || i.kind == Kind::Vorla || i.kind == Kind::Prepaid)
           && i.state == payintent::State::Settled && !isCancelRequest(i)
           && payintent::keyValue(i.result, QStringLiteral("staff")) == QLatin1String("approved")
           && payintent::keyValue(i.result, QStringLiteral("sale")) == QLatin1String("none");
}

ApprovalToCancel approvalToCancel(const Intent &i)
{
    ApprovalToCancel a;
    a.rowKey = payintent::keyValue(i.result, QStringLiteral("row")).trimmed().toLongLong();
    a.approvalNo = payintent::keyValue(i.result, QStringLiteral("approval")).trimmed();
    a.approvalDate = payintent::keyValue(i.result, QStringLiteral("date")).trimmed().left(8);
    a.monthDiv = QStringLiteral("%1").arg(payintent::keyValue(i.keys, QStringLiteral("months")).toInt(), 2, 10,
                                          QLatin1Char('0'));
    a.amount = i.amount;
    bool said = false;
    a.vat = payintent::keyValue(i.keys, QStringLiteral("vat")).toLongLong(&said);
    if (said) {
        a.supply = payintent::keyValue(i.keys, QStringLiteral("supply")).toLongLong();
        a.taxFree = payintent::keyValue(i.keys, QStringLiteral("taxFree")).toLongLong();
        a.service = payintent::keyValue(i.keys, QStringLiteral("service")).toLongLong();
    } else {
        a.vat = i.amount / 11;
        a.supply = i.amount - a.vat;
    }
    return a;
}

namespace {

// Approval rows of this POS stored with no sale, no open order, no cancellation and no record
// naming them (a late answer no run waited for): each is given a record for staff, so the money
// is listed, booked and given back as any other approval. False when they cannot be read.
bool recordLoneApprovals(QSqlDatabase db, const QString &posNo)
{
    const int pos = posNo.trimmed().toInt();
    QSqlQuery q(db);
    q.prepare(QStringLiteral(
        "SELECT V.ISEQ, V.PASSNO, V.SALEDATE, V.TOTAMOUNT, COALESCE(V.RCVCOD, ''), V.TERMNO, V.MONTHDIV FROM VAN V "
        "WHERE V.TRS = 'CB' AND COALESCE(V.STRS, '') <> '1' AND TRIM(V.CR) = ? "
        "AND NOT EXISTS (SELECT 1 FROM HSALETOTAL S WHERE S.REGSEQ = V.ISEQ AND S.POSNO = ?) "
        "AND NOT EXISTS (SELECT 1 FROM WHSALETOTAL S WHERE S.REGSEQ = V.ISEQ AND S.POSNO = ?) "
        "AND NOT EXISTS (SELECT 1 FROM HTABLE_SUB T WHERE T.CARDSEQ = V.ISEQ AND T.POSNO = ?) "
        "AND NOT EXISTS (SELECT 1 FROM PAY_INTENT P WHERE P.ROWKEY = V.ISEQ AND P.KIND IN ('CARD', 'VORLA')) "
        "ORDER BY V.ISEQ"));
    q.addBindValue(posNo.trimmed());
    q.addBindValue(pos);
    q.addBindValue(pos);
    q.addBindValue(pos);
    if (!q.exec())
        return false;
    struct Lone
    {
        qint64 key;
        QString no, when, terminal, months;
        qint64 amount;
        bool vorla;
    };
    QList<Lone> lone;
    while (q.next())
        lone << Lone{q.value(0).toLongLong(),
                     q.value(1).toString().trimmed(),
                     q.value(2).toString().trimmed(),
                     q.value(5).toString().trimmed(),
                     q.value(6).toString().trimmed(),
                     q.value(3).toString().trimmed().toLongLong(),
                     q.value(4).toString().trimmed() == QLatin1String("TONG")};
    if (lone.isEmpty())
        return true;
    // rows staff booked with no sale are named in their record's result
    QSqlQuery named(db);
    if (!named.exec(QStringLiteral("SELECT RESULT FROM PAY_INTENT WHERE RESULT CONTAINING 'row='")))
        return false;
    QSet<qint64> rows;
    while (named.next())
        rows << payintent::keyValue(named.value(0).toString(), QStringLiteral("row")).trimmed().toLongLong();
    moneyguard::MoneyGuard guard(db);
    for (const Lone &l : lone) {
        if (rows.contains(l.key))
            continue;
        moneyguard::Request r = moneyguard::Request::forThing(
            {moneyguard::Thing::Sale, {}}, l.vorla ? moneyguard::Effect::VorlaCharge : moneyguard::Effect::CardCharge,
            l.amount, l.vorla ? QStringLiteral("VORLA") : QStringLiteral("VAN%1").arg(settings().VANGB),
            payintent::keyText({{QStringLiteral("request"), QStringLiteral("approval")},
                                {QStringLiteral("terminal"), l.terminal},
                                {QStringLiteral("months"), QString::number(l.months.toInt())}}));
        r.posNo = posNo.trimmed();
        r.rowKey = l.key;
        guard.recordForStaff(r, QStringLiteral("approval stored with no record"),
                             payintent::keyText({{QStringLiteral("approval"), l.no},
                                                 {QStringLiteral("date"), l.when},
                                                 {QStringLiteral("row"), QString::number(l.key)}}));
    }
    return true;
}

} // namespace

QList<Intent> waitingForStaff(QSqlDatabase db, const QString &posNo, bool *ok)
{
    const bool lonesRead = recordLoneApprovals(db, posNo);
    bool read = false;
    QList<Intent> out = payintent::awaitingStaff(db, posNo, &read);
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT ID FROM PAY_INTENT WHERE POSNO = ? AND STATE = 'SETTLED' AND KIND IN ('CARD', "
                             "'VORLA', 'PREPAID') AND RESULT CONTAINING 'sale=none' ORDER BY ID"));
    q.addBindValue(posNo.trimmed());
    if (!q.exec())
        read = false;
    QList<qint64> ids;
    while (q.next())
        ids << q.value(0).toLongLong();
    for (const qint64 id : ids) {
        const Intent i = payintent::byId(db, id);
        if (!approvalWithoutSale(i))
            continue;
        // a cancellation of unknown outcome is on the list itself: the approval is not listed twice
        const moneyguard::Verdict v = moneyguard::MoneyGuard(db).check(cancelRequestOf(i));
        if (v.go == moneyguard::Go::Busy)
            continue;
        if (v.go == moneyguard::Go::NoStore)
            read = false;
        const bool cancelled =
            i.kind == Kind::Prepaid ? v.go == moneyguard::Go::Done : vanMark(db, approvalToCancel(i).rowKey) == 1;
        if (!cancelled)
            out << i;
    }
    if (ok)
        *ok = read && lonesRead;
    return out;
}

Outcome cancelApproval(QSqlDatabase db, const Intent &i, const CardCancelRun &cardCancel)
{
    const Intent now = payintent::byId(db, i.id);
    if (!approvalWithoutSale(now) || now.kind != Kind::Card)
        return {false, QStringLiteral("이 기록에는 그 처리를 할 수 없습니다"), {}, 0};
    const ApprovalToCancel a = approvalToCancel(now);
    const int marked = vanMark(db, a.rowKey);
    if (a.approvalNo.isEmpty() || marked < 0)
        return {false, QStringLiteral("승인 기록(승인번호 %1)을 읽지 못했습니다").arg(a.approvalNo), {}, 0};
    if (marked == 1)
        return {true, QStringLiteral("이미 취소되었습니다"), {}, 0};
    const moneyguard::Request request = cancelRequestOf(now);
    bool read = false;
    const QList<Intent> earlier =
        payintent::ofRef(db, request.posNo, moneyguard::effectWord(request.effect), a.approvalNo, &read);
    const moneyguard::Verdict v = moneyguard::MoneyGuard(db).check(request);
    if (!read || v.go == moneyguard::Go::NoStore)
        return {false, QStringLiteral("결제 기록을 읽지 못했습니다. 잠시 뒤 다시 하세요."), {}, 0};
    if (v.go == moneyguard::Go::Busy) {
        SetErrorLog(QStringLiteral("payment check #%1: approval %2 with no sale, an earlier cancellation unknown, "
                                   "nothing asked")
                        .arg(now.id)
                        .arg(a.approvalNo));
        return {
            false,
            QStringLiteral("이전 취소요청의 결과를 알 수 없습니다. 목록의 신용카드 승인취소 기록을 먼저 확인하세요."),
            {},
            0};
    }
    QString why;
    if (v.go == moneyguard::Go::Done) {
        // cancelled at the network by an earlier request whose row is not stored: its
        // cancellation row is written now (it marks the approval), never sent again
        const QString cancelNo = payintent::keyValue(v.earlier.result, QStringLiteral("approval")).trimmed();
        const QSqlError e = StoreTransaction::retried(db, QStringLiteral("approval mark"), [&](QSqlDatabase &d) {
            VanRow row = staffVanRow(now, true, cancelNo, cashStamp(Clock::now()));
            return SqlApprovalStore(d, true).saveVan(row, int(a.rowKey), &why)
                       ? QSqlError()
                       : QSqlError(why, {}, QSqlError::UnknownError);
        });
        SetErrorLog(QStringLiteral("payment check #%1: approval %2 with no sale, cancelled by an earlier request, "
                                   "marked without asking again %3")
                        .arg(now.id)
                        .arg(a.approvalNo, e.text()));
        if (e.type() != QSqlError::NoError)
            return {false, e.text(), {}, 0};
        return {true, QStringLiteral("결제망의 취소가 이미 기록되어 있어 다시 보내지 않고 닫았습니다"), {}, 0};
    }
    const qint64 newest = earlier.isEmpty() ? 0 : earlier.last().id;
    const int key = cardCancel ? cardCancel(a) : 0;
    SetErrorLog(QStringLiteral("payment check #%1: approval %2 with no sale, cancellation asked, its row %3")
                    .arg(now.id)
                    .arg(a.approvalNo)
                    .arg(key));
    if (key > 0 && vanMark(db, a.rowKey) == 1) {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("SELECT PASSNO FROM VAN WHERE ISEQ = ?"));
        q.addBindValue(key);
        const QString cancelNo = q.exec() && q.next() ? q.value(0).toString().trimmed() : QString();
        return {true,
                cancelNo.isEmpty() ? QStringLiteral("승인을 취소했습니다")
                                   : QStringLiteral("승인을 취소했습니다 (취소 승인번호 %1)").arg(cancelNo),
                {},
                0};
    }
    // what the request left on record says what happened
    Intent asked;
    for (const Intent &c : payintent::ofRef(db, request.posNo, moneyguard::effectWord(request.effect), a.approvalNo))
        if (c.id > newest)
            asked = c;
    const QString kept = QStringLiteral(" 승인은 그대로이며 이 기록은 목록에 남습니다.");
    if (asked.id == 0)
        return {false,
                QStringLiteral("취소를 보내지 못했습니다 (카드 단말기 화면이 닫혔거나 결제망을 쓸 수 없습니다).")
                    + kept,
                {},
                0};
    if (asked.state == payintent::State::Refused) {
        // "<end>: <the network's words>": the network's words
        QString said = asked.result;
        if (const qsizetype colon = said.indexOf(QStringLiteral(": ")); colon >= 0)
            said = said.mid(colon + 2);
        said = said.trimmed();
        return {false,
                QStringLiteral("결제망이 취소를 거절했습니다")
                    + (said.isEmpty() ? QString() : QStringLiteral(": ") + said) + QLatin1Char('.') + kept,
                {},
                0};
    }
    return {false,
            QStringLiteral("취소 응답이 없어 결과를 알 수 없습니다. 목록의 신용카드 승인취소 기록에서 확인하세요 (다시 "
                           "보내지 않습니다)."),
            {},
            0};
}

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
    case Decision::CancelledElsewhere: return closeCancelled(db, i, approvalNo);
    case Decision::CancelApproval: return {false, QStringLiteral("이 기록에는 그 처리를 할 수 없습니다"), {}, 0};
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
