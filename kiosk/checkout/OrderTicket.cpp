/*
 * Prints each printer's order ticket from the kitchen ticket set on the receipt serial port, not
 * through the kitchen route. A missing or closed port skips the printer without a log. A failed
 * send is logged twice under a prefix naming the printer index: once with the error alone, once
 * with a centred title, the ticket text and the error.
 */
#include "checkout/KioskCheckout.h"
#include "checkout/CheckoutOutputs.h"
#include "printing/KitchenText.h"
#include "printing/KitchenTickets.h"

#include "core/runtime/Log.h"
#include "core/devices/SerialDevices.h"

void TKioskCheckout::OrderKitPrn()
{
    SetErrorLog(QStringLiteral("kit Print Start"));
    const KitchenTicketSet tickets = buildKitchenTickets(cart(), TicketUse::OrderTicket);
    SerialDevices *serial = devices().serial;
    for (int p : tickets.printers()) {
        SetErrorLog(tickets.slot[p]);
        // A closed receipt port prints nothing and says nothing; the kitchen has its tickets.
        if (!serial || !serial->billComm.isOpen())
            continue;
        const QString text = m_reprint ? markedReprint(tickets.orderTicketText(p), tickets.colCnt)
                                       : tickets.orderTicketText(p);
        const DeviceSendResult r = serial->SendReceiptText(text);
        if (r.ok())
            continue;
        const QString prefix = QStringLiteral("출력메세지 전송중 오류:%1:").arg(p);
        SetErrorLog(prefix + r.error);
        SetErrorLog(prefix + kitchentext::centredTitle(kExchangeTitle, false, tickets.colCnt) + text + r.error);
    }
}
