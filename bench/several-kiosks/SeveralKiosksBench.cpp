// N kiosk processes selling M sales each against one store database on a private server, for
// N = 1, 2, 4, 8, with carts that vary with the kiosk and the sale (they share some stock rows)
// and with one cart for every sale of every kiosk (all sales share the same stock rows). Each
// N runs ROUNDS times, interleaved (1, 2, 4, 8, 1, 2, 4, 8, ...; both cart kinds in each
// round), so that a slow spell of the machine falls on every N alike.
// Prints each run (sales per second, the 50th and 99th percentile of the sale-save time, the
// share of sale steps tried again, the stock-row updates that met a held row and the stock rows
// left due to a later sale), then per N over the rounds: the median rate, its spread and the
// ratio of medians to N = 1, the median p50 and p99 and the p99 ratio, where a sale's time goes
// (its phases, in ms per sale), the longest a kiosk's statement waited for another kiosk's lock,
// and the server's transactions and page I/O per sale. Asserts nothing.
//
//   bench_several_kiosks [SALES_PER_KIOSK [ROUNDS]]
#include "support/FirebirdServer.h"
#include "support/TempDir.h"
#include "support/TestDatabase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTextStream>
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include <unistd.h>

namespace {

// Nearest-rank percentile of sorted values.
double percentile(const std::vector<double> &sorted, double p)
{
    if (sorted.empty())
        return 0;
    const size_t rank = size_t(std::ceil(p / 100.0 * double(sorted.size())));
    return sorted[std::min(sorted.size(), std::max<size_t>(rank, 1)) - 1];
}

// The server's own count of the database's transactions and page I/O (monitoring tables), through
// a connection the bench holds open over a run so that the counts cover all of it.
struct ServerCounts
{
    qint64 transactions = 0, pageWrites = 0, pageReads = 0, pageFetches = 0;
};

ServerCounts operator-(const ServerCounts &a, const ServerCounts &b)
{
    return {a.transactions - b.transactions, a.pageWrites - b.pageWrites, a.pageReads - b.pageReads,
            a.pageFetches - b.pageFetches};
}

bool readServerCounts(QSqlDatabase db, ServerCounts &c)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT d.MON$NEXT_TRANSACTION, i.MON$PAGE_WRITES, i.MON$PAGE_READS, i.MON$PAGE_FETCHES "
                               "FROM MON$DATABASE d JOIN MON$IO_STATS i ON i.MON$STAT_ID = d.MON$STAT_ID"))
        || !q.next())
        return false;
    c = {q.value(0).toLongLong(), q.value(1).toLongLong(), q.value(2).toLongLong(), q.value(3).toLongLong()};
    return true;
}

