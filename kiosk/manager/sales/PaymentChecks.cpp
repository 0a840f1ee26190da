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

QString won(qint64 amount)
{
    // "12,000원", "12,000 won"
    const QString unit = commonText(DSP_MSG_COMMON_WON, "원");
    const bool word = !unit.isEmpty() && unit.at(0).isLetter() && unit.at(0).unicode() < 0x80;
    return QLocale().toString(amount) + (word ? QStringLiteral(" ") : QString()) + unit;
}

// The sale a refund or cancellation is for: its bill number, else its key.
QString saleText(const Intent &i)
{
    const QString bill = payintent::keyValue(i.keys, QStringLiteral("bill")).trimmed();
    return bill.isEmpty() ? i.thingKey : bill;
}

bool isCancelRequest(const Intent &i);
QString kindWordOf(const Intent &i);

QString kindText(const Intent &i)
{
    if (isCancelRequest(i) && i.kind != Kind::Payout)
        return kindWordOf(i) + QLatin1Char(' ') + shownWord("승인취소", "cancellation") + QLatin1Char(' ') + i.ref;
    if (i.thing == QLatin1String("PREORDER"))
        return shownWord("사전주문", "Pre-order") + QLatin1Char(' ') + kindWordOf(i);
    return kindWordOf(i);
}

QString kindWordOf(const Intent &i)
{
    switch (i.kind) {
    case Kind::Card: return commonText(DSP_MSG_COMMON_CARD, "신용카드");
    case Kind::CashReceipt: return commonText(DSP_MSG_COMMON_CASH_RECEIPT, "현금영수증");
    case Kind::Vorla: return commonText(DSP_MSG_COMMON_VORLA, "VORLA");
    case Kind::Prepaid: return commonText(DSP_MSG_COMMON_PREPAID_CARD, "선불카드");
    case Kind::Points:
        return commonText(DSP_MSG_COMMON_POINT, "포인트") + QLatin1Char('/')
               + commonText(DSP_MSG_COMMON_COUPON, "쿠폰");
    case Kind::Payout:
        if (i.effect == QLatin1String("REFUND"))
            return shownWord("환불", "Refund") + QLatin1Char(' ') + saleText(i);
        if (i.effect == QLatin1String("VPAYOUT"))
            return shownWord("교환권 지급", "Voucher payout") + QLatin1Char(' ') + i.thingKey;
        if (i.effect == QLatin1String("DISPENSE"))
            return shownWord("금액 배출", "Amount dispense");
        return payintent::keyValue(i.keys, QStringLiteral("purpose")) == QLatin1String("payback")
                   ? commonText(DSP_MSG_COMMON_CASH_RETURNED, "투입금 반환")
                   : commonText(DSP_MSG_COMMON_CHANGE, "거스름돈");
    case Kind::Accept: return commonText(DSP_MSG_COMMON_CASH_INSERTED, "현금투입");
    case Kind::Outputs: return commonText(DSP_MSG_COMMON_ORDER_OUTPUTS, "주문출력");
    case Kind::Unknown: break;
    }
    return commonText(DSP_MSG_COMMON_UNKNOWN, "알수없음") + QLatin1Char('(') + i.kindText.left(10) + QLatin1Char(')');
}

bool isCancelRequest(const Intent &i)
{
    return payintent::keyValue(i.keys, QStringLiteral("request")) == QLatin1String("cancel");
}

