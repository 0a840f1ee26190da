/*
 * Lays out the shared pieces of kitchen ticket text from the settings: size codes, centred titles,
 * and the item line. The item line measures names in CP949 bytes, so a double-byte character takes
 * two columns and is never split.
 */
#include "printing/KitchenText.h"

#include "printing/ReceiptRules.h"
#include "core/text/Common.h"
#include "core/runtime/Cp949.h"
#include "core/settings/Settings.h"

namespace kitchentext {

QString centredTitle(const QString &title, bool bold, int colCnt)
{
    return GetCenterTitle(title, bold ? QStringLiteral("ftBold") : QStringLiteral("ftNormal"), colCnt);
}

// Letters inside escape sequences, such as the '!' of GS !, count as printable, so a slot stays
// blank only while nothing is appended to it.
bool onlyBlanksAndControls(const QString &text)
{
    for (QChar ch : text)
        if (ch.unicode() > 0x20 && ch.unicode() != 0x7F && !ch.isSpace())
            return false;
    return true;
}

QChar kitFontByte()
{
    const QString &f = settings().KitFont;
    // The first character of KitFont is used as the size byte, with a default when the setting is
    // empty.
    return f.isEmpty() ? QChar(0x11) : f.at(0);
}

QString font(bool large)
{
    return large ? gsSize(kitFontByte()) : gsSize(0x00);
}

QString itemSizeCode()
{
    const TSettings &s = settings();
    if (!s.UseOrdFnt7)
        return gsSize(0x00);
    return s.KitMenuSt ? gsSize(0x11) : gsSize(kitFontByte());
}

// For example, 42 columns without UseOrdFnt7 give 39, and 30 with amounts on; with UseOrdFnt7 and
// KitFontSize other than 2 they give 18, and 9 with amounts. The width never drops below 0.
int itemNameWidth()
{
    const TSettings &s = settings();
    int h;
    if (s.UseOrdFnt7)
        h = s.KitFontSize == 2 ? s.RecColCnt - 4 : s.RecColCnt / 2 - 3;
    else
        h = s.RecColCnt - 3;
    if (s.kitAmountPrn)
        h -= 9;
    return qMax(0, h);
}

QString itemNameAndQty(const QString &name, const QString &qtyText)
{
    return itemNameAndQty(name, qtyText, 0);
}

QString itemNameAndQty(const QString &name, const QString &qtyText, int reserved)
{
    const int h = qMax(0, itemNameWidth() - qMax(0, reserved));
    const qsizetype nameBytes = cp949::encode(name).size();
    int qtyWidth = 3;
    int column = h;
    // For example, H 30 and quantity "1000" widen the quantity column to 4 and pull the name
    // column back to 29.
    if (qtyText.size() > 3) {
        qtyWidth = int(qtyText.size());
        column = h - (qtyWidth - 3);
    }
    // A name cut one byte short (before a lead byte) gets a blank, so the quantity keeps
    // its column.
    QString line;
    if (nameBytes > h) {
        const receipt::CutName cut = receipt::cutName(name, h);
        line = cut.text + blanks(column - cut.bytes);
    } else {
        line = name + blanks(column - int(nameBytes));
    }
    return line + qtyText.rightJustified(qtyWidth);
}

} // namespace kitchentext
