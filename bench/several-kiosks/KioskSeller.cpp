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
//   several_kiosks_seller PROGRAM_FOLDER POSNO serve   sells one sale per line on its standard input:
//                                                     "sell" alone, or "sell HOLD" with HOLD a number K (stop
//                                                     after the K-th statement call of the sale, counted from
//                                                     its order), "sql:TEXT" (after the first statement whose
//                                                     SQL begins with TEXT) or "step:NAME" (at a step of the
//                                                     sale save); at the stop it prints "holding after call K
//                                                     KIND SQL" and goes on once a line arrives; each wait
//                                                     for a lock prints "waited T ms at call K KIND SQL". After each sale
//                                                     "sale done saved S retries R calls C waits W
//                                                     longest-wait-ms L longest-call-ms M sale-ms T" (W: calls
//                                                     that waited 100 ms or more and met a lock); "quit" ends it.
//
// Every statement call the kiosk makes on the server (execute, fetch) is timed: "lock waits ms
// L M" gives the longest call that ended on another connection's lock (a conflict, a lock
// time-out) and the longest call of all.
//
// Exits 0 when every sale was saved. With KIOSK_SELLER_HOLD_AT=STEP (a step of the sale save)
// the first sale stops inside its transaction at that step, prints "holding at STEP" and goes
// on once a line arrives on its standard input (tests stop the server meanwhile). With
// KIOSK_SELLER_SAME_CART=1 every sale of every kiosk has the same cart, so all sales share the
// same stock rows; otherwise the carts vary with the POS and the sale and only partly share them.
#include "core/widgets/ScreenServices.h"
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
#include "core/store/StoreTransaction.h"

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

#include <algorithm>
#include <functional>
#include <cstdint>
#include <map>
#include <unordered_map>

#include <dlfcn.h>
#include <sys/resource.h>

// The statement calls of the client library, wrapped (exported by this executable, so the
// driver's calls reach them first): each is timed, and a hold can stop the kiosk right after one.
namespace calls {

using IscStatus = intptr_t;
using FbHandle = unsigned int;

void *client(const char *name)
{
    static void *const lib = [] {
        void *l = dlopen("libfbclient.so.2", RTLD_NOW | RTLD_NOLOAD);
        return l ? l : dlopen("libfbclient.so.2", RTLD_NOW);
    }();
    return lib ? dlsym(lib, name) : nullptr;
}

// Codes of a call that met another connection's lock: deadlock (update conflict), lock conflict,
// lock time-out.
bool metLock(const IscStatus *status)
{
    if (!status || status[0] != 1)
        return false;
    for (const IscStatus code : {IscStatus(335544336), IscStatus(335544345), IscStatus(335544510)})
        if (status[1] == code)
            return true;
    return false;
}

struct Counter
{
    int calls = 0;          // since the sale began
    int lockWaits = 0;      // calls of the sale that met a lock after waiting for it (100 ms or more)
    double longestWait = 0; // ms, of the sale
    double longestCall = 0; // ms, of the sale
    double runLongestWait = 0, runLongestCall = 0;
    int holdAfter = 0;  // stop after this call of the sale (0: none)
    QByteArray holdSql; // or after the first statement whose SQL begins with this
    bool held = false;
    std::unordered_map<FbHandle, QByteArray> sql; // statement handle -> its SQL's beginning
    std::function<void(const QString &)> hold;    // prints and waits
    std::function<void(const QString &)> report;  // prints (serve mode)
};
Counter counter;

// The client's own entry points call each other (execute through execute2): only the outer call counts.
thread_local int depth = 0;

template <typename F> IscStatus timed(const char *kind, FbHandle *statement, IscStatus *status, F call)
{
    if (depth > 0)
        return call();
    QElapsedTimer t;
    t.start();
    ++depth;
    const IscStatus result = call();
    --depth;
    const double ms = t.nsecsElapsed() / 1e6;
    Counter &c = counter;
    ++c.calls;
    c.longestCall = std::max(c.longestCall, ms);
    c.runLongestCall = std::max(c.runLongestCall, ms);
    if (result != 0 && metLock(status)) {
        if (ms >= 100) {
            ++c.lockWaits;
            if (c.report)
                c.report(
                    QStringLiteral("waited %1 ms at call %2 %3 %4")
                        .arg(QString::number(ms, 'f', 0))
                        .arg(c.calls)
                        .arg(QLatin1String(kind), QString::fromUtf8(statement ? c.sql[*statement] : QByteArray())));
        }
        c.longestWait = std::max(c.longestWait, ms);
        c.runLongestWait = std::max(c.runLongestWait, ms);
    }
    const QByteArray sql = statement ? c.sql[*statement] : QByteArray();
    if (!c.held && c.hold
        && ((c.holdAfter > 0 && c.calls == c.holdAfter) || (!c.holdSql.isEmpty() && sql.startsWith(c.holdSql)))) {
        c.held = true;
        c.hold(QStringLiteral("holding after call %1 %2 %3")
                   .arg(c.calls)
                   .arg(QLatin1String(kind), QString::fromUtf8(sql)));
    }
    return result;
}

} // namespace calls

