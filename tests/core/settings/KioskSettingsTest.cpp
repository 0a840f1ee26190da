/*
 * Tests how GetiniInfo fills the global TKioskSettings from KIOSK.ini, and from Morvent.ini when
 * present, in a temporary program folder. The checks cover the defaults without a file, Korean
 * sections and keys, derived values such as the sale type, the cut command and the cash flag, the
 * language flags, and fallbacks that keep earlier or default values. The fixture calls
 * resetSettings before and after each test, so no settings leak between tests. Inside a test,
 * GetiniInfo is called again without a reset where the test checks what an earlier load left
 * behind.
 */
#include "core/runtime/Cp949.h"
#include "core/settings/Language.h"
#include "core/settings/IniFile.h"
#include "core/settings/Settings.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace {

class KioskIniFixture : public ::testing::Test
{
protected:
    KioskIniFixture() { resetSettings(); }
    ~KioskIniFixture() override { resetSettings(); }
    // KIOSK.ini is written by the maker's tools in CP949.
    void kioskIni(const QString &text) { pg.write("KIOSK.ini", cp949::encode(text)); }
    TestProgramFolder pg;
};

} // namespace

TEST_F(KioskIniFixture, DefaultsWithoutTheFile)
{
    // With no KIOSK.ini, every setting takes its built-in default.
    GetiniInfo();
    const TKioskSettings &k = kioskSettings();
    EXPECT_EQ(k.CASH_MACHINE_TYPE, 1);
    EXPECT_TRUE(k.useCASH_MACHINE);
    EXPECT_EQ(k.TAKEOUT_OPTION, 1);
    EXPECT_EQ(k.OrderTimeOut, 180);
    EXPECT_EQ(k.TableDspName, QStringLiteral("좌석NO"));
    EXPECT_EQ(k.cMenuShapeBorderColor, 8421504);
    EXPECT_EQ(k.SetMenuString[1], QStringLiteral(" 맛 선택해주세요."));
    EXPECT_EQ(k.iSET_Simple_MenuHeight, 160);
    EXPECT_EQ(k.WaitDisplayW, 1024);
    EXPECT_EQ(k.WaitDisplayH, 600);
    EXPECT_EQ(k.useWaitDisplayType, 0);
    EXPECT_EQ(k.CUT_STRING, QStringLiteral("\x1bi\n"));
    EXPECT_FALSE(k.MULTI_LANGUAGE);
    EXPECT_TRUE(Words::customer().picturePrefix().isEmpty());
}

TEST_F(KioskIniFixture, IdlePictureFolderIsTheDefaultWhenTheGuidePictureExists)
{
    // The guide picture alone makes type 2 the default, and an explicit WaitDisplayType=0 then
    // overrides it. There is no reset between the two loads.
    pg.write("K_Download/guide.JPG", "jpeg");
    GetiniInfo();
    EXPECT_EQ(kioskSettings().useWaitDisplayType, 2);
    kioskIni(QStringLiteral("[대기화면설정]\r\nWaitDisplayType=0\r\n"));
    GetiniInfo();
    EXPECT_EQ(kioskSettings().useWaitDisplayType, 0);
}

TEST_F(KioskIniFixture, Cp949FileWithKoreanSectionsAndKeysIsRead)
{
    // 주문화면표시방법=2 is checked to give KIOSK_Sale_TYPE 1, and 호출=0 to clear CAUTION_CALL. Only 가이드문구2
    // is set, so SetMenuString[3] must keep its default.
    kioskIni(QStringLiteral("[메뉴화면설정]\r\n좌석표시문구=테이블\r\n주문화면표시방법=2\r\nTABLENOSEL=1\r\n"
                            "cMenuNameFontColor=255\r\n호출=0\r\n[로고]\r\n상단메인로고=top.png\r\n"
                            "[세트메뉴설정]\r\n가이드문구2=매운맛\r\nSetMenuType=3\r\n"
                            "[기타설정]\r\nTAKEOUT_AMOUNT=500\r\n재고품절=1\r\n타임아웃=60\r\n"));
    GetiniInfo();
    const TKioskSettings &k = kioskSettings();
    EXPECT_EQ(k.TableDspName, QStringLiteral("테이블"));
    EXPECT_EQ(k.KIOSK_Sale_TYPE, 1);
    EXPECT_TRUE(k.useTableNoSel);
    EXPECT_EQ(k.cMenuNameFontColor, 255);
    EXPECT_FALSE(k.CAUTION_CALL);
    EXPECT_EQ(k.LOGO_Name, QStringLiteral("top.png"));
    EXPECT_EQ(k.SetMenuString[2], QStringLiteral("매운맛"));
    EXPECT_EQ(k.SetMenuString[3], QStringLiteral("토핑을 추가하시려면 원하시는 만큼 선택해주세요."));
    EXPECT_EQ(k.useSetMenuType, 3);
    EXPECT_EQ(k.SET_TAKEOUT_AMOUNT, 500);
    EXPECT_TRUE(k.useJaegoClose);
    EXPECT_EQ(k.OrderTimeOut, 60);
}

