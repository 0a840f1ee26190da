/*
 * Holds the program-wide settings and the settings screen's option lists as file-level globals,
 * and fills them in GetiniInfo from Servers.ini, then Morvent.ini, then KIOSK.ini. Morvent.ini
 * first gains a minimal section if it has none, and per-topic helpers then read its keys into
 * TSettings. After reading, values are derived from the keys: stamp kind, the normalised menu-lock
 * list, the kitchen font code, guide lines and cleaned note lines. KIOSK.ini is read last because
 * its defaults come from Morvent values; the store's language tables are then loaded.
 * resetSettings returns all of these settings, the kiosk, access and language state, to their
 * defaults.
 */
#include "core/settings/Settings.h"
#include "core/settings/AccessSettings.h"

#include "core/settings/IniFile.h"
#include "core/settings/Language.h"
#include "core/runtime/Log.h"
#include "core/runtime/Paths.h"
#include "core/settings/VorlaEnv.h"
#include "core/settings/PointService.h"

namespace {

// Returned by reference through settings() and optionLists(); resetSettings replaces them with
// fresh defaults.
TSettings g_settings;
TOptionLists g_optionLists;

const QString kMorvent = QStringLiteral("Morvent");

// An absent key gives `def`, which is empty unless given.
QString str(const IniFile &ini, const QString &section, const char *key, const QString &def = {})
{
    return ini.readString(section, QLatin1String(key), def);
}

// num and flag always read the Morvent section; keys of other sections go through str or IniFile
// directly, as C_CODE in "ETC" does.
int num(const IniFile &ini, const char *key, int def)
{
    return ini.readInteger(kMorvent, QLatin1String(key), def);
}

bool flag(const IniFile &ini, const char *key, bool def)
{
    return ini.readBool(kMorvent, QLatin1String(key), def);
}

// First run: the maker's installer leaves a Morvent.ini without the section; the kiosk adds
// the keys it needs. A missing file is not created.
void bootstrapMorvent(IniFile &ini)
{
    // Nothing is written when the file is missing or already has the section, so existing values
    // are never overwritten. Only the three keys below are added.
    if (!ini.exists() || ini.hasSection(kMorvent))
        return;
    ini.writeString(kMorvent, QStringLiteral("AlramTime"), QString());
    ini.writeString(kMorvent, QStringLiteral("PosNo"), QStringLiteral("1"));
    ini.writeString(kMorvent, QStringLiteral("CardPrefix"), QString());
    // A failed save is logged and reading goes on. The values then come from the in-memory ini, so
    // PosNo still reads "1".
    if (!ini.save())
        SetErrorLog(QStringLiteral("GetiniInfo: cannot write %1").arg(ini.fileName()));
}

void readServers(TSettings &s)
{
    // Each key defaults to the field's current value, so a missing key keeps what the field had:
    // the TSettings default or the last read. This is also the standalone path of ReadServersIni.
    const IniFile ini(Paths::findFile(QStringLiteral("Servers.ini")));
    const QString pos = QStringLiteral("POS");
    s.DBIP = str(ini, pos, "Address", s.DBIP);
    s.DBPATH = str(ini, pos, "DBPATH", s.DBPATH);
    const QString own = QStringLiteral("KIOSK");
    s.DBUser = str(ini, own, "DBUser", s.DBUser);
    s.DBPassword = str(ini, own, "DBPassword", s.DBPassword);
    s.MaintUserID = str(ini, own, "MaintUserID", s.MaintUserID);
    s.MaintPasswordMD5 = str(ini, own, "MaintPasswordMD5", s.MaintPasswordMD5);
    s.WEBSVCURL = str(ini, own, "WEBSVCURL", s.WEBSVCURL);
    s.TOUCHINGURL = str(ini, own, "TOUCHINGURL", s.TOUCHINGURL);
    s.TouchingShopID = str(ini, own, "TouchingShopID", s.TouchingShopID);
    s.WEBPOSHOST = str(ini, own, "WEBPOSHOST", s.WEBPOSHOST);
    s.WEBPOSHOST1 = str(ini, own, "WEBPOSHOST1", s.WEBPOSHOST1);
    s.WEBPOSHOST2 = str(ini, own, "WEBPOSHOST2", s.WEBPOSHOST2);
    s.WEBPOSIP1_DEFAULT = str(ini, own, "WEBPOSIP1_DEFAULT", s.WEBPOSIP1_DEFAULT);
    s.WEBPOSIP2_DEFAULT = str(ini, own, "WEBPOSIP2_DEFAULT", s.WEBPOSIP2_DEFAULT);
    s.WEBPOSPORT = ini.readInteger(own, QStringLiteral("WEBPOSPORT"), s.WEBPOSPORT);
    s.CashLinkPort = ini.readInteger(own, QStringLiteral("CashLinkPort"), s.CashLinkPort);
    s.NoticePort = ini.readInteger(own, QStringLiteral("NoticePort"), s.NoticePort);
    s.KitCommPort = ini.readInteger(own, QStringLiteral("KitCommPort"), s.KitCommPort);
    s.LockTimeout = ini.readInteger(own, QStringLiteral("LockTimeout"), s.LockTimeout);
    s.CashReplyWaitMs = ini.readInteger(own, QStringLiteral("CashReplyWaitMs"), s.CashReplyWaitMs);
    s.HistoryResetCode = str(ini, own, "HistoryResetCode", s.HistoryResetCode);
    s.LogoffCommand = str(ini, own, "LogoffCommand", s.LogoffCommand);
    s.PoweroffCommand = str(ini, own, "PoweroffCommand", s.PoweroffCommand);
    s.RestartCommand = str(ini, own, "RestartCommand", s.RestartCommand);
    s.KtcCertNo = str(ini, own, "KtcCertNo", s.KtcCertNo);
    s.JTNetPosSerial = str(ini, own, "JTNetPosSerial", s.JTNetPosSerial);
    s.TavrinCompanyCode = str(ini, own, "TavrinCompanyCode", s.TavrinCompanyCode);
    s.SmartroWaitMs = ini.readInteger(own, QStringLiteral("SmartroWaitMs"), s.SmartroWaitMs);
    s.SmartroPauseMs = ini.readInteger(own, QStringLiteral("SmartroPauseMs"), s.SmartroPauseMs);
    s.SmartroAbortWaitMs = ini.readInteger(own, QStringLiteral("SmartroAbortWaitMs"), s.SmartroAbortWaitMs);
}

// The shop, its card network and its points.
void readShopAndPayment(const IniFile &ini, TSettings &s)
{
    const QString &m = kMorvent;
    // bDebug holds the text of the key, "0" when it is absent, not a parsed flag.
    s.bDebug = str(ini, m, "DEBUG", QStringLiteral("0"));
    s.CurPosNO = str(ini, m, "PosNo", QStringLiteral("1"));
    s.PosGrNo = str(ini, m, "PosGr", QStringLiteral("1"));
    s.GmzName = str(ini, m, "GMZNM");
    s.TelNo = str(ini, m, "GTelNO");
    s.gsNo = str(ini, m, "GRegNo");
    s.gBoss = str(ini, m, "GBoss");
    s.gAddr1 = str(ini, m, "GAddr1");
    s.gAddr2 = str(ini, m, "GAddr2");

    s.VANGB = num(ini, "VanGB", 0);
    s.TermNO = str(ini, m, "TermNO");
    s.PTermNO = str(ini, m, "PTermNO");
    s.PointGB = num(ini, "PointGB", 0);
    s.CashRate = ini.readFloat(m, QStringLiteral("CashRate"), 0);
    s.CardRate = ini.readFloat(m, QStringLiteral("CardRate"), 0);
    s.useMinPoint = num(ini, "useMinPoint", 1000);
    s.usePointStock = flag(ini, "useStockPoint", false);
    s.POINTTYPE = num(ini, "POINTTYPE", 0);
}

// How orders are taken, numbered and sent to the kitchen's server.
void readOrderFlow(const IniFile &ini, TSettings &s)
{
    const QString &m = kMorvent;
    s.FoodCourt = flag(ini, "FoodCourt", false);
    s.useAdvance = flag(ini, "useAdvance", false);
    s.useOrderListOpt = flag(ini, "useOrderListOpt", false);
    s.useKITmonitor = flag(ini, "useKITMonitor", false);
    s.useKITmonitor2 = flag(ini, "useKITMonitor2", false);
    s.useFoodcourtBell = flag(ini, "useFoodcourtBell", false);
    s.optCloseSale = num(ini, "optCloseSale", 0);
    s.VatGB = num(ini, "vatGB", 0);
    s.useCredit = flag(ini, "useCredit", true);
    s.MenuLock = str(ini, m, "MenuLock");

    s.INITORDNO = num(ini, "initOrdNo", 1);
    s.useOrdnoRotate = flag(ini, "useOrdNoRotate", false);
    s.ordNoRotateMax = num(ini, "ordNoRotateMax", 100);

    s.HostIP = str(ini, m, "HostIP", QStringLiteral("127.0.0.1"));
    s.useKitComm = flag(ini, "useKitComm", false);
    // kitCommIP1..kitCommIP10 are filled through setKitCommIP; an absent key gives what readString
    // returns for it.
    for (int n = 1; n <= 10; ++n)
        s.setKitCommIP(n, ini.readString(m, QStringLiteral("kitCommIP%1").arg(n)));
    s.NotCommSvr = flag(ini, "NotCommSvr", false);
    s.CommSvrPrtOnly = flag(ini, "CommSvrPrtOnly", false);
}

// What the receipt and the order ticket print.
void readReceiptOptions(const IniFile &ini, TSettings &s)
{
    const QString &m = kMorvent;
    s.ReceiptPrn = num(ini, "ReceiptPrn", 0);
    s.optRecType = num(ini, "optRecType", 0);
    s.REcBarcodePrn = flag(ini, "RecBarcodePrn", false);
    s.RecMenu2Line = flag(ini, "RecMenu2Line", false);
    s.RecDangaPrn = flag(ini, "RecDangaPrn", true);
    s.UseLogoPrn1 = flag(ini, "UseLogoPrn1", false);
    s.RecTopCnt = num(ini, "RecTopCnt", 3);
    s.RecBotCnt = num(ini, "RecBotCnt", 3);
    s.RecColCnt = num(ini, "RecColCnt", 42);
    s.RecpCnt = num(ini, "RecpCnt", 1);
    s.ggRecBigo = flag(ini, "ggRecBigo", false);
    // Entries 1..20 are filled; entry 0 of r_Bigo is never written here.
    for (int n = 1; n <= 20; ++n)
        s.r_Bigo[n] = ini.readString(m, QStringLiteral("r_Bigo%1").arg(n));
    s.PrnTitle1 = str(ini, m, "PrnTitle1", QStringLiteral("<영수증>"));
    s.PrnTitle3 = str(ini, m, "PrnTitle3", QStringLiteral("<주방주문서>"));
    s.PrnTitle4 = str(ini, m, "PrnTitle4", QStringLiteral("주문번호"));
    s.useRecPrn1 = flag(ini, "recPrn1", true);
    s.useRecPrn2 = flag(ini, "recPrn2", true);
    s.useRecPrn3 = flag(ini, "recPrn3", true);
    s.useRecPrn6 = flag(ini, "recPrn6", true);
    s.useRecPrn8 = flag(ini, "recPrn8", true);
    s.useRecFnt1 = flag(ini, "RecFnt1", false);
    s.useRecFnt2 = flag(ini, "RecFnt2", false);
    s.useRecFnt3 = flag(ini, "RecFnt3", false);
    s.useRecFnt4 = flag(ini, "RecFnt4", false);
    s.useRecFnt6 = flag(ini, "RecFnt6", false);
    s.useRecFnt8 = flag(ini, "RecFnt8", false);
    s.RecOrdNoPrn = flag(ini, "RecOrdNoPrn", false);
    s.RecOrdNoUpPrn = flag(ini, "RecOrdNoUpPrn", false);
    s.RecOrdNoDownPrn = flag(ini, "RecOrdNoDownPrn", false);
    s.CasinoPrn = flag(ini, "CasinoPrn", false);
    // Entries 1..30 are filled; GetiniInfo later replaces '|' with a blank in every entry.
    for (int n = 1; n <= 30; ++n)
        s.Casino_Bigo[n] = ini.readString(m, QStringLiteral("Casino_Bigo%1").arg(n));
    s.useOrdPrn1 = flag(ini, "ordPrn1", true);
    s.useOrdPrn4 = flag(ini, "ordPrn4", true);
    s.useOrdPrn6 = flag(ini, "ordPrn6", true);
    s.useOrdPrn3 = flag(ini, "ordPrn3", false);
    s.useOrdPrn10 = flag(ini, "ordPrn10", false);
    s.UseOrdFnt1 = flag(ini, "ordfnt1", true);
    s.UseOrdFnt2 = flag(ini, "ordfnt2", true);
    s.UseOrdFnt6 = flag(ini, "ordfnt6", true);
    s.UseOrdFnt7 = flag(ini, "ordfnt7", true);
    s.UseOrdFnt3 = flag(ini, "ordfnt3", false);
    s.UseOrdFnt4 = flag(ini, "ordfnt4", false);
    s.UseOrdFnt8 = flag(ini, "ordfnt8", false);
    s.UseOrdFnt10 = flag(ini, "ordfnt10", false);
    s.prnTakeoutLabel = flag(ini, "prnTakeoutLabel", false);
    s.TakeoutLabelType = num(ini, "TakeoutLabelType", 0);
}

// What the kitchen tickets print, and on which printers.
void readKitchenOptions(const IniFile &ini, TSettings &s)
{
    const QString &m = kMorvent;
    s.KitDriverPrint = flag(ini, "KitDriverPrint", false);
    s.kitPrtCnt = num(ini, "kitPrtCnt", 1);
    s.kitTopCnt = num(ini, "kitTopCnt", 1);
    s.kitBotCnt = num(ini, "kitBotCnt", 5);
    s.KitPrtOpt = num(ini, "KitPrtOpt", 0);
    s.KitFontSize = num(ini, "KitFontSize", 0);
    s.KitTitleSt = flag(ini, "KitTitleSt", false);
    s.KitMenuSt = flag(ini, "KitMenuSt", false);
    s.KitBigoPrn = flag(ini, "KitBigoPrn", false);
    s.kit_Bigo1 = str(ini, m, "kit_Bigo1");
    s.kit_Bigo2 = str(ini, m, "kit_Bigo2");
    s.kit_Bigo3 = str(ini, m, "kit_Bigo3");
    s.kit_Bigo4 = str(ini, m, "kit_Bigo4");
    s.kitOrdNoPrn = flag(ini, "KitOrdNoPrn", false);
    s.kitOrdNoUpPrn = flag(ini, "kitOrdNoUpPrn", false);
    s.kitOrdNoDownPrn = flag(ini, "kitOrdNoDownPrn", false);
    s.kitAmountPrn = flag(ini, "kitAmountPrn", false);
    s.FCPosNoPrn = flag(ini, "FCPosNoPrn", false);
    s.kitLPTall = flag(ini, "kitLPTall", false);
    s.kitCom1All = flag(ini, "kitCom1All", false);
    s.kitCom2All = flag(ini, "kitCom2All", false);
    s.kitCom3All = flag(ini, "kitCom3All", false);
    s.kitCom4All = flag(ini, "kitCom4All", false);
    s.kitexCom1all = flag(ini, "kitexCom1All", false);
    s.kitexCom2all = flag(ini, "kitexCom2All", false);
    s.kitexCom3all = flag(ini, "kitexCom3All", false);
}

// The printers' ports and the central server.
void readPortsAndServer(const IniFile &ini, TSettings &s)
{
    const QString &m = kMorvent;
    s.RecLPT = flag(ini, "RecLPT", false);
    s.port1 = num(ini, "port1", 1);
    s.port2 = num(ini, "port2", 0);
    s.port3 = num(ini, "port3", 0);
    s.port4 = num(ini, "port4", 0);
    s.KitLPT = num(ini, "KitLPT", 0);
    s.Kitprt1 = num(ini, "Kitprt1", 1);
    s.Kitprt2 = num(ini, "Kitprt2", 0);
    s.Kitprt3 = num(ini, "Kitprt3", 0);
    s.Kitprt4 = num(ini, "Kitprt4", 0);
    s.RecPrnType = num(ini, "RecPrnType", 0);
    s.KitPrnType = num(ini, "KitPrnType", 0);
    s.Extport1 = num(ini, "Extport1", 0);
    s.Extport2 = num(ini, "Extport2", 0);
    s.Extport3 = num(ini, "Extport3", 0);
    s.ExtKitPrt1 = num(ini, "ExtKitPrt1", 0);
    s.ExtKitPrt2 = num(ini, "ExtKitPrt2", 0);
    s.ExtKitPrt3 = num(ini, "ExtKitPrt3", 0);
    s.ExtKitPrnType1 = num(ini, "ExtKitPrnType1", 0);
    s.ExtKitPrnType2 = num(ini, "ExtKitPrnType2", 0);
    s.ExtKitPrnType3 = num(ini, "ExtKitPrnType3", 0);

    s.GMZ = str(ini, m, "GMZNO");
    s.useAutoDown = num(ini, "useAutoDown", 0);
    s.WEBPOSIP = str(ini, m, "WEBPOSIP");
    s.WEBPOSIP1 = str(ini, m, "WEBPOSIP1");
    s.WEBPOSIP2 = str(ini, m, "WEBPOSIP2");
    // This key lives in the "ETC" section, not in Morvent, hence str with an explicit section.
    s.C_CODE = str(ini, QStringLiteral("ETC"), "C_CODE");
}

// The topic helpers run in a fixed order, and each reads its own keys.
void readMorvent(const IniFile &ini, TSettings &s)
{
    readShopAndPayment(ini, s);
    readOrderFlow(ini, s);
    readReceiptOptions(ini, s);
    readKitchenOptions(ini, s);
    readPortsAndServer(ini, s);
}

// Text that does not parse gives 0. Example: " 12 " gives 12, and "x" gives 0.
int rangeEnd(const QString &text)
{
    int v = 0;
    return IniFile::parseInteger(text.trimmed(), &v) ? v : 0;
}

} // namespace

