/*
 * Builds the receipt-printer text of the meal tickets and the prepaid meal ticket from the
 * settings, the catalogue and the clock. A meal ticket is a header (init, top feeds, logo, order
 * lines, title), then one item line in the mode that KitPrtOpt and TICKET_OPTION_PRINT choose,
 * then a footer (pay line, store details, remarks, bottom feeds, cut). buildMealTickets makes the
 * header and footer once per call, so every ticket of an order carries the same clock time, and it
 * sets the copy count each line needs. The prepaid ticket has its own fixed layout.
 */
#include "printing/TicketText.h"

#include "printing/KitchenText.h"
#include "printing/ReceiptRules.h"
#include "core/runtime/Clock.h"
#include "core/text/Common.h"
#include "core/settings/KioskSettings.h"
#include "core/store/OrderRecord.h"
#include "core/settings/Settings.h"

using namespace kitchentext;

namespace {

const QString kDashes20 = QString(20, QLatin1Char('-'));

// Titles of these tickets count as bold whenever their line prints wide.
QString centred(const QString &text)
{
    const TSettings &s = settings();
    const QChar f = kitFontByte();
    // The title is bold with the fixed title style, or when the kitchen font byte is one of the
    // two that orderLines also treats as double width.
    const bool bold = s.KitTitleSt || f == QChar(0x11) || f == QChar(0x10);
    return GetCenterTitle(text, bold ? QStringLiteral("ftBold") : QStringLiteral("ftNormal"));
}

// Decimal with at least `digits` digits, leading zeros filling the rest.
QString zeroPadded(int value, int digits)
{
    // The value is widened before qAbs so that the magnitude of INT_MIN fits, and the sign goes in
    // front of the padding: zeroPadded(42, 6) is "000042" and zeroPadded(-42, 6) is "-000042".
    const QString n = QString::number(qAbs(qint64(value))).rightJustified(digits, QLatin1Char('0'));
    return value < 0 ? QLatin1Char('-') + n : n;
}

// Date and order number, time and POS number; halved columns in double width.
QString orderLines(int orderNo)
{
    const QChar f = kitFontByte();
    const bool wide = f == QChar(0x11) || f == QChar(0x10);
    // Each row puts the date or time left-aligned in a columns and the value right-aligned in b:
    // 42 columns in all normally, 21 in double width.
    const int a = wide ? 11 : 21, b = wide ? 10 : 21;
    const QDateTime now = Clock::now();
    return receipt::left(now.toString(QStringLiteral("yyyy-MM-dd")), a) + receipt::right(zeroPadded(orderNo, 6), b)
           + kCRLF + receipt::left(now.toString(QStringLiteral("HH:mm:ss")), a)
           + receipt::right(QLatin1Char('P') + settings().CurPosNO, b) + kCRLF;
}

QString remarkLines()
{
    const TSettings &s = settings();
    QString r;
    // Each of the four remarks that is set gets its own line after one space; when all four are
    // empty the result is an empty string.
    for (const QString *b : {&s.kit_Bigo1, &s.kit_Bigo2, &s.kit_Bigo3, &s.kit_Bigo4})
        if (!b->isEmpty())
            r += QLatin1Char(' ') + *b + kCRLF;
    return r;
}

// The columns the name gives up so that the unit word behind the amount stays on the paper:
// none while the whole line fits, at the width of the item line's character size.
int unitReserve(const QString &amount)
{
    const QString size = itemSizeCode();
    // The size factor is bits 4 to 6 of the size code's third character plus one, or 1 for a
    // shorter code. Example: a 32-column line at factor 2 is 64 columns; on 42 paper columns it is
    // 22 over, so ceil(22 / 2) = 11 name columns are given up.
    const int factor = size.size() >= 3 ? ((size.at(2).unicode() >> 4) & 7) + 1 : 1;
    const int line = (itemNameWidth() + 3 + receipt::columns(amount) + receipt::columns(QStringLiteral("원"))) * factor;
    const int over = line - receipt::paperColumns();
    return over > 0 ? (over + factor - 1) / factor : 0;
}

struct LineItem
{
    // Stays false for a line whose item cannot be found, and buildMealTickets makes no ticket for
    // such a line.
    bool valid = false;
    QString name;
    qint64 price = 0;
    int printCount = -1; // menu grid only
};

LineItem itemOf(const CartLine &l, bool listMode)
{
    const TCatalogue &c = catalogue();
    LineItem it;
    if (listMode) {
        // In list mode, index 0 and any index past the stock list are refused.
        if (l.Tag < 1 || l.Tag >= int(c.StockInfo.size()))
            return it;
        it.name = singleLineName(c.StockInfo[l.Tag].StockName);
        it.price = c.StockInfo[l.Tag].Amount;
    } else {
        GridItem item;
        if (!gridItem(c, l, &item))
            return it;
        it.name = singleLineName(item.name);
        it.price = qint64(item.price);
        it.printCount = item.printCount;
    }
    it.valid = true;
    return it;
}

} // namespace

