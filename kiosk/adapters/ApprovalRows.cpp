/*
 * Writes card and cash-receipt approval rows into the store database and finds them again. Each
 * save draws a key from the generator, inserts the row with its texts cut to the column lengths,
 * and for a cancellation marks the earlier row by its key and this kiosk's POS number, all in one
 * transaction unless the caller owns it. The lookups cut values the same way, so they compare
 * equal with what the inserts stored. storeVanRow and storeCashReceiptRow wrap the saves: they
 * return the new key, or log the approval with sensitive numbers masked and return 0.
 */
#include "adapters/ApprovalRows.h"

#include "core/store/DataModule.h"
#include "core/runtime/Log.h"
#include "core/store/Numbering.h"
#include "core/store/StoreTransaction.h"

#include <QSqlError>
#include <QSqlQuery>
#include <array>

namespace {

// Column lengths of the store's tables. Answers of the networks are untrusted: a value longer
// than its column is cut here rather than losing the row of a charged card.
constexpr std::array<int, 29> kVanWidths = {0,  10, 2,  20, 14,  40, 10, 14, 100, 100, 20, 64, 20, 64, 20,
                                            20, 10, 40, 1,  100, 40, 40, 20, 40,  2,   20, 20, 10, 10};

// The cut counts QString characters; a null or short value passes through unchanged.
QString fit(const QString &value, int width)
{
    return value.left(width);
}

QString sqlError(const QSqlQuery &q)
{
    return q.lastError().text();
}

// Keys come from the store's generators (NextSeq), so kiosks sharing one database never
// store the same key; -1 when no key could be drawn.
int nextKey(QSqlDatabase &db, const char *table, const char *column, QString *error)
{
    // A negative key is the only failure signal. `error` is written without a check here, so
    // callers must pass a valid pointer, which the save methods do.
    const int key = NextSeq(QLatin1String(table), QLatin1String(column), db);
    if (key < 0)
        *error = QStringLiteral("%1.%2: no key (%3)")
                     .arg(QLatin1String(table), QLatin1String(column), db.lastError().text());
    return key;
}

// Marks the row a cancellation cancels: `sql` binds that row's key and this kiosk's POS number.
// Fails with `missing` as the error when no row carries both.
bool markCancelled(QSqlDatabase &db, const QString &sql, const QString &keyName, int cancelledKey,
                   const QString &posName, const QVariant &posNo, const QString &missing, QString *error)
{
    QSqlQuery mark(db);
    mark.prepare(sql);
    mark.bindValue(keyName, cancelledKey);
    mark.bindValue(posName, posNo);
    if (!mark.exec()) {
        *error = sqlError(mark);
        return false;
    }
    // An update that succeeds but touches no row still fails, so a cancellation is never stored
    // without the row it cancels.
    if (mark.numRowsAffected() < 1) {
        *error = missing;
        return false;
    }
    return true;
}

} // namespace

QVariantList VanRow::values() const
{
    // This order must match the VAN table's columns and kVanWidths index for index, because the
    // insert binds positionally.
    return {ISEQ,     STX,     TRS,    TERMNO,  CustNo,   SERINO,    STATUS,    SALEDATE, MESSAGE1, MESSAGE2,
            PASSNO,   CRDKND,  SNDCOD, RCVNAM,  RCVCOD,   SHOPNO,    WRKINDEX,  WRKKEY,   STRS,     NOTICE,
            USERINFO, SAFEGRD, FILLER, TRKDATA, MONTHDIV, TOTAMOUNT, SRVAMOUNT, ETX,      CR};
}

QString vanPosNo(const AdapterContext &ctx)
{
    // Trimmed, so " 3 " and "3" give the same CR.
    return ctx.CurPosNO.trimmed();
}

int cashReceiptPosNo(const AdapterContext &ctx)
{
    bool ok = false;
    const int n = ctx.CurPosNO.trimmed().toInt(&ok);
    // "07" gives 7; an empty or non-numeric POS number gives 99, the same value as
    // CashReceiptRow's default VanFee.
    return ok ? n : 99;
}

SqlApprovalStore::SqlApprovalStore(QSqlDatabase db, bool callerOwnsTransaction)
    : m_db(std::move(db))
    , m_callerOwns(callerOwnsTransaction)
{
}

