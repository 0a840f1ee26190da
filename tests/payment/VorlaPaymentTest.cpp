#include "support/CaseName.h"
#include "support/Finger.h"
#include "support/WaitUntil.h"
#include "VorlaAnswers.h"
#include "support/TempDir.h"
#include "support/TestDatabase.h"
#include "support/TestWaitClock.h"
#include "support/Visibility.h"

#include "core/store/BusinessDay.h"
#include "core/runtime/Clock.h"
#include "core/runtime/Cp949.h"
#include "core/settings/KioskSettings.h"
#include "core/store/OrderRecord.h"
#include "core/settings/Settings.h"
#include "core/text/Message.h"
#include "payment/HeldApprovals.h"
#include "payment/LoginCheck.h"
#include "payment/TfmTong.h"
#include "checkout/CheckoutPrintouts.h"
#include "printing/PreorderPrint.h"
#include "printing/ReceiptBuilder.h"
#include "sale/PaymentIntents.h"

#include <QElapsedTimer>
#include <array>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>
#include "support/TestPaths.h"

namespace {

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

const QString kProdList = QString(QChar(2))
                          + QStringLiteral("0001\x01김치찌개\x01"
                                           "9000\x01"
                                           "2\x01"
                                           "0002\x01콜라\x01"
                                           "2000\x01"
                                           "2")
                          + QChar(3);

const char *const kVanColumns = "ISEQ, STX, TRS, TERMNO, CUSTNO, SERINO, STATUS, SALEDATE, MESSAGE1, MESSAGE2, PASSNO, "
                                "CRDKND, SNDCOD, RCVNAM, RCVCOD, SHOPNO, WRKINDEX, WRKKEY, STRS, NOTICE, USERINFO, "
                                "SAFEGRD, FILLER, TRKDATA, MONTHDIV, TOTAMOUNT, SRVAMOUNT, ETX, CR";
const char *const kVorlaColumns = "ISEQ, ETX, METHODTYPE, PRODUCTNM, SERVICETYPE, TRADE_METHOD, TRADE_NO, TRADE_DATE, "
                                  "APPROVAL_NO, APPROVAL_TIME, INSTALLMENT, TOTALAMT, APPRAMT, COUPONAMT, COUPONNM, "
                                  "POINTAMT, POINTNM, MERCHANTNM, VANPOSID, PAYMENTMETHOD, APPROVALCOMPNANYCODE, "
                                  "APPROVALCOMPANY, MERCHANTKEY, CARDOTC, PAYMENTMETHODNM";

class VorlaTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.ok()) << db.error().toStdString();
        ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO HTABLE_SUB (POSNO, TABLENO, CARDSEQ) VALUES (3, 1, 0)")));
        installLibrary(builtFile(VORLA_STANDIN));
        folder.write(QStringLiteral("Servers.ini"), "[KIOSK]\r\nKtcCertNo=KTC0000000000001\r\n");
        ReadServersIni(); // as the kiosk reads it at start
        qputenv("VORLA_SCRIPT", QFile::encodeName(folder.file(QStringLiteral("script.txt"))));
        qputenv("VORLA_RECORD", QFile::encodeName(folder.file(QStringLiteral("record.txt"))));
        settings().CurPosNO = QStringLiteral("3");
        settings().VANGB = 1;
        kioskSettings().VORLATID = QStringLiteral("T1234567");
        kioskSettings().VORLAGSNO = QStringLiteral("1234567890");
        businessDay().SALEORIGIN = QStringLiteral("20261214");
        UserID = QStringLiteral("mgr01");
        Clock::setTestNow(QDateTime(QDate(2026, 12, 14), QTime(12, 30, 0)));
        // A run closed before its answer waits for the answer to its end: unless a test says
        // otherwise, that wait's limit passes at once.
        endClock.letRun();
        TfmTong::setEndAnswerClock(&endClock);
        rec.ORDER_TIME = QStringLiteral("20261214122900"); // the stored order's stamp
    }
    void TearDown() override
    {
        dialog.reset();
        TfmTong::setEndAnswerClock(nullptr);
        qunsetenv("VORLA_SCRIPT");
        qunsetenv("VORLA_RECORD");
        settings() = TSettings();
        kioskSettings() = TKioskSettings();
        UserID.clear();
    }
    void installLibrary(const QString &from)
    {
        QFile::remove(folder.file(QStringLiteral("libVorlaNfc.so")));
        ASSERT_TRUE(QFile::copy(from, folder.file(QStringLiteral("libVorlaNfc.so"))));
    }
    void script(const QString &text)
    {
        folder.write(QStringLiteral("script.txt"), cp949::encode(text));
        QFile::remove(folder.file(QStringLiteral("record.txt")));
    }
    TfmTong &sale(double amount = 22000) { return saleFor(order, 1, amount); }
    TfmTong &saleFor(OrderInProgress &payer, int tableNo, double amount = 22000)
    {
        dialog = std::make_unique<TfmTong>(payer, nullptr, db.db());
        dialog->GetAmount = amount;
        dialog->iVat = 2000;
        dialog->cNONET = 3000;
        dialog->ProdName = QStringLiteral("김치찌개 외 1건");
        dialog->ProdList = kProdList;
        dialog->order = OpenOrderRef{QStringLiteral("3"), tableNo};
        dialog->show();
        return *dialog;
    }
    TfmTong &cancellation(const QString &tradeNo = QStringLiteral("30012345"))
    {
        return cancellationFor(order, tradeNo);
    }
    TfmTong &cancellationFor(OrderInProgress &staff, const QString &tradeNo, int cardSeq = 1)
    {
        dialog = std::make_unique<TfmTong>(staff, nullptr, db.db());
        dialog->CancelGb = true;
        dialog->GetAmount = 22000;
        dialog->cNONET = 3000;
        dialog->cTot = 17000;
        dialog->cVat = 2000;
        dialog->oCardSeq = cardSeq;
        dialog->fTradeNO = tradeNo;
        dialog->fPosNo = QStringLiteral("3");
        dialog->show();
        return *dialog;
    }
    bool closed()
    {
        return waitUntil([&] { return dialog->isHidden(); });
    }
    QByteArray record() const { return folder.read(QStringLiteral("record.txt")); }
    // A charge by `text` in each language: it closes unpaid with staff, its words on the dialog
    // (`says`: Korean, English) and no message box.
    void expectNoBoxWithStaff(const QString &text, const std::array<const char *, 2> &says)
    {
        for (int language : {0, 1}) {
            SCOPED_TRACE(language);
            ASSERT_TRUE(db.exec(QStringLiteral("DELETE FROM PAY_INTENT")));
            order.language().choose(language);
            script(text);
            QStringList boxes;
            setMessageListener([&](const QString &t) { boxes << t; });
            TfmTong &dlg = sale();
            const bool ended = closed();
            setMessageListener({});
            order.language().choose(0);
            ASSERT_TRUE(ended);
            EXPECT_EQ(dlg.result(), TfmTong::mrCancel);
            EXPECT_TRUE(boxes.isEmpty()) << boxes.join('|').toStdString();
            EXPECT_EQ(dlg.lMsg->text(), QString::fromUtf8(says[size_t(language)]));
            EXPECT_EQ(db.rows(QStringLiteral("SELECT KIND, TRIM(STATE) FROM PAY_INTENT")),
                      QStringList{QStringLiteral("VORLA|STAFF")});
            EXPECT_TRUE(van().isEmpty());
        }
    }
    QStringList van() const
    {
        return db.rows(QStringLiteral("SELECT %1 FROM VAN ORDER BY ISEQ").arg(QLatin1String(kVanColumns)));
    }
    QStringList vorla() const
    {
        return db.rows(QStringLiteral("SELECT %1 FROM VAN_VORLA ORDER BY ISEQ").arg(QLatin1String(kVorlaColumns)));
    }
    QString vorlaColumn(const char *column) const
    {
        return db.scalar(QStringLiteral("SELECT %1 FROM VAN_VORLA").arg(QLatin1String(column))).toString();
    }
    QVariant orderKey() const
    {
        return db.scalar(QStringLiteral("SELECT CARDSEQ FROM HTABLE_SUB WHERE POSNO = 3 AND TABLENO = 1"));
    }
    static QByteArray golden(const char *name)
    {
        return readFile((kioskSourceDir() + QStringLiteral("/tests/payment/golden/")) + QLatin1String(name));
    }

    TestProgramFolder folder;
    TestDatabase db;
    OrderInProgress order;                           // the order the mobile payment pays for
    const CustomerInFront inFront{order.language()}; // its customer is in front, as on the kiosk
    TORDER_REC_AMT &rec = order.record();
    std::unique_ptr<TfmTong> dialog;
    TestWaitClock endClock;
};

} // namespace

