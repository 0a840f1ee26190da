#include "printing/ReceiptRules.h"
#include "printing/PreorderPrint.h"
#include "core/store/VorlaRecord.h"
#include "core/text/Common.h"
#include "core/runtime/Cp949.h"
#include "core/settings/Settings.h"

#include <gtest/gtest.h>

namespace {

QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// The receipt width settings as the start-up derives them.
void setColumns(int recColCnt)
{
    TSettings &s = settings();
    s.RecColCnt = recColCnt;
    s.iStockLen = recColCnt - 22;
    s.sGuide = QString(qMax(0, s.iStockLen + 2), QLatin1Char('-'));
    s.sGuide2 = QString(qMax(0, s.iStockLen + 2), QLatin1Char(' '));
}

struct ReceiptRulesTest : ::testing::Test
{
    ReceiptRulesTest() { resetSettings(); }
    ~ReceiptRulesTest() override { resetSettings(); }
};

} // namespace

TEST_F(ReceiptRulesTest, CenterTitleCountsBytesAndHalvesBlanksForBold)
{
    struct Case
    {
        const char *title;
        const char *type;
        int cols;
        int blanks; // -1: the title comes back alone
    } cases[] = {
        {"<영수증>", "ftNormal", 42, 17},       // 8 bytes
        {"123456789", "ftNormal", 42, 16},      // 9 bytes: (42-9)/2 = 16
        {"0123456789", "ftBold", 42, 5},        // (42-20)/2 = 11, halved
        {"잔액배출교환권", "ftNormal", 42, 14}, // 14 bytes
        {"<영수증>", "ftNormal", 30, 11},
        {"123456789012345678901234567890123456789012", "ftNormal", 42, -1}, // as wide as the paper
        {"1234567890123456789012345678901234567890123", "ftNormal", 42, -1},
        {"12345678901234567890", "ftBold", 42, -1}, // (42-40)/2 = 1, halved to 0
        {"AB", "ftNormal", 3, -1},
        {"AB", "ftNormal", 0, -1},
        {"", "ftNormal", 42, 21},
    };
    for (const Case &c : cases) {
        const QString title = u(c.title);
        const QString want = c.blanks < 0 ? title : QString(c.blanks, QLatin1Char(' ')) + title;
        EXPECT_EQ(GetCenterTitle(title, QLatin1String(c.type), c.cols), want) << c.title << " " << c.cols;
    }
    setColumns(30);
    EXPECT_EQ(GetCenterTitle(u("<영수증>"), QStringLiteral("ftNormal")), QString(11, QLatin1Char(' ')) + u("<영수증>"));
}

TEST_F(ReceiptRulesTest, AmountsQuantitiesAndFixedSeparators)
{
    EXPECT_EQ(receipt::amount(12000, 11), QStringLiteral("     12,000"));
    EXPECT_EQ(receipt::amount(-1500, 11), QStringLiteral("     -1,500"));
    EXPECT_EQ(receipt::amount(0, 7), QStringLiteral("      0"));
    EXPECT_EQ(receipt::amount(1234567890, 9), QStringLiteral("1,234,567,890")); // wider: not cut
    EXPECT_EQ(receipt::amount(8000), QStringLiteral("8,000"));
    EXPECT_EQ(receipt::qty(7), QStringLiteral("  7"));
    EXPECT_EQ(receipt::qty(1000), QStringLiteral("1000"));
    EXPECT_EQ(receipt::dateTimeText(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7))),
              QStringLiteral("2026-03-04 05:06:07"));
    EXPECT_EQ(receipt::dateText(QDate(2026, 12, 31)), QStringLiteral("2026-12-31"));
}

