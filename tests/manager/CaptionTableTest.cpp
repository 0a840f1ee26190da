// The words staff and customers read, from the language files the demo store ships: each
// screen and paper shows, in Korean and in English, the words its place needs. The words
// below are written by hand for each place; a number that means something else somewhere
// shows up here as the wrong word.
#include "ManagerFixture.h"
#include "core/settings/Language.h"
#include "support/TestPaths.h"
#include "support/Visibility.h"
#include "support/WaitUntil.h"

#include "core/runtime/Cp949.h"
#include "core/settings/KioskSettings.h"
#include "printing/ManagerPrintout.h"
#include "core/widgets/TfmLIST.h"
#include "manager/TfmCalendar.h"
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
#include "payment/cash/CashPayback.h"
#include "payment/cash/TfmCASH_01.h"
#include "payment/card/TfmCASH_02.h"
#include "printing/SaleReprintReceipt.h"
#include "manager/sales/UnsettledPaymentsScreen.h"
#include "printing/ReceiptBuilder.h"
#include "payment/TfmCOMPLETE_01.h"
#include "payment/card/TfmCREDIT_01.h"
#include "payment/TfmPAYMENT_02.h"
#include "payment/prepaid/TfmPAYMENT_PREPHIS_01.h"
#include "payment/TfmTong.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTableView>
#include <QTreeWidget>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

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
    int number; // a common message below 0: the order message of its size
    const char *ko, *en;
};

struct Captions
    : ::testing::Test
    , ManagerFixture
{
    // The kiosk reads the demo store's own file of the language.
    void use(int language)
    {
        // languageFileName gives one name that is used twice: to read the file from the demo
        // folder of the source tree, and to write its bytes under the same name into the fixture's
        // folder. LoadLanguage then reads that copy.
        const QString name = languageFileName(language);
        QFile demo(kioskSourceDir() + QStringLiteral("/demo/") + name);
        // If the demo file cannot be opened, the failure message carries the file name, and use()
        // stops before it writes or loads anything.
        ASSERT_TRUE(demo.open(QIODevice::ReadOnly)) << name.toStdString();
        folder.write(name, demo.readAll());
        // The setting and the loaded tables are both set to the same language index. 0 is the
        // Korean pass and 1 is the English pass, as the traces in check() label them.
        kioskSettings().DEFAULT_LANGUAGE = language;
        LoadLanguage(language, 0);
    }

    static QString shown(QWidget *screen, const QString &control)
    {
        // indexOf gives -1 when there is no '#'. The test `hash > 0` also sends a name that starts
        // with '#' down the plain-widget path, because the list name would be empty.
        const qsizetype hash = control.indexOf(QLatin1Char('#'));
        if (hash > 0) {
            auto *list = screen->findChild<QTreeWidget *>(control.left(hash));
            // The column number is the text after '#'. In "LV3#1" that is 1.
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
        // Korean runs first, then English. Each pass loads its language before make() builds a new
        // screen, so the screen is built while that language's tables are loaded.
        for (int language : {0, 1}) {
            SCOPED_TRACE(std::string(what) + (language ? " (English)" : " (Korean)"));
            use(language);
            std::unique_ptr<QWidget> screen = make();
            screen->show();
            // If the window is never exposed, the rest of this check stops, since the captions and
            // their fit would be read from an unshown screen.
            ASSERT_TRUE(waitExposed(screen.get()));
            for (const Caption &c : table) {
                const QString control = QString::fromLatin1(c.control);
                // Picks the Korean or English expectation for this pass. The control's name goes
                // into the failure message, so a wrong word points to its place.
                EXPECT_EQ(shown(screen.get(), control).toStdString(), std::string(language ? c.en : c.ko)) << c.control;
                // and the words are not cut at their control's edge
                if (!control.contains(QLatin1Char('#')))
                    if (QWidget *w = screen->findChild<QWidget *>(control))
                        EXPECT_TRUE(captionFits(w)) << c.control;
            }
        }
    }

    // Reads the language tables directly, with no screen: each entry's number is looked up in the
    // table its flags choose, in both languages.
    void checkEntries(const std::vector<Entry> &entries)
    {
        for (int language : {0, 1}) {
            use(language);
            for (const Entry &e : entries) {
                // Label entries index sDSP_ARRAY_LABEL. Negative numbers index sMSG_ARRAY by their
                // absolute value, so -36 reads sMSG_ARRAY[36]. Zero and positive numbers index
                // sMSG_ARRAY_COMMON, so 93 reads sMSG_ARRAY_COMMON[93]. Because -0 is not below 0,
                // an entry numbered 0 always reads the common table.
                const QString text = e.label        ? lang().sDSP_ARRAY_LABEL[size_t(e.number)]
                                     : e.number < 0 ? lang().sMSG_ARRAY[size_t(-e.number)]
                                                    : lang().sMSG_ARRAY_COMMON[size_t(e.number)];
                EXPECT_EQ(text.toStdString(), std::string(language ? e.en : e.ko))
                    << e.where << (language ? " (English)" : " (Korean)");
            }
        }
    }
};

// Counts only the precomposed Hangul syllable block, U+AC00 to U+D7A3. Digits, Latin letters,
// punctuation and "₩"-style symbols never count. A line such as "5,000원" counts because of the
// syllable 원.
bool hasHangul(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(),
                       [](QChar c) { return c.unicode() >= 0xAC00 && c.unicode() <= 0xD7A3; });
}

