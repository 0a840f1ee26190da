/*
 * Prints take-out labels for the cart. It opens the label printer found by name and sets up the
 * label stock for the configured layout. Then it draws one page per unit of each line whose item's
 * menuTarget is "1", and closes the printer. kStocks maps a layout number to its label size and
 * gap in mm and to its font face. printItems places each layout's texts at fixed dot positions
 * through LabelWriter. A layout with no stock entry skips set-up, draws with the Gulim face and
 * gets nothing drawn on its pages.
 */
#include "printing/LabelPrint.h"

#include "printing/DriverPrinters.h"
#include "printing/LabelPrinter.h"
#include "core/runtime/Clock.h"
#include "core/text/Common.h"
#include "core/runtime/Log.h"
#include "core/store/OrderRecord.h"
#include "core/settings/Settings.h"

#include <QDebug>

namespace {

const QString kGulim = QStringLiteral("굴림체");
const QString kMyeongjo = QStringLiteral("명조체");

struct LabelStock
{
    int type;
    const char *width, *height, *gap;
    // Refers to kGulim or kMyeongjo, which are defined above kStocks in this unit, so they are
    // constructed before the table that refers to them.
    const QString &face;
};
// clang-format off
const LabelStock kStocks[] = {
    {0, "60.0", "38.0", "2.5", kGulim},
    {1, "40.0", "30.0", "3.0", kGulim},
    {2, "60.0", "40.0", "3", kMyeongjo},
    {6, "60.0", "40.0", "3", kMyeongjo},
};
// clang-format on

const LabelStock *stockOf(int type)
{
    for (const LabelStock &s : kStocks)
        if (s.type == type)
            return &s;
    // An unknown layout gives nullptr, and the caller then skips LK_SetupPrinter.
    return nullptr;
}

bool blank(const QString &text)
{
    return text.trimmed().isEmpty();
}

// Options of layout 6: every piece of the caption; the last only with 3 characters or more.
QStringList optionLines(const QString &caption)
{
    if (blank(caption))
        return {};
    // split always yields at least one piece, so last() has an element. Example: "Ice, Large, ab"
    // gives "Ice", "Large" because "ab" has fewer than 3 characters.
    QStringList pieces = caption.split(QStringLiteral(", "));
    if (pieces.last().size() < 3)
        pieces.removeLast();
    return pieces;
}

class LabelWriter
{
public:
    LabelWriter(ILabelPrinter &lk, const QString &face)
        : m_lk(lk)
        , m_face(face)
    {
    }
    void text(int x, int y, int height, int emphasis, const QString &t)
    {
        m_lk.LK_PrintWindowsFont(x, y, 0, height, emphasis, 0, 0, m_face, t);
    }

private:
    ILabelPrinter &m_lk;
    QString m_face;
};

void printItems(LabelWriter &w, int type, int orderNo, const QString &name, const QString &time, const CartLine &line)
{
    const TSettings &s = settings();
    switch (type) {
    case 0:
        w.text(0, 0, 30, 0, QStringLiteral("주문일자:") + Clock::now().toString(QStringLiteral("yyyy-MM-dd")));
        w.text(0, 30, 30, 0, QStringLiteral("주문시간:") + time);
        w.text(0, 60, 46, 1, name);
        if (!blank(s.kit_Bigo1))
            w.text(0, 110, 30, 0, s.kit_Bigo1);
        // kit_Bigo2 moves up to y 110 when kit_Bigo1 is blank, so no gap is left.
        if (!blank(s.kit_Bigo2))
            w.text(0, blank(s.kit_Bigo1) ? 110 : 140, 30, 0, s.kit_Bigo2);
        break;
    case 1:
        w.text(20, 20, 30, 1, name);
        if (!s.GmzName.isEmpty())
            w.text(20, 140, 24, 0, s.GmzName);
        if (!s.TelNo.isEmpty())
            w.text(20, 170, 24, 0, s.TelNo);
        w.text(20, 200, 24, 0, QStringLiteral("주문시간 ") + time);
        break;
    case 2: {
        w.text(120, 40, 32, 1, name);
        int y = 160;
        // Each non-blank remark goes 30 dots below the previous one, starting at 160. The order
        // time follows the last remark that was drawn.
        for (const QString *b : {&s.kit_Bigo1, &s.kit_Bigo2})
            if (!blank(*b)) {
                w.text(120, y, 26, 0, *b);
                y += 30;
            }
        w.text(120, y, 24, 0, QStringLiteral("주문시간 ") + time);
        break;
    }
    case 6: {
        w.text(20, 40, 32, 1, QStringLiteral("주문번호:") + QString::number(orderNo));
        w.text(20, 80, 24, 1, QStringLiteral("주문시간:") + time);
        w.text(20, 110, 32, 1, name);
        // With no options y stays 190. With two options they sit at 170 and 210, and y becomes
        // 250, 40 dots below the last one.
        int y = 190;
        const QStringList options = optionLines(line.setText);
        for (int n = 0; n < options.size(); ++n) {
            w.text(20, 170 + 40 * n, 32, 1, QStringLiteral("└") + options[n]);
            y = 170 + 40 * n + 40;
        }
        if (!blank(s.kit_Bigo1)) {
            w.text(20, y, 26, 0, s.kit_Bigo1);
            y += 30;
        }
        if (!blank(s.kit_Bigo2))
            w.text(20, y, 26, 0, s.kit_Bigo2);
        break;
    }
    default: break;
    }
}

} // namespace

