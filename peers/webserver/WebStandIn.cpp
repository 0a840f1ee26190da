/*
 * Runs a small HTTP/1.1 server for tests on the loopback address. Each new connection gets a byte
 * buffer in m_buffers. onReadyRead gathers bytes until the header has ended and the announced body
 * has arrived, then records the request, emits requestReceived and hands it to respond. respond
 * picks the path's handler from m_script, else the fallback, else a 404. sendWhenLet waits out
 * delayMs and heldWhile, and then send writes the status line, headers, a Content-Length and the
 * body before closing the connection, so each connection carries at most one answer.
 */
#include "WebStandIn.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <zlib.h>

namespace {

const QByteArray kHeaderEnd("\r\n\r\n");
// Cap on the bytes buffered before the blank line that ends the header is found; past it the
// connection gets a 413 and its buffer is dropped.
constexpr qint64 kMaxHeaderBytes = 64 * 1024;

// Reason phrase for the status line; an unlisted code, such as 204, goes out with the word Status.
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 307: return "Temporary Redirect";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 413: return "Payload Too Large";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

} // namespace

// Returns the value of the first header whose name matches ignoring case, so "content-type" finds
// "Content-Type"; a repeated header yields only its first value.
QByteArray RecordedRequest::header(const QByteArray &name) const
{
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return {};
}

bool RecordedRequest::hasHeader(const QByteArray &name) const
{
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Splits the raw query on '&' and compares the part before the first '=' byte for byte, without
// decoding; for the query "a=1&b=x%20y", key "b" gives "x%20y", and a pair without '=' never
// matches.
QByteArray RecordedRequest::rawQueryValue(const QByteArray &key) const
{
    for (const QByteArray &pair : query.split('&')) {
        const qsizetype eq = pair.indexOf('=');
        if (eq >= 0 && pair.left(eq) == key)
            return pair.mid(eq + 1);
    }
    return {};
}

// Decodes the raw value's percent escapes and reads the bytes as UTF-8, so "x%20y" becomes "x y"
// while '+' stays '+'; an absent key gives an empty string.
QString RecordedRequest::queryValue(const QString &key) const
{
    return QString::fromUtf8(QByteArray::fromPercentEncoding(rawQueryValue(key.toUtf8())));
}

ScriptedAnswer ScriptedAnswer::text(const QByteArray &body, int status)
{
    ScriptedAnswer a;
    a.status = status;
    a.body = body;
    a.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("text/html")));
    return a;
}

// Sets only a Location header and no body, so send announces Content-Length 0.
ScriptedAnswer ScriptedAnswer::redirect(const QByteArray &location, int status)
{
    ScriptedAnswer a;
    a.status = status;
    a.headers.append(qMakePair(QByteArray("Location"), location));
    return a;
}

WebStandIn::WebStandIn(QObject *parent)
    : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &WebStandIn::onNewConnection);
}

WebStandIn::~WebStandIn()
{
    m_server.close();
}

// Listens on the loopback interface only; port 0 lets the system choose a port, which port() then
// reports.
bool WebStandIn::start(quint16 port)
{
    return m_server.listen(QHostAddress::LocalHost, port);
}

quint16 WebStandIn::port() const
{
    return m_server.serverPort();
}

QString WebStandIn::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

void WebStandIn::answer(const QByteArray &path, const ScriptedAnswer &a)
{
    // Wraps the fixed answer in a handler that ignores the request; scripting the same path again
    // replaces its earlier handler.
    m_script.insert(path, [a](const RecordedRequest &) { return a; });
}

void WebStandIn::answerWith(const QByteArray &path, Handler handler)
{
    m_script.insert(path, std::move(handler));
}

void WebStandIn::clearScript()
{
    m_script.clear();
}

QList<RecordedRequest> WebStandIn::received() const
{
    return m_received;
}

QList<RecordedRequest> WebStandIn::received(const QByteArray &path) const
{
    QList<RecordedRequest> out;
    for (const auto &r : m_received)
        if (r.path == path)
            out.append(r);
    return out;
}

void WebStandIn::clearReceived()
{
    m_received.clear();
}

void WebStandIn::onNewConnection()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        m_buffers.insert(socket, {});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        // The buffer entry goes first, so a late readyRead is turned away by the contains check in
        // onReadyRead.
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

