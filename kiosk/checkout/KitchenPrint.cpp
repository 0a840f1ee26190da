/*
 * Builds the kitchen tickets from the cart and sends one job per printer through the kitchen
 * route. The cart overload gives the ticket builder the cart's lines and the selected table
 * number. With no cart, or a cart in list mode, it gives an empty line list and table 0. KitPrn
 * logs each printer's slot and marks the text when reprinting.
 */
#include "checkout/KioskCheckout.h"
#include "checkout/CheckoutOutputs.h"
#include "printing/KitchenRoute.h"
#include "printing/KitchenTickets.h"

#include "core/runtime/Log.h"
#include "core/settings/Settings.h"
#include "core/devices/Frames.h"
#include "checkout/CheckoutScreen.h"

KitchenTicketSet buildKitchenTickets(const ICart *cart, TicketUse use)
{
    // Static, so the reference handed on stays valid when no menu-grid cart supplies lines.
    static const std::vector<CartLine> none;
    // List-mode lines hold stock indexes, not menu slots; those tickets are not built here.
    const bool menuGrid = cart && !cart->model.listMode;
    const TCheckoutScreen *main = cart ? cart->screen() : nullptr;
    return buildKitchenTickets(menuGrid ? cart->model.lines() : none, main ? main->iSelTableNo : 0, use);
}

void TKioskCheckout::KitPrn()
{
    SetErrorLog(QStringLiteral("kit Print Start"));
    const KitchenTicketSet tickets = buildKitchenTickets(cart(), TicketUse::Kitchen);
    const TSettings &s = settings();
    for (int p : tickets.printers()) {
        SetErrorLog(tickets.slot[p]);
        const QString text = m_reprint ? markedReprint(tickets.kitchenJobText(p), tickets.colCnt)
                                       : tickets.kitchenJobText(p);
        sendKitchenJobByRoute(devices(), kitchenJobPayload(p, s.CurPosNO, text, s.PosGrNo));
    }
}
