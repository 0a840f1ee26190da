#pragma once

#include "ordering/cart/CartModel.h"

#include <QString>
#include <vector>

// Meal tickets of the meal-ticket mode and the prepaid meal card, as ESC/POS text (UTF-16
// here, CP949 when sent) for the receipt printer. Built from the cart lines, ORDER_REC_AMT,
// the settings, the catalogue and the clock; each ticket is sent in one piece.

struct MealTicket
{
    QString text;         // one whole ticket
    int copies = 1;       // how many times it is sent
    bool perUnit = false; // copies of the per-unit modes: a pause follows each, a failed
                          // send is shown; the single ticket of a line is only logged
    int printCount = -1;  // menuPrnQty written to the log before the copies; -1 none
};

// The ticket frame.
QString mealTicketHeader();
QString mealTicketFooter();

// One entry per cart line, in cart order. List-mode lines hold StockInfo indexes.
std::vector<MealTicket> buildMealTickets(const std::vector<CartLine> &lines, bool listMode);

// The prepaid meal ticket (ADV_NAME, ADV_DATE), sent ADV_QTY times.
QString prepaidTicketText();
