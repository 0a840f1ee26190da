// The words staff and customers read, from the language files the demo store ships: each
// screen and paper shows, in Korean and in English, the words its place needs. The words
// below are written by hand for each place; a number that means something else somewhere
// shows up here as the wrong word.
#include "ManagerFixture.h"
#include "support/TestPaths.h"
#include "support/Visibility.h"

#include "core/Cp949.h"
#include "core/KioskSettings.h"
#include "manager/ManagerPrintout.h"
#include "manager/TfmLOGIN.h"
#include "manager/day/TfmMNG01_01.h"
#include "manager/day/TfmMNG01_02.h"
#include "manager/sales/TfmMNG03.h"
#include "manager/day/TfmMNG04.h"
#include "manager/menu/TfmMNG_05.h"
#include "manager/menu/TfmMNG_07.h"
#include "manager/settings/TfmMNG_ENV.h"
#include "manager/day/TfmMNG06.h"
#include "manager/TfmManage.h"
#include "payment/points/PointServices.h"
#include "payment/cash/TfmCASH_01.h"
#include "payment/card/TfmCASH_02.h"
#include "payment/TfmCOMPLETE_01.h"
#include "payment/card/TfmCREDIT_01.h"
#include "payment/TfmPAYMENT_02.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFile>
#include <QLabel>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

QString u(const char *s) { return QString::fromUtf8(s); }

// A control of a screen ("LV#2": column 2 of the list's heading) and its words.
struct Caption
{
    const char *control;
    const char *ko, *en;
};

// An entry of the language tables read where no control holds it (a notice, a list entry).
struct Entry
{
    const char *where;
    bool label; // display label, else common message
    int number;
    const char *ko, *en;
};

struct Captions : ::testing::Test, ManagerFixture
{
    // The kiosk reads the demo store's own file of the language.
    void use(int language)
    {
        const QString name = languageFileName(language);
        QFile demo(kioskSourceDir() + QStringLiteral("/demo/") + name);
        ASSERT_TRUE(demo.open(QIODevice::ReadOnly)) << name.toStdString();
        folder.write(name, demo.readAll());
        kioskSettings().CURRENT_LANGUAGE = language;
        kioskSettings().STRING_LANGUAGE = language == 1 ? QStringLiteral("en_") : QString();
        LoadLanguage(language, 0);
    }

    static QString shown(QWidget *screen, const QString &control)
    {
        const qsizetype hash = control.indexOf(QLatin1Char('#'));
        if (hash > 0) {
            auto *list = screen->findChild<QTreeWidget *>(control.left(hash));
            return list ? list->headerItem()->text(control.mid(hash + 1).toInt()).trimmed() : QStringLiteral("<none>");
        }
        QWidget *w = screen->findChild<QWidget *>(control);
        if (auto *l = qobject_cast<QLabel *>(w))
            return l->text().trimmed();
        if (auto *b = qobject_cast<QAbstractButton *>(w))
            return b->text().trimmed();
        return QStringLiteral("<none>");
    }

    // Opens the screen in each language and compares every listed control.
    void check(const char *what, const std::function<std::unique_ptr<QWidget>()> &make,
               const std::vector<Caption> &table)
    {
        for (int language : {0, 1}) {
            SCOPED_TRACE(std::string(what) + (language ? " (English)" : " (Korean)"));
            use(language);
            std::unique_ptr<QWidget> screen = make();
            screen->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
            for (const Caption &c : table) {
                const QString control = QString::fromLatin1(c.control);
                EXPECT_EQ(shown(screen.get(), control).toStdString(), std::string(language ? c.en : c.ko)) << c.control;
                // and the words are not cut at their control's edge
                if (!control.contains(QLatin1Char('#')))
                    if (QWidget *w = screen->findChild<QWidget *>(control))
                        EXPECT_TRUE(captionFits(w)) << c.control;
            }
        }
    }