template <typename Body> bool SqlApprovalStore::inTransaction(Body body, QString *error)
{
    // The caller's open transaction takes the work: nothing is begun or committed here.
    if (m_callerOwns)
        return body(error);
    StoreTransaction t(m_db);
    if (!t.began()) {
        *error = t.errorText();
        return false;
    }
    // A failed body returns before any commit, so this call commits none of its rows.
    if (!body(error))
        return false;
    // a refused commit leaves nothing open that would hold the rows from other kiosks
    if (t.commit())
        return true;
    *error = t.errorText();
    return false;
}

bool SqlApprovalStore::saveVan(VanRow &row, int cancelledKey, QString *error)
{
    QString ignored;
    // err is always a valid target, since nextKey and the lambda write the error without a null
    // check.
    QString &err = error ? *error : ignored;
    // Works on a copy, so the caller's row keeps its old ISEQ unless the whole call succeeded.
    VanRow stored = row;
    const bool ok = inTransaction(
        [&](QString *e) {
            stored.ISEQ = nextKey(m_db, "VAN", "ISEQ", e);
            if (stored.ISEQ < 0)
                return false;
            const QVariantList values = stored.values();
            QStringList names;
            // The placeholders :v0 to :v28 are one per value, in column order.
            for (int i = 0; i < values.size(); ++i)
                names << QStringLiteral(":v%1").arg(i);
            QSqlQuery q(m_db);
            q.prepare(QStringLiteral("INSERT INTO VAN VALUES (%1)").arg(names.join(QLatin1Char(','))));
            for (int i = 0; i < values.size(); ++i) {
                const QVariant v = values[i];
                // The key is bound as a number. Every other value is cut to its column length: a
                // 30-character PASSNO keeps its first 20.
                q.bindValue(names[i], i == 0 ? v : QVariant(fit(v.toString(), kVanWidths[size_t(i)])));
            }
            if (!q.exec()) {
                *e = sqlError(q);
                return false;
            }
            // Only a row with TRS "CD" marks an earlier row; an approval is complete after the
            // insert.
            if (!stored.isCancellation())
                return true;
            // The mark runs after the insert in the same transaction; if it fails, the whole call
            // fails.
            return markCancelled(
                m_db, QStringLiteral("UPDATE VAN SET STRS = '1' WHERE ISEQ = :ISEQ AND CR = :CR"),
                QStringLiteral(":ISEQ"), cancelledKey, QStringLiteral(":CR"),
                fit(stored.CR, kVanWidths.back()), // as the insert cut it
                QStringLiteral("취소할 승인자료가 없습니다 (ISEQ %1, POS %2)").arg(cancelledKey).arg(stored.CR), e);
        },
        &err);
    if (ok)
        row.ISEQ = stored.ISEQ;
    return ok;
}

