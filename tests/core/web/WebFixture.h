#pragma once

#include "WebStandIn.h"
#include "core/web/WebHttpClient.h"
#include "core/web/WebServiceSettings.h"
#include "support/TempDir.h"
#include "support/WaitUntil.h"

#include <QJsonDocument>
#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>

// A program folder with a log, the scripted web stand-in and the settings pointing at it.
// Messages go through DunmoMsg's test hook, so they appear in the log.
class WebFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Message boxes must answer at once, whatever environment the runner gave us.
        if (qEnvironmentVariableIsEmpty("KIOSK_TEST_MSGBOX"))
            qputenv("KIOSK_TEST_MSGBOX", "OK");
        ASSERT_TRUE(server.start());
        settings.WEBSVCURL = server.baseUrl();
        settings.TOUCHINGURL = server.baseUrl();
        settings.GMZ = QStringLiteral("1234");
        settings.COMPNO = QStringLiteral("77");
        settings.CAUTION_CALL_TEL = QStringLiteral("0212345678");
        settings.TouchingID = QStringLiteral("Tk9aBcDeFgHiJkLmNoPqRsTuVwXyZ012");
        settings.TouchingShopID = QStringLiteral("S100");
        // the server answers: a test of a silent one sets a short limit itself
        maker.limits().timeoutMs = int(kWaitLimit.count());
        touching.limits().timeoutMs = int(kWaitLimit.count());
    }

    QString log() const { return folder.todaysLog(); }
    // The message shown through DunmoMsg (its test hook logs the text, then its answer).
    bool shown(const QString &text) const
    {
        // The log shows a message's own line breaks as escapes.
        const QString logged = QString(text)
                                   .replace(QLatin1Char('\r'), QStringLiteral("\\r"))
                                   .replace(QLatin1Char('\n'), QStringLiteral("\\n"));
        return log().contains(logged + QStringLiteral("\r\n"))
               && log().contains(QStringLiteral("DunmoMsg(test) style 2"));
    }
    bool anyMessage() const { return log().contains(QStringLiteral("DunmoMsg(test)")); }

    RecordedRequest only(const QByteArray &path) const
    {
        const auto list = server.received(path);
        EXPECT_EQ(list.size(), 1) << path.constData();
        return list.value(0);
    }

    static QJsonObject jsnd(const RecordedRequest &r)
    {
        QJsonParseError err{};
        const QJsonDocument doc = QJsonDocument::fromJson(r.queryValue(QStringLiteral("JSND")).toUtf8(), &err);
        EXPECT_EQ(err.error, QJsonParseError::NoError) << r.target.constData();
        return doc.object();
    }

    TestProgramFolder folder;
    WebStandIn server;
    WebServiceSettings settings;
    web::WebHttpClient maker{web::WebHttpClient::Kind::Maker};
    web::WebHttpClient touching{web::WebHttpClient::Kind::Touching};
};

// A closed port on the loopback: the stand-in is started and stopped again.
inline QString closedBaseUrl()
{
    WebStandIn probe;
    probe.start();
    return probe.baseUrl();
}
