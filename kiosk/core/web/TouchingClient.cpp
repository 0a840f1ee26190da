/*
 * Talks to the Touching points service over REST with JSON bodies. It reads the shop and its point
 * rules, gets a shop token, looks a member up by phone, saves or uses miles and coupons, and
 * cancels a mile log. Every routine goes through send, which sets the bearer token from
 * TouchingID, makes one request on the client passed in, records whether it went unanswered, and
 * sorts the outcome into Failed, Bad or Ok. Failed is only logged, while Bad is logged and shown
 * through badReply. Fields are then picked out of the reply text with the GetParameter readers.
 */
#include "core/web/TouchingClient.h"

#include "core/runtime/Cp949.h"
#include "core/runtime/Log.h"
#include "core/text/Common.h"
#include "core/text/Message.h"
#include "core/web/KeyReaders.h"
#include "core/web/WebHttpClient.h"

#include <QRegularExpression>

#include <cmath>

const QString TouchingClient::kShopReadFailMsg =
    QStringLiteral("터칭매장정보 읽기실패\r다음 시도시 재요청합니다.\r잠시 후 재시도하십시요");
const QString TouchingClient::kShopMismatchMsg =
    QStringLiteral("터칭매장정보 불일치\r포인트설정을 확인 후 재시도하십시요");
const QString TouchingClient::kShopCommFailMsg =
    QStringLiteral("통신실패-터칭매장정보 읽기실패\r다음 시도시 재요청합니다.\r잠시 후 재시도하십시요");
const QString TouchingClient::kCommFailMsg =
    QStringLiteral("통신실패-창을 닫고 잠시 후 다시 시도하십시오.\r증상이 지속적일때는 인터넷을 확인하십시요");

namespace {

// Content type of every POST body.
const QByteArray kJson("application/json; charset=utf-8");

// Accepts an optional minus, digits and an optional fraction with at least one digit: "12" and
// "-3.5" pass, while "1.", ".5", "1e3" and "" fail.
bool isJsonNumber(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("^-?[0-9]+(\\.[0-9]+)?$"));
    return re.match(text).hasMatch();
}

// The coupon argument as the content of a JSON array: numbers stay numbers, every other
// identity becomes an escaped string, so an identity cannot add members to the body.
QByteArray couponArrayContent(const QString &coupons)
{
    QByteArray out;
    // Example: ` 12 , "A1" ,, ""` gives 12,"A1". The empty part is dropped, "A1" loses its quotes
    // and is escaped again, and the quotes-only item becomes empty and is skipped.
    for (QString item : coupons.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        item = item.trimmed();
        if (item.size() >= 2 && item.startsWith(QLatin1Char('"')) && item.endsWith(QLatin1Char('"')))
            item = item.mid(1, item.size() - 2);
        if (item.isEmpty())
            continue;
        if (!out.isEmpty())
            out += ',';
        out += isJsonNumber(item) ? item.toUtf8() : web::jsonString(item);
    }
    return out;
}

// An empty text, a fraction or any non-integer gives 0.
int toIntOr0(const QString &text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : 0;
}

// The token never reaches the log: its value is blanked in a logged reply.
QString withoutToken(QString text)
{
    // Keeps the key and the quotes, replacing only the value with ****.
    static const QRegularExpression re(QStringLiteral("(\"token\"\\s*:\\s*\")[^\"]*(\")"));
    return text.replace(re, QStringLiteral("\\1****\\2"));
}

} // namespace

TouchingClient::TouchingClient(web::WebHttpClient &http, WebServiceSettings &settings, WebMessageFn message)
    : m_http(http)
    , m_s(settings)
    , m_message(std::move(message))
{
}

QString TouchingClient::decodeReply(const QByteArray &body)
{
    return cp949::isValidUtf8(body) ? QString::fromUtf8(body) : cp949::decode(body);
}

// Fixed positions: the date comes from the first 10 characters and the time from the 8 after the
// separator. A shorter text gives shorter or empty parts.
void TouchingClient::splitTimest(const QString &timest, QString &date, QString &time)
{
    date = timest.left(10).remove(QLatin1Char('-'));
    time = timest.mid(11, 8).remove(QLatin1Char(':'));
}

