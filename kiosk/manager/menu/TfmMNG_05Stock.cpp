/*
 * Reads the HSTOCK items for the sold-out screen, optionally with each item's default stock from
 * HSTOCK_CLOSE, and saves the screen's edits. The save runs inside a retried store transaction. It
 * empties and refills the defaults only when asked. Two small helpers route the sold-out mark and
 * the typed stock through the shared flag and count rules.
 */
#include "manager/menu/TfmMNG_05Stock.h"

#include "core/store/DataModule.h"
#include "core/catalogue/Catalogue.h"
#include "manager/CountEntry.h"
#include "core/store/StoreTransaction.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

bool loadSoldOutItems(QSqlDatabase db, bool withDefault, QList<SoldOutItem> *items, QString *error)
{
    // Cleared first, so a failed read leaves an empty list.
    items->clear();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // HSTOCK_CLOSE has no key: one default per item, so that no item is listed twice.
    const QString sql =
        withDefault
            ? QStringLiteral(
                "SELECT S.STOCKCODE, S.STOCKNAME, S.SALEAMT, S.QTY, S.NOWMAEIP, C.JQTY FROM HSTOCK S "
                "LEFT OUTER JOIN (SELECT STOCKCODE, MAX(QTY) AS JQTY FROM HSTOCK_CLOSE GROUP BY STOCKCODE) C "
                "ON C.STOCKCODE = S.STOCKCODE ORDER BY S.STOCKCODE")
            : QStringLiteral("SELECT STOCKCODE, STOCKNAME, SALEAMT, QTY, NOWMAEIP FROM HSTOCK ORDER BY STOCKCODE");
    if (!q.exec(sql)) {
        if (error)
            *error = q.lastError().text();
        return false;
    }
    while (q.next()) {
        SoldOutItem it;
        it.stockCode = q.value(0).toString();
        it.stockName = q.value(1).toString().trimmed();
        it.saleAmt = q.value(2).toLongLong();
        it.qty = q.value(3).toInt();
        // A NULL NOWMAEIP reads as 0.
        it.dayStock = q.value(4).isNull() ? 0 : q.value(4).toInt();
        // hasDefault is set only when the join found an HSTOCK_CLOSE row for the code.
        if (withDefault && !q.value(5).isNull()) {
            it.hasDefault = true;
            it.defaultStock = q.value(5).toInt();
        }
        items->append(it);
    }
    return true;
}

bool soldOutMark(int storedQty)
{
    return qtyflags::close(storedQty);
}

bool saveSoldOutItems(QSqlDatabase db, const QList<StockEdit> &items, bool replaceDefaults, const QString &today,
                      QString *error)
{
    // Kiosks selling meanwhile lower the same rows: met in conflict, it is all done again.
    const QSqlError e = StoreTransaction::retried(db, QStringLiteral("sold-out items"), [&](QSqlDatabase &d) {
        QSqlQuery q(d);
        if (replaceDefaults && !q.exec(QStringLiteral("DELETE FROM HSTOCK_CLOSE")))
            return q.lastError();
        const QSqlError written = applyStockEdits(d, items);
        if (written.type() != QSqlError::NoError)
            return written;
        if (!replaceDefaults)
            return QSqlError();
        QSqlQuery insert(d);
        insert.prepare(QStringLiteral("INSERT INTO HSTOCK_CLOSE (STOCKCODE, QTY, DT) VALUES (?, ?, ?)"));
        // Each default row gets the stock typed on the screen, not the one read. Rows with an
        // empty code get no default.
        for (const StockEdit &item : items) {
            if (item.stockCode.isEmpty())
                continue;
            insert.addBindValue(item.stockCode);
            insert.addBindValue(item.dayStock);
            insert.addBindValue(today);
            if (!insert.exec())
                return insert.lastError();
        }
        return QSqlError();
    });
    if (e.type() == QSqlError::NoError)
        return true;
    if (error)
        *error = e.text();
    return false;
}

int dayStockOf(const QString &text)
{
    return countOf(text);
}
