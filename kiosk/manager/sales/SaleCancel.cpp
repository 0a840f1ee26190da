/*
 * Stores the cancellation of a sale as a new sale whose amounts are the negatives of the original,
 * and reads what an interrupted earlier attempt already reversed. findPriorReversal combines the
 * Van row, the cash-receipt row, the money guard's record and the cash journal into a
 * PriorReversal, so the caller can reuse a reversal instead of asking again. storeSaleCancel,
 * inside one StoreTransaction, marks the original totals row and copies it, its item lines and its
 * coupon row negated under the new key, and marks the approval or receipt row. cancellationRow
 * builds the matching list row from the same input, cancelKitchenRows clears the kitchen monitor
 * in its own transaction, and vorlaProductList frames item lines with control characters.
 */
#include "manager/sales/SaleCancel.h"

#include "core/store/DataModule.h"
#include "core/runtime/Log.h"
#include "core/store/Numbering.h"
#include "sale/MoneyGuard.h"
#include "core/store/StoreTransaction.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// Year, month, day, hour, minute and second with no separators, always 14 digits; used for
// INPUTDT, UPDATEDT, ITIME, OTIME and the kitchen DTIME.
QString stamp(const QDateTime &t)
{
    return t.toString(QStringLiteral("yyyyMMddHHmmss"));
}

// The message and SQL text of the first statement that failed, carried out of storeSaleCancel's
// lambda so they can be reported after the rollback.
struct Failure
{
    QString error, statement;
};

// The columns of `target` taken from `source`, with `set` applied; inserted into `target`.
bool insertCopy(QSqlDatabase db, const QString &target, const QSqlRecord &source, const QHash<QString, QVariant> &set,
                Failure *f)
{
    // Columns come from the target table, not the source record: a source column the target lacks
    // is dropped, and a target column found in neither `set` nor `source` is left out of the
    // INSERT entirely.
    const QSqlRecord columns = db.record(target);
    QStringList names, params;
    QVariantList values;
    for (int i = 0; i < columns.count(); ++i) {
        // Upper-cased so it matches the upper-case keys every caller puts into `set`.
        const QString name = columns.fieldName(i).toUpper();
        QVariant v;
        if (set.contains(name))
            v = set.value(name);
        else if (source.indexOf(name) >= 0)
            v = source.value(name);
        else
            continue;
        names << name;
        // Placeholders are numbered by position among the kept columns only, so :p0, :p1… stay
        // contiguous when columns are skipped and params[i] always pairs with values[i].
        params << QStringLiteral(":p%1").arg(values.size());
        values << v;
    }
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(target, names.join(QLatin1Char(',')), params.join(QLatin1Char(',')));
    QSqlQuery q(db);
    q.prepare(sql);
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(params[i], values[i]);
    // Earlier inserts are not undone here; the caller's transaction rolls them back.
    if (!q.exec()) {
        *f = {q.lastError().text(), sql};
        return false;
    }
    return true;
}

// Reads the column as a 64-bit integer and flips its sign: 1500 becomes -1500, while a null or
// non-numeric value becomes 0.
qint64 negated(const QSqlRecord &r, const char *name)
{
    return -r.value(QLatin1String(name)).toLongLong();
}

} // namespace

namespace {

// The guard's word on a reversal of the sale's payment `ref` (an approval number).
struct GuardWord
{
    // done when the guard reports the reversal as completed, pending when it reports one still in
    // progress (Busy).
    bool done = false, pending = false;
    // The earlier reversal's row, filled only when done.
    qint64 rowKey = 0;
    // Set only for a NoStore verdict, with the guard's reason.
    QString error;
};
// A blank reference returns all flags false at once, read as "nothing on record". Otherwise the
// guard is asked about this effect for the sale's key (mjdt, posNo, pseq) with the trimmed
// reference; any verdict other than Done, Busy or NoStore also leaves every flag false and no
// error.
GuardWord reversalOnRecord(QSqlDatabase db, const SaleRow &row, moneyguard::Effect effect, const QString &ref)
{
    GuardWord w;
    if (ref.trimmed().isEmpty())
        return w;
    const moneyguard::Verdict v = moneyguard::MoneyGuard(db).check(moneyguard::Request::forThing(
        moneyguard::For::sale(row.mjdt, row.posNo, row.pseq), effect, 0, {}, {}, ref.trimmed()));
    w.done = v.go == moneyguard::Go::Done;
    w.pending = v.go == moneyguard::Go::Busy;
    w.rowKey = w.done ? v.earlier.rowKey : 0;
    if (v.go == moneyguard::Go::NoStore)
        w.error = v.why;
    return w;
}

} // namespace

