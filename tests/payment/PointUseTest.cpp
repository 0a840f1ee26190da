/*
 * Drives the points and coupon use dialog TfmPOINTUSE_01 with simulated finger touches against a
 * scripted server, then checks its labels, the requests it sends, the shared order record rec and
 * the database rows it writes. The fixture helpers build the dialog for the fixture's order, type
 * a phone number on its keypad and search the member. They then clear the received requests, so
 * each test's calls() sees only the requests of the step under test. Tests switch between points
 * and stamp rules through web.rules, and between services 14 and 15 through settings().PointGB.
 * Each endpoint is answered with server.answer before the touch that needs it.
 */
#include "PointFixture.h"
#include "support/TestCustomer.h"
#include "support/Finger.h"
#include "support/Visibility.h"
#include "support/WaitUntil.h"
#include "support/WordsSeen.h"

#include "access/AccessMode.h"
#include "payment/points/TfmPOINTUSE_01.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

using namespace pointtest;

namespace {

// Fixture helpers that bring a dialog to a known stage; the caller owns the returned dialog, and
// replacing it destroys the previous one.
class PointUse : public PointFixture
{
protected:
    std::unique_ptr<TfmPOINTUSE_01> open()
    {
        // The record's PAY_AMT is copied into iPayAmt before showing, so a test that changes
        // rec.PAY_AMT must do so before calling open or memberPage.
        auto d = std::make_unique<TfmPOINTUSE_01>(order, services());
        d->iPayAmt = rec.PAY_AMT;
        d->show();
        // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions
        // returning void; touches need an exposed, mapped window.
        EXPECT_TRUE(waitExposed(d.get()));
        return d;
    }
    // Each character's digitValue indexes PhoneKey, so digits must hold only '0' to '9'.
    static void typePhone(TfmPOINTUSE_01 &d, const QString &digits)
    {
        for (QChar c : digits)
            fingerTouch(d.PhoneKey[c.digitValue()]);
    }
    static void typeAmount(TfmPOINTUSE_01 &d, const QString &keys)
    {
        // CLEAR comes first, so each call starts from an empty amount instead of appending to the
        // keys of a previous case.
        d.Image5Click(QStringLiteral("CLEAR"));
        for (QChar c : keys)
            fingerTouch(d.AmountKey[c.digitValue()]);
    }
    // A member found at the maker's service, points mode.
    std::unique_ptr<TfmPOINTUSE_01> memberPage(const QString &balance = QStringLiteral("5000"))
    {
        // The member search answer is scripted before the dialog opens, with the balance given
        // here in the service's own format ("5000" or "5,000").
        answerMemberUse(balance);
        auto d = open();
        // After the dialog's 010 prefix, these eight digits make the eleven-digit number that the
        // search accepts.
        typePhone(*d, QStringLiteral("12345678"));
        fingerTouch(d->Image19);
        // Panel1, the use page, becomes visible only once the member is found.
        EXPECT_TRUE(customerSees(d->Panel1));
        // Forgets the search request, so a test's calls() lists only what the use step sends.
        server.clearReceived();
        return d;
    }
    void stampMode()
    {
        // Stamp rules replace the points rules: the use page then lists coupons in LV instead of
        // taking a points amount.
        web.rules.useStockPoint = false;
        web.rules.useStockStamp = true;
    }
    void answerCoupons()
    {
        // Two coupons: 3000 in a fixed unit and 10 in percent. On a 2,000 order the first is
        // capped at 2,000; on 15,000 the second gives 1,500.
        server.answer(
            "/mem_json/m_coupon_list.asp",
            ansi(QStringLiteral("{\"TOTCNT\":\"2\",\"LIST\":[{\"CP_NM\":\"아메리카노\",\"CP_AMT\":\"3000\",\"CP_GB\":"
                                "\"원\",\"END_DATE\":\"2026-12-31\",\"CP_NO\":\"C-1\"},{\"CP_NM\":\"10%\","
                                "\"CP_AMT\":\"10\",\"CP_GB\":\"%\",\"END_DATE\":\"2027-01-31\",\"CP_NO\":\"C-2\"}]}")));
    }
};

} // namespace

