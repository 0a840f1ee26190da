/*
 * Implements the system clock with POSIX calls: a monotonic millisecond count for limits, local
 * time with milliseconds for stamps, a sleep that resumes after signals, and the fixed-width text
 * forms of a local time.
 */
#include "Clock.h"

#include <cerrno>
#include <cstdio>
#include <ctime>

namespace tavrin {

std::int64_t SystemClock::monotonicMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // For example, 12 s and 345678901 ns give 12345 ms.
    return std::int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

LocalTime SystemClock::localTime()
{
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tm parts{};
    localtime_r(&ts.tv_sec, &parts);
    return {parts.tm_year + 1900, parts.tm_mon + 1,         parts.tm_mday, parts.tm_hour, parts.tm_min,
            parts.tm_sec,         int(ts.tv_nsec / 1000000)};
}

void SystemClock::sleepMs(std::int64_t ms)
{
    if (ms <= 0)
        return;
    timespec left{time_t(ms / 1000), long(ms % 1000) * 1000000};
    // nanosleep writes the time still left into left, so an interrupted sleep continues for only
    // the remainder.
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {}
}

std::string Stamp14(const LocalTime &t)
{
    char text[32];
    // Each field is reduced modulo its width so that no field spills past its digits.
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", t.year % 10000, t.month % 100, t.day % 100,
                  t.hour % 100, t.minute % 100, t.second % 100);
    return text;
}

std::string Date8(const LocalTime &t)
{
    return Stamp14(t).substr(0, 8);
}

} // namespace tavrin
