#pragma once

#include <functional>

class SerialDevices;

// How long the pager call's pauses last: 1000 ms each; tests shorten them.
struct PagerCallTiming
{
    static inline int stepMs = 1000;
};

// Tells the pager transmitter the order number and waits for its answer, which the port's
// receive handler leaves in the port's bell.Bell_Count (-1 none, -2 "CHECK", else pagers
// left) and the call puts in `answer` when given.
// A closed port is checked again up to three times, a step apart; the answer is checked
// four times, a step apart, the screen's events running in between. Returns the checks
// made; onCheck (tests) sees each check's number before it looks.
int pagerCall(SerialDevices *serial, int orderNo, const std::function<void(int check)> &onCheck = {},
              int *answer = nullptr);
