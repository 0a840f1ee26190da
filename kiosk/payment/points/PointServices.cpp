/*
 * Gives the points screens their shared helpers: one timer set for the whole process, the store's
 * point rules (defaults while no web settings are bound), the voice prompt call, and a COMPNO that
 * is fetched once and then kept in both settings copies.
 */
#include "payment/points/PointServices.h"

#include "core/settings/Settings.h"
#include "core/web/MemberService.h"
#include "payment/points/PointTimers.h"

#include <QLocale>

PointTimers &pointTimers()
{
    // Created on first use; tests change its fields before a screen reads them.
    static PointTimers timers;
    return timers;
}

const PointRules &PointServices::rules() const
{
    static const PointRules none;
    return web ? web->rules : none;
}

void PointServices::SoundPlay(int n) const
{
    if (play)
        play(n);
}

QString PointServices::compNo() const
{
    if (!web)
        return {};
    if (web->COMPNO.isEmpty() && member) {
        web->COMPNO = member->GetCompNo();
        settings().COMPNO = web->COMPNO;
    }
    return web->COMPNO;
}

QString payAmountText(qint64 value)
{
    QLocale c(QLocale::C);
    // The C locale omits group separators by default; clearing that option gives -1000 as
    // "-1,000".
    c.setNumberOptions(QLocale::DefaultNumberOptions);
    return c.toString(value);
}
