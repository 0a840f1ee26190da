#pragma once

#include "core/settings/IniFile.h"
#include "core/settings/KioskSettings.h"

#include <QString>
#include <QStringList>
#include <array>

// Program-wide settings of "Servers.ini" and "Morvent.ini" (sections "Morvent" and "ETC"),
// our own keys (Servers.ini, section "KIOSK") and the settings derived from them.
// Filled once by GetiniInfo() on the user-interface thread; read everywhere.
// Field names are the system's own variable names; the comment gives the key and default.
struct TSettings
{
    // ---- Servers.ini, section "POS"
    QString DBIP = QStringLiteral("127.0.0.1");                // "Address"
    QString DBPATH = QStringLiteral("C:\\BRIOLA\\DATABASE\\"); // "DBPATH" (Windows paths map under PG_PATH)

    // ---- Servers.ini, section "KIOSK": our own keys for values that have no key elsewhere
    QString DBUser = QStringLiteral("SYSDBA");        // "DBUser"
    QString DBPassword = QStringLiteral("masterkey"); // "DBPassword"  (secret: never logged)
    QString MaintUserID;                              // "MaintUserID"  empty = no maintenance login
    QString MaintPasswordMD5;                         // "MaintPasswordMD5" lower-case hex MD5 of the CP949 password
    QString WEBSVCURL;                                // "WEBSVCURL"  "http://host" of the maker's web server
    QString TOUCHINGURL;                              // "TOUCHINGURL" base address of the Touching API
    QString TouchingShopID;                           // "TouchingShopID" our shop identity at Touching
    QString WEBPOSHOST, WEBPOSHOST1, WEBPOSHOST2;     // "WEBPOSHOST", "WEBPOSHOST1", "WEBPOSHOST2"
    QString WEBPOSIP1_DEFAULT, WEBPOSIP2_DEFAULT;     // "WEBPOSIP1_DEFAULT", "WEBPOSIP2_DEFAULT"
    int WEBPOSPORT = 13771;                           // "WEBPOSPORT" master-data link
    int CashLinkPort = 9010;                          // "CashLinkPort" cash and print link (loopback)
    int NoticePort = 17856;                           // "NoticePort" order-notice receiver at HostIP
    int KitCommPort = 10101;                          // "KitCommPort" network kitchen printers
    int LockTimeout = 5;                              // "LockTimeout" seconds a statement waits for a held row
    int CashReplyWaitMs = 60000; // "CashReplyWaitMs" the cash machine's answer to a stop or pay-out
    QString HistoryResetCode;    // "HistoryResetCode" lower-case hex MD5; empty never matches
    QString LogoffCommand = QStringLiteral("loginctl terminate-session self"); // "LogoffCommand"
    QString PoweroffCommand = QStringLiteral("systemctl poweroff");            // "PoweroffCommand"
    QString RestartCommand = QStringLiteral("systemctl reboot");               // "RestartCommand"
    QString KtcCertNo;                                  // "KtcCertNo" certification number handed to the Vorla library
    QString JTNetPosSerial;                             // "JTNetPosSerial" JTNet POS_Serial
    QString TavrinCompanyCode = QStringLiteral("0000"); // "TavrinCompanyCode" Tavrin's code for our maker
    int SmartroWaitMs = 40000;                          // "SmartroWaitMs" a Smartro request's wait for its agent
    int SmartroPauseMs = 1000;                          // "SmartroPauseMs" the Smartro dialogs' pauses
    int SmartroAbortWaitMs = 5000;                      // "SmartroAbortWaitMs" the wait for a cancelled request to end

    // ---- Morvent.ini "Morvent": store identity and terminal
    QString bDebug = QStringLiteral("0");   // "DEBUG"
    QString CurPosNO = QStringLiteral("1"); // "PosNo"
    QString PosGrNo = QStringLiteral("1");  // "PosGr"
    QString GmzName;                        // "GMZNM"
    QString TelNo;                          // "GTelNO"
    QString gsNo;                           // "GRegNo"
    QString gBoss;                          // "GBoss"
    QString gAddr1, gAddr2;                 // "GAddr1", "GAddr2"

