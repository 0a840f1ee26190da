#pragma once

#include <QByteArray>
#include <QString>

// Pieces of ESC/POS text shared by the kitchen, order and staff-call tickets.
namespace kitchentext {

inline const QString kLF = QStringLiteral("\n");
inline const QString kCRLF = QStringLiteral("\r\n");
inline const QString kInit = QStringLiteral("\x1b@"); // ESC @

// GS ! n, the character size.
inline QString gsSize(QChar n)
{
    return QStringLiteral("\x1d!") + n;
}
inline QString gsSize(char16_t n)
{
    return gsSize(QChar(n));
}
// A full line in double width on a 42-column printer.
inline QString separator()
{
    return gsSize(0x10) + QString(21, QLatin1Char('-'));
}
inline QString blanks(int n)
{
    return QString(qMax(0, n), QLatin1Char(' '));
}

// The title centred in colCnt columns, counted double width when bold.
QString centredTitle(const QString &title, bool bold, int colCnt);

// Whether a ticket text holds nothing to print: blanks (any kind) and control characters.
bool onlyBlanksAndControls(const QString &text);

// The item line of kitchen, order, meal and driver tickets, laid out from the settings
// (RecColCnt, UseOrdFnt7, KitFontSize, KitMenuSt, KitFont, kitAmountPrn).
QChar kitFontByte();      // KitFont, 0x11 when unset
QString font(bool large); // GS ! KitFont when large, else GS ! 0
QString itemSizeCode();   // the size code in front of an item line
int itemNameWidth();      // the name column H
// The name filled to its column and the quantity text right-aligned in its column (3, wider
// for a longer text at the name's cost); a name longer than H is cut without splitting a
// double-byte character. No amount, no line end.
QString itemNameAndQty(const QString &name, const QString &qtyText);
// The same with `reserved` columns of the name given up to what follows the amount (the
// unit word of the meal ticket), so the whole line stays within the paper.
QString itemNameAndQty(const QString &name, const QString &qtyText, int reserved);

} // namespace kitchentext