    void checkEntries(const std::vector<Entry> &entries)
    {
        for (int language : {0, 1}) {
            use(language);
            for (const Entry &e : entries) {
                const QString text = e.label ? lang().sDSP_ARRAY_LABEL[size_t(e.number)] : lang().sMSG_ARRAY_COMMON[size_t(e.number)];
                EXPECT_EQ(text.toStdString(), std::string(language ? e.en : e.ko)) << e.where << (language ? " (English)" : " (Korean)");
            }
        }
    }
};

// Printer columns of a paper line as the receipt printer counts them: CP949 bytes.
int columns(const QString &line) { return int(cp949::encode(line).size()); }

} // namespace

TEST_F(Captions, ManagerLoginAndMenu)
{
    businessDay().OpenStatus = u("1");
    businessDay().SALEORIGIN = u("20240630");
    check("login", [] { return std::make_unique<TfmLOGIN>(); },
          {{"Label3", "관리자 로그인", "Manager login"}, {"Panel3", "아이디", "ID"}, {"Panel1", "비밀번호", "Password"}});
    check("menu", [] { return std::make_unique<TfmManage>(); },
          {{"Label3", "관리화면", "Manager"},
           {"Panel3", "영업중 ( 영업일자 : 2024-06-30 )", "Open ( Sale date : 2024-06-30 )"},
           {"btnPayChecks", "결제확인\n0", "Payments\n0"}});
}

TEST_F(Captions, DayOpeningAndItsPaper)
{
    check("day opening", [this] { return std::make_unique<TfmMNG01_01>(nullptr, nullptr, store.db()); },
          {{"Label3", "업무개시", "Open business day"},
           {"Panel1", "준비금등록-반환용 현금(배출BOX)", "Opening float - change box"},
           {"Panel3", "영업일자", "Sale date"},
           {"Panel4", "개점시간", "Opened at"},
           {"Panel2", "권종", "Note"},
           {"Panel13", "수량", "Qty"},
           {"Panel12", "금액", "Amount"},
           {"Caption5000", "5,000원", "5,000"},
           {"Caption1000", "1,000원", "1,000"},
           {"Caption500", "500원", "500"},
           {"Caption100", "100원", "100"},
           {"Panel10", "합 계", "Total"}});

    // The paper speaks the day's language; the English lines fit the 40 columns of the receipt
    // (Korean captions are padded to 11 characters as the printouts have always been, which
    // takes more than 11 columns).
    for (int language : {0, 1}) {
        use(language);
        mngprint::OpeningPrint p;
        p.title = lang().sDSP_ARRAY_LABEL[11];
        p.dateText = u("2024/06/30");
        p.timeText = u("2024/06/30 10:15:07");
        p.totalAmount = u("1,234,000");
        const char *counts[4] = {"0", "999", "500", "100"};
        const char *amounts[4] = {"0", "999,000", "250,000", "10,000"};
        for (int i = 0; i < 4; ++i) {
            p.countText[i] = QString::fromLatin1(counts[i]);
            p.amountText[i] = QString::fromLatin1(amounts[i]);
        }
        p.printedAt = kNow;
        const QStringList lines = mngprint::openingPrintout(p);
        for (const QString &l : lines)
            if (language == 1)
                EXPECT_LE(columns(l), 40) << l.toStdString();
        const QString all = lines.join(QLatin1Char('\n'));
        for (const char *word : language ? std::vector<const char *>{"Open float", "won", "ea", "Printed at"}
                                         : std::vector<const char *>{"개점준비금", "원", "개", "출력시간"})
            EXPECT_TRUE(all.contains(u(word))) << word;
    }
}

