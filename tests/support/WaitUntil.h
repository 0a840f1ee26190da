#pragma once

#include <chrono>
#include <functional>

class QWidget;

// How long a test waits for something that must happen. Far above what any step needs even
// on a machine busy with other work: it only bounds a test that has already failed, and the
// wait ends as soon as the condition holds.
inline constexpr std::chrono::milliseconds kWaitLimit{120000};

// A time limit of the code under test that no test step may come near: a screen's countdown
// set to this stays open while the test looks at it, however slow the machine. A test that
// wants the limit to pass sets a short one and waits for its effect.
inline constexpr int kFarLimitMs = 10 * 60 * 1000;

// Runs events (timers, sockets, posted events, deferred deletes) until `done` holds; whether
// it holds at the end. Never a fixed pause: a test that wants time to pass waits for what
// that time brings.
bool waitUntil(const std::function<bool()> &done, std::chrono::milliseconds limit = kWaitLimit);

// Runs events until the window of `w`, just shown, is exposed (and so laid out and painted),
// within the shared limit.
bool waitExposed(QWidget *w);
