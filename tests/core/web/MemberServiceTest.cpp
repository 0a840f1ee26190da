/*
 * Tests MemberService against the fixture's scripted local server. Each case scripts a reply for a
 * path, calls one routine, then checks the result and the recorded request. ansi() encodes replies
 * in CP949, and requests carry COMPNO and GMZNO from the fixture settings. Free text such as menu
 * names travels inside a percent-encoded JSND object. A parameter table runs every routine against
 * one failing reply to check results, log lines and which failures show the communication message.
 * Other cases cover store rules written back into settings, coupons and the staff-call SMS.
 */
#include "WebFixture.h"
#include "support/WaitUntil.h"

#include "core/runtime/Cp949.h"
#include "core/web/MemberService.h"
#include "core/settings/Settings.h"
#include "cart/CartTotals.h"

#include <QRegularExpression>

// Replies of the maker's service come in the ANSI code page.
static ScriptedAnswer ansi(const QString &text)
{
    return ScriptedAnswer::text(cp949::encode(text));
}

class Member : public WebFixture
{
protected:
    // Built from the fixture's maker and settings, so changes a test makes to either reach the
    // service's next call.
    MemberService svc{maker, settings};
};

TEST_F(Member, MemberLookupRequestAndReply)
{
    server.answer("/mem_json/m_ggno_hp_list.asp",
                  ansi(QStringLiteral("{\"RESULT\":\"1\",\"MSG\":\"정상\",\"GGNO\":\"G0042\",\"SAVEAMT\":\"3500\"}")));
    QString point = QStringLiteral("old");
    // The member number is the result, and point is overwritten with SAVEAMT from the reply.
    EXPECT_EQ(svc.GetPhoneToGGNONPOINT(QStringLiteral("010-1234-5678"), point), "G0042");
    EXPECT_EQ(point, "3500");
    EXPECT_EQ(svc.GetPhoneToGGNO(QStringLiteral("01012345678")), "G0042");

    const auto list = server.received("/mem_json/m_ggno_hp_list.asp");
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].method, "GET");
    // The phone number is sent as given, dashes kept, after the store keys. The request asks for
    // euc-kr in its Accept-Charset header.
    EXPECT_EQ(list[0].query, "COMPNO=77&GMZNO=1234&HP=010-1234-5678");
    EXPECT_EQ(list[0].header("Accept-Charset"), "euc-kr");
    EXPECT_FALSE(anyMessage());
}

TEST_F(Member, SaleRegistrationKeepsMenuNamesIntact)
{
    // A name that would break an address or an object built by pasting text.
    const QString menu = QStringLiteral("김치 찌개 & 밥=1 \"특\"");
    server.answer("/mem_json/m_msales_in.asp", ansi(QStringLiteral("{\"RESULT\":\"1\",\"SEQ_NO\":\"981\"}")));
    EXPECT_EQ(svc.m_msales_in("G1", "15000", menu, QStringLiteral("관리자"), "150"), "981");

    const RecordedRequest r = only("/mem_json/m_msales_in.asp");
    // The menu's spaces and '&' would split a plain query. Neither appears, so JSND is the only
    // parameter and the name comes back whole from it.
    EXPECT_FALSE(r.query.contains(' '));
    EXPECT_EQ(r.query.count('&'), 0);
    const QJsonObject o = jsnd(r);
    EXPECT_EQ(o.value("MENUNM").toString(), menu);
    EXPECT_EQ(o.value("COMPNO").toString(), "77");
    EXPECT_EQ(o.value("GMZNO").toString(), "1234");
    EXPECT_EQ(o.value("GGNO").toString(), "G1");
    EXPECT_EQ(o.value("SALEAMT").toString(), "15000");
    EXPECT_EQ(o.value("SAVEAMT").toString(), "150");
    // BIGO is sent even when it is empty.
    EXPECT_EQ(o.value("BIGO").toString(), "");
    EXPECT_EQ(o.value("ADNAME").toString(), QStringLiteral("관리자"));
    // keys in the service's order
    const QByteArray raw = QByteArray::fromPercentEncoding(r.rawQueryValue("JSND"));
    EXPECT_TRUE(raw.startsWith("{\"COMPNO\":\"77\",\"GMZNO\":\"1234\",\"GGNO\":\"G1\",\"SALEAMT\""));
    // The request object is logged under the routine's name.
    EXPECT_TRUE(log().contains(QStringLiteral("m_msales_in: {")));
}

