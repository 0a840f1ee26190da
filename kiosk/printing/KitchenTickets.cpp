/*
 * Builds kitchen and order tickets grouped by numbered kitchen printer. TicketBuilder reads the
 * settings, kiosk settings, language words, order record and catalogue once. Its build stores the
 * header in slot 0 and the footer, then appends each cart line to the slot of its printer.
 * Food-court stores get their own header, footer and a per-shop heading, and TicketUse::Preorder
 * switches several captions to pre-order words. KitchenTicketSet later lists the printers whose
 * slots hold print. It assembles each printer's finished text, either as a kitchen job (food-court
 * option 0 adds a kitchen caption and a ";posGroup;" tail) or as an order ticket with the kitchen
 * title exchanged.
 */
#include "printing/KitchenTickets.h"

#include "printing/KitchenText.h"
#include "printing/ReceiptRules.h"
#include "core/runtime/Clock.h"
#include "core/runtime/Cp949.h"
#include "core/settings/IniFile.h"
#include "core/settings/KioskSettings.h"
#include "core/settings/Language.h"
#include "core/store/OrderRecord.h"
#include "core/settings/Settings.h"
#include "core/devices/Frames.h"
#include "core/devices/SerialReplies.h"
#include "cart/CartTotals.h"

using namespace kitchentext;

namespace {

const QString kTakeoutMark = QStringLiteral("└");

class TicketBuilder
{
public:
    TicketBuilder(const TORDER_REC_AMT &rec, int tableNo, TicketUse use)
        : s(settings())
        , k(kioskSettings())
        , words(lang())
        , order(rec)
        , c(catalogue())
        , m_tableNo(tableNo)
        , m_use(use)
    {
    }

    // lastPrinter is 32 for a food court and 11 otherwise; addLine drops lines aimed past it.
    KitchenTicketSet build(const std::vector<CartLine> &lines)
    {
        KitchenTicketSet t;
        t.foodCourt = s.FoodCourt;
        t.kitPrtOpt = s.KitPrtOpt;
        t.lastPrinter = s.FoodCourt ? 32 : 11;
        t.colCnt = s.RecColCnt;
        t.kitchenTitle = kitchenWord();
        t.posGroup = s.PosGrNo;
        t.slot[0] = s.FoodCourt ? foodCourtHeader() : standardHeader();
        t.footer = s.FoodCourt ? foodCourtFooter() : standardFooter();
        // The header and footer stay set even when a negative KitPrtOpt adds no lines.
        if (s.KitPrtOpt < 0)
            return t;
        for (const CartLine &l : lines)
            addLine(t, l);
        return t;
    }

private:
    bool pre() const { return m_use == TicketUse::Preorder; }
    QString kitchenWord() const { return pre() ? s.PrnTitle3 : words.DEFAULT_LANGUAGE_KITBILL; }
    QString takeoutWord() const { return pre() ? QStringLiteral("포장") : words.DEFAULT_LANGUAGE_TAKEOUT; }
    // the take-out word when it was asked; a pre-order asks it only with option 2
    bool takeoutCaption() const { return k.TAKEOUT_OPTION >= 2 && k.TAKEOUT_OPTION <= (pre() ? 3 : 4); }

    QString cutName(const QString &name) const { return receipt::cutName(name, itemNameWidth()).text; }

    // The name and quantity, then a 9-column amount when kitAmountPrn is set, then a line feed.
    QString itemLine(const QString &name, const QString &qtyText, qint64 amount) const
    {
        QString line = itemNameAndQty(name, qtyText);
        if (s.kitAmountPrn)
            line += QString::number(amount).rightJustified(9);
        return line + kLF;
    }

    QString sizeCode() const { return itemSizeCode(); }
    QChar kitFont() const { return kitFontByte(); }
    QString centred(const QString &title, bool bold) const { return centredTitle(title, bold, s.RecColCnt); }

    // For example, 2 gives "└", the take-out word, "( 2 )" and a line feed.
    QString takeoutMark(int n) const
    {
        return kTakeoutMark + takeoutWord() + QStringLiteral("( ") + QString::number(n) + QStringLiteral(" )") + kLF;
    }

