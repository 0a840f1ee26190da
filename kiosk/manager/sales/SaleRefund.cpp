/*
 * Reverses the cash part of a cancelled sale through the cash machine, with each refund kept in
 * step with a money-guard record. CashCancel first asks the guard about this sale's refund, then
 * runs CashDispense, whose record hook opens the guard record for the sale in m_asking. What the
 * machine answered decides the path: book writes the cash journal row and settles the record in
 * one commit, unknown answers go to staff, and refunds with no final answer wait in m_awaiting. If
 * the machine answers after the wait, the late hook books that answer against the stored sale.
 */
#include "manager/sales/SaleRefund.h"
#include "manager/StaffPayout.h"

#include "core/store/CashJournal.h"
#include "core/runtime/Clock.h"
#include "core/settings/KioskSettings.h"
#include "core/settings/Language.h"
#include "cart/CartTotals.h"
#include "core/runtime/Log.h"
#include "core/text/Message.h"
#include "core/devices/CashLink.h"
#include "printing/CashReturnReceipt.h"
#include "sale/MoneyGuard.h"

namespace {

// CashCancel's check and the dispense's record hook both build their request here from the sale's
// date, POS number and sequence, so the check finds a record made on an earlier press.
moneyguard::Request refundRequest(const SaleRow &r, int won)
{
    return moneyguard::Request::forThing(
        moneyguard::For::sale(r.mjdt, r.posNo, r.pseq), moneyguard::Effect::Refund, won, QStringLiteral("CASH"),
        payintent::keyText(
            {{QStringLiteral("bill"), r.billNo}, {QStringLiteral("command"), QStringLiteral("$04,1,%1").arg(won)}}));
}

// The guard's result text. For example, a refund with asked 5000, paid 4000 and unpaid 1000 that
// is not late gives asked=5000, paid=4000, owed=1000, late=0. An unsure answer stores its doubt
// instead, and the machine's own claim only when it gave one (claimed >= 0).
QString refundOutcome(const DispenseResult &r, bool late)
{
    QList<QPair<QString, QString>> keys{{QStringLiteral("asked"), QString::number(r.asked)}};
    if (r.end == DispenseEnd::Unsure) {
        keys << qMakePair(QStringLiteral("why"), QStringLiteral("answer not believed: ") + r.doubt);
        if (r.claimed >= 0)
            keys << qMakePair(QStringLiteral("claimed"), QString::number(r.claimed));
    } else {
        keys << qMakePair(QStringLiteral("paid"), QString::number(r.paid))
             << qMakePair(QStringLiteral("owed"), QString::number(r.unpaid));
    }
    keys << qMakePair(QStringLiteral("late"), late ? QStringLiteral("1") : QStringLiteral("0"));
    return payintent::keyText(keys);
}

} // namespace

SaleRefund::SaleRefund(QSqlDatabase db, CashLink *link, QWidget *window, int machineType, int limitMs,
                       SerialDevices *printer, Hooks hooks)
    : m_db(db)
    , m_link(link)
    , m_window(window)
    , m_machineType(machineType)
    , m_printer(printer)
    , m_hooks(std::move(hooks))
{
    CashDispense::Hooks h;
    h.resendShown = [this](int n) {
        if (m_hooks.retryShown)
            m_hooks.retryShown(n);
    };
    // The id returned here comes back to CashCancel and the late hook as r.intent. m_asking must
    // name the sale before run starts.
    h.record = [this](int won) { return moneyguard::MoneyGuard(m_db).begin(refundRequest(m_asking, won)).id; };
    // The machine answered after the wait ended: what it paid is booked under the sale of
    // that pay-out's own record, so the next cancel press finds the refund and sends no
    // second command.
    h.late = [this](const DispenseResult &r) {
        // The answer is used only when its record is still parked in m_awaiting; any other late
        // answer is dropped here.
        const SaleRow *owner = lateAnswerOwner(m_awaiting, r, QStringLiteral("MNG03"));
        if (!owner)
            return;
        // The row is copied before remove, because remove destroys the hash entry the pointer
        // refers to.
        const SaleRow row = *owner;
        m_awaiting.remove(r.intent);
        SetErrorLog(QStringLiteral("MNG03: late refund answer, sale %1: %2 of %3 paid out")
                        .arg(row.billNo)
                        .arg(r.paid)
                        .arg(r.asked));
        // A late answer that is not believed is passed to staff and not booked, so the refund is
        // not paid out a second time.
        if (r.end == DispenseEnd::Unsure) {
            moneyguard::MoneyGuard(m_db).toStaff(r.intent, refundOutcome(r, true));
            notice(QStringLiteral("환불 지연응답 확인필요: %1 (%2에서 확인)").arg(row.billNo, paymentChecksScreen()));
            return;
        }
        if (book(r.intent, row, r, true))
            notice(QStringLiteral("환불 지연응답: %1 %2원 배출").arg(row.billNo).arg(r.paid));
    };
    m_dispense = std::make_unique<CashDispense>(link, window, machineType, limitMs, h);
}

