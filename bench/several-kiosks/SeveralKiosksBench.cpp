// N kiosk processes selling M sales each against one store database on a private server, for
// N = 1, 2, 4, 8, in two runs: carts that vary with the kiosk and the sale (they share some stock
// rows), and one cart for every sale of every kiosk (all sales share the same stock rows).
// Prints per N sales per second and its ratio to N = 1, the 50th and 99th percentile of the
// sale-save time and the 99th's ratio to N = 1, the share of sale steps tried again, the
// stock-row updates that met a held row and the stock rows left due to a later sale. Asserts
// nothing.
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
#include <QTextStream>
#include <algorithm>
#include <cmath>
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
                const auto t = times.match(text);
                if (t.hasMatch())
                    for (const QString &v : t.captured(1).split(QLatin1Char(' '), Qt::SkipEmptyParts))
                        saveMs.push_back(v.toDouble());
            }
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
        }
    }
    return 0;
}
