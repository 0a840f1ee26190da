/*
 * Prints an ESC/POS kitchen ticket through a system printer driver in three steps.
 * driverPrintEntries splits the ticket into lines and pulls control codes out as separate entries.
 * driverDrawOps turns the entries into draw operations, keeping a current font and a line counter.
 * place gives each text operation a page and a y in dots. DriverPrintkit runs these steps, sizes
 * an 80 mm page to the placed height and draws each text in a scaled NanumGothicCoding font,
 * starting new pages at cuts. Many steps also write a trace line to the error log.
 */
#include "printing/DriverPrint.h"

#include "printing/DriverPrinters.h"
#include "core/runtime/Log.h"
#include "core/text/Message.h"

#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>

#include <cmath>

namespace {

const QChar kIdeographicSpace(0x3000);
const QString kFont1x1 = QStringLiteral("Korean1x1");
const QString kFont1x2 = QStringLiteral("Korean1x2");
const QString kFont2x2 = QStringLiteral("Korean2x2");
const QString kControlFont = QStringLiteral("FontControl");
const QString kCutEntry = QStringLiteral("\x1bi\n");

QString code(const char *prefix, int n)
{
    return QString::fromLatin1(prefix) + QChar(n);
}

// Blank in the way Pascal's Trim sees it: nothing above the blank character.
bool pascalBlank(const QString &text)
{
    // An empty text also counts as blank.
    for (QChar ch : text)
        if (ch.unicode() > 0x20)
            return false;
    return true;
}

struct Enlargement
{
    QString code;
    const char *log;
};

} // namespace

QStringList driverPrintEntries(const QString &ticket)
{
    // Taken before every other code, highest first; each removes every occurrence.
    // clang-format off
    const std::vector<Enlargement> codes = {
        {QStringLiteral("\x1b@"), nullptr},
        {QStringLiteral("\x1bi"), "Cut"},
        {code("\x1d!", 0x10), "2X1 확대"},
        {code("\x1b!", 0x20), "2X1 확대"},
        {code("\x1d!", 0x01), "1X2 확대"},
        {code("\x1b!", 0x10), "1X2 확대"},
        {code("\x1d!", 0x11), "2X2 확대"},
        {code("\x1b!", 0x30), "2X2 확대"},
    };
    // clang-format on
    const QString normal = code("\x1d!", 0x00), emphasised = code("\x1b!", 0x08);
    QStringList entries;
    QStringList lines = ticket.split(QLatin1Char('\n'));
    // The piece after the last LF is kept apart: it becomes an entry only when it is not blank,
    // and no codes are removed from it. For example, "A\nB" gives the lines ["A"] and the last
    // piece "B".
    const QString last = lines.takeLast(); // the piece after the last LF
    for (QString line : lines) {
        // After each removal the scan restarts at the top of the table, so a line holding several
        // codes yields their entries in table order. ESC @ is removed without an entry, and the
        // cut becomes kCutEntry.
        for (bool found = true; found;) {
            found = false;
            for (const Enlargement &c : codes) {
                if (!line.contains(c.code))
                    continue;
                if (c.log) {
                    entries << (c.code == QStringLiteral("\x1bi") ? kCutEntry : c.code);
                    SetErrorLog(QString::fromUtf8(c.log));
                }
                line.remove(c.code);
                found = true;
                break;
            }
        }
        // Only the first of the two normal codes found is taken; the other one stays in the line.
        for (const QString &c : {normal, emphasised})
            if (line.contains(c)) {
                entries << c;
                SetErrorLog(QStringLiteral("정상폰트"));
                line.remove(c);
                break;
            }
        // A line holding only blanks after stripping gives no text entry, but the codes it held
        // were already added.
        if (pascalBlank(line))
            continue;
        entries << line;
        SetErrorLog(line);
        if (line.contains(kIdeographicSpace))
            SetErrorLog(QStringLiteral("LineFeed"));
    }
    if (!pascalBlank(last)) {
        entries << last;
        SetErrorLog(last);
    }
    return entries;
}

