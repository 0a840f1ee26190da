/*
 * Opens the file named by KIOSK_STARTUP_TRACE once, on first use, and appends one line per mark,
 * flushed at once so a killed process still leaves its marks.
 */
#include "core/runtime/StartupTrace.h"

#include <QCoreApplication>

#include <cstdio>
#include <ctime>

namespace {

std::FILE *traceFile()
{
    static std::FILE *const f = []() -> std::FILE * {
        const QByteArray path = qgetenv("KIOSK_STARTUP_TRACE");
        return path.isEmpty() ? nullptr : std::fopen(path.constData(), "a");
    }();
    return f;
}

void writeMark(const QByteArray &label)
{
    std::FILE *f = traceFile();
    if (!f)
        return;
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    // Seconds and nanoseconds become milliseconds with three decimals: 12 s and 500000 ns print as
    // 12000.500.
    std::fprintf(f, "%.3f %s\n", double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6, label.constData());
    std::fflush(f);
}

} // namespace

void startupMark(const char *label)
{
    if (traceFile())
        writeMark(QByteArray(label));
}

bool startupTraceOn()
{
    return traceFile() != nullptr;
}
