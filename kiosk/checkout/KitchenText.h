#pragma once

#include <QByteArray>
#include <QString>

// Pieces of ESC/POS text shared by the kitchen, order and staff-call tickets.
namespace kitchentext {

inline const QString kLF = QStringLiteral("\n");
inline const QString kCRLF = QStringLiteral("\r\n");
inline const QString kInit = QStringLiteral("\x1b@"); // ESC @

// GS ! n, the character size.
inline QString gsSize(QChar n) { return QStringLiteral("\x1d!") + n; }
inline QString gsSize(char16_t n) { return gsSize(QChar(n)); }
// A full line in double width on a 42-column printer.
inline QString separator() { return gsSize(0x10) + QString(21, QLatin1Char('-')); }
inline QString blanks(int n) { return QString(qMax(0, n), QLatin1Char(' ')); }

// The first n bytes of CP949 text, one less where byte n would be the lead byte of a
// double-byte character.
QByteArray cutCp949(const QByteArray &bytes, int n);
// Blanks and the title, centred in colCnt columns; a bold (double-width) title counts its
// bytes twice and gets half the blanks, which print double width too.
QString centredTitle(const QString &title, bool bold, int colCnt);

} // namespace kitchentext
