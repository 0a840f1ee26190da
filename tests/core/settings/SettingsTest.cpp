/*
 * Checks how GetiniInfo fills the process-wide settings from the INI files in a temporary program
 * folder. It covers defaults when files are missing, keys in any letter case, CP949 text, logging
 * of unreadable values, and owner-only permissions on Morvent.ini. The derived values are tested
 * by calling deriveStampSettings, normaliseMenuLock and menuLockAllows directly on built values.
 * Every test runs in SettingsFixture, whose resets keep one test's values out of the next. Tests
 * that loop over cases reset again inside the loop. A last test feeds random bytes to every file
 * and expects start-up to finish with a language text set.
 */
#include "core/runtime/Cp949.h"
#include "core/settings/Language.h"
#include "core/settings/Settings.h"
#include "support/TempDir.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace {

// A program folder with the settings reset before and after each test.
class SettingsFixture : public ::testing::Test
{
protected:
    // Settings are global, so each test starts from the defaults and leaves them behind; without
    // this, a value read in one test would show up in the next.
    SettingsFixture() { resetSettings(); }
    ~SettingsFixture() override { resetSettings(); }
    // Prepends the section header with a CRLF, so callers pass only key lines; each call replaces
    // the whole file.
    void morvent(const QByteArray &body) { pg.write("Morvent.ini", "[Morvent]\r\n" + body); }
    // GetiniInfo reads the files written into this folder, as every test here relies on.
    TestProgramFolder pg;
};

} // namespace

