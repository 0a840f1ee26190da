/*
 * Tests text and file helpers from Common.h and the packing-fee tax lookup. It also tests the
 * clear methods of the order record and of the order in progress. InMask and UnMask fill or strip
 * '@' placeholders. UnComma, NoComma and plainNumberOr0 turn amount texts into numbers. The
 * CutString functions pick numbered delimited fields. Only PackingFeeTaxKind uses the StoreTest
 * database; FindFile2 runs on a temporary folder.
 */
#include "StoreTestSupport.h"

#include "core/store/TakeoutFeeVat.h"
#include "core/text/Common.h"

#include <QDir>

#include <cmath>

namespace {

TEST(Common, MasksAndAmounts)
{
    // Each '@' takes the next input character and other mask characters are copied; an empty input
    // gives an empty result.
    EXPECT_EQ(InMask(QStringLiteral("20240315"), QStringLiteral("@@@@-@@-@@")), QStringLiteral("2024-03-15"));
    EXPECT_EQ(InMask(QStringLiteral("20240315093005"), QStringLiteral("@@@@-@@-@@ @@:@@:@@")),
              QStringLiteral("2024-03-15 09:30:05"));
    EXPECT_EQ(InMask(QString(), QStringLiteral("@@@@-@@-@@")), QString());
    EXPECT_EQ(UnMask(QStringLiteral("2024-03-15"), QStringLiteral("@@@@-@@-@@")), QStringLiteral("20240315"));
    EXPECT_EQ(UnMask(QStringLiteral("2024/03/15"), QStringLiteral("@@@@/@@/@@")), QStringLiteral("20240315"));
    // A short input keeps only the characters that were present: "2024-0" gives "20240".
    EXPECT_EQ(UnMask(QStringLiteral("2024-0"), QStringLiteral("@@@@-@@-@@")), QStringLiteral("20240"));
    EXPECT_EQ(UnComma(QStringLiteral("1,234,567")), QStringLiteral("1234567"));
    // An all-blank text becomes "0", but blanks around a number are kept.
    EXPECT_EQ(UnComma(QStringLiteral("   ")), QStringLiteral("0"));
    EXPECT_EQ(UnComma(QStringLiteral(" 1,000 ")), QStringLiteral(" 1000 "));
    EXPECT_EQ(NoComma(QStringLiteral("12,345")), 12345.0);
    EXPECT_EQ(NoComma(QStringLiteral("-1,500")), -1500.0);
    EXPECT_EQ(NoComma(QStringLiteral("abc")), 0.0);
    EXPECT_EQ(NoComma(QStringLiteral("")), 0.0);
}

// An amount text from a server, a spreadsheet or a keypad: anything that is not a plain number
// reads as 0, never as an infinite or absurd value that later code rounds into an amount.
TEST(Common, NumbersThatAreNotPlainReadAsZero)
{
    struct Case
    {
        const char *text;
        double expected;
    };
    // clang-format off
    const Case cases[] = {
        {"1,234", 1234},   {" 1500 ", 1500}, {"+7", 7},      {"-0.5", -0.5}, {".5", 0.5}, {"12.", 12},
        {"inf", 0},        {"-inf", 0},      {"INF", 0},     {"infinity", 0}, {"nan", 0}, {"NaN", 0},
        {"1e308", 0},      {"1e3", 0},       {"0x10", 0},    {"12abc", 0},    {"1 2", 0},  {"--1", 0},
        {"+", 0},          {".", 0},         {"1.2.3", 0},   {"\xef\xbc\x91\xef\xbc\x92", 0},
    };
    // clang-format on
    for (const Case &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        // Exponents ("1e3" too), hex, inf, nan, stray signs, extra dots and a non-ASCII case all
        // read as 0; only optional sign, digits and one dot pass.
        EXPECT_EQ(NoComma(text), c.expected) << c.text;
        EXPECT_TRUE(std::isfinite(NoComma(text))) << c.text;
        // plainNumberOr0 rejects separators, so comma cases are checked only through NoComma.
        if (!text.contains(QLatin1Char(',')))
            EXPECT_EQ(plainNumberOr0(text), c.expected) << c.text;
    }
    EXPECT_EQ(plainNumberOr0(QStringLiteral("1,234")), 0.0); // a separator is not plain
}

// CutString_c returns the n-th field ended by a comma, counted from 1; a last field without a
// trailing comma, n = 0 or n beyond the count gives "". CutString_s uses ';', so a leading ';'
// makes "TableUp" field 2.
TEST(Common, FieldCutters)
{
    struct Case
    {
        // One of the CutString functions under test.
        QString (*cut)(const QString &, int);
        const char *text;
        // 1-based field number.
        int n;
        const char *expected;
    };
    // clang-format off
    const Case cases[] = {
        {CutString_c, "A,B,C,", 3, "C"},      {CutString_c, "A,B,C,", 4, ""},
        {CutString_c, "A,B,C", 3, ""},        {CutString_c, "A,B,C,", 1, "A"},
        {CutString_c, ",,x,", 2, ""},         {CutString_c, "A,B,", 0, ""},
        {CutString_s, ";TableUp;1;23;", 2, "TableUp"}, {CutString_s, ";TableUp;1;23;", 4, "23"},
        {CutString_cs, "3|0|", 1, "3"},      {CutString_cs, "3|0", 2, ""},
    };
    // clang-format on
    for (const Case &c : cases)
        EXPECT_EQ(c.cut(QString::fromLatin1(c.text), c.n), QString::fromLatin1(c.expected)) << c.text << " " << c.n;
}

TEST(Common, Md5IsLowerCaseHex)
{
    // Standard MD5 test vectors, expected as lower-case hex text.
    EXPECT_EQ(GetMD5(""), QByteArray("d41d8cd98f00b204e9800998ecf8427e"));
    EXPECT_EQ(GetMD5("abc"), QByteArray("900150983cd24fb0d6963f7d28e17f72"));
}

TEST(Common, FindFile2MatchesExtensionsWithoutCase)
{
    TestProgramFolder folder(false);
    for (const char *name : {"a.jpg", "b.JPG", "c.jpeg", "d.png", "noext", "sub/e.jpg", "sub/deeper/f.jpg"})
        folder.write(QString::fromLatin1(name), "x");
    // The stale entry must not survive: the count and the names both show the list is cleared
    // first.
    QStringList list{QStringLiteral("stale")};
    const QString dir = folder.path() + QStringLiteral(".");
    // Depth 0 searches the top folder only, and extensions match without case, so "*.jpeg" is not
    // matched. Depth 1 with two patterns finds a, b, d and sub/e. Depth -1 finds the four .jpg
    // files at any depth. "*.*" skips the file without an extension.
    EXPECT_EQ(FindFile2(folder.path(), list, QStringLiteral("*.jpg"), 0), 2);
    QStringList names;
    for (const QString &f : list)
        names << QFileInfo(f).fileName();
    EXPECT_EQ(names, (QStringList{QStringLiteral("a.jpg"), QStringLiteral("b.JPG")}));
    EXPECT_EQ(FindFile2(folder.path(), list, QStringLiteral("*.jpg;*.png"), 1), 4);
    EXPECT_EQ(FindFile2(folder.path(), list, QStringLiteral("*.jpg"), -1), 4);
    EXPECT_EQ(FindFile2(folder.path(), list, QStringLiteral("*.*"), 0), 4);
}

TEST(Common, SaleDayByOrigin)
{
    const QDateTime early = QDateTime(QDate(2024, 3, 15), QTime(3, 10));
    QString o = QStringLiteral("20240315");
    int asked = 0;
    // Counts how often the routine asks for confirmation.
    auto yes = [&](const QString &) {
        ++asked;
        return true;
    };
    auto no = [&](const QString &) {
        ++asked;
        return false;
    };
    // At 03:10, a cut-off of 00:00 is already past, so the day is the calendar date and no
    // question is asked.
    EXPECT_EQ(GetSaleDayByOrigin(early, QStringLiteral("00:00"), true, o, QStringLiteral("S"), yes),
              QStringLiteral("20240315"));
    EXPECT_EQ(asked, 0);
    // Before the 05:00 cut-off the day is the previous date; with the flag false it is taken
    // without asking.
    EXPECT_EQ(GetSaleDayByOrigin(early, QStringLiteral("05:00"), false, o, QStringLiteral("S"), yes),
              QStringLiteral("20240314"));
    // With the flag true the callback decides: "no" returns the given fallback and leaves o alone,
    // while "yes" returns the previous date and stores it in o.
    EXPECT_EQ(GetSaleDayByOrigin(early, QStringLiteral("05:00"), true, o, QStringLiteral("S"), no),
              QStringLiteral("S"));
    EXPECT_EQ(o, QStringLiteral("20240315"));
    EXPECT_EQ(GetSaleDayByOrigin(early, QStringLiteral("05:00"), true, o, QStringLiteral("S"), yes),
              QStringLiteral("20240314"));
    EXPECT_EQ(o, QStringLiteral("20240314"));
    EXPECT_EQ(asked, 2);
}

TEST(Common, BusinessDates)
{
    // A business date is exactly eight digits forming a real date, so a leap day is valid in 2024
    // but not in 2023.
    EXPECT_TRUE(isBusinessDate(QStringLiteral("20240229")));
    for (const char *bad : {"", "2024031", "202403151", "2024-3-15", "20230229", "abcdefgh"})
        EXPECT_FALSE(isBusinessDate(QString::fromLatin1(bad))) << bad;
}

TEST_F(StoreTest, PackingFeeTaxKind)
{
    // Without the '00000000' HSTOCK row a default tax kind is returned; with it, the VAT text is
    // returned with its blanks trimmed.
    EXPECT_EQ(GetTAKEOUT_PREORDER_ADD_AMOUNT_VAT(tdb.db()), QStringLiteral("과세"));
    ASSERT_TRUE(tdb.exec(QStringLiteral("INSERT INTO HSTOCK (STOCKCODE, VAT) VALUES ('00000000', ' 면세 ')")));
    EXPECT_EQ(GetTAKEOUT_PREORDER_ADD_AMOUNT_VAT(tdb.db()), QStringLiteral("면세"));
}

TEST(OrderRecord, ClearEmptiesEveryField)
{
    TORDER_REC_AMT rec;
    rec.PAY_AMT = 5;
    rec.CARD_NO = QStringLiteral("x");
    rec.VORLA = true;
    // One call resets numbers, strings and Booleans alike.
    rec.clear();
    EXPECT_EQ(rec.PAY_AMT, 0);
    EXPECT_TRUE(rec.CARD_NO.isEmpty());
    EXPECT_FALSE(rec.VORLA);
}

// A new order starts from nothing: a change still owed, a stored mark, a running payment or
// a table number left from the order before would stop or misdirect the next customer.
TEST(OrderInProgress, ClearEmptiesTheRecordTheChangeOwedAndEveryFlag)
{
    OrderInProgress order;
    order.record().PAY_AMT = 12000;
    order.record().CASH_BARCODE = QStringLiteral("C1");
    // changeOwed() returns an assignable reference, which is how the owed change is set here.
    order.changeOwed() = 3000;
    order.setStored(true);
    order.setPaying(true);
    order.setTableNo(7);
    order.clear();
    EXPECT_EQ(order.record().PAY_AMT, 0);
    EXPECT_TRUE(order.record().CASH_BARCODE.isEmpty());
    EXPECT_EQ(order.changeOwed(), 0);
    EXPECT_FALSE(order.stored());
    EXPECT_FALSE(order.paying());
    EXPECT_EQ(order.tableNo(), 0);
}

} // namespace
