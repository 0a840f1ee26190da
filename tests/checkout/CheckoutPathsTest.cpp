#include "CheckoutScreenFixture.h"
#include "support/CaseName.h"
#include "support/Finger.h"
#include "support/Visibility.h"
#include "support/WaitUntil.h"
#include "support/TestWaitClock.h"

#include "payment/cash/CashDispense.h"
#include "checkout/CheckoutDialogs.h"
#include "core/store/CashJournal.h"
#include "core/store/BusinessDay.h"
#include "core/store/HeldCashRows.h"
#include "core/text/Message.h"
#include "core/settings/Settings.h"
#include "core/devices/CashLink.h"
#include "core/devices/CashReplyRegistry.h"
#include "core/widgets/ScreenWidgets.h"
#include "ordering/TfmMain.h"
#include "manager/sales/PaymentChecks.h"
#include "sale/OpenOrder.h"
#include "sale/PaymentIntents.h"
#include "sale/MoneyGuard.h"
#include "sale/SaleSave.h"
#include "core/settings/Settings.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QTest>
#include <QTimer>

namespace {

// The store's screen artwork, its pay key drawn in it as the kiosk's own pictures have it.
void writeArtwork(const TestProgramFolder &folder)
{
    ASSERT_TRUE(QDir().mkpath(folder.file(QStringLiteral("image"))));
    QImage artwork(1080, 1920, QImage::Format_RGB32);
    artwork.fill(QColor(250, 243, 230));
    QPainter(&artwork).fillRect(699, 1768, 386, 152, QColor(244, 121, 41));
    ASSERT_TRUE(artwork.save(folder.file(QStringLiteral("image/KIOSK_PG01.jpg")), "PNG"));
}

// The mean grey of a part of the window as it is drawn.
qint64 brightness(QWidget *window, const QRect &part)
{
    const QImage image = window->grab(part).toImage();
    qint64 sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            sum += qGray(image.pixel(x, y));
    return sum / qMax(qint64(1), qint64(image.width()) * image.height());
}

// Plays the payment dialogs: each one records what it was given and pays as scripted, the
// way the real dialog leaves the order's record (and the note log, for cash).
struct FakeDialogs : ICheckoutDialogs
{
    OrderInProgress *order = nullptr; // the order the dialogs are handed
    QStringList calls;
    bool pay = true;
    int kind = 0;
    int cashIn = 0; // notes the customer puts in
    QString monthsHint = QStringLiteral("3|");
    VorlaRequest vorla;
    QList<CheckoutListRow> rows;
    QSqlDatabase db;

