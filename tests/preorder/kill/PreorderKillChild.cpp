// The pre-order payment screen of a kiosk that is killed (SIGKILL, KIOSK_KILL_AT) in the middle
// of one payment, for the kill tests of the pre-order payment: it opens the store file it is
// given, selects the pre-order of the given table and presses one pay button. The payment
// dialogs are stand-ins that leave the store as the real ones do: the cash dialog logs each
// note as it is counted, the card dialog puts its request on record before it is sent and its
// approval row with the key in the pre-order's header.
//
// Environment: PREORDER_KILL_STORE (database file), PREORDER_KILL_HELD (held cash rows folder),
// PREORDER_KILL_PAY ("cash" or "card"), PREORDER_KILL_TABLE, PREORDER_KILL_CASH_IN (won in
// 10,000-won notes), PREORDER_KILL_CASH_PORT (the cash server, 0: none). Exit 0 when the
// payment ran to its end, 2 when it could not start.
#include "core/widgets/ScreenServices.h"
#include "checkout/CheckoutDialogs.h"
#include "core/devices/CashLink.h"
#include "core/devices/CashReplyRegistry.h"
#include "core/runtime/Clock.h"
#include "core/runtime/KillPoint.h"
#include "core/settings/KioskSettings.h"
#include "core/settings/Language.h"
#include "core/settings/Settings.h"
#include "core/store/BusinessDay.h"
#include "core/store/CashJournal.h"
#include "core/store/Database.h"
#include "core/store/OrderRecord.h"
#include "core/widgets/ScreenWidgets.h"
#include "preorder/TfmPREODER_Payment.h"
#include "sale/OrderPaymentKey.h"
#include "sale/MoneyGuard.h"
#include "support/Finger.h"
#include "support/Visibility.h"
#include "support/WaitUntil.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTreeWidget>

#include <cstdio>

namespace {

QString env(const char *name)
{
    return QString::fromLocal8Bit(qgetenv(name));
}

struct ChildDialogs : ICheckoutDialogs
{
    QSqlDatabase db;
    TORDER_REC_AMT *order = nullptr; // the record of the order the screen pays
    int cashIn = 0;

    bool payCash(const QList<CheckoutListRow> &, int payAmt, int recv, int n10000, int, int) override
    {
        TORDER_REC_AMT &o = *order;
        o.INPUT_10000 = recv > 0 ? n10000 : 0;
        for (int taken = recv; taken < cashIn; taken += 10000) {
            ++o.INPUT_10000;
            CashLogRow log;
            log.TABLENO = tableNo;
            log.ORDNO = o.ORDER_TIME;
            log.INPUTDT = o.ORDER_TIME;
            log.INPUT_10000 = o.INPUT_10000;
            if (insertCashLogRow(log, db).type() != QSqlError::NoError)
                return false;
        }
        o.RECV_AMT = cashIn;
        o.SEND_AMT = payAmt - cashIn;
        o.CASH_AMT = payAmt;
        return true;
    }
    void askCashReceipt() override {}
    bool payCard(const QList<CheckoutListRow> &, int, qint64 payAmt) override
    {
        TORDER_REC_AMT &o = *order;
        moneyguard::MoneyGuard guard(db);
        const qint64 intent = guard
                                  .begin(moneyguard::Request::forOrder(o, moneyguard::Effect::CardCharge, tableNo,
                                                                       payAmt, QStringLiteral("NICE"), QString()))
                                  .id;
        if (intent <= 0)
            return false;
        killPoint(QStringLiteral("card.request"));
        const int key = 12;
        db.transaction();
        QSqlQuery q(db);
        q.prepare(QStringLiteral("INSERT INTO VAN (ISEQ, PASSNO, SALEDATE, MONTHDIV, TRKDATA, CRDKND, CR, STRS) VALUES "
                                 "(:K, '30001234', '20240315123500', '00', '9411-****-****-1234', 'BC카드', '1', '')"));
        q.bindValue(QStringLiteral(":K"), key);
        QString error;
        if (!q.exec()
            || !writeOrderPaymentKey(db, OpenOrderRef{QStringLiteral("1"), tableNo}, PaymentKeyColumn::CardSeq, key,
                                     &error)
            || !guard.settleIn(db, intent, payintent::State::Done, QStringLiteral("approved"), key, &error)
            || !db.commit()) {
            db.rollback();
            return false;
        }
        o.CARDSEQ = key;
        o.CARD_AMT = int(payAmt);
        o.CARD_APPR_NO = QStringLiteral("30001234");
        o.CARD_NO = QStringLiteral("9411-****-****-1234");
        return true;
    }
    bool askVorlaMonths(qint64, QString *) override { return false; }
    bool payVorla(const VorlaRequest &) override { return false; }
    bool payPrepaid(int) override { return false; }
    int choosePayment(const QList<CheckoutListRow> &) override { return 0; }
};

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    installScreenServices();
    resetSettings();
    Clock::setTestNow(QDateTime(QDate(2024, 3, 15), QTime(12, 34, 56)));
    businessDay().SALEORIGIN = QStringLiteral("20240315");
    businessDay().OpenStatus = QStringLiteral("1");
    settings().CurPosNO = QStringLiteral("1");
    settings().useRecPrn = false;
    kioskSettings().useCASH_MACHINE = true;
    kioskSettings().CASH_MACHINE_TYPE = 0;
    kioskSettings().TICKET_OPTION = 0;
    for (int n = 1; n <= 30; ++n)
        lang().sMSG_ARRAY[size_t(n)] = QStringLiteral("[주문%1]").arg(n);

