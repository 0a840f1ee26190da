/*
 * Fills the order record with the points or coupon use of this POS's open order. It reads the
 * table-1 header in HTABLE_SUB for the coupon and the kept points answer. When the header holds a
 * POINTSEQ, the approved use row in HPTAPPR with that key sets POINTSEQ and supplies the answer if
 * the header kept none. It then lowers the amount still to accept by both uses.
 */
#include "sale/OpenOrderPoints.h"

#include "core/runtime/Log.h"

#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

namespace openorder {

void restorePointUse(QSqlDatabase db, const QString &posNo, bool stampsAtMaker, TORDER_REC_AMT &rec)
{
    // A posNo that is not a number gives 0, which matches no POS's header.
    const int pos = posNo.trimmed().toInt();
    QSqlQuery h(db);
    h.prepare(QStringLiteral("SELECT POINTSEQ, COUPONNO, COUPONAMT, COUPONDT, POINTAMT, POINTSAVE, POINTMEMNO, "
                             "POINTMSNO, POINTTRNO, POINTBAL FROM HTABLE_SUB WHERE POSNO = :P AND TABLENO = 1"));
    h.bindValue(QStringLiteral(":P"), pos);
    if (!h.exec()) {
        SetErrorLog(QStringLiteral("FirstAction: points use not read ") + h.lastError().text());
        return;
    }
    // With no header row the record is left exactly as it came.
    if (!h.next())
        return;
    const int key = h.value(0).toInt();
    const QString coupon = h.value(1).toString().trimmed();
    if (!coupon.isEmpty()) {
        rec.COUPON_NO = coupon;
        rec.COUPON_APPRNO = coupon;
        rec.COUPON_APPRAMT = h.value(2).toInt();
        rec.COUPON_APPRDT = h.value(3).toString().trimmed();
    }
    // The service's answer as the order kept it: the use stands even without its row.
    const QString transNo = h.value(8).toString().trimmed();
    if (!transNo.isEmpty()) {
        if (!stampsAtMaker)
            rec.POINT_APPRAMT = h.value(4).toInt();
        rec.SAVE_AMT = h.value(5).toInt();
        rec.MEM_NO = h.value(6).toString().trimmed();
        rec.MS_NO = h.value(7).toString().trimmed();
        rec.POINT_SEQ_NO = transNo;
        rec.fJANAK = h.value(9).toString().trimmed();
    }
    if (key > 0) {
        QSqlQuery u(db);
        u.prepare(QStringLiteral("SELECT POINT, CARDNO, GMZNO, PASS, GPOINT FROM HPTAPPR WHERE REGNO = :K AND "
                                 "APPRGB = '02' AND RTNCD = '00'"));
        u.bindValue(QStringLiteral(":K"), key);
        if (!u.exec()) {
            SetErrorLog(QStringLiteral("FirstAction: points use not read ") + u.lastError().text());
        } else if (u.next()) {
            // POINTSEQ is set only when an approved use row exists under the header's key.
            rec.POINTSEQ = key;
            // the row keeps the transaction number cut to 16: the header's whole one wins
            if (transNo.isEmpty()) {
                if (!stampsAtMaker)
                    rec.POINT_APPRAMT = u.value(0).toInt();
                rec.MEM_NO = u.value(1).toString().trimmed();
                rec.MS_NO = u.value(2).toString().trimmed();
                rec.POINT_SEQ_NO = u.value(3).toString().trimmed();
                rec.fJANAK = u.value(4).toString();
            }
        }
    }
    // The sum uses the record's values after both reads. For example, PAY_AMT 10000 with points
    // 3000 and coupon 2000 gives 5000; uses above PAY_AMT give 0. With no use at all, ACCEPT_AMT
    // is left as it was.
    if (rec.POINT_APPRAMT + rec.COUPON_APPRAMT > 0)
        rec.ACCEPT_AMT = std::max(0, rec.PAY_AMT - rec.POINT_APPRAMT - rec.COUPON_APPRAMT);
}

} // namespace openorder
