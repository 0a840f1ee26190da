/*
 * Decides which printouts and calls follow a saved sale, names them, and runs them.
 * checkoutOutputInputs copies the deciding settings and the order's take-out flag into a plain
 * struct. checkoutOutputs turns that struct into an ordered list, and runCheckoutOutputs calls the
 * matching ICheckout method for each entry. Because the list is built from a struct rather than
 * read from the settings directly, the sequence can be computed without the live settings.
 */
#include "checkout/CheckoutOutputs.h"

#include "core/settings/KioskSettings.h"
#include "core/settings/Language.h"
#include "core/runtime/Log.h"
#include "core/settings/Settings.h"
#include "checkout/MainServices.h"

#include <exception>

CheckoutOutputInputs checkoutOutputInputs(const QString &orderTakeout)
{
    const TSettings &s = settings();
    const TKioskSettings &k = kioskSettings();
    CheckoutOutputInputs in;
    in.TICKET_OPTION = k.TICKET_OPTION;
    in.KIOSK_Sale_TYPE = k.KIOSK_Sale_TYPE;
    in.KitDriverPrint = s.KitDriverPrint;
    in.ReceiptPrn = s.ReceiptPrn;
    in.useBell = k.useBell;
    in.prnTakeoutLabel = s.prnTakeoutLabel;
    in.useAdvance = s.useAdvance;
    // True only when the order's text equals the language's take-out word exactly.
    in.takeout = orderTakeout == lang().DEFAULT_LANGUAGE_TAKEOUT;
    return in;
}

// For example, TICKET_OPTION 0, KIOSK_Sale_TYPE 0, KitDriverPrint false, ReceiptPrn 3, useBell
// false, prnTakeoutLabel true and takeout true give KitPrn, PrintReceipt, TakeoutNotice,
// TakeoutLabel. OrderKitPrn is dropped because ReceiptPrn is 3.
QList<CheckoutOutput> checkoutOutputs(const CheckoutOutputInputs &in)
{
    QList<CheckoutOutput> out;
    if (in.TICKET_OPTION == 1)
        out << CheckoutOutput::TicketPrn;
    if (in.useBell)
        out << CheckoutOutput::LEETEKCall;
    // Kitchen tickets need both values at 0, so a TICKET_OPTION other than 0 or 1 yields neither
    // meal tickets nor kitchen tickets.
    if (in.TICKET_OPTION == 0 && in.KIOSK_Sale_TYPE == 0) {
        out << (in.KitDriverPrint ? CheckoutOutput::AdvKitPrnEx : CheckoutOutput::KitPrn);
        if (in.ReceiptPrn != 3)
            out << CheckoutOutput::OrderKitPrn;
    }
    if (in.ReceiptPrn != 2)
        out << CheckoutOutput::PrintReceipt;
    // Exactly one of the label branches is appended, so the list is never empty and always ends
    // with TakeoutLabel or NoTakeoutLabel.
    if (in.prnTakeoutLabel && (in.useAdvance || in.takeout))
        out << CheckoutOutput::TakeoutNotice << CheckoutOutput::TakeoutLabel;
    else
        out << CheckoutOutput::NoTakeoutLabel;
    return out;
}

QString checkoutOutputName(CheckoutOutput output)
{
    switch (output) {
    case CheckoutOutput::TicketPrn: return QStringLiteral("TicketPrn");
    case CheckoutOutput::LEETEKCall: return QStringLiteral("LEETEKCall");
    case CheckoutOutput::AdvKitPrnEx: return QStringLiteral("AdvKitPrnEx");
    case CheckoutOutput::KitPrn: return QStringLiteral("KitPrn");
    case CheckoutOutput::OrderKitPrn: return QStringLiteral("OrderKitPrn");
    case CheckoutOutput::PrintReceipt: return QStringLiteral("PrintReceipt");
    case CheckoutOutput::TakeoutNotice: return QStringLiteral("TakeoutNotice");
    case CheckoutOutput::TakeoutLabel: return QStringLiteral("TakeoutLabel");
    case CheckoutOutput::NoTakeoutLabel: return QStringLiteral("NoTakeoutLabel");
    }
    // Reached only for a value outside the enum, which gets an empty name.
    return {};
}

namespace {
void runOne(ICheckout &c, CheckoutOutput output)
{
    switch (output) {
    case CheckoutOutput::TicketPrn: c.TicketPrn(); break;
    case CheckoutOutput::LEETEKCall: c.LEETEKCall(); break;
    case CheckoutOutput::AdvKitPrnEx: c.AdvKitPrnEx(); break;
    case CheckoutOutput::KitPrn: c.KitPrn(); break;
    case CheckoutOutput::OrderKitPrn: c.OrderKitPrn(); break;
    case CheckoutOutput::PrintReceipt: c.PrintReceipt(); break;
    case CheckoutOutput::TakeoutNotice: c.sendTakeoutNotice(); break;
    case CheckoutOutput::TakeoutLabel: c.PrintTakeoutLabels(); break;
    case CheckoutOutput::NoTakeoutLabel: SetErrorLog(QStringLiteral("prnTakeoutLabel:False")); break;
    }
}
} // namespace

void runCheckoutOutputs(ICheckout &checkout, const QList<CheckoutOutput> &outputs)
{
    for (CheckoutOutput o : outputs) {
        // A jammed printer must not keep the next output (or the screen clear) from running.
        try {
            runOne(checkout, o);
        } catch (const std::exception &e) {
            SetErrorLog(checkoutOutputName(o) + QStringLiteral(" error: ") + QString::fromLocal8Bit(e.what()));
        } catch (...) {
            SetErrorLog(checkoutOutputName(o) + QStringLiteral(" error"));
        }
    }
}
