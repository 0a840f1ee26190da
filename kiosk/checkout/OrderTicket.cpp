#include "checkout/KioskCheckout.h"
#include "checkout/KitchenTickets.h"

#include "core/Cp949.h"
#include "core/Log.h"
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
        const QByteArray bytes = cp949::encode(tickets.orderTicketText(p));
        if (serial->billComm.write(bytes) != bytes.size())
            SetErrorLog(QStringLiteral("출력메세지 전송중 오류:%1:").arg(p) + serial->billComm.errorString());
    }
}
