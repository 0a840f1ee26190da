#pragma once

#include <QSqlDatabase>
#include <QString>
#include <vector>

// The day stock (HSTOCK.NOWMAEIP) a sale lowers. The stock rows are shared by every kiosk of
// the store, so the sale lowers them last, just before its commit, in a read-committed
// transaction: a row is held for the commit only, and a row another kiosk lowered and
// committed meanwhile is simply lowered further.
//
// A row another kiosk holds (its sale not yet committed) is waited for, at most the lock
// time-out. When the holder commits meanwhile the row is lowered again at once. When the wait
// runs out, the holder is not finishing (stopped or cut off inside its transaction): the sale
// does not wait for it, and the quantity goes into HSTOCK_DUE in the same transaction instead,
// so it is never lost; lowerDueStock() takes it into the day stock once the row is free.
namespace salestock {

struct StockRow
{
    QString code;
    int qty = 0;
};

// The open order's rows of the POS (table 1, cancelled rows included), summed per stock code,
// in code order so that two sales take their rows in the same order. False when they cannot
// be read.
bool readOpenOrderStock(QSqlDatabase db, int posNo, std::vector<StockRow> &rows, QString *error);

struct Outcome
{
    int conflicts = 0;          // statements that met a held row
    std::vector<StockRow> due;  // rows left to HSTOCK_DUE
    std::vector<StockRow> lost; // rows neither lowered nor left due (logged)
    bool dueWaiting = false;    // HSTOCK_DUE holds rows (this sale's or earlier ones)
};

// Lowers `rows` inside the caller's open transaction (read committed, bounded lock wait).
// `posNo` and `saleOrigin` mark the due rows. Every conflict is logged with the tag
// "재고품절시Lock:" and the row's count of earlier conflicts; other failures with `failTag`.
Outcome lowerInSale(QSqlDatabase db, const std::vector<StockRow> &rows, int posNo, const QString &saleOrigin,
                    const QString &failTag);

// Lowers the day stock by the due rows whose stock row is free now: each in a short
// transaction of its own that never waits, together with the deletion of its due row, so a
// due row is taken once whichever kiosk takes it. Rows still held stay due. Runs outside any
// transaction of the caller. Returns the number of due rows taken.
int lowerDueStock(QSqlDatabase db);

} // namespace salestock
