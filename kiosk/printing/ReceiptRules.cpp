#include "printing/ReceiptRules.h"

#include "core/text/Common.h"

#include "core/runtime/Cp949.h"
#include "core/settings/Settings.h"
#include "cart/CartTotals.h"

#include <algorithm>

namespace receipt {

QStringList barcodeEntries(const QString &data)
{
    return {QStringLiteral("\x1dh\x4d"), QStringLiteral("\x1dw\x02"), QStringLiteral("\x1dH\x02"), kCentre,
            QStringLiteral("\x1dk\x04") + data + QChar(0), kLeft};
}

QStringList feeds(int n)
{
    QStringList out;
    for (int i = 0; i < n; ++i)
        out << kFeed;
    return out;
}

QString left(const QString &text, int width)
{
    return text.size() >= width ? text : text.leftJustified(width, QLatin1Char(' '));
}

QString right(const QString &text, int width)
{
    return text.size() >= width ? text : text.rightJustified(width, QLatin1Char(' '));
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
    const QString mark = left(line.mark, 1);
    if (s.RecMenu2Line)
        return {QLatin1Char(' ') + left(line.name, s.RecColCnt - 1),
                mark + left(line.stockCode, s.iStockLen) + qty(line.qty) + QLatin1Char(' ')
                    + amount(line.price, 7) + QLatin1Char(' ') + amount(line.amount, 9)};
    const CutName cut = cutName(line.name, s.iStockLen);
    const QString name = left(cut.text, s.iStockLen + 2 - cut.doubleBytes);
    const QString middle = s.RecDangaPrn ? QLatin1Char(' ') + amount(line.price, 7) + QLatin1Char(' ')
                                         : QString(7, QLatin1Char(' '));
    return {mark + name + qty(line.qty) + middle + amount(line.amount, 9)};
}

} // namespace receipt