MealTicketFrame checkoutMealTicketFrame(const TORDER_REC_AMT &rec)
{
    MealTicketFrame f;
    f.orderNo = rec.ORDNO;
    f.billNo = rec.BILLNO;
    f.cashAmt = rec.CASH_AMT;
    f.cardAmt = rec.CARD_AMT;
    f.cardName = rec.CARD_NAME;
    return f;
}

QString mealTicketHeader(const MealTicketFrame &frame)
{
    const TSettings &s = settings();
    // A negative kitTopCnt feeds no lines.
    QString h = kInit + kLF.repeated(qMax(0, s.kitTopCnt));
    if (frame.logo && s.UseLogoPrn1)
        h += receipt::kLogo;
    // The order lines go at the top with kitOrdNoUpPrn, in the footer with kitOrdNoDownPrn, and
    // under the title when neither is set; with both set they print at the top and at the bottom.
    if (s.kitOrdNoPrn && s.kitOrdNoUpPrn)
        h += font(s.UseOrdFnt8) + orderLines(frame.orderNo);
    h += gsSize(0x10);
    if (s.useOrdPrn1)
        h += (s.KitTitleSt ? gsSize(0x11) : font(s.UseOrdFnt1)) + centred(s.PrnTitle3) + kCRLF;
    if (s.kitOrdNoPrn && !s.kitOrdNoUpPrn && !s.kitOrdNoDownPrn)
        h += font(s.UseOrdFnt8) + orderLines(frame.orderNo);
    // The size is reset to normal before the item line follows.
    return h + gsSize(0x00) + kLF;
}

QString mealTicketFooter(const MealTicketFrame &frame)
{
    const TSettings &s = settings();
    QString f = gsSize(0x00) + kLF;
    if (frame.payLine && s.kitAmountPrn) {
        // Cash is named when both amounts are positive; when neither is positive there is no pay
        // line.
        if (frame.cashAmt > 0)
            f += QStringLiteral("결제 : 현금") + kCRLF;
        else if (frame.cardAmt > 0)
            f += QStringLiteral("결제 : 신용(") + frame.cardName + QStringLiteral(")") + kCRLF;
    }
    // KitTitleSt forces double size on every store line. Otherwise the phone line always takes
    // useOrdPrn10, while the addresses and the shop name take it only with shopSizeByOrdPrn10.
    const QString storeSize =
        s.KitTitleSt ? gsSize(0x11) : font(frame.shopSizeByOrdPrn10 ? s.useOrdPrn10 : s.UseOrdFnt10);
    const QString telSize = s.KitTitleSt ? gsSize(0x11) : font(s.useOrdPrn10);
    f += storeSize + centred(s.gAddr1) + kCRLF;
    f += storeSize + centred(s.gAddr2) + kCRLF;
    f += telSize + centred(s.TelNo) + kCRLF;
    f += storeSize + centred(s.GmzName) + kCRLF;
    // The bill number is printed only with useOrdPrn10.
    if (s.useOrdPrn10)
        f += font(s.UseOrdFnt10) + QStringLiteral("영수NO : ") + frame.billNo + kCRLF;
    f += gsSize(0x00);
    if (s.KitBigoPrn)
        f += gsSize(0x00) + remarkLines();
    if (s.kitOrdNoPrn && s.kitOrdNoDownPrn)
        f += font(s.UseOrdFnt8) + orderLines(frame.orderNo) + gsSize(0x00);
    // Each bottom feed resets the size first; a negative kitBotCnt gives no feeds.
    f += (gsSize(0x00) + kLF).repeated(qMax(0, s.kitBotCnt));
    return f + kioskSettings().CUT_STRING;
}

QString mealTicketItem(const QString &name, const QString &qtyText, const QString &amount)
{
    return mealTicketItem(name, qtyText, amount, kioskSettings().TICKET_OPTION_PRINT);
}

