#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <functional>

// What a wait on a device reads the time from and is woken by. The real one is the monotonic
// clock and a precise one-shot timer; a test hands its own and moves the time itself.
class WaitClock
{
public:
    virtual ~WaitClock() = default;
    // Milliseconds on a clock that never goes back.
    virtual qint64 nowMs() = 0;
    // Calls `wake` once when `ms` have passed from now; a later call replaces the earlier one.
    // It is never called from inside wakeIn itself.
    virtual void wakeIn(qint64 ms, std::function<void()> wake) = 0;
    // No call of the wake set last.
    virtual void cancelWake() = 0;
};

class SystemWaitClock final : public WaitClock
{
public:
    SystemWaitClock();
    qint64 nowMs() override;
    void wakeIn(qint64 ms, std::function<void()> wake) override;
    void cancelWake() override;

private:
    QElapsedTimer m_clock;
    QTimer m_timer;
    std::function<void()> m_wake;
};