QString TSettings::kitCommIP(int n) const
{
    // Maps n = 1..10 to kitCommIP1..kitCommIP10; any other n gives an empty string.
    const QString *ips[] = {&kitCommIP1, &kitCommIP2, &kitCommIP3, &kitCommIP4, &kitCommIP5,
                            &kitCommIP6, &kitCommIP7, &kitCommIP8, &kitCommIP9, &kitCommIP10};
    return n >= 1 && n <= 10 ? *ips[n - 1] : QString();
}

void TSettings::setKitCommIP(int n, const QString &ip)
{
    QString *ips[] = {&kitCommIP1, &kitCommIP2, &kitCommIP3, &kitCommIP4, &kitCommIP5,
                      &kitCommIP6, &kitCommIP7, &kitCommIP8, &kitCommIP9, &kitCommIP10};
    // An n outside 1..10 is ignored, so GetiniInfo's loop can only touch the ten fields.
    if (n >= 1 && n <= 10)
        *ips[n - 1] = ip;
}

TOptionLists::TOptionLists()
{
    COMMON_RECEIPT_TYPE = {QStringLiteral("무조건발행"), QStringLiteral("선택형발행"), QStringLiteral("발행안함"),
                           QStringLiteral("교환권발행안함")};
    COMMON_POINT_TYPE = {QStringLiteral("포인트"), QStringLiteral("스탬프-상품개당"), QStringLiteral("스탬프-금액당"),
                         QStringLiteral("스탬프-금액이상"), QStringLiteral("스탬프-영수건당")};
    COMMON_POINT_GB = {QStringLiteral("사용안함"), QStringLiteral("ASP"), QStringLiteral("터칭")};
    // Matches COMMON_POINT_GB by position; 14 and 15 are the PointService numbers, and -1 stands
    // with the first entry.
    COMMON_POINT_GN = {-1, 14, 15};
    ScreenOptionArray = {QStringLiteral("1080x1920"), QStringLiteral("768x1366")};
    MenuArrayName = {QStringLiteral("3x3"), QStringLiteral("4x4"), QStringLiteral("5x5"), QStringLiteral("2x3")};
    ORDER_DISPLAY_TYPE = {QStringLiteral("메뉴표시"), QStringLiteral("메뉴그룹표시"), QStringLiteral("유통형")};
    SetMenuOpenTime = {QStringLiteral("사용안함"), QStringLiteral("메뉴그룹별"), QStringLiteral("메뉴별"),
                       QStringLiteral("메뉴그룹+메뉴")};
    SetMenuType = {QStringLiteral("사용안함"), QStringLiteral("2선택+토핑형"), QStringLiteral("선택형"),
                   QStringLiteral("토핑형"), QStringLiteral("심플세트")};
    WaitDisplayType = {QStringLiteral("사용안함"), QStringLiteral("동영상"), QStringLiteral("이미지폴더")};
    aCASH_MACHINE_TYPE = {QStringLiteral("Vexa-100"), QStringLiteral("Vexa-500"), QStringLiteral("사용안함")};
    CUT_OPTION_TYPE = {QStringLiteral("Full Cut"), QStringLiteral("Parit Cut")};
    TAKEOUT_OPTION_TYPE = {QStringLiteral("사용안함"),           QStringLiteral("주문메뉴에서 지정"),
                           QStringLiteral("결제전지정"),         QStringLiteral("주문전지정"),
                           QStringLiteral("주문전(+개당포장비"), QStringLiteral("주문전(+포장비")};
    // The placeholder takes index 0, so index n of the list is "COMn" for n = 1..10.
    COMMON_SERIAL_PORT << QStringLiteral("포트선택");
    for (int n = 1; n <= 10; ++n)
        COMMON_SERIAL_PORT << QStringLiteral("COM%1").arg(n);
    for (int n = 1; n <= 6; ++n)
        COMMON_KIT_PRINT << QStringLiteral("#Print-%1").arg(n);
    for (int n = 1; n <= 3; ++n)
        COMMON_KIT_PRINT << QStringLiteral("#특별-%1").arg(n);
    // Ten heights from 200 down to 110 in steps of 10.
    for (int h = 200; h >= 110; h -= 10)
        COMMON_SETMENU_SIMPLE_HEIGHT << QString::number(h);
    COMMON_BOOLEAN_TYPE = {QStringLiteral("사용안함"), QStringLiteral("사용")};
}

