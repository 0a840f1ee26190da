/*
 * Rebuilds the kitchen tickets of a listed sale: cancel tickets and reprinted order tickets split
 * into printer groups, and meal tickets as one text. groupTickets gives each item line the group
 * of its kitchen printer and frames the group with the shared header and footer, once around the
 * whole group when KitPrtOpt is 0, otherwise around every line. mealTickets repeats a header, line
 * and footer per copy unless all lines share one frame. Settings are read at call time, and each
 * finished text is also written to the error log.
 */
#include "printing/SaleReprintTickets.h"

#include "printing/KitchenText.h"
#include "printing/ReceiptRules.h"
#include "printing/TicketText.h"
#include "core/runtime/Clock.h"
#include "core/text/Common.h"
#include "core/settings/KioskSettings.h"
#include "core/settings/Language.h"
#include "core/runtime/Log.h"
#include "core/settings/Settings.h"
#include "core/catalogue/Catalogue.h"
#include "core/devices/Frames.h"
#include "cart/CartTotals.h"

#include <array>

using namespace kitchentext;

namespace saletickets {

namespace {

// Groups are numbered 1..kGroups; the arrays below leave index 0 unused.
constexpr int kGroups = 11;
const QString kNoPrinter = QStringLiteral("미전");

qint64 whole(const QString &text)
{
    return qint64(NoComma(text));
}

QString separatorLine(const QString &end = kLF)
{
    return separator() + end;
}

// GS ! 0x11 with KitTitleSt, else the line's own size.
QString titleSize(bool large)
{
    // KitTitleSt forces the size code 0x11 for titles, whatever UseOrdFnt1 asks for.
    return settings().KitTitleSt ? gsSize(0x11) : font(large);
}

QString title(const QString &text)
{
    const TSettings &s = settings();
    return titleSize(s.UseOrdFnt1) + centredTitle(text, s.UseOrdFnt1, s.RecColCnt) + kLF;
}

// The item line of the cancel ticket and the order-ticket reprint: the name cut to W print
// columns (a Korean character takes two) and filled to W, the quantity in three, the amount
// in nine, as the kitchen ticket lays it out.
QString itemLine(const SaleItemLine &item, const QString &name)
{
    QString line = itemSizeCode() + itemNameAndQty(name, QString::number(whole(item.qty)));
    if (settings().kitAmountPrn)
        line += receipt::right(amountText(item.amount), 9);
    return line + kLF;
}

// The ticket group of a line's kitchen printer; 0 leaves the line off.
int groupOf(const SaleItemLine &item, bool cancel)
{
    // On the order ticket, a line with no kitchen printer or with kNoPrinter goes to group 1; on
    // the cancel ticket it is left off. A non-numeric code goes to group 1 on both. A number above
    // kGroups is logged and left out, and 0 or below is left out.
    const QString kit = GetKitPrn(item.stockCode).trimmed();
    if (kit.isEmpty() || kit == kNoPrinter)
        return cancel ? 0 : 1;
    bool ok = false;
    const int n = kit.toInt(&ok);
    if (!ok)
        return 1;
    if (n > kGroups) {
        SetErrorLog(
            QStringLiteral("kitprn: printer %1 of %2 has no ticket group, left out").arg(n).arg(item.stockCode));
        return 0;
    }
    return n < 1 ? 0 : n;
}

QString orderNoLines(int orderNo)
{
    const TSettings &s = settings();
    return separatorLine(kCRLF) + font(s.UseOrdFnt8) + storeLang().DEFAULT_LANGUAGE_ORDNO + QStringLiteral(" : ")
           + QString::number(orderNo) + kCRLF + separatorLine(kCRLF);
}

QString cancelHeader(const SaleRow &row)
{
    const TSettings &s = settings();
    QString h = kitchentext::kInit + kLF + kLF.repeated(qMax(0, s.kitTopCnt));
    if (s.useOrdPrn1)
        h += title(QStringLiteral("[취소발행]"));
    h += font(s.UseOrdFnt8) + QStringLiteral("영수번호 : ") + row.billNo + kLF;
    if (s.useOrdPrn3)
        h += font(s.UseOrdFnt3) + QStringLiteral("포스번호 : ") + s.CurPosNO + kLF;
    return h + separatorLine();
}

QString orderHeader(const SaleRow &row)
{
    const TSettings &s = settings();
    QString h = kitchentext::kInit + kLF + kLF.repeated(qMax(0, s.kitTopCnt));
    // The order number goes above with kitOrdNoUpPrn and below the remarks with kitOrdNoDownPrn.
    // It goes after the header lines only when neither flag is set, so with both flags set it
    // appears above and below.
    if (s.kitOrdNoPrn && s.kitOrdNoUpPrn)
        h += orderNoLines(row.tableNo);
    if (s.useOrdPrn1)
        h += title(QStringLiteral("재출력 교환권"));
    h += font(s.UseOrdFnt8) + QStringLiteral("영수번호 : ") + row.billNo + kLF;
    if (s.useOrdPrn3)
        h += font(s.UseOrdFnt3) + QStringLiteral("KIOSK : ") + s.CurPosNO + kLF;
    if (s.kitOrdNoPrn && !s.kitOrdNoUpPrn && !s.kitOrdNoDownPrn)
        h += orderNoLines(row.tableNo);
    return h + separatorLine();
}

// The footer of both; the order-ticket reprint adds the order number below the remarks.
QString footer(const SaleRow &row, bool orderNoBelow)
{
    const TSettings &s = settings();
    QString f = separatorLine();
    if (s.kitAmountPrn)
        f += receipt::right(QStringLiteral(" 합 계 "), 8) + receipt::left(amountText(row.total), 12) + kLF;
    if (s.useOrdPrn4)
        f += font(s.UseOrdFnt4) + QStringLiteral("시  간 : ")
             + Clock::now().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")) + kLF;
    f += separatorLine();
    if (s.KitBigoPrn) {
        f += gsSize(0x00);
        for (const QString *b : {&s.kit_Bigo1, &s.kit_Bigo2, &s.kit_Bigo3, &s.kit_Bigo4})
            if (!b->isEmpty())
                f += QLatin1Char(' ') + *b + kLF;
    }
    if (orderNoBelow && s.kitOrdNoPrn && s.kitOrdNoDownPrn)
        f += orderNoLines(row.tableNo) + gsSize(0x00);
    // Three feeds plus kitBotCnt feeds bring the last line past the cutter before the cut.
    return f + kLF.repeated(3 + qMax(0, s.kitBotCnt)) + QStringLiteral("\x1bi\n"); // always the full cut
}

std::vector<KitchenTicket> groupTickets(const SaleRow &row, const SaleDetail &detail, bool cancel)
{
    std::vector<KitchenTicket> out;
    const TSettings &s = settings();
    // A food-court setup gets no group tickets at all.
    if (s.FoodCourt)
        return out;
    const QString header = cancel ? cancelHeader(row) : orderHeader(row);
    const QString foot = footer(row, !cancel);
    std::array<QString, kGroups + 1> groups;
    for (const SaleItemLine &item : detail.items) {
        const int g = groupOf(item, cancel);
        if (g == 0)
            continue;
        // Receivers of the cancel ticket cut its frame at ";".
        const QString line = itemLine(item, cancel ? frameSafeText(item.name) : singleLineName(item.name));
        // With KitPrtOpt 0 the bare lines are collected and framed once below; otherwise each line
        // carries its own header and footer, one ticket per line.
        groups[size_t(g)] += s.KitPrtOpt == 0 ? line : header + line + foot;
    }
    for (int g = 1; g <= kGroups; ++g) {
        // A group that holds only blanks and control codes prints nothing.
        if (onlyBlanksAndControls(groups[size_t(g)]))
            continue;
        const QString text = s.KitPrtOpt == 0 ? header + groups[size_t(g)] + foot : groups[size_t(g)];
        SetErrorLog(text);
        out.push_back({g, text});
    }
    return out;
}

// The print quantity of the menu slot whose kitchen printer the line has; 1 for an item
// that left the menu.
int printQuantity(const QString &stockCode)
{
    const TCatalogue &c = catalogue();
    int found = 1;
    // An empty stock code never matches, so it keeps the default of 1.
    for (int g = 1; g <= cat::kGroups; ++g)
        for (int m = 1; m <= cat::kItems; ++m)
            if (!stockCode.isEmpty() && c.menuSTOCK[g][m] == stockCode) {
                found = c.menuPrnQty[g][m];
                // The break leaves only the inner loop, so a match in a later group replaces the
                // quantity found in an earlier one.
                break; // as GetKitPrn: the first slot of a group, a later group overrides
            }
    return found;
}

} // namespace

std::vector<KitchenTicket> cancelTickets(const SaleRow &row, const SaleDetail &detail)
{
    return groupTickets(row, detail, true);
}

std::vector<KitchenTicket> orderTickets(const SaleRow &row, const SaleDetail &detail)
{
    return groupTickets(row, detail, false);
}

QString mealTickets(const SaleRow &row, const SaleDetail &detail)
{
    SetErrorLog(QStringLiteral("kit Print Start"));
    const TSettings &s = settings();
    const bool perPrintCount = kioskSettings().TICKET_OPTION_PRINT;
    MealTicketFrame frame;
    frame.orderNo = row.tableNo;
    frame.billNo = row.billNo;
    frame.logo = false;
    frame.payLine = false;
    frame.shopSizeByOrdPrn10 = true;
    const QString header = mealTicketHeader(frame);
    const QString foot = mealTicketFooter(frame);
    QString group;
    for (const SaleItemLine &item : detail.items) {
        const QString amount = s.kitAmountPrn ? receipt::right(amountText(item.amount), 9) : QString();
        const QString line = mealTicketItem(singleLineName(item.name), item.qty, amount);
        // Lines share one ticket only when KitPrtOpt is 0 and per-item print counts are off.
        if (s.KitPrtOpt == 0 && !perPrintCount) {
            group += line;
            continue;
        }
        bool ok = false;
        // A quantity that is not a plain number counts as one unit.
        const int qty = item.qty.trimmed().toInt(&ok);
        const int units = ok ? qty : 1;
        int copies;
        // E.g. quantity "3" with a menu print quantity of 2 gives 6 tickets. Without print counts,
        // KitPrtOpt 1 gives one ticket per line and other options give one per unit.
        if (perPrintCount)
            copies = units * printQuantity(item.stockCode);
        else
            copies = s.KitPrtOpt == 1 ? 1 : units;
        group += (header + line + foot).repeated(qMax(0, copies));
    }
    SetErrorLog(group);
    if (s.KitPrtOpt == 0 && !perPrintCount)
        return group.isEmpty() ? QString() : header + group + foot;
    return group;
}

} // namespace saletickets