SaleRefund::~SaleRefund() = default;

void SaleRefund::notice(const QString &text) const
{
    staffNotice(m_hooks.notice, text);
}

bool SaleRefund::CashCancel(const SaleRow &row)
{
    // Cleared first so that lastClaim names only a voucher printed by this call.
    m_claim.clear();
    if (m_window)
        m_window->activateWindow();
    // For machine types 2 and above no refund is paid and false is returned, so the cancellation
    // is not booked.
    if (m_machineType >= 2)
        return false;
    const int amount = int(row.cash);
    // What is on record of this sale's refund decides before the machine is asked.
    const moneyguard::Verdict v = moneyguard::MoneyGuard(m_db).check(refundRequest(row, amount));
    // When a refund is already on record, true lets the cancellation go ahead without a second
    // command, even if the machine is offline.
    if (v.go == moneyguard::Go::Done) {
        SetErrorLog(QStringLiteral("MNG03: refund of sale %1 on record already, not paid again: ").arg(row.billNo)
                    + v.why);
        notice(QStringLiteral("환불이 이미 기록되어 있어 다시 지급하지 않습니다: %1").arg(row.billNo));
        return true;
    }
    // Any verdict other than Done or Proceed means an earlier refund's result is unknown. Nothing
    // is sent, and staff are sent to the checks screen.
    if (v.go != moneyguard::Go::Proceed) {
        SetErrorLog(QStringLiteral("MNG03: refund of sale %1 not asked: ").arg(row.billNo) + v.why);
        notice(QStringLiteral("이전 환불의 결과가 확인되지 않았습니다.\r%1에서 확인 후 다시 하십시오.")
                   .arg(paymentChecksScreen()));
        return false;
    }
    if (!m_link || !m_link->isConnected()) {
        notice(storeLang().sMSG_ARRAY_COMMON[DSP_MSG_COMMON_CASH_MACHINE_NOT_CONNECTED]
               + CashLinkState.CASH_MACHINE_NET_STAT);
        return false;
    }
    // This must be set before run, because the record hook reads it while the dispense is running.
    m_asking = row;
    SetErrorLog(QStringLiteral("Send:$04,1,%1").arg(amount));
    const DispenseResult r = m_dispense->run(amount);
    moneyguard::MoneyGuard guard(m_db);
    switch (r.end) {
    case DispenseEnd::Paid:
    case DispenseEnd::Short:
        // book returns false only when nothing was paid. That case falls through to the not-paid
        // notice, and its record is already settled as Refused.
        if (book(r.intent, row, r, false))
            return true;
        break;
    case DispenseEnd::Unsure:
        // the machine paid something it does not say: staff settle it, it is never paid again
        guard.toStaff(r.intent, refundOutcome(r, false));
        notice(QStringLiteral("환불 지급액이 확인되지 않았습니다: %1\r%2에서 확인하십시오.")
                   .arg(row.billNo, paymentChecksScreen()));
        return false;
    case DispenseEnd::Silent:
    case DispenseEnd::Refused:
    case DispenseEnd::LinkDown:
        // With no send the command never left the kiosk, so the record is settled as Refused and
        // the next press may ask again.
        if (r.sends == 0) {
            guard.settle(r.intent, payintent::State::Refused, QStringLiteral("link down, not sent"));
        } else {
            // Nobody knows what the machine did: its record waits for staff (and a late
            // answer, which books it); the refund is not asked again meanwhile.
            m_awaiting.insert(r.intent, row);
            guard.toStaff(r.intent, payintent::keyText({{QStringLiteral("why"), QStringLiteral("no final answer")},
                                                        {QStringLiteral("asked"), QString::number(r.asked)},
                                                        {QStringLiteral("sends"), QString::number(r.sends)}}));
            SetErrorLog(QStringLiteral("CashTimeout"));
        }
        notice(storeLang().sMSG_ARRAY_COMMON[DSP_MSG_COMMON_REFUND_NOT_PAID]);
        return false;
    case DispenseEnd::NotAsked:
    // These two ends come out through the common not-paid notice below.
    case DispenseEnd::Nothing: break;
    }
    notice(storeLang().sMSG_ARRAY_COMMON[DSP_MSG_COMMON_REFUND_NOT_PAID]);
    return false;
}