TouchingClient::Reply TouchingClient::send(const char *routine, const QByteArray &verb, const QByteArray &pathAndQuery,
                                           const QByteArray &body)
{
    // Set before every request, so a changed TouchingID takes effect at the next call.
    m_http.setBearerToken(m_s.TouchingID);
    const QUrl url = web::joinUrl(m_s.TOUCHINGURL, pathAndQuery);
    web::HttpResult r;
    if (verb == "GET")
        r = m_http.get(url);
    else if (verb == "POST")
        r = m_http.post(url, body, kJson);
    else
        r = m_http.deleteResource(url);
    // Recorded before the outcome checks, so it reflects the latest call even when that call
    // failed.
    m_unanswered = r.unanswered;

    Reply reply;
    if (r.outcome == web::HttpOutcome::Failed) {
        reply.error = r.errorText;
        SetErrorLog(QString::fromLatin1(routine) + QStringLiteral(": ") + r.errorText);
        return reply;
    }
    if (r.outcome == web::HttpOutcome::BadReply) {
        reply.kind = Kind::Bad;
        reply.error = r.errorText;
        return reply;
    }
    reply.text = decodeReply(r.body);
    // A text for which GetPosition gives 0 counts as Bad, so the routines never read fields from
    // it.
    if (GetPosition(reply.text) == 0) {
        reply.kind = Kind::Bad;
        reply.error = QStringLiteral("reply is not an object");
        return reply;
    }
    reply.kind = Kind::Ok;
    return reply;
}

void TouchingClient::badReply(const char *routine, const Reply &reply, const QString &message)
{
    SetErrorLog(QString::fromLatin1(routine) + QStringLiteral(": ") + reply.error);
    show(message);
}

// Failed leaves bT_Shopinfo as it was. Bad, a reply without "shop" and a shop id mismatch each
// clear it and show their own message.
bool TouchingClient::T_Shopinfo()
{
    const Reply r = send("T_Shopinfo", "GET", "/api/v1/shop");
    if (r.kind == Kind::Failed)
        return false;
    if (r.kind == Kind::Bad) {
        m_s.bT_Shopinfo = false;
        badReply("T_Shopinfo", r, kShopCommFailMsg);
        return false;
    }
    if (!r.text.contains(QLatin1String("\"shop\""))) {
        m_s.bT_Shopinfo = false;
        show(kShopReadFailMsg);
        return false;
    }
    m_s.bT_Shopinfo = true;
    const QString id = GetParameter_fNS(r.text, QStringLiteral("id"));
    // The check is skipped when the reply has no id or bDebug is "1". The configured id is
    // compared after trimming.
    if (!id.isEmpty() && m_s.bDebug != QLatin1String("1") && id != m_s.TouchingShopID.trimmed()) {
        m_s.bT_Shopinfo = false;
        SetErrorLog(QStringLiteral("T_Shopinfo: shop id ") + id + QStringLiteral(" is not ") + m_s.TouchingShopID);
        show(kShopMismatchMsg);
        return false;
    }
    PointRules &p = m_s.rules;
    // A cash rate of 0 falls back to the card rate: cash 0 and card 5 give 5 for both.
    p.CashRate = plainNumberOr0(GetParameter_fNS(r.text, QStringLiteral("mile_ratio_cash")));
    p.CardRate = plainNumberOr0(GetParameter_fNS(r.text, QStringLiteral("mile_ratio")));
    if (p.CashRate == 0)
        p.CashRate = p.CardRate;
    p.useMinPoint = toIntOr0(GetParameter_fNS(r.text, QStringLiteral("min_mile_to_use")));
    // Any mileage_type other than "Point", including none, selects stamps. The stamp amount is the
    // card rate truncated, so 2.7 gives 2.
    if (GetParameter(r.text, QStringLiteral("mileage_type")) == QLatin1String("Point")) {
        p.useStockPoint = true;
        p.useStockStamp = false;
    } else {
        p.useStockPoint = false;
        p.useStockStamp = true;
        p.StampType1Amount = int(std::trunc(p.CardRate));
        p.StampType1Max = toIntOr0(GetParameter_fNS(r.text, QStringLiteral("max_mile")));
    }
    // Applied only after every rule field is filled.
    applyPointRules(p);
    m_s.bT_Shopinfo = true;
    return true;
}