    QSqlDatabase db =
        StoreDatabase::addConnection(QStringLiteral("kill"), env("PREORDER_KILL_STORE"), QStringLiteral("masterkey"));
    if (!db.open()) {
        std::fprintf(stderr, "store: %s\n", qPrintable(db.lastError().text()));
        return 2;
    }
    // the order the payment screen is handed
    OrderInProgress order;
    auto dialogs = std::make_shared<ChildDialogs>();
    dialogs->order = &order.record();
    dialogs->db = db;
    dialogs->cashIn = env("PREORDER_KILL_CASH_IN").toInt();

    std::unique_ptr<CashLink> link;
    if (const int port = env("PREORDER_KILL_CASH_PORT").toInt(); port > 0) {
        CashLinkConfig config;
        config.port = quint16(port);
        config.reconnectMs = 60000;
        config.quietMs = 50;
        link = std::make_unique<CashLink>(config);
        link->start();
        if (!link->waitConnected(20000)) {
            std::fprintf(stderr, "cash link not connected\n");
            return 2;
        }
    }
    PreorderPayServices s;
    s.dbConnection = QStringLiteral("kill");
    s.dialogs = dialogs;
    s.cash = link.get();
    s.heldRowsFolder = env("PREORDER_KILL_HELD");
    s.dispenseLimitMs = 120000; // only the kill ends a pay-out here
    s.payouts = std::make_shared<PreorderPayouts>();
    TfmPREODER_Payment screen(order, s);
    CashReplyRegistry::instance().setActiveWindowProvider([&screen] { return &screen; });
    screen.show();
    const int table = env("PREORDER_KILL_TABLE").toInt();
    QTreeWidgetItem *row = nullptr;
    for (int i = 0; i < screen.LV->topLevelItemCount(); ++i)
        if (screen.LV->topLevelItem(i)->text(1).toInt() == table)
            row = screen.LV->topLevelItem(i);
    if (!row) {
        std::fprintf(stderr, "pre-order %d not listed\n", table);
        return 2;
    }
    // touched by a finger, as staff touch them: a row or key covered or disabled is no start
    QWidget *rows = screen.LV->viewport();
    const QPoint at = screen.LV->visualItemRect(row).center();
    if (!waitUntil([&] { return bool(customerCanTouchAt(rows, at)); })) {
        std::fprintf(stderr, "row not touchable: %s\n", customerCanTouchAt(rows, at).message());
        return 2;
    }
    fingerTouchAt(rows, at);
    ClickLabel *key = env("PREORDER_KILL_PAY") == QLatin1String("card") ? screen.imCREDIT : screen.imCASH;
    if (const ::testing::AssertionResult free = waitTouchable(key); !free) {
        std::fprintf(stderr, "pay key not touchable: %s\n", free.message());
        return 2;
    }
    fingerTouch(key);
    return 0;
}