// Language 1 gives the English text and any other gives Korean. The screen name comes from the
// store's words, with a fallback.
QString refundOwedText(qint64 owed, const QString &claimNo)
{
    const QString amount = amountText(owed);
    const QString screen = Words::store().label(DSP_LABEL_VOUCHER_PAYOUT, "잔액배출");
    if (storeLanguage() == 1)
        return QStringLiteral("%1 won of the refund was not paid out.\rGive the customer the refund voucher no. %2;"
                              " it is paid out by its number on the manager screen \"%3\".")
            .arg(amount, claimNo, screen);
    return QStringLiteral("환불금 중 %1원을 배출하지 못했습니다.\r환불교환권(번호 %2)을 고객에게 드리고,"
                          " 관리자 메뉴 \"%3\" 화면에서 그 번호로 지급하십시오.")
        .arg(amount, claimNo, screen);
}

bool SaleRefund::book(qint64 intent, const SaleRow &sale, const DispenseResult &r, bool late)
{
    const QString result = refundOutcome(r, late);
    moneyguard::MoneyGuard guard(m_db);
    // When nothing was paid, the late and the normal path each settle the record as Refused
    // through their own call. No journal row is written.
    if (r.paid <= 0) {
        // the machine said it paid nothing: the refund may be asked again
        if (late)
            guard.settleLate(intent, payintent::State::Refused, result);
        else
            guard.settle(intent, payintent::State::Refused, result);
        return false;
    }
    CashRow row;
    row.SALEGB = QStringLiteral("1");
    row.TOTALAMT = r.asked;
    row.REQ_AMT = r.asked;
    row.RES_AMT = r.unpaid;
    row.RETURN_1000 = r.counts.RETURN_1000;
    // Only one coin kind is booked for each machine type: hundreds for type 0, five hundreds for
    // type 1.
    row.RETURN_100 = m_machineType == 0 ? r.counts.RETURN_100 : 0;
    row.RETURN_500 = m_machineType == 1 ? r.counts.RETURN_500 : 0;
    row.MJDT = sale.mjdt;
    row.POSNO = QString::number(sale.posNo);
    row.PSEQ = sale.pseq;
    const QDateTime now = Clock::now();
    // A voucher code is drawn only when something is still owed, and the same code becomes the
    // claim number below.
    if (r.unpaid > 0)
        row.BARCODENO = cashVoucherCode(now);
    // The guard record is settled with the handle commitCashRow passes in. A real record (intent >
    // 0) that cannot be settled hands back a TransactionError, which reaches e below.
    const QSqlError e = commitCashRow(m_db, row, now, [&](QSqlDatabase &d) {
        QString why;
        moneyguard::MoneyGuard g(d);
        const bool settled = late ? g.settleLateIn(d, intent, payintent::State::Done, result, 0, &why)
                                  : g.settleIn(d, intent, payintent::State::Done, result, 0, &why);
        if (intent > 0 && !settled)
            return QSqlError(why, QString(), QSqlError::TransactionError);
        return QSqlError();
    });
    // The money has left the machine, so true is still returned; no voucher is printed without a
    // stored row.
    if (e.type() != QSqlError::NoError) {
        // Paid out but not on record: never a voucher without a number; staff get the facts,
        // and the refund counts as paid (never paid again).
        const QString text = QStringLiteral("환불자료등록실패: %1 환불 %2원, 배출 %3원, 미처리 %4원\r%5")
                                 .arg(sale.billNo)
                                 .arg(r.asked)
                                 .arg(r.paid)
                                 .arg(r.unpaid)
                                 .arg(e.text());
        SetErrorLog(text);
        guard.toStaff(intent, result);
        notice(text);
        return true;
    }
    // When nothing is owed, no voucher or claim is made.
    if (r.unpaid <= 0)
        return true;
    m_claim = row.BARCODENO;
    RefundVoucher v;
    v.claimNo = m_claim;
    v.billNo = sale.billNo;
    v.refund = r.asked;
    v.refundAgain = r.asked;
    v.unpaid = r.unpaid;
    // Counted from the booked notes and coins. For example, 4 thousand-notes, 0 hundreds and 1
    // five-hundred give 4500.
    v.paidOut = 1000LL * row.RETURN_1000 + 100LL * row.RETURN_100 + 500LL * row.RETURN_500;
    printRefundVoucher(m_printer, v);
    notice(refundOwedText(r.unpaid, m_claim));
    return true;
}
