#pragma once

#include <QString>

// Test hook of the real program: KIOSK_TEST_TOUCHES="<ms>:<target>;<ms>:<target>;..." touches
// each target in turn, <ms> after the previous touch, on whatever window is in front (a
// modal dialog first). A target is an object name, or "hint:<Hint>#<Tag>" for the controls
// made at run time (menu tiles); "<target>@<x>,<y>" touches that point of it (a list's row)
// instead of its centre. "shot:<file>" saves a picture of the window in front instead
// of a touch. Every touch and shot is logged; a target not found is logged and skipped.
// Without the variable nothing happens.
void armTestTouches();
