/*
 * Reads and records a kiosk's business-day close against the store database using named-parameter
 * SQL. GetInout sums the cash journal by row kind, along with the day's sale totals, into
 * CloseFigures. SetCloseData writes a CLOSESALE row, marks TIMEORIGIN closed, and moves this POS's
 * sales up to the date into WHSALE and WHSALETOTAL under one date and time stamp. UndoLastClose
 * finds the newest close, restores the archive batch whose stamp time matches it, deletes the
 * close row and reopens TIMEORIGIN. Both writers run inside one StoreTransaction that finish
 * either commits or rolls back.
 */
#include "manager/day/DayClose.h"

#include "core/store/BusinessDay.h"
#include "core/text/Common.h"
#include "core/store/DataModule.h"
#include "core/store/Numbering.h"
#include "core/settings/Language.h"
#include "core/text/Message.h"
#include "core/settings/Settings.h"
#include "core/store/StoreTransaction.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

// The named columns of a sale line and of a sale total, in table order (the last column of
// each, ASEQ, is the archive key).
const QString kSaleLineColumns =
    QStringLiteral("ISEQ, POSNO, PNDT, PSEQ, MJDT, PNTM, STOCKCODE, QTY, DANGA, AMOUNT, SVCGB, DCGB, DCAMT, VAT, "
                   "PANMEGB, GJGB, JRAMT, JRUSEAMT, SMAN, TABLENO, CHECKIN, NAM, YU, GRSNO, SNO, SENDGB, STOCKNAME, "
                   "OTIME, UNIT");
// Each list is used verbatim on both sides of an INSERT … SELECT, so archiving and restoring copy
// the same columns in the same order. The statements add ASEQ and DIVSEQ to the lists separately.
const QString kSaleTotalColumns =
    QStringLiteral("POSNO, PNDT, PSEQ, MJDT, TOTALAMT, CASH, CREDIT, ADVAMT, GIFTAMT, POINTAMT, DIVAMT, SALEAMT, "
                   "ACCEPTAMT, RECVAMT, SENDAMT, VATGB, VAT, SVCAMT, PANMEGB, GJGB, GAKCH, GAKSU, CHECKIN, CHECKOUT, "
                   "CARDNO, REGNO, REGSEQ, POINTCARD, PREGNO, PREGSEQ, ADVCARD, AREGNO, AREGSEQ, GIFTCARD, GREGNO, "
                   "GREGSEQ, INPUTID, INPUTDT, UPDATEID, UPDATEDT, CANGB, CANDT, CANMAN, SALEAMT2, GAKSUSEQ, TABLENO, "
                   "TABLENM, SENDGB, ORDPOS, ORDNO, SMAN, DTIME, ITIME, OTIME, DLNAME, DLTELNO, DLHPNO, DLADDR, "
                   "DLCARDNO, DSEQ");

// One statement with named values; false with the error text.
bool run(QSqlDatabase &db, const QString &sql, const QVariantMap &values, QString *error, QSqlQuery *keep = nullptr)
{
    // When the caller passes keep, the statement runs on that query so its result rows can be read
    // afterwards; otherwise it runs on a local query that is dropped on return.
    QSqlQuery local(db);
    QSqlQuery &q = keep ? *keep : local;
    q.prepare(sql);
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        q.bindValue(it.key(), it.value());
    if (!q.exec()) {
        *error = q.lastError().text();
        return false;
    }
    return true;
}

qint64 num(const QVariant &v)
{
    // A NULL becomes 0, which covers SUM over no rows.
    return v.isNull() ? 0 : v.toLongLong();
}

bool posNumber(int *pos, QString *error)
{
    bool ok = false;
    *pos = settings().CurPosNO.trimmed().toInt(&ok);
    if (!ok)
        *error = QStringLiteral("POS number is not a number: ") + settings().CurPosNO;
    return ok;
}

