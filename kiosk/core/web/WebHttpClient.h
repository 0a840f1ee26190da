#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>

#include <functional>

class QDeadlineTimer;
class QIODevice;
class QNetworkAccessManager;
class QNetworkRequest;

namespace web {

using RawHeaders = QList<QPair<QByteArray, QByteArray>>;

// How one blocking call ended. Failed: no answer to work with (no connection, time limit,
// an HTTP error status, too many redirects). BadReply: an answer came but cannot be used
// (larger than the body limit, compressed data that does not inflate).
enum class HttpOutcome { Ok, Failed, BadReply };

struct HttpResult
{
    HttpOutcome outcome = HttpOutcome::Failed;
    int status = 0;     // HTTP status, 0 when none arrived
    QByteArray body;    // inflated; empty unless Ok
    QString errorText;  // for the log
    RawHeaders headers; // response headers of the last hop
    // The request went out and no answer came (time limit, or the peer closed on it): what the
    // peer did with it is not known.
    bool unanswered = false;

    bool ok() const { return outcome == HttpOutcome::Ok; }
    QByteArray header(const QByteArray &name) const; // case-insensitive, empty when absent
};

// Every call ends within timeoutMs; at most maxRedirects redirects are followed; a body
// above maxBodyBytes is refused, never held in full.
struct HttpLimits
{
    int timeoutMs = 15000;
    int maxRedirects = 5;
    qint64 maxBodyBytes = 1024 * 1024;
};

// Blocking HTTP client on QNetworkAccessManager. The wait runs a local event loop, so
// timers, sockets and window messages keep going while a call is out.
//   Maker    - the maker's web services (IdHTTP): cookies, Accept-Charset "euc-kr";
//              gzip is left to QNetworkAccessManager.
//   Touching - the Touching service (IdTOUCHING): no cookies, fixed Accept-Encoding,
//              so gzip and deflate replies are inflated here with zlib; bearer token.
class WebHttpClient : public QObject
{
    Q_OBJECT
public:
    enum class Kind { Maker, Touching };

    explicit WebHttpClient(Kind kind, QObject *parent = nullptr);
    ~WebHttpClient() override;

    Kind kind() const { return m_kind; }
    HttpLimits &limits() { return m_limits; }
    const HttpLimits &limits() const { return m_limits; }

    // Touching only: sent as "Authorization: Bearer <token>"; never logged.
    void setBearerToken(const QString &token) { m_token = token; }

    static const QByteArray &userAgent();

    HttpResult get(const QUrl &url);
    HttpResult post(const QUrl &url, const QByteArray &body, const QByteArray &contentType);
    HttpResult deleteResource(const QUrl &url);

    // One HEAD request that does not follow redirects (the caller reads "Location").
    HttpResult headNoRedirect(const QUrl &url, const RawHeaders &extraHeaders);

    // GET streamed into sink (nothing kept in memory). Follows redirects up to the limit.
    // progress(received, total) is called as data arrives; total is -1 when unknown.
    HttpResult download(const QUrl &url, QIODevice *sink, qint64 maxBytes, int timeoutMs,
                        const std::function<void(qint64, qint64)> &progress = {});

private:
    QNetworkRequest makeRequest(const QUrl &url) const;
    HttpResult run(const QNetworkRequest &request, const QByteArray &verb, const QByteArray &body, QIODevice *sink,
                   qint64 maxBytes, int timeoutMs, const std::function<void(qint64, qint64)> &progress);
    HttpResult runOnce(const QNetworkRequest &request, const QByteArray &verb, const QByteArray &body, QIODevice *sink,
                       qint64 maxBytes, const QDeadlineTimer &deadline, int timeoutMs,
                       const std::function<void(qint64, qint64)> &progress, QUrl *redirectTo);

    Kind m_kind;
    HttpLimits m_limits;
    QString m_token;
    QNetworkAccessManager *m_nam;
};

// Inflates a gzip ("gzip") or zlib/raw deflate ("deflate") body; false when the data is
// corrupt or the result would exceed maxBytes.
bool inflateBody(const QByteArray &encoding, const QByteArray &data, qint64 maxBytes, QByteArray *out);

// Percent-encodes a value for a query (UTF-8; every byte outside A-Z a-z 0-9 - . _ ~).
QByteArray encodeQueryValue(const QString &value);

// A one-line JSON object with every value a quoted, escaped string, keys in the given order.
QByteArray jsonStringObject(const QList<QPair<QString, QString>> &members);
// A JSON string literal (quotes included) of the text, escaped.
QByteArray jsonString(const QString &text);

// Base address (as configured, e.g. "http://host") + an already encoded path and query.
QUrl joinUrl(const QString &base, const QByteArray &encodedPathAndQuery);

} // namespace web
