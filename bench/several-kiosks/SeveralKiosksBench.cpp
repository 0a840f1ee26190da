// N kiosk processes selling M sales each against one store database on a private server, for
// N = 1, 2, 4, 8, in two runs: carts that vary with the kiosk and the sale (they share some stock
// rows), and one cart for every sale of every kiosk (all sales share the same stock rows).
// Prints per N sales per second and its ratio to N = 1, the 50th and 99th percentile of the
// sale-save time and the 99th's ratio to N = 1, the share of sale steps tried again, the
// stock-row updates that met a held row and the stock rows left due to a later sale, and where
// a sale's time goes (its phases, in ms per sale; the server's transactions and page I/O per
// sale). Asserts nothing.
//
//   bench_several_kiosks [SALES_PER_KIOSK]
#include "support/FirebirdServer.h"
#include "support/TempDir.h"
#include "support/TestDatabase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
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

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const int sales = argc > 1 ? std::max(1, atoi(argv[1])) : 25;
    const QString seller = QCoreApplication::applicationDirPath() + QStringLiteral("/several_kiosks_seller");

    FirebirdServer server;
    if (!server.start()) {
        out << "no private server: " << server.error() << Qt::endl;
        return 1;
    }
    out << "several kiosks on one server: " << sales << " sales per kiosk (3 items and a set of 2 options, card)"
        << Qt::endl;
    for (const bool sameCart : {false, true}) {
        out << (sameCart ? "every sale the same cart (all sales share the same stock rows):"
                         : "carts varied by kiosk and sale (sales share some stock rows):")
            << Qt::endl;
        double baseRate = 0, baseP99 = 0;
        for (int kiosks : {1, 2, 4, 8}) {
            TestDatabase tdb;
            if (!tdb.ok()) {
                out << "no database: " << tdb.error() << Qt::endl;
                return 1;
            }
            TestDatabase::closeConnection(tdb.connectionName());
            TestProgramFolder program; // its log holds the kiosks' conflict lines
            server.writeServersIni(program.path(), QFileInfo(tdb.path()).absolutePath());
            QProcess seed;
            seed.start(seller, {program.path(), QStringLiteral("seed")});
            seed.waitForFinished(60000);

            const QString monitorName = QStringLiteral("bench-monitor-%1-%2").arg(int(sameCart)).arg(kiosks);
            ServerCounts before, after;
            bool counted = false;
            {
                QSqlDatabase monitor = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), monitorName);
                monitor.setDatabaseName(server.databaseName(tdb.path()));
                monitor.setUserName(QStringLiteral("SYSDBA"));
                monitor.setPassword(server.password());
                counted = monitor.open() && readServerCounts(monitor, before);
            }

            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("KIOSK_SELLER_SAME_CART"), sameCart ? QStringLiteral("1") : QStringLiteral("0"));
            std::vector<std::unique_ptr<QProcess>> running;
            QElapsedTimer timer;
            timer.start();
            for (int pos = 1; pos <= kiosks; ++pos) {
                running.push_back(std::make_unique<QProcess>());
                running.back()->setProcessEnvironment(env);
                running.back()->start(seller, {program.path(), QString::number(pos), QString::number(sales)});
            }
            int sold = 0, retries = 0, failed = 0;
            std::vector<double> saveMs;
            qint64 sellingFrom = 0, sellingTo = 0; // first sale's start to last sale's end, all kiosks
            static const QRegularExpression figures(QStringLiteral("sold (\\d+) retries (\\d+)"));
            static const QRegularExpression times(QStringLiteral("save ms ([0-9. ]*)"));
            static const QRegularExpression window(QStringLiteral("selling ms (\\d+) (\\d+)"));
            static const QRegularExpression phaseTimes(QStringLiteral("phases ms ([^\\n]*)"));
            std::map<QString, double> phaseMs; // summed over the kiosks
            for (auto &p : running) {
                p->waitForFinished(600000);
                const QString text = QString::fromUtf8(p->readAllStandardOutput());
                const auto m = figures.match(text);
                if (p->exitCode() != 0 || !m.hasMatch())
                    ++failed;
                if (m.hasMatch()) {
                    sold += m.captured(1).toInt();
                    retries += m.captured(2).toInt();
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
                            phaseMs[item.left(eq)] += item.mid(eq + 1).toDouble();
                    }
                const auto t = times.match(text);
                if (t.hasMatch())
                    for (const QString &v : t.captured(1).split(QLatin1Char(' '), Qt::SkipEmptyParts))
                        saveMs.push_back(v.toDouble());
            }
            {
                QSqlDatabase monitor = QSqlDatabase::database(monitorName, false);
                counted = counted && readServerCounts(monitor, after);
                monitor.close();
            }
            QSqlDatabase::removeDatabase(monitorName);
            // The kiosks' selling time, without the start and end of their processes.
            const double seconds = sellingTo > sellingFrom ? (sellingTo - sellingFrom) / 1e3 : timer.nsecsElapsed() / 1e9;
            std::sort(saveMs.begin(), saveMs.end());
            const double p50 = percentile(saveMs, 50), p99 = percentile(saveMs, 99);
            const QString log = program.todaysLog();
            const int stockConflicts = log.count(QStringLiteral("재고품절시Lock"));
            const int leftDue = log.count(QStringLiteral("left due"));
            const double rate = sold / seconds;
            if (kiosks == 1) {
                baseRate = rate;
                baseP99 = p99;
            }
            out << "  N=" << kiosks << ": " << sold << " sales in " << QString::number(seconds, 'f', 2) << " s, "
                << QString::number(rate, 'f', 1) << " sales/s, ratio to N=1 " << QString::number(rate / baseRate, 'f', 2)
                << "; sale save p50 " << QString::number(p50, 'f', 1) << " ms, p99 " << QString::number(p99, 'f', 1)
                << " ms (p99 ratio to N=1 " << QString::number(baseP99 > 0 ? p99 / baseP99 : 0, 'f', 2)
                << "); sale steps retried " << QString::number(sold ? 100.0 * retries / (sold + retries) : 0, 'f', 1)
                << "%, stock-row updates that met a held row " << stockConflicts << " ("
                << QString::number(sold ? double(stockConflicts) / sold : 0, 'f', 2) << " per sale), stock rows left due "
                << leftDue << (failed ? QStringLiteral(", %1 kiosk(s) failed").arg(failed) : QString()) << Qt::endl;
            // Per sale, in the order a sale goes through them (the save's steps from "begin").
            out << "    ms per sale:";
            for (const char *name : {"order", "card", "begin", "numbers", "coupon", "header", "lines", "monitor",
                                     "delete", "stock", "commit"}) {
                const auto it = phaseMs.find(QLatin1String(name));
                if (it != phaseMs.end() && sold > 0)
                    out << ' ' << name << ' ' << QString::number(it->second / sold, 'f', 2);
            }
            out << Qt::endl;
            if (counted && sold > 0)
                out << "    server per sale: transactions "
                    << QString::number(double(after.transactions - before.transactions) / sold, 'f', 1)
                    << ", page writes " << QString::number(double(after.pageWrites - before.pageWrites) / sold, 'f', 1)
                    << ", page reads " << QString::number(double(after.pageReads - before.pageReads) / sold, 'f', 1)
                    << ", page fetches " << QString::number(double(after.pageFetches - before.pageFetches) / sold, 'f', 0)
                    << Qt::endl;
        }
    }
    return 0;
}
