#pragma once

#include "core/store/OrderRecord.h"
#include "cart/CartModel.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>

// Turns the stored open order into a sale of the business day in one transaction: bill number,
// sale header, sale lines, coupon row, kitchen-monitor rows, the open order deleted and the day
// stock lowered. Other kiosks on the same database lower the same day stock rows, so the stock
// comes last and the transaction reads committed rows: a stock row is held for the commit only,
// and no kiosk waits for another longer than the lock time-out (SaleStock.h). No event loop
// runs while that transaction is open; whatever must be shown comes back in `messages`, to be
// shown once the transaction is over.
namespace salesave {

struct Options
{
    int ordNoAttempts = 5; // advance mode: order-number attempts before the sale
    int ordNoWaitMs = 500; // between them (outside any transaction)
    // Called at each step inside the sale's transaction: "numbers", "coupon", "header", "lines",
    // "monitor", "delete", "stock", "commit". Lets tests act between steps.
    std::function<void(const char *step)> onStep;
    // The printouts and calls the sale is followed by, as names (see checkout's outputs).
    // When given, the sale commits with a mark that they are pending (an intent record of
    // kind Outputs) and the open order is kept as their source: the checkout deletes it
    // with the mark once they ran, and a restart that finds the mark runs them.
    QString pendingOutputs;
    // Above the kiosk's own table: the sale of the pre-order stored under this table. Its lines
    // are that table's rows, each keeping its own order stamp; the header counts `preorderQty`
    // and carries no prepaid, points or coupon part; no order number is drawn, no coupon,
    // kitchen-monitor or stock row is written; the pre-order's rows go with the sale (a failure
    // there undoes it). Its pending outputs are kept under the pre-order's table and print from
    // the sale itself.
    int preorderTable = 0;
    int preorderQty = 0;
    // Tests: a non-empty answer fails that step with it as the error text.
    std::function<QString(const char *step)> failStep;
};

struct Result
{
    bool saved = false;
    qint64 outputsMark = 0; // the mark of pendingOutputs, 0 without one
    QStringList messages;   // order messages with tag and error text, in order
    bool noticeDue = false; // kitchen-monitor rows were written: send the order notice
};

// `itemCount` is the cart's item count (count label). Reads settings, business day and
// language; fixes MJDT, POSNO, PSEQ, BILLNO (and ORDNO in advance mode) in rec.
Result saleSave(QSqlDatabase db, const CartModel &cart, int itemCount, TORDER_REC_AMT &rec,
                const Options &options = {});

// "YYMMDD-PP-SSSS" of the business date, POS and bill sequence.
QString billNo(const QString &saleOrigin, const QString &posNo, int pseq);

} // namespace salesave
