#pragma once

#include "core/runtime/Log.h"
#include "core/settings/Language.h"
#include "core/settings/MessageNumbers.h"
#include "core/text/Message.h"
#include "payment/cash/CashDispense.h"

#include <QHash>
#include <QString>
#include <functional>

// What the staff screens that pay cash out (a sale's refund, a voucher's payout, an amount)
// share about their pay-outs.

// An answer that came after the screen's wait ended: what that pay-out was for, found by the
// pay-out's record among those the screen still has in hand; nullptr (the answer logged under
// `screen` and dropped) when it has none.
template <class T>
const T *lateAnswerOwner(const QHash<qint64, T> &inHand, const DispenseResult &r, const QString &screen)
{
    const auto it = inHand.constFind(r.intent);
    if (it != inHand.cend())
        return &it.value();
    SetErrorLog(QStringLiteral("%1: late answer of no pay-out in hand (record %2): %3 of %4")
                    .arg(screen)
                    .arg(r.intent)
                    .arg(r.paid)
                    .arg(r.asked));
    return nullptr;
}

// A message to staff: through the screen's hook where it has one, else the message box.
inline void staffNotice(const std::function<void(const QString &)> &hook, const QString &text)
{
    if (hook)
        hook(text);
    else
        DunmoMsg(text, 2);
}

// The screen where staff settle what waits for them, named as the manager menu names it.
inline QString paymentChecksScreen()
{
    return Words::store().common(DSP_MSG_COMMON_PAYMENT_CHECKS, "결제확인");
}
