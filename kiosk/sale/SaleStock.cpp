#include "sale/SaleStock.h"

#include "core/store/Database.h"
#include "core/store/DataModule.h"
#include "core/runtime/Log.h"
#include "core/store/TransactionParameters.h"
#include "sale/OpenOrder.h"
#include "core/store/StoreTransaction.h"

#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace salestock {

namespace {

// Tries of one row while its holders keep committing under it, and while it fails otherwise.
constexpr int kConflictTries = 20;
constexpr int kFailureTries = 2;

const QString kLower = QStringLiteral("UPDATE HSTOCK SET NOWMAEIP = NOWMAEIP - :Q WHERE STOCKCODE = :S");

// Rows lowered by one statement at most; a larger sale lowers its rows one statement each.
constexpr int kRowsInOneStatement = 40;

// What the server did with each row of lowerInServer().
struct ServerOutcome
{
    bool othersDue = false;
    std::vector<bool> due;      // per row: true when left to HSTOCK_DUE's care (not lowered)
    std::vector<int> conflicts; // per row: the tries that met the row held
    int longestWaitMs = 0;      // the longest of those tries
};

// Every row lowered by one statement run inside the server, with the same rules as the client's
// loop below: a row another kiosk holds is waited for (the transaction's lock time-out); when
// the holder commits meanwhile the row is lowered again at once, up to kConflictTries tries;
// when a wait runs out (WAITED_OUT ms or more) the holder is not finishing and neither that row
// nor any later one is waited for: they are left due. The whole sale's stock then takes one
// round trip instead of one a row, and a row is held only for the rest of that statement and
// the commit. Any other error ends the statement with nothing lowered (its changes are undone
// with it), and the caller lowers the rows one by one as before.
// The statement text depends on the number of rows only; codes and quantities are bound values.
bool lowerInServer(QSqlDatabase db, const std::vector<StockRow> &rows, ServerOutcome &out)
{
    const int n = int(rows.size());
    QString params = QStringLiteral("WAITED_OUT INTEGER = ?, MAX_TRIES INTEGER = ?");
    QString body;
    for (int i = 1; i <= n; ++i) {
        params += QStringLiteral(", C%1 VARCHAR(20) = ?, Q%1 INTEGER = ?").arg(i);
        body += QStringLiteral("  IF (STUCK = 0) THEN EXECUTE PROCEDURE LOWER_ROW(:C%1, :Q%1, :WAITED_OUT, :MAX_TRIES) "
                               "RETURNING_VALUES :F, :K, :STUCK, :W; ELSE BEGIN F = 1; K = 0; W = 0; END "
                               "  LOCK_WAITS = LOCK_WAITS + K; IF (W > LONGEST_LOCK_WAIT) THEN LONGEST_LOCK_WAIT = W; "
                               "  FATES = FATES || F; CONFLICTS = CONFLICTS || K || ','; ")
                    .arg(i);
    }
    const QString sql =
        QStringLiteral("EXECUTE BLOCK (") + params
        + QStringLiteral(
              ") RETURNS (OTHERS_DUE INTEGER, FATES VARCHAR(%1), CONFLICTS VARCHAR(%2), LOCK_WAITS INTEGER, "
              "LONGEST_LOCK_WAIT INTEGER) AS "
              "DECLARE F INTEGER; "
              "DECLARE W INTEGER; "
              "DECLARE K INTEGER; "
              "DECLARE STUCK INTEGER = 0; "
              "DECLARE PROCEDURE LOWER_ROW (C VARCHAR(20), Q INTEGER, WAITED_OUT INTEGER, MAX_TRIES INTEGER) "
              "  RETURNS (FATE INTEGER, TRIES INTEGER, HOLDER_STUCK INTEGER, LONGEST INTEGER) AS "
              "  DECLARE THIS_TRY TIMESTAMP; "
              "  DECLARE WAITED INTEGER; "
              "  BEGIN "
              "    FATE = NULL; TRIES = 0; HOLDER_STUCK = 0; LONGEST = 0; "
              "    WHILE (FATE IS NULL) DO "
              "    BEGIN "
              "      THIS_TRY = CAST('NOW' AS TIMESTAMP); "
              "      BEGIN "
              "        UPDATE HSTOCK SET NOWMAEIP = NOWMAEIP - :Q WHERE STOCKCODE = :C; "
              "        FATE = 0; "
              "        WHEN ANY DO "
              "        BEGIN "
              "          IF (GDSCODE NOT IN (335544336, 335544345, 335544510, 335544451, 335544878)) THEN "
              "            EXCEPTION; "
              "          TRIES = TRIES + 1; "
              "          WAITED = DATEDIFF(MILLISECOND FROM THIS_TRY TO CAST('NOW' AS TIMESTAMP)); "
              "          IF (WAITED > LONGEST) THEN LONGEST = WAITED; "
              "          IF (WAITED >= WAITED_OUT) THEN "
              "          BEGIN "
              "            HOLDER_STUCK = 1; "
              "            FATE = 1; "
              "          END "
              "          ELSE IF (TRIES >= MAX_TRIES) THEN "
              "            FATE = 1; "
              "        END "
              "      END "
              "    END "
              "  END "
              "BEGIN "
              "  OTHERS_DUE = 0; "
              "  IF (EXISTS(SELECT 1 FROM HSTOCK_DUE)) THEN OTHERS_DUE = 1; "
              "  FATES = ''; "
              "  CONFLICTS = ''; "
              "  LOCK_WAITS = 0; "
              "  LONGEST_LOCK_WAIT = 0; ")
              .arg(n)
              .arg(n * 4)
        + body + QStringLiteral("  SUSPEND; END");
    QSqlQuery q(db);
    if (!q.prepare(sql))
        return false;
    q.addBindValue(int(StoreDatabase::waitedOutLockMs()));
    q.addBindValue(kConflictTries);
    for (const StockRow &r : rows) {
        q.addBindValue(r.code);
        q.addBindValue(r.qty);
    }
    if (!q.exec() || !q.next())
        return false;
    const QString fates = q.value(1).toString();
    const QStringList conflicts = q.value(2).toString().split(QLatin1Char(','));
    if (fates.size() != n || conflicts.size() != n + 1)
        return false;
    out.othersDue = q.value(0).toInt() != 0;
    out.longestWaitMs = q.value(4).toInt();
    out.due.clear();
    out.conflicts.clear();
    for (int i = 0; i < n; ++i) {
        out.due.push_back(fates.at(i) == QLatin1Char('1'));
        out.conflicts.push_back(conflicts.at(i).toInt());
    }
    return true;
}

} // namespace

