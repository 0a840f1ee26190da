/*
 * Backs WaitClock with an elapsed timer started at construction and a single-shot precise QTimer
 * holding one pending callback.
 */
#include "core/runtime/WaitClock.h"

#include <algorithm>
#include <limits>

SystemWaitClock::SystemWaitClock()
{
    m_clock.start();
    m_timer.setSingleShot(true);
    // a coarse timer may end a limit of a few hundred ms visibly late
    m_timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
        // The callback is moved out and cleared before it runs, so it may call wakeIn again
        // without its new wake being erased.
        std::function<void()> wake = std::move(m_wake);
        m_wake = nullptr;
        if (wake)
            wake();
    });
}

qint64 SystemWaitClock::nowMs()
{
    return m_clock.elapsed();
}

void SystemWaitClock::wakeIn(qint64 ms, std::function<void()> wake)
{
    m_wake = std::move(wake);
    m_timer.start(int(std::clamp<qint64>(ms, 0, std::numeric_limits<int>::max())));
}

void SystemWaitClock::cancelWake()
{
    m_timer.stop();
    m_wake = nullptr;
}
