#include "sale/SaleStock.h"

#include "core/store/Database.h"
#include "core/store/DataModule.h"
#include "core/runtime/Log.h"
#include "core/store/TransactionParameters.h"
#include "sale/OpenOrder.h"

#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>

namespace salestock {

namespace {

// Tries of one row while its holders keep committing under it, and while it fails otherwise.
constexpr int kConflictTries = 20;
constexpr int kFailureTries = 2;

const QString kLower = QStringLiteral("UPDATE HSTOCK SET NOWMAEIP = NOWMAEIP - :Q WHERE STOCKCODE = :S");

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
            SetErrorLog(failTag + lower.lastError().text() + QStringLiteral(" (") + r.code + QStringLiteral(" skipped)"));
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
        if (fate != Fate::Due)
            continue;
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
        if (!StoreDatabase::beginTransaction(db, StoreDatabase::Isolation::ReadCommitted,
                                             StoreDatabase::LockWait::None))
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
        if (ok && StoreDatabase::commitOrRollBack(db)) {
            ++taken;
            SetErrorLog(QStringLiteral("saleSave: stock of ") + d.row.code + QStringLiteral(" lowered by ")
                        + QString::number(d.row.qty) + QStringLiteral(" that was due"));
        } else if (!ok) {
            db.rollback();
        }
    }
    return taken;
}

} // namespace salestock