// Each section returns at its first database or guard error with p.error set and only the flags
// found so far, so callers must decide nothing from the flags then.
PriorReversal findPriorReversal(QSqlDatabase db, const SaleRow &row)
{
    PriorReversal p;
    QSqlQuery q(db);
    // The card side is read only when the sale has a Van row; STRS "1" on any row with that key
    // counts as reversed.
    if (row.regSeq > 0) {
        q.prepare(QStringLiteral("SELECT STRS FROM VAN WHERE ISEQ = :K"));
        q.bindValue(QStringLiteral(":K"), row.regSeq);
        if (!q.exec()) {
            p.error = q.lastError().text();
            return p;
        }
        while (q.next())
            p.card = p.card || q.value(0).toString().trimmed() == QLatin1String("1");
        // Both the card and the Vorla cancellation are asked with the same approval number, since
        // either could have reversed the payment.
        for (const moneyguard::Effect effect : {moneyguard::Effect::CardCancel, moneyguard::Effect::VorlaCancel}) {
            const GuardWord w = reversalOnRecord(db, row, effect, row.regNo);
            if (!w.error.isEmpty()) {
                p.error = w.error;
                return p;
            }
            if (w.done) {
                p.card = true;
                // The first Done answer supplies cardKey; a later one does not replace it.
                p.cardKey = p.cardKey > 0 ? p.cardKey : int(w.rowKey);
            }
            p.cardPending = p.cardPending || w.pending;
        }
        // A known reversal wins over an open request: pending is reported only when no reversal
        // was found.
        p.cardPending = p.cardPending && !p.card;
    }
    // The cash-receipt side is read only when the sale has a receipt row, and the guard is asked
    // with sendGb as the reference.
    if (row.ordNo > 0) {
        q.prepare(QStringLiteral("SELECT CANGB FROM HCASHRECPAPPR WHERE REGNO = :K"));
        q.bindValue(QStringLiteral(":K"), row.ordNo);
        if (!q.exec()) {
            p.error = q.lastError().text();
            return p;
        }
        while (q.next())
            p.cashReceipt = p.cashReceipt || q.value(0).toString().trimmed() == QLatin1String("1");
        const GuardWord w = reversalOnRecord(db, row, moneyguard::Effect::CashReceiptCancel, row.sendGb);
        if (!w.error.isEmpty()) {
            p.error = w.error;
            return p;
        }
        if (w.done) {
            p.cashReceipt = true;
            p.receiptKey = int(w.rowKey);
        }
        // Same rule as the card: pending only when the receipt is not already known as cancelled.
        p.receiptPending = !p.cashReceipt && w.pending;
    }
    // A refund row carries no order stamp; the sale's own change voucher does.
    q.prepare(QStringLiteral("SELECT COUNT(*) FROM KIOSK_CASH WHERE SALEGB = '1' AND MJDT = :D AND POSNO = :P "
                             "AND PSEQ = :S AND COALESCE(ORDSTAMP, '') = ''"));
    // The journal counts refund rows by the sale's key; posNo is bound as text here.
    q.bindValue(QStringLiteral(":D"), row.mjdt);
    q.bindValue(QStringLiteral(":P"), QString::number(row.posNo));
    q.bindValue(QStringLiteral(":S"), row.pseq);
    // COUNT(*) always yields a row when it runs, so a missing row means the query itself failed.
    if (!q.exec() || !q.next()) {
        p.error = q.lastError().text();
        return p;
    }
    p.refund = q.value(0).toInt() > 0;
    return p;
}

