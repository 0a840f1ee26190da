/*
 * Tests the table of kiosk setting keys: values set through each key and written with
 * writeKioskSettings must come back the same when GetiniInfo reads KIOSK.ini and Morvent.ini at
 * start-up. Other tests cover defaults for missing or unreadable keys, key names that match
 * regardless of case, settings derived from others, colour conversion, and placeFileInFolder. Each
 * test writes its ini files into the fixture folder before calling GetiniInfo, and calls
 * resetSettings first where values from an earlier read must not carry over.
 */
#include "ManagerFixture.h"
#include "core/settings/Language.h"

#include "core/settings/IniFile.h"
#include "core/settings/KioskSettings.h"
#include "manager/FilePlacement.h"
#include "manager/settings/KioskSettingsKeys.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

// Adds nothing to ManagerFixture; it only makes the fixture usable with TEST_F.
struct SettingsKeys
    : ::testing::Test
    , ManagerFixture
{
};

} // namespace

// Every row written through the table and read back at start-up gives the same setting.
TEST_F(SettingsKeys, EveryRowWrittenReadsBackTheSame)
{
    folder.write("Morvent.ini", "[Morvent]\r\nPosNo=1\r\n");
    SettingValues values;
    // n gives every key a distinct value: the third key gets 5 if it is an integer, or 0x102033 if
    // it is a colour.
    int n = 0;
    for (const KioskSettingKey &k : kioskSettingKeys()) {
        ++n;
        switch (k.coding) {
        case KeyCoding::Integer: k.set(n + 2); break;
        // The boolean is set to the opposite of its default, so a key that fails to read back
        // cannot pass by falling to its default.
        case KeyCoding::Boolean: k.set(!k.def.toBool()); break;
        case KeyCoding::Text: k.set(u("값 %1").arg(n)); break;
        case KeyCoding::Colour: k.set(0x102030 + n); break;
        }
        // Records the value the key's getter reports after the set, not the value passed in.
        values.append({k.key, k.get()});
    }
    ASSERT_TRUE(writeKioskSettings(values));
    // Clears the values held in memory, so the comparison below can only pass through the files.
    resetSettings();
    GetiniInfo();
    for (const auto &[key, value] : values)
        EXPECT_EQ(findKioskSettingKey(key)->get(), value) << key.toStdString();
    EXPECT_FALSE(IniFile(folder.file("KIOSK.ini")).isUtf8()); // a new file in the Korean code page
}

TEST_F(SettingsKeys, MissingOrUnreadableKeysGiveTheirDefaults)
{
    // The business number is expected back without its dashes: "123-45-678" gives "12345678".
    folder.write("Morvent.ini", "[Morvent]\r\nTermNO=T77\r\nGRegNo=123-45-678\r\n");
    // The non-numeric CASH_MACHINE_TYPE is expected to fall back to its default of 1.
    folder.write("KIOSK.ini", "[\xB1\xE2\xC5\xB8\xBC\xB3\xC1\xA4]\r\nCASH_MACHINE_TYPE=abc\r\n"); // [기타설정] in CP949
    GetiniInfo();
    const TKioskSettings &k = kioskSettings();
    EXPECT_EQ(k.iSET_Simple_MenuHeight, 160);
    EXPECT_EQ(k.useWaitDisplayType, 0);
    EXPECT_EQ(k.CASH_MACHINE_TYPE, 1);
    EXPECT_EQ(k.TAKEOUT_OPTION, 1);
    EXPECT_EQ(k.OrderTimeOut, 180);
    EXPECT_EQ(k.WaitDisplayW, 1024);
    EXPECT_EQ(k.WaitDisplayH, 600);
    EXPECT_EQ(k.cMenuShapeBorderColor, 8421504);
    EXPECT_EQ(k.CAUTION_CALL_PORTNO, 1);
    EXPECT_TRUE(k.useVorla && k.useVORLAQR && k.useRecTrace && k.CAUTION_CALL && k.b_KOR);
    EXPECT_EQ(k.VORLATID, u("T77"));
    EXPECT_EQ(k.VORLAGSNO, u("12345678"));
    EXPECT_EQ(k.TableDspName, u("좌석NO"));
    EXPECT_EQ(k.SetMenuString[2], u("맵기를 선택해주세요"));
    // Once this file exists, the next start-up read gives useWaitDisplayType 2 instead of 0.
    folder.write("K_DownLoad/Guide.jpg", "x");
    GetiniInfo();
    EXPECT_EQ(kioskSettings().useWaitDisplayType, 2);
}

TEST_F(SettingsKeys, KeysInAnotherCaseAreOneKey)
{
    // A UTF-8 file with the key spelled bellPort; the write must keep that spelling and the file's
    // encoding.
    folder.write("KIOSK.ini", u("[기타설정]\r\nbellPort=4\r\n").toUtf8());
    folder.write("Morvent.ini", "[Morvent]\r\nREceiptPrn=1\r\nPTermNO=old\r\nPointGB=15\r\n");
    ASSERT_TRUE(writeKioskSettings({{u("BellPort"), 6}, {u("ReceiptPrn"), 2}, {u("PTermNo"), u("new")}}));
    EXPECT_EQ(folder.read("KIOSK.ini"), u("[기타설정]\r\nbellPort=6\r\n").toUtf8());
    // PTermNo is written into the existing PTermNO line; the other lines and the CRLF endings stay
    // as they were.
    EXPECT_EQ(folder.read("Morvent.ini"), QByteArray("[Morvent]\r\nREceiptPrn=2\r\nPTermNO=new\r\nPointGB=15\r\n"));
    GetiniInfo();
    EXPECT_EQ(kioskSettings().Bell_Port, 6);
    EXPECT_EQ(settings().ReceiptPrn, 2);
    EXPECT_EQ(settings().TouchingID, u("new"));
    // An unknown key makes the whole write fail.
    EXPECT_FALSE(writeKioskSettings({{u("NoSuchKey"), 1}}));
}