void WebStandIn::onReadyRead(QTcpSocket *socket)
{
    // A socket whose buffer was removed, after a 413, a 400 or its disconnect, gets no second
    // answer.
    if (!m_buffers.contains(socket))
        return;
    QByteArray &buf = m_buffers[socket];
    buf += socket->readAll();

    const qsizetype headerEnd = buf.indexOf(kHeaderEnd);
    if (headerEnd < 0) {
        // Without a complete header only the size limit ends the wait; for example, 70000 bytes
        // with no blank line exceed 65536 and get a 413.
        if (buf.size() > kMaxHeaderBytes) {
            m_buffers.remove(socket);
            send(socket, ScriptedAnswer::text("request too large", 413), false);
        }
        return;
    }

    RecordedRequest req;
    const QList<QByteArray> lines = buf.left(headerEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    // Needs the method, target and version separated by single spaces; "GET /" alone gets a 400.
    if (requestLine.size() < 3) {
        m_buffers.remove(socket);
        send(socket, ScriptedAnswer::text("bad request", 400), false);
        return;
    }
    req.method = requestLine[0];
    req.target = requestLine[1];
    const qsizetype q = req.target.indexOf('?');
    req.path = q < 0 ? req.target : req.target.left(q);
    req.query = q < 0 ? QByteArray() : req.target.mid(q + 1);
    qint64 contentLength = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        // Lines without a name before ':' are skipped rather than rejected.
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed();
        const QByteArray value = line.mid(colon + 1).trimmed();
        req.headers.append({name, value});
        // The last Content-Length wins; a value that is not a number reads as 0, so the body is
        // taken as empty.
        if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
            contentLength = value.toLongLong();
    }
    // A negative length or one above kMaxRequestBytes is refused before any wait for the body.
    if (contentLength < 0 || contentLength > kMaxRequestBytes) {
        m_buffers.remove(socket);
        send(socket, ScriptedAnswer::text("request too large", 413), false);
        return;
    }
    const qint64 bodyStart = headerEnd + kHeaderEnd.size();
    // Further readyRead calls are awaited until bodyStart plus contentLength bytes are buffered;
    // for example, a blank line found at 96 gives bodyStart 100, and Content-Length 20 then needs
    // 120 bytes.
    if (buf.size() - bodyStart < contentLength)
        return; // body still coming
    req.body = buf.mid(bodyStart, contentLength);
    // Emptying the buffer keeps a later readyRead from parsing the same request again.
    m_buffers[socket].clear();

    // The request is recorded and signalled before the answer is chosen, so listeners see it even
    // when the answer is silent or delayed.
    m_received.append(req);
    emit requestReceived(req);
    respond(socket, req);
}

void WebStandIn::respond(QTcpSocket *socket, const RecordedRequest &request)
{
    // A handler scripted for the exact path comes first, then the fallback, then a 404; the query
    // plays no part in the choice.
    const auto it = m_script.constFind(request.path);
    ScriptedAnswer a = it != m_script.constEnd() ? (*it)(request)
                       : m_fallback              ? m_fallback(request)
                                                 : ScriptedAnswer::text("not found", 404);
    // A silent answer leaves the connection open with nothing sent and no answered signal.
    if (a.silent)
        return;
    if (a.delayMs > 0) {
        // The guard turns null if the socket is deleted during the delay, and the timer then does
        // nothing.
        QPointer<QTcpSocket> guard(socket);
        QTimer::singleShot(a.delayMs, this, [this, guard, request, a] {
            if (guard)
                sendWhenLet(guard, request, a);
        });
        return;
    }
    sendWhenLet(socket, request, a);
}

void WebStandIn::sendWhenLet(QTcpSocket *socket, const RecordedRequest &request, const ScriptedAnswer &a)
{
    // heldWhile is asked again every 50 ms after any delay, and the answer goes out once it
    // returns false.
    if (a.heldWhile && a.heldWhile()) {
        QPointer<QTcpSocket> guard(socket);
        QTimer::singleShot(50, this, [this, guard, request, a] {
            if (guard)
                sendWhenLet(guard, request, a);
        });
        return;
    }
    // A client that hung up while the answer waited gets nothing and answered is not emitted, so
    // that signal marks only answers that reached an open connection.
    if (socket->state() != QAbstractSocket::ConnectedState)
        return;
    // For a HEAD request the headers, Content-Length included, go out without the body.
    send(socket, a, request.method == "HEAD");
    emit answered(request);
}

void WebStandIn::send(QTcpSocket *socket, const ScriptedAnswer &a, bool headOnly)
{
    QByteArray body = a.body;
    QList<QPair<QByteArray, QByteArray>> headers = a.headers;
    // Compression comes before the length is taken, so Content-Length counts the compressed bytes.
    if (!a.contentEncoding.isEmpty()) {
        body = compressBody(body, a.contentEncoding);
        headers.append(qMakePair(QByteArray("Content-Encoding"), a.contentEncoding));
    }
    // An announcedLength larger than the body cuts the answer short; for example, announcing 100
    // with a 40-byte body leaves the client 60 bytes short when the connection closes.
    const qint64 announced = a.announcedLength >= 0 ? a.announcedLength : body.size();
    QByteArray out = "HTTP/1.1 " + QByteArray::number(a.status) + ' ' + reasonPhrase(a.status) + "\r\n";
    for (const auto &h : headers)
        out += h.first + ": " + h.second + "\r\n";
    out += "Content-Length: " + QByteArray::number(announced) + "\r\n";
    out += "Connection: close\r\n\r\n";
    if (!headOnly)
        out += body;
    socket->write(out);
    socket->flush();
    // disconnectFromHost closes the socket once the written bytes have gone out.
    socket->disconnectFromHost();
}

// Compresses in a single deflate call into a buffer of deflateBound size, enough for Z_FINISH to
// finish in one pass; "gzip" adds 16 to the window bits for a gzip wrapper, and any other encoding
// gets the zlib wrapper.
QByteArray compressBody(const QByteArray &data, const QByteArray &encoding)
{
    z_stream zs{};
    const int windowBits = encoding == "gzip" ? 16 + MAX_WBITS : MAX_WBITS;
    // If the stream cannot be set up, the body becomes empty.
    if (deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    QByteArray out(int(deflateBound(&zs, uLong(data.size()))), Qt::Uninitialized);
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    zs.avail_in = uInt(data.size());
    zs.next_out = reinterpret_cast<Bytef *>(out.data());
    zs.avail_out = uInt(out.size());
    deflate(&zs, Z_FINISH);
    // Trims the buffer to the bytes deflate actually produced.
    out.resize(qsizetype(zs.total_out));
    deflateEnd(&zs);
    return out;
}