TSettings &settings()
{
    return g_settings;
}

TOptionLists &optionLists()
{
    return g_optionLists;
}

void resetSettings()
{
    // Each global is replaced by a default-constructed value, and the language tables are dropped,
    // so the next lookup of any language gets built-in defaults until LoadLanguage runs again.
    g_settings = TSettings();
    g_optionLists = TOptionLists();
    kioskSettings() = TKioskSettings();
    accessSettings() = TAccessSettings();
    resetLanguage();
    noteSettingsDerived(); // settings anew: a customer's choice gives way to the store's language
}

QString normaliseMenuLock(const QString &list)
{
    // An empty list stays empty, and menuLockAllows then allows every group.
    if (list.isEmpty())
        return list;
    // The leading comma and a comma after every item let menuLockAllows match ",n,". Example:
    // "1,3-5" gives ",1,3,4,5,".
    QString out = QStringLiteral(",");
    const QStringList parts = list.split(QLatin1Char(','));
    for (const QString &part : parts) {
        const int dash = part.indexOf(QLatin1Char('-'));
        if (dash < 0) {
            // A part without a dash is copied untrimmed; an empty part, as from ",,", adds just a
            // comma.
            out += part + QLatin1Char(',');
            continue;
        }
        // The ends are widened to 64 bits so that b - a + 1 and a + kMenuLockMaxNumbers - 1 cannot
        // overflow for ends near the int limits.
        const qint64 a = rangeEnd(part.left(dash));
        const qint64 b = rangeEnd(part.mid(dash + 1));
        qint64 last = b;
        // A range longer than kMenuLockMaxNumbers is cut to that many numbers from its start and
        // logged. A reversed range such as "5-3" gives a count of 0 or less and adds no numbers.
        if (b - a + 1 > kMenuLockMaxNumbers) {
            last = a + kMenuLockMaxNumbers - 1;
            SetErrorLog(QStringLiteral("Morvent.ini MenuLock: range \"%1\" cut after %2 numbers")
                            .arg(part.left(40))
                            .arg(kMenuLockMaxNumbers));
        }
        for (qint64 n = a; n <= last; ++n)
            out += QString::number(n) + QLatin1Char(',');
    }
    return out;
}