TEST(VorlaRequest, TaxableAmountLeavesTaxFreeOutExceptForTwoNetworks)
{
    struct Row
    {
        int vangb, svc, taxable;
    } rows[] = {{1, 0, 17000}, {4, 0, 20000}, {7, 0, 20000}, {1, 500, 16500}};
    for (const Row &r : rows) {
        TongRequest req;
        req.GetAmount = 22000;
        req.cNONET = 3000;
        tongSaleAmounts(req, 2000, r.svc, r.vangb);
        EXPECT_EQ(req.cTot, r.taxable) << "VANGB " << r.vangb << " svc " << r.svc;
        EXPECT_EQ(req.cVat, 2000);
        EXPECT_EQ(req.cSvc, r.svc);
    }
}

TEST(VorlaRequest, TmoneyCancellationSendsNoPointsOrCoupons)
{
    TongRequest req;
    req.CancelGb = true;
    TRec sale;
    sale.APPROVALCOMPNANYCODE = QStringLiteral("T-money");
    QStringList keys;
    for (const auto &kv : tongRequestValues(req, sale))
        keys << kv.first;
    EXPECT_FALSE(keys.contains(QStringLiteral("PointAmt")));
    EXPECT_FALSE(keys.contains(QStringLiteral("CouponAmt")));
    EXPECT_EQ(keys.last(), QStringLiteral("ASyncEndEventID"));
}

TEST_F(VorlaTest, SaleStoresBothRowsWithTheOrderKeyAndFillsTheOrder)
{
    script(QString::fromUtf8(kVorlaSaleAnswer));
    TfmTong &dlg = sale();
    ASSERT_TRUE(closed());
    EXPECT_EQ(dlg.result(), TfmTong::mrOK);
    EXPECT_EQ(dlg.lMsg->text(), QStringLiteral("정상처리완료"));
    EXPECT_EQ(record(), golden("vorla-sale-record.txt"));

    EXPECT_EQ(van(), QStringList{QStringLiteral(
                         "1||CB||20261214|000500001000||20261214123010|포인트|할인쿠폰|30012345|카카오|KKO|"
                         "국민카드|TONG|||000000000000003000000022000||TR20261214001|mgr01||20261214|"
                         "5387201234567890|00|000022000|000002000|00|3")});
    EXPECT_EQ(vorla(),
              QStringList{QStringLiteral("1|3|APPROVAL||VORLA|APPROVAL|TR20261214001|20261214123005|30012345|"
                                         "20261214123010|00|22000|22000|1000|할인쿠폰|500|포인트|김밥천국||KAKAO|KKO|"
                                         "카카오|0098765||카카오페이")});
    // The key reached the open order in the same commit: another connection sees it.
    QSqlDatabase other = db.openConnection(QStringLiteral("other"));
    QSqlQuery q(other);
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT H.CARDSEQ, (SELECT COUNT(*) FROM VAN_VORLA) FROM HTABLE_SUB H"))
                && q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
    EXPECT_EQ(q.value(1).toInt(), 1);

    const TORDER_REC_AMT &o = rec;
    EXPECT_EQ(o.CARDSEQ, 1);
    EXPECT_EQ(o.CARD_AMT, 22000);
    EXPECT_EQ(o.CARD_APPR_NO, QStringLiteral("30012345"));
    EXPECT_EQ(o.CARD_DATE, QStringLiteral("20261214123010"));
    EXPECT_EQ(o.MONTHDIV, QStringLiteral("00"));
    EXPECT_EQ(o.CARD_NAME, QStringLiteral("국민카드"));
    EXPECT_EQ(o.CARD_NO, QStringLiteral("5387201234567890"));
    EXPECT_TRUE(o.VORLA);
    EXPECT_EQ(o.CARD_APPR_AMT, QStringLiteral("22000"));
    EXPECT_EQ(o.VorlaAppr.APPROVAL_NO, QStringLiteral("30012345"));
}

