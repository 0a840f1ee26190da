/*
 * Writes point and stamp approval rows into HPTAPPR and keeps the open order's header row in
 * HTABLE_SUB in step with them. A row's REGNO is its key: a fresh key comes from NextSeq with
 * RTNCD "00", and a later row under the same key takes a count of that key's rows as its RTNCD.
 * PointSave writes "01" rows, the use path writes "02" rows, and cancels write "03" for an "01"
 * row or "04" for anything else. Each write runs in a transaction of its own, or through
 * commitPayment, which also settles the payment record. Lookups find an earlier cancel row, a row
 * already stored for a transaction, whether a use was held on disk, and the order's POINTSEQ.
 */
#include "payment/points/PointRows.h"

#include "core/text/Common.h"
#include "core/runtime/Log.h"
#include "core/store/Numbering.h"
#include "core/store/OrderRecord.h"
#include "core/settings/Settings.h"
#include "core/store/DataModule.h"
#include "payment/PaymentCommit.h"
#include "core/store/StoreTransaction.h"
#include "sale/MoneyGuard.h"
#include "sale/PaymentIntents.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

// Keeps only the digit characters, so "12:34:56" becomes "123456".
QString digits(const QString &text)
{
    QString d;
    for (QChar c : text)
        if (c.isDigit())
            d += c;
    return d;
}

// Trims the text, passes it through NoComma, and rounds the result to a whole 64-bit amount.
qint64 amountOf(const QString &text)
{
    return qRound64(NoComma(text.trimmed()));
}

// One HPTAPPR row before it is written. regNo and rtnCd are filled by drawKey, and the rest by the
// caller.
struct Row
{
    int regNo = 0;
    QString rtnCd;
    QString apprGb;
    PointTransaction t;
    qint64 point = 0; // POINT
    qint64 saved = 0; // BPOINT
    // Subtracted from the balance for OGPOINT and ONPOINT. Use rows set it to the used amount, and
    // save and cancel rows set it to the saved amount.
    qint64 other = 0; // what OGPOINT/ONPOINT take off the balance
    int vanFee = 0;
};

// Binds the values to the INSERT. On failure the driver's text goes to *error and false is
// returned, which leaves the rollback to the caller's transaction.
bool insertRow(QSqlDatabase &db, const Row &r, QString *error)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral(
        "INSERT INTO HPTAPPR (INPUTDT, REGNO, OGMZNO, CARDNO, SERIALNO, SENDCOMP, SENDDT, SENDTM, "
        "APPRNO, RTNCD, GMZNO, GRDT, GRTM, APPRGB, WCC, TRACKII, POINT, OREGDT, OREGNO, BPOINT, "
        "GPOINT, NPOINT, OGPOINT, ONPOINT, VANFEE, PASS) VALUES (:DT, :REGNO, '', :CARDNO, :TM, 'ASP', :DT2, "
        ":TM2, :APPRNO, :RTNCD, :GMZNO, :DT3, :TM3, :APPRGB, 'S', :TRACKII, :POINT, '', '', :BPOINT, "
        ":GPOINT, :NPOINT, :OGPOINT, :ONPOINT, :VANFEE, :PASS)"));
    // A single day value fills INPUTDT, SENDDT and GRDT, and a single time value fills SERIALNO,
    // SENDTM and GRTM. storedPointRow later matches rows on INPUTDT and SENDTM.
    const QString day = pointRowDate(r.t.date);
    const QString time = pointRowTime(r.t.time);
    const qint64 balance = amountOf(r.t.balance);
    q.bindValue(QStringLiteral(":DT"), day);
    q.bindValue(QStringLiteral(":DT2"), day);
    q.bindValue(QStringLiteral(":DT3"), day);
    q.bindValue(QStringLiteral(":TM"), time);
    q.bindValue(QStringLiteral(":TM2"), time);
    q.bindValue(QStringLiteral(":TM3"), time);
    q.bindValue(QStringLiteral(":REGNO"), r.regNo);
    q.bindValue(QStringLiteral(":CARDNO"), r.t.memberId);
    q.bindValue(QStringLiteral(":TRACKII"), r.t.memberId);
    // APPRNO keeps the first 12 characters of the transaction number and PASS keeps the first 16.
    // earlierPointCancelRow and storedPointRow look rows up by PASS.
    q.bindValue(QStringLiteral(":APPRNO"), r.t.transNo.left(12));
    q.bindValue(QStringLiteral(":PASS"), r.t.transNo.left(16));
    q.bindValue(QStringLiteral(":RTNCD"), r.rtnCd);
    q.bindValue(QStringLiteral(":GMZNO"), r.t.saleNo);
    q.bindValue(QStringLiteral(":APPRGB"), r.apprGb);
    q.bindValue(QStringLiteral(":POINT"), r.point);
    q.bindValue(QStringLiteral(":BPOINT"), r.saved);
    q.bindValue(QStringLiteral(":GPOINT"), balance);
    q.bindValue(QStringLiteral(":NPOINT"), balance);
    // For example, a balance of "5,000" on a use row of 1500 gives 5000 in GPOINT and NPOINT, and
    // 3500 in OGPOINT and ONPOINT.
    q.bindValue(QStringLiteral(":OGPOINT"), balance - r.other);
    q.bindValue(QStringLiteral(":ONPOINT"), balance - r.other);
    q.bindValue(QStringLiteral(":VANFEE"), r.vanFee);
    if (q.exec())
        return true;
    *error = q.lastError().text();
    return false;
}

