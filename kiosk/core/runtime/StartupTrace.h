#pragma once

// Start-up timing marks for bench/startup. When KIOSK_STARTUP_TRACE names a file, each mark
// appends "<monotonic ms> <label>" to it (CLOCK_MONOTONIC, the clock the benchmark reads before
// it starts the program); otherwise a mark costs one check of a cached flag.
void startupMark(const char *label);

// Marks the first paint of every top-level window ("painted <object name>") from then on, once
// the window and its children are painted.
void startupMarkFirstPaints();
