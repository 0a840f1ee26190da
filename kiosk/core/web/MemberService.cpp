/*
 * Client for the membership web service. It looks up members by phone, records and cancels member
 * sales, saves or uses points and stamps, loads the store's point rules, uses and cancels coupons,
 * and sends caution SMS. Most requests go through call, which GETs a path on WEBSVCURL, remembers
 * whether the server left it unanswered, decodes the body as CP949 and classes it Failed, Bad or
 * Ok. accepted then shows a box for an unreadable or refused reply. The settings are shared by
 * reference: GetGMZinfo writes the point rules that m_saves_io reads, and GetCompNo and
 * COMMON_SMS_MSG_Send fill codes that later requests send.
 */
#include "core/web/MemberService.h"

#include "core/runtime/Cp949.h"
#include "core/runtime/Log.h"
#include "core/text/Common.h"
#include "core/text/Message.h"
#include "core/web/KeyReaders.h"
#include "core/web/WebHttpClient.h"

using web::encodeQueryValue;

const QString MemberService::kCommFailMsg =
    QStringLiteral("통신실패-창을 닫고 잠시 후 다시 시도하십시오.\r증상이 지속적일때는 인터넷을 확인하십시요");
// It keeps the "code;message;" shape of coupon's refusal results, so a missing reply reads like
// any other refusal.
const QString MemberService::kCouponNoReply = QStringLiteral("99;응답수신실패,다시 시도하세요;");

namespace {

// It stands in for an unreadable coupon list and is still an object, so GetParameter can read
// TOTCNT from it as from a real reply.
const QString kCouponError = QStringLiteral("{\"TOTCNT\":\"ERROR\"}");
// It is '|'-separated like GetGMZinfo's other results: "0" for failure, then the message.
const QString kGmzInfoCommError = QStringLiteral("0|통신오류-매장적립정보 미수신-다시시도하십시요");

QByteArray q(const QString &value)
{
    return encodeQueryValue(value);
}

// The text is trimmed so padded numbers parse. Anything unparsable, the empty text included, gives
// the fallback.
int toIntOr(const QString &text, int fallback)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : fallback;
}

} // namespace

MemberService::MemberService(web::WebHttpClient &http, WebServiceSettings &settings, WebMessageFn message)
    : m_http(http)
    , m_s(settings)
    , m_message(std::move(message))
{
}

// Builds the JSND query parameter from the members, written as one JSON object of strings and
// percent-encoded as a whole. A null logAs writes nothing to the log.
QByteArray MemberService::jsnd(const QList<QPair<QString, QString>> &members, const char *logAs)
{
    const QByteArray object = web::jsonStringObject(members);
    if (logAs)
        SetErrorLog(QString::fromLatin1(logAs) + QStringLiteral(": ") + QString::fromUtf8(object));
    return "JSND=" + object.toPercentEncoding();
}

// A Failed reply carries only an error, with empty text. BadReply clears the decoded text as well.
// A body without a complete {...} object is also Bad, so every Ok reply holds an object for
// GetParameter. m_unanswered is overwritten on each call, so it describes the latest request only.
MemberService::Reply MemberService::call(const char *routine, const QByteArray &pathAndQuery)
{
    Reply reply;
    const web::HttpResult r = m_http.get(web::joinUrl(m_s.WEBSVCURL, pathAndQuery));
    m_unanswered = r.unanswered;
    if (r.outcome == web::HttpOutcome::Failed) {
        reply.error = r.errorText;
        SetErrorLog(QString::fromLatin1(routine) + QStringLiteral(": ") + r.errorText);
        return reply;
    }
    reply.text = cp949::decode(r.body);
    if (r.outcome == web::HttpOutcome::BadReply) {
        reply.kind = Kind::Bad;
        reply.text.clear();
        reply.error = r.errorText;
    } else if (GetPosition(reply.text) == 0) {
        reply.kind = Kind::Bad;
        reply.error = QStringLiteral("reply is not an object");
    } else {
        reply.kind = Kind::Ok;
    }
    return reply;
}