bool SqlApprovalStore::saveCashReceipt(CashReceiptRow &row, int cancelledKey, QString *error)
{
    QString ignored;
    QString &err = error ? *error : ignored;
    // key stays 0 unless the body draws one; row.REGNO is set only after success.
    int key = 0;
    const bool ok = inTransaction(
        [&](QString *e) {
            key = nextKey(m_db, "HCASHRECPAPPR", "REGNO", e);
            if (key < 0)
                return false;
            QSqlQuery q(m_db);
            q.prepare(QStringLiteral(
                "INSERT INTO HCASHRECPAPPR (INPUTDT, REGNO, OGMZNO, CARDNO, SERIALNO, SENDCOMP, SENDDT, SENDTM, "
                "APPRNO, RTNCD, GMZNO, GRDT, GRTM, APPRGB, WCC, TRACKII, POINT, OREGDT, OREGNO, BPOINT, GPOINT, "
                "NPOINT, OGPOINT, ONPOINT, VANFEE) VALUES (:INPUTDT, :REGNO, :OGMZNO, :CARDNO, :SERIALNO, "
                ":SENDCOMP, :SENDDT, :SENDTM, :APPRNO, :RTNCD, :GMZNO, :GRDT, :GRTM, :APPRGB, :WCC, :TRACKII, "
                ":POINT, :OREGDT, :OREGNO, :BPOINT, :GPOINT, :NPOINT, :OGPOINT, :ONPOINT, :VanFee)"));
            q.bindValue(QStringLiteral(":INPUTDT"), fit(row.INPUTDT, 8));
            // REGNO is stored as its decimal text.
            q.bindValue(QStringLiteral(":REGNO"), QString::number(key));
            q.bindValue(QStringLiteral(":OGMZNO"), fit(row.OGMZNO, 20));
            q.bindValue(QStringLiteral(":CARDNO"), fit(row.CARDNO, 40));
            q.bindValue(QStringLiteral(":SERIALNO"), fit(row.SERIALNO, 20));
            // SENDCOMP, the point amounts and VanFee are numbers and are bound uncut.
            q.bindValue(QStringLiteral(":SENDCOMP"), row.SENDCOMP);
            q.bindValue(QStringLiteral(":SENDDT"), fit(row.SENDDT, 8));
            q.bindValue(QStringLiteral(":SENDTM"), fit(row.SENDTM, 6));
            q.bindValue(QStringLiteral(":APPRNO"), fit(row.APPRNO, 40));
            q.bindValue(QStringLiteral(":RTNCD"), fit(row.RTNCD, 2));
            q.bindValue(QStringLiteral(":GMZNO"), fit(row.GMZNO, 40));
            q.bindValue(QStringLiteral(":GRDT"), fit(row.GRDT, 8));
            q.bindValue(QStringLiteral(":GRTM"), fit(row.GRTM, 6));
            q.bindValue(QStringLiteral(":APPRGB"), fit(row.APPRGB, 2));
            q.bindValue(QStringLiteral(":WCC"), fit(row.WCC, 1));
            q.bindValue(QStringLiteral(":TRACKII"), fit(row.TRACKII, 40));
            q.bindValue(QStringLiteral(":POINT"), row.POINT);
            q.bindValue(QStringLiteral(":OREGDT"), fit(row.OREGDT, 8));
            q.bindValue(QStringLiteral(":OREGNO"), fit(row.OREGNO, 20));
            q.bindValue(QStringLiteral(":BPOINT"), row.BPOINT);
            q.bindValue(QStringLiteral(":GPOINT"), row.GPOINT);
            q.bindValue(QStringLiteral(":NPOINT"), row.NPOINT);
            q.bindValue(QStringLiteral(":OGPOINT"), row.OGPOINT);
            q.bindValue(QStringLiteral(":ONPOINT"), row.ONPOINT);
            q.bindValue(QStringLiteral(":VanFee"), row.VanFee);
            if (!q.exec()) {
                *e = sqlError(q);
                return false;
            }
            // Only an APPRGB of "02" marks an earlier receipt.
            if (!row.isCancellation())
                return true;
            return markCancelled(
                m_db, QStringLiteral("UPDATE HCASHRECPAPPR SET CANGB = '1' WHERE REGNO = :REGNO AND VANFEE = :VanFee"),
                QStringLiteral(":REGNO"), cancelledKey, QStringLiteral(":VanFee"), row.VanFee,
                QStringLiteral("취소할 현금영수증 자료가 없습니다 (REGNO %1, POS %2)")
                    .arg(cancelledKey)
                    .arg(row.VanFee),
                e);
        },
        &err);
    if (ok)
        row.REGNO = key;
    return ok;
}

namespace {

// A text bound for a comparison with a column read through COALESCE: never null.
QString given(const QString &value)
{
    // A null bound value would make the comparison NULL and match nothing. An empty one matches a
    // NULL column that COALESCE reads as ''.
    return value.isNull() ? QStringLiteral("") : value;
}

int firstKey(QSqlQuery &q, QString *error)
{
    if (!q.exec()) {
        if (error)
            *error = sqlError(q);
        return -1;
    }
    // Returns 0 when no row matches; otherwise returns the first column of the first row.
    return q.next() ? q.value(0).toInt() : 0;
}

} // namespace

int storedVanKey(QSqlDatabase db, const VanRow &row, QString *error)
{
    // widths of TRS, SALEDATE, PASSNO, TOTAMOUNT and CR in kVanWidths
    QSqlQuery q(db);
    // FIRST 1 with ORDER BY ISEQ picks the lowest key when several rows match.
    q.prepare(
        QStringLiteral("SELECT FIRST 1 ISEQ FROM VAN WHERE COALESCE(TRS, '') = :TRS AND COALESCE(SALEDATE, '') = :D "
                       "AND COALESCE(PASSNO, '') = :N AND COALESCE(TOTAMOUNT, '') = :A AND COALESCE(CR, '') = :CR "
                       "ORDER BY ISEQ"));
    // Each value is cut exactly as saveVan's insert cut it, using the same kVanWidths entries, so
    // a stored row compares equal.
    q.bindValue(QStringLiteral(":TRS"), given(fit(row.TRS, kVanWidths[2])));
    q.bindValue(QStringLiteral(":D"), given(fit(row.SALEDATE, kVanWidths[7])));
    q.bindValue(QStringLiteral(":N"), given(fit(row.PASSNO, kVanWidths[10])));
    q.bindValue(QStringLiteral(":A"), given(fit(row.TOTAMOUNT, kVanWidths[25])));
    q.bindValue(QStringLiteral(":CR"), given(fit(row.CR, kVanWidths[28])));
    return firstKey(q, error);
}