// The shop id is escaped into the body. The logged reply has its token masked.
QString TouchingClient::GetT_Shop_Token(const QString &shopId)
{
    const QByteArray body = "{\"shop_id\":" + web::jsonString(shopId) + '}';
    const Reply r = send("GetT_Shop_Token", "POST", "/api/v1/tokens", body);
    if (r.kind == Kind::Failed)
        return {};
    if (r.kind == Kind::Bad) {
        badReply("GetT_Shop_Token", r, kCommFailMsg);
        return {};
    }
    SetErrorLog(QStringLiteral("GetT_Shop_Token: ") + withoutToken(r.text));
    if (!r.text.contains(QLatin1String("token")))
        return {};
    return GetParameter(r.text, QStringLiteral("token"));
}

// The phone is percent-encoded. The whole reply is returned only when it has a "milecard" member,
// so the caller reads the fields.
QString TouchingClient::T_GGinfo(const QString &tel)
{
    const Reply r = send("T_GGinfo", "GET", "/api/v1/milecards?tel=" + web::encodeQueryValue(tel));
    if (r.kind == Kind::Failed)
        return {};
    if (r.kind == Kind::Bad) {
        badReply("T_GGinfo", r, kShopCommFailMsg);
        return {};
    }
    return r.text.contains(QLatin1String("\"milecard\"")) ? r.text : QString();
}

QString TouchingClient::T_saves_io(const QString &tel, const QString &miles, const QString &coupons,
                                   const QString &totalAmount, QString &date, QString &time, QString &balance)
{
    // Unquoted members take numbers only, so that no argument can reshape the body.
    if (!isJsonNumber(miles.trimmed()) || (!totalAmount.isEmpty() && !isJsonNumber(totalAmount.trimmed()))) {
        SetErrorLog(QStringLiteral("T_saves_io: not a number: ") + miles + QLatin1Char('/') + totalAmount);
        return {};
    }
    // Example: tel "123", miles "30", no total and coupons "7" give
    // {"tel":"123","new_mile":30,"use_coupons":[7]}. total_amount is left out when it is empty.
    QByteArray body = "{\"tel\":" + web::jsonString(tel) + ",\"new_mile\":" + miles.trimmed().toUtf8();
    if (!totalAmount.isEmpty())
        body += ",\"total_amount\":" + totalAmount.trimmed().toUtf8();
    body += ",\"use_coupons\":[" + couponArrayContent(coupons) + "]}";

    const Reply r = send("T_saves_io", "POST", "/api/v1/savings", body);
    if (r.kind == Kind::Failed)
        return {};
    if (r.kind == Kind::Bad) {
        badReply("T_saves_io", r, kCommFailMsg);
        return {};
    }
    SetErrorLog(QStringLiteral("T_saves_io: ") + r.text);
    // An empty id is the failure result. Without "milelog", date and time are cleared but balance
    // is left untouched.
    const qsizetype at = r.text.indexOf(QLatin1String("milelog"));
    if (at < 0) {
        date.clear();
        time.clear();
        return {};
    }
    // Balance is read from the whole reply. id and timest are searched from 10 characters after
    // the start of "milelog", so they come from the log part.
    balance = GetParameter_fNS(r.text, QStringLiteral("current_mile"));
    const QString log = r.text.mid(at + 10);
    splitTimest(GetParameter(log, QStringLiteral("timest")), date, time);
    return GetParameter(log, QStringLiteral("id"));
}

bool TouchingClient::T_saves_io_c(const QString &mileLogId, QString &date, QString &time, QString &balance)
{
    // The id is percent-encoded, so it stays one path segment.
    const Reply r = send("T_saves_io_c", "DELETE", "/api/v1/milelogs/" + web::encodeQueryValue(mileLogId));
    if (r.kind == Kind::Failed)
        return false;
    if (r.kind == Kind::Bad) {
        badReply("T_saves_io_c", r, kCommFailMsg);
        return false;
    }
    // Success needs "current_mile" in the reply. Otherwise the outputs are left unchanged.
    if (!r.text.contains(QLatin1String("current_mile")))
        return false;
    splitTimest(GetParameter(r.text, QStringLiteral("timest")), date, time);
    balance = GetParameter_fNS(r.text, QStringLiteral("current_mile"));
    return true;
}

// Uses the given message function when set, else DunmoMsg, always with style 2.
void TouchingClient::show(const QString &text)
{
    if (m_message)
        m_message(text, 2);
    else
        DunmoMsg(text, 2);
}
