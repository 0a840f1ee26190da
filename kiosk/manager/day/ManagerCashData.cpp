#include "manager/day/ManagerCashData.h"

#include "core/store/DataModule.h"
#include "core/store/StoreTransaction.h"

#include <QSqlError>
#include <QSqlQuery>

bool resetDayStockFromDefault(QSqlDatabase db, const QDate &today, QString *error)
{
    // Kiosks selling meanwhile lower the same rows: met in conflict, it is all done again.
    const QSqlError e = StoreTransaction::retried(db, QStringLiteral("day stock reset"), [&](QSqlDatabase &d) {
        QSqlQuery q(d);
        if (!q.exec(QStringLiteral("SELECT MAX(DT) FROM HSTOCK_CLOSE")))
            return q.lastError();
        const QString newest = q.next() ? q.value(0).toString().trimmed() : QString();
        if (newest == today.toString(QStringLiteral("yyyyMMdd")))
            return QSqlError();
        // An item without a default row gets no day stock.
        if (!q.exec(QStringLiteral("UPDATE HSTOCK H SET H.NOWMAEIP = "
                                   "(SELECT FIRST 1 C.QTY FROM HSTOCK_CLOSE C WHERE C.STOCKCODE = H.STOCKCODE)")))
            return q.lastError();
        // Stock that sales before the reset left due belongs to the stock the reset replaced.
        if (!q.exec(QStringLiteral("DELETE FROM HSTOCK_DUE")))
            return q.lastError();
        return QSqlError();
    });
    if (e.type() == QSqlError::NoError)
        return true;
    if (error)
        *error = e.text();
    return false;
}

bool loadCashBoxBalances(QSqlDatabase db, const QString &saleOrigin, const QString &posNo, CashBoxBalances *out,
                         QString *error)
{
    *out = CashBoxBalances();
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT SALEGB, SUM(RETURN_5000), SUM(RETURN_1000), SUM(RETURN_500), SUM(RETURN_100), "
                             "SUM(INPUT_10000), SUM(INPUT_5000), SUM(INPUT_1000) FROM KIOSK_CASH "
                             "WHERE MJDT = :D AND POSNO = :P GROUP BY SALEGB"));
    q.bindValue(QStringLiteral(":D"), saleOrigin);
    q.bindValue(QStringLiteral(":P"), posNo);
    if (!q.exec()) {
        if (error)
            *error = q.lastError().text();
        return false;
    }
    CashBoxBalances b;
    while (q.next()) {
        // Float and cash in fill the change box; cash out empties the deposit box.
        const QString kind = q.value(0).toString().trimmed();
        const int into = (kind == QLatin1String("2") || kind == QLatin1String("8")) ? 1 : -1;
        const int notes = kind == QLatin1String("2") ? -1 : 1;
        b.return5000 += into * q.value(1).toInt();
        b.return1000 += into * q.value(2).toInt();
        b.return500 += into * q.value(3).toInt();
        b.return100 += into * q.value(4).toInt();
        b.input10000 += notes * q.value(5).toInt();
        b.input5000 += notes * q.value(6).toInt();
        b.input1000 += notes * q.value(7).toInt();
    }
    *out = b;
    return true;
}
