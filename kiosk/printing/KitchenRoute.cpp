/*
 * Picks the path a kitchen job takes and sends it there. sendKitchenJobByRoute gathers the cash
 * link's state and the print settings into KitchenRouteInputs. chooseKitchenRoute turns them into
 * one route, and the job goes to the cash link, the network kitchen printers or the serial ports.
 * Trouble is shown in a box or only logged, as the RouteTrouble argument says.
 */
#include "printing/KitchenRoute.h"

#include "core/runtime/Log.h"
#include "core/text/Message.h"
#include "core/settings/Settings.h"
#include "core/devices/CashLink.h"
#include "core/devices/NetKitchenPrinters.h"
#include "core/devices/SerialDevices.h"

// Checks run in order: a connected local server wins unless useKitComm is set; useKitComm with
// NotCommSvr but neither CommSvrPrtOnly nor FoodCourt falls through to the serial printers.
KitchenRoute chooseKitchenRoute(const KitchenRouteInputs &in)
{
    if (in.csConnected && (!in.NotCommSvr || in.CommSvrPrtOnly) && !in.useKitComm)
        return KitchenRoute::LocalServer;
    if (in.useKitComm && (!in.NotCommSvr || in.CommSvrPrtOnly || in.FoodCourt))
        return KitchenRoute::NetworkPrinters;
    if (in.NotCommSvr)
        return KitchenRoute::SerialPrinters;
    return KitchenRoute::None;
}

DeviceSendResult sendKitchenJobByRoute(const CheckoutDevices &devices, const QString &payload, Len5Count count,
                                       RouteTrouble trouble)
{
    const auto tell = [trouble](const QString &text) {
        if (trouble == RouteTrouble::Box)
            DunmoMsg(text, 2);
        else
            SetErrorLog(text);
    };
    const TSettings &s = settings();
    KitchenRouteInputs in;
    // A missing cash link counts as not connected.
    in.csConnected = devices.cash && devices.cash->isConnected();
    in.NotCommSvr = s.NotCommSvr;
    in.CommSvrPrtOnly = s.CommSvrPrtOnly;
    in.useKitComm = s.useKitComm;
    in.FoodCourt = s.FoodCourt;

    DeviceSendResult r;
    switch (chooseKitchenRoute(in)) {
    case KitchenRoute::LocalServer: r = devices.cash->sendKitchenJob(payload, count); break;
    case KitchenRoute::NetworkPrinters:
        if (devices.kitNet)
            r = devices.kitNet->sendJob(payload, count);
        else
            r.failed = 1;
        break;
    case KitchenRoute::SerialPrinters:
        if (devices.serial)
            r = devices.serial->KitPrnProcess(payload.mid(1)); // the serial printers take it without the leading ";"
        else
            r.failed = 1;
        break;
    case KitchenRoute::None:
        tell(kNoPrintServerText + QLatin1Char('\r') + kNoPrintServerRemedy);
        r.failed = 1;
        // Returns early so only the full notice with its remedy is told, not its first line a
        // second time.
        return r;
    }
    // Told only when nothing was sent at all; a job that reached some printers while others failed
    // stays silent.
    if (r.sent == 0 && r.failed > 0)
        tell(kNoPrintServerText);
    return r;
}