TEST_F(Captions, DayCloseAndItsPaper)
{
    businessDay().OpenStatus = u("1");
    businessDay().SALEORIGIN = u("20240630");
    check("day close", [this] { return std::make_unique<TfmMNG01_02>(nullptr, nullptr, store.db()); },
          {{"Label3", "업무마감", "Close business day"},
           {"Panel1", "영업정보", "Sales summary"},
           {"Panel34", "현금점검", "Cash count"},
           {"pSaleOriginCaption", "영업일자", "Sale date"},
           {"pReadyTimeCaption", "개점시간", "Opened at"},
           {"pCloseTimeCaption", "마감시간", "Closed at"},
           {"lSaleTotalCaption", "총매출액", "Total sales"},
           {"lSaleCntCaption", "주문건수", "Orders"},
           {"lBanpumCaption", "매출취소", "Cancelled"},
           {"lBanpumCntCaption", "취소건수", "Cancellations"},
           {"lSaleAmtCaption", "매출할인", "Discounts"},
           {"lCashCaption", "현금판매액", "Cash sales"},
           {"lCreditCaption", "카드판매액", "Card sales"},
           {"lETCCaption", "기타", "Other"},
           {"lR1Caption", "개점준비금", "Open float"},
           {"li1Caption", "중간입금액", "Cash in"},
           {"lo1Caption", "중간출금액", "Cash out"},
           {"l1TOTALCaption", "합산현금액", "Expected"},
           {"ChangeBoxCaption", "방출BOX현금", "Change box"},
           {"DepositBoxCaption", "입금BOX현금", "Deposit box"},
           {"l2TOTALCaption", "실제현금액", "Counted"},
           {"l2CALC_AMTCaption", "현금과부족", "Over/short"},
           {"lo110000Caption", "10,000원", "10,000"},
           {"edi2Q100Caption", "100원", "100"}});

    // The report with every line present (negative counts included) speaks one language, units
    // and the last line included; in English every line fits the 40 columns.
    for (int language : {0, 1}) {
        use(language);
        mngprint::CloseReport r;
        r.title = lang().sDSP_ARRAY_LABEL[13];
        r.saleOrigin = u("2024-06-30");
        r.readyTime = u("2024-06-30 08:00:00");
        r.closeTime = u("2024/06/30 22:15:07");
        r.saleCnt = r.banpumCnt = u("999");
        r.saleTotal = r.banpum = r.saleAmt = r.cash = r.credit = r.etc = u("-12,345,678");
        r.readyTotal = r.inTotal = r.outTotal = r.computedCash = u("-12,345,678");
        r.countedChangeTotal = r.countedDepositTotal = r.actualCash = r.overShort = u("-12,345,678");
        for (int i = 0; i < 4; ++i) {
            r.readyQ[i] = r.inQ[i] = r.changeQ[i] = u("-999");
            r.readyA[i] = r.inA[i] = r.changeA[i] = u("-4,995,000");
        }
        for (int i = 0; i < 3; ++i) {
            r.outQ[i] = r.depositQ[i] = u("-999");
            r.outA[i] = r.depositA[i] = u("-9,990,000");
        }
        r.printedAt = kNow;
        const QStringList lines = mngprint::closeReport(r);
        for (const QString &l : lines)
            if (language == 1)
                EXPECT_LE(columns(l), 40) << l.toStdString();
        const QString all = lines.join(QLatin1Char('\n'));
        const bool hangul = std::any_of(all.cbegin(), all.cend(), [](QChar c) { return c.unicode() >= 0xAC00 && c.unicode() <= 0xD7A3; });
        EXPECT_EQ(hangul, language == 0);
        if (language == 1)
            for (const char *word : {"cnt", "ea", "won", "Over/short = counted - expected"})
                EXPECT_TRUE(all.contains(u(word))) << word;
    }
}

