#include "PointFixture.h"
#include "support/TestCustomer.h"
#include "support/Finger.h"
#include "support/Visibility.h"
#include "support/WaitUntil.h"

#include "sale/OpenOrderPoints.h"
#include "payment/points/PointRows.h"
#include "payment/TfmPAYMENT_02.h"
#include "payment/points/TfmPOINTUSE_01.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace pointtest;

namespace {

class Chooser : public PointFixture
{
protected:
    std::unique_ptr<TfmPAYMENT_02> open()
    {
        auto d = std::make_unique<TfmPAYMENT_02>(order, services());
        d->show();
        EXPECT_TRUE(waitExposed(d.get()));
        return d;
    }

    // The customer's touches on the use dialog: phone number, look-up, amount, use; returns
    // once the dialog closed.
    static void useOnTheDialog(TfmPOINTUSE_01 &use, const QString &amount)
    {
        use.show();
        ASSERT_TRUE(waitExposed(&use));
        for (QChar c : QStringLiteral("12345678"))
            fingerTouch(use.PhoneKey[c.digitValue()]);
        fingerTouch(use.Image19);
        use.Image5Click(QStringLiteral("CLEAR"));
        for (QChar c : amount)
            fingerTouch(use.AmountKey[c.digitValue()]);
        fingerTouch(use.Image18);
        ASSERT_TRUE(waitUntil([&] { return !use.isVisible(); }));
    }

    // A points use registered for the order: its row, key and fields as the use dialog leaves them.
    void usedPoints(int amount)
    {
        TORDER_REC_AMT &o = rec;
        o.POINT_APPRAMT = amount;
        o.ACCEPT_AMT = o.PAY_AMT - amount;
        o.MEM_NO = QStringLiteral("G0042");
        o.MS_NO = QStringLiteral("981");
        o.POINT_SEQ_NO = QStringLiteral("TX55");
        o.fJANAK = QStringLiteral("3500");
        o.POINTSEQ = PointUseSave(db.db(), 0,
                                  {o.POINT_SEQ_NO, QString::number(amount), o.MEM_NO, o.MS_NO, o.fJANAK,
                                   QStringLiteral("20261214"), QStringLiteral("123400")},
                                  services().order);
        ASSERT_GT(o.POINTSEQ, 0);
    }
};

} // namespace

TEST_F(Chooser, TilesFollowTheSettings)
{
    const struct
    {
        bool etc, cash, credit, vorla;
        std::array<int, 6> codes;
    } cases[] = {
        {false, true, true, true, {1, 2, 3, 5, 0, 0}},
        {false, false, true, false, {2, 5, 0, 0, 0, 0}},
        {false, false, false, false, {5, 0, 0, 0, 0, 0}},
        {true, true, true, true, {3, 5, 0, 0, 0, 0}}, // other payments only: never cash or card
        {true, true, true, false, {5, 0, 0, 0, 0, 0}},
    };
    for (const auto &c : cases) {
        for (int touched = 0; touched < 6; ++touched) {
            kioskSettings().useETCPayUI = c.etc;
            kioskSettings().useCASH_MACHINE = c.cash;
            settings().useCredit = c.credit;
            kioskSettings().useVorla = c.vorla;
            auto d = open();
            for (int n = 0; n < 6; ++n) {
                EXPECT_EQ(d->TileTag[n], c.codes[n]) << "tile " << n;
                if (c.codes[n] != 0)
                    EXPECT_TRUE(customerCanTouch(d->Tiles[n]));
            }
            fingerTouch(d->Tiles[touched]);
            EXPECT_EQ(d->result(), TfmPAYMENT_02::mrOk);
            EXPECT_EQ(d->Tag, c.codes[touched]) << "touched " << touched;
        }
    }
    EXPECT_TRUE(voices.contains(222));
}

TEST_F(Chooser, AmountsAndThePointsKeyCover)
{
    settings().PointGB = -1;
    auto d = open();
    EXPECT_EQ(d->lTOTAL->text(), "8,000");
    EXPECT_EQ(d->lACCEPT->text(), "8,000");
    EXPECT_EQ(d->lACCEPT_label->text(), QStringLiteral("결제금액"));
    EXPECT_FALSE(customerSees(d->Image9)); // no points service: covered
    EXPECT_FALSE(customerSees(d->lSaleName));

    settings().PointGB = 14;
    d = open();
    EXPECT_TRUE(customerCanTouch(d->Image9));
    // the key's words keep off its edges in either language
    for (int language : {0, 1}) {
        testCustomer().choose(language);
        d = open();
        EXPECT_TRUE(captionFits(d->Image9)) << language;
        EXPECT_LE(QFontMetrics(d->Image9->font()).horizontalAdvance(d->Image9->text()), d->Image9->width() - 40)
            << d->Image9->text().toStdString();
        EXPECT_GE(visibility::fontPoints(d->Image9), 18) << language;
    }
    testCustomer().choose(0);
    d = open();

    usedPoints(1500); // points used before: the key stays covered, the discount shows
    d = open();
    EXPECT_FALSE(customerSees(d->Image9));
    EXPECT_EQ(d->lSaleAmt->text(), "-1,500");
    EXPECT_EQ(d->lACCEPT->text(), "6,500");
    EXPECT_TRUE(customerSees(d->lSaleName));
    EXPECT_EQ(d->lSaleName->text(), QStringLiteral("포인트"));
}