// Key and RTNCD: a new key with "00", or the given key with the count of its rows
// (restricted to this kiosk's rows and plus one for a cancel row).
bool drawKey(QSqlDatabase &db, int key, bool cancel, Row &r, QString *error)
{
    // A key of zero or below asks for a new key. A NextSeq result of zero or below counts as a
    // failure, and its value is written into the error.
    if (key <= 0) {
        const int next = NextSeq(QStringLiteral("HPTAPPR"), QStringLiteral("REGNO"), db);
        if (next <= 0) {
            *error = QStringLiteral("HPTAPPR.REGNO: no number (%1)").arg(next);
            return false;
        }
        r.regNo = next;
        r.rtnCd = QStringLiteral("00");
        return true;
    }
    QSqlQuery q(db);
    // A cancel counts only this POS's rows under the key. Cancel rows are written with VANFEE 0,
    // so for a POS number other than 0 they fall outside later cancel counts.
    q.prepare(cancel ? QStringLiteral("SELECT COUNT(*) FROM HPTAPPR WHERE REGNO = :K AND VANFEE = :P")
                     : QStringLiteral("SELECT COUNT(*) FROM HPTAPPR WHERE REGNO = :K"));
    q.bindValue(QStringLiteral(":K"), key);
    if (cancel)
        q.bindValue(QStringLiteral(":P"), pointRowPosNo());
    if (!q.exec() || !q.next()) {
        *error = q.lastError().text();
        return false;
    }
    r.regNo = key;
    // For example, if key 17 has one row from this POS, a cancel gets RTNCD "02". A non-cancel row
    // under a key that has 3 rows gets "03".
    r.rtnCd = QString::asprintf("%02d", q.value(0).toInt() + (cancel ? 1 : 0));
    return true;
}

// The order's points or stamps use goes; its coupon stays (the coupon has its own undo).
bool forgetOrderUse(QSqlDatabase &db, const OpenOrderRef &order, QString *error)
{
    // A none order has no header row to clear, so the call succeeds without a query. Only the
    // POINT columns are cleared: COUPON columns stay.
    if (order.isNone())
        return true;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("UPDATE HTABLE_SUB SET POINTSEQ = 0, POINTAMT = 0, POINTSAVE = 0, POINTMEMNO = '', "
                             "POINTMSNO = '', POINTTRNO = '', POINTBAL = '' WHERE POSNO = :P AND TABLENO = :T"));
    q.bindValue(QStringLiteral(":P"), order.posNo.trimmed().toInt());
    q.bindValue(QStringLiteral(":T"), order.tableNo);
    if (q.exec())
        return true;
    *error = q.lastError().text();
    return false;
}

// Runs `work` in a transaction of its own on `db`; commits, or rolls back and logs (the reason
// also in *failure when given).
bool inOwnTransaction(QSqlDatabase db, const std::function<bool(QSqlDatabase &, QString *)> &work,
                      QString *failure = nullptr)
{
    // If the work fails without giving a reason, the database's last error text is used in its
    // place.
    QString error;
    auto fail = [&](const QString &why) {
        logPointRowError(why);
        if (failure)
            *failure = why;
        return false;
    };
    StoreTransaction t(db);
    if (!t.began())
        return fail(t.errorText());
    if (!work(db, &error)) {
        if (error.isEmpty())
            error = db.lastError().text();
        t.rollback();
        return fail(error);
    }
    // a refused commit is rolled back there, so nothing stays open holding the rows
    if (t.commit())
        return true;
    return fail(t.errorText());
}