bool finish(StoreTransaction &t, bool ok, QString *failure, QString *error)
{
    // A commit failure turns an ok result into a failure carrying the transaction's error text.
    if (ok && !t.commit()) {
        ok = false;
        *failure = t.errorText();
    }
    if (!ok) {
        // Every failure, whether from a statement or from the commit, rolls back. The error is
        // copied out only when the caller asked for it.
        t.rollback();
        if (error)
            *error = *failure;
    }
    return ok;
}

} // namespace

bool GetInout(QSqlDatabase db, const QString &saleOrigin, const QString &posNo, CloseFigures *out, QString *error)
{
    CloseFigures f;
    QString failure;
    const QVariantMap dayAndPos{{QStringLiteral(":D"), saleOrigin}, {QStringLiteral(":P"), posNo}};
    // The queries below all reuse q. The first failing query jumps to failed, which leaves *out
    // untouched.
    QSqlQuery q(db);

    // The float: every opening of the day counts; its time is the first opening's.
    if (!run(db,
             QStringLiteral("SELECT MIN(CRT_DATE), SUM(RETURN_1000), SUM(RETURN_500), SUM(RETURN_100), COUNT(*) "
                            "FROM KIOSK_CASH WHERE MJDT = :D AND POSNO = :P AND SALEGB = '8'"),
             dayAndPos, &failure, &q))
        goto failed;
    // MIN and SUM over no rows still return one row of NULLs, so the COUNT check keeps the float
    // at zero and readyTime at "-".
    if (q.next() && q.value(4).toInt() > 0) {
        f.readyTime = InMask(q.value(0).toString().trimmed(), QStringLiteral("@@@@-@@-@@ @@:@@:@@"));
        f.ready1000 = num(q.value(1));
        f.ready500 = num(q.value(2));
        f.ready100 = num(q.value(3));
    }

    {
        bool ok = false;
        // Here POSNO is bound as an integer; a posNo that is not a number binds -1 instead.
        const int pos = posNo.trimmed().toInt(&ok);
        if (!run(db,
                 QStringLiteral("SELECT SUM(TOTALAMT), SUM(CASE WHEN TOTALAMT >= 0 THEN 1 ELSE -1 END), "
                                "SUM(CASE WHEN TOTALAMT < 0 THEN TOTALAMT ELSE 0 END), "
                                "SUM(CASE WHEN TOTALAMT < 0 THEN 1 ELSE 0 END), SUM(SALEAMT), SUM(CASH), SUM(CREDIT), "
                                "SUM(GIFTAMT + DIVAMT + ADVAMT) FROM HSALETOTAL WHERE MJDT = :D AND POSNO = :P"),
                 {{QStringLiteral(":D"), saleOrigin}, {QStringLiteral(":P"), ok ? QVariant(pos) : QVariant(-1)}},
                 &failure, &q))
            goto failed;
        if (q.next()) {
            f.saleTotal = num(q.value(0));
            f.saleCnt = num(q.value(1));
            f.banpum = num(q.value(2));
            f.banpumCnt = num(q.value(3));
            f.saleAmt = num(q.value(4));
            f.cash = num(q.value(5));
            f.credit = num(q.value(6));
            f.etc = num(q.value(7));
        }
    }

    if (!run(db,
             QStringLiteral("SELECT COUNT(*), SUM(RETURN_1000), SUM(RETURN_500), SUM(RETURN_100), SUM(RETURN_5000), "
                            "SUM(INPUT_10000), SUM(INPUT_5000), SUM(INPUT_1000) "
                            "FROM KIOSK_CASH WHERE MJDT = :D AND POSNO = :P AND SALEGB = '2'"),
             dayAndPos, &failure, &q))
        goto failed;
    // inOutRows is set only when at least one SALEGB '2' row exists; otherwise every in and out
    // figure stays 0.
    if (q.next() && q.value(0).toInt() > 0) {
        f.inOutRows = true;
        f.in1000 = num(q.value(1));
        f.in500 = num(q.value(2));
        f.in100 = num(q.value(3));
        f.in5000 = num(q.value(4));
        f.out10000 = num(q.value(5));
        f.out5000 = num(q.value(6));
        f.out1000 = num(q.value(7));
    }

    // What the machine paid out and took in for sales gives the boxes' expected contents.
    if (!run(db,
             QStringLiteral("SELECT SUM(RETURN_1000), SUM(RETURN_500), SUM(RETURN_100), "
                            "SUM(INPUT_10000), SUM(INPUT_5000), SUM(INPUT_1000) FROM KIOSK_CASH "
                            "WHERE MJDT = :D AND POSNO = :P AND SALEGB IN ('1', '3', '0')"),
             dayAndPos, &failure, &q))
        goto failed;
    if (q.next()) {
        // Each change-box count is float plus cash in minus what sales paid out. For example, a
        // float of 20 thousand-won notes, 10 added and 12 paid out gives expect1000 = 18. Each
        // deposit-box count is what sales took in minus what was taken out: 7 ten-thousands in and
        // 3 out gives 4.
        f.expect1000 = f.ready1000 + f.in1000 - num(q.value(0));
        f.expect500 = f.ready500 + f.in500 - num(q.value(1));
        f.expect100 = f.ready100 + f.in100 - num(q.value(2));
        f.expect10000 = num(q.value(3)) - f.out10000;
        f.expect5000 = num(q.value(4)) - f.out5000;
        f.expectDeposit1000 = num(q.value(5)) - f.out1000;
    }
    *out = f;
    return true;

failed:
    if (error)
        *error = failure;
    return false;
}

