/*
 * Keeps up to ten TCP connections to network kitchen printers and sends each kitchen job to every
 * printer that has an address. A ten-second timer reconnects each addressed socket that is not
 * connected, and a refused or aborted link is dropped and the timer made sure to run. The
 * configuration is fetched through the source function on every pass and every send, so address
 * changes apply without rebuilding the object. start makes the first pass and switches the timer
 * on.
 */
#include "core/devices/NetKitchenPrinters.h"

#include "core/runtime/Log.h"
#include "core/devices/DevicePorts.h"
#include "core/devices/Frames.h"

NetKitchenPrinters::NetKitchenPrinters(NetKitchenConfigSource config, QObject *parent)
    : QObject(parent)
    , m_config(std::move(config))
{
    tSocket.setInterval(10000);
    connect(&tSocket, &QTimer::timeout, this, &NetKitchenPrinters::tSocketTimer);
    for (int i = 0; i < 10; ++i) {
        // The sockets have no QObject parent; the unique_ptr owns them, and the destructor
        // disconnects them from this object and aborts each one first.
        m_sockets[i] = std::make_unique<QTcpSocket>();
        QTcpSocket *s = m_sockets[i].get();
        connect(s, &QAbstractSocket::errorOccurred, this,
                [this, i](QAbstractSocket::SocketError e) { iKitPrn1Error(i + 1, e); });
        // Printers have nothing to say; whatever arrives is thrown away.
        connect(s, &QIODevice::readyRead, s, [s] { s->readAll(); });
    }
}

NetKitchenPrinters::~NetKitchenPrinters()
{
    for (auto &s : m_sockets) {
        s->disconnect(this);
        s->abort();
    }
}

QTcpSocket &NetKitchenPrinters::iKitPrn(int n)
{
    // Out-of-range numbers are clamped, not rejected: 0 maps to printer 1 and 12 to printer 10.
    return *m_sockets[qBound(1, n, 10) - 1];
}

void NetKitchenPrinters::start()
{
    tSocketTimer();
    tSocket.start();
}

void NetKitchenPrinters::tSocketTimer()
{
    const NetKitchenConfig c = m_config();
    // With useKitComm off nothing reconnects, and sockets already connected stay as they are.
    if (!c.useKitComm)
        return;
    for (int n = 1; n <= 10; ++n) {
        QTcpSocket &s = iKitPrn(n);
        const QString ip = c.kitCommIP[n - 1].trimmed();
        if (s.state() == QAbstractSocket::ConnectedState || ip.isEmpty())
            continue;
        s.abort(); // an attempt pending since the last tick is given up
        s.connectToHost(ip, c.port);
    }
}

void NetKitchenPrinters::iKitPrn1Error(int n, QAbstractSocket::SocketError error)
{
    const int number = DevicePorts::socketErrorNumber(error);
    // Only refused and aborted links are reset here; on other errors the socket stays as it is
    // until a later timer pass finds it unconnected and reconnects it.
    if (number == 10053 || number == 10061) {
        iKitPrn(n).abort();
        if (!tSocket.isActive())
            tSocket.start();
    }
}

DeviceSendResult NetKitchenPrinters::sendJob(const QString &payload, Len5Count count)
{
    DeviceSendResult r;
    const NetKitchenConfig c = m_config();
    if (!c.useKitComm)
        return r;
    // Framed once for all printers; an empty frame, from a payload too long for five digits, makes
    // each addressed printer count as failed.
    const QByteArray frame = Len5Frame(payload, count);
    for (int n = 1; n <= 10; ++n) {
        // Printers without an address are neither sent to nor counted, so 0 sent and 0 failed
        // means none is configured.
        if (c.kitCommIP[n - 1].trimmed().isEmpty())
            continue;
        QTcpSocket &s = iKitPrn(n);
        if (s.state() != QAbstractSocket::ConnectedState) {
            SetErrorLog(QStringLiteral("iKitPrn%1: not connected, kitchen job not sent: ").arg(n) + payload);
            ++r.failed;
        } else if (frame.isEmpty() || s.write(frame) != frame.size()) {
            SetErrorLog(QStringLiteral("iKitPrn%1: kitchen job write failed: ").arg(n) + payload.left(60));
            ++r.failed;
        } else {
            // the sale marks the ticket printed next: it must be out of this process by then
            if (!DevicePorts::pushOut(s))
                SetErrorLog(
                    QStringLiteral("iKitPrn%1: kitchen job still queued, %2 bytes").arg(n).arg(s.bytesToWrite()));
            // Counted as sent even when pushOut timed out; only the log line above shows that
            // bytes were still queued.
            ++r.sent;
        }
    }
    return r;
}