TEST_F(SettingsKeys, Derivations)
{
    struct Case
    {
        int pointType;
        bool point, stamp;
        int stampType;
    };
    // Point type 0 gives points; types 1 to 4 give stamps, with stamp type 0 for type 1, 1 for
    // types 2 and 3, and 2 for type 4.
    for (const Case c : {Case{0, true, false, 1}, Case{1, false, true, 0}, Case{2, false, true, 1},
                         Case{3, false, true, 1}, Case{4, false, true, 2}}) {
        folder.write("Morvent.ini", QStringLiteral("[Morvent]\r\nPOINTTYPE=%1\r\n").arg(c.pointType).toUtf8());
        resetSettings();
        GetiniInfo();
        EXPECT_EQ(settings().useStockPoint, c.point) << c.pointType;
        EXPECT_EQ(settings().useStockStamp, c.stamp) << c.pointType;
        EXPECT_EQ(settings().StampType, c.stampType) << c.pointType;
    }
    struct Lang
    {
        const char *ini;
        bool multi;
        int current;
        const char *prefix;
    };
    // Both languages on gives multi-language. English alone gives English without multi-language
    // and the "en_" picture prefix. Korean alone gives language 0 with no prefix.
    for (const Lang l : {Lang{"useKOREAN=1\r\nuseENGLISH=1\r\nDEFAULT=1", true, 1, "en_"},
                         Lang{"useKOREAN=0\r\nuseENGLISH=1\r\nDEFAULT=1", false, 1, "en_"},
                         Lang{"useKOREAN=1\r\nuseENGLISH=0\r\nDEFAULT=0", false, 0, ""}}) {
        // Every round also writes the same screen and cash-machine keys, which are expected to
        // give KIOSK_Sale_TYPE 1 and no cash machine.
        folder.write("KIOSK.ini",
                     (u("[메뉴화면설정]\r\n주문화면표시방법=2\r\n[기타설정]\r\nCASH_MACHINE_TYPE=2\r\n[언어설정]\r\n")
                      + QString::fromLatin1(l.ini))
                         .toUtf8());
        resetSettings();
        GetiniInfo();
        const TKioskSettings &k = kioskSettings();
        EXPECT_EQ(k.MULTI_LANGUAGE, l.multi) << l.ini;
        EXPECT_EQ(customerLanguage(), l.current) << l.ini;
        EXPECT_EQ(Words::customer().picturePrefix(), QString::fromLatin1(l.prefix)) << l.ini;
        EXPECT_EQ(k.KIOSK_Sale_TYPE, 1);
        EXPECT_FALSE(k.useCASH_MACHINE);
    }
    // Colours are kept with red in the low byte: 8421504 is 0x808080, and QColor(0x12, 0x34, 0x56)
    // becomes 0x563412.
    EXPECT_EQ(colourOfSetting(8421504).name(), u("#808080"));
    EXPECT_EQ(colourOfSetting(255).name(), u("#ff0000")); // red in the low byte
    EXPECT_EQ(settingOfColour(QColor(0x12, 0x34, 0x56)), 0x563412);
}

TEST_F(SettingsKeys, StartUpReadsTheFurtherGuideTextsAndContents)
{
    // Only entries 6 and 10 and contents 3 and 5 are written; each lands in the array slot of its
    // number.
    folder.write(
        "KIOSK.ini",
        u("[세트메뉴설정]\r\n가이드문구6=여섯\r\n가이드문구10=열\r\n[대기화면설정]\r\n컨텐츠3=a.avi\r\n컨텐츠5=c.avi\r\n")
            .toUtf8());
    GetiniInfo();
    const TKioskSettings &k = kioskSettings();
    EXPECT_EQ(k.SetMenuString[6], u("여섯"));
    EXPECT_EQ(k.SetMenuString[10], u("열"));
    EXPECT_EQ(k.WaitDisplayString[3], u("a.avi"));
    EXPECT_EQ(k.WaitDisplayString[5], u("c.avi"));
}

TEST_F(SettingsKeys, FilePlacementMovesAndReplaces)
{
    folder.write("in/a.jpg", "new");
    folder.write("K_DownLoad/a.jpg", "old");
    // Returns only the file name; the source is moved and the older copy replaced.
    EXPECT_EQ(placeFileInFolder(folder.file("in/a.jpg"), folder.file("K_DownLoad")), u("a.jpg"));
    EXPECT_EQ(folder.read("K_DownLoad/a.jpg"), QByteArray("new"));
    EXPECT_FALSE(QFile::exists(folder.file("in/a.jpg")));
    // Already there: stays.
    EXPECT_EQ(placeFileInFolder(folder.file("K_DownLoad/a.jpg"), folder.file("K_DownLoad")), u("a.jpg"));
    EXPECT_EQ(folder.read("K_DownLoad/a.jpg"), QByteArray("new"));
    QString error;
    // A missing source gives an empty name and fills the error text.
    EXPECT_TRUE(placeFileInFolder(folder.file("in/none.jpg"), folder.file("K_DownLoad"), &error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
}
