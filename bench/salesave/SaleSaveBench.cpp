// saleSave of a 20-line order with sets, options and a card payment, against the same rows
// written bare in one transaction through the same driver.
#include "core/widgets/ScreenServices.h"
#include "core/store/SchemaPath.h"
#include "checkout/KioskCheckout.h"
#include "sale/OrderPaymentKey.h"
#include "core/store/BusinessDay.h"
#include "core/runtime/Clock.h"
#include "core/store/Database.h"
#include "core/store/DatabaseCreate.h"
#include "core/settings/KioskSettings.h"
#include "core/store/OrderRecord.h"
#include "core/settings/Settings.h"
#include "core/catalogue/Catalogue.h"
#include "BenchMenu.h"
#include "ordering/cart/CartController.h"
#include "core/store/StoreTransaction.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <vector>

namespace {

// The order the bench sells, handed to the cart and the checkout as the program hands its own.
OrderInProgress benchOrder;

// Used both to create the file and to open the connection, so the two must match.
const char *kPassword = "masterkey";

// Sorts a copy and takes the element at size / 2, which is the upper middle for an even count.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Starts from an empty cart each round. Set lines pick options by i % 3: i = 11 gives 1003 and
// 2003, and i = 12 gives 1001 and 2001.
void fillCart(CartController &cart)
{
    cart.clearCart();
    for (int i = 1; i <= 10; ++i)
        cart.model.addItem(1, i, 2);
    for (int i = 11; i <= 20; ++i) {
        TSetSel_Rec rec;
        rec.iSEQ[1] = 1000 + 1 + i % 3;
        rec.iQTY[1] = 1;
        rec.iSEQ[2] = 2000 + 1 + i % 3;
        rec.iQTY[2] = 1;
        cart.model.addSetLine(1, i, 1, 1, rec, 1000, QString());
    }
    cart.GetTotal();
}

// The open order and its card payment, as the payment dialog leaves them.
bool prepare(TKioskCheckout &checkout, CartController &cart, QSqlDatabase db, int round)
{
    // Order numbers come from round + 1. Main passes 2 × round and 2 × round + 1, so orders are
    // numbered 1, 2, 3 and so on, with no repeats.
    fillCart(cart);
    benchOrder.record().ORDNO = round + 1;
    // The open order must be stored first: bareStatements reads it back from HTABLE.
    if (!checkout.TableSave())
        return false;
    StoreTransaction t(db);
    if (!t.began())
        return false;
    QSqlQuery van(db);
    // The same number, round + 1, goes into VAN.ISEQ, the order's payment key and CARDSEQ below.
    // The VAN row and the key are written in one transaction, and any failure returns false before
    // the record is changed.
    van.prepare(QStringLiteral("INSERT INTO VAN (ISEQ, CR, STRS, PASSNO) VALUES (:I, '1', '0', '12345678')"));
    van.bindValue(QStringLiteral(":I"), round + 1);
    if (!van.exec() || !writeOrderPaymentKey(db, checkout.openOrder(), PaymentKeyColumn::CardSeq, round + 1)
        || !t.commit())
        return false;
    TORDER_REC_AMT &r = benchOrder.record();
    r.CARDSEQ = round + 1;
    r.CARD_APPR_NO = QStringLiteral("12345678");
    // The card covers the whole accepted amount, as after a full card payment.
    r.CARD_AMT = r.RECV_AMT = r.ACCEPT_AMT;
    return true;
}

// A statement with its values in placeholder order; runBare binds them by position.
struct Bound
{
    QString sql;
    QVariantList values;
};

// The rows saleSave writes for the stored order, as plain statements with their values.
std::vector<Bound> bareStatements(QSqlDatabase db, int pseq)
{
    // Builds the statements without running them, so main can time runBare alone. Stamps come from
    // the test clock: date is the first 8 characters, time the next 6.
    std::vector<Bound> out;
    const QString stamp = Clock::now().toString(QStringLiteral("yyyyMMddHHmmss"));
    const QString date = stamp.left(8), time = stamp.mid(8, 6);
    // 4 values, then 14 amounts (0, 1000, …, 13000), then 32 more: 50 values in all. This gives 50
    // "?" marks. The literal 0 in the closing "0)" supplies ASEQ, the 51st column.
    QVariantList header{1, date, pseq, date};
    for (int n = 0; n < 14; ++n) // TOTALAMT .. SVCAMT
        header << 1000 * n;
    header << QStringLiteral("판매") << QString() << 0 << 30 << time << time << QString() << QStringLiteral("12345678")
           << pseq << QString() << QStringLiteral("0") << 0 << QString() << QString() << 0 << QStringLiteral("0")
           << QStringLiteral("0") << 0 << QString() << stamp << 0 << 0 << pseq << QString() << QStringLiteral("1") << 0
           << QString() << 0 << stamp << stamp << 0 << QString();
    QString marks;
    for (int n = 0; n < header.size(); ++n)
        marks += QStringLiteral("?, ");
    out.push_back(
        {QStringLiteral("INSERT INTO HSALETOTAL (POSNO, PNDT, PSEQ, MJDT, TOTALAMT, CASH, CREDIT, ADVAMT, "
                        "GIFTAMT, POINTAMT, DIVAMT, SALEAMT, ACCEPTAMT, RECVAMT, SENDAMT, VATGB, VAT, SVCAMT, "
                        "PANMEGB, GJGB, GAKCH, GAKSU, CHECKIN, CHECKOUT, CARDNO, REGNO, REGSEQ, POINTCARD, "
                        "PREGNO, PREGSEQ, ADVCARD, AREGNO, AREGSEQ, GIFTCARD, GREGNO, GREGSEQ, INPUTID, "
                        "INPUTDT, SALEAMT2, GAKSUSEQ, TABLENO, TABLENM, ORDPOS, ORDNO, SMAN, DTIME, ITIME, "
                        "OTIME, DSEQ, SENDGB, ASEQ) VALUES (")
             + marks + QStringLiteral("0)"),
         header});
    // Reads back the open order's lines that TableSave stored for POS 1, table 1. The indexes used
    // below follow this column order, 0 to 14.
    QSqlQuery rows(db);
    rows.exec(QStringLiteral("SELECT STOCKCODE, QTY, DANGA, AMOUNT, SVCGB, DCGB, DCAMT, VATGB, VAT, ORDNO, UNIT, "
                             "DLCARDNO, SMAN, KITPRN, STOCKNAME FROM HTABLE WHERE POSNO = 1 AND TABLENO = 1"));
    while (rows.next()) {
        // 6 fixed values, 8 columns, then 16 more make the 30 values for the 30 placeholders of
        // HSALE.
        QVariantList v{0, 1, stamp.left(8), pseq, stamp.left(8), stamp};
        for (int n = 0; n < 8; ++n)
            v << rows.value(n);
        v << QStringLiteral("판매") << QString() << rows.value(8) << 0 << QStringLiteral("self") << 1001
          << stamp.mid(8, 6) << rows.value(9) << rows.value(10) << rows.value(11) << rows.value(12) << rows.value(13)
          << rows.value(14) << stamp << rows.value(10) << 0;
        out.push_back({QStringLiteral("INSERT INTO HSALE VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                                      "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                       v});
        // Lowers the stock of the line's STOCKCODE (column 0) by its QTY (column 1).
        out.push_back({QStringLiteral("UPDATE HSTOCK SET NOWMAEIP = NOWMAEIP - ? WHERE STOCKCODE = ?"),
                       {rows.value(1), rows.value(0)}});
        // A kitchen row is added for every line except those whose SVCGB (column 4) is "9".
        if (rows.value(4).toString() != QLatin1String("9"))
            out.push_back({QStringLiteral("INSERT INTO HKITCHEN VALUES (1, ?, 1, ?, 0, ?, ?, ?, ?, ?, '', '', '', '', "
                                          "?, '', 0)"),
                           {stamp.mid(8, 6).toInt(), rows.value(9), rows.value(0), rows.value(14), rows.value(1),
                            rows.value(1), stamp, QStringLiteral("옵션1-1(1)옵션2-1(1)")}});
    }
    // Removes the open order's rows for POS 1, table 1.
    out.push_back({QStringLiteral("DELETE FROM HTABLE WHERE POSNO = ? AND TABLENO = ?"), {1, 1}});
    out.push_back({QStringLiteral("DELETE FROM HTABLE_SUB WHERE POSNO = ? AND TABLENO = ?"), {1, 1}});
    return out;
}

// Runs every statement in one transaction, preparing and binding each afresh. It stops at the
// first prepare or exec failure, printing the driver error for exec, and returns false without
// committing.
bool runBare(QSqlDatabase db, const std::vector<Bound> &statements)
{
    StoreTransaction t(db);
    if (!t.began())
        return false;
    for (const Bound &b : statements) {
        QSqlQuery q(db);
        if (!q.prepare(b.sql))
            return false;
        for (int n = 0; n < b.values.size(); ++n)
            q.bindValue(n, b.values[n]);
        if (!q.exec()) {
            QTextStream(stderr) << q.lastError().text() << Qt::endl;
            return false;
        }
    }
    return t.commit();
}

} // namespace

int main(int argc, char **argv)
{
    // Offscreen lets QApplication start without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("KIOSK_TEST_MSGBOX", "OK");
    QTemporaryDir dir;
    qputenv("KIOSK_PG_PATH", dir.path().toUtf8()); // no log folder: nothing is logged
    QApplication app(argc, argv);
    installScreenServices();
    QTextStream out(stdout);
    // Values below 3, or text atoi reads as 0, give 3 rounds. The default is 31.
    const int rounds = argc > 1 ? std::max(3, atoi(argv[1])) : 31;

    const QString file = dir.filePath(QStringLiteral("POS"));
    const QString err = DatabaseCreate::createFromSchema(
        file, builtSchemaFile(), QString::fromLatin1(StoreDatabase::kUser), QString::fromLatin1(kPassword));
    if (!err.isEmpty()) {
        out << "cannot create the database: " << err << Qt::endl;
        return 1;
    }
    QSqlDatabase db = StoreDatabase::addConnection(QStringLiteral("bench"), file, QString::fromLatin1(kPassword));
    if (!db.open()) {
        out << "cannot open the database: " << db.lastError().text() << Qt::endl;
        return 1;
    }
    fillBenchMenu(20, 11);
    {
        QSqlQuery q(db);
        // Stock rows M001..M023 and O001..O023, plus O11..O13 and O21..O23, each with NOWMAEIP
        // 100000. The results of these exec calls are not checked.
        for (const QString &code : {QStringLiteral("M%1"), QStringLiteral("O%1")})
            for (int i = 1; i <= 23; ++i)
                q.exec(QStringLiteral("INSERT INTO HSTOCK (STOCKCODE, NOWMAEIP) VALUES ('%1', 100000)")
                           .arg(code.arg(i, 3, 10, QLatin1Char('0'))));
        for (int g = 1; g <= 2; ++g)
            for (int i = 1; i <= 3; ++i)
                q.exec(
                    QStringLiteral("INSERT INTO HSTOCK (STOCKCODE, NOWMAEIP) VALUES ('O%1%2', 100000)").arg(g).arg(i));
    }
    // Fixed business day and test clock, so the saved date and time stamps do not depend on when
    // the bench runs.
    businessDay().SALEORIGIN = QStringLiteral("20240315");
    businessDay().OpenStatus = QStringLiteral("1");
    settings().CurPosNO = QStringLiteral("1");
    settings().useKITmonitor = true;
    kioskSettings().useJaegoClose = true;
    Clock::setTestNow(QDateTime(QDate(2024, 3, 15), QTime(12, 0)));

    // The cart and the checkout both work on benchOrder, which prepare fills and saleSave saves.
    auto cart = std::make_shared<CartController>(benchOrder);
    TKioskCheckout checkout(CheckoutDevices{}, cart, benchOrder);
    // The checkout uses the same connection name as db above.
    checkout.setDatabase(QStringLiteral("bench"));

    std::vector<double> saved, bare;
    // Each round stores two orders. The even-numbered one is saved by saleSave, the odd-numbered
    // one by the bare statements. prepare stays outside both timings.
    for (int round = 0; round < rounds; ++round) {
        if (!prepare(checkout, *cart, db, 2 * round)) {
            out << "cannot store the order: " << db.lastError().text() << Qt::endl;
            return 1;
        }
        QElapsedTimer t;
        t.start();
        const bool ok = checkout.saleSave();
        const double ms = t.nsecsElapsed() / 1e6;
        if (!ok) {
            out << "saleSave failed" << Qt::endl;
            return 1;
        }
        saved.push_back(ms);

        if (!prepare(checkout, *cart, db, 2 * round + 1)) {
            out << "cannot store the order: " << db.lastError().text() << Qt::endl;
            return 1;
        }
        // Built before the timer restarts, so only execution is timed. PSEQ 1000 + round keeps
        // these rows apart from those saleSave writes.
        const std::vector<Bound> statements = bareStatements(db, 1000 + round);
        t.restart();
        const bool bareOk = runBare(db, statements);
        const double bareMs = t.nsecsElapsed() / 1e6;
        if (!bareOk) {
            out << "bare inserts failed" << Qt::endl;
            return 1;
        }
        bare.push_back(bareMs);
        // Moves the test clock on between rounds, so each round's stamps differ from the last.
        Clock::advanceTestNow(1000);
    }
    const double s = median(saved), b = median(bare);
    out << "order: 20 lines (10 sets of 2 options), card payment; " << rounds << " rounds" << Qt::endl;
    out << "saleSave median:     " << QString::number(s, 'f', 2) << " ms" << Qt::endl;
    out << "bare inserts median: " << QString::number(b, 'f', 2) << " ms" << Qt::endl;
    // saleSave's median over the bare median. For example, 13 ms against 10 ms gives 1.30, which
    // is at the target.
    out << "ratio:               " << QString::number(s / b, 'f', 2) << " (target at most 1.3)" << Qt::endl;
    return 0;
}
