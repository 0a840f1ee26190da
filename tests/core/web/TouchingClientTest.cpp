#include "WebFixture.h"

#include "core/runtime/Cp949.h"
#include "core/web/TouchingClient.h"
#include "core/settings/Settings.h"
#include "cart/CartTotals.h"

class Touching : public WebFixture
{
protected:
    TouchingClient svc{touching, settings};

    static QJsonObject body(const RecordedRequest &r)
    {
        QJsonParseError err{};
        const QJsonObject o = QJsonDocument::fromJson(r.body, &err).object();
        EXPECT_EQ(err.error, QJsonParseError::NoError) << r.body.constData();
        return o;
    }
};

// One shop-info case: name names the test, reply is the body served, bDebug the setting, taken the
// expected return, points whether point mode rather than stamps is expected, then the expected
// rates, minimum points and stamp amount and maximum.
struct ShopCase
{
    const char *name;
    const char *reply;
    const char *bDebug;
    bool taken;
    bool points;
    double cash, card;
    int minPoint, stampAmount, stampMax;
};

// Lets gtest print a case by its name instead of dumping its bytes.
inline void PrintTo(const ShopCase &c, std::ostream *os)
{
    *os << c.name;
}

class TouchingShop
    : public Touching
    , public ::testing::WithParamInterface<ShopCase>
{
};

TEST_P(TouchingShop, Rules)
{
    const ShopCase &c = GetParam();
    settings.bDebug = QString::fromLatin1(c.bDebug);
    settings.rules = PointRules{};
    // -1 marks the rules as untouched, so a refused reply can be told apart from one that set
    // them.
    settings.rules.StampType1Amount = -1;
    server.answer("/api/v1/shop", ScriptedAnswer::text(c.reply));
    EXPECT_EQ(svc.T_Shopinfo(), c.taken);
    EXPECT_EQ(settings.bT_Shopinfo, c.taken);
    const RecordedRequest r = only("/api/v1/shop");
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.header("Authorization"), "Bearer " + settings.TouchingID.toUtf8());
    if (!c.taken) {
        // Point mode is the default of PointRules, so true here means the rules were not replaced.
        EXPECT_TRUE(settings.rules.useStockPoint); // rules untouched
        EXPECT_EQ(settings.rules.StampType1Amount, -1);
        return;
    }
    // The order totals count by the rules the service gave, not by the configured ones.
    const TotalsConfig totals = currentTotalsConfig(QString());
    EXPECT_EQ(totals.useStockPoint, c.points);
    EXPECT_EQ(totals.useStockStamp, !c.points);
    EXPECT_DOUBLE_EQ(::settings().CardRate, c.card);
    EXPECT_EQ(settings.rules.useStockPoint, c.points);
    EXPECT_EQ(settings.rules.useStockStamp, !c.points);
    EXPECT_DOUBLE_EQ(settings.rules.CashRate, c.cash);
    EXPECT_DOUBLE_EQ(settings.rules.CardRate, c.card);
    EXPECT_EQ(settings.rules.useMinPoint, c.minPoint);
    if (!c.points) {
        EXPECT_EQ(settings.rules.StampType1Amount, c.stampAmount);
        EXPECT_EQ(settings.rules.StampType1Max, c.stampMax);
    }
    // An accepted reply shows no message.
    EXPECT_FALSE(anyMessage());
}

// Each row traces one rule. "points": a zero mile_ratio_cash falls back to mile_ratio 3 for both
// rates, and min_mile_to_use 500 becomes useMinPoint. "stamps": mile_ratio 1000.7 stays the card
// rate but becomes StampType1Amount 1000, max_mile 12 becomes StampType1Max, and a non-numeric
// minimum gives 0. "noType": with no mileage_type the mode is stamps, and ratio 5 sets both rates
// and the stamp amount. An unquoted or empty id is still accepted. A different shop id is refused
// unless bDebug is "1", and a reply without shop is refused.
INSTANTIATE_TEST_SUITE_P(
    Table, TouchingShop,
    ::testing::Values(
        ShopCase{
            "points",
            R"({"shop":{"id":S100,"mileage_type":"Point","mile_ratio_cash":0,"mile_ratio":3,"min_mile_to_use":500}})",
            "0", true, true, 3, 3, 500, 0, 0},
        ShopCase{
            "stamps",
            R"({"shop":{"id":"S100","mileage_type":"Stamp","mile_ratio_cash":2.5,"mile_ratio":1000.7,"max_mile":12,"min_mile_to_use":"x"}})",
            "0", true, false, 2.5, 1000.7, 0, 1000, 12},
        ShopCase{"noType", R"({"shop":{"mile_ratio":5}})", "0", true, false, 5, 5, 0, 5, 0},
        ShopCase{"emptyId", R"({"shop":{"id":,"mileage_type":"Point","mile_ratio":1}})", "0", true, true, 1, 1, 0, 0,
                 0},
        ShopCase{"otherShop", R"({"shop":{"id":"S999","mileage_type":"Point","mile_ratio":1}})", "0", false, true, 0, 0,
                 0, 0, 0},
        ShopCase{"otherShopDebug", R"({"shop":{"id":"S999","mileage_type":"Point","mile_ratio":1}})", "1", true, true,
                 1, 1, 0, 0, 0},
        ShopCase{"noShop", R"({"error":"unknown"})", "0", false, true, 0, 0, 0, 0, 0}),
    [](const auto &info) { return std::string(info.param.name); });

