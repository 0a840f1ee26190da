#pragma once

#include "sale/StoredSale.h"

#include <QString>
#include <vector>

// Kitchen cancel tickets and the order- and meal-ticket reprints of a listed sale, as
// ESC/POS text (UTF-16 here, CP949 when sent), from the sale's item lines, the settings,
// the menu (each line's kitchen printer) and the clock.
namespace saletickets {

// One ticket for kitchen printer `printer` (1..11).
struct KitchenTicket
{
    int printer = 0;
    QString text;
};

// The cancel ticket ("[취소발행]") per kitchen printer: lines whose item left the menu or has
// no printer ("미전") stay off. Nothing in a food court.
std::vector<KitchenTicket> cancelTickets(const SaleRow &row, const SaleDetail &detail);
// The order-ticket reprint ("재출력 교환권") per kitchen printer: lines without a printer go
// with printer 1. Nothing in a food court.
std::vector<KitchenTicket> orderTickets(const SaleRow &row, const SaleDetail &detail);

// Every meal ticket of the sale, in one text to send in one piece.
QString mealTickets(const SaleRow &row, const SaleDetail &detail);

} // namespace saletickets
