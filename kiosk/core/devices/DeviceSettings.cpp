/*
 * Copies the fields each device class needs out of the general settings and the kiosk settings
 * into plain config structs, so a device reads a snapshot instead of the settings objects. Every
 * call reads the settings afresh, and the TCP ports go through DevicePorts so that range checks
 * and environment overrides apply.
 */
#include "core/devices/DeviceSettings.h"
#include "core/settings/Language.h"

#include "core/settings/KioskSettings.h"
#include "core/settings/Settings.h"
#include "core/devices/DevicePorts.h"

CashLinkConfig cashLinkConfigFromSettings()
{
    CashLinkConfig c;
    // An out-of-range configured port falls back to the fixed CashLinkPort before KIOSK_CASH_PORT
    // is consulted.
    c.port = DevicePorts::cashLinkPort(settings().CashLinkPort);
    return c;
}

OrderNoticeConfig orderNoticeConfigFromSettings()
{
    const TSettings &s = settings();
    OrderNoticeConfig c;
    c.NotCommSvr = s.NotCommSvr;
    c.HostIP = s.HostIP;
    c.port = DevicePorts::orderNoticePort(s.NoticePort);
    return c;
}

NetKitchenConfig netKitchenConfigFromSettings()
{
    const TSettings &s = settings();
    NetKitchenConfig c;
    c.useKitComm = s.useKitComm;
    // kitCommIP(n) is numbered from 1 while the array starts at 0: printer 1 lands in slot 0,
    // printer 10 in slot 9.
    for (int n = 1; n <= 10; ++n)
        c.kitCommIP[n - 1] = s.kitCommIP(n);
    c.port = DevicePorts::kitchenPrinterPort(s.KitCommPort);
    return c;
}

SerialPortSettings serialPortSettingsFromSettings()
{
    const TSettings &s = settings();
    SerialPortSettings p;
    p.RecLPT = s.RecLPT;
    // The brace order decides the slot: port1 goes to index 0, port4 to index 3; the kitchen and
    // extension lists below follow the same rule.
    p.port = {s.port1, s.port2, s.port3, s.port4};
    p.KitPrt = {s.Kitprt1, s.Kitprt2, s.Kitprt3, s.Kitprt4};
    p.KitLPT = s.KitLPT;
    p.RecPrnType = s.RecPrnType;
    p.kitPrnType = s.KitPrnType;
    p.Extport = {s.Extport1, s.Extport2, s.Extport3};
    p.ExtKitPrt = {s.ExtKitPrt1, s.ExtKitPrt2, s.ExtKitPrt3};
    p.ExtKitPrnType = {s.ExtKitPrnType1, s.ExtKitPrnType2, s.ExtKitPrnType3};
    p.useKitComm = s.useKitComm;
    // The receipt trace flag comes from the kiosk settings, not from the general settings like its
    // neighbours.
    p.useRecTrace = kioskSettings().useRecTrace;
    return p;
}

SerialRuntimeConfig serialRuntimeConfigFromSettings()
{
    const TSettings &s = settings();
    SerialRuntimeConfig c;
    c.kitPrtCnt = s.kitPrtCnt;
    c.kitComAll = {s.kitCom1All, s.kitCom2All, s.kitCom3All, s.kitCom4All};
    c.kitexComAll = {s.kitexCom1all, s.kitexCom2all, s.kitexCom3all};
    c.kitLPTall = s.kitLPTall;
    c.FoodCourt = s.FoodCourt;
    c.useRecTrace = kioskSettings().useRecTrace;
    c.useRecPrn = s.useRecPrn;
    return c;
}

SoundConfig soundConfigFromSettings()
{
    const TKioskSettings &k = kioskSettings();
    SoundConfig c;
    // The language is the customer's choice at the moment of the call.
    c.CURRENT_LANGUAGE = customerLanguage();
    c.useCASH_MACHINE = k.useCASH_MACHINE;
    c.useVorla = k.useVorla;
    c.TICKET_OPTION = k.TICKET_OPTION;
    c.bDebug = settings().bDebug;
    return c;
}

int orderTimeOutFromSettings()
{
    return kioskSettings().OrderTimeOut;
}