TEST_F(PointUse, PhoneNumberKeypadAndSearch)
{
    answerMemberUse(QStringLiteral("12,000"));
    auto d = open();
    // The number display starts from the 010 prefix, and the order amount is shown with thousands
    // separators.
    EXPECT_EQ(d->lMSG->text(), "010");
    EXPECT_EQ(d->lOrderAmt->text(), "8,000");
    // the page says what to type, whatever picture lies behind it
    EXPECT_TRUE(customerSees(d->lPhoneCaption));
    EXPECT_EQ(d->lPhoneCaption->text(), QStringLiteral("포인트를 적립한 휴대폰 번호를 입력하세요"));
    EXPECT_TRUE(customerCanTouch(d->Image19));
    EXPECT_TRUE(customerCanTouch(d->PhoneKey[0]));
    typePhone(*d, QStringLiteral("123456"));
    // 010 plus 123456 is nine digits, so the search is refused on the spot and no request leaves.
    fingerTouch(d->Image19); // 9 digits: refused
    EXPECT_EQ(d->lMSG->text(), QStringLiteral("번호를 확인하세요"));
    EXPECT_TRUE(calls().isEmpty());
    typePhone(*d, QStringLiteral("1"));
    // After a refusal the display restarts from the prefix: 010 then 1 gives 0101, not the nine
    // digits plus 1.
    EXPECT_EQ(d->lMSG->text(), "0101"); // starts again from 010
    typePhone(*d, QStringLiteral("2345678"));
    d->Image2Click(QStringLiteral("BACK"));
    typePhone(*d, QStringLiteral("9"));
    // 0101 plus 2345678 gives 01012345678, BACK drops the final 8, and 9 makes 01012345679.
    EXPECT_EQ(d->lMSG->text(), "01012345679");
    fingerTouch(d->Image19); // 11 digits: searched once
    // The search key is disabled once a search is sent, so the member can be searched only once
    // per opening.
    EXPECT_FALSE(d->Image19->isEnabled());
    ASSERT_EQ(calls(), QStringList{"/mem_json/m_ggno_hp_list.asp"});
    EXPECT_TRUE(server.received()[0].query.endsWith("HP=01012345679"));
    EXPECT_TRUE(customerSees(d->Panel1));
    EXPECT_FALSE(customerSees(d->Image19)); // the use page covers the phone page
    // The service's "12,000" is shown as text, and its value 12000 is kept in lPOINTTag, which the
    // ALL key reads.
    EXPECT_EQ(d->lPOINT->text(), "12,000");
    EXPECT_EQ(d->lPOINTTag, 12000);
    // each amount says what it is: two titles that differ, two captions beside the sums
    for (QLabel *caption : {d->lTitle02_1, d->lTitle02_2, d->lOrderCaption, d->lPayCaption})
        EXPECT_TRUE(customerSees(caption)) << caption->objectName().toStdString();
    EXPECT_NE(d->lTitle02_1->text(), d->lTitle02_2->text());
    EXPECT_EQ(d->lOrderCaption->text(), QStringLiteral("주문금액"));
    EXPECT_EQ(d->lPayCaption->text(), QStringLiteral("결제할 금액"));
    // In points mode the member id is the code from the search answer; stamp mode uses the phone
    // number (see CouponListAndDiscounts).
    EXPECT_EQ(d->memberId(), "G0042");
    EXPECT_TRUE(customerCanTouch(d->Image18));
    EXPECT_TRUE(customerCanTouch(d->AmountKey[5]));
    EXPECT_TRUE(customerSees(d->Label1)); // cash machine model 1: 500-won steps
    EXPECT_TRUE(d->Label1->text().contains(QStringLiteral("500원")));
    EXPECT_TRUE(waitUntil([&] { return voices.contains(221); }));
}

TEST_F(PointUse, MemberNotFoundOrNoCompanyNumber)
{
    server.answer("/mem_json/m_ggno_hp_list.asp", ansi(QStringLiteral("{\"RESULT\":\"0\",\"MSG\":\"회원없음\"}")));
    auto d = open();
    typePhone(*d, QStringLiteral("12345678"));
    // Log size before the touch, so only entries written by the search are checked for a DunmoMsg
    // box.
    const qsizetype logged = log().size();
    fingerTouch(d->Image19);
    EXPECT_FALSE(d->Panel1->isVisible());
    EXPECT_FALSE(d->Image19->isEnabled()); // one search per opening
    // the service's words in the number's place, no box waits for a touch
    EXPECT_EQ(d->lMSG->text(), QStringLiteral("회원없음"));
    EXPECT_TRUE(customerSees(d->lMSG));
    EXPECT_FALSE(log().mid(logged).contains(QStringLiteral("DunmoMsg"))) << log().mid(logged).toStdString();

    // With COMPNO cleared and the company-number lookup answering RESULT 0, the search fails with
    // the retry notice and a log entry.
    web.COMPNO.clear(); // and the service gives none
    server.answer("/hgmz_ccode.asp", ansi(QStringLiteral("{\"RESULT\":\"0\"}")));
    // Assigning d destroys the first dialog before the second opens.
    d = open();
    typePhone(*d, QStringLiteral("12345678"));
    fingerTouch(d->Image19);
    EXPECT_EQ(d->lMSG->text(), QStringLiteral("검색실패, 잠시 후 다시 시도하세요, Wait & Retry"));
    EXPECT_TRUE(log().contains(QStringLiteral("COMPNPO 검색실패")));
    // The notice clears itself after a timer, so the test polls for it instead of checking at
    // once.
    EXPECT_TRUE(waitUntil([&] { return d->lMSG->text().isEmpty(); })); // cleared after a while
}