void PrintWindowsFont_KitLabel2(ILabelPrinter &lk, const QString &sParam, const TORDER_REC_AMT &rec,
                                const std::vector<CartLine> &lines, bool, int)
{
    const TSettings &s = settings();
    const TCatalogue &c = catalogue();
    const int type = s.TakeoutLabelType;
    SetErrorLog(QStringLiteral("Kit SEWOO Label Start"));
    const QString printer = fullPrinterName(installedPrinters(), sParam);
    qDebug().noquote() << "+++++ PrintWindowsFont() +++++";
    // A failed open returns at once, so nothing is printed and nothing needs closing.
    if (lk.LK_OpenPrinter(printer) != 0)
        return;
    const LabelStock *stock = stockOf(type);
    // Set-up runs only for a known stock. If it fails, the printer is closed and no labels are
    // printed.
    if (stock
        && lk.LK_SetupPrinter(QString::fromLatin1(stock->width), QString::fromLatin1(stock->height), 0,
                              QString::fromLatin1(stock->gap), QStringLiteral("0"), 8, 6, 1)
               != 0) {
        lk.LK_ClosePrinter();
        return;
    }
    LabelWriter w(lk, stock ? stock->face : kGulim);
    for (size_t pos = 0; pos < lines.size(); ++pos) {
        const CartLine &line = lines[pos];
        SetErrorLog(QStringLiteral("TakeOutLabel-Start-TfrmMenu:%1").arg(pos));
        const int g = line.group(), i = line.item();
        // Lines outside the catalogue's 1..kGroups and 1..kItems ranges are skipped before they
        // index menuName.
        if (g < 1 || g > cat::kGroups || i < 1 || i > cat::kItems)
            continue;
        // Each line labels its own units.
        const int n = line.qty;
        const QString name = singleLineName(c.menuName[g][i]);
        // The time is read once per line, so all the labels of one line share one minute.
        const QString time = Clock::now().toString(QStringLiteral("HH:mm"));
        if (c.menuTarget[g][i] != QStringLiteral("1") || n <= 0)
            continue;
        // One page per unit, so a quantity of 3 prints three identical labels.
        for (int k = 1; k <= n; ++k) {
            SetErrorLog(QStringLiteral("TakeOutLabel-Start:%1:%2").arg(type).arg(k));
            lk.LK_StartPage();
            printItems(w, type, rec.ORDNO, name, time, line);
            SetErrorLog(QStringLiteral("TakeOutLabel-Start:%1").arg(k) + name + QLatin1Char('/') + time);
            lk.LK_EndPage();
        }
    }
    lk.LK_ClosePrinter();
    qDebug().noquote() << "----- PrintWindowsFont() -----";
    SetErrorLog(QStringLiteral("Kit SEWOO Label End"));
}
