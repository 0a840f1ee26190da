/*
 * Drives the cancellation of one sale: it refuses a marked sale, reserves a new bill number, and
 * asks findPriorReversal what an interrupted earlier attempt already reversed. Coupon, points and
 * payment are then undone through the SaleCancelServices callbacks, each skipped when the earlier
 * attempt already did it, so a retry never reverses the same payment twice. Only then is the
 * negated sale stored with storeSaleCancel, after which the kitchen rows are cleared, a notice is
 * sent and the new list row is returned.
 */
#include "manager/sales/SaleCancelRun.h"

#include "core/store/BusinessDay.h"
#include "core/runtime/Clock.h"
#include "core/text/Common.h"
#include "core/settings/Language.h"
#include "core/runtime/Log.h"
#include "core/store/Numbering.h"
#include "core/settings/Settings.h"
#include "core/devices/Frames.h"
#include "core/settings/PointService.h"
#include "payment/card/VanPaymentRun.h"
#include "payment/points/PointRows.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

// Without a message callback every prompt answers "mrCancel", so any confirmation counts as
// declined.
QString ask(const SaleCancelServices &s, const QString &text, int style)
{
    return s.message ? s.message(text, style) : QStringLiteral("mrCancel");
}

// Keeps digits only, e.g. "12:34" becomes "1234".
QString digitsOnly(const QString &text)
{
    QString out;
    for (const QChar c : text)
        if (c.isDigit())
            out += c;
    return out;
}

// One-line description of the sale's key, amounts and approval rows for the error log.
QString saleText(const SaleRow &r)
{
    return QStringLiteral("%1 (%2/%3/%4) card %5 cash %6 Van %7 receipt %8")
        .arg(r.billNo, r.mjdt)
        .arg(r.posNo)
        .arg(r.pseq)
        .arg(r.credit)
        .arg(r.cash)
        .arg(r.regSeq)
        .arg(r.ordNo);
}

} // namespace

