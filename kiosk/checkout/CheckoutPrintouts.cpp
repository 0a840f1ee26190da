/*
 * Each printout combines the order record kept in m_order, the shared cart's lines and the devices
 * held here, then builds the paper and sends it. setReprinting and setStaffPrinting steer where
 * the receipt goes: both force paper and stop the hand-over to the completion screen. The
 * completion screen set through setCompletion either gets the receipt lines or is only told that
 * the sale ended. These flags and the completion screen are read when PrintReceipt runs, so they
 * must be set before it.
 */
#include "checkout/CheckoutPrintouts.h"
#include "checkout/CheckoutScreen.h"
#include "core/runtime/Clock.h"
#include "core/text/Common.h"
#include "core/settings/KioskSettings.h"
#include "core/settings/PointService.h"
#include "core/settings/Language.h"
#include "core/runtime/Log.h"
#include "core/text/Message.h"
#include "core/store/OrderRecord.h"
#include "core/settings/Settings.h"
#include "core/devices/Frames.h"
#include "core/devices/SerialDevices.h"
#include "printing/CashReturnReceipt.h"
#include "printing/CautionTicket.h"
#include "printing/DriverPrint.h"
#include "printing/DriverPrinters.h"
#include "printing/KitchenRoute.h"
#include "printing/KitchenText.h"
#include "printing/LabelPrint.h"
#include "printing/LabelPrinter.h"
#include "printing/PagerCall.h"
#include "printing/ReceiptRules.h"
#include "printing/ReceiptSend.h"
#include "printing/TicketPrint.h"
#include "sale/SqlSteps.h"
#include <QCoreApplication>
#include <QDebug>
#include "checkout/CheckoutOutputs.h"
#include "printing/KitchenTickets.h"
#include "core/catalogue/Catalogue.h"
#include "core/devices/SerialReplies.h"
#include <algorithm>
#include "core/devices/OrderNoticeLink.h"
#include "core/settings/PointService.h"

// The checkout's printing steps: each hands this sale's cart and order record to the
// builders and senders of printing/.

CheckoutPrintouts::CheckoutPrintouts(CheckoutDevices devices, std::shared_ptr<ICart> cart, OrderInProgress &order)
    : m_devices(std::move(devices))
    , m_cart(std::move(cart))
    , m_order(order)
{
}

int CheckoutPrintouts::tableNo() const
{
    // A table number exists only when there is a cart and that cart has a screen; otherwise the
    // papers carry 0.
    return m_cart && m_cart->screen() ? m_order.tableNo() : 0;
}

DeviceSendResult CheckoutPrintouts::CashReturnReceipt()
{
    // The full-form change voucher goes straight to the serial devices; the caller gets the
    // printer's send result unchanged.
    return ::CashReturnReceipt(m_order.record(), m_devices.serial, VoucherForm::Full);
}

bool CheckoutPrintouts::CautionPrn(const QString &reason)
{
    return sendCautionTicket(devices(), reason);
}

void CheckoutPrintouts::AdvKitPrnEx()
{
    SetErrorLog(QStringLiteral("kit DrvPrint Start"));
    // The empty list is static so the reference passed on stays valid; a list-mode cart, or no
    // cart at all, gives tickets built from the order record alone.
    static const std::vector<CartLine> none;
    const ICart *c = cart();
    const bool grid = c && !c->model.listMode;
    const DriverTicketSet t = buildDriverTickets(m_order.record(), grid ? c->model.lines() : none, tableNo());
    // Only the drivers named by printing() get a job, each with its completed ticket text and its
    // driver name, which is logged first.
    for (int k : t.printing()) {
        SetErrorLog(QStringLiteral("DriverName : ") + t.names[k]);
        DriverPrintkit(t.completed(k), t.names[k]);
    }
}

void CheckoutPrintouts::PrintTakeoutLabels()
{
    static const std::vector<CartLine> none;
    const ICart *c = cart();
    QtLabelPrinter lk;
    // As with the kitchen tickets, only a menu-grid cart passes its lines to the label printer.
    PrintWindowsFont_KitLabel2(lk, kLabelPrinterName, m_order.record(),
                               c && !c->model.listMode ? c->model.lines() : none, false, 10);
}

void CheckoutPrintouts::LEETEKCall()
{
    // The order's bell counter is handed over by address, so a later receiptInput reads whatever
    // value it holds after the call.
    pagerCall(devices().serial, m_order.record().ORDNO, {}, &m_order.record().BELL_COUNT);
}

