// One kiosk selling as fast as it can: the kiosk's own path from the cart to the open order,
// the card approval row and its key in the open order, and the sale save with its kitchen
// rows and day stock. Reaches the store database through Servers.ini in its program folder.
//
//   several_kiosks_seller PROGRAM_FOLDER POSNO SALES   sells; prints "sold N retries R reconnects C"
//                                                     and "save ms T1 T2 ...", each sale's save time, and
//                                                     "selling ms FIRST LAST": when the first sale began
//                                                     and the last ended (ms since the epoch)
//   several_kiosks_seller PROGRAM_FOLDER seed          gives every item of the menu a day stock
//
// Exits 0 when every sale was saved. With KIOSK_SELLER_HOLD_AT=STEP (a step of the sale save)
// the first sale stops inside its transaction at that step, prints "holding at STEP" and goes
// on once a line arrives on its standard input (tests stop the server meanwhile). With
// KIOSK_SELLER_SAME_CART=1 every sale of every kiosk has the same cart, so all sales share the
// same stock rows; otherwise the carts vary with the POS and the sale and only partly share them.
#include "adapters/ApprovalRows.h"
#include "checkout/KioskCheckout.h"
#include "sale/OpenOrder.h"
#include "sale/OrderPaymentKey.h"
#include "core/store/BusinessDay.h"
#include "core/runtime/Clock.h"
#include "core/store/Database.h"
#include "core/settings/KioskSettings.h"
#include "core/store/OrderRecord.h"
#include "core/settings/Settings.h"
#include "core/catalogue/Catalogue.h"
#include "BenchMenu.h"
#include "ordering/cart/CartController.h"

#include <QApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>
#include <QThread>

#include <map>

#include <sys/resource.h>

namespace {

const QString kConnection = QStringLiteral("seller");
constexpr int kReconnectMs = 60000;

struct Counts
{
    int sold = 0, retries = 0, reconnects = 0;
};

// After a lost connection: reopen until the server answers again (as the data module does).
bool reconnect(QSqlDatabase &db, Counts &counts)
{
    ++counts.reconnects;
    const QDeadlineTimer deadline(kReconnectMs);
    while (!deadline.hasExpired()) {
        db.close();
        if (db.open())
            return true;
        QThread::msleep(100);
    }
    return false;
}

// The card approval row and its key in the open order, together in one transaction.
bool storeCard(QSqlDatabase &db, TKioskCheckout &checkout, QString *error)
{
    if (!db.transaction()) {
        *error = db.lastError().text();
        return false;
    }
    SqlApprovalStore store(db, true);
    VanRow van;
    van.TRS = QStringLiteral("CA");
    van.PASSNO = QStringLiteral("12345678");
    van.CR = settings().CurPosNO;
    van.TOTAMOUNT = QString::number(ORDER_REC_AMT.ACCEPT_AMT);
    if (!store.saveVan(van, 0, error)
        || !writeOrderPaymentKey(db, checkout.openOrder(), PaymentKeyColumn::CardSeq, van.ISEQ) || !db.commit()) {
        if (error->isEmpty())
            *error = db.lastError().text();
        db.rollback();
        return false;
    }
    TORDER_REC_AMT &r = ORDER_REC_AMT;
    r.CARDSEQ = van.ISEQ;
    r.CARD_APPR_NO = van.PASSNO;
    r.CARD_AMT = r.RECV_AMT = r.ACCEPT_AMT;
    return true;
}

QStringList stockCodes()
{
    QStringList codes;
    for (int i = 1; i <= 10; ++i)
        codes << QStringLiteral("M%1").arg(i, 3, 10, QLatin1Char('0'));
    for (int g = 1; g <= 2; ++g)
        for (int i = 1; i <= 3; ++i)
            codes << QStringLiteral("O%1%2").arg(g).arg(i);
    return codes;
}

// Three plain lines and one set, varied by `n` so that kiosks meet on the same stock rows.
void fillCart(CartController &cart, int n)
{
    cart.clearCart();
    for (int k = 0; k < 3; ++k)
        cart.model.addItem(1, 1 + (n + k) % 6, 1 + k % 2);
    TSetSel_Rec rec;
    rec.iSEQ[1] = 1000 + 1 + n % 3;
    rec.iQTY[1] = 1;
    rec.iSEQ[2] = 2000 + 1 + (n + 1) % 3;
    rec.iQTY[2] = 1;
    cart.model.addSetLine(1, 7 + n % 4, 1, 1, rec, 1000, QString());
    cart.GetTotal();
}

// User and system CPU time of this process so far.
double cpuMs()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

bool openOrderGone(QSqlDatabase db)
{
    openorder::StoredOrder order;
    QString error;
    return openorder::readOpenOrder(db, settings().CurPosNO, order, &error) && !order.found;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("KIOSK_TEST_MSGBOX", "OK");
    if (argc < 3 || (argc < 4 && QByteArray(argv[2]) != "seed")) {
        QTextStream(stderr) << "usage: several_kiosks_seller PROGRAM_FOLDER POSNO SALES" << Qt::endl;
        return 2;
    }
    qputenv("KIOSK_PG_PATH", argv[1]);
    QApplication app(argc, argv);
    QTextStream out(stdout);
    const bool seed = QByteArray(argv[2]) == "seed";
    const int sales = seed ? 0 : atoi(argv[3]);

    const StoreDatabase::ServerConfig config = StoreDatabase::readServersIni();
    StoreDatabase::setLockTimeoutSeconds(config.lockTimeoutSeconds);
    QSqlDatabase db = StoreDatabase::addConnection(kConnection, StoreDatabase::databaseName(config), config.password);
    Counts counts;
    if (!db.open() && !reconnect(db, counts)) {
        out << "cannot open the store database: " << db.lastError().text() << Qt::endl;
        return 1;
    }
    if (seed) {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("INSERT INTO HSTOCK (STOCKCODE, NOWMAEIP) VALUES (:C, 100000)"));
        for (const QString &code : stockCodes()) {
            q.bindValue(QStringLiteral(":C"), code);
            if (!q.exec()) {
                out << "cannot seed the stock: " << q.lastError().text() << Qt::endl;
                return 1;
            }
        }
        return 0;
    }
    fillBenchMenu(10, 7); // ten items, the last four sets
    businessDay().SALEORIGIN = QStringLiteral("20240315");
    businessDay().OpenStatus = QStringLiteral("1");
    settings().CurPosNO = QString::fromLatin1(argv[2]);
    settings().INITORDNO = 1;
    settings().useKITmonitor = true;
    kioskSettings().useJaegoClose = true;