bool SetCloseData(QSqlDatabase db, const QString &saleOrigin, const CloseRecord &r, const QDateTime &now,
                  QString *error)
{
    QString failure;
    int pos = 0;
    // The POS number is validated before any transaction is opened, so a bad setting changes
    // nothing.
    if (!posNumber(&pos, &failure)) {
        if (error)
            *error = failure;
        return false;
    }
    StoreTransaction t(db);
    if (!t.began()) {
        if (error)
            *error = t.errorText();
        return false;
    }
    // One reading of the clock: the record's time and the archive stamp are the same, which
    // is how the undo finds the batch of this close.
    const QString stampDate = now.toString(QStringLiteral("yyyyMMdd"));
    const QString stampTime = now.toString(QStringLiteral("HHmmss"));
    bool ok = true;
    // A negative key marks failure. Because every later step is joined with ok &&, no statement
    // runs after it and the transaction rolls back.
    const int seq = NextSeq(QStringLiteral("CloseSale"), QStringLiteral("iSeq"), db);
    if (seq < 0) {
        ok = false;
        failure = QStringLiteral("no CloseSale key");
    }
    // INPUTDT holds the business date and ITIME the stamp time, and the undo relies on both.
    // SALEGB 'K' is the only kind that UndoLastClose looks for. Columns this kiosk does not track
    // are written as literal 0.
    ok =
        ok
        && run(
            db,
            QStringLiteral(
                "INSERT INTO CLOSESALE (ISEQ, INPUTDT, POSNO, ITIME, READYAMT, CASH, CREDIT, CREDITCNT, DIVAMT, DIVCNT, "
                "SALECNT, MEIPAMT, QTYSUPYO, WONSUPYO, WON50, WON10, WON50000, SALEAMT, INAMT, OUTAMT, SUBTOTAL, "
                "CALCAMT1, CALCAMT2, SALETOTAL1, SALETOTAL2, SALEGB, SMAN, WON10000, WON5000, WON1000, WON500, WON100) "
                "VALUES (:SEQ, :DT, :POS, :TM, :READY, :CASH, :CREDIT, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, :SALEAMT, :INAMT, "
                ":OUTAMT, :SUB, :CALC1, :CALC2, :T1, :T2, 'K', 'Kiosk', :W10000, :W5000, :W1000, :W500, :W100)"),
            {{QStringLiteral(":SEQ"), seq},
             {QStringLiteral(":DT"), saleOrigin},
             {QStringLiteral(":POS"), pos},
             {QStringLiteral(":TM"), stampTime},
             {QStringLiteral(":READY"), r.readyAmt},
             {QStringLiteral(":CASH"), r.cash},
             {QStringLiteral(":CREDIT"), r.credit},
             {QStringLiteral(":SALEAMT"), r.saleAmt},
             {QStringLiteral(":INAMT"), r.inAmt},
             {QStringLiteral(":OUTAMT"), r.outAmt},
             {QStringLiteral(":SUB"), r.subTotal},
             {QStringLiteral(":CALC1"), r.calcAmt1},
             {QStringLiteral(":CALC2"), r.calcAmt2},
             {QStringLiteral(":T1"), r.change1000},
             {QStringLiteral(":T2"), r.change5000},
             {QStringLiteral(":W10000"), r.deposit10000},
             {QStringLiteral(":W5000"), r.deposit5000},
             {QStringLiteral(":W1000"), r.deposit1000},
             {QStringLiteral(":W500"), r.change500},
             {QStringLiteral(":W100"), r.change100}},
            &failure);
    if (ok) {
        QSqlQuery up(db);
        // Closes the TIMEORIGIN rows the shared filter selects: CLOSEDAY becomes the closed
        // business date and GMZ becomes '0'.
        up.prepare(QStringLiteral("UPDATE TIMEORIGIN SET CLOSEDAY = :C, GMZ = '0'") + timeOriginFilter());
        up.bindValue(QStringLiteral(":C"), saleOrigin);
        bindTimeOriginPos(up);
        if (!up.exec()) {
            ok = false;
            failure = up.lastError().text();
        }
    }
    const QVariantMap upTo{{QStringLiteral(":POS"), pos}, {QStringLiteral(":S"), saleOrigin}};
    bool anything = false;
    if (ok) {
        QSqlQuery q(db);
        // RDB$DATABASE supplies a single row, so one query counts both tables. If the count is
        // zero, no archive batch is written, and a later undo finds no batch stamped with this
        // close's time.
        ok = run(db,
                 QStringLiteral("SELECT (SELECT COUNT(*) FROM HSALETOTAL WHERE POSNO = :POS AND MJDT <= :S) + "
                                "(SELECT COUNT(*) FROM HSALE WHERE POSNO = :POS AND MJDT <= :S) FROM RDB$DATABASE"),
                 upTo, &failure, &q);
        anything = ok && q.next() && q.value(0).toInt() > 0;
    }
    if (ok && anything) {
        QVariantMap stamped = upTo;
        stamped.insert(QStringLiteral(":D"), stampDate);
        stamped.insert(QStringLiteral(":T"), stampTime);
        // Copies the lines, then the totals, and deletes only after both copies succeed. The &&
        // chain stops at the first failure, and the rollback undoes any copies already made. MJDT
        // <= :S also sweeps up earlier days of this POS that were never archived. Lines keep ISEQ
        // as ASEQ, and totals keep PSEQ.
        ok = run(db,
                 QStringLiteral("INSERT INTO WHSALE (INPUTDT, INPUTTM, %1, ASEQ) SELECT :D, :T, %1, ISEQ "
                                "FROM HSALE WHERE POSNO = :POS AND MJDT <= :S")
                     .arg(kSaleLineColumns),
                 stamped, &failure)
             && run(db,
                    QStringLiteral("INSERT INTO WHSALETOTAL (SALEDT, SALETM, %1, ASEQ, DIVSEQ) "
                                   "SELECT :D, :T, %1, PSEQ, DIVSEQ FROM HSALETOTAL WHERE POSNO = :POS AND MJDT <= :S")
                        .arg(kSaleTotalColumns),
                    stamped, &failure)
             && run(db, QStringLiteral("DELETE FROM HSALE WHERE POSNO = :POS AND MJDT <= :S"), upTo, &failure)
             && run(db, QStringLiteral("DELETE FROM HSALETOTAL WHERE POSNO = :POS AND MJDT <= :S"), upTo, &failure);
        // Removes this POS group's kitchen rows with status 9 or 10. A group number that is not
        // numeric binds -1.
        if (ok && settings().useKITmonitor) {
            bool groupOk = false;
            const int group = settings().PosGrNo.trimmed().toInt(&groupOk);
            ok = run(db, QStringLiteral("DELETE FROM HKITCHEN WHERE STATUS IN (9, 10) AND POSGR = :G"),
                     {{QStringLiteral(":G"), groupOk ? group : -1}}, &failure);
        }
    }
    return finish(t, ok, &failure, error);
}

