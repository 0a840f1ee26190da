#include "payment/cash/CashPayment.h"

#include "core/text/Common.h"
#include "core/settings/Language.h"
#include "core/runtime/Log.h"
#include "core/store/OrderRecord.h"
#include "core/devices/CashLink.h"

#include <QtGlobal>
#include <cmath>

namespace {

QString orderMsg(int n)
{
    return lang().sMSG_ARRAY[size_t(n)];
}

QString linkDownText()
{
    return lang().sMSG_ARRAY_COMMON[DSP_MSG_COMMON_CASH_MACHINE_NOT_CONNECTED] + CashLinkState.CASH_MACHINE_NET_STAT;
}

QString status(const QString &reply)
{
    return CutString_c(reply, 3).trimmed();
}

// A field that must hold an amount: false when it is blank or not a number.
bool amountField(const QString &reply, int n, int *value)
{
    bool ok = false;
    const double v = UnComma(CutString_c(reply, n)).trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v) || std::fabs(v) > 2e9)
        return false;
    *value = int(std::trunc(v));
    return true;
}

} // namespace

CashReplyKind classifyCashReply(const QString &reply)
{
    if (reply.contains(QLatin1String("$07")))
        return CashReplyKind::Notice07;
    if (reply.contains(QLatin1String("$02")))
        return CashReplyKind::Count02;
    if (reply.contains(QLatin1String("$05")))
        return CashReplyKind::Stop05;
    if (reply.contains(QLatin1String("$04")))
        return CashReplyKind::Payout04;
    return CashReplyKind::None;
}

int cashReplyNumber(const QString &reply, int n)
{
    const double v = NoComma(CutString_c(reply, n));
    if (!std::isfinite(v) || std::fabs(v) > 2e9)
        return 0;
    return int(std::trunc(v));
}

CashPayment::CashPayment(OrderInProgress &order, CashPaymentIo &io)
    : m_io(io)
    , m_order(order)
{
}

void CashPayment::start()
{
    bCashing = false;
    m_received = iRecv_Amt;
    m_io.showAmounts(m_received, remainder());
    m_command = cashCommand(QStringLiteral("$02"), {QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("0"),
                                                    QString::number(iPay_Amt - iRecv_Amt)});
    CASH_MACHINE_RETRY_CNT = 1;
    if (!m_io.linkConnected()) {
        m_io.plainMessage(linkDownText());
        return;
    }
    if (!m_io.acceptAsked(iPay_Amt - iRecv_Amt)) {
        m_io.plainMessage(orderMsg(DSP_MSG_PAYMENT_CANCELLED));
        return;
    }
    m_io.sendCommand(m_command);
}

void CashPayment::CashRun(const QString &reply)
{
    CashReplyKind kind = m_result != 0 ? CashReplyKind::None : classifyCashReply(reply);
    if (kind == CashReplyKind::Count02 && !countBelievable(reply)) {
        // Neither counted nor paid on: the stop's answer or staff settle what was taken.
        SetErrorLog(QStringLiteral("CASH_01: count not believed: ") + reply);
        kind = CashReplyKind::None;
    }
    // Counted notes are money taken: on record before anything else is done with them.
    if (kind == CashReplyKind::Count02)
        logCountFirst(reply);
    SetErrorLog(QStringLiteral("CASH_01:") + reply);
    if (m_result != 0)
        return;
    m_inRun = true;
    switch (kind) {
    case CashReplyKind::Notice07: m_io.messageLine(orderMsg(DSP_MSG_SETMENU_SELECT)); break;
    case CashReplyKind::Count02: onCount(reply); break;
    case CashReplyKind::Stop05: onStop(reply); break;
    case CashReplyKind::Payout04: break; // the pay-back's own routine takes its answers
    case CashReplyKind::None: break;
    }
    m_inRun = false;
    if (m_expiredPending) {
        m_expiredPending = false;
        answerWaitExpired();
    }
}

