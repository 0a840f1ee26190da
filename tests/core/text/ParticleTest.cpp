#include "core/text/Particle.h"

#include <gtest/gtest.h>

namespace {

using particle::Pair;

struct ParticleCase
{
    const char *word;
    Pair pair;
    const char *expected;
};

// clang-format off
const ParticleCase kCases[] = {
    // the last Hangul syllable: open, closed, closed on ㄹ
    {"취소", Pair::IGa, "취소가"},
    {"승인", Pair::IGa, "승인이"},
    {"교환권", Pair::EulReul, "교환권을"},
    {"거스름돈 지급", Pair::EulReul, "거스름돈 지급을"},
    {"카드", Pair::EunNeun, "카드는"},
    {"주문", Pair::EunNeun, "주문은"},
    {"교환권 지급", Pair::EuroRo, "교환권 지급으로"},
    {"현금기", Pair::EuroRo, "현금기로"},
    {"결제망 취소", Pair::EuroRo, "결제망 취소로"},
    {"출금할 돈", Pair::EuroRo, "출금할 돈으로"},
    {"교환권 지급일", Pair::EuroRo, "교환권 지급일로"},
    // digits as numbers: 일, 이, 삼, 육, 칠, 팔; 십, 백, 천, 만; 영
    {"7", Pair::IGa, "7이"},
    {"2", Pair::IGa, "2가"},
    {"V1", Pair::EulReul, "V1을"},
    {"V9", Pair::EulReul, "V9를"},
    {"3", Pair::EuroRo, "3으로"},
    {"1", Pair::EuroRo, "1로"},
    {"7,000", Pair::EulReul, "7,000을"},
    {"20", Pair::IGa, "20이"},
    {"0", Pair::EunNeun, "0은"},
    // Latin letters by their names: 엘, 엠, 엔, 알 closed; the rest open
    {"Vorla", Pair::IGa, "Vorla가"},
    {"POS", Pair::IGa, "POS가"},
    {"NICE", Pair::EulReul, "NICE를"},
    {"KOVAN", Pair::EulReul, "KOVAN을"},
    {"URL", Pair::EuroRo, "URL로"},
    {"SMS", Pair::EunNeun, "SMS는"},
    {"FM", Pair::EunNeun, "FM은"},
    // what is in brackets is not the word the particle follows; trailing punctuation skipped
    {"요청 내용(purpose=change)", Pair::IGa, "요청 내용(purpose=change)이"},
    {"교환권 V77 (2,000원)", Pair::EulReul, "교환권 V77 (2,000원)을"},
    {"\"결제확인\"", Pair::EuroRo, "\"결제확인\"으로"},
    // nothing readable: both forms
    {"", Pair::IGa, "이(가)"},
    {"…", Pair::EuroRo, "…(으)로"},
};
// clang-format on

TEST(Particle, FollowsTheLastSoundOfTheWordBeforeIt)
{
    for (const ParticleCase &c : kCases)
        EXPECT_EQ(particle::attach(QString::fromUtf8(c.word), c.pair), QString::fromUtf8(c.expected)) << c.word;
}

} // namespace