// The notice of a failed search is far longer than a telephone number: the customer reads it
// whole, in the language on view, and the number keys start again after it.
TEST_F(PointUse, ALongNoticeIsShownWhole)
{
    web.COMPNO.clear();
    server.answer("/hgmz_ccode.asp", ansi(QStringLiteral("{\"RESULT\":\"0\"}")));
    // Holds the clear timer far off, so the notice is still there while its size is measured.
    pointTimers().useClearMs = kFarLimitMs;
    for (const char *notice :
         {"검색실패, 잠시 후 다시 시도하세요, Wait & Retry",
          "The points service could not be reached. Please try again in a moment or ask the staff."}) {
        SCOPED_TRACE(notice);
        // Index 36 of the language table holds the failed-search notice, as the ASSERT below
        // confirms by comparing the shown text.
        lang().sMSG_ARRAY[36] = QString::fromUtf8(notice);
        auto d = open();
        typePhone(*d, QStringLiteral("12345678"));
        fingerTouch(d->Image19);
        ASSERT_EQ(d->lMSG->text(), QString::fromUtf8(notice));
        EXPECT_TRUE(customerSees(d->lMSG));
        const QFontMetrics fm(d->lMSG->font());
        const QRect room = d->lMSG->contentsRect();
        // The text is measured with the label's own wrap and alignment flags inside its contents
        // rectangle; a notice cut off or spilling past the label fails the check.
        const QRect needed =
            fm.boundingRect(room, (d->lMSG->wordWrap() ? Qt::TextWordWrap : 0) | d->lMSG->alignment(), d->lMSG->text());
        EXPECT_TRUE(room.contains(needed))
            << needed.width() << "x" << needed.height() << " in " << room.width() << "x" << room.height();
        // a number typed afterwards is shown at the full size again
        typePhone(*d, QStringLiteral("1"));
        EXPECT_EQ(d->lMSG->text(), QStringLiteral("0101"));
        // Typing after the notice shows the number again, and its font is back at 48 pixels
        // whatever size the notice used.
        EXPECT_EQ(d->lMSG->font().pixelSize(), 48);
    }
}

// The edit keys of both keypads are captioned in the language on view: a sign, or a word of it.
TEST_F(PointUse, TheKeypadsEditKeysSpeakTheLanguageOnView)
{
    for (const int language : {0, 1}) {
        SCOPED_TRACE(language);
        testCustomer().choose(language);
        auto d = memberPage();
        QStringList keys;
        // The keypads' edit keys; each must have a caption, in the language chosen for this round.
        for (QPushButton *k : {d->Image14, d->Image15, d->Image24, d->Image30, d->Image32})
            keys << k->text();
        EXPECT_TRUE(inLanguageOnView(keys, language == 1)) << keys.join(QLatin1Char('|')).toStdString();
        for (const QString &k : keys)
            EXPECT_FALSE(k.isEmpty());
    }
    // Restores language 0, so tests that run later start in the default language.
    testCustomer().choose(0);
}

TEST_F(PointUse, AmountKeypadAndChecks)
{
    web.rules.useMinPoint = 1000;
    auto d = memberPage(QStringLiteral("5,000"));
    // With a minimum of 1000 set, the use page shows the minimum before any amount is typed.
    EXPECT_EQ(d->lMSG2->text(), QStringLiteral("최소사용 : 1000"));
    const QString no = QStringLiteral("포인트사용불가");
    const struct
    {
        const char *keys;
        QString message;
        const char *left;
    } cases[] = {
        {"5", no + QStringLiteral(":Minmum=1000"), "7,995"},
        {"9000", no + QStringLiteral(":결제금액보다 입력값이 큽니다"), "-1,000"},
        {"6000", no + QStringLiteral(":잔여보다 입력값이 큽니다"), "2,000"},
    };
    for (const auto &c : cases) {
        typeAmount(*d, QString::fromLatin1(c.keys));
        EXPECT_EQ(d->lPayAMt->text(), QString::fromLatin1(c.left));
        fingerTouch(d->Image18);
        EXPECT_EQ(d->lMSG2->text(), c.message) << c.keys;
        // A refused amount leaves the use key enabled and bProcessing false, so the customer can
        // correct the amount and touch again.
        EXPECT_TRUE(d->Image18->isEnabled());
        EXPECT_FALSE(d->bProcessing);
    }
    web.rules.useMinPoint = 0;
    typeAmount(*d, QStringLiteral("0"));
    fingerTouch(d->Image18);
    // With no minimum, a zero amount is refused with the bare prefix and no detail.
    EXPECT_EQ(d->lMSG2->text(), no);
    // None of the refusals above sent a request.
    EXPECT_TRUE(calls().isEmpty());

    // "000", BACK and ALL (the smaller of balance and order)
    typeAmount(*d, QStringLiteral("2"));
    // 2 then "000" gives 2000, and BACK drops one digit to give 200.
    d->Image5Click(QStringLiteral("000"));
    EXPECT_EQ(d->lUSE->text(), "2000");
    d->Image5Click(QStringLiteral("BACK"));
    EXPECT_EQ(d->lUSE->text(), "200");
    // ALL takes the smaller of the balance and the order: min(5000, 8000) gives 5000. With the
    // balance tag raised to 12000, it gives 8000 and nothing is left to pay.
    d->Image5Click(QStringLiteral("ALL"));
    EXPECT_EQ(d->lUSE->text(), "5000");
    d->lPOINTTag = 12000;
    d->Image5Click(QStringLiteral("ALL"));
    EXPECT_EQ(d->lUSE->text(), "8000");
    EXPECT_EQ(d->lPayAMt->text(), "0");
}

