#pragma once

#include "core/devices/DeviceSendResult.h"
#include "core/devices/Frames.h"

#include <QString>

class CashLink;
class NetKitchenPrinters;
class OrderNoticeLink;
class SerialDevices;
class SoundPlayer;

// The devices and links the checkout and its printouts drive, owned by the start-up sequence.
struct CheckoutDevices
{
    CashLink *cash = nullptr;
    OrderNoticeLink *notice = nullptr;
    NetKitchenPrinters *kitNet = nullptr;
    SerialDevices *serial = nullptr;
    SoundPlayer *sound = nullptr;
};

// Where kitchen jobs go at this store.
enum class KitchenRoute {
    LocalServer,     // the cash and print link CS
    NetworkPrinters, // every connected iKitPrn
    SerialPrinters,  // the kiosk's own kitchen ports
    None,            // the local server is down and nothing else is set up
};

struct KitchenRouteInputs
{
    bool csConnected = false;
    bool NotCommSvr = false;
    bool CommSvrPrtOnly = false;
    bool useKitComm = false;
    bool FoodCourt = false;
};

KitchenRoute chooseKitchenRoute(const KitchenRouteInputs &in);

// The notice for a store with no way to print kitchen jobs; its first line alone says that
// a chosen route took nothing.
inline const QString kNoPrintServerText = QStringLiteral("프린터 서버와 연결되어있지않아 출력할 수 없습니다.");
inline const QString kNoPrintServerRemedy =
    QStringLiteral("※조치방법:바탕화면의 통신서버아이콘 또는 C:\\Morvent\\MorventServer.exe파일을 실행합니다.");

// Where a route's trouble is told: the notice (a box, or the outlet a customer's screen set), or
// the log alone (a staff call, made while a customer waits with no one to touch a box).
enum class RouteTrouble { Box, Log };

// Sends one kitchen job (";befKitPrn;...") by the route the settings and the link choose.
// No route: the notice with its remedy. A route that took the job nowhere while something
// failed (link write, no network printer connected, no serving port wrote it): the notice's
// first line. Nothing is queued or resent.
// `count` says what the frame's length counts (the serial route takes no frame).
DeviceSendResult sendKitchenJobByRoute(const CheckoutDevices &devices, const QString &payload,
                                       Len5Count count = Len5Count::Characters,
                                       RouteTrouble trouble = RouteTrouble::Box);
