#pragma once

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
    QString transNo;   // the service's transaction number
    QString amount;    // used (use rows) or saved (saving rows)
    QString memberId;  // member number or telephone number
    QString saleNo;    // membership sale number, empty at Touching
    QString balance;
    QString date, time;
};

// Use row "02" under `key` (0: a new key, RTNCD "00"; else RTNCD the rows already under
// it), committed together with the key in the open order's POINTSEQ (none: the row alone).
// Returns the key, 0 when nothing was stored.
// `intent` (not 0): the use's intent record, settled in the same transaction.
int PointUseSave(QSqlDatabase db, int key, const PointTransaction &t, const OpenOrderRef &order = {},
                 qint64 intent = 0);

// Saving row "01" (POINT the order amount `payAmt`) and the sale's mark: the hSaleTotal row
// of this kiosk, `saleOrigin` and `pseq` gets PREGSEQ = key. Committed together; a failed
// mark is logged and the row stays. Returns the key, 0 when the row was not stored.
int PointSave(QSqlDatabase db, int key, const PointTransaction &t, int payAmt, const QString &saleOrigin,
              int pseq);

// Cancel row under `pointSeq`: APPRGB "03" for `apprGb` "01", else "04"; RTNCD the rows of
// that key with VanFee the POS number, plus one; VanFee 0. `saved` and `used` are the
// amounts cancelled. When `order` is given its POINTSEQ goes back to 0 in the same
// transaction. Returns `pointSeq`, 0 when nothing was stored.
int PointSaveCancel(QSqlDatabase db, int pointSeq, const QString &apprGb, const QString &transNo,
                    const QString &saved, const QString &used, const QString &memberId,
                    const QString &saleNo, const QString &balance, const QString &date,
                    const QString &time, const OpenOrderRef &order = {});

// The coupon of ORDER_REC_AMT (number, amount, time; empty when released) into the open
// order's header, committed at once, so a resumed order keeps the coupon used at the
// service. A none order: nothing. False (logged) when it could not be written.
bool writeOrderCoupon(QSqlDatabase db, const OpenOrderRef &order);

// The POS number as hPTAPPR keeps it: CurPosNO, 1 when it is not a number.
int pointRowPosNo();

// The log line of a row that could not be stored.
void logPointRowError(const QString &error);