bool readOpenOrderStock(QSqlDatabase db, int posNo, std::vector<StockRow> &rows, QString *error)
{
    rows.clear();
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT STOCKCODE, SUM(QTY) FROM HTABLE WHERE POSNO = :POSNO AND TABLENO = :TABLENO "
                             "GROUP BY STOCKCODE ORDER BY STOCKCODE"));
    q.bindValue(QStringLiteral(":POSNO"), posNo);
    q.bindValue(QStringLiteral(":TABLENO"), openorder::kKioskTable);
    if (!q.exec()) {
        if (error)
            *error = q.lastError().text();
        return false;
    }
    while (q.next())
        rows.push_back({q.value(0).toString(), q.value(1).toInt()});
    return true;
}

Outcome lowerInSale(QSqlDatabase db, const std::vector<StockRow> &rows, int posNo, const QString &saleOrigin,
                    const QString &failTag)
{
    Outcome out;
    enum class Fate { Lowered, Due, Lost };
    auto leaveDue = [&](const StockRow &r) {
        QSqlQuery due(db);
        due.prepare(QStringLiteral("INSERT INTO HSTOCK_DUE (ISEQ, STOCKCODE, QTY, POSNO, MJDT) VALUES "
                                   "(GEN_ID(GEN_HSTOCK_DUE_ISEQ, 1), :S, :Q, :P, :D)"));
        due.bindValue(QStringLiteral(":S"), r.code);
        due.bindValue(QStringLiteral(":Q"), r.qty);
        due.bindValue(QStringLiteral(":P"), posNo);
        due.bindValue(QStringLiteral(":D"), saleOrigin);
        if (due.exec()) {
            SetErrorLog(QStringLiteral("saleSave: stock of ") + r.code + QStringLiteral(" held by another kiosk, ")
                        + QString::number(r.qty) + QStringLiteral(" left due"));
            out.due.push_back(r);
        } else {
            SetErrorLog(failTag + due.lastError().text() + QStringLiteral(" (") + r.code
                        + QStringLiteral(" not lowered)"));
            out.lost.push_back(r);
        }
    };
    ServerOutcome server;
    if (!rows.empty() && int(rows.size()) <= kRowsInOneStatement && lowerInServer(db, rows, server)) {
        for (size_t i = 0; i < rows.size(); ++i) {
            for (int c = 0; c < server.conflicts[i]; ++c)
                SetErrorLog(QStringLiteral("stock of ") + rows[i].code + QStringLiteral(" held by another kiosk ")
                            + QStringLiteral("재고품절시Lock:") + QString::number(c));
            out.conflicts += server.conflicts[i];
            if (server.due[i])
                leaveDue(rows[i]);
        }
        if (out.conflicts > 0)
            SetErrorLog(QStringLiteral("saleSave: stock rows met held %1 time(s), the longest wait %2 ms")
                            .arg(out.conflicts)
                            .arg(server.longestWaitMs));
        out.dueWaiting = !out.due.empty() || server.othersDue;
        return out;
    }
    // Stock other sales left due, looked for before the first row is lowered: the shared rows
    // are then held only for their own updates and the commit.
    bool othersDue = false;
    {
        QSqlQuery waiting(db);
        othersDue = waiting.exec(QStringLiteral("SELECT FIRST 1 1 FROM HSTOCK_DUE")) && waiting.next();
    }
    QSqlQuery lower(db);
    const bool prepared = lower.prepare(kLower);
    // Once one wait ran out, the other rows are not waited for in this sale: a kiosk that stopped
    // inside its transaction holds all of its rows.
    bool holderStuck = false;
    auto tryLower = [&](const StockRow &r) {
        if (!prepared) {
            SetErrorLog(failTag + lower.lastError().text() + QStringLiteral(" (") + r.code
                        + QStringLiteral(" skipped)"));
            return Fate::Lost;
        }
        int conflicts = 0, failures = 0;
        for (;;) {
            lower.bindValue(QStringLiteral(":Q"), r.qty);
            lower.bindValue(QStringLiteral(":S"), r.code);
            QElapsedTimer waited;
            waited.start();
            if (lower.exec())
                return Fate::Lowered;
            const QSqlError e = lower.lastError();
            if (!StoreDatabase::isConflict(e)) {
                if (++failures < kFailureTries)
                    continue;
                SetErrorLog(failTag + e.text() + QStringLiteral(" (") + r.code + QStringLiteral(" skipped)"));
                return Fate::Lost;
            }
            ++out.conflicts;
            SetErrorLog(e.text() + QStringLiteral("재고품절시Lock:") + QString::number(conflicts));
            // Waited out: the holder is not finishing. Woken by the holder's commit instead: read
            // committed sees its change, so the row is lowered again at once.
            if (StoreDatabase::waitedOutLock(waited.elapsed())) {
                holderStuck = true;
                return Fate::Due;
            }
            if (++conflicts >= kConflictTries)
                return Fate::Due;
        }
    };
    for (const StockRow &r : rows) {
        const Fate fate = holderStuck ? Fate::Due : tryLower(r);
        if (fate == Fate::Lost)
            out.lost.push_back(r);
        if (fate == Fate::Due)
            leaveDue(r);
    }
    out.dueWaiting = !out.due.empty() || othersDue;
    return out;
}