// User and system CPU time of a process so far, from /proc; -1 when unreadable.
double processCpuMs(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = f.readAll();
    // The fields after the command name (which is in parentheses and may hold spaces).
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    return (fields[11].toDouble() + fields[12].toDouble()) * 1e3 / double(sysconf(_SC_CLK_TCK));
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// One run: N kiosks on a fresh store database.
struct Run
{
    int sold = 0, retries = 0, failed = 0, stockConflicts = 0, leftDue = 0;
    double seconds = 0, rate = 0, p50 = 0, p99 = 0;
    double kioskCpuMs = 0, serverCpuMs = -1; // over the kiosks' selling
    double longestWait = 0, longestCall = 0; // ms: of a statement that met another's lock, of any statement
    std::map<QString, double> phaseMs;       // summed over the kiosks
    std::map<QString, long> phasePackets;    // packets sent to the server, summed over the kiosks
    bool counted = false;
    ServerCounts server; // the run's share of the server's counts
};

Run runOnce(const FirebirdServer &server, const QString &seller, int sales, int kiosks, bool sameCart, QTextStream &out)
{
    Run r;
    TestDatabase tdb;
    if (!tdb.ok()) {
        out << "no database: " << tdb.error() << Qt::endl;
        return r;
    }
    TestDatabase::closeConnection(tdb.connectionName());
    TestProgramFolder program; // its log holds the kiosks' conflict lines
    server.writeServersIni(program.path(), QFileInfo(tdb.path()).absolutePath());
    QProcess seed;
    seed.start(seller, {program.path(), QStringLiteral("seed")});
    seed.waitForFinished(60000);

    const QString monitorName = QStringLiteral("bench-monitor");
    ServerCounts before, after;
    {
        QSqlDatabase monitor = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), monitorName);
        monitor.setDatabaseName(server.databaseName(tdb.path()));
        monitor.setUserName(QStringLiteral("SYSDBA"));
        monitor.setPassword(server.password());
        r.counted = monitor.open() && readServerCounts(monitor, before);
    }

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KIOSK_SELLER_SAME_CART"), sameCart ? QStringLiteral("1") : QStringLiteral("0"));
    // Every kiosk starts, connects and then waits: all begin selling together, none while another
    // is still starting.
    env.insert(QStringLiteral("KIOSK_SELLER_HOLD_BEFORE_SALE"), QStringLiteral("0"));
    std::vector<std::unique_ptr<QProcess>> running;
    std::vector<QString> texts(static_cast<size_t>(kiosks));
    for (int pos = 1; pos <= kiosks; ++pos) {
        running.push_back(std::make_unique<QProcess>());
        running.back()->setProcessEnvironment(env);
        running.back()->start(seller, {program.path(), QString::number(pos), QString::number(sales)});
    }
    for (size_t i = 0; i < running.size(); ++i) {
        QProcess &p = *running[i];
        while (!texts[i].contains(QStringLiteral("holding before sale")) && p.waitForReadyRead(60000))
            texts[i] += QString::fromUtf8(p.readAllStandardOutput());
    }
    const double serverCpuFrom = processCpuMs(server.processId());
    QElapsedTimer timer;
    timer.start();
    for (auto &p : running) {
        p->write("go\n");
        p->waitForBytesWritten(10000);
    }
    std::vector<double> saveMs;
    qint64 sellingFrom = 0, sellingTo = 0; // first sale's start to last sale's end, all kiosks
    static const QRegularExpression figures(QStringLiteral("sold (\\d+) retries (\\d+)"));
    static const QRegularExpression times(QStringLiteral("save ms ([0-9. ]*)"));
    static const QRegularExpression window(QStringLiteral("selling ms (\\d+) (\\d+)"));
    static const QRegularExpression phaseTimes(QStringLiteral("phases ms ([^\\n]*)"));
    static const QRegularExpression phasePackets(QStringLiteral("phases packets ([^\\n]*)"));
    static const QRegularExpression cpu(QStringLiteral("cpu ms ([0-9.]+)"));
    static const QRegularExpression waits(QStringLiteral("lock waits ms ([0-9.]+) ([0-9.]+)"));
    for (size_t i = 0; i < running.size(); ++i) {
        QProcess *p = running[i].get();
        p->waitForFinished(600000);
        const QString text = texts[i] + QString::fromUtf8(p->readAllStandardOutput());
        const auto m = figures.match(text);
        if (p->exitCode() != 0 || !m.hasMatch())
            ++r.failed;
        if (m.hasMatch()) {
            r.sold += m.captured(1).toInt();
            r.retries += m.captured(2).toInt();
        }
        const auto w = window.match(text);
        if (w.hasMatch()) {
            const qint64 from = w.captured(1).toLongLong(), to = w.captured(2).toLongLong();
            sellingFrom = sellingFrom ? std::min(sellingFrom, from) : from;
            sellingTo = std::max(sellingTo, to);
        }
        const auto ph = phaseTimes.match(text);
        if (ph.hasMatch())
            for (const QString &item : ph.captured(1).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                const qsizetype eq = item.indexOf(QLatin1Char('='));
                if (eq > 0)
                    r.phaseMs[item.left(eq)] += item.mid(eq + 1).toDouble();
            }
        const auto pp = phasePackets.match(text);
        if (pp.hasMatch())
            for (const QString &item : pp.captured(1).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                const qsizetype eq = item.indexOf(QLatin1Char('='));
                if (eq > 0)
                    r.phasePackets[item.left(eq)] += item.mid(eq + 1).toLong();
            }
        const auto c = cpu.match(text);
        if (c.hasMatch())
            r.kioskCpuMs += c.captured(1).toDouble();
        const auto lw = waits.match(text);
        if (lw.hasMatch()) {
            r.longestWait = std::max(r.longestWait, lw.captured(1).toDouble());
            r.longestCall = std::max(r.longestCall, lw.captured(2).toDouble());
        }
        const auto t = times.match(text);
        if (t.hasMatch())
            for (const QString &v : t.captured(1).split(QLatin1Char(' '), Qt::SkipEmptyParts))
                saveMs.push_back(v.toDouble());
    }
    const double serverCpuTo = processCpuMs(server.processId());
    if (serverCpuFrom >= 0 && serverCpuTo >= 0)
        r.serverCpuMs = serverCpuTo - serverCpuFrom;
    {
        QSqlDatabase monitor = QSqlDatabase::database(monitorName, false);
        r.counted = r.counted && readServerCounts(monitor, after);
        monitor.close();
    }
    QSqlDatabase::removeDatabase(monitorName);
    r.server = after - before;
    // The kiosks' selling time, without the start and end of their processes.
    r.seconds = sellingTo > sellingFrom ? (sellingTo - sellingFrom) / 1e3 : timer.nsecsElapsed() / 1e9;
    std::sort(saveMs.begin(), saveMs.end());
    r.p50 = percentile(saveMs, 50);
    r.p99 = percentile(saveMs, 99);
    const QString log = program.todaysLog();
    r.stockConflicts = int(log.count(QStringLiteral("재고품절시Lock")));
    r.leftDue = int(log.count(QStringLiteral("left due")));
    r.rate = r.sold / r.seconds;
    return r;
}

