#pragma once

#include "core/store/OrderRecord.h"
#include "sale/OrderPaymentKey.h"

#include <QSqlDatabase>
#include <QString>

// hPTAPPR rows of the points services (saving "01", use "02", cancels "03"/"04"). Every
// value is bound; each row is committed in its own transaction at once, so a use or saving
// registered at the service is never only in memory. A row that cannot be stored (no key
// drawn, a database error) is logged and the routine returns 0: no caller ever keeps -1.

// Date and time as the rows keep them: the date's first eight digits (YYYYMMDD; separators
// of the service dropped), the time's hour and minute followed by "00".
QString pointRowDate(const QString &text);
QString pointRowTime(const QString &text);

// What the services hand over, as texts (amounts may carry thousands separators).
struct PointTransaction
{
    QString transNo;  // the service's transaction number
    QString amount;   // used (use rows) or saved (saving rows)
    QString memberId; // member number or telephone number
    QString saleNo;   // membership sale number, empty at Touching
    QString balance;
    QString date, time;
};

// Use row "02" under `key` (0: a new key, RTNCD "00"; else RTNCD the rows already under
// it), committed together with the key in the open order's POINTSEQ (none: the row alone).
// Returns the key, 0 when nothing was stored.
// `intent` (not 0): the use's intent record, settled in the same transaction.
int PointUseSave(QSqlDatabase db, int key, const PointTransaction &t, const OpenOrderRef &order = {},
                 qint64 intent = 0);

// The open order's points or coupon use stored whole, in one transaction on `db`: what its header
// keeps of the use (as writeOrderUse), the use row "02" of `t` with its key in the open order's
// POINTSEQ (`t` none: a coupon alone, whose stamps the service refused: no row), and the use's
// record `intent` (not 0) settled as answered. Returns the row's key (1 for a coupon alone), 0
// when nothing was stored, with the reason in *error. The dialog's store and the flush of a use
// held on the kiosk's disk (payment/HeldApprovals) are this one routine; the flush's
// (`fromDisk`) says so in the record's result (usedFromDisk): the order's sale waited for it.
qint64 storeOrderUse(QSqlDatabase db, const OpenOrderRef &order, const TORDER_REC_AMT &use, const PointTransaction *t,
                     qint64 intent, QString *error, bool fromDisk = false);

// The points or coupon use of the open order stamped `orderStamp` on POS `posNo` was stored from
// the kiosk's disk (above): the use was made and its sale waited for the store.
bool usedFromDisk(QSqlDatabase db, const QString &posNo, const QString &orderStamp);

// The key of the row of this kiosk's POS that `t` is stored as already under APPRGB `apprGb`
// ("01" saving, "02" use): the same transaction, member, date, time and amount (`point`, the
// row's POINT). 0 when there is none, -1 (with *error) when it cannot be read.
qint64 storedPointRow(QSqlDatabase db, const QString &apprGb, const PointTransaction &t, qint64 point, QString *error);

// Saving row "01" (POINT the order amount `payAmt`) and the sale's mark: the hSaleTotal row
// of this kiosk, `saleOrigin` and `pseq` gets PREGSEQ = key. Committed together; a failed
// mark is logged and the row stays. Returns the key, 0 when the row was not stored.
int PointSave(QSqlDatabase db, int key, const PointTransaction &t, int payAmt, const QString &saleOrigin, int pseq,
              QString *error = nullptr);

// Cancel row under `pointSeq`: APPRGB "03" for `apprGb` "01", else "04"; RTNCD the rows of
// that key with VanFee the POS number, plus one; VanFee 0. `saved` and `used` are the
// amounts cancelled. When `order` is given its use goes (POINTSEQ 0, the points fields
// emptied) in the same transaction; a use without a row (`pointSeq` 0) only leaves the
// order. Returns `pointSeq`, 0 when nothing was stored.
int PointSaveCancel(QSqlDatabase db, int pointSeq, const QString &apprGb, const QString &transNo, const QString &saved,
                    const QString &used, const QString &memberId, const QString &saleNo, const QString &balance,
                    const QString &date, const QString &time, const OpenOrderRef &order = {});

// Cancel row of a sale's points, written when the sale is cancelled: a row of its own (a new
// key, RTNCD "00", VanFee 0), APPRGB "03" for `apprGb` "01", else "04". PASS keeps the
// approval's transaction number (its first 16 characters), by which a later attempt at the
// same cancellation finds it. Committed at once. Returns the new key, 0 when nothing was stored.
int SalePointCancelSave(QSqlDatabase db, const QString &apprGb, const QString &transNo, const QString &saved,
                        const QString &used, const QString &memberId, const QString &saleNo, const QString &balance,
                        const QString &date, const QString &time);

// The cancel row stored earlier for the point approval row `pointSeq` of a sale: a sale
// cancellation's row of the same transaction number, or a cancel row under the approval's own
// key. 0 when the points of that approval were not cancelled; -1 on a database error.
int earlierPointCancelRow(QSqlDatabase db, int pointSeq);

// The use of the order record `use` into the open order's header, committed at once: the coupon
// (number, amount, time; empty when released) and the points or stamps with the service's
// answer (amount, member, membership sale, transaction number, stamps saved, balance), so a
// resumed order and the back key know the use even when its row could not be stored. A none
// order: nothing. False (logged) when it could not be written.
bool writeOrderUse(QSqlDatabase db, const OpenOrderRef &order, const TORDER_REC_AMT &use);

// The key of the use row the open order's header holds (POINTSEQ), 0 when none or unreadable.
int orderPointSeq(QSqlDatabase db, const OpenOrderRef &order);

// The POS number as hPTAPPR keeps it: CurPosNO, 1 when it is not a number.
int pointRowPosNo();

// The log line of a row that could not be stored.
void logPointRowError(const QString &error);
