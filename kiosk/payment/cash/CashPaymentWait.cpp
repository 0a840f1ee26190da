/*
 * Reads the wait limit from settings, never below one millisecond.
 */
#include "payment/cash/CashPaymentWait.h"

#include "core/settings/Settings.h"

#include <QtGlobal>

CashWaitRule cashWaitRuleSetting()
{
    CashWaitRule rule;
    rule.limitMs = qMax(1, settings().CashReplyWaitMs);
    return rule;
}