// What the open order's header keeps of its points or coupon use, written on `db` (inside the
// caller's transaction). A none order: nothing.
bool orderUseIn(QSqlDatabase &db, const OpenOrderRef &order, const TORDER_REC_AMT &o, QString *error)
{
    // Writes the coupon and point columns together. The member, card and transaction values are
    // cut to 40 characters and the balance to 20.
    if (order.isNone())
        return true;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("UPDATE HTABLE_SUB SET COUPONNO = :NO, COUPONAMT = :AMT, COUPONDT = :DT, "
                             "POINTAMT = :PAMT, POINTSAVE = :PSAVE, POINTMEMNO = :PMEM, POINTMSNO = :PMS, "
                             "POINTTRNO = :PTR, POINTBAL = :PBAL WHERE POSNO = :P AND TABLENO = :T"));
    q.bindValue(QStringLiteral(":NO"), o.COUPON_NO);
    q.bindValue(QStringLiteral(":AMT"), o.COUPON_APPRAMT);
    q.bindValue(QStringLiteral(":DT"), o.COUPON_APPRDT);
    q.bindValue(QStringLiteral(":PAMT"), o.POINT_APPRAMT);
    q.bindValue(QStringLiteral(":PSAVE"), o.SAVE_AMT);
    q.bindValue(QStringLiteral(":PMEM"), o.MEM_NO.left(40));
    q.bindValue(QStringLiteral(":PMS"), o.MS_NO.left(40));
    q.bindValue(QStringLiteral(":PTR"), o.POINT_SEQ_NO.left(40));
    q.bindValue(QStringLiteral(":PBAL"), o.fJANAK.left(20));
    q.bindValue(QStringLiteral(":P"), order.posNo.trimmed().toInt());
    q.bindValue(QStringLiteral(":T"), order.tableNo);
    if (q.exec())
        return true;
    *error = q.lastError().text();
    return false;
}

// Use row "02" of `t` under `key` (0: a new one), with the order's header use `use` (none: not
// written) and its key in POINTSEQ, and the record `intent` settled: one transaction.
qint64 commitUse(QSqlDatabase db, int key, const PointTransaction &t, const OpenOrderRef &order,
                 const TORDER_REC_AMT *use, qint64 intent, QString *failure, const QString &settled = {})
{
    // other is set to point, so the balance after the use is the reported balance minus the amount
    // used.
    Row r;
    r.apprGb = QStringLiteral("02");
    r.t = t;
    r.point = amountOf(t.amount);
    r.other = r.point;
    r.vanFee = pointRowPosNo();
    return commitPayment(
        db, order, PaymentKeyColumn::PointSeq,
        [&](ApprovalStore &, QString *error) -> qint64 {
            // The header is written before the key is drawn and the row inserted. If any step
            // fails, the lambda returns 0, which commitPayment is handed as the failure result.
            if (use && !orderUseIn(db, order, *use, error))
                return 0;
            if (!drawKey(db, key, false, r, error) || !insertRow(db, r, error))
                return 0;
            // The new or given key becomes the nonzero result that the caller gets back.
            return r.regNo;
        },
        [&](const QString &error) {
            if (failure)
                *failure = error;
        },
        intent, settled);
}

} // namespace

// The first 8 digits of the text.
QString pointRowDate(const QString &text)
{
    return digits(text).left(8);
}

QString pointRowTime(const QString &text)
{
    // The first 4 digits with seconds forced to "00", so "12:34:56" becomes "123400".
    return digits(text).left(4) + QStringLiteral("00");
}

// Falls back to 1 when CurPosNO does not read as an integer.
int pointRowPosNo()
{
    bool ok = false;
    const int pos = settings().CurPosNO.trimmed().toInt(&ok);
    return ok ? pos : 1;
}

void logPointRowError(const QString &error)
{
    SetErrorLog(QStringLiteral("(적립완료)다음오류로 내부적립정보를 저장하지못하였습니다.\r") + error);
}

// Takes the use row and the record settle without writing a header. It logs only failures that
// come with a reason, and returns the key, or 0 or below on failure.
int PointUseSave(QSqlDatabase db, int key, const PointTransaction &t, const OpenOrderRef &order, qint64 intent)
{
    QString error;
    const qint64 stored = commitUse(db, key, t, order, nullptr, intent, &error);
    if (stored <= 0 && !error.isEmpty())
        logPointRowError(error);
    return int(stored);
}