TEST_F(PointUse, PointsUseAtTheMakersService)
{
    auto d = memberPage();
    typeAmount(*d, QStringLiteral("1500"));
    fingerTouch(d->Image18);
    // The sale is registered first, then the points are used, both at the service.
    EXPECT_EQ(calls(), (QStringList{"/mem_json/m_msales_in.asp", "/mem_json/m_saves_io.asp"}));
    const QJsonObject sale = jsnd(server.received("/mem_json/m_msales_in.asp")[0]);
    EXPECT_EQ(sale.value("GGNO").toString(), "G0042");
    EXPECT_EQ(sale.value("SALEAMT").toString(), "8000");
    EXPECT_EQ(sale.value("MENUNM").toString(), QStringLiteral("김치찌개"));
    EXPECT_EQ(sale.value("SAVEAMT").toString(), "0");
    const QJsonObject use = jsnd(server.received("/mem_json/m_saves_io.asp")[0]);
    EXPECT_EQ(use.value("SAVEUSE").toString(), "1500");
    EXPECT_EQ(use.value("MS_NO").toString(), "981");

    const TORDER_REC_AMT &o = rec;
    // The record keeps the approved points, the member and sale numbers and the balance left:
    // 5,000 minus 1,500 gives 3,500.
    EXPECT_EQ(o.POINT_APPRAMT, 1500);
    EXPECT_EQ(o.MEM_NO, "G0042");
    EXPECT_EQ(o.MS_NO, "981");
    EXPECT_EQ(o.POINT_SEQ_NO, "TX20261214000000055");
    EXPECT_EQ(o.fJANAK, "3,500");
    ASSERT_GT(o.POINTSEQ, 0);
    // The approval row's REGNO, POINTSEQ, is also stored on the order, linking the two.
    EXPECT_EQ(orderPointSeq(), o.POINTSEQ);
    EXPECT_EQ(rows(QStringLiteral("SELECT APPRGB, RTNCD, CARDNO, GMZNO, POINT, GPOINT, OGPOINT, INPUTDT, SERIALNO "
                                  "FROM HPTAPPR WHERE REGNO = %1")
                       .arg(o.POINTSEQ)),
              QStringList{"02|00|G0042|981|1500|3500|2000|20261214|123500"});
    EXPECT_EQ(d->lMSG2->text(), QStringLiteral("사용 : 1500/ 잔여 : 3,500"));
    // A second touch while the closing runs does nothing; the dialog closes by itself.
    QTest::mouseClick(d->Image18, Qt::LeftButton); // disabled by now: a plain click, no finger
    d->BitBtn1Click();
    EXPECT_TRUE(waitUntil([&] { return !d->isVisible(); }));
    EXPECT_EQ(d->result(), QDialog::Accepted);
    // Still only the two requests from the first touch: the closing sent nothing more.
    EXPECT_EQ(calls().size(), 2);
}

// What the keys mode says for the dialog's lines: the number typed digit by digit after its
// caption (a notice in its place alone), and the points used and the balance with their units.
TEST_F(PointUse, TheNumberIsSaidDigitByDigitAndTheUseWithItsUnits)
{
    struct Case
    {
        int language;
        const char *number, *used;
    };
    const Case cases[] = {
        {0, "휴대폰 번호 0 1 0 1 2 3", "사용 포인트 1,500점, 잔여 포인트 3,500점"},
        {1, "Phone number 0 1 0 1 2 3", "Points used: 1,500 points. Balance: 3,500 points."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.language);
        testCustomer().choose(c.language);
        {
            auto d = open();
            typePhone(*d, QStringLiteral("123"));
            // nameOf gives the spoken text: after the prefix, 123 is said as its caption followed
            // by the digits one by one.
            EXPECT_EQ(AccessMode::nameOf(d->lMSG), QString::fromUtf8(c.number));
            fingerTouch(d->Image19); // too short: a notice in the number's place
            EXPECT_EQ(AccessMode::nameOf(d->lMSG), d->lMSG->text());
            // A notice replaced the number, so its spoken form is the notice text itself, not
            // digits.
            EXPECT_FALSE(d->lMSG->text().front().isDigit());
        }
        auto d = memberPage();
        typeAmount(*d, QStringLiteral("1500"));
        fingerTouch(d->Image18);
        EXPECT_EQ(AccessMode::nameOf(d->lMSG2), QString::fromUtf8(c.used));
    }
}