bool UndoLastClose(QSqlDatabase db, const QString &saleOrigin, QString *businessDate, QString *error)
{
    QString failure;
    int pos = 0;
    if (!posNumber(&pos, &failure)) {
        if (error)
            *error = failure;
        return false;
    }
    StoreTransaction t(db);
    if (!t.began()) {
        if (error)
            *error = t.errorText();
        return false;
    }
    const QVariantMap posOnly{{QStringLiteral(":POS"), pos}};
    QSqlQuery q(db);
    // The close to take back: this POS's newest record, whatever its date.
    bool ok = run(db,
                  QStringLiteral("SELECT FIRST 1 ISEQ, INPUTDT, ITIME FROM CLOSESALE WHERE POSNO = :POS "
                                 "AND SALEGB = 'K' ORDER BY ISEQ DESC"),
                  posOnly, &failure, &q);
    bool haveClose = false;
    int closeSeq = 0;
    QString closeDay, closeTime;
    // With no close row, haveClose stays false: nothing is restored or deleted, but the day is
    // still reopened below.
    if (ok && q.next()) {
        haveClose = true;
        closeSeq = q.value(0).toInt();
        closeDay = q.value(1).toString().trimmed();
        closeTime = q.value(2).toString().trimmed();
    }
    // Its batch: the newest archive stamp of this POS, when it is the close's own (same time,
    // a date not before the closed day). A close that archived nothing brings nothing back.
    QString batchDate, batchTime;
    if (ok)
        ok = run(db,
                 QStringLiteral("SELECT FIRST 1 D, T FROM (SELECT INPUTDT AS D, INPUTTM AS T FROM WHSALE "
                                "WHERE POSNO = :POS UNION SELECT SALEDT, SALETM FROM WHSALETOTAL WHERE POSNO = :POS) "
                                "ORDER BY D DESC, T DESC"),
                 posOnly, &failure, &q);
    if (ok && q.next()) {
        batchDate = q.value(0).toString().trimmed();
        batchTime = q.value(1).toString().trimmed();
    }
    // The batch is restored only when its stamp time equals the close's ITIME and its date is not
    // before the close's INPUTDT. For example, if this close archived nothing and an older close's
    // batch is the newest, the times differ and nothing is brought back.
    const bool restore = ok && haveClose && !batchDate.isEmpty() && batchTime == closeTime && batchDate >= closeDay;
    if (restore) {
        const QVariantMap batch{
            {QStringLiteral(":POS"), pos}, {QStringLiteral(":D"), batchDate}, {QStringLiteral(":T"), batchTime}};
        // Copies back the lines and then the totals before deleting the batch from the archive, so
        // a failure part way leaves the archive intact after rollback.
        ok = run(db,
                 QStringLiteral("INSERT INTO HSALE (%1, ASEQ) SELECT %1, ASEQ FROM WHSALE "
                                "WHERE POSNO = :POS AND INPUTDT = :D AND INPUTTM = :T")
                     .arg(kSaleLineColumns),
                 batch, &failure)
             && run(db,
                    QStringLiteral("INSERT INTO HSALETOTAL (%1, ASEQ, DIVSEQ) SELECT %1, ASEQ, DIVSEQ FROM WHSALETOTAL "
                                   "WHERE POSNO = :POS AND SALEDT = :D AND SALETM = :T")
                        .arg(kSaleTotalColumns),
                    batch, &failure)
             && run(db, QStringLiteral("DELETE FROM WHSALE WHERE POSNO = :POS AND INPUTDT = :D AND INPUTTM = :T"),
                    batch, &failure)
             && run(db, QStringLiteral("DELETE FROM WHSALETOTAL WHERE POSNO = :POS AND SALEDT = :D AND SALETM = :T"),
                    batch, &failure);
    }
    // The close row is deleted even when no batch was restored.
    if (ok && haveClose)
        ok = run(db, QStringLiteral("DELETE FROM CLOSESALE WHERE ISEQ = :SEQ AND POSNO = :POS AND SALEGB = 'K'"),
                 {{QStringLiteral(":SEQ"), closeSeq}, {QStringLiteral(":POS"), pos}}, &failure);
    // The reopened day: the newest sale date of this POS still in the sale tables, else the
    // closed day, else the business date as it stands; never an empty date.
    QString reopened, newCloseDay;
    if (ok)
        ok = run(db, QStringLiteral("SELECT MAX(MJDT) FROM HSALETOTAL WHERE POSNO = :POS"), posOnly, &failure, &q);
    if (ok && q.next())
        reopened = q.value(0).toString().trimmed();
    // Falls back to the closed day, then to the current business date, when no sales remain in
    // HSALETOTAL for this POS.
    if (reopened.isEmpty())
        reopened = haveClose ? closeDay : saleOrigin;
    // A reopened value that is not a valid business date fails the whole undo and rolls everything
    // back.
    if (ok && !isBusinessDate(reopened)) {
        ok = false;
        failure = QStringLiteral("no business date to reopen");
    }
    if (ok)
        ok = run(db, QStringLiteral("SELECT MAX(MJDT) FROM WHSALETOTAL WHERE POSNO = :POS"), posOnly, &failure, &q);
    // newCloseDay is the newest archived sale date still left, or empty when the archive holds
    // nothing for this POS, because MAX returns NULL.
    if (ok && q.next())
        newCloseDay = q.value(0).toString().trimmed();
    if (ok) {
        QSqlQuery up(db);
        // GMZ '1' marks the day as open again, and CLOSEDAY steps back to the newest remaining
        // archived date.
        up.prepare(QStringLiteral("UPDATE TIMEORIGIN SET GMZ = '1', OPENDAY = :O, CLOSEDAY = :C") + timeOriginFilter());
        up.bindValue(QStringLiteral(":O"), reopened);
        up.bindValue(QStringLiteral(":C"), newCloseDay);
        bindTimeOriginPos(up);
        if (!up.exec()) {
            ok = false;
            failure = up.lastError().text();
        }
    }
    // Releases q's open result set before the transaction commits.
    q.finish();
    if (!finish(t, ok, &failure, error))
        return false;
    *businessDate = reopened;
    return true;
}

bool SaleMoveCancel(QSqlDatabase db)
{
    // The default-constructed database is invalid, so the store's database is used in its place.
    if (!db.isValid())
        db = storeDb();
    const auto &msg = storeLang().sMSG_ARRAY_COMMON;
    // Only the "mrOK" answer proceeds; any other reply ends here with nothing changed.
    if (DunmoMsg(msg[DSP_MSG_COMMON_UNDO_CLOSE_ASK], 1) != QLatin1String("mrOK"))
        return false;
    QString reopened, error;
    if (!UndoLastClose(db, businessDay().SALEORIGIN, &reopened, &error)) {
        DunmoMsg(msg[DSP_MSG_COMMON_UNDO_CLOSE_FAILED] + QStringLiteral(" :") + error, 2);
        return false;
    }
    // The in-memory business day changes only after the undo has committed, so a failed undo
    // leaves it as it was.
    TBusinessDay &day = businessDay();
    day.OpenStatus = QStringLiteral("1");
    day.SALEORIGIN = reopened;
    day.oSaleOrigin = reopened;
    DunmoMsg(msg[DSP_MSG_COMMON_CLOSE_UNDONE], 2);
    return true;
}