    auto cart = std::make_shared<CartController>();
    TKioskCheckout checkout(CheckoutDevices{}, cart);
    checkout.setDatabase(kConnection);

    // A hold waits for a line on the standard input: the test lets the kiosk go on.
    auto waitForGo = [] {
        QFile in;
        if (in.open(stdin, QIODevice::ReadOnly))
            in.readLine();
    };
    // Where a sale's time goes: the time from each phase's start to the next one's, summed over
    // the run (the sale save's own steps, and before it the open order and the card row).
    std::map<QString, double> phaseMs;
    QString phase;
    QElapsedTimer phaseTimer;
    auto enterPhase = [&](const QString &next) {
        if (!phase.isEmpty())
            phaseMs[phase] += phaseTimer.nsecsElapsed() / 1e6;
        phase = next;
        phaseTimer.start();
    };
    const QByteArray holdAt = qgetenv("KIOSK_SELLER_HOLD_AT");
    bool held = false; // once in the run: the save may work on a copy of its options
    checkout.saleOptions.onStep = [&](const char *step) {
        enterPhase(QString::fromLatin1(step));
        if (holdAt.isEmpty() || held || holdAt != step)
            return;
        held = true;
        out << "holding at " << step << Qt::endl;
        waitForGo();
    };
    // KIOSK_SELLER_HOLD_BEFORE_SALE=N: waits before the sale numbered N (from 0).
    bool holdBeforeSet = false;
    const int holdBefore = qEnvironmentVariableIntValue("KIOSK_SELLER_HOLD_BEFORE_SALE", &holdBeforeSet);

    const int pos = settings().CurPosNO.toInt();
    const bool sameCart = qgetenv("KIOSK_SELLER_SAME_CART") == "1";
    QStringList saveMs;
    qint64 sellingFrom = 0;
    double cpuFrom = 0;
    for (int sale = 0; sale < sales; ++sale) {
        if (holdBeforeSet && sale == holdBefore) {
            out << "holding before sale " << sale << Qt::endl;
            waitForGo();
        }
        if (sale == 0) { // after a hold before the first sale: the load driver starts all kiosks at once
            sellingFrom = QDateTime::currentMSecsSinceEpoch();
            cpuFrom = cpuMs();
        }
        ORDER_REC_AMT.clear();
        ORDER_REC_AMT.TAKEOUT = QStringLiteral("매장");
        fillCart(*cart, sameCart ? 0 : pos + sale);
        QElapsedTimer saving; // from the first save call of this sale until it is saved
        bool savingStarted = false;
        // Each step is tried again after a lost connection; the open order carries the sale
        // from one step to the next.
        bool stored = false, paid = false, saved = false;
        for (int attempt = 0; attempt < 20 && !saved; ++attempt) {
            QString error;
            if (!stored) {
                enterPhase(QStringLiteral("order"));
                stored = checkout.TableSave();
            }
            if (stored && !paid) {
                enterPhase(QStringLiteral("card"));
                paid = storeCard(db, checkout, &error);
            }
            if (paid) {
                if (!savingStarted) {
                    saving.start();
                    savingStarted = true;
                }
                enterPhase(QStringLiteral("begin"));
                saved = checkout.saleSave();
                enterPhase(QString());
                saved = saved || openOrderGone(db);
            }
            enterPhase(QString());
            if (saved)
                break;
            const QSqlError last = db.lastError();
            if (!db.isOpen() || StoreDatabase::isConnectionLost(last) || !QSqlQuery(db).exec(QStringLiteral("SELECT 1 FROM RDB$DATABASE"))) {
                if (!reconnect(db, counts)) {
                    out << "server gone for good" << Qt::endl;
                    return 1;
                }
            } else {
                ++counts.retries;
                QThread::msleep(5);
            }
        }
        if (!saved) {
            out << "sale " << sale << " not saved: " << db.lastError().text() << Qt::endl;
            return 1;
        }
        ++counts.sold;
        saveMs << QString::number(saving.nsecsElapsed() / 1e6, 'f', 2);
    }
    const qint64 sellingTo = QDateTime::currentMSecsSinceEpoch();
    const double cpuSelling = cpuMs() - cpuFrom;
    db.close();
    out << "sold " << counts.sold << " retries " << counts.retries << " reconnects " << counts.reconnects << Qt::endl;
    out << "save ms " << saveMs.join(QLatin1Char(' ')) << Qt::endl;
    out << "selling ms " << sellingFrom << ' ' << sellingTo << Qt::endl;
    out << "cpu ms " << QString::number(cpuSelling, 'f', 1) << Qt::endl;
    out << "phases ms";
    for (const auto &[name, ms] : phaseMs)
        out << ' ' << name << '=' << QString::number(ms, 'f', 1);
    out << Qt::endl;
    return 0;
}
