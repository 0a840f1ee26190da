/*
 * Converts between text and CP949 bytes, and cuts, pads and parses fixed-width fields by byte
 * position. Cut points are found by walking characters from the first byte, because only that walk
 * tells a trail byte from an ASCII one.
 */
#include "adapters/AnsiField.h"

#include "core/runtime/Cp949.h"

namespace ansi {
namespace {

bool isLead(unsigned char c)
{
    return c >= 0x81 && c <= 0xFE;
}

bool isTrail(unsigned char c)
{
    // A byte in these ranges after a lead byte makes one two-byte character; otherwise the lead
    // byte stands alone as one byte.
    return (c >= 0x41 && c <= 0x5A) || (c >= 0x61 && c <= 0x7A) || (c >= 0x81 && c <= 0xFE);
}

// Length of the character that starts at `pos`: 2 for a lead byte with a valid second byte.
int charLength(const QByteArray &b, int pos)
{
    if (pos + 1 < b.size() && isLead(uchar(b[pos])) && isTrail(uchar(b[pos + 1])))
        return 2;
    return 1;
}

// Start of the character that holds byte `pos` (trail bytes can look like ASCII, so scan).
int charStartAt(const QByteArray &b, int pos)
{
    int i = 0;
    while (i < b.size()) {
        const int n = charLength(b, i);
        if (pos < i + n)
            return i;
        i += n;
    }
    return pos;
}

} // namespace

QByteArray bytes(const QString &t)
{
    return cp949::encode(t);
}

QString text(const QByteArray &b)
{
    return cp949::decode(b);
}

int length(const QString &t)
{
    return int(bytes(t).size());
}

bool isCharStart(const QByteArray &b, int pos)
{
    if (pos <= 0 || pos >= b.size())
        return true;
    return charStartAt(b, pos) == pos;
}

QByteArray cutField(const QByteArray &b, int start, int width)
{
    if (start < 0 || width <= 0 || start >= b.size())
        return {};
    int begin = start;
    // A start in a character's second byte moves forward one: for "A", then a two-byte character,
    // then "B", start 2 with width 2 gives only "B".
    if (!isCharStart(b, begin))
        ++begin;
    int end = qMin<qint64>(qint64(start) + width, b.size());
    // An end inside a character moves past it: on the same bytes, start 0 with width 2 gives "A"
    // and the whole character, three bytes.
    if (end < b.size() && !isCharStart(b, end))
        ++end;
    return begin < end ? b.mid(begin, end - begin) : QByteArray();
}

QString mid(const QString &t, int start, int width)
{
    return text(cutField(bytes(t), start - 1, width));
}

QString trim(const QString &t)
{
    qsizetype a = 0;
    qsizetype z = t.size();
    while (a < z && t[a].unicode() <= 0x20)
        ++a;
    while (z > a && t[z - 1].unicode() <= 0x20)
        --z;
    return t.mid(a, z - a);
}

QString padRight(const QString &t, int width)
{
    const int n = length(t);
    return n >= width ? t : t + QString(width - n, QLatin1Char(' '));
}

QString zeroPad(qint64 value, int width)
{
    const QString digits = QString::number(value < 0 ? -value : value).rightJustified(width, QLatin1Char('0'));
    // -5 at width 3 gives "-005": the zeros pad the digits only, so the sign makes the text one
    // wider.
    return value < 0 ? QLatin1Char('-') + digits : digits;
}

QString zeroPadText(const QString &number, int width)
{
    return zeroPad(toNumber(number), width);
}

QString fixed(const QString &t, int width)
{
    const QByteArray b = bytes(t);
    if (b.size() <= width)
        return padRight(t, width);
    int end = width;
    // For "AB" followed by a two-byte character, width 3 cuts at 2 and pads the result to "AB ".
    if (!isCharStart(b, end))
        --end;
    return padRight(text(b.left(end)), width);
}

qint64 toNumber(const QString &t, qint64 fallback)
{
    bool ok = false;
    const qint64 v = t.trimmed().toLongLong(&ok);
    return ok ? v : fallback;
}

} // namespace ansi
