#pragma once

#include <QString>

// Test hook of the real program: KIOSK_TEST_TOUCHES="<ms>:<target>;<ms>:<target>;..." touches
// each target in turn, <ms> after the previous touch, on whatever window is in front (a
// modal dialog first). A target is an object name, or "hint:<Hint>#<Tag>" for the controls
// made at run time (menu tiles), or "row:<name>#<n>" for the n-th row (from 0) of a list;
// "<window>/<target>" takes the target only while the window of that object name is in front.
// "key:<Qt key name>" presses and lets go of that key on the window in front (the keypad of
// the barrier-free mode). "shot:<file>" saves a picture of the window in front instead
// of a touch. The first step waits until the main window has run its start-up. A step whose target is not on screen (or not enabled) yet waits for it, up to
// a minute (a step written "?<target>" is touched only when its target is there when its delay
// is over, else skipped and logged so), and the next step's delay counts from the touch; a target still missing then is
// logged as "KIOSK_TEST_TOUCHES: FAILED: ..." and the remaining steps are dropped. Every touch
// and shot is logged. Without the variable nothing happens.
// A target is touched only where a finger would land on it: a target covered at its centre
// (by a backdrop, a cover, another window) waits as a missing one does, and its failure names
// the cover: "FAILED: <target> covered by <object path> (<class>) on ..."; an optional step
// whose target is covered is not skipped but waits the same.
// `targetWaitMs` is how long a step waits for its target (a minute unless a test says less).
void armTestTouches(int targetWaitMs = 60000);
