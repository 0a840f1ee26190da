/*
 * Keeps a TCP link to the order-notice receiver and writes framed notices over it. The timer
 * drives reconnection: each tick rereads the configuration and, unless the link is disabled,
 * already up or has no host, drops any pending attempt and dials again. A connect stops the timer;
 * a disconnect or a socket error starts it again, so attempts repeat until one succeeds.
 */
#include "core/devices/OrderNoticeLink.h"

#include "core/runtime/Log.h"
#include "core/devices/DevicePorts.h"
#include "core/devices/Frames.h"

OrderNoticeLink::OrderNoticeLink(OrderNoticeConfigSource config, QObject *parent)
    : QObject(parent)
    , m_config(std::move(config))
{
    // Nothing here starts the timer; the first tick follows a disconnect or an error handler
    // starting it.
    tCS.setInterval(3000);
    connect(&tCS, &QTimer::timeout, this, &OrderNoticeLink::tCSTimer);
    connect(&cs2, &QAbstractSocket::connected, this, &OrderNoticeLink::cs2Connect);
    connect(&cs2, &QAbstractSocket::disconnected, this, &OrderNoticeLink::cs2Disconnect);
    connect(&cs2, &QAbstractSocket::errorOccurred, this, &OrderNoticeLink::cs2Error);
    connect(&cs2, &QIODevice::readyRead, this, &OrderNoticeLink::cs2Read);
}

OrderNoticeLink::~OrderNoticeLink()
{
    // The socket outlives the timer it would switch on while closing.
    cs2.disconnect(this);
    cs2.abort();
}

bool OrderNoticeLink::isConnected() const
{
    return cs2.state() == QAbstractSocket::ConnectedState;
}

void OrderNoticeLink::tCSTimer()
{
    const OrderNoticeConfig c = m_config();
    if (c.NotCommSvr || isConnected() || c.HostIP.isEmpty())
        return;
    cs2.abort(); // an attempt pending since the last tick is given up
    cs2.connectToHost(c.HostIP, c.port);
}

void OrderNoticeLink::cs2Connect()
{
    // Stopping here means no tick can abort a live connection.
    tCS.stop();
}

void OrderNoticeLink::cs2Disconnect()
{
    if (m_config().NotCommSvr)
        return;
    if (!tCS.isActive()) {
        // Once set, 10000 ms stays for every later start, including starts from cs2Error.
        tCS.setInterval(10000);
        tCS.start();
    }
}

void OrderNoticeLink::cs2Error(QAbstractSocket::SocketError error)
{
    // The receiver closing the link is a disconnect, handled there.
    if (error == QAbstractSocket::RemoteHostClosedError)
        return;
    const int number = DevicePorts::socketErrorNumber(error);
    // For these two error numbers the socket is aborted at once, before the next tick.
    if (number == 10051 || number == 10061)
        cs2.abort();
    // Starting only when idle keeps repeated errors from resetting a running countdown.
    if (!tCS.isActive())
        tCS.start();
}

void OrderNoticeLink::cs2Read()
{
    cs2.readAll(); // write-only link: whatever arrives is thrown away
}

DeviceSendResult OrderNoticeLink::sendNotice(const QString &payload)
{
    DeviceSendResult r;
    const QByteArray frame = Len5Frame(payload);
    if (!isConnected()) {
        SetErrorLog(QStringLiteral("cs2: link down, notice not sent: ") + payload);
        r.failed = 1;
    } else if (frame.isEmpty() || cs2.write(frame) != frame.size()) {
        SetErrorLog(QStringLiteral("cs2: notice write failed: ") + payload.left(60));
        r.failed = 1;
    } else {
        r.sent = 1;
    }
    return r;
}
