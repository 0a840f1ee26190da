/*
 * Keeps one optional fixed moment under a mutex: while it is valid, now() returns it, otherwise
 * real local time. advanceTestNow moves only a fixed moment.
 */
#include "core/runtime/Clock.h"

#include <QMutex>

namespace {
QMutex g_mutex;
QDateTime g_fixed;
} // namespace

namespace Clock {

QDateTime now()
{
    QMutexLocker lock(&g_mutex);
    return g_fixed.isValid() ? g_fixed : QDateTime::currentDateTime();
}

void setTestNow(const QDateTime &moment)
{
    QMutexLocker lock(&g_mutex);
    g_fixed = moment;
}

void advanceTestNow(qint64 msecs)
{
    QMutexLocker lock(&g_mutex);
    if (g_fixed.isValid())
        g_fixed = g_fixed.addMSecs(msecs);
}

} // namespace Clock