int storedCashReceiptKey(QSqlDatabase db, const CashReceiptRow &row, QString *error)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral(
        "SELECT FIRST 1 REGNO FROM HCASHRECPAPPR WHERE COALESCE(APPRGB, '') = :G AND COALESCE(APPRNO, '') = "
        ":N AND COALESCE(INPUTDT, '') = :D AND COALESCE(GRTM, '') = :T AND POINT = :A AND VANFEE = :P "
        "ORDER BY REGNO"));
    q.bindValue(QStringLiteral(":G"), given(fit(row.APPRGB, 2)));
    q.bindValue(QStringLiteral(":N"), given(fit(row.APPRNO, 40)));
    q.bindValue(QStringLiteral(":D"), given(fit(row.INPUTDT, 8)));
    q.bindValue(QStringLiteral(":T"), given(fit(row.GRTM, 6)));
    // POINT and VanFee are compared without COALESCE, so a row with NULL in either never matches.
    q.bindValue(QStringLiteral(":A"), row.POINT);
    q.bindValue(QStringLiteral(":P"), row.VanFee);
    return firstKey(q, error);
}

int storeVanRow(ApprovalStore &store, VanRow &row, int cancelledKey)
{
    QString error;
    // saveVan wrote the new key into row.ISEQ.
    if (store.saveVan(row, cancelledKey, &error))
        return row.ISEQ;
    // Placeholder order: .arg(TRS) fills %1, .arg(cancelledKey) fills %2, the nine-text .arg fills
    // %3 to %11, and .arg(error) fills %12.
    SetErrorLog(QStringLiteral("승인자료 저장실패(카드): TRS=%1 원거래ISEQ=%2 TERMNO=%3 SALEDATE=%4 PASSNO=%5 "
                               "TOTAMOUNT=%6 SRVAMOUNT=%7 MONTHDIV=%8 CRDKND=%9 TRKDATA=%10 CR=%11 오류=%12")
                    .arg(row.TRS)
                    .arg(cancelledKey)
                    .arg(row.TERMNO, row.SALEDATE, row.PASSNO, row.TOTAMOUNT, row.SRVAMOUNT, row.MONTHDIV, row.CRDKND,
                         maskSensitive(row.TRKDATA), row.CR)
                    .arg(error));
    // The card is charged and the sale goes on (the approval is with staff): the words go to the
    // log beside the engine's, no box waits for a touch in the middle of a payment.
    SetErrorLog(QStringLiteral("승인자료 저장중 오류... 승인 내역/전표를 확인하시고 취소하시거나 문의바랍니다."));
    return 0;
}

int storeCashReceiptRow(ApprovalStore &store, CashReceiptRow &row, int cancelledKey)
{
    QString error;
    if (store.saveCashReceipt(row, cancelledKey, &error))
        return row.REGNO;
    // Here the eight-text .arg fills %3 to %10, then VanFee fills %11 and error fills %12.
    SetErrorLog(QStringLiteral("승인자료 저장실패(현금영수증): APPRGB=%1 원거래REGNO=%2 OGMZNO=%3 INPUTDT=%4 GRTM=%5 "
                               "APPRNO=%6 POINT=%7 OGPOINT=%8 CARDNO=%9 TRACKII=%10 VanFee=%11 오류=%12")
                    .arg(row.APPRGB)
                    .arg(cancelledKey)
                    .arg(row.OGMZNO, row.INPUTDT, row.GRTM, row.APPRNO, QString::number(row.POINT),
                         QString::number(row.OGPOINT), maskSensitive(row.CARDNO), maskSensitive(row.TRACKII))
                    .arg(row.VanFee)
                    .arg(error));
    SetErrorLog(QStringLiteral("현금영수증 승인자료: 오류로 저장하지못하였습니다"));
    return 0;
}