    // ---- card network, points and stamps
    int VANGB = 0;              // "VanGB"
    QString TermNO;             // "TermNO"
    QString PTermNO;            // "PTermNO" (secret with PointGB 15: never logged)
    int PointGB = 0;            // "PointGB"
    double CashRate = 0;        // "CashRate"
    double CardRate = 0;        // "CardRate"
    int useMinPoint = 1000;     // "useMinPoint"
    bool usePointStock = false; // "useStockPoint"
    int POINTTYPE = 0;          // "POINTTYPE"

    // ---- sales modes and options
    bool FoodCourt = false;            // "FoodCourt"
    std::array<QString, 33> vShopName; // [1..32] "SHOP1".."SHOP32", FoodCourt only
    bool useAdvance = false;           // "useAdvance"
    bool useOrderListOpt = false;      // "useOrderListOpt"
    bool useKITmonitor = false;        // "useKITMonitor"
    bool useKITmonitor2 = false;       // "useKITMonitor2"
    bool useFoodcourtBell = false;     // "useFoodcourtBell"
    int optCloseSale = 0;              // "optCloseSale" (ends as 0 or 1)
    int VatGB = 0;                     // "vatGB"
    bool useCredit = true;             // "useCredit"
    QString MenuLock;                  // "MenuLock", normalised ",1,3,4,5,9,"
    QString PrePhisID;                 // "PREPHIS_Store"
    QString PrePhisIP;                 // "PREPHIS_IP"
    int PrePhisPort = 0;               // "PREPHIS_PORT"

    // ---- order numbers
    int INITORDNO = 1;           // "initOrdNo"
    bool useOrdnoRotate = false; // "useOrdNoRotate"
    int ordNoRotateMax = 100;    // "ordNoRotateMax"

    // ---- links to local servers and network printers
    QString HostIP = QStringLiteral("127.0.0.1"); // "HostIP"
    bool useKitComm = false;                      // "useKitComm"
    QString kitCommIP1, kitCommIP2, kitCommIP3, kitCommIP4, kitCommIP5, kitCommIP6, kitCommIP7, kitCommIP8, kitCommIP9,
        kitCommIP10;             // "kitCommIP1".."kitCommIP10"
    bool NotCommSvr = false;     // "NotCommSvr"
    bool CommSvrPrtOnly = false; // "CommSvrPrtOnly"

    // ---- receipt and order-ticket printing
    int ReceiptPrn = 0;                                 // "ReceiptPrn"
    int optRecType = 0;                                 // "optRecType"
    bool REcBarcodePrn = false;                         // "RecBarcodePrn"
    bool RecMenu2Line = false;                          // "RecMenu2Line"
    bool RecDangaPrn = true;                            // "RecDangaPrn"
    bool UseLogoPrn1 = false;                           // "UseLogoPrn1"
    int RecTopCnt = 3;                                  // "RecTopCnt"
    int RecBotCnt = 3;                                  // "RecBotCnt"
    int RecColCnt = 42;                                 // "RecColCnt"
    int RecpCnt = 1;                                    // "RecpCnt"
    bool ggRecBigo = false;                             // "ggRecBigo"
    std::array<QString, 21> r_Bigo;                     // [1..20] "r_Bigo1".."r_Bigo20"
    QString PrnTitle1 = QStringLiteral("<영수증>");     // "PrnTitle1"
    QString PrnTitle3 = QStringLiteral("<주방주문서>"); // "PrnTitle3"
    QString PrnTitle4 = QStringLiteral("주문번호");     // "PrnTitle4"
    bool useRecPrn1 = true, useRecPrn2 = true, useRecPrn3 = true, useRecPrn6 = true,
         useRecPrn8 = true; // "recPrn1".."recPrn8"
    bool useRecFnt1 = false, useRecFnt2 = false, useRecFnt3 = false, useRecFnt4 = false, useRecFnt6 = false,
         useRecFnt8 = false;                                      // "RecFnt1".."RecFnt8"
    bool RecOrdNoPrn = false;                                     // "RecOrdNoPrn"
    bool RecOrdNoUpPrn = false;                                   // "RecOrdNoUpPrn"
    bool RecOrdNoDownPrn = false;                                 // "RecOrdNoDownPrn"
    bool CasinoPrn = false;                                       // "CasinoPrn"
    std::array<QString, 31> Casino_Bigo;                          // [1..30] "Casino_Bigo1".."Casino_Bigo30", '|' -> ' '
    bool useOrdPrn1 = true, useOrdPrn4 = true, useOrdPrn6 = true; // "ordPrn1", "ordPrn4", "ordPrn6"
    bool useOrdPrn3 = false, useOrdPrn10 = false;                 // "ordPrn3", "ordPrn10"
    bool UseOrdFnt1 = true, UseOrdFnt2 = true, UseOrdFnt6 = true, UseOrdFnt7 = true; // "ordfnt1".."ordfnt7"
    bool UseOrdFnt3 = false, UseOrdFnt4 = false, UseOrdFnt8 = false, UseOrdFnt10 = false;
    bool prnTakeoutLabel = false; // "prnTakeoutLabel"
    int TakeoutLabelType = 0;     // "TakeoutLabelType"

