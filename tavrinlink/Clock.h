#pragma once

#include <cstdint>
#include <string>

namespace tavrin {

struct LocalTime
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
};

// The one time source of an exchange, so tests can run the long limits on a test clock.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual std::int64_t monotonicMs() = 0;
    virtual LocalTime localTime() = 0;
    virtual void sleepMs(std::int64_t ms) = 0;
};

class SystemClock final : public Clock
{
public:
    std::int64_t monotonicMs() override;
    LocalTime localTime() override;
    void sleepMs(std::int64_t ms) override;
};

std::string Stamp14(const LocalTime &t); // YYYYMMDDhhmmss
std::string Date8(const LocalTime &t);   // YYYYMMDD

} // namespace tavrin