TEST_F(PointUse, FailedPointsUseCancelsTheRegisteredSale)
{
    auto d = memberPage();
    // The sale registration still succeeds with the fixture's answer; only the points use is
    // refused here.
    server.answer("/mem_json/m_saves_io.asp", ansi(QStringLiteral("{\"RESULT\":\"0\",\"MSG\":\"잔액부족\"}")));
    typeAmount(*d, QStringLiteral("1500"));
    const qsizetype logged = log().size();
    fingerTouch(d->Image18);
    // the service's refusal opened no box: the line says the use failed
    EXPECT_FALSE(log().mid(logged).contains(QStringLiteral("DunmoMsg"))) << log().mid(logged).toStdString();
    EXPECT_TRUE(customerSees(d->lMSG2));
    EXPECT_EQ(calls(),
              (QStringList{"/mem_json/m_msales_in.asp", "/mem_json/m_saves_io.asp", "/mem_json/m_msales_in_c.asp"}));
    // Because the sale was registered before the use failed, it is cancelled by its number, 981.
    EXPECT_EQ(jsnd(server.received("/mem_json/m_msales_in_c.asp")[0]).value("SEQ_NO").toString(), "981");
    EXPECT_EQ(d->lMSG2->text(), "USE PROCESS Fail");
    EXPECT_TRUE(d->Image18->isEnabled());
    // A failed use leaves no trace: no approved points, no POINTSEQ and no approval row.
    EXPECT_EQ(rec.POINT_APPRAMT, 0);
    EXPECT_EQ(rec.POINTSEQ, 0);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM HPTAPPR")).toInt(), 0);

    // A refused sale registration: nothing to cancel.
    server.clearReceived();
    server.answer("/mem_json/m_msales_in.asp", ansi(QStringLiteral("{\"RESULT\":\"0\",\"MSG\":\"no\"}")));
    fingerTouch(d->Image18);
    // A refused registration stops there: there is no use request, and no cancel is needed.
    EXPECT_EQ(calls(), QStringList{"/mem_json/m_msales_in.asp"});
    EXPECT_TRUE(d->Image18->isEnabled());
    // A second touch while a use runs does nothing.
    d->bProcessing = true;
    server.clearReceived();
    fingerTouch(d->Image18);
    EXPECT_TRUE(calls().isEmpty());
}

TEST_F(PointUse, CouponListAndDiscounts)
{
    stampMode();
    answerCoupons();
    // Set before memberPage, because open copies PAY_AMT into iPayAmt.
    rec.PAY_AMT = 2000;
    auto d = memberPage();
    // Stamp members are identified by the typed phone number.
    EXPECT_EQ(d->memberId(), "01012345678"); // stamps go by telephone number
    EXPECT_TRUE(customerSees(d->LV));
    ASSERT_EQ(d->LV->topLevelItemCount(), 2);
    // Column 2 shows the coupon amount and its unit joined by a slash.
    EXPECT_EQ(d->LV->topLevelItem(0)->text(2), QStringLiteral("3000/원"));
    EXPECT_EQ(d->lMSG2->text(), QStringLiteral("결제금액 : 2,000 / 최소사용 : 0"));
    d->LV->setCurrentItem(d->LV->topLevelItem(0));
    // The 3,000 coupon is shown in full, but the discount tag is capped at the 2,000 payment, so
    // nothing is left to pay.
    EXPECT_EQ(d->lDC->text(), "-3,000");
    EXPECT_EQ(d->lPayAMt->text(), "0");
    EXPECT_EQ(d->lDCTag, 2000);

    // iPayAmt is changed directly, so the next selection recalculates: 10 percent of 15,000 gives
    // 1,500, leaving 13,500.
    d->iPayAmt = 15000;
    d->LV->setCurrentItem(d->LV->topLevelItem(1));
    EXPECT_EQ(d->lDC->text(), "-1,500");
    EXPECT_EQ(d->lPayAMt->text(), "13,500");
    EXPECT_EQ(d->lDCTag, 1500);
}