// The acceptor stops once the amount asked is reached: a running total of this payment beyond
// the amount asked and one more note, or a negative count, is no count of notes.
bool CashPayment::countBelievable(const QString &reply) const
{
    if (status(reply) != QLatin1String("0"))
        return true;
    const qint64 n1000 = cashReplyNumber(reply, 8), n5000 = cashReplyNumber(reply, 9),
                 n10000 = cashReplyNumber(reply, 10);
    if (n1000 < 0 || n5000 < 0 || n10000 < 0)
        return false;
    return n1000 * 1000 + n5000 * 5000 + n10000 * 10000 < qint64(iPay_Amt) - iRecv_Amt + kLargestNote;
}

void CashPayment::logCountFirst(const QString &reply)
{
    if (status(reply) != QLatin1String("0"))
        return;
    // Counts are running totals of this payment; a negative one is garbage.
    const int n1000 = qMax(0, cashReplyNumber(reply, 8));
    const int n5000 = qMax(0, cashReplyNumber(reply, 9));
    const int n10000 = qMax(0, cashReplyNumber(reply, 10));
    TORDER_REC_AMT &o = m_order.record();
    o.INPUT_1000 = restored1000 + n1000;
    o.INPUT_5000 = restored5000 + n5000;
    o.INPUT_10000 = restored10000 + n10000;
    m_received =
        int(qMin<qint64>(qint64(n1000) * 1000 + qint64(n5000) * 5000 + qint64(n10000) * 10000 + iRecv_Amt, 2000000000));
    m_io.logCounts(o.INPUT_10000, o.INPUT_5000, o.INPUT_1000);
}

void CashPayment::onCount(const QString &reply)
{
    const QString st = status(reply);
    if (st == QLatin1String("1") || st == QLatin1String("2")) {
        m_io.notice(bCashing
                        ? orderMsg(DSP_MSG_CASH_MACHINE_ERROR)
                        : orderMsg(DSP_MSG_CASH_MACHINE_ERROR) + QLatin1Char('\r') + orderMsg(DSP_MSG_CHECK_BILLS));
        return;
    }
    if (st != QLatin1String("0"))
        return;
    bCashing = true;
    TORDER_REC_AMT &o = m_order.record();
    m_io.showAmounts(m_received, remainder());
    if (remainder() <= 0) {
        // What was due, not the order total: points or a coupon may have paid part of it.
        o.CASH_AMT = iPay_Amt;
        o.SEND_AMT = remainder();
        o.RECV_AMT = m_received;
        finish(1);
    } else {
        o.CASH_AMT = m_received;
    }
}

// What the stopped acceptor says it took in this payment (field 4), held against what this
// payment counted: never less than the counted notes go back, a figure that cannot be
// read or that no note in flight explains is not believed.
int CashPayment::stopAmount(const QString &reply) const
{
    const int counted = m_received - iRecv_Amt;
    int field = 0;
    if (!amountField(reply, 4, &field) || field < 0) {
        SetErrorLog(
            QStringLiteral("CASH_01: stop answer without a readable amount, %1 counted is paid back").arg(counted));
        return counted;
    }
    if (field < counted) {
        SetErrorLog(QStringLiteral("CASH_01: stop answer says %1, %2 counted is paid back").arg(field).arg(counted));
        return counted;
    }
    if (qint64(field) > qint64(counted) + kLargestNote) {
        SetErrorLog(QStringLiteral("CASH_01: stop answer says %1 against %2 counted: refused, %2 is paid back")
                        .arg(field)
                        .arg(counted));
        return counted;
    }
    return field;
}

void CashPayment::onStop(const QString &reply)
{
    if (!m_stopping) {
        SetErrorLog(QStringLiteral("CASH_01: no stop was asked, reply ignored"));
        return;
    }
    if (m_payingBack)
        return;
    if (status(reply) == QLatin1String("0")) {
        // A resumed order's cash taken before the interruption goes back with this payment's.
        m_payoutAsked = stopAmount(reply) + iRecv_Amt;
        m_payingBack = true;
        m_io.payBack(m_payoutAsked, m_received);
        return;
    }
    retryOrGiveUp([this] { giveUp(m_received, m_received, true); });
}

