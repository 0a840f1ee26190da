/*
 * Tests readActiveXlsxSheet by writing fixture workbooks into a temporary folder and checking the
 * XlsxSheet it fills. The tests cover which sheet is chosen, a lastRow taken from the rows
 * actually present, and the text each kind of cell becomes. They also check refusals: damaged
 * packages, bad XML and exceeded XlsxLimits must each give false, a non-empty error and no cells.
 * The fixture's read() writes and reads the same path on every call, so each call replaces the
 * file before it.
 */
#include "XlsxFixture.h"
#include "support/TempDir.h"

#include "manager/menu/XlsxReader.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace xlsxfixture;

namespace {

// The QTemporaryDir lives as long as one test, so every file a test writes is removed with the
// fixture.
struct XlsxReader : ::testing::Test
{
    QTemporaryDir dir;
    // This works only because dir is declared first: members are initialised in declaration order.
    QString path = dir.filePath(QStringLiteral("names.xlsx"));

    XlsxSheet read(const Parts &parts, bool *ok, QString *error, const XlsxLimits &limits = {})
    {
        // EXPECT rather than ASSERT is used because a gtest fatal assertion cannot appear in a
        // function that returns a value. If writing fails, the read still runs on whatever is at
        // the path.
        EXPECT_TRUE(writeZip(path, parts));
        XlsxSheet sheet;
        *ok = readActiveXlsxSheet(path, &sheet, error, limits);
        return sheet;
    }
};

TEST_F(XlsxReader, ReadsEveryKindOfCellOfTheActiveSheet)
{
    // This first sheet holds only a decoy. With activeTab 1 the reader must take the second sheet,
    // so cell (1,1) is expected empty below.
    const QByteArray first = sheetXml("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>wrong sheet</t></is></c></row>");
    // Row 2: shared text, empty cell, rich shared text with a phonetic hint. Row 3: numbers,
    // a formula's cached text, a boolean. Row 5 without references: inline runs.
    const QByteArray second = sheetXml(
        "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>0</v></c><c r=\"B2\"/><c r=\"C2\" t=\"s\"><v>1</v></c></row>"
        "<row r=\"3\"><c r=\"A3\"><v>123</v></c><c r=\"B3\"><v>1.5</v></c><c r=\"C3\" t=\"str\"><f>A2&amp;\"!\"</f><v>A01!</v></c>"
        "<c r=\"D3\" t=\"b\"><v>1</v></c><c r=\"E3\"><v>1E+20</v></c></row>"
        "<row><c t=\"inlineStr\"><is><r><t>Kim</t></r><r><t xml:space=\"preserve\">chi </t></r></is></c>"
        "<c t=\"inlineStr\"><is><t>  two  </t></is></c></row>",
        "A1:E7");
    bool ok = false;
    QString error;
    // Shared string 0 is plain text. Shared string 1 has two runs plus a phonetic rPh hint, and it
    // is expected as the runs joined without the hint.
    const XlsxSheet s =
        read(workbook({first, second}, 1,
                      {"A01", "<r><t>불고기</t></r><r><t> Bulgogi</t></r><rPh sb=\"0\" eb=\"1\"><t>ぶ</t></rPh>"}),
             &ok, &error);
    ASSERT_TRUE(ok) << error.toStdString();
    EXPECT_EQ(s.name, QStringLiteral("Sheet2"));
    EXPECT_EQ(s.lastRow, 4); // the rows present; the dimension's claim of row 7 is not taken
    // Expected texts follow the code. Numbers keep their written form except that 1E+20 becomes
    // 1e+20, a boolean 1 becomes TRUE, and the formula cell gives its cached value. The row
    // without an r attribute becomes row 4 after row 3, its unreferenced cells take columns 1 and
    // 2, and inline whitespace is kept. Cells outside any row, such as (9,9), read as empty.
    const struct
    {
        int row, column;
        const char *text;
    } cells[] = {{2, 1, "A01"},  {2, 2, ""},     {2, 3, "불고기 Bulgogi"}, {3, 1, "123"},     {3, 2, "1.5"},
                 {3, 3, "A01!"}, {3, 4, "TRUE"}, {3, 5, "1e+20"},          {4, 1, "Kimchi "}, {4, 2, "  two  "},
                 {1, 1, ""},     {9, 9, ""}};
    for (const auto &c : cells)
        EXPECT_EQ(s.cell(c.row, c.column), QString::fromUtf8(c.text)) << c.row << "," << c.column;
}

TEST_F(XlsxReader, WithoutActiveTabOrUsedRangeTakesFirstSheetAndHighestRow)
{
    const QByteArray first = sheetXml("<row r=\"4\"><c r=\"A4\" t=\"inlineStr\"><is><t>first</t></is></c></row>");
    const QByteArray second = sheetXml("<row r=\"9\"><c r=\"A9\"><v>2</v></c></row>");
    // With -1 there is no bookViews, and 5 names no sheet among two. In both cases the first sheet
    // is read, so lastRow is its 4 and not the second sheet's 9.
    for (int activeTab : {-1, 5}) { // none, or one naming no sheet
        bool ok = false;
        QString error;
        const XlsxSheet s = read(workbook({first, second}, activeTab), &ok, &error);
        ASSERT_TRUE(ok) << error.toStdString();
        EXPECT_EQ(s.cell(4, 1), QStringLiteral("first"));
        EXPECT_EQ(s.lastRow, 4);
    }
}

// The dimension other programs write is a cache: stale ("A1" over rows 2 and 3) or claiming
// the whole sheet, the rows present are read all the same.
TEST_F(XlsxReader, TheRowsPresentCountNotTheDimension)
{
    const QByteArray rows = "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>A01</t></is></c></row>"
                            "<row r=\"3\"><c r=\"A3\" t=\"inlineStr\"><is><t>A02</t></is></c></row>";
    for (const char *dimension : {"A1", "A1:XFD1048576"}) {
        bool ok = false;
        QString error;
        const XlsxSheet s = read(workbook({sheetXml(rows, dimension)}), &ok, &error);
        ASSERT_TRUE(ok) << dimension << ": " << error.toStdString();
        // Both a dimension smaller than the data and one covering the whole sheet give lastRow 3,
        // the highest row present.
        EXPECT_EQ(s.lastRow, 3) << dimension;
        EXPECT_EQ(s.cell(3, 1), QStringLiteral("A02")) << dimension;
    }
}

TEST_F(XlsxReader, RefusesWhatIsNotAReadableWorkbook)
{
    const QByteArray good = sheetXml("<row r=\"2\"><c r=\"A2\" t=\"s\"><v>0</v></c></row>");
    Parts missingSheet = workbook({good}, -1, {"A01"});
    // Only the worksheet part is removed. Its relationship and the shared strings stay, so the
    // package still points at a part that is not there.
    missingSheet.removeIf([](const auto &p) { return p.first == QLatin1String("xl/worksheets/sheet1.xml"); });
    Parts noWorkbook = workbook({good});
    noWorkbook.removeIf([](const auto &p) { return p.first == QLatin1String("xl/workbook.xml"); });
    // These limits are set so each capped case fails by a small margin. Four hundred spaces exceed
    // the 300-byte part cap, row 11 exceeds 10 rows, and six letters exceed 5 characters, whether
    // typed inline or taken from the shared strings.
    XlsxLimits small;
    small.maxEntryBytes = 300;
    small.maxRows = 10;
    small.maxCellChars = 5;
    const struct
    {
        const char *what;
        Parts parts;
        XlsxLimits limits;
    } cases[] = {
        {"missing sheet part", missingSheet, {}},
        {"no workbook part", noWorkbook, {}},
        {"shared string that is not there",
         workbook({sheetXml("<row r=\"2\"><c r=\"A2\" t=\"s\"><v>3</v></c></row>")}, -1, {"A01"}),
         {}},
        {"broken XML", workbook({sheetXml("<row r=\"2\"><c r=\"A2\"><v>1</c></row>")}), {}},
        {"cell outside its row", workbook({sheetXml("<row r=\"2\"><c r=\"A3\"><v>1</v></c></row>")}), {}},
        {"part over the size cap", workbook({sheetXml(QByteArray(400, ' '))}), small},
        {"row beyond the row cap", workbook({sheetXml("<row r=\"11\"><c r=\"A11\"><v>1</v></c></row>")}), small},
        {"cell over the length cap",
         workbook({sheetXml("<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>abcdef</t></is></c></row>")}), small},
        {"shared string over the length cap", workbook({good}, -1, {"abcdef"}), small},
    };
    for (const auto &c : cases) {
        // ok starts as true, so a reader that returns without writing false would fail the check.
        bool ok = true;
        QString error;
        const XlsxSheet s = read(c.parts, &ok, &error, c.limits);
        EXPECT_FALSE(ok) << c.what;
        EXPECT_FALSE(error.isEmpty()) << c.what;
        // A refused file must leave no partly filled sheet behind.
        EXPECT_TRUE(s.cells.isEmpty()) << c.what;
    }
}

TEST_F(XlsxReader, RefusesOldXlsAndDamagedZipFiles)
{
    // A valid package is built once, and every damaged case below is derived from its bytes.
    ASSERT_TRUE(writeZip(path, workbook({sheetXml("<row r=\"2\"><c r=\"A2\"><v>1</v></c></row>")})));
    QFile whole(path);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray zip = whole.readAll();
    whole.close();
    // The copy keeps its length, and only bytes from offset 60 up to the middle are changed. The
    // zip's central directory at the end still lists the entries, but their contents no longer
    // decode.
    QByteArray flipped = zip;
    for (qsizetype i = 60; i < flipped.size() / 2; ++i) // compressed data and headers of the first parts
        flipped[i] = char(flipped[i] ^ 0x5a);
    const struct
    {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"old .xls (compound file)", QByteArray::fromHex("d0cf11e0a1b11ae1") + QByteArray(2048, '\0')},
        {"empty file", QByteArray()},
        {"cut zip", zip.left(zip.size() / 2)},
        {"damaged zip", flipped},
    };
    for (const auto &c : cases) {
        // The same file is rewritten with Truncate for every case, so a short case such as the
        // empty file leaves no bytes of an earlier, longer one.
        const QString file = dir.filePath(QStringLiteral("bad.xlsx"));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.bytes);
        f.close();
        XlsxSheet sheet;
        QString error;
        EXPECT_FALSE(readActiveXlsxSheet(file, &sheet, &error)) << c.what;
        EXPECT_FALSE(error.isEmpty()) << c.what;
    }
}

} // namespace