// Callers test Kind::Failed before calling this, so a transport failure shows no box here. Only an
// unreadable reply gets the generic message, and a refusal gets the server's MSG.
bool MemberService::accepted(const char *routine, const Reply &reply)
{
    if (reply.kind == Kind::Bad) {
        SetErrorLog(QString::fromLatin1(routine) + QStringLiteral(": ") + reply.error);
        show(kCommFailMsg);
        return false;
    }
    if (GetParameter(reply.text, QStringLiteral("RESULT")) == QLatin1String("1"))
        return true;
    show(GetParameter(reply.text, QStringLiteral("MSG")));
    return false;
}

QString MemberService::GetPhoneToGGNO(const QString &tel)
{
    // This is the same request with the point balance discarded.
    QString ignored;
    return GetPhoneToGGNONPOINT(tel, ignored);
}

// point is written only on success. On any failure it keeps its old value and the member number
// comes back empty.
QString MemberService::GetPhoneToGGNONPOINT(const QString &tel, QString &point)
{
    const Reply r = call("GetPhoneToGGNO", "/mem_json/m_ggno_hp_list.asp?COMPNO=" + q(m_s.COMPNO)
                                               + "&GMZNO=" + q(m_s.GMZ) + "&HP=" + q(tel));
    if (r.kind == Kind::Failed || !accepted("GetPhoneToGGNO", r))
        return {};
    point = GetParameter(r.text, QStringLiteral("SAVEAMT"));
    return GetParameter(r.text, QStringLiteral("GGNO"));
}

// There are three failure results: empty for no reply, "-2" for an unreadable reply and "-1" for a
// refusal; the last two also show a box. Otherwise the server's SEQ_NO is returned.
QString MemberService::m_msales_in(const QString &ggno, const QString &saleAmt, const QString &menuNames,
                                   const QString &adName, const QString &saveAmt)
{
    const QByteArray query = jsnd({{QStringLiteral("COMPNO"), m_s.COMPNO},
                                   {QStringLiteral("GMZNO"), m_s.GMZ},
                                   {QStringLiteral("GGNO"), ggno},
                                   {QStringLiteral("SALEAMT"), saleAmt},
                                   {QStringLiteral("MENUNM"), menuNames},
                                   {QStringLiteral("SAVEAMT"), saveAmt},
                                   {QStringLiteral("BIGO"), QString()},
                                   {QStringLiteral("ADNAME"), adName}},
                                  "m_msales_in");
    const Reply r = call("m_msales_in", "/mem_json/m_msales_in.asp?" + query);
    if (r.kind == Kind::Failed)
        return {};
    if (r.kind == Kind::Bad) {
        accepted("m_msales_in", r);
        return QStringLiteral("-2");
    }
    if (!accepted("m_msales_in", r))
        return QStringLiteral("-1");
    return GetParameter(r.text, QStringLiteral("SEQ_NO"));
}

bool MemberService::m_msales_in_c(const QString &ggno, const QString &seqNo)
{
    const QByteArray query = jsnd({{QStringLiteral("COMPNO"), m_s.COMPNO},
                                   {QStringLiteral("GMZNO"), m_s.GMZ},
                                   {QStringLiteral("GGNO"), ggno},
                                   {QStringLiteral("SEQ_NO"), seqNo}},
                                  nullptr);
    const Reply r = call("m_msales_in_c", "/mem_json/m_msales_in_c.asp?" + query);
    // This is true only for an Ok reply whose RESULT is "1".
    return r.kind != Kind::Failed && accepted("m_msales_in_c", r);
}

