#include "core/text/Particle.h"

namespace particle {
namespace {

enum class End { Vowel, Consonant, Rieul, Unknown };

End syllableEnd(QChar c)
{
    const int jong = (c.unicode() - 0xAC00) % 28;
    return jong == 0 ? End::Vowel : jong == 8 ? End::Rieul : End::Consonant;
}

// A number read as Korean reads it: its last digit that is not zero (일, 이, 삼 ...), or with
// zeros after it 십, 백, 천, 만 ...; zero alone is 영.
End numberEnd(const QString &digits)
{
    const qsizetype last = digits.size() - 1;
    if (digits.at(last) != QLatin1Char('0')) {
        // 영 일 이 삼 사 오 육 칠 팔 구
        static constexpr End kDigits[] = {End::Consonant, End::Rieul,     End::Vowel, End::Consonant, End::Vowel,
                                          End::Vowel,     End::Consonant, End::Rieul, End::Rieul,     End::Vowel};
        return kDigits[digits.at(last).unicode() - '0'];
    }
    return End::Consonant; // 십 백 천 만 억, or 영
}

// A Latin letter by its Korean name: 엘, 엠, 엔, 알 close on a consonant; the rest on a vowel.
End letterEnd(QChar c)
{
    switch (c.toUpper().unicode()) {
    case 'L':
    case 'R': return End::Rieul;
    case 'M':
    case 'N': return End::Consonant;
    default: return End::Vowel;
    }
}

End lastSound(const QString &word)
{
    qsizetype at = word.size();
    int depth = 0;
    while (at > 0) {
        const QChar c = word.at(--at);
        if (c == QLatin1Char(')') || c == QLatin1Char(']')) {
            ++depth;
            continue;
        }
        if (c == QLatin1Char('(') || c == QLatin1Char('[')) {
            depth = qMax(0, depth - 1);
            continue;
        }
        if (depth > 0)
            continue;
        if (c.unicode() >= 0xAC00 && c.unicode() <= 0xD7A3)
            return syllableEnd(c);
        if (c.isDigit() && c.unicode() < 128) {
            qsizetype from = at;
            while (from > 0 && (word.at(from - 1).isDigit() || word.at(from - 1) == QLatin1Char(',')))
                --from;
            QString digits = word.mid(from, at - from + 1);
            digits.remove(QLatin1Char(','));
            return numberEnd(digits);
        }
        if (c.unicode() < 128 && c.isLetter())
            return letterEnd(c);
        if (c.isSpace() || c.isPunct() || c.isSymbol())
            continue;
        return End::Unknown;
    }
    return End::Unknown;
}

} // namespace

QString attach(const QString &word, Pair pair)
{
    const End end = lastSound(word);
    const char *const forms[][2] = {{"이", "가"}, {"을", "를"}, {"은", "는"}, {"으로", "로"}};
    const auto &f = forms[int(pair)];
    if (end == End::Unknown)
        return pair == Pair::EuroRo
                   ? word + QStringLiteral("(으)로")
                   : word + QString::fromUtf8(f[0]) + QLatin1Char('(') + QString::fromUtf8(f[1]) + QLatin1Char(')');
    const bool consonant = pair == Pair::EuroRo ? end == End::Consonant : end != End::Vowel;
    return word + QString::fromUtf8(consonant ? f[0] : f[1]);
}

} // namespace particle