// Each refusal shows its own message: a shop id that does not match, a reply with no shop object,
// or a body that is not JSON.
TEST_F(Touching, ShopMessages)
{
    server.answer("/api/v1/shop", ScriptedAnswer::text(R"({"shop":{"id":"S999"}})"));
    EXPECT_FALSE(svc.T_Shopinfo());
    EXPECT_TRUE(shown(TouchingClient::kShopMismatchMsg));

    server.answer("/api/v1/shop", ScriptedAnswer::text(R"({"nothing":1})"));
    EXPECT_FALSE(svc.T_Shopinfo());
    EXPECT_TRUE(shown(TouchingClient::kShopReadFailMsg));

    server.answer("/api/v1/shop", ScriptedAnswer::text("<html>busy"));
    // Set beforehand to show that a failed read clears the flag rather than leaving a stale
    // success.
    settings.bT_Shopinfo = true;
    EXPECT_FALSE(svc.T_Shopinfo());
    EXPECT_FALSE(settings.bT_Shopinfo);
    EXPECT_TRUE(shown(TouchingClient::kShopCommFailMsg));
}

// Transport failures (a silent server past the 200 ms limit, or a 401) give empty or false
// results, leave the output strings as they were and show no message; they are only logged under
// the method's name.
TEST_F(Touching, FailedRequestIsOnlyLogged)
{
    touching.limits().timeoutMs = 200;
    ScriptedAnswer silent;
    silent.silent = true;
    server.answer("/api/v1/shop", silent);
    server.answer("/api/v1/milecards", ScriptedAnswer::text("{}", 401));
    EXPECT_FALSE(svc.T_Shopinfo());
    EXPECT_EQ(svc.T_GGinfo("010"), "");
    QString d = "d", t = "t", b = "b";
    EXPECT_EQ(svc.T_saves_io("010", "1", "", "100", d, t, b), "");
    EXPECT_FALSE(svc.T_saves_io_c("x", d, t, b));
    EXPECT_EQ(d, "d");
    EXPECT_FALSE(anyMessage());
    EXPECT_TRUE(log().contains(QStringLiteral("T_Shopinfo: ")));
    EXPECT_TRUE(log().contains(QStringLiteral("T_GGinfo: ")));
}

TEST_F(Touching, TokenRequestAndTokenNeverLogged)
{
    const QByteArray token = "Zq81NEWTOKENabcdefghijklmnopqrst";
    // The shop id holds a quote, which must reach the server escaped inside JSON and decode back
    // to the same text.
    server.answer("/api/v1/tokens", ScriptedAnswer::text("{\"token\":\"" + token + "\",\"shop_id\":\"S\\\"1\"}"));
    EXPECT_EQ(svc.GetT_Shop_Token(QStringLiteral("S\"1")), QString::fromLatin1(token));
    const RecordedRequest r = only("/api/v1/tokens");
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.header("Content-Type"), "application/json; charset=utf-8");
    EXPECT_EQ(body(r).value("shop_id").toString(), "S\"1");
    // The token request body carries shop_id and nothing else.
    EXPECT_EQ(body(r).keys().size(), 1);

    server.answer("/api/v1/tokens", ScriptedAnswer::text("{\"error\":\"denied\"}"));
    EXPECT_EQ(svc.GetT_Shop_Token("S1"), "");

    const QString l = log();
    EXPECT_TRUE(l.contains(QStringLiteral("GetT_Shop_Token: ")));
    // Neither the received token nor the configured TouchingID may appear in the log, even after a
    // failed request.
    EXPECT_FALSE(l.contains(QString::fromLatin1(token)));
    EXPECT_FALSE(l.contains(settings.TouchingID));
}

