/*
 * Tests IniFile against CP949 and UTF-8 files and the cp949 codec. Lookups ignore the case of
 * section and key names. Saving rewrites only the lines that were edited, byte for byte. Integers
 * must be plain decimal, and unreadable numbers are logged with the file name. Writes keep the
 * file's encoding and refuse text it cannot hold, along with line breaks and NULs. Edits made in
 * memory are seen by the next lookup before any save.
 */
#include "core/runtime/Cp949.h"
#include "core/settings/IniFile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

TEST(IniFile, Cp949FileWithKoreanSectionsRoundTripsUntouchedLinesByteIdentical)
{
    TestProgramFolder pg;
    // The file has CRLF endings, a comment line, spaces around '=', a trailing space and a
    // mixed-case key, so each of these must survive a save.
    const QByteArray original = cp949::encode(QStringLiteral("; 키오스크 설정\r\n"
                                                             "[메뉴화면설정]\r\n"
                                                             "화면분할 = 3 \r\n"
                                                             "Title=한글 제목\r\n"
                                                             "\r\n"
                                                             "[기타설정]\r\n"
                                                             "TakeOut=1\r\n"));
    pg.write("KIOSK.ini", original);

    IniFile ini(pg.file("KIOSK.ini"));
    ASSERT_TRUE(ini.exists());
    EXPECT_FALSE(ini.isUtf8());
    // "title" finds the key written as "Title", so key lookup ignores case.
    EXPECT_EQ(ini.readString(QStringLiteral("메뉴화면설정"), QStringLiteral("title")), QStringLiteral("한글 제목"));
    // "화면분할 = 3 " reads as 3, so spaces around the name and value are tolerated.
    EXPECT_EQ(ini.readInteger(QStringLiteral("메뉴화면설정"), QStringLiteral("화면분할"), 0), 3);

    // Writing "takeout" replaces the value of the existing "TakeOut" line and keeps its spelling.
    // "New" is added at the end of its section, before the blank line, as the expected bytes show.
    ini.writeString(QStringLiteral("기타설정"), QStringLiteral("takeout"), QStringLiteral("포장"));
    ini.writeString(QStringLiteral("메뉴화면설정"), QStringLiteral("New"), QStringLiteral("새값"));
    ASSERT_TRUE(ini.save());

    const QByteArray written = pg.read("KIOSK.ini");
    const QByteArray expected = cp949::encode(QStringLiteral("; 키오스크 설정\r\n"
                                                             "[메뉴화면설정]\r\n"
                                                             "화면분할 = 3 \r\n"
                                                             "Title=한글 제목\r\n"
                                                             "New=새값\r\n"
                                                             "\r\n"
                                                             "[기타설정]\r\n"
                                                             "TakeOut=포장\r\n"));
    // The compare is byte for byte, so untouched lines such as "화면분할 = 3 " must keep their exact
    // spacing.
    EXPECT_EQ(written, expected);
}

TEST(IniFile, MissingEmptyAndBinaryFilesGiveDefaults)
{
    TestProgramFolder pg;
    pg.write("empty.ini", QByteArray());
    // The explicit length of 30 keeps the embedded NUL and the bytes after it. Without it, the
    // literal would end at the NUL.
    pg.write("binary.ini", QByteArray("\xff\xfe[POS]\r\nAddress=1\x00"
                                      "Address=2\r\n\x01\x02",
                                      30));
    // A missing, empty or binary file must each give the caller's defaults.
    for (const char *name : {"missing.ini", "empty.ini", "binary.ini"}) {
        IniFile ini(pg.file(QString::fromLatin1(name)));
        EXPECT_EQ(ini.readString("POS", "Address", "127.0.0.1"), QStringLiteral("127.0.0.1")) << name;
        EXPECT_EQ(ini.readInteger("POS", "Port", 9010), 9010) << name;
    }
}

