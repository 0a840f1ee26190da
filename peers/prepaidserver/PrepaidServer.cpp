/*
 * Scripted TCP peer that answers requests framed by a four-digit decimal length. onConnection
 * gathers each socket's bytes, cuts whole requests off the front, records them and passes each to
 * answer, which picks a scripted or default reply; sendNext then writes it in timed chunks as
 * m_script says, optionally closing afterwards.
 */
#include "PrepaidServer.h"

#include <QStringEncoder>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

namespace {
// Cuts or space-pads the CP949 bytes to exactly width: "0000" at width 4 stays as it is.
QByteArray fixed(const QString &text, int width)
{
    QStringEncoder enc("CP949");
    QByteArray bytes = enc.encode(text);
    bytes = bytes.left(width);
    return bytes + QByteArray(width - bytes.size(), ' ');
}
} // namespace

PrepaidServer::PrepaidServer(QObject *parent)
    : QObject(parent)
    , m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &PrepaidServer::onConnection);
}

PrepaidServer::~PrepaidServer() = default;

bool PrepaidServer::listen(quint16 port, const QHostAddress &address)
{
    return m_server->listen(address, port);
}

quint16 PrepaidServer::port() const
{
    return m_server->serverPort();
}

QByteArray PrepaidServer::reply(const QByteArray &request, const QString &company, const QString &code,
                                const QString &message)
{
    // Echoes the first 70 request bytes, space-padded, before the company, code and message
    // fields: 154 bytes in all.
    QByteArray head = request.left(70);
    head += QByteArray(70 - head.size(), ' ');
    return head + fixed(company, 30) + fixed(code, 4) + fixed(message, 50);
}

void PrepaidServer::onConnection()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        ++m_connections;
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // Owned by the connection below: freed when the socket or this server goes, whichever
        // is first (a socket still open when the server is destroyed never says "destroyed"
        // to it).
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
            *buffer += socket->readAll();
            // Several requests may share the connection: take each whole one off the front.
            while (buffer->size() >= 4) {
                bool ok = false;
                // "0012" followed by 12 bytes makes one 16-byte request.
                const int length = buffer->left(4).toInt(&ok);
                if (!ok || length < 0) {
                    m_requests.append(*buffer); // garbage: recorded, never answered
                    buffer->clear();
                    return;
                }
                // A partial request stays in buffer until more data arrives.
                if (buffer->size() < 4 + length)
                    return;
                const QByteArray request = buffer->left(4 + length);
                buffer->remove(0, 4 + length);
                m_requests.append(request);
                emit requestReceived(request);
                answer(socket, request);
            }
        });
    }
}

void PrepaidServer::answer(QTcpSocket *socket, const QByteArray &request)
{
    if (m_script.silent)
        return;
    // This request's index in m_requests, which also counts garbage; past the end of the script
    // the last reply repeats, so with three replies the fifth request gets the third.
    const qsizetype n = m_requests.size() - 1;
    const QByteArray bytes = m_script.replies.isEmpty() ? reply(request, QStringLiteral("데모식당"),
                                                                QStringLiteral("0000"), QStringLiteral("정상승인"))
                                                        : m_script.replies.at(qMin(n, m_script.replies.size() - 1));
    // The socket is the timer's context, so the send is dropped if the socket is deleted first.
    QTimer::singleShot(m_script.pauseMs, socket, [this, socket, bytes] { sendNext(socket, bytes, 0, 0); });
}

void PrepaidServer::sendNext(QTcpSocket *socket, const QByteArray &bytes, qsizetype offset, int chunkIndex)
{
    if (offset >= bytes.size()) {
        // With closeAfterReply the socket disconnects only after the last chunk.
        if (m_script.closeAfterReply)
            socket->disconnectFromHost();
        return;
    }
    const QList<int> &sizes = m_script.chunkSizes;
    // Sizes below 1 become 1 so each step makes progress, and the last scripted size repeats:
    // sizes {10, 3} send 30 bytes as 10, 3, 3 and so on.
    const int size = qMax(1, sizes.isEmpty() ? 4096 : sizes.at(qMin<qsizetype>(chunkIndex, sizes.size() - 1)));
    const qsizetype n = qMin<qsizetype>(size, bytes.size() - offset);
    socket->write(bytes.constData() + offset, n);
    socket->flush();
    QTimer::singleShot(m_script.pauseMs, socket, [this, socket, bytes, offset, n, chunkIndex] {
        sendNext(socket, bytes, offset + n, chunkIndex + 1);
    });
}