extern "C" __attribute__((visibility("default"))) calls::IscStatus
isc_dsql_prepare(calls::IscStatus *status, calls::FbHandle *transaction, calls::FbHandle *statement,
                 unsigned short length, const char *sql, unsigned short dialect, void *sqlda)
{
    using Fn = calls::IscStatus (*)(calls::IscStatus *, calls::FbHandle *, calls::FbHandle *, unsigned short,
                                    const char *, unsigned short, void *);
    static const auto real = reinterpret_cast<Fn>(calls::client("isc_dsql_prepare"));
    const calls::IscStatus result = real(status, transaction, statement, length, sql, dialect, sqlda);
    if (result == 0 && statement && sql)
        calls::counter.sql[*statement] =
            QByteArray(sql, length ? int(length) : int(qstrlen(sql))).simplified().left(60);
    return result;
}

extern "C" __attribute__((visibility("default"))) calls::IscStatus
isc_dsql_execute(calls::IscStatus *status, calls::FbHandle *transaction, calls::FbHandle *statement,
                 unsigned short dialect, const void *in)
{
    using Fn =
        calls::IscStatus (*)(calls::IscStatus *, calls::FbHandle *, calls::FbHandle *, unsigned short, const void *);
    static const auto real = reinterpret_cast<Fn>(calls::client("isc_dsql_execute"));
    return calls::timed("execute", statement, status,
                        [&] { return real(status, transaction, statement, dialect, in); });
}

extern "C" __attribute__((visibility("default"))) calls::IscStatus
isc_dsql_execute2(calls::IscStatus *status, calls::FbHandle *transaction, calls::FbHandle *statement,
                  unsigned short dialect, const void *in, const void *out)
{
    using Fn = calls::IscStatus (*)(calls::IscStatus *, calls::FbHandle *, calls::FbHandle *, unsigned short,
                                    const void *, const void *);
    static const auto real = reinterpret_cast<Fn>(calls::client("isc_dsql_execute2"));
    return calls::timed("execute", statement, status,
                        [&] { return real(status, transaction, statement, dialect, in, out); });
}

// The sale's stock is lowered by one statement run inside the server, which waits for rows other
// kiosks hold and tries them again there: no call of the kiosk ends on the lock. The statement
// reports the tries that met a held row and the longest of them (its columns LOCK_WAITS and
// LONGEST_LOCK_WAIT), read here from the fetched row (the client's XSQLDA, as ibase.h lays it out).
namespace inserver {

struct XsqlVar
{
    short sqltype, sqlscale, sqlsubtype, sqllen;
    char *sqldata;
    short *sqlind;
    short sqlname_length;
    char sqlname[32];
    short relname_length;
    char relname[32];
    short ownname_length;
    char ownname[32];
    short aliasname_length;
    char aliasname[32];
};
struct Xsqlda
{
    short version;
    char sqldaid[8];
    int sqldabc;
    short sqln, sqld;
    XsqlVar sqlvar[1];
};

int column(const void *out, const char *name)
{
    const auto *da = static_cast<const Xsqlda *>(out);
    if (!da || da->version != 1)
        return -1;
    for (int i = 0; i < da->sqld; ++i) {
        const XsqlVar &v = da->sqlvar[i];
        if ((v.sqltype & ~1) == 496 /* SQL_LONG */ && v.sqldata && !(v.sqlind && *v.sqlind)
            && QByteArray(v.aliasname, v.aliasname_length) == name)
            return *reinterpret_cast<const int *>(v.sqldata);
    }
    return -1;
}

void account(calls::FbHandle *statement, const void *out)
{
    calls::Counter &c = calls::counter;
    if (!statement || !c.sql[*statement].startsWith("EXECUTE BLOCK (WAITED_OUT"))
        return;
    const int waits = column(out, "LOCK_WAITS"), longest = column(out, "LONGEST_LOCK_WAIT");
    if (waits <= 0 || longest < 0)
        return;
    if (longest >= 100) {
        c.lockWaits += waits;
        if (c.report)
            c.report(QStringLiteral("waited %1 ms at call %2 inside the server %3")
                         .arg(longest)
                         .arg(c.calls)
                         .arg(QString::fromUtf8(c.sql[*statement])));
    }
    c.longestWait = std::max(c.longestWait, double(longest));
    c.runLongestWait = std::max(c.runLongestWait, double(longest));
}

} // namespace inserver