// point holds the sale's paid amount and saved holds the transaction amount. The row and the
// HSALETOTAL mark share one transaction.
int PointSave(QSqlDatabase db, int key, const PointTransaction &t, int payAmt, const QString &saleOrigin, int pseq,
              QString *error)
{
    Row r;
    r.apprGb = QStringLiteral("01");
    r.t = t;
    r.point = payAmt;
    r.saved = amountOf(t.amount);
    r.other = r.saved;
    r.vanFee = pointRowPosNo();
    const bool ok = inOwnTransaction(
        db,
        [&](QSqlDatabase &d, QString *why) {
            if (!drawKey(d, key, false, r, why) || !insertRow(d, r, why))
                return false;
            QSqlQuery q(d);
            q.prepare(
                QStringLiteral("UPDATE HSALETOTAL SET PREGSEQ = :K WHERE POSNO = :P AND MJDT = :D AND PSEQ = :S"));
            q.bindValue(QStringLiteral(":K"), r.regNo);
            q.bindValue(QStringLiteral(":P"), pointRowPosNo());
            q.bindValue(QStringLiteral(":D"), saleOrigin);
            q.bindValue(QStringLiteral(":S"), pseq);
            // A sale that cannot be marked keeps its saving row: the saving stands at the service.
            if (!q.exec())
                logPointRowError(q.lastError().text());
            return true;
        },
        error);
    // r.regNo is only meaningful after a commit, so a failure returns 0.
    return ok ? r.regNo : 0;
}

int PointSaveCancel(QSqlDatabase db, int pointSeq, const QString &apprGb, const QString &transNo, const QString &saved,
                    const QString &used, const QString &memberId, const QString &saleNo, const QString &balance,
                    const QString &date, const QString &time, const OpenOrderRef &order)
{
    // Even when the order forgets the use, the result is 0, because no cancel row exists to name.
    if (pointSeq <= 0) {
        // The service's use was undone, but it never had a row: only the order forgets it.
        inOwnTransaction(db, [&](QSqlDatabase &d, QString *error) { return forgetOrderUse(d, order, error); });
        return 0;
    }
    Row r;
    // "01" rows are cancelled with "03". Every other code, not only "02", is cancelled with "04".
    r.apprGb = apprGb == QLatin1String("01") ? QStringLiteral("03") : QStringLiteral("04");
    r.t = {transNo, used, memberId, saleNo, balance, date, time};
    r.point = amountOf(used);
    r.saved = amountOf(saved);
    r.other = r.saved;
    r.vanFee = 0;
    // The cancel row is counted against the original key with cancel set, so its RTNCD is one more
    // than this POS's rows under the key.
    const bool ok = inOwnTransaction(db, [&](QSqlDatabase &d, QString *error) {
        if (!drawKey(d, pointSeq, true, r, error) || !insertRow(d, r, error))
            return false;
        QString forgot;
        // If the header cannot be cleared, the error is logged but the transaction still commits,
        // so the cancel row is kept.
        if (!forgetOrderUse(d, order, &forgot))
            logPointRowError(forgot);
        return true;
    });
    return ok ? pointSeq : 0;
}

// Key 0 means drawKey gives the cancel a fresh key with RTNCD "00", and the cancel flag plays no
// part on that path.
int SalePointCancelSave(QSqlDatabase db, const QString &apprGb, const QString &transNo, const QString &saved,
                        const QString &used, const QString &memberId, const QString &saleNo, const QString &balance,
                        const QString &date, const QString &time)
{
    Row r;
    r.apprGb = apprGb == QLatin1String("01") ? QStringLiteral("03") : QStringLiteral("04");
    r.t = {transNo, used, memberId, saleNo, balance, date, time};
    r.point = amountOf(used);
    r.saved = amountOf(saved);
    r.other = r.saved;
    r.vanFee = 0;
    const bool ok = inOwnTransaction(
        db, [&](QSqlDatabase &d, QString *error) { return drawKey(d, 0, true, r, error) && insertRow(d, r, error); });
    return ok ? r.regNo : 0;
}

// Returns -1 when a query fails. Returns pointSeq itself when its key already holds an "03" or
// "04" row. Otherwise it returns the largest other key holding an "03" or "04" row with RTNCD "00"
// that shares PASS with pointSeq's "01" or "02" row.
int earlierPointCancelRow(QSqlDatabase db, int pointSeq)
{
    if (pointSeq <= 0)
        return 0;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT COUNT(*) FROM HPTAPPR WHERE REGNO = :K AND APPRGB IN ('03', '04')"));
    q.bindValue(QStringLiteral(":K"), pointSeq);
    if (!q.exec() || !q.next())
        return -1;
    if (q.value(0).toInt() > 0)
        return pointSeq;
    // An empty or NULL PASS is never matched. When no row matches, MAX gives NULL, which reads as
    // 0.
    q.prepare(QStringLiteral("SELECT MAX(C.REGNO) FROM HPTAPPR C JOIN HPTAPPR A ON A.REGNO = :K "
                             "AND A.APPRGB IN ('01', '02') AND C.PASS = A.PASS "
                             "WHERE C.REGNO <> A.REGNO AND C.APPRGB IN ('03', '04') AND C.RTNCD = '00' "
                             "AND COALESCE(A.PASS, '') <> ''"));
    q.bindValue(QStringLiteral(":K"), pointSeq);
    if (!q.exec() || !q.next())
        return -1;
    return q.value(0).toInt();
}

