#pragma once

#include "cart/CartModel.h"
#include "core/store/OrderRecord.h"

#include <QString>
#include <vector>

// Meal tickets of the meal-ticket mode and the prepaid meal card, as ESC/POS text (UTF-16
// here, CP949 when sent) for the receipt printer. Built from the cart lines, the order's record,
// the settings, the catalogue and the clock; each ticket is sent in one piece.

struct MealTicket
{
    QString text;         // one whole ticket
    int copies = 1;       // how many times it is sent
    bool perUnit = false; // copies of the per-unit modes: a pause follows each, a failed
                          // send is shown; the single ticket of a line is only logged
    int printCount = -1;  // menuPrnQty written to the log before the copies; -1 none
};

// What the ticket frame shows beyond the settings. The checkout's tickets take the order
// number, bill number and payment of the order's record and keep the defaults.
struct MealTicketFrame
{
    int orderNo = 0;
    QString billNo;
    bool logo = true;                // the stored logo with UseLogoPrn1
    bool payLine = true;             // "결제 : ..." with kitAmountPrn
    bool shopSizeByOrdPrn10 = false; // addresses, phone and shop name all sized by useOrdPrn10
    int cashAmt = 0, cardAmt = 0;    // what the pay line names: cash, else the card
    QString cardName;
};
MealTicketFrame checkoutMealTicketFrame(const TORDER_REC_AMT &rec);

// The ticket frame.
QString mealTicketHeader(const MealTicketFrame &frame);
QString mealTicketFooter(const MealTicketFrame &frame);

// The size code and item line of one ticket in the mode of the settings (KitPrtOpt,
// TICKET_OPTION_PRINT, kitAmountPrn): `amount` is the amount text right-aligned in 9 (empty
// without kitAmountPrn); the one-line mode adds "원" to it.
QString mealTicketItem(const QString &name, const QString &qtyText, const QString &amount);
// The same with the per-print-count layout given (tickets that ignore TICKET_OPTION_PRINT).
QString mealTicketItem(const QString &name, const QString &qtyText, const QString &amount, bool perPrintCount);

// One entry per cart line, in cart order. List-mode lines hold StockInfo indexes.
std::vector<MealTicket> buildMealTickets(const TORDER_REC_AMT &rec, const std::vector<CartLine> &lines, bool listMode);

// The prepaid meal ticket (ADV_NAME, ADV_DATE of the record), sent ADV_QTY times.
QString prepaidTicketText(const TORDER_REC_AMT &rec);
