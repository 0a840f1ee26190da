// Loads a full-size catalogue from an embedded Firebird file and compares GetInitData with
// merely fetching the same rows through the same driver. Prints; asserts nothing.
#include "core/store/SchemaPath.h"
#include "core/store/Database.h"
#include "core/store/DatabaseCreate.h"
#include "core/runtime/Paths.h"
#include "core/catalogue/Catalogue.h"
#include "core/catalogue/GetInitData.h"
#include "core/store/StoreTransaction.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Sizes of the filled store. HMENU uses the first 9 × 50 = 450 stock codes, which include all 100
// set items. HSETMENU uses codes S001001 to S006000. Both ranges fall within the 50000 stock rows,
// so every inner join finds its row.
constexpr int kGroups = 9, kItems = 50, kSets = 100, kOptionGroups = 100, kOptions = 50, kStockRows = 50000;
// Used both to create the file and to open the connection, so the two must match.
const char *kPassword = "masterkey";

// Inserts every row inside one StoreTransaction and commits only at the end. The first failing
// statement returns false before the commit is reached.
bool fill(QSqlDatabase db)
{
    StoreTransaction t(db);
    QSqlQuery q(db);
    // Prints the driver's last error for a failed call and passes the result through, so each step
    // can stop the fill with `if (!ok(...)) return false`.
    auto ok = [&](bool r) {
        if (!r)
            std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text()));
        return r;
    };
    // Prepared once and bound by position for each row, so the value list below must keep the
    // order of the 13 columns. For i = 7 this gives S000007, SALEAMT 1007, KITPRN "4", QTY 7,
    // SETCODE SET007 and NOWMAEIP 7.
    q.prepare("INSERT INTO HSTOCK (STOCKCODE, STOCKNAME, STOCKNAME1, STOCKNAME2, SALEAMT, VAT, KITPRN, QTY, SETCODE, "
              "NOWMAEIP, GUBUNCODE, UNIT, STANDARD) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    for (int i = 1; i <= kStockRows; ++i) {
        // Pads to six digits, so 42 becomes S000042. HMENU and HSETMENU build their codes the same
        // way, and they must match for the joins.
        const QString code = QStringLiteral("S%1").arg(i, 6, 10, QLatin1Char('0'));
        const bool setItem = i <= kSets; // the first items carry the sets
        // A null QString variant makes SETCODE NULL for items past the first 100. The LEFT OUTER
        // JOIN on HSET then yields NULL set columns for them.
        for (const QVariant &v :
             {QVariant(code), QVariant(QStringLiteral("상품 이름 %1").arg(i)), QVariant("PRN1"),
              QVariant(QStringLiteral("pic%1.jpg").arg(i)), QVariant(1000 + i % 9000), QVariant(QStringLiteral("과세")),
              QVariant(QString::number(i % 4 + 1)), QVariant(i % 8),
              setItem ? QVariant(QStringLiteral("SET%1").arg(i, 3, 10, QLatin1Char('0')))
                      : QVariant(QMetaType::fromType<QString>()),
              QVariant(i % 50), QVariant("G1"), QVariant("1"), QVariant("1인분")})
            q.addBindValue(v);
        if (!ok(q.exec()))
            return false;
    }
    q.prepare("INSERT INTO HMENUGUBUN (ISEQ, GUBUNNM) VALUES (?, ?)");
    for (int g = 1; g <= kGroups; ++g) {
        q.addBindValue(g);
        q.addBindValue(QStringLiteral("메뉴 %1").arg(g));
        if (!ok(q.exec()))
            return false;
    }
    // Group g, item m maps to stock number (g - 1) × 50 + m. For example, g = 2, m = 3 gives
    // S000053.
    q.prepare("INSERT INTO HMENU (ISEQ, MENUNO, STOCKCODE) VALUES (?, ?, ?)");
    for (int g = 1; g <= kGroups; ++g)
        for (int m = 1; m <= kItems; ++m) {
            q.addBindValue(g);
            q.addBindValue(m);
            q.addBindValue(QStringLiteral("S%1").arg((g - 1) * kItems + m, 6, 10, QLatin1Char('0')));
            if (!ok(q.exec()))
                return false;
        }
    // ISEQ2 is s % 100 + 1, so s = 100 gives 1. Every set's second option group therefore lies in
    // 1..kOptionGroups.
    q.prepare("INSERT INTO HSET (SETCODE, SETNAME, ISEQ1, ISEQ2, GUBUN, CNT) VALUES (?, ?, ?, ?, ?, ?)");
    for (int s = 1; s <= kSets; ++s) {
        for (const QVariant &v : {QVariant(QStringLiteral("SET%1").arg(s, 3, 10, QLatin1Char('0'))),
                                  QVariant(QStringLiteral("세트 %1").arg(s)), QVariant(s),
                                  QVariant(s % kOptionGroups + 1), QVariant(QString::number(s % 5 + 1)), QVariant(2)})
            q.addBindValue(v);
        if (!ok(q.exec()))
            return false;
    }
    // Option n of group og is stock number 1000 + (og - 1) × 50 + n. So og = 1, n = 1 gives
    // S001001, and og = 100, n = 50 gives S006000.
    q.prepare("INSERT INTO HSETMENU (ISEQ, SETCODE, INPUTAMT) VALUES (?, ?, ?)");
    for (int og = 1; og <= kOptionGroups; ++og)
        for (int n = 1; n <= kOptions; ++n) {
            q.addBindValue(og);
            q.addBindValue(QStringLiteral("S%1").arg(1000 + (og - 1) * kOptions + n, 6, 10, QLatin1Char('0')));
            q.addBindValue(n * 100);
            if (!ok(q.exec()))
                return false;
        }
    // A failed commit also counts as a failed fill.
    return t.commit();
}

