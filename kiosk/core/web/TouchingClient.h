#pragma once

#include "core/web/WebServiceSettings.h"

#include <QByteArray>
#include <QString>

namespace web {
class WebHttpClient;
}

// Client of the Touching points service (REST, UTF-8). Uses its own client (Touching kind)
// with the bearer token TouchingID, which never reaches the log.
class TouchingClient
{
public:
    TouchingClient(web::WebHttpClient &http, WebServiceSettings &settings, WebMessageFn message = {});

    bool T_Shopinfo();
    QString GetT_Shop_Token(const QString &shopId);
    QString T_GGinfo(const QString &tel);
    // coupons: comma-separated coupon identities (quoted or not), empty for none.
    QString T_saves_io(const QString &tel, const QString &miles, const QString &coupons, const QString &totalAmount,
                       QString &date, QString &time, QString &balance);
    bool T_saves_io_c(const QString &mileLogId, QString &date, QString &time, QString &balance);

    // The last call went out and got no answer: the service may have done it.
    bool lastUnanswered() const { return m_unanswered; }

    static const QString kShopReadFailMsg; // shop reply without "shop"
    static const QString kShopMismatchMsg; // shop identity differs
    static const QString kShopCommFailMsg; // unreadable reply of T_Shopinfo and T_GGinfo
    static const QString kCommFailMsg;     // unreadable reply of the other routines

    // Service replies: UTF-8 when valid UTF-8, else CP949.
    static QString decodeReply(const QByteArray &body);
    // "YYYY-MM-DD HH:MM:SS" -> "YYYYMMDD", "HHMMSS".
    static void splitTimest(const QString &timest, QString &date, QString &time);

private:
    enum class Kind { Failed, Bad, Ok };
    struct Reply
    {
        Kind kind = Kind::Failed;
        QString text;
        QString error;
    };
    Reply send(const char *routine, const QByteArray &verb, const QByteArray &pathAndQuery,
               const QByteArray &body = {});
    void badReply(const char *routine, const Reply &reply, const QString &message);

    void show(const QString &text); // style 2, through DunmoMsg unless told otherwise

    web::WebHttpClient &m_http;
    WebServiceSettings &m_s;
    WebMessageFn m_message;
    bool m_unanswered = false;
};