    int choosePayment(const QList<CheckoutListRow> &r) override
    {
        calls << QStringLiteral("chooser");
        rows = r;
        return kind;
    }
    bool payCash(const QList<CheckoutListRow> &r, int payAmt, int recvAmt, int, int, int) override
    {
        calls << QStringLiteral("cash %1 %2").arg(payAmt).arg(recvAmt);
        rows = r;
        if (!pay)
            return false;
        TORDER_REC_AMT &o = order->record();
        o.INPUT_10000 = cashIn / 10000;
        o.INPUT_1000 = (cashIn % 10000) / 1000;
        CashLogRow log;
        log.ORDNO = o.ORDER_TIME;
        log.INPUTDT = o.ORDER_TIME;
        log.INPUT_10000 = o.INPUT_10000;
        log.INPUT_1000 = o.INPUT_1000;
        EXPECT_EQ(insertCashLogRow(log, db).type(), QSqlError::NoError);
        o.RECV_AMT = cashIn;
        o.SEND_AMT = payAmt - cashIn;
        o.CASH_AMT = payAmt;
        return true;
    }
    std::function<void()> atReceiptQuestion;
    void askCashReceipt() override
    {
        calls << QStringLiteral("receipt question");
        if (atReceiptQuestion)
            atReceiptQuestion();
    }
    bool payCard(const QList<CheckoutListRow> &, int tag, qint64 payAmt) override
    {
        calls << QStringLiteral("card %1 %2").arg(tag).arg(payAmt);
        if (pay)
            order->record().CARD_AMT = int(payAmt);
        return pay;
    }
    bool askVorlaMonths(qint64 total, QString *hint) override
    {
        calls << QStringLiteral("months %1").arg(total);
        *hint = monthsHint;
        return true;
    }
    // what a paying dialog stores with its approval (the row and its key in the open order)
    std::function<void()> stored;
    bool payVorla(const VorlaRequest &r) override
    {
        calls << QStringLiteral("vorla");
        vorla = r;
        if (pay && stored)
            stored();
        return pay;
    }
    bool payPrepaid(int qty) override
    {
        calls << QStringLiteral("prepaid %1").arg(qty);
        if (pay && stored)
            stored();
        return pay;
    }
};

// The real checkout, noting each output as it starts.
struct RecordingCheckout : TKioskCheckout
{
    using TKioskCheckout::TKioskCheckout;
    QStringList outputs;
    void TicketPrn() override
    {
        outputs << "TicketPrn";
        TKioskCheckout::TicketPrn();
    }
    void LEETEKCall() override
    {
        outputs << "LEETEKCall";
        TKioskCheckout::LEETEKCall();
    }
    void KitPrn() override
    {
        outputs << "KitPrn";
        TKioskCheckout::KitPrn();
    }
    void OrderKitPrn() override
    {
        outputs << "OrderKitPrn";
        TKioskCheckout::OrderKitPrn();
    }
    void PrintReceipt() override
    {
        outputs << "PrintReceipt";
        TKioskCheckout::PrintReceipt();
    }
    void sendTakeoutNotice() override { outputs << "TakeoutNotice"; }
    void PrintTakeoutLabels() override { outputs << "TakeoutLabel"; }
};

struct FakeDevices : NullKioskDevices
{
    QList<int> voices;
    QStringList sms;
    void PlayVoice(int n) override { voices << n; }
    bool SMS_MSG_Send(const QString &t) override
    {
        sms << t;
        return true;
    }
};

// The ordering window with the real checkout, a cash server on loopback and the dialogs
// played by FakeDialogs. The cart holds one 김치찌개 (8,000 won).
class CheckoutPathsTest : public CheckoutScreenTest<RecordingCheckout>
{
protected:
    void SetUp() override
    {
        SaleCoreTest::SetUp();
        cashReplyWait(kFarLimitMs); // the machine's answers always come inside the wait
        kioskSettings().dspCashR = true;
        kioskSettings().CASH_MACHINE_TYPE = 1;
        for (int n : {1, 5, 6, 7, 9, 11, 12, 13, 14, 15, 16, 22})
            lang().sMSG_ARRAY[size_t(n)] = QStringLiteral("MSG%1 ").arg(n);
        link = connectedCashLink(server);
        ASSERT_TRUE(link);
        co = std::make_shared<RecordingCheckout>(CheckoutDevices{link.get()}, cart, order);
        co->setDatabase(tdb.connectionName());
        {
            salesave::Options o = co->saleOptions();
            o.ordNoWaitMs = 1;
            co->setSaleOptions(o);
        }
        co->setDialogs(dialogs);
        dialogs->order = &order;
        dialogs->db = co->database();
        screenDevices = devices;
        open();
        addItem(1, 1);
    }
    QStringList cashRows() const
    {
        return tdb.rows(
            QStringLiteral("SELECT SALEGB, REQ_AMT, RES_AMT, RETURN_1000, ORDSTAMP, PSEQ, MJDT, POSNO, "
                           "TRIM(CASE WHEN COALESCE(BARCODENO, '') = '' THEN 'no voucher' ELSE 'voucher' END) "
                           "FROM KIOSK_CASH ORDER BY CRT_DATE, SALEGB"));
    }
    int sales() const { return tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM HSALETOTAL")).toInt(); }
    int openOrders() const { return tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM HTABLE_SUB")).toInt(); }
    // The stored order holds one 5,000 note, and a pay-back of it is on record, still open.
    // How long a pay-out waits for the machine's answer: read when it starts.
    void cashReplyWait(int ms)
    {
        folder.write(QStringLiteral("Servers.ini"),
                     QStringLiteral("[KIOSK]\r\nCashReplyWaitMs=%1\r\n").arg(ms).toUtf8());
        ReadServersIni(); // as the kiosk reads it at start
    }
    void openPaybackOfOneNote(QString &stamp, qint64 &id)
    {
        ASSERT_TRUE(co->TableSave());
        stamp = rec.ORDER_TIME;
        CashLogRow log;
        log.ORDNO = stamp;
        log.INPUTDT = stamp;
        log.INPUT_5000 = 1;
        ASSERT_EQ(insertCashLogRow(log, co->database()).type(), QSqlError::NoError);
        id = payintent::open(co->database(),
                             payintent::forOrder(rec, payintent::Kind::Payout, 1, 5000, QStringLiteral("CASH"),
                                                 QStringLiteral("purpose=payback;log=5000")));
        ASSERT_GT(id, 0);
    }
    bool covered() const { return w->imBack && w->imBack->isVisible(); }

    std::shared_ptr<FakeDialogs> dialogs = std::make_shared<FakeDialogs>();
    std::shared_ptr<FakeDevices> devices = std::make_shared<FakeDevices>();
};

TEST_F(CheckoutPathsTest, CashWithChangePaysOutJournalsBeforeTheSaleAndClearsTheScreen)
{
    server.addReply(QStringLiteral("$04"), "$04,8,0,3000,3000,0,0,3,\r\n");
    dialogs->cashIn = 11000;
    // the change shown while it is paid out, under a locale that groups digits with "."
    struct DefaultLocale
    {
        QLocale before;
        ~DefaultLocale() { QLocale::setDefault(before); }
    } restore;
    QLocale::setDefault(QLocale(QLocale::German));
    QString shownAtPayOut;
    QObject listening; // ends the connection with the test
    QObject::connect(&server, &FramePeer::lineReceived, &listening, [&](const QByteArray &line) {
        if (line.startsWith("$04"))
            shownAtPayOut = w->lMSG->text();
    });
    QStringList atSale;
    QString stamp;
    salesave::Options withSteps = co->saleOptions();
    withSteps.onStep = [&](const char *step) {
        if (QByteArray(step) == "numbers") {
            atSale = cashRows();
            stamp = rec.ORDER_TIME;
        }
    };
    co->setSaleOptions(withSteps);
    co->imCASHClick(w->imCASH);
    EXPECT_EQ(dialogs->calls, QStringList{"cash 8000 0"});
    ASSERT_TRUE(waitUntil([&] { return !server.lines().isEmpty(); }));
    EXPECT_EQ(server.lines(), QList<QByteArray>{"$04,1,3000"});
    EXPECT_EQ(shownAtPayOut, QStringLiteral("3,000MSG11 "));
    // journalled before the sale with the order's stamp, pointed at the sale after it
    EXPECT_EQ(atSale.join(' ').toStdString(), ("3|3000|0|3|" + stamp + "|0|20240315|1|no voucher").toStdString());
    EXPECT_EQ(cashRows().join(' ').toStdString(), ("3|3000|0|3|" + stamp + "|1|20240315|1|no voucher").toStdString());
    EXPECT_EQ(sales(), 1);
    EXPECT_EQ(openOrders(), 0);
    EXPECT_EQ(devices->voices, (QList<int>{234, 214, 211}));
    EXPECT_TRUE(devices->sms.isEmpty());
    EXPECT_EQ(w->lTOTAL->text(), QStringLiteral("0"));
    EXPECT_EQ(w->Timer3.interval(), 3000);
    EXPECT_FALSE(order.paying());
}

// Two orders side by side, each handed to a checkout of its own: the window's order and one
// on a checkout without a screen, made before the first is paid. Each is paid in
// cash through the shared change pay-out, the first's change paid out whole, the second's
// short onto a voucher: the journal row, the sale, the pay-out record and the order's own
// record and change owed hold only that order's amounts and stamp.
TEST_F(CheckoutPathsTest, TwoOrdersSideBySideKeepTheirCashAndChangeToThemselves)
{
    const auto text = [](const QStringList &lines) { return lines.join(QLatin1Char('\n')).toStdString(); };
    // the first order's 2,000 change is paid out, the second's 4,000 only 3,000
    server.addTurnReply(QStringLiteral("$04"), "$04,8,0,2000,2000,0,0,2,\r\n");
    server.addTurnReply(QStringLiteral("$04"), "$04,8,1,4000,3000,0,0,3,\r\n");

    // the second order: its own cart, dialogs and checkout, started before the first is paid
    OrderInProgress second;
    auto secondCart = std::make_shared<CartController>(second);
    auto secondDialogs = std::make_shared<FakeDialogs>();
    auto secondCo = std::make_shared<RecordingCheckout>(CheckoutDevices{link.get()}, secondCart, second);
    secondCo->setDatabase(tdb.connectionName());
    secondDialogs->order = &second;
    secondDialogs->db = secondCo->database();
    secondCo->setDialogs(secondDialogs);
    ASSERT_EQ(rec.PAY_AMT, 8000);

    // what each order holds as its sale is written
    TORDER_REC_AMT firstAtSale, secondAtSale;
    int firstOwedAtSale = -1;
    salesave::Options o = co->saleOptions();
    o.onStep = [&](const char *step) {
        if (QByteArray(step) == "commit") {
            firstAtSale = rec;
            firstOwedAtSale = order.changeOwed();
        }
    };
    co->setSaleOptions(o);
    o.onStep = [&](const char *step) {
        if (QByteArray(step) == "commit")
            secondAtSale = second.record();
    };
    secondCo->setSaleOptions(o);

    dialogs->cashIn = 10000;
    co->imCASHClick(w->imCASH);
    EXPECT_EQ(dialogs->calls, QStringList{"cash 8000 0"});
    EXPECT_EQ(firstAtSale.ORDER_TIME, QStringLiteral("20240315123456"));
    EXPECT_EQ(firstAtSale.RECV_AMT, 10000);
    EXPECT_EQ(firstAtSale.SEND_AMT, -2000);
    EXPECT_EQ(firstAtSale.REQ_AMT, 2000);
    EXPECT_EQ(firstAtSale.RES_AMT, 0);
    EXPECT_TRUE(firstAtSale.CASH_BARCODE.isEmpty());
    EXPECT_EQ(firstOwedAtSale, 0);
    // the second order holds nothing of the first's payment
    EXPECT_EQ(second.record().PAY_AMT, 0);
    EXPECT_TRUE(second.record().ORDER_TIME.isEmpty());
    EXPECT_EQ(second.record().ORDNO, 0);
    EXPECT_EQ(second.record().RECV_AMT, 0);
    EXPECT_EQ(second.record().SEND_AMT, 0);
    EXPECT_EQ(second.record().REQ_AMT, 0);
    EXPECT_EQ(second.record().PSEQ, 0);
    EXPECT_TRUE(second.record().CASH_BARCODE.isEmpty());
    EXPECT_EQ(second.changeOwed(), 0);
    EXPECT_FALSE(second.stored());
    EXPECT_TRUE(secondDialogs->calls.isEmpty());

    // the second cart is filled once the first sale has cleared its cart: the item counts of
    // every cart are kept in the one catalogue
    ASSERT_TRUE(secondCart->model.addItem(1, 1, 2).ok());
    secondCart->GetTotal();
    ASSERT_EQ(second.record().PAY_AMT, 16000);
    Clock::setTestNow(Clock::now().addSecs(60));
    secondDialogs->cashIn = 20000;
    QObject touch; // the second checkout has no screen: its cash key is pressed for it
    secondCo->imCASHClick(&touch);
    EXPECT_EQ(secondDialogs->calls, QStringList{"cash 16000 0"});
    EXPECT_EQ(dialogs->calls, QStringList{"cash 8000 0"});
    EXPECT_EQ(server.lines(), (QList<QByteArray>{"$04,1,2000", "$04,1,4000"}));
    EXPECT_EQ(secondAtSale.ORDER_TIME, QStringLiteral("20240315123556"));
    EXPECT_EQ(second.record().RECV_AMT, 20000);
    EXPECT_EQ(second.record().SEND_AMT, -4000);
    EXPECT_EQ(second.record().REQ_AMT, 4000);
    EXPECT_EQ(second.record().RES_AMT, 1000);
    EXPECT_FALSE(second.record().CASH_BARCODE.isEmpty());
    EXPECT_EQ(second.changeOwed(), 1000);
    EXPECT_EQ(order.changeOwed(), 0); // the first order owes nothing of the second's shortfall

    const int ordA = firstAtSale.ORDNO, ordB = secondAtSale.ORDNO;
    ASSERT_GT(ordA, 0);
    ASSERT_GT(ordB, 0);
    ASSERT_NE(ordA, ordB);
    EXPECT_EQ(ordB, second.record().ORDNO);
    // each order's journal row, sale and pay-out record hold its own amounts only
    EXPECT_EQ(text(tdb.rows(QStringLiteral(
                  "SELECT ORDSTAMP, SALEGB, TOTALAMT, RECVAMT, REQ_AMT, RES_AMT, RETURN_1000, ORDNO, PSEQ, "
                  "COALESCE(BARCODENO, '') FROM KIOSK_CASH ORDER BY ORDSTAMP"))),
              text({QStringLiteral("20240315123456|3|8000|10000|2000|0|2|%1|1|").arg(ordA),
                    QStringLiteral("20240315123556|1|16000|20000|4000|1000|3|%1|2|%2")
                        .arg(ordB)
                        .arg(second.record().CASH_BARCODE)}));
    EXPECT_EQ(text(tdb.rows(QStringLiteral(
                  "SELECT PSEQ, TOTALAMT, CASH, RECVAMT, SENDAMT, TABLENO FROM HSALETOTAL ORDER BY PSEQ"))),
              text({QStringLiteral("1|8000|8000|10000|-2000|%1").arg(ordA),
                    QStringLiteral("2|16000|16000|20000|-4000|%1").arg(ordB)}));
    EXPECT_EQ(text(tdb.rows(QStringLiteral("SELECT ORDSTAMP, ORDNO, AMOUNT, STATE FROM PAY_INTENT WHERE EFFECT = "
                                           "'CHANGE' ORDER BY ORDSTAMP"))),
              text({QStringLiteral("20240315123456|%1|2000|DONE").arg(ordA),
                    QStringLiteral("20240315123556|%1|4000|DONE").arg(ordB)}));
    EXPECT_EQ(openOrders(), 0);
}

// The cash-receipt question may wait for a customer who has walked away: the change is
// out of the machine and on record before it is asked.
TEST_F(CheckoutPathsTest, TheChangeIsPaidOutBeforeTheCashReceiptQuestion)
{
    kioskSettings().dspCashR = false;
    server.addReply(QStringLiteral("$04"), "$04,8,0,3000,3000,0,0,3,\r\n");
    dialogs->cashIn = 11000;
    QList<QByteArray> sentAtQuestion;
    QStringList journalAtQuestion;
    dialogs->atReceiptQuestion = [&] {
        sentAtQuestion = server.lines();
        journalAtQuestion = tdb.rows(QStringLiteral("SELECT SALEGB, REQ_AMT, RES_AMT FROM KIOSK_CASH"));
    };
    co->imCASHClick(w->imCASH);
    EXPECT_EQ(dialogs->calls, (QStringList{"cash 8000 0", "receipt question"}));
    EXPECT_EQ(sentAtQuestion, QList<QByteArray>{"$04,1,3000"});
    EXPECT_EQ(journalAtQuestion, QStringList{"3|3000|0"});
    EXPECT_EQ(sales(), 1);
}

// The machine answers the change's pay-out with a count that cannot be believed: nothing is paid
// again or put on a voucher, and the customer is told, in the language on view and with no box,
// that the change is not confirmed and staff will give it.
struct ChangeWords
{
    int language;
    const char *told, *notTold;
};
class ChangeUnknownWords
    : public CheckoutPathsTest
    , public ::testing::WithParamInterface<ChangeWords>
{
};

TEST_P(ChangeUnknownWords, ChangeOfUnknownOutcomeIsToldInTheLanguageOnView)
{
    const ChangeWords &c = GetParam();
    order.language().choose(c.language);
    server.addReply(QStringLiteral("$04"), "$04,8,1,3000,3x00,0,0,3,\r\n"); // paid: unreadable
    dialogs->cashIn = 11000;
    QStringList boxes, told;
    setMessageListener([&](const QString &text) { boxes << text; });
    QObject::connect(w, &TfmMain::messageBarChanged, w, [&] { told << w->lMSG->text(); });
    co->imCASHClick(w->imCASH);
    setMessageListener(nullptr);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('|').toStdString();
    const QString all = told.join(QLatin1Char('|'));
    EXPECT_TRUE(all.contains(QString::fromUtf8(c.told))) << all.toStdString();
    EXPECT_FALSE(all.contains(QString::fromUtf8(c.notTold))) << all.toStdString();
    EXPECT_TRUE(cashRows().isEmpty()); // neither paid out nor a voucher
    EXPECT_EQ(sales(), 1);
}

INSTANTIATE_TEST_SUITE_P(Languages, ChangeUnknownWords,
                         ::testing::Values(ChangeWords{0, "거스름돈 3,000원의 지급이 확인되지 않았습니다.",
                                                       "could not be confirmed"},
                                           ChangeWords{1, "Your 3,000 won change could not be confirmed.", "거스름돈"}),
                         [](const auto &info) { return std::string(info.param.language == 1 ? "English" : "Korean"); });

TEST_F(CheckoutPathsTest, ARefusedPayOutGoesOnAVoucherAndNothingIsSentAfterTheFourthSend)
{
    server.addReply(QStringLiteral("$04"), "$04,2,2,\r\n");
    dialogs->cashIn = 11000;
    co->imCASHClick(w->imCASH);
    ASSERT_TRUE(waitUntil([&] { return server.lines().size() >= 4; }));
    FramePeer::waitUntil([] { return false; }, 200); // a fifth would come now
    EXPECT_EQ(server.lines().size(), 4);
    EXPECT_EQ(devices->sms, QStringList{"1키오스크에서 현금배출요청실패"});
    const QStringList rows = cashRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_TRUE(rows[0].startsWith(QStringLiteral("1|3000|3000|0|"))) << rows[0].toStdString();
    EXPECT_TRUE(rows[0].endsWith(QStringLiteral("|voucher"))) << rows[0].toStdString();
    EXPECT_EQ(sales(), 1);
    EXPECT_EQ(devices->voices, (QList<int>{234, 214}));
    // this kiosk has no receipt printer: the voucher is never said printed, the change is owed in
    // words on the cover, and staff are called by the kitchen's ticket (through the print server)
    const QString log = folder.todaysLog();
    EXPECT_FALSE(log.contains(QStringLiteral("MSG13 "))) << qPrintable(log);
    EXPECT_TRUE(log.contains(QStringLiteral("직원호출(교환권) 교환권 출력실패 거스름돈 3000원: 보냄")));
    EXPECT_TRUE(FramePeer::waitUntil(
        [&] {
            for (const ReceivedFrame &f : server.frames())
                if (f.payload.contains(QStringLiteral("교환권 출력실패 거스름돈 3000원")))
                    return true;
            return false;
        },
        int(kWaitLimit.count())));
    ASSERT_TRUE(w->lCoverWords);
    EXPECT_EQ(w->lCoverWords->text(), QStringLiteral("교환권 출력 실패: 직원이 와서 3,000원을 드립니다"));
    EXPECT_FALSE(log.contains(QStringLiteral("DunmoMsg(test)")));
}

// The machine pays the change after the kiosk put it on a voucher: the voucher owes that much
// less (its row is the pay-out's one journal entry), however often the machine says so.
TEST_F(CheckoutPathsTest, ALateAnswerLowersTheVoucherOnceAndTheStaffAlerted)
{
    // silent machine: the whole change goes on a voucher at the limit
    cashReplyWait(300);
    dialogs->cashIn = 11000;
    co->imCASHClick(w->imCASH);
    EXPECT_EQ(sales(), 1);
    ASSERT_EQ(cashRows().size(), 1);
    EXPECT_TRUE(cashRows().at(0).startsWith(QStringLiteral("1|3000|3000|0|")));
    auto voucher = [&] {
        return tdb.rows(QStringLiteral("SELECT RES_AMT, OUTAMT, RETURN_1000 FROM KIOSK_CASH WHERE SALEGB = '1'"));
    };
    // it paid 2,000 of it after all: taken off the voucher once, however often it says so
    server.sendToClients("$04,8,1,3000,2000,0,0,2,\r\n");
    ASSERT_TRUE(waitUntil([&] { return voucher() != QStringList{QStringLiteral("3000|0|0")}; }));
    CashLinkState.CASH_MACHINE_RECV_DATA.clear();
    server.sendToClients("$04,8,1,3000,2000,0,0,2,\r\n");
    ASSERT_TRUE(waitUntil([] { return !CashLinkState.CASH_MACHINE_RECV_DATA.isEmpty(); })); // read and handled
    EXPECT_EQ(voucher(), QStringList{QStringLiteral("3000|2000|2")});
    EXPECT_EQ(cashRows().size(), 1); // the voucher's row is the pay-out's one entry
    EXPECT_EQ(devices->sms.size(), 1);
}

// The machine pays 1,000 of 3,000 change and the store refuses the voucher's row: no voucher is
// made without its number. The change waits with the sale, the cover says so, and once the row
// goes in the voucher has its number, the pay-out its record settled, and the sale is saved.
TEST_F(CheckoutPathsTest, AVoucherIsNeverMadeWithoutItsNumber)
{
    TestWaitClock clock;
    co->setSaleRetryClock(&clock);
    server.addReply(QStringLiteral("$04"), "$04,8,1,3000,1000,0,0,1,\r\n");
    dialogs->cashIn = 11000;
    failOn(QStringLiteral("KIOSK_CASH"), QStringLiteral("BEFORE INSERT"));
    co->imCASHClick(w->imCASH);
    EXPECT_EQ(sales(), 0);
    EXPECT_TRUE(covered());
    ASSERT_TRUE(w->lCoverWords);
    EXPECT_EQ(w->lCoverWords->text(), QStringLiteral("거스름돈 2,000원을 준비하고 있습니다. 잠시만 기다려 주세요."));
    EXPECT_EQ(devices->sms, QStringList{"1키오스크에서 잔액부족 발생"});
    clock.advanceTo(clock.now + 5000);
    EXPECT_EQ(sales(), 0);
    EXPECT_TRUE(cashRows().isEmpty());

    ASSERT_TRUE(exec(QStringLiteral("DROP TRIGGER T_FAIL_KIOSK_CASH")));
    clock.advanceTo(clock.now + 5000);
    EXPECT_EQ(sales(), 1) << folder.todaysLog().right(1500).toStdString();
    EXPECT_EQ(
        tdb.rows(QStringLiteral("SELECT SALEGB, REQ_AMT, RES_AMT, RETURN_1000, TRIM(CASE WHEN COALESCE(BARCODENO, "
                                "'') = '' THEN 'no voucher' ELSE 'voucher' END) FROM KIOSK_CASH")),
        QStringList{QStringLiteral("1|3000|2000|1|voucher")});
    EXPECT_EQ(tdb.rows(QStringLiteral("SELECT STATE FROM PAY_INTENT WHERE EFFECT = 'CHANGE'")),
              QStringList{QStringLiteral("DONE")});
    int payouts = 0;
    for (const QByteArray &l : server.lines())
        payouts += l.startsWith("$04") ? 1 : 0;
    EXPECT_EQ(payouts, 1);
}

TEST_F(CheckoutPathsTest, AnUnsavedCashSaleKeepsTheScreenAndTheRestartCompletesItWithoutPayingAgain)
{
    server.addReply(QStringLiteral("$04"), "$04,8,0,3000,3000,0,0,3,\r\n");
    dialogs->cashIn = 11000;
    failOn(QStringLiteral("HSALETOTAL"), QStringLiteral("BEFORE INSERT"));
    co->imCASHClick(w->imCASH);
    EXPECT_EQ(sales(), 0);
    EXPECT_EQ(openOrders(), 1);
    EXPECT_TRUE(covered());
    EXPECT_NE(w->lTOTAL->text(), QStringLiteral("0"));
    EXPECT_EQ(cashRows().size(), 1);
    EXPECT_TRUE(cashRows().at(0).startsWith(QStringLiteral("3|3000|0|3|")));

    // restart: the order is found paid by its notes and its change journalled
    ASSERT_TRUE(exec(QStringLiteral("DROP TRIGGER T_FAIL_HSALETOTAL")));
    server.clear();
    restart();
    EXPECT_EQ(sales(), 1) << folder.todaysLog().right(1500).toStdString();
    EXPECT_EQ(openOrders(), 0);
    EXPECT_EQ(cashRows().size(), 1);
    FramePeer::waitUntil([] { return false; }, 100);
    EXPECT_TRUE(server.lines().isEmpty());
    EXPECT_EQ(dialogs->calls.size(), 1);
}

// A sale that cannot be saved never clears the screen as if sold, on the paths without change
// as well: covered, the cart and the stored order kept for the resume.
TEST_F(CheckoutPathsTest, AnUnsavedSaleKeepsTheScreenCoveredOnEveryPath)
{
    failOn(QStringLiteral("HSALETOTAL"), QStringLiteral("BEFORE INSERT"));
    const std::pair<const char *, std::function<void()>> paths[] = {
        {"Vorla", [&] { co->imVorlaClick(nullptr); }},
        {"prepaid", [&] { co->PayPrePhis(); }},
        {"nothing left to pay",
         [&] {
             rec.ACCEPT_AMT = 0;
             co->imPAYMENTClick(w->imPAYMENT);
         }},
    };
    for (const auto &[name, pay] : paths) {
        SCOPED_TRACE(name);
        pay();
        EXPECT_EQ(sales(), 0);
        EXPECT_EQ(openOrders(), 1);
        EXPECT_TRUE(covered());
        EXPECT_EQ(w->lTOTAL->text(), QStringLiteral("8,000"));
    }
    EXPECT_EQ(dialogs->calls, (QStringList{"vorla", "prepaid 1"}));
}

// On the paths beside the card and cash, a paid order whose sale the store refuses says so on
// the cover and is sold once, by the payment it holds, at the first try after the store takes
// it: Vorla, the prepaid meal card, a coupon that pays it all, and an order found paid at start.
TEST_F(CheckoutPathsTest, ARefusedSaleIsSavedByTheRetryOnEveryPath)
{
    struct Case
    {
        const char *name;
        std::function<void()> pay;
        const char *sale; // CASH|CREDIT|ADVAMT|SALEAMT|REGSEQ|AREGSEQ
        QStringList outputs, calls;
    };
    const auto stores = [&](const char *row, const char *key) {
        dialogs->stored = [=, this] {
            ASSERT_TRUE(exec(QString::fromUtf8(row)));
            ASSERT_TRUE(exec(QStringLiteral("UPDATE HTABLE_SUB SET %1").arg(QString::fromUtf8(key))));
        };
    };
    const QStringList standard{"KitPrn", "OrderKitPrn", "PrintReceipt"};
    // clang-format off
    const Case cases[] = {
        {"Vorla", [&] {
             stores("INSERT INTO VAN (ISEQ, CR, STRS, PASSNO) VALUES (7, '1', '0', '30012345')", "CARDSEQ = 7");
             co->imVorlaClick(nullptr);
         }, "0|8000|0|0|7|0", standard, {"vorla"}},
        {"prepaid", [&] {
             stores("INSERT INTO HPTAPPR (REGNO, VANFEE, APPRGB, BPOINT) VALUES (9, 1, '08', 1)", "ADVSEQ = 9");
             co->PayPrePhis();
         }, "0|0|8000|0|0|9", {}, {"prepaid 1"}},
        {"a coupon paying it all", [&] {
             rec.COUPON_NO = rec.COUPON_APPRNO = QStringLiteral("CPN8000");
             rec.COUPON_APPRAMT = 8000;
             rec.ACCEPT_AMT = 0;
             co->imPAYMENTClick(w->imPAYMENT);
         }, "0|0|0|8000|0|0", standard, {}},
        {"found paid at start", [&] {
             ASSERT_TRUE(co->TableSave());
             ASSERT_TRUE(exec(QStringLiteral("INSERT INTO VAN (ISEQ, CR, STRS, PASSNO) VALUES (8, '1', '0', '12345678')")));
             ASSERT_TRUE(exec(QStringLiteral("UPDATE HTABLE_SUB SET CARDSEQ = 8")));
             restart();
         }, "0|8000|0|0|8|0", standard, {}},
    };
    // clang-format on
    TestWaitClock clock;
    co->setSaleRetryClock(&clock);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(exec(QStringLiteral("DELETE FROM HSALETOTAL")) && exec(QStringLiteral("DELETE FROM HSALE")));
        if (cart->model.lines().empty())
            addItem(1, 1);
        failOn(QStringLiteral("HSALETOTAL"), QStringLiteral("BEFORE INSERT"));
        dialogs->calls.clear();
        co->outputs.clear();
        c.pay();
        EXPECT_EQ(sales(), 0);
        EXPECT_TRUE(covered());
        ASSERT_TRUE(w->lCoverWords);
        EXPECT_TRUE(w->lCoverWords->isVisible());
        EXPECT_EQ(w->lCoverWords->text(),
                  QStringLiteral("결제가 완료되었습니다 (8,000원). 주문을 저장하고 있습니다. 잠시만 기다려 주세요."));
        clock.advanceTo(clock.now + 5000);
        EXPECT_EQ(sales(), 0);
        EXPECT_TRUE(co->saleWaitsForStore());

        ASSERT_TRUE(exec(QStringLiteral("DROP TRIGGER T_FAIL_HSALETOTAL")));
        clock.advanceTo(clock.now + 5000);
        EXPECT_EQ(tdb.rows(QStringLiteral("SELECT CASH, CREDIT, ADVAMT, SALEAMT, REGSEQ, AREGSEQ FROM HSALETOTAL")),
                  QStringList{QString::fromUtf8(c.sale)});
        EXPECT_EQ(openOrders(), 0);
        EXPECT_EQ(co->outputs, c.outputs);
        EXPECT_EQ(dialogs->calls, c.calls);
        EXPECT_FALSE(co->saleWaitsForStore());
        EXPECT_TRUE(waitUntil([&] { return !covered(); }));
        EXPECT_EQ(w->lTOTAL->text(), QStringLiteral("0"));
        dialogs->stored = nullptr;
    }
    EXPECT_TRUE(server.lines().isEmpty());
}

TEST_F(CheckoutPathsTest, ChangeNotJournalledBeforeARestartGoesOnAVoucher)
{
    ASSERT_TRUE(co->TableSave());
    CashLogRow log;
    log.ORDNO = rec.ORDER_TIME;
    log.INPUTDT = log.ORDNO;
    log.INPUT_10000 = 1;
    log.INPUT_1000 = 1;
    ASSERT_EQ(insertCashLogRow(log, co->database()).type(), QSqlError::NoError);
    restart();
    EXPECT_EQ(sales(), 1);
    const QStringList rows = cashRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_TRUE(rows[0].startsWith(QStringLiteral("1|3000|3000|0|"))) << rows[0].toStdString();
    EXPECT_EQ(devices->sms.size(), 1);
    EXPECT_TRUE(server.lines().isEmpty());
    EXPECT_TRUE(dialogs->calls.isEmpty());
}

// An order found at start-up whose payment covers it is sold once by that payment, never
// charged again: card and cash receipt with the outputs of every sale, prepaid with its
// meal tickets alone.
TEST_F(CheckoutPathsTest, APaidOrderFoundAtStartIsSoldOnceByItsPayment)
{
    struct Case
    {
        const char *name, *row, *key;
        QStringList outputs;
        const char *sale; // CASH|CREDIT|ADVAMT|REGSEQ|ORDNO|AREGSEQ
    };
    // clang-format off
    const Case cases[] = {
        {"card", "INSERT INTO VAN (ISEQ, CR, STRS, PASSNO) VALUES (7, '1', '0', '12345678')", "CARDSEQ = 7",
         {"KitPrn", "OrderKitPrn", "PrintReceipt"}, "0|8000|0|7|0|0"},
        {"cash receipt", "INSERT INTO HCASHRECPAPPR (REGNO, VANFEE, CANGB, APPRNO) VALUES (5, 1, '0', 'C555')",
         "CASHSEQ = 5", {"KitPrn", "OrderKitPrn", "PrintReceipt"}, "8000|0|0|0|5|0"},
        {"prepaid", "INSERT INTO HPTAPPR (REGNO, VANFEE, APPRGB, BPOINT) VALUES (9, 1, '08', 1)", "ADVSEQ = 9",
         {}, "0|0|8000|0|0|9"},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(exec(QStringLiteral("DELETE FROM HSALETOTAL")) && exec(QStringLiteral("DELETE FROM HSALE")));
        if (cart->model.lines().empty())
            addItem(1, 1);
        ASSERT_TRUE(co->TableSave());
        ASSERT_TRUE(exec(QString::fromUtf8(c.row)));
        ASSERT_TRUE(exec(QStringLiteral("UPDATE HTABLE_SUB SET %1").arg(QString::fromUtf8(c.key))));
        co->outputs.clear();
        restart();
        EXPECT_EQ(co->outputs, c.outputs);
        EXPECT_EQ(tdb.rows(QStringLiteral("SELECT CASH, CREDIT, ADVAMT, REGSEQ, ORDNO, AREGSEQ FROM HSALETOTAL")),
                  QStringList{QString::fromUtf8(c.sale)});
        EXPECT_EQ(openOrders(), 0);
    }
    EXPECT_TRUE(dialogs->calls.isEmpty());
    FramePeer::waitUntil([] { return false; }, 100);
    EXPECT_TRUE(server.lines().isEmpty());
}

TEST_F(CheckoutPathsTest, DebugModeStillTakesCashWhenSomethingIsDue)
{
    settings().bDebug = QStringLiteral("1");
    dialogs->pay = false;
    co->imCASHClick(w->imCASH);
    EXPECT_EQ(dialogs->calls, QStringList{"cash 8000 0"});
    EXPECT_EQ(sales(), 0);
    EXPECT_EQ(w->lMSG->text(), QStringLiteral("MSG14 "));
    EXPECT_EQ(w->Timer3.interval(), 1000);
    EXPECT_EQ(openOrders(), 1);
}

TEST_F(CheckoutPathsTest, CashRefusals)
{
    struct Case
    {
        const char *name;
        std::function<void()> set;
        QString msg;
    };
    // clang-format off
    const Case cases[] = {
        {"no cash machine", [] { kioskSettings().useCASH_MACHINE = false; }, "MSG5 "},
        {"day not open", [] { businessDay().OpenStatus = QStringLiteral("0"); }, "MSG6 "},
        {"link down", [] { CashLinkState.CASH_MACHINE_STATUS = false; }, "MSG7 "},
        {"nothing to pay", [&] { rec.PAY_AMT = 0; }, "MSG1 "},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        kioskSettings().useCASH_MACHINE = true;
        businessDay().OpenStatus = QStringLiteral("1");
        CashLinkState.CASH_MACHINE_STATUS = true;
        cart->GetTotal();
        c.set();
        co->imCASHClick(w->imCASH);
        EXPECT_EQ(w->lMSG->text(), c.msg);
        EXPECT_TRUE(w->imCASH->isEnabled());
        EXPECT_EQ(openOrders(), 0);
    }
    EXPECT_TRUE(dialogs->calls.isEmpty());
}

// The pay key raises the cover before the chooser; a refusal of the kind chosen (or of an order
// with nothing left to pay) takes it down at once or by a timer of at most a second: the words,
// the order and the pay key are the customer's again.
TEST_F(CheckoutPathsTest, ARefusalAfterTheChooserLeavesTheScreenUncovered)
{
    struct Case
    {
        const char *name;
        int kind;
        std::function<void()> set;
        QString msg;
    };
    lang().sMSG_ARRAY[2] = QStringLiteral("MSG2 ");
    // clang-format off
    const Case cases[] = {
        {"no cash machine", 1, [] { kioskSettings().useCASH_MACHINE = false; }, "MSG5 "},
        {"day not open", 1, [] { businessDay().OpenStatus = QStringLiteral("0"); }, "MSG6 "},
        {"link down", 1, [] { CashLinkState.CASH_MACHINE_STATUS = false; }, "MSG7 "},
        {"machine held", 1, [&] {
             ASSERT_TRUE(exec(QStringLiteral(
                 "INSERT INTO PAY_INTENT (ID, POSNO, TABLENO, KIND, ORDSTAMP, AMOUNT, REQKEYS, STATE, RESULT, THING, "
                 "THINGKEY, EFFECT) VALUES (1, '1', 1, 'PAYOUT', '20240315120000', 2000, 'purpose=change', 'STAFF', "
                 "'why=no final answer', 'ORDER', '20240315120000', 'CHANGE')")));
         }, "MSG5 "},
        {"store refuses the order, cash", 1, [&] { failOn(QStringLiteral("HTABLE_SUB"), QStringLiteral("BEFORE INSERT")); },
         "MSG2 "},
        {"store refuses the order, nothing left to pay", 99, [&] {
             failOn(QStringLiteral("HTABLE_SUB"), QStringLiteral("BEFORE INSERT"));
             rec.ACCEPT_AMT = 0;
         }, "MSG2 "},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        kioskSettings().useCASH_MACHINE = true;
        businessDay().OpenStatus = QStringLiteral("1");
        CashLinkState.CASH_MACHINE_STATUS = true;
        cart->GetTotal();
        dialogs->kind = c.kind;
        c.set();
        co->imPAYMENTClick(w->imPAYMENT);
        EXPECT_TRUE(!covered() || (w->Timer3.isActive() && w->Timer3.interval() <= 1000));
        EXPECT_TRUE(waitUntil([&] { return !covered(); }));
        EXPECT_EQ(w->lMSG->text(), c.msg);
        EXPECT_TRUE(w->imPAYMENT->isEnabled());
        EXPECT_EQ(cart->model.lines().size(), 1u);
        EXPECT_EQ(sales(), 0);
        ASSERT_TRUE(exec(QStringLiteral("DELETE FROM PAY_INTENT")));
        exec(QStringLiteral("DROP TRIGGER T_FAIL_HTABLE_SUB"));
    }
    EXPECT_EQ(dialogs->calls.filter(QStringLiteral("cash")).size(), 0);
}

// The store refusing a write on the customer's path, with the store there: no box waits for a
// touch. The words are on the message line and the engine's text only in the log; a sale the
// store did save is finished without a touch, what failed beside it in the log; a paid sale it
// refused is said on the cover and saved by the retry once the store takes it.
TEST_F(CheckoutPathsTest, AStoreThatRefusesAWriteOpensNoBoxOnTheCustomersPath)
{
    lang().sMSG_ARRAY[DSP_MSG_ORDER_SAVE_ERROR] = QStringLiteral("MSG2 ");
    struct Case
    {
        const char *name;
        std::function<void()> act;
        QString line;       // the message line after it; empty: not looked at
        int sales;          // sales stored after it
        QString logged;     // what the log keeps beside the engine's text
        QString cover = {}; // the cover's words after it; empty: no cover looked at
    };
    // clang-format off
    const Case cases[] = {
        {"the order refused at the card key", [&] {
             failOn(QStringLiteral("HTABLE_SUB"), QStringLiteral("BEFORE INSERT"));
             dialogs->pay = true;
             co->imCREDITClick(w->imCREDIT);
         }, QStringLiteral("MSG2 "), 0, QStringLiteral("MSG2 ")},
        {"the given-up order not deleted", [&] {
             ASSERT_TRUE(co->TableSave());
             failOn(QStringLiteral("HTABLE_SUB"), QStringLiteral("BEFORE DELETE"));
             co->OrderDelete();
         }, QStringLiteral("MSG2 "), 0, QStringLiteral("주문자료삭제중 오류")},
        {"a card sale saved, its kitchen monitor row refused", [&] {
             settings().useKITmonitor = true;
             failOn(QStringLiteral("HKITCHEN"), QStringLiteral("BEFORE INSERT"));
             dialogs->pay = true;
             co->imCREDITClick(w->imCREDIT);
         }, QString(), 1, QStringLiteral("sale saved: ")},
        {"a paid Vorla sale refused", [&] {
             failOn(QStringLiteral("HSALETOTAL"), QStringLiteral("BEFORE INSERT"));
             dialogs->pay = true;
             dialogs->stored = [this] {
                 ASSERT_TRUE(exec(QStringLiteral("INSERT INTO VAN (ISEQ, CR, STRS, PASSNO) VALUES (7, '1', '0', '30012345')")));
                 ASSERT_TRUE(exec(QStringLiteral("UPDATE HTABLE_SUB SET CARDSEQ = 7")));
             };
             co->imVorlaClick(nullptr);
         }, QString(), 0, QStringLiteral("sale not saved: "),
         QStringLiteral("결제가 완료되었습니다 (8,000원). 주문을 저장하고 있습니다. 잠시만 기다려 주세요.")},
    };
    // clang-format on
    TestWaitClock clock;
    co->setSaleRetryClock(&clock);
    w->imCREDIT->setProperty("Tag", 2);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList boxes;
        const qsizetype logged = folder.todaysLog().size();
        setMessageListener([&](const QString &text) { boxes << text; });
        c.act();
        setMessageListener({});
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join('|').toStdString();
        if (!c.line.isEmpty()) {
            EXPECT_EQ(w->lMSG->text(), c.line);
            EXPECT_TRUE(customerSees(w->lMSG, 0));
        }
        if (!c.cover.isEmpty()) {
            EXPECT_TRUE(covered());
            ASSERT_TRUE(w->lCoverWords);
            EXPECT_EQ(w->lCoverWords->text(), c.cover);
            EXPECT_TRUE(customerSees(w->lCoverWords, 0));
        }
        EXPECT_EQ(sales(), c.sales);
        // the message hook logs every box it answers
        const QString log = folder.todaysLog().mid(logged);
        EXPECT_TRUE(log.contains(c.logged)) << qPrintable(log);
        EXPECT_TRUE(log.contains(QStringLiteral("refused by the test"))) << qPrintable(log);
        EXPECT_FALSE(log.contains(QStringLiteral("DunmoMsg(test)"))) << qPrintable(log);
        settings().useKITmonitor = false;
        for (const char *t : {"HTABLE_SUB", "HKITCHEN", "HSALETOTAL"})
            exec(QStringLiteral("DROP TRIGGER T_FAIL_%1").arg(QLatin1String(t)));
        ASSERT_TRUE(exec(QStringLiteral("DELETE FROM HSALETOTAL")));
        if (cart->model.lines().empty())
            addItem(1, 1);
    }
    // the store takes the refused sale at the retry: sold once, the cover down, the screen empty
    // for the next customer
    clock.advanceTo(clock.now + 5000);
    EXPECT_EQ(sales(), 1) << folder.todaysLog().right(3000).toStdString();
    EXPECT_FALSE(co->saleWaitsForStore());
    EXPECT_TRUE(waitUntil([&] { return !covered(); }));
    EXPECT_EQ(w->lTOTAL->text(), QStringLiteral("0"));
    EXPECT_FALSE(folder.todaysLog().contains(QStringLiteral("DunmoMsg(test)")));
    dialogs->stored = nullptr;
}

// A printer's trouble after a paid sale: the sale is finished without a touch, the words are
// on the message line (and the cover), no box is opened.
TEST_F(CheckoutPathsTest, APrintersTroubleAfterAPaidSaleOpensNoBox)
{
    lang().sMSG_ARRAY[DSP_MSG_NO_PRINTER_FOR_VOUCHER] = QStringLiteral("MSG25 ");
    struct Case
    {
        const char *name;
        std::function<void()> pay;
        QString told;
    };
    // clang-format off
    const Case cases[] = {
        {"no network printer for the kitchen, by card", [&] {
             settings().useKitComm = true; // and no network printers on this kiosk
             w->imCREDIT->setProperty("Tag", 2);
             dialogs->pay = true;
             co->imCREDITClick(w->imCREDIT);
         }, QStringLiteral("프린터 서버와 연결되어있지않아 출력할 수 없습니다.")},
        {"no receipt printer for the change voucher, by cash", [&] {
             settings().useRecPrn = false;
             server.addReply(QStringLiteral("$04"), "$04,8,1,3000,1000,0,0,1,\r\n"); // 1,000 of 3,000 paid
             dialogs->cashIn = 11000;
             co->imCASHClick(w->imCASH);
         }, QStringLiteral("MSG25")},
    };
    // clang-format on
    int sold = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList told;
        const qsizetype logged = folder.todaysLog().size();
        const auto bar = QObject::connect(w, &TfmMain::messageBarChanged, w, [&] { told << w->lMSG->text(); });
        c.pay();
        QObject::disconnect(bar);
        // the message hook logs every box it answers
        const QString log = folder.todaysLog().mid(logged);
        EXPECT_FALSE(log.contains(QStringLiteral("DunmoMsg(test)"))) << qPrintable(log);
        EXPECT_TRUE(log.contains(c.told)) << qPrintable(log);
        EXPECT_TRUE(told.join('|').contains(c.told)) << told.join('|').toStdString();
        EXPECT_EQ(sales(), ++sold);
        settings().useKitComm = false;
        settings().useRecPrn = true;
        addItem(1, 1);
    }
}

