#pragma once
// The bridge's own daily log: <home>/TavrinLog/SecureDll_YYYYMMDD.log, one line per step.

#include "Clock.h"

#include <string>

namespace tavrin {

class BridgeLog
{
public:
    // baseFolder ends with '/'.
    BridgeLog(std::string baseFolder, Clock &clock);

    // Formats like printf and appends "[time stamp][message]\n"; a line that cannot be written
    // is dropped.
    void WriteLog(const char *format, ...) __attribute__((format(printf, 2, 3)));

    std::string logFolder() const { return m_base + "TavrinLog/"; }
    std::string fileFor(const LocalTime &t) const;

private:
    std::string m_base;
    Clock &m_clock;
};

} // namespace tavrin
