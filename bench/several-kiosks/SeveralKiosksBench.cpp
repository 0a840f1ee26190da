// N kiosk processes selling M sales each against one store database on a private server.
// Prints sales per second for N = 1, 2, 4, 8, the ratio to N = 1, the share of sale steps
// tried again, the stock-row update conflicts the sale core retried and the stock rows it lowered
// after a sale's commit instead of inside it. Asserts nothing.
//
//   bench_several_kiosks [SALES_PER_KIOSK]
#include "support/FirebirdServer.h"
#include "support/TempDir.h"
#include "support/TestDatabase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTextStream>
#include <memory>
#include <vector>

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
    double base = 0;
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

        std::vector<std::unique_ptr<QProcess>> running;
        QElapsedTimer timer;
        timer.start();
        for (int pos = 1; pos <= kiosks; ++pos) {
            running.push_back(std::make_unique<QProcess>());
            running.back()->start(seller, {program.path(), QString::number(pos), QString::number(sales)});
        }
        int sold = 0, retries = 0, failed = 0;
        static const QRegularExpression figures(QStringLiteral("sold (\\d+) retries (\\d+)"));
        for (auto &p : running) {
            p->waitForFinished(600000);
            const auto m = figures.match(QString::fromUtf8(p->readAllStandardOutput()));
            if (p->exitCode() != 0 || !m.hasMatch())
                ++failed;
            if (m.hasMatch()) {
                sold += m.captured(1).toInt();
                retries += m.captured(2).toInt();
            }
        }
        const double seconds = timer.nsecsElapsed() / 1e9;
        const QString log = program.todaysLog();
        const int stockConflicts = log.count(QStringLiteral("재고품절시Lock"));
        const int lowLater = log.count(QStringLiteral("lowered after the commit"));
        const double rate = sold / seconds;
        if (kiosks == 1)
            base = rate;
        out << "N=" << kiosks << ": " << sold << " sales in " << QString::number(seconds, 'f', 2) << " s, "
            << QString::number(rate, 'f', 1) << " sales/s, ratio to N=1 " << QString::number(rate / base, 'f', 2)
            << ", sale steps retried " << QString::number(sold ? 100.0 * retries / (sold + retries) : 0, 'f', 1)
            << "%, stock-row update conflicts retried " << stockConflicts << " ("
            << QString::number(sold ? double(stockConflicts) / sold : 0, 'f', 2) << " per sale), stock rows lowered "
            << "after the sale's commit " << lowLater << (failed ? QStringLiteral(", %1 kiosk(s) failed").arg(failed) : QString()) << Qt::endl;
    }
    return 0;
}
