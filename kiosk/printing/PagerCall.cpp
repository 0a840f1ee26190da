/*
 * Sends the order number to the pager transmitter when its serial port is open, then polls the
 * shared bell state, a step apart, until an answer comes or the fourth check passes.
 */
#include "printing/PagerCall.h"

#include "sale/SqlSteps.h"
#include "core/runtime/Log.h"
#include "core/store/OrderRecord.h"
#include "core/devices/SerialDevices.h"

#include <QCoreApplication>

int pagerCall(SerialDevices *serial, int orderNo, const std::function<void(int)> &onCheck, int *answer)
{
    const int step = PagerCallTiming::stepMs;
    auto open = [serial] { return serial && serial->bellComm.isOpen(); };
    TBellState none; // no port: no answer
    TBellState &bell = serial ? serial->bell : none;
    bell.BellDataPacket.clear();
    // The port is not opened here; it may come up by itself meanwhile.
    for (int n = 0; n < 3 && !open(); ++n)
        sqlsteps::waitMs(step);
    // Reset after the wait, so only an answer arriving from here on stops the loop.
    bell.Bell_Count = -1;
    if (open()) {
        const DeviceSendResult r = serial->sendPagerCall(orderNo);
        if (r.sent > 0)
            SetErrorLog(QString::fromLatin1(pagerCallText(orderNo)));
    }
    sqlsteps::waitMs(step);
    int check = 1;
    for (;; ++check) {
        QCoreApplication::processEvents();
        if (onCheck)
            onCheck(check);
        // With no port, the local state stays -1 and all four checks run.
        if (bell.Bell_Count >= 0 || bell.Bell_Count == -2 || check == 4)
            break;
        sqlsteps::waitMs(step);
    }
    if (answer)
        *answer = bell.Bell_Count;
    return check;
}
