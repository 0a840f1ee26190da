/*
 * Writes and looks up the HPTAPPR row recording an approved prepaid meal-card payment.
 * insertPrepaidRow draws a REGNO from NextSeq and then inserts one row, binding constants for the
 * columns this payment kind leaves fixed and taking the rest from the approval and its time.
 * storedPrepaidKey searches for a row with the same day, time, card, amount and POS value that the
 * insert would write, so a caller can tell whether the approval is stored already. Both read the
 * POS number the same way, so the VANFEE the search compares equals the one the insert stores.
 */
#include "payment/prepaid/PrepaidRow.h"

#include "core/store/Numbering.h"

#include <QSqlError>
#include <QSqlQuery>

qint64 insertPrepaidRow(QSqlDatabase db, const PrepaidApproval &a, QString *error)
{
    // A draw of zero or less is a failure: nothing is inserted and 0 goes back with the number in
    // `error`.
    const int regNo = NextSeq(QStringLiteral("HPTAPPR"), QStringLiteral("REGNO"), db);
    if (regNo <= 0) {
        if (error)
            *error = QStringLiteral("HPTAPPR.REGNO: no number (%1)").arg(regNo);
        return 0;
    }
    const QString day = a.now.toString(QStringLiteral("yyyyMMdd"));
    const QString time = a.now.toString(QStringLiteral("HHmmss"));
    bool numeric = false;
    // " 3 " parses to 3; "A1" is not numeric, so VANFEE receives 1.
    const int pos = a.posNo.trimmed().toInt(&numeric);

    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT INTO HPTAPPR (INPUTDT, REGNO, OGMZNO, CARDNO, SERIALNO, SENDCOMP, SENDDT, SENDTM, "
                             "APPRNO, RTNCD, GMZNO, GRDT, GRTM, APPRGB, WCC, TRACKII, POINT, OREGDT, OREGNO, BPOINT, "
                             "GPOINT, NPOINT, OGPOINT, ONPOINT, VANFEE) VALUES (:INPUTDT, :REGNO, :OGMZNO, :CARDNO, "
                             ":SERIALNO, :SENDCOMP, :SENDDT, :SENDTM, :APPRNO, :RTNCD, :GMZNO, :GRDT, :GRTM, :APPRGB, "
                             ":WCC, :TRACKII, :POINT, :OREGDT, :OREGNO, :BPOINT, :GPOINT, :NPOINT, :OGPOINT, :ONPOINT, "
                             ":VANFEE)"));
    const QString empty = QStringLiteral("");
    q.bindValue(QStringLiteral(":INPUTDT"), day);
    q.bindValue(QStringLiteral(":REGNO"), regNo);
    q.bindValue(QStringLiteral(":OGMZNO"), empty);
    q.bindValue(QStringLiteral(":CARDNO"), empty);
    // One HHmmss string fills SERIALNO, SENDTM and GRTM, while INPUTDT and SENDDT take now's
    // calendar day and GRDT the business date, which can be a different day.
    q.bindValue(QStringLiteral(":SERIALNO"), time);
    q.bindValue(QStringLiteral(":SENDCOMP"), QStringLiteral("ADV"));
    q.bindValue(QStringLiteral(":SENDDT"), day);
    q.bindValue(QStringLiteral(":SENDTM"), time);
    q.bindValue(QStringLiteral(":APPRNO"), empty);
    q.bindValue(QStringLiteral(":RTNCD"), QStringLiteral("00"));
    q.bindValue(QStringLiteral(":GMZNO"), empty);
    q.bindValue(QStringLiteral(":GRDT"), a.businessDate);
    q.bindValue(QStringLiteral(":GRTM"), time);
    q.bindValue(QStringLiteral(":APPRGB"), QStringLiteral("08"));
    q.bindValue(QStringLiteral(":WCC"), QStringLiteral("S"));
    q.bindValue(QStringLiteral(":TRACKII"), a.cardId);
    // POINT receives the amount and BPOINT the meal count.
    q.bindValue(QStringLiteral(":POINT"), a.amount);
    q.bindValue(QStringLiteral(":OREGDT"), empty);
    q.bindValue(QStringLiteral(":OREGNO"), a.userId);
    q.bindValue(QStringLiteral(":BPOINT"), a.meals);
    q.bindValue(QStringLiteral(":GPOINT"), 0);
    q.bindValue(QStringLiteral(":NPOINT"), 0);
    q.bindValue(QStringLiteral(":OGPOINT"), 0);
    q.bindValue(QStringLiteral(":ONPOINT"), 0);
    q.bindValue(QStringLiteral(":VANFEE"), numeric ? pos : 1);
    if (!q.exec()) {
        if (error)
            *error = q.lastError().text();
        return 0;
    }
    // The drawn REGNO doubles as the key returned to the caller.
    return regNo;
}

qint64 storedPrepaidKey(QSqlDatabase db, const PrepaidApproval &a, QString *error)
{
    bool numeric = false;
    const int pos = a.posNo.trimmed().toInt(&numeric);
    QSqlQuery q(db);
    // With several matches, FIRST 1 under ORDER BY REGNO returns the lowest key; APPRGB is matched
    // as the literal '08' the insert writes.
    q.prepare(QStringLiteral("SELECT FIRST 1 REGNO FROM HPTAPPR WHERE APPRGB = '08' AND INPUTDT = :D AND GRTM = :T AND "
                             "TRACKII = :C AND POINT = :A AND VANFEE = :P ORDER BY REGNO"));
    // The day and time are formatted from now exactly as the insert formats them, so a row written
    // for the same approval is found.
    q.bindValue(QStringLiteral(":D"), a.now.toString(QStringLiteral("yyyyMMdd")));
    q.bindValue(QStringLiteral(":T"), a.now.toString(QStringLiteral("HHmmss")));
    q.bindValue(QStringLiteral(":C"), a.cardId.isNull() ? QStringLiteral("") : a.cardId);
    q.bindValue(QStringLiteral(":A"), a.amount);
    q.bindValue(QStringLiteral(":P"), numeric ? pos : 1);
    if (!q.exec()) {
        if (error)
            *error = q.lastError().text();
        return -1;
    }
    // 0 means no matching row, kept apart from -1 for a query that failed.
    return q.next() ? q.value(0).toLongLong() : 0;
}
