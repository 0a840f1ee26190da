/*
 * Tests IniFile on CP949-encoded files. It reads strings and integers from Korean sections and
 * writes changes back while leaving untouched lines byte for byte. It gets defaults from missing,
 * empty and binary files, checks the decimal-only integer parser, and logs unreadable numbers. A
 * last test round-trips the cp949 codec on control bytes, a backslash and an extended Hangul
 * syllable.
 */
#include "core/Cp949.h"
#include "core/IniFile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

TEST(IniFile, Cp949FileWithKoreanSectionsRoundTripsUntouchedLinesByteIdentical)
{
    TestProgramFolder pg;
    const QByteArray original = cp949::encode(QStringLiteral(
        "; 키오스크 설정\r\n"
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
    // The key is looked up as "title" and found as "Title", and the blanks around "3" on the line
    // below do not stop it from reading as 3.
    EXPECT_EQ(ini.readString(QStringLiteral("메뉴화면설정"), QStringLiteral("title")), QStringLiteral("한글 제목"));
    EXPECT_EQ(ini.readInteger(QStringLiteral("메뉴화면설정"), QStringLiteral("화면분할"), 0), 3);

    // An existing key keeps its stored spelling "TakeOut". A new key goes after the last entry of
    // its section, ahead of the blank line.
    ini.writeString(QStringLiteral("기타설정"), QStringLiteral("takeout"), QStringLiteral("포장"));
    ini.writeString(QStringLiteral("메뉴화면설정"), QStringLiteral("New"), QStringLiteral("새값"));
    ASSERT_TRUE(ini.save());

    const QByteArray written = pg.read("KIOSK.ini");
    const QByteArray expected = cp949::encode(QStringLiteral(
        "; 키오스크 설정\r\n"
        "[메뉴화면설정]\r\n"
        "화면분할 = 3 \r\n"
        "Title=한글 제목\r\n"
        "New=새값\r\n"
        "\r\n"
        "[기타설정]\r\n"
        "TakeOut=포장\r\n"));
    // The whole file is compared, so the CRLF endings, the comment, the blank line and the spaced
    // "화면분할 = 3 " line must all survive unchanged.
    EXPECT_EQ(written, expected);
}

TEST(IniFile, MissingEmptyAndBinaryFilesGiveDefaults)
{
    TestProgramFolder pg;
    pg.write("empty.ini", QByteArray());
    // The literal is split after \x00 because 'A' is a hex digit and would otherwise join the
    // escape. The explicit size keeps the bytes after the embedded NUL.
    pg.write("binary.ini", QByteArray("\xff\xfe[POS]\r\nAddress=1\x00" "Address=2\r\n\x01\x02", 30));
    for (const char *name : {"missing.ini", "empty.ini", "binary.ini"}) {
        IniFile ini(pg.file(QString::fromLatin1(name)));
        // The binary file holds a readable [POS] Address line, yet the default must still come
        // back.
        EXPECT_EQ(ini.readString("POS", "Address", "127.0.0.1"), QStringLiteral("127.0.0.1")) << name;
        EXPECT_EQ(ini.readInteger("POS", "Port", 9010), 9010) << name;
    }
}

TEST(IniFile, IntegersAreDecimalNumbers)
{
    struct Case { const char *text; bool ok; int value; };
    // Only decimal text within int range passes, with optional blanks and sign and any number of
    // leading zeros. The minimum is written as -2147483647 - 1 because the literal 2147483648 does
    // not fit an int.
    const Case cases[] = {
        {"42", true, 42}, {"-7", true, -7}, {"+5", true, 5}, {" 12 ", true, 12},
        {"2147483647", true, 2147483647}, {"-2147483648", true, -2147483647 - 1},
        {"$FF", false, 0}, {"0x10", false, 0}, {"1.5", false, 0}, {"-", false, 0},
        {"", false, 0}, {"abc", false, 0}, {"12abc", false, 0}, {"99999999999", false, 0},
        {"2147483648", false, 0}, {"00000000000000000000001", true, 1},
    };
    for (const Case &c : cases) {
        int v = 0;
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
    // Section and key match regardless of case. The log must name both the file and the text that
    // failed.
    EXPECT_EQ(ini.readInteger("morvent", "posno", 1), 1);
    EXPECT_TRUE(pg.todaysLog().contains("Morvent.ini")) << pg.todaysLog().toStdString();
    EXPECT_TRUE(pg.todaysLog().contains("zz"));
}

TEST(Cp949, ControlBytesBackslashAndExtendedHangulMapAsWindowsDoes)
{
    // FS separates card-network fields; the backslash is part of Windows paths; 똠 exists only
    // in the extended code page.
    const QString text = QStringLiteral("\x1c\x1a\x7f\\A한똠");
    const QByteArray bytes = cp949::encode(text);
    // Each control byte and the backslash stay one byte, each Hangul syllable becomes two, and
    // decoding must give the original text back.
    EXPECT_EQ(bytes, QByteArray("\x1c\x1a\x7f\\A\xc7\xd1\x8c\x63"));
    EXPECT_EQ(cp949::decode(bytes), text);
}