TEST_F(ReceiptRulesTest, NameCutKeepsDoubleByteCharactersWhole)
{
    struct Case
    {
        const char *name;
        int maxBytes;
        const char *want;
        int doubles;
    } cases[] = {
        {"불고기버거세트메뉴추가", 20, "불고기버거세트메뉴추", 10}, // exactly 20 bytes
        {"A불고기버거세트메뉴추가", 20, "A불고기버거세트메뉴", 9},  // byte 20 is a lead byte: 19
        {"AB불고기버거세트메뉴추가", 20, "AB불고기버거세트메뉴", 9},
        {"불고기", 20, "불고기", 3}, // short names are not cut
        {"Cheese burger with extra bacon", 20, "Cheese burger with e", 0},
        {"가", 1, "", 0},
        {"가", 0, "", 0},
        {"abc", -3, "", 0},
        // A trail byte in the ASCII range (똠 = 8C 63) must not be read as a character of its own.
        {"똠똠똠똠똠똠똠똠똠똠A", 20, "똠똠똠똠똠똠똠똠똠똠", 10},
        {"A똠똠똠똠똠똠똠똠똠똠", 20, "A똠똠똠똠똠똠똠똠똠", 9},
    };
    for (const Case &c : cases) {
        const receipt::CutName cut = receipt::cutName(u(c.name), c.maxBytes);
        EXPECT_EQ(cut.text, u(c.want)) << c.name;
        EXPECT_EQ(cut.doubleBytes, c.doubles) << c.name;
        EXPECT_EQ(cut.bytes, cp949::encode(u(c.want)).size()) << c.name;
    }
    // A character CP949 lacks is laid out as what it converts to, one byte.
    const receipt::CutName odd = receipt::cutName(u("😀불고기"), 20);
    EXPECT_EQ(cp949::encode(odd.text), cp949::encode(u("😀불고기")));
    EXPECT_EQ(odd.doubleBytes, 3);
}

TEST_F(ReceiptRulesTest, ItemLinesTakeTheirColumnsInBytes)
{
    const auto sp = [](int n) { return QString(n, QLatin1Char(' ')); };
    // Hand-counted: mark (1) + name (iStockLen + 2 bytes) + qty (3) + " " + price (7) + " " + amount (9).
    struct Case
    {
        const char *label;
        int cols;
        bool danga;
        receipt::ItemLine line;
        QString want;
    } cases[] = {
        {"one-line with unit price",
         42,
         true,
         {"", u("불고기버거"), "", 2, 4500, 9000},
         sp(1) + u("불고기버거") + sp(12) + "  2" + " " + "  4,500" + " " + "    9,000"},
        {"tax-free mark, cut one byte short",
         42,
         true,
         {"@", u("A불고기버거세트메뉴추가"), "", 1, 12000, 12000},
         "@" + u("A불고기버거세트메뉴") + sp(3) + "  1" + " " + " 12,000" + " " + "   12,000"},
        {"without unit price",
         42,
         false,
         {"", "Coke", "", 10, 2000, 20000},
         sp(1) + "Coke" + sp(18) + " 10" + sp(7) + "   20,000"},
        {"30 columns",
         30,
         true,
         {"", u("김치찌개백반"), "", 1, 7000, 7000},
         sp(1) + u("김치찌개") + sp(2) + "  1" + " " + "  7,000" + " " + "    7,000"},
        {"a line break and an ESC in the name print as blanks",
         42,
         false,
         {"", "Cheese\nBurger\x1b", "", 1, 500, 500},
         sp(1) + "Cheese Burger " + sp(8) + "  1" + sp(7) + "      500"},
    };
    for (const Case &c : cases) {
        setColumns(c.cols);
        settings().RecDangaPrn = c.danga;
        const QStringList got = receipt::itemEntries(c.line);
        ASSERT_EQ(got.size(), 1) << c.label;
        EXPECT_EQ(got.first(), c.want) << c.label;
        EXPECT_EQ(cp949::encode(got.first()).size(), c.danga ? c.cols + 2 : c.cols) << c.label;
    }

    setColumns(42);
    settings().RecMenu2Line = true;
    const QStringList two = receipt::itemEntries({"@", u("불고기버거"), "S001", 2, 4500, 9000});
    ASSERT_EQ(two.size(), 2);
    EXPECT_EQ(two.at(0), sp(1) + u("불고기버거") + sp(36)); // left-aligned in 41 characters
    EXPECT_EQ(two.at(1), "@" + QStringLiteral("S001") + sp(16) + "  2" + " " + "  4,500" + " " + "    9,000");
}