// f is the current font and L the current line. A text line is drawn at y = L*32+1, so each line
// is 32 dots.
std::vector<DrawOp> driverDrawOps(const QStringList &entries)
{
    struct Font
    {
        QString name;
        int size;
        bool bold;
    };
    // clang-format off
    const std::vector<std::pair<QString, Font>> fonts = {
        {code("\x1b!", 0x20), {kFont1x2, 20, true}}, {code("\x1b!", 0x10), {kFont1x2, 14, true}},
        {code("\x1b!", 0x30), {kFont2x2, 20, true}}, {code("\x1d!", 0x11), {kFont1x2, 20, true}},
        {code("\x1d!", 0x10), {kFont1x2, 20, true}}, {code("\x1d!", 0x01), {kFont1x2, 14, true}},
        {code("\x1d!", 0x00), {kFont1x1, 10, true}}, {code("\x1b!", 0x08), {kFont1x1, 10, true}},
    };
    // clang-format on
    Font f{kFont1x1, 10, false};
    int L = 0;
    std::vector<DrawOp> ops;
    auto glyph = [&](const char *g, int x, int y) {
        ops.push_back({kControlFont, f.size, f.bold, x, y, QString::fromLatin1(g)});
        // After any glyph the font name returns to 1x1, while size and bold stay as they were.
        f.name = kFont1x1;
    };
    auto text = [&](const QString &t) {
        ops.push_back({f.name, f.size, f.bold, 1, L * 32 + 1, t});
        L += f.name == kFont2x2 ? 2 : 1;
    };
    for (const QString &e : entries) {
        if (e.contains(kIdeographicSpace)) {
            // place() uses only the fact of a feed from this glyph, not its y; L does not advance
            // here.
            glyph("6", 1, L);
            continue;
        }
        if (e.contains(QStringLiteral("\x1bp") + QChar(0))) {
            glyph("A", 1, L);
            continue;
        }
        if (e.contains(QStringLiteral("\x1cp\x01"
                                      "3"))
            || e.contains(QStringLiteral("\x1cp\x01"
                                         "0"))) {
            glyph("G", 100, L * 32);
            ++L;
            continue;
        }
        if (e.contains(kCutEntry)) {
            glyph("P", 1, L * 32);
            ++L;
            continue;
        }
        // The first matching table entry wins; a font entry only changes f and draws nothing.
        const auto font = std::find_if(fonts.begin(), fonts.end(), [&](const auto &p) { return e.contains(p.first); });
        if (font != fonts.end()) {
            f = font->second;
            continue;
        }
        const int w = f.name == kFont2x2 ? 20 : f.name == kFont1x2 ? 14 : 10;
        // A line fits when its character count times the width, plus 1, is at most 440. At width
        // 10, 43 characters (431) fit and 44 (441) wrap.
        if (e.size() * w + 1 <= 440) {
            text(e);
            continue;
        }
        // This gives 419/w rounded: 41.9 becomes 42, 29.9 becomes 30 and 20.95 becomes 21. The cut
        // moves back one place rather than split a surrogate pair. The rest is indented by four
        // spaces and drawn as one more line without further wrapping, so 50 characters at 1x1
        // print as 42 and then "    " plus 8.
        int c = int(std::nearbyint((420.0 - 1) / w)); // ties to even: 42, 30 or 21
        if (e.at(c - 1).isHighSurrogate())
            --c;
        text(e.left(c));
        const QString rest = e.mid(c);
        if (!rest.isEmpty() && rest != QStringLiteral("\n"))
            text(QStringLiteral("    ") + rest);
    }
    return ops;
}

