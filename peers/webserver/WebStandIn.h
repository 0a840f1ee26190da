#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QTcpServer>

#include <functional>

class QTcpSocket;

// One request as the stand-in received it.
struct RecordedRequest
{
    QByteArray method;
    QByteArray target; // request line target, as sent
    QByteArray path;   // target without the query
    QByteArray query;  // raw query, still percent-encoded
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    QByteArray header(const QByteArray &name) const; // case-insensitive; empty when absent
    bool hasHeader(const QByteArray &name) const;
    QString queryValue(const QString &key) const; // percent-decoded as UTF-8
    QByteArray rawQueryValue(const QByteArray &key) const;
};

// One scripted answer.
struct ScriptedAnswer
{
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QByteArray contentEncoding;  // "gzip" or "deflate": body is compressed before sending
    int delayMs = 0;             // answer this late
    bool silent = false;         // never answer (the connection stays open)
    qint64 announcedLength = -1; // Content-Length to announce; above body size = cut short
    // while this says so (asked every 50 ms), the answer waits (after `delayMs`); empty: never
    std::function<bool()> heldWhile;

    ScriptedAnswer &addHeader(const QByteArray &name, const QByteArray &value)
    {
        headers.append(qMakePair(name, value));
        return *this;
    }

    static ScriptedAnswer text(const QByteArray &body, int status = 200);
    static ScriptedAnswer redirect(const QByteArray &location, int status = 302);
};

// QTcpServer-based HTTP/1.1 stand-in on 127.0.0.1 (port 0 = any free port). Answers each
// path (without its query) from a script; unknown paths get 404. Records every request.
// Each connection is closed after its answer.
class WebStandIn : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<ScriptedAnswer(const RecordedRequest &)>;

    explicit WebStandIn(QObject *parent = nullptr);
    ~WebStandIn() override;

    bool start(quint16 port = 0);
    quint16 port() const;
    QString baseUrl() const; // "http://127.0.0.1:<port>"

    void answer(const QByteArray &path, const ScriptedAnswer &a);
    void answerWith(const QByteArray &path, Handler handler);
    void clearScript();
    // Answers paths that have no script of their own (default: 404).
    void setFallback(Handler handler) { m_fallback = std::move(handler); }

    QList<RecordedRequest> received() const;
    QList<RecordedRequest> received(const QByteArray &path) const;
    void clearReceived();

    // Requests larger than this are answered 413 and dropped.
    static constexpr qint64 kMaxRequestBytes = 1024 * 1024;

signals:
    void requestReceived(const RecordedRequest &request);
    // the answer to `request` went out on a connection still open (not for a silent answer)
    void answered(const RecordedRequest &request);

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    void respond(QTcpSocket *socket, const RecordedRequest &request);
    void sendWhenLet(QTcpSocket *socket, const RecordedRequest &request, const ScriptedAnswer &a);
    static void send(QTcpSocket *socket, const ScriptedAnswer &a, bool headOnly);

    QTcpServer m_server;
    QHash<QByteArray, Handler> m_script;
    Handler m_fallback;
    QList<RecordedRequest> m_received;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};

// gzip or zlib ("deflate") compression of a body.
QByteArray compressBody(const QByteArray &data, const QByteArray &encoding);