// The same statements as the load (its day-stock column included), with every column of every
// row fetched and nothing kept.
[[gnu::noinline]] qint64 fetchOnly(QSqlDatabase db) // apart in a profile
{
    // The column text for alias B is spliced into the second and fourth queries, between their
    // fixed parts.
    const QString left = cat::stockLeftColumn(QStringLiteral("B"));
    const QString queries[] = {
        QStringLiteral("SELECT * FROM HMENUGUBUN ORDER BY ISEQ "),
        QStringLiteral(" SELECT B.STOCKCODE, B.SALEAMT, B.STOCKNAME, B.STOCKNAME2, B.VAT as VAT, B.KITPRN, A.ISEQ, "
                       "A.MENUNO, B.QTY, B.SETCODE, ")
            + left
            + QStringLiteral(
                ", C.GUBUN, C.CNT, B.STOCKNAME1 , B.UNIT, B.STANDARD  FROM HMENU A  INNER JOIN HSTOCK B  ON "
                "A.STOCKCODE = B.STOCKCODE  LEFT OUTER JOIN HSET C ON B.SETCODE = C.SETCODE  ORDER BY A.ISEQ, "
                "A.MENUNO "),
        QStringLiteral(" SELECT *  FROM HSET ORDER BY SETCODE "),
        QStringLiteral(
            " SELECT B.STOCKCODE, A.INPUTAMT as SALEAMT, B.STOCKNAME, B.STOCKNAME1, B.STOCKNAME2, B.VAT as VAT, "
            "B.KITPRN, A.ISEQ, ")
            + left
            + QStringLiteral(
                ", B.QTY , B.STANDARD  FROM HSETMENU A  INNER JOIN HSTOCK B  ON A.SETCODE = B.STOCKCODE  ORDER "
                "BY A.ISEQ, A.SETCODE "),
        QStringLiteral(
            " SELECT StockCode, StockName, SaleAmt, KitPrn, SetCode, Vat, NowMaeip, GubunCode, Qty, StockName2, "
            "StockName1, Standard FROM HSTOCK  where VAT <> '단종'")};
    // The total over all five queries. It is printed as the rows fetched per run.
    qint64 rows = 0;
    // One transaction spans all five reads, just as it spans the load.
    StoreTransaction t(db); // as the load reads: one consistent state
    for (const QString &sql : queries) {
        QSqlQuery q(db);
        // A single pass from first to last row is all the loop needs, so the query does not have
        // to keep rows for scrolling back.
        q.setForwardOnly(true);
        // A failed statement is reported but the loop goes on. next() then finds no row, so that
        // query adds nothing to the count.
        if (!q.exec(sql))
            std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text()));
        // The column count is taken once per statement, after exec, from the result's record.
        const int cols = q.record().count();
        while (q.next()) {
            // Every value is read and discarded, so the cost of reading each column is paid just
            // as the load pays it.
            for (int i = 0; i < cols; ++i)
                (void)q.value(i);
            ++rows;
        }
    }
    // Ends the read transaction; its result is not checked.
    t.commit();
    return rows;
}

