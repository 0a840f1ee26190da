/*
 * Writes the bridge's log lines. WriteLog formats a printf-style message, stamps it with the
 * clock's local time and appends it to the day's file that fileFor names under logFolder, creating
 * the folder and the file when needed. Both the message buffer and the finished line are passed to
 * Wipe after writing.
 */
#include "BridgeLog.h"

#include "Frames.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tavrin {

BridgeLog::BridgeLog(std::string baseFolder, Clock &clock)
    : m_base(std::move(baseFolder))
    , m_clock(clock)
{
}

std::string BridgeLog::fileFor(const LocalTime &t) const
{
    // One file per day, named by Date8's YYYYMMDD form of the given time.
    return logFolder() + "SecureDll_" + Date8(t) + ".log";
}

void BridgeLog::WriteLog(const char *format, ...)
{
    // Room for a whole request or answer area with its prefix.
    std::vector<char> message(kBlockSize);
    va_list args;
    va_start(args, format);
    const int formatted = std::vsnprintf(message.data(), message.size(), format, args);
    va_end(args);
    if (formatted < 0)
        return;
    // vsnprintf returns the length it wanted, so a longer message is cut to what fits; with a
    // buffer of N bytes, a message of N + 10 keeps N - 1.
    const std::size_t messageLength = std::min<std::size_t>(std::size_t(formatted), message.size() - 1);

    // The date of the line decides its file, so a line after midnight starts the new day's file.
    const LocalTime t = m_clock.localTime();
    // Runs for each line, so a removed folder is made again; the failure when the folder already
    // exists is ignored.
    mkdir(logFolder().c_str(), 0700);
    char stamp[64];
    // Milliseconds are printed unpadded, so 7 ms reads ".7" rather than ".007".
    const int stampLength = std::snprintf(stamp, sizeof stamp, "%.4d/%.2d/%.2d %.2d:%.2d:%.2d.%u", t.year, t.month,
                                          t.day, t.hour, t.minute, t.second, unsigned(t.millisecond));
    std::string line;
    line.reserve(messageLength + 80);
    line += '[';
    line.append(stamp, std::size_t(stampLength));
    line += "][";
    line.append(message.data(), messageLength);
    line += "]\n";

    // Each line opens, appends to and closes its own file, so the file of this line's date is the
    // one written; mode 0600 applies only to a newly created file.
    const int fd = open(fileFor(t).c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) {
        const char *p = line.data();
        std::size_t left = line.size();
        // Loops over short writes; a failed write leaves the rest of the line unwritten.
        while (left > 0) {
            const ssize_t n = write(fd, p, left);
            if (n <= 0)
                break;
            p += n;
            left -= std::size_t(n);
        }
        close(fd);
    }
    Wipe(line.data(), line.size());
    Wipe(message.data(), messageLength);
}

} // namespace tavrin