void CheckoutPrintouts::TicketPrn()
{
    SetErrorLog(QStringLiteral("Ticket Print Start"));
    static const std::vector<CartLine> none;
    const ICart *c = cart();
    // Unlike the kitchen tickets, meal tickets take the cart's lines in list mode too, and the
    // listMode flag tells the builder how to read them.
    sendMealTickets(devices().serial,
                    buildMealTickets(m_order.record(), c ? c->model.lines() : none, c && c->model.listMode));
}

void CheckoutPrintouts::PrePhisTicketPrn()
{
    SetErrorLog(QStringLiteral("Ticket Print Start"));
    // Prepaid tickets need no cart: the text and the ADV_QTY passed with it both come from the
    // order record.
    sendPrepaidTickets(devices().serial, prepaidTicketText(m_order.record()), m_order.record().ADV_QTY);
}

KitchenTicketSet CheckoutPrintouts::kitchenTickets(TicketUse use) const
{
    static const std::vector<CartLine> none;
    const ICart *cart = m_cart.get();
    // List-mode lines hold stock indexes, not menu slots; those tickets are not built here.
    const bool menuGrid = cart && !cart->model.listMode;
    return buildKitchenTickets(m_order.record(), menuGrid ? cart->model.lines() : none, tableNo(), use);
}

void CheckoutPrintouts::KitPrn()
{
    SetErrorLog(QStringLiteral("kit Print Start"));
    const KitchenTicketSet tickets = kitchenTickets(TicketUse::Kitchen);
    const TSettings &s = settings();
    // Each printer that printers() names gets one job through its route, carrying this kiosk's POS
    // number and group.
    for (int p : tickets.printers()) {
        SetErrorLog(tickets.slot[p]);
        const QString text =
            m_reprint ? markedReprint(tickets.kitchenJobText(p), tickets.colCnt) : tickets.kitchenJobText(p);
        sendKitchenJobByRoute(devices(), kitchenJobPayload(p, s.CurPosNO, text, s.PosGrNo));
    }
}

void CheckoutPrintouts::OrderKitPrn()
{
    SetErrorLog(QStringLiteral("kit Print Start"));
    const KitchenTicketSet tickets = kitchenTickets(TicketUse::OrderTicket);
    SerialDevices *serial = devices().serial;
    for (int p : tickets.printers()) {
        SetErrorLog(tickets.slot[p]);
        // A closed receipt port prints nothing and says nothing; the kitchen has its tickets.
        if (!serial || !serial->billComm.isOpen())
            continue;
        const QString text =
            m_reprint ? markedReprint(tickets.orderTicketText(p), tickets.colCnt) : tickets.orderTicketText(p);
        // A failed send logs twice (the error, then the exchange title, the text and the error)
        // and moves on to the next printer.
        const DeviceSendResult r = serial->SendReceiptText(text);
        if (r.ok())
            continue;
        const QString prefix = QStringLiteral("출력메세지 전송중 오류:%1:").arg(p);
        SetErrorLog(prefix + r.error);
        SetErrorLog(prefix + kitchentext::centredTitle(kExchangeTitle, false, tickets.colCnt) + text + r.error);
    }
}

ReceiptRoute receiptRoute(int useCOMPLETE, bool useBell, int PointGB)
{
    ReceiptRoute r;
    // Worked cases: useCOMPLETE 0 without a bell and a non-member PointGB gives print only;
    // useBell gives hand-over only; useCOMPLETE 0 with a Member PointGB gives both; useCOMPLETE 2
    // without a bell or member gives neither.
    r.print = useCOMPLETE == 0 && !useBell;
    r.handOver = useCOMPLETE == 1 || useBell || PointGB == PointService::Member || PointGB == PointService::Touching;
    return r;
}

ReceiptInput CheckoutPrintouts::receiptInput() const
{
    ReceiptInput in;
    in.rec = m_order.record();
    // The list flag comes from the settings, not from the cart. The global catalogue is used
    // unless a cart supplies its own.
    in.listMode = kioskSettings().KIOSK_Sale_TYPE == 1;
    in.cat = &catalogue();
    if (ICart *c = cart()) {
        in.lines = c->model.lines();
        if (c->model.listMode) // the list cart shows its newest line on top, as frames() orders them
            std::reverse(in.lines.begin(), in.lines.end());
        in.cat = &c->model.cat();
        // Totals, fee, fee VAT and table number are filled only from a cart; without one they keep
        // ReceiptInput's defaults.
        const OrderTotals t = c->lastTotals();
        in.totalQty = t.count;
        in.fee = t.fee;
        in.feeVat = c->feeVat;
        in.tableNo = tableNo();
    }
    in.bellCount = m_order.record().BELL_COUNT;
    in.now = Clock::now();
    return in;
}

