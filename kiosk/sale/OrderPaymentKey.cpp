/*
 * Records a payment's row key in one column of an open order's HTABLE_SUB header row, inside
 * whatever transaction the caller already holds on the connection. paymentKeyColumnName turns the
 * enum into the column name that is spliced into the statement. writeOrderPaymentKey checks its
 * inputs in a fixed order, then runs one bound UPDATE and demands that exactly one row changed.
 */
#include "sale/OrderPaymentKey.h"

#include <QSqlError>
#include <QSqlQuery>

QString paymentKeyColumnName(PaymentKeyColumn column)
{
    switch (column) {
    case PaymentKeyColumn::CardSeq: return QStringLiteral("CARDSEQ");
    case PaymentKeyColumn::CashSeq: return QStringLiteral("CASHSEQ");
    case PaymentKeyColumn::AdvSeq: return QStringLiteral("ADVSEQ");
    case PaymentKeyColumn::PointSeq: return QStringLiteral("POINTSEQ");
    }
    // Reached only by a value outside the four enumerators; the empty name makes
    // writeOrderPaymentKey refuse the write.
    return {};
}

bool writeOrderPaymentKey(QSqlDatabase &db, const OpenOrderRef &order, PaymentKeyColumn column, qint64 key,
                          QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (order.isNone())
        return true;
    bool posOk = false;
    // The reference holds the POS number as text, but it is bound as an integer: " 0012 " trims
    // and parses to 12, while "A1" fails here.
    const int posNo = order.posNo.trimmed().toInt(&posOk);
    if (!posOk)
        return fail(QStringLiteral("POS number is not a number: %1").arg(order.posNo));
    if (key <= 0)
        return fail(QStringLiteral("no payment key to write (%1)").arg(key));
    const QString name = paymentKeyColumnName(column);
    if (name.isEmpty())
        return fail(QStringLiteral("unknown payment key column"));
    if (!db.isOpen())
        return fail(QStringLiteral("database is not open"));

    // The column name comes from our own enum, never from input; values are bound.
    QSqlQuery q(db);
    q.prepare(QStringLiteral("UPDATE HTABLE_SUB SET %1 = :KEY WHERE POSNO = :POSNO AND TABLENO = :TABLENO").arg(name));
    q.bindValue(QStringLiteral(":KEY"), key);
    q.bindValue(QStringLiteral(":POSNO"), posNo);
    q.bindValue(QStringLiteral(":TABLENO"), order.tableNo);
    if (!q.exec())
        return fail(q.lastError().text());
    const int changed = q.numRowsAffected();
    // Zero rows means there is no header for that POS and table, and more than one would put the
    // key on several orders. Both fail so that the caller rolls back.
    if (changed != 1)
        return fail(QStringLiteral("open order POS %1 table %2: %3 header rows changed, expected 1")
                        .arg(posNo)
                        .arg(order.tableNo)
                        .arg(changed));
    return true;
}