TEST_F(Member, PointSavingAndV2Requests)
{
    const QString menu = QStringLiteral("불고기 버거&콜라");
    server.answer(
        "/mem_json/m_saves_io.asp",
        ansi(QStringLiteral(
            "{\"RESULT\":\"1\",\"SEQ_NO\":\"55\",\"MJDT\":\"20240105\",\"MJTM\":\"101112\",\"GAYONGPT\":\"1200\"}")));
    QString date, time, balance;
    EXPECT_EQ(svc.m_saves_io("G1", "100", "0", menu, "S-9", date, time, balance), "55");
    EXPECT_EQ(date, "20240105");
    EXPECT_EQ(time, "101112");
    EXPECT_EQ(balance, "1200");
    const QJsonObject o = jsnd(only("/mem_json/m_saves_io.asp"));
    // m_saves_io sends exactly seven keys in JSND.
    EXPECT_EQ(o.keys().size(), 7);
    EXPECT_EQ(o.value("MENUNM").toString(), menu);
    EXPECT_EQ(o.value("SAVEAMT").toString(), "100");
    EXPECT_EQ(o.value("SAVEUSE").toString(), "0");
    EXPECT_EQ(o.value("MS_NO").toString(), "S-9");

    server.answer(
        "/mem_json/m_gb_saves.asp",
        ansi(QStringLiteral(
            "{\"RESULT\":\"1\",\"SEQ_NO\":\"56\",\"MJDT\":\"20240105\",\"MJTM\":\"1\",\"SAMT\":\"30\",\"SAVEAMT\":\"1230\"}")));
    QString saved;
    EXPECT_EQ(svc.m_saves_io_v2("G1", "3000", "2", "1", menu, "S-9", date, time, saved, balance), "56");
    EXPECT_EQ(saved, "30");
    EXPECT_EQ(balance, "1230");
    const RecordedRequest v2 = only("/mem_json/m_gb_saves.asp");
    // The v2 request uses plain query parameters instead of JSND: seven of them, encoded so that
    // the '&' in the menu name does not split them.
    EXPECT_EQ(v2.query.split('&').size(), 7); // MENUCNT and CGB are keys of their own
    EXPECT_EQ(v2.queryValue("GMZNO"), "1234");
    EXPECT_EQ(v2.queryValue("TAMT"), "3000");
    EXPECT_EQ(v2.queryValue("MENUNM"), menu);
    EXPECT_EQ(v2.queryValue("MENUCNT"), "2");
    EXPECT_EQ(v2.queryValue("CGB"), "1");
    EXPECT_EQ(v2.queryValue("MS_NO"), "S-9");
}

TEST_F(Member, StampSavingUseAndNeither)
{
    server.answer(
        "/mem_json/m_stamp.asp.asp",
        ansi(QStringLiteral("{\"RESULT\":\"1\",\"SEQ_NO\":\"7\",\"MJDT\":\"d\",\"MJTM\":\"t\",\"STAMP\":\"9\"}")));
    // With stamps on instead of points, m_saves_io goes to the stamp path and sends SGB and SCNT
    // in the query.
    settings.rules.useStockPoint = false;
    settings.rules.useStockStamp = true;
    QString date, time, balance;
    // A use value that is not a number counts as saving: SGB=1 with SCNT from the save count, 2. A
    // use of 5 sends SGB=2 with SCNT=5.
    EXPECT_EQ(svc.m_saves_io("G1", "2", "abc", "m", "1", date, time, balance), "7");
    EXPECT_EQ(balance, "9");
    EXPECT_EQ(svc.m_saves_io("G1", "2", "5", "m", "1", date, time, balance), "7");
    const auto list = server.received("/mem_json/m_stamp.asp.asp");
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].query, "COMPNO=77&GMZNO=1234&GGNO=G1&SGB=1&SCNT=2");
    EXPECT_EQ(list[1].query, "COMPNO=77&GMZNO=1234&GGNO=G1&SGB=2&SCNT=5");

    settings.rules.useStockStamp = false;
    server.clearReceived();
    // With neither points nor stamps the routine returns empty and sends no request.
    EXPECT_EQ(svc.m_saves_io("G1", "2", "0", "m", "1", date, time, balance), "");
    EXPECT_TRUE(server.received().isEmpty());
}

