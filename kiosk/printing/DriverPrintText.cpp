/*
 * Builds the ESC/POS text of kitchen tickets printed through system printer drivers, with one text
 * per driver printer name. buildDriverTickets makes the header and footer once from the settings
 * and the order record. For each cart line it looks up the catalogue entry and the printer names
 * listed for its stock code, then appends the item to each of those printers' texts. A printer's
 * text is created the first time its name appears, up to kMaxPrinters names. KitPrtOpt sets the
 * layout: 0 collects the lines so completed() can frame them, 1 gives each line its own ticket, 2
 * gives one blank-quantity ticket per unit plus a take-out ticket, and higher values give one
 * ticket per unit. printing() then picks the texts worth sending.
 */
#include "printing/DriverPrint.h"

#include "cart/CartTotals.h"
#include "printing/KitchenText.h"
#include "printing/ReceiptRules.h"
#include "core/runtime/Clock.h"
#include "core/text/Common.h"
#include "core/settings/KioskSettings.h"
#include "core/settings/Language.h"
#include "core/runtime/Log.h"
#include "core/store/OrderRecord.h"
#include "core/settings/Settings.h"

using namespace kitchentext;

namespace {

const QString kFeedLine = QString(QChar(0x3000)) + kLF; // fed by the driver's control font
const QString kTakeoutMark = QStringLiteral("└");

// GS ! 0 goes in front so the dashes never take the size of the text before them; the header and
// orderBlock use 40 dashes, the footer opens with 41.
QString dashes(int n)
{
    return gsSize(0x00) + QString(n, QLatin1Char('-')) + kLF;
}

// TAKEOUT_OPTION 2 or 3 captions the number with the order's own TAKEOUT text, any other option
// with the language's order-number word, giving rule, caption " : " ORDNO, rule.
QString orderBlock(const TORDER_REC_AMT &rec)
{
    const TSettings &s = settings();
    const int opt = kioskSettings().TAKEOUT_OPTION;
    const QString caption = opt == 2 || opt == 3 ? rec.TAKEOUT : lang().DEFAULT_LANGUAGE_ORDNO;
    return dashes(40) + font(s.UseOrdFnt8) + caption + QStringLiteral(" : ") + QString::number(rec.ORDNO) + kCRLF
           + dashes(40);
}

// The pieces go in a fixed order: the init sequence (a special one for RecPrnType 3), kitTopCnt
// feed lines, the order block when it sits above the title, the title, the order block in its
// middle place, the kiosk number, the table number and a closing rule.
QString driverHeader(const TORDER_REC_AMT &rec, int tableNo)
{
    const TSettings &s = settings();
    const TKioskSettings &k = kioskSettings();
    QString h = s.RecPrnType == 3 ? QStringLiteral("\x1c"
                                                   "C\x01\x1b \x01\x1b"
                                                   "0")
                                  : kInit;
    // A negative kitTopCnt gives no feed lines rather than failing.
    h += kFeedLine.repeated(qMax(0, s.kitTopCnt));
    if (s.kitOrdNoPrn && s.kitOrdNoUpPrn)
        h += orderBlock(rec);
    if (s.useOrdPrn1)
        h += (s.KitTitleSt ? gsSize(0x11) : font(s.UseOrdFnt1)) + centredTitle(s.PrnTitle3, s.UseOrdFnt1, s.RecColCnt)
             + kLF;
    // The middle place is used only when neither the up nor the down position is set; with down
    // set, driverFooter prints the block instead.
    if (s.kitOrdNoPrn && !s.kitOrdNoUpPrn && !s.kitOrdNoDownPrn)
        h += orderBlock(rec);
    if (s.useOrdPrn3)
        h += font(s.UseOrdFnt3) + QStringLiteral("KIOSK : ") + s.CurPosNO + kLF;
    if (k.useTableNoSel)
        h += font(s.UseOrdFnt2) + k.TableDspName + QStringLiteral(" : ") + QString::number(tableNo) + kCRLF;
    return h + dashes(40);
}

QString driverFooter(const TORDER_REC_AMT &rec)
{
    const TSettings &s = settings();
    QString f = dashes(41);
    if (s.kitAmountPrn)
        f += QStringLiteral(" 합 계 ").rightJustified(8) + amountText(rec.PAY_AMT).leftJustified(12) + kLF
             + gsSize(0x00);
    if (s.useOrdPrn4)
        f += font(s.UseOrdFnt4) + QStringLiteral("시  간 : ")
             + Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + kLF;
    if (s.useOrdPrn10)
        f += font(s.UseOrdFnt10) + QStringLiteral("BILL NO : ") + rec.BILLNO + kLF;
    f += dashes(40);
    if (s.KitBigoPrn) {
        f += gsSize(0x00);
        // The four remarks print in a fixed order, empty ones skipped, each indented by one blank.
        for (const QString *b : {&s.kit_Bigo1, &s.kit_Bigo2, &s.kit_Bigo3, &s.kit_Bigo4})
            if (!b->isEmpty())
                f += QLatin1Char(' ') + *b + kLF;
    }
    if (s.kitOrdNoPrn && s.kitOrdNoDownPrn)
        f += orderBlock(rec);
    f += kFeedLine.repeated(qMax(0, s.kitBotCnt));
    // This tail is added only when each line gets its own ticket, so it ends every ticket and
    // never the collected text of option 0.
    if (s.KitPrtOpt > 0)
        f += QStringLiteral("\x1bi\n");
    return f;
}

} // namespace

