#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>

class QTcpServer;
class QTcpSocket;

// Stand-in for the maker's central master-data server: listens on 127.0.0.1 and answers every
// connection, once its request frame has arrived, with a scripted reply cut into chunks of the
// chosen sizes, one chunk per write with a pause between them.
class CentralServer : public QObject
{
    Q_OBJECT
public:
    struct Script
    {
        QByteArray reply;            // bytes sent after the request (CP949)
        QList<int> chunkSizes{4096}; // sizes in turn; the last one repeats
        int pauseMs = 10;            // between chunks, so they arrive as separate reads
        qsizetype stopAfter = -1;    // close the connection after this many bytes (-1: never)
        bool silent = false;         // accept and never answer
    };

    explicit CentralServer(QObject *parent = nullptr);
    ~CentralServer() override;

    void setScript(const Script &script) { m_script = script; }
    bool listen(quint16 port = 0, const QHostAddress &address = QHostAddress::LocalHost);
    quint16 port() const;

    int connections() const { return m_connections; }
    QList<QByteArray> requests() const { return m_requests; } // one frame per connection

signals:
    void requestReceived(const QByteArray &frame);

private:
    void onConnection();
    void sendNext(QTcpSocket *socket, qsizetype offset, int chunkIndex);

    QTcpServer *m_server;
    Script m_script;
    int m_connections = 0;
    QList<QByteArray> m_requests;
};
