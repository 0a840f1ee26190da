#pragma once

#include "cart/CartModel.h"
#include "core/store/OrderRecord.h"

#include <QString>
#include <QStringList>
#include <vector>

class QPainter;

// Kitchen tickets printed through the system's printer drivers: the cart lines sorted by the
// printer names of their items (menuDRV), one ESC/POS ticket text per printer, turned into
// draw operations and printed on the named printer.

// The printer-name list of the first menu slot (group 1..9, item 1..50) whose stock code is
// the code; empty when none has it.
QString GetDriverName(const QString &stockCode);
// The names of a list: each name counts only with its "," after it.
QStringList driverPrinterNames(const QString &list);

struct DriverTicketSet
{
    static constexpr int kMaxPrinters = 30;

    int kitPrtOpt = 0;
    QString header, footer;
    QStringList names; // in the order the cart walk met them, at most kMaxPrinters
    QStringList texts; // texts[k] belongs to names[k]

    // Entries whose text holds more than blanks and control characters.
    std::vector<int> printing() const;
    // The text printed for entry k: with KitPrtOpt 0 header + items + footer.
    QString completed(int k) const;
};

DriverTicketSet buildDriverTickets(const TORDER_REC_AMT &rec, const std::vector<CartLine> &lines, int tableNo);

// First phase: the ticket's lines as a print list of codes and texts, each logged.
QStringList driverPrintEntries(const QString &ticket);

// Second phase: what the print list draws. Positions are dots; a glyph operation is a
// command of the printer's control font, "6" line feed, "A" cash drawer, "G" logo, "P" cut.
struct DrawOp
{
    QString font; // "Korean1x1", "Korean1x2", "Korean2x2" or "FontControl"
    int size = 10;
    bool bold = false;
    int x = 0, y = 0;
    QString text;
    bool operator==(const DrawOp &o) const = default;
};
std::vector<DrawOp> driverDrawOps(const QStringList &entries);

// Prints one ticket text on the printer of that name (installedPrinters()): its text fonts
// drawn with NanumGothicCoding, "P" ends the page, "6" feeds a line, "A" and "G" are only
// logged. A printer not installed: logged and shown as a kitchen send error.
void DriverPrintkit(const QString &text, const QString &printerName);