TEST_F(Touching, MileCardByTelephone)
{
    const QString card =
        QStringLiteral("{\"milecard\":{\"id\":5,\"name\":\"홍길동\",\"current_mile\":30},\"usable_coupons\":[]}");
    server.answer("/api/v1/milecards", ScriptedAnswer::text(card.toUtf8()));
    // The card reply is returned as text unchanged; the telephone is percent-encoded, so its & and
    // = cannot add query parameters.
    EXPECT_EQ(svc.T_GGinfo(QStringLiteral("010 1234&x=1")), card);
    const RecordedRequest r = only("/api/v1/milecards");
    EXPECT_EQ(r.query, "tel=010%201234%26x%3D1");
    // A GET carries no Content-Type.
    EXPECT_FALSE(r.hasHeader("Content-Type"));

    // A reply that is not UTF-8 is read as CP949.
    server.answer("/api/v1/milecards", ScriptedAnswer::text(cp949::encode(card)));
    // The CP949-encoded reply decodes back to the same text as the UTF-8 one.
    EXPECT_EQ(svc.T_GGinfo("010"), card);

    server.answer("/api/v1/milecards", ScriptedAnswer::text("{\"message\":\"not found\"}"));
    // A reply without a milecard gives empty text and no message.
    EXPECT_EQ(svc.T_GGinfo("010"), "");
    EXPECT_FALSE(anyMessage());
}

TEST_F(Touching, SavingBodiesAndReply)
{
    server.answer("/api/v1/savings",
                  ScriptedAnswer::text(
                      R"({"current_mile":1530,"milelog":{"id":"ML-77","timest":"2024-03-09 07:05:01","mile":30}})"));
    QString d, t, b;
    // The arguments are telephone, new mile, coupons and total amount. The milelog id is returned;
    // d and t get the timest's date and time with separators removed, and b gets current_mile.
    EXPECT_EQ(svc.T_saves_io(QStringLiteral("01012345678"), "30", "", "15000", d, t, b), "ML-77");
    EXPECT_EQ(d, "20240309");
    EXPECT_EQ(t, "070501");
    EXPECT_EQ(b, "1530");
    // stamps: no total amount; coupons as an array; an identity cannot add members
    EXPECT_EQ(svc.T_saves_io("010", "2", "11, \"C-2\",x\",\"tel\":\"999", "", d, t, b), "ML-77");

    const auto list = server.received("/api/v1/savings");
    ASSERT_EQ(list.size(), 2);
    // Mile and total are sent as JSON numbers, and an empty coupon text gives an empty array.
    EXPECT_EQ(list[0].body, R"({"tel":"01012345678","new_mile":30,"total_amount":15000,"use_coupons":[]})");
    EXPECT_EQ(list[0].header("Content-Type"), "application/json; charset=utf-8");
    const QJsonObject stamps = body(list[1]);
    EXPECT_FALSE(stamps.contains("total_amount"));
    EXPECT_EQ(stamps.value("tel").toString(), "010");
    EXPECT_EQ(stamps.value("new_mile").toInt(), 2);
    const QJsonArray coupons = stamps.value("use_coupons").toArray();
    ASSERT_EQ(coupons.size(), 4);
    EXPECT_EQ(coupons[0].toInt(), 11);
    EXPECT_EQ(coupons[1].toString(), "C-2");
    // The text that tries to add a tel member stays inside the array, so the object keeps exactly
    // three keys.
    EXPECT_EQ(stamps.keys().size(), 3);

    // Numbers only in unquoted members.
    server.clearReceived();
    // A mile value that is not a plain number is refused before any request is made.
    EXPECT_EQ(svc.T_saves_io("010", "1,\"x\":2", "", "", d, t, b), "");
    EXPECT_TRUE(server.received().isEmpty());

    server.answer("/api/v1/savings", ScriptedAnswer::text(R"({"error":"no card"})"));
    d = "x";
    t = "y";
    EXPECT_EQ(svc.T_saves_io("010", "1", "", "", d, t, b), "");
    // A reply without a milelog clears the date and time outputs.
    EXPECT_TRUE(d.isEmpty());
    EXPECT_TRUE(t.isEmpty());
}

TEST_F(Touching, CancelSaving)
{
    server.answer("/api/v1/milelogs/ML-77",
                  ScriptedAnswer::text(R"({"current_mile":1500,"timest":"2024-03-10 21:00:59"})"));
    QString d, t, b;
    // Cancelling sends DELETE to the milelog's own path and fills d, t and b from the reply just
    // as saving does.
    EXPECT_TRUE(svc.T_saves_io_c("ML-77", d, t, b));
    EXPECT_EQ(d, "20240310");
    EXPECT_EQ(t, "210059");
    EXPECT_EQ(b, "1500");
    EXPECT_EQ(only("/api/v1/milelogs/ML-77").method, "DELETE");

    server.answer("/api/v1/milelogs/ML-78", ScriptedAnswer::text(R"({"error":"gone"})"));
    EXPECT_FALSE(svc.T_saves_io_c("ML-78", d, t, b));

    server.answer("/api/v1/milelogs/ML-79", ScriptedAnswer::text("garbage"));
    // An error reply and an unreadable body both return false; only the unreadable body is checked
    // to show the communication failure message.
    EXPECT_FALSE(svc.T_saves_io_c("ML-79", d, t, b));
    EXPECT_TRUE(shown(TouchingClient::kCommFailMsg));
}
