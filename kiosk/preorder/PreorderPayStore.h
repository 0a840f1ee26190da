#pragma once

#include "core/store/HeldCashRows.h"
#include "core/store/OrderRecord.h"
#include "printing/PreorderPrint.h"
#include "sale/OrderPaymentKey.h"

#include <QSqlDatabase>
#include <QString>
#include <functional>
#include <vector>

// The store side of paying pre-orders: the open pre-orders of a POS, the items and totals of
// one, its deletion, the payment already on record for it and its booking as a sale.
namespace prepay {

// "YYYYMMDDHHNNSS" -> "YYYY-MM-DD HH:NN:SS" (GET_DATE_MASK) and back (GET_MASK_DATE).
QString GET_DATE_MASK(const QString &stamp);
QString GET_MASK_DATE(const QString &text);

// One open pre-order (a header row of HTABLE_SUB, table 2 and up).
struct ListRow
{
    int posNo = 0, tableNo = 0, ordNo = 0;
    QString memName, stamp; // customer number, order stamp DLNAME
    qint64 amount = 0;
};
// The pre-orders of `posNo` in the order the database returns them; false on a database
// error (what was read stays in `out`).
bool listPreorders(QSqlDatabase db, int posNo, std::vector<ListRow> &out, QString *error);

// The item rows of one pre-order (ItemRow: printing/PreorderPrint.h).
bool loadItems(QSqlDatabase db, int posNo, int tableNo, const QString &stamp, std::vector<ItemRow> &out,
               QString *error);

// Quantity, total and tax split of the rows; VAT is (total - tax free) / 11, truncated.
struct Totals
{
    int qty = 0;
    qint64 total = 0, noNet = 0, vat = 0, net = 0;
};
Totals totalsOf(const std::vector<ItemRow> &rows);

// What the pre-order already holds: a card or Vorla key in its header, a cash-receipt key,
// the notes the cash dialog counted for it (its stamp).
struct HeldPayment
{
    int cardSeq = 0, cashSeq = 0;
    int notes = 0;                        // won counted in
    int n10000 = 0, n5000 = 0, n1000 = 0; // the notes of the last count
    bool found = false;                   // the header row exists
    bool paidBy(qint64 total) const { return cardSeq > 0 || (total > 0 && notes >= total); }
};
HeldPayment heldPayment(QSqlDatabase db, int posNo, int tableNo, const QString &stamp, QString *error = nullptr);

// What became of a cash payment's change, as the store and the held rows on disk say: paid
// out (a paid row), owed on a voucher (its row), or asked of the machine with no outcome on
// record (its pay-out record left for staff, or settled by them): then it is neither paid
// again nor put on a voucher.
struct ChangeOnRecord
{
    bool paid = false, voucher = false, unknown = false;
    CashRow row; // the paid or voucher row
    bool readFailed = false;
};
ChangeOnRecord changeOnRecord(QSqlDatabase db, const QString &posNo, int tableNo, const QString &stamp,
                              const HeldCashRows &held);

// A saved pre-order sale whose printouts were still pending: the order record and the item
// rows as the booking left them, read back from the sale, its approval and its change rows.
bool restoreSale(QSqlDatabase db, const QString &mjdt, int pseq, const QString &stamp, TORDER_REC_AMT &rec,
                 std::vector<ItemRow> &items, QString *error);

// Reads the card or Vorla approval of `cardSeq` back into `rec` (and its Vorla approval
// record); false when no approval row of that key and POS is stored.
bool restoreCardApproval(QSqlDatabase db, int posNo, int cardSeq, qint64 total, TORDER_REC_AMT &rec);

// Deletes the pre-order's rows of both tables in one transaction of its own; false with
// nothing changed on any error.
bool deletePreorder(QSqlDatabase db, int posNo, int tableNo, QString *error);

// Books the paid pre-order as a sale in one transaction, through the checkout's own sale
// save: bill number, sale header, the pre-order's rows as sale lines (each keeps its own
// order stamp), both tables' rows of the pre-order deleted and, when `pendingOutputs` names
// printouts, their pending mark. Fixes MJDT, POSNO, PSEQ and BILLNO of `rec`. On failure
// everything is rolled back and `message` holds order message 23 or 24 with the error.
struct BookResult
{
    bool saved = false;
    qint64 outputsMark = 0; // the pending mark of `pendingOutputs`, 0 without one
    QString message;
};
// `onStep` is called inside the transaction before each step ("numbers", "header", "lines",
// "delete", "commit"); false (with its reason) fails that step (tests act between steps).
using BookStep = std::function<bool(const char *step, QString *error)>;
BookResult bookSale(QSqlDatabase db, TORDER_REC_AMT &rec, int tableNo, int gaksu, const BookStep &onStep = {},
                    const QString &pendingOutputs = {});

} // namespace prepay