// Reads from HSALETOTAL/HSALE when row.source is 1 and from WHSALETOTAL/WHSALE otherwise, but
// always writes the cancellation into HSALETOTAL/HSALE. All writes run in `run`, which stops at
// the first failure with the reason in f, or in result.end for an already marked sale.
SaleCancelResult storeSaleCancel(QSqlDatabase db, const SaleCancelInput &in)
{
    SaleCancelResult result;
    const SaleRow &r = in.row;
    const bool current = r.source == 1;
    const QString totals = current ? QStringLiteral("HSALETOTAL") : QStringLiteral("WHSALETOTAL");
    const QString lines = current ? QStringLiteral("HSALE") : QStringLiteral("WHSALE");
    const QString now = stamp(in.now);
    const QString today = in.now.toString(QStringLiteral("yyyyMMdd"));
    Failure f;

    auto run = [&]() -> bool {
        // The cancellation copies who changed the sale last as it stood before this mark.
        QString sql = QStringLiteral("SELECT UPDATEID, UPDATEDT FROM %1 WHERE MJDT = :D AND POSNO = :P AND PSEQ = :S")
                          .arg(totals);
        QSqlQuery before(db);
        before.prepare(sql);
        before.bindValue(QStringLiteral(":D"), r.mjdt);
        before.bindValue(QStringLiteral(":P"), r.posNo);
        before.bindValue(QStringLiteral(":S"), r.pseq);
        if (!before.exec()) {
            f = {before.lastError().text(), sql};
            return false;
        }
        // A missing sale gives null values here; the UPDATE below then changes no row and the
        // attempt ends as AlreadyCancelled.
        const bool found = before.next();
        const QVariant updateId = found ? before.value(0) : QVariant();
        const QVariant updateDt = found ? before.value(1) : QVariant();
        // Then the mark: a sale marked meanwhile changes no row and nothing is written.
        sql = QStringLiteral("UPDATE %1 SET CANGB = '1', CANDT = :T, CANMAN = 'self', UPDATEDT = :N, "
                             "UPDATEID = 'self' WHERE MJDT = :D AND POSNO = :P AND PSEQ = :S "
                             "AND COALESCE(CANGB, '') <> '1' AND TOTALAMT >= 0")
                  .arg(totals);
        // TOTALAMT >= 0 also keeps a negative totals row, itself a cancellation, from ever being
        // marked.
        QSqlQuery q(db);
        q.prepare(sql);
        q.bindValue(QStringLiteral(":T"), today);
        q.bindValue(QStringLiteral(":N"), now);
        q.bindValue(QStringLiteral(":D"), r.mjdt);
        q.bindValue(QStringLiteral(":P"), r.posNo);
        q.bindValue(QStringLiteral(":S"), r.pseq);
        if (!q.exec()) {
            f = {q.lastError().text(), sql};
            return false;
        }
        // Exactly one row must change. Zero means already marked, negative or missing, all
        // reported as AlreadyCancelled with no error text; returning false still rolls the
        // transaction back.
        if (q.numRowsAffected() != 1) {
            result.end = SaleCancelResult::End::AlreadyCancelled;
            return false;
        }

        sql = QStringLiteral("SELECT * FROM %1 WHERE MJDT = :D AND POSNO = :P AND PSEQ = :S").arg(totals);
        q.prepare(sql);
        q.bindValue(QStringLiteral(":D"), r.mjdt);
        q.bindValue(QStringLiteral(":P"), r.posNo);
        q.bindValue(QStringLiteral(":S"), r.pseq);
        if (!q.exec() || !q.next()) {
            f = {q.lastError().type() != QSqlError::NoError ? q.lastError().text() : QStringLiteral("sale not found"),
                 sql};
            return false;
        }
        // Read after the mark, so t already holds CANGB "1" and UPDATEID "self"; the entries below
        // blank the cancel columns and restore the update stamp read before the mark.
        const QSqlRecord t = q.record();
        // The copy gets the new key: this POS, today as PNDT, the reserved newPseq and the current
        // business date.
        QHash<QString, QVariant> set;
        set[QStringLiteral("POSNO")] = in.posNo;
        set[QStringLiteral("PNDT")] = today;
        set[QStringLiteral("PSEQ")] = in.newPseq;
        set[QStringLiteral("MJDT")] = in.businessDate;
        for (const char *c : {"TOTALAMT", "CASH", "CREDIT", "ADVAMT", "GIFTAMT", "POINTAMT", "DIVAMT", "SALEAMT",
                              "ACCEPTAMT", "VAT", "SVCAMT", "GAKSU", "SALEAMT2"})
            set[QLatin1String(c)] = negated(t, c);
        set[QStringLiteral("RECVAMT")] = 0;
        set[QStringLiteral("SENDAMT")] = 0;
        // GIFTCARD is text: blank becomes "0" and "3000" becomes "-3000"; a non-numeric value also
        // becomes "0".
        const QString gift = t.value(QStringLiteral("GIFTCARD")).toString().trimmed();
        set[QStringLiteral("GIFTCARD")] = gift.isEmpty() ? QStringLiteral("0") : QString::number(-gift.toLongLong());
        // The new approval row goes into REGSEQ for "Credit" and into ORDNO for "Cash"; the other
        // column, and both when kind is empty, stay 0.
        set[QStringLiteral("REGSEQ")] = in.kind == QLatin1String("Credit") ? in.approvalRow : 0;
        set[QStringLiteral("PREGSEQ")] = in.pointRow;
        set[QStringLiteral("INPUTID")] = QStringLiteral("self");
        set[QStringLiteral("INPUTDT")] = now;
        set[QStringLiteral("CANGB")] = QString();
        set[QStringLiteral("CANDT")] = QString();
        set[QStringLiteral("CANMAN")] = QString();
        // SENDGB ties the cancellation to the original's bill number.
        set[QStringLiteral("SENDGB")] = r.billNo;
        set[QStringLiteral("ORDNO")] = in.kind == QLatin1String("Cash") ? in.approvalRow : 0;
        set[QStringLiteral("DTIME")] = 0;
        set[QStringLiteral("ITIME")] = now;
        set[QStringLiteral("OTIME")] = now;
        set[QStringLiteral("ASEQ")] = 0;
        set[QStringLiteral("DIVSEQ")] = 0;
        set[QStringLiteral("UPDATEID")] = updateId;
        set[QStringLiteral("UPDATEDT")] = updateDt;
        if (!insertCopy(db, QStringLiteral("HSALETOTAL"), t, set, &f))
            return false;

        sql = QStringLiteral("SELECT * FROM %1 WHERE MJDT = :D AND POSNO = :P AND PSEQ = :S").arg(lines);
        q.prepare(sql);
        q.bindValue(QStringLiteral(":D"), r.mjdt);
        q.bindValue(QStringLiteral(":P"), r.posNo);
        q.bindValue(QStringLiteral(":S"), r.pseq);
        if (!q.exec()) {
            f = {q.lastError().text(), sql};
            return false;
        }
        // Every source line gets one negated copy; QTY 2 and AMOUNT 9000 become -2 and -9000, PNTM
        // takes the line's OTIME and CHECKIN the HHmmss of in.now.
        QList<QSqlRecord> items;
        while (q.next())
            items << q.record();
        for (const QSqlRecord &line : items) {
            QHash<QString, QVariant> s;
            s[QStringLiteral("POSNO")] = in.posNo;
            s[QStringLiteral("PNDT")] = today;
            s[QStringLiteral("PSEQ")] = in.newPseq;
            s[QStringLiteral("MJDT")] = in.businessDate;
            s[QStringLiteral("PNTM")] = line.value(QStringLiteral("OTIME"));
            for (const char *c : {"QTY", "AMOUNT", "DCAMT", "YU", "UNIT"})
                s[QLatin1String(c)] = negated(line, c);
            s[QStringLiteral("SMAN")] = QStringLiteral("self");
            s[QStringLiteral("CHECKIN")] = in.now.toString(QStringLiteral("HHmmss"));
            s[QStringLiteral("ASEQ")] = 0;
            if (!insertCopy(db, QStringLiteral("HSALE"), line, s, &f))
                return false;
        }

        // The reversal's own row marks what it cancelled; one the network made but that could not
        // be stored left the mark undone.
        if (in.kind == QLatin1String("Credit") && r.regSeq > 0) {
            // The STRS condition leaves a row already marked alone, and zero changed rows is not
            // treated as an error.
            sql = QStringLiteral("UPDATE VAN SET STRS = '1' WHERE ISEQ = :K AND COALESCE(STRS, '') <> '1'");
            q.prepare(sql);
            q.bindValue(QStringLiteral(":K"), r.regSeq);
            if (!q.exec()) {
                f = {q.lastError().text(), sql};
                return false;
            }
        }
        // Only for a sale that carries a receipt reference, the same condition findPriorReversal
        // uses to look for a receipt reversal.
        if (in.kind == QLatin1String("Cash") && r.ordNo > 0 && !r.sendGb.trimmed().isEmpty()) {
            sql =
                QStringLiteral("UPDATE HCASHRECPAPPR SET CANGB = '1' WHERE REGNO = :K AND COALESCE(CANGB, '') <> '1'");
            q.prepare(sql);
            q.bindValue(QStringLiteral(":K"), r.ordNo);
            if (!q.exec()) {
                f = {q.lastError().text(), sql};
                return false;
            }
        }

        if (r.dseq > 0) {
            // The new HDC.ISEQ is reserved before the copy; a value of 0 or less stops the whole
            // cancellation.
            result.couponRow = NextSeq(QStringLiteral("HDC"), QStringLiteral("ISEQ"), db);
            if (result.couponRow <= 0) {
                f = {QStringLiteral("no coupon row number"), QStringLiteral("NextSeq HDC.ISEQ")};
                return false;
            }
            sql = QStringLiteral("SELECT * FROM HDC WHERE ISEQ = :K");
            q.prepare(sql);
            q.bindValue(QStringLiteral(":K"), r.dseq);
            if (!q.exec() || !q.next()) {
                f = {q.lastError().type() != QSqlError::NoError ? q.lastError().text()
                                                                : QStringLiteral("coupon row not found"),
                     sql};
                return false;
            }
            const QSqlRecord dc = q.record();
            QHash<QString, QVariant> s;
            // The coupon copy keeps every other column of the original row, with this POS, the new
            // ISEQ, a negated AMOUNT and the business date.
            s[QStringLiteral("CPOSNO")] = in.posNo;
            s[QStringLiteral("ISEQ")] = result.couponRow;
            s[QStringLiteral("AMOUNT")] = negated(dc, "AMOUNT");
            s[QStringLiteral("SALEDT")] = in.businessDate;
            if (!insertCopy(db, QStringLiteral("HDC"), dc, s, &f))
                return false;
        }
        return true;
    };

    StoreTransaction t(db);
    if (!t.began()) {
        result.error = t.errorText();
        return result;
    }
    // After a rollback the reserved coupon row no longer exists, so couponRow is cleared;
    // AlreadyCancelled carries no error because f was never filled for it.
    if (!run()) {
        t.rollback();
        result.couponRow = 0;
        if (result.end != SaleCancelResult::End::AlreadyCancelled) {
            result.error = f.error;
            result.statement = f.statement;
        }
        return result;
    }
    QString error;
    // A failed commit is reported with "COMMIT" as the statement and also clears couponRow.
    if (!t.commit(&error)) {
        result.error = error;
        result.statement = QStringLiteral("COMMIT");
        result.couponRow = 0;
        return result;
    }
    result.end = SaleCancelResult::End::Stored;
    return result;
}

