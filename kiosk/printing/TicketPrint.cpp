/*
 * Sends meal tickets and the prepaid ticket to the receipt printer through the billComm port of
 * the serial devices. Before each send it checks that the port is open. After each successful copy
 * it pauses TicketDelay ms through the caller's pause function.
 */
#include "printing/TicketPrint.h"

#include "core/settings/KioskSettings.h"
#include "core/runtime/Log.h"
#include "core/text/Message.h"
#include "core/store/OrderRecord.h"
#include "core/devices/SerialDevices.h"

namespace {
const QString kSendError = QStringLiteral("출력메세지 전송중 오류:");

bool portOpen(const SerialDevices *serial)
{
    return serial && serial->billComm.isOpen();
}
} // namespace

void sendMealTickets(SerialDevices *serial, const std::vector<MealTicket> &tickets, const PauseFn &pause)
{
    const int delay = kioskSettings().TicketDelay;
    for (const MealTicket &t : tickets) {
        // A line's single ticket is skipped while the port is closed, and a failed send is only
        // logged, with no pause.
        if (!t.perUnit) {
            if (!portOpen(serial))
                continue;
            const DeviceSendResult r = serial->SendReceiptText(t.text);
            if (!r.ok())
                SetErrorLog(kSendError + r.error);
            continue;
        }
        if (t.printCount >= 0)
            SetErrorLog(QStringLiteral("menuPrnQty:%1").arg(t.printCount));
        // The port is checked again before every copy, so a port that closes midway drops the
        // remaining copies; copies of 0 or less sends nothing.
        for (int n = 1; n <= t.copies && portOpen(serial); ++n) {
            const DeviceSendResult r = serial->SendReceiptText(t.text);
            if (!r.ok()) {
                // the port's text to the log only; the words are told
                SetErrorLog(QStringLiteral("ticket printer: ") + r.error);
                DunmoMsg(kSendError + QString::number(n), 2);
                // A failed copy is not retried and gets no pause; the loop goes on to copy n + 1.
                continue;
            }
            pause(delay);
        }
    }
}

void sendPrepaidTickets(SerialDevices *serial, const QString &ticket, int count, const PauseFn &pause)
{
    const int delay = kioskSettings().TicketDelay;
    for (int n = 0; n < count && portOpen(serial); ++n) {
        const DeviceSendResult r = serial->SendReceiptText(ticket);
        if (!r.ok()) {
            SetErrorLog(kSendError + r.error);
            // Unlike the meal tickets' copies, the first failed send here ends the whole run; a
            // count of 0 or less sends nothing.
            return;
        }
        pause(delay);
    }
}
