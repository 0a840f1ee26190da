#pragma once

#include "cart/CartModel.h"
#include "core/store/OrderRecord.h"

#include <QString>
#include <array>
#include <vector>

// Kitchen tickets as ESC/POS text (UTF-16 here, CP949 when sent), built from the cart lines,
// the order's record, the settings, the catalogue, the language words, the receipt printer's and
// the pager's last state and the clock. The same tickets, retitled, are the customer's order
// ticket on the receipt printer.

// The kitchen skips a line whose item has no kitchen printer number; the order ticket puts
// such a line on printer 1, so that every line is on the customer's copy.
// A pre-order's tickets carry the store's fixed captions (PrnTitle3, PrnTitle4, Korean
// words), put a line whose printer is not a number on printer 1 and leave out the lines of
// a paid sale (pager stock, change voucher).
enum class TicketUse { Kitchen, OrderTicket, Preorder };

struct KitchenTicketSet
{
    static constexpr int kSlots = 41;

    bool foodCourt = false;
    int kitPrtOpt = 0;
    int lastPrinter = 11;                 // 11 standard, 32 food court
    int colCnt = 42;                      // RecColCnt the titles were centred in
    QString kitchenTitle;                 // the title word the tickets were built with
    QString posGroup;                     // PosGrNo
    std::array<QString, kSlots> slot;     // 0 the header, p everything for kitchen printer p
    std::array<QString, kSlots> shopHead; // food court: shop and order lines of printer p
    QString footer;

    // Printers 1..lastPrinter whose slot holds more than blanks and control characters.
    std::vector<int> printers() const;
    // Printer p's text as it is printed: with KitPrtOpt 0 header + blocks + footer (food
    // court: with the shop and order lines after the header); otherwise the slot itself.
    QString completed(int p) const;
    // The text field of printer p's kitchen job; the food court's whole-order ticket gets
    // its kitchen-copy title in front and the group number behind.
    QString kitchenJobText(int p) const;
    // Printer p's copy for the customer: the kitchen title replaced by the exchange title,
    // or the food court's whole-order ticket under that title.
    QString orderTicketText(int p) const;
};

KitchenTicketSet buildKitchenTickets(const TORDER_REC_AMT &rec, const std::vector<CartLine> &lines, int tableNo,
                                     TicketUse use);

// The kitchen printer number of a menuKIT text; 0 when it is empty, "0" or no number.
int kitchenPrinterNumber(const QString &menuKit);

// The pager stock line that follows the POS number while fewer than 10 pagers are left.
QString pagerStockLine(int bellCount);

inline const QString kExchangeTitle = QStringLiteral("<<교 환 권>>");