// Every word a shown screen carries on its labels and buttons that is Korean: on an English
// screen, a word the language file does not give.
QStringList koreanWordsOn(QWidget *screen)
{
    // Collects "objectName: text" strings so callers can drop whole controls by the prefix of
    // their name.
    QStringList found;
    // findChildren searches the whole tree of descendants, not only direct children.
    for (QWidget *w : screen->findChildren<QWidget *>()) {
        // isVisibleTo(screen) is false for a widget hidden itself or under a hidden parent. Words
        // on rows a setting hides are therefore not reported.
        if (!w->isVisibleTo(screen))
            continue;
        QString text;
        if (auto *l = qobject_cast<QLabel *>(w))
            text = l->text();
        else if (auto *b = qobject_cast<QAbstractButton *>(w))
            text = b->text();
        // Only labels and buttons give text. Other widgets leave `text` empty, which never
        // contains Hangul.
        if (hasHangul(text))
            found << w->objectName() + QStringLiteral(": ") + text;
    }
    return found;
}

// Printer columns of a paper line as the receipt printer counts them: CP949 bytes.
int columns(const QString &line)
{
    // CP949 stores an ASCII character in one byte and a Hangul syllable in two. "Total" therefore
    // takes 5 columns and "합 계" takes 5 (2+1+2).
    return int(cp949::encode(line).size());
}

} // namespace

TEST_F(Captions, ManagerLoginAndMenu)
{
    // The open status and the sale date are set before the menu is built. Its status line shows
    // the date 20240630 as "2024-06-30" in both languages.
    businessDay().OpenStatus = u("1");
    businessDay().SALEORIGIN = u("20240630");
    // The login screen needs no store. The menu's payments key expects a waiting count of 0 under
    // its word.
    check(
        "login", [] { return std::make_unique<TfmLOGIN>(); },
        {{"Label3", "관리자 로그인", "Manager login"}, {"Panel3", "아이디", "ID"}, {"Panel1", "비밀번호", "Password"}});
    check("menu", [] { return std::make_unique<TfmManage>(); },
          {{"Label3", "관리화면", "Manager"},
           {"Panel3", "영업중 ( 영업일자 : 2024-06-30 )", "Open ( Sale date : 2024-06-30 )"},
           {"btnPayChecks", "결제확인\n0", "Payments\n0"}});
}