// Only decimal text counts: an optional sign, surrounding spaces and any number of leading zeros.
// The value must fit in 32 bits, so "2147483648" fails while "-2147483648" passes. Hex forms,
// fractions, a lone sign, empty text and trailing letters are rejected.
TEST(IniFile, IntegersAreDecimalNumbers)
{
    struct Case
    {
        const char *text;
        bool ok;
        int value;
    };
    // clang-format off
    const Case cases[] = {
        {"42", true, 42}, {"-7", true, -7}, {"+5", true, 5}, {" 12 ", true, 12},
        {"2147483647", true, 2147483647}, {"-2147483648", true, -2147483647 - 1},
        {"$FF", false, 0}, {"0x10", false, 0}, {"1.5", false, 0}, {"-", false, 0},
        {"", false, 0}, {"abc", false, 0}, {"12abc", false, 0}, {"99999999999", false, 0},
        {"2147483648", false, 0}, {"00000000000000000000001", true, 1},
    };
    // clang-format on
    for (const Case &c : cases) {
        int v = 0;
        // On failure, only the return value is checked, because v is then unspecified by this
        // test.
        EXPECT_EQ(IniFile::parseInteger(QString::fromLatin1(c.text), &v), c.ok) << c.text;
        if (c.ok)
            EXPECT_EQ(v, c.value) << c.text;
    }
}

TEST(IniFile, UnreadableNumberIsLoggedWithFileName)
{
    TestProgramFolder pg;
    pg.write("Morvent.ini", "[Morvent]\nPosNo=zz\n");
    IniFile ini(pg.file("Morvent.ini"));
    // The section and key are given in lower case, so the lookup still finds the line. The
    // unreadable "zz" gives back the default, 1.
    EXPECT_EQ(ini.readInteger("morvent", "posno", 1), 1);
    // todaysLog returns the text of today's log in the program folder, and the entry must name
    // both the file and the bad value.
    EXPECT_TRUE(pg.todaysLog().contains("Morvent.ini")) << pg.todaysLog().toStdString();
    EXPECT_TRUE(pg.todaysLog().contains("zz"));
}

TEST(Cp949, ControlBytesBackslashAndExtendedHangulMapAsWindowsDoes)
{
    // FS separates card-network fields; the backslash is part of Windows paths; 똠 exists only
    // in the extended code page.
    const QString text = QStringLiteral("\x1c\x1a\x7f\\A한똠");
    const QByteArray bytes = cp949::encode(text);
    // The control bytes, the backslash and the ASCII letter stay single bytes with the same
    // values. Each Hangul syllable becomes two bytes, so six characters give ten bytes.
    EXPECT_EQ(bytes, QByteArray("\x1c\x1a\x7f\\A\xc7\xd1\x8c\x63"));
    // Decoding the same bytes must give back the original text, so the mapping round-trips.
    EXPECT_EQ(cp949::decode(bytes), text);
}

// Which encoding a file is read in: CP949 Korean whose bytes happen to be valid UTF-8 must
// not turn into Latin letters.
TEST(IniFile, EncodingIsUtf8OnlyWithABomOrKoreanText)
{
    struct Case
    {
        const char *name;
        QByteArray bytes;
        bool utf8;
        QString value;
    };
    // The three-byte UTF-8 byte order mark.
    const QByteArray bom("\xEF\xBB\xBF");
    // clang-format off
    const Case cases[] = {
        {"cp949 valid as utf8", cp949::encode(QStringLiteral("[Morvent]\r\nGMZNM=치킨\r\n")), false, QStringLiteral("치킨")},
        {"cp949", cp949::encode(QStringLiteral("[Morvent]\r\nGMZNM=김밥천국\r\n")), false, QStringLiteral("김밥천국")},
        {"utf8 korean", QStringLiteral("[Morvent]\r\nGMZNM=치킨\r\n").toUtf8(), true, QStringLiteral("치킨")},
        {"utf8 punctuation", QStringLiteral("[Morvent]\r\nGMZNM=「本店」…！\r\n").toUtf8(), true, QStringLiteral("「本店」…！")},
        {"utf8 bom latin", bom + QStringLiteral("[Morvent]\r\nGMZNM=café\r\n").toUtf8(), true, QStringLiteral("café")},
        {"ascii", QByteArray("[Morvent]\r\nGMZNM=abc\r\n"), false, QStringLiteral("abc")},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case means no file from a previous case is seen.
        TestProgramFolder pg;
        pg.write("a.ini", c.bytes);
        IniFile ini(pg.file("a.ini"));
        EXPECT_EQ(ini.isUtf8(), c.utf8);
        EXPECT_EQ(ini.readString("Morvent", "GMZNM"), c.value);
    }
}