    // ---- kitchen tickets
    bool KitDriverPrint = false;                        // "KitDriverPrint"
    int kitPrtCnt = 1;                                  // "kitPrtCnt"
    int kitTopCnt = 1;                                  // "kitTopCnt"
    int kitBotCnt = 5;                                  // "kitBotCnt"
    int KitPrtOpt = 0;                                  // "KitPrtOpt"
    int KitFontSize = 0;                                // "KitFontSize"
    bool KitTitleSt = false;                            // "KitTitleSt"
    bool KitMenuSt = false;                             // "KitMenuSt"
    bool KitBigoPrn = false;                            // "KitBigoPrn"
    QString kit_Bigo1, kit_Bigo2, kit_Bigo3, kit_Bigo4; // "kit_Bigo1".."kit_Bigo4", '|' -> ' '
    bool kitOrdNoPrn = false;                           // "KitOrdNoPrn"
    bool kitOrdNoUpPrn = false;                         // "kitOrdNoUpPrn"
    bool kitOrdNoDownPrn = false;                       // "kitOrdNoDownPrn"
    bool kitAmountPrn = false;                          // "kitAmountPrn"
    bool FCPosNoPrn = false;                            // "FCPosNoPrn"
    bool kitLPTall = false;                             // "kitLPTall"
    bool kitCom1All = false, kitCom2All = false, kitCom3All = false, kitCom4All = false;
    bool kitexCom1all = false, kitexCom2all = false, kitexCom3all = false; // "kitexCom1All".."kitexCom3All"

    // ---- serial ports (meaning with the serial devices)
    bool RecLPT = false;                                            // "RecLPT"
    int port1 = 1, port2 = 0, port3 = 0, port4 = 0;                 // "port1".."port4"
    int KitLPT = 0;                                                 // "KitLPT"
    int Kitprt1 = 1, Kitprt2 = 0, Kitprt3 = 0, Kitprt4 = 0;         // "Kitprt1".."Kitprt4"
    int RecPrnType = 0;                                             // "RecPrnType"
    int KitPrnType = 0;                                             // "KitPrnType"
    int Extport1 = 0, Extport2 = 0, Extport3 = 0;                   // "Extport1".."Extport3"
    int ExtKitPrt1 = 0, ExtKitPrt2 = 0, ExtKitPrt3 = 0;             // "ExtKitPrt1".."ExtKitPrt3"
    int ExtKitPrnType1 = 0, ExtKitPrnType2 = 0, ExtKitPrnType3 = 0; // "ExtKitPrnType1".."3"

