#pragma once

#include <QSqlDatabase>
#include <QString>

// The open order a payment belongs to: the header row of HTABLE_SUB under a POS number and
// a table number (1 for the kiosk's own cart, 2 and up for pre-orders). An empty POS
// number means there is no open order (manager mode): nothing is written for it.
struct OpenOrderRef
{
    QString posNo;
    int tableNo = 1;

    bool isNone() const { return posNo.trimmed().isEmpty(); }
};

// The header column that keeps a payment's row key.
enum class PaymentKeyColumn { CardSeq, CashSeq, AdvSeq, PointSeq };

// "CARDSEQ", "CASHSEQ", "ADVSEQ" or "POINTSEQ" (the points or coupon use row).
QString paymentKeyColumnName(PaymentKeyColumn column);

// Writes `key` into the given column of the order's header on `db`'s current transaction
// (the caller's: the approval row and its key commit together). Fails, changing nothing the
// caller has to undo beyond its own rollback, unless exactly one header row changes; a key
// of 0 or below is refused, so a failed numbering never reaches the order. A none order
// returns true without touching the database. `error` gets the reason of a failure.
bool writeOrderPaymentKey(QSqlDatabase &db, const OpenOrderRef &order, PaymentKeyColumn column, qint64 key,
                          QString *error = nullptr);