// Writes the header alone, in its own transaction. A none order succeeds without touching the
// database.
bool writeOrderUse(QSqlDatabase db, const OpenOrderRef &order, const TORDER_REC_AMT &o)
{
    if (order.isNone())
        return true;
    return inOwnTransaction(db, [&](QSqlDatabase &d, QString *error) { return orderUseIn(d, order, o, error); });
}

// fromDisk appends ";held=disk" to the settle text, which usedFromDisk later reads.
qint64 storeOrderUse(QSqlDatabase db, const OpenOrderRef &order, const TORDER_REC_AMT &use, const PointTransaction *t,
                     qint64 intent, QString *error, bool fromDisk)
{
    const QString held = fromDisk ? QStringLiteral(";held=disk") : QString();
    // A transaction means a new use row under a new key, with the header and the "stored" settle
    // in the same commit.
    if (t)
        return commitUse(db, 0, *t, order, &use, intent, error, QStringLiteral("stored") + held);
    // a coupon alone: its header and its record, no row and no key
    StoreTransaction tx(db);
    QString why;
    if (!tx.began()) {
        *error = tx.errorText();
        return 0;
    }
    // Without a transaction, only the coupon header is written and the record settled. Success
    // returns 1, because there is no key to return.
    if (!orderUseIn(db, order, use, &why)
        || (intent > 0
            && !moneyguard::MoneyGuard(db).settleIn(db, intent, payintent::State::Done,
                                                    QStringLiteral("coupon kept, stamps refused") + held, 0, &why))) {
        tx.rollback();
        *error = why.isEmpty() ? db.lastError().text() : why;
        return 0;
    }
    if (!tx.commit()) {
        *error = tx.errorText();
        return 0;
    }
    return 1;
}

// Matches the values as insertRow wrote them, using the same PASS cut, date and time forms, and
// POS number. Returns -1 on error, 0 when no row matches, and otherwise the lowest matching REGNO.
qint64 storedPointRow(QSqlDatabase db, const QString &apprGb, const PointTransaction &t, qint64 point, QString *error)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT FIRST 1 REGNO FROM HPTAPPR WHERE APPRGB = :G AND PASS = :PASS AND CARDNO = :M "
                             "AND INPUTDT = :D AND SENDTM = :T AND POINT = :A AND VANFEE = :P ORDER BY REGNO"));
    q.bindValue(QStringLiteral(":G"), apprGb);
    q.bindValue(QStringLiteral(":PASS"), t.transNo.left(16));
    q.bindValue(QStringLiteral(":M"), t.memberId);
    q.bindValue(QStringLiteral(":D"), pointRowDate(t.date));
    q.bindValue(QStringLiteral(":T"), pointRowTime(t.time));
    q.bindValue(QStringLiteral(":A"), point);
    q.bindValue(QStringLiteral(":P"), pointRowPosNo());
    if (!q.exec()) {
        if (error)
            *error = q.lastError().text();
        return -1;
    }
    return q.next() ? q.value(0).toLongLong() : 0;
}

// Only the first 14 characters of the order stamp are used to find the order's records. The answer
// is true only when a "POINTS" record is Done and its result has held set to disk.
bool usedFromDisk(QSqlDatabase db, const QString &posNo, const QString &orderStamp)
{
    for (const payintent::Intent &i : payintent::ofThing(db, posNo, QStringLiteral("ORDER"), orderStamp.left(14)))
        if (i.effect == QLatin1String("POINTS") && i.state == payintent::State::Done
            && payintent::keyValue(i.result, QStringLiteral("held")) == QLatin1String("disk"))
            return true;
    return false;
}

// Returns 0 for a none order, a failed query or a missing header row.
int orderPointSeq(QSqlDatabase db, const OpenOrderRef &order)
{
    if (order.isNone())
        return 0;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT POINTSEQ FROM HTABLE_SUB WHERE POSNO = ? AND TABLENO = ?"));
    q.addBindValue(order.posNo.trimmed().toInt());
    q.addBindValue(order.tableNo);
    return q.exec() && q.next() ? q.value(0).toInt() : 0;
}