TEST_F(Captions, DayOpeningAndItsPaper)
{
    // The opening screen is built with two null arguments and the fixture store's database.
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
        // Each pass reloads the language, so the paper's title and units come from the loaded
        // file.
        use(language);
        mngprint::OpeningPrint p;
        // The title is display label 11 of the loaded language, so it changes with the pass.
        p.title = lang().sDSP_ARRAY_LABEL[11];
        p.dateText = u("2024/06/30");
        p.timeText = u("2024/06/30 10:15:07");
        p.totalAmount = u("1,234,000");
        // The four note rows are given as finished text, not computed. "999" and "999,000" are the
        // widest counts and amounts, used to test the width of the row.
        const char *counts[4] = {"0", "999", "500", "100"};
        const char *amounts[4] = {"0", "999,000", "250,000", "10,000"};
        for (int i = 0; i < 4; ++i) {
            p.countText[i] = QString::fromLatin1(counts[i]);
            p.amountText[i] = QString::fromLatin1(amounts[i]);
        }
        p.printedAt = kNow;
        const QStringList lines = mngprint::openingPrintout(p);
        // Only English lines are held to 40 columns, because the Korean captions' padding takes
        // more columns, as noted above.
        for (const QString &l : lines)
            if (language == 1)
                EXPECT_LE(columns(l), 40) << l.toStdString();
        // Joining the lines lets each unit word be found wherever the paper prints it.
        const QString all = lines.join(QLatin1Char('\n'));
        // The English words and the Korean words are parallel: the float caption, the money unit,
        // the count unit and the printed-at caption.
        for (const char *word : language ? std::vector<const char *>{"Open float", "won", "ea", "Printed at"}
                                         : std::vector<const char *>{"개점준비금", "원", "개", "출력시간"})
            EXPECT_TRUE(all.contains(u(word))) << word;
    }
}

TEST_F(Captions, DayCloseAndItsPaper)
{
    businessDay().OpenStatus = u("1");
    businessDay().SALEORIGIN = u("20240630");
    // The close screen reads the open status and the sale date set just above. Its many caption
    // controls are named after their values' fields.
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
        // The report's title is display label 13 of the loaded language.
        r.title = lang().sDSP_ARRAY_LABEL[13];
        r.saleOrigin = u("2024-06-30");
        r.readyTime = u("2024-06-30 08:00:00");
        r.closeTime = u("2024/06/30 22:15:07");
        // Every amount is "-12,345,678" and every count "-999": long, negative texts that push
        // each line toward its width.
        r.saleCnt = r.banpumCnt = u("999");
        r.saleTotal = r.banpum = r.saleAmt = r.cash = r.credit = r.etc = u("-12,345,678");
        r.readyTotal = r.inTotal = r.outTotal = r.computedCash = u("-12,345,678");
        r.countedChangeTotal = r.countedDepositTotal = r.actualCash = r.overShort = u("-12,345,678");
        // Opening, cash-in and change-box rows have four note kinds each.
        for (int i = 0; i < 4; ++i) {
            r.readyQ[i] = r.inQ[i] = r.changeQ[i] = u("-999");
            r.readyA[i] = r.inA[i] = r.changeA[i] = u("-4,995,000");
        }
        // The cash-out and deposit rows have three entries each, so only indices 0 to 2 are
        // filled.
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
        // This is the same Hangul-syllable test as hasHangul. The Korean report must contain some
        // Hangul, and the English one none at all.
        const bool hangul = std::any_of(all.cbegin(), all.cend(),
                                        [](QChar c) { return c.unicode() >= 0xAC00 && c.unicode() <= 0xD7A3; });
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
    // The sales list has three lists, LV, LV3 and LV2. Each is checked by heading column,
    // alongside the buttons and panels.
    check("sales list", [this] { return std::make_unique<TfmMNG03>(nullptr, store.db()); },
          {{"Label3", "매출내역", "Sales list"},
           {"Panel2", "영업일자", "Sale date"},
           {"SpeedButton1", "전체", "All"},
           {"SpeedButton2", "신용카드", "Card"},
           {"SpeedButton3", "현금", "Cash"},
           {"BitBtn1", "조회", "Search"},
           {"BitBtn15", "달력", "Date"},
           {"BitBtn16", "매출취소", "Cancel sale"},
           {"BitBtn2", "재출력", "Reprint"},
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
    // In the cash in/out screen, HeadPo* are the deposit-box headings and HeadPi2 is a change-box
    // heading. Both show "Current" in English.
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
    // The sold-out grid's stock heading keeps its run of spaces in Korean. Only trimming at the
    // ends applies.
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
    // The English-names screen reuses the grid head names GPHead0 to GPHead2, with its own words.
    check("English names", [this] { return std::make_unique<TfmMNG_07>(nullptr, store.db()); },
          {{"Label3", "외국어명 설정", "English names"},
           {"GPHead0", "코드", "Code"},
           {"GPHead1", "상품명", "Item"},
           {"GPHead2", "외국어명", "English name"},
           {"Label7", "구분", "Category"}});

    // The notice after each of the three saves, and the question before leaving the names.
    checkEntries(
        {{"after a cash in/out, sold-out or English-names save", false, 93, "저장되었습니다.", "Saved."},
         {"English names: leave without saving?", false, 124, "변경된 내용을 저장하시겠습니까?", "Save your changes?"},
         {"English names: a name too long", false, 158, "이름이 100자를 넘어 저장할 수 없습니다.",
          "A name longer than 100 characters cannot be saved."},
         {"menu: a tile whose screen is not built", false, 159, "준비 중: 사용할 수 없습니다", "Not available yet"}});
}

TEST_F(Captions, ManualDispense)
{
    // The arguments after the store are passed as the screen needs them to build. Two of its reset
    // keys, BitBtn5 and BitBtn8, share one word.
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
           {"Panel12", "개점/마감/현금이력 초기화", "Reset opening, close and cash history"},
           {"Panel1", "교환번호배출", "Pay out by voucher"},
           {"Panel14", "금액배출", "Amount"},
           {"bAmount", "금액배출", "Pay out amount"},
           {"Panel10", "500원", "500"},
           {"Panel11", "100원", "100"},
           {"PasswordCaption", "비밀번호", "Password"}});
    // the cover's word is read at the size of the screen's other captions
    use(1);
    // The English screen is rebuilt here because check() destroys its screens. customerSees
    // compares PasswordCaption against Panel2's font size in points.
    TfmMNG06 screen(nullptr, store.db(), nullptr, 1, 1000);
    screen.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
    EXPECT_TRUE(customerSees(screen.PasswordCaption, visibility::fontPoints(screen.Panel2)));
}