TEST_F(Member, RefusalShowsServiceMessage)
{
    server.answer("/mem_json/m_msales_in.asp", ansi(QStringLiteral("{\"RESULT\":\"0\",\"MSG\":\"회원이 없습니다\"}")));
    // A refused sale gives "-1" and shows the service's MSG.
    EXPECT_EQ(svc.m_msales_in("G1", "1", "m", "a", "0"), "-1");
    EXPECT_TRUE(shown(QStringLiteral("회원이 없습니다")));

    server.answer("/mem_json/m_saves_io.asp", ansi(QStringLiteral("{\"RESULT\":\"9\",\"MSG\":\"거절\"}")));
    QString date = "x", time = "y", balance = "z";
    // A refused saving clears date and time but leaves balance as it was.
    EXPECT_EQ(svc.m_saves_io("G1", "1", "0", "m", "1", date, time, balance), "");
    EXPECT_TRUE(date.isEmpty());
    EXPECT_TRUE(time.isEmpty());
    EXPECT_EQ(balance, "z");

    server.answer("/mem_json/m_saves_io_c.asp", ansi(QStringLiteral("{\"RESULT\":\"0\",\"MSG\":\"취소불가\"}")));
    EXPECT_FALSE(svc.m_saves_io_c("55", "G1", "100", "0", date, time, balance));
    EXPECT_TRUE(shown(QStringLiteral("취소불가")));
    // The cancel sends the sequence number and the amounts under C_-prefixed keys.
    const QJsonObject o = jsnd(only("/mem_json/m_saves_io_c.asp"));
    EXPECT_EQ(o.value("SEQ_NO").toString(), "55");
    EXPECT_EQ(o.value("C_SAVEAMT").toString(), "100");
    EXPECT_EQ(o.value("C_SAVEUSE").toString(), "0");
}

// Failed requests are logged and give the empty result without a message; an answer that
// cannot be read shows the communication message.
struct FailureCase
{
    const char *name;
    ScriptedAnswer answer;
    // True where a reply arrives but cannot be read. These show kCommFailMsg, and some routines
    // then return their error markers instead of empty.
    bool expectMessage;
};

inline void PrintTo(const FailureCase &c, std::ostream *os)
{
    *os << c.name;
}

class MemberFailures
    : public Member
    , public ::testing::WithParamInterface<FailureCase>
{
};