// Whatever use the order holds, a coupon at the maker's service included, a second payment
// attempt keeps the key withheld and shows the discount.
TEST_F(Chooser, AnyUseTheOrderHoldsWithholdsTheKeyAndShowsItsAmount)
{
    const struct
    {
        const char *name;
        int points, coupon, pointSeq;
        const char *transNo, *couponNo;
        const char *shown, *accept;
    } cases[] = {
        {"coupon at the maker's service", 0, 3000, 0, "", "C-1", "-3,000", "5,000"},
        {"coupon and the stamps saved with it", 0, 3000, 7, "ST9", "C-1", "-3,000", "5,000"},
        {"points whose row was not stored", 1500, 0, 0, "TX55", "", "-1,500", "6,500"},
        {"coupon worth more than the order", 0, 9000, 0, "", "C-2", "-8,000", "0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TORDER_REC_AMT &o = rec;
        o.POINT_APPRAMT = c.points;
        o.COUPON_APPRAMT = c.coupon;
        o.POINTSEQ = c.pointSeq;
        o.POINT_SEQ_NO = QString::fromLatin1(c.transNo);
        o.COUPON_NO = o.COUPON_APPRNO = QString::fromLatin1(c.couponNo);
        o.ACCEPT_AMT = std::max(0, o.PAY_AMT - c.points - c.coupon);
        auto d = open();
        int opened = 0;
        d->openPointUse = [&](int) {
            ++opened;
            return int(QDialog::Rejected);
        };
        EXPECT_FALSE(customerSees(d->Image9));
        EXPECT_EQ(d->lSaleAmt->text(), QString::fromUtf8(c.shown));
        EXPECT_TRUE(customerSees(d->lSaleName));
        EXPECT_EQ(d->lACCEPT->text(), QString::fromUtf8(c.accept));
        // a touch that reaches the covered key opens no second use
        d->Image9Click();
        EXPECT_EQ(opened, 0);
        EXPECT_EQ(d->lACCEPT->text(), QString::fromUtf8(c.accept));
    }
}

TEST_F(Chooser, PointsAndCouponsLowerTheAmountToPay)
{
    const struct
    {
        int points, coupon;
        int accept;
        const char *shown;
        bool closes;
    } cases[] = {
        {1500, 0, 6500, "-1,500", false},
        {8000, 0, 0, "-8,000", true},    // exact cover
        {3000, 8000, 0, "-8,000", true}, // over-cover: the order amount is the discount
        {0, 2000, 6000, "-2,000", false},
    };
    for (const auto &c : cases) {
        rec.POINT_APPRAMT = 0;
        rec.COUPON_APPRAMT = 0;
        rec.ACCEPT_AMT = 8000;
        auto d = open();
        int asked = -1;
        d->openPointUse = [&](int payAmt) {
            asked = payAmt;
            rec.POINT_APPRAMT = c.points;
            rec.COUPON_APPRAMT = c.coupon;
            return int(TfmPAYMENT_02::mrOk);
        };
        // The window command acts as a touch on the key.
        QCoreApplication::postEvent(d.get(), new QEvent(TfmPAYMENT_02::afterFormShowEvent()));
        QCoreApplication::processEvents();
        EXPECT_EQ(asked, 8000);
        EXPECT_EQ(rec.ACCEPT_AMT, c.accept);
        EXPECT_EQ(d->lSaleAmt->text(), QString::fromLatin1(c.shown));
        EXPECT_FALSE(customerSees(d->Image9)); // once per opening
        if (c.closes) {
            EXPECT_FALSE(d->isVisible());
            EXPECT_EQ(d->result(), TfmPAYMENT_02::mrOk);
            EXPECT_EQ(d->Tag, 99);
        } else {
            EXPECT_TRUE(d->isVisible());
            EXPECT_EQ(d->lACCEPT->text(), payAmountText(c.accept));
        }
    }
}

TEST_F(Chooser, BackKeyUndoesAPointsUse)
{
    usedPoints(1500);
    const int key = rec.POINTSEQ;
    ASSERT_EQ(orderPointSeq(), key);
    server.answer("/mem_json/m_msales_in_c.asp", ansi(QStringLiteral("{\"RESULT\":\"1\"}")));
    server.answer("/mem_json/m_saves_io_c.asp",
                  ansi(QStringLiteral(
                      "{\"RESULT\":\"1\",\"CDT\":\"2026-12-14\",\"CTIME\":\"12:40:00\",\"GAYONGPT\":\"5,000\"}")));
    auto d = open();
    fingerTouch(d->Image6);
    EXPECT_EQ(calls(), (QStringList{"/mem_json/m_msales_in_c.asp", "/mem_json/m_saves_io_c.asp"}));
    const QJsonObject sale = jsnd(server.received("/mem_json/m_msales_in_c.asp")[0]);
    EXPECT_EQ(sale.value("GGNO").toString(), "G0042");
    EXPECT_EQ(sale.value("SEQ_NO").toString(), "981");
    const QJsonObject cancel = jsnd(server.received("/mem_json/m_saves_io_c.asp")[0]);
    EXPECT_EQ(cancel.value("SEQ_NO").toString(), "TX55");
    EXPECT_EQ(cancel.value("C_SAVEUSE").toString(), "1500");
    EXPECT_EQ(rows(QStringLiteral("SELECT APPRGB, RTNCD, POINT, BPOINT, GPOINT, INPUTDT, SERIALNO, VANFEE FROM HPTAPPR "
                                  "WHERE REGNO = %1 ORDER BY RTNCD")
                       .arg(key)),
              (QStringList{"02|00|1500|0|3500|20261214|123400|1", "04|02|1500|0|5000|20261214|124000|0"}));
    EXPECT_EQ(d->result(), TfmPAYMENT_02::mrNo);
    const TORDER_REC_AMT &o = rec;
    EXPECT_EQ(o.POINTSEQ, 0);
    EXPECT_EQ(o.POINT_APPRAMT, 0);
    EXPECT_EQ(o.ACCEPT_AMT, 8000);
    EXPECT_TRUE(o.MEM_NO.isEmpty() && o.MS_NO.isEmpty() && o.POINT_SEQ_NO.isEmpty() && o.fJANAK.isEmpty());
    EXPECT_EQ(orderPointSeq(), 0); // a resumed order no longer carries the use
}

// The service took the points, but the store refused their row (POINTSEQ 0): the order
// holds the use from the service's answer, so a resume neither charges full price nor
// offers a second use, and the back key undoes it at the service.
TEST_F(Chooser, AUseWhoseRowCouldNotBeStoredIsResumedAndUndone)
{
    ASSERT_TRUE(db.exec(QStringLiteral("CREATE EXCEPTION E_NO_ROW 'row refused'")));
    ASSERT_TRUE(
        db.exec(QStringLiteral("CREATE TRIGGER T_NO_ROW FOR HPTAPPR BEFORE INSERT AS BEGIN EXCEPTION E_NO_ROW; END")));
    answerMemberUse();
    {
        TfmPOINTUSE_01 use(order, services());
        use.iPayAmt = 8000;
        useOnTheDialog(use, QStringLiteral("1500"));
        EXPECT_EQ(use.result(), QDialog::Accepted);
    }
    EXPECT_EQ(rec.POINTSEQ, 0);
    EXPECT_EQ(rec.POINT_APPRAMT, 1500);
    EXPECT_EQ(
        rows(QStringLiteral("SELECT POINTSEQ, POINTAMT, POINTMEMNO, POINTMSNO, POINTTRNO, POINTBAL FROM HTABLE_SUB")),
        QStringList{"0|1500|G0042|981|TX20261214000000055|3,500"});
    EXPECT_TRUE(rows(QStringLiteral("SELECT REGNO FROM HPTAPPR")).isEmpty());
    EXPECT_TRUE(log().contains(QStringLiteral("kept in the open order without its row")));

    // After a restart: the use comes back from the order, the amount due is lowered.
    TORDER_REC_AMT resumed;
    resumed.PAY_AMT = resumed.ACCEPT_AMT = 8000;
    openorder::restorePointUse(db.db(), QStringLiteral("1"), false, resumed);
    EXPECT_EQ(resumed.ACCEPT_AMT, 6500);
    EXPECT_EQ(resumed.POINT_SEQ_NO, "TX20261214000000055");
    rec = resumed;
    auto d = open();
    EXPECT_FALSE(customerSees(d->Image9));
    EXPECT_EQ(d->lSaleAmt->text(), "-1,500");

    server.clearReceived();
    server.answer("/mem_json/m_saves_io_c.asp",
                  ansi(QStringLiteral(
                      "{\"RESULT\":\"1\",\"CDT\":\"2026-12-14\",\"CTIME\":\"12:40:00\",\"GAYONGPT\":\"5,000\"}")));
    fingerTouch(d->Image6);
    EXPECT_EQ(calls(), (QStringList{"/mem_json/m_msales_in_c.asp", "/mem_json/m_saves_io_c.asp"}));
    EXPECT_EQ(jsnd(server.received("/mem_json/m_saves_io_c.asp")[0]).value("SEQ_NO").toString(), "TX20261214000000055");
    EXPECT_EQ(d->result(), TfmPAYMENT_02::mrNo);
    EXPECT_EQ(rec.POINT_APPRAMT, 0);
    EXPECT_EQ(rec.ACCEPT_AMT, 8000);
    EXPECT_EQ(rows(QStringLiteral("SELECT POINTSEQ, POINTAMT, POINTTRNO FROM HTABLE_SUB")), QStringList{"0|0|"});
}

// A step of the undo the service refuses: the chooser stays with the use, the customer reads why
// on its line in the language on view, no box waits for a touch (the service's own notice
// neither), and the back key tried again once the service takes it closes the chooser.
TEST_F(Chooser, FailedUndoStepsKeepTheDialogAndTheUseAndSayWhyOnItsLine)
{
    const QByteArray refused = "{\"RESULT\":\"0\",\"MSG\":\"no\"}";
    const QByteArray ok = "{\"RESULT\":\"1\"}";
    const struct
    {
        const char *name;
        bool stamps, english;
        QByteArray saleCancel, couponCancel, pointCancel;
        const char *words;
        int calls;
    } cases[] = {
        {"the membership sale", false, false, refused, {}, ok, "포인트 판매내역 취소 실패", 1},
        {"the points", false, false, ok, {}, refused, "포인트취소 실패", 2},
        {"the points, English", false, true, ok, {}, refused, "The points could not be cancelled.", 2},
        {"the coupon", true, false, ok, "{\"result\":\"99\",\"msg\":\"used\"}", ok, "쿠폰취소 실패", 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        web.rules.useStockPoint = !c.stamps;
        web.rules.useStockStamp = c.stamps;
        testCustomer().choose(c.english ? 1 : 0);
        server.clearReceived();
        usedPoints(1500);
        if (c.stamps) {
            rec.COUPON_NO = rec.COUPON_APPRNO = QStringLiteral("C-1");
            rec.COUPON_APPRAMT = 3000;
        }
        server.answer("/mem_json/m_msales_in_c.asp", ansi(QString::fromUtf8(c.saleCancel)));
        server.answer("/coupon_json.asp", ansi(QString::fromUtf8(c.couponCancel)));
        server.answer("/mem_json/m_saves_io_c.asp", ansi(QString::fromUtf8(c.pointCancel)));
        auto d = open();
        const qsizetype logged = log().size();
        fingerTouch(d->Image6);
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(calls().size(), c.calls);
        // every box is logged by the message hook ("DunmoMsg(test)")
        const QString since = log().mid(logged);
        EXPECT_FALSE(since.contains(QStringLiteral("DunmoMsg(test)"))) << since.toStdString();
        EXPECT_EQ(d->lMSG->text(), QString::fromUtf8(c.words));
        EXPECT_TRUE(customerSees(d->lMSG));
        EXPECT_TRUE(since.contains(QString::fromUtf8(c.words)));
        if (!c.stamps)
            EXPECT_TRUE(since.contains(QStringLiteral("TX55/G0042/0/1500")));
        EXPECT_EQ(rec.POINT_APPRAMT, 1500);
        EXPECT_EQ(rec.ACCEPT_AMT, 6500);

        // the service takes it now: the same key undoes the use and the chooser closes
        server.answer("/mem_json/m_msales_in_c.asp", ansi(QString::fromUtf8(ok)));
        server.answer("/coupon_json.asp", ansi(QStringLiteral("{\"result\":\"00\",\"msg\":\"ok\"}")));
        server.answer("/mem_json/m_saves_io_c.asp", ansi(QString::fromUtf8(ok)));
        fingerTouch(d->Image6);
        EXPECT_FALSE(d->isVisible());
        EXPECT_EQ(d->result(), TfmPAYMENT_02::mrNo);
        EXPECT_EQ(rec.ACCEPT_AMT, 8000);
    }
    testCustomer().choose(0);
}

TEST_F(Chooser, BackKeyInStampModeReleasesTheCoupon)
{
    web.rules.useStockPoint = false;
    web.rules.useStockStamp = true;
    usedPoints(0);
    TORDER_REC_AMT &o = rec;
    o.COUPON_NO = o.COUPON_APPRNO = QStringLiteral("C-1");
    o.COUPON_APPRAMT = 3000;
    o.COUPON_APPRDT = QStringLiteral("20261214123456");
    o.ACCEPT_AMT = 5000;
    o.SAVE_AMT = 2;
    server.answer("/mem_json/m_msales_in_c.asp", ansi(QStringLiteral("{\"RESULT\":\"1\"}")));
    server.answer("/coupon_json.asp", ansi(QStringLiteral("{\"result\":\"00\",\"msg\":\"ok\"}")));
    // The stamp transaction refuses its cancel: the coupon is back all the same.
    server.answer("/mem_json/m_saves_io_c.asp", ansi(QStringLiteral("{\"RESULT\":\"0\",\"MSG\":\"no\"}")));
    auto d = open();
    fingerTouch(d->Image6);
    EXPECT_EQ(calls(), (QStringList{"/mem_json/m_msales_in_c.asp", "/coupon_json.asp", "/mem_json/m_saves_io_c.asp"}));
    EXPECT_EQ(d->result(), TfmPAYMENT_02::mrNo);
    EXPECT_TRUE(o.COUPON_NO.isEmpty() && o.COUPON_APPRNO.isEmpty() && o.COUPON_APPRDT.isEmpty());
    EXPECT_EQ(o.COUPON_APPRAMT, 0);
    EXPECT_EQ(o.ACCEPT_AMT, 8000);
    EXPECT_EQ(o.SAVE_AMT, 2); // the stamp fields stay
    EXPECT_EQ(o.POINT_SEQ_NO, "TX55");
    EXPECT_TRUE(log().contains(QStringLiteral("POINT취소에러:TX55/G0042/2/0")));
}

TEST_F(Chooser, BackKeyLeavesOtherUsesInPlace)
{
    usedPoints(1500);
    for (int gb : {15, -1}) {
        settings().PointGB = gb;
        auto d = open();
        fingerTouch(d->Image6);
        EXPECT_EQ(d->result(), TfmPAYMENT_02::mrNo);
        EXPECT_TRUE(calls().isEmpty());
        EXPECT_EQ(rec.POINT_APPRAMT, 1500);
    }
}

// The points key on a cart not yet stored: the cart becomes the open order before the use is
// taken at the service, so the use is written into it and a restart finds both; when the
// order cannot be stored, the service is never asked.
TEST_F(Chooser, ThePointsKeyStoresTheOrderBeforeTheUse)
{
    answerMemberUse();
    for (bool storable : {false, true}) {
        SCOPED_TRACE(storable ? "stored" : "not storable");
        ASSERT_TRUE(db.exec(QStringLiteral("DELETE FROM HTABLE_SUB")));
        int stores = 0;
        PointServices s = services();
        s.storeOrder = [&] {
            ++stores;
            return storable
                   && db.exec(QStringLiteral("INSERT INTO HTABLE_SUB (POSNO, TABLENO, AMOUNT) VALUES (1, 1, 8000)"));
        };
        TfmPAYMENT_02 d(order, s);
        bool useOpened = false;
        d.openPointUse = [&](int payAmt) {
            useOpened = true;
            TfmPOINTUSE_01 use(order, s);
            use.iPayAmt = payAmt;
            useOnTheDialog(use, QStringLiteral("1500"));
            return use.result() == QDialog::Accepted ? int(TfmPAYMENT_02::mrOk) : int(QDialog::Rejected);
        };
        d.show();
        ASSERT_TRUE(waitExposed(&d));
        fingerTouch(d.Image9);
        EXPECT_EQ(stores, 1);
        if (storable) {
            EXPECT_TRUE(useOpened);
            ASSERT_GT(rec.POINTSEQ, 0);
            EXPECT_EQ(orderPointSeq(), rec.POINTSEQ);
            EXPECT_EQ(rows(QStringLiteral("SELECT POINTAMT FROM HTABLE_SUB")), QStringList{"1500"});
        } else {
            EXPECT_FALSE(useOpened);
            EXPECT_TRUE(calls().isEmpty());
            EXPECT_TRUE(rows(QStringLiteral("SELECT REGNO FROM HPTAPPR")).isEmpty());
            EXPECT_EQ(rec.POINT_APPRAMT, 0);
        }
    }
}
