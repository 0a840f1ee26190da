#pragma once

#include <QString>

// Korean particles chosen by the word before them, for texts built from parts: "취소가",
// "승인이", "12,000원을", "7을", "L을". The last sound that counts is the last Hangul syllable,
// digit or Latin letter, read as Korean reads it (digits as numbers, letters by their names);
// a closing bracket's part is skipped, as the particle follows the word outside it.
namespace particle {

enum class Pair {
    IGa,     // 이 / 가
    EulReul, // 을 / 를
    EunNeun, // 은 / 는
    EuroRo   // 으로 / 로 (로 after a vowel or ㄹ)
};

// `word` followed by the particle of `pair` that fits its last sound; both forms ("이(가)")
// when the word ends in nothing readable.
QString attach(const QString &word, Pair pair);

inline QString iGa(const QString &word)
{
    return attach(word, Pair::IGa);
}
inline QString eulReul(const QString &word)
{
    return attach(word, Pair::EulReul);
}
inline QString eunNeun(const QString &word)
{
    return attach(word, Pair::EunNeun);
}
inline QString euroRo(const QString &word)
{
    return attach(word, Pair::EuroRo);
}

} // namespace particle