    // ---- master-data loader
    QString GMZ;                            // "GMZNO"
    int useAutoDown = 0;                    // "useAutoDown"
    QString WEBPOSIP, WEBPOSIP1, WEBPOSIP2; // "WEBPOSIP", "WEBPOSIP1", "WEBPOSIP2"
    QString C_CODE;                         // section "ETC", "C_CODE"

    // ---- derived by GetiniInfo
    bool useStockPoint = true;  // POINTTYPE 0: points are collected
    bool useStockStamp = false; // stamps are collected
    int StampType = 1;
    QString TouchingID;                     // bearer token (secret), PTermNO when PointGB 15
    QString KitFont = QString(QChar(0x11)); // size byte before kitchen item lines
    int iStockLen = 20;                     // RecColCnt - 22
    QString sGuide = QString(22, QLatin1Char('-'));
    QString sGuide2 = QString(22, QLatin1Char(' '));

    // ---- run-time values
    QString ApplicationFontName = QStringLiteral("나눔바른고딕"); // font of every form
    QString COMPNO;                                               // company number at the membership service
    bool useRecPrn = true;                                        // a receipt printer is in use
    bool useMultiPay = false;                                     // written by the main window

    QString kitCommIP(int n) const; // kitCommIP1..kitCommIP10, empty otherwise
    void setKitCommIP(int n, const QString &ip);
};

// The option lists that the settings screen shows, value by value. Mutable: the settings
// screen replaces some entries with texts of the current language.
struct TOptionLists
{
    QStringList COMMON_RECEIPT_TYPE; // "ReceiptPrn" 0..3
    QStringList COMMON_POINT_TYPE;   // "POINTTYPE" 0..4
    QStringList COMMON_POINT_GB;     // names of the "PointGB" values ...
    QList<int> COMMON_POINT_GN;      // ... and the values: -1, 14, 15
    QStringList ScreenOptionArray;
    QStringList MenuArrayName;
    QStringList ORDER_DISPLAY_TYPE;
    QStringList SetMenuOpenTime;
    QStringList SetMenuType;
    QStringList WaitDisplayType;
    QStringList aCASH_MACHINE_TYPE;
    QStringList CUT_OPTION_TYPE;
    QStringList TAKEOUT_OPTION_TYPE;
    QStringList COMMON_SERIAL_PORT;           // "포트선택", "COM1".."COM10"
    QStringList COMMON_KIT_PRINT;             // from value 1: "#Print-1".."#특별-3"
    QStringList COMMON_SETMENU_SIMPLE_HEIGHT; // "200" down to "110"
    QStringList COMMON_BOOLEAN_TYPE;          // "사용안함", "사용"

    TOptionLists(); // the built-in lists
};

TSettings &settings();
TOptionLists &optionLists();

// Back to the built-in values of every settings struct (settings, kiosk settings, option
// lists, language tables); for tests.
void resetSettings();

// Reads every configuration file of the program folder into the settings, in start-up order.
void GetiniInfo();

// Reads Servers.ini alone into the settings: the data module does it before it opens the
// database (GetiniInfo reads it again with the rest, a moment later). Everything else takes
// these values from settings(), so a file changed while the kiosk runs counts from the next
// start.
void ReadServersIni();

// "Morvent.ini" of the program folder, set to be written with owner-only permissions: it holds
// the points-service key, which doubles as a bearer token. Every writer of the file uses this.
IniFile morventIni();

// The pieces of GetiniInfo, for the settings editor and tests.
// "2-4,7" -> ",2,3,4,7,"; a range that would produce more than kMenuLockMaxNumbers numbers
// is cut there (and logged) so that a typing error cannot stall start-up.
constexpr int kMenuLockMaxNumbers = 1000;
QString normaliseMenuLock(const QString &list);
// True when the normalised list is empty or holds ",group,".
bool menuLockAllows(const QString &menuLock, int group);
void deriveStampSettings(TSettings &s); // useStockPoint, useStockStamp, StampType, TouchingID
QString kitFontFor(int kitFontSize);
