/*
 * Tests the prepaid protocol's fixed-position byte layout. Requests are built from a time, a meal
 * count, a card id and a store id, and each case is compared whole against the expected bytes.
 * Replies are cut into fields by byte offset. A helper masks the card field for logging. Field
 * widths are counted in CP949 bytes, so Korean text takes two bytes per syllable.
 */
#include "core/runtime/Cp949.h"
#include "payment/prepaid/PrepaidProtocol.h"

#include <gtest/gtest.h>

namespace {

// A fixed moment, so every expected request carries the same 14-digit stamp "20260314090507".
const QDateTime kAt(QDate(2026, 3, 14), QTime(9, 5, 7));

// One request case: the inputs to buildPrepaidRequest and the exact bytes it must return.
struct RequestCase
{
    const char *name;
    int meals;
    QString cardId;
    QString storeId;
    QByteArray expected;
};

// Gives gtest the case name for its output instead of a byte dump of the whole struct.
void PrintTo(const RequestCase &c, std::ostream *os)
{
    *os << c.name;
}

class PrepaidRequestTest : public ::testing::TestWithParam<RequestCase>
{
};

TEST_P(PrepaidRequestTest, FieldsAtTheirPositions)
{
    const RequestCase &c = GetParam();
    // The whole byte string is compared, so any field shifted by even one byte fails the case.
    EXPECT_EQ(buildPrepaidRequest(kAt, c.meals, c.cardId, c.storeId), c.expected);
}

// This 40-character id fills the id field exactly. kId42 runs two past it and kId66 twenty-six
// past, which shows that longer ids are not cut.
const QString kId40 = QStringLiteral("3B8F8001804F0CA000000306030001000000006A");
const QString kId42 = kId40 + QStringLiteral("FF");
const QString kId66 = QString(66, QLatin1Char('A'));

// The four-digit header counts the bytes after itself: 14 time + 2 count + 40 id + 10 store = 66.
// Each extra id or count byte raises it, so a 42-character id gives 68 and a count of 100 gives
// 67.
INSTANTIATE_TEST_SUITE_P(Requests, PrepaidRequestTest,
                         ::testing::Values(
                             // 70 bytes: "0066", the time, "03", the id, the store id and four blanks.
                             RequestCase{"StandardWidths", 3, kId40, QStringLiteral("ST0001"),
                                         "0066"
                                         "20260314090507"
                                         "03" + kId40.toLatin1()
                                             + "ST0001    "},
                             // A longer id is sent whole and the count follows it.
                             RequestCase{"Id42", 3, kId42, QStringLiteral("ST0001"),
                                         "0068"
                                         "20260314090507"
                                         "03" + kId42.toLatin1()
                                             + "ST0001    "},
                             RequestCase{"Id66", 1, kId66, QString(),
                                         "0092"
                                         "20260314090507"
                                         "01" + kId66.toLatin1()
                                             + QByteArray(10, ' ')},
                             RequestCase{"ShortIdPadded", 12, QStringLiteral("3B00"), QStringLiteral("S"),
                                         "0066"
                                         "20260314090507"
                                         "12"
                                         "3B00"
                                             + QByteArray(36, ' ') + "S         "},
                             RequestCase{"HundredMealsThreeDigits", 100, kId40, QStringLiteral("ST0001"),
                                         "0067"
                                         "20260314090507"
                                         "100"
                                             + kId40.toLatin1() + "ST0001    "},
                             // Korean store id: widths count CP949 bytes (two per syllable).
                             RequestCase{"KoreanStoreIdInBytes", 2, kId40, QStringLiteral("식당"),
                                         "0066"
                                         "20260314090507"
                                         "02" + kId40.toLatin1()
                                             + cp949::encode(QStringLiteral("식당")) + "      "}),
                         [](const auto &info) { return std::string(info.param.name); });

// Builds a fixed-width reply field from the CP949 bytes of text plus blanks up to width bytes. For
// example, " 한빛식권 " is 10 bytes and gets 20 blanks to fill the 30-byte company field.
QByteArray field(const QString &text, int width)
{
    QByteArray b = cp949::encode(text);
    return b + QByteArray(width - b.size(), ' ');
}

// One reply case: the raw bytes and the trimmed fields parsePrepaidReply should give for them.
struct ReplyCase
{
    const char *name;
    QByteArray reply;
    QString approvedAt, company, code, message;
    bool approved;
};

void PrintTo(const ReplyCase &c, std::ostream *os)
{
    *os << c.name;
}

class PrepaidReplyTest : public ::testing::TestWithParam<ReplyCase>
{
};

TEST_P(PrepaidReplyTest, FieldsFromTheirPositions)
{
    const ReplyCase &c = GetParam();
    const PrepaidReply r = parsePrepaidReply(c.reply);
    EXPECT_EQ(r.approvedAt, c.approvedAt);
    EXPECT_EQ(r.company, c.company);
    EXPECT_EQ(r.resultCode, c.code);
    EXPECT_EQ(r.message, c.message);
    // In these cases approved() is true only when the code reads "0000"; a code cut to "00" is not
    // approved.
    EXPECT_EQ(r.approved(), c.approved);
}

// The first 70 bytes of a reply: the length, the 14-digit time and 52 filler bytes. Company (30
// bytes), code (4) and message (50) follow, ending at byte 154.
const QByteArray kHead = "0150"
                         "20260314120000"
                         + QByteArray(52, '#');

// The cases cover trimmed names and messages, bytes past 154 being ignored, and replies cut short.
// A cut field gets whatever bytes reach it, so "015020260314" yields the time "20260314" and
// nothing else.
INSTANTIATE_TEST_SUITE_P(
    Replies, PrepaidReplyTest,
    ::testing::Values(
        ReplyCase{"Approved", kHead + field(QStringLiteral(" 한빛식권 "), 30) + "0000" + field(QString(), 50),
                  "20260314120000", QStringLiteral("한빛식권"), "0000", QString(), true},
        ReplyCase{"Refused", kHead + field(QString(), 30) + "0012" + field(QStringLiteral("잔여식수부족 "), 50),
                  "20260314120000", QString(), "0012", QStringLiteral("잔여식수부족"), false},
        // Bytes past 154 are not part of the reply.
        ReplyCase{"LongerIsCut", kHead + field(QString(), 30) + "0001" + field(QStringLiteral("거절"), 50) + "0000tail",
                  "20260314120000", QString(), "0001", QStringLiteral("거절"), false},
        ReplyCase{"ShortEndsInCode", kHead + field(QStringLiteral("회사"), 30) + "0000", "20260314120000",
                  QStringLiteral("회사"), "0000", QString(), true},
        ReplyCase{"ShortCodeCut", kHead + field(QString(), 30) + "00", "20260314120000", QString(), "00", QString(),
                  false},
        ReplyCase{"OnlyTime", "015020260314", "20260314", QString(), QString(), QString(), false},
        ReplyCase{"Empty", QByteArray(), QString(), QString(), QString(), QString(), false}),
    [](const auto &info) { return std::string(info.param.name); });

// The card field starts at offset 20, after the length, the time and two count bytes. The width
// argument sets how many bytes form the field, and all but its last four become '*'.
TEST(PrepaidLogMask, CardFieldKeepsLastFourAndItsBlanks)
{
    const QByteArray request = "0066"
                               "20260314090507"
                               "03"
                               "3B021450"
                               + QByteArray(32, ' ') + "ST0001    ";
    // Width 8 covers only the id's own characters, so its 32 padding blanks are left as they were.
    EXPECT_EQ(maskPrepaidCardField(request, 8), "0066"
                                                "20260314090507"
                                                "03"
                                                "****1450"
                                                    + QByteArray(32, ' ') + "ST0001    ");

    // A 42-byte id with width 42 becomes 38 stars then "1234", and the store id that follows is
    // untouched.
    const QByteArray id42 = QByteArray(38, 'A') + "1234";
    EXPECT_EQ(maskPrepaidCardField("0068"
                                   "20260314090507"
                                   "03" + id42
                                       + "ST0001    ",
                                   42),
              "0068"
              "20260314090507"
              "03" + QByteArray(38, '*')
                  + "1234" + "ST0001    ");

    // A reply cut inside the field is masked as far as it goes; before the field nothing changes.
    EXPECT_EQ(maskPrepaidCardField("0150"
                                   "20260314120000"
                                   "##"
                                   "ABCDEF12",
                                   40),
              "0150"
              "20260314120000"
              "##"
              "****EF12");
    // This reply ends at byte 8, before the card field begins, so it comes back unchanged.
    EXPECT_EQ(maskPrepaidCardField("0150"
                                   "2026",
                                   40),
              "0150"
              "2026");
}

} // namespace