TEST_F(CheckoutPathsTest, CardSaleAndItsCancelAndAnUnsavedCardSale)
{
    w->imCREDIT->setProperty("Tag", 2);
    dialogs->pay = false;
    co->imCREDITClick(w->imCREDIT);
    EXPECT_EQ(w->lMSG->text(), QStringLiteral("MSG14 "));
    EXPECT_TRUE(w->imCREDIT->isEnabled());
    EXPECT_EQ(openOrders(), 1);

    failOn(QStringLiteral("HSALETOTAL"), QStringLiteral("BEFORE INSERT"));
    dialogs->pay = true;
    co->imCREDITClick(w->imCREDIT);
    EXPECT_EQ(sales(), 0);
    EXPECT_TRUE(covered());
    EXPECT_FALSE(w->imCREDIT->isEnabled());

    ASSERT_TRUE(exec(QStringLiteral("DROP TRIGGER T_FAIL_HSALETOTAL")));
    co->imCREDITClick(w->imCREDIT);
    EXPECT_EQ(dialogs->calls, (QStringList{"card 2 8000", "card 2 8000", "card 2 8000"}));
    EXPECT_EQ(sales(), 1);
    EXPECT_EQ(openOrders(), 0);
    EXPECT_EQ(devices->voices, (QList<int>{234, 234, 234, 214}));
    EXPECT_EQ(w->lTOTAL->text(), QStringLiteral("0"));
}