TEST_F(Captions, SettingsScreen)
{
    // The settings screen takes no store. The last five rows are choice rows that show the chosen
    // list entry, not a fixed caption.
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
           {"Panel63", "진동벨", "Pager"},
           {"capSeatWord", "좌석표시문구", "Seat word"},
           {"capStaffCall", "직원호출", "Staff call"},
           {"CheckBox3", "사용", "Use"},
           {"capPriceHide", "0원 금액", "Zero price"},
           {"CheckBox9", "금액숨김", "Hide"},
           {"CheckBox6", "굵게", "Bold"},
           {"capComplete", "영수증/주문완료화면", "Completion screen"},
           {"capGroupLock", "메뉴그룹잠금", "Group hours"},
           {"capSumOnly", "주문목록", "Order list"},
           {"CheckBox11", "합계만 표시", "Totals only"},
           {"capSimpleHeight", "심플타입메뉴높이", "Simple set height"},
           {"capIdle", "대기화면", "Idle screen"},
           {"capMovie", "동영상", "Movie"},
           {"capMovieBack", "동영상배경", "Movie background"},
           {"capTicketPrint", "식권출력", "Ticket print"},
           {"CheckBox10", "식권 수량출력", "One per item"},
           {"capVorlaIds", "VORLA TID / 사업자", "VORLA TID / Biz no."},
           {"BitBtn3", "신용설정 불러오기", "From card"},
           {"CheckBox4", "현금영수증 생략", "No cash receipt"},
           {"capEtcPay", "기타결제버튼", "Other payments"},
           {"capLanguages", "주문화면 언어선택", "Customer languages"},
           {"ch_Kor", "한글", "Korean"},
           {"ch_Eng", "영어", "English"},
           {"rb_Kor_def", "기본한글", "Default Korean"},
           {"rb2", "영어", "English"},
           {"rb_Eng_Def", "기본영어", "Default English"},
           {"capPoint", "POINT설정", "Points"},
           {"CheckBox12", "상품별 적립", "Per item"},
           {"capPointService", "포인트 서비스", "Points service"},
           {"capPointType", "적립방식", "Saving method"},
           {"capReceipt", "영수증발행", "Receipt"},
           {"capPointKey", "포인트 키", "Points key"},
           // choice rows: the chosen entry of the list, from the first opening on
           {"Panel45", "사용안함", "Not used"},
           {"Panel7", "사용안함", "Not used"},
           {"Panel62", "메뉴표시", "Items"},
           {"Panel85", "포인트", "Points"},
           {"Panel86", "무조건발행", "Always"}});

    // Nothing on the English screen, nor in any list it offers, is left in Korean; the
    // Korean screen offers the Korean words again.
    for (int language : {1, 0}) {
        // English runs first and Korean second. The Korean pass then shows that the Korean option
        // lists are back after English was loaded.
        SCOPED_TRACE(language ? "English" : "Korean");
        use(language);
        // This must be set before the screen is built, so pContent1 appears with its "not set"
        // word.
        kioskSettings().useWaitDisplayType = 1; // the movie rows show their "not set" word
        auto screen = std::make_unique<TfmMNG_ENV>();
        screen->show();
        ASSERT_TRUE(waitExposed(screen.get()));
        if (language == 1) {
            // the font rows show the chosen fonts' own names, whatever their language
            QStringList words = koreanWordsOn(screen.get());
            // Panel10, Panel20 and Panel22 show font names, which may be Korean in either
            // language. They are removed by their "name:" prefix.
            words.removeIf([&](const QString &w) {
                return w.startsWith(QStringLiteral("Panel10:")) || w.startsWith(QStringLiteral("Panel20:"))
                       || w.startsWith(QStringLiteral("Panel22:"));
            });
            // Comparing with an empty list prints every leftover Korean word and its control on
            // failure.
            EXPECT_EQ(words, QStringList());
        }
        EXPECT_EQ(screen->findChild<QLabel *>(QStringLiteral("pContent1"))->text().toStdString(),
                  language ? "Not set" : "미지정");
        if (language == 1) {
            // Each choice row's list gives pairs of shown text and stored code. Only the text must
            // be free of Hangul.
            for (const TfmMNG_ENV::Choice &c : screen->choices)
                for (const auto &[text, code] : c.list())
                    EXPECT_FALSE(hasHangul(text)) << c.key.toStdString() << " " << text.toStdString();
        } else {
            // Three option lists, read at fixed positions, must hold their Korean entries again
            // after the switch from English.
            EXPECT_EQ(optionLists().SetMenuType.value(1), u("2선택+토핑형"));
            EXPECT_EQ(optionLists().COMMON_KIT_PRINT.value(6), u("#특별-1"));
            EXPECT_EQ(optionLists().COMMON_RECEIPT_TYPE.value(0), u("무조건발행"));
        }
    }
}