// Scans groups 1..kGroups and items 1..kItems and returns the driver list of the first item with
// that stock code; when none matches, the empty result gives no printers in driverPrinterNames.
QString GetDriverName(const QString &stockCode)
{
    const TCatalogue &c = catalogue();
    for (int g = 1; g <= cat::kGroups; ++g)
        for (int i = 1; i <= cat::kItems; ++i)
            if (c.menuSTOCK[g][i] == stockCode)
                return c.menuDRV[g][i];
    return {};
}

// The list is comma-terminated: "A,,B," splits into A, "", B, "", loses its last part and its
// empty names, and leaves A and B.
QStringList driverPrinterNames(const QString &list)
{
    QStringList names = list.split(QLatin1Char(','));
    names.removeLast(); // the text after the last comma is no name
    names.removeAll(QString());
    return names;
}

// Gives the indices into names and texts whose text holds something printable, in the order the
// names were first met.
std::vector<int> DriverTicketSet::printing() const
{
    std::vector<int> out;
    for (int k = 0; k < texts.size(); ++k)
        if (!onlyBlanksAndControls(texts[k]))
            out.push_back(k);
    return out;
}

QString DriverTicketSet::completed(int k) const
{
    if (k < 0 || k >= texts.size())
        return {};
    // Only option 0 needs the frame added here; under the other options each ticket in the text
    // already carries its own header and footer.
    return kitPrtOpt == 0 ? header + texts[k] + footer : texts[k];
}

DriverTicketSet buildDriverTickets(const TORDER_REC_AMT &rec, const std::vector<CartLine> &lines, int tableNo)
{
    const TSettings &s = settings();
    const TKioskSettings &k = kioskSettings();
    const TCatalogue &c = catalogue();
    const QString takeoutWord = lang().DEFAULT_LANGUAGE_TAKEOUT;
    DriverTicketSet t;
    t.kitPrtOpt = s.KitPrtOpt;
    t.header = driverHeader(rec, tableNo);
    t.footer = driverFooter(rec);
    // The header and footer are kept even when a negative KitPrtOpt leaves the set without texts.
    if (s.KitPrtOpt < 0)
        return t;
    for (const CartLine &l : lines) {
        const int g = l.group(), i = l.item();
        // Lines whose group or item falls outside the catalogue grid are skipped silently.
        if (g < 1 || g > cat::kGroups || i < 1 || i > cat::kItems)
            continue;
        const QString name = singleLineName(k.DEFAULT_LANGUAGE == 1 ? c.en_menuName[g][i] : c.menuName[g][i]);
        // The line's own quantity, as on the serial kitchen tickets.
        const qint64 amount = qint64(double(l.qty) * c.menuAmount[g][i]);
        auto itemLine = [&](const QString &qty) {
            return itemNameAndQty(name, qty) + (s.kitAmountPrn ? QString::number(amount).rightJustified(9) : QString())
                   + kLF;
        };
        const QString takeout = l.takeout > 0 ? kTakeoutMark + takeoutWord + QStringLiteral("( ")
                                                    + QString::number(l.takeout) + QStringLiteral(" )") + kLF
                                              : QString();
        QString options;
        if (l.Setm > 0)
            options = kTakeoutMark + QString(l.setText).replace(QStringLiteral(", "), kLF) + gsSize(0x00) + kLF;
        for (const QString &printer : driverPrinterNames(GetDriverName(c.menuSTOCK[g][i]))) {
            // names and texts grow together, so a printer's name and its text share one index;
            // once kMaxPrinters names exist, new names are dropped but known printers still get
            // lines.
            int e = int(t.names.indexOf(printer));
            if (e < 0) {
                if (t.names.size() >= DriverTicketSet::kMaxPrinters)
                    continue;
                t.names << printer;
                t.texts << QString();
                e = int(t.names.size()) - 1;
            }
            QString &text = t.texts[e];
            if (s.KitPrtOpt == 0) {
                text += itemSizeCode() + itemLine(QString::number(l.qty)) + takeout + options;
                continue;
            }
            const QString block = itemSizeCode()
                                  + itemLine(s.KitPrtOpt == 2 ? QStringLiteral("   ") : QString::number(l.qty))
                                  + (s.KitPrtOpt != 2 ? takeout : QString()) + options;
            // Option 1 makes one ticket per line; option 2 and higher make one ticket per unit,
            // e.g. quantity 3 gives three tickets.
            const int tickets = s.KitPrtOpt == 1 ? 1 : l.qty;
            for (int n = 0; n < tickets; ++n)
                text += t.header + block + t.footer;
            // Option 2 tickets show no quantity or take-out mark, so the take-out count goes on
            // one extra ticket with the name cut to the name column.
            if (s.KitPrtOpt == 2 && l.takeout > 0)
                text += t.header + kTakeoutMark + takeoutWord + receipt::cutName(name, itemNameWidth()).text
                        + QStringLiteral("(") + QString::number(l.takeout) + QStringLiteral(")") + kLF + t.footer;
        }
    }
    return t;
}
