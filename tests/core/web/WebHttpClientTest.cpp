#include "WebFixture.h"
#include "support/WaitUntil.h"

#include <QElapsedTimer>
#include <QTimer>

using web::HttpOutcome;
using web::WebHttpClient;

using HttpClient = WebFixture;

// Maker keeps cookies: the second request sends the first reply's name=value, without its path
// attribute.
TEST_F(HttpClient, MakerHeadersAndCookies)
{
    ScriptedAnswer first = ScriptedAnswer::text("{}");
    first.addHeader("Set-Cookie", "ASPSESSION=abc; path=/");
    server.answer("/first", first);
    server.answer("/second", ScriptedAnswer::text("{}"));
    ASSERT_TRUE(maker.get(QUrl(server.baseUrl() + "/first")).ok());
    ASSERT_TRUE(maker.get(QUrl(server.baseUrl() + "/second")).ok());

    const RecordedRequest r = only("/second");
    EXPECT_EQ(r.header("User-Agent"), "Mozilla/3.0 (compatible; Indy Library)");
    EXPECT_EQ(r.header("Accept"), "text/html");
    EXPECT_EQ(r.header("Accept-Charset"), "euc-kr");
    EXPECT_EQ(r.header("Connection").toLower(), "keep-alive");
    EXPECT_EQ(r.header("Cookie"), "ASPSESSION=abc");
}

// Touching sends its bearer token and its own header set on GET and POST alike, and ignores
// Set-Cookie.
TEST_F(HttpClient, TouchingHeadersWithoutCookies)
{
    ScriptedAnswer a = ScriptedAnswer::text("{}");
    a.addHeader("Set-Cookie", "S=1; path=/");
    server.answer("/x", a);
    touching.setBearerToken(settings.TouchingID);
    ASSERT_TRUE(touching.get(QUrl(server.baseUrl() + "/x")).ok());
    ASSERT_TRUE(touching.post(QUrl(server.baseUrl() + "/x"), "{}", "application/json; charset=utf-8").ok());

    const auto list = server.received("/x");
    ASSERT_EQ(list.size(), 2);
    for (const RecordedRequest &r : list) {
        EXPECT_EQ(r.header("User-Agent"), "Mozilla/3.0 (compatible; Indy Library)");
        EXPECT_EQ(r.header("Authorization"), "Bearer " + settings.TouchingID.toUtf8());
        EXPECT_EQ(r.header("Cache-Control"), "no-cache");
        EXPECT_EQ(r.header("Accept"), "*/*");
        EXPECT_EQ(r.header("Accept-Charset"), "utf-8");
        EXPECT_EQ(r.header("Accept-Encoding"), "gzip, deflate, sdch");
        EXPECT_EQ(r.header("Accept-Language"), "ko,en-US;q=0.8,en;q=0.6,ja;q=0.4");
        EXPECT_FALSE(r.hasHeader("Cookie"));
    }
    // Only the POST carries a Content-Type.
    EXPECT_FALSE(list[0].hasHeader("Content-Type"));
    EXPECT_EQ(list[1].header("Content-Type"), "application/json; charset=utf-8");
}

TEST_F(HttpClient, TimeLimitOnSilentOrSlowServerKeepsEventsRunning)
{
    ScriptedAnswer silent;
    silent.silent = true;
    server.answer("/silent", silent);
    ScriptedAnswer slow = ScriptedAnswer::text("{}");
    slow.delayMs = int(kWaitLimit.count()); // an answer no step of the test waits for
    server.answer("/slow", slow);
    // Below the fixture's long limit, so the 300 ms limit must be the one that ends each wait, as
    // the error text shows.
    maker.limits().timeoutMs = 300;

    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    // A 20 ms ticker can only fire during the wait if the client keeps processing events while it
    // waits.
    ticker.start(20);

    for (const char *path : {"/silent", "/slow"}) {
        QElapsedTimer clock;
        clock.start();
        const int ticksBefore = ticks;
        const web::HttpResult r = maker.get(QUrl(server.baseUrl() + path));
        // ended by the limit set here, not by the default one nor by the late answer
        EXPECT_EQ(r.outcome, HttpOutcome::Failed) << path;
        EXPECT_EQ(r.errorText, QStringLiteral("no answer within 300 ms")) << path;
        // 250 rather than 300 leaves room for timer granularity while still proving the wait was
        // not cut short.
        EXPECT_GE(clock.elapsed(), 250) << path;
        // Timers kept running during the wait: the ticker, due long before the limit, came
        // inside it. How often it came depends on the machine's load, that it came does not.
        EXPECT_GT(ticks, ticksBefore) << path;
    }
}