QString fixed(double v, int decimals)
{
    return QString::number(v, 'f', decimals);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const int sales = argc > 1 ? std::max(1, atoi(argv[1])) : 25;
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    const QString seller = QCoreApplication::applicationDirPath() + QStringLiteral("/several_kiosks_seller");
    const std::vector<int> kioskCounts{1, 2, 4, 8};

    FirebirdServer server;
    if (!server.start()) {
        out << "no private server: " << server.error() << Qt::endl;
        return 1;
    }
    out << "several kiosks on one server: " << sales << " sales per kiosk (3 items and a set of 2 options, card), "
        << rounds << " rounds of N = 1, 2, 4, 8" << Qt::endl;
    auto cartName = [](bool sameCart) {
        return sameCart ? QStringLiteral("same cart") : QStringLiteral("varied carts");
    };
    QElapsedTimer whole;
    whole.start();
    std::map<std::pair<bool, int>, std::vector<Run>> runs; // (same cart, N) -> its rounds
    for (int round = 1; round <= rounds; ++round) {
        for (const bool sameCart : {false, true}) {
            for (int kiosks : kioskCounts) {
                const Run r = runOnce(server, seller, sales, kiosks, sameCart, out);
                out << "  round " << round << ", " << cartName(sameCart) << ", N=" << kiosks << ": " << r.sold
                    << " sales in " << fixed(r.seconds, 2) << " s, " << fixed(r.rate, 1) << " sales/s; sale save p50 "
                    << fixed(r.p50, 1) << " ms, p99 " << fixed(r.p99, 1) << " ms; sale steps retried "
                    << fixed(r.sold ? 100.0 * r.retries / (r.sold + r.retries) : 0, 1)
                    << "%, stock-row updates that met a held row " << r.stockConflicts << " ("
                    << fixed(r.sold ? double(r.stockConflicts) / r.sold : 0, 2) << " per sale), stock rows left due "
                    << r.leftDue << "; CPU ms per sale: kiosks " << fixed(r.sold ? r.kioskCpuMs / r.sold : 0, 2)
                    << ", server " << fixed(r.sold && r.serverCpuMs >= 0 ? r.serverCpuMs / r.sold : 0, 2)
                    << (r.failed ? QStringLiteral(", %1 kiosk(s) failed").arg(r.failed) : QString()) << Qt::endl;
                runs[{sameCart, kiosks}].push_back(r);
            }
        }
    }

    for (const bool sameCart : {false, true}) {
        out << (sameCart ? "every sale the same cart (all sales share the same stock rows):"
                         : "carts varied by kiosk and sale (sales share some stock rows):")
            << Qt::endl;
        double baseRate = 0, baseP99 = 0;
        for (int kiosks : kioskCounts) {
            const std::vector<Run> &rs = runs[{sameCart, kiosks}];
            std::vector<double> rates, p50s, p99s;
            int sold = 0, retries = 0, conflicts = 0, leftDue = 0, failed = 0;
            bool counted = true;
            double kioskCpuMs = 0, serverCpuMs = 0, longestWait = 0, longestCall = 0;
            ServerCounts server;
            std::map<QString, double> phaseMs;
            std::map<QString, long> phasePackets;
            for (const Run &r : rs) {
                rates.push_back(r.rate);
                p50s.push_back(r.p50);
                p99s.push_back(r.p99);
                sold += r.sold;
                retries += r.retries;
                conflicts += r.stockConflicts;
                leftDue += r.leftDue;
                failed += r.failed;
                counted = counted && r.counted;
                kioskCpuMs += r.kioskCpuMs;
                longestWait = std::max(longestWait, r.longestWait);
                longestCall = std::max(longestCall, r.longestCall);
                serverCpuMs += std::max(0.0, r.serverCpuMs);
                server.transactions += r.server.transactions;
                server.pageWrites += r.server.pageWrites;
                server.pageReads += r.server.pageReads;
                server.pageFetches += r.server.pageFetches;
                for (const auto &[name, ms] : r.phaseMs)
                    phaseMs[name] += ms;
                for (const auto &[name, n] : r.phasePackets)
                    phasePackets[name] += n;
            }
            const double rate = median(rates), p99 = median(p99s);
            if (kiosks == kioskCounts.front()) {
                baseRate = rate;
                baseP99 = p99;
            }
            const auto [lo, hi] = std::minmax_element(rates.begin(), rates.end());
            out << "  N=" << kiosks << ": median " << fixed(rate, 1) << " sales/s (" << fixed(*lo, 1) << " to "
                << fixed(*hi, 1) << " over " << rs.size() << " rounds), ratio of medians to N=1 "
                << fixed(baseRate > 0 ? rate / baseRate : 0, 2) << "; sale save median p50 " << fixed(median(p50s), 1)
                << " ms, median p99 " << fixed(p99, 1) << " ms (ratio to N=1 "
                << fixed(baseP99 > 0 ? p99 / baseP99 : 0, 2) << "); sale steps retried "
                << fixed(sold ? 100.0 * retries / (sold + retries) : 0, 1)
                << "%, stock-row updates that met a held row " << fixed(sold ? double(conflicts) / sold : 0, 2)
                << " per sale, stock rows left due " << leftDue
                << (failed ? QStringLiteral(", %1 kiosk(s) failed").arg(failed) : QString()) << Qt::endl;
            // Per sale over all rounds, in the order a sale goes through them (the save's steps from "begin").
            out << "    ms per sale:";
            for (const char *name : {"order", "card", "begin", "numbers", "coupon", "header", "lines", "monitor",
                                     "delete", "stock", "commit"}) {
                const auto it = phaseMs.find(QLatin1String(name));
                if (it != phaseMs.end() && sold > 0)
                    out << ' ' << name << ' ' << fixed(it->second / sold, 2);
            }
            out << Qt::endl;
            if (sold > 0)
                out << "    CPU ms per sale: kiosks " << fixed(kioskCpuMs / sold, 2) << ", server "
                    << fixed(serverCpuMs / sold, 2) << Qt::endl;
            out << "    longest wait of a kiosk for another's lock " << fixed(longestWait, 1)
                << " ms (longest statement call " << fixed(longestCall, 1) << " ms)" << Qt::endl;
            if (counted && sold > 0)
                out << "    server per sale: transactions " << fixed(double(server.transactions) / sold, 1)
                    << ", page writes " << fixed(double(server.pageWrites) / sold, 1) << ", page reads "
                    << fixed(double(server.pageReads) / sold, 1) << ", page fetches "
                    << fixed(double(server.pageFetches) / sold, 0) << Qt::endl;
            // Added after the lines above, which keep their shape: the packets the kiosk's client
            // library sent to the server per sale (round trips), in the sale save and per step.
            if (sold > 0) {
                long save = 0;
                QString steps;
                for (const char *name :
                     {"begin", "numbers", "coupon", "header", "lines", "monitor", "delete", "stock", "commit"}) {
                    const auto it = phasePackets.find(QLatin1String(name));
                    if (it == phasePackets.end())
                        continue;
                    save += it->second;
                    steps +=
                        QLatin1Char(' ') + QLatin1String(name) + QLatin1Char(' ') + fixed(double(it->second) / sold, 1);
                }
                const auto order = phasePackets.find(QStringLiteral("order"));
                out << "    packets to the server per sale: order "
                    << fixed(order != phasePackets.end() ? double(order->second) / sold : 0, 1) << ", sale save "
                    << fixed(double(save) / sold, 1) << " (" << steps.trimmed() << ")" << Qt::endl;
            }
        }
    }
    out << "bench time " << fixed(whole.nsecsElapsed() / 1e9, 0) << " s" << Qt::endl;
    return 0;
}