TEST_F(CheckoutPathsTest, EveryPathRunsTheOutputsInTheirOrderAfterTheSale)
{
    // card, Vorla, cash and the completion without a dialog, each with other settings
    kioskSettings().useBell = true;
    settings().prnTakeoutLabel = true;
    rec.TAKEOUT = QStringLiteral("포장");
    co->imCREDITClick(w->imCREDIT);
    EXPECT_EQ(co->outputs,
              (QStringList{"LEETEKCall", "KitPrn", "OrderKitPrn", "PrintReceipt", "TakeoutNotice", "TakeoutLabel"}));

    co->outputs.clear();
    kioskSettings().useBell = false;
    kioskSettings().TICKET_OPTION = 1;
    addItem(1, 1);
    co->imVorlaClick(nullptr);
    EXPECT_EQ(co->outputs, (QStringList{"TicketPrn", "PrintReceipt"}));

    co->outputs.clear();
    kioskSettings().TICKET_OPTION = 0;
    settings().ReceiptPrn = 3;
    addItem(1, 1);
    dialogs->cashIn = 8000;
    co->imCASHClick(w->imCASH);
    EXPECT_EQ(co->outputs, (QStringList{"KitPrn", "PrintReceipt"}));

    co->outputs.clear();
    settings().ReceiptPrn = 2;
    addItem(1, 1);
    rec.ACCEPT_AMT = 0;
    co->imPAYMENTClick(w->imPAYMENT);
    EXPECT_EQ(co->outputs, (QStringList{"KitPrn", "OrderKitPrn"}));
    EXPECT_EQ(sales(), 4);
}

TEST_F(CheckoutPathsTest, VorlaProductTextsAndTheInstallmentThreshold)
{
    addItem(2, 1);
    addSet(3, 1, {{1001, 1}});
    EXPECT_EQ(co->vorlaProdName(), QStringLiteral("김치찌개 외 2건"));
    const QChar s(0x01);
    const QString expected = QChar(0x02) + QStringLiteral("A001") + s + QStringLiteral("김치찌개") + s
                             + QStringLiteral("8000") + s + QStringLiteral("1") + s + QStringLiteral("A002") + s
                             + QStringLiteral("O'Brien 라면") + s + QStringLiteral("5000") + s + QStringLiteral("1") + s
                             + QStringLiteral("S001") + s + QStringLiteral("세트A") + s + QStringLiteral("10000") + s
                             + QStringLiteral("1") + QChar(0x03);
    EXPECT_EQ(co->vorlaProdList(), expected);

    dialogs->pay = false;
    for (int amount : {50000, 50001}) {
        SCOPED_TRACE(amount);
        dialogs->calls.clear();
        rec.ACCEPT_AMT = amount;
        co->imVorlaClick(nullptr);
        if (amount == 50000) {
            EXPECT_EQ(dialogs->calls, QStringList{"vorla"});
            EXPECT_EQ(dialogs->vorla.MonthDiv, QStringLiteral("00"));
        } else {
            EXPECT_EQ(dialogs->calls, (QStringList{"months 50001", "vorla"}));
            EXPECT_EQ(dialogs->vorla.MonthDiv, QStringLiteral("03"));
        }
        EXPECT_EQ(dialogs->vorla.GetAmount, amount);
        EXPECT_EQ(dialogs->vorla.ProdName, QStringLiteral("김치찌개 외 2건"));
    }
}

// Where Vorla is offered in the chooser, the screen's one pay key is drawn whole: no touch area
// of the other layout's Vorla key lies over part of it.
TEST_F(CheckoutPathsTest, ThePayKeyIsDrawnWholeWhereVorlaIsInTheChooser)
{
    kioskSettings().useVorla = true;
    writeArtwork(folder);
    restart();
    addItem(1, 1);
    const QRect key = w->imPAYMENT->geometry().intersected(w->rect());
    const QRect lowerRight(890, 1816, key.right() - 890 + 1, key.bottom() - 1816 + 1);
    EXPECT_EQ(brightness(w, lowerRight), brightness(w, QRect(key.topLeft(), QSize(150, 40))));
}

TEST_F(CheckoutPathsTest, PayButtonSkipsTheChooserWhenNothingIsLeftAndDispatchesItsKinds)
{
    // nothing left to pay: completed without any dialog
    rec.ACCEPT_AMT = 0;
    co->imPAYMENTClick(w->imPAYMENT);
    EXPECT_TRUE(dialogs->calls.isEmpty());
    EXPECT_EQ(sales(), 1);
    EXPECT_TRUE(w->imPAYMENT->isEnabled());
    EXPECT_FALSE(w->imCASH->isEnabled());

    addItem(1, 1);
    dialogs->kind = 0;
    co->imPAYMENTClick(w->imPAYMENT);
    EXPECT_EQ(dialogs->calls, QStringList{"chooser"});
    ASSERT_EQ(dialogs->rows.size(), 1);
    EXPECT_EQ(dialogs->rows[0].name, QStringLiteral("김치찌개"));
    EXPECT_EQ(dialogs->rows[0].amount, 8000);
    EXPECT_TRUE(w->Timer3.isActive());
    EXPECT_EQ(w->Timer3.interval(), 3000);

    dialogs->calls.clear();
    dialogs->kind = 5;
    dialogs->pay = false;
    co->imPAYMENTClick(w->imPAYMENT);
    EXPECT_EQ(dialogs->calls, (QStringList{"chooser", "card 5 8000"}));

    // a cart of the meal-card class goes to the prepaid card, no chooser
    dialogs->calls.clear();
    rec.CurrSplit = QStringLiteral("1");
    co->imPAYMENTClick(w->imPAYMENT);
    EXPECT_EQ(dialogs->calls, QStringList{"prepaid 1"});
}

TEST_F(CheckoutPathsTest, TheButtonsOfTheScreenReachTheirPaths)
{
    dialogs->pay = false;
    for (ClickLabel *b : {w->imCASH, w->imCREDIT}) {
        b->setEnabled(true);
        b->show();
        b->raise();
        fingerTouchWhenFree(b); // once the last touch's cover is down: nothing is touched through it
    }
    EXPECT_EQ(dialogs->calls, (QStringList{"cash 8000 0", "card 0 8000"}));
}

// What a restart finds of the payments asked before it. The order (8,000 won) is stored, the
// intent row is left as a kill leaves it, with what was stored of the answer, and the kiosk
// starts again.
struct RecoveryCase
{
    const char *name;
    payintent::Kind kind;
    const char *keys;
    payintent::State state; // at the kill
    const char *stored;     // statements run after the order is stored; %1 is its stamp
    const char *after;      // the row's state after the start
    bool blocks;            // the order may not be charged until staff settle it
    int alarms;             // SMS alarms sent
};

void PrintTo(const RecoveryCase &c, std::ostream *os)
{
    *os << c.name;
}

// clang-format off
const RecoveryCase kRecoveryCases[] = {
    {"card asked, no answer", payintent::Kind::Card, "", payintent::State::Open, "", "STAFF", true, 1},
    {"card answered and stored", payintent::Kind::Card, "", payintent::State::Open,
     "INSERT INTO VAN (ISEQ, CR, STRS, PASSNO) VALUES (7, '1', '0', '12345678');UPDATE HTABLE_SUB SET CARDSEQ = 7",
     "DONE", false, 0},
    {"prepaid asked, no answer", payintent::Kind::Prepaid, "card=3B0A", payintent::State::Open, "", "STAFF", true, 1},
    {"cash receipt asked, no answer", payintent::Kind::CashReceipt, "", payintent::State::Open, "", "STAFF", false, 1},
    {"coupon the order knows", payintent::Kind::Points, "use=coupon;coupon=CP1", payintent::State::Open,
     "UPDATE HTABLE_SUB SET COUPONNO = 'CP1', COUPONAMT = 1000", "DONE", false, 0},
    // the service had the use at the kill: it may have paid part of the order
    {"points the order does not know", payintent::Kind::Points, "use=points;sale=77", payintent::State::Open, "",
     "STAFF", true, 1},
    {"change paid and journalled", payintent::Kind::Payout, "purpose=change", payintent::State::Open,
     "INSERT INTO KIOSK_CASH (SALEGB, ORDSTAMP, POSNO, REQ_AMT) VALUES ('3', '%1', '1', 2000)", "DONE", false, 0},
    {"pay-back of unknown outcome", payintent::Kind::Payout, "purpose=payback", payintent::State::Open, "", "STAFF",
     true, 1},
    {"interrupted while settled", payintent::Kind::Card, "", payintent::State::Working, "", "STAFF", true, 1},
    {"outputs whose order is gone", payintent::Kind::Outputs, "outputs=KitPrn", payintent::State::Open,
     "DELETE FROM HTABLE;DELETE FROM HTABLE_SUB", "STAFF", false, 1},
};
// clang-format on