// Estimate: capacity in UTF-16 units × 2, plus 24. A capacity of 10 counts 44 bytes, and an empty
// text counts 0. A text shared by several entries is counted at each of them.
qint64 stringBytes(const QString &s)
{
    return s.isEmpty() ? 0 : qint64(s.capacity()) * 2 + 24; // payload and the shared header
}

// Walks a two-level container row by row and sums the estimate for every text in it.
template <typename Arr> qint64 arrayStrings(const Arr &a)
{
    qint64 n = 0;
    for (const auto &row : a)
        for (const QString &s : row)
            n += stringBytes(s);
    return n;
}

// sizeof counts what lies inside TCatalogue itself. StockInfo's heap block is counted by capacity,
// not size. Only the texts named in the three lists below add their heap bytes.
qint64 catalogueBytes(const TCatalogue &c)
{
    qint64 n = sizeof(TCatalogue) + qint64(c.StockInfo.capacity()) * sizeof(TStock);
    for (const TStock &s : c.StockInfo)
        for (const QString *t : {&s.StockCode, &s.StockName, &s.SetCode, &s.VatGB, &s.EngName, &s.GubunCode, &s.Close,
                                 &s.StockName2, &s.DriverKit, &s.Standard, &s.StockPoint})
            n += stringBytes(*t);
    for (const auto *a : {&c.menuSTOCK, &c.menuName, &c.en_menuName, &c.menuimage, &c.menuSpec, &c.menuVat, &c.menuKIT,
                          &c.menuDRV, &c.menuTarget, &c.menuClose, &c.menuStockPoint, &c.menuSplit, &c.menuCloseTime,
                          &c.menuSet, &c.menuSetGUBUN, &c.menuSetCNT})
        n += arrayStrings(*a);
    for (const auto *a : {&c.SetMenuCode, &c.SetMenu, &c.en_SetMenu, &c.SetMenuImage, &c.SetMenuKIT, &c.SetMenuDRV,
                          &c.SetMenuVAT, &c.SetMenuSpec, &c.SetMenuTarget, &c.SetMenuClose, &c.SetMenuStockPoint})
        n += arrayStrings(*a);
    return n;
}

