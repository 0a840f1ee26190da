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

// The title centred in colCnt columns, counted double width when bold.
QString centredTitle(const QString &title, bool bold, int colCnt);

} // namespace kitchentext