TEST_F(HttpClient, RedirectLimit)
{
    server.answer("/loop", ScriptedAnswer::redirect("/loop"));
    server.answer("/hop1", ScriptedAnswer::redirect("/hop2"));
    server.answer("/hop2", ScriptedAnswer::text("{\"A\":\"1\"}"));
    maker.limits().maxRedirects = 3;

    const web::HttpResult loop = maker.get(QUrl(server.baseUrl() + "/loop"));
    EXPECT_EQ(loop.outcome, HttpOutcome::Failed) << loop.status << " " << loop.errorText.toStdString();
    EXPECT_EQ(server.received("/loop").size(), 4); // the request and three redirects
    // ended by the redirect limit as the fourth redirect came, not by the time limit
    EXPECT_GE(loop.status, 300);
    EXPECT_LT(loop.status, 400);
    // The loop is ended by the redirect count, and the error text names the limit.
    EXPECT_EQ(loop.errorText, QStringLiteral("more than 3 redirects"));

    const web::HttpResult hops = maker.get(QUrl(server.baseUrl() + "/hop1"));
    // A single redirect is within the limit, and the final body is returned.
    EXPECT_TRUE(hops.ok());
    EXPECT_EQ(hops.body, "{\"A\":\"1\"}");
}

TEST_F(HttpClient, ErrorsOversizeAndDownServer)
{
    server.answer("/err", ScriptedAnswer::text("{\"RESULT\":\"1\"}", 500));
    server.answer("/big", ScriptedAnswer::text(QByteArray(5000, 'x')));
    ScriptedAnswer cut = ScriptedAnswer::text("{\"RESULT\":\"1\"");
    cut.announcedLength = 400; // connection closes before the announced end
    server.answer("/cut", cut);
    // A 5000-byte body exceeds this 1000-byte limit.
    maker.limits().maxBodyBytes = 1000;

    const web::HttpResult err = maker.get(QUrl(server.baseUrl() + "/err"));
    EXPECT_EQ(err.outcome, HttpOutcome::Failed);
    EXPECT_EQ(err.status, 500);
    // An error status fails and drops the body, even though this one is valid JSON.
    EXPECT_TRUE(err.body.isEmpty());

    const web::HttpResult big = maker.get(QUrl(server.baseUrl() + "/big"));
    // Too large a body is a bad reply, not a transport failure, and no partial body is kept.
    EXPECT_EQ(big.outcome, HttpOutcome::BadReply);
    EXPECT_TRUE(big.body.isEmpty());

    // A body shorter than its announced length counts as a failed transfer.
    EXPECT_EQ(maker.get(QUrl(server.baseUrl() + "/cut")).outcome, HttpOutcome::Failed);

    const web::HttpResult down = maker.get(QUrl(closedBaseUrl() + "/x"));
    EXPECT_EQ(down.outcome, HttpOutcome::Failed);
    // A refused connection fails with a non-empty error text.
    EXPECT_FALSE(down.errorText.isEmpty());
}

TEST_F(HttpClient, TouchingInflatesGzipAndDeflate)
{
    const QByteArray json = "{\"shop\":{\"id\":\"S100\",\"name\":\"" + QString::fromUtf8("가게").toUtf8() + "\"}}";
    // The same JSON, non-ASCII text included, must come back byte for byte after each encoding is
    // inflated.
    for (const QByteArray enc : {QByteArray("gzip"), QByteArray("deflate")}) {
        ScriptedAnswer a = ScriptedAnswer::text(json);
        a.contentEncoding = enc;
        server.answer("/z", a);
        const web::HttpResult r = touching.get(QUrl(server.baseUrl() + "/z"));
        EXPECT_TRUE(r.ok()) << enc.constData();
        EXPECT_EQ(r.body, json) << enc.constData();
    }

    ScriptedAnswer corrupt = ScriptedAnswer::text("not gzip at all");
    // The gzip header is set by hand over plain text, so inflating fails and the reply is bad.
    corrupt.addHeader("Content-Encoding", "gzip");
    server.answer("/corrupt", corrupt);
    EXPECT_EQ(touching.get(QUrl(server.baseUrl() + "/corrupt")).outcome, HttpOutcome::BadReply);

    // Small on the wire, too large once inflated.
    ScriptedAnswer bomb = ScriptedAnswer::text(QByteArray(4 * 1024 * 1024, ' '));
    bomb.contentEncoding = "gzip";
    server.answer("/bomb", bomb);
    EXPECT_EQ(touching.get(QUrl(server.baseUrl() + "/bomb")).outcome, HttpOutcome::BadReply);
}

TEST(HttpEncoding, ValuesEncodedOnce)
{
    const QString name = QStringLiteral("김치 \"찌개\"&밥=1\\x");
    const QByteArray enc = web::encodeQueryValue(name);
    EXPECT_FALSE(enc.contains('&'));
    EXPECT_FALSE(enc.contains('='));
    EXPECT_FALSE(enc.contains('"'));
    EXPECT_FALSE(enc.contains(' '));
    // Encoded once: a single percent-decode followed by UTF-8 gives back the exact name, and none
    // of the separators survive unescaped.
    EXPECT_EQ(QString::fromUtf8(QByteArray::fromPercentEncoding(enc)), name);

    // Quotes, the backslash and the newline must be escaped so the object parses back to the same
    // values; QJsonObject lists its keys sorted.
    const QByteArray obj = web::jsonStringObject({{QStringLiteral("MENUNM"), name}, {QStringLiteral("B"), "\n"}});
    const QJsonObject parsed = QJsonDocument::fromJson(obj).object();
    EXPECT_EQ(parsed.keys(), (QStringList{"B", "MENUNM"}));
    EXPECT_EQ(parsed.value("MENUNM").toString(), name);
    EXPECT_EQ(parsed.value("B").toString(), "\n");
}