TEST_F(PointUse, CouponUseAtTheMakersService)
{
    stampMode();
    answerCoupons();
    // Three added items show up as MENUCNT=2 in the stamp request, checked below.
    rec.IADDQTY = 3;
    auto d = memberPage();
    server.answer("/coupon_json.asp", ansi(QStringLiteral("{\"result\":\"00\",\"msg\":\"ok\"}")));
    server.answer("/mem_json/m_gb_saves.asp",
                  ansi(QStringLiteral("{\"RESULT\":\"1\",\"SEQ_NO\":\"ST9\",\"MJDT\":\"2026-12-14\",\"MJTM\":\"12:35\","
                                      "\"SAMT\":\"2\",\"SAVEAMT\":\"7\"}")));
    d->LV->setCurrentItem(d->LV->topLevelItem(0));
    fingerTouch(d->Image18);
    // Coupon use is confirmed first, then the sale is registered, then the stamps are saved.
    EXPECT_EQ(calls(), (QStringList{"/coupon_json.asp", "/mem_json/m_msales_in.asp", "/mem_json/m_gb_saves.asp"}));
    EXPECT_TRUE(server.received("/mem_json/m_gb_saves.asp")[0].query.contains("MENUCNT=2"));
    const TORDER_REC_AMT &o = rec;
    EXPECT_EQ(o.COUPON_NO, "C-1");
    EXPECT_EQ(o.COUPON_APPRNO, "C-1");
    EXPECT_EQ(o.COUPON_APPRDT, "20261214123456");
    EXPECT_EQ(o.COUPON_APPRAMT, 3000);
    // SAVE_AMT comes from the stamp answer's SAMT (2), and the approval row's GPOINT from its
    // SAVEAMT (7).
    EXPECT_EQ(o.SAVE_AMT, 2);
    EXPECT_EQ(o.MEM_NO, "01012345678");
    EXPECT_EQ(o.POINT_SEQ_NO, "ST9");
    EXPECT_EQ(o.POINT_APPRAMT, 0);
    ASSERT_GT(o.POINTSEQ, 0);
    EXPECT_EQ(orderPointSeq(), o.POINTSEQ);
    EXPECT_EQ(rows(QStringLiteral("SELECT APPRGB, CARDNO, GMZNO, GPOINT FROM HPTAPPR")),
              QStringList{"02|01012345678|981|7"});
    // The coupon is also written to HTABLE_SUB with its number, amount and approval time.
    EXPECT_EQ(rows(QStringLiteral("SELECT COUPONNO, COUPONAMT, COUPONDT FROM HTABLE_SUB")),
              QStringList{"C-1|3000|20261214123456"});
    EXPECT_TRUE(waitUntil([&] { return !d->isVisible(); }));
    EXPECT_EQ(d->result(), QDialog::Accepted);
}

TEST_F(PointUse, CouponUseWhoseStepsFail)
{
    stampMode();
    answerCoupons();
    const struct
    {
        const char *use, *sale, *stamps;
        QStringList calls;
        bool couponKept;
        bool closes;
    } cases[] = {
        // the coupon is refused: its reply is shown
        {"{\"result\":\"99\",\"msg\":\"used\"}",
         "{\"RESULT\":\"1\",\"SEQ_NO\":\"981\"}",
         "{}",
         {"/coupon_json.asp"},
         false,
         false},
        // the sale fails: the coupon goes back
        {"{\"result\":\"00\"}",
         "{\"RESULT\":\"0\",\"MSG\":\"no\"}",
         "{}",
         {"/coupon_json.asp", "/mem_json/m_msales_in.asp", "/coupon_json.asp"},
         false,
         false},
        // no stamp answer: the coupon use stands, the sale is cancelled, the dialog closes
        {"{\"result\":\"00\"}",
         "{\"RESULT\":\"1\",\"SEQ_NO\":\"981\"}",
         "{\"RESULT\":\"0\",\"MSG\":\"no\"}",
         {"/coupon_json.asp", "/mem_json/m_msales_in.asp", "/mem_json/m_gb_saves.asp", "/mem_json/m_msales_in_c.asp"},
         true,
         true},
    };
    for (const auto &c : cases) {
        // rec is shared by every case, so the coupon fields are reset before each one.
        rec.COUPON_NO.clear();
        rec.COUPON_APPRAMT = 0;
        auto d = memberPage();
        server.answer("/coupon_json.asp", ansi(QString::fromUtf8(c.use)));
        server.answer("/mem_json/m_msales_in.asp", ansi(QString::fromUtf8(c.sale)));
        server.answer("/mem_json/m_gb_saves.asp", ansi(QString::fromUtf8(c.stamps)));
        d->LV->setCurrentItem(d->LV->topLevelItem(0));
        fingerTouch(d->Image18);
        EXPECT_EQ(calls(), c.calls);
        // Only the third case keeps the coupon: its use was confirmed and the sale registered
        // before the stamps failed. In the second case the coupon was sent back.
        EXPECT_EQ(rec.COUPON_NO.isEmpty(), !c.couponKept);
        EXPECT_EQ(rec.COUPON_APPRAMT, c.couponKept ? 3000 : 0);
        EXPECT_EQ(rec.POINTSEQ, 0);
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUPONAMT FROM HTABLE_SUB")).toInt(), c.couponKept ? 3000 : 0);
        if (!c.closes) {
            EXPECT_TRUE(d->lMSG3->text().endsWith(QStringLiteral("USE PROCESS Fail")))
                << d->lMSG3->text().toStdString();
            EXPECT_TRUE(d->Image18->isEnabled());
        } else {
            EXPECT_TRUE(waitUntil([&] { return !d->isVisible(); }));
            EXPECT_EQ(d->result(), QDialog::Accepted);
        }
    }
}

