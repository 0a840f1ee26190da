#include "preorder/PreorderKitchen.h"

#include "printing/KitchenRoute.h"
#include "printing/KitchenTickets.h"
#include "core/runtime/Log.h"
#include "core/settings/Settings.h"
#include "core/devices/Frames.h"
#include "core/devices/SerialDevices.h"

void preorderKitPrn(const TORDER_REC_AMT &order, const std::vector<CartLine> &lines, int iSelTableNo,
                    const CheckoutDevices &devices)
{
    const TSettings &s = settings();
    const KitchenTicketSet tickets = buildKitchenTickets(order, lines, iSelTableNo, TicketUse::Preorder);
    for (int p : tickets.printers()) {
        SetErrorLog(tickets.slot[p]);
        // no setting but the open port governs the exchange copy
        if (devices.serial && devices.serial->billComm.isOpen()) {
            const QString copy = tickets.orderTicketText(p);
            const DeviceSendResult r = devices.serial->SendReceiptText(copy);
            // As the order and meal tickets: what did not print is in the log, text and all.
            if (!r.ok())
                SetErrorLog(QStringLiteral("출력메세지 전송중 오류:%1:").arg(p) + copy + r.error);
        }
        sendKitchenJobByRoute(devices, kitchenJobPayload(p, s.CurPosNO, tickets.kitchenJobText(p), s.PosGrNo));
    }
}
