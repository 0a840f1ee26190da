#pragma once

#include "support/TempDir.h"
#include "support/TestDatabase.h"

#include "core/store/BusinessDay.h"
#include "core/store/OrderRecord.h"
#include "core/runtime/Clock.h"
#include "core/settings/Language.h"
#include "core/settings/Settings.h"

#include <QDateTime>
#include <QDir>
#include <QWidget>

// Korean text in the tests' own source.
inline QString u(const char *s)
{
    return QString::fromUtf8(s);
}

// A program folder with the language texts the manager screens show, a store database,
// the test clock at 2024-06-30 10:15:07 and the settings back to their defaults.
struct ManagerFixture
{
    ManagerFixture()
    {
        resetSettings();
        businessDay().clear();
        Clock::setTestNow(kNow);
        folder.write(
            "KOREAN.ini",
            "[MSG_FOOD]\nMSG1=x\n[MSG_COMMON]\nMSG10=영업중\nMSG11=영업일자\nMSG12=마감\nMSG13=마감일자\n"
            "MSG14=개점시간\nMSG15=권종\nMSG16=금액\nMSG17=합 계\nMSG18=5,000원\nMSG19=1,000원\n"
            "MSG20=500원\nMSG21=100원\nMSG22=수량\nMSG25=일자로 개점되었습니다.\n"
            "MSG7=마감을 취소하시겠습니까?\nMSG8=마감이 취소되었습니다.\nMSG9=마감취소 실패\n"
            "MSG30=마감시간\nMSG31=총매출액\nMSG32=주문건수\nMSG33=매출취소\nMSG34=취소건수\n"
            "MSG35=매출할인\nMSG36=현금판매액\nMSG37=카드판매액\nMSG38=기타\nMSG42=개점준비금\n"
            "MSG43=중간입금액\nMSG44=중간출금액\nMSG45=합산현금액\nMSG46=실제현금액\nMSG47=현금과부족\n"
            "MSG49=자료 처리 오류\n"
            "MSG24=판매금액\nMSG39=현금\nMSG40=카드\nMSG50=전체\nMSG51=영수증번호\nMSG54=시간\nMSG55=승인번호\n"
            "MSG56=현금영수증\nMSG57=원영수증\nMSG58=구분\nMSG59=내용\nMSG60=상품명\nMSG62=카드번호\n"
            "MSG63=승인금액\nMSG64=매입사\nMSG65=승인일시\nMSG66=할부\nMSG67=식별번호\nMSG75=신용카드\n"
            "MSG76=승인\nMSG77=취소\nMSG78=취소금액\nMSG79=카드종류\n"
            "MSG26=영수증 프린터를 사용하지 않습니다.\nMSG27=개점준비금\nMSG28=출력시간\nMSG48=10,000원\n"
            "MSG89=현재잔액\nMSG90=추가증감액\nMSG91=증감후잔액\nMSG92=50,000원\nMSG93=입출금 등록 완료\n"
            "[DISPLAY_LABEL]\nMSG10=관리화면\nMSG11=업무개시\nMSG12=  준비금등록\nMSG19=현금 입출금\n"
            "MSG20=반환용 현금\nMSG21=입금된 현금\nMSG13=업무마감\nMSG14=영업정보\nMSG15=  현금점검\n"
            "MSG16=반환한현금(방출BOX)\nMSG17=입금한현금(입금BOX)\n");
        LoadLanguage(0, 0);
    }
    ~ManagerFixture()
    {
        resetSettings();
        businessDay().clear();
    }

    // With KIOSK_SCREEN_DIR set, a picture of the screen as staff see it is saved there.
    static void saveScreen(QWidget *w, const QString &name)
    {
        const QString dir = qEnvironmentVariable("KIOSK_SCREEN_DIR");
        if (!dir.isEmpty() && QDir().mkpath(dir))
            w->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
    }

    static inline const QDateTime kNow{QDate(2024, 6, 30), QTime(10, 15, 7)};
    TestProgramFolder folder;
    TestDatabase store;
    OrderInProgress customerOrder; // the order the payment dialogs under test are handed
};
