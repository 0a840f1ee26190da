#include "manager/sales/SaleRefund.h"

#include "core/store/CashJournal.h"
#include "core/runtime/Clock.h"
#include "core/settings/KioskSettings.h"
#include "core/settings/Language.h"
#include "cart/CartTotals.h"
#include "core/runtime/Log.h"
#include "core/text/Message.h"
#include "core/devices/CashLink.h"
#include "printing/CashReturnReceipt.h"
#include "sale/PaymentIntents.h"

namespace {

QString saleKey(const SaleRow &r)
{
    return r.mjdt + QLatin1Char('/') + QString::number(r.posNo) + QLatin1Char('/') + QString::number(r.pseq);
}

} // namespace

SaleRefund::SaleRefund(QSqlDatabase db, CashLink *link, QWidget *window, int machineType, int limitMs,
                       SerialDevices *printer, Hooks hooks)
    : m_db(db), m_link(link), m_window(window), m_machineType(machineType), m_printer(printer),
      m_hooks(std::move(hooks))
{
    CashDispense::Hooks h;
    h.resendShown = [this](int n) {
        if (m_hooks.retryShown)
            m_hooks.retryShown(n);
    };
    h.asked = [this](int won) {
        payintent::Intent i;
        i.posNo = QString::number(m_current.row.posNo);
        i.tableNo = 0;
        i.kind = payintent::Kind::Payout;
        i.amount = won;
        i.network = QStringLiteral("CASH");
        i.keys = payintent::keyText({{QStringLiteral("purpose"), QStringLiteral("refund")},
                                     {QStringLiteral("sale"), saleKey(m_current.row)},
                                     {QStringLiteral("bill"), m_current.row.billNo},
                                     {QStringLiteral("command"), QStringLiteral("$04,1,%1").arg(won)}});
        m_current.intent = payintent::open(m_db, i);
        return m_current.intent > 0;
    };
    // The machine answered after the wait ended: what it paid is booked under the sale, so
    // the next cancel press finds the refund and sends no second command.
    h.late = [this](const DispenseResult &r) {
        const Booking b = m_current;
        SetErrorLog(QStringLiteral("MNG03: late refund answer, sale %1: %2 of %3 paid out")
                        .arg(b.row.billNo)
                        .arg(r.paid)
                        .arg(r.asked));
        if (book(b, r, true))
            notice(QStringLiteral("환불 지연응답: %1 %2원 배출").arg(b.row.billNo).arg(r.paid));
    };
    m_dispense = std::make_unique<CashDispense>(link, window, machineType, limitMs, h);
}

SaleRefund::~SaleRefund() = default;

void SaleRefund::notice(const QString &text) const
{
    if (m_hooks.notice)
        m_hooks.notice(text);
    else
        DunmoMsg(text, 2);
}

bool SaleRefund::CashCancel(const SaleRow &row)
{
    m_claim.clear();
    if (m_window)
        m_window->activateWindow();
    if (m_machineType >= 2)
        return false;
    const int amount = int(row.cash);
    if (!m_link || !m_link->isConnected()) {
        notice(lang().sMSG_ARRAY_COMMON[104] + CashLinkState.CASH_MACHINE_NET_STAT);
        return false;
    }
    m_current = Booking{row, 0, amount};
    SetErrorLog(QStringLiteral("Send:$04,1,%1").arg(amount));
    const DispenseResult r = m_dispense->run(amount);
    switch (r.end) {
    case DispenseEnd::Paid:
    case DispenseEnd::Short:
        if (book(m_current, r, false))
            return true;
        break;
    case DispenseEnd::Silent:
        // The intent stays open: a late answer settles it, else staff see it after a restart.
        SetErrorLog(QStringLiteral("CashTimeout"));
        notice(lang().sMSG_ARRAY_COMMON[69]);
        return false;
    case DispenseEnd::Refused:
        // The machine refused four times; should it still pay, its answer is booked late.
        notice(lang().sMSG_ARRAY_COMMON[69]);
        return false;
    case DispenseEnd::LinkDown:
        if (r.sends == 0)
            payintent::settle(m_db, m_current.intent, payintent::State::Refused, QStringLiteral("link down, not sent"));
        notice(lang().sMSG_ARRAY_COMMON[69]);
        return false;
    case DispenseEnd::NotAsked:
    case DispenseEnd::Nothing:
        notice(lang().sMSG_ARRAY_COMMON[69]);
        return false;
    }
    notice(lang().sMSG_ARRAY_COMMON[69]);
    return false;
}

