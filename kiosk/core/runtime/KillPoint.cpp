/*
 * Reads KIOSK_KILL_AT once and kills the process when the named step passes for the n-th time.
 */
#include "core/runtime/KillPoint.h"

#include "core/runtime/Log.h"

#include <QHash>
#include <csignal>
#include <unistd.h>

namespace {
struct KillPlan
{
    QString step;
    int at = 1;
    bool armed = false;
};

const KillPlan &plan()
{
    static const KillPlan p = [] {
        KillPlan k;
        const QString v = qEnvironmentVariable("KIOSK_KILL_AT").trimmed();
        if (v.isEmpty())
            return k;
        const qsizetype hash = v.lastIndexOf(QLatin1Char('#'));
        // A '#' at the very start is not a separator, so '#3' names a step called '#3'; a count
        // below 1 or unreadable becomes 1.
        k.step = hash > 0 ? v.left(hash) : v;
        k.at = hash > 0 ? qMax(1, v.mid(hash + 1).toInt()) : 1;
        k.armed = true;
        return k;
    }();
    return p;
}
} // namespace

void killPoint(const QString &step)
{
    const KillPlan &p = plan();
    if (!p.armed || step != p.step)
        return;
    static int passes = 0;
    if (++passes < p.at)
        return;
    SetErrorLog(QStringLiteral("KIOSK_KILL_AT: killed after ") + step);
    ::kill(::getpid(), SIGKILL);
}