bool menuLockAllows(const QString &menuLock, int group)
{
    // Example: group 4 in ",3,4,5," is allowed, while group 14 is not matched by ",4,", because
    // the commas on both sides prevent partial matches.
    return menuLock.isEmpty() || menuLock.contains(QLatin1Char(',') + QString::number(group) + QLatin1Char(','));
}

void deriveStampSettings(TSettings &s)
{
    // POINTTYPE 0 means points; any other value means stamps. Types 1, 2 and 3, and 4 map to stamp
    // kinds 0, 1 and 2; any other non-zero type keeps the StampType already held.
    s.useStockPoint = s.POINTTYPE == 0;
    s.useStockStamp = !s.useStockPoint;
    if (s.useStockStamp) {
        switch (s.POINTTYPE) {
        case 1: s.StampType = 0; break;
        case 2:
        case 3: s.StampType = 1; break;
        case 4: s.StampType = 2; break;
        default: break; // keeps the previous kind
        }
    }
    // TouchingID copies PTermNO only for this one points service; otherwise it keeps its previous
    // value.
    if (s.PointGB == PointService::Touching)
        s.TouchingID = s.PTermNO;
}

QString kitFontFor(int kitFontSize)
{
    // KitFontSize 1 and 2 get their own codes; every other value, 0 included, gets the third.
    switch (kitFontSize) {
    case 1: return QString(QChar(0x10));
    case 2: return QString(QChar(0x01));
    default: return QString(QChar(0x11));
    }
}

