#pragma once

#include "core/web/WebServiceSettings.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace web {
class WebHttpClient;
}

// Client of the maker's membership web service: members, sales, points, stamps, coupons
// and SMS. Every call is one blocking GET on the shared client (Maker kind). A failed
// request is logged and gives the empty result; a refusal or an unreadable reply shows
// the service's or our message and gives the refusal value.
class MemberService
{
public:
    MemberService(web::WebHttpClient &http, WebServiceSettings &settings, WebMessageFn message = {});

    QString GetPhoneToGGNO(const QString &tel);
    QString GetPhoneToGGNONPOINT(const QString &tel, QString &point);
    QString m_msales_in(const QString &ggno, const QString &saleAmt, const QString &menuNames, const QString &adName,
                        const QString &saveAmt);
    bool m_msales_in_c(const QString &ggno, const QString &seqNo);
    QString m_saves_io(const QString &ggno, const QString &saveAmt, const QString &useAmt, const QString &menuNames,
                       const QString &saleNo, QString &date, QString &time, QString &balance);
    QString m_saves_io_v2(const QString &ggno, const QString &totalAmt, const QString &itemCount,
                          const QString &payKind, const QString &menuNames, const QString &saleNo, QString &date,
                          QString &time, QString &savedAmt, QString &balance);
    bool m_saves_io_c(const QString &seqNo, const QString &ggno, const QString &cancelSave, const QString &cancelUse,
                      QString &date, QString &time, QString &balance);
    bool m_saves_io_c_v2(const QString &seqNo, const QString &ggno, QString &date, QString &time, QString &balance);
    QString GetCompNo();
    QString GetGMZinfo();
    QString GetCouponInfo(const QString &ggno);
    QString ASPCouponUSE(const QString &couponNo);
    QString ASPCouponCancel(const QString &couponNo);
    bool SMS_MSG_Send(const QString &text);
    void COMMON_SMS_MSG_Send(const QString &text);

    // The last call went out and got no answer: the service may have done it.
    bool lastUnanswered() const { return m_unanswered; }

    static const QString kCommFailMsg;   // unreadable reply of a member routine
    static const QString kCouponNoReply; // coupon routines without a reply

private:
    enum class Kind { Failed, Bad, Ok };
    struct Reply
    {
        Kind kind = Kind::Failed;
        QString text;
        QString error;
    };
    Reply call(const char *routine, const QByteArray &pathAndQuery);
    // The common reply handling: true when "RESULT" is "1"; otherwise the refusal or the
    // unreadable reply was shown (and logged).
    bool accepted(const char *routine, const Reply &reply);
    QString coupon(const char *routine, const QString &couponNo, const QString &gubun, const QString &ok);
    QByteArray jsnd(const QList<QPair<QString, QString>> &members, const char *logAs);

    void show(const QString &text); // style 2, through DunmoMsg unless told otherwise

    web::WebHttpClient &m_http;
    WebServiceSettings &m_s;
    WebMessageFn m_message;
    bool m_unanswered = false;
};