QString refundOwedText(qint64 owed, const QString &claimNo)
{
    const QString amount = amountText(owed);
    const QString screen = labelText(23, "잔액배출");
    if (kioskSettings().CURRENT_LANGUAGE == 1)
        return QStringLiteral("%1 won of the refund was not paid out.\rGive the customer the refund voucher no. %2;"
                              " it is paid out by its number on the manager screen \"%3\".")
            .arg(amount, claimNo, screen);
    return QStringLiteral("환불금 중 %1원을 배출하지 못했습니다.\r환불교환권(번호 %2)을 고객에게 드리고,"
                          " 관리자 메뉴 \"%3\" 화면에서 그 번호로 지급하십시오.")
        .arg(amount, claimNo, screen);
}

bool SaleRefund::book(const Booking &b, const DispenseResult &r, bool late)
{
    const QString result = payintent::keyText({{QStringLiteral("asked"), QString::number(r.asked)},
                                               {QStringLiteral("paid"), QString::number(r.paid)},
                                               {QStringLiteral("owed"), QString::number(r.unpaid)},
                                               {QStringLiteral("late"), late ? QStringLiteral("1") : QStringLiteral("0")}});
    if (r.paid <= 0) {
        payintent::settle(m_db, b.intent, payintent::State::Refused, result);
        return false;
    }
    if (r.overpaid)
        SetErrorLog(QStringLiteral("MNG03: refund answer reports more paid than the %1 asked, sale %2: booked as paid")
                        .arg(r.asked)
                        .arg(b.row.billNo));
    CashRow row;
    row.SALEGB = QStringLiteral("1");
    row.TOTALAMT = r.asked;
    row.REQ_AMT = r.asked;
    row.RES_AMT = r.unpaid;
    row.RETURN_1000 = r.counts.RETURN_1000;
    row.RETURN_100 = m_machineType == 0 ? r.counts.RETURN_100 : 0;
    row.RETURN_500 = m_machineType == 1 ? r.counts.RETURN_500 : 0;
    row.MJDT = b.row.mjdt;
    row.POSNO = QString::number(b.row.posNo);
    row.PSEQ = b.row.pseq;
    const QDateTime now = Clock::now();
    if (r.unpaid > 0)
        row.BARCODENO = cashVoucherCode(now);
    const qint64 intent = b.intent;
    const QSqlError e = commitCashRow(m_db, row, now, [&](QSqlDatabase &d) {
        QString why;
        if (intent > 0 && !payintent::settleIn(d, intent, payintent::State::Done, result, 0, &why))
            return QSqlError(why, QString(), QSqlError::TransactionError);
        return QSqlError();
    });
    if (e.type() != QSqlError::NoError) {
        // Paid out but not on record: never a voucher without a number; staff get the facts.
        const QString text = QStringLiteral("환불자료등록실패: %1 환불 %2원, 배출 %3원, 미처리 %4원\r%5")
                                 .arg(b.row.billNo)
                                 .arg(r.asked)
                                 .arg(r.paid)
                                 .arg(r.unpaid)
                                 .arg(e.text());
        SetErrorLog(text);
        payintent::settle(m_db, intent, payintent::State::Staff, result);
        notice(text);
        return true;
    }
    if (r.unpaid <= 0)
        return true;
    m_claim = row.BARCODENO;
    RefundVoucher v;
    v.claimNo = m_claim;
    v.billNo = b.row.billNo;
    v.refund = r.asked;
    v.refundAgain = r.asked;
    v.unpaid = r.unpaid;
    v.paidOut = 1000LL * row.RETURN_1000 + 100LL * row.RETURN_100 + 500LL * row.RETURN_500;
    printRefundVoucher(m_printer, v);
    notice(refundOwedText(r.unpaid, m_claim));
    return true;
}