namespace {

// Dots of the driver's canvas: 144 per inch, where a 10-point character of the coding font
// is 10 dots wide, as the driver's own fonts are.
constexpr double kDotsPerInch = 144.0;
constexpr int kLineDots = 32;
constexpr double kPageWidthMm = 80.0;

// Page y of each operation: later lines move down with every feed and start again at the
// top of the next page after a cut.
struct Placed
{
    const DrawOp *op;
    int page;
    int y;
};

// A cut closes its page: base moves just past the cut's line, so the next page's lines start at
// the top, and feed holds the dots added by "6" feeds within a page. bottom is the lowest dot on
// any page. Example: text at y 1 and 33, then a cut at 64, gives bottom max(65, 96) = 96, one
// page, and a height of max(96, 128) = 128 dots. "A" and "G" are dropped here.
std::vector<Placed> place(const std::vector<DrawOp> &ops, int *pages, int *pageDots)
{
    std::vector<Placed> out;
    int page = 0, base = 0, feed = 0, bottom = 0;
    for (const DrawOp &op : ops) {
        if (op.font == QStringLiteral("FontControl")) {
            if (op.text == QStringLiteral("6")) {
                feed += kLineDots;
            } else if (op.text == QStringLiteral("P")) {
                bottom = qMax(bottom, op.y - base + feed + kLineDots);
                ++page;
                base = op.y + kLineDots;
                feed = 0;
            } else {
                SetErrorLog(QStringLiteral("FontControl ") + op.text + QStringLiteral(": not issued"));
            }
            continue;
        }
        const int y = op.y - base + feed;
        out.push_back({&op, page, y});
        bottom = qMax(bottom, y + kLineDots * (op.font == QStringLiteral("Korean2x2") ? 2 : 1));
    }
    // A cut that ends the text opens no empty page.
    const bool endsWithCut =
        !ops.empty() && ops.back().font == QStringLiteral("FontControl") && ops.back().text == QStringLiteral("P");
    *pages = qMax(1, endsWithCut ? page : page + 1);
    *pageDots = qMax(bottom + feed, 4 * kLineDots);
    return out;
}

int charWidth(const QString &font)
{
    return font == QStringLiteral("Korean2x2") ? 20 : font == QStringLiteral("Korean1x2") ? 14 : 10;
}

} // namespace

void DriverPrintkit(const QString &text, const QString &printerName)
{
    const QStringList entries = driverPrintEntries(text);
    const std::vector<InstalledPrinter> printers = installedPrinters();
    const int index = findPrinterEqual(printers, printerName);
    // With no matching printer the ticket is logged and shown as an error, and nothing is printed.
    if (index < 0) {
        SetErrorLog(QStringLiteral("드라이버미설치:") + printerName);
        // A paid order's ticket must not vanish unseen.
        DunmoMsg(QStringLiteral("주방전송오류:드라이버미설치:") + printerName, 2);
        return;
    }
    const std::vector<DrawOp> ops = driverDrawOps(entries);
    int pages = 1, pageDots = 0;
    const std::vector<Placed> placed = place(ops, &pages, &pageDots);

    QPrinter printer(QPrinter::HighResolution);
    aimPrinter(printer, printers[size_t(index)]);
    printer.setFullPage(true);
    // Dots are converted to millimetres at 144 per inch: 128 dots make about 22.6 mm.
    const double heightMm = pageDots * 25.4 / kDotsPerInch;
    printer.setPageLayout(QPageLayout(QPageSize(QSizeF(kPageWidthMm, heightMm), QPageSize::Millimeter),
                                      QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    QPainter painter;
    if (!painter.begin(&printer)) {
        DunmoMsg(QStringLiteral("주방전송오류:") + QStringLiteral("print job could not start on ") + printerName, 2);
        return;
    }
    // The painter is scaled so that one unit is one driver dot, whatever the printer's resolution.
    const double scale = printer.resolution() / kDotsPerInch;
    painter.scale(scale, scale);
    painter.setPen(Qt::black);
    int page = 0;
    for (const Placed &p : placed) {
        // New pages are issued only up to pages-1, so a cut at the end never opens a blank page.
        for (; page < p.page && page + 1 < pages; ++page)
            printer.newPage();
        const DrawOp &op = *p.op;
        QFont font(QStringLiteral("NanumGothicCoding"));
        // The pixel size is points times 144/72, so a 10-point operation is 20 dots tall.
        font.setPixelSize(int(op.size * kDotsPerInch / 72.0));
        font.setBold(op.bold);
        // The driver's tall fonts keep their narrow width.
        font.setStretch(qBound(1, 100 * charWidth(op.font) / op.size, 4000));
        painter.setFont(font);
        QString t = op.text;
        // Control characters still left in a text would otherwise be drawn as glyphs.
        t.remove(QRegularExpression(QStringLiteral("[\\x00-\\x1f]")));
        // The baseline is set at p.y plus the ascent, so p.y marks the top of the text.
        painter.drawText(QPointF(op.x, p.y + QFontMetricsF(font).ascent()), t);
    }
    // The remaining pages are issued so that the job holds every page that place() counted.
    for (; page + 1 < pages; ++page)
        printer.newPage();
    painter.end();
}