extern "C" __attribute__((visibility("default"))) calls::IscStatus
isc_dsql_fetch(calls::IscStatus *status, calls::FbHandle *statement, unsigned short dialect, const void *out)
{
    using Fn = calls::IscStatus (*)(calls::IscStatus *, calls::FbHandle *, unsigned short, const void *);
    static const auto real = reinterpret_cast<Fn>(calls::client("isc_dsql_fetch"));
    const calls::IscStatus result =
        calls::timed("fetch", statement, status, [&] { return real(status, statement, dialect, out); });
    if (result == 0 && calls::depth == 0)
        inserver::account(statement, out);
    return result;
}

// The packets the client library sends to the server (each a round trip, or one that a later
// one waits behind): the socket's send, wrapped as the statement calls are.
namespace packets {
long sent = 0;
}

extern "C" __attribute__((visibility("default"))) ssize_t send(int fd, const void *buf, size_t len, int flags)
{
    using Fn = ssize_t (*)(int, const void *, size_t, int);
    static const auto real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "send"));
    ++packets::sent;
    return real(fd, buf, len, flags);
}

namespace {

// The order the bench sells, handed to the cart and the checkout as the program hands its own.
OrderInProgress benchOrder;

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
    StoreTransaction t(db);
    if (!t.began()) {
        *error = t.errorText();
        return false;
    }
    SqlApprovalStore store(db, true);
    VanRow van;
    van.TRS = QStringLiteral("CA");
    van.PASSNO = QStringLiteral("12345678");
    van.CR = settings().CurPosNO;
    van.TOTAMOUNT = QString::number(benchOrder.record().ACCEPT_AMT);
    if (!store.saveVan(van, 0, error)
        || !writeOrderPaymentKey(db, checkout.openOrder(), PaymentKeyColumn::CardSeq, van.ISEQ) || !t.commit()) {
        if (error->isEmpty())
            *error = t.isOpen() ? db.lastError().text() : t.errorText();
        return false;
    }
    TORDER_REC_AMT &r = benchOrder.record();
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
    installScreenServices();
    QTextStream out(stdout);
    const bool seed = QByteArray(argv[2]) == "seed";
    const bool serve = !seed && QByteArray(argv[3]) == "serve";
    const int sales = seed || serve ? 0 : atoi(argv[3]);

    ReadServersIni();
    const StoreDatabase::ServerConfig config = StoreDatabase::serverConfig(settings());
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

    auto cart = std::make_shared<CartController>(benchOrder);
    TKioskCheckout checkout(CheckoutDevices{}, cart, benchOrder);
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
    std::map<QString, long> phaseSends; // packets sent to the server in each phase
    QString phase;
    QElapsedTimer phaseTimer;
    long sendsBefore = 0;
    auto enterPhase = [&](const QString &next) {
        if (!phase.isEmpty()) {
            phaseMs[phase] += phaseTimer.nsecsElapsed() / 1e6;
            phaseSends[phase] += packets::sent - sendsBefore;
        }
        phase = next;
        phaseTimer.start();
        sendsBefore = packets::sent;
    };
    QByteArray holdAt = qgetenv("KIOSK_SELLER_HOLD_AT");
    bool held = false; // once in the run (in serve mode once a sale): the save may work on a copy of its options
    salesave::Options withSteps = checkout.saleOptions();
    withSteps.onStep = [&](const char *step) {
        enterPhase(QString::fromLatin1(step));
        if (holdAt.isEmpty() || held || holdAt != step)
            return;
        held = true;
        out << "holding at " << step << Qt::endl;
        waitForGo();
    };
    checkout.setSaleOptions(withSteps);
    calls::counter.hold = [&](const QString &where) {
        out << where << Qt::endl;
        waitForGo();
    };
    if (serve)
        calls::counter.report = [&](const QString &what) { out << what << Qt::endl; };
    // KIOSK_SELLER_HOLD_BEFORE_SALE=N: waits before the sale numbered N (from 0).
    bool holdBeforeSet = false;
    const int holdBefore = qEnvironmentVariableIntValue("KIOSK_SELLER_HOLD_BEFORE_SALE", &holdBeforeSet);