// Sets the kitchen rows matching order (as TABLENO), POS and item time to quantity 0, status 2 and
// ISEQ 9999999, with DTIME now. *statement is filled before anything runs, so it is set even when
// the transaction cannot begin.
bool cancelKitchenRows(QSqlDatabase db, int orderNo, const QString &posNo, const QString &itemStamp,
                       const QDateTime &now, QString *error, QString *statement)
{
    const QString sql = QStringLiteral("UPDATE HKITCHEN SET QTY = 0, STATUS = 2, ISEQ = 9999999, DTIME = :N, "
                                       "FILLER2 = :F WHERE TABLENO = :T AND POSNO = :P AND ITIME = :I");
    *statement = sql;
    StoreTransaction t(db);
    if (!t.began()) {
        *error = t.errorText();
        return false;
    }
    QSqlQuery q(db);
    q.prepare(sql);
    q.bindValue(QStringLiteral(":N"), stamp(now));
    // FILLER2 takes six characters from position 8 of the trimmed item stamp: for a stamp in
    // stamp()'s form that is its HHmmss, e.g. ...140509 gives 140509; a stamp of 8 characters or
    // fewer gives 0.
    q.bindValue(QStringLiteral(":F"), itemStamp.trimmed().mid(8, 6).toInt());
    q.bindValue(QStringLiteral(":T"), orderNo);
    q.bindValue(QStringLiteral(":P"), posNo.trimmed().toInt());
    q.bindValue(QStringLiteral(":I"), itemStamp.trimmed());
    if (!q.exec()) {
        *error = q.lastError().text();
        t.rollback();
        return false;
    }
    // Matching no kitchen row is not an error; only the commit's result is returned.
    return t.commit(error);
}

