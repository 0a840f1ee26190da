#include "CashServerLink.h"
#include "support/TestCustomer.h"
#include "FramePeer.h"
#include "ModalAnswers.h"
#include "NiceAnswers.h"
#include "VorlaAnswers.h"
#include "PreorderFixture.h"
#include "support/Finger.h"
#include "support/Pty.h"
#include "support/TestWaitClock.h"
#include "support/TestPaths.h"
#include "support/Finger.h"
#include "support/Visibility.h"
#include "support/WaitUntil.h"

#include "app/CheckoutDialogs.h"
#include "checkout/CheckoutDialogs.h"
#include "core/runtime/Cp949.h"
#include "core/store/DataModule.h"
#include "core/store/Database.h"
#include "core/runtime/Clock.h"
#include "support/FirebirdServer.h"
#include "support/StoreOnServer.h"
#include "core/store/Numbering.h"
#include "core/store/CashJournal.h"
#include "core/store/HeldCashRows.h"
#include "core/runtime/Log.h"
#include "core/runtime/Paths.h"
#include "core/widgets/TfmMessage.h"
#include "core/devices/CashLink.h"
#include "core/devices/CashReplyRegistry.h"
#include "core/devices/SerialDevices.h"
#include "core/widgets/ScreenWidgets.h"
#include "preorder/PreorderPayStore.h"
#include "preorder/PreorderStore.h"
#include "preorder/TfmPREODER_Payment.h"
#include "payment/card/SignPad.h"
#include "payment/card/TfmCREDIT_01.h"
#include "payment/cash/TfmCASH_01.h"
#include "checkout/KioskCheckout.h"
#include "sale/OrderPaymentKey.h"
#include "sale/MoneyGuard.h"
#include "sale/PaymentIntents.h"
#include "manager/sales/PaymentChecks.h"
#include "core/settings/Settings.h"
#include "core/text/Message.h"

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStringEncoder>
#include <QTimer>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlError>
#include <QTest>
#include <QTreeWidget>
#include <optional>

namespace {

// Plays the payment dialogs as the real ones leave the store and the order record: the cash
// dialog logs the notes under the order's stamp, the card dialog stores its Van row and the
// key in the header of the open order it pays.
struct PayDialogs : ICheckoutDialogs
{
    QSqlDatabase db;
    TORDER_REC_AMT *order = nullptr; // the record of the order the screen pays
    QStringList calls;
    bool pay = true;
    int cashIn = 0;
    int cardRequests = 0;
    QString monthsHint = QStringLiteral("3|");
    VorlaRequest vorla;
    int cardKey = 12;
    QString keyAtPay; // CARDSEQ of the pre-order's header right after the card dialog

    QList<int> recvGiven;          // cash already taken, as each cash dialog was handed it
    std::function<void()> during;  // what a look at the screen finds while a dialog is open
    std::function<void()> closing; // what happens as a paying dialog closes, its rows stored

    bool payCash(const QList<CheckoutListRow> &, int payAmt, int recv, int, int, int) override
    {
        calls << QStringLiteral("cash %1 table %2").arg(payAmt).arg(tableNo);
        recvGiven << recv;
        if (during)
            during();
        if (!pay)
            return false;
        TORDER_REC_AMT &o = *order;
        o.INPUT_10000 = cashIn / 10000;
        o.INPUT_1000 = (cashIn % 10000) / 1000;
        CashLogRow log;
        log.TABLENO = tableNo;
        log.ORDNO = o.ORDER_TIME;
        log.INPUTDT = o.ORDER_TIME;
        log.INPUT_10000 = o.INPUT_10000;
        log.INPUT_1000 = o.INPUT_1000;
        EXPECT_EQ(insertCashLogRow(log, db).type(), QSqlError::NoError);
        o.RECV_AMT = cashIn;
        o.SEND_AMT = payAmt - cashIn;
        o.CASH_AMT = payAmt;
        if (closing)
            closing();
        return true;
    }
    void askCashReceipt() override { calls << QStringLiteral("receipt question"); }
    bool payCard(const QList<CheckoutListRow> &, int tag, qint64 payAmt) override
    {
        calls << QStringLiteral("card %1 %2 table %3").arg(tag).arg(payAmt).arg(tableNo);
        ++cardRequests;
        if (during)
            during();
        if (!pay)
            return false;
        approve(payAmt);
        if (closing)
            closing();
        return true;
    }
    bool askVorlaMonths(qint64 total, QString *hint) override
    {
        calls << QStringLiteral("months %1").arg(total);
        *hint = monthsHint;
        return true;
    }
    bool payVorla(const VorlaRequest &r) override
    {
        calls << QStringLiteral("vorla table %1").arg(tableNo);
        vorla = r;
        if (pay)
            approve(qint64(r.GetAmount));
        return pay;
    }
    bool payPrepaid(int) override { return false; }
    int choosePayment(const QList<CheckoutListRow> &) override { return 0; }

    void approve(qint64 amount)
    {
        TORDER_REC_AMT &o = *order;
        EXPECT_TRUE(db.transaction());
        QSqlQuery q(db);
        q.prepare(QStringLiteral("INSERT INTO VAN (ISEQ, PASSNO, SALEDATE, MONTHDIV, TRKDATA, CRDKND, CR, STRS) VALUES "
                                 "(:K, '30001234', '20240315123500', '00', '9411-****-****-1234', 'BC카드', '1', '')"));
        q.bindValue(QStringLiteral(":K"), cardKey);
        EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
        OpenOrderRef order{QStringLiteral("1"), tableNo};
        QString error;
        EXPECT_TRUE(writeOrderPaymentKey(db, order, PaymentKeyColumn::CardSeq, cardKey, &error)) << error.toStdString();
        EXPECT_TRUE(db.commit());
        QSqlQuery k(db);
        k.exec(QStringLiteral("SELECT CARDSEQ FROM HTABLE_SUB WHERE TABLENO = %1").arg(tableNo));
        keyAtPay = k.next() ? k.value(0).toString() : QString();
        o.CARDSEQ = cardKey;
        o.CARD_AMT = int(amount);
        o.CARD_APPR_NO = QStringLiteral("30001234");
        o.CARD_NO = QStringLiteral("9411-****-****-1234");
    }
};

struct Item
{
    const char *code, *name;
    int danga, qty, amount;
    const char *vat;
};

class PreorderPaymentTest : public PreorderTest
{
public:
    PreorderPaymentTest()
    {
        for (int n = 1; n <= 160; ++n)
            lang().sMSG_ARRAY_COMMON[size_t(n)] = QStringLiteral("[공통%1]").arg(n);
        dialogs = std::make_shared<PayDialogs>();
        dialogs->db = tdb.db();
        dialogs->order = &rec;
        kioskSettings().useVorla = true;
        kioskSettings().TICKET_OPTION = 0;
        settings().useRecPrn = false;
    }
    ~PreorderPaymentTest() override
    {
        screen.reset();
        payouts.reset();
        link.reset();
        CashReplyRegistry::instance().reset();
        qputenv("KIOSK_TEST_MSGBOX", "OK"); // every message box answers at once (the tests' default)
    }

    void store(int table, const QString &stamp, const QString &memName, int ordNo, const std::vector<Item> &items)
    {
        int total = 0;
        for (const Item &it : items) {
            ASSERT_TRUE(
                tdb.exec(QStringLiteral("INSERT INTO HTABLE (ISEQ, TABLENO, POSNO, STOCKCODE, STOCKNAME, DANGA, "
                                        "QTY, AMOUNT, OTIME, ORDNO, VATGB, KITPRN, UNIT, CHECKIN) VALUES "
                                        "(?, ?, 1, ?, ?, ?, ?, ?, ?, ?, ?, '1', 0, '123456')"),
                         {++iseq, table, QString::fromUtf8(it.code), QString::fromUtf8(it.name), it.danga, it.qty,
                          it.amount, stamp, ordNo, QString::fromUtf8(it.vat)}));
            total += it.amount;
        }
        ASSERT_TRUE(
            tdb.exec(QStringLiteral("INSERT INTO HTABLE_SUB (POSNO, TABLENO, GAKSU, SALEDT, AMOUNT, ORDNO, DLNAME, "
                                    "MEMNAME) VALUES (1, ?, 1, '20240315', ?, ?, ?, ?)"),
                     {table, total, ordNo, stamp, memName}));
    }
    // Two pre-orders and the ordering screen's open order (table 1).
    void storeThree()
    {
        store(1, QStringLiteral("20240315110000"), QString(), 7, {{"A001", "김치찌개", 4500, 1, 4500, "과세"}});
        store(2, QStringLiteral("20240315093005"), QStringLiteral("01012345678"), 31,
              {{"A001", "김치찌개", 4500, 2, 9000, "과세"}, {"A003", "공기밥", 2000, 1, 2000, "과세"}});
        store(3, QStringLiteral("20240315101112"), QStringLiteral("01099998888"), 32,
              {{"B001", "소주", 5000, 1, 5000, "과세"}});
    }

    TfmPREODER_Payment &open()
    {
        PreorderPayServices s;
        s.dbConnection = storeConnection.isEmpty() ? tdb.connectionName() : storeConnection;
        s.dialogs = realDialogs ? realDialogs : std::shared_ptr<ICheckoutDialogs>(dialogs);
        s.cash = link.get();
        s.printer = serial.get();
        s.playVoice = [this](int n) { voices << n; };
        s.dispenseLimitMs = dispenseLimitMs;
        s.dispenseClock = dispenseClock;
        s.heldRowsFolder = folder.file(QStringLiteral("held-cash-rows"));
        s.saleRetryClock = &retryClock;
        s.payouts = payouts;
        s.heldCash = heldCash;
        s.staffCall = [this](const QString &reason) {
            staffCalls << reason;
            return staffCallTaken;
        };
        s.onBookingStep = [this](const char *step, QString *error) {
            if (onStep)
                onStep(step);
            if (failAt == QLatin1String(step)) {
                *error = QStringLiteral("forced");
                return false;
            }
            return true;
        };
        screen = std::make_unique<TfmPREODER_Payment>(order, s);
        screen->show();
        EXPECT_TRUE(waitExposed(screen.get()));
        return *screen;
    }
    QTreeWidgetItem *rowOfTable(int table) const
    {
        for (int i = 0; i < screen->LV->topLevelItemCount(); ++i)
            if (screen->LV->topLevelItem(i)->text(1).toInt() == table)
                return screen->LV->topLevelItem(i);
        return nullptr;
    }
    // Staff touch the pre-order's row in the list, once the cover a payment leaves over the list
    // for a moment has come down.
    void select(int table)
    {
        QTreeWidgetItem *it = rowOfTable(table);
        ASSERT_TRUE(it);
        QWidget *rows = screen->LV->viewport();
        const QPoint at = screen->LV->visualItemRect(it).center();
        waitUntil([&] { return bool(customerCanTouchAt(rows, at)); });
        ASSERT_TRUE(fingerTouchAt(rows, at));
        ASSERT_EQ(screen->LV->currentItem(), it);
    }
    void connectCash()
    {
        link = connectedCashLink(server);
        ASSERT_TRUE(link);
        CashReplyRegistry::instance().setActiveWindowProvider([this] { return screen.get(); });
    }
    void openPrinter()
    {
        ASSERT_TRUE(printer.ok());
        serial = std::make_unique<SerialDevices>([] { return SerialRuntimeConfig{}; });
        serial->billComm.setPortName(printer.slavePath());
        ASSERT_TRUE(serial->billComm.open(QIODevice::ReadWrite));
    }
    QStringList dispenses() const
    {
        QStringList out;
        for (const QByteArray &l : server.lines())
            if (l.startsWith("$04"))
                out << QString::fromLatin1(l);
        return out;
    }