int lowerDueStock(QSqlDatabase db)
{
    struct Due
    {
        int key;
        StockRow row;
    };
    std::vector<Due> dues;
    {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("SELECT ISEQ, STOCKCODE, QTY FROM HSTOCK_DUE ORDER BY ISEQ")))
            return 0;
        while (q.next())
            dues.push_back({q.value(0).toInt(), {q.value(1).toString(), q.value(2).toInt()}});
    }
    int taken = 0;
    for (const Due &d : dues) {
        StoreTransaction t(db, StoreDatabase::Isolation::ReadCommitted, StoreDatabase::LockWait::None);
        if (!t.began())
            return taken;
        QSqlQuery take(db);
        take.prepare(QStringLiteral("DELETE FROM HSTOCK_DUE WHERE ISEQ = :K"));
        take.bindValue(QStringLiteral(":K"), d.key);
        // Another kiosk took it first (or is taking it now): nothing to do.
        bool ok = take.exec() && take.numRowsAffected() == 1;
        if (ok) {
            QSqlQuery lower(db);
            lower.prepare(kLower);
            lower.bindValue(QStringLiteral(":Q"), d.row.qty);
            lower.bindValue(QStringLiteral(":S"), d.row.code);
            ok = lower.exec();
        }
        if (ok && t.commit()) {
            ++taken;
            SetErrorLog(QStringLiteral("saleSave: stock of ") + d.row.code + QStringLiteral(" lowered by ")
                        + QString::number(d.row.qty) + QStringLiteral(" that was due"));
        } // else rolled back: by the scope, or by the refused commit itself
    }
    return taken;
}

} // namespace salestock