TEST_F(VorlaTest, CancellationStoresItsRowsAndMarksTheSale)
{
    script(QString::fromUtf8(kVorlaSaleAnswer));
    sale();
    ASSERT_TRUE(closed());
    ASSERT_EQ(dialog->result(), TfmTong::mrOK);

    script(QStringLiteral("value\tResCd\t0\nvalue\tCancelDatetime\t20261215090000\nevent\t1000\t20\n"));
    TfmTong &dlg = cancellation();
    ASSERT_TRUE(closed());
    EXPECT_EQ(dlg.result(), TfmTong::mrOK);
    EXPECT_EQ(dlg.RegNo, 2);
    EXPECT_EQ(record(), golden("vorla-cancel-record.txt"));
    const QStringList rows = van();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].section(QLatin1Char('|'), 18, 18), QStringLiteral("1")); // STRS of the sale
    EXPECT_EQ(rows[1],
              QStringLiteral("2||CD||20261214|000500001000||20261215090000|포인트|할인쿠폰|30012345|카카오|KKO|"
                             "국민카드|TONG|||000000000000003000000022000||TR20261214001|mgr01||20261214|"
                             "5387201234567890|00|000022000|000002000|3|3"));
    EXPECT_EQ(vorla().value(1),
              QStringLiteral("2|3|CANCEL||VORLA|APPROVAL|TR20261214001|20261215090000|30012345|"
                             "20261215090000|00|22000|22000|1000|할인쿠폰|500|포인트|김밥천국||KAKAO|KKO|"
                             "카카오|0098765||카카오페이"));
}

// Answer values a sale may bring, and the columns they must give.
struct AnswerCase
{
    const char *name;
    const char *changes; // script lines that replace the sale's
    const char *column;
    const char *expected;
};
// clang-format off
const AnswerCase kAnswerCases[] = {
    {"blank approval time is now", "value\tApprovalDatetime\t  \n", "APPROVAL_TIME", "20261214123000"},
    {"tmoney balance before", "value\tServiceType\tTMONEY\nvalue\tTradeBeforeAmount\t15000\nvalue\tTradeAfterAmount\t5000\n",
     "COUPONAMT", "15000"},
    {"tmoney balance after", "value\tServiceType\tTMONEY\nvalue\tTradeBeforeAmount\t15000\nvalue\tTradeAfterAmount\t5000\n",
     "POINTAMT", "5000"},
    {"other service has no points", "value\tServiceType\tPAYCO\n", "POINTAMT", "0"},
    {"names unreadable empty the merchant", "missing\tBuyTypeName\n", "MERCHANTNM", ""},
    {"names unreadable empty the merchant key", "missing\tBuyTypeName\n", "MERCHANTKEY", ""},
    // an approved answer with a value the library cannot give is still a payment (but for its
    // number and amount: AnApprovalWithoutItsNumberOrAReadableAmountIsNoWord)
    {"approval code padded", "value\tResCd\t 0 \n", "APPROVAL_NO", "30012345"},
    {"unreadable trade number is stored empty", "missing\tTradeNo\n", "TRADE_NO", ""},
    {"unreadable card number keeps the approval", "missing\tCardNo\n", "APPROVAL_NO", "30012345"},
    {"unreadable points of a Vorla sale are stored empty", "missing\tPointAmt\n", "POINTAMT", ""},
};
// clang-format on

class VorlaAnswerTest
    : public VorlaTest
    , public ::testing::WithParamInterface<AnswerCase>
{
};

TEST_P(VorlaAnswerTest, AnswerValueReachesTheRow)
{
    const AnswerCase &c = GetParam();
    script(QString::fromUtf8(kVorlaSaleAnswer) + QString::fromUtf8(c.changes));
    sale();
    ASSERT_TRUE(closed());
    EXPECT_EQ(dialog->result(), TfmTong::mrOK);
    EXPECT_EQ(vorlaColumn(c.column), QString::fromUtf8(c.expected));
    // paid and on record: the order's key names the rows, the card number only masked
    EXPECT_EQ(orderKey().toInt(), 1);
    EXPECT_EQ(rec.CARDSEQ, 1);
    EXPECT_TRUE(rec.VORLA);
    EXPECT_EQ(rec.CARD_AMT, 22000);
    EXPECT_FALSE(folder.todaysLog().contains(QStringLiteral("5387201234567890")));
}

INSTANTIATE_TEST_SUITE_P(Values, VorlaAnswerTest, ::testing::ValuesIn(kAnswerCases),
                         [](const ::testing::TestParamInfo<AnswerCase> &info) { return caseName(info.param.name); });

TEST_F(VorlaTest, TmoneySaleAfterAVorlaSaleKeepsOnlyItsOwnValues)
{
    script(QString::fromUtf8(kVorlaSaleAnswer));
    sale();
    ASSERT_TRUE(closed());
    script(
        QString::fromUtf8(kVorlaSaleAnswer)
        + QStringLiteral("value\tServiceType\tTMONEY\nvalue\tTradeBeforeAmount\t15000\nvalue\tTradeAfterAmount\t5000\n"
                         "value\tApprovalAmount\t22,000\n"));
    sale();
    ASSERT_TRUE(closed());
    // Balance after, then before; the amount read with its separator.
    EXPECT_EQ(db.scalar(QStringLiteral(
                            "SELECT SERINO || '|' || WRKKEY || '|' || COALESCE(MESSAGE2, '') FROM VAN WHERE ISEQ = 2"))
                  .toString(),
              QStringLiteral("005000015000|000000000000003000000022000|"));
}