// A coupon whose amount the service sends negative, unreadable or absurd would charge the
// customer more (a -2,500 coupon: 10,500 for 8,000): it is refused and never registered.
TEST_F(PointUse, CouponsWithoutABelievableAmountAreRefused)
{
    stampMode();
    const struct
    {
        int service;
        const char *amount; // CP_AMT and CP_GB (14) or the price (15), as sent
    } cases[] = {
        {14, "\"CP_AMT\":\"-2500\",\"CP_GB\":\"원\""},
        {14, "\"CP_AMT\":\"2,5OO\",\"CP_GB\":\"원\""},
        {14, "\"CP_AMT\":\"\",\"CP_GB\":\"원\""},
        {14, "\"CP_AMT\":\"150\",\"CP_GB\":\"%\""},
        {15, "\"price\":-2500"},
        {15, "\"price\":\"abc\""},
        {15, "\"price\":1e30"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.amount);
        // PointGB selects the service: 14 lists coupons from m_coupon_list.asp, 15 from
        // /api/v1/milecards.
        settings().PointGB = c.service;
        // Each case starts from a cleared record with payment and accepted amounts of 8,000.
        rec.clear();
        rec.PAY_AMT = rec.ACCEPT_AMT = 8000;
        std::unique_ptr<TfmPOINTUSE_01> d;
        if (c.service == 14) {
            server.answer("/mem_json/m_coupon_list.asp",
                          ansi(QStringLiteral("{\"TOTCNT\":\"1\",\"LIST\":[{\"CP_NM\":\"쿠폰\",%1,"
                                              "\"END_DATE\":\"2026-12-31\",\"CP_NO\":\"C-9\"}]}")
                                   .arg(QString::fromUtf8(c.amount))));
            d = memberPage();
        } else {
            server.answer("/api/v1/milecards",
                          ScriptedAnswer::text(QStringLiteral("{\"milecard\":{\"id\":5,\"current_mile\":3000},"
                                                              "\"usable_coupons\":1,\"coupons\":[{\"id\":\"CP9\","
                                                              "\"dtl\":\"음료\",\"extra\":\"1잔\",%1,"
                                                              "\"valid_until\":\"2026-12-31\"}]}")
                                                   .arg(QString::fromUtf8(c.amount))
                                                   .toUtf8()));
            // Service 15 is searched by hand, so the member answer comes from the milecards reply
            // scripted just above instead of memberPage's answer.
            d = open();
            typePhone(*d, QStringLiteral("12345678"));
            fingerTouch(d->Image19);
            server.clearReceived();
        }
        ASSERT_EQ(d->LV->topLevelItemCount(), 1);
        d->LV->setCurrentItem(d->LV->topLevelItem(0));
        // Selecting the refused coupon applies no discount, so the payment stays 8,000.
        EXPECT_EQ(d->lPayAMt->text(), QStringLiteral("8,000"));
        EXPECT_TRUE(customerSees(d->lMSG3));
        const QString refusal = d->lMSG3->text();
        EXPECT_FALSE(refusal.isEmpty());
        fingerTouch(d->Image18);
        // The use key sends nothing, keeps the refusal text, and leaves the record untouched and
        // the dialog without a result.
        EXPECT_TRUE(calls().isEmpty()) << calls().join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(d->lMSG3->text(), refusal);
        EXPECT_EQ(rec.COUPON_APPRAMT, 0);
        EXPECT_EQ(rec.POINT_APPRAMT, 0);
        EXPECT_EQ(rec.ACCEPT_AMT, 8000);
        EXPECT_EQ(d->result(), 0);
        EXPECT_TRUE(log().contains(QStringLiteral("refused: amount")));
    }
}

