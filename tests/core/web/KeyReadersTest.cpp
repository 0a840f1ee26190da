/*
 * Tests the text key readers. GetParameter and GetParameter_fNS cut a key's value out of a
 * JSON-like reply, and GetPosition finds where the first object closes. A parameter table gives
 * each text, the key, and the value each reader should return.
 */
#include "core/web/KeyReaders.h"

#include <gtest/gtest.h>

struct KeyCase
{
    const char *text;
    const char *key;
    const char *value;
    // Expected from GetParameter_fNS. In this table it differs from the GetParameter value only
    // where a quoted value holds a comma.
    const char *valueFns;
};

// Lets gtest name a failing case by its key instead of dumping the struct's bytes.
inline void PrintTo(const KeyCase &c, std::ostream *os)
{
    *os << c.key;
}

class KeyReaders : public ::testing::TestWithParam<KeyCase>
{
};

TEST_P(KeyReaders, ReadsValue)
{
    const KeyCase &c = GetParam();
    EXPECT_EQ(GetParameter(QString::fromUtf8(c.text), QString::fromUtf8(c.key)), QString::fromUtf8(c.value));
    EXPECT_EQ(GetParameter_fNS(QString::fromUtf8(c.text), QString::fromUtf8(c.key)), QString::fromUtf8(c.valueFns));
}

INSTANTIATE_TEST_SUITE_P(Table, KeyReaders,
                         ::testing::Values(KeyCase{R"({"RESULT":"1","GGNO":"A77"})", "RESULT", "1", "1"},
                                           // last value of the object: up to the "}"
                                           KeyCase{R"({"RESULT":"1","GGNO":"A77"})", "GGNO", "A77", "A77"},
                                           KeyCase{R"({"SAVEAMT":1500,"X":"y"})", "SAVEAMT", "1500", "1500"},
                                           KeyCase{R"({"X":"y","SAVEAMT": 1500})", "SAVEAMT", "1500", "1500"},
                                           // a quoted value with commas survives GetParameter, not GetParameter_fNS
                                           KeyCase{R"({"MSG":"a, b","R":"1"})", "MSG", "a, b", "a"},
                                           // key only inside a longer key's name: not found
                                           KeyCase{R"({"SAVEAMT":"5"})", "AMT", "", ""},
                                           KeyCase{R"({"A":"1"})", "B", "", ""},
                                           // value cannot be cut out
                                           KeyCase{R"({"A":"1)", "A", "", ""}, KeyCase{R"("A":5)", "A", "", ""},
                                           KeyCase{R"({"MSG":"회원 없음"})", "MSG", "회원 없음", "회원 없음"}));

TEST(KeyReaders, GetPosition)
{
    // The result is one past the brace that closes the first object, counting nesting: 13 for a
    // 13-character object, 9 when the object spans indexes 2 to 8. 0 means no object closes.
    EXPECT_EQ(GetPosition(QStringLiteral("{\"a\":{\"b\":1}}x")), 13);
    EXPECT_EQ(GetPosition(QStringLiteral("xx{\"a\":1},{\"b\":2}")), 9);
    EXPECT_EQ(GetPosition(QStringLiteral("{\"a\":{\"b\":1}")), 0); // never closed
    EXPECT_EQ(GetPosition(QStringLiteral("no braces")), 0);
    EXPECT_EQ(GetPosition(QStringLiteral("}{")), 0);
}