TEST_F(Captions, SalesCashInOutSoldOutAndEnglishNames)
{
    businessDay().OpenStatus = u("1");
    businessDay().SALEORIGIN = u("20240630");
    check("sales list", [this] { return std::make_unique<TfmMNG03>(nullptr, store.db()); },
          {{"Label3", "매출내역", "Sales list"},
           {"Panel2", "영업일자", "Sale date"},
           {"SpeedButton1", "전체", "All"},
           {"SpeedButton2", "신용카드", "Card"},
           {"SpeedButton3", "현금", "Cash"},
           {"BitBtn1", "조회", "Search"},
           {"BitBtn15", "달력", "Date"},
           {"Panel1", "금액", "Amount"},
           {"LV#0", "영수증번호", "Bill no."},
           {"LV#1", "판매시간", "Time"},
           {"LV#2", "주문금액", "Subtotal"},
           {"LV#3", "신용카드", "Card"},
           {"LV#4", "승인번호", "Approval no."},
           {"LV#5", "현금", "Cash"},
           {"LV#6", "현금영수증(원영수증)", "Cash receipt(orig.)"},
           {"LV3#0", "구분", "Category"},
           {"LV3#1", "내용", "Details"},
           {"LV2#0", "상품명", "Item"},
           {"LV2#1", "수량", "Qty"},
           {"LV2#2", "주문금액", "Subtotal"}});
    check("cash in and out", [this] { return std::make_unique<TfmMNG04>(nullptr, store.db()); },
          {{"Label3", "현금 입출금", "Cash in / out"},
           {"Panel1", "반환용 현금(배출BOX) - 입금", "Change box - cash in"},
           {"Panel40", "입금된 현금(입금BOX) - 출금", "Deposit box - cash out"},
           {"HeadPo0", "권종", "Note"},
           {"HeadPo1", "수량", "Qty"},
           {"HeadPo2", "현재잔액", "Current"},
           {"HeadPo4", "추가증감액", "Change by"},
           {"HeadPo6", "증감후잔액", "New balance"},
           {"HeadPi2", "현재잔액", "Current"}});
    check("sold out", [this] { return std::make_unique<TfmMNG_05>(nullptr, store.db()); },
          {{"Label3", "품절설정", "Sold out"},
           {"GPHead0", "코드", "Code"},
           {"GPHead1", "상품명", "Item"},
           {"GPHead2", "판매가", "Price"},
           {"GPHead3", "품절", "Out"},
           {"GPHead4", "당일재고        (기본재고)", "Stock (default)"},
           {"CheckBox1", "당일재고사용(자동품절)", "Day stock (sold out at 0)"},
           {"CheckBox2", "개점시 재고리셋 사용", "Reset stock at opening"},
           {"CheckBox3", "저장시 기본재고 같이저장", "Save as default stock"}});
    check("English names", [this] { return std::make_unique<TfmMNG_07>(nullptr, store.db()); },
          {{"Label3", "외국어명 설정", "English names"},
           {"GPHead0", "코드", "Code"},
           {"GPHead1", "상품명", "Item"},
           {"GPHead2", "외국어명", "English name"},
           {"Label7", "구분", "Category"}});

    // The notice after each of the three saves, and the question before leaving the names.
    checkEntries({{"after a cash in/out, sold-out or English-names save", false, 93, "저장되었습니다.", "Saved."},
                  {"English names: leave without saving?", false, 124, "변경된 내용을 저장하시겠습니까?", "Save your changes?"},
                  {"English names: a name too long", false, 158, "이름이 100자를 넘어 저장할 수 없습니다.",
                   "A name longer than 100 characters cannot be saved."},
                  {"menu: a tile whose screen is not built", false, 159, "준비 중: 사용할 수 없습니다", "Not available yet"}});
}

TEST_F(Captions, ManualDispense)
{
    check("manual dispense", [this] { return std::make_unique<TfmMNG06>(nullptr, store.db(), nullptr, 1, 1000); },
          {{"Label3", "잔액배출", "Voucher payout"},
           {"Panel2", "교환권번호", "Voucher no."},
           {"BitBtn1", "검색", "Search"},
           {"Panel3", "환불금액", "Refund"},
           {"Panel4", "배출금액", "Paid out"},
           {"Panel5", "미배출금액", "Not paid out"},
           {"BitBtn2", "배출", "Pay out"},
           {"Panel9", "동전일괄배출", "Coin hoppers"},
           {"BitBtn3", "모두배출", "Empty all"},
           {"BitBtn5", "초기화", "Reset"},
           {"BitBtn8", "초기화", "Reset"},
           {"Panel12", "개점/마감/현금이력 초기화", "Reset opening, close and cash history"}});
}