TEST_P(MemberFailures, OutcomeOfEachRoutine)
{
    const FailureCase &c = GetParam();
    // Only a silent service may end a call by the time limit: the other failures get a far one,
    // so that none of them ends by it however slow the machine is.
    const bool silent = QByteArray(c.name) == "silent";
    maker.limits().timeoutMs = silent ? 200 : int(kWaitLimit.count());
    maker.limits().maxRedirects = 2;
    // The oversize reply carries more than 8000 spaces, well past this 4096-byte limit.
    maker.limits().maxBodyBytes = 4096;
    server.setFallback([&](const RecordedRequest &) { return c.answer; });
    if (QByteArray(c.name) == "down")
        settings.WEBSVCURL = closedBaseUrl();

    // Sentinel values show which outputs a failing routine must leave alone; point and date are
    // checked below.
    QString date = "d", time = "t", bal = "b", point = "p";
    EXPECT_EQ(svc.GetPhoneToGGNONPOINT("010", point), "");
    EXPECT_EQ(point, "p");
    EXPECT_EQ(svc.m_msales_in("G", "1", "m", "a", "0"), c.expectMessage ? "-2" : "");
    EXPECT_FALSE(svc.m_msales_in_c("G", "1"));
    EXPECT_EQ(svc.m_saves_io("G", "1", "0", "m", "1", date, time, bal), "");
    EXPECT_EQ(svc.m_saves_io_v2("G", "1", "1", "1", "m", "1", date, time, bal, bal), "");
    EXPECT_FALSE(svc.m_saves_io_c("1", "G", "1", "0", date, time, bal));
    EXPECT_FALSE(svc.m_saves_io_c_v2("1", "G", date, time, bal));
    EXPECT_EQ(svc.GetCompNo(), "");
    EXPECT_EQ(svc.GetGMZinfo(), c.expectMessage ? "0|통신오류-매장적립정보 미수신-다시시도하십시요" : "");
    EXPECT_EQ(svc.GetCouponInfo("G"), c.expectMessage ? "{\"TOTCNT\":\"ERROR\"}" : "");
    EXPECT_FALSE(svc.SMS_MSG_Send("x"));
    // ASPCouponUSE gives ";;" for a malformed reply. Every other failure here, oversize included,
    // gives kCouponNoReply.
    EXPECT_EQ(svc.ASPCouponUSE("C1"),
              c.expectMessage && QByteArray(c.name) != "oversize" ? ";;" : MemberService::kCouponNoReply);
    // Every routine waits within the limit set here: a silent service ends each call by it, and
    // no other failure waits for a limit at all.
    const QString logged = log();
    const QRegularExpression waited(QStringLiteral("no answer within (\\d+) ms"));
    // Counts the timeout lines while checking that each one names 200 ms.
    int timeouts = 0;
    for (auto it = waited.globalMatch(logged); it.hasNext(); ++timeouts)
        EXPECT_EQ(it.next().captured(1), QStringLiteral("200")) << c.name;
    // A silent service ends each of the twelve calls above by its limit. The server's own count
    // may fall short of it on a busy machine (a request not yet read when its caller gave up),
    // never past it.
    if (silent) {
        EXPECT_EQ(timeouts, 12);
        EXPECT_LE(server.received().size(), timeouts);
    } else
        EXPECT_EQ(timeouts, 0) << c.name;

    EXPECT_EQ(shown(MemberService::kCommFailMsg), c.expectMessage) << c.name;
    if (!c.expectMessage) {
        EXPECT_FALSE(anyMessage()) << c.name;
    }
    // The failed lookup is logged under the label GetPhoneToGGNO, although GetPhoneToGGNONPOINT
    // was the routine called.
    EXPECT_TRUE(log().contains(QStringLiteral("GetPhoneToGGNO: "))) << c.name;
    EXPECT_EQ(date, "d");
    EXPECT_EQ(settings.rules.useStockPoint, true); // nothing stored from a half answer
}

// A reply that never comes, so the call can end only by the client's time limit.
static ScriptedAnswer silentAnswer()
{
    ScriptedAnswer a;
    a.silent = true;
    return a;
}

// Announces 200 bytes but sends a shorter, unfinished object, so the body ends early.
static ScriptedAnswer cutAnswer()
{
    ScriptedAnswer a = ScriptedAnswer::text("{\"RESULT\":\"1\",\"SEQ_NO\":\"1\",");
    a.announcedLength = 200;
    return a;
}