void CheckoutPrintouts::PrintReceipt()
{
    const TKioskSettings &k = kioskSettings();
    // English receipts take their own path, which always prints on paper whatever the route says.
    if (Words::customer().english()) {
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
        // The marker goes after a leading ESC @ line, so the printer's initialisation stays first
        // on the paper.
        if (!p.receipt.isEmpty())
            p.receipt.insert(p.receipt.first().startsWith(QStringLiteral("\x1b@")) ? 1 : 0,
                             QStringLiteral("** 재출력 **"));
    }
    // Staff printing forces paper only, as a reprint does, but adds no marker.
    if (m_staff) {
        route.print = true;
        route.handOver = false;
    }
    if (route.print) {
        // RecpCnt copies are printed; the card number is passed along with them.
        const DeviceSendResult r =
            sendReceiptCopies(m_devices.serial, p.receipt, settings().RecpCnt, {m_order.record().CARD_NO});
        // A port that failed ends the printing; the completion screen still gets its lines.
        if (r.ok() && !p.extra.isEmpty())
            sendReceiptCopies(m_devices.serial, p.extra, 1);
    }
    // A sale that is not handed over still has its completion told, unless it is a reprint or
    // staff printing.
    if (!route.handOver) {
        completedWithoutScreen();
        return;
    }
    // Hand-over is wanted but no completion screen was set, so the receipt lines go nowhere beyond
    // this log.
    if (!m_completion) {
        SetErrorLog(QStringLiteral("PrintReceipt: no completion screen, receipt lines not handed over"));
        return;
    }
    QWidget *owner = cart() ? cart()->screen() : nullptr;
    // The completion mode is 2 when any amount went on a card, otherwise 0.
    m_completion->showCompletion(owner, m_order.record().CARD_AMT > 0 ? 2 : 0, p.receipt, p.extra);
}

void CheckoutPrintouts::completedWithoutScreen()
{
    // Only a live customer sale tells the completion screen; reprints and staff printouts stay
    // silent.
    if (m_completion && !m_reprint && !m_staff)
        m_completion->tellCompletion(m_order.record().CARD_AMT > 0 ? 2 : 0);
}

void CheckoutPrintouts::en_PrintReceipt()
{
    SetErrorLog(QStringLiteral("Print Start"));
    ReceiptPrintout p = buildReceipt(receiptInput(), ReceiptLanguage::English);
    if (m_reprint && !p.receipt.isEmpty())
        p.receipt.insert(p.receipt.first().startsWith(QStringLiteral("\x1b@")) ? 1 : 0,
                         QStringLiteral("** REPRINT **"));
    // The English path ignores route.print; only the hand-over decision below uses the route.
    const DeviceSendResult r =
        sendReceiptCopies(m_devices.serial, p.receipt, settings().RecpCnt, {m_order.record().CARD_NO});
    if (r.ok() && !p.extra.isEmpty())
        sendReceiptCopies(m_devices.serial, p.extra, 1);
    // The completion screen comes as it comes for a Korean order (what to take, the change, the
    // points saving); it gets no lines, the English receipt is printed already. Without it the
    // screen's words are only told.
    const TKioskSettings &k = kioskSettings();
    const ReceiptRoute route = receiptRoute(k.useCOMPLETE, k.useBell, settings().PointGB);
    if (m_completion && !m_reprint && !m_staff && route.handOver) {
        QWidget *owner = cart() ? cart()->screen() : nullptr;
        m_completion->showCompletion(owner, m_order.record().CARD_AMT > 0 ? 2 : 0, {}, {});
    } else {
        completedWithoutScreen();
    }
}

void CheckoutPrintouts::sendTakeoutNotice()
{
    OrderNoticeLink *link = m_devices.notice;
    // Nothing is queued: a missing or disconnected link simply skips the notice.
    if (!link || !link->isConnected())
        return;
    const TORDER_REC_AMT &rec = m_order.record();
    // The order number goes as text and the amount is PAY_AMT, not ACCEPT_AMT.
    link->sendNotice(orderNoticePayloadWithTotal(settings().CurPosNO, QString::number(rec.ORDNO), rec.PAY_AMT));
}
