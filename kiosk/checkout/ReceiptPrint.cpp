/*
 * Builds the customer receipt in Korean or English from the order record and the cart, and sends
 * it. receiptInput gathers the record, approval, catalogue, cart lines, totals, fee, table number
 * and bell count into one input. receiptRoute decides from the settings whether the receipt goes
 * to paper, to the completion screen, or both. The print methods send copies over the serial port
 * and hand lines to the completion screen when the route asks.
 */
#include "checkout/KioskCheckout.h"
#include "printing/ReceiptSend.h"

#include "core/runtime/Clock.h"
#include "core/settings/KioskSettings.h"
#include "core/runtime/Log.h"
#include "core/store/OrderRecord.h"
#include "core/settings/Settings.h"
#include "core/catalogue/Catalogue.h"
#include "core/devices/SerialReplies.h"
#include "core/settings/PointService.h"
#include "checkout/CheckoutScreen.h"

#include <algorithm>

// For example, useCOMPLETE 0 with no bell prints, and also hands over under the Member or Touching
// point service. useCOMPLETE 1 only hands over. useCOMPLETE 2 with no bell and no points does
// neither.
ReceiptRoute receiptRoute(int useCOMPLETE, bool useBell, int PointGB)
{
    ReceiptRoute r;
    r.print = useCOMPLETE == 0 && !useBell;
    r.handOver = useCOMPLETE == 1 || useBell || PointGB == PointService::Member || PointGB == PointService::Touching;
    return r;
}

ReceiptInput TKioskCheckout::receiptInput() const
{
    ReceiptInput in;
    in.rec = ORDER_REC_AMT;
    // The approval is filled only when the callback is set; otherwise the input keeps its default.
    if (vorlaApproval)
        in.appr = vorlaApproval();
    in.listMode = kioskSettings().KIOSK_Sale_TYPE == 1;
    in.cat = &catalogue();
    if (ICart *c = cart()) {
        in.lines = c->model.lines();
        if (c->model.listMode) // the list cart shows its newest line on top, as frames() orders them
            std::reverse(in.lines.begin(), in.lines.end());
        // The cart's own catalogue replaces the global one set above.
        in.cat = &c->model.cat();
        const OrderTotals t = c->lastTotals();
        in.totalQty = t.count;
        in.fee = t.fee;
        in.feeVat = c->feeVat;
        if (TCheckoutScreen *w = c->screen())
            in.tableNo = w->iSelTableNo;
    }
    in.bellCount = BellState.Bell_Count;
    in.now = Clock::now();
    return in;
}

void TKioskCheckout::PrintReceipt()
{
    const TKioskSettings &k = kioskSettings();
    if (k.CURRENT_LANGUAGE == 1) {
        en_PrintReceipt();
        return;
    }
    SetErrorLog(QStringLiteral("Print Start"));
    ReceiptPrintout p = buildReceipt(receiptInput());
    ReceiptRoute route = receiptRoute(k.useCOMPLETE, k.useBell, settings().PointGB);
    if (m_reprint) {
        // Printed again after a restart: on paper, and not through the completion screen,
        // whose points saving may have run already.
        route.print = true;
        route.handOver = false;
        // The mark goes after an ESC @ first line so the initialise command still comes first; an
        // empty receipt gets no mark.
        if (!p.receipt.isEmpty())
            p.receipt.insert(p.receipt.first().startsWith(QStringLiteral("\x1b@")) ? 1 : 0, QStringLiteral("** 재출력 **"));
    }
    if (route.print) {
        const DeviceSendResult r =
            sendReceiptCopies(m_devices.serial, p.receipt, settings().RecpCnt, {ORDER_REC_AMT.CARD_NO});
        // A port that failed ends the printing; the completion screen still gets its lines.
        if (r.ok() && !p.extra.isEmpty())
            sendReceiptCopies(m_devices.serial, p.extra, 1);
    }
    if (!route.handOver)
        return;
    // A hand-over with no completion screen is only logged; the paper copy, if routed, has already
    // gone.
    if (!completion) {
        SetErrorLog(QStringLiteral("PrintReceipt: no completion screen, receipt lines not handed over"));
        return;
    }
    QWidget *owner = cart() ? cart()->screen() : nullptr;
    // Mode 2 when any card amount was paid, otherwise 0.
    completion->showCompletion(owner, ORDER_REC_AMT.CARD_AMT > 0 ? 2 : 0, p.receipt, p.extra);
}

void TKioskCheckout::en_PrintReceipt()
{
    SetErrorLog(QStringLiteral("Print Start"));
    ReceiptPrintout p = buildReceipt(receiptInput(), ReceiptLanguage::English);
    if (m_reprint && !p.receipt.isEmpty())
        p.receipt.insert(p.receipt.first().startsWith(QStringLiteral("\x1b@")) ? 1 : 0, QStringLiteral("** REPRINT **"));
    // The English receipt always goes to paper, whatever the route settings say.
    const DeviceSendResult r =
        sendReceiptCopies(m_devices.serial, p.receipt, settings().RecpCnt, {ORDER_REC_AMT.CARD_NO});
    if (r.ok() && !p.extra.isEmpty())
        sendReceiptCopies(m_devices.serial, p.extra, 1);
    // The points saving still needs the completion screen; it gets no lines, the English
    // receipt is printed already.
    const int pointGB = settings().PointGB;
    if ((pointGB == PointService::Member || pointGB == PointService::Touching) && completion && !m_reprint) {
        QWidget *owner = cart() ? cart()->screen() : nullptr;
        completion->showCompletion(owner, ORDER_REC_AMT.CARD_AMT > 0 ? 2 : 0, {}, {});
    }
}
