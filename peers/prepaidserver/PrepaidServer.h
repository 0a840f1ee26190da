#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>

class QTcpServer;
class QTcpSocket;

// Stand-in for the prepaid meal-card server: listens on 127.0.0.1, records every request
// (four length digits and that many bytes) and answers each with the next scripted reply,
// cut into chunks with a pause between them.
class PrepaidServer : public QObject
{
    Q_OBJECT
public:
    struct Script
    {
        QList<QByteArray> replies;   // one per request in turn, the last repeats; empty: approve()
        QList<int> chunkSizes{4096}; // sizes in turn; the last one repeats
        int pauseMs = 10;            // between chunks, so they arrive as separate reads
        bool closeAfterReply = false;
        bool silent = false; // record, never answer
    };

    explicit PrepaidServer(QObject *parent = nullptr);
    ~PrepaidServer() override;

    void setScript(const Script &script) { m_script = script; }
    bool listen(quint16 port = 0, const QHostAddress &address = QHostAddress::LocalHost);
    quint16 port() const;

    int connections() const { return m_connections; }
    QList<QByteArray> requests() const { return m_requests; }

    // The demo's answer: 154 bytes, the request's first 70 echoed, then the company name
    // (30), the result code (4) and the message (50), all CP949 and filled with blanks.
    static QByteArray reply(const QByteArray &request, const QString &company, const QString &code,
                            const QString &message);

signals:
    void requestReceived(const QByteArray &request);

private:
    void onConnection();
    void answer(QTcpSocket *socket, const QByteArray &request);
    void sendNext(QTcpSocket *socket, const QByteArray &bytes, qsizetype offset, int chunkIndex);

    QTcpServer *m_server;
    Script m_script;
    int m_connections = 0;
    QList<QByteArray> m_requests;
};