// With an empty folder every field keeps its default, and reading alone must not create
// Morvent.ini, unlike a file that exists but lacks the section.
TEST_F(SettingsFixture, NoFilesGiveDefaultsAndCreateNoMorventIni)
{
    GetiniInfo();
    const TSettings &s = settings();
    EXPECT_EQ(s.CurPosNO, QStringLiteral("1"));
    EXPECT_EQ(s.PosGrNo, QStringLiteral("1"));
    EXPECT_EQ(s.VANGB, 0);
    EXPECT_EQ(s.RecColCnt, 42);
    EXPECT_EQ(s.iStockLen, 20);
    // The rule length follows RecColCnt: the default 42 columns give iStockLen 42 - 22 = 20 and a
    // rule of 20 + 2 = 22 characters, the same formula as the receipt-width cases below.
    EXPECT_EQ(s.sGuide, QString(22, QLatin1Char('-')));
    EXPECT_EQ(s.sGuide2, QString(22, QLatin1Char(' ')));
    EXPECT_EQ(s.HostIP, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(s.DBIP, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(s.useMinPoint, 1000);
    EXPECT_TRUE(s.useCredit);
    EXPECT_TRUE(s.MenuLock.isEmpty());
    EXPECT_EQ(s.PrnTitle3, QStringLiteral("<주방주문서>"));
    EXPECT_EQ(s.kitBotCnt, 5);
    // The same byte that an unrecognised KitFontSize gives in the receipt-width cases.
    EXPECT_EQ(s.KitFont, QString(QChar(0x11)));
    // The cash machine type defaults to 1, which holds the business day per POS.
    EXPECT_EQ(s.optCloseSale, 1);
    EXPECT_FALSE(QFileInfo::exists(pg.file("Morvent.ini")));
    // No value was bad, so nothing may be logged as unreadable.
    EXPECT_FALSE(pg.todaysLog().contains(QStringLiteral("unreadable")));
}

// A Morvent.ini without the [Morvent] section gets that section appended with three first-run
// keys, while its own bytes stay untouched at the start and keys of other sections are still read.
TEST_F(SettingsFixture, MorventIniWithoutSectionGetsTheFirstRunKeysAndKeepsItsLines)
{
    const QByteArray original = cp949::encode(QStringLiteral("; 매장 설정\r\n[ETC]\r\nC_CODE=AB12\r\n"));
    pg.write("Morvent.ini", original);
    GetiniInfo();
    const QByteArray written = pg.read("Morvent.ini");
    EXPECT_TRUE(written.startsWith(original));
    // The appended block starts with an empty CRLF line, then the header and AlramTime, PosNo=1
    // and CardPrefix in that order.
    EXPECT_EQ(written.mid(original.size()), QByteArray("\r\n[Morvent]\r\nAlramTime=\r\nPosNo=1\r\nCardPrefix=\r\n"));
    // The mask 0x0077 covers the group and other bits of QFileDevice::Permissions, so zero means
    // only owner and user bits remain.
    EXPECT_EQ(QFileInfo(pg.file("Morvent.ini")).permissions() & 0x0077, 0) << "Morvent.ini holds the points key";
    EXPECT_EQ(settings().C_CODE, QStringLiteral("AB12"));
    // The PosNo=1 that was just appended is also read back in the same call.
    EXPECT_EQ(settings().CurPosNO, QStringLiteral("1"));
}

// The file is first made readable by group and others; saving through IniFile must remove those
// bits again.
TEST_F(SettingsFixture, EveryWriteOfMorventIniLeavesItOwnerOnly)
{
    morvent("PointGB=15\r\n");
    QFile::setPermissions(pg.file("Morvent.ini"), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                      | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    IniFile ini = morventIni();
    ini.writeString(QStringLiteral("Morvent"), QStringLiteral("PTermNO"), QStringLiteral("token"));
    ASSERT_TRUE(ini.save());
    EXPECT_EQ(QFileInfo(pg.file("Morvent.ini")).permissions() & 0x0077, 0);
    // The new key lands at the end of the only section, with CRLF endings.
    EXPECT_TRUE(pg.read("Morvent.ini").endsWith("PTermNO=token\r\n"));
}

// Section and key names match whatever their case, and values are decoded from CP949.
TEST_F(SettingsFixture, NamesInAnyLetterCaseAndCp949TextsAreRead)
{
    pg.write("Morvent.ini", cp949::encode(QStringLiteral("[MORVENT]\r\nposno=3\r\nVANGB=2\r\nGMZNM=한식당 본점\r\n"
                                                         "cashrate=1.5\r\nPOINTGB=14\r\nkitcommip3=127.0.0.5\r\n")));
    GetiniInfo();
    const TSettings &s = settings();
    EXPECT_EQ(s.CurPosNO, QStringLiteral("3"));
    EXPECT_EQ(s.VANGB, 2);
    EXPECT_EQ(s.GmzName, QStringLiteral("한식당 본점"));
    EXPECT_DOUBLE_EQ(s.CashRate, 1.5);
    EXPECT_EQ(s.PointGB, 14);
    // The indexed accessor and the numbered field must agree for the same kitchen printer.
    EXPECT_EQ(s.kitCommIP(3), QStringLiteral("127.0.0.5"));
    EXPECT_EQ(s.kitCommIP3, QStringLiteral("127.0.0.5"));
}

// Each unreadable value keeps its default, and the log quotes the raw text next to the file name.
// The valid PosNo=7 in the same file is still read. "1,5" fails on its comma and "4O" on a letter
// O, and "yes" is not accepted as a Boolean.
TEST_F(SettingsFixture, UnreadableValuesTakeTheDefaultAndAreLoggedWithTheFile)
{
    morvent("VanGB=x1\r\nCashRate=1,5\r\nRecColCnt=4O\r\nPosNo=7\r\nPREPHIS_PORT=90a\r\nuseCredit=yes\r\n");
    GetiniInfo();
    const TSettings &s = settings();
    EXPECT_EQ(s.VANGB, 0);
    EXPECT_DOUBLE_EQ(s.CashRate, 0);
    EXPECT_EQ(s.RecColCnt, 42);
    EXPECT_EQ(s.PrePhisPort, 0);
    EXPECT_TRUE(s.useCredit);
    EXPECT_EQ(s.CurPosNO, QStringLiteral("7"));
    const QString log = pg.todaysLog();
    // The quotes make sure the raw value itself is logged, not a message that only names the key.
    for (const char *value : {"\"x1\"", "\"1,5\"", "\"4O\"", "\"90a\"", "\"yes\""})
        EXPECT_TRUE(log.contains(QLatin1String(value))) << value << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Morvent.ini")));
}

// PTermNO is copied to TouchingID when PointGB is 15. Other bad values in the same file force log
// lines, yet the key text must appear in none of them.
TEST_F(SettingsFixture, PointsServiceKeyIsNeverLogged)
{
    morvent("PointGB=15\r\nPTermNO=Tk9secretTOKEN0123456789abcdefAB\r\nVanGB=bad\r\nuseMinPoint=?\r\n");
    GetiniInfo();
    EXPECT_EQ(settings().TouchingID, QStringLiteral("Tk9secretTOKEN0123456789abcdefAB"));
    EXPECT_FALSE(pg.todaysLog().contains(QStringLiteral("Tk9secret")));
}

// deriveStampSettings sets points only for POINTTYPE 0. Types 1, 2, 3 and 4 set StampType to 0, 1,
// 1 and 2. For 7 and -1 the previous StampType stays.
TEST_F(SettingsFixture, StampKindFollowsPointType)
{
    struct Case
    {
        // Input POINTTYPE.
        int pointType;
        // StampType before the call.
        int previous;
        // Expected useStockPoint; useStockStamp is expected to be its opposite.
        bool points;
        // Expected StampType after the call.
        int stampType;
    };
    // clang-format off
    const Case cases[] = {
        {0, 1, true, 1}, {1, 1, false, 0}, {2, 0, false, 1}, {3, 0, false, 1}, {4, 1, false, 2},
        {7, 2, false, 2}, {-1, 0, false, 0},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pointType);
        TSettings s;
        s.POINTTYPE = c.pointType;
        s.StampType = c.previous;
        // Works on a local TSettings, so the global settings are not touched.
        deriveStampSettings(s);
        EXPECT_EQ(s.useStockPoint, c.points);
        EXPECT_EQ(s.useStockStamp, !c.points);
        EXPECT_EQ(s.StampType, c.stampType);
    }
}

// With PointGB 15, TouchingID becomes PTermNO, and an empty key clears an old value. With 14 the
// old value stays even when a key is given. With 0 an empty TouchingID stays empty.
TEST_F(SettingsFixture, TouchingTokenIsTakenOnlyForTheTouchingService)
{
    struct Case
    {
        int pointGB;
        const char *key;
        const char *before;
        const char *after;
    };
    const Case cases[] = {{14, "ABC", "old", "old"}, {15, "", "old", ""}, {15, "ABC", "", "ABC"}, {0, "ABC", "", ""}};
    for (const Case &c : cases) {
        TSettings s;
        s.PointGB = c.pointGB;
        s.PTermNO = QString::fromLatin1(c.key);
        s.TouchingID = QString::fromLatin1(c.before);
        deriveStampSettings(s);
        EXPECT_EQ(s.TouchingID, QString::fromLatin1(c.after)) << c.pointGB << c.key;
    }
}

// Ranges expand in place into a list wrapped in leading and trailing commas. A reversed range adds
// nothing ("5-3" gives ","), and empty input stays empty. A non-number start reads as 0 ("x-2"
// gives 0,1,2), while a non-number end drops the range.
TEST_F(SettingsFixture, MenuLockIsNormalised)
{
    struct Case
    {
        const char *in;
        const char *out;
    };
    // clang-format off
    const Case cases[] = {
        {"2-4,7", ",2,3,4,7,"}, {"1,3-5,9", ",1,3,4,5,9,"}, {"5-3", ","}, {"", ""},
        {"10-12,15", ",10,11,12,15,"}, {"x-2", ",0,1,2,"}, {"3-y", ","}, {"4", ",4,"},
    };
    // clang-format on
    for (const Case &c : cases)
        EXPECT_EQ(normaliseMenuLock(QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.in;
}

// The range is cut after 1000, so the list ends ",999,1000,7,"; items after the range are still
// added, and the cut is logged under the key name.
TEST_F(SettingsFixture, HugeMenuLockRangeIsCutAndLogged)
{
    morvent("MenuLock=1-2000000000,7\r\n");
    GetiniInfo();
    const QString lock = settings().MenuLock;
    EXPECT_TRUE(lock.startsWith(QStringLiteral(",1,2,3,")));
    EXPECT_TRUE(lock.endsWith(QStringLiteral(",999,1000,7,"))) << lock.right(30).toStdString();
    EXPECT_TRUE(pg.todaysLog().contains(QStringLiteral("MenuLock")));
}

// An empty lock allows every group; otherwise the number must be a whole comma-bounded item, so 1
// is not found inside ",11,".
TEST_F(SettingsFixture, MenuLockAllowsWholeGroupNumbersOnly)
{
    EXPECT_TRUE(menuLockAllows(QString(), 3));
    EXPECT_TRUE(menuLockAllows(QStringLiteral(",2,3,4,7,"), 3));
    EXPECT_FALSE(menuLockAllows(QStringLiteral(",11,"), 1));
    EXPECT_TRUE(menuLockAllows(QStringLiteral(",11,"), 11));
    EXPECT_FALSE(menuLockAllows(QStringLiteral(",2,3,4,7,"), 5));
}

// iStockLen is RecColCnt - 22 and the rule is iStockLen + 2, never below 0. For example, 48 gives
// 26 and 28, and 10 gives -12 and 0. KitFontSize 1 maps to 0x10, 2 maps to 0x01, and any other
// value to 0x11. In kit_Bigo2 each '|' becomes a space.
TEST_F(SettingsFixture, ReceiptWidthKitchenFontAndRemarkLines)
{
    struct Case
    {
        const char *body;
        int stockLen;
        int guideLen;
        int fontByte;
    };
    // clang-format off
    const Case cases[] = {
        {"RecColCnt=22\r\n", 0, 2, 0x11},
        {"RecColCnt=48\r\nKitFontSize=1\r\n", 26, 28, 0x10},
        {"KitFontSize=2\r\n", 20, 22, 0x01},
        {"KitFontSize=5\r\n", 20, 22, 0x11},
        {"RecColCnt=10\r\n", -12, 0, 0x11}, // a narrow paper never gives a negative rule
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.body);
        // The fixture resets once per test, so each case resets again to read from the defaults.
        resetSettings();
        morvent(QByteArray(c.body) + "kit_Bigo2=a|b||c\r\n");
        GetiniInfo();
        const TSettings &s = settings();
        EXPECT_EQ(s.iStockLen, c.stockLen);
        EXPECT_EQ(s.sGuide, QString(c.guideLen, QLatin1Char('-')));
        EXPECT_EQ(s.sGuide2, QString(c.guideLen, QLatin1Char(' ')));
        EXPECT_EQ(s.KitFont, QString(QChar(c.fontByte)));
        EXPECT_EQ(s.kit_Bigo2, QStringLiteral("a b  c"));
    }
}

// SHOPn names are read only with FoodCourt=1, and vShopName is indexed by n itself (1 and 32).
// Other keys are read either way.
TEST_F(SettingsFixture, ShopNamesAreReadInFoodCourtModeOnly)
{
    morvent("FoodCourt=0\r\nSHOP1=분식\r\nSHOP32=양식\r\nPREPHIS_PORT=7001\r\n");
    GetiniInfo();
    EXPECT_TRUE(settings().vShopName[1].isEmpty());
    EXPECT_EQ(settings().PrePhisPort, 7001);

    resetSettings();
    morvent("FoodCourt=1\r\nSHOP1=분식\r\nSHOP32=양식\r\n");
    GetiniInfo();
    EXPECT_EQ(settings().vShopName[1], QStringLiteral("분식"));
    EXPECT_EQ(settings().vShopName[32], QStringLiteral("양식"));
}

// optCloseSale is 0 only when KIOSK.ini's CASH_MACHINE_TYPE is 0 and the Morvent key is "0"; every
// other pair gives 1.
TEST_F(SettingsFixture, CloseSaleIsPerPosUnlessNoCashMachineAndKeyZero)
{
    struct Case
    {
        int cashMachine;
        const char *key;
        int result;
    };
    const Case cases[] = {{0, "0", 0}, {0, "5", 1}, {1, "0", 1}, {2, "0", 1}, {2, "1", 1}};
    for (const Case &c : cases) {
        resetSettings();
        morvent(QByteArray("optCloseSale=") + c.key + "\r\n");
        pg.write("KIOSK.ini",
                 cp949::encode(QStringLiteral("[기타설정]\r\nCASH_MACHINE_TYPE=%1\r\n").arg(c.cashMachine)));
        GetiniInfo();
        EXPECT_EQ(settings().optCloseSale, c.result) << c.cashMachine << " " << c.key;
    }
}

// DBIP and DBPATH come from [POS], the other keys from [KIOSK]. The key name touchingshopid is in
// lower case. DBUser and NoticePort keep their defaults because the file lacks them.
TEST_F(SettingsFixture, ServersIniAndOwnKeys)
{
    pg.write("Servers.ini", "[POS]\r\nAddress=127.0.0.9\r\nDBPATH=/srv/db/\r\n[KIOSK]\r\nDBPassword=s3cret\r\n"
                            "WEBSVCURL=http://127.0.0.1:8080\r\nCashLinkPort=19010\r\ntouchingshopid=S-77\r\n");
    GetiniInfo();
    const TSettings &s = settings();
    EXPECT_EQ(s.DBIP, QStringLiteral("127.0.0.9"));
    EXPECT_EQ(s.DBPATH, QStringLiteral("/srv/db/"));
    EXPECT_EQ(s.DBPassword, QStringLiteral("s3cret"));
    EXPECT_EQ(s.DBUser, QStringLiteral("SYSDBA"));
    EXPECT_EQ(s.WEBSVCURL, QStringLiteral("http://127.0.0.1:8080"));
    EXPECT_EQ(s.CashLinkPort, 19010);
    EXPECT_EQ(s.NoticePort, 17856);
    EXPECT_EQ(s.TouchingShopID, QStringLiteral("S-77"));
}

// Option lists are fixed tables read by index; for the serial ports, index 10 holds COM10 among 11
// entries.
TEST_F(SettingsFixture, OptionListsHoldEveryValue)
{
    const TOptionLists &o = optionLists();
    EXPECT_EQ(o.COMMON_RECEIPT_TYPE.value(3), QStringLiteral("교환권발행안함"));
    EXPECT_EQ(o.COMMON_POINT_TYPE.value(4), QStringLiteral("스탬프-영수건당"));
    EXPECT_EQ(o.COMMON_POINT_GN, (QList<int>{-1, 14, 15}));
    EXPECT_EQ(o.COMMON_SERIAL_PORT.size(), 11);
    EXPECT_EQ(o.COMMON_SERIAL_PORT.value(10), QStringLiteral("COM10"));
    EXPECT_EQ(o.COMMON_KIT_PRINT.value(6), QStringLiteral("#특별-1"));
    EXPECT_EQ(o.COMMON_SETMENU_SIMPLE_HEIGHT.first(), QStringLiteral("200"));
    EXPECT_EQ(o.COMMON_SETMENU_SIMPLE_HEIGHT.last(), QStringLiteral("110"));
    EXPECT_EQ(o.TAKEOUT_OPTION_TYPE.value(5), QStringLiteral("주문전(+포장비"));
}

// Whatever the bytes of the files, start-up reads them without crashing or hanging.
TEST_F(SettingsFixture, ArbitraryFileContentNeverBreaksStartUp)
{
    // A fixed seed makes every run build the same files, so a failure can be repeated.
    QRandomGenerator rng(20240131);
    // Pieces mix section headers, separators, an oversized number, MenuLock range parts and bytes
    // that are not valid text, to reach the parsers more often than random bytes alone would.
    const QByteArray pieces[] = {"[Morvent]", "[기타설정]",  "[언어설정]", "[MSG_COMMON]", "=",
                                 "\r\n",      "\n",          "\x00",       "MenuLock=",    "-",
                                 ",",         "99999999999", "RecColCnt=", "DEFAULT=",     "\xff\xfe",
                                 "\xb0\xa1",  "MSG129="};
    for (int round = 0; round < 40; ++round) {
        resetSettings();
        for (const char *name : {"Morvent.ini", "KIOSK.ini", "Servers.ini", "KOREAN.ini", "VORLA_ENV.ini"}) {
            QByteArray bytes;
            // Between 0 and 59 steps, so a file may also end up empty.
            const int n = int(rng.bounded(60));
            for (int i = 0; i < n; ++i) {
                // One step in three appends a random byte; the others append a known piece.
                if (rng.bounded(3) == 0)
                    bytes += char(rng.bounded(256));
                else
                    bytes += pieces[rng.bounded(int(std::size(pieces)))];
            }
            // All five files are rewritten in every round.
            pg.write(QString::fromLatin1(name), bytes);
        }
        GetiniInfo();
        // Whatever the language file holds, a takeout text must still be set after reading.
        EXPECT_FALSE(lang().DEFAULT_LANGUAGE_TAKEOUT.isEmpty());
    }
}
