#pragma once

#include <QList>
#include <QString>

class ICheckout;

// The printouts and calls after a saved sale, in their fixed order.
enum class CheckoutOutput {
    TicketPrn,     // meal tickets
    LEETEKCall,    // pager call with the order number
    AdvKitPrnEx,   // kitchen tickets through printer drivers
    KitPrn,        // kitchen tickets
    OrderKitPrn,   // the customer's order ticket
    PrintReceipt,  // customer receipt
    TakeoutNotice, // ";TableUp;" on the order-notice link (sent only while it is connected)
    TakeoutLabel,  // take-out labels
    NoTakeoutLabel // nothing but the log line "prnTakeoutLabel:False"
};

// What decides the sequence; read from the settings and the order by checkoutOutputInputs().
struct CheckoutOutputInputs
{
    int TICKET_OPTION = 0;
    int KIOSK_Sale_TYPE = 0;
    bool KitDriverPrint = false;
    int ReceiptPrn = 0;
    bool useBell = false;
    bool prnTakeoutLabel = false;
    bool useAdvance = false;
    bool takeout = false; // the order's TAKEOUT is the take-out word
};

CheckoutOutputInputs checkoutOutputInputs(const QString &orderTakeout);

// The outputs of a saved sale, in the order they run.
QList<CheckoutOutput> checkoutOutputs(const CheckoutOutputInputs &in);

// Runs the outputs in order on `checkout`; an output that throws is logged with its text and
// the rest still run.
void runCheckoutOutputs(ICheckout &checkout, const QList<CheckoutOutput> &outputs);

// Name of an output for logs and tests.
QString checkoutOutputName(CheckoutOutput output);

// Outputs of a sale by name, as its pending mark keeps them: the names above, and the two
// outputs of their own paths.
inline const QString kPrepaidTicketsOutput = QStringLiteral("PrePhisTickets"); // prepaid meal tickets
inline const QString kChangeVoucherOutput = QStringLiteral("ChangeVoucher");   // change not paid out
QStringList saleOutputNames(const QList<CheckoutOutput> &outputs);

// The same names with the kitchen tickets first (a restart: the kitchen hears of the order
// before anything else), the rest in their order.
QStringList kitchenFirst(const QStringList &names);

// A ticket text printed again: "** 재출력 **" centred in colCnt columns on the first line
// (after a leading ESC @).
QString markedReprint(const QString &text, int colCnt);
