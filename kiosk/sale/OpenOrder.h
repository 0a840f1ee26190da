#pragma once

#include "core/store/OrderRecord.h"
#include "core/catalogue/Catalogue.h"
#include "cart/CartModel.h"

#include <QSqlDatabase>
#include <QString>
#include <vector>

// The kiosk's open order: the cart stored under this POS and table 1 in HTABLE_SUB (header)
// and HTABLE (one row per line, option and take-out fee), so that an interrupted customer
// can finish after a restart. Reads the program-wide settings, catalogue and business day.
namespace openorder {

inline constexpr int kKioskTable = 1;
inline const QString kFeeCode = QStringLiteral("00000000");

enum class StoreStatus { Stored, NoRowKey, Failed };
struct StoreResult
{
    StoreStatus status = StoreStatus::Failed;
    QString error; // database or numbering text (Failed)
    bool ok() const { return status == StoreStatus::Stored; }
};

// Stores the cart (grid or list mode, as the model is) as the open order of this POS,
// replacing the previous one. `itemCount` and `fee` are the count and fee labels of the
// ordering screen; `feeVat` the tax kind of the fee. Draws ORDNO first when it is 0 (not in
// advance mode), keeps ORDER_TIME of an order stored before (the key of its money) and gives a
// new one a stamp of its own, and sets each line's State5. One transaction of its own; on any
// failure everything of this store is rolled back.
StoreResult TableSave(QSqlDatabase db, CartModel &cart, int itemCount, qint64 fee, const QString &feeVat,
                      int &iSelTableNo, TORDER_REC_AMT &rec);

// The open order's header row (HTABLE_SUB) of this POS and table, inside the caller's
// transaction: the record's amount, number and stamp, and a points or coupon use it holds.
// `memName` is a pre-order's customer or the kiosk order's eat-in/take-out word; `orderInc` the
// table number the customer chose. False with the database's text in *error.
bool insertHeader(QSqlDatabase db, const TORDER_REC_AMT &rec, int posNo, int tableNo, int orderInc,
                  const QString &memName, QString *error);

// Deletes the open order's rows (lines and header) of this POS and table inside the caller's
// transaction; false with the database's text in *error.
bool deleteOrderRows(QSqlDatabase db, int posNo, int tableNo, QString *error);

// Deletes the open order of this POS and table in a transaction of its own.
bool deleteOpenOrder(QSqlDatabase db, const QString &posNo, QString *error, int tableNo = kKioskTable);

struct StoredHeader
{
    int amount = 0, ordNo = 0, cashSeq = 0, cardSeq = 0, advSeq = 0, orderInc = 0;
    QString saleDt, dlName;
    QString takeout; // the order's eat-in/take-out word as chosen (empty: none asked)
    bool hasPaymentKey() const { return cashSeq > 0 || cardSeq > 0 || advSeq > 0; }
};

// The stored order's amount, numbers and stamp put back into the order record (a resumed order).
void putHeaderIntoRecord(const StoredHeader &h, TORDER_REC_AMT &rec);
struct StoredRow
{
    QString code, name, svcgb, vatgb, kitprn;
    int qty = 0, amount = 0, danga = 0, vat = 0, ordNo = 0;
};
struct StoredOrder
{
    bool found = false;
    StoredHeader header;
    std::vector<StoredRow> rows; // in ISEQ order
};

// Reads the header and rows of the open order; false only on a database error.
bool readOpenOrder(QSqlDatabase db, const QString &posNo, StoredOrder &out, QString *error);

// True when a sale of this POS already carries the order (its number stamped at or after the
// order's time, or one of its payment keys): the sale was saved but its open order stayed.
bool alreadySold(QSqlDatabase db, const QString &posNo, const StoredHeader &h);

// Newest note count of the cash dialog for the order (KIOSK_CASH_LOG, ORDNO = order stamp).
struct NoteCount
{
    bool found = false;
    int n10000 = 0, n5000 = 0, n1000 = 0;
    int total() const { return 10000 * n10000 + 5000 * n5000 + 1000 * n1000; }
};
// tableNo: the order's table (a pre-order's own; the kiosk's orders use kKioskTable)
NoteCount lastNoteCount(QSqlDatabase db, const QString &posNo, const QString &orderStamp, int tableNo = kKioskTable);

// Turns the stored rows into cart lines (grid mode with options, or list mode). The fee
// row never becomes a line; options before any item and rows of no quantity are skipped and
// logged. In grid mode an item or option no longer on the menu is kept as the order stored
// it (a line of its own holding its kept item; the cart gives it its place), so the order
// still sells what it holds; in list mode such a row is skipped and logged.
std::vector<RestoredLine> resumeLines(const std::vector<StoredRow> &rows, bool listMode,
                                      const TCatalogue &c = catalogue());

// Puts the recorded payments of the order back into rec (card, cash receipt, prepaid, notes
// counted). Amounts of a restored payment are the amount due, ACCEPT_AMT.
void restorePayments(QSqlDatabase db, const QString &posNo, TORDER_REC_AMT &rec);

} // namespace openorder
