#pragma once

#include <QString>
#include <array>

class IniFile;

// Settings of "KIOSK.ini" (the kiosk's own settings screen) with their derived settings and
// the language state. Colours are decimal colour numbers (red in the low byte).
struct TKioskSettings
{
    // ---- "메뉴화면설정"
    int ScreenOption = 0;                                     // "ScreenOption"
    int MenuArray = 0;                                        // "MenuArray"
    QString sMenuGroupFont = QStringLiteral("나눔바른고딕");  // "sMenuGroupFont"
    int iMenuGroupFontSize = 20;                              // "iMenuGroupFontSize"
    bool bMenuGroupFontBold = false;                          // "bMenuGroupFontBold"
    int cDefMenuGroupFontColor = 16777214;                    // "cDefMenuGroupFontColor"
    int cSelMenuGroupBackColor = 16777214;                    // "cSelMenuGroupBackColor"
    int cMenuShapeBrushColor = 16777214;                      // "cMenuShapeBrushColor"
    int cMenuShapeBorderColor = 8421504;                      // "cMenuShapeBorderColor"
    QString sMenuNameFont = QStringLiteral("나눔바른고딕");   // "sMenuNameFont"
    int cMenuNameFontColor = 0;                               // "cMenuNameFontColor"
    int iMenuNameFontSize = 20;                               // "iMenuNameFontSize"
    bool bMenuNameFontBold = false;                           // "bMenuNameFontBold"
    QString sMenuAmountFont = QStringLiteral("나눔바른고딕"); // "sMenuAmountFont"
    int cMenuAmountColor = 0;                                 // "cMenuAmountFontColor"
    int iMenuAmountFontSize = 20;                             // "iMenuAmountFontSize"
    bool bMenuAmountFontBold = false;                         // "bMenuAmountFontBold"
    bool bMenuAmountFontHide = false;                         // "bMenuAmountFontHide"
    bool useTableNoSel = false;                               // "TableNoSel"
    QString TableDspName = QStringLiteral("좌석NO");          // "좌석표시문구"
    int ORDER_DISPLAY_OPTION = 0;                             // "주문화면표시방법"
    bool CAUTION_CALL = true;                                 // "호출"
    QString CAUTION_CALL_TEL;                                 // "호출전화"
    int CAUTION_CALL_PORTNO = 1;                              // "호출출력번호"
    bool DspSetSumAmount = false;                             // "합계표시"
    int useCOMPLETE = 0;                                      // "주문완료"
    int useMenuGroupOpenTime = 0;                             // "메뉴그룹잠금"

    // ---- "로고"
    QString LOGO_Name;    // "상단메인로고"
    QString LOGO_LB_Name; // "하단왼쪽로고"

    // ---- "세트메뉴설정"
    int useSetMenuType = 0;                  // "SetMenuType"
    std::array<QString, 11> SetMenuString;   // [1..10] "가이드문구1".."가이드문구10"
    std::array<QString, 6> en_SetMenuString; // [1..5] "en_가이드문구1".. (settings editor only)
    int iSET_Simple_MenuHeight = 160;        // "SET_Simple_MenuHeight"

    // ---- "대기화면설정"
    int useWaitDisplayType = 0; // "WaitDisplayType" (2 when K_DownLoad\Guide.jpg exists)
    std::array<QString, 6>
        WaitDisplayString; // [1] "컨텐츠1" movie, [2] "컨텐츠2" its background, [3..5] "컨텐츠3".."컨텐츠5"
    int WaitDisplayX = 0, WaitDisplayY = 0;      // "컨텐츠X", "컨텐츠Y"
    int WaitDisplayW = 1024, WaitDisplayH = 600; // "컨텐츠W", "컨텐츠H"

    // ---- "기타설정"
    int CASH_MACHINE_TYPE = 1;        // "CASH_MACHINE_TYPE"
    int CUT_OPTION = 0;               // "CUT_OPTION"
    int TAKEOUT_OPTION = 1;           // "TAKEOUT_OPTION"
    int SET_TAKEOUT_AMOUNT = 0;       // "TAKEOUT_AMOUNT"
    int TICKET_OPTION = 0;            // "TICKET_OPTION"
    bool TICKET_OPTION_PRINT = false; // "TICKET_OPTION_PRINT"
    bool useRecTrace = true;          // "용지체크"
    int OrderTimeOut = 180;           // "타임아웃"
    bool useVorla = true;             // "useVORLA"
    QString VORLATID;                 // "VORLATID", default TermNO
    QString VORLAGSNO;                // "VORLAGSNO", default GRegNo without '-'
    bool useVORLAQR = true;           // "useVORLAQR"
    bool dspCashR = false;            // "dspCashR"
    bool useBell = false;             // "useBell"
    int Bell_Port = 0;                // "bellPort"
    bool useJaegoClose = false;       // "재고품절"
    bool useJaegoReset = false;       // "재고리셋"
    bool useETCPayUI = false;         // "useETCPayUI"
    int TicketDelay = 100;            // "TicketDelay"

    // ---- "언어설정"
    bool b_KOR = true;        // "useKOREAN"
    bool b_ENG = false;       // "useENGLISH"
    int DEFAULT_LANGUAGE = 0; // "DEFAULT"

    // ---- derived
    int KIOSK_Sale_TYPE = 0; // 1: list mode
    QString KIOSK_MOVIE_FILE_NAME;
    QString CUT_STRING = QStringLiteral("\x1bi\n"); // ESC i LF (full) or ESC m LF (partial)
    bool useCASH_MACHINE = true;
    bool MULTI_LANGUAGE = false;

    TKioskSettings(); // fills the guide-line defaults
};

TKioskSettings &kioskSettings();

// Section names of "KIOSK.ini".
namespace KioskIni {
inline const QString MenuScreen = QStringLiteral("메뉴화면설정");
inline const QString Logo = QStringLiteral("로고");
inline const QString SetMenu = QStringLiteral("세트메뉴설정");
inline const QString WaitDisplay = QStringLiteral("대기화면설정");
inline const QString Other = QStringLiteral("기타설정");
inline const QString Language = QStringLiteral("언어설정");
} // namespace KioskIni

// What "KIOSK.ini" takes its defaults from in the other settings (terminal and business
// number), handed in so that these settings stay below the program-wide ones.
struct KioskIniDefaults
{
    QString termNo;
    QString gsNo;
};

// Reads "KIOSK.ini" into k (defaults of VORLATID/VORLAGSNO from d) and derives its settings
// and the language state. Part of GetiniInfo.
void readKioskIni(const IniFile &ini, const KioskIniDefaults &d, TKioskSettings &k);
// The settings derived from the keys (sale type, movie, cut command, cash machine, languages):
// after reading the file and after the settings screen has changed the keys.
void deriveKioskSettings(TKioskSettings &k);

// Decimal colour text -> colour number; an unreadable text gives def and one log line.
int readColour(const IniFile &ini, const QString &section, const QString &key, int def);

// The receipt cut command for "CUT_OPTION"; any other value keeps `previous`.
QString cutStringFor(int cutOption, const QString &previous);