class RecoveryCases
    : public CheckoutPathsTest
    , public ::testing::WithParamInterface<RecoveryCase>
{
};

TEST_P(RecoveryCases, TheStartSettlesWhatIsStoredAndLeavesTheRestToStaff)
{
    const RecoveryCase &c = GetParam();
    ASSERT_TRUE(co->TableSave());
    const QString stamp = rec.ORDER_TIME;
    for (const QString &sql : QString::fromUtf8(c.stored).split(QLatin1Char(';'), Qt::SkipEmptyParts))
        ASSERT_TRUE(exec(sql.contains(QStringLiteral("%1")) ? sql.arg(stamp) : sql)) << tdb.error().toStdString();
    payintent::Intent i = payintent::forOrder(rec, c.kind, 1, 8000, QStringLiteral("NET"), QString::fromUtf8(c.keys));
    i.state = c.state;
    const qint64 id = payintent::open(co->database(), i);
    ASSERT_GT(id, 0);
    restart();
    EXPECT_EQ(tdb.scalar(QStringLiteral("SELECT STATE FROM PAY_INTENT WHERE ID = ?"), {id}).toString(),
              QString::fromLatin1(c.after))
        << folder.todaysLog().right(1500).toStdString();
    EXPECT_EQ(payintent::blocksOrder(co->database(), QStringLiteral("1"), rec.ORDER_TIME), c.blocks);
    EXPECT_EQ(devices->sms.size(), c.alarms) << devices->sms.join(' ').toStdString();
    // nothing was asked again
    EXPECT_TRUE(dialogs->calls.isEmpty());
    FramePeer::waitUntil([] { return false; }, 100);
    EXPECT_TRUE(server.lines().isEmpty());

    // Staff's list holds the record exactly while it blocks anything.
    const bool standing =
        !QStringList{QStringLiteral("DONE"), QStringLiteral("REFUSED"), QStringLiteral("SETTLED")}.contains(
            QString::fromLatin1(c.after));
    bool ok = false;
    const QList<payintent::Intent> listed = payintent::awaitingStaff(co->database(), QStringLiteral("1"), &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(listed.size(), standing ? 1 : 0);
    if (standing)
        EXPECT_EQ(listed[0].id, id);

    // The next customer clears what the screen holds and pays a new order by cash (unless a
    // pay-out of unknown outcome may still be paying: then the machine takes nothing), then
    // another by card.
    w->Image10Click();
    ASSERT_TRUE(waitUntil([&] { return cart->model.lines().empty(); }));
    const int before = sales();
    const bool cashHeld = standing && c.kind == payintent::Kind::Payout;
    addItem(1, 1);
    dialogs->cashIn = 8000;
    co->imCASHClick(w->imCASH);
    EXPECT_EQ(sales(), before + (cashHeld ? 0 : 1)) << dialogs->calls.join(' ').toStdString();
    if (!cashHeld)
        addItem(1, 1);
    co->imCREDITClick(w->imCREDIT);
    EXPECT_EQ(sales(), before + (cashHeld ? 1 : 2)) << dialogs->calls.join(' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Intents, RecoveryCases, ::testing::ValuesIn(kRecoveryCases),
                         [](const auto &info) { return caseName(info.param.name); });

// Every record the start can meet, whatever its keys say: each effect (with its kind and its
// thing) under every purpose key (missing, each pay-out's, a cash receipt's, doubled, two
// disagreeing) and every request key. The order holds a stored answer of every kind (card,
// cash receipt, prepaid, points, change journalled). After the start each record is either
// settled by the row of its own effect or on staff's list: never settled by a row of another
// purpose.
TEST_F(CheckoutPathsTest, EveryRecordIsSettledByARowOfItsOwnEffectOrListedForStaff)
{
    ASSERT_TRUE(co->TableSave());
    const QString stamp = rec.ORDER_TIME;
    ASSERT_TRUE(exec(QStringLiteral("INSERT INTO VAN (ISEQ, CR, STRS, PASSNO) VALUES (11, '1', '0', '12345678')")));
    ASSERT_TRUE(exec(QStringLiteral("UPDATE HTABLE_SUB SET CARDSEQ = 11, CASHSEQ = 12, ADVSEQ = 13, POINTSEQ = 14")));
    ASSERT_TRUE(exec(QStringLiteral("INSERT INTO KIOSK_CASH (SALEGB, ORDSTAMP, POSNO, REQ_AMT) VALUES ('3', '%1', '1', "
                                    "2000)")
                         .arg(stamp)));
    // the row that answers each effect, by its key (the change's journal row answers 1)
    const QMap<QString, qint64> ownRow{{"CARD", 11},    {"VORLA", 11},  {"CASHRCPT", 12},
                                       {"PREPAID", 13}, {"POINTS", 14}, {"CHANGE", 1}};
    using payintent::Kind;
    struct Effect
    {
        const char *effect;
        Kind kind;
        const char *thing;
    };
    // Printouts are left out: they move no money, and the open order itself is their source.
    const Effect effects[] = {
        {"ACCEPT", Kind::Accept, "ORDER"},
        {"CHANGE", Kind::Payout, "ORDER"},
        {"PAYBACK", Kind::Payout, "ORDER"},
        {"REFUND", Kind::Payout, "SALE"},
        {"VPAYOUT", Kind::Payout, "VOUCHER"},
        {"DISPENSE", Kind::Payout, "DRAWER"},
        {"CARD", Kind::Card, "ORDER"},
        {"CARDCANCEL", Kind::Card, "SALE"},
        {"VORLA", Kind::Vorla, "ORDER"},
        {"VORLACANCEL", Kind::Vorla, "SALE"},
        {"PREPAID", Kind::Prepaid, "ORDER"},
        {"PREPAIDCANCEL", Kind::Prepaid, "SALE"},
        {"CASHRCPT", Kind::CashReceipt, "ORDER"},
        {"CASHRCPTCANCEL", Kind::CashReceipt, "SALE"},
        {"POINTS", Kind::Points, "ORDER"},
        {"POINTSCANCEL", Kind::Points, "SALE"},
    };
    const QStringList purposes{QString(),
                               QStringLiteral("purpose=change"),
                               QStringLiteral("purpose=payback"),
                               QStringLiteral("purpose=refund"),
                               QStringLiteral("purpose=voucher"),
                               QStringLiteral("purpose=dispense"),
                               QStringLiteral("purpose=silent change"),
                               QStringLiteral("purpose=0"),
                               QStringLiteral("purpose=change;purpose=change"),
                               QStringLiteral("purpose=voucher;purpose=change")};
    // and the request keys: a charge's, a cancellation's, a cancellation that also names a purpose
    const QStringList keyVariants = QStringList(purposes)
                                    << QStringLiteral("request=approval") << QStringLiteral("request=cancel")
                                    << QStringLiteral("request=cancel;purpose=change");
    QMap<qint64, QString> made;
    for (const Effect &e : effects)
        for (const QString &keys : keyVariants) {
            payintent::Intent i = payintent::forOrder(rec, e.kind, 1, 8000, QStringLiteral("NET"), keys);
            i.effect = QString::fromLatin1(e.effect);
            i.thing = QString::fromLatin1(e.thing);
            i.thingKey = i.thing == QLatin1String("ORDER")     ? stamp
                         : i.thing == QLatin1String("SALE")    ? QStringLiteral("20240315/1/7")
                         : i.thing == QLatin1String("VOUCHER") ? QStringLiteral("V1")
                                                               : QString();
            const qint64 id = payintent::open(co->database(), i);
            ASSERT_GT(id, 0);
            made.insert(id, QStringLiteral("%1 [%2]").arg(i.effect, i.keys));
        }
    server.addReply(QStringLiteral("$05"), "$05,1,0,0,\r\n"); // an acceptance asked: it took nothing
    restart();
    bool ok = false;
    QSet<qint64> listed;
    for (const payintent::Intent &i : paychecks::waitingForStaff(co->database(), QStringLiteral("1"), &ok))
        listed.insert(i.id);
    ASSERT_TRUE(ok);
    int settled = 0;
    for (auto m = made.cbegin(); m != made.cend(); ++m) {
        const payintent::Intent after = payintent::byId(co->database(), m.key());
        if (after.state == payintent::State::Done) {
            ++settled;
            EXPECT_TRUE(ownRow.contains(after.effect) && after.rowKey == ownRow.value(after.effect))
                << m.value().toStdString() << " settled by row " << after.rowKey;
            EXPECT_FALSE(listed.contains(m.key())) << m.value().toStdString();
        } else {
            EXPECT_TRUE(listed.contains(m.key()))
                << m.value().toStdString() << " left " << after.stateText.toStdString() << ", not listed";
        }
    }
    // the records that say one thing were answered: the check above is not empty
    EXPECT_GE(settled, int(ownRow.size()));
}

// The voucher payout whose keys say it is a change: the voucher's own journal row (a change
// voucher of the order) is no answer to it. It waits on staff's list with what is damaged;
// once staff settle it, the voucher is paid out.
TEST_F(CheckoutPathsTest, AVoucherPayoutWhoseKeysSayChangeIsListedAndItsVoucherPaidOnceSettled)
{
    ASSERT_TRUE(co->TableSave());
    const QString stamp = rec.ORDER_TIME;
    ASSERT_TRUE(exec(QStringLiteral("INSERT INTO KIOSK_CASH (SALEGB, ORDSTAMP, POSNO, REQ_AMT, RES_AMT, BARCODENO) "
                                    "VALUES ('1', '%1', '1', 2000, 2000, 'V77')")
                         .arg(stamp)));
    ASSERT_TRUE(exec(QStringLiteral("INSERT INTO PAY_INTENT (ID, POSNO, TABLENO, KIND, ORDSTAMP, AMOUNT, NETWORK, "
                                    "REQKEYS, STATE, THING, THINGKEY, EFFECT) VALUES (905, '1', 1, 'PAYOUT', '%1', "
                                    "2000, 'CASH', 'purpose=change;voucher=V77', 'OPEN', 'VOUCHER', 'V77', 'VPAYOUT')")
                         .arg(stamp)));
    restart();
    EXPECT_EQ(tdb.scalar(QStringLiteral("SELECT STATE FROM PAY_INTENT WHERE ID = 905")).toString(),
              QStringLiteral("OPEN"));
    const QList<payintent::Intent> listed = paychecks::waitingForStaff(co->database(), QStringLiteral("1"));
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed[0].id, 905);
    EXPECT_TRUE(paychecks::factsText(listed[0]).contains(QStringLiteral("거스름돈")))
        << paychecks::factsText(listed[0]).toStdString();
    const moneyguard::Request payout =
        moneyguard::Request::forThing(moneyguard::For::voucher(QStringLiteral("V77")),
                                      moneyguard::Effect::VoucherPayout, 2000, QStringLiteral("CASH"), {});
    EXPECT_EQ(moneyguard::MoneyGuard(co->database()).check(payout).go, moneyguard::Go::Busy);

    // staff counted the machine: nothing came out of it
    const paychecks::Offer offer = paychecks::offerFor(listed[0]);
    ASSERT_TRUE(offer.second);
    ASSERT_EQ(offer.secondDecision, paychecks::Decision::NotPaidOut);
    const paychecks::Outcome out = paychecks::decide(co->database(), listed[0], paychecks::Decision::NotPaidOut);
    ASSERT_TRUE(out.ok) << out.text.toStdString();
    EXPECT_TRUE(paychecks::waitingForStaff(co->database(), QStringLiteral("1")).isEmpty());
    EXPECT_EQ(moneyguard::MoneyGuard(co->database()).check(payout).go, moneyguard::Go::Proceed);
}

// Records the start cannot read (an unknown kind, a cash acceptance with no order, a state no
// kiosk writes) are logged and left to staff as they stand, on this start and the next; the
// start goes on and the open order is offered again.
TEST_F(CheckoutPathsTest, DamagedRecordsAreLoggedLeftToStaffAndTheStartGoesOn)
{
    ASSERT_TRUE(co->TableSave());
    const QString stamp = rec.ORDER_TIME;
    ASSERT_TRUE(exec(QStringLiteral("INSERT INTO PAY_INTENT (ID, POSNO, TABLENO, KIND, ORDSTAMP, AMOUNT, STATE) "
                                    "VALUES (901, '1', 1, 'GIFT', '%1', 5000, 'OPEN')")
                         .arg(stamp)));
    ASSERT_TRUE(exec(QStringLiteral("INSERT INTO PAY_INTENT (ID, POSNO, TABLENO, KIND, ORDSTAMP, AMOUNT, STATE) "
                                    "VALUES (902, '1', 1, 'ACCEPT', NULL, 0, 'OPEN')")));
    ASSERT_TRUE(exec(QStringLiteral("INSERT INTO PAY_INTENT (ID, POSNO, TABLENO, KIND, ORDSTAMP, AMOUNT, STATE) "
                                    "VALUES (903, '1', 1, 'PAYOUT', '%1', 3000, 'HALF')")
                         .arg(stamp)));
    for (int start = 1; start <= 2; ++start) {
        restart();
        ASSERT_EQ(cart->model.lines().size(), 1u) << "start " << start;
        EXPECT_EQ(tdb.rows(QStringLiteral("SELECT STATE FROM PAY_INTENT ORDER BY ID")),
                  (QStringList{QStringLiteral("OPEN"), QStringLiteral("OPEN"), QStringLiteral("HALF")}))
            << "start " << start;
        const QString log = folder.todaysLog();
        EXPECT_EQ(log.count(QStringLiteral("결제기록 손상, 직원확인")), 3 * start) << log.right(1500).toStdString();
        EXPECT_EQ(payintent::awaitingStaff(co->database(), QStringLiteral("1")).size(), 3);
    }
    // nothing was asked of a device or a network, no alarm for a row nobody can read
    EXPECT_TRUE(dialogs->calls.isEmpty());
    EXPECT_TRUE(devices->sms.isEmpty());
    EXPECT_TRUE(server.lines().isEmpty());
}

// A payment of unknown outcome holds its own order only. The customer gives that order up with
// "cancel all"; the next customer's order is a new thing with a stamp of its own and is paid at
// once, by cash and then (the order after) by card, while the record stays on staff's list.
struct BreakCase
{
    const char *name;
    const char *insert;     // the record of the order given up (%1: its stamp)
    bool idleReset = false; // given up by the idle reset's command ("home") rather than "cancel all"
};

void PrintTo(const BreakCase &c, std::ostream *os)
{
    *os << c.name;
}

// clang-format off
const BreakCase kBreakCases[] = {
    {"card with no word", "INSERT INTO PAY_INTENT (ID, POSNO, TABLENO, KIND, ORDSTAMP, AMOUNT, NETWORK, REQKEYS, STATE, "
     "RESULT, THING, THINGKEY, EFFECT) VALUES (1, '1', 1, 'CARD', '%1', 8000, 'VAN1', 'request=approval', 'STAFF', "
     "'why=no answer: outcome unknown', 'ORDER', '%1', 'CARD')"},
    {"JTNet charge waiting for its reversal", "INSERT INTO PAY_INTENT (ID, POSNO, TABLENO, KIND, ORDSTAMP, AMOUNT, "
     "NETWORK, REQKEYS, STATE, THING, THINGKEY, EFFECT) VALUES (1, '1', 1, 'CARD', '%1', 8000, 'VAN4', "
     "'request=approval;terminal=T1;months=0;supply=7273;vat=727;taxFree=0;service=0;ref.serial=2142540;"
     "why=no answer: outcome unknown', 'OPEN', 'ORDER', '%1', 'CARD')"},
    {"damaged record", "INSERT INTO PAY_INTENT (ID, POSNO, TABLENO, KIND, ORDSTAMP, AMOUNT, STATE) VALUES (1, '1', 1, "
     "'CARD', '%1', 8000, ' open ')"},
    {"card with no word, idle reset", "INSERT INTO PAY_INTENT (ID, POSNO, TABLENO, KIND, ORDSTAMP, AMOUNT, NETWORK, "
     "REQKEYS, STATE, RESULT, THING, THINGKEY, EFFECT) VALUES (1, '1', 1, 'CARD', '%1', 8000, 'VAN1', "
     "'request=approval', 'STAFF', 'why=no answer: outcome unknown', 'ORDER', '%1', 'CARD')", true},
};
// clang-format on

class BreakCases
    : public CheckoutPathsTest
    , public ::testing::WithParamInterface<BreakCase>
{
};

TEST_P(BreakCases, TheNextOrderIsPaidByCashAndByCard)
{
    ASSERT_TRUE(co->TableSave());
    const QString given = rec.ORDER_TIME;
    ASSERT_TRUE(exec(QString::fromLatin1(GetParam().insert).arg(given))) << tdb.error().toStdString();
    // the order itself is not paid again by any means
    co->imCASHClick(w->imCASH);
    EXPECT_EQ(w->lMSG->text(), QStringLiteral("결제 확인이 필요합니다. 직원을 불러 주세요."));
    co->imCREDITClick(w->imCREDIT);
    EXPECT_EQ(w->lMSG->text(), QStringLiteral("결제 확인이 필요합니다. 직원을 불러 주세요."));
    EXPECT_TRUE(dialogs->calls.isEmpty());

    if (GetParam().idleReset)
        w->Image7Click(); // the command the idle time-out posts
    else
        w->Image10Click(); // "cancel all"
    ASSERT_TRUE(waitUntil([&] { return cart->model.lines().empty(); }));
    EXPECT_EQ(openOrders(), 0);

    addItem(1, 1);
    dialogs->cashIn = 8000;
    co->imCASHClick(w->imCASH);
    EXPECT_EQ(dialogs->calls, QStringList{QStringLiteral("cash 8000 0")});
    EXPECT_EQ(sales(), 1);
    addItem(1, 1);
    co->imCREDITClick(w->imCREDIT);
    EXPECT_EQ(dialogs->calls, (QStringList{QStringLiteral("cash 8000 0"), QStringLiteral("card 0 8000")}));
    EXPECT_EQ(sales(), 2);
    // each was an order of its own
    const QStringList stamps = tdb.rows(QStringLiteral("SELECT DISTINCT ORDNO FROM KIOSK_CASH_LOG"));
    EXPECT_FALSE(stamps.contains(given)) << stamps.join(' ').toStdString();
    // the record of the order given up stays on staff's list
    bool ok = false;
    const QList<payintent::Intent> listed = payintent::awaitingStaff(co->database(), QStringLiteral("1"), &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed[0].id, 1);
}

INSTANTIATE_TEST_SUITE_P(Breaks, BreakCases, ::testing::ValuesIn(kBreakCases),
                         [](const auto &info) { return caseName(info.param.name); });

// A pay-out of unknown outcome may still be coming out of the machine: it takes no notes for
// the next order (the customer reads that cash cannot be taken), while the card pays at once.
TEST_F(CheckoutPathsTest, WhileAPayoutMayStillBePayingCashIsRefusedAndTheCardPays)
{
    ASSERT_TRUE(exec(QStringLiteral(
        "INSERT INTO PAY_INTENT (ID, POSNO, TABLENO, KIND, ORDSTAMP, AMOUNT, REQKEYS, STATE, RESULT, THING, THINGKEY, "
        "EFFECT) VALUES (1, '1', 1, 'PAYOUT', '20240315120000', 2000, 'purpose=change', 'STAFF', "
        "'why=no final answer', 'ORDER', '20240315120000', 'CHANGE')")));
    lang().sMSG_ARRAY[5] = QStringLiteral("현금결제를 할 수 없습니다");
    dialogs->cashIn = 8000;
    co->imCASHClick(w->imCASH);
    EXPECT_EQ(w->lMSG->text(), QStringLiteral("현금결제를 할 수 없습니다"));
    EXPECT_TRUE(dialogs->calls.isEmpty());
    EXPECT_TRUE(w->imCASH->isEnabled());
    co->imCREDITClick(w->imCREDIT);
    EXPECT_EQ(dialogs->calls, QStringList{QStringLiteral("card 0 8000")});
    EXPECT_EQ(sales(), 1);

    // staff settle it: cash is taken again
    ASSERT_TRUE(payintent::settleByStaff(co->database(), 1, QStringLiteral("staff=paid out;paid=2000")));
    addItem(1, 1);
    co->imCASHClick(w->imCASH);
    EXPECT_EQ(dialogs->calls.size(), 2);
    EXPECT_EQ(sales(), 2);
}

// The store server went away after a cash order was paid: the acceptance's record stayed open
// and the sale unsaved. At the restart the machine's figure and the note log the kiosk wrote
// itself agree (the change it paid out of those notes has left the machine): the order is
// completed from them, nothing paid back and nothing left to staff. Only a real disagreement
// goes to staff.
struct OutageCase
{
    const char *name;
    int notes;  // counted and logged, in 1,000-won notes
    int change; // paid out of them and journalled
    int machine;
    const char *state; // the acceptance's record after the start
    int alarms;
};

void PrintTo(const OutageCase &c, std::ostream *os)
{
    *os << c.name;
}

// clang-format off
const OutageCase kOutageCases[] = {
    {"exact notes", 8, 0, 8000, "DONE", 0},
    {"change paid", 10, 2000, 8000, "DONE", 0},
    {"large change paid", 20, 12000, 8000, "DONE", 0},
    {"machine holds less than the log", 10, 2000, 3000, "STAFF", 1},
};
// clang-format on

class OutageCases
    : public CheckoutPathsTest
    , public ::testing::WithParamInterface<OutageCase>
{
};

TEST_P(OutageCases, APaidCashOrderIsCompletedFromWhatTheKioskCountedAndLogged)
{
    const OutageCase &c = GetParam();
    ASSERT_TRUE(co->TableSave());
    const QString stamp = rec.ORDER_TIME;
    CashLogRow log;
    log.ORDNO = stamp;
    log.INPUTDT = stamp;
    log.INPUT_1000 = c.notes;
    ASSERT_EQ(insertCashLogRow(log, co->database()).type(), QSqlError::NoError);
    const qint64 accept = payintent::open(co->database(), payintent::forOrder(rec, payintent::Kind::Accept, 1, 8000,
                                                                              QStringLiteral("CASH"),
                                                                              QStringLiteral("before=0;due=8000")));
    if (c.change > 0) {
        ASSERT_TRUE(exec(QStringLiteral("INSERT INTO KIOSK_CASH (SALEGB, ORDSTAMP, POSNO, REQ_AMT, RES_AMT) VALUES "
                                        "('3', '%1', '1', %2, 0)")
                             .arg(stamp)
                             .arg(c.change)));
        payintent::Intent change = payintent::forOrder(rec, payintent::Kind::Payout, 1, c.change,
                                                       QStringLiteral("CASH"), QStringLiteral("purpose=change"));
        change.state = payintent::State::Done;
        change.result = QStringLiteral("paid=%1").arg(c.change);
        ASSERT_GT(payintent::open(co->database(), change), 0);
    }
    server.addReply(QStringLiteral("$05"), QStringLiteral("$05,1,0,%1,\r\n").arg(c.machine).toLatin1());
    restart();
    ASSERT_TRUE(FramePeer::waitUntil([&] { return !server.lines().isEmpty(); }, int(kWaitLimit.count())));
    EXPECT_EQ(tdb.scalar(QStringLiteral("SELECT STATE FROM PAY_INTENT WHERE ID = ?"), {accept}).toString(),
              QString::fromLatin1(c.state))
        << folder.todaysLog().right(1500).toStdString();
    EXPECT_EQ(devices->sms.size(), c.alarms);
    FramePeer::waitUntil([] { return false; }, 100);
    EXPECT_EQ(server.lines(), QList<QByteArray>{"$05,0"}); // nothing paid back, no change again
    EXPECT_EQ(sales(), 1);
    EXPECT_EQ(openOrders(), 0);
    EXPECT_TRUE(dialogs->calls.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Outage, OutageCases, ::testing::ValuesIn(kOutageCases),
                         [](const auto &info) { return caseName(info.param.name); });

// A card request whose answer never came: the customer is told to call staff and the order is
// not charged again; staff settle it in manager mode, and the order goes on from there.
TEST_F(CheckoutPathsTest, AnUnansweredCardIsNotChargedAgainUntilStaffSettleIt)
{
    ASSERT_TRUE(co->TableSave());
    const qint64 first = payintent::open(
        co->database(), payintent::forOrder(rec, payintent::Kind::Card, 1, 8000, QStringLiteral("VAN3"), {}));
    const qint64 second = payintent::open(
        co->database(), payintent::forOrder(rec, payintent::Kind::Card, 1, 8000, QStringLiteral("VAN3"), {}));
    writeArtwork(folder);
    restart();
    ASSERT_EQ(cart->model.lines().size(), 1u); // the order is offered again
    // said at once, as a pay touch would say it, and no pay key is offered
    EXPECT_EQ(w->lMSG->text(), QStringLiteral("결제 확인이 필요합니다. 직원을 불러 주세요."));
    ASSERT_TRUE(w->imPAYMENT->isVisible()); // the screen's one pay key
    EXPECT_FALSE(w->imPAYMENT->isEnabled());
    // the key is drawn in the screen's artwork: the customer sees it off only if it is drawn so,
    // darker than the same screen's live key
    const qint64 heldOff = brightness(w, w->imPAYMENT->geometry());
    w->imPAYMENT->setEnabled(true);
    EXPECT_LT(heldOff + 40, brightness(w, w->imPAYMENT->geometry())) << "the held-off pay key looks as a live one";
    w->imPAYMENT->setEnabled(false);
    if (const QString dir = qEnvironmentVariable("KIOSK_RENDER_DIR"); !dir.isEmpty())
        w->grab().save(dir + QStringLiteral("/resumed-order-waiting-for-staff.png"));
    for (const std::function<void()> &pay : std::initializer_list<std::function<void()>>{
             [&] { co->imCREDITClick(w->imCREDIT); }, [&] { co->imVorlaClick(nullptr); }, [&] { co->PayPrePhis(); },
             [&] { co->imCASHClick(w->imCASH); }}) {
        pay();
        EXPECT_EQ(w->lMSG->text(), QStringLiteral("결제 확인이 필요합니다. 직원을 불러 주세요."));
    }
    EXPECT_TRUE(dialogs->calls.isEmpty());

    // staff: the first was never charged; the second was, under approval 30012345
    EXPECT_TRUE(
        paychecks::decide(co->database(), payintent::byId(co->database(), first), paychecks::Decision::NotCharged).ok);
    EXPECT_TRUE(payintent::blocksOrder(co->database(), QStringLiteral("1"), rec.ORDER_TIME));
    const paychecks::Outcome out = paychecks::decide(co->database(), payintent::byId(co->database(), second),
                                                     paychecks::Decision::Approved, QStringLiteral("30012345"));
    ASSERT_TRUE(out.ok) << out.text.toStdString();
    EXPECT_FALSE(payintent::blocksOrder(co->database(), QStringLiteral("1"), rec.ORDER_TIME));

    // back from manager mode the order is found paid by that approval and sold, not charged
    restart();
    EXPECT_EQ(tdb.rows(QStringLiteral("SELECT CREDIT, REGNO, REGSEQ FROM HSALETOTAL")),
              QStringList{QStringLiteral("8000|30012345|%1").arg(out.rowKey)});
    EXPECT_TRUE(dialogs->calls.isEmpty());
    EXPECT_EQ(openOrders(), 0);
    // the next customer has the pay key
    addItem(1, 1);
    EXPECT_TRUE(w->imPAYMENT->isVisible() && w->imPAYMENT->isEnabled());
}

// What the program's start-up had to tell (the day not open, the cash link down) is on the order
// screen's message line once it is up, not in a box.
TEST_F(CheckoutPathsTest, WhatTheStartUpHadToTellIsOnTheMessageLine)
{
    startWords = {QStringLiteral("개점되지 않았습니다. 관리자에게 문의하세요."),
                  QStringLiteral("현금제어모듈 PG이 실행중이지 않아 현금기능을 사용할 수 없습니다.")};
    restart();
    EXPECT_EQ(w->lMSG->text(), startWords.join(QLatin1Char(' ')));
    EXPECT_TRUE(customerSees(w->lMSG, 0));
}

// Notes the acceptor took after the last count on record (the kill came between the machine's
// count and its commit, or the customer went on putting notes in) are given back at the start;
// the order keeps what its note log holds.
TEST_F(CheckoutPathsTest, NotesTakenAfterTheLastCountBeforeARestartAreGivenBack)
{
    addItem(1, 1); // 16,000 won
    ASSERT_TRUE(co->TableSave());
    CashLogRow log;
    log.ORDNO = rec.ORDER_TIME;
    log.INPUTDT = log.ORDNO;
    log.INPUT_10000 = 1;
    ASSERT_EQ(insertCashLogRow(log, co->database()).type(), QSqlError::NoError);
    const qint64 accept = payintent::open(co->database(), payintent::forOrder(rec, payintent::Kind::Accept, 1, 16000,
                                                                              QStringLiteral("CASH"),
                                                                              QStringLiteral("before=0;due=16000")));
    server.addReply(QStringLiteral("$05"), "$05,1,0,15000,\r\n");
    server.addReply(QStringLiteral("$04"), "$04,8,0,5000,5000,0,0,5,\r\n");
    // the start-up waits on no box: the customer reads the words on the message line meanwhile
    QStringList boxes, read;
    setMessageListener([&](const QString &text) { boxes << text; });
    QTimer reading;
    QObject::connect(&reading, &QTimer::timeout, [&] {
        if (fmMain() && !read.contains(fmMain()->lMSG->text()))
            read << fmMain()->lMSG->text();
    });
    reading.start(0);
    restart();
    reading.stop();
    setMessageListener({});
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('|').toStdString();
    EXPECT_TRUE(read.contains(QStringLiteral("기록되지 않은 투입금 5,000원을 돌려드립니다.")))
        << read.join('|').toStdString();
    ASSERT_TRUE(FramePeer::waitUntil([&] { return server.lines().size() >= 2; }, int(kWaitLimit.count())));
    EXPECT_EQ(server.lines(), (QList<QByteArray>{"$05,0", "$04,1,5000"}));
    EXPECT_EQ(tdb.rows(QStringLiteral("SELECT STATE, RESULT FROM PAY_INTENT WHERE ID = ?"), {accept}),
              QStringList{QStringLiteral("DONE|machine=15000;logged=10000;payback=5000")});
    EXPECT_EQ(tdb.rows(QStringLiteral("SELECT KIND, AMOUNT, STATE FROM PAY_INTENT WHERE ID > ?"), {accept}),
              QStringList{QStringLiteral("PAYOUT|5000|DONE")});
    EXPECT_FALSE(payintent::blocksOrder(co->database(), QStringLiteral("1"), rec.ORDER_TIME));
    EXPECT_EQ(rec.RECV_AMT, 10000); // the resumed order counts what was logged
    EXPECT_EQ(sales(), 0);
}

// An acceptance left open by an earlier order (its notes never logged) and a later customer's
// acceptance, killed after its 10,000 note was counted: the machine's figure is the later one's.
// The earlier record goes to staff with its figures and nothing is paid out; the later one is
// settled from its own note log.
TEST_F(CheckoutPathsTest, OnlyTheNewestAcceptanceIsPaidBackFromTheMachinesFigure)
{
    ASSERT_TRUE(co->TableSave());
    TORDER_REC_AMT earlier = rec;
    earlier.ORDER_TIME = QStringLiteral("20240315101500");
    const qint64 older = payintent::open(co->database(), payintent::forOrder(earlier, payintent::Kind::Accept, 1, 8000,
                                                                             QStringLiteral("CASH"),
                                                                             QStringLiteral("before=0;due=8000")));
    CashLogRow log;
    log.ORDNO = rec.ORDER_TIME;
    log.INPUTDT = log.ORDNO;
    log.INPUT_10000 = 1;
    ASSERT_EQ(insertCashLogRow(log, co->database()).type(), QSqlError::NoError);
    const qint64 newer = payintent::open(co->database(), payintent::forOrder(rec, payintent::Kind::Accept, 1, 8000,
                                                                             QStringLiteral("CASH"),
                                                                             QStringLiteral("before=0;due=8000")));
    server.addReply(QStringLiteral("$05"), "$05,1,0,10000,\r\n");
    server.addReply(QStringLiteral("$04"), "$04,8,0,10000,10000,0,0,10,\r\n");
    restart();
    ASSERT_TRUE(FramePeer::waitUntil([&] { return !server.lines().isEmpty(); }, int(kWaitLimit.count())));
    FramePeer::waitUntil([] { return false; }, 100);
    EXPECT_EQ(server.lines(), QList<QByteArray>{"$05,0"}); // asked once, nothing paid out
    const QString olderResult =
        tdb.scalar(QStringLiteral("SELECT STATE || '|' || RESULT FROM PAY_INTENT WHERE ID = ?"), {older}).toString();
    EXPECT_TRUE(olderResult.startsWith(QStringLiteral("STAFF|"))) << olderResult.toStdString();
    for (const char *figure : {"before 0", "due 8000", "the note log 0"})
        EXPECT_TRUE(olderResult.contains(QLatin1String(figure))) << figure << " " << olderResult.toStdString();
    EXPECT_EQ(tdb.rows(QStringLiteral("SELECT STATE, RESULT FROM PAY_INTENT WHERE ID = ?"), {newer}),
              QStringList{QStringLiteral("DONE|machine=10000;logged=10000")});
}

// A kill while the start-up asked the machine what it took: with no pay-back of it on record
// nothing moved, and the next start asks again and gives back what the log lacks; once a
// pay-back was asked, the next start leaves the acceptance to staff and asks nothing.
class ProbeCutOffTest
    : public CheckoutPathsTest
    , public ::testing::WithParamInterface<bool>
{
};

TEST_P(ProbeCutOffTest, IsAskedAgainOnlyWhileNoPaybackOfItWasAsked)
{
    const bool paybackAsked = GetParam();
    addItem(1, 1); // 16,000 won
    ASSERT_TRUE(co->TableSave());
    CashLogRow log;
    log.ORDNO = rec.ORDER_TIME;
    log.INPUTDT = log.ORDNO;
    log.INPUT_5000 = 1;
    ASSERT_EQ(insertCashLogRow(log, co->database()).type(), QSqlError::NoError);
    const qint64 accept = payintent::open(co->database(), payintent::forOrder(rec, payintent::Kind::Accept, 1, 16000,
                                                                              QStringLiteral("CASH"),
                                                                              QStringLiteral("before=0;due=16000")));
    ASSERT_TRUE(payintent::settle(co->database(), accept, payintent::State::Working, QStringLiteral("probe")));
    if (paybackAsked) {
        moneyguard::Request p =
            moneyguard::Request::forThing(moneyguard::For::order(rec.ORDER_TIME), moneyguard::Effect::Payback, 5000,
                                          QStringLiteral("CASH"), QStringLiteral("command=$04,1,5000"));
        p.partOf = accept;
        ASSERT_GT(moneyguard::MoneyGuard(co->database()).begin(p).id, 0);
    }
    server.addReply(QStringLiteral("$05"), "$05,1,0,10000,\r\n");
    server.addReply(QStringLiteral("$04"), "$04,8,0,5000,5000,0,0,5,\r\n");
    restart();
    if (!paybackAsked) {
        ASSERT_TRUE(FramePeer::waitUntil([&] { return server.lines().size() >= 2; }, int(kWaitLimit.count())));
        EXPECT_EQ(server.lines(), (QList<QByteArray>{"$05,0", "$04,1,5000"}));
        EXPECT_EQ(tdb.rows(QStringLiteral("SELECT STATE, RESULT FROM PAY_INTENT WHERE ID = ?"), {accept}),
                  QStringList{QStringLiteral("DONE|machine=10000;logged=5000;payback=5000")});
        EXPECT_FALSE(payintent::blocksOrder(co->database(), QStringLiteral("1"), rec.ORDER_TIME));
        EXPECT_EQ(rec.RECV_AMT, 5000);
    } else {
        EXPECT_TRUE(server.lines().isEmpty());
        EXPECT_EQ(tdb.scalar(QStringLiteral("SELECT STATE FROM PAY_INTENT WHERE ID = ?"), {accept}).toString(),
                  QStringLiteral("STAFF"));
        EXPECT_TRUE(payintent::blocksOrder(co->database(), QStringLiteral("1"), rec.ORDER_TIME));
    }
}

INSTANTIATE_TEST_SUITE_P(Records, ProbeCutOffTest, ::testing::Bool(),
                         [](const auto &info) { return std::string(info.param ? "PaybackAsked" : "NoPaybackAsked"); });

// "Cancel all" touched again while the machine pays back the order's notes: the notes are
// paid back once.
TEST_F(CheckoutPathsTest, ASecondCancelDuringThePayBackPaysNothingAgain)
{
    ASSERT_TRUE(co->TableSave());
    CashLogRow log;
    log.ORDNO = rec.ORDER_TIME;
    log.INPUTDT = log.ORDNO;
    log.INPUT_5000 = 1;
    ASSERT_EQ(insertCashLogRow(log, co->database()).type(), QSqlError::NoError);
    server.addReply(QStringLiteral("$04"), "$04,8,0,5000,5000,0,0,5,\r\n");
    server.addReply(QStringLiteral("$04"), "$04,8,0,5000,5000,0,0,5,\r\n");
    // runs inside the first call's wait for the machine
    QTimer::singleShot(0, [&] { co->OrderDelete(); });
    co->OrderDelete();
    FramePeer::waitUntil([&] { return server.lines().size() >= 2; }, 1000);
    EXPECT_EQ(server.lines(), QList<QByteArray>{"$04,1,5000"});
    EXPECT_EQ(openOrders(), 0);
    EXPECT_EQ(openorder::lastNoteCount(co->database(), QStringLiteral("1"), log.ORDNO).total(), 0);
}

// The order's notes (5,000 won) go back when it is given up. Whatever the machine answers,
// the pay-back's record ends settled with its outcome, what the machine did not pay out is on
// the order's "0" voucher row, and the note log holds nothing, so nothing is paid twice.
struct PaybackCase
{
    const char *name;
    QList<QByteArray> answers; // to each "$04" in turn
    int sends;
    int owed;                   // on the voucher row
    int r1000;                  // notes the machine reports paid out
    const char *state = "DONE"; // the pay-back's record at the end (STAFF: staff settle it)
};

void PrintTo(const PaybackCase &c, std::ostream *os)
{
    *os << c.name;
}

const QByteArray kBusy = "$04,8,2,\r\n";
// clang-format off
const PaybackCase kPaybackCases[] = {
    {"paid", {"$04,8,0,5000,5000,0,0,5,\r\n"}, 1, 0, 5},
    {"short", {"$04,8,1,5000,2000,0,0,2,\r\n"}, 1, 3000, 2},
    // the machine says it paid part, not what: staff settle it, no voucher for it
    {"garbled shortage", {"\xff\xfe$04,8,1,5x00,#,0,0,0,\r\n"}, 1, 0, 0, "STAFF"},
    {"busy then paid", {kBusy, "$04,8,0,5000,5000,0,0,5,\r\n"}, 2, 0, 5},
    // the machine said it paid none of it: owed on the voucher
    {"paid nothing", {"$04,8,1,5000,0,0,0,0,\r\n"}, 1, 5000, 0},
    // no final word (busy to the last send, or silent): a late answer may still pay the notes
    // out, so they are not owed on a voucher; staff settle it
    {"busy at every send", {kBusy, kBusy, kBusy, kBusy}, 4, 0, 0, "STAFF"},
    {"silent", {}, 1, 0, 0, "STAFF"},
};
// clang-format on

class PaybackCases
    : public CheckoutPathsTest
    , public ::testing::WithParamInterface<PaybackCase>
{
};

TEST_P(PaybackCases, AGivenUpOrdersNotesGoBackOnceOnRecord)
{
    const PaybackCase &c = GetParam();
    ASSERT_TRUE(co->TableSave());
    const QString stamp = rec.ORDER_TIME;
    CashLogRow log;
    log.ORDNO = stamp;
    log.INPUTDT = stamp;
    log.INPUT_5000 = 1;
    ASSERT_EQ(insertCashLogRow(log, co->database()).type(), QSqlError::NoError);
    for (const QByteArray &a : c.answers)
        server.addTurnReply(QStringLiteral("$04"), a);
    if (c.answers.isEmpty())
        cashReplyWait(300); // nothing answers: the limit is the only way the wait ends
    co->OrderDelete();
    QList<QByteArray> sent;
    for (int n = 0; n < c.sends; ++n)
        sent << "$04,1,5000";
    EXPECT_EQ(server.lines(), sent);
    EXPECT_EQ(
        tdb.rows(QStringLiteral("SELECT KIND, AMOUNT, STATE, REQKEYS FROM PAY_INTENT")),
        QStringList{
            QStringLiteral("PAYOUT|5000|%1|purpose=payback;command=$04,1,5000;log=5000").arg(QLatin1String(c.state))});
    EXPECT_EQ(openorder::lastNoteCount(co->database(), QStringLiteral("1"), stamp).total(), 0);
    EXPECT_EQ(tdb.rows(QStringLiteral("SELECT SALEGB, REQ_AMT, RES_AMT, RETURN_1000 FROM KIOSK_CASH")),
              c.owed ? QStringList{QStringLiteral("0|5000|%1|%2").arg(c.owed).arg(c.r1000)} : QStringList());
    EXPECT_EQ(openOrders(), 0);
    // a pay-back staff must settle stops charging until they do
    EXPECT_EQ(payintent::blocksOrder(co->database(), QStringLiteral("1"), rec.ORDER_TIME),
              QLatin1String(c.state) == "STAFF");
}

INSTANTIATE_TEST_SUITE_P(Answers, PaybackCases, ::testing::ValuesIn(kPaybackCases),
                         [](const auto &info) { return caseName(info.param.name); });

// A silent pay-back answered after the kiosk gave it to staff, all paid: the record is settled
// from the answer (staff can no longer put the same notes on a voucher) and the paid notes are
// journalled once.
TEST_F(CheckoutPathsTest, ALatePayBackAnswerSettlesItsStaffRecord)
{
    ASSERT_TRUE(co->TableSave());
    const QString stamp = rec.ORDER_TIME;
    CashLogRow log;
    log.ORDNO = stamp;
    log.INPUTDT = stamp;
    log.INPUT_5000 = 1;
    ASSERT_EQ(insertCashLogRow(log, co->database()).type(), QSqlError::NoError);
    cashReplyWait(300);
    co->OrderDelete();
    ASSERT_EQ(tdb.rows(QStringLiteral("SELECT STATE FROM PAY_INTENT")), QStringList{QStringLiteral("STAFF")});
    server.sendToClients("$04,8,0,5000,5000,0,0,5,\r\n");
    ASSERT_TRUE(
        waitUntil([&] { return tdb.rows(QStringLiteral("SELECT STATE FROM PAY_INTENT")) != QStringList{"STAFF"}; }));
    EXPECT_EQ(tdb.rows(QStringLiteral("SELECT STATE FROM PAY_INTENT")), QStringList{QStringLiteral("DONE")});
    EXPECT_FALSE(payintent::blocksOrder(co->database(), QStringLiteral("1"), rec.ORDER_TIME));
    bool ok = false;
    EXPECT_TRUE(payintent::awaitingStaff(co->database(), QStringLiteral("1"), &ok).isEmpty());
    EXPECT_TRUE(ok);
}

// A kill came after the machine answered a pay-back of the order's notes and before its
// outcome was committed: the record is open, the note log still counts the notes. The start
// gives the record to staff and clears the note log; the customer is told to call staff, and
// neither the start nor the next cancel pays the notes again.
TEST_F(CheckoutPathsTest, APayBackCutOffBeforeItsRecordIsNeverPaidAgain)
{
    QString stamp;
    qint64 id = 0;
    ASSERT_NO_FATAL_FAILURE(openPaybackOfOneNote(stamp, id));
    server.addReply(QStringLiteral("$04"), "$04,8,0,5000,5000,0,0,5,\r\n");
    restart();
    EXPECT_EQ(tdb.scalar(QStringLiteral("SELECT STATE FROM PAY_INTENT WHERE ID = ?"), {id}).toString(),
              QStringLiteral("STAFF"));
    EXPECT_EQ(openorder::lastNoteCount(co->database(), QStringLiteral("1"), stamp).total(), 0);
    EXPECT_EQ(folder.todaysLog().count(QStringLiteral("5,000원의 반환이 확인되지 않았습니다")), 1);
    EXPECT_EQ(devices->sms.size(), 1);
    EXPECT_TRUE(payintent::blocksOrder(co->database(), QStringLiteral("1"), rec.ORDER_TIME));
    ASSERT_EQ(cart->model.lines().size(), 1u); // offered again, holding nothing
    EXPECT_EQ(rec.RECV_AMT, 0);
    co->OrderDelete();
    FramePeer::waitUntil([&] { return !server.lines().isEmpty(); }, 300);
    EXPECT_TRUE(server.lines().isEmpty());
    EXPECT_EQ(openOrders(), 0);
    EXPECT_TRUE(tdb.rows(QStringLiteral("SELECT SALEGB FROM KIOSK_CASH")).isEmpty());
    EXPECT_EQ(tdb.rows(QStringLiteral("SELECT STATE FROM PAY_INTENT")), QStringList{QStringLiteral("STAFF")});
}

// The pay-back's record could not be settled (the store refused the commit) and the notes
// still count as held: a second cancel in the same run asks the machine for nothing.
TEST_F(CheckoutPathsTest, AnOpenPayBackOfTheOrderIsNotAskedAgain)
{
    QString stamp;
    qint64 id = 0;
    ASSERT_NO_FATAL_FAILURE(openPaybackOfOneNote(stamp, id));
    server.addReply(QStringLiteral("$04"), "$04,8,0,5000,5000,0,0,5,\r\n");
    co->OrderDelete();
    FramePeer::waitUntil([&] { return !server.lines().isEmpty(); }, 300);
    EXPECT_TRUE(server.lines().isEmpty());
    EXPECT_EQ(tdb.rows(QStringLiteral("SELECT ID, STATE FROM PAY_INTENT")),
              QStringList{QStringLiteral("%1|STAFF").arg(id)});
    EXPECT_EQ(openorder::lastNoteCount(co->database(), QStringLiteral("1"), stamp).total(), 0);
    EXPECT_EQ(folder.todaysLog().count(QStringLiteral("5,000원의 반환이 확인되지 않았습니다")), 1);
    EXPECT_EQ(openOrders(), 0);
}

// An order given up while it holds a points use (the use stays taken at the service): the use
// goes on record for staff with its transaction instead of leaving with the order's rows.
TEST_F(CheckoutPathsTest, AGivenUpOrderHoldingAPointsUseLeavesTheUseToStaff)
{
    ASSERT_TRUE(co->TableSave());
    ASSERT_TRUE(exec(QStringLiteral("UPDATE HTABLE_SUB SET POINTSEQ = 7, POINTAMT = 1500, POINTTRNO = 'TX55', "
                                    "POINTMEMNO = 'G0042'")));
    co->OrderDelete();
    EXPECT_EQ(openOrders(), 0);
    EXPECT_EQ(tdb.rows(QStringLiteral("SELECT KIND, STATE, AMOUNT FROM PAY_INTENT")), QStringList{"POINTS|STAFF|1500"});
    EXPECT_TRUE(
        tdb.scalar(QStringLiteral("SELECT REQKEYS FROM PAY_INTENT")).toString().contains(QStringLiteral("trans=TX55")));
    EXPECT_EQ(devices->sms.size(), 1);

    // an order without a use leaves nothing on record
    ASSERT_TRUE(exec(QStringLiteral("DELETE FROM PAY_INTENT")));
    ASSERT_TRUE(co->TableSave());
    co->OrderDelete();
    EXPECT_EQ(openOrders(), 0);
    EXPECT_TRUE(tdb.rows(QStringLiteral("SELECT KIND FROM PAY_INTENT")).isEmpty());
}

TEST_F(CheckoutPathsTest, AMachineThatCannotSayWhatItTookLeavesTheOrderToStaff)
{
    ASSERT_TRUE(co->TableSave());
    const qint64 accept = payintent::open(
        co->database(), payintent::forOrder(rec, payintent::Kind::Accept, 1, 8000, QStringLiteral("CASH"), {}));
    cashReplyWait(300);
    restart(); // the machine never answers "$05"
    EXPECT_EQ(server.lines(), QList<QByteArray>{"$05,0"});
    EXPECT_EQ(tdb.scalar(QStringLiteral("SELECT STATE FROM PAY_INTENT WHERE ID = ?"), {accept}).toString(),
              QStringLiteral("STAFF"));
    EXPECT_TRUE(payintent::blocksOrder(co->database(), QStringLiteral("1"), rec.ORDER_TIME));
    EXPECT_EQ(devices->sms.size(), 1);
}

// Change asked of the machine before a restart whose answer is not on record: the order is
// sold (the notes cover it), but the change is neither paid again nor put on a voucher; staff
// settle it and the customer is told to call them.
TEST_F(CheckoutPathsTest, ChangeOfUnknownOutcomeGoesToStaffNotOnAVoucher)
{
    ASSERT_TRUE(co->TableSave());
    CashLogRow log;
    log.ORDNO = rec.ORDER_TIME;
    log.INPUTDT = log.ORDNO;
    log.INPUT_10000 = 1;
    ASSERT_EQ(insertCashLogRow(log, co->database()).type(), QSqlError::NoError);
    const qint64 payout = payintent::open(
        co->database(), payintent::forOrder(rec, payintent::Kind::Payout, 1, 2000, QStringLiteral("CASH"),
                                            QStringLiteral("purpose=change;command=$04,1,2000")));
    restart();
    EXPECT_EQ(sales(), 1);
    EXPECT_EQ(openOrders(), 0);
    EXPECT_TRUE(cashRows().isEmpty()); // no voucher, no paid-out row
    EXPECT_TRUE(folder.todaysLog().contains(QStringLiteral("거스름돈 2,000원의 지급이 확인되지 않았습니다.")));
    EXPECT_TRUE(server.lines().isEmpty());

    // staff find the machine did not pay: a voucher for the change
    const paychecks::Outcome out =
        paychecks::decide(co->database(), payintent::byId(co->database(), payout), paychecks::Decision::NotPaidOut);
    ASSERT_TRUE(out.ok) << out.text.toStdString();
    ASSERT_EQ(cashRows().size(), 1);
    EXPECT_TRUE(cashRows().at(0).startsWith(QStringLiteral("1|2000|2000|0|"))) << cashRows().at(0).toStdString();
    EXPECT_FALSE(out.voucherCode.isEmpty());
}

// The same order whose sale the store refuses at the start: the change is told once, not at
// every try, and the sale is made once the store takes it, still with nothing paid out.
TEST_F(CheckoutPathsTest, ChangeOfUnknownOutcomeIsToldOnceWhileTheSaleWaitsForTheStore)
{
    TestWaitClock clock;
    co->setSaleRetryClock(&clock);
    ASSERT_TRUE(co->TableSave());
    CashLogRow log;
    log.ORDNO = rec.ORDER_TIME;
    log.INPUTDT = log.ORDNO;
    log.INPUT_10000 = 1;
    ASSERT_EQ(insertCashLogRow(log, co->database()).type(), QSqlError::NoError);
    ASSERT_GT(payintent::open(co->database(),
                              payintent::forOrder(rec, payintent::Kind::Payout, 1, 2000, QStringLiteral("CASH"),
                                                  QStringLiteral("purpose=change;command=$04,1,2000"))),
              0);
    failOn(QStringLiteral("HSALETOTAL"), QStringLiteral("BEFORE INSERT"));
    restart();
    for (qint64 t = 5000; t <= 20000; t += 5000)
        clock.advanceTo(t);
    EXPECT_EQ(sales(), 0);
    EXPECT_EQ(folder.todaysLog().count(QStringLiteral("거스름돈 2,000원의 지급이 확인되지 않았습니다.")), 1);
    ASSERT_TRUE(exec(QStringLiteral("DROP TRIGGER T_FAIL_HSALETOTAL")));
    clock.advanceTo(25000);
    EXPECT_EQ(sales(), 1);
    EXPECT_EQ(openOrders(), 0);
    EXPECT_TRUE(cashRows().isEmpty());
    EXPECT_TRUE(server.lines().isEmpty());
}

// A sale whose outputs a kill cut off: its open order and its mark are kept, and the start
// runs what was left, the kitchen first, each ticket saying it is printed again.
TEST_F(CheckoutPathsTest, OutputsCutOffByAKillRunAtTheStartKitchenFirst)
{
    kioskSettings().useBell = true;
    struct Case
    {
        const char *done;
        QStringList ran;
    };
    // clang-format off
    const Case cases[] = {
        {"", {"KitPrn", "LEETEKCall", "OrderKitPrn", "PrintReceipt"}},
        {"LEETEKCall,KitPrn", {"OrderKitPrn", "PrintReceipt"}},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.done);
        if (cart->model.lines().empty())
            addItem(1, 1);
        ASSERT_TRUE(co->TableSave());
        salesave::Options o;
        o.pendingOutputs = co->standardOutputNames().join(QLatin1Char(','));
        EXPECT_EQ(o.pendingOutputs, QStringLiteral("LEETEKCall,KitPrn,OrderKitPrn,PrintReceipt,NoTakeoutLabel"));
        const salesave::Result r = salesave::saleSave(co->database(), cart->model, 1, rec, o);
        ASSERT_TRUE(r.saved);
        ASSERT_GT(r.outputsMark, 0);
        EXPECT_EQ(openOrders(), 1); // their source
        if (*c.done)
            ASSERT_TRUE(payintent::addKeys(co->database(), r.outputsMark,
                                           QStringLiteral("done=") + QString::fromLatin1(c.done)));
        server.clear();
        co->outputs.clear();
        restart();
        EXPECT_EQ(co->outputs, c.ran);
        EXPECT_EQ(openOrders(), 0);
        EXPECT_EQ(tdb.scalar(QStringLiteral("SELECT STATE FROM PAY_INTENT WHERE ID = ?"), {r.outputsMark}).toString(),
                  QStringLiteral("DONE"));
        const bool kitchen = c.ran.contains(QStringLiteral("KitPrn"));
        FramePeer::waitUntil([&] { return !kitchen || !server.frames().isEmpty(); }, int(kWaitLimit.count()));
        EXPECT_EQ(!server.frames().isEmpty(), kitchen);
        for (const ReceivedFrame &f : server.frames())
            EXPECT_TRUE(f.payload.contains(QStringLiteral("** 재출력 **"))) << f.payload.toStdString();
        co->outputs.clear();
        restart(); // run once
        EXPECT_TRUE(co->outputs.isEmpty());
    }
    EXPECT_EQ(sales(), 2);

    // a sale run to its end leaves neither its order nor its mark
    addItem(1, 1);
    co->imCREDITClick(w->imCREDIT);
    EXPECT_EQ(sales(), 3);
    EXPECT_EQ(openOrders(), 0);
    EXPECT_EQ(tdb.rows(QStringLiteral("SELECT STATE FROM PAY_INTENT WHERE KIND = 'OUTPUTS' ORDER BY ID")),
              (QStringList{"DONE", "DONE", "DONE"}));
}

// At a start the cash rows held on disk reach the journal before the pass over the payment
// records reads it: change the machine paid while the store was down is found paid, never sent
// to staff as of unknown outcome (with an SMS), and no voucher is owed for it.
TEST_F(CheckoutPathsTest, StartUpJournalsHeldRowsBeforeThePassReadsTheJournal)
{
    ASSERT_TRUE(co->TableSave());
    rec.MJDT = businessDay().SALEORIGIN;
    rec.POSNO = settings().CurPosNO;
    rec.REQ_AMT = 2000;
    rec.RETURN_1000 = 2;
    const qint64 payout = payintent::open(
        co->database(), payintent::forOrder(rec, payintent::Kind::Payout, 1, 2000, QStringLiteral("CASH"),
                                            QStringLiteral("purpose=change;command=$04,1,2000")));
    ASSERT_GT(payout, 0);
    HeldCashRows disk(co->heldRows().folder());
    QString file;
    ASSERT_TRUE(disk.hold(saleCashRow(rec, QStringLiteral("3")), QDateTime::currentDateTime(), &file));
    ASSERT_EQ(co->heldRows().pending().size(), 1);
    devices->sms.clear();
    restart();
    EXPECT_TRUE(co->heldRows().pending().isEmpty());
    EXPECT_EQ(tdb.rows(QStringLiteral("SELECT SALEGB, REQ_AMT, RES_AMT, RETURN_1000 FROM KIOSK_CASH")),
              QStringList{"3|2000|0|2"});
    EXPECT_EQ(tdb.scalar(QStringLiteral("SELECT STATE FROM PAY_INTENT WHERE ID = ?"), {payout}).toString(),
              QStringLiteral("DONE"));
    EXPECT_TRUE(devices->sms.isEmpty()) << devices->sms.join('|').toStdString();
}

// The start-up runs from the program once, not from the window's show: showing the screen
// again or a second call does not run the pass again, nor does the reload after manager mode
// (which resumes the order only).
TEST_F(CheckoutPathsTest, StartUpRunsOnceAndNotFromTheShow)
{
    auto before = [&] { return folder.todaysLog().count(QStringLiteral("start-up: payment records")); };
    const int once = before();
    EXPECT_EQ(once, 1); // open() ran it as the program does
    w->hide();
    w->show();
    QApplication::processEvents();
    w->runStartUp();
    postMainScreenCommand(101);
    QApplication::processEvents();
    w->Timer2.stop();
    EXPECT_EQ(before(), once);
}

} // namespace
