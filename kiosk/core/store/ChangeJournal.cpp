/*
 * Reads one order's change rows from KIOSK_CASH so a caller can reconcile them. The list is
 * cleared before the query runs, so a false return leaves it empty.
 */
#include "core/store/ChangeJournal.h"

#include "core/runtime/Log.h"

#include <QSqlError>
#include <QSqlQuery>

bool changeJournalRows(QSqlDatabase db, const QString &posNo, const QString &stamp, QList<CashRow> *rows)
{
    rows->clear();
    QSqlQuery q(db);
    q.prepare(QStringLiteral(
        "SELECT SALEGB, BARCODENO, REQ_AMT, RES_AMT, RETURN_100, RETURN_500, RETURN_1000 "
        "FROM KIOSK_CASH WHERE ORDSTAMP = :S AND POSNO = :P AND SALEGB IN ('1', '3') ORDER BY CRT_DATE"));
    q.bindValue(QStringLiteral(":S"), stamp.left(14));
    q.bindValue(QStringLiteral(":P"), posNo);
    if (!q.exec()) {
        SetErrorLog(QStringLiteral("change journal not read: ") + q.lastError().text());
        return false;
    }
    while (q.next()) {
        CashRow r;
        r.SALEGB = q.value(0).toString().trimmed();
        r.BARCODENO = q.value(1).toString().trimmed();
        // A NULL amount reads as 0 through toInt.
        r.REQ_AMT = q.value(2).toInt();
        r.RES_AMT = q.value(3).toInt();
        r.RETURN_100 = q.value(4).toInt();
        r.RETURN_500 = q.value(5).toInt();
        r.RETURN_1000 = q.value(6).toInt();
        *rows << r;
    }
    return true;
}