// The payment check: staff read the waiting payments, their facts and keys in Korean, the
// language staff read, whatever language the last customer left on view (only the title
// comes from the language file).
TEST_F(Captions, PaymentCheckScreen)
{
    // The terminal number "1" matches the POSNO of the row inserted below, so the screen lists
    // that row.
    settings().CurPosNO = QStringLiteral("1");
    // One waiting pay-out: order 17, 3000 won, ordered at 10:00:00 and requested at 10:05:00, with
    // an empty network and a result of "why=silent".
    ASSERT_TRUE(store.exec(QStringLiteral(
        "INSERT INTO PAY_INTENT (ID, POSNO, TABLENO, KIND, ORDSTAMP, ORDNO, AMOUNT, NETWORK, REQKEYS, STATE, RESULT, CRT_DATE) "
        "VALUES (7, '1', 1, 'PAYOUT', '20240630100000', 17, 3000, '', 'purpose=change', 'STAFF', 'why=silent', "
        "'20240630100500')")));
    // Both keys expect the same Korean text in both languages. The second key shows the row's
    // AMOUNT 3000 as "3,000원".
    check("payment check", [this] { return std::make_unique<UnsettledPaymentsScreen>(nullptr, store.db()); },
          {{"Label3", "결제확인", "Payments"},
           {"btnFirst", "지급됨:\n입력한 금액을 지급으로\n기록합니다 (모자란\n금액은 교환권 발행)",
            "지급됨:\n입력한 금액을 지급으로\n기록합니다 (모자란\n금액은 교환권 발행)"},
           {"btnSecond", "미지급:\n3,000원 전액을\n교환권으로 발행합니다",
            "미지급:\n3,000원 전액을\n교환권으로 발행합니다"}});
    for (int language : {0, 1}) {
        SCOPED_TRACE(language ? "English" : "Korean");
        use(language);
        UnsettledPaymentsScreen screen(nullptr, store.db());
        screen.show();
        ASSERT_TRUE(waitExposed(&screen));
        // Exactly the one inserted row is listed. Its line joins kind, order number, amount and
        // request time with " · ".
        ASSERT_EQ(screen.lstItems->count(), 1);
        EXPECT_EQ(screen.lstItems->item(0)->text().toStdString(),
                  "거스름돈 지급 · 주문번호 17 · 3,000원 · 2024-06-30 10:05:00");
        const QString facts = screen.lblFacts->text();
        // The facts turn ORDSTAMP 20240630100000 into "2024-06-30 10:00:00" and CRT_DATE into the
        // request time. The empty NETWORK shows as the cash machine.
        for (const char *word : {"대상: 주문번호 17 (주문 2024-06-30 10:00:00)", "결제망: 현금기",
                                 "요청 시각: 2024-06-30 10:05:00", "모르는 것: 실제로 얼마가 나왔는지 모릅니다"})
            EXPECT_TRUE(facts.contains(u(word))) << word << "\n" << facts.toStdString();
        // The RESULT text "why=silent" must not reach the facts staff read.
        EXPECT_FALSE(facts.contains(QStringLiteral("silent"))) << facts.toStdString();
    }
    // With nothing waiting, the screen says so.
    ASSERT_TRUE(store.exec(QStringLiteral("UPDATE PAY_INTENT SET STATE = 'SETTLED'")));
    for (int language : {0, 1}) {
        use(language);
        // The result label is read without showing the screen. It is the same Korean sentence in
        // both languages.
        UnsettledPaymentsScreen screen(nullptr, store.db());
        EXPECT_EQ(screen.lblResult->text().toStdString(), "확인할 결제가 없습니다");
    }
}

