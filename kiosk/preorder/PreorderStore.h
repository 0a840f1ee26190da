#pragma once

#include "sale/OpenOrder.h"

#include <QSqlDatabase>
#include <QString>

// A pre-order: the cart stored unpaid in HTABLE and HTABLE_SUB under a table number of its
// own (the highest of this POS + 1, at least 2; table 1 is the ordering screen's open order).
namespace preorder {

inline constexpr int kFirstTable = 2;

struct SaveResult
{
    openorder::StoreStatus status = openorder::StoreStatus::Failed;
    QString error; // database or numbering text (Failed)
    int tableNo = 0;
    bool ok() const { return status == openorder::StoreStatus::Stored; }
};

// The table number the next pre-order of this POS gets; 0 on a database error.
int nextTableNo(QSqlDatabase db, int posNo, QString *error = nullptr);

// Stores every line of the cart, its set parts and the header (customer number `memName`)
// in one transaction of its own. Draws ORDNO when it is 0,
// sets ORDER_TIME and each line's State5, and iSelTableNo 1 without table numbers. On any
// failure nothing is stored; ORDNO and ORDER_TIME stay for the next attempt.
SaveResult TableSave(QSqlDatabase db, CartModel &cart, int &iSelTableNo, TORDER_REC_AMT &rec, const QString &memName);

} // namespace preorder
