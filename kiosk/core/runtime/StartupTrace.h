#pragma once

// Start-up timing marks for bench/startup. When KIOSK_STARTUP_TRACE names a file, each mark
// appends "<monotonic ms> <label>" to it (CLOCK_MONOTONIC, the clock the benchmark reads before
// it starts the program); otherwise a mark costs one check of a cached flag.
void startupMark(const char *label);

// True when the marks are written (KIOSK_STARTUP_TRACE names a file that could be opened);
// the first paints of the windows are marked by the screens (core/widgets/ScreenServices.h).
bool startupTraceOn();