// The customer's payment dialogs: every word in the language on view.
TEST_F(Captions, PaymentDialogs)
{
    // The dialogs are built on the fixture's customer order and a default PointServices.
    check("payment chooser", [this] { return std::make_unique<TfmPAYMENT_02>(customerOrder, PointServices{}); },
          {{"lTOTAL_label2", "주문금액", "Subtotal"},
           {"lCOUPON_label", "할인금액", "Discount"},
           {"lACCEPT_label", "결제금액", "Amount"},
           {"Image6", "이전", "Back"},
           {"Image9", "포인트/쿠폰", "Points/coupon"}});
    check("cash",
          [this] {
              // The amount is set inside make(), before check() shows the dialog, so the dialog
              // opens with 12000 to pay.
              auto d = std::make_unique<TfmCASH_01>(customerOrder, nullptr, nullptr);
              d->iPay_Amt = 12000;
              return d;
          },
          {{"cTOTAL", "결제금액", "Amount"},
           {"cRECV", "투입금액", "Inserted"},
           {"cSEND", "남은금액", "To pay"},
           {"LV#0", "상품명", "Item"},
           {"LV#2", "수량", "Qty"},
           {"LV#3", "금액", "Amount"}});
    check("card",
          [this] {
              // The card dialog gets its amount the same way before it is shown.
              auto d = std::make_unique<TfmCREDIT_01>(customerOrder);
              d->iPAY_AMT = 12000;
              return d;
          },
          {{"lACCEPT_label", "결제금액", "Amount"},
           // the request for the card is the message line's; the cover does not say it again
           {"lMSG", "카드를 넣어주세요.", "Please insert your card."},
           {"Shape1", "", ""},
           {"lPROC", "할부:일시불", "Months: lump sum"},
           {"Image8", "일시불", "Lump sum"},
           {"Image2", "취소", "Cancel"},
           {"LV#0", "상품명", "Item"}});
    // The cash-receipt choice has three image keys: personal deduction, business proof and cancel.
    check("cash receipt", [this] { return std::make_unique<TfmCASH_02>(customerOrder); },
          {{"Image2", "소득공제", "Personal"}, {"Image3", "지출증빙", "Business"}, {"Image4", "취소", "Cancel"}});
    check("completion", [this] { return std::make_unique<TfmCOMPLETE_01>(customerOrder, PointServices{}, nullptr); },
          {{"Image2", "영수증 출력", "Print receipt"}, {"Image4", "닫기", "Close"}, {"Image16", "적립", "Save"}});

    // The prepaid-card and mobile-payment dialogs' keys, as each is built (showing them starts
    // the reader or the payment library).
    for (int language : {0, 1}) {
        // These two dialogs are only built, never shown, and their keys are read straight from
        // their members.
        use(language);
        TfmPAYMENT_PREPHIS_01 prepaid(customerOrder, nullptr, store.db());
        EXPECT_EQ(prepaid.Image3->text().toStdString(), language ? "Cancel" : "취소");
        TfmTong mobile(customerOrder, nullptr, store.db());
        EXPECT_EQ(mobile.SpeedButton1->text().toStdString(), language ? "Close" : "닫기");
    }
    // The notice of a pay-back whose outcome is unknown speaks the customer's language.
    for (int language : {0, 1}) {
        use(language);
        // For 5000, the English text must carry "5,000 won" and no Hangul. The Korean text must
        // carry "5,000원".
        const QString text = paybackUnknownText(5000);
        EXPECT_EQ(hasHangul(text), language == 0) << text.toStdString();
        EXPECT_TRUE(text.contains(language ? u("5,000 won") : u("5,000원"))) << text.toStdString();
    }
    // Their notices, the points dialog's and the payment check's, by number: what each place
    // says in each language.
    checkEntries(
        {{"points: search failed", false, -36, "검색실패, 잠시 후 다시 시도하세요.",
          "Search failed. Please try again shortly."},
         {"points: unit of the rest in cash", false, -39,
          "*** 포인트 사용 후 잔액을 현금 계산하실분은 %1원 단위로 사용하십시요 ****",
          "*** To pay the rest in cash, use points in steps of %1 won ***"},
         {"prepaid: waiting for a card", false, -43, "카드를 리더기에 대주세요",
          "Please hold your card on the reader."},
         {"prepaid: check the card", false, -72, "카드 %1 의 결제 여부를 확인하세요.",
          "Check whether card %1 was charged."},
         {"mobile: cancellation not stored", false, -59, "결제취소내역 저장실패 관리자한테 문의하세요..",
          "The cancellation could not be saved. Please ask the staff."},
         {"mobile: done", false, -70, "정상처리완료", "Completed"},
         {"settings: no language ticked", false, 188, "언어선택은 한가지 이상이여얗합니다.",
          "Choose at least one language."},
         {"payment check: approval number missing", true, 97, "승인번호를 입력하세요", "Enter the approval number."}});
}

