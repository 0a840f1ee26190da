/*
 * Reads the kiosk's screen, logo, set-menu, waiting-screen, other and language settings from their
 * INI sections into the one process-wide TKioskSettings object. readKioskIni reads the raw values,
 * most with fixed defaults and a few from the caller's KioskIniDefaults. It then calls
 * deriveKioskSettings, which computes the fields that depend on them and finishes by calling
 * noteSettingsDerived. The constructor fills guide strings 1 to 4, which the set-menu loop uses as
 * fallbacks.
 */
#include "core/settings/KioskSettings.h"
#include "core/settings/Language.h"

#include "core/settings/IniFile.h"
#include "core/runtime/Log.h"
#include "core/runtime/Paths.h"

#include <QFileInfo>

namespace {
// The object kioskSettings() returns, shared by every caller.
TKioskSettings g_kiosk;
}

TKioskSettings::TKioskSettings()
{
    // Entries 1 to 4 only; the read loop keeps these when the file has no "가이드문구n" key.
    SetMenuString[1] = QStringLiteral(" 맛 선택해주세요.");
    SetMenuString[2] = QStringLiteral("맵기를 선택해주세요");
    SetMenuString[3] = QStringLiteral("토핑을 추가하시려면 원하시는 만큼 선택해주세요.");
    SetMenuString[4] = QStringLiteral("주문하신 내역을 확인하시고 [완료]를 눌러주세요.");
}

TKioskSettings &kioskSettings()
{
    return g_kiosk;
}

// Same rules as IniFile::readInteger, with its own log wording. Any int is accepted, including
// negative ones, and no colour range is checked.
int readColour(const IniFile &ini, const QString &section, const QString &key, int def)
{
    const QString text = ini.readString(section, key);
    if (text.isEmpty())
        return def;
    int v = 0;
    if (!IniFile::parseInteger(text, &v)) {
        SetErrorLog(QStringLiteral("INI %1 [%2] %3: unreadable colour \"%4\", default %5 used")
                        .arg(ini.fileName(), section, key, text.left(40))
                        .arg(def));
        return def;
    }
    return v;
}

QString cutStringFor(int cutOption, const QString &previous)
{
    switch (cutOption) {
    case 0: return QStringLiteral("\x1bi\n");
    case 1: return QStringLiteral("\x1bm\n");
    // Any option other than 0 or 1 keeps the string already held, so an unknown CUT_OPTION changes
    // nothing.
    default: return previous;
    }
}