void CashPayment::paidBack(const PaybackResult &r)
{
    if (m_result != 0)
        return;
    m_result = 2;
    TORDER_REC_AMT &o = m_order.record();
    // the pay-back committed its outcome, its voucher row and the note log's zero row
    o.INPUT_10000 = o.INPUT_5000 = o.INPUT_1000 = 0;
    o.CASH_AMT = 0;
    o.RECV_AMT = 0;
    const DispenseEnd end = r.dispense.end;
    if (r.dispense.unpaid <= 0 || r.earlierUnknown)
        o.REQ_AMT = o.RES_AMT = 0; // nothing owed on paper
    if (r.earlierUnknown) {
        m_io.notice(paybackUnknownText(m_payoutAsked));
    } else if (r.dispense.unpaid > 0) {
        // the machine failed or fell silent: nothing counts as paid back
        if (end != DispenseEnd::Short)
            m_io.notice(orderMsg(DSP_MSG_CASH_MACHINE_ERROR));
        m_io.notice(orderMsg(DSP_MSG_CHANGE_SHORT));
        // the voucher last: a voucher not printed is what the customer is told at the end
        m_io.printVoucher();
    }
    m_io.acceptEnded(m_received, 2);
    m_io.finish(2);
}

void CashPayment::retryOrGiveUp(const std::function<void()> &atLimit)
{
    ++CASH_MACHINE_RETRY_CNT;
    if (CASH_MACHINE_RETRY_CNT >= 3) {
        atLimit();
        return;
    }
    SetErrorLog(QStringLiteral("CASH_MACHINE_RETRY_CNT:") + QString::number(CASH_MACHINE_RETRY_CNT));
    if (m_io.linkConnected() && m_io.resend(m_command))
        return;
    m_io.notice(linkDownText());
    giveUp(m_received, m_received, true);
}

bool CashPayment::sendOrGiveUp()
{
    if (m_io.linkConnected() && m_io.sendCommand(m_command))
        return true;
    m_io.notice(linkDownText());
    giveUp(m_received, m_received, true);
    return false;
}

void CashPayment::cancel()
{
    if (m_result != 0 || m_stopping)
        return;
    // Cash of a resumed order is the customer's even before a note is counted now.
    if (!bCashing && iRecv_Amt <= 0) {
        finish(2);
        return;
    }
    m_stopping = true;
    m_io.messageLine(orderMsg(DSP_MSG_CANCELLING_PAYMENT));
    m_command = cashCommand(QStringLiteral("$05"));
    m_io.startAnswerWait();
    sendOrGiveUp();
}

void CashPayment::answerWaitExpired()
{
    // the pay-back keeps its own limit
    if (m_result != 0 || m_payingBack)
        return;
    if (m_inRun) {
        m_expiredPending = true;
        return;
    }
    SetErrorLog(QStringLiteral("CASH_01: no answer of the cash machine in time, %1 won owed").arg(m_received));
    giveUp(m_received, m_received, true);
}

// Nothing was paid back: the money counted is owed on a voucher.
void CashPayment::giveUp(int requested, int unpaid, bool machineFailed)
{
    // Closed from here on: a reply that comes while the notices are shown is not handled.
    m_result = 2;
    TORDER_REC_AMT &o = m_order.record();
    o.REQ_AMT = requested;
    o.RES_AMT = unpaid;
    if (machineFailed) {
        o.RETURN_1000 = 0;
        o.RETURN_100 = 0;
        o.RETURN_500 = 0;
    }
    o.CASH_BARCODE = m_io.journalVoucher();
    settle();
    if (machineFailed)
        m_io.notice(orderMsg(DSP_MSG_CASH_MACHINE_ERROR));
    m_io.notice(orderMsg(DSP_MSG_CHANGE_SHORT));
    // the voucher last: a voucher not printed is what the customer is told at the end
    m_io.printVoucher();
    m_io.acceptEnded(m_received, 2);
    m_io.finish(2);
}

// The cash taken for the order went back or onto a voucher: the note log says nothing is
// held any more, so neither a resume nor the next attempt counts it again.
void CashPayment::settle()
{
    TORDER_REC_AMT &o = m_order.record();
    o.INPUT_10000 = o.INPUT_5000 = o.INPUT_1000 = 0;
    o.CASH_AMT = 0;
    o.RECV_AMT = 0;
    m_io.logCounts(0, 0, 0);
}

void CashPayment::finish(int result)
{
    m_result = result;
    m_io.acceptEnded(m_received, result);
    m_io.finish(result);
}