// An approval ("ResCd" "0") whose number or amount cannot be read says neither what to store nor
// what to cancel: no word, nothing stored, the order not paid, the record with staff holding what
// came, and the order not charged again until staff settle it.
TEST_F(VorlaTest, AnApprovalWithoutItsNumberOrAReadableAmountIsNoWord)
{
    const struct
    {
        const char *name;
        const char *changes;
        const char *why;
    } cases[] = {
        {"number missing", "missing\tApprovalNo\n", "approved without an approval number"},
        {"number blank", "value\tApprovalNo\t   \n", "approved without an approval number"},
        {"amount missing", "missing\tApprovalAmount\n", "approved amount not readable"},
        {"amount blank", "value\tApprovalAmount\t\n", "approved amount not readable"},
        {"amount not a number", "value\tApprovalAmount\tabc\n", "approved amount not readable"},
        {"amount negative", "value\tApprovalAmount\t-22000\n", "approved amount not readable"},
        {"amount overlong", "value\tApprovalAmount\t12345678901234567\n", "approved amount not readable"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(db.exec(QStringLiteral("DELETE FROM PAY_INTENT")));
        rec.clear();
        rec.ORDER_TIME = QStringLiteral("20261214122900");
        script(QString::fromUtf8(kVorlaSaleAnswer) + QString::fromUtf8(c.changes));
        sale();
        ASSERT_TRUE(closed());
        EXPECT_EQ(dialog->result(), TfmTong::mrCancel);
        EXPECT_TRUE(van().isEmpty());
        EXPECT_EQ(orderKey().toInt(), 0);
        EXPECT_FALSE(rec.VORLA);
        EXPECT_EQ(rec.CARDSEQ, 0);
        const QStringList record = db.rows(QStringLiteral("SELECT TRIM(STATE), RESULT FROM PAY_INTENT"));
        ASSERT_EQ(record.size(), 1);
        EXPECT_EQ(record.first().section('|', 0, 0), QStringLiteral("STAFF"));
        const QString facts = record.first().section('|', 1);
        EXPECT_EQ(payintent::keyValue(facts, QStringLiteral("why")), QString::fromLatin1(c.why));
        EXPECT_EQ(payintent::keyValue(facts, QStringLiteral("trade")), QStringLiteral("TR20261214001"));
        EXPECT_TRUE(payintent::blocksOrder(db.db(), QStringLiteral("3"), rec.ORDER_TIME));
    }
}

TEST_F(VorlaTest, OversizeAnswerIsCutAndStored)
{
    script(QString::fromUtf8(kVorlaSaleAnswer) + QStringLiteral("fill\tMerchantName\t5000\nfill\tTradeNo\t5000\n"));
    sale();
    ASSERT_TRUE(closed());
    EXPECT_EQ(dialog->result(), TfmTong::mrOK);
    EXPECT_EQ(vorlaColumn("MERCHANTNM"), QString(100, QLatin1Char('A')));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT NOTICE FROM VAN")).toString(), QString(100, QLatin1Char('A')));
}

TEST_F(VorlaTest, RefusalStoresNothingAndLeavesTheOrder)
{
    script(QStringLiteral("value\tResCd\t1101\nvalue\tResMsg\t잔액이 부족합니다\nevent\t1000\t20\n"));
    TfmTong &dlg = sale();
    ASSERT_TRUE(closed());
    EXPECT_EQ(dlg.result(), TfmTong::mrCancel);
    EXPECT_EQ(dlg.lMsg->text(), QStringLiteral("잔액이 부족합니다"));
    EXPECT_TRUE(van().isEmpty());
    EXPECT_TRUE(vorla().isEmpty());
    EXPECT_EQ(orderKey().toInt(), 0);
    EXPECT_FALSE(rec.VORLA);
    EXPECT_EQ(rec.CARD_AMT, 0);
}

// An approval of another amount than asked pays nothing: no rows, the order neither paid nor
// charged again, staff have the facts to cancel it and the customer is told to call them.
TEST_F(VorlaTest, AnApprovalOfAnotherAmountWaitsForStaffAndPaysNothing)
{
    script(QString::fromUtf8(kVorlaSaleAnswer)
               .replace(QStringLiteral("ApprovalAmount\t22000"), QStringLiteral("ApprovalAmount\t21500")));
    TfmTong &dlg = sale();
    ASSERT_TRUE(closed());
    EXPECT_EQ(dlg.result(), TfmTong::mrCancel);
    EXPECT_EQ(dlg.lMsg->text(), QStringLiteral("승인금액이 결제금액과 다릅니다. 직원을 불러 주세요."));
    EXPECT_TRUE(van().isEmpty());
    EXPECT_TRUE(vorla().isEmpty());
    EXPECT_EQ(orderKey().toInt(), 0);
    EXPECT_FALSE(rec.VORLA);
    EXPECT_EQ(rec.CARD_AMT, 0);
    EXPECT_EQ(db.rows(QStringLiteral("SELECT KIND, TRIM(STATE) FROM PAY_INTENT")),
              QStringList{QStringLiteral("VORLA|STAFF")});
    const QString facts = db.scalar(QStringLiteral("SELECT RESULT FROM PAY_INTENT")).toString();
    EXPECT_EQ(payintent::keyValue(facts, QStringLiteral("asked")), QStringLiteral("22000"));
    EXPECT_EQ(payintent::keyValue(facts, QStringLiteral("answered")), QStringLiteral("21500"));
    EXPECT_EQ(payintent::keyValue(facts, QStringLiteral("approval")), QStringLiteral("30012345"));
    EXPECT_TRUE(payintent::blocksOrder(db.db(), QStringLiteral("3"), rec.ORDER_TIME));
}

// A charge that goes to staff at the end of its run (approved for another amount, or a library that
// cannot give its answer) says so on the dialog in the language on view; no box waits for a
// touch the customer may never give.
TEST_F(VorlaTest, AChargeLeftWithStaffShowsNoBox)
{
    const QString otherAmount =
        QString::fromUtf8(kVorlaSaleAnswer)
            .replace(QStringLiteral("ApprovalAmount\t22000"), QStringLiteral("ApprovalAmount\t21500"));
    expectNoBoxWithStaff(otherAmount, {"승인금액이 결제금액과 다릅니다. 직원을 불러 주세요.",
                                       "The approved amount differs from the amount due. Please call the staff."});
}

TEST_F(VorlaTest, ALibraryThatCannotGiveItsAnswerShowsNoBox)
{
    installLibrary(builtFile(VORLA_STANDIN_NODATA));
    expectNoBoxWithStaff(QString::fromUtf8(kVorlaSaleAnswer), {"결제 확인이 필요합니다. 직원을 불러 주세요.",
                                                               "Payment not confirmed. Please call the staff."});
}

// The store refuses the rows: the dialog closes approved without a key, and the payment is kept
// on the kiosk's disk (both rows, the order, the record still open) for the store to take later,
// with no box; the log has the engine's words and the card masked.
TEST_F(VorlaTest, RowsThatCannotBeStoredStillCloseApprovedWithoutAKeyAndAreKeptOnDisk)
{
    ASSERT_TRUE(db.exec(QStringLiteral("DROP TABLE VAN_VORLA")));
    script(QString::fromUtf8(kVorlaSaleAnswer));
    QStringList boxes;
    setMessageListener([&](const QString &text) { boxes << text; });
    TfmTong &dlg = sale();
    ASSERT_TRUE(closed());
    setMessageListener({});
    EXPECT_EQ(dlg.result(), TfmTong::mrOK);
    EXPECT_EQ(rec.CARDSEQ, 0);
    EXPECT_TRUE(rec.VORLA);
    EXPECT_EQ(rec.CARD_AMT, 22000);
    EXPECT_TRUE(van().isEmpty()); // one transaction: the Van row went with it
    EXPECT_EQ(orderKey().toInt(), 0);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('|').toStdString();
    const QList<HeldApprovals::Entry> held = HeldApprovals().pending();
    ASSERT_EQ(held.size(), 1);
    EXPECT_EQ(held[0].kind, HeldApprovals::Entry::Kind::Vorla);
    EXPECT_EQ(held[0].orderStamp, rec.ORDER_TIME);
    EXPECT_EQ(held[0].van.PASSNO, QStringLiteral("30012345"));
    EXPECT_EQ(held[0].vorla.APPROVAL_NO, QStringLiteral("30012345"));
    EXPECT_EQ(db.rows(QStringLiteral("SELECT ID, TRIM(STATE) FROM PAY_INTENT")),
              QStringList{QString::number(held[0].intent) + QStringLiteral("|OPEN")});
    const QString log = folder.todaysLog();
    EXPECT_TRUE(log.contains(QStringLiteral("VAN_VORLA"))) << log.right(2000).toStdString(); // the engine's words
    EXPECT_TRUE(log.contains(QStringLiteral("************7890")));
    EXPECT_FALSE(log.contains(QStringLiteral("5387201234567890")));
}

// Rows the store refuses for an order that is not the kiosk's own (nothing is kept on disk for it):
// the customer has paid and the dialog closes approved, the approval goes to staff and the words go
// to the log with the engine's; no box waits for a touch.
TEST_F(VorlaTest, RowsNotStoredForAnotherTablesOrderGoToStaffWithNoBox)
{
    ASSERT_TRUE(db.exec(QStringLiteral("DROP TABLE VAN_VORLA")));
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO HTABLE_SUB (POSNO, TABLENO, CARDSEQ) VALUES (3, 7, 0)")));
    script(QString::fromUtf8(kVorlaSaleAnswer));
    QStringList boxes;
    setMessageListener([&](const QString &text) { boxes << text; });
    const auto quiet = qScopeGuard([] { setMessageListener({}); });
    TfmTong &dlg = saleFor(order, 7);
    ASSERT_TRUE(closed());
    EXPECT_EQ(dlg.result(), TfmTong::mrOK);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('|').toStdString();
    EXPECT_TRUE(HeldApprovals().pending().isEmpty());
    EXPECT_EQ(db.rows(QStringLiteral("SELECT TRIM(STATE) FROM PAY_INTENT")), QStringList{QStringLiteral("STAFF")});
    const QString log = folder.todaysLog();
    EXPECT_TRUE(
        log.contains(QStringLiteral("승인자료 저장중 오류... 승인 내역/전표를 확인하시고 취소하시거나 문의바랍니다.")));
    EXPECT_TRUE(log.contains(QStringLiteral("VAN_VORLA"))); // the engine's words
}

TEST_F(VorlaTest, CancellationThatCannotBeStoredStaysOpenWithoutAResult)
{
    script(QString::fromUtf8(kVorlaSaleAnswer));
    sale();
    ASSERT_TRUE(closed());
    ASSERT_TRUE(db.exec(QStringLiteral("DELETE FROM VAN")));
    script(QStringLiteral("value\tResCd\t0\nvalue\tCancelDatetime\t20261215090000\nevent\t1000\t20\n"));
    TfmTong &dlg = cancellation();
    ASSERT_TRUE(waitUntil([&] { return folder.todaysLog().contains(QStringLiteral("결제취소내역 저장실패")); }));
    EXPECT_FALSE(dlg.isHidden());
    EXPECT_EQ(dlg.RegNo, 0);
    EXPECT_EQ(vorla().size(), 1);
    EXPECT_FALSE(folder.todaysLog().contains(QStringLiteral("5387201234567890")));
}

TEST_F(VorlaTest, CancellationOfAnUnknownApprovalNeverCallsTheLibrary)
{
    script(QString());
    TfmTong &dlg = cancellation(QStringLiteral("99999999"));
    ASSERT_TRUE(closed());
    EXPECT_EQ(dlg.result(), TfmTong::mrCancel);
    EXPECT_TRUE(folder.todaysLog().contains(QStringLiteral("VORLA 승인정보를 읽어오지 못하여 취소할 수 없습니다.")));
    EXPECT_TRUE(record().isEmpty());
}

TEST_F(VorlaTest, ReaderNoticeShowsAndCloseEndsTheRun)
{
    script(QStringLiteral("value\tResCd\t0\nvalue\tResMsg\t휴대폰을 대주세요\nevent\t1001\t10\nevent\t1000\t60000\n"));
    TfmTong &dlg = sale();
    ASSERT_TRUE(waitUntil([&] { return dlg.lMsg->text() == QStringLiteral("휴대폰을 대주세요"); }));
    EXPECT_TRUE(customerSees(dlg.lMsg));
    EXPECT_TRUE(customerCanTouch(dlg.SpeedButton1));
    fingerTouch(dlg.SpeedButton1);
    EXPECT_EQ(dlg.result(), TfmTong::mrCancel);
    EXPECT_TRUE(record().endsWith("NfcSendASyncEnd\n"));
    EXPECT_TRUE(van().isEmpty());
}

// The library approves while the customer's touch on close waits to be handled: the answer
// is this payment's and is stored, and the dialog closes as paid.
TEST_F(VorlaTest, AnApprovalAnsweredAsTheCloseTouchIsHandledIsKept)
{
    const QString answers = folder.file(QStringLiteral("answers.txt"));
    qputenv("VORLA_ANSWERS", QFile::encodeName(answers));
    // the library answers once the test lets it, so the answer cannot be handled before the touch
    script(QString::fromUtf8(kVorlaSaleAnswer)
               .replace(QStringLiteral("event\t1000\t20"), QStringLiteral("event\t1000\theld")));
    TfmTong &dlg = sale();
    ASSERT_TRUE(waitUntil([&] { return record().contains("NfcASyncRun"); }));
    // No event runs from here until the close: the library's answer waits in the queue.
    folder.write(QStringLiteral("script.txt.release"), "1");
    QElapsedTimer waited;
    waited.start();
    while (!readFile(answers).contains("answered\t1000") && waited.elapsed() < kWaitLimit.count())
        QThread::msleep(5);
    qunsetenv("VORLA_ANSWERS");
    ASSERT_TRUE(readFile(answers).contains("answered\t1000"));
    fingerTouch(dlg.SpeedButton1);
    EXPECT_EQ(dlg.result(), TfmTong::mrOK);
    EXPECT_EQ(van().size(), 1);
    EXPECT_EQ(orderKey().toInt(), 1);
    EXPECT_TRUE(rec.VORLA);
    EXPECT_EQ(rec.CARD_APPR_NO, QStringLiteral("30012345"));
    EXPECT_TRUE(folder.todaysLog().contains(QStringLiteral("approval answered as the dialog closed, kept: 30012345")));
}

TEST_F(VorlaTest, LibraryWithoutItsEndExportStillCloses)
{
    installLibrary(builtFile(VORLA_STANDIN_NOEND));
    // the approval comes only once the test lets it, after the close
    script(QString::fromUtf8(kVorlaSaleAnswer)
               .replace(QStringLiteral("event\t1000\t20"), QStringLiteral("event\t1000\theld")));
    TfmTong &dlg = sale();
    ASSERT_TRUE(waitUntil([&] { return record().contains("NfcASyncRun"); }));
    fingerTouch(dlg.SpeedButton1);
    EXPECT_EQ(dlg.result(), TfmTong::mrCancel);
    EXPECT_TRUE(folder.todaysLog().contains(QStringLiteral("VorlaFreeLib-")));
    folder.write(QStringLiteral("script.txt.release"), "1");
    // Nothing ended the library's run: its late answer stores nothing, but staff's record of the
    // charge (closed without an answer: with staff) gets what it says, its approval number above all.
    ASSERT_TRUE(
        waitUntil([&] { return folder.todaysLog().contains(QStringLiteral("answer 1000 after the dialog closed")); }));
    const auto facts = [this] {
        return db.scalar(QStringLiteral("SELECT RESULT FROM PAY_INTENT WHERE TRIM(STATE) = 'STAFF'")).toString();
    };
    ASSERT_TRUE(waitUntil([&] { return !payintent::keyValue(facts(), QStringLiteral("approval")).isEmpty(); }))
        << facts().toStdString();
    EXPECT_EQ(payintent::keyValue(facts(), QStringLiteral("approval")), QStringLiteral("30012345"));
    EXPECT_EQ(payintent::keyValue(facts(), QStringLiteral("trade")), QStringLiteral("TR20261214001"));
    EXPECT_EQ(payintent::keyValue(facts(), QStringLiteral("answered")), QStringLiteral("22000"));
    EXPECT_EQ(dlg.result(), TfmTong::mrCancel);
    EXPECT_TRUE(van().isEmpty());
    EXPECT_TRUE(payintent::blocksOrder(db.db(), QStringLiteral("3"), rec.ORDER_TIME));
}

// A library missing or that does not load: nothing is asked, and the dialog says why on its own
// line and stays until the customer closes it, with no box waiting for a touch.
TEST_F(VorlaTest, ALibraryThatDoesNotLoadIsSaidOnTheDialog)
{
    const struct
    {
        const char *name;
        QByteArray file; // the library's file: none, or bytes that are no library
        const char *says;
    } cases[] = {
        {"missing", {}, "VORLA 모듈이 없습니다."},
        {"not a library", "not a shared object", "모듈 로딩 오류,창을 닫고 다시 시도하세요"},
    };
    for (const auto &c : cases) {
        QFile::remove(folder.file(QStringLiteral("libVorlaNfc.so")));
        if (!c.file.isEmpty())
            folder.write(QStringLiteral("libVorlaNfc.so"), c.file);
        script(QString());
        QStringList boxes;
        setMessageListener([&](const QString &text) { boxes << text; });
        TfmTong &dlg = sale();
        const QString says = QString::fromUtf8(c.says);
        ASSERT_TRUE(waitUntil([&] { return dlg.lMsg->text() == says; })) << c.name;
        setMessageListener({});
        EXPECT_TRUE(boxes.isEmpty()) << c.name << ": " << boxes.join('|').toStdString();
        EXPECT_TRUE(customerSees(dlg.lMsg)) << c.name;
        EXPECT_FALSE(dlg.isHidden()) << c.name;
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM PAY_INTENT")).toInt(), 0) << c.name;
        ASSERT_TRUE(customerCanTouch(dlg.SpeedButton1)) << c.name;
        fingerTouch(dlg.SpeedButton1);
        EXPECT_EQ(dlg.result(), TfmTong::mrCancel) << c.name;
        EXPECT_TRUE(van().isEmpty()) << c.name;
    }
}

// How a Vorla charge ends, as its record keeps it: approved (stored), refused by the library's
// code, or no word (a run that ended without a result code, or closed before its answer: the
// customer may have paid) with staff, the next charge of the order held back.
TEST_F(VorlaTest, AChargeWithoutAResultIsOfUnknownOutcome)
{
    const struct
    {
        const char *name;
        QString script;
        bool close; // the close button during the run
        const char *state;
    } cases[] = {
        {"approved", QString::fromUtf8(kVorlaSaleAnswer), false, "DONE"},
        {"refused", QStringLiteral("value\tResCd\t8001\nvalue\tResMsg\t잔액부족\nevent\t1000\t20\n"), false, "REFUSED"},
        {"blank result", QStringLiteral("value\tResCd\t \nevent\t1000\t20\n"), false, "STAFF"},
        {"no result", QStringLiteral("event\t1000\t20\n"), false, "STAFF"},
        {"closed before the answer", QStringLiteral("value\tResCd\t0\nevent\t1000\t60000\n"), true, "STAFF"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(db.exec(QStringLiteral("DELETE FROM PAY_INTENT")));
        script(c.script);
        TfmTong &dlg = sale();
        if (c.close) {
            ASSERT_TRUE(waitUntil([&] { return record().contains("NfcASyncRun"); }));
            fingerTouch(dlg.SpeedButton1);
        }
        ASSERT_TRUE(closed());
        EXPECT_EQ(db.rows(QStringLiteral("SELECT KIND, TRIM(STATE) FROM PAY_INTENT")),
                  QStringList{QStringLiteral("VORLA|") + QLatin1String(c.state)});
        const bool unknown = QLatin1String(c.state) == QLatin1String("STAFF");
        EXPECT_EQ(payintent::blocksOrder(db.db(), QStringLiteral("3"), rec.ORDER_TIME), unknown);
        if (unknown) // on the dialog, no box
            EXPECT_EQ(dlg.lMsg->text(), QStringLiteral("결제 확인이 필요합니다. 직원을 불러 주세요."));
        ASSERT_TRUE(db.exec(QStringLiteral("DELETE FROM VAN")));
        ASSERT_TRUE(db.exec(QStringLiteral("DELETE FROM VAN_VORLA")));
    }
    // the library missing: nothing asked, nothing on record
    QFile::remove(folder.file(QStringLiteral("libVorlaNfc.so")));
    ASSERT_TRUE(db.exec(QStringLiteral("DELETE FROM PAY_INTENT")));
    sale();
    EXPECT_TRUE(db.rows(QStringLiteral("SELECT KIND FROM PAY_INTENT")).isEmpty());
}

// The customer closes the Vorla screen before any answer: the run is ended and the library's
// answer to its end says what became of the charge. Nothing paid: the record closes itself and
// the order may be paid at once. Paid all the same, an end the kiosk cannot read, or no answer
// within its limit: with staff, as before, with what the library said.
TEST_F(VorlaTest, AChargeClosedBeforeItsAnswerTakesTheAnswerToItsEnd)
{
    // the run itself never answers before the close
    const QString paid = QString::fromUtf8(kVorlaSaleAnswer).replace(QStringLiteral("event\t1000\t20\n"), QString());
    const struct
    {
        const char *name;
        QString script;
        const char *state;
        const char *approvalOnRecord; // the facts staff get
    } cases[] = {
        {"not paid",
         QStringLiteral("value\tResCd\t0\nended\t1000\t0\nendvalue\tResCd\t9001\nendvalue\tResMsg\t사용자 취소\n"),
         "REFUSED", ""},
        {"paid all the same", paid + QStringLiteral("ended\t1000\t0\n"), "STAFF", "30012345"},
        {"an end without a code", QStringLiteral("ended\t1000\t0\nendvalue\tResCd\t \n"), "STAFF", ""},
        {"no answer to the end", QStringLiteral("value\tResCd\t9001\n"), "STAFF", ""},
        // the end answered before the library's end call returns: still the end's answer
        {"paid all the same, answered at once", paid + QStringLiteral("ended\t1000\tinside\n"), "STAFF", "30012345"},
        {"not paid, answered at once", QStringLiteral("value\tResCd\t0\nended\t1000\tinside\nendvalue\tResCd\t9001\n"),
         "REFUSED", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const bool silent = QLatin1String(c.name) == QLatin1String("no answer to the end");
        ASSERT_TRUE(db.exec(QStringLiteral("DELETE FROM PAY_INTENT")));
        TestWaitClock clock; // the limit passes only when the test moves it
        TfmTong::setEndAnswerClock(&clock);
        script(c.script);
        TfmTong &dlg = sale();
        ASSERT_TRUE(waitUntil([&] { return record().contains("NfcASyncRun"); }));
        QString waitWords;
        qint64 limit = -1;
        QTimer during; // the close waits in a loop of its own: the test looks from inside it
        QObject::connect(&during, &QTimer::timeout, [&] {
            if (clock.wakeAt < 0 || limit >= 0)
                return;
            limit = clock.wakeAt;
            waitWords = customerSees(dlg.lMsg) ? dlg.lMsg->text() : QString();
            if (silent)
                clock.advanceTo(clock.wakeAt);
        });
        during.start(5);
        fingerTouch(dlg.SpeedButton1);
        during.stop();
        TfmTong::setEndAnswerClock(&endClock);
        ASSERT_TRUE(closed());
        EXPECT_EQ(dlg.result(), TfmTong::mrCancel);
        EXPECT_TRUE(record().contains("NfcSendASyncEnd"));
        EXPECT_EQ(db.rows(QStringLiteral("SELECT KIND, TRIM(STATE) FROM PAY_INTENT")),
                  QStringList{QStringLiteral("VORLA|") + QLatin1String(c.state)});
        const bool withStaff = QLatin1String(c.state) == QLatin1String("STAFF");
        EXPECT_EQ(payintent::blocksOrder(db.db(), QStringLiteral("3"), rec.ORDER_TIME), withStaff);
        const QString facts = db.scalar(QStringLiteral("SELECT RESULT FROM PAY_INTENT")).toString();
        EXPECT_EQ(payintent::keyValue(facts, QStringLiteral("approval")), QLatin1String(c.approvalOnRecord))
            << facts.toStdString();
        // nothing of a charge that may stand is kept as the order's payment
        EXPECT_TRUE(van().isEmpty());
        EXPECT_EQ(orderKey().toInt(), 0);
        EXPECT_FALSE(rec.VORLA);
        if (silent) { // the customer read why the screen waits, and the wait had its limit
            EXPECT_EQ(limit, TfmTong::kEndAnswerLimitMs);
            EXPECT_EQ(waitWords.toStdString(), "결제 결과를 확인하고 있습니다. 잠시만 기다려 주세요.");
        }
        dialog.reset();
    }
}

namespace {
// A second approval, of another company and merchant, for another order.
QString otherVorlaAnswer()
{
    return QString::fromUtf8(kVorlaSaleAnswer)
        .replace(QStringLiteral("30012345"), QStringLiteral("40067890"))
        .replace(QStringLiteral("TR20261214001"), QStringLiteral("TR20261214002"))
        .replace(QStringLiteral("0098765"), QStringLiteral("0077111"))
        .replace(QStringLiteral("Name\t카카오\n"), QStringLiteral("Name\t네이버\n"))
        .replace(QStringLiteral("국민카드"), QStringLiteral("신한카드"))
        .replace(QStringLiteral("PointAmt\t500"), QStringLiteral("PointAmt\t700"));
}

// Printed lines that carry `text`.
int linesWith(const QStringList &paper, const QString &text)
{
    return int(paper.filter(text).size());
}

QStringList customerReceipt(OrderInProgress &order)
{
    CheckoutPrintouts printouts(CheckoutDevices{}, nullptr, order);
    return buildReceipt(printouts.receiptInput()).receipt;
}
} // namespace

TEST_F(VorlaTest, TwoOrdersPaidByVorlaEachPrintTheirOwnApproval)
{
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO HTABLE_SUB (POSNO, TABLENO, CARDSEQ) VALUES (3, 2, 0)")));
    // The customer's order is paid first; a staff pre-order is paid by Vorla after it.
    script(QString::fromUtf8(kVorlaSaleAnswer));
    sale();
    ASSERT_TRUE(closed());
    ASSERT_EQ(dialog->result(), TfmTong::mrOK);
    OrderInProgress preorder;
    preorder.record().ORDER_TIME = QStringLiteral("20261214122930");
    script(otherVorlaAnswer());
    saleFor(preorder, 2);
    ASSERT_TRUE(closed());
    ASSERT_EQ(dialog->result(), TfmTong::mrOK);
    ASSERT_TRUE(preorder.record().VORLA);

    const QStringList customer = customerReceipt(order);
    const QStringList pre =
        prepay::buildPreorderReceipt(preorder.record(), {}, QDateTime(QDate(2026, 12, 14), QTime(12, 31))).receipt;
    struct Paper
    {
        const char *name;
        const QStringList &lines;
        QString merchant, issuer, acquirer, otherMerchant, otherIssuer;
    } papers[] = {
        {"customer's receipt", customer, QStringLiteral("0098765"), QStringLiteral("카카오"),
         QStringLiteral("국민카드"), QStringLiteral("0077111"), QStringLiteral("네이버")},
        {"pre-order receipt", pre, QStringLiteral("0077111"), QStringLiteral("네이버"), QStringLiteral("신한카드"),
         QStringLiteral("0098765"), QStringLiteral("카카오")},
    };
    for (const Paper &p : papers) {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(linesWith(p.lines, p.merchant), 1) << p.lines.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(linesWith(p.lines, p.issuer), 1);
        EXPECT_GE(linesWith(p.lines, p.acquirer), 1);
        EXPECT_EQ(linesWith(p.lines, p.otherMerchant), 0);
        EXPECT_EQ(linesWith(p.lines, p.otherIssuer), 0);
    }
    // each paper's Vorla points are its own approval's: 500 on the customer's, 700 on the pre-order's
    EXPECT_EQ(linesWith(customer, QStringLiteral("500")), 1);
    EXPECT_EQ(linesWith(customer, QStringLiteral("700")), 0);
    EXPECT_EQ(linesWith(pre, QStringLiteral("700")), 1);
}

TEST_F(VorlaTest, ACancellationFromTheSalesListLeavesTheCustomersApprovalAlone)
{
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO HTABLE_SUB (POSNO, TABLENO, CARDSEQ) VALUES (3, 2, 0)")));
    // An earlier sale paid by Vorla (key 1), then the customer's order paid by Vorla (key 2).
    OrderInProgress earlier;
    earlier.record().ORDER_TIME = QStringLiteral("20261214110000");
    script(otherVorlaAnswer());
    saleFor(earlier, 2);
    ASSERT_TRUE(closed());
    ASSERT_EQ(dialog->result(), TfmTong::mrOK);
    script(QString::fromUtf8(kVorlaSaleAnswer));
    sale();
    ASSERT_TRUE(closed());
    ASSERT_EQ(dialog->result(), TfmTong::mrOK);
    ASSERT_EQ(rec.CARDSEQ, 2);
    const QStringList before = customerReceipt(order);

    // Staff cancel the earlier sale from the sales list, on the screen's own order record.
    OrderInProgress salesList;
    script(QStringLiteral("value\tResCd\t0\nvalue\tCancelDatetime\t20261214130000\nevent\t1000\t20\n"));
    TfmTong &dlg = cancellationFor(salesList, QStringLiteral("40067890"), 1);
    ASSERT_TRUE(closed());
    ASSERT_EQ(dlg.result(), TfmTong::mrOK);
    EXPECT_EQ(salesList.record().VorlaAppr.APPROVAL_NO, QStringLiteral("40067890"));

    EXPECT_EQ(rec.VorlaAppr.APPROVAL_NO, QStringLiteral("30012345"));
    EXPECT_EQ(rec.VorlaAppr.MERCHANTKEY, QStringLiteral("0098765"));
    const QStringList after = customerReceipt(order);
    EXPECT_EQ(after, before);
    EXPECT_EQ(linesWith(after, QStringLiteral("0098765")), 1);
    EXPECT_EQ(linesWith(after, QStringLiteral("0077111")), 0);
}
