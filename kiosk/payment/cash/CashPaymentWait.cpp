#include "payment/cash/CashPaymentWait.h"

#include "core/settings/IniFile.h"
#include "core/runtime/Paths.h"

#include <QtGlobal>

CashWaitRule cashWaitRuleSetting()
{
    const IniFile ini(Paths::findFile(QStringLiteral("Servers.ini")));
    CashWaitRule rule;
    rule.limitMs = qMax(1, ini.readInteger(QStringLiteral("KIOSK"), QStringLiteral("CashReplyWaitMs"), rule.limitMs));
    return rule;
}
