#pragma once
// A kiosk with a points service: the web stand-in answers the maker's and the Touching
// service, an embedded store with this kiosk's open order (POS 1, table 1) and a stored
// sale, timers short where a test waits for them and far where it must not reach them, message boxes answering at once into the log.

#include "WebStandIn.h"
#include "support/TempDir.h"
#include "support/TestDatabase.h"
#include "support/WaitUntil.h"

#include "core/store/BusinessDay.h"
#include "core/runtime/Clock.h"
#include "core/runtime/Cp949.h"
#include "core/settings/KioskSettings.h"
#include "core/settings/Language.h"
#include "core/store/OrderRecord.h"
#include "core/settings/Settings.h"
#include "core/web/MemberService.h"
#include "core/web/TouchingClient.h"
#include "core/web/WebHttpClient.h"
#include "payment/points/PointServices.h"
#include "payment/points/PointTimers.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace pointtest {

inline ScriptedAnswer ansi(const QString &text)
{
    return ScriptedAnswer::text(cp949::encode(text));
}

class PointFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("KIOSK_TEST_MSGBOX"))
            qputenv("KIOSK_TEST_MSGBOX", "OK");
        ASSERT_TRUE(db.ok()) << qPrintable(db.error());
        ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO HTABLE_SUB (POSNO, TABLENO, AMOUNT) VALUES (1, 1, 8000)")));
        ASSERT_TRUE(db.exec(
            QStringLiteral("INSERT INTO HSALETOTAL (POSNO, PSEQ, MJDT, TOTALAMT) VALUES (1, 17, '20261214', 8000)")));
        ASSERT_TRUE(server.start());
        resetSettings();
        kioskSettings() = TKioskSettings();
        resetLanguage();
        TLanguage &l = lang();
        l.sMSG_ARRAY_COMMON[6] = QStringLiteral("번호를 확인하세요");
        l.sMSG_ARRAY_COMMON[23] = QStringLiteral("주문금액");
        l.sMSG_ARRAY_COMMON[24] = QStringLiteral("할인금액");
        l.sMSG_ARRAY_COMMON[63] = QStringLiteral("결제금액");
        l.sMSG_ARRAY_COMMON[111] = QStringLiteral("사용");
        l.sMSG_ARRAY_COMMON[125] = QStringLiteral("주문번호");
        l.sMSG_ARRAY_COMMON[151] = QStringLiteral("포인트");
        l.sMSG_ARRAY_COMMON[152] = QStringLiteral("스탬프");
        l.sMSG_ARRAY_COMMON[153] = QStringLiteral("잔여");
        l.sMSG_ARRAY_COMMON[154] = QStringLiteral("번호를 확인해주세요");
        l.sMSG_ARRAY[19] = QStringLiteral("사용불가");
        settings().CurPosNO = QStringLiteral("1");
        settings().PointGB = 14;
        businessDay().SALEORIGIN = QStringLiteral("20261214");
        Clock::setTestNow(QDateTime(QDate(2026, 12, 14), QTime(12, 34, 56)));
        web.WEBSVCURL = server.baseUrl();
        web.TOUCHINGURL = server.baseUrl();
        web.GMZ = QStringLiteral("1234");
        web.COMPNO = QStringLiteral("77");
        web.TouchingID = QStringLiteral("Tk9aBcDeFgHiJkLmNoPqRsTuVwXyZ012");
        web.TouchingShopID = QStringLiteral("S100");
        web.rules.useMinPoint = 0;
        // the services answer: no step may reach the limit, however slow the machine
        maker.limits().timeoutMs = int(kWaitLimit.count());
        touchingHttp.limits().timeoutMs = int(kWaitLimit.count());
        pointTimers() = PointTimers{};
        PointTimers &t = pointTimers();
        t.useClearMs = 200;
        t.useVoiceMs = 10;
        t.useCloseMs = 50;
        t.completeCloseMs = kFarLimitMs; // a test that waits for the close shortens it
        t.completeSavedMs = 50;
        t.completePrintMs = 20;
        t.completeBlinkMs = 20;
        rec.PAY_AMT = 8000;
        rec.ACCEPT_AMT = 8000;
        rec.PSEQ = 17;
        rec.MENUNM = cp949::encode(QStringLiteral("김치찌개"));
    }

    void TearDown() override
    {
        pointTimers() = PointTimers{};
        resetSettings();
        kioskSettings() = TKioskSettings();
        resetLanguage();
        Clock::setTestNow({});
    }

    PointServices services()
    {
        PointServices p;
        p.member = &member;
        p.touching = &touching;
        p.web = &web;
        p.db = db.db();
        p.order.posNo = QStringLiteral("1");
        p.order.tableNo = 1;
        p.play = [this](int n) { voices << n; };
        return p;
    }

    // Paths of the requests in the order the stand-in received them.
    QStringList calls() const
    {
        QStringList paths;
        for (const RecordedRequest &r : server.received())
            paths << QString::fromLatin1(r.path);
        return paths;
    }
    static QJsonObject jsnd(const RecordedRequest &r)
    {
        return QJsonDocument::fromJson(r.queryValue(QStringLiteral("JSND")).toUtf8()).object();
    }
    QString log() const { return folder.todaysLog(); }
    QStringList rows(const QString &sql) const { return db.rows(sql); }
    int orderPointSeq() const
    {
        return db.scalar(QStringLiteral("SELECT POINTSEQ FROM HTABLE_SUB WHERE POSNO = 1 AND TABLENO = 1")).toInt();
    }

    // Maker's service answers of a successful member lookup, sale and points use.
    void answerMemberUse(const QString &balance = QStringLiteral("5000"))
    {
        server.answer("/mem_json/m_ggno_hp_list.asp",
                      ansi(QStringLiteral("{\"RESULT\":\"1\",\"GGNO\":\"G0042\",\"SAVEAMT\":\"%1\"}").arg(balance)));
        server.answer("/mem_json/m_msales_in.asp", ansi(QStringLiteral("{\"RESULT\":\"1\",\"SEQ_NO\":\"981\"}")));
        server.answer("/mem_json/m_msales_in_c.asp", ansi(QStringLiteral("{\"RESULT\":\"1\"}")));
        server.answer(
            "/mem_json/m_saves_io.asp",
            ansi(QStringLiteral("{\"RESULT\":\"1\",\"SEQ_NO\":\"TX20261214000000055\",\"MJDT\":\"2026-12-14\","
                                "\"MJTM\":\"12:35:10\",\"GAYONGPT\":\"3,500\"}")));
    }

    TestProgramFolder folder;
    TestDatabase db;
    WebStandIn server;
    WebServiceSettings web;
    web::WebHttpClient maker{web::WebHttpClient::Kind::Maker};
    web::WebHttpClient touchingHttp{web::WebHttpClient::Kind::Touching};
    MemberService member{maker, web};
    TouchingClient touching{touchingHttp, web};
    QList<int> voices;
    OrderInProgress order; // the order the screens of a test are handed
    TORDER_REC_AMT &rec = order.record();
};

} // namespace pointtest
