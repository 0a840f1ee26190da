/*
 * Applies screen edits to HSTOCK rows as changes relative to the rows as they stand now. Two
 * updates are prepared once and re-bound for each edit, and the first failure ends the loop.
 */
#include "core/store/StockEdit.h"

#include <QSqlQuery>
#include <QVariant>

QSqlError applyStockEdits(QSqlDatabase db, const QList<StockEdit> &edits)
{
    QSqlQuery dayStock(db);
    dayStock.prepare(
        QStringLiteral("UPDATE HSTOCK SET NOWMAEIP = COALESCE(NOWMAEIP, 0) + CAST(? AS INTEGER) WHERE STOCKCODE = ?"));
    QSqlQuery mark(db);
    mark.prepare(QStringLiteral(
        "UPDATE HSTOCK SET QTY = CASE WHEN QTY BETWEEN 0 AND 7 THEN BIN_OR(BIN_AND(QTY, 6), CAST(? AS INTEGER)) "
        "ELSE CAST(? AS INTEGER) END WHERE STOCKCODE = ?"));
    for (const StockEdit &e : edits) {
        if (e.stockCode.isEmpty())
            continue;
        if (e.dayStockChanged()) {
            // The difference is taken in 64 bits, so two ints cannot overflow. Reading 10 and
            // leaving 7 binds -3, so a row that fell to 8 through a sale meanwhile becomes 5.
            dayStock.addBindValue(qint64(e.dayStock) - e.readDayStock);
            dayStock.addBindValue(e.stockCode);
            if (!dayStock.exec())
                return dayStock.lastError();
        }
        if (e.markChanged()) {
            // Bound twice, once for each CASE branch. A QTY of 6 that is marked gives
            // BIN_OR(BIN_AND(6,6),1) = 7, and a QTY of 9 becomes 1.
            const int bit = e.mark ? 1 : 0;
            mark.addBindValue(bit);
            mark.addBindValue(bit);
            mark.addBindValue(e.stockCode);
            if (!mark.exec())
                return mark.lastError();
        }
    }
    return QSqlError();
}
