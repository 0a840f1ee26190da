#pragma once

#include "adapters/ApprovalRows.h"
#include "sale/OrderPaymentKey.h"

#include <QSqlDatabase>
#include <QString>
#include <functional>

class VanAdapter;

// Writes a payment's row inside the commit's transaction: through `store` (approval and
// cash-receipt rows) or on the database itself (rows the store does not know). Returns the
// new row's key, or 0 when nothing was stored. A failure's reason goes into `error`: after the
// rollback it reaches `failed`. A failed store call has already rolled the transaction back when
// it returns, so a writer may also report it itself then and leave `error` empty (the adapters'
// store routines do).
using PaymentRowWriter = std::function<qint64(ApprovalStore &store, QString *error)>;

// Called after a failed commit, with no transaction open: tells staff about the charged but
// unstored payment (message and masked log line).
using PaymentStoreFailed = std::function<void(const QString &error)>;

// One payment's row and its key in the open order it pays, committed together in one
// transaction on `db`; no transaction is open when this returns.
//  - The row is written by `write`; when it stores nothing, everything is rolled back, `failed`
//    hears the writer's reason (when it gave one) and 0 is returned.
//  - `order` none (manager mode, cancellations): only the row.
//  - The key write fails or changes no header row: that write alone is undone, the row is
//    committed without it and the failure logged (a charged approval is never lost).
//  - The commit fails: rolled back, `failed` is called, 0 returned.
//  - `intent` (not 0): the request's intent record is settled as answered, with the row's key,
//    in the same transaction, its result `settled` ("stored" when empty); when it cannot be, the
//    row is committed all the same (logged).
// Returns the row's key.
qint64 commitPayment(QSqlDatabase db, const OpenOrderRef &order, PaymentKeyColumn column, const PaymentRowWriter &write,
                     const PaymentStoreFailed &failed, qint64 intent = 0, const QString &settled = {});

// Asked of a charge of an open order: an approval the store cannot take is held on the kiosk's
// disk until it can (payment/HeldApprovals) rather than shown as a failed store; `orderStamp`
// names the order it pays; `held` says afterwards that it was held (the commit returned 0).
struct ApprovalHold
{
    QString orderStamp;
    bool held = false;
};

// The card and cash-receipt dialogs' commit: the adapter's card (kinds 0, 1) or cash-receipt
// (2, 3) save, the key into CARDSEQ or CASHSEQ. A cancellation (`cancelledKey` the row it
// cancels) stores its row and mark and writes no key. A failed commit takes the adapter's
// failed-store path (message, masked log, 0). Only an answer the adapter's verdict approves is
// stored, with the amount that verdict names (where it names none: `asked`, when 0 or more).
// With `hold` (a charge of `order`, its record `intent`) a row the store cannot take is held.
qint64 commitVanPayment(QSqlDatabase db, const OpenOrderRef &order, VanAdapter &adapter, int kind,
                        const AdapterContext &ctx, int cancelledKey = 0, qint64 intent = 0, qint64 asked = -1,
                        ApprovalHold *hold = nullptr);

// What names one charge: the kiosk (its POS number), the approval number, the terminal id it was
// asked at (each network gives its own; a Vorla payment names none), its approval date
// "YYYYMMDD", and whether it is a Vorla payment. Approval numbers recur across networks and days.
struct ChargeName
{
    QString posNo, approvalNo, terminal, date;
    bool vorla = false;
};

// The approval row (VAN, TRS "CB") stored for `charge`: its key, 0 when there is none (or the
// charge names no number or date), -1 when it cannot be read. One approval is stored once,
// whoever books it; a row of the same number at another network or on another day is another
// charge.
qint64 storedApprovalRow(QSqlDatabase db, const ChargeName &charge);