void readKioskIni(const IniFile &ini, const KioskIniDefaults &d, TKioskSettings &k)
{
    // The lambdas convert the key names from UTF-8, because several of them are Korean string
    // literals.
    auto num = [&](const QString &section, const char *key, int def) {
        return ini.readInteger(section, QString::fromUtf8(key), def);
    };
    auto flag = [&](const QString &section, const char *key, bool def) {
        return ini.readBool(section, QString::fromUtf8(key), def);
    };
    auto text = [&](const QString &section, const char *key, const QString &def) {
        return ini.readString(section, QString::fromUtf8(key), def);
    };
    // Colours are always read from the MenuScreen section.
    auto colour = [&](const char *key, int def) {
        return readColour(ini, KioskIni::MenuScreen, QString::fromUtf8(key), def);
    };

    const QString &ms = KioskIni::MenuScreen;
    k.ScreenOption = num(ms, "ScreenOption", 0);
    k.MenuArray = num(ms, "MenuArray", 0);
    k.sMenuGroupFont = text(ms, "sMenuGroupFont", QStringLiteral("나눔바른고딕"));
    k.iMenuGroupFontSize = num(ms, "iMenuGroupFontSize", 20);
    k.bMenuGroupFontBold = flag(ms, "bMenuGroupFontBold", false);
    k.cDefMenuGroupFontColor = colour("cDefMenuGroupFontColor", 16777214);
    k.cSelMenuGroupBackColor = colour("cSelMenuGroupBackColor", 16777214);
    k.cMenuShapeBrushColor = colour("cMenuShapeBrushColor", 16777214);
    k.cMenuShapeBorderColor = colour("cMenuShapeBorderColor", 8421504);
    k.sMenuNameFont = text(ms, "sMenuNameFont", QStringLiteral("나눔바른고딕"));
    k.cMenuNameFontColor = colour("cMenuNameFontColor", 0);
    k.iMenuNameFontSize = num(ms, "iMenuNameFontSize", 20);
    k.bMenuNameFontBold = flag(ms, "bMenuNameFontBold", false);
    k.sMenuAmountFont = text(ms, "sMenuAmountFont", QStringLiteral("나눔바른고딕"));
    // The ini key is "cMenuAmountFontColor", which differs from the field's name.
    k.cMenuAmountColor = colour("cMenuAmountFontColor", 0);
    k.iMenuAmountFontSize = num(ms, "iMenuAmountFontSize", 20);
    k.bMenuAmountFontBold = flag(ms, "bMenuAmountFontBold", false);
    k.bMenuAmountFontHide = flag(ms, "bMenuAmountFontHide", false);
    k.useTableNoSel = flag(ms, "TableNoSel", false);
    k.TableDspName = text(ms, "좌석표시문구", QStringLiteral("좌석NO"));
    k.ORDER_DISPLAY_OPTION = num(ms, "주문화면표시방법", 0);
    k.CAUTION_CALL = flag(ms, "호출", true);
    k.CAUTION_CALL_TEL = text(ms, "호출전화", QString());
    k.CAUTION_CALL_PORTNO = num(ms, "호출출력번호", 1);
    k.DspSetSumAmount = flag(ms, "합계표시", false);
    k.useCOMPLETE = num(ms, "주문완료", 0);
    k.useMenuGroupOpenTime = num(ms, "메뉴그룹잠금", 0);

    k.LOGO_Name = text(KioskIni::Logo, "상단메인로고", QString());
    k.LOGO_LB_Name = text(KioskIni::Logo, "하단왼쪽로고", QString());

    const QString &sm = KioskIni::SetMenu;
    k.useSetMenuType = num(sm, "SetMenuType", 0);
    for (int n = 1; n <= 10; ++n)
        k.SetMenuString[n] = ini.readString(sm, QStringLiteral("가이드문구%1").arg(n), k.SetMenuString[n]);
    for (int n = 1; n <= 5; ++n)
        k.en_SetMenuString[n] = ini.readString(sm, QStringLiteral("en_가이드문구%1").arg(n));
    k.iSET_Simple_MenuHeight = num(sm, "SET_Simple_MenuHeight", 160);

    const QString &wd = KioskIni::WaitDisplay;
    const bool guidePicture = QFileInfo::exists(Paths::findFile(QStringLiteral("K_DownLoad\\Guide.jpg")));
    // The default depends on the file system: 2 when Guide.jpg is found, otherwise 0. A value in
    // the file overrides it either way.
    k.useWaitDisplayType = num(wd, "WaitDisplayType", guidePicture ? 2 : 0);
    for (int n = 1; n <= 5; ++n)
        k.WaitDisplayString[n] = ini.readString(wd, QStringLiteral("컨텐츠%1").arg(n));
    k.WaitDisplayX = num(wd, "컨텐츠X", 0);
    k.WaitDisplayY = num(wd, "컨텐츠Y", 0);
    k.WaitDisplayW = num(wd, "컨텐츠W", 1024);
    k.WaitDisplayH = num(wd, "컨텐츠H", 600);

    const QString &ot = KioskIni::Other;
    k.CASH_MACHINE_TYPE = num(ot, "CASH_MACHINE_TYPE", 1);
    k.CUT_OPTION = num(ot, "CUT_OPTION", 0);
    k.TAKEOUT_OPTION = num(ot, "TAKEOUT_OPTION", 1);
    k.SET_TAKEOUT_AMOUNT = num(ot, "TAKEOUT_AMOUNT", 0);
    k.TICKET_OPTION = num(ot, "TICKET_OPTION", 0);
    k.TICKET_OPTION_PRINT = flag(ot, "TICKET_OPTION_PRINT", false);
    k.useRecTrace = flag(ot, "용지체크", true);
    k.OrderTimeOut = num(ot, "타임아웃", 180);
    k.useVorla = flag(ot, "useVORLA", true);
    k.VORLATID = text(ot, "VORLATID", d.termNo);
    // Falls back to the caller's gsNo with its hyphens removed, so "12-34" becomes "1234".
    k.VORLAGSNO = text(ot, "VORLAGSNO", QString(d.gsNo).remove(QLatin1Char('-')));
    k.useVORLAQR = flag(ot, "useVORLAQR", true);
    k.dspCashR = flag(ot, "dspCashR", false);
    k.useBell = flag(ot, "useBell", false);
    k.Bell_Port = num(ot, "bellPort", 0);
    k.useJaegoClose = flag(ot, "재고품절", false);
    k.useJaegoReset = flag(ot, "재고리셋", false);
    k.useETCPayUI = flag(ot, "useETCPayUI", false);
    k.TicketDelay = num(ot, "TicketDelay", 100);

    const QString &la = KioskIni::Language;
    k.b_KOR = flag(la, "useKOREAN", true);
    k.b_ENG = flag(la, "useENGLISH", false);
    k.DEFAULT_LANGUAGE = num(la, "DEFAULT", 0);

    deriveKioskSettings(k);
}

// Leaves the raw fields alone and sets only the computed ones.
void deriveKioskSettings(TKioskSettings &k)
{
    // Sale type is 1 only for display option 2; every other option gives 0.
    k.KIOSK_Sale_TYPE = k.ORDER_DISPLAY_OPTION == 2 ? 1 : 0;
    // The movie file name is replaced only when type 1 has a non-empty first content entry;
    // otherwise it keeps its previous value.
    if (k.useWaitDisplayType == 1 && !k.WaitDisplayString[1].isEmpty())
        k.KIOSK_MOVIE_FILE_NAME = k.WaitDisplayString[1];
    k.CUT_STRING = cutStringFor(k.CUT_OPTION, k.CUT_STRING);
    // Only cash machine type 2 turns the cash machine off.
    k.useCASH_MACHINE = k.CASH_MACHINE_TYPE != 2;

    // Multi-language mode needs both Korean and English to be on.
    k.MULTI_LANGUAGE = k.b_KOR && k.b_ENG;
    noteSettingsDerived();
}