QString MemberService::m_saves_io(const QString &ggno, const QString &saveAmt, const QString &useAmt,
                                  const QString &menuNames, const QString &saleNo, QString &date, QString &time,
                                  QString &balance)
{
    QByteArray pathAndQuery;
    // The mode comes from the rules loaded by GetGMZinfo. Points send a JSND object and stamps
    // send a plain query. With neither mode set, nothing is sent and the result is empty.
    const bool points = m_s.rules.useStockPoint;
    if (points) {
        pathAndQuery = "/mem_json/m_saves_io.asp?"
                       + jsnd({{QStringLiteral("COMPNO"), m_s.COMPNO},
                               {QStringLiteral("GMZNO"), m_s.GMZ},
                               {QStringLiteral("GGNO"), ggno},
                               {QStringLiteral("SAVEAMT"), saveAmt},
                               {QStringLiteral("MENUNM"), menuNames},
                               {QStringLiteral("SAVEUSE"), useAmt},
                               {QStringLiteral("MS_NO"), saleNo}},
                              "m_saves_io");
    } else if (m_s.rules.useStockStamp) {
        // A stamp request carries one count. A zero or unparsable useAmt means saving saveAmt
        // stamps (SGB=1); otherwise useAmt stamps are used (SGB=2). For example, useAmt "0" with
        // saveAmt "3" sends SGB=1&SCNT=3.
        const bool save = toIntOr(useAmt, 0) == 0;
        pathAndQuery = "/mem_json/m_stamp.asp.asp?COMPNO=" + q(m_s.COMPNO) + "&GMZNO=" + q(m_s.GMZ) + "&GGNO=" + q(ggno)
                       + (save ? "&SGB=1&SCNT=" + q(saveAmt) : "&SGB=2&SCNT=" + q(useAmt));
    } else {
        return {};
    }
    const Reply r = call("m_saves_io", pathAndQuery);
    if (r.kind == Kind::Failed)
        return {};
    // On failure the balance keeps its old value, and date and time are cleared only for a
    // refusal.
    if (!accepted("m_saves_io", r)) {
        if (r.kind == Kind::Ok) { // a refusal, not an unreadable reply
            date.clear();
            time.clear();
        }
        return {};
    }
    date = GetParameter(r.text, QStringLiteral("MJDT"));
    time = GetParameter(r.text, QStringLiteral("MJTM"));
    // The balance key follows the mode: GAYONGPT for points, STAMP for stamps. points was read
    // before the call, so the same mode decides both the request and the reading.
    balance = GetParameter(r.text, points ? QStringLiteral("GAYONGPT") : QStringLiteral("STAMP"));
    return GetParameter(r.text, QStringLiteral("SEQ_NO"));
}

QString MemberService::m_saves_io_v2(const QString &ggno, const QString &totalAmt, const QString &itemCount,
                                     const QString &payKind, const QString &menuNames, const QString &saleNo,
                                     QString &date, QString &time, QString &savedAmt, QString &balance)
{
    // The sale totals, item count and pay kind are sent instead of a save amount, and the saved
    // amount is read back from SAMT. The point rules are not consulted here.
    const Reply r = call("m_saves_io_v2", "/mem_json/m_gb_saves.asp?GMZNO=" + q(m_s.GMZ) + "&GGNO=" + q(ggno) + "&TAMT="
                                              + q(totalAmt) + "&MENUNM=" + q(menuNames) + "&MENUCNT=" + q(itemCount)
                                              + "&CGB=" + q(payKind) + "&MS_NO=" + q(saleNo));
    if (r.kind == Kind::Failed)
        return {};
    if (!accepted("m_saves_io_v2", r)) {
        if (r.kind == Kind::Ok) { // a refusal, not an unreadable reply
            date.clear();
            time.clear();
        }
        return {};
    }
    date = GetParameter(r.text, QStringLiteral("MJDT"));
    time = GetParameter(r.text, QStringLiteral("MJTM"));
    savedAmt = GetParameter(r.text, QStringLiteral("SAMT"));
    balance = GetParameter(r.text, QStringLiteral("SAVEAMT"));
    return GetParameter(r.text, QStringLiteral("SEQ_NO"));
}

bool MemberService::m_saves_io_c(const QString &seqNo, const QString &ggno, const QString &cancelSave,
                                 const QString &cancelUse, QString &date, QString &time, QString &balance)
{
    // This cancels an earlier save by its SEQ_NO. date, time and balance are written only on
    // success.
    const QByteArray query = jsnd({{QStringLiteral("COMPNO"), m_s.COMPNO},
                                   {QStringLiteral("GMZNO"), m_s.GMZ},
                                   {QStringLiteral("GGNO"), ggno},
                                   {QStringLiteral("SEQ_NO"), seqNo},
                                   {QStringLiteral("C_SAVEAMT"), cancelSave},
                                   {QStringLiteral("C_SAVEUSE"), cancelUse}},
                                  nullptr);
    const Reply r = call("m_saves_io_c", "/mem_json/m_saves_io_c.asp?" + query);
    if (r.kind == Kind::Failed || !accepted("m_saves_io_c", r))
        return false;
    date = GetParameter(r.text, QStringLiteral("CDT"));
    time = GetParameter(r.text, QStringLiteral("CTIME"));
    balance = GetParameter(r.text, QStringLiteral("GAYONGPT"));
    return true;
}

