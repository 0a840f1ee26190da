/*
 * Walks the till's unsettled payment records and sends one staff call per blocking pay-out record
 * not yet with staff, keeping each record's id so later calls skip it.
 */
#include "checkout/HeldCashCalls.h"

#include "core/runtime/Log.h"
#include "sale/PaymentIntents.h"

void HeldCashCalls::call(QSqlDatabase db, const QString &posNo, const Send &send)
{
    bool ok = false;
    for (const payintent::Intent &i : payintent::unsettled(db, posNo, &ok)) {
        // one with staff was told when it went there
        if (i.kind != payintent::Kind::Payout || i.state == payintent::State::Staff || !payintent::blocks(i)
            || m_called.contains(i.id))
            continue;
        // Marked before sending, so a failed or empty send is logged once and not tried again.
        m_called.insert(i.id);
        const bool sent = send && send(QStringLiteral("현금 지급기록 확인필요 %1원").arg(i.amount));
        SetErrorLog(QStringLiteral("직원호출(현금 지급기록 미정리) %1: %2")
                        .arg(payintent::describe(i), sent ? QStringLiteral("보냄") : QStringLiteral("못보냄")));
    }
}
