#pragma once

#include "core/store/OrderRecord.h"
#include "cart/CartModel.h"

#include <QSqlDatabase>
#include <QString>
#include <vector>

// Rows of a paid order for the outside kitchen display or order list: hReadyTable in
// advance mode, HKITCHEN otherwise. Written inside the sale's transaction, one savepoint per
// cart line, so a failed line leaves no half of itself and the sale goes on.
namespace kitchenmonitor {

struct MonitorOption
{
    QString name;
    int qty = 0;
};

struct MonitorLine
{
    QString name, code, kitPrn; // kitPrn: printer number as text, "미전" without one
    int qty = 0;                // the line's own quantity
    std::vector<MonitorOption> options;
};

// The cart's lines with the options that add something (a step of count 0 is skipped, the
// walk stops at the first empty step). Option quantities count the whole line.
std::vector<MonitorLine> monitorLines(const CartModel &cart);

struct Outcome
{
    int rows = 0;
    int failedLines = 0;
    QString message; // the first failure of the call: order message 1 + database text
};

// hReadyTable: every line and option, take-out flag in the sixth kitchen column.
Outcome AdvOrderList(QSqlDatabase db, const std::vector<MonitorLine> &lines, const TORDER_REC_AMT &rec);
// HKITCHEN: lines with a kitchen printer, options folded into BIGO; `saleStamp` is the
// sale's "YYYYMMDDHHNNSS".
Outcome OrderList(QSqlDatabase db, const std::vector<MonitorLine> &lines, const TORDER_REC_AMT &rec,
                  const QString &saleStamp);

// "포)" before the name of a take-out order, then at most 30 characters (29 when the 30th
// would split a surrogate pair).
QString kitchenName(const QString &name, bool takeout);
// The text cut to `maxBytes` of its CP949 form, one byte less where the cut would split a
// double-byte character.
QString cutToBytes(const QString &text, int maxBytes);

} // namespace kitchenmonitor
