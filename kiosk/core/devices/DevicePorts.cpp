/*
 * Resolves the TCP port of each device link, the device path of a COM port, a positive code for Qt
 * socket errors, and a bounded wait for written socket data to leave the process. A port is chosen
 * in two stages: first the configured value if it lies in 1..65535, otherwise the fixed constant;
 * then an environment variable replaces that result whenever it parses to a valid port.
 */
#include "core/devices/DevicePorts.h"

#include "core/settings/IniFile.h"
#include "core/runtime/Paths.h"

#include <QElapsedTimer>

namespace DevicePorts {

quint16 portFromEnv(const char *variable, quint16 fixed)
{
    bool ok = false;
    // toInt fails on empty or non-numeric text, so an unset variable leaves ok false and the
    // fallback is used; " 0 " parses to 0 but is still rejected by the range test.
    const int v = qEnvironmentVariable(variable).trimmed().toInt(&ok);
    return ok && v > 0 && v <= 65535 ? quint16(v) : fixed;
}

namespace {
quint16 validPort(int configured, quint16 fixed)
{
    return configured > 0 && configured <= 65535 ? quint16(configured) : fixed;
}
} // namespace

quint16 cashLinkPort(int configured)
{
    // The environment wins over the configuration: with configured 0 and KIOSK_CASH_PORT unset the
    // result is CashLinkPort, and with the variable set to 9100 it is 9100 whatever was
    // configured.
    return portFromEnv("KIOSK_CASH_PORT", validPort(configured, CashLinkPort));
}
quint16 orderNoticePort(int configured)
{
    return portFromEnv("KIOSK_NOTICE_PORT", validPort(configured, OrderNoticePort));
}
quint16 kitchenPrinterPort(int configured)
{
    return portFromEnv("KIOSK_KITPRN_PORT", validPort(configured, KitchenPrinterPort));
}

QString comPortPath(int n)
{
    if (n < 1)
        return {};
    const IniFile ini(Paths::programFile(QStringLiteral("Servers.ini")));
    const QString path = ini.readString(QStringLiteral("PORTS"), QStringLiteral("COM%1").arg(n));
    // A missing or empty COMn key falls back to the zero-based serial device, so COM1 gives
    // /dev/ttyS0.
    return path.isEmpty() ? QStringLiteral("/dev/ttyS%1").arg(n - 1) : path;
}

int socketErrorNumber(QAbstractSocket::SocketError error)
{
    // Numbers of the Windows socket layer, which the link rules are written against.
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError: return 10061;
    case QAbstractSocket::RemoteHostClosedError: return 10053;
    case QAbstractSocket::NetworkError: return 10051;
    case QAbstractSocket::SocketTimeoutError: return 10060;
    case QAbstractSocket::HostNotFoundError: return 11001;
    case QAbstractSocket::SocketAccessError: return 10013;
    case QAbstractSocket::SocketResourceError: return 10055;
    case QAbstractSocket::AddressInUseError: return 10048;
    case QAbstractSocket::SocketAddressNotAvailableError: return 10049;
    case QAbstractSocket::UnsupportedSocketOperationError: return 10045;
    // Other errors map to 10000 plus their enum value; the negative unknown error is lifted to 0
    // first, giving exactly 10000, so the result stays above 0.
    default: return 10000 + qMax(0, int(error));
    }
}

bool pushOut(QAbstractSocket &socket, int limitMs)
{
    QElapsedTimer clock;
    clock.start();
    // Each wait gets only what is left of the overall limit, so a series of partial writes cannot
    // run past limitMs; a socket leaving the connected state ends the loop at once.
    while (socket.bytesToWrite() > 0 && socket.state() == QAbstractSocket::ConnectedState) {
        const qint64 left = limitMs - clock.elapsed();
        if (left <= 0 || !socket.waitForBytesWritten(int(left)))
            break;
    }
    // False both on time-out and on a disconnect with bytes still queued.
    return socket.bytesToWrite() == 0;
}

} // namespace DevicePorts