    const int pos = settings().CurPosNO.toInt();
    const bool sameCart = qgetenv("KIOSK_SELLER_SAME_CART") == "1";
    QStringList saveMs;
    qint64 sellingFrom = 0;
    double cpuFrom = 0;
    // One sale, from the cart to the saved sale; false when it could not be saved.
    auto sellOne = [&](int sale) -> bool {
        benchOrder.record().clear();
        benchOrder.record().TAKEOUT = QStringLiteral("매장");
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
            if (!db.isOpen() || StoreDatabase::isConnectionLost(last)
                || !QSqlQuery(db).exec(QStringLiteral("SELECT 1 FROM RDB$DATABASE"))) {
                if (!reconnect(db, counts)) {
                    out << "server gone for good" << Qt::endl;
                    return false;
                }
            } else {
                ++counts.retries;
                QThread::msleep(5);
            }
        }
        if (!saved) {
            out << "sale " << sale << " not saved: " << db.lastError().text() << Qt::endl;
            return false;
        }
        ++counts.sold;
        saveMs << QString::number(saving.nsecsElapsed() / 1e6, 'f', 2);
        return true;
    };
    if (serve) {
        QFile in;
        in.open(stdin, QIODevice::ReadOnly);
        for (int sale = 0;; ++sale) {
            const QByteArray line = in.readLine().trimmed();
            if (line.isEmpty() || line == "quit")
                break;
            const QByteArray hold = line.startsWith("sell ") ? line.mid(5).trimmed() : QByteArray();
            calls::Counter &c = calls::counter;
            c.calls = c.lockWaits = 0;
            c.longestWait = c.longestCall = 0;
            c.held = held = false;
            c.holdAfter = hold.toInt();
            c.holdSql = hold.startsWith("sql:") ? hold.mid(4) : QByteArray();
            holdAt = hold.startsWith("step:") ? hold.mid(5) : QByteArray();
            const int retriesBefore = counts.retries;
            QElapsedTimer whole;
            whole.start();
            const bool saved = sellOne(sale);
            out << "sale done saved " << (saved ? 1 : 0) << " retries " << counts.retries - retriesBefore << " calls "
                << c.calls << " waits " << c.lockWaits << " longest-wait-ms " << QString::number(c.longestWait, 'f', 0)
                << " longest-call-ms " << QString::number(c.longestCall, 'f', 0) << " sale-ms "
                << QString::number(whole.nsecsElapsed() / 1e6, 'f', 0) << Qt::endl;
        }
        db.close();
        return 0;
    }
    for (int sale = 0; sale < sales; ++sale) {
        if (holdBeforeSet && sale == holdBefore) {
            out << "holding before sale " << sale << Qt::endl;
            waitForGo();
        }
        if (sale == 0) { // after a hold before the first sale: the load driver starts all kiosks at once
            sellingFrom = QDateTime::currentMSecsSinceEpoch();
            cpuFrom = cpuMs();
        }
        if (!sellOne(sale))
            return 1;
    }
    const qint64 sellingTo = QDateTime::currentMSecsSinceEpoch();
    const double cpuSelling = cpuMs() - cpuFrom;
    db.close();
    out << "sold " << counts.sold << " retries " << counts.retries << " reconnects " << counts.reconnects << Qt::endl;
    out << "save ms " << saveMs.join(QLatin1Char(' ')) << Qt::endl;
    out << "selling ms " << sellingFrom << ' ' << sellingTo << Qt::endl;
    out << "cpu ms " << QString::number(cpuSelling, 'f', 1) << Qt::endl;
    out << "lock waits ms " << QString::number(calls::counter.runLongestWait, 'f', 1) << ' '
        << QString::number(calls::counter.runLongestCall, 'f', 1) << Qt::endl;
    out << "phases ms";
    for (const auto &[name, ms] : phaseMs)
        out << ' ' << name << '=' << QString::number(ms, 'f', 1);
    out << Qt::endl;
    out << "phases packets";
    for (const auto &[name, n] : phaseSends)
        out << ' ' << name << '=' << n;
    out << Qt::endl;
    return 0;
}