// The papers a customer takes home and the kitchen reads: the English receipt and its reprint
// take their words from the English file, each word in its column; the tickets' words by
// number in both languages.
TEST_F(Captions, ReceiptReprintAndTicketWords)
{
    // Only the English receipt is built here. ReceiptLanguage::English is also passed to
    // buildReceipt.
    use(1);
    ReceiptInput in;
    in.rec.BILLNO = u("20240630010001");
    in.rec.ORDNO = 12;
    in.rec.PAY_AMT = 10000;
    // NET 9091 plus VAT 909 equals PAY_AMT 10000. CASH 10000 against RECV 20000 leaves SEND
    // -10000.
    in.rec.NET = 9091;
    in.rec.VAT = 909;
    in.rec.CASH_AMT = 10000;
    in.rec.RECV_AMT = 20000;
    in.rec.SEND_AMT = -10000;
    in.now = kNow;
    // .receipt selects the customer's paper lines from what buildReceipt returns.
    const QStringList receipt = buildReceipt(in, ReceiptLanguage::English).receipt;
    const QString all = receipt.join(QLatin1Char('\n'));
    EXPECT_FALSE(hasHangul(all)) << all.toStdString();
    // the heads over the name, quantity, unit price and amount columns of the item lines
    EXPECT_TRUE(receipt.contains(u(" Item                 Qty   Price     Amount"))) << all.toStdString();
    // endsWith lets each total line carry anything to the left of the label. The expected "Change
    // : 10,000" carries no sign, although SEND_AMT is -10000.
    for (const char *line : {" Taxable :       9,091", "     VAT :         909", "   TOTAL :      10,000",
                             "    Cash :      10,000", "Received :      20,000", "  Change :      10,000"})
        EXPECT_TRUE(
            std::any_of(receipt.cbegin(), receipt.cend(), [&](const QString &l) { return l.endsWith(u(line)); }))
            << line << "\n"
            << all.toStdString();
    // the bill and order numbers' labels padded to one width: their colons in one column
    for (const char *word : {"<RECEIPT>", " Bill No.  : 20240630010001", " Order No. : 12", " Sale time : 2024-06-30"})
        EXPECT_TRUE(all.contains(u(word))) << word << "\n" << all.toStdString();

    SaleRow row;
    // The reprint's bill number and time come from this row. otime "20240630101500" is expected
    // back as "2024-06-30 10:15:00".
    row.billNo = u("240630-01-0001");
    row.otime = u("20240630101500");
    row.total = row.cash = row.acceptAmt = 10000;
    row.recvAmt = 20000;
    SaleDetail detail;
    detail.iNet = 9091;
    detail.iVat = 909;
    // The reprint is built from the row and its detail, with a third argument of true. Its English
    // lines must carry no Hangul.
    const QStringList reprint = salereceipt::receiptLines(row, detail, true);
    const QString reprinted = reprint.join(QLatin1Char('\n'));
    EXPECT_FALSE(hasHangul(reprinted)) << reprinted.toStdString();
    // The reprint's item heading has its own spacing, different from the fresh receipt's heading
    // above.
    EXPECT_TRUE(reprint.contains(u(" Item               Qty   Price     Amount"))) << reprinted.toStdString();
    // Unlike the fresh receipt, the reprint pads " Bill No. :" with a single space.
    for (const char *word : {"<RECEIPT>", " Bill No. : 240630-01-0001", " Sale time : 2024-06-30 10:15:00"})
        EXPECT_TRUE(reprinted.contains(u(word))) << word << "\n" << reprinted.toStdString();

    // the words the kitchen and order tickets, the change voucher and the staff call print
    checkEntries({{"ticket: kitchen title", false, 143, "<주방주문서>", "<KITCHEN ORDER>"},
                  {"ticket: order number", false, 125, "주문번호", "Order No."},
                  {"ticket: eat in", false, 128, "홀", "Eat-in"},
                  {"ticket: take out", false, 129, "포장", "Take-out"},
                  {"change voucher title", false, 70, "잔액배출교환권", "Change voucher"},
                  {"staff-call ticket", false, 142, "직원호출", "Staff call"},
                  {"table or phone number missing", false, 6, "번호를 선택해주세요", "Please enter a number."}});
}

