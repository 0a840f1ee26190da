#pragma once

#include "core/devices/DeviceSendResult.h"
#include "checkout/MainServices.h"
#include "printing/KitchenRoute.h"
#include "printing/KitchenTickets.h"
#include "printing/ReceiptBuilder.h"
#include "printing/ReceiptHandOver.h"

#include <QString>

class OrderInProgress;
#include <functional>
#include <memory>

// The checkout's printouts and calls: each hands this sale's cart and order record to the
// builders and senders of printing/. After a restart (reprinting) the paper says it is
// printed again and the receipt goes to paper only.
class CheckoutPrintouts
{
public:
    CheckoutPrintouts(CheckoutDevices devices, std::shared_ptr<ICart> cart, OrderInProgress &order);

    const CheckoutDevices &devices() const { return m_devices; }
    ICart *cart() const { return m_cart.get(); }
    // The completion screen the receipt lines are handed over to.
    void setCompletion(std::shared_ptr<IReceiptHandOver> completion) { m_completion = std::move(completion); }
    void setReprinting(bool on) { m_reprint = on; }
    // Papers staff print from their screen for a sale they settled: on paper only, never
    // through the customer's completion screen (the customer is gone).
    void setStaffPrinting(bool on) { m_staff = on; }
    bool staffPrinting() const { return m_staff; }

    // Kitchen tickets, the customer's order ticket and the staff-call ticket.
    void KitPrn();
    void OrderKitPrn();
    bool CautionPrn(const QString &reason); // true when the ticket went out
    // Kitchen tickets through the printer drivers.
    void AdvKitPrnEx();
    // Meal tickets on the receipt printer; the prepaid meal card's tickets.
    void TicketPrn();
    void PrePhisTicketPrn();
    // The pager call for the order's ORDNO.
    void LEETEKCall();
    // Take-out labels on the label printer.
    void PrintTakeoutLabels();
    // ";TableUp;" with the order's number and amount on the order-notice link before a
    // take-out label; a link that is down gets nothing.
    void sendTakeoutNotice();
    // Customer receipt, in the language on view.
    void PrintReceipt();
    void en_PrintReceipt();
    // An order that ends without the completion screen (the store prints no receipt, or hands
    // none over): the screen's words are told all the same (not when a restart's finish prints
    // again).
    void completedWithoutScreen();
    ReceiptInput receiptInput() const; // the stored order, cart and counters as printed now
    // Change voucher for change not paid out, full form; what the printer took.
    DeviceSendResult CashReturnReceipt();

private:
    // The table number on the papers: the one chosen on the screen the cart shows on (0 when
    // the cart has no screen).
    int tableNo() const;
    // The kitchen tickets of the cart on screen and its table number; no cart, no lines.
    KitchenTicketSet kitchenTickets(TicketUse use) const;

    CheckoutDevices m_devices;
    std::shared_ptr<ICart> m_cart;
    OrderInProgress &m_order;
    std::shared_ptr<IReceiptHandOver> m_completion;
    bool m_reprint = false;
    bool m_staff = false;
};
