#pragma once

#include "core/runtime/WaitClock.h"

#include <QObject>
#include <QTimer>

#include <functional>

// A clock the test moves: the wake-up comes when the test's time reaches it. Once let run,
// every wake-up still set comes in turn, its time passing at once.
class TestWaitClock final : public WaitClock
{
public:
    qint64 now = 0;
    qint64 wakeAt = -1; // -1: none set

    qint64 nowMs() override { return now; }
    void wakeIn(qint64 ms, std::function<void()> wake) override
    {
        wakeAt = now + ms;
        m_wake = std::move(wake);
        if (m_running)
            QTimer::singleShot(0, &m_context, [this] { advanceTo(wakeAt); });
    }
    void cancelWake() override
    {
        wakeAt = -1;
        m_wake = nullptr;
    }
    void advanceTo(qint64 moment)
    {
        if (moment < now)
            return;
        now = moment;
        if (wakeAt >= 0 && now >= wakeAt) {
            std::function<void()> wake = std::move(m_wake);
            cancelWake();
            if (wake)
                wake();
        }
    }
    void letRun()
    {
        m_running = true;
        if (wakeAt >= 0)
            QTimer::singleShot(0, &m_context, [this] { advanceTo(wakeAt); });
    }

private:
    bool m_running = false;
    std::function<void()> m_wake;
    QObject m_context;
};