// The pick list and the sales list's calendar speak the staff's language.
TEST_F(Captions, PickListAndCalendar)
{
    // The pick list is built with a null parent. Its two heading columns are read as "LV#0" and
    // "LV#1".
    check("pick list", [] { return std::make_unique<TfmLIST>(nullptr); },
          {{"Label3", "설정선택", "Choose"}, {"LV#0", "구성명", "Name"}, {"LV#1", "코드", "Code"}});

    for (int language : {0, 1}) {
        use(language);
        TfmCalendar calendar;
        calendar.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&calendar));
        // The first table view found inside the calendar is taken as its day grid. If there is
        // none, the pass stops.
        auto *days = calendar.findChild<QTableView *>();
        ASSERT_NE(days, nullptr);
        QStringList heads;
        // Row 0 of the grid's model is read across every column, to gather the weekday heads.
        for (int c = 0; c < days->model()->columnCount(); ++c)
            heads << days->model()->index(0, c).data().toString();
        // Only Sunday, Monday and Saturday are checked, wherever they sit in row 0.
        for (const char *day :
             language ? std::vector<const char *>{"Sun", "Mon", "Sat"} : std::vector<const char *>{"일", "월", "토"})
            EXPECT_TRUE(heads.contains(u(day))) << day << " in " << heads.join(u(",")).toStdString();
    }
}