IniFile morventIni()
{
    IniFile ini(Paths::findFile(QStringLiteral("Morvent.ini")));
    ini.setOwnerOnly(true);
    return ini;
}

void ReadServersIni()
{
    // Rereads only Servers.ini into the global settings; Morvent and KIOSK values are left as they
    // are.
    readServers(g_settings);
}

void GetiniInfo()
{
    TSettings &s = g_settings;
    TKioskSettings &k = kioskSettings();
    // Servers.ini is read first, and TSettings values are the defaults for its keys.
    readServers(s);

    IniFile morvent = morventIni();
    // The bootstrap runs before the read, so a first run reads back the keys it just added.
    bootstrapMorvent(morvent);
    readMorvent(morvent, s);

    deriveStampSettings(s);
    // Normalised once here; menuLockAllows expects this comma-framed form.
    s.MenuLock = normaliseMenuLock(s.MenuLock);

    s.KitFont = kitFontFor(s.KitFontSize);
    // '|' in the kitchen and casino note lines becomes a blank before anything prints them.
    for (QString *line : {&s.kit_Bigo1, &s.kit_Bigo2, &s.kit_Bigo3, &s.kit_Bigo4})
        line->replace(QLatin1Char('|'), QLatin1Char(' '));
    for (QString &line : s.Casino_Bigo)
        line.replace(QLatin1Char('|'), QLatin1Char(' '));

    if (s.FoodCourt) {
        // Shop names are read only in food-court mode; otherwise vShopName keeps its earlier
        // contents.
        for (int n = 1; n <= 32; ++n)
            s.vShopName[n] = morvent.readString(kMorvent, QStringLiteral("SHOP%1").arg(n));
    }
    s.PrePhisID = morvent.readString(kMorvent, QStringLiteral("PREPHIS_Store"));
    s.PrePhisIP = morvent.readString(kMorvent, QStringLiteral("PREPHIS_IP"));
    s.PrePhisPort = morvent.readInteger(kMorvent, QStringLiteral("PREPHIS_PORT"), 0);

    s.iStockLen = s.RecColCnt - 22;
    const int guide = qBound(0, s.iStockLen + 2, 1000);
    s.sGuide = QString(guide, QLatin1Char('-'));
    s.sGuide2 = QString(guide, QLatin1Char(' '));

    const IniFile kiosk(Paths::findFile(QStringLiteral("KIOSK.ini")));
    // This must follow readMorvent, because TermNO and gsNo are the defaults of VORLATID and
    // VORLAGSNO.
    readKioskIni(kiosk, KioskIniDefaults{s.TermNO, s.gsNo}, k);
    readAccessIni(kiosk, accessSettings());

    if (k.useVorla)
        writeVorlaEnv(k.useVORLAQR);

    // Only the store's language is loaded here, after DEFAULT_LANGUAGE and TICKET_OPTION are
    // known; other languages keep whatever tables they have.
    LoadLanguage(k.DEFAULT_LANGUAGE, k.TICKET_OPTION);

    // Afterwards optCloseSale is 0 or 1: any non-zero value, or any cash machine type other than
    // 0, turns it into 1. Example: optCloseSale 2 becomes 1.
    if (k.CASH_MACHINE_TYPE != 0 || s.optCloseSale != 0)
        s.optCloseSale = 1;
}