    // Falls back in order: the order's TAKEOUT text, then PrnTitle4 or the language word, then a
    // fixed word when those are blank.
    QString orderCaption() const
    {
        // An order without its eat-in or take-out word (a pre-order's) still says what the
        // number is.
        if (takeoutCaption() && !order.TAKEOUT.trimmed().isEmpty())
            return order.TAKEOUT;
        const QString word = pre() ? s.PrnTitle4 : words.DEFAULT_LANGUAGE_ORDNO;
        return word.trimmed().isEmpty() ? QStringLiteral("주문번호") : word;
    }
    QString orderNoLine() const
    {
        return font(s.UseOrdFnt8) + orderCaption() + QStringLiteral(" : ") + QString::number(order.ORDNO);
    }
    QString titleLine() const
    {
        // KitTitleSt forces its own size, but centring still counts the title double width
        // according to UseOrdFnt1.
        const QString size = s.KitTitleSt ? gsSize(0x11) : font(s.UseOrdFnt1);
        return size + centred(kitchenWord(), s.UseOrdFnt1);
    }
    QString tableLine() const
    {
        return font(s.UseOrdFnt2) + k.TableDspName + QStringLiteral(" : ") + QString::number(m_tableNo) + kCRLF;
    }
    QString timeText() const { return Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

    // Each non-empty remark passes through frameSafeText and gets one leading blank.
    QStringList remarks() const
    {
        QStringList r;
        for (const QString *b : {&s.kit_Bigo1, &s.kit_Bigo2, &s.kit_Bigo3, &s.kit_Bigo4})
            if (!b->isEmpty())
                r << QStringLiteral(" ") + frameSafeText(*b);
        return r;
    }

    // The order number goes above the title when the up position is set, under it when neither up
    // nor down is set, and into the footer when down is set.
    QString standardHeader() const
    {
        QString h = kInit + kLF.repeated(qMax(0, s.kitTopCnt));
        if (s.kitOrdNoPrn && s.kitOrdNoUpPrn)
            h += separator() + kCRLF + orderNoLine() + kCRLF + separator() + kCRLF;
        if (s.useOrdPrn1)
            h += titleLine() + kCRLF;
        if (s.kitOrdNoPrn && !s.kitOrdNoUpPrn && !s.kitOrdNoDownPrn)
            h += orderNoLine() + kCRLF;
        if (s.useOrdPrn3)
            h += font(s.UseOrdFnt3) + (pre() ? QStringLiteral("기기번호 : ") : QStringLiteral("KIOSK : ")) + s.CurPosNO
                 + kCRLF;
        if (k.useTableNoSel)
            h += tableLine();
        return h + separator() + kCRLF;
    }

    // Lines printed for the kitchen's information only: the receipt printer's trouble, the
    // pager stock and a change voucher that was issued.
    QString statusLine(const QString &end) const
    {
        // Nothing is printed while the receipt printer's status text is empty.
        if (REC_PRINT.STATUS.isEmpty())
            return {};
        return s.CurPosNO + (pre() ? QStringLiteral("번프린터 : ") : QStringLiteral(" KIOSK BILL PRINTER : "))
               + REC_PRINT.STATUS + end;
    }
    QString voucherLine() const
    {
        // Only a non-pre-order with a change-voucher barcode gets this line.
        return order.CASH_BARCODE.isEmpty() || pre() ? QString() : words.DEFAULT_LANGUAGE_BALANCD_TICKET + kLF;
    }

    QString standardFooter() const
    {
        QString f = separator() + kCRLF;
        if (s.kitAmountPrn)
            f += (pre() ? QStringLiteral(" 합 계 ") : QStringLiteral(" TOTAL ")).rightJustified(8)
                 + amountText(order.PAY_AMT).leftJustified(12) + kCRLF;
        if (s.useOrdPrn4)
            f += font(s.UseOrdFnt4) + (pre() ? QStringLiteral("시  간 : ") : QString()) + timeText() + kCRLF;
        if (s.useOrdPrn10)
            f += font(s.UseOrdFnt10) + (pre() ? QStringLiteral("영수NO : ") : QStringLiteral("BILL NO : "))
                 + order.BILLNO + kCRLF;
        f += gsSize(0x00) + separator() + kCRLF;
        if (s.KitBigoPrn) {
            f += gsSize(0x00);
            for (const QString &r : remarks())
                f += r + kCRLF;
        }
        if (s.kitOrdNoPrn && s.kitOrdNoDownPrn)
            f += separator() + kCRLF + orderNoLine() + kCRLF + separator() + kCRLF + gsSize(0x00) + kCRLF;
        f += statusLine(kCRLF);
        // The pager stock shows only with bells in use, below 10 bells, and not on pre-orders.
        if (k.useBell && order.BELL_COUNT < 10 && !pre())
            f += s.CurPosNO + pagerStockLine(order.BELL_COUNT) + kCRLF;
        f += voucherLine();
        // The bottom feed lines come before CUT_STRING so the paper is fed out before the cut
        // string is sent.
        return f + kCRLF.repeated(qMax(0, s.kitBotCnt)) + k.CUT_STRING;
    }

    // The food-court header has no order, kiosk or table lines; shopHead carries those per shop.
    QString foodCourtHeader() const
    {
        QString h = kInit + kLF.repeated(qMax(0, s.kitTopCnt));
        if (s.useOrdPrn1)
            h += titleLine() + kLF;
        return h + separator() + kLF;
    }

    QString foodCourtFooter() const
    {
        QString f = separator() + kLF;
        if (s.useOrdPrn4)
            f += font(s.UseOrdFnt4) + (pre() ? QStringLiteral(" 시  간 : ") : QString()) + timeText() + kLF;
        f += separator() + kLF;
        if (s.KitBigoPrn) {
            f += gsSize(0x00);
            for (const QString &r : remarks())
                f += r + kLF;
        }
        f += statusLine(kLF) + voucherLine();
        // Three fixed line feeds come before the kitBotCnt feed lines.
        return f + kLF.repeated(3) + kLF.repeated(qMax(0, s.kitBotCnt)) + k.CUT_STRING;
    }

    QString shopLine(int p) const
    {
        return font(s.UseOrdFnt1) + centred(frameSafeText(s.vShopName[p]), s.UseOrdFnt1) + kLF;
    }

    // Shop line, order line with its number, table line and separator of a food-court ticket.
    QString shopHead(int p, const QString &caption, int orderNo) const
    {
        // The number is zero-padded to the width of ordNoRotateMax, e.g. a maximum of 9999 turns
        // order 42 into "0042"; with FCPosNoPrn the kiosk number goes in front.
        const int digits = int(QString::number(qAbs(qint64(s.ordNoRotateMax))).size());
        const QString text = caption + QStringLiteral(" : ") + (s.FCPosNoPrn ? s.CurPosNO : QString())
                             + QString::number(orderNo).rightJustified(digits, QLatin1Char('0'));
        QString h = shopLine(p) + (s.UseOrdFnt8 ? gsSize(kitFont()) : gsSize(0x00)) + centred(text, s.UseOrdFnt8) + kLF;
        if (k.useTableNoSel)
            h += tableLine();
        return h + separator() + kLF;
    }

    QString setOptions(const CartLine &l) const
    {
        // Pre-orders keep the options as one comma-separated line, marked only when each line gets
        // its own ticket; other orders put each option on its own indented line, e.g. "Ice, Large"
        // becomes "└Ice" and " Large".
        QString text = frameSafeText(l.setText);
        if (pre()) // the options as chosen, one blank line after them on a ticket per line
            return s.KitPrtOpt == 0 ? text + gsSize(0x00) + kLF : kTakeoutMark + text + kLF + gsSize(0x00) + kLF;
        text.replace(QStringLiteral(", "), QStringLiteral("\n "));
        return kTakeoutMark + text + gsSize(0x00) + kLF;
    }

    void addLine(KitchenTicketSet &t, const CartLine &l) const
    {
        GridItem item;
        if (!gridItem(c, l, &item))
            return;
        // For example, kitchen "3" gives 3; an empty field gives 0, which an order ticket sends to
        // printer 1 and a kitchen ticket drops as out of range.
        int p = kitchenPrinterNumber(item.kitchen);
        if (p == 0 && m_use == TicketUse::OrderTicket)
            p = 1;
        // a pre-order line whose printer is not a number ("미전") goes to printer 1
        if (pre() && !IniFile::parseInteger(item.kitchen, &p))
            p = 1;
        if (p < 1 || p > t.lastPrinter)
            return;
        // The English name is used only when the language is English and the ticket is not a
        // pre-order.
        const QString name = frameSafeText(k.DEFAULT_LANGUAGE == 1 && !pre() ? item.enName : item.name);
        const QString qty = QString::number(l.qty);
        const qint64 amount = qint64(double(l.qty) * item.price);
        // slot[0] holds the header; p is at least 1 here, so appending to slot[p] never touches
        // it.
        const QString header = t.slot[0];
        QString &slot = t.slot[p];

        // Under option 0 a food court collects bare item lines and makes the shop heading once per
        // printer. Any other option gives one ticket per line, whatever its quantity, numbered by
        // the line's State5 instead of ORDNO.
        if (s.FoodCourt) {
            const QString block = sizeCode() + itemLine(name, qty, amount);
            if (s.KitPrtOpt == 0) {
                slot += block;
                if (t.shopHead[p].isEmpty())
                    t.shopHead[p] = shopHead(p, orderCaption(), order.ORDNO);
                return;
            }
            slot += gsSize(0x00) + centred(QStringLiteral("<<주방용>>"), false) + kLF + header
                    + shopHead(p, orderCaption(), l.State5) + block
                    + (l.takeout > 0 ? takeoutMark(l.takeout) : QString()) + t.footer;
            return;
        }

        auto block = [&](const QString &qtyText) {
            QString b = sizeCode() + itemLine(name, qtyText, amount);
            // Option 2 leaves out the take-out mark because the take-out count gets its own ticket
            // below.
            if (l.takeout > 0 && s.KitPrtOpt != 2)
                b += takeoutMark(l.takeout);
            if (l.Setm > 0)
                b += setOptions(l);
            return b;
        };
        // Option 0 collects lines, 1 makes one ticket per line, 2 one blank-quantity ticket per
        // unit plus a take-out ticket, and higher options one ticket per unit with the quantity.
        switch (s.KitPrtOpt) {
        case 0: slot += block(qty); break;
        case 1: slot += header + block(qty) + t.footer; break;
        case 2:
            for (int u = 0; u < l.qty; ++u)
                slot += header + block(QStringLiteral("   ")) + t.footer;
            if (l.takeout > 0)
                slot += header + kTakeoutMark + takeoutWord() + (pre() ? QStringLiteral(" ") : QString())
                        + cutName(name) + QStringLiteral("(") + QString::number(l.takeout) + QStringLiteral(")") + kLF
                        + t.footer;
            break;
        default:
            for (int u = 0; u < l.qty; ++u)
                slot += header + block(qty) + t.footer;
            break;
        }
    }

    const TSettings &s;
    const TKioskSettings &k;
    const TLanguage &words;
    const TORDER_REC_AMT &order;
    const TCatalogue &c;
    int m_tableNo;
    TicketUse m_use;
};

} // namespace

std::vector<int> KitchenTicketSet::printers() const
{
    std::vector<int> out;
    // Only printers from 1 to lastPrinter that are also below kSlots are checked, in ascending
    // order.
    for (int p = 1; p <= lastPrinter && p < kSlots; ++p)
        if (!onlyBlanksAndControls(slot[p]))
            out.push_back(p);
    return out;
}

QString KitchenTicketSet::completed(int p) const
{
    if (p < 1 || p >= kSlots)
        return {};
    // Under options other than 0 the slot already holds whole tickets with their headers and
    // footers.
    if (kitPrtOpt != 0)
        return slot[p];
    return slot[0] + (foodCourt ? shopHead[p] : QString()) + slot[p] + footer;
}

QString KitchenTicketSet::kitchenJobText(int p) const
{
    // A food-court kitchen job under option 0 ends in ";", the POS group and ";".
    if (foodCourt && kitPrtOpt == 0)
        return gsSize(0x10) + centredTitle(QStringLiteral("<<주 방 용>>"), false, colCnt) + kLF + completed(p)
               + QLatin1Char(';') + posGroup + QLatin1Char(';');
    return completed(p);
}

QString KitchenTicketSet::orderTicketText(int p) const
{
    if (foodCourt && kitPrtOpt == 0)
        return gsSize(0x10) + centredTitle(kExchangeTitle, false, colCnt) + kLF + completed(p);
    QString text = completed(p);
    // Every occurrence is replaced, in the title and anywhere else the kitchen word appears in the
    // text.
    if (!kitchenTitle.isEmpty()) // an empty word would be "found" between every two characters
        text.replace(kitchenTitle, kExchangeTitle);
    return text;
}

KitchenTicketSet buildKitchenTickets(const TORDER_REC_AMT &rec, const std::vector<CartLine> &lines, int tableNo,
                                     TicketUse use)
{
    return TicketBuilder(rec, tableNo, use).build(lines);
}

int kitchenPrinterNumber(const QString &menuKit)
{
    int p = 0;
    // Any field that does not parse as an integer gives 0, which addLine treats as no printer.
    return IniFile::parseInteger(menuKit, &p) ? p : 0;
}

QString pagerStockLine(int bellCount)
{
    // A negative count reports a dispensing error, 0 to 4 a shortage, and 5 or more the count
    // itself, e.g. 7 gives "...잔여갯수:7".
    if (bellCount < 0)
        return QStringLiteral(" KIOSK 호출벨 불출오류 ");
    if (bellCount <= 4)
        return QStringLiteral(" KIOSK 호출벨 잔여갯수부족");
    return QStringLiteral(" KIOSK 호출벨 잔여갯수:") + QString::number(bellCount);
}
