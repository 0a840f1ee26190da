#pragma once

#include "manager/sales/SalesList.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

// Storing the cancellation of a sale as a new, negated sale of the current business day.

// What reversal of the sale's payment has already been made (by an earlier attempt that
// stopped after the outside party had cancelled): reused, never asked a second time.
struct PriorReversal
{
    bool card = false;        // the sale's Van row carries STRS "1"
    int cardKey = 0;          // the cancellation's Van row, 0 when it cannot be found
    bool cashReceipt = false; // the sale's HCASHRECPAPPR row carries CANGB "1"
    int receiptKey = 0;       // the receipt cancellation's row, 0 when it cannot be found
    bool refund = false;      // a refund row of this sale is in the cash journal
    // An earlier request to cancel the card (or Vorla) payment or the cash receipt whose outcome
    // is not known yet (open, interrupted, with staff): nothing may be asked again meanwhile.
    bool cardPending = false;
    bool receiptPending = false;
    QString error; // a database error: nothing may be decided from it
};
PriorReversal findPriorReversal(QSqlDatabase db, const SaleRow &row);

struct SaleCancelInput
{
    SaleRow row;          // the cancelled sale, by its stored key
    QString kind;         // "Credit", "Cash" or empty
    int approvalRow = 0;  // Van row for "Credit", HCASHRECPAPPR row for "Cash"
    int pointRow = 0;     // C_POINT_SEQ
    QString businessDate; // SALEORIGIN
    int posNo = 0;        // CurPosNO
    int newPseq = 0;      // asked with MaxBillNo before anything was undone
    QDateTime now;
};

struct SaleCancelResult
{
    enum class End { Stored, AlreadyCancelled, Failed } end = End::Failed;
    int couponRow = 0;        // the new HDC.ISEQ, 0 without a coupon
    QString error, statement; // of the failing statement
};

// In one transaction: marks the cancelled sale (only when it is not marked yet), writes the
// negated total, item rows and coupon row, and marks the sale's approval row (card) or cash
// receipt (cash) as cancelled when the reversal did not (a cancellation the network made but
// whose row could not be stored). Any failure rolls all of it back.
SaleCancelResult storeSaleCancel(QSqlDatabase db, const SaleCancelInput &in);

// The kitchen monitor's rows of the cancelled order set to cancelled, in a transaction of
// its own. False with the error and statement.
bool cancelKitchenRows(QSqlDatabase db, int orderNo, const QString &posNo, const QString &itemStamp,
                       const QDateTime &now, QString *error, QString *statement);

// The sales list row of the stored cancellation.
SaleRow cancellationRow(const SaleCancelInput &in, const SaleCancelResult &stored);

// STX, per item line: code SOH name SOH "-"price SOH "-"qty, lines joined by SOH, ETX.
QString vorlaProductList(const QList<SaleItemLine> &items);