SaleCancelOutcome runSaleCancel(QSqlDatabase db, const SaleRow &row, const SaleDetail &detail,
                                const SaleCancelServices &s)
{
    SaleCancelOutcome out;
    const auto &msg = storeLang().sMSG_ARRAY_COMMON;
    // Any mark on the row refuses the cancellation before anything is reserved or asked.
    if (row.mark() != 0) {
        ask(s, msg[DSP_MSG_COMMON_ALREADY_CANCELLED], 2);
        out.end = SaleCancelOutcome::End::Refused;
        return out;
    }
    // The new sale number first: without one nothing is undone at all.
    const int newPseq = MaxBillNo(db);
    // A negative number means no sequence could be read; nothing has been changed yet.
    if (newPseq < 0) {
        SetErrorLog(QStringLiteral("sale cancel: no bill number, sale %1 left as it was").arg(row.billNo));
        ask(s, msg[DSP_MSG_COMMON_DB_ERROR], 2);
        out.end = SaleCancelOutcome::End::Failed;
        return out;
    }
    const PriorReversal prior = findPriorReversal(db, row);
    if (!prior.error.isEmpty()) {
        SetErrorLog(QStringLiteral("sale cancel: earlier reversals not readable: ") + prior.error);
        ask(s, msg[DSP_MSG_COMMON_DB_ERROR] + QLatin1Char('\r') + prior.error, 2);
        out.end = SaleCancelOutcome::End::Failed;
        return out;
    }
    // Card takes priority: a sale with both amounts is cancelled as a card sale, and cash only
    // when credit is 0 or less.
    const bool cardPart = row.credit > 0;
    const bool cashPart = !cardPart && row.cash > 0;
    // An earlier cancellation of this payment whose outcome nobody knows yet is never asked again:
    // staff settle it first (the payments waiting for them).
    if ((cardPart && prior.cardPending) || (cashPart && !row.sendGb.trimmed().isEmpty() && prior.receiptPending)) {
        SetErrorLog(QStringLiteral("sale cancel: an earlier cancellation's outcome is unknown, not asked again: ")
                    + saleText(row));
        ask(s, QString::fromUtf8(kCancelPending), 2);
        out.end = SaleCancelOutcome::End::Failed;
        return out;
    }
    // The card counts as reversed by the Van or guard record; cash only by a refund row in the
    // journal, since a cancelled receipt alone does not refund the money.
    const bool reversed = (cardPart && prior.card) || (cashPart && prior.refund);
    const bool debug = settings().bDebug == QLatin1String("1");
    const int pointGb = settings().PointGB;
    int pointRow = 0;

    // An earlier attempt got as far as the payment: its coupon step was done then.
    const bool paymentStarted = reversed || prior.cashReceipt;
    // Coupon cancellation is asked only from the Member point service. After a failure the run
    // continues only when the operator answers mrOK to the second prompt.
    if (!paymentStarted && row.dseq > 0 && pointGb == PointService::Member) {
        const QString reply = s.ASPCouponCancel ? s.ASPCouponCancel(detail.COUPON_NO) : QString();
        if (CutString_s(reply, 1) != QLatin1String("00")) {
            ask(s, QStringLiteral("사용쿠폰 취소실패 ") + reply, 2);
            if (ask(s, QStringLiteral("사용쿠폰 취소실패로 복원되지않았습니다. 계속진행하시겠습니까?"), 1)
                != QLatin1String("mrOK"))
                return out;
        }
    }

    if (row.pregSeq > 0 && detail.PointSEQ != QLatin1String("0")) {
        // The points of this sale were cancelled by an earlier attempt that stopped later on.
        const int earlier = earlierPointCancelRow(db, row.pregSeq);
        // A negative value is a read error; a positive one is an earlier point cancellation row,
        // reused as is.
        if (earlier < 0) {
            SetErrorLog(QStringLiteral("sale cancel: earlier point cancellations not readable: ") + saleText(row));
            ask(s, msg[DSP_MSG_COMMON_DB_ERROR], 2);
            out.end = SaleCancelOutcome::End::Failed;
            return out;
        }
        if (earlier > 0) {
            pointRow = earlier;
        } else if (reversed) {
            SetErrorLog(QStringLiteral("sale cancel: payment already reversed, points not cancelled: ")
                        + saleText(row));
        } else if (pointGb == PointService::Member) {
            if ((s.compNo ? s.compNo() : QString()).isEmpty()) {
                SetErrorLog(QStringLiteral("COMPNPO 검색실패"));
                ask(s, QStringLiteral("포인트 매장정보 검색실패, 잠시 후 다시 시도하세요"), 2);
                return out;
            }
            QString date, time, balance;
            if (!s.m_saves_io_c_v2 || !s.m_saves_io_c_v2(detail.POINT_SEQ_NO, detail.MEM_NO, date, time, balance))
                return out;
            if (s.m_msales_in_c)
                s.m_msales_in_c(detail.MEM_NO, detail.MS_NO);
            date = digitsOnly(date);
            // The time gets "00" seconds appended, e.g. "12:34" becomes "123400".
            time = digitsOnly(time) + QStringLiteral("00");
            pointRow = s.PointSaveCancel ? s.PointSaveCancel(row, detail, balance, date, time) : 0;
            // A failed internal save is only logged; the cancellation goes on with pointRow 0.
            if (pointRow <= 0)
                SetErrorLog(QStringLiteral("(적립완료)다음오류로 내부적립정보를 저장하지못하였습니다. ")
                            + saleText(row));
        } else if (pointGb == PointService::Touching) {
            QString date, time, balance;
            if (!s.T_saves_io_c || !s.T_saves_io_c(detail.POINT_SEQ_NO, date, time, balance))
                return out;
            pointRow = s.PointSaveCancel ? s.PointSaveCancel(row, detail, balance, date, time) : 0;
        } else {
            SetErrorLog(
                QStringLiteral("sale cancel stopped: points of service %1 no longer configured (PointGB %2): %3")
                    .arg(row.pregSeq)
                    .arg(pointGb)
                    .arg(saleText(row)));
            return out;
        }
    }

    QString kind;
    int approval = 0;
    if (cardPart) {
        kind = QStringLiteral("Credit");
        if (prior.card) {
            // Reuses the earlier reversal's row, which may be 0 when it could not be found;
            // nothing is asked of the network.
            approval = prior.cardKey;
            SetErrorLog(QStringLiteral("sale cancel: card already cancelled (Van %1), stored now: ").arg(approval)
                        + saleText(row));
        } else {
            // Vorla_GB picks the Tong cancellation; either answer of 0 or less, or a missing
            // callback, stops the run.
            approval = detail.Vorla_GB ? (s.TongCancel ? s.TongCancel() : 0) : (s.CreditCancel ? s.CreditCancel() : 0);
            if (approval <= 0)
                return out;
        }
    } else if (cashPart) {
        kind = QStringLiteral("Cash");
        // A receipt is cancelled only when the sale carries a receipt reference; otherwise
        // approval stays 0.
        if (!row.sendGb.trimmed().isEmpty()) {
            if (prior.cashReceipt) {
                approval = prior.receiptKey;
            } else {
                approval = s.CashRCancel ? s.CashRCancel() : 0;
                if (approval <= 0)
                    return out;
            }
        }
        // An already booked refund skips the cash step, and in debug mode the cash step is skipped
        // as well.
        if (prior.refund)
            SetErrorLog(QStringLiteral("sale cancel: refund already booked, stored now: ") + saleText(row));
        else if (!debug && !(s.CashCancel && s.CashCancel(row)))
            return out;
    }

    SaleCancelInput in;
    in.row = row;
    in.kind = kind;
    in.approvalRow = approval;
    in.pointRow = pointRow;
    in.businessDate = businessDay().SALEORIGIN;
    in.posNo = settings().CurPosNO.trimmed().toInt();
    in.newPseq = newPseq;
    in.now = Clock::now();
    const SaleCancelResult stored = storeSaleCancel(db, in);
    // Another attempt marked the sale between the check above and the store.
    if (stored.end == SaleCancelResult::End::AlreadyCancelled) {
        ask(s, msg[DSP_MSG_COMMON_ALREADY_CANCELLED], 2);
        out.end = SaleCancelOutcome::End::Refused;
        return out;
    }
    if (stored.end != SaleCancelResult::End::Stored) {
        // The log names which payment was already reversed and its row, since that reversal stays
        // done while nothing was stored.
        SetErrorLog(QStringLiteral("sale cancel not stored: %1 / %2; %3 reversed as %4 row %5")
                        .arg(stored.error, stored.statement, saleText(row), kind.isEmpty() ? QStringLiteral("-") : kind)
                        .arg(approval));
        ask(s, msg[DSP_MSG_COMMON_DB_ERROR] + stored.error + QLatin1Char('/') + stored.statement, 2);
        out.end = SaleCancelOutcome::End::Failed;
        return out;
    }

    const TSettings &st = settings();
    // Only with the kitchen monitor or order list on and advance mode off; the first item's time
    // identifies the kitchen rows, and a failure is shown without undoing the stored cancellation.
    if ((st.useKITmonitor || st.useOrderListOpt) && !st.useAdvance && !detail.items.isEmpty()) {
        const SaleItemLine &first = detail.items.first();
        SetErrorLog(
            QStringLiteral("%1/%2/%3/%4").arg(first.iseq).arg(first.pntm.trimmed()).arg(row.tableNo).arg(st.CurPosNO));
        QString error, statement;
        if (!cancelKitchenRows(db, row.tableNo, st.CurPosNO, first.pntm, in.now, &error, &statement))
            ask(s, msg[DSP_MSG_COMMON_DB_ERROR] + error + QLatin1Char('/') + statement, 2);
    }
    if ((st.useKITmonitor2 || st.useKITmonitor) && s.sendNotice)
        s.sendNotice(orderNoticePayload(st.CurPosNO, QString::number(row.tableNo)));

    out.end = SaleCancelOutcome::End::Stored;
    out.added = cancellationRow(in, stored);
    return out;
}
