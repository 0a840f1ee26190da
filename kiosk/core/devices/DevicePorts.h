#pragma once

#include <QAbstractSocket>
#include <QString>

// Fixed TCP ports of the device links and the COM-port-to-device mapping, in one place.
namespace DevicePorts {

constexpr quint16 CashLinkPort = 9010;        // local communication server
constexpr quint16 OrderNoticePort = 17856;    // order-notice receiver
constexpr quint16 KitchenPrinterPort = 10101; // network kitchen printers

// The configured port, or the value of the environment variable when it holds a port number
// (1..65535). Tests and side-by-side peers use KIOSK_CASH_PORT, KIOSK_NOTICE_PORT and
// KIOSK_KITPRN_PORT so that parallel runs never collide.
quint16 cashLinkPort(int configured = CashLinkPort);
quint16 orderNoticePort(int configured = OrderNoticePort);
quint16 kitchenPrinterPort(int configured = KitchenPrinterPort);
quint16 portFromEnv(const char *variable, quint16 fixed);

// Device path of COM port n: Servers.ini section "PORTS" key "COMn", default /dev/ttyS(n-1).
// Empty for n < 1.
QString comPortPath(int n);

// The socket error as the number the link code compares against (10061 refused,
// 10053 aborted, 10051 unreachable, ...); always above 0.
int socketErrorNumber(QAbstractSocket::SocketError error);

// Waits (at most limitMs) until what was written to the socket has left this process for the
// system, which delivers it even if the process is killed next. A job marked done right
// after its write would otherwise die in the socket's buffer with the process. True when
// nothing is left to write.
bool pushOut(QAbstractSocket &socket, int limitMs = 3000);

} // namespace DevicePorts
