#include "payment/cash/CashPaymentWait.h"

#include "core/IniFile.h"
#include "core/Paths.h"

#include <QtGlobal>

CashWaitRule cashWaitRuleSetting()
{
    const IniFile ini(Paths::findFile(QStringLiteral("Servers.ini")));
    CashWaitRule rule;
    rule.limitMs = qMax(1, ini.readInteger(QStringLiteral("KIOSK"), QStringLiteral("CashReplyWaitMs"), rule.limitMs));
    return rule;
}
