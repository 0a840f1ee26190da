/*
 * Turns numbers into the words a listener hears. sinoKorean cuts a number into groups of four
 * digits from the low end, spells each with group and adds its unit word. nativeCount gives the
 * native numbers used before a counter, and position builds on it. speakable scans shown text
 * twice: first it turns marked amounts into words, then, in Korean only, counts before 개.
 */
#include "access/SpokenWords.h"

#include <QLocale>
#include <QRegularExpression>

namespace spoken {
namespace {

// Indexed by the digit itself. group skips zero digits, so slot 0 is never read.
const QString kDigits[] = {QString(),
                           QStringLiteral("일"),
                           QStringLiteral("이"),
                           QStringLiteral("삼"),
                           QStringLiteral("사"),
                           QStringLiteral("오"),
                           QStringLiteral("육"),
                           QStringLiteral("칠"),
                           QStringLiteral("팔"),
                           QStringLiteral("구")};

// 1..9999 without its group word; "일" dropped before 십, 백 and 천.
QString group(int n)
{
    // The places line up with div 1000, 100, 10 and 1. For example, 1203 gives 천 (no 일), then 이백,
    // skips the zero tens, then 삼, making "천이백삼".
    static const QString places[] = {QStringLiteral("천"), QStringLiteral("백"), QStringLiteral("십"), QString()};
    QString out;
    int div = 1000;
    for (const QString &place : places) {
        const int d = (n / div) % 10;
        if (d != 0)
            out += (d == 1 && !place.isEmpty() ? QString() : kDigits[d]) + place;
        div /= 10;
    }
    return out;
}

// Commas go first, so "15,500" reads as 15500. Text that is not a number, or digits too long for
// qint64, give -1, and speakable then leaves the match as shown.
qint64 parseAmount(const QString &digits)
{
    QString plain = digits;
    plain.remove(QLatin1Char(','));
    bool ok = false;
    const qint64 v = plain.toLongLong(&ok);
    return ok ? v : -1;
}

} // namespace

QString sinoKorean(qint64 n)
{
    if (n == 0)
        return QStringLiteral("영");
    if (n < 0)
        return QStringLiteral("마이너스 ") + sinoKorean(-n);
    static const QString units[] = {QString(), QStringLiteral("만"), QStringLiteral("억"), QStringLiteral("조"),
                                    QStringLiteral("경")};
    QStringList parts;
    // Groups are taken from the lowest. For 15500, the first group is 5500 at u=0, giving "오천오백".
    // The next is 1 at u=1, giving "만". They are prepended, so the result is "만 오천오백".
    for (int u = 0; n > 0 && u < 5; ++u) {
        const int g = int(n % 10000);
        n /= 10000;
        // A zero group adds nothing, so 10000 is just "만" and 100000000 is "억".
        if (g == 0)
            continue;
        // a lone 만 is said without 일 ("만 원"); 일억, 일조 keep it
        const QString words = (g == 1 && u == 1) ? QString() : group(g);
        parts.prepend(words + units[u]);
    }
    return parts.join(QLatin1Char(' '));
}

QString koreanWon(qint64 won)
{
    return sinoKorean(won) + QStringLiteral(" 원");
}

QString englishWon(qint64 won)
{
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(won) + QStringLiteral(" won");
}

QString nativeCount(int n)
{
    // 0, negatives and 100 or more fall back to Sino-Korean (100 -> "백").
    if (n < 1 || n > 99)
        return sinoKorean(n);
    static const QString units[] = {QString(),
                                    QStringLiteral("한"),
                                    QStringLiteral("두"),
                                    QStringLiteral("세"),
                                    QStringLiteral("네"),
                                    QStringLiteral("다섯"),
                                    QStringLiteral("여섯"),
                                    QStringLiteral("일곱"),
                                    QStringLiteral("여덟"),
                                    QStringLiteral("아홉")};
    static const QString tens[] = {QString(),
                                   QStringLiteral("열"),
                                   QStringLiteral("스물"),
                                   QStringLiteral("서른"),
                                   QStringLiteral("마흔"),
                                   QStringLiteral("쉰"),
                                   QStringLiteral("예순"),
                                   QStringLiteral("일흔"),
                                   QStringLiteral("여든"),
                                   QStringLiteral("아흔")};
    // 20 alone shortens before a counter. 21 still uses "스물" from tens, giving "스물한".
    if (n == 20)
        return QStringLiteral("스무");
    // 12 -> tens[1] "열" + units[2] "두" = "열두"; 30 -> "서른" + the empty unit.
    return tens[n / 10] + units[n % 10];
}

QString position(int index, int count, bool english)
{
    if (english)
        return QStringLiteral("%1 of %2").arg(index).arg(count);
    // position(3, 12, false) gives "열두 개 중 세 번째".
    const QString place = index == 1 ? QStringLiteral("첫") : nativeCount(index);
    return nativeCount(count) + QStringLiteral(" 개 중 ") + place + QStringLiteral(" 번째");
}

QString speakable(const QString &shown, bool english)
{
    // An optional ₩ before, digits either grouped by commas or plain, and an optional won word
    // after. A number counts as an amount only when the ₩ or the won word is there; bare numbers
    // such as the 2 in "2개" are copied back unchanged.
    static const QRegularExpression amount(
        QStringLiteral("(₩\\s*)?(\\d{1,3}(?:,\\d{3})+|\\d+)(\\s*(?:원|won|WON|Won))?"));
    static const QRegularExpression count(QStringLiteral("(\\d+)\\s*개"));
    QString out;
    qsizetype from = 0;
    auto it = amount.globalMatch(shown);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const bool won = !m.captured(1).isEmpty() || !m.captured(3).isEmpty();
        out += shown.mid(from, m.capturedStart() - from);
        from = m.capturedEnd();
        const qint64 v = parseAmount(m.captured(2));
        if (!won || v < 0) {
            out += m.captured(0);
            continue;
        }
        out += english ? englishWon(v) : koreanWon(v);
    }
    out += shown.mid(from);
    // English stops here; its counts keep their digits.
    if (english)
        return out;
    QString counted;
    from = 0;
    // This pass runs on the text after amounts became words, so only digits still left, such as
    // "2개", are matched: "2개" becomes "두 개".
    auto c = count.globalMatch(out);
    while (c.hasNext()) {
        const QRegularExpressionMatch m = c.next();
        // a count of none is said as such ("지금 0개": "지금 없음"), not "영 개"
        const int n = m.captured(1).toInt();
        counted += out.mid(from, m.capturedStart() - from)
                   + (n == 0 ? QStringLiteral("없음") : nativeCount(n) + QStringLiteral(" 개"));
        from = m.capturedEnd();
    }
    return counted + out.mid(from);
}

} // namespace spoken