QString mealTicketItem(const QString &name, const QString &qtyText, const QString &amount, bool perPrintCount)
{
    const TSettings &s = settings();
    const QString blankQty = QStringLiteral("   ");
    QString line;
    // The layouts are checked in order: the per-print-count layout first, then KitPrtOpt 2 (blank
    // quantity, unit price), then any other nonzero KitPrtOpt (quantity shown), and last KitPrtOpt
    // 0, with the amount and "원" or without them.
    if (perPrintCount)
        line = s.kitAmountPrn ? itemNameAndQty(name, blankQty) + amount + kLF
                              : receipt::cutName(name, itemNameWidth()).text;
    else if (s.KitPrtOpt == 2)
        line = itemNameAndQty(name, blankQty) + amount + kLF;
    else if (s.KitPrtOpt != 0)
        line = itemNameAndQty(name, qtyText) + amount + kLF;
    else if (s.kitAmountPrn)
        line = itemNameAndQty(name, qtyText, unitReserve(amount)) + amount + QStringLiteral("원") + kLF;
    else
        line = itemNameAndQty(name, qtyText) + kLF;
    return itemSizeCode() + line;
}

std::vector<MealTicket> buildMealTickets(const TORDER_REC_AMT &rec, const std::vector<CartLine> &lines, bool listMode)
{
    const TSettings &s = settings();
    const bool perPrintCount = kioskSettings().TICKET_OPTION_PRINT;
    const MealTicketFrame frame = checkoutMealTicketFrame(rec);
    // The header and footer are built once here and shared by every ticket of this call.
    const QString header = mealTicketHeader(frame);
    const QString footer = mealTicketFooter(frame);
    std::vector<MealTicket> out;
    for (const CartLine &l : lines) {
        const LineItem it = itemOf(l, listMode);
        if (!it.valid)
            continue;
        // Example: a price of 3000 with quantity 2 prints 6000 under KitPrtOpt 0, and 3000 under
        // KitPrtOpt 1 or 2.
        const int q = l.qty;
        // Unit price on the per-line and per-unit tickets; otherwise the line's own amount.
        const qint64 value = s.KitPrtOpt >= 1 ? it.price : it.price * q;
        const QString amount = s.kitAmountPrn ? receipt::amount(value, 9) : QString();
        MealTicket t;
        t.text = header + mealTicketItem(it.name, QString::number(q), amount) + footer;
        // Example: a grid item with print count 2 and quantity 3 gets 6 copies. KitPrtOpt 1 sends
        // a line once and KitPrtOpt 2 once per unit. KitPrtOpt 0 without the per-print-count mode
        // keeps a single ticket with 1 copy.
        if (s.KitPrtOpt != 0 || perPrintCount) {
            t.perUnit = true;
            t.printCount = it.printCount;
            // Stock items have no print count: one ticket per unit.
            if (perPrintCount)
                t.copies = listMode ? q : it.printCount * q;
            else
                t.copies = s.KitPrtOpt == 1 ? 1 : q;
        }
        out.push_back(t);
    }
    return out;
}

QString prepaidTicketText(const TORDER_REC_AMT &o)
{
    const TSettings &s = settings();
    const QString blankLine = QStringLiteral(" ") + kCRLF;
    // The first 8 characters of ADV_DATE print as the date and the next 6 as the time.
    QString t = kInit + kLF.repeated(qMax(0, s.kitTopCnt)) + gsSize(0x11) + kDashes20 + kCRLF
                + GetCenterTitle(QStringLiteral("< 식  권 >"), QStringLiteral("ftBold")) + kCRLF + kDashes20 + kCRLF
                + gsSize(0x00) + kLF + QStringLiteral(" 계약 회사명 : ") + o.ADV_NAME + kCRLF + blankLine
                + QStringLiteral(" 발 행 일 자 : ") + o.ADV_DATE.left(8) + kCRLF + blankLine
                + QStringLiteral(" 발 행 시 간 : ") + o.ADV_DATE.mid(8, 6) + kCRLF + blankLine + gsSize(0x11)
                + kDashes20 + kCRLF + gsSize(0x00);
    if (s.KitBigoPrn)
        t += gsSize(0x00) + remarkLines();
    // The bottom space here is blank lines holding one space, added only when kitBotCnt is
    // positive.
    if (s.kitBotCnt > 0)
        t += gsSize(0x00) + blankLine.repeated(s.kitBotCnt);
    return t + kioskSettings().CUT_STRING;
}