TEST_F(PointUse, NoticeRowsAnswerAsNoCouponSelected)
{
    stampMode();
    // A TOTCNT that is not a count yields one notice row that shows it.
    server.answer("/mem_json/m_coupon_list.asp", ansi(QStringLiteral("{\"TOTCNT\":\"ERROR\"}")));
    auto d = memberPage();
    ASSERT_EQ(d->LV->topLevelItemCount(), 1);
    EXPECT_EQ(d->LV->topLevelItem(0)->text(1), "ERROR");
    fingerTouch(d->Image18); // nothing selected
    EXPECT_EQ(d->lMSG3->text(), QStringLiteral("포인트사용불가:쿠폰선택"));
    // Selecting the notice row counts as no coupon chosen, giving the same refusal as an empty
    // selection.
    d->LV->setCurrentItem(d->LV->topLevelItem(0)); // the notice row itself
    fingerTouch(d->Image18);
    EXPECT_EQ(d->lMSG3->text(), QStringLiteral("포인트사용불가:쿠폰선택"));
    EXPECT_TRUE(calls().isEmpty());
    EXPECT_TRUE(d->Image18->isEnabled());
}

TEST_F(PointUse, TouchingPointsAndCoupon)
{
    settings().PointGB = 15;
    server.answer(
        "/api/v1/milecards",
        ScriptedAnswer::text(QStringLiteral("{\"milecard\":{\"id\":5,\"current_mile\":3000},\"usable_coupons\":1,"
                                            "\"coupons\":[{\"id\":\"CP7\",\"dtl\":\"음료\",\"extra\":\"1잔\","
                                            "\"price\":2500,\"valid_until\":\"2026-12-31\"}]}")
                                 .toUtf8()));
    server.answer("/api/v1/savings",
                  ScriptedAnswer::text(
                      R"({"current_mile":1500,"milelog":{"id":"ML-77","timest":"2026-12-14 12:35:10","mile":-1500}})"));
    auto d = open();
    typePhone(*d, QStringLiteral("12345678"));
    fingerTouch(d->Image19);
    ASSERT_TRUE(d->Panel1->isVisible());
    // The milecard's current_mile of 3000 is the balance shown, and the member is known by phone
    // number.
    EXPECT_EQ(d->lPOINT->text(), "3,000");
    EXPECT_EQ(d->memberId(), "01012345678");
    typeAmount(*d, QStringLiteral("1500"));
    fingerTouch(d->Image18);
    const auto saving = server.received("/api/v1/savings");
    ASSERT_EQ(saving.size(), 1);
    const QJsonObject body = QJsonDocument::fromJson(saving[0].body).object();
    // Points used are sent as a negative new_mile, without a total amount.
    EXPECT_EQ(body.value("new_mile").toInt(), -1500);
    EXPECT_FALSE(body.contains("total_amount"));
    const TORDER_REC_AMT &o = rec;
    EXPECT_EQ(o.POINT_APPRAMT, 1500);
    EXPECT_EQ(o.MEM_NO, "01012345678");
    // This service has no sale number, so MS_NO and the approval row's GMZNO stay empty; the
    // transaction id comes from the milelog.
    EXPECT_TRUE(o.MS_NO.isEmpty());
    EXPECT_EQ(o.POINT_SEQ_NO, "ML-77");
    EXPECT_EQ(rows(QStringLiteral("SELECT POINT, GPOINT, OGPOINT, SERIALNO, GMZNO FROM HPTAPPR WHERE REGNO = %1")
                       .arg(o.POINTSEQ)),
              QStringList{"1500|1500|0|123500|"});

    // Stamp mode: the coupon's discount and the order's stamps less one.
    rec.clear();
    rec.PAY_AMT = 8000;
    // Three order stamps with StampType 0 are sent as new_mile 2, one fewer, together with the
    // coupon's id.
    rec.IADDPOINT = 3;
    stampMode();
    web.rules.StampType = 0;
    server.clearReceived();
    d = open();
    typePhone(*d, QStringLiteral("12345678"));
    fingerTouch(d->Image19);
    ASSERT_EQ(d->LV->topLevelItemCount(), 1);
    d->LV->setCurrentItem(d->LV->topLevelItem(0));
    fingerTouch(d->Image18);
    const QJsonObject stamps = QJsonDocument::fromJson(server.received("/api/v1/savings").value(0).body).object();
    EXPECT_EQ(stamps.value("new_mile").toInt(), 2);
    EXPECT_EQ(stamps.value("use_coupons").toArray().at(0).toString(), "CP7");
    // The coupon's price of 2500 is recorded as the used amount, and the shown balance is the
    // savings answer's current_mile of 1500.
    EXPECT_EQ(rec.POINT_APPRAMT, 2500);
    EXPECT_EQ(rec.SAVE_AMT, 2);
    EXPECT_EQ(d->lMSG3->text(), QStringLiteral("사용 : -2,500/ 잔여 : 1500"));
}
