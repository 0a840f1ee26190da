/*
 * Names a cash receipt's purpose for the order record, and reads the amount a network's answer
 * gives into an AnsweredAmount that tells apart no amount, a readable number, and text that is no
 * amount.
 */
#include "adapters/VanTypes.h"

#include <QRegularExpression>

QString cashReceiptPurposeName(const QString &purpose)
{
    return purpose.startsWith(QLatin1Char('0')) ? QStringLiteral("소비자소득공제") : QStringLiteral("사업자지출증빙");
}

AnsweredAmount readAnsweredAmount(const QString &text)
{
    AnsweredAmount a;
    const QString t = text.trimmed();
    if (t.isEmpty())
        return a;
    a.said = true;
    static const QRegularExpression plain(QStringLiteral("^[0-9]+$"));
    static const QRegularExpression grouped(QStringLiteral("^[0-9]{1,3}(,[0-9]{3})+$"));
    if (!plain.match(t).hasMatch() && !grouped.match(t).hasMatch())
        return a;
    QString digits = t;
    digits.remove(QLatin1Char(','));
    // Leading zeros go but one digit stays: "008,500" reads 8500, and "000" reads 0.
    while (digits.size() > 1 && digits.startsWith(QLatin1Char('0')))
        digits.remove(0, 1);
    if (digits.size() > 15)
        return a;
    a.won = digits.toLongLong(&a.readable);
    return a;
}