bool MemberService::m_saves_io_c_v2(const QString &seqNo, const QString &ggno, QString &date, QString &time,
                                    QString &balance)
{
    // It takes the same steps as m_saves_io_c with the v2 path, which needs no amounts. The
    // balance is read from SAVEAMT.
    const Reply r = call("m_saves_io_c_v2",
                         "/mem_json/m_gb_saves_c.asp?GMZNO=" + q(m_s.GMZ) + "&GGNO=" + q(ggno) + "&SEQ_NO=" + q(seqNo));
    if (r.kind == Kind::Failed || !accepted("m_saves_io_c_v2", r))
        return false;
    date = GetParameter(r.text, QStringLiteral("CDT"));
    time = GetParameter(r.text, QStringLiteral("CTIME"));
    balance = GetParameter(r.text, QStringLiteral("SAVEAMT"));
    return true;
}

QString MemberService::GetCompNo()
{
    // No box is shown for any outcome. Only an Ok reply with RESULT "1" yields a number, and
    // C_CODE is filled only while it is still empty, so a code already set is kept.
    const Reply r = call("GetCompNo", "/hgmz_ccode.asp?GMZNO=" + q(m_s.GMZ));
    if (r.kind == Kind::Bad)
        SetErrorLog(QStringLiteral("GetCompNo: ") + r.error);
    if (r.kind != Kind::Ok || GetParameter(r.text, QStringLiteral("RESULT")) != QLatin1String("1"))
        return {};
    if (m_s.C_CODE.isEmpty())
        m_s.C_CODE = GetParameter(r.text, QStringLiteral("C_CODE"));
    return GetParameter(r.text, QStringLiteral("COMPNO"));
}

QString MemberService::GetGMZinfo()
{
    // Results are '|'-separated: "1|" on success, "0|" plus a message on failure, and empty when
    // there was no reply at all.
    const Reply r = call("GetGMZinfo", "/mem_json/m_gb_saves_info.asp?GMZNO=" + q(m_s.GMZ));
    if (r.kind == Kind::Failed)
        return {};
    if (r.kind == Kind::Bad) {
        SetErrorLog(QStringLiteral("GetGMZinfo: ") + r.error);
        return kGmzInfoCommError;
    }
    const auto get = [&](const char *key) { return GetParameter(r.text, QString::fromLatin1(key)); };
    if (get("RESULT") != QLatin1String("1"))
        return QStringLiteral("0|") + get("MSG") + QStringLiteral("확인 후 다시시도하십시요");
    PointRules &p = m_s.rules;
    // SAVEGB "1" selects points and anything else selects stamps. Both branches set both flags, so
    // exactly one mode is active after a successful reply.
    if (get("SAVEGB") == QLatin1String("1")) {
        p.useStockPoint = true;
        p.useStockStamp = false;
        p.CashRate = plainNumberOr0(get("CASHAMT"));
        p.CardRate = plainNumberOr0(get("CARDAMT"));
        // A zero or unreadable cash rate falls back to the card rate.
        if (p.CashRate == 0)
            p.CashRate = p.CardRate;
        p.useMinPoint = toIntOr(get("MINAMT"), 0);
        p.StampType1Max = toIntOr(get("MAXAMT"), 0);
    } else {
        p.useStockPoint = false;
        p.useStockStamp = true;
        p.StampType = toIntOr(get("STYPE"), 1);
        p.StampType1Qty = toIntOr(get("STYPE_L1"), 1);
        p.StampType1Amount = toIntOr(get("STYPE_L2"), 0);
        p.StampType1Max = toIntOr(get("STYPE_L3"), 0);
    }
    // It is reached only on a successful reply, after every field of the chosen mode has been set.
    applyPointRules(p);
    return QStringLiteral("1|");
}

