#pragma once

#include <QString>

// Numbers as a listener hears them. Korean amounts use the Sino-Korean numbers grouped by
// ten thousand ("만"), with no "일" before 십, 백, 천 and a lone 만; counts and places use
// the native numbers up to 99.
namespace spoken {

// 9000 -> "구천 원", 15500 -> "만 오천오백 원", 0 -> "영 원"; negative amounts get "마이너스".
QString koreanWon(qint64 won);
// 9000 -> "9,000 won".
QString englishWon(qint64 won);
// Sino-Korean number: 12 -> "십이", 10000 -> "만", 0 -> "영".
QString sinoKorean(qint64 n);
// Native Korean number before a counter, 1..99 (12 -> "열두", 20 -> "스무"); others Sino-Korean.
QString nativeCount(int n);
// "3 of 12" in words: Korean "열두 개 중 세 번째" (1st: "첫 번째"), English "3 of 12".
QString position(int index, int count, bool english);
// The text a screen shows, made ready to be spoken: amounts ("9,000원", "9,000 원", "₩9,000")
// become words in Korean ("구천 원") or "9,000 won" in English; counts ("2개") in Korean
// become native numbers ("두 개"), a count of none ("0개") "없음".
QString speakable(const QString &shown, bool english);

} // namespace spoken