TEST_F(Captions, SettingsScreen)
{
    check("settings", [] { return std::make_unique<TfmMNG_ENV>(); },
          {{"Label3", "환경설정", "Settings"},
           {"Label4", "메뉴그룹1", "Group1"},
           {"Label6", "상품명", "Item"},
           {"Label7", "4,500원", "4,500 won"},
           {"Panel9", "메뉴그룹 글꼴", "Group font"},
           {"Panel19", "상품명 글꼴", "Item font"},
           {"Panel21", "판매가 글꼴", "Price font"},
           {"Panel15", "메뉴 배경색", "Tile background"},
           {"Panel17", "메뉴 테두리색", "Tile border"},
           {"Panel6", "화면크기", "Screen size"},
           {"Panel8", "메뉴배열", "Item grid"},
           {"Panel61", "좌석선택", "Seat choice"},
           {"CheckBox1", "좌석번호 입력", "Ask seat number"},
           {"Panel48", "주문화면표시방법", "Order screen"},
           {"Label10", "호출전화", "Call phone"},
           {"Panel31", "호출출력번호", "Call printer"},
           {"Panel33", "세트메뉴", "Set menu"},
           {"Panel34", "가이드문구1", "Guide #1"},
           {"Panel44", "현금결제기", "Cash machine"},
           {"Panel47", "용지컷팅", "Paper cut"},
           {"Panel51", "포장선택", "Take-out choice"},
           {"Panel52", "포장비", "Packing fee"},
           {"Panel54", "식권발행", "Meal tickets"},
           {"Panel63", "진동벨", "Pager"}});
}

// The customer's payment dialogs: every word in the language on view.
TEST_F(Captions, PaymentDialogs)
{
    check("payment chooser", [] { return std::make_unique<TfmPAYMENT_02>(PointServices{}); },
          {{"lTOTAL_label2", "주문금액", "Subtotal"},
           {"lCOUPON_label", "할인금액", "Discount"},
           {"lACCEPT_label", "결제금액", "Amount"},
           {"Image6", "이전", "Back"},
           {"Image9", "포인트/쿠폰", "Points/coupon"}});
    check("cash", [] {
              auto d = std::make_unique<TfmCASH_01>(nullptr, nullptr);
              d->iPay_Amt = 12000;
              return d;
          },
          {{"cTOTAL", "결제금액", "Amount"},
           {"cRECV", "투입금액", "Inserted"},
           {"cSEND", "남은금액", "To pay"},
           {"LV#0", "상품명", "Item"},
           {"LV#2", "수량", "Qty"},
           {"LV#3", "금액", "Amount"}});
    check("card", [] {
              auto d = std::make_unique<TfmCREDIT_01>();
              d->iPAY_AMT = 12000;
              return d;
          },
          {{"lACCEPT_label", "결제금액", "Amount"},
           {"Shape1", "카드를 넣어주세요.", "Please insert your card."},
           {"lPROC", "할부:일시불", "Months: lump sum"},
           {"Image2", "취소", "Cancel"},
           {"LV#0", "상품명", "Item"}});
    check("cash receipt", [] { return std::make_unique<TfmCASH_02>(); },
          {{"Image2", "소득공제", "Personal"},
           {"Image3", "지출증빙", "Business"},
           {"Image4", "취소", "Cancel"}});
    check("completion", [] { return std::make_unique<TfmCOMPLETE_01>(PointServices{}, nullptr); },
          {{"Image2", "영수증 출력", "Print receipt"}, {"Image4", "닫기", "Close"}, {"Image16", "적립", "Save"}});
}
