#pragma once

#include <QByteArray>
#include <QString>

// Fixed-width fields of card-network requests and answers. Widths and positions count bytes
// of the ANSI code page (CP949), as the network clients do, never characters.
namespace ansi {

QByteArray bytes(const QString &text); // CP949 bytes
QString text(const QByteArray &bytes); // from CP949
int length(const QString &text);       // number of CP949 bytes

// True when `pos` starts a character (not the second byte of a double-byte character).
bool isCharStart(const QByteArray &bytes, int pos);

// The bytes of the field [start, start + width) of an answer (start counts from 0). A double-byte
// character cut by the field's end stays with this field (one byte more); one cut by its start
// belongs to the field before (one byte less). Positions beyond the answer give what is there.
QByteArray cutField(const QByteArray &bytes, int start, int width);

// The same on text: characters `start` (from 1) to start + width - 1 of the ANSI text, as the
// approval rows take them ("first 12 characters", "characters 33 to 64").
QString mid(const QString &text, int start, int width);
inline QString left(const QString &text, int width)
{
    return mid(text, 1, width);
}

// Blanks and control characters removed at both ends (what the clients' fields are trimmed of).
QString trim(const QString &text);

// Minimum widths: padded on the right (text) or with leading zeros (numbers), never cut.
QString padRight(const QString &text, int width);      // "%-20s"
QString zeroPad(qint64 value, int width);              // "%0.9d": a minus sign comes before the zeros
QString zeroPadText(const QString &number, int width); // "%0.9d" of a decimal text (0 when not a number)

// A header field of exact width: padded with blanks, or cut; a double-byte character that would
// be split by the cut becomes a blank, so the width holds.
QString fixed(const QString &text, int width);

// Decimal text to a number; `fallback` when it is not one (blanks around are allowed).
qint64 toNumber(const QString &text, qint64 fallback = 0);

} // namespace ansi