SaleRow cancellationRow(const SaleCancelInput &in, const SaleCancelResult &stored)
{
    const SaleRow &c = in.row;
    SaleRow n;
    // The bill number is YYMMDD of the business date, the POS padded to 2 digits and the new
    // sequence padded to 4, e.g. POS 3 and sequence 57 give YYMMDD-03-0057.
    n.billNo = in.businessDate.mid(2, 6) + QLatin1Char('-')
               + QString::number(in.posNo).rightJustified(2, QLatin1Char('0')) + QLatin1Char('-')
               + QString::number(in.newPseq).rightJustified(4, QLatin1Char('0'));
    n.time = in.now.toString(QStringLiteral("HH:mm"));
    n.total = -c.total;
    const bool credit = in.kind == QLatin1String("Credit");
    const bool cash = in.kind == QLatin1String("Cash");
    // Only the paid part of this kind is negated and carries its approval; the other part is 0.
    n.credit = credit ? -c.credit : 0;
    n.regNo = credit ? c.regNo : QString();
    n.cash = cash ? -c.cash : 0;
    n.sendGb = c.billNo;
    n.regSeq = credit ? in.approvalRow : 0;
    n.ordNo = cash ? in.approvalRow : 0;
    n.mjdt = in.businessDate;
    n.posNo = in.posNo;
    n.pseq = in.newPseq;
    n.source = 1;
    n.otime = stamp(in.now);
    n.vat = -c.vat;
    n.recvAmt = 0;
    n.sendAmt = 0;
    n.saleAmt = -c.saleAmt;
    n.acceptAmt = -c.acceptAmt;
    // The coupon row comes from the stored result, so it is 0 unless storeSaleCancel committed a
    // coupon copy.
    n.dseq = stored.couponRow;
    n.tableNo = c.tableNo;
    n.pregSeq = in.pointRow;
    return n;
}

// An item with code A1, name Tea, danga 2500 and qty 1 gives STX A1 SOH Tea SOH -2500 SOH -1 ETX;
// an empty list gives STX ETX.
QString vorlaProductList(const QList<SaleItemLine> &items)
{
    const QChar soh(0x01);
    QStringList parts;
    for (const SaleItemLine &l : items)
        parts << l.stockCode.trimmed() + soh + l.name.trimmed() + soh + QLatin1Char('-') + QString::number(l.danga)
                     + soh + QLatin1Char('-') + l.qty.trimmed();
    return QChar(0x02) + parts.join(soh) + QChar(0x03);
}
