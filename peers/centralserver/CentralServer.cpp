/*
 * Accepts TCP connections and, for each one, collects the incoming bytes into its own slot of
 * m_requests. It sends the scripted reply once the first six bytes (STX and five digits) are in.
 * sendNext writes one chunk and schedules the next on a timer, so chunks are pauseMs apart. Both
 * timers use the socket as context, so they are dropped once the socket is deleted after its
 * disconnect.
 */
#include "CentralServer.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

CentralServer::CentralServer(QObject *parent)
    : QObject(parent)
    , m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &CentralServer::onConnection);
}

CentralServer::~CentralServer() = default;

bool CentralServer::listen(quint16 port, const QHostAddress &address)
{
    return m_server->listen(address, port);
}

quint16 CentralServer::port() const
{
    return m_server->serverPort();
}

void CentralServer::onConnection()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        ++m_connections;
        m_requests.append(QByteArray());
        const qsizetype slot = m_requests.size() - 1;
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // Owned by the connection below: freed when the socket or this server goes, whichever
        // is first (a socket still open when the server is destroyed never says "destroyed"
        // to it).
        auto buffer = std::make_shared<QByteArray>();
        // had tells whether the head was already in before this read, so only the read that first
        // brings the buffer to six bytes can start the reply. If those bytes do not start with
        // STX, the connection is never answered. The slot always holds the whole request received
        // so far.
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, slot, buffer] {
            const bool had = buffer->size() >= 6;
            *buffer += socket->readAll();
            m_requests[slot] = *buffer;
            // Answer once the frame head (STX and five length digits) is in.
            if (had || buffer->size() < 6 || buffer->at(0) != 0x02)
                return;
            emit requestReceived(*buffer);
            if (!m_script.silent)
                QTimer::singleShot(m_script.pauseMs, socket, [this, socket] { sendNext(socket, 0, 0); });
        });
    }
}

void CentralServer::sendNext(QTcpSocket *socket, qsizetype offset, int chunkIndex)
{
    const QByteArray &reply = m_script.reply;
    const qsizetype end = m_script.stopAfter >= 0 ? qMin(m_script.stopAfter, reply.size()) : reply.size();
    if (offset >= end) {
        if (m_script.stopAfter >= 0)
            socket->disconnectFromHost();
        return;
    }
    const QList<int> &sizes = m_script.chunkSizes;
    // The chunk index picks the size and is clamped to the last entry, with a minimum of 1. With
    // sizes {3,5} and a 20-byte reply the writes are 3, 5, 5, 5 and 2 bytes; an empty list means
    // 4096.
    const int size = qMax(1, sizes.isEmpty() ? 4096 : sizes.at(qMin<qsizetype>(chunkIndex, sizes.size() - 1)));
    const qsizetype n = qMin<qsizetype>(size, end - offset);
    socket->write(reply.constData() + offset, n);
    socket->flush();
    QTimer::singleShot(m_script.pauseMs, socket,
                       [this, socket, offset, n, chunkIndex] { sendNext(socket, offset + n, chunkIndex + 1); });
}
