/*
 * Sends a printout to the receipt printer one copy after another and adds each copy's result to
 * one total.
 */
#include "printing/ReceiptSend.h"

#include "core/settings/Language.h"
#include "core/runtime/Log.h"
#include "core/text/Message.h"
#include "core/devices/SerialDevices.h"

DeviceSendResult sendReceiptCopies(SerialDevices *port, const QStringList &lines, int copies,
                                   const QStringList &sensitive)
{
    DeviceSendResult total;
    // When no copy is asked for, the untouched result is returned and no failure is counted.
    if (copies <= 0)
        return total;
    if (!port) {
        SetErrorLog(QStringLiteral("billComm: no receipt printer, printout of %1 lines dropped").arg(lines.size()));
        total.failed = 1;
        return total;
    }
    // A failed copy ends the loop, but copies already sent stay counted in the total. The notice
    // is shown only when the port returned error text.
    for (int n = 0; n < copies; ++n) {
        const DeviceSendResult r = port->SendReceiptLines(lines, sensitive);
        total += r;
        if (r.ok())
            continue;
        if (!r.error.isEmpty()) {
            // the port's text to the log only; the words are told
            SetErrorLog(QStringLiteral("receipt printer: ") + r.error);
            DunmoMsg(lang().sMSG_ARRAY[DSP_MSG_RECEIPT_PRINT_ERROR], 2);
        }
        break;
    }
    return total;
}
