/*
 * Performs blocking HTTP requests on a Qt network manager, running a local event loop until each
 * reply finishes. Every public verb builds its request with makeRequest, whose headers depend on
 * the client kind, and passes it to run. run follows GET redirects itself under one deadline and
 * one hop limit, calling runOnce for each hop. runOnce applies the byte cap, the time limit and an
 * optional sink, then sets Ok or BadReply, or leaves an error text and marks the cases where the
 * service may have acted. Touching replies in gzip or deflate are inflated here with zlib. The
 * JSON and URL helpers at the end build request parts.
 */
#include "core/web/WebHttpClient.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <zlib.h>

namespace web {

// The name is compared case-insensitively and the first match wins. Empty when absent.
QByteArray HttpResult::header(const QByteArray &name) const
{
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return {};
}

// The network manager is a child of this object and is deleted with it.
WebHttpClient::WebHttpClient(Kind kind, QObject *parent)
    : QObject(parent)
    , m_kind(kind)
    , m_nam(new QNetworkAccessManager(this))
{
}

WebHttpClient::~WebHttpClient() = default;

const QByteArray &WebHttpClient::userAgent()
{
    // The same User-Agent goes with every request of either kind.
    static const QByteArray ua("Mozilla/3.0 (compatible; Indy Library)");
    return ua;
}

QNetworkRequest WebHttpClient::makeRequest(const QUrl &url) const
{
    QNetworkRequest req(url);
    req.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    req.setRawHeader("User-Agent", userAgent());
    if (m_kind == Kind::Maker) {
        req.setRawHeader("Connection", "keep-Alive");
        req.setRawHeader("Accept", "text/html");
        req.setRawHeader("Accept-Charset", "euc-kr");
    } else {
        // For Touching, cookies are neither sent nor stored automatically.
        req.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
        req.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
        req.setRawHeader("Cache-Control", "no-cache");
        req.setRawHeader("Connection", "Keep-alive");
        req.setRawHeader("Accept", "*/*");
        req.setRawHeader("Accept-Charset", "utf-8");
        // A fixed header: QNetworkAccessManager then leaves the body as sent, we inflate it.
        req.setRawHeader("Accept-Encoding", "gzip, deflate, sdch");
        req.setRawHeader("Accept-Language", "ko,en-US;q=0.8,en;q=0.6,ja;q=0.4");
        // The token is read when the request is built, so setBearerToken must come before the
        // call, as TouchingClient::send does.
        req.setRawHeader("Authorization", "Bearer " + m_token.toUtf8());
    }
    return req;
}

// get, post, deleteResource and headNoRedirect use the client's limits, while download takes its
// own cap and time limit.
HttpResult WebHttpClient::get(const QUrl &url)
{
    return run(makeRequest(url), "GET", {}, nullptr, m_limits.maxBodyBytes, m_limits.timeoutMs, {});
}

HttpResult WebHttpClient::post(const QUrl &url, const QByteArray &body, const QByteArray &contentType)
{
    QNetworkRequest req = makeRequest(url);
    req.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    return run(req, "POST", body, nullptr, m_limits.maxBodyBytes, m_limits.timeoutMs, {});
}

HttpResult WebHttpClient::deleteResource(const QUrl &url)
{
    return run(makeRequest(url), "DELETE", {}, nullptr, m_limits.maxBodyBytes, m_limits.timeoutMs, {});
}

// run follows redirects only for GET, so a HEAD shows its Location to the caller. setRawHeader
// replaces a header of the same name set by makeRequest.
HttpResult WebHttpClient::headNoRedirect(const QUrl &url, const RawHeaders &extraHeaders)
{
    QNetworkRequest req = makeRequest(url);
    for (const auto &h : extraHeaders)
        req.setRawHeader(h.first, h.second);
    return run(req, "HEAD", {}, nullptr, m_limits.maxBodyBytes, m_limits.timeoutMs, {});
}

HttpResult WebHttpClient::download(const QUrl &url, QIODevice *sink, qint64 maxBytes, int timeoutMs,
                                   const std::function<void(qint64, qint64)> &progress)
{
    return run(makeRequest(url), "GET", {}, sink, maxBytes, timeoutMs, progress);
}

HttpResult WebHttpClient::run(const QNetworkRequest &request, const QByteArray &verb, const QByteArray &body,
                              QIODevice *sink, qint64 maxBytes, int timeoutMs,
                              const std::function<void(qint64, qint64)> &progress)
{
    // Redirects are followed here, one request at a time, so that the limit is exact and
    // one time limit covers all hops. Only GET follows them.
    const bool follow = verb == "GET";
    // One deadline covers all hops. The minimum of 1 ms keeps a zero or negative limit valid.
    QDeadlineTimer deadline(std::max(1, timeoutMs));
    QNetworkRequest current = request;
    for (int redirects = 0;; ++redirects) {
        QUrl location;
        HttpResult result =
            runOnce(current, verb, body, sink, maxBytes, deadline, timeoutMs, progress, follow ? &location : nullptr);
        // An empty location ends the loop. That is every non-GET request, since none is asked for.
        if (location.isEmpty())
            return result;
        // Example: with maxRedirects 3, three redirects are followed and the fourth Location makes
        // the result Failed.
        if (redirects >= m_limits.maxRedirects) {
            result.outcome = HttpOutcome::Failed;
            result.errorText = QStringLiteral("more than %1 redirects").arg(m_limits.maxRedirects);
            return result;
        }
        // resolved turns a relative Location into a full address against the current one.
        const QUrl next = current.url().resolved(location);
        // A move from https to any other scheme is refused.
        if (current.url().scheme() == QLatin1String("https") && next.scheme() != QLatin1String("https")) {
            result.outcome = HttpOutcome::Failed;
            result.errorText = QStringLiteral("redirect from https to ") + next.scheme();
            return result;
        }
        current.setUrl(next);
    }
}

HttpResult WebHttpClient::runOnce(const QNetworkRequest &request, const QByteArray &verb, const QByteArray &body,
                                  QIODevice *sink, qint64 maxBytes, const QDeadlineTimer &deadline, int timeoutMs,
                                  const std::function<void(qint64, qint64)> &progress, QUrl *redirectTo)
{
    HttpResult result;
    QNetworkRequest req = request;
    // Manual policy makes Qt hand back 3xx replies, so run counts the hops.
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply *reply = nullptr;
    if (verb == "GET")
        reply = m_nam->get(req);
    else if (verb == "HEAD")
        reply = m_nam->head(req);
    else if (verb == "POST")
        reply = m_nam->post(req, body);
    else
        reply = m_nam->sendCustomRequest(req, verb);

    QByteArray received;
    qint64 receivedCount = 0;
    bool timedOut = false;
    bool tooLarge = false;
    bool sinkFailed = false;

    // A negative maxBytes means no cap.
    const auto tooBig = [&](qint64 n) { return maxBytes >= 0 && n > maxBytes; };
    // Only true when redirects are followed (redirectTo given) for a 3xx status with a Location
    // header.
    const auto isRedirect = [&] {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        return redirectTo && status >= 300 && status < 400 && reply->hasRawHeader("Location");
    };

    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    // The flag tells this abort apart from the others, which all show up as a network error too.
    QObject::connect(&timer, &QTimer::timeout, reply, [&] {
        timedOut = true;
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [&] {
        // Refuse an announced oversize body before any of it is read.
        const QVariant len = reply->header(QNetworkRequest::ContentLengthHeader);
        // A redirect's own body length is not checked against the cap.
        if (len.isValid() && tooBig(len.toLongLong()) && !isRedirect()) {
            tooLarge = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] {
        const QByteArray chunk = reply->readAll();
        // The chunk is read before the redirect check, so a redirect body is drained and dropped.
        if (isRedirect())
            return; // the body of a redirect is not the answer
        receivedCount += chunk.size();
        if (tooBig(receivedCount)) {
            tooLarge = true;
            reply->abort();
            return;
        }
        if (sink) {
            // A short write aborts the transfer.
            if (sink->write(chunk) != chunk.size()) {
                sinkFailed = true;
                reply->abort();
            }
        } else {
            received += chunk;
        }
    });
    if (progress)
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [&](qint64 r, qint64 t) { progress(r, t); });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);

    // Only the time left on the shared deadline is given to this hop, at least 1 ms.
    timer.start(std::max<qint64>(1, deadline.remainingTime()));
    // The reply may already be finished. User input is held back while waiting.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    timer.stop();

    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    for (const auto &h : reply->rawHeaderPairs())
        result.headers.append({h.first, h.second});

    // The flags are checked before reply->error(), because each abort also sets an error and the
    // flag says which cause it was.
    if (timedOut) {
        result.unanswered = true;
        result.errorText = QStringLiteral("no answer within %1 ms").arg(timeoutMs);
    } else if (tooLarge) {
        result.outcome = HttpOutcome::BadReply;
        result.errorText = QStringLiteral("reply larger than %1 bytes").arg(maxBytes);
    } else if (sinkFailed) {
        result.errorText = QStringLiteral("cannot write the file: ") + sink->errorString();
    } else if (reply->error() != QNetworkReply::NoError) {
        // A remote close with no HTTP status counts as unanswered: the request may have reached
        // the service.
        result.unanswered = reply->error() == QNetworkReply::RemoteHostClosedError && result.status == 0;
        result.errorText = reply->errorString();
    } else if (isRedirect()) {
        *redirectTo = QUrl::fromEncoded(reply->rawHeader("Location").trimmed());
        result.errorText = QStringLiteral("redirect");
    } else if (redirectTo && result.status >= 300 && result.status < 400) {
        result.errorText = QStringLiteral("HTTP %1 without a location").arg(result.status);
    } else {
        const QByteArray rest = reply->readAll(); // whatever readyRead did not see
        receivedCount += rest.size();
        // The bytes as they came on the wire: Qt's own decompression counts the inflated ones.
        const QByteArray wireEncoding = result.header("Content-Encoding").trimmed().toLower();
        // Touching sets Accept-Encoding by hand, so Qt leaves its body compressed and the count
        // matches the wire. For other encoded replies the length check is skipped.
        const bool countedOnWire = wireEncoding.isEmpty() || wireEncoding == "identity" || m_kind == Kind::Touching;
        const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
        // (a HEAD's length is that of the body a GET would bring, and none comes)
        if (verb != "HEAD" && countedOnWire && announced.isValid() && receivedCount < announced.toLongLong()) {
            // The peer closed before the whole body came (on a busy machine Qt may end such a
            // reply without an error): a part of an answer is no answer.
            result.errorText =
                QStringLiteral("reply cut at %1 of %2 bytes").arg(receivedCount).arg(announced.toLongLong());
        } else if (tooBig(receivedCount)) {
            result.outcome = HttpOutcome::BadReply;
            result.errorText = QStringLiteral("reply larger than %1 bytes").arg(maxBytes);
        } else if (sink) {
            // The rest goes to the sink like every earlier chunk.
            if (!rest.isEmpty() && sink->write(rest) != rest.size())
                result.errorText = QStringLiteral("cannot write the file: ") + sink->errorString();
            else
                result.outcome = HttpOutcome::Ok;
        } else {
            received += rest;
            const QByteArray encoding = result.header("Content-Encoding").trimmed().toLower();
            // Only Touching bodies are inflated here, and the inflated size is capped by the same
            // maxBytes.
            if (m_kind == Kind::Touching && (encoding == "gzip" || encoding == "deflate")) {
                QByteArray inflated;
                if (inflateBody(encoding, received, maxBytes, &inflated)) {
                    result.body = inflated;
                    result.outcome = HttpOutcome::Ok;
                } else {
                    result.outcome = HttpOutcome::BadReply;
                    result.errorText = QStringLiteral("compressed reply cannot be read");
                }
            } else {
                result.body = received;
                result.outcome = HttpOutcome::Ok;
            }
        }
    }
    // The reply is freed later by the event loop, after the result has been copied out of it.
    reply->deleteLater();
    return result;
}

bool inflateBody(const QByteArray &encoding, const QByteArray &data, qint64 maxBytes, QByteArray *out)
{
    out->clear();
    // gzip: 16 + MAX_WBITS; "deflate" is meant as zlib data but some servers send raw
    // deflate, so try zlib (auto-detected with gzip) first and raw second.
    const int attempts[2] = {encoding == "gzip" ? 16 + MAX_WBITS : 32 + MAX_WBITS, -MAX_WBITS};
    for (int windowBits : attempts) {
        z_stream zs{};
        // A stream that cannot start ends every attempt.
        if (inflateInit2(&zs, windowBits) != Z_OK)
            return false;
        zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
        zs.avail_in = static_cast<uInt>(data.size());
        QByteArray result;
        char buf[16384];
        int rc = Z_OK;
        bool overflow = false;
        // Inflates in 16 KiB pieces until the stream ends or zlib reports a stop.
        while (rc == Z_OK) {
            zs.next_out = reinterpret_cast<Bytef *>(buf);
            zs.avail_out = sizeof buf;
            rc = inflate(&zs, Z_NO_FLUSH);
            const qsizetype produced = qsizetype(sizeof buf) - zs.avail_out;
            // The cap is checked before appending, so the output never goes past maxBytes.
            if (maxBytes >= 0 && result.size() + produced > maxBytes) {
                overflow = true;
                break;
            }
            result.append(buf, produced);
            // No input left and no progress means the stream was cut short.
            if (rc == Z_BUF_ERROR && zs.avail_in == 0)
                break; // truncated stream
        }
        inflateEnd(&zs);
        if (overflow)
            return false;
        // Only a reached stream end counts as success.
        if (rc == Z_STREAM_END) {
            *out = result;
            return true;
        }
        if (encoding == "gzip")
            return false;
    }
    return false;
}

// UTF-8 first, then every byte outside the unreserved set is percent-encoded, so "&", "=" and "/"
// cannot split a query value or a path segment.
QByteArray encodeQueryValue(const QString &value)
{
    return value.toUtf8().toPercentEncoding();
}

QByteArray jsonString(const QString &text)
{
    QString out(QStringLiteral("\""));
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        switch (c) {
        case '"': out += QStringLiteral("\\\""); break;
        case '\\': out += QStringLiteral("\\\\"); break;
        case '\n': out += QStringLiteral("\\n"); break;
        case '\r': out += QStringLiteral("\\r"); break;
        case '\t': out += QStringLiteral("\\t"); break;
        default:
            if (c < 0x20)
                out += QStringLiteral("\\u%1").arg(int(c), 4, 16, QLatin1Char('0'));
            else
                out += ch;
        }
    }
    out += QLatin1Char('"');
    return out.toUtf8();
}

// Every value is written as a string: the pair ("a", "1") gives {"a":"1"}.
QByteArray jsonStringObject(const QList<QPair<QString, QString>> &members)
{
    QByteArray out("{");
    for (qsizetype i = 0; i < members.size(); ++i) {
        if (i)
            out += ',';
        out += jsonString(members[i].first) + ':' + jsonString(members[i].second);
    }
    out += '}';
    return out;
}

// The base is trimmed and the path must already be encoded. StrictMode turns malformed input into
// an invalid QUrl instead of a corrected one.
QUrl joinUrl(const QString &base, const QByteArray &encodedPathAndQuery)
{
    return QUrl::fromEncoded(base.trimmed().toUtf8() + encodedPathAndQuery, QUrl::StrictMode);
}

} // namespace web