QString MemberService::GetCouponInfo(const QString &ggno)
{
    // The raw reply text is returned for the caller to read. An unreadable reply becomes
    // kCouponError, so the caller still gets an object.
    const Reply r = call("GetCouponInfo", "/mem_json/m_coupon_list.asp?GMZNO=" + q(m_s.GMZ) + "&GGNO=" + q(ggno));
    if (r.kind == Kind::Failed)
        return {};
    if (r.kind == Kind::Bad) {
        SetErrorLog(QStringLiteral("GetCouponInfo: ") + r.error);
        return kCouponError;
    }
    return r.text;
}

// Here any HTTP result that is not ok gives kCouponNoReply, and a readable body is logged whole
// with no object check. A result of "00" returns the caller's success text; any other result gives
// "code;msg;", so result "07" with msg "used" gives "07;used;".
QString MemberService::coupon(const char *routine, const QString &couponNo, const QString &gubun, const QString &ok)
{
    const QByteArray object = web::jsonStringObject(
        {{QStringLiteral("GMZNO"), m_s.GMZ}, {QStringLiteral("COUPONNO"), couponNo}, {QStringLiteral("GUBUN"), gubun}});
    const QUrl url = web::joinUrl(m_s.WEBSVCURL, "/coupon_json.asp?JSND=" + object.toPercentEncoding());
    const web::HttpResult r = m_http.get(url);
    m_unanswered = r.unanswered;
    if (!r.ok()) {
        SetErrorLog(QString::fromLatin1(routine) + QStringLiteral(": ") + url.toString() + QStringLiteral(":")
                    + r.errorText);
        return kCouponNoReply;
    }
    const QString text = cp949::decode(r.body);
    SetErrorLog(QString::fromLatin1(routine) + QStringLiteral(": ") + text);
    const QString result = GetParameter(text, QStringLiteral("result"));
    if (result == QLatin1String("00"))
        return ok;
    return result + QLatin1Char(';') + GetParameter(text, QStringLiteral("msg")) + QLatin1Char(';');
}

QString MemberService::ASPCouponUSE(const QString &couponNo)
{
    // GUBUN "2" is sent here and "3" for a cancel. Success is "00;" here and "00;;" for a cancel,
    // keeping the "code;msg;" shape.
    return coupon("ASPCouponUSE", couponNo, QStringLiteral("2"), QStringLiteral("00;"));
}

QString MemberService::ASPCouponCancel(const QString &couponNo)
{
    return coupon("ASPCouponCancel", couponNo, QStringLiteral("3"), QStringLiteral("00;;"));
}

bool MemberService::SMS_MSG_Send(const QString &text)
{
    // The message goes to and from the caution number. Failures are only logged and no box is
    // shown.
    const QByteArray query = jsnd({{QStringLiteral("COMPNO"), m_s.COMPNO},
                                   {QStringLiteral("GMZNO"), m_s.GMZ},
                                   {QStringLiteral("TNUM"), m_s.CAUTION_CALL_TEL},
                                   {QStringLiteral("FNUM"), m_s.CAUTION_CALL_TEL},
                                   {QStringLiteral("MSG"), text}},
                                  "SMS_MSG_Send");
    const Reply r = call("SMS_MSG_Send", "/POSSMS/sms_utf8.asp?" + query);
    if (r.kind == Kind::Failed)
        return false;
    if (r.kind == Kind::Bad) {
        SetErrorLog(QStringLiteral("SMS_MSG_Send: ") + r.error);
        return false;
    }
    if (GetParameter(r.text, QStringLiteral("RESULT")) == QLatin1String("1"))
        return true;
    SetErrorLog(QStringLiteral("SMS_MSG_Send: ") + GetParameter(r.text, QStringLiteral("MSG")));
    return false;
}

void MemberService::COMMON_SMS_MSG_Send(const QString &text)
{
    // Nothing is sent without a caution number. A missing company number is looked up and, when
    // found, kept in the shared settings, so later calls skip the lookup.
    if (m_s.CAUTION_CALL_TEL.isEmpty())
        return;
    if (m_s.COMPNO.isEmpty())
        m_s.COMPNO = GetCompNo();
    if (!m_s.COMPNO.isEmpty())
        SMS_MSG_Send(text);
}

void MemberService::show(const QString &text)
{
    // Style 2 is a notice. The injected message function, when set, is used instead of DunmoMsg.
    if (m_message)
        m_message(text, 2);
    else
        DunmoMsg(text, 2);
}
