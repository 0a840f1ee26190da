/*
 * Implements the layout helpers that every receipt-printer paper shares: padding by characters or
 * by CP949 print columns, amount and date texts, the rule, the remark blocks, card-number masking,
 * name cutting and the item line. Most helpers read settings() on each call, so a changed
 * RecColCnt, iStockLen or remark table takes effect on the next paper built. columns() and
 * cutName() both measure through cp949::encode, so widths and cuts agree on how many columns a
 * character takes. itemEntries combines cutName, left, qty and amount into one cart or sale line.
 */
#include "printing/ReceiptRules.h"

#include "core/text/Common.h"

#include "core/runtime/Cp949.h"
#include "core/settings/Settings.h"
#include "cart/CartTotals.h"

#include <algorithm>

namespace receipt {

// The three GS settings come before the centring and the GS k entry that prints, so they apply to
// this barcode; kLeft comes last so that later entries print left-aligned again.
QStringList barcodeEntries(const QString &data)
{
    return {QStringLiteral("\x1dh\x4d"),
            QStringLiteral("\x1dw\x02"),
            QStringLiteral("\x1dH\x02"),
            kCentre,
            QStringLiteral("\x1dk\x04") + data + QChar(0),
            kLeft};
}

QStringList feeds(int n)
{
    QStringList out;
    for (int i = 0; i < n; ++i)
        out << kFeed;
    return out;
}

// Control characters are dropped before encoding, so an entry that mixes text with escape codes is
// measured by its printable part only; e.g. "가a" followed by ESC gives 3.
int columns(const QString &text)
{
    QString printable;
    printable.reserve(text.size());
    for (const QChar c : text)
        if (c.unicode() >= 0x20 && c.unicode() != 0x7f)
            printable += c;
    return int(cp949::encode(printable).size());
}

QString cardNumberText(const QString &given)
{
    // Track data: the number ends at its separator; what follows never goes on paper.
    const QString number = given.section(QLatin1Char('='), 0, 0);
    // A network may send the number already masked, with any of these in place of digits.
    auto position = [](QChar c) {
        return c.isDigit() || c == QLatin1Char('*') || c == QLatin1Char('X') || c == QLatin1Char('x')
               || c == QLatin1Char('#');
    };
    // The first pass counts the digit positions so that the second pass knows where the last four
    // begin.
    int total = 0;
    for (const QChar c : number)
        total += position(c) ? 1 : 0;
    // E.g. "4111222233334444" has 16 positions, head 6 and tail 4, and gives "411122******4444";
    // "1234-5678" has 8, head 0 and tail 4, and gives "****-5678".
    const int head = total > 12 ? 6 : 0;
    const int tail = total > 4 ? 4 : 0;
    QString out;
    int at = 0;
    for (const QChar c : number) {
        if (!position(c)) {
            out += c;
            continue;
        }
        // Only digit positions advance `at`, so a separator neither shifts the kept head and tail
        // nor is masked itself.
        out += at < head || at >= total - tail ? c : QLatin1Char('*');
        ++at;
    }
    return out;
}

// Counts characters, not print columns; use leftInColumns where Korean text must keep a column on
// paper.
QString left(const QString &text, int width)
{
    return text.size() >= width ? text : text.leftJustified(width, QLatin1Char(' '));
}

QString right(const QString &text, int width)
{
    return text.size() >= width ? text : text.rightJustified(width, QLatin1Char(' '));
}

QString leftInColumns(const QString &text, int width)
{
    const int used = columns(text);
    // width - used is positive on this branch, so the blank fill never has a negative length.
    return used >= width ? text : text + QString(width - used, QLatin1Char(' '));
}

QString rightInColumns(const QString &text, int width)
{
    const int used = columns(text);
    return used >= width ? text : QString(width - used, QLatin1Char(' ')) + text;
}

QString amount(qint64 value, int width)
{
    return right(amountText(value), width);
}

QString qty(qint64 value)
{
    return right(QString::number(value), 3);
}

QString dateTimeText(const QDateTime &moment)
{
    return moment.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString dateText(const QDate &day)
{
    return day.toString(QStringLiteral("yyyy-MM-dd"));
}

QString rule()
{
    return settings().sGuide + QString(22, QLatin1Char('-'));
}

// Only r_Bigo 1..4 decide whether the block appears at all; once it appears, every non-empty line
// from 1 to 20 is printed.
QStringList remarkBlock(const QString &rule)
{
    const TSettings &s = settings();
    bool opens = false;
    for (int n = 1; n <= 4; ++n)
        opens = opens || !s.r_Bigo[size_t(n)].isEmpty();
    if (!opens)
        return {};
    QStringList out{rule};
    for (int n = 1; n <= 20; ++n) {
        // A copy, so replacing "|" leaves the settings text unchanged.
        QString text = s.r_Bigo[size_t(n)];
        if (!text.isEmpty())
            out << QLatin1Char(' ') + text.replace(QLatin1Char('|'), QLatin1Char(' '));
    }
    return out;
}

QStringList remarkPrintout(const QString &billNo, const QDate &day, const QString &cut)
{
    const TSettings &s = settings();
    QStringList out;
    // A line left empty after its replacements is skipped; the feeds and the cut follow even when
    // no remark is set.
    for (int n = 1; n <= 30; ++n) {
        QString text = s.Casino_Bigo[size_t(n)];
        text.replace(QStringLiteral("()"), QLatin1Char('[') + billNo + QLatin1Char(']'));
        text.replace(QLatin1Char('{'), QStringLiteral("\x1b!\x10"));
        text.replace(QLatin1Char('}'), QStringLiteral("\x1b!\x08"));
        text.replace(QStringLiteral("[d]"), dateText(day));
        if (!text.isEmpty())
            out << QLatin1Char(' ') + text;
    }
    out << kFeed << feeds(s.RecBotCnt) << cut;
    return out;
}

int paperColumns()
{
    return settings().RecColCnt + 2;
}

// E.g. RecColCnt 40 gives 42 columns: a 38-column text behind 18 blanks leaves room 4, so it gets
// 4 blanks; a 45-column text leaves negative room and is printed with no indent, kept whole.
QString indentedWithin(const QString &indent, const QString &text)
{
    const int room = paperColumns() - columns(text);
    if (columns(indent) <= room)
        return indent + text;
    return QString(qMax(0, room), QLatin1Char(' ')) + text;
}

// A byte of 0x81 or more counts as a lead only when another byte follows it. E.g. "김치a" with
// maxBytes 3: the first step reaches 2, the next would need 4, so the result is "김" with bytes 2
// and doubleBytes 1. A negative maxBytes gives an empty cut.
CutName cutName(const QString &name, int maxBytes)
{
    const QByteArray bytes = cp949::encode(name);
    const int limit = std::max(0, maxBytes);
    // Walk whole characters: a trail byte can look like a lead byte, so no byte is judged alone.
    int end = 0;
    int doubles = 0;
    while (end < bytes.size()) {
        const bool lead = quint8(bytes.at(end)) >= 0x81 && end + 1 < bytes.size();
        const int step = lead ? 2 : 1;
        if (end + step > limit)
            break;
        end += step;
        doubles += lead ? 1 : 0;
    }
    CutName out;
    out.bytes = end;
    out.doubleBytes = doubles;
    out.text = cp949::decode(bytes.left(end));
    return out;
}

QStringList itemEntries(const ItemLine &given)
{
    const TSettings &s = settings();
    // A name with a line break or a control byte would split the receipt or command the printer.
    ItemLine line = given;
    line.name = singleLineName(given.name);
    // An empty mark is padded to one blank, so taxed and tax-free lines start their names in the
    // same column.
    const QString mark = left(line.mark, 1);
    if (s.RecMenu2Line)
        return {QLatin1Char(' ') + left(line.name, s.RecColCnt - 1),
                mark + left(line.stockCode, s.iStockLen) + qty(line.qty) + QLatin1Char(' ') + amount(line.price, 7)
                    + QLatin1Char(' ') + amount(line.amount, 9)};
    const CutName cut = cutName(line.name, s.iStockLen);
    // Padding to iStockLen + 2 - doubleBytes characters keeps the field at iStockLen + 2 print
    // columns, because each Korean character is one QChar but two columns; e.g. iStockLen 16 and
    // "김치찌개" (4 characters, 8 bytes) gets 10 blanks, 18 columns in all.
    const QString name = left(cut.text, s.iStockLen + 2 - cut.doubleBytes);
    const QString middle =
        s.RecDangaPrn ? QLatin1Char(' ') + amount(line.price, 7) + QLatin1Char(' ') : QString(7, QLatin1Char(' '));
    return {mark + name + qty(line.qty) + middle + amount(line.amount, 9)};
}

} // namespace receipt