QString timeText(const QString &stamp)
{
    if (stamp.size() < 14)
        return stamp;
    return stamp.mid(8, 2) + QLatin1Char(':') + stamp.mid(10, 2) + QLatin1Char(':') + stamp.mid(12, 2);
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
bool keyIntoOrder(QSqlDatabase &db, const Intent &i, PaymentKeyColumn column, qint64 key, QString *why)
{
    if (i.ordStamp.isEmpty())
        return true;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT COUNT(*) FROM HTABLE_SUB WHERE POSNO = ? AND TABLENO = ? AND DLNAME = ?"));
    q.addBindValue(i.posNo.toInt());
    q.addBindValue(i.tableNo);
    q.addBindValue(i.ordStamp);
    if (!q.exec() || !q.next()) {
        *why = q.lastError().text();
        return false;
    }
    if (q.value(0).toInt() == 0)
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

Outcome approve(QSqlDatabase db, const Intent &i, const QString &approvalNo)
{
    const QString no = approvalNo.trimmed();
    if (no.isEmpty())
        return {false, labelText(DSP_LABEL_ENTER_APPROVAL_NO, "승인번호를 입력하세요"), {}, 0};
    const QString now = Clock::now().toString(QStringLiteral("yyyyMMddHHmmss"));
    qint64 key = 0;
    Outcome out = inOneTransaction(
        db, i,
        payintent::keyText({{QStringLiteral("staff"), QStringLiteral("approved")}, {QStringLiteral("approval"), no}}),
        [&](QSqlDatabase &d, QString *why) {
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
            row.SALEDATE = now;
            row.MESSAGE1 = QStringLiteral("직원확인 승인");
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
    return out;
}

// What staff say was paid out: empty for all of it, else a whole amount up to the record's.
bool paidEntry(const Intent &i, const QString &entry, qint64 *paid)
{
    QString t = entry.trimmed();
    t.remove(QLatin1Char(','));
    if (t.isEmpty()) {
        *paid = i.amount;
        return true;
    }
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
        return {false, shownWord("지급액을 확인하세요", "Check the amount paid out"), {}, 0};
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

Offer offerFor(const Intent &i)
{
    Offer o;
    o.firstText = commonText(DSP_MSG_COMMON_CHECKED, "확인함");
    if (i.damaged())
        return o;
    if (isCancelRequest(i)) {
        if (i.kind == Kind::Points)
            return o;
        // what the network did with the cancellation: the next press reads it
        o.first = Decision::Approved;
        o.firstText = shownWord("취소됨 (승인번호)", "Cancelled (approval no.)");
        o.needsApprovalNo = true;
        o.second = true;
        o.secondDecision = Decision::NotCharged;
        o.secondText = shownWord("취소 안됨", "Not cancelled");
        return o;
    }
    switch (i.kind) {
    case Kind::Card:
    case Kind::Vorla:
    case Kind::Prepaid:
        o.first = Decision::Approved;
        o.firstText = commonText(DSP_MSG_COMMON_APPROVED_WITH_NO, "승인됨 (승인번호)");
        o.needsApprovalNo = true;
        o.second = true;
        o.secondDecision = Decision::NotCharged;
        o.secondText = commonText(DSP_MSG_COMMON_NOT_APPROVED, "승인 안됨");
        return o;
    case Kind::Payout:
        o.first = Decision::PaidOut;
        o.firstText = labelText(DSP_LABEL_PAID_OUT, "지급됨");
        o.needsAmount = true;
        o.second = true;
        o.secondDecision = Decision::NotPaidOut;
        o.secondText = i.effect == QLatin1String("VPAYOUT") || i.effect == QLatin1String("DISPENSE")
                           ? shownWord("미지급", "Not paid out")
                           : labelText(DSP_LABEL_NOT_PAID_OUT, "미지급 (교환권)");
        return o;
    default: return o;
    }
}

QString rowText(const Intent &i)
{
    if (i.thing != QLatin1String("ORDER") && !i.damaged()) // a sale, voucher or the drawer: no order
        return QStringLiteral("[%1] %2  %3").arg(kindText(i), won(i.amount), timeText(i.created));
    return QStringLiteral("[%1] %2  %3 %4  %5")
        .arg(kindText(i), won(i.amount), commonText(DSP_MSG_PRINT_ORDNO, "주문번호"))
        .arg(i.ordNo)
        .arg(timeText(i.created));
}

QString factsText(const Intent &i)
{
    QStringList lines;
    lines << kindText(i) + QStringLiteral(" ") + won(i.amount);
    if (i.thing == QLatin1String("ORDER") || i.damaged())
        lines << QStringLiteral("%1 %2 (%3 %4), POS %5, %6 %7")
                     .arg(commonText(DSP_MSG_PRINT_ORDNO, "주문번호"))
                     .arg(i.ordNo)
                     .arg(commonText(DSP_MSG_COMMON_ORDERED_AT, "주문시각"), i.ordStamp, i.posNo,
                          labelText(DSP_LABEL_MAIN_TITLE, "좌석번호"))
                     .arg(i.tableNo);
    else // a sale, a voucher or the drawer: no order of its own
        lines << QStringLiteral("POS %1").arg(i.posNo);
    lines << QStringLiteral("%1 %2, %3 %4")
                 .arg(commonText(DSP_MSG_COMMON_REQUEST, "요청"), i.created, commonText(DSP_MSG_COMMON_NETWORK, "망"),
                      i.network);
    const QString why = payintent::keyValue(i.result, QStringLiteral("why"));
    if (!why.isEmpty())
        lines << commonText(DSP_MSG_COMMON_REASON, "사유") + QStringLiteral(": ") + why;
    if (i.damaged())
        lines << commonText(DSP_MSG_COMMON_RECORD_DAMAGED, "기록이 손상되었습니다: 아무 처리도 하지 않았습니다.");
    // The record as it stands (secrets masked), for what the lines above leave out.
    lines << QStringLiteral("#%1 %2 %3  %4 [%5]  %6 [%7]")
                 .arg(i.id)
                 .arg(i.kindText, i.stateText, commonText(DSP_MSG_COMMON_REQUEST, "요청"), payintent::maskedKeys(i),
                      labelText(DSP_LABEL_RESULT, "결과"), i.result);
    return lines.join(QLatin1Char('\n'));
}

Outcome decide(QSqlDatabase db, const Intent &i, Decision decision, const QString &approvalNo)
{
    switch (decision) {
    case Decision::Approved:
        if (offerFor(i).first != Decision::Approved)
            return {false, labelText(DSP_LABEL_NO_APPROVAL_NO_TAKEN, "승인번호를 받을 수 없는 기록입니다"), {}, 0};
        if (isCancelRequest(i)) {
            // the network cancelled it: on record for the cancellation's next press, which
            // books it without asking again
            if (approvalNo.trimmed().isEmpty())
                return {false, labelText(DSP_LABEL_ENTER_APPROVAL_NO, "승인번호를 입력하세요"), {}, 0};
            return inOneTransaction(db, i,
                                    payintent::keyText({{QStringLiteral("staff"), QStringLiteral("approved")},
                                                        {QStringLiteral("approval"), approvalNo.trimmed()}}),
                                    {});
        }
        return approve(db, i, approvalNo);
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
