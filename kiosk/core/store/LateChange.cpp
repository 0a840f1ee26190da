/*
 * Books change the cash machine paid out late, either onto the order's voucher row in one retried
 * store transaction or as a separate journal row when no voucher exists.
 */
#include "core/store/LateChange.h"
#include "core/runtime/Clock.h"
#include "core/store/BusinessDay.h"
#include "core/store/Database.h"
#include "core/settings/Settings.h"
#include "core/store/StoreTransaction.h"
#include <QSqlError>
#include <QSqlQuery>

bool lateChangeOnVoucher(QSqlDatabase db, const QString &posNo, const QString &barcode, const QString &stamp, int paid,
                         int r1000, int r500, int r100, QString *error)
{
    // Refused before any database work, with the reason in *error.
    if (barcode.isEmpty() || paid <= 0) {
        *error = QStringLiteral("no voucher or nothing paid");
        return false;
    }
    // The lambda's returned QSqlError carries the outcome, and NoError means the update committed.
    const QSqlError e = StoreTransaction::retried(db, QStringLiteral("late change"), [&](QSqlDatabase &d) {
        QSqlQuery q(d);
        // never more paid on it than it owes
        q.prepare(
            QStringLiteral("UPDATE KIOSK_CASH SET OUTAMT = MINVALUE(COALESCE(RES_AMT, 0), COALESCE(OUTAMT, 0) + "
                           ":PAID), RETURN_1000 = COALESCE(RETURN_1000, 0) + :R1000, RETURN_500 = "
                           "COALESCE(RETURN_500, 0) + :R500, RETURN_100 = COALESCE(RETURN_100, 0) + :R100, UP_DATE "
                           "= :T WHERE BARCODENO = :N AND ORDSTAMP = :S AND SALEGB = '1' AND (TRIM(POSNO) = :P OR "
                           "COALESCE(TRIM(POSNO), '') = '')"));
        // MINVALUE caps only OUTAMT: with RES_AMT 3000, OUTAMT 2500 and 1000 paid, OUTAMT becomes
        // 3000, yet the coin counts grow by the full amounts.
        q.bindValue(QStringLiteral(":PAID"), paid);
        q.bindValue(QStringLiteral(":R1000"), r1000);
        q.bindValue(QStringLiteral(":R500"), r500);
        q.bindValue(QStringLiteral(":R100"), r100);
        q.bindValue(QStringLiteral(":T"), cashStamp(Clock::now()));
        q.bindValue(QStringLiteral(":N"), barcode);
        q.bindValue(QStringLiteral(":S"), stamp);
        // A voucher stored with a blank POSNO also matches this kiosk.
        q.bindValue(QStringLiteral(":P"), posNo.trimmed());
        if (!q.exec())
            return q.lastError();
        // Anything other than exactly one changed row counts as failure.
        if (q.numRowsAffected() != 1)
            return QSqlError(QStringLiteral("voucher %1 not found").arg(barcode), {}, QSqlError::UnknownError);
        return QSqlError();
    });
    if (e.type() == QSqlError::NoError)
        return true;
    *error = e.text();
    return false;
}

CashRow lateChangeRow(const TORDER_REC_AMT &order, int asked, int unpaid, int r1000, int r500, int r100)
{
    CashRow row;
    row.SALEGB = QStringLiteral("3");
    row.TOTALAMT = order.PAY_AMT;
    row.RECVAMT = order.RECV_AMT;
    row.SENDAMT = order.SEND_AMT;
    row.ORDNO = order.ORDNO;
    // A missing order date or POS number falls back to the business day or this kiosk's configured
    // number.
    row.MJDT = order.MJDT.isEmpty() ? businessDay().SALEORIGIN : order.MJDT;
    row.POSNO = order.POSNO.isEmpty() ? settings().CurPosNO : order.POSNO;
    row.REQ_AMT = asked;
    row.RES_AMT = unpaid;
    row.RETURN_100 = r100;
    row.RETURN_500 = r500;
    row.RETURN_1000 = r1000;
    row.ORDSTAMP = order.ORDER_TIME;
    return row;
}