// The last argument names each instance after its case, as in
// Table/MemberFailures.OutcomeOfEachRoutine/silent.
INSTANTIATE_TEST_SUITE_P(
    Table, MemberFailures,
    ::testing::Values(FailureCase{"down", ScriptedAnswer::text("{}"), false},
                      FailureCase{"status500", ScriptedAnswer::text("{\"RESULT\":\"1\"}", 500), false},
                      FailureCase{"silent", silentAnswer(), false}, FailureCase{"cut", cutAnswer(), false},
                      FailureCase{"endlessRedirect", ScriptedAnswer::redirect("/again"), false},
                      FailureCase{"malformed", ScriptedAnswer::text("<html>Server Error \"RESULT\":\"1\""), true},
                      FailureCase{"oversize", ScriptedAnswer::text("{\"RESULT\":\"1\"" + QByteArray(8000, ' ') + "}"),
                                  true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(Member, WrongCharacterSetStillParsesKeys)
{
    // UTF-8 where CP949 was due: the Korean text is garbled, the keys still read.
    server.answer("/mem_json/m_ggno_hp_list.asp",
                  ScriptedAnswer::text(QStringLiteral("{\"RESULT\":\"1\",\"MSG\":\"정상\",\"GGNO\":\"G7\"}").toUtf8()));
    EXPECT_EQ(svc.GetPhoneToGGNO("010"), "G7");
}

TEST_F(Member, CompanyNumberAndStoreRules)
{
    // With C_CODE cleared, GetCompNo stores C_CODE from the reply and returns COMPNO. Only GMZNO
    // is sent.
    settings.C_CODE.clear();
    server.answer("/hgmz_ccode.asp", ansi(QStringLiteral("{\"RESULT\":\"1\",\"COMPNO\":\"88\",\"C_CODE\":\"CC1\"}")));
    EXPECT_EQ(svc.GetCompNo(), "88");
    EXPECT_EQ(settings.C_CODE, "CC1");
    EXPECT_EQ(only("/hgmz_ccode.asp").query, "GMZNO=1234");

    server.answer(
        "/mem_json/m_gb_saves_info.asp",
        ansi(QStringLiteral(
            "{\"RESULT\":\"1\",\"SAVEGB\":\"1\",\"CASHAMT\":\"0\",\"CARDAMT\":\"5\",\"MINAMT\":\"1000\",\"MAXAMT\":\"x\"}")));
    // SAVEGB 1 turns points on and stamps off. CASHAMT 0 with CARDAMT 5 leaves both rates at 5,
    // MINAMT sets the minimum, and the stamp maximum stays 0.
    EXPECT_EQ(svc.GetGMZinfo(), "1|");
    EXPECT_TRUE(settings.rules.useStockPoint);
    EXPECT_FALSE(settings.rules.useStockStamp);
    EXPECT_EQ(settings.rules.CashRate, 5);
    EXPECT_EQ(settings.rules.CardRate, 5);
    EXPECT_EQ(settings.rules.useMinPoint, 1000);
    EXPECT_EQ(settings.rules.StampType1Max, 0);

    server.answer(
        "/mem_json/m_gb_saves_info.asp",
        ansi(QStringLiteral(
            "{\"RESULT\":\"1\",\"STYPE\":\"x\",\"STYPE_L1\":\"3\",\"STYPE_L2\":\"10000\",\"STYPE_L3\":\"12\"}")));
    // A reply with STYPE and no SAVEGB switches to stamps. The three STYPE_L values become
    // quantity 3, amount 10000 and maximum 12, and STYPE 'x' still gives StampType 1.
    EXPECT_EQ(svc.GetGMZinfo(), "1|");
    EXPECT_FALSE(settings.rules.useStockPoint);
    EXPECT_TRUE(settings.rules.useStockStamp);
    EXPECT_EQ(settings.rules.StampType, 1);
    EXPECT_EQ(settings.rules.StampType1Qty, 3);
    EXPECT_EQ(settings.rules.StampType1Amount, 10000);
    EXPECT_EQ(settings.rules.StampType1Max, 12);
    // The order totals now count stamps, as the service says.
    EXPECT_TRUE(currentTotalsConfig(QString()).useStockStamp);
    EXPECT_FALSE(currentTotalsConfig(QString()).useStockPoint);

    server.answer("/mem_json/m_gb_saves_info.asp", ansi(QStringLiteral("{\"RESULT\":\"0\",\"MSG\":\"미등록매장\"}")));
    // A refusal returns "0|" and a fixed text that contains MSG, and shows no message.
    EXPECT_EQ(svc.GetGMZinfo(), QStringLiteral("0|미등록매장확인 후 다시시도하십시요"));
    EXPECT_FALSE(anyMessage());
}

TEST_F(Member, Coupons)
{
    server.answer("/coupon_json.asp", ansi(QStringLiteral("{\"result\":\"00\",\"msg\":\"\"}")));
    // Results join the fields with ';': USE ends with one separator, Cancel with two. The quote in
    // the coupon number arrives escaped inside JSND.
    EXPECT_EQ(svc.ASPCouponUSE("CP\"1"), "00;");
    EXPECT_EQ(svc.ASPCouponCancel("CP\"1"), "00;;");
    const auto list = server.received("/coupon_json.asp");
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(QByteArray::fromPercentEncoding(list[0].rawQueryValue("JSND")),
              "{\"GMZNO\":\"1234\",\"COUPONNO\":\"CP\\\"1\",\"GUBUN\":\"2\"}");
    // GUBUN is 2 for use and 3 for cancel.
    EXPECT_EQ(jsnd(list[1]).value("GUBUN").toString(), "3");

    server.answer("/coupon_json.asp", ansi(QStringLiteral("{\"result\":\"E1\",\"msg\":\"사용된 쿠폰\"}")));
    EXPECT_EQ(svc.ASPCouponUSE("C"), QStringLiteral("E1;사용된 쿠폰;"));
    server.answer("/coupon_json.asp", ansi(QStringLiteral("{\"msg\":\"x\"}")));
    // A reply without result gives an empty first field.
    EXPECT_EQ(svc.ASPCouponCancel("C"), QStringLiteral(";x;"));

    server.answer("/mem_json/m_coupon_list.asp",
                  ansi(QStringLiteral("{\"TOTCNT\":\"1\",\"LIST\":[{\"CP_NO\":\"9\"}]}")));
    // The coupon list is returned as the reply text itself.
    EXPECT_EQ(svc.GetCouponInfo("G1"), QStringLiteral("{\"TOTCNT\":\"1\",\"LIST\":[{\"CP_NO\":\"9\"}]}"));
    EXPECT_EQ(only("/mem_json/m_coupon_list.asp").query, "GMZNO=1234&GGNO=G1");
    EXPECT_FALSE(anyMessage());
}

TEST_F(Member, StaffCallSms)
{
    // With COMPNO cleared, sending first fetches it from /hgmz_ccode.asp and stores 88 before the
    // SMS goes out.
    settings.COMPNO.clear();
    server.answer("/hgmz_ccode.asp", ansi(QStringLiteral("{\"RESULT\":\"1\",\"COMPNO\":\"88\"}")));
    server.answer("/POSSMS/sms_utf8.asp", ansi(QStringLiteral("{\"RESULT\":\"1\"}")));
    svc.COMMON_SMS_MSG_Send(QStringLiteral("1번 키오스크 잔액부족 & \"확인\""));
    EXPECT_EQ(settings.COMPNO, "88");
    const QJsonObject o = jsnd(only("/POSSMS/sms_utf8.asp"));
    EXPECT_EQ(o.value("COMPNO").toString(), "88");
    // TNUM and FNUM both carry the same number from the fixture settings.
    EXPECT_EQ(o.value("TNUM").toString(), "0212345678");
    EXPECT_EQ(o.value("FNUM").toString(), "0212345678");
    EXPECT_EQ(o.value("MSG").toString(), QStringLiteral("1번 키오스크 잔액부족 & \"확인\""));

    server.answer("/POSSMS/sms_utf8.asp", ansi(QStringLiteral("{\"RESULT\":\"0\",\"MSG\":\"잔여건수 없음\"}")));
    // A refusal logs the service's MSG under SMS_MSG_Send and shows nothing.
    EXPECT_FALSE(svc.SMS_MSG_Send("x"));
    EXPECT_TRUE(log().contains(QStringLiteral("SMS_MSG_Send: 잔여건수 없음")));
    EXPECT_FALSE(anyMessage());

    // No staff-call number: nothing is sent.
    server.clearReceived();
    settings.CAUTION_CALL_TEL.clear();
    svc.COMMON_SMS_MSG_Send("x");
    EXPECT_TRUE(server.received().isEmpty());
}
