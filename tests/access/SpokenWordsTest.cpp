/*
 * Checks the spoken forms the accessible mode reads aloud. Won amounts are read in Korean and
 * English, counts use native Korean numbers, and list positions become phrases. Text shown on
 * screen is rewritten for speech, keeping numbers that are not amounts or counts. The access
 * settings read from an INI file give a keypad table in which each action has at most one key.
 */
#include "access/SpokenWords.h"
#include "access/Keypad.h"
#include "core/settings/AccessSettings.h"
#include "core/settings/IniFile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace {

// One amount with the exact Korean and English readings expected for it.
struct WonCase
{
    qint64 won;
    const char *korean;
    const char *english;
};

// Written out as a Korean listener says them.
// clang-format off
const WonCase kWon[] = {
    {0, "영 원", "0 won"},
    {10, "십 원", "10 won"},
    {500, "오백 원", "500 won"},
    {1000, "천 원", "1,000 won"},
    {9000, "구천 원", "9,000 won"},
    {10000, "만 원", "10,000 won"},
    {11000, "만 천 원", "11,000 won"},
    {15500, "만 오천오백 원", "15,500 won"},
    {20000, "이만 원", "20,000 won"},
    {110000, "십일만 원", "110,000 won"},
    {3000500, "삼백만 오백 원", "3,000,500 won"},
    {100000000, "일억 원", "100,000,000 won"},
    {100010000, "일억 만 원", "100,010,000 won"},
    {123456789, "일억 이천삼백사십오만 육천칠백팔십구 원", "123,456,789 won"},
    {-2000, "마이너스 이천 원", "-2,000 won"},
};
// clang-format on

TEST(SpokenWords, WonAmountsAreSaidAsAKoreanListenerExpects)
{
    // Both languages are checked for every amount; streaming the amount names the case that
    // failed.
    for (const WonCase &c : kWon) {
        EXPECT_EQ(spoken::koreanWon(c.won), QString::fromUtf8(c.korean)) << c.won;
        EXPECT_EQ(spoken::englishWon(c.won), QString::fromUtf8(c.english)) << c.won;
    }
}

TEST(SpokenWords, CountsAndPlacesUseTheNativeNumbers)
{
    // The native forms shorten before a counter, so 20 is 스무 while 21 is 스물한. 100 is 백, with no
    // native word.
    const std::pair<int, const char *> counts[] = {{1, "한"},        {2, "두"},        {3, "세"},    {4, "네"},
                                                   {10, "열"},       {12, "열두"},     {20, "스무"}, {21, "스물한"},
                                                   {45, "마흔다섯"}, {99, "아흔아홉"}, {100, "백"}};
    for (const auto &[n, words] : counts)
        EXPECT_EQ(spoken::nativeCount(n), QString::fromUtf8(words)) << n;
    // The Korean form names the total first, then the place.
    EXPECT_EQ(spoken::position(3, 12, false), QStringLiteral("열두 개 중 세 번째"));
    // The first place reads 첫, not 한.
    EXPECT_EQ(spoken::position(1, 5, false), QStringLiteral("다섯 개 중 첫 번째"));
    // With the English flag set, the result is digits rather than words.
    EXPECT_EQ(spoken::position(3, 12, true), QStringLiteral("3 of 12"));
}

// Amounts marked by 원 or ₩ are read out, and counts marked by 개 become native numbers, with a
// count of 0 read as 없음. Other numbers, such as a seat number, are left as shown.
TEST(SpokenWords, ShownTextBecomesSpeakable)
{
    // clang-format off
    const std::tuple<const char *, bool, const char *> cases[] = {
        {"김치찌개 9,000원", false, "김치찌개 구천 원"},
        {"합계 15,500 원", false, "합계 만 오천오백 원"},
        {"김치찌개 2개 16,000원", false, "김치찌개 두 개 만 육천 원"},
        {"Total 9,000원", true, "Total 9,000 won"},
        {"₩12,000", true, "12,000 won"},
        {"콜라 포장 수량, 지금 0개", false, "콜라 포장 수량, 지금 없음"}, // a count of none
        {"남은 수량 10개", false, "남은 수량 열 개"},
        {"3번 좌석", false, "3번 좌석"}, // a number that is no amount stays as shown
        {"Table 7", true, "Table 7"},
    };
    // clang-format on
    for (const auto &[shown, english, said] : cases)
        EXPECT_EQ(spoken::speakable(QString::fromUtf8(shown), english), QString::fromUtf8(said)) << shown;
}

TEST(AccessSettings, KeypadTableComesFromTheIniWithOneKeyPerAction)
{
    TestProgramFolder folder;
    const QString file = folder.file(QStringLiteral("KIOSK.ini"));
    {
        // Kept in its own scope so the writer is gone before the file is read back.
        IniFile ini(file);
        ini.writeString(QStringLiteral("ACCESS"), QStringLiteral("Use"), QStringLiteral("1"));
        ini.writeString(QStringLiteral("ACCESS"), QStringLiteral("BandTop"), QStringLiteral("0.6"));
        ini.writeString(QStringLiteral("ACCESS"), QStringLiteral("TextScale"), QStringLiteral("175")); // not offered
        ini.writeString(QStringLiteral("ACCESS"), QStringLiteral("KeyHelp"), QStringLiteral("F5"));
        // A name that is no key leaves Repeat without a key.
        ini.writeString(QStringLiteral("ACCESS"), QStringLiteral("KeyRepeat"), QStringLiteral("NoSuchKey"));
        // Down already belongs to the Down action, so Speed gets no key while Down keeps its own.
        ini.writeString(QStringLiteral("ACCESS"), QStringLiteral("KeySpeed"), QStringLiteral("Down")); // Down is taken
        ASSERT_TRUE(ini.save());
    }
    TAccessSettings a;
    readAccessIni(IniFile(file), a);
    EXPECT_TRUE(a.Use);
    EXPECT_DOUBLE_EQ(a.BandTop, 0.6);
    // An unoffered scale falls back to 100 rather than being kept.
    EXPECT_EQ(a.TextScale, 100);
    const KeypadTable keys(a);
    // clang-format off
    const std::pair<int, AccessAction> table[] = {
        {Qt::Key_Up, AccessAction::Up},         {Qt::Key_Down, AccessAction::Down},
        {Qt::Key_Left, AccessAction::Left},     {Qt::Key_Right, AccessAction::Right},
        {Qt::Key_Return, AccessAction::Ok},     {Qt::Key_Enter, AccessAction::Ok},
        {Qt::Key_Escape, AccessAction::Back},   {Qt::Key_F5, AccessAction::Help},
        {Qt::Key_F1, AccessAction::None},       {Qt::Key_F2, AccessAction::None},
        {Qt::Key_Plus, AccessAction::VolumeUp}, {Qt::Key_Minus, AccessAction::VolumeDown},
        {Qt::Key_F12, AccessAction::Start},     {Qt::Key_A, AccessAction::None},
    };
    // clang-format on
    for (const auto &[key, action] : table)
        EXPECT_EQ(keys.action(key), action) << key;
    // keyOf answers 0 for an action that has no key.
    EXPECT_EQ(keys.keyOf(AccessAction::Repeat), 0);
    EXPECT_EQ(keys.keyOf(AccessAction::Speed), 0);
}

} // namespace