TEST(IniFile, WritesKeepTheFilesEncodingAndRefuseWhatItCannotHold)
{
    TestProgramFolder pg;
    // Korean into an ASCII-only file: the file is CP949 and stays so.
    pg.write("ascii.ini", "[Morvent]\r\nPosNo=1\r\n");
    IniFile ascii(pg.file("ascii.ini"));
    // The ASCII-only file accepts Korean text and is saved in CP949.
    EXPECT_TRUE(ascii.writeString("Morvent", "GMZNM", QStringLiteral("치킨")));
    ASSERT_TRUE(ascii.save());
    EXPECT_EQ(pg.read("ascii.ini"), cp949::encode(QStringLiteral("[Morvent]\r\nPosNo=1\r\nGMZNM=치킨\r\n")));
    // A separate IniFile re-reads the saved file and must decode the value the same way.
    EXPECT_EQ(IniFile(pg.file("ascii.ini")).readString("Morvent", "GMZNM"), QStringLiteral("치킨"));

    // What CP949 cannot hold is refused, never written as '?'; a line break or NUL is refused
    // in any file, so that no value can add a section of its own.
    const QByteArray cp = cp949::encode(QStringLiteral("[Morvent]\r\nGMZNM=치킨\r\n"));
    pg.write("cp.ini", cp);
    IniFile cpIni(pg.file("cp.ini"));
    // Each pair is a key and a value. The rows cover text with no CP949 form, a value that would
    // inject a new section, a lone LF, a NUL, a line break in a key, and a key starting with
    // U+FEFF in a CP949 file.
    const QString bad[][2] = {
        {"GMZNM", QStringLiteral("café ệ")}, {"GMZNM", QStringLiteral("X1\r\n[Morvent]\r\nPosNo=99")},
        {"GMZNM", QStringLiteral("a\nb")},   {"GMZNM", QStringLiteral("a") + QChar(0) + QStringLiteral("b")},
        {"Pos\nNo", QStringLiteral("1")},    {QStringLiteral("\uFEFFKey"), QStringLiteral("1")}};
    for (const auto &b : bad) {
        SCOPED_TRACE(b[1].toStdString());
        EXPECT_FALSE(cpIni.writeString("Morvent", b[0], b[1]));
    }
    ASSERT_TRUE(cpIni.save());
    // Every write was refused, so the saved file is byte-identical to the original.
    EXPECT_EQ(pg.read("cp.ini"), cp);
    // Each refusal is logged as the file name, then the section in brackets, then the key.
    EXPECT_TRUE(pg.todaysLog().contains("cp.ini [Morvent] GMZNM: value not written"));

    // A UTF-8 file takes any text, and reads it back as written: with a BOM when the text
    // alone would read as CP949, or when a key begins with U+FEFF.
    const QString tricky[][2] = {{"GMZNM", QStringLiteral("café ệ")},
                                 {QStringLiteral("\uFEFFKey"), QStringLiteral("1")}};
    for (const auto &t : tricky) {
        SCOPED_TRACE(t[1].toStdString());
        // The file is rewritten on each pass, so each case starts from the same UTF-8 file holding
        // one Korean value.
        pg.write("u.ini", QStringLiteral("[Morvent]\r\nNAME=치킨\r\n").toUtf8());
        IniFile u(pg.file("u.ini"));
        EXPECT_TRUE(u.writeString("Morvent", t[0], t[1]));
        // A lone CR is refused even in a UTF-8 file.
        EXPECT_FALSE(u.writeString("Morvent", "Other", QStringLiteral("x\ry")));
        ASSERT_TRUE(u.save());
        IniFile back(pg.file("u.ini"));
        EXPECT_EQ(back.readString("Morvent", t[0]), t[1]);
        EXPECT_EQ(back.readString("Morvent", "NAME"), QStringLiteral("치킨"));
        // The refused write left no key behind.
        EXPECT_FALSE(back.hasKey("Morvent", "Other"));
    }
    // The file does not exist yet. Saving creates it, and the U+FEFF key must read back unchanged.
    IniFile fresh(pg.file("new.ini"));
    EXPECT_TRUE(fresh.writeString("S", QStringLiteral("\uFEFFKey"), QStringLiteral("1")));
    ASSERT_TRUE(fresh.save());
    EXPECT_EQ(IniFile(pg.file("new.ini")).readString("S", QStringLiteral("\uFEFFKey")), QStringLiteral("1"));
}