    std::shared_ptr<PayDialogs> dialogs;
    std::shared_ptr<ICheckoutDialogs> realDialogs; // when set, the screen pays through these
    CashServerPeer server;
    std::unique_ptr<CashLink> link;
    Pty printer;
    std::unique_ptr<SerialDevices> serial;
    std::unique_ptr<TfmPREODER_Payment> screen;
    // What staff's screens keep of a closed screen's pay-out still awaiting the machine.
    std::shared_ptr<PreorderPayouts> payouts = std::make_shared<PreorderPayouts>();
    // The kiosk's staff calls about pay-out records that hold the cash machine.
    std::shared_ptr<HeldCashCalls> heldCash = std::make_shared<HeldCashCalls>();
    int dispenseLimitMs = kFarLimitMs;  // the machine answers unless a test says otherwise
    WaitClock *dispenseClock = nullptr; // the pay-out's wait clock, the real one unless set
    QList<int> voices;
    QString failAt;
    std::function<void(const char *)> onStep;
    int iseq = 0;
    TestWaitClock retryClock;   // a refused booking's tries
    QStringList staffCalls;     // the staff-call tickets' reasons
    bool staffCallTaken = true; // a route took the staff call's ticket
    QString storeConnection;    // the screen's store when not the test's own file
};

TEST(PreorderStamp, MasksAndUnmasks)
{
    EXPECT_EQ(prepay::GET_DATE_MASK(QStringLiteral("20240315093005")), QStringLiteral("2024-03-15 09:30:05"));
    EXPECT_EQ(prepay::GET_MASK_DATE(QStringLiteral("2024-03-15 09:30:05")), QStringLiteral("20240315093005"));
}

struct TotalsCase
{
    const char *name;
    std::vector<prepay::ItemRow> rows;
    int qty;
    qint64 total, noNet, vat, net;
};

class PreorderTotals : public ::testing::TestWithParam<TotalsCase>
{
};

prepay::ItemRow row(int qty, qint64 amount, const char *vat)
{
    prepay::ItemRow r;
    r.qty = qty;
    r.amount = amount;
    r.vatGb = QString::fromUtf8(vat);
    return r;
}

TEST_P(PreorderTotals, SplitsTheTax)
{
    const TotalsCase &c = GetParam();
    const prepay::Totals t = prepay::totalsOf(c.rows);
    EXPECT_EQ(t.qty, c.qty);
    EXPECT_EQ(t.total, c.total);
    EXPECT_EQ(t.noNet, c.noNet);
    EXPECT_EQ(t.vat, c.vat);
    EXPECT_EQ(t.net, c.net);
}

// Worked by hand: VAT = (total - tax free) / 11 truncated, NET = total - VAT - tax free.
INSTANTIATE_TEST_SUITE_P(
    Hand, PreorderTotals,
    ::testing::Values(
        TotalsCase{"two taxed rows", {row(2, 9000, "과세"), row(1, 2000, "과세")}, 3, 11000, 0, 1000, 10000},
        TotalsCase{"ten thousand", {row(1, 10000, "과세")}, 1, 10000, 0, 909, 9091},
        TotalsCase{"tax free row", {row(1, 11000, "과세"), row(1, 5000, "면세")}, 2, 16000, 5000, 1000, 10000},
        TotalsCase{"nothing", {}, 0, 0, 0, 0, 0}),
    [](const auto &info) {
        std::string n = info.param.name;
        std::replace(n.begin(), n.end(), ' ', '_');
        return n;
    });

TEST_F(PreorderPaymentTest, ListsPreordersOnlyAndSelectionFillsTheTotals)
{
    storeThree();
    TfmPREODER_Payment &w = open();
    ASSERT_EQ(w.LV->topLevelItemCount(), 2); // table 1 is never listed
    EXPECT_EQ(rowOfTable(1), nullptr);
    QTreeWidgetItem *two = rowOfTable(2);
    ASSERT_TRUE(two);
    EXPECT_EQ(two->text(2), QStringLiteral("01012345678"));
    EXPECT_EQ(two->text(3), QStringLiteral("2024-03-15 09:30:05"));
    EXPECT_EQ(two->text(4), QStringLiteral("11,000"));
    EXPECT_EQ(w.lQTY->text(), QStringLiteral("0"));
    EXPECT_EQ(w.lTOTAL->text(), QStringLiteral("0"));

    select(2);
    EXPECT_EQ(w.LV2->topLevelItemCount(), 2);
    EXPECT_EQ(w.lQTY->text(), QStringLiteral("3"));
    EXPECT_EQ(w.lTOTAL->text(), QStringLiteral("11,000"));
    EXPECT_EQ(w.sTmpTABLE_NO, QStringLiteral("2"));
    const TORDER_REC_AMT &r = rec;
    EXPECT_EQ(r.PAY_AMT, 11000);
    EXPECT_EQ(r.ACCEPT_AMT, 11000);
    EXPECT_EQ(r.VAT, 1000);
    EXPECT_EQ(r.NET, 10000);
    EXPECT_EQ(r.NONET, 0);
    EXPECT_EQ(r.ORDNO, 31);
    EXPECT_EQ(r.ORDER_TIME, QStringLiteral("20240315093005"));
    EXPECT_EQ(w.lMSG->text(), QStringLiteral("[주문4]"));

    // another row replaces everything
    select(3);
    EXPECT_EQ(w.LV2->topLevelItemCount(), 1);
    EXPECT_EQ(rec.PAY_AMT, 5000);
    EXPECT_EQ(rec.ORDNO, 32);
}

TEST_F(PreorderPaymentTest, NothingSelectedPaysNothing)
{
    TfmPREODER_Payment &w = open();
    EXPECT_EQ(w.LV->topLevelItemCount(), 0);
    ASSERT_TRUE(fingerTouch(w.imCREDIT));
    EXPECT_EQ(w.lMSG->text(), QStringLiteral("[주문1]"));
    ASSERT_TRUE(fingerTouch(w.imCASH));
    EXPECT_EQ(w.lMSG->text(), QStringLiteral("[주문1]"));
    EXPECT_TRUE(dialogs->calls.isEmpty());
}

TEST_F(PreorderPaymentTest, DeletionAskedNoKeepsItAndOkRemovesBothTablesRows)
{
    storeThree();
    TfmPREODER_Payment &w = open();
    select(2);
    // the message dialog answers "mrNO"
    qunsetenv("KIOSK_TEST_MSGBOX");
    QTimer::singleShot(0, [] {
        waitUntil([] { return qobject_cast<TfmMessage *>(QApplication::activeModalWidget()) != nullptr; });
        if (auto *m = qobject_cast<TfmMessage *>(QApplication::activeModalWidget()))
            m->done(TfmMessage::mrNo);
    });
    ASSERT_TRUE(fingerTouch(w.Image10));
    EXPECT_EQ(tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM HTABLE WHERE TABLENO = 2")).toInt(), 2);
    EXPECT_EQ(w.LV->topLevelItemCount(), 2);
    EXPECT_EQ(rec.PAY_AMT, 11000);

    qputenv("KIOSK_TEST_MSGBOX", "OK");
    ASSERT_TRUE(fingerTouch(w.Image10));
    EXPECT_EQ(tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM HTABLE WHERE TABLENO = 2")).toInt(), 0);
    EXPECT_EQ(tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM HTABLE_SUB WHERE TABLENO = 2")).toInt(), 0);
    EXPECT_EQ(tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM HTABLE WHERE TABLENO IN (1, 3)")).toInt(), 2);
    EXPECT_EQ(w.LV->topLevelItemCount(), 1);
    EXPECT_EQ(w.lQTY->text(), QStringLiteral("0"));
    EXPECT_EQ(w.lTOTAL->text(), QStringLiteral("0"));
    ASSERT_TRUE(fingerTouch(w.imCREDIT));
    EXPECT_EQ(w.lMSG->text(), QStringLiteral("[주문1]"));
    EXPECT_TRUE(dialogs->calls.isEmpty());
}

TEST_F(PreorderPaymentTest, OnlyARightSwipeDeletes)
{
    storeThree();
    TfmPREODER_Payment &w = open();
    select(3);
    for (Qt::ArrowType d : {Qt::LeftArrow, Qt::UpArrow, Qt::DownArrow})
        EXPECT_FALSE(w.LVGesture(d));
    EXPECT_EQ(w.LV->topLevelItemCount(), 2);
    // a stroke to the right across the list
    QWidget *vp = w.LV->viewport();
    const QPoint at = w.LV->visualItemRect(rowOfTable(3)).center();
    ASSERT_TRUE(customerCanTouchAt(vp, at)); // the stroke starts where a finger lands
    QTest::mousePress(vp, Qt::LeftButton, {}, at);
    QTest::mouseRelease(vp, Qt::LeftButton, {}, at + QPoint(400, 10));
    EXPECT_EQ(w.LV->topLevelItemCount(), 1);
    EXPECT_EQ(tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM HTABLE_SUB WHERE TABLENO = 3")).toInt(), 0);
}

// Change of 9,000 on a pre-order of 11,000 paid with 20,000, against the cash server.
struct ChangeCase
{
    const char *name;
    QList<QByteArray> turns; // answers to the n-th "$04"
    int sends;
    int owed;              // on a voucher
    bool waitsOut = false; // no answer ends the pay-out: only its limit does
    bool unsure = false;   // an answer that cannot be believed: neither paid nor owed, for staff
};

// The pay-out's limit passes on the test's clock once the machine has had its say: at once
// for silence, else when its answer has reached the kiosk. What happened decides, never a
// time limit racing a busy machine.
struct LimitAfterTheAnswer
{
    TestWaitClock clock;
    QTimer poll;
    LimitAfterTheAnswer(CashServerPeer &server, const QList<QByteArray> &turns)
    {
        CashLinkState.CASH_MACHINE_RECV_DATA.clear();
        const QString answer = turns.isEmpty() ? QString() : QString::fromLatin1(turns.first()).trimmed();
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, &poll, [this, answer] {
            if (answer.isEmpty() || CashLinkState.CASH_MACHINE_RECV_DATA.trimmed() == answer) {
                poll.stop();
                clock.letRun();
            }
        });
        QObject::connect(&server, &FramePeer::lineReceived, &poll, [this](const QByteArray &line) {
            if (line.startsWith("$04"))
                poll.start();
        });
    }
};

class PreorderChange
    : public PreorderPaymentTest
    , public ::testing::WithParamInterface<ChangeCase>
{
protected:
    // With `atTheLimit` the machine's last answer and the pay-out's limit are due at once, and
    // the limit is handled first (a busy machine let it through before the link's read).
    void payTheChange(bool atTheLimit);
};

TEST_P(PreorderChange, JournalsTheChangeOnceAndBooksTheSale)
{
    payTheChange(false);
}

TEST_P(PreorderChange, TheLastAnswerAtTheLimitEndsAsBeforeIt)
{
    if (GetParam().turns.isEmpty())
        GTEST_SKIP() << "no answer";
    payTheChange(true);
}

void PreorderChange::payTheChange(bool atTheLimit)
{
    const ChangeCase &c = GetParam();
    storeThree();
    connectCash();
    dialogs->cashIn = 20000;
    std::unique_ptr<LimitAfterTheAnswer> limit;
    std::optional<AnswerAtTheLimit> race;
    if (atTheLimit) {
        race.emplace(server, c.turns);
        dispenseClock = &race->clock;
    } else {
        for (const QByteArray &t : c.turns)
            server.addTurnReply(QStringLiteral("$04"), t);
        if (c.waitsOut) {
            limit = std::make_unique<LimitAfterTheAnswer>(server, c.turns);
            dispenseLimitMs = 300;
            dispenseClock = &limit->clock;
        }
    }
    TfmPREODER_Payment &w = open();
    select(2);
    ASSERT_TRUE(fingerTouch(w.imCASH));

    if (race)
        EXPECT_TRUE(race->limitPassed);
    ASSERT_GE(dispenses().size(), 1);
    EXPECT_EQ(dispenses().first(), QStringLiteral("$04,1,9000"));
    EXPECT_EQ(dispenses().size(), c.sends);
    EXPECT_EQ(dialogs->calls.first(), QStringLiteral("cash 11000 table 2"));
    const QStringList cash =
        tdb.rows(QStringLiteral("SELECT SALEGB, REQ_AMT, RES_AMT, ORDSTAMP, PSEQ, "
                                "TRIM(CASE WHEN BARCODENO > '' THEN 'numbered' ELSE 'none' END) FROM KIOSK_CASH"));
    if (c.unsure) {
        // nothing journalled as paid or owed; the pay-out waits for staff
        EXPECT_TRUE(cash.isEmpty()) << cash.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(tdb.rows(QStringLiteral("SELECT EFFECT, STATE, AMOUNT FROM PAY_INTENT WHERE EFFECT = 'CHANGE'")),
                  QStringList{QStringLiteral("CHANGE|STAFF|9000")});
    } else {
        ASSERT_EQ(cash.size(), 1);
        const QString expected = c.owed == 0 ? QStringLiteral("3|9000|0|20240315093005|1|none")
                                             : QStringLiteral("1|9000|%1|20240315093005|1|numbered").arg(c.owed);
        EXPECT_EQ(cash.first(), expected);
    }
    // the sale, with only table 2 gone
    EXPECT_EQ(tdb.rows(QStringLiteral("SELECT TOTALAMT, CASH, RECVAMT, SENDAMT, ACCEPTAMT, ADVAMT, POINTAMT, SALEAMT, "
                                      "TABLENM, DSEQ, TABLENO, GAKSU FROM HSALETOTAL")),
              QStringList{QStringLiteral("11000|11000|20000|-9000|11000|0|0|0||0|31|3")});
    EXPECT_EQ(
        tdb.rows(QStringLiteral("SELECT STOCKCODE, QTY, AMOUNT, PNTM FROM HSALE ORDER BY STOCKCODE")),
        (QStringList{QStringLiteral("A001|2|9000|20240315093005"), QStringLiteral("A003|1|2000|20240315093005")}));
    EXPECT_EQ(tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM HTABLE WHERE TABLENO = 2")).toInt(), 0);
    EXPECT_EQ(tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM HTABLE_SUB WHERE TABLENO = 2")).toInt(), 0);
    EXPECT_EQ(tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM HTABLE_SUB WHERE TABLENO IN (1, 3)")).toInt(), 2);
    EXPECT_EQ(w.LV->topLevelItemCount(), 1);
    EXPECT_EQ(rec.PAY_AMT, 0); // cleared
    if (c.owed == 0 && !c.unsure)
        EXPECT_EQ(voices, (QList<int>{214, 211}));
    else
        EXPECT_EQ(voices, (QList<int>{214}));
    // the bar tells the change as it went, and no cover hides it
    const QString said = w.lMSG->text();
    EXPECT_TRUE(said.contains(QStringLiteral("결제완료"))) << said.toStdString();
    EXPECT_FALSE(w.imBack && w.imBack->isVisible());
    QString change;
    if (c.unsure)
        change = QStringLiteral(", 거스름돈 확인필요");
    else if (c.owed == 0)
        change = QStringLiteral(", 거스름돈 9,000원 지급");
    else if (c.owed == 9000) // no receipt printer here: no voucher, staff bring the change
        change = QStringLiteral(", 교환권 출력 실패: 직원이 와서 9,000원을 드립니다");
    else
        change = QStringLiteral(", 거스름돈 %1원 지급, 교환권 출력 실패: 직원이 와서 %2원을 드립니다")
                     .arg(QLocale().toString(9000 - c.owed), QLocale().toString(c.owed));
    EXPECT_TRUE(said.endsWith(QStringLiteral("결제완료") + change)) << said.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    CashServer, PreorderChange,
    ::testing::Values(
        ChangeCase{"paid", {"$04,8,0,9000,9000,0,0,9,\r\n"}, 1, 0},
        ChangeCase{"short", {"$04,8,1,9000,8000,0,0,8,\r\n"}, 1, 1000},
        ChangeCase{"busy_then_paid", {"$04,2,2,\r\n", "$04,8,0,9000,9000,0,0,9,\r\n"}, 2, 0},
        ChangeCase{"busy_until_given_up", {"$04,2,2,\r\n", "$04,2,2,\r\n", "$04,2,2,\r\n", "$04,2,2,\r\n"}, 4, 9000},
        ChangeCase{"silence", {}, 1, 9000, true},
        // bad answers are never settled as paid
        ChangeCase{"short_without_numbers", {"$04,8,1,abc,x,0,0,0,\r\n"}, 1, 0, false, true},
        ChangeCase{"paid_more_than_asked", {"$04,8,0,9000,19000,0,0,19,\r\n"}, 1, 0, false, true},
        ChangeCase{"garbage", {"#$%garbage\r\n"}, 1, 9000, true},
        ChangeCase{"short_of_fields", {"$04,8\r\n"}, 1, 9000, true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(PreorderPaymentTest, ChangeWithTheLinkDownOwesItAll)
{
    storeThree();
    dialogs->cashIn = 20000;
    TfmPREODER_Payment &w = open();
    select(2);
    ASSERT_TRUE(fingerTouch(w.imCASH));
    EXPECT_EQ(tdb.rows(QStringLiteral("SELECT SALEGB, RES_AMT FROM KIOSK_CASH")),
              QStringList{QStringLiteral("1|9000")});
    EXPECT_EQ(tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM HSALETOTAL")).toInt(), 1);
}

// Two orders side by side, each handed to screens of its own: what one stores, pays and is
// owed stays in its own rows and record. The pre-order's half: each is stored by the open
// order's insert and paid in cash on a payment screen of its own, its change through the
// shared pay-out. Another money path joins as more steps on the same two orders.
class SideBySideOrders : public PreorderPaymentTest
{
public:
    struct Side
    {
        OrderInProgress order;
        std::shared_ptr<PayDialogs> dialogs = std::make_shared<PayDialogs>();
        std::unique_ptr<TfmPREODER_Payment> screen;
        int table = 0;
        TORDER_REC_AMT &rec() { return order.record(); }
    };

    // The fixture's cart stored as a pre-order of `side`'s order.
    void storePreorder(Side &side, int total, const QString &customer)
    {
        side.rec().PAY_AMT = total;
        int choice = 0;
        const preorder::SaveResult r = preorder::TableSave(tdb.db(), cart, choice, side.rec(), customer);
        ASSERT_TRUE(r.ok()) << r.error.toStdString();
        side.table = r.tableNo;
        cart.clear();
    }
    void openScreen(Side &side)
    {
        side.dialogs->db = tdb.db();
        side.dialogs->order = &side.rec();
        PreorderPayServices s;
        s.dbConnection = tdb.connectionName();
        s.dialogs = side.dialogs;
        s.cash = link.get();
        s.heldRowsFolder = folder.file(QStringLiteral("held-cash-rows"));
        s.payouts = payouts;
        side.screen = std::make_unique<TfmPREODER_Payment>(side.order, s);
        side.screen->show();
        ASSERT_TRUE(waitExposed(side.screen.get()));
    }
    // Both screens fill the display: the one worked on is brought in front of the staff member.
    static void inFront(Side &side)
    {
        side.screen->raise();
        side.screen->activateWindow();
    }
    void choose(Side &side)
    {
        inFront(side);
        QTreeWidget *lv = side.screen->LV;
        QTreeWidgetItem *row = nullptr;
        for (int i = 0; i < lv->topLevelItemCount(); ++i)
            if (lv->topLevelItem(i)->text(1).toInt() == side.table)
                row = lv->topLevelItem(i);
        ASSERT_TRUE(row);
        const QPoint at = lv->visualItemRect(row).center();
        waitUntil([&] { return bool(customerCanTouchAt(lv->viewport(), at)); });
        ASSERT_TRUE(fingerTouchAt(lv->viewport(), at));
        ASSERT_EQ(side.screen->sTmpTABLE_NO.toInt(), side.table);
    }
    void payCash(Side &side, int notes)
    {
        side.dialogs->cashIn = notes;
        paying = side.screen.get();
        inFront(side);
        ASSERT_TRUE(fingerTouchWhenFree(side.screen->imCASH));
    }

    Side a, b;
    TfmPREODER_Payment *paying = nullptr; // the screen the cash machine answers
};

TEST_F(SideBySideOrders, ThePreordersMoneyPathsKeepEachOrderToItself)
{
    const auto text = [](const QStringList &lines) { return lines.join(QLatin1Char('\n')).toStdString(); };
    connectCash();
    CashReplyRegistry::instance().setActiveWindowProvider([this] { return paying; });
    // the first order's 1,000 change is paid out, the second's 5,000 only 4,000
    server.addTurnReply(QStringLiteral("$04"), "$04,8,0,1000,1000,0,0,1,\r\n");
    server.addTurnReply(QStringLiteral("$04"), "$04,8,1,5000,4000,0,0,4,\r\n");

    addItem(1, 1, 2);
    storePreorder(a, 9000, QStringLiteral("01011112222"));
    Clock::setTestNow(Clock::now().addSecs(60));
    addItem(2, 1);
    storePreorder(b, 5000, QStringLiteral("01033334444"));
    const int ordA = a.rec().ORDNO, ordB = b.rec().ORDNO;
    ASSERT_NE(ordA, ordB);
    EXPECT_EQ(rows(QStringLiteral("SELECT TABLENO, AMOUNT, ORDNO, DLNAME, MEMNAME FROM HTABLE_SUB ORDER BY DLNAME"))
                  .toStdString(),
              text({QStringLiteral("%1|9000|%2|20240315123456|01011112222").arg(a.table).arg(ordA),
                    QStringLiteral("%1|5000|%2|20240315123556|01033334444").arg(b.table).arg(ordB)}));

    openScreen(a);
    openScreen(b);
    choose(a);
    choose(b);
    EXPECT_EQ(a.rec().PAY_AMT, 9000);
    EXPECT_EQ(a.rec().ORDER_TIME, QStringLiteral("20240315123456"));
    EXPECT_EQ(b.rec().PAY_AMT, 5000);
    EXPECT_EQ(b.rec().ORDER_TIME, QStringLiteral("20240315123556"));

    payCash(a, 10000);
    EXPECT_EQ(a.order.changeOwed(), 0);
    // the second order, chosen on its own screen, holds nothing of the first's payment
    EXPECT_EQ(b.rec().PAY_AMT, 5000);
    EXPECT_EQ(b.rec().ORDNO, ordB);
    EXPECT_EQ(b.rec().RECV_AMT, 0);
    EXPECT_EQ(b.rec().REQ_AMT, 0);
    EXPECT_EQ(b.rec().PSEQ, 0);
    EXPECT_TRUE(b.rec().CASH_BARCODE.isEmpty());
    EXPECT_EQ(b.order.changeOwed(), 0);

    Clock::setTestNow(Clock::now().addSecs(60));
    payCash(b, 10000);
    EXPECT_EQ(b.order.changeOwed(), 1000);
    EXPECT_EQ(a.order.changeOwed(), 0);
    EXPECT_EQ(text(dispenses()), "$04,1,1000\n$04,1,5000");
    // each order's journal row, sale and pay-out record hold its own amounts only
    EXPECT_EQ(rows(QStringLiteral("SELECT ORDSTAMP, SALEGB, TOTALAMT, RECVAMT, REQ_AMT, RES_AMT, RETURN_1000, ORDNO "
                                  "FROM KIOSK_CASH ORDER BY ORDSTAMP"))
                  .toStdString(),
              text({QStringLiteral("20240315123456|3|9000|10000|1000|0|1|%1").arg(ordA),
                    QStringLiteral("20240315123556|1|5000|10000|5000|1000|4|%1").arg(ordB)}));
    EXPECT_EQ(rows(QStringLiteral("SELECT TOTALAMT, CASH, RECVAMT, SENDAMT, TABLENO FROM HSALETOTAL ORDER BY TOTALAMT"))
                  .toStdString(),
              text({QStringLiteral("5000|5000|10000|-5000|%1").arg(ordB),
                    QStringLiteral("9000|9000|10000|-1000|%1").arg(ordA)}));
    EXPECT_EQ(rows(QStringLiteral("SELECT ORDSTAMP, ORDNO, AMOUNT, STATE FROM PAY_INTENT WHERE EFFECT = 'CHANGE' "
                                  "ORDER BY ORDSTAMP"))
                  .toStdString(),
              text({QStringLiteral("20240315123456|%1|1000|DONE").arg(ordA),
                    QStringLiteral("20240315123556|%1|5000|DONE").arg(ordB)}));
}

TEST_F(PreorderPaymentTest, CashBookingFailureKeepsThePaymentAndTheNextPressBooksIt)
{
    storeThree();
    connectCash();
    server.addTurnReply(QStringLiteral("$04"), "$04,8,0,9000,9000,0,0,9,\r\n");
    dialogs->cashIn = 20000;
    TfmPREODER_Payment &w = open();
    select(2);
    failAt = QStringLiteral("lines");
    ASSERT_TRUE(fingerTouch(w.imCASH));
    EXPECT_EQ(tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM HSALETOTAL")).toInt(), 0);
    EXPECT_EQ(tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM HTABLE WHERE TABLENO = 2")).toInt(), 2);
    EXPECT_EQ(tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM KIOSK_CASH")).toInt(), 1);
    EXPECT_EQ(w.sTmpTABLE_NO, QStringLiteral("2")); // still selected
    EXPECT_FALSE(w.paying);
    // a paid pre-order is not deleted
    ASSERT_TRUE(fingerTouch(w.Image10));
    EXPECT_EQ(tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM HTABLE_SUB WHERE TABLENO = 2")).toInt(), 1);

    failAt.clear();
    ASSERT_TRUE(fingerTouch(w.imCASH));
    EXPECT_EQ(dialogs->calls.filter(QStringLiteral("cash")).size(), 1); // no second payment
    EXPECT_EQ(dispenses().size(), 1);                                   // no second pay-out
    EXPECT_EQ(tdb.rows(QStringLiteral("SELECT SALEGB, RES_AMT, PSEQ FROM KIOSK_CASH")),
              QStringList{QStringLiteral("3|0|1")});
    EXPECT_EQ(tdb.rows(QStringLiteral("SELECT CASH, RECVAMT, SENDAMT FROM HSALETOTAL")),
              QStringList{QStringLiteral("11000|20000|-9000")});
    EXPECT_EQ(tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM HTABLE WHERE TABLENO = 2")).toInt(), 0);
}

TEST_F(PreorderPaymentTest, CardKeyIsInThePreorderBeforeTheSaleAndAFailedBookingNeverAsksAgain)
{
    storeThree();
    TfmPREODER_Payment &w = open();
    select(3);
    QString keyInSale;
    onStep = [&](const char *step) {
        if (QLatin1String(step) == QLatin1String("header")) {
            QSqlQuery q(tdb.db());
            q.exec(QStringLiteral("SELECT CARDSEQ FROM HTABLE_SUB WHERE TABLENO = 3"));
            keyInSale = q.next() ? q.value(0).toString() : QStringLiteral("gone");
        }
    };
    failAt = QStringLiteral("delete");
    ASSERT_TRUE(fingerTouch(w.imCREDIT));
    EXPECT_EQ(dialogs->calls, QStringList{QStringLiteral("card 0 5000 table 3")});
    EXPECT_EQ(dialogs->keyAtPay, QStringLiteral("12"));
    EXPECT_EQ(keyInSale, QStringLiteral("12"));
    EXPECT_EQ(tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM HSALETOTAL")).toInt(), 0);
    EXPECT_EQ(tdb.rows(QStringLiteral("SELECT TABLENO, CARDSEQ FROM HTABLE_SUB ORDER BY TABLENO")),
              (QStringList{QStringLiteral("1|0"), QStringLiteral("2|0"), QStringLiteral("3|12")}));
    EXPECT_TRUE(w.imBack && w.imBack->isVisible()); // the overlay stays

    failAt.clear();
    rec.CARDSEQ = 0; // whatever the screen held, the store decides
    ASSERT_TRUE(fingerTouch(w.imCREDIT));
    EXPECT_EQ(dialogs->cardRequests, 1);
    EXPECT_EQ(tdb.rows(QStringLiteral("SELECT CREDIT, REGSEQ, REGNO FROM HSALETOTAL")),
              QStringList{QStringLiteral("5000|12|30001234")});
    EXPECT_EQ(tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM HTABLE_SUB WHERE TABLENO = 3")).toInt(), 0);
}

// A paid pre-order whose booking the store refuses is booked by the screen itself while it stays
// chosen: the line says the payment was received and it is being saved, staff are called once a
// minute on, and the first try after the store takes it books it once without asking the card
// again. Another pre-order chosen meanwhile ends the tries: its own next press books it.
TEST_F(PreorderPaymentTest, ARefusedBookingIsTriedAgainUntilTheStoreTakesIt)
{
    const auto sales = [&] { return tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM HSALETOTAL")).toInt(); };
    storeThree();
    store(4, QStringLiteral("20240315111213"), QStringLiteral("01011112222"), 33,
          {{"B001", "소주", 5000, 1, 5000, "과세"}});
    TfmPREODER_Payment &w = open();
    select(3);
    failAt = QStringLiteral("lines");
    ASSERT_TRUE(fingerTouch(w.imCREDIT));
    EXPECT_EQ(sales(), 0);
    for (qint64 t = 5000; t < 60000; t += 5000) {
        retryClock.advanceTo(t);
        ASSERT_EQ(sales(), 0);
    }
    EXPECT_EQ(w.lMSG->text(),
              QStringLiteral("결제가 완료되었습니다 (5,000원). 주문을 저장하고 있습니다. 잠시만 기다려 주세요."));
    EXPECT_TRUE(staffCalls.isEmpty());
    retryClock.advanceTo(60000);
    EXPECT_EQ(staffCalls, QStringList{QStringLiteral("결제완료 주문저장안됨 5000원")});
    EXPECT_TRUE(voices.contains(215));
    EXPECT_EQ(w.lMSG->text(),
              QStringLiteral("결제가 완료되었습니다 (5,000원). 주문을 저장하고 있습니다. 직원을 호출했습니다."));

    failAt.clear();
    retryClock.advanceTo(65000);
    EXPECT_EQ(tdb.rows(QStringLiteral("SELECT CREDIT, REGSEQ FROM HSALETOTAL")),
              QStringList{QStringLiteral("5000|12")});
    EXPECT_EQ(dialogs->cardRequests, 1);
    EXPECT_EQ(tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM HTABLE_SUB WHERE TABLENO = 3")).toInt(), 0);
    EXPECT_EQ(retryClock.wakeAt, -1);
    EXPECT_EQ(staffCalls.size(), 1);

    // refused again for the next one, which staff leave for another: no try books it
    select(2);
    failAt = QStringLiteral("lines");
    ASSERT_TRUE(waitTouchable(w.imCREDIT));
    ASSERT_TRUE(fingerTouch(w.imCREDIT));
    select(4);
    failAt.clear();
    retryClock.advanceTo(70000);
    EXPECT_EQ(sales(), 1);
    EXPECT_EQ(retryClock.wakeAt, -1);
}

TEST_F(PreorderPaymentTest, CardDialogCancelledKeepsThePreorderSelected)
{
    storeThree();
    dialogs->pay = false;
    TfmPREODER_Payment &w = open();
    select(3);
    ASSERT_TRUE(fingerTouch(w.imCREDIT));
    EXPECT_EQ(w.lMSG->text(), QStringLiteral("[주문14]"));
    EXPECT_EQ(rec.PAY_AMT, 5000);
    EXPECT_TRUE(waitUntil([&] { return !w.imBack->isVisible(); }));
    dialogs->pay = true;
    ASSERT_TRUE(fingerTouch(w.imCREDIT));
    EXPECT_EQ(tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM HSALETOTAL")).toInt(), 1);
}

TEST_F(PreorderPaymentTest, VorlaSendsTheProductsAndAsksForMonthsAboveFiftyThousand)
{
    store(2, QStringLiteral("20240315093005"), QStringLiteral("010"), 31,
          {{"A001", "김치찌개", 4500, 2, 9000, "과세"}, {"A003", "공기밥", 41000, 1, 41000, "과세"}});
    store(3, QStringLiteral("20240315101112"), QStringLiteral("011"), 32, {{"B001", "소주", 50001, 1, 50001, "과세"}});
    TfmPREODER_Payment &w = open();
    select(2);
    EXPECT_EQ(w.vorlaProdName(), QStringLiteral("김치찌개 외 1건"));
    EXPECT_EQ(w.vorlaProdList(), QStringLiteral("\x02"
                                                "A001\x01김치찌개\x01"
                                                "4500\x01"
                                                "2\x01"
                                                "A003\x01공기밥\x01"
                                                "41000\x01"
                                                "1\x03"));
    ASSERT_TRUE(fingerTouch(w.imVorla));
    EXPECT_EQ(dialogs->calls, QStringList{QStringLiteral("vorla table 2")});
    EXPECT_EQ(dialogs->vorla.MonthDiv, QStringLiteral("00"));
    EXPECT_EQ(dialogs->vorla.GetAmount, 50000);
    EXPECT_EQ(dialogs->vorla.ProdName, QStringLiteral("김치찌개 외 1건"));

    dialogs->calls.clear();
    dialogs->cardKey = 13;
    select(3);
    ASSERT_TRUE(fingerTouch(w.imVorla));
    EXPECT_EQ(dialogs->calls, (QStringList{QStringLiteral("months 50001"), QStringLiteral("vorla table 3")}));
    EXPECT_EQ(dialogs->vorla.MonthDiv, QStringLiteral("03"));
    EXPECT_EQ(dialogs->vorla.ProdName, QStringLiteral("소주"));
    EXPECT_EQ(tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM HSALETOTAL")).toInt(), 2);
}

QByteArray cp949(const QString &text)
{
    QStringEncoder enc("CP949");
    return enc.encode(text);
}

// The receipt and the change voucher of a cash payment, byte for byte on the printer's pty.
TEST_F(PreorderPaymentTest, CashReceiptAndVoucherBytes)
{
    TSettings &st = settings();
    st.useRecPrn = true;
    st.RecTopCnt = 0;
    st.RecBotCnt = 0;
    kioskSettings().useRecTrace = false;
    storeThree();
    openPrinter();
    connectCash();
    server.addTurnReply(QStringLiteral("$04"), "$04,8,1,9000,8000,0,0,8,\r\n");
    dialogs->cashIn = 20000;
    TfmPREODER_Payment &w = open();
    select(2);
    ASSERT_TRUE(fingerTouch(w.imCASH));
    const QString code = tdb.scalar(QStringLiteral("SELECT BARCODENO FROM KIOSK_CASH")).toString().trimmed();
    ASSERT_FALSE(code.isEmpty());

    const QString pad22(22, QLatin1Char(' '));
    const QString dashes(44, QLatin1Char('-'));
    const QString receipt =
        QStringLiteral("\x1b@") + QStringLiteral("\x1d!") + QChar(0) + QStringLiteral("                 <영수증>\n")
        + QStringLiteral(" 영수증번호  : 240315-01-0001\n") + dashes + QStringLiteral("\n")
        + QStringLiteral(" 상품명                수량   단가     금 액\n") + dashes + QStringLiteral("\n")
        + QStringLiteral(" 김치찌개                2   4,500     9,000\n")
        + QStringLiteral(" 공기밥                  1   2,000     2,000\n") + dashes + QStringLiteral("\n") + pad22
        + QStringLiteral("과세금액 :      10,000\n") + pad22 + QStringLiteral("부 가 세 :       1,000\n")
        + QStringLiteral("\x1d!\x01") + pad22 + QStringLiteral("합계금액 :      11,000\n") + QStringLiteral("\x1d!")
        + QChar(0) + pad22 + QStringLiteral("현    금 :      11,000\n") + pad22
        + QStringLiteral("받은금액 :      20,000\n") + pad22 + QStringLiteral("거 스 름 :       9,000\n")
        + QStringLiteral(" 판매일시 : 2024-03-15 12:34:56\n") + QStringLiteral("\x1bi\n");
    const QString voucher = QStringLiteral("\x1d!") + QChar(0) + QStringLiteral("              잔액배출교환권\n")
                            + QStringLiteral("처 리 번 호 : ") + code + QStringLiteral("\n")
                            + QStringLiteral("결 제 금 액 : 11,000\n지불한 금액 : 20,000\n불출할 금액 : 9,000\n")
                            + QStringLiteral("불  출 금액 : 8,000\n미처리 금액 : 1,000\n")
                            + QStringLiteral("영수증번호  : 240315-01-0001\n")
                            + QStringLiteral("\x1dh\x4d\x1dw\x02\x1dH\x02\x1b"
                                             "a\x01")
                            + QStringLiteral("\x1dk\x04") + code + QChar(0)
                            + QStringLiteral("\x1b"
                                             "a")
                            + QChar(0) + QStringLiteral("\x1bi\n");
    const QByteArray expected = cp949(receipt) + cp949(voucher);
    EXPECT_EQ(printer.read(expected.size()), expected);
}

// A card sale's receipt prints and logs the card number only masked.
// While a payment runs the screen says which; once it ends, what was paid and how. Cash is
// paid exact (no change), the card approves.
TEST_F(PreorderPaymentTest, WordsWhileAPaymentRunsAndAfterItEnds)
{
    const struct
    {
        const char *way;
        const char *running;
    } cases[] = {{"현금", "현금 결제 중"}, {"카드", "카드 결제 중"}};
    kioskSettings().useCASH_MACHINE = true;
    storeThree();
    TfmPREODER_Payment &w = open();
    int table = 2;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.way);
        select(table);
        const QString amount = table == 2 ? QStringLiteral("11,000") : QStringLiteral("5,000");
        dialogs->cashIn = 11000;
        bool looked = false;
        dialogs->during = [&] {
            looked = true;
            ASSERT_TRUE(w.imBack && w.lBusy);
            EXPECT_TRUE(customerSees(w.lBusy));
            EXPECT_TRUE(w.lBusy->text().contains(QString::fromUtf8(c.running))) << w.lBusy->text().toStdString();
        };
        ClickLabel *key = QString::fromUtf8(c.way) == QStringLiteral("현금") ? w.imCASH : w.imCREDIT;
        ASSERT_TRUE(fingerTouch(key));
        EXPECT_TRUE(looked);
        // the cover is down as the bar says the payment is done
        EXPECT_FALSE(w.imBack->isVisible());
        EXPECT_FALSE(customerSees(w.lBusy));
        const QString said = w.lMSG->text();
        EXPECT_TRUE(customerSees(w.lMSG));
        EXPECT_TRUE(said.contains(QString::fromUtf8(c.way)) && said.contains(amount)
                    && said.contains(QStringLiteral("결제완료")))
            << said.toStdString();
        table = 3;
    }
    EXPECT_EQ(tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM HSALETOTAL")).toInt(), 2);
}

// Each refusal of the pre-order payment leaves the screen to staff: no cover stays up longer
// than a second, the line says why, and the list and the keys take touches; the way that is
// open pays at once.
TEST_F(PreorderPaymentTest, ARefusalSaysWhyAndLeavesTheScreenOpen)
{
    const QString blocked = QStringLiteral("결제 확인이 필요합니다. 직원을 불러 주세요.");
    struct Case
    {
        const char *name;
        std::function<void()> set;
        bool cash;        // the refused touch: cash, else card
        QString words;    // what the line says after it
        bool cardPaysNow; // the card key then pays this pre-order
    };
    // clang-format off
    const Case cases[] = {
        {"cash machine held by a pay-out of unknown outcome", [&] {
             ASSERT_TRUE(tdb.exec(QStringLiteral(
                 "INSERT INTO PAY_INTENT (ID, POSNO, TABLENO, KIND, ORDSTAMP, AMOUNT, REQKEYS, STATE, RESULT, THING, "
                 "THINGKEY, EFFECT) VALUES (1, '1', 1, 'PAYOUT', '20240315120000', 2000, 'purpose=change', 'STAFF', "
                 "'why=no final answer', 'ORDER', '20240315120000', 'CHANGE')")));
         }, true, QStringLiteral("[주문5]"), true},
        {"a card of the pre-order left to staff", [&] {
             ASSERT_TRUE(tdb.exec(QStringLiteral(
                 "INSERT INTO PAY_INTENT (ID, POSNO, TABLENO, KIND, ORDSTAMP, AMOUNT, NETWORK, REQKEYS, STATE, RESULT, "
                 "THING, THINGKEY, EFFECT) VALUES (1, '1', 3, 'CARD', '20240315101112', 5000, 'VAN1', "
                 "'request=approval', 'STAFF', 'why=no answer: outcome unknown', 'ORDER', '20240315101112', 'CARD')")));
         }, false, blocked, false},
        {"the store refuses the sale after the card paid", [&] { failAt = QStringLiteral("lines"); }, false,
         QStringLiteral("결제가 완료되었습니다 (5,000원). 주문을 저장하고 있습니다. 잠시만 기다려 주세요."), true},
        {"no cash machine", [] { kioskSettings().useCASH_MACHINE = false; }, true, QStringLiteral("[주문5]"), true},
        // staff are needed before any key pays it, the card too: that is said first
        {"a card of the pre-order left to staff while a pay-out holds the machine", [&] {
             ASSERT_TRUE(tdb.exec(QStringLiteral(
                 "INSERT INTO PAY_INTENT (ID, POSNO, TABLENO, KIND, ORDSTAMP, AMOUNT, REQKEYS, STATE, RESULT, THING, "
                 "THINGKEY, EFFECT) VALUES (1, '1', 1, 'PAYOUT', '20240315120000', 2000, 'purpose=change', 'STAFF', "
                 "'why=no final answer', 'ORDER', '20240315120000', 'CHANGE')")));
             ASSERT_TRUE(tdb.exec(QStringLiteral(
                 "INSERT INTO PAY_INTENT (ID, POSNO, TABLENO, KIND, ORDSTAMP, AMOUNT, NETWORK, REQKEYS, STATE, RESULT, "
                 "THING, THINGKEY, EFFECT) VALUES (2, '1', 3, 'CARD', '20240315101112', 5000, 'VAN1', "
                 "'request=approval', 'STAFF', 'why=no answer: outcome unknown', 'ORDER', '20240315101112', 'CARD')")));
         }, true, blocked, false},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        kioskSettings().useCASH_MACHINE = true;
        ASSERT_TRUE(tdb.exec(QStringLiteral("DELETE FROM PAY_INTENT")));
        ASSERT_TRUE(tdb.exec(QStringLiteral("DELETE FROM HTABLE")));
        ASSERT_TRUE(tdb.exec(QStringLiteral("DELETE FROM HTABLE_SUB")));
        ASSERT_TRUE(tdb.exec(QStringLiteral("DELETE FROM VAN")));
        ASSERT_TRUE(tdb.exec(QStringLiteral("DELETE FROM HSALETOTAL")));
        failAt.clear();
        dialogs->calls.clear();
        storeThree();
        TfmPREODER_Payment &w = open();
        select(3);
        c.set();
        ClickLabel *refused = c.cash ? w.imCASH : w.imCREDIT;
        ASSERT_TRUE(fingerTouch(refused));
        EXPECT_EQ(dialogs->calls.filter(QStringLiteral("cash")).size(), 0);
        // down in the same turn, or by a timer of at most a second
        EXPECT_TRUE(!w.imBack || !w.imBack->isVisible() || (w.Timer3.isActive() && w.Timer3.interval() <= 1000));
        ASSERT_TRUE(waitUntil([&] { return !w.imBack || !w.imBack->isVisible(); }));
        EXPECT_EQ(w.lMSG->text(), c.words);
        EXPECT_TRUE(waitUntil([&] { return w.lMSG->isVisible(); })); // a blinking line's shown half
        EXPECT_TRUE(customerSees(w.lMSG));
        EXPECT_TRUE(customerCanTouch(w.LV->viewport()));
        for (QWidget *key :
             {static_cast<QWidget *>(w.imCASH), static_cast<QWidget *>(w.imCREDIT), static_cast<QWidget *>(w.Image7)})
            EXPECT_TRUE(customerCanTouch(key)) << key->objectName().toStdString();
        EXPECT_EQ(w.sTmpTABLE_NO, QStringLiteral("3")); // still chosen
        failAt.clear();
        ASSERT_TRUE(fingerTouch(w.imCREDIT));
        EXPECT_EQ(tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM HSALETOTAL")).toInt(), c.cardPaysNow ? 1 : 0);
        EXPECT_LE(dialogs->cardRequests, 1);
        dialogs->cardRequests = 0;
        screen.reset();
    }
}

// A pay-out of the cash machine whose outcome nobody knows holds it: the cash key says cash is
// not available each time it is touched, and a record left open (not yet with staff, whose move
// to staff sent its own alarm) calls staff once, also across a screen closed and opened again.
TEST_F(PreorderPaymentTest, AHeldCashMachineCallsStaffOnceAboutARecordLeftOpen)
{
    const struct
    {
        const char *state;
        QStringList calls;
    } cases[] = {
        {"OPEN", {QStringLiteral("현금 지급기록 확인필요 2000원")}},
        {"STAFF", {}},
    };
    kioskSettings().useCASH_MACHINE = true;
    storeThree();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.state);
        staffCalls.clear();
        ASSERT_TRUE(tdb.exec(QStringLiteral("DELETE FROM PAY_INTENT")));
        ASSERT_TRUE(tdb.exec(
            QStringLiteral("INSERT INTO PAY_INTENT (ID, POSNO, TABLENO, KIND, ORDSTAMP, AMOUNT, REQKEYS, STATE, "
                           "RESULT, THING, THINGKEY, EFFECT) VALUES (1, '1', 1, 'PAYOUT', '20240315120000', 2000, "
                           "'purpose=change', ?, 'why=no final answer', 'ORDER', '20240315120000', 'CHANGE')"),
            {QString::fromLatin1(c.state)}));
        for (int opening = 1; opening <= 2; ++opening) {
            TfmPREODER_Payment &w = open();
            select(3);
            for (int touch = 1; touch <= 2; ++touch) {
                ASSERT_TRUE(fingerTouchWhenFree(w.imCASH));
                EXPECT_EQ(w.lMSG->text(), QStringLiteral("[주문5]"));
            }
            EXPECT_TRUE(waitUntil([&] { return customerSees(w.lMSG); }));
            screen.reset();
        }
        EXPECT_TRUE(dialogs->calls.isEmpty()) << dialogs->calls.join(' ').toStdString();
        EXPECT_EQ(staffCalls, c.calls);
    }
}

// The data module has found the store away: no key asks for money or books anything; once it
// answers again the card pays the same pre-order.
TEST_F(PreorderPaymentTest, WhileTheStoreDoesNotAnswerNoKeyStartsAPayment)
{
    kioskSettings().useCASH_MACHINE = true;
    storeThree();
    TfmPREODER_Payment &w = open();
    select(3);
    TDM dm;
    dm.tDB.setInterval(kFarLimitMs); // the test says when the store answers again
    dm.DBAfterDisconnect();
    for (ClickLabel *key : {w.imCASH, w.imCREDIT, w.imVorla}) {
        SCOPED_TRACE(key->objectName().toStdString());
        key->setEnabled(true);
        key->show();
        ASSERT_TRUE(fingerTouch(key));
        EXPECT_TRUE(dialogs->calls.isEmpty()) << dialogs->calls.join(' ').toStdString();
        EXPECT_EQ(w.lMSG->text(), QStringLiteral("주문 시스템 점검 중입니다. 잠시만 기다려 주세요."));
        ASSERT_TRUE(waitUntil([&] { return !w.imBack || !w.imBack->isVisible(); }));
        EXPECT_TRUE(customerSees(w.lMSG));
    }
    EXPECT_EQ(tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM PAY_INTENT")).toInt(), 0);
    EXPECT_EQ(w.sTmpTABLE_NO, QStringLiteral("3")); // still chosen

    dm.DBAfterConnect();
    ASSERT_TRUE(fingerTouchWhenFree(w.imCREDIT));
    EXPECT_EQ(dialogs->calls, QStringList{QStringLiteral("card 0 5000 table 3")});
    EXPECT_EQ(tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM HSALETOTAL")).toInt(), 1);
}

TEST_F(PreorderPaymentTest, PrintedCardNumberIsMaskedInTheLog)
{
    settings().useRecPrn = true;
    kioskSettings().useRecTrace = false;
    ASSERT_TRUE(QDir(Paths::PG_PATH()).mkpath(QStringLiteral("log")));
    storeThree();
    openPrinter();
    TfmPREODER_Payment &w = open();
    select(3);
    ASSERT_TRUE(fingerTouch(w.imCREDIT));
    ASSERT_EQ(tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM HSALETOTAL")).toInt(), 1);
    rec.CARD_NO = QStringLiteral("9411123412341234");
    rec.CARD_AMT = 5000;
    w.PrintReceipt();
    // on paper the first six and the last four digits at most, whatever the network returned
    const QByteArray paper = printer.readAvailable(200);
    EXPECT_TRUE(paper.contains("941112******1234"));
    EXPECT_FALSE(paper.contains("9411123412341234"));
    QString log;
    for (const QFileInfo &f : QDir(Paths::PG_PATH() + QStringLiteral("log")).entryInfoList(QDir::Files)) {
        QFile file(f.filePath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        log += QString::fromLatin1(file.readAll());
    }
    EXPECT_TRUE(log.contains(QStringLiteral("************1234")));
    EXPECT_FALSE(log.contains(QStringLiteral("9411123412341234")));
}

struct TicketCase
{
    const char *name;
    int kitPrtOpt;
    int tickets;
};

class PreorderTickets
    : public PreorderPaymentTest
    , public ::testing::WithParamInterface<TicketCase>
{
};

// One transmission; KitPrtOpt 0 one ticket of all rows, 1 one per row, 2 one per unit.
TEST_P(PreorderTickets, CountsTicketsPerMode)
{
    TSettings &st = settings();
    st.KitPrtOpt = GetParam().kitPrtOpt;
    st.kitOrdNoPrn = true;
    st.kitOrdNoUpPrn = false;
    st.kitOrdNoDownPrn = false;
    st.useOrdPrn10 = true;
    store(2, QStringLiteral("20240315093005"), QStringLiteral("010"), 31,
          {{"A001", "김치찌개", 4500, 3, 13500, "과세"}, {"A003", "공기밥", 2000, 1, 2000, "과세"}});
    kioskSettings().useRecTrace = false;
    openPrinter();
    TfmPREODER_Payment &w = open();
    select(2);
    rec.BILLNO = QStringLiteral("240315-01-0007");
    w.TicketPrn();
    const QByteArray bytes = printer.readAvailable(300);
    EXPECT_EQ(bytes.count("\x1b@"), GetParam().tickets);
    EXPECT_EQ(bytes.count(cp949(QStringLiteral("김치찌개"))), GetParam().kitPrtOpt == 2 ? 3 : 1);
    EXPECT_TRUE(bytes.contains("000031"));         // the pre-order's own number, six digits
    EXPECT_TRUE(bytes.contains("240315-01-0007")); // the sale's bill number
}

INSTANTIATE_TEST_SUITE_P(Modes, PreorderTickets,
                         ::testing::Values(TicketCase{"one_ticket", 0, 1}, TicketCase{"per_row", 1, 2},
                                           TicketCase{"per_unit", 2, 4}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(PreorderPaymentTest, AMissingPictureLeavesItBlankAndTheScreenOpens)
{
    TfmPREODER_Payment &w = open(); // the test folder holds no pictures
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(w.Image2->hasPicture());
}

// A bill number that cannot be drawn (-1) stops the booking before anything is written.
TEST_F(PreorderPaymentTest, NoBillNumberBooksNothing)
{
    storeThree();
    const struct
    {
        const char *name;
        std::function<void()> breakIt;
    } cases[] = {
        {"business day not a date", [] { businessDay().SALEORIGIN = QStringLiteral("2024031"); }},
        {"sales tables unreadable", [this] { ASSERT_TRUE(tdb.exec(QStringLiteral("DROP TABLE WHSALETOTAL"))); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        businessDay().SALEORIGIN = QStringLiteral("20240315");
        c.breakIt();
        ASSERT_EQ(MaxBillNo(tdb.db()), -1);
        TORDER_REC_AMT rec;
        rec.PAY_AMT = rec.CASH_AMT = rec.RECV_AMT = 11000;
        rec.ORDNO = 31;
        const prepay::BookResult r = prepay::bookSale(tdb.db(), rec, 2, 3);
        EXPECT_FALSE(r.saved);
        EXPECT_TRUE(r.message.startsWith(QStringLiteral("[주문23]"))) << r.message.toStdString();
        EXPECT_EQ(rec.PSEQ, 0);
        EXPECT_TRUE(rec.BILLNO.isEmpty());
        EXPECT_EQ(tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM HSALETOTAL")).toInt(), 0);
        EXPECT_EQ(tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM HSALE")).toInt(), 0);
        EXPECT_EQ(tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM HTABLE WHERE TABLENO = 2")).toInt(), 2);
        EXPECT_EQ(tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM HTABLE_SUB WHERE TABLENO = 2")).toInt(), 1);
    }
}

// The sale of a pre-order, every column the booking writes, as the pre-order's booking differs
// from the checkout's: no prepaid, points or coupon part whatever the order record still
// holds, the accepted amount is the total, the item count is the pre-order's quantity, no
// order number is drawn (advance mode), the lines keep their own order stamps (kitchen
// monitor on), no monitor or coupon row, and only the pre-order's own rows go.
TEST_F(PreorderPaymentTest, BookedRowsAreThePreordersColumnByColumn)
{
    settings().VatGB = 1;
    settings().useAdvance = true;
    settings().useKITmonitor = true;
    const struct
    {
        const char *name;
        std::function<void(TORDER_REC_AMT &)> paid;
        const char *header;
    } cases[] = {
        {"cash with a cash receipt",
         [](TORDER_REC_AMT &r) {
             r.CASH_AMT = 11000;
             r.RECV_AMT = 20000;
             r.SEND_AMT = -9000;
             r.CASHSEQ = 7;
             r.CASH_APPR_NO = QStringLiteral("C123");
         },
         "1|20240315|1|20240315|11000|11000|0|0|0|0|0|0|11000|20000|-9000|1|1000|0|판매||0|3|123456|123456||"
         "|0||0|0|||0|0|0|0||20240315123456|0|0|31||1|7||0|20240315123456|20240315123456|0|C123|0"},
        {"card",
         [](TORDER_REC_AMT &r) {
             r.CARD_AMT = 11000;
             r.RECV_AMT = 11000;
             r.CARDSEQ = 12;
             r.CARD_APPR_NO = QStringLiteral("30001234");
         },
         "1|20240315|1|20240315|11000|0|11000|0|0|0|0|0|11000|11000|0|1|1000|0|판매||0|3|123456|123456||"
         "30001234|12||0|0|||0|0|0|0||20240315123456|0|0|31||1|0||0|20240315123456|20240315123456|0||0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        for (const char *t :
             {"HSALETOTAL", "HSALE", "HTABLE", "HTABLE_SUB", "HKITCHEN", "HREADYTABLE", "HDC", "PAY_INTENT"})
            ASSERT_TRUE(tdb.exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t))));
        storeThree();
        TORDER_REC_AMT rec;
        rec.PAY_AMT = 11000;
        rec.VAT = 1000;
        rec.NET = 10000;
        rec.ORDNO = 31;
        rec.ORDER_TIME = QStringLiteral("20240315093005");
        // what only a checkout's order carries, left over: never part of a pre-order's sale
        rec.ACCEPT_AMT = 10000;
        rec.ADV_AMT = 4000;
        rec.ADVSEQ = 5;
        rec.POINT_APPRAMT = 500;
        rec.POINTSEQ = 9;
        rec.COUPON_APPRNO = QStringLiteral("CPN0000000000000000000000001");
        rec.COUPON_APPRAMT = 300;
        c.paid(rec);
        const prepay::BookResult r =
            prepay::bookSale(tdb.db(), rec, 2, 3, {}, QStringLiteral("TicketPrn,PrintReceipt"));
        ASSERT_TRUE(r.saved) << r.message.toStdString();
        EXPECT_EQ(
            tdb.rows(QStringLiteral(
                "SELECT POSNO, PNDT, PSEQ, MJDT, TOTALAMT, CASH, CREDIT, ADVAMT, GIFTAMT, POINTAMT, DIVAMT, SALEAMT, "
                "ACCEPTAMT, RECVAMT, SENDAMT, VATGB, VAT, SVCAMT, PANMEGB, GJGB, GAKCH, GAKSU, CHECKIN, CHECKOUT, "
                "CARDNO, REGNO, REGSEQ, POINTCARD, PREGNO, PREGSEQ, ADVCARD, AREGNO, AREGSEQ, GIFTCARD, GREGNO, "
                "GREGSEQ, INPUTID, INPUTDT, SALEAMT2, GAKSUSEQ, TABLENO, TABLENM, ORDPOS, ORDNO, SMAN, DTIME, ITIME, "
                "OTIME, DSEQ, SENDGB, ASEQ FROM HSALETOTAL")),
            QStringList{QString::fromUtf8(c.header)});
        EXPECT_EQ(rec.BILLNO, QStringLiteral("240315-01-0001"));
        EXPECT_EQ(rec.ORDNO, 31);
        // each line: its own order stamp, the save's date, time and stamp, the row's kitchen
        // route, order number and unit
        EXPECT_EQ(
            tdb.rows(QStringLiteral("SELECT ISEQ, POSNO, PNDT, PSEQ, MJDT, PNTM, STOCKCODE, QTY, DANGA, AMOUNT, VAT, "
                                    "PANMEGB, GJGB, JRUSEAMT, SMAN, TABLENO, CHECKIN, NAM, YU, SENDGB, STOCKNAME, "
                                    "OTIME, UNIT, ASEQ FROM HSALE ORDER BY STOCKCODE")),
            (QStringList{
                QStringLiteral("0|1|20240315|1|20240315|20240315093005|A001|2|4500|9000|과세|판매||0|self|1001|"
                               "123456|31|0|1|김치찌개|20240315123456|0|0"),
                QStringLiteral("0|1|20240315|1|20240315|20240315093005|A003|1|2000|2000|과세|판매||0|self|1001|"
                               "123456|31|0|1|공기밥|20240315123456|0|0")}));
        EXPECT_EQ(tdb.rows(QStringLiteral("SELECT TABLENO, COUNT(*) FROM HTABLE GROUP BY TABLENO ORDER BY TABLENO")),
                  (QStringList{QStringLiteral("1|1"), QStringLiteral("3|1")}));
        EXPECT_EQ(tdb.rows(QStringLiteral("SELECT TABLENO FROM HTABLE_SUB ORDER BY TABLENO")),
                  (QStringList{QStringLiteral("1"), QStringLiteral("3")}));
        for (const char *t : {"HKITCHEN", "HREADYTABLE", "HDC"})
            EXPECT_EQ(tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(t))).toInt(), 0) << t;
        // the printouts still to run are marked with the sale, under the pre-order
        EXPECT_GT(r.outputsMark, 0);
        EXPECT_EQ(tdb.rows(QStringLiteral("SELECT KIND, STATE, TABLENO, ORDSTAMP, ORDNO FROM PAY_INTENT")),
                  QStringList{QStringLiteral("OUTPUTS|OPEN|2|20240315093005|31")});
    }
}

// With more rows than the lists show, the amount columns still end inside the visible area.
TEST_F(PreorderPaymentTest, AmountColumnsStayClearOfTheScrollbar)
{
    std::vector<Item> rows;
    for (int n = 0; n < 15; ++n)
        rows.push_back({"A001", "김치찌개", 4500, 1, 4500, "과세"});
    for (int table = 2; table < 40; ++table)
        store(table, QStringLiteral("202403150930%1").arg(table, 2, 10, QLatin1Char('0')),
              QStringLiteral("01012345678"), table,
              table == 2 ? rows : std::vector<Item>{{"B001", "소주", 5000, 1, 5000, "과세"}});
    TfmPREODER_Payment &w = open();
    select(2);
    for (QTreeWidget *lv : {w.LV, w.LV2}) {
        SCOPED_TRACE(lv->objectName().toStdString());
        ASSERT_TRUE(waitUntil([&] { return lv->verticalScrollBar()->isVisible(); }));
        const int shown = lv->viewport()->width();
        for (int c = 0; c < lv->columnCount(); ++c)
            if (!lv->isColumnHidden(c))
                EXPECT_LE(lv->header()->sectionViewportPosition(c) + lv->header()->sectionSize(c), shown) << c;
    }
    // the quantity and amount keep their widths; the name gives way
    EXPECT_EQ(w.LV2->columnWidth(1), 100);
    EXPECT_EQ(w.LV2->columnWidth(2), 229);
}

// Meal tickets of a pre-order, byte for byte on the printer's pty, in one transmission: no
// stored logo, the pre-order's own number in six digits, the sale's bill number, the four shop
// lines large by useOrdPrn10, no payment line. KitPrtOpt 0: one ticket of all rows, each
// amount followed by "원"; KitPrtOpt 2: one ticket per unit, the quantity column blank and
// the unit price.
TEST_F(PreorderPaymentTest, MealTicketBytes)
{
    TSettings &st = settings();
    st.RecColCnt = 42;
    st.KitFont = QString(QChar(0x11));
    st.KitFontSize = 0;
    st.kitTopCnt = 1;
    st.kitBotCnt = 1;
    st.UseLogoPrn1 = true;
    st.kitOrdNoPrn = true;
    st.kitOrdNoUpPrn = true;
    st.kitOrdNoDownPrn = false;
    st.useOrdPrn1 = true;
    st.UseOrdFnt1 = false;
    st.UseOrdFnt7 = false;
    st.UseOrdFnt8 = true;
    st.UseOrdFnt10 = false;
    st.useOrdPrn10 = true;
    st.KitTitleSt = false;
    st.kitAmountPrn = true;
    st.KitBigoPrn = false;
    st.PrnTitle3 = QStringLiteral("<주방주문서>");
    st.gAddr1 = QStringLiteral("서울 중구");
    st.gAddr2 = QStringLiteral("2층");
    st.TelNo = QStringLiteral("02-123-4567");
    st.GmzName = QStringLiteral("다온분식");
    kioskSettings().CUT_STRING = QStringLiteral("\x1bi\n");
    kioskSettings().useRecTrace = false;
    store(2, QStringLiteral("20240315093005"), QStringLiteral("010"), 31,
          {{"A001", "김치찌개", 4500, 3, 13500, "과세"}, {"A003", "공기밥", 2000, 1, 2000, "과세"}});
    openPrinter();
    TfmPREODER_Payment &w = open();
    select(2);
    rec.BILLNO = QStringLiteral("240315-01-0007");

    const QString gs0 = QStringLiteral("\x1d!") + QChar(0), big = QStringLiteral("\x1d!\x11");
    const QString crlf = QStringLiteral("\r\n");
    auto blanks = [](int n) { return QString(n, QLatin1Char(' ')); };
    // double width (KitFont 0x11): date and number in 11 and 10 columns; titles centred bold:
    // blanks = ((42 - 2 x bytes) / 2) / 2
    const QString header = QStringLiteral("\x1b@\n") + big + QStringLiteral("2024-03-15") + blanks(1) + blanks(4)
                           + QStringLiteral("000031") + crlf + QStringLiteral("12:34:56") + blanks(3) + blanks(8)
                           + QStringLiteral("P1") + crlf + QStringLiteral("\x1d!\x10") + gs0 + blanks(4)
                           + QStringLiteral("<주방주문서>") + crlf + gs0 + QStringLiteral("\n");
    const QString footer = gs0 + QStringLiteral("\n") + big + blanks(6) + QStringLiteral("서울 중구") + crlf + big
                           + blanks(9) + QStringLiteral("2층") + crlf + big + blanks(5) + QStringLiteral("02-123-4567")
                           + crlf + big + blanks(6) + QStringLiteral("다온분식") + crlf + gs0
                           + QStringLiteral("영수NO : 240315-01-0007") + crlf + gs0 + gs0 + QStringLiteral("\n")
                           + QStringLiteral("\x1bi\n");
    // name column 42 - 3 - 9 = 30 print columns, quantity in 3, amount in 9
    const QString stewLines = gs0 + QStringLiteral("김치찌개") + blanks(22) + QStringLiteral("  3")
                              + QStringLiteral("   13,500원\n") + gs0 + QStringLiteral("공기밥") + blanks(24)
                              + QStringLiteral("  1") + QStringLiteral("    2,000원\n");
    const QString stewUnit =
        header + gs0 + QStringLiteral("김치찌개") + blanks(22) + blanks(3) + QStringLiteral("    4,500\n") + footer;
    const QString riceUnit =
        header + gs0 + QStringLiteral("공기밥") + blanks(24) + blanks(3) + QStringLiteral("    2,000\n") + footer;
    const std::pair<int, QString> cases[] = {{0, header + stewLines + footer},
                                             {2, stewUnit + stewUnit + stewUnit + riceUnit}};
    for (const auto &[mode, text] : cases) {
        SCOPED_TRACE(mode);
        st.KitPrtOpt = mode;
        w.TicketPrn();
        const QByteArray expected = cp949::encode(text);
        EXPECT_EQ(printer.read(int(expected.size())), expected);
        EXPECT_TRUE(printer.readAvailable(100).isEmpty());
    }
}

// The class of every dialog shown, in order.
struct DialogsShown : QObject
{
    QStringList names;
    DialogsShown() { qApp->installEventFilter(this); }
    ~DialogsShown() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Show && qobject_cast<QDialog *>(o))
            names << QString::fromLatin1(o->metaObject()->className());
        return false;
    }
};

// The kiosk's own card and Vorla dialogs over the stand-ins of peers/: the NICE client
// library and the scripted Vorla library in the program folder.
class PreorderRealDialogs : public PreorderPaymentTest
{
public:
    PreorderRealDialogs()
    {
        folder.write(QStringLiteral("Servers.ini"), QByteArray("[KIOSK]\r\nKtcCertNo=KTC0000000000001\r\n"));
        ReadServersIni(); // as the kiosk reads it at start
        folder.write(QStringLiteral("NICEVCAT/libNVCAT.so"), StandinProgramFolder::readFile(builtFile(NICE_STANDIN)));
        folder.write(QStringLiteral("libVorlaNfc.so"), StandinProgramFolder::readFile(builtFile(VORLA_STANDIN)));
        qputenv("VORLA_SCRIPT", QFile::encodeName(folder.file(QStringLiteral("vorla.txt"))));
        qputenv("VORLA_RECORD", QFile::encodeName(folder.file(QStringLiteral("vorla.record"))));
        TSettings &s = settings();
        s.useCredit = true;
        s.VANGB = 3; // NICE
        s.TermNO = QStringLiteral("DPT0TEST01");
        kioskSettings().VORLATID = QStringLiteral("T1234567");
        kioskSettings().VORLAGSNO = QStringLiteral("1234567890");
        auto real = std::make_shared<TCheckoutDialogs>(nullptr, nullptr, nullptr, order);
        real->database = tdb.db();
        realDialogs = real;
    }
    ~PreorderRealDialogs() override
    {
        qunsetenv("VORLA_SCRIPT");
        qunsetenv("VORLA_RECORD");
    }
    // The NICE client's answers, one line per call: result, delay, answer.
    void scriptCard(const QList<QByteArray> &lines)
    {
        folder.write(QStringLiteral("NICEVCAT/libNVCAT.script"), lines.join('\n') + '\n');
    }
    int cardRequests() const
    {
        int n = 0;
        while (QFile::exists(folder.file(QStringLiteral("NICEVCAT/libNVCAT.request.%1").arg(n + 1))))
            ++n;
        return n;
    }
    // An approved Vorla sale of `amount` won.
    void scriptVorlaApproval(qint64 amount)
    {
        QString answer = QString::fromUtf8(kVorlaSaleAnswer);
        answer.replace(QStringLiteral("ApprovalAmount\t22000"), QStringLiteral("ApprovalAmount\t%1").arg(amount));
        folder.write(QStringLiteral("vorla.txt"), cp949::encode(answer));
    }
    QString cardSeqOf(int table) const
    {
        return tdb.scalar(QStringLiteral("SELECT CARDSEQ FROM HTABLE_SUB WHERE TABLENO = ?"), {table}).toString();
    }
    int count(const char *table) const
    {
        return tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))).toInt();
    }
};

// The approval is stored with its key in the pre-order's own header before the sale; a booking
// that fails keeps both and the pre-order selected, and the next press books the sale from them
// without asking the card network again.
TEST_F(PreorderRealDialogs, CardApprovalIsKeptInThePreorderAndBookedOnce)
{
    storeThree();
    scriptCard({"1|0|" + niceApproval(QStringLiteral("77001234"))});
    ModalAnswers guard([](QWidget *) {}); // a dialog that never ends fails the test
    TfmPREODER_Payment &w = open();
    select(3);
    QString keyWhenBooking;
    onStep = [&](const char *step) {
        if (QLatin1String(step) == QLatin1String("header"))
            keyWhenBooking = cardSeqOf(3);
    };
    failAt = QStringLiteral("delete");
    fingerTouch(w.imCREDIT);
    ASSERT_EQ(cardRequests(), 1);
    EXPECT_TRUE(folder.read(QStringLiteral("NICEVCAT/libNVCAT.request.1"))
                    .contains("\x1c"
                              "5000\x1c"));
    const QString key = tdb.scalar(QStringLiteral("SELECT ISEQ FROM VAN WHERE PASSNO = '77001234'")).toString();
    ASSERT_FALSE(key.isEmpty());
    EXPECT_EQ(count("VAN"), 1);
    EXPECT_EQ(keyWhenBooking, key);
    EXPECT_EQ(tdb.rows(QStringLiteral("SELECT TABLENO, CARDSEQ FROM HTABLE_SUB ORDER BY TABLENO")),
              (QStringList{QStringLiteral("1|0"), QStringLiteral("2|0"), QStringLiteral("3|") + key}));
    EXPECT_EQ(count("HSALETOTAL"), 0);
    EXPECT_EQ(w.sTmpTABLE_NO, QStringLiteral("3"));
    ASSERT_TRUE(fingerTouch(w.Image10)); // a paid pre-order is never deleted
    EXPECT_EQ(cardSeqOf(3), key);

    failAt.clear();
    fingerTouch(w.imCREDIT);
    EXPECT_EQ(cardRequests(), 1);
    EXPECT_EQ(tdb.rows(QStringLiteral("SELECT TOTALAMT, CREDIT, CASH, REGSEQ, REGNO, TABLENO FROM HSALETOTAL")),
              QStringList{QStringLiteral("5000|5000|0|%1|77001234|32").arg(key)});
    EXPECT_EQ(tdb.rows(QStringLiteral("SELECT STOCKCODE, QTY, AMOUNT FROM HSALE")),
              QStringList{QStringLiteral("B001|1|5000")});
    EXPECT_EQ(tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM HTABLE WHERE TABLENO = 3")).toInt(), 0);
    EXPECT_EQ(tdb.rows(QStringLiteral("SELECT TABLENO, CARDSEQ FROM HTABLE_SUB ORDER BY TABLENO")),
              (QStringList{QStringLiteral("1|0"), QStringLiteral("2|0")}));
    EXPECT_EQ(w.LV->topLevelItemCount(), 1);
}

// Refused, or no client answering (the request never left): the card dialog shows it and staff
// close it; nothing is stored or booked, the pre-order stays selected, and the next press asks
// again and is paid once. Cut before its answer code or garbled: no word of what the network did,
// so the charge waits for staff and the next press of that pre-order asks nothing.
TEST_F(PreorderRealDialogs, ARefusedOrCutCardAnswerChargesNothingAndKeepsThePreorder)
{
    int asked = 0;
    QStringList shownOnTheDialog;
    ModalAnswers answers([&](QWidget *d) {
        auto *card = qobject_cast<TfmCREDIT_01 *>(d);
        if (!card)
            return;
        const int call = asked + 1;
        ASSERT_TRUE(waitUntil([&] { return !card->isVisible() || (cardRequests() >= call && !card->isApproving()); }));
        if (!card->isVisible())
            return; // approved: the dialog closed itself
        shownOnTheDialog << card->lMSG->text();
        QWidget *cancel = card->findChild<QWidget *>(QStringLiteral("Image2"));
        ASSERT_TRUE(cancel && customerCanTouch(cancel));
        fingerTouch(cancel);
    });
    const QByteArray approval = niceApproval(QStringLiteral("77001234"));
    const struct
    {
        const char *name;
        QByteArray line;
        int table;
        bool noWord;
    } cases[] = {
        {"refused", "1|0|" + niceRefusal(), 3, false},
        {"client not running", "-1|0|", 3, false},
        {"cut before the answer code", "1|0|" + approval.left(approval.indexOf("0000")), 2, true},
        {"garbled", "1|0|#$%garbage", 4, true},
    };
    QList<QByteArray> script;
    for (const auto &c : cases)
        script << c.line;
    script << "1|0|" + approval;
    scriptCard(script);
    storeThree();
    store(4, QStringLiteral("20240315113000"), QStringLiteral("01077776666"), 33,
          {{"B001", "소주", 5000, 1, 5000, "과세"}});
    TfmPREODER_Payment &w = open();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        select(c.table);
        fingerTouch(w.imCREDIT);
        EXPECT_EQ(cardRequests(), ++asked);
        EXPECT_EQ(count("VAN"), 0);
        EXPECT_EQ(cardSeqOf(c.table), QStringLiteral("0"));
        EXPECT_EQ(count("HSALETOTAL"), 0);
        EXPECT_EQ(w.sTmpTABLE_NO, QString::number(c.table));
        EXPECT_FALSE(w.paying);
        if (c.noWord) {
            EXPECT_EQ(shownOnTheDialog.last(), QStringLiteral("결제 확인이 필요합니다. 직원을 불러 주세요."));
            // the next press of this pre-order: refused by the screen, nothing asked
            fingerTouch(w.imCREDIT);
            EXPECT_EQ(cardRequests(), asked);
            EXPECT_EQ(w.lMSG->text(), QStringLiteral("결제 확인이 필요합니다. 직원을 불러 주세요."));
            EXPECT_EQ(
                tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM PAY_INTENT WHERE STATE = 'STAFF' AND TABLENO = ?"),
                           {c.table})
                    .toInt(),
                1);
        } else {
            EXPECT_EQ(w.lMSG->text(), QStringLiteral("[주문14]"));
            EXPECT_EQ(rec.PAY_AMT, 5000);
        }
    }
    EXPECT_EQ(shownOnTheDialog.value(0), QStringLiteral("잔액부족"));
    // the pre-order whose requests were refused or never left is paid once
    select(3);
    fingerTouch(w.imCREDIT);
    EXPECT_EQ(cardRequests(), asked + 1);
    EXPECT_EQ(tdb.rows(QStringLiteral("SELECT TOTALAMT, CREDIT, REGNO FROM HSALETOTAL")),
              QStringList{QStringLiteral("5000|5000|77001234")});
}

// Vorla: a refusal books nothing; the product name and list reach the library as bytes; 50,000
// won asks no months and 50,001 won asks first; each approval is booked with its key in the
// pre-order's header.
TEST_F(PreorderRealDialogs, VorlaSendsTheProductsAsksMonthsAboveFiftyThousandAndBooks)
{
    store(2, QStringLiteral("20240315093005"), QStringLiteral("010"), 31,
          {{"A001", "김치찌개", 4500, 2, 9000, "과세"}, {"A003", "공기밥", 41000, 1, 41000, "과세"}});
    store(3, QStringLiteral("20240315101112"), QStringLiteral("011"), 32, {{"B001", "소주", 50001, 1, 50001, "과세"}});
    ModalAnswers answers([](QWidget *d) {
        if (auto *card = qobject_cast<TfmCREDIT_01 *>(d)) { // months: 3, then the signature
            QWidget *three = card->findChild<QWidget *>(QStringLiteral("Image5"));
            ASSERT_TRUE(three);
            fingerTouch(three);
            ASSERT_TRUE(waitUntil([&] { return card->Shape2->isVisible(); }));
            fingerTouch(card->Shape2->Image14);
        }
    });
    TfmPREODER_Payment &w = open();
    select(2);

    folder.write(
        QStringLiteral("vorla.txt"),
        cp949::encode(QStringLiteral("value\tResCd\t1101\nvalue\tResMsg\t잔액이 부족합니다\nevent\t1000\t20\n")));
    {
        DialogsShown shown;
        fingerTouch(w.imVorla);
        EXPECT_EQ(shown.names, QStringList{QStringLiteral("TfmTong")});
    }
    EXPECT_EQ(w.lMSG->text(), QStringLiteral("[주문14]"));
    EXPECT_EQ(count("HSALETOTAL"), 0);
    EXPECT_EQ(cardSeqOf(2), QStringLiteral("0"));
    EXPECT_EQ(w.sTmpTABLE_NO, QStringLiteral("2"));

    QFile::remove(folder.file(QStringLiteral("vorla.record")));
    scriptVorlaApproval(50000);
    {
        DialogsShown shown;
        fingerTouch(w.imVorla);
        EXPECT_EQ(shown.names, QStringList{QStringLiteral("TfmTong")});
    }
    const QByteArray record = folder.read(QStringLiteral("vorla.record"));
    EXPECT_TRUE(record.contains("SetVorlaData\tTotalAmount\t50000\n"));
    EXPECT_TRUE(record.contains(cp949::encode(QStringLiteral("SetVorlaData\tProductName\t김치찌개 외 1건\n"))));
    EXPECT_TRUE(record.contains(cp949::encode(QStringLiteral("SetVorlaData\tProductList\t\x02"
                                                             "A001\x01김치찌개\x01"
                                                             "4500\x01"
                                                             "2\x01"
                                                             "A003\x01공기밥\x01"
                                                             "41000\x01"
                                                             "1\x03\n"))));
    const QString key2 = tdb.scalar(QStringLiteral("SELECT MAX(ISEQ) FROM VAN")).toString();
    EXPECT_EQ(tdb.rows(QStringLiteral("SELECT TOTALAMT, CREDIT, REGSEQ, TABLENO FROM HSALETOTAL")),
              QStringList{QStringLiteral("50000|50000|%1|31").arg(key2)});
    EXPECT_EQ(tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM HTABLE_SUB WHERE TABLENO = 2")).toInt(), 0);

    select(3);
    scriptVorlaApproval(50001);
    {
        DialogsShown shown;
        fingerTouch(w.imVorla);
        EXPECT_EQ(shown.names, (QStringList{QStringLiteral("TfmCREDIT_01"), QStringLiteral("TfmTong")}));
    }
    EXPECT_EQ(tdb.rows(QStringLiteral("SELECT TOTALAMT, CREDIT, TABLENO FROM HSALETOTAL WHERE TOTALAMT = 50001")),
              QStringList{QStringLiteral("50001|50001|32")});
    EXPECT_EQ(count("VAN_VORLA"), 2);
    EXPECT_EQ(tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM HTABLE_SUB WHERE TABLENO = 3")).toInt(), 0);
}

// Cash through the kiosk's own cash and cash-receipt dialogs on the cash server stand-in: the
// notes are logged under the pre-order (its table and stamp), the change is paid out and
// journalled once, and the sale is booked.
TEST_F(PreorderRealDialogs, CashNotesAreLoggedUnderThePreorderAndTheChangeIsPaid)
{
    kioskSettings().useCASH_MACHINE = true;
    kioskSettings().CASH_MACHINE_TYPE = 1;
    storeThree();
    connectCash();
    server.addTurnReply(QStringLiteral("$02"), "$02,9,0,0,0,0,0,0,0,2,\r\n"); // two 10,000 notes
    server.addTurnReply(QStringLiteral("$04"), "$04,8,0,9000,9000,0,0,9,\r\n");
    auto real = std::make_shared<TCheckoutDialogs>(link.get(), nullptr, nullptr, order);
    real->database = tdb.db();
    realDialogs = real;
    // the change has gone out before the cash-receipt question shows: a customer who walks
    // away at the question takes it with them
    bool changeBeforeQuestion = false;
    ModalAnswers answers([&](QWidget *d) {
        if (d->objectName() != QLatin1String("fmCASH_02"))
            return;
        for (const QByteArray &l : server.lines())
            changeBeforeQuestion = changeBeforeQuestion || l.startsWith("$04,1,9000");
        QWidget *noReceipt = d->findChild<QWidget *>(QStringLiteral("Image4"));
        ASSERT_TRUE(noReceipt && customerCanTouch(noReceipt));
        fingerTouch(noReceipt);
    });
    TfmPREODER_Payment &w = open();
    select(2);
    DialogsShown shown;
    fingerTouch(w.imCASH);

    EXPECT_EQ(shown.names, (QStringList{QStringLiteral("TfmCASH_01"), QStringLiteral("TfmCASH_02")}));
    EXPECT_TRUE(changeBeforeQuestion);
    QList<QByteArray> commands;
    for (const QByteArray &l : server.lines())
        if (l.startsWith("$02") || l.startsWith("$04"))
            commands << l;
    EXPECT_EQ(commands, (QList<QByteArray>{"$02,4,1,1,0,11000", "$04,1,9000"}));
    const QStringList notes =
        tdb.rows(QStringLiteral("SELECT TABLENO, ORDNO, INPUT_10000 FROM KIOSK_CASH_LOG ORDER BY SEQ_NO DESC"));
    ASSERT_FALSE(notes.isEmpty());
    EXPECT_EQ(notes.first(), QStringLiteral("2|20240315093005|2"));
    EXPECT_EQ(tdb.rows(QStringLiteral("SELECT SALEGB, REQ_AMT, RES_AMT, ORDSTAMP FROM KIOSK_CASH")),
              QStringList{QStringLiteral("3|9000|0|20240315093005")});
    EXPECT_EQ(tdb.rows(QStringLiteral("SELECT TOTALAMT, CASH, RECVAMT, SENDAMT, TABLENO FROM HSALETOTAL")),
              QStringList{QStringLiteral("11000|11000|20000|-9000|31")});
    EXPECT_EQ(tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM HTABLE_SUB WHERE TABLENO = 2")).toInt(), 0);
}

// A cash payment given up in the kiosk's own cash dialog, whose last words outlive it: the cash
// it kept (its link gone before it gave a counted note back, no voucher printer), or why it took
// none. Once the dialog is gone the pre-order screen's line says them, with no box, in place of
// "cancelled", and the pre-order stays chosen.
TEST_F(PreorderRealDialogs, WhatTheCashDialogSaidAtItsEndIsOnTheLineAfterIt)
{
    enum class Way { NoteKeptNoVoucher, LinkDownAtOpen };
    const struct
    {
        const char *name;
        Way way;
        QString words;
    } cases[] = {
        {"a note counted, the link gone at the cancel, no voucher printer", Way::NoteKeptNoVoucher,
         QStringLiteral("교환권 출력 실패: 직원을 불러 5,000원을 받으세요")},
        // last: the link stays down
        {"the link down as the dialog opens", Way::LinkDownAtOpen, QStringLiteral("[공통104]DISCONNECT")},
    };
    kioskSettings().useCASH_MACHINE = true;
    kioskSettings().CASH_MACHINE_TYPE = 1;
    settings().useRecPrn = false;
    storeThree();
    connectCash();
    auto real = std::make_shared<TCheckoutDialogs>(link.get(), nullptr, nullptr, order);
    real->database = tdb.db();
    realDialogs = real;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.way == Way::NoteKeptNoVoucher) {
            server.addTurnReply(QStringLiteral("$02"), "$02,9,0,0,0,0,0,0,1,0,\r\n"); // one 5,000 note
        } else {
            link->CS.abort();
            CashLinkState.CASH_MACHINE_NET_STAT = QStringLiteral("DISCONNECT");
        }
        // the person touches the dialog's cancel: once the note is counted and the machine is
        // gone, or at once with the link down
        ModalAnswers answers([&](QWidget *d) {
            auto *cash = qobject_cast<TfmCASH_01 *>(d);
            if (!cash)
                return;
            auto *counted = new QTimer(cash);
            QObject::connect(counted, &QTimer::timeout, cash, [&, cash, counted] {
                if (c.way == Way::NoteKeptNoVoucher) {
                    if (!cash->payment().bCashing)
                        return;
                    link->CS.abort();
                }
                counted->stop();
                fingerTouch(cash->Image2);
            });
            counted->start(20);
        });
        TfmPREODER_Payment &w = open();
        select(2);
        DialogsShown shown;
        const qsizetype logged = folder.todaysLog().size();
        ASSERT_TRUE(fingerTouch(w.imCASH));
        EXPECT_EQ(shown.names, QStringList{QStringLiteral("TfmCASH_01")});
        const QString log = folder.todaysLog().mid(logged);
        EXPECT_FALSE(log.contains(QStringLiteral("DunmoMsg")) || log.contains(QStringLiteral("MessageBox")))
            << log.toStdString();
        ASSERT_TRUE(waitUntil([&] { return !w.imBack || !w.imBack->isVisible(); }));
        EXPECT_EQ(w.lMSG->text(), c.words);
        EXPECT_TRUE(waitUntil([&] { return customerReads(w.lMSG); })); // a blinking line's shown half
        EXPECT_EQ(w.sTmpTABLE_NO, QStringLiteral("2"));                // still chosen
        EXPECT_EQ(tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM HSALETOTAL")).toInt(), 0);
        screen.reset();
    }
    EXPECT_EQ(tdb.rows(QStringLiteral("SELECT SALEGB, RES_AMT FROM KIOSK_CASH")), QStringList{"0|5000"});
}

// Where a cash-paid pre-order's money went: the notes counted in = the sale + change paid out
// (at once or later on its voucher) + voucher still owed + a pay-out waiting for staff + notes
// of a pre-order still open.
void expectCashBalance(const TestDatabase &tdb, const QString &stamp, int ordNo)
{
    const QStringList count = tdb.rows(QStringLiteral("SELECT FIRST 1 INPUT_10000, INPUT_5000, INPUT_1000 FROM "
                                                      "KIOSK_CASH_LOG WHERE ORDNO = ? ORDER BY SEQ_NO DESC"),
                                       {stamp});
    int in = 0;
    if (!count.isEmpty()) {
        const QStringList n = count.first().split(QLatin1Char('|'));
        in = 10000 * n[0].toInt() + 5000 * n[1].toInt() + 1000 * n[2].toInt();
    }
    auto sum = [&](const char *sql) { return tdb.scalar(QString::fromLatin1(sql), {stamp}).toInt(); };
    const int sale =
        tdb.scalar(QStringLiteral("SELECT COALESCE(SUM(CASH), 0) FROM HSALETOTAL WHERE TABLENO = ?"), {ordNo}).toInt();
    const int paidOut =
        sum("SELECT COALESCE(SUM(REQ_AMT - RES_AMT), 0) FROM KIOSK_CASH WHERE SALEGB IN ('1', '3') AND ORDSTAMP = ?")
        + sum("SELECT COALESCE(SUM(OUTAMT), 0) FROM KIOSK_CASH WHERE SALEGB = '1' AND ORDSTAMP = ?");
    const int owed =
        sum("SELECT COALESCE(SUM(RES_AMT - OUTAMT), 0) FROM KIOSK_CASH WHERE SALEGB = '1' AND ORDSTAMP = ?");
    const int staff = sum("SELECT COALESCE(SUM(AMOUNT), 0) FROM PAY_INTENT WHERE KIND = 'PAYOUT' AND STATE = 'STAFF' "
                          "AND ORDSTAMP = ?");
    const int open =
        tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM HTABLE_SUB WHERE DLNAME = ?"), {stamp}).toInt() > 0 ? in : 0;
    EXPECT_EQ(in, sale + paidOut + owed + staff + open) << "in " << in << " sale " << sale << " paid out " << paidOut
                                                        << " owed " << owed << " staff " << staff << " open " << open;
}

// Whether the voucher `code` may be paid out on the manual-dispense screen now.
moneyguard::Go voucherPayout(const TestDatabase &tdb, const QString &code, int won)
{
    return moneyguard::MoneyGuard(tdb.db())
        .check(moneyguard::Request::forThing(moneyguard::For::voucher(code), moneyguard::Effect::VoucherPayout, won, {},
                                             {}))
        .go;
}

// The machine pays 8,000 of the 9,000 change; the voucher for the rest is said printed only
// when the printer took it, else the line says the change is owed and staff are called once.
TEST_F(PreorderPaymentTest, TheVoucherIsSaidPrintedOnlyWhenThePrinterTookIt)
{
    const struct
    {
        const char *name;
        bool printerFails;
        const char *tail; // what the line says after the payment
        QStringList calls;
    } cases[] = {
        {"printed", false, ", 거스름돈 8,000원 지급, 1,000원은 교환권", {}},
        {"printer failed",
         true,
         ", 거스름돈 8,000원 지급, 교환권 출력 실패: 직원이 와서 1,000원을 드립니다",
         {QStringLiteral("교환권 출력실패 거스름돈 1000원")}},
    };
    settings().useRecPrn = true;
    settings().ReceiptPrn = 2; // the voucher alone on the paper
    kioskSettings().useRecTrace = false;
    storeThree();
    connectCash();
    openPrinter();
    TfmPREODER_Payment &w = open();
    int table = 2;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString stamp = table == 2 ? QStringLiteral("20240315093005") : QStringLiteral("20240315101112");
        const int ordNo = table == 2 ? 31 : 32;
        const int total = table == 2 ? 11000 : 5000;
        const int notes = total + 9000;
        if (c.printerFails)
            serial->billComm.close();
        server.addTurnReply(QStringLiteral("$04"), "$04,8,1,9000,8000,0,0,8,\r\n");
        staffCalls.clear();
        dialogs->cashIn = notes;
        select(table);
        ASSERT_TRUE(fingerTouchWhenFree(w.imCASH));

        const QString said = w.lMSG->text();
        EXPECT_EQ(said.toStdString(),
                  (QStringLiteral("주문번호 %1: 현금 %2원 결제완료").arg(ordNo).arg(QLocale().toString(total))
                   + QString::fromUtf8(c.tail))
                      .toStdString());
        EXPECT_FALSE(said.contains(QStringLiteral("출력되었습니다")));
        EXPECT_TRUE(waitUntil([&] { return bool(customerReads(w.lMSG)); })) << customerReads(w.lMSG).message();
        EXPECT_EQ(staffCalls, c.calls) << staffCalls.join(QLatin1Char('|')).toStdString();
        const QByteArray printed = printer.readAvailable(300);
        EXPECT_EQ(printed.contains(cp949(QStringLiteral("미처리 금액 : 1,000"))), !c.printerFails);
        // the change and its voucher are on record either way
        EXPECT_EQ(dispenses().size(), table == 2 ? 1 : 2);
        EXPECT_EQ(tdb.rows(QStringLiteral("SELECT SALEGB, REQ_AMT, RES_AMT, TRIM(CASE WHEN BARCODENO > '' THEN "
                                          "'numbered' ELSE 'none' END) FROM KIOSK_CASH WHERE ORDSTAMP = ?"),
                           {stamp}),
                  QStringList{QStringLiteral("1|9000|1000|numbered")});
        EXPECT_EQ(tdb.rows(QStringLiteral("SELECT CASH, RECVAMT, SENDAMT FROM HSALETOTAL WHERE TABLENO = ?"), {ordNo}),
                  QStringList{QStringLiteral("%1|%2|-9000").arg(total).arg(notes)});
        expectCashBalance(tdb, stamp, ordNo);
        table = 3;
    }
}

// Change the machine pays after the kiosk gave up and put it on a voucher, also once the screen
// is closed: the voucher owes that much less, on its own journal row, and a second late answer
// changes nothing.
TEST_F(PreorderPaymentTest, LateChangeLowersTheVoucher)
{
    const struct
    {
        const char *name;
        int table, cashIn;
        const char *stamp;
        int due;
        QByteArray late;
        int outamt, r1000;
    } cases[] = {
        {"all paid late", 2, 20000, "20240315093005", 9000, "$04,8,0,9000,9000,0,0,9,\r\n", 9000, 9},
        {"part paid late", 3, 10000, "20240315101112", 5000, "$04,8,1,5000,3000,0,0,3,\r\n", 3000, 3},
    };
    storeThree();
    connectCash();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString stamp = QString::fromLatin1(c.stamp);
        LimitAfterTheAnswer limit(server, {}); // the machine says nothing: the kiosk gives up
        dispenseClock = &limit.clock;
        dialogs->cashIn = c.cashIn;
        TfmPREODER_Payment &w = open();
        select(c.table);
        ASSERT_TRUE(fingerTouch(w.imCASH));
        ASSERT_EQ(tdb.rows(QStringLiteral("SELECT SALEGB, REQ_AMT, RES_AMT, OUTAMT FROM KIOSK_CASH WHERE ORDSTAMP = ?"),
                           {stamp}),
                  QStringList{QStringLiteral("1|%1|%1|0").arg(c.due)});
        screen.reset(); // staff closed the screen: the answer still counts
        server.sendToClients(c.late);
        ASSERT_TRUE(waitUntil([&] {
            return tdb.scalar(QStringLiteral("SELECT OUTAMT FROM KIOSK_CASH WHERE ORDSTAMP = ?"), {stamp}).toInt() > 0;
        }));
        // said twice: taken once (the marker after it tells the kiosk has read it)
        server.sendToClients(c.late + "$99,read\r\n");
        ASSERT_TRUE(waitUntil([] { return CashLinkState.CASH_MACHINE_RECV_DATA.startsWith(QStringLiteral("$99")); }));
        EXPECT_EQ(
            tdb.rows(QStringLiteral("SELECT SALEGB, RES_AMT, OUTAMT, RETURN_1000 FROM KIOSK_CASH WHERE ORDSTAMP = ?"),
                     {stamp}),
            QStringList{QStringLiteral("1|%1|%2|%3").arg(c.due).arg(c.outamt).arg(c.r1000)});
        expectCashBalance(tdb, stamp, c.table == 2 ? 31 : 32);
        // what the voucher still owes may be paid out: the answer said what the machine did
        const QString code =
            tdb.scalar(QStringLiteral("SELECT BARCODENO FROM KIOSK_CASH WHERE ORDSTAMP = ?"), {stamp}).toString();
        EXPECT_EQ(voucherPayout(tdb, code, c.due - c.outamt), moneyguard::Go::Proceed);
        dispenseClock = nullptr;
    }
}

// The machine says nothing to the change pay-out: the change goes on a voucher, and the machine
// may still pay it with its answer never read (the kiosk ends first). The voucher is not paid out
// until staff say what the machine did: "paid out" takes it off the voucher, "not paid out" leaves
// it owed and payable; a late answer read in time frees what the voucher still owes.
TEST_F(PreorderPaymentTest, AVoucherForChangeTheMachineMayStillPayWaitsForStaffOrItsAnswer)
{
    const struct
    {
        const char *name;
        int table, cashIn;
        const char *stamp;
        int due;
        paychecks::Decision staff;
        int outamt;        // the voucher's amount paid once staff settled it
        QByteArray answer; // the machine's word, come after staff's
    } cases[] = {
        {"paid, the answer never read", 2, 20000, "20240315093005", 9000, paychecks::Decision::PaidOut, 9000,
         "$04,8,0,9000,9000,0,0,9,\r\n"},
    };
    storeThree();
    connectCash();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString stamp = QString::fromLatin1(c.stamp);
        LimitAfterTheAnswer limit(server, {}); // the machine says nothing: the kiosk gives up
        dispenseClock = &limit.clock;
        dialogs->cashIn = c.cashIn;
        TfmPREODER_Payment &w = open();
        select(c.table);
        ASSERT_TRUE(fingerTouch(w.imCASH));
        screen.reset();
        dispenseClock = nullptr;
        const QStringList voucher = tdb.rows(
            QStringLiteral("SELECT BARCODENO, RES_AMT, OUTAMT FROM KIOSK_CASH WHERE ORDSTAMP = ? AND SALEGB = '1'"),
            {stamp});
        ASSERT_EQ(voucher.size(), 1);
        const QString code = voucher.first().section(QLatin1Char('|'), 0, 0);
        EXPECT_EQ(voucher.first().section(QLatin1Char('|'), 1), QStringLiteral("%1|0").arg(c.due));
        // the voucher's payout waits for staff, for the whole change
        EXPECT_EQ(voucherPayout(tdb, code, c.due), moneyguard::Go::Busy);
        bool ok = false;
        const QList<payintent::Intent> held =
            payintent::ofThing(tdb.db(), settings().CurPosNO, QStringLiteral("VOUCHER"), code, &ok);
        ASSERT_TRUE(ok);
        ASSERT_EQ(held.size(), 1);
        EXPECT_EQ(held.first().state, payintent::State::Staff);
        EXPECT_EQ(held.first().amount, c.due);
        // staff type what they counted
        const paychecks::Outcome o = paychecks::decide(tdb.db(), held.first(), c.staff, QString::number(c.outamt));
        ASSERT_TRUE(o.ok) << o.text.toStdString();
        EXPECT_TRUE(o.voucherCode.isEmpty()); // the voucher the customer holds is the one
        EXPECT_EQ(tdb.scalar(QStringLiteral("SELECT OUTAMT FROM KIOSK_CASH WHERE BARCODENO = ?"), {code}).toInt(),
                  c.outamt);
        EXPECT_EQ(tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM KIOSK_CASH WHERE ORDSTAMP = ?"), {stamp}).toInt(), 1);
        // what it still owes may now be paid out
        if (c.outamt < c.due)
            EXPECT_EQ(voucherPayout(tdb, code, c.due - c.outamt), moneyguard::Go::Proceed);
        // the machine's word after staff's books nothing more (and lets the next pay-out go)
        server.sendToClients(c.answer + "$99,read\r\n");
        ASSERT_TRUE(waitUntil([] { return CashLinkState.CASH_MACHINE_RECV_DATA.startsWith(QStringLiteral("$99")); }));
        EXPECT_EQ(tdb.scalar(QStringLiteral("SELECT OUTAMT FROM KIOSK_CASH WHERE BARCODENO = ?"), {code}).toInt(),
                  c.outamt);
        CashLinkState.CASH_MACHINE_RECV_DATA.clear();
    }
}

// The journal refuses the paid change's row and the sale cannot be booked: the change is held
// on disk, so the next press books the sale without a voucher or a second pay-out, and the
// row reaches the journal once it takes rows again.
TEST_F(PreorderPaymentTest, PaidChangeIsHeldOnDiskWhileTheJournalRefusesIt)
{
    storeThree();
    connectCash();
    server.addTurnReply(QStringLiteral("$04"), "$04,8,0,9000,9000,0,0,9,\r\n");
    dialogs->cashIn = 20000;
    ASSERT_TRUE(tdb.exec(QStringLiteral("CREATE EXCEPTION NO_JOURNAL 'journal down'")));
    ASSERT_TRUE(tdb.exec(QStringLiteral("CREATE TRIGGER NO_JOURNAL_ROWS FOR KIOSK_CASH BEFORE INSERT AS BEGIN "
                                        "EXCEPTION NO_JOURNAL; END")));
    TfmPREODER_Payment &w = open();
    select(2);
    failAt = QStringLiteral("lines");
    ASSERT_TRUE(fingerTouch(w.imCASH));
    EXPECT_EQ(tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM HSALETOTAL")).toInt(), 0);
    EXPECT_EQ(
        QDir(folder.file(QStringLiteral("held-cash-rows"))).entryList({QStringLiteral("*.row")}, QDir::Files).size(),
        1);

    failAt.clear();
    ASSERT_TRUE(fingerTouch(w.imCASH));
    EXPECT_EQ(dispenses().size(), 1);
    EXPECT_EQ(dialogs->calls.filter(QStringLiteral("cash")).size(), 1);
    EXPECT_EQ(tdb.rows(QStringLiteral("SELECT CASH, RECVAMT, SENDAMT FROM HSALETOTAL")),
              QStringList{QStringLiteral("11000|20000|-9000")});
    EXPECT_EQ(tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM KIOSK_CASH")).toInt(), 0); // no voucher

    ASSERT_TRUE(tdb.exec(QStringLiteral("DROP TRIGGER NO_JOURNAL_ROWS")));
    w.close();
    open(); // shown again: the held row goes to the journal
    EXPECT_EQ(tdb.rows(QStringLiteral("SELECT SALEGB, REQ_AMT, RES_AMT, ORDSTAMP FROM KIOSK_CASH")),
              QStringList{QStringLiteral("3|9000|0|20240315093005")});
    EXPECT_TRUE(QDir(folder.file(QStringLiteral("held-cash-rows")))
                    .entryList({QStringLiteral("*.row")}, QDir::Files)
                    .isEmpty());
    expectCashBalance(tdb, QStringLiteral("20240315093005"), 31);
}

// A kiosk killed (SIGKILL) in the middle of a pre-order payment, then started again on the same
// store: the start-up pass runs, and staff carry on as the screen asks.
class PreorderKill : public PreorderPaymentTest
{
public:
    PreorderKill() { kioskSettings().useCASH_MACHINE = true; }

    // The pre-order of `table` paid by `pay` in a process of its own that dies at `killAt`;
    // false when it was not killed there.
    bool killedAt(const QString &killAt, const char *pay, int table, int cashIn)
    {
        tdb.db().close(); // the store is the dying kiosk's while it runs
        QProcess child;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("KIOSK_KILL_AT"), killAt);
        e.insert(QStringLiteral("KIOSK_PG_PATH"), folder.path());
        e.insert(QStringLiteral("KIOSK_TEST_MSGBOX"), QStringLiteral("OK"));
        e.insert(QStringLiteral("PREORDER_KILL_STORE"), tdb.path());
        e.insert(QStringLiteral("PREORDER_KILL_HELD"), folder.file(QStringLiteral("held-cash-rows")));
        e.insert(QStringLiteral("PREORDER_KILL_PAY"), QString::fromLatin1(pay));
        e.insert(QStringLiteral("PREORDER_KILL_TABLE"), QString::number(table));
        e.insert(QStringLiteral("PREORDER_KILL_CASH_IN"), QString::number(cashIn));
        e.insert(QStringLiteral("PREORDER_KILL_CASH_PORT"), QString::number(link ? server.port() : 0));
        child.setProcessEnvironment(e);
        child.start(builtFile(PREORDER_KILL_CHILD));
        // the cash server of this process answers the child meanwhile
        const bool ended = waitUntil([&] { return child.state() == QProcess::NotRunning; }, std::chrono::seconds(120));
        const bool killed = ended && child.exitStatus() == QProcess::CrashExit;
        if (!killed)
            ADD_FAILURE() << "not killed at " << killAt.toStdString() << ": "
                          << child.readAllStandardError().toStdString();
        EXPECT_TRUE(tdb.db().open());
        // the restart: the start-up pass over what the kill left open
        TKioskCheckout startup(CheckoutDevices{}, nullptr, order);
        startup.setDatabase(tdb.connectionName());
        startup.startUp();
        return killed;
    }
};

// Killed after the first of two notes was counted: the restarted screen hands the 10,000 taken
// to the cash dialog, which asks only for the rest.
TEST_F(PreorderKill, NotesCountedBeforeTheKillAreHandedToTheCashDialog)
{
    storeThree();
    ASSERT_TRUE(killedAt(QStringLiteral("cashlog.commit#1"), "cash", 2, 20000));
    EXPECT_EQ(tdb.rows(QStringLiteral("SELECT TABLENO, INPUT_10000 FROM KIOSK_CASH_LOG")),
              QStringList{QStringLiteral("2|1")});

    connectCash();
    server.addTurnReply(QStringLiteral("$04"), "$04,8,0,9000,9000,0,0,9,\r\n");
    dialogs->cashIn = 20000;
    TfmPREODER_Payment &w = open();
    select(2);
    ASSERT_TRUE(fingerTouch(w.imCASH));
    EXPECT_EQ(dialogs->recvGiven, QList<int>{10000});
    EXPECT_EQ(dispenses(), QStringList{QStringLiteral("$04,1,9000")});
    EXPECT_EQ(tdb.rows(QStringLiteral("SELECT CASH, RECVAMT, SENDAMT FROM HSALETOTAL")),
              QStringList{QStringLiteral("11000|20000|-9000")});
    expectCashBalance(tdb, QStringLiteral("20240315093005"), 31);
}

// Killed while the card request was at the network: the start-up pass leaves it to staff, and
// until they settle it no button charges the pre-order again nor deletes it.
TEST_F(PreorderKill, ACardRequestOfUnknownOutcomeBlocksThePreorder)
{
    storeThree();
    ASSERT_TRUE(killedAt(QStringLiteral("card.request"), "card", 3, 0));
    const QStringList intent = tdb.rows(QStringLiteral("SELECT ID, KIND, STATE, TABLENO FROM PAY_INTENT"));
    ASSERT_EQ(intent.size(), 1);
    EXPECT_TRUE(intent.first().endsWith(QStringLiteral("|CARD|STAFF|3"))) << intent.first().toStdString();

    TfmPREODER_Payment &w = open();
    select(3);
    const std::pair<const char *, ClickLabel *> keys[] = {
        {"delete", w.Image10},
        {"card", w.imCREDIT},
        {"vorla", w.imVorla},
        {"cash", w.imCASH},
    };
    for (const auto &[name, key] : keys) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(fingerTouch(key));
        EXPECT_TRUE(dialogs->calls.isEmpty());
        EXPECT_FALSE(w.paying);
        EXPECT_EQ(tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM HTABLE_SUB WHERE TABLENO = 3")).toInt(), 1);
    }
    EXPECT_EQ(w.lMSG->text(), QStringLiteral("결제 확인이 필요합니다. 직원을 불러 주세요."));
    EXPECT_EQ(tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM HSALETOTAL")).toInt(), 0);

    // staff find it was not charged: the pre-order is paid once
    ASSERT_TRUE(moneyguard::MoneyGuard(tdb.db()).settleByStaff(
        intent.first().section(QLatin1Char('|'), 0, 0).toLongLong(), QStringLiteral("승인 안됨")));
    ASSERT_TRUE(fingerTouch(w.imCREDIT));
    EXPECT_EQ(dialogs->cardRequests, 1);
    EXPECT_EQ(tdb.rows(QStringLiteral("SELECT CREDIT, REGSEQ FROM HSALETOTAL")),
              QStringList{QStringLiteral("5000|12")});
}

// Killed while the machine paid the change: the start-up pass leaves the pay-out to staff, and
// the pre-order is booked on its counted notes with neither a voucher nor a second pay-out.
TEST_F(PreorderKill, ChangeOfUnknownOutcomeIsNeitherPaidAgainNorVouchered)
{
    storeThree();
    connectCash(); // the machine the child pays out on
    ASSERT_TRUE(killedAt(QStringLiteral("cash.$04"), "cash", 2, 20000));
    ASSERT_EQ(dispenses(), QStringList{QStringLiteral("$04,1,9000")});
    EXPECT_EQ(tdb.rows(QStringLiteral("SELECT KIND, STATE, AMOUNT FROM PAY_INTENT")),
              QStringList{QStringLiteral("PAYOUT|STAFF|9000")});

    TfmPREODER_Payment &w = open();
    select(2);
    ASSERT_TRUE(fingerTouch(w.imCASH));
    EXPECT_TRUE(dialogs->calls.isEmpty()); // its notes pay it
    EXPECT_EQ(dispenses().size(), 1);
    EXPECT_EQ(tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM KIOSK_CASH")).toInt(), 0);
    EXPECT_EQ(tdb.rows(QStringLiteral("SELECT CASH, RECVAMT, SENDAMT FROM HSALETOTAL")),
              QStringList{QStringLiteral("11000|20000|-9000")});
    EXPECT_EQ(voices, QList<int>{214}); // no "change paid"
    expectCashBalance(tdb, QStringLiteral("20240315093005"), 31);
}

// Killed right after the change's outcome was journalled, before the sale: the restarted
// screen books the sale on the counted notes without asking the customer or the machine
// again, and a voucher journalled before the kill is printed with the sale.
struct JournalledKill
{
    const char *name;
    QByteArray answer; // the machine's answer to the pay-out
    const char *rows;  // the change journal after the restart: SALEGB|REQ_AMT|RES_AMT|PSEQ
    bool voucher;      // a change voucher is printed after the restart
};

class PreorderKillJournalled
    : public PreorderKill
    , public ::testing::WithParamInterface<JournalledKill>
{
};

TEST_P(PreorderKillJournalled, BooksOnceWithoutPayingOrVoucheringAgain)
{
    const JournalledKill &c = GetParam();
    storeThree();
    connectCash();
    server.addTurnReply(QStringLiteral("$04"), c.answer);
    ASSERT_TRUE(killedAt(QStringLiteral("journal.commit"), "cash", 2, 20000));
    EXPECT_EQ(tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM HSALETOTAL")).toInt(), 0);

    settings().useRecPrn = true;
    settings().ReceiptPrn = 2; // the voucher alone on the paper
    kioskSettings().useRecTrace = false;
    openPrinter();
    TfmPREODER_Payment &w = open();
    select(2);
    ASSERT_TRUE(fingerTouch(w.imCASH));
    EXPECT_TRUE(dialogs->calls.isEmpty());
    EXPECT_EQ(dispenses().size(), 1);
    EXPECT_EQ(tdb.rows(QStringLiteral("SELECT SALEGB, REQ_AMT, RES_AMT, PSEQ FROM KIOSK_CASH")),
              QStringList{QString::fromLatin1(c.rows)});
    EXPECT_EQ(tdb.rows(QStringLiteral("SELECT CASH, RECVAMT, SENDAMT FROM HSALETOTAL")),
              QStringList{QStringLiteral("11000|20000|-9000")});
    EXPECT_TRUE(QDir(folder.file(QStringLiteral("held-cash-rows")))
                    .entryList({QStringLiteral("*.row")}, QDir::Files)
                    .isEmpty());
    const QByteArray printed = printer.readAvailable(300);
    EXPECT_EQ(printed.contains(cp949(QStringLiteral("잔액배출교환권"))), c.voucher);
    if (c.voucher)
        EXPECT_TRUE(printed.contains(cp949(QStringLiteral("미처리 금액 : 1,000"))));
    expectCashBalance(tdb, QStringLiteral("20240315093005"), 31);
}

INSTANTIATE_TEST_SUITE_P(CashServer, PreorderKillJournalled,
                         ::testing::Values(JournalledKill{"paid", "$04,8,0,9000,9000,0,0,9,\r\n", "3|9000|0|1", false},
                                           JournalledKill{"short", "$04,8,1,9000,8000,0,0,8,\r\n", "1|9000|1000|1",
                                                          true}),
                         [](const auto &info) { return std::string(info.param.name); });

// Killed right after the sale's commit, before anything was printed: the restarted screen
// prints the receipt from the sale once, and never again.
TEST_F(PreorderKill, ReceiptPendingAtTheKillIsPrintedOnceAfterTheRestart)
{
    storeThree();
    ASSERT_TRUE(killedAt(QStringLiteral("sale.commit"), "card", 3, 0));
    EXPECT_EQ(tdb.rows(QStringLiteral("SELECT KIND, STATE, TABLENO FROM PAY_INTENT ORDER BY ID")),
              (QStringList{QStringLiteral("CARD|DONE|3"), QStringLiteral("OUTPUTS|OPEN|3")}));
    EXPECT_EQ(tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM HTABLE_SUB WHERE TABLENO = 3")).toInt(), 0);

    settings().useRecPrn = true;
    kioskSettings().useRecTrace = false;
    openPrinter();
    open();
    const QByteArray printed = printer.readAvailable(500);
    EXPECT_TRUE(printed.contains(cp949(QStringLiteral(" 승인번호 : 30001234")))) << printed.toStdString();
    EXPECT_TRUE(printed.contains(cp949(QStringLiteral("소주"))));
    EXPECT_TRUE(printed.contains(cp949(QStringLiteral("합계금액 :       5,000"))));
    EXPECT_EQ(tdb.rows(QStringLiteral("SELECT STATE FROM PAY_INTENT WHERE KIND = 'OUTPUTS'")),
              QStringList{QStringLiteral("DONE")});
    screen->close();
    open();
    EXPECT_TRUE(printer.readAvailable(300).isEmpty());
    EXPECT_EQ(tdb.rows(QStringLiteral("SELECT CREDIT, REGSEQ FROM HSALETOTAL")),
              QStringList{QStringLiteral("5000|12")});
}

// The screen's store on a private Firebird server the test stops and starts; the test moves the
// data module's reconnection itself, as its timer would while it runs.
class PreorderStoreStopped : public PreorderPaymentTest
{
protected:
    void SetUp() override
    {
        PreorderPaymentTest::SetUp();
        if (!fb.start())
            GTEST_SKIP() << "private Firebird server not available: " << fb.error().toStdString();
    }
    void TearDown() override
    {
        screen.reset();
        dm.reset();
    }
    // The rows stored so far stay; from here on everything goes through the server.
    void toServer()
    {
        TestDatabase::closeConnection(tdb.connectionName());
        dm = std::make_unique<TDM>();
        QString error;
        ASSERT_TRUE(openStoreOnServer(*dm, fb, tdb.path(), kFarLimitMs, &error)) << error.toStdString();
        storeConnection = QString::fromLatin1(TDM::kConnectionName);
        dialogs->db = dm->DB;
    }
    QStringList rowsOf(const QString &sql) const { return TestDatabase::rowsIn(dm->DB, sql); }
    // The data module's reconnection timer, when it runs, fires every 10 s of the test's time.
    void passTime(qint64 to)
    {
        while (retryClock.now < to) {
            const qint64 next = std::min(to, retryClock.now + 5000);
            Clock::advanceTestNow(next - retryClock.now);
            retryClock.advanceTo(next);
            if (next % 10000 == 0 && dm->tDB.isActive())
                dm->tDBTimer();
        }
    }

    FirebirdServer fb;
    std::unique_ptr<TDM> dm;
};

// The screen opened while the store server is stopped: no box in either language, the line
// says the pause in the language on view, read whole; the server back, the screen lists the
// pre-orders again and one is paid by touch.
TEST_F(PreorderStoreStopped, OpenedWhileTheServerIsStoppedItSaysThePauseWithNoBox)
{
    storeThree();
    toServer();
    QStringList boxes;
    setMessageListener([&](const QString &text) { boxes << text; });
    const auto noListener = qScopeGuard([] { setMessageListener({}); });
    fb.stop();
    for (const auto &[language, words] : {std::pair{0, "주문 시스템 점검 중입니다. 잠시만 기다려 주세요."},
                                          std::pair{1, "Ordering is paused for a moment. Please wait."}}) {
        testCustomer().choose(language);
        TfmPREODER_Payment &w = open();
        EXPECT_EQ(w.lMSG->text().toStdString(), words);
        EXPECT_TRUE(waitUntil([&] { return bool(customerReads(w.lMSG)); })) << customerReads(w.lMSG).message();
        EXPECT_EQ(w.LV->topLevelItemCount(), 0);
        screen.reset();
    }
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('|').toStdString();

    ASSERT_TRUE(fb.start()) << fb.error().toStdString();
    dm->tDBTimer(); // the data module's reconnection
    ASSERT_TRUE(dm->storeAnswers());
    TfmPREODER_Payment &w = open();
    select(3);
    ASSERT_TRUE(fingerTouchWhenFree(w.imCREDIT));
    EXPECT_EQ(rowsOf(QStringLiteral("SELECT CREDIT, REGSEQ FROM HSALETOTAL")), QStringList{QStringLiteral("5000|12")});
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('|').toStdString();
}

// Where the payment meets the stopped server.
enum class StopAt {
    Booking,      // as the paid pre-order is booked
    DialogCloses, // as the payment's dialog closes, its rows stored (before the key, the change)
    LateAnswer,   // as the change is asked of the machine, which answers it, all paid, after its limit
};
struct StoppedCase
{
    const char *name;
    bool cash; // notes of 20,000 with the change paid out, else the card
    int table; // the pre-order paid: 3 (5,000) or 2 (11,000)
    StopAt at;
    int language;                    // the words read: Korean (0) or English (1)
    const char *words, *wordsCalled; // on the line during the outage, before and after the call
    const char *reason;              // the staff call's ticket
    const char *columns, *sale;      // of the sale header
    bool staffCallTaken = true;      // a route took the staff call's ticket (else it went nowhere)
};
void PrintTo(const StoppedCase &c, std::ostream *os)
{
    *os << c.name;
}
class PreorderStoreStoppedPaths
    : public PreorderStoreStopped
    , public ::testing::WithParamInterface<StoppedCase>
{
};

// A pre-order is paid and the store server stops for two minutes, as it is being booked or
// as its payment's dialog closes: no box, the line says in the language on view that the
// payment was received and it is being saved (or that the change is being prepared), staff are
// called once a minute on, and once the server is back the screen books it once by itself,
// never charging or paying out again; the other pre-order is then paid by touch.
TEST_P(PreorderStoreStoppedPaths, APaidPreorderIsBookedOnceTheServerIsBack)
{
    const StoppedCase &c = GetParam();
    testCustomer().choose(c.language);
    staffCallTaken = c.staffCallTaken;
    storeThree();
    toServer();
    const QByteArray paid = "$04,8,0,9000,9000,0,0,9,\r\n";
    std::optional<LimitAfterTheAnswer> limit;
    if (c.cash) {
        connectCash();
        dialogs->cashIn = 20000;
        if (c.at == StopAt::LateAnswer) {
            limit.emplace(server, QList<QByteArray>{}); // silent until the kiosk gave up
            dispenseClock = &limit->clock;
        } else {
            server.addTurnReply(QStringLiteral("$04"), paid);
        }
    }
    QStringList boxes;
    setMessageListener([&](const QString &text) { boxes << text; });
    const auto noListener = qScopeGuard([] { setMessageListener({}); });
    TfmPREODER_Payment &w = open();
    select(c.table);
    bool stopped = false;
    auto stop = [&] {
        if (!stopped) {
            stopped = true;
            fb.stop();
        }
    };
    QObject context;
    if (c.at == StopAt::Booking)
        onStep = [&](const char *) { stop(); };
    else if (c.at == StopAt::DialogCloses)
        dialogs->closing = stop;
    else
        QObject::connect(&server, &FramePeer::lineReceived, &context, [&](const QByteArray &line) {
            if (line.startsWith("$04"))
                stop();
        });
    ASSERT_TRUE(fingerTouch(c.cash ? w.imCASH : w.imCREDIT));
    ASSERT_TRUE(stopped);
    dialogs->closing = {};
    if (c.at == StopAt::LateAnswer) {
        // the machine's answer comes after the give-up, while the store is still away
        server.sendToClients(paid);
        ASSERT_TRUE(waitUntil([&] {
            return !HeldCashRows(folder.file(QStringLiteral("held-cash-rows"))).pending().isEmpty();
        })) << folder.todaysLog().right(2000).toStdString();
    }
    // what is said comes at once, and is read whole once the payment's cover is down
    EXPECT_EQ(w.lMSG->text().toStdString(), c.words);
    EXPECT_TRUE(waitUntil([&] { return !w.imBack || !w.imBack->isVisible(); }));
    EXPECT_TRUE(waitUntil([&] { return bool(customerReads(w.lMSG)); })) << customerReads(w.lMSG).message();
    for (qint64 t = 5000; t <= 120000; t += 5000) {
        passTime(t);
        EXPECT_EQ(w.lMSG->text().toStdString(), t < 60000 ? c.words : c.wordsCalled) << t;
        ASSERT_EQ(staffCalls.size(), t < 60000 ? 0 : 1) << t;
    }
    EXPECT_EQ(staffCalls, QStringList{QString::fromUtf8(c.reason)});
    EXPECT_TRUE(waitUntil([&] { return bool(customerReads(w.lMSG)); })) << customerReads(w.lMSG).message();
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('|').toStdString();
    // the change leaves the machine only once the store can put it on record
    EXPECT_EQ(dispenses().size(), c.cash && c.at != StopAt::DialogCloses ? 1 : 0);

    ASSERT_TRUE(fb.start()) << fb.error().toStdString();
    passTime(140000);
    EXPECT_EQ(rowsOf(QStringLiteral("SELECT %1 FROM HSALETOTAL").arg(QLatin1String(c.columns))),
              QStringList{QString::fromUtf8(c.sale)})
        << folder.todaysLog().right(3000).toStdString();
    EXPECT_EQ(rowsOf(QStringLiteral("SELECT COUNT(*) FROM HTABLE_SUB WHERE TABLENO = %1").arg(c.table)),
              QStringList{QStringLiteral("0")});
    EXPECT_EQ(retryClock.wakeAt, -1);
    EXPECT_EQ(staffCalls.size(), 1);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('|').toStdString();
    // money in = sale + change paid + voucher + open order: one charge, one pay-out
    EXPECT_EQ(dialogs->cardRequests, c.cash ? 0 : 1);
    EXPECT_EQ(dispenses(), c.cash ? QStringList{QStringLiteral("$04,1,9000")} : QStringList{});
    EXPECT_EQ(rowsOf(QStringLiteral("SELECT SALEGB, REQ_AMT, RES_AMT FROM KIOSK_CASH")),
              c.cash ? QStringList{QStringLiteral("3|9000|0")} : QStringList{});
    EXPECT_EQ(rowsOf(QStringLiteral("SELECT EFFECT, STATE FROM PAY_INTENT WHERE STATE <> 'DONE'")), QStringList{});

    // the other pre-order is paid by touch
    select(c.table == 3 ? 2 : 3);
    dialogs->cardKey = 13;
    ASSERT_TRUE(fingerTouchWhenFree(w.imCREDIT));
    EXPECT_EQ(rowsOf(QStringLiteral("SELECT COUNT(*) FROM HSALETOTAL")), QStringList{QStringLiteral("2")});
    EXPECT_EQ(dialogs->cardRequests, c.cash ? 1 : 2);
}

const char *const kSaving5000 = "결제가 완료되었습니다 (5,000원). 주문을 저장하고 있습니다. 잠시만 기다려 주세요.";
const char *const kSaving5000Called = "결제가 완료되었습니다 (5,000원). 주문을 저장하고 있습니다. 직원을 호출했습니다.";
const char *const kSaving11000 = "결제가 완료되었습니다 (11,000원). 주문을 저장하고 있습니다. 잠시만 기다려 주세요.";
const char *const kSaving11000Called =
    "결제가 완료되었습니다 (11,000원). 주문을 저장하고 있습니다. 직원을 호출했습니다.";
const char *const kCashColumns = "TOTALAMT, CASH, RECVAMT, SENDAMT", *const kCashSale = "11000|11000|20000|-9000";

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Paths, PreorderStoreStoppedPaths,
    ::testing::Values(
        StoppedCase{"card", false, 3, StopAt::Booking, 0, kSaving5000, kSaving5000Called, "결제완료 주문저장안됨 5000원",
                    "CREDIT, REGSEQ", "5000|12"},
        StoppedCase{"card_its_staff_call_going_nowhere", false, 3, StopAt::Booking, 0, kSaving5000,
                    "결제가 완료되었습니다 (5,000원). 주문을 저장하고 있습니다. 직원을 호출하지 못했습니다. 카운터에 "
                    "문의해주세요.",
                    "결제완료 주문저장안됨 5000원", "CREDIT, REGSEQ", "5000|12", false},
        StoppedCase{"cash_with_change_as_its_dialog_closes_its_staff_call_going_nowhere_English", true, 2,
                    StopAt::DialogCloses, 1, "Your change of 9,000 won is being prepared. Please wait.",
                    "Your change of 9,000 won is being prepared. Staff could not be called. Please ask at the counter.",
                    "결제완료 거스름돈대기 9000원", kCashColumns, kCashSale, false},
        StoppedCase{"card_as_its_dialog_closes_English", false, 3, StopAt::DialogCloses, 1,
                    "Your payment of 5,000 won was received. Saving your order... Please wait.",
                    "Your payment of 5,000 won was received. Saving your order... Staff are called.",
                    "결제완료 주문저장안됨 5000원", "CREDIT, REGSEQ", "5000|12"},
        StoppedCase{"cash_with_change", true, 2, StopAt::Booking, 0, kSaving11000, kSaving11000Called,
                    "결제완료 주문저장안됨 11000원", kCashColumns, kCashSale},
        StoppedCase{"cash_with_change_as_its_dialog_closes", true, 2, StopAt::DialogCloses, 0,
                    "거스름돈 9,000원을 준비하고 있습니다. 잠시만 기다려 주세요.",
                    "거스름돈 9,000원을 준비하고 있습니다. 직원을 호출했습니다.", "결제완료 거스름돈대기 9000원",
                    kCashColumns, kCashSale},
        StoppedCase{"cash_with_change_as_its_dialog_closes_English", true, 2, StopAt::DialogCloses, 1,
                    "Your change of 9,000 won is being prepared. Please wait.",
                    "Your change of 9,000 won is being prepared. Staff are called.", "결제완료 거스름돈대기 9000원",
                    kCashColumns, kCashSale},
        // the change the machine paid late is no longer promised
        StoppedCase{"cash_with_change_the_machine_answering_late", true, 2, StopAt::LateAnswer, 0, kSaving11000,
                    kSaving11000Called, "결제완료 주문저장안됨 11000원", kCashColumns, kCashSale},
        StoppedCase{"cash_with_change_the_machine_answering_late_English", true, 2, StopAt::LateAnswer, 1,
                    "Your payment of 11,000 won was received. Saving your order... Please wait.",
                    "Your payment of 11,000 won was received. Saving your order... Staff are called.",
                    "결제완료 주문저장안됨 11000원", kCashColumns, kCashSale}),
    [](const auto &info) { return std::string(info.param.name); });
// clang-format on

} // namespace
