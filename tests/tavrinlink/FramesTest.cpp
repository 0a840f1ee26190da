/*
 * Checks the pure frame helpers: BuildErrorAnswer, which turns a request into an error answer
 * frame, CheckCashReceiptRequest, which accepts or rejects the identity field of a cash request,
 * and MaskFrameForLog, which hides identity and card digits before logging. The expected frames
 * are rebuilt by hand from the layout the helpers keep: STX, a four-digit length of everything
 * after it, a 63-byte header taken from the request whose first four bytes are the message type,
 * then FS-separated fields ending with ETX. Requests come from the CardRequest, CashRequest and
 * MakeRequest helpers.
 */
#include "Frames.h"
#include "TavrinTestSupport.h"

#include <gtest/gtest.h>

using namespace tavrin;
using namespace tavrin::test;

namespace {

std::string ErrorFrame(int code, const std::string &request)
{
    // The returned count n is the number of bytes written to out.
    std::uint8_t out[256];
    const std::size_t n =
        BuildErrorAnswer(code, reinterpret_cast<const std::uint8_t *>(request.data()), request.size(), out);
    return std::string(reinterpret_cast<char *>(out), n);
}

struct ErrorCase
{
    int code;
    // The expected frame converts these with ToCp949, so the comparison is byte for byte in CP949.
    const char *text1, *text2, *text3; // UTF-8; the frame carries them as CP949
};

// gtest prints a parameter with this; "R00" plus the code gives R001 to R009, which covers every
// code listed below.
void PrintTo(const ErrorCase &c, std::ostream *os)
{
    *os << "R00" << c.code;
}

class ErrorAnswerTest : public ::testing::TestWithParam<ErrorCase>
{
};

TEST_P(ErrorAnswerTest, FrameCarriesCodeAndTextsAfterTheRequestHeader)
{
    const ErrorCase c = GetParam();
    const std::string request = CardRequest("0100");
    const char fs = char(FS);
    // Offset 5 skips STX and the four length digits, and the 63 bytes that follow are the header;
    // its type 0100 becomes 0110 in the answer.
    std::string body = request.substr(5, 63);
    body.replace(0, 4, "0110");
    char code[8];
    std::snprintf(code, sizeof code, "R%03d", c.code);
    // Each of the three texts is followed by FS, so code 2, whose third text is empty, ends with
    // two adjacent separators before ETX.
    body +=
        code + std::string(1, fs) + ToCp949(c.text1) + fs + ToCp949(c.text2) + fs + ToCp949(c.text3) + fs + char(ETX);
    char length[8];
    // The length counts the body only: a 102-byte body gives "0102" and a 107-byte frame, as the
    // next test checks.
    std::snprintf(length, sizeof length, "%04zu", body.size());
    EXPECT_EQ(ErrorFrame(c.code, request), std::string(1, char(STX)) + length + body);
}

INSTANTIATE_TEST_SUITE_P(Codes, ErrorAnswerTest,
                         ::testing::Values(ErrorCase{1, "내부오류(1)", "Registry", "Daemon점검요망"},
                                           ErrorCase{2, "내부오류(2)", "OpenMutex", ""},
                                           ErrorCase{3, "내부오류(3)", "Mutex", "Daemon점검요망"},
                                           ErrorCase{4, "내부오류(4)", "MapView", "Daemon점검요망"},
                                           ErrorCase{5, "내부오류(5)", "Timeout", "Daemon점검요망"},
                                           ErrorCase{6, "내부오류(6)", "요청데이터오류", "재거래요망"},
                                           ErrorCase{7, "내부오류(7)", "응답데이터오류", "요청데이터확인"},
                                           ErrorCase{8, "전문오류(1)", "정보입력오류", "신분정보확인"},
                                           ErrorCase{9, "내부통신실패(1)", "망취소처리", "재거래요망"}));

TEST(ErrorAnswer, MutexMissingIs107BytesWithLength0102)
{
    const std::string frame = ErrorFrame(3, CardRequest("0100"));
    EXPECT_EQ(frame.size(), 107u);
    EXPECT_EQ(frame.substr(1, 4), "0102");
    EXPECT_EQ(frame.substr(68, 4), "R003");
}

// For 0420 requests, card and cash alike, the answer type is 0430; the first byte and header bytes
// 9 to 67 are copied unchanged, while other requests answer as 0110.
TEST(ErrorAnswer, CancellationAnswersAs0430AndKeepsTheRestOfTheHeader)
{
    for (const std::string &request : {CardRequest("0420"), CashRequest("01012345678", "0", "0420")}) {
        const std::string frame = ErrorFrame(5, request);
        EXPECT_EQ(frame.substr(5, 4), "0430");
        EXPECT_EQ(frame[0], request[0]);
        EXPECT_EQ(frame.substr(9, 59), request.substr(9, 59));
    }
    EXPECT_EQ(ErrorFrame(5, CashRequest("01012345678", "0")).substr(5, 4), "0110");
}

TEST(ErrorAnswer, RequestWithoutHeaderStillGivesAParsableFrame)
{
    std::uint8_t out[256];
    for (std::size_t len : {std::size_t(0), std::size_t(3)}) {
        // The literal is split after "\x02" so that the following "00" is not read as more hex
        // digits of the escape. Lengths 0 and 3 are both shorter than a header, yet the frame
        // still has STX, a correct length, type 0110, FS at offset 67, code R006 and no NUL byte.
        const std::size_t n = BuildErrorAnswer(6,
                                               reinterpret_cast<const std::uint8_t *>("\x02"
                                                                                      "00"),
                                               len, out);
        const std::string frame(reinterpret_cast<char *>(out), n);
        EXPECT_EQ(frame[0], char(STX));
        EXPECT_EQ(frame.find('\0'), std::string::npos);
        char length[8];
        std::snprintf(length, sizeof length, "%04zu", n - 5);
        EXPECT_EQ(frame.substr(1, 4), length);
        EXPECT_EQ(frame.substr(5, 4), "0110");
        EXPECT_EQ(frame[67], char(FS));
        EXPECT_EQ(frame.substr(68, 4), "R006");
    }
}

struct CashCase
{
    const char *name;
    std::string request;
    int expected;
};

void PrintTo(const CashCase &c, std::ostream *os)
{
    *os << c.name;
}

class CashReceiptCheckTest : public ::testing::TestWithParam<CashCase>
{
};

TEST_P(CashReceiptCheckTest, Identity)
{
    const std::string &r = GetParam().request;
    EXPECT_EQ(CheckCashReceiptRequest(reinterpret_cast<const std::uint8_t *>(r.data()), r.size()), GetParam().expected);
}

// Accepted: 13 or 11 digits or empty with flag "0", and 15 digits with flag "1" starting with 30
// or 10. Rejected: 14 digits, 15 digits starting with 20 or with flag "0", 16 digits, and a
// request with only two fields. An A01000 request is never checked and gives 1. The last argument
// names each test after its case.
INSTANTIATE_TEST_SUITE_P(
    Cases, CashReceiptCheckTest,
    ::testing::Values(CashCase{"Identity13", CashRequest("8001011234567", "0"), 1},
                      CashCase{"Phone11", CashRequest("01012345678", "0"), 1},
                      CashCase{"Empty", CashRequest("", "0"), 1},
                      CashCase{"Identity14", CashRequest("80010112345678", "0"), 0},
                      CashCase{"Business15With30", CashRequest("301234567890123", "1"), 1},
                      CashCase{"Business15With10", CashRequest("101234567890123", "1"), 1},
                      CashCase{"Personal15With30", CashRequest("301234567890123", "0"), 0},
                      CashCase{"Business15With20", CashRequest("201234567890123", "1"), 0},
                      CashCase{"Business16", CashRequest("3012345678901234", "1"), 0},
                      CashCase{"OnlyTwoFs", MakeRequest("0100", "C01000", {"10", "01012345678"}), 0},
                      CashCase{"CardNeverChecked", MakeRequest("0100", "A01000", {"10", "80010112345678901234", "0"}),
                               1}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(LogMasking, CashIdentityAndAnswerCardKeepTheirLastFour)
{
    const std::string cash = CashRequest("8001011234567", "0");
    // The 13-digit identity keeps only its last four digits behind nine stars, and the length
    // stays unchanged. A card request comes back as is, while in an answer (third argument true)
    // the 16-digit card field keeps its last four digits behind twelve stars.
    const std::string masked = MaskFrameForLog(reinterpret_cast<const std::uint8_t *>(cash.data()), cash.size(), false);
    EXPECT_NE(masked.find(std::string(1, char(FS)) + "*********4567" + char(FS)), std::string::npos);
    EXPECT_EQ(masked.find("80010112"), std::string::npos);
    EXPECT_EQ(masked.size(), cash.size());

    const std::string card = CardRequest();
    EXPECT_EQ(MaskFrameForLog(reinterpret_cast<const std::uint8_t *>(card.data()), card.size(), false), card);

    const std::string answer = MakeRequest("0110", "A01000", {"0000", "OK", "", "", "", "9410123412345678", "01"});
    const std::string maskedAnswer =
        MaskFrameForLog(reinterpret_cast<const std::uint8_t *>(answer.data()), answer.size(), true);
    EXPECT_NE(maskedAnswer.find(std::string(1, char(FS)) + "************5678" + char(FS) + "01"), std::string::npos);
}

TEST(LogMasking, StopsAtTheFirstNul)
{
    const std::string frame = std::string("\x02"
                                          "0010AB",
                                          7)
                              + std::string(1, '\0') + "secret";
    // Masking ends at the first NUL, so everything from the NUL on, including "secret", is left
    // out of the result.
    EXPECT_EQ(MaskFrameForLog(reinterpret_cast<const std::uint8_t *>(frame.data()), frame.size(), false),
              std::string("\x02"
                          "0010AB"));
}

} // namespace