// Reads the "VmRSS:" line of /proc/self/status. For example, "VmRSS:   123456 kB" gives 123456.
// The result is -1 when the file cannot be read or the line is missing, which prints as 0 MiB
// after the division by 1024.
long rssKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Holds the default database file. The folder and the file in it are removed when the program
    // ends.
    QTemporaryDir dir;
    Paths::setProgramFolder(dir.path()); // no "log" folder: the load logs nothing
    // catalogue_bench [FILE [RUNS]]: a FILE that exists is used as it is (a store an earlier run
    // kept, for a profiler run without the filling); a FILE that does not is created and kept.
    const QStringList args = app.arguments();
    // Without an argument the file goes into the temporary folder and is lost at exit. A named
    // file is kept for later runs.
    const QString file = args.size() > 1 ? args.at(1) : dir.filePath(QStringLiteral("bench.fdb"));
    // Values below 1, and text that is not a number (toInt gives 0), become 1 run. The default is
    // 15.
    const int runs = args.size() > 2 ? std::max(1, args.at(2).toInt()) : 15;
    // Decided before anything is created. An existing file skips both creation and the fill.
    const bool reuse = QFile::exists(file);
    QTextStream out(stdout);
    if (!reuse) {
        out << "creating " << kStockRows << " stock rows..." << Qt::endl;
        const QString err = DatabaseCreate::createFromSchema(
            file, builtSchemaFile(), QString::fromLatin1(StoreDatabase::kUser), QString::fromLatin1(kPassword));
        if (!err.isEmpty()) {
            out << "cannot create the database: " << err << Qt::endl;
            return 1;
        }
    }
    {
        // The block scope ends this QSqlDatabase copy before removeDatabase. Removing a connection
        // while a handle to it still exists makes Qt warn that it is still in use.
        QSqlDatabase db = StoreDatabase::addConnection(QStringLiteral("bench"), file, QString::fromLatin1(kPassword));
        // Short-circuit: fill runs only for a newly created file, and only after a successful
        // open.
        if (!db.open() || (!reuse && !fill(db))) {
            out << "cannot fill the database: " << db.lastError().text() << Qt::endl;
            return 1;
        }
        TCatalogueOptions o;
        o.KIOSK_Sale_TYPE = 1;
        o.useSetMenuType = 0;
        // The two readings bracket the first call of catalogue(), so their difference is the
        // memory of the fixed arrays alone.
        const long rssBefore = rssKb();
        catalogue(); // the fixed arrays, before any load
        const long rssArrays = rssKb();

        // The first load fills an empty catalogue; the later ones write over an unchanged one,
        // as the reload after the sold-out screen's save does.
        QElapsedTimer first;
        first.start();
        // The first load is timed on its own and kept out of the medians.
        if (const QString e = GetInitData(db, o); !e.isEmpty()) {
            out << "load failed: " << e << Qt::endl;
            return 1;
        }
        const double firstMs = first.nsecsElapsed() / 1e6;
        std::vector<qint64> load, fetch;
        qint64 rows = 0;
        // Each run times fetchOnly first, then GetInitData, on the same connection. The row count
        // kept is the last run's.
        for (int run = 0; run < runs; ++run) { // alternate, so that caches favour neither side
            QElapsedTimer t;
            t.start();
            rows = fetchOnly(db);
            fetch.push_back(t.nsecsElapsed());
            t.restart();
            const QString e = GetInitData(db, o);
            load.push_back(t.nsecsElapsed());
            if (!e.isEmpty()) {
                out << "load failed: " << e << Qt::endl;
                return 1;
            }
        }
        std::sort(load.begin(), load.end());
        std::sort(fetch.begin(), fetch.end());
        // The middle of the sorted times, converted from ns to ms. For an even count this is the
        // upper middle: with 4 runs it is index 2.
        const double l = load[load.size() / 2] / 1e6, f = fetch[fetch.size() / 2] / 1e6;
        out << "rows fetched per run:       " << rows << Qt::endl;
        out << "GetInitData, first load:    " << QString::number(firstMs, 'f', 1) << " ms" << Qt::endl;
        out << "GetInitData (median of " << runs << "): " << QString::number(l, 'f', 1) << " ms" << Qt::endl;
        out << "fetch only (median of " << runs << "):  " << QString::number(f, 'f', 1) << " ms" << Qt::endl;
        // Load time over fetch time. For example, 110 ms against 100 ms gives 1.100, which still
        // meets the target.
        out << "ratio:                      " << QString::number(l / f, 'f', 3)
            << " (target <= 1.1: " << (l / f <= 1.1 ? "met" : "MISSED") << ")" << Qt::endl;
        // Bytes / 1048576 gives MiB, computed from the estimate above after all loads.
        out << "catalogue memory:          " << QString::number(catalogueBytes(catalogue()) / 1048576.0, 'f', 1)
            << " MiB (arrays and texts)" << Qt::endl;
        // kB / 1024 in integer division, so values are whole MiB, rounded down.
        out << "process RSS: " << rssBefore / 1024 << " MiB before, " << rssArrays / 1024 << " MiB with the arrays, "
            << rssKb() / 1024 << " MiB after the loads" << Qt::endl;
        db.close();
    }
    // Uses the same connection name given to addConnection.
    QSqlDatabase::removeDatabase(QStringLiteral("bench"));
    return 0;
}