TEST_F(ReceiptRulesTest, RuleLineFollowsTheWidth)
{
    struct Case
    {
        int cols;
        int dashes;
    } cases[] = {{42, 44}, {30, 32}, {22, 24}, {10, 22}};
    for (const Case &c : cases) {
        setColumns(c.cols);
        EXPECT_EQ(receipt::rule(), QString(c.dashes, QLatin1Char('-'))) << c.cols;
    }
}

// The pre-order receipt has no golden paper: its remark block and extra printout, which it
// shares with the receipt, are held here.
TEST_F(ReceiptRulesTest, PreorderReceiptCarriesTheSharedRemarkBlockAndExtraPrintout)
{
    setColumns(42);
    TSettings &s = settings();
    s.r_Bigo[2] = u("감사합니다|또 오세요");
    s.r_Bigo[7] = QStringLiteral("last");
    s.CasinoPrn = true;
    s.Casino_Bigo[1] = u("{쿠폰} ()");
    s.Casino_Bigo[3] = QStringLiteral("day [d]");
    s.RecBotCnt = 1;
    TORDER_REC_AMT rec;
    rec.BILLNO = QStringLiteral("20261214010001");
    const QDateTime now(QDate(2026, 12, 14), QTime(12, 34, 56));
    auto remarksAfterSaleTime = [&] {
        const QStringList l = prepay::buildPreorderReceipt(rec, {}, now).receipt;
        const qsizetype at = l.indexOf(u(" 판매일시 : 2026-12-14 12:34:56"));
        EXPECT_GE(at, 0) << l.join(QLatin1Char('|')).toStdString();
        return l.mid(at + 1, 3);
    };
    const QString dashes(44, QLatin1Char('-'));
    EXPECT_NE(remarksAfterSaleTime().value(0), dashes); // ggRecBigo off: no remark block
    s.ggRecBigo = true;
    EXPECT_EQ(remarksAfterSaleTime(), (QStringList{dashes, u(" 감사합니다 또 오세요"), QStringLiteral(" last")}));
    s.r_Bigo[2].clear(); // only line 7 left: the block opens with one of the first four only
    EXPECT_NE(remarksAfterSaleTime().value(0), dashes);

    // The bill number appears in the extra printout only where the receipt prints it.
    s.useRecPrn3 = true;
    EXPECT_EQ(prepay::buildPreorderReceipt(rec, {}, now).extra,
              (QStringList{QStringLiteral(" \x1b!\x10") + u("쿠폰\x1b!\x08 [20261214010001]"),
                           QStringLiteral(" day 2026-12-14"), QStringLiteral("\n"), QStringLiteral("\n"),
                           QStringLiteral("\x1bi\n")}));
}

// Whatever the network returns, paper shows at most the first six and the last four digits.
TEST_F(ReceiptRulesTest, CardNumbersAreMaskedOnPaper)
{
    const struct
    {
        const char *given, *shown;
    } cases[] = {
        {"9410123456785678", "941012******5678"},         // whole, as some networks send it
        {"9410-1234-5678-3456", "9410-12**-****-3456"},   // separators stay
        {"5310-****-****-1234", "5310-****-****-1234"},   // masked already
        {"376012345678901", "376012*****8901"},           // fifteen digits
        {"9410123456785678=2512101", "941012******5678"}, // track data: nothing after the separator
        {"01012345678", "*******5678"},                   // an identity number keeps its last four
        {"1234", "****"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(receipt::cardNumberText(u(c.given)), u(c.shown)) << c.given;
}

// Print columns: a Korean character takes two, control characters none.
TEST_F(ReceiptRulesTest, ColumnsCountKoreanTwice)
{
    EXPECT_EQ(receipt::columns(u("총매출액 : 1,000원")), 18);
    EXPECT_EQ(receipt::columns(u("A\r\n")), 1);
    EXPECT_EQ(receipt::leftInColumns(u("현금"), 6), u("현금  "));
    EXPECT_EQ(receipt::rightInColumns(u("5,000원"), 9), u("  5,000원"));
}