// Lookups on the same object after writes, deletions and erased sections, before any save:
// what a key or section is, is worked out when a line is read or written.
TEST(IniFile, LookupsFollowEditsMadeInMemory)
{
    TestProgramFolder pg;
    // The bracket after ';' is part of a comment, and "[x" has no closing bracket, so neither
    // starts a section. "  b = two = 2 " splits at the first '=' and both sides are trimmed.
    pg.write("a.ini", "; [NotASection]\r\n[First]\r\nA=1\r\n  b = two = 2 \r\n[x\r\n[Second]\r\nC=3\r\n");
    IniFile ini(pg.file("a.ini"));
    EXPECT_EQ(ini.sections(), QStringList({"First", "Second"}));
    // A lower-case section name still finds the section, and the keys come back in their file
    // spelling.
    EXPECT_EQ(ini.keys("first"), QStringList({"A", "b"}));
    EXPECT_EQ(ini.readString("FIRST", "B"), QStringLiteral("two = 2"));

    // A value that looks like a section header stays a value, and "Second" and its key C are
    // unaffected.
    EXPECT_TRUE(ini.writeString("first", "a", QStringLiteral("[Second]")));
    EXPECT_EQ(ini.readString("First", "A"), QStringLiteral("[Second]"));
    EXPECT_EQ(ini.readString("Second", "C"), QStringLiteral("3"));

    // Writing to a section that does not exist creates it. "third" then reuses it, whatever the
    // case, so D and E share one section.
    EXPECT_TRUE(ini.writeString("Third", "D", QStringLiteral("4")));
    EXPECT_TRUE(ini.writeString("third", "E", QStringLiteral("5")));
    EXPECT_EQ(ini.keys("Third"), QStringList({"D", "E"}));
    EXPECT_EQ(ini.readInteger("THIRD", "e", 0), 5);

    // Deleting one key leaves the other keys of the section readable.
    ini.deleteKey("First", "A");
    EXPECT_FALSE(ini.hasKey("First", "A"));
    EXPECT_EQ(ini.readString("First", "b"), QStringLiteral("two = 2"));

    // Erasing a section removes it and all its keys, and the other sections stay as they were.
    ini.eraseSection("first");
    EXPECT_EQ(ini.sections(), QStringList({"Second", "Third"}));
    EXPECT_FALSE(ini.hasKey("First", "b"));
    EXPECT_EQ(ini.readString("Second", "C"), QStringLiteral("3"));
    EXPECT_EQ(ini.readString("Third", "D"), QStringLiteral("4"));
}