// CUT_OPTION 1 gives ESC m, while 7 keeps ESC i. CASH_MACHINE_TYPE 2 clears useCASH_MACHINE, but 0
// leaves it on. 주문화면표시방법=1 gives sale type 0.
TEST_F(KioskIniFixture, DerivedSettings)
{
    struct Case
    {
        QString body;
        int saleType;
        QString cut;
        bool cash;
    };
    // clang-format off
    const Case cases[] = {
        {QStringLiteral("[메뉴화면설정]\r\n주문화면표시방법=1\r\n"), 0, QStringLiteral("\x1bi\n"), true},
        {QStringLiteral("[기타설정]\r\nCUT_OPTION=1\r\nCASH_MACHINE_TYPE=2\r\n"), 0, QStringLiteral("\x1bm\n"), false},
        {QStringLiteral("[기타설정]\r\nCUT_OPTION=7\r\nCASH_MACHINE_TYPE=0\r\n"), 0, QStringLiteral("\x1bi\n"), true},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.body.toStdString());
        // Without a reset here, the CUT_OPTION=7 row would keep the ESC m command left by the
        // previous row.
        resetSettings();
        kioskIni(c.body);
        GetiniInfo();
        EXPECT_EQ(kioskSettings().KIOSK_Sale_TYPE, c.saleType);
        EXPECT_EQ(kioskSettings().CUT_STRING, c.cut);
        EXPECT_EQ(kioskSettings().useCASH_MACHINE, c.cash);
    }
    // An unknown cut option keeps the command already in use.
    EXPECT_EQ(cutStringFor(7, QStringLiteral("\x1bm\n")), QStringLiteral("\x1bm\n"));
}

// Both languages on gives MULTI_LANGUAGE. DEFAULT picks the customer language, and 1 selects
// English with the picture prefix "en_". Korean off with DEFAULT=2 gives language 2, no prefix and
// no multi-language mode.
TEST_F(KioskIniFixture, LanguageFlags)
{
    struct Case
    {
        const char *kor;
        const char *eng;
        const char *def;
        bool multi;
        int current;
        const char *prefix;
    };
    // clang-format off
    const Case cases[] = {
        {"1", "0", "0", false, 0, ""}, {"1", "1", "0", true, 0, ""}, {"1", "1", "1", true, 1, "en_"},
        {"0", "1", "2", false, 2, ""},
    };
    // clang-format on
    for (const Case &c : cases) {
        resetSettings();
        kioskIni(QStringLiteral("[언어설정]\r\nuseKOREAN=%1\r\nuseENGLISH=%2\r\nDEFAULT=%3\r\n")
                     .arg(QLatin1String(c.kor), QLatin1String(c.eng), QLatin1String(c.def)));
        GetiniInfo();
        const TKioskSettings &k = kioskSettings();
        EXPECT_EQ(k.MULTI_LANGUAGE, c.multi) << c.kor << c.eng << c.def;
        EXPECT_EQ(customerLanguage(), c.current);
        EXPECT_EQ(Words::customer().picturePrefix(), QLatin1String(c.prefix));
    }
}

TEST_F(KioskIniFixture, VorlaTerminalAndRegistrationDefaultFromMorvent)
{
    // With no KIOSK.ini value, VORLATID takes TermNO, and VORLAGSNO takes GRegNo with its hyphens
    // removed: "123-45-67890" becomes "1234567890".
    pg.write("Morvent.ini", "[Morvent]\r\nTermNO=T1000\r\nGRegNo=123-45-67890\r\n");
    GetiniInfo();
    EXPECT_EQ(kioskSettings().VORLATID, QStringLiteral("T1000"));
    EXPECT_EQ(kioskSettings().VORLAGSNO, QStringLiteral("1234567890"));

    resetSettings();
    // Values set in KIOSK.ini take precedence over Morvent.ini.
    kioskIni(QStringLiteral("[기타설정]\r\nVORLATID=V9\r\nVORLAGSNO=555\r\n"));
    GetiniInfo();
    EXPECT_EQ(kioskSettings().VORLATID, QStringLiteral("V9"));
    EXPECT_EQ(kioskSettings().VORLAGSNO, QStringLiteral("555"));
}

TEST_F(KioskIniFixture, MovieNameIsKeptWhenTheNewOneIsEmpty)
{
    // A movie name is set before loading, and there is no resetSettings between the two loads, so
    // the empty 컨텐츠1 must leave "old.mp4" in place.
    kioskSettings().KIOSK_MOVIE_FILE_NAME = QStringLiteral("old.mp4");
    kioskIni(QStringLiteral("[대기화면설정]\r\nWaitDisplayType=1\r\n컨텐츠1=\r\n"));
    GetiniInfo();
    EXPECT_EQ(kioskSettings().KIOSK_MOVIE_FILE_NAME, QStringLiteral("old.mp4"));
    kioskIni(QStringLiteral("[대기화면설정]\r\nWaitDisplayType=1\r\n컨텐츠1=movie.mp4\r\n"));
    GetiniInfo();
    EXPECT_EQ(kioskSettings().KIOSK_MOVIE_FILE_NAME, QStringLiteral("movie.mp4"));
}

TEST_F(KioskIniFixture, UnreadableColourTakesItsDefaultAndIsLogged)
{
    // "clRed" is not a number, so the default is kept and the value is logged in quotes. The
    // negative number is read as it stands.
    kioskIni(QStringLiteral("[메뉴화면설정]\r\ncMenuShapeBorderColor=clRed\r\ncMenuShapeBrushColor=-16777211\r\n"));
    GetiniInfo();
    EXPECT_EQ(kioskSettings().cMenuShapeBorderColor, 8421504);
    EXPECT_EQ(kioskSettings().cMenuShapeBrushColor, -16777211);
    const QString log = pg.todaysLog();
    EXPECT_TRUE(log.contains(QStringLiteral("KIOSK.ini")) && log.contains(QStringLiteral("\"clRed\"")))
        << log.toStdString();
}
