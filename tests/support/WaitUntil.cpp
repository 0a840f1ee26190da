/*
 * Wraps QTest's event-running waits, turning chrono limits into the int milliseconds QTest takes.
 */
#include "WaitUntil.h"

#include <QTest>
#include <QWidget>

bool waitUntil(const std::function<bool()> &done, std::chrono::milliseconds limit)
{
    return QTest::qWaitFor(done, int(limit.count()));
}

bool waitExposed(QWidget *w)
{
    return QTest::qWaitForWindowExposed(w, int(kWaitLimit.count()));
}
