/*
 * Keeps the store's business day in the TIMEORIGIN table and in one process-wide TBusinessDay.
 * GetOpenStatus reads the row as a "status:open:close" text and applyOpenStatus splits that text
 * into the in-memory day; SetCashREADY records a cash-ready row and opens the day in the same
 * transaction. With optCloseSale 1 each kiosk's row is picked by POSNO, so every query built with
 * timeOriginFilter must also pass through bindTimeOriginPos. Database errors are logged, reported
 * to DM when it exists, and end as status "0:" or a false result.
 */
#include "core/store/BusinessDay.h"

#include "core/store/CashJournal.h"
#include "core/runtime/Clock.h"
#include "core/text/Common.h"
#include "core/store/DataModule.h"
#include "core/runtime/Log.h"
#include "core/text/Message.h"
#include "core/settings/Settings.h"
#include "core/store/StoreTransaction.h"

#include <QSqlError>
#include <QSqlQuery>

TBusinessDay &businessDay()
{
    static TBusinessDay day;
    return day;
}

namespace {

bool perPos()
{
    return settings().optCloseSale == 1;
}

// A PosNo that is not a number, such as "A1", gives 0.
int posNumber()
{
    bool ok = false;
    const int n = settings().CurPosNO.trimmed().toInt(&ok);
    return ok ? n : 0;
}
} // namespace

// Appended to a prepared statement's text; without perPos the query reads the table unfiltered and
// only its first row is used.
QString timeOriginFilter()
{
    return perPos() ? QStringLiteral(" WHERE POSNO = :P") : QString();
}

void bindTimeOriginPos(QSqlQuery &q)
{
    if (perPos())
        q.bindValue(QStringLiteral(":P"), posNumber());
}

QString GetOpenStatus(QSqlDatabase db)
{
    if (!db.isValid())
        db = storeDb();
    StoreTransaction t(db);
    if (!t.began()) {
        SetErrorLog(QStringLiteral("GetOpenStatus:") + t.errorText());
        return QStringLiteral("0:");
    }
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT GMZ, CLOSEDAY, OPENDAY FROM TIMEORIGIN") + timeOriginFilter());
    bindTimeOriginPos(q);
    QString result;
    QSqlError error;
    if (!q.exec()) {
        error = q.lastError();
    } else if (!q.next()) {
        // With no row yet, one holding only POSNO is created and the day counts as closed.
        QSqlQuery ins(db);
        ins.prepare(QStringLiteral("INSERT INTO TIMEORIGIN (POSNO) VALUES (:P)"));
        ins.bindValue(QStringLiteral(":P"), posNumber());
        if (!ins.exec())
            error = ins.lastError();
        result = QStringLiteral("0:");
    } else {
        const QString gmz = q.value(0).toString().trimmed();
        const QString closeDay = q.value(1).toString().trimmed();
        const QString openDay = q.value(2).toString().trimmed();
        // A GMZ other than empty, "1" or "0" leaves result empty, and that empty text is what a
        // successful commit returns.
        if (gmz.isEmpty()) {
            result = QStringLiteral("0:");
        } else if (gmz == QLatin1String("1")) {
            if (isBusinessDate(openDay) && (closeDay.isEmpty() || isBusinessDate(closeDay))) {
                // The open date lands at positions 2..9 and the close date at 11..18, the offsets
                // applyOpenStatus reads.
                result = QStringLiteral("1:") + openDay + QLatin1Char(':') + closeDay;
            } else {
                SetErrorLog(QStringLiteral("GetOpenStatus: malformed date in TimeOrigin (") + openDay + QLatin1Char(',')
                            + closeDay + QLatin1Char(')'));
                result = QStringLiteral("0:");
            }
        } else if (gmz == QLatin1String("0")) {
            if (closeDay.isEmpty() || isBusinessDate(closeDay)) {
                // A closed day repeats closeDay in both places, so applyOpenStatus makes
                // SALEORIGIN the close date.
                result = QStringLiteral("0:") + closeDay + QLatin1Char(':') + closeDay;
            } else {
                SetErrorLog(QStringLiteral("GetOpenStatus: malformed date in TimeOrigin (") + closeDay
                            + QLatin1Char(')'));
                result = QStringLiteral("0:");
            }
        }
    }
    // Releases the SELECT's result set before the transaction ends.
    q.finish();
    if (error.type() == QSqlError::NoError && !t.commit())
        error = t.error(); // refused: nothing left holding the row
    // Ends the transaction on every path; after a commit it has nothing left to undo.
    t.rollback();
    if (error.type() != QSqlError::NoError) {
        SetErrorLog(QStringLiteral("GetOpenStatus:") + error.text());
        if (DM)
            DM->reportDatabaseError(error);
        return QStringLiteral("0:");
    }
    return result;
}

void applyOpenStatus(const QString &state)
{
    TBusinessDay &day = businessDay();
    // Fixed offsets: for "0:" mid() runs past the end, so SALEORIGIN and CloseDate become empty;
    // oSaleOrigin keeps a copy of the origin as read.
    day.OpenStatus = state.left(1);
    day.SALEORIGIN = state.mid(2, 8);
    day.CloseDate = state.mid(11, 8);
    day.oSaleOrigin = day.SALEORIGIN;
}

// The cash row (SALEGB "8") is inserted first and the TIMEORIGIN check follows in one transaction,
// so a refused opening also discards the cash row. An invalid at falls back to Clock::now().
bool SetCashREADY(int RETURN_1000, int RETURN_100, int RETURN_5000, int RETURN_500, QSqlDatabase db,
                  const QDateTime &at, bool sayOpened)
{
    if (!db.isValid())
        db = storeDb();
    const QDateTime now = at.isValid() ? at : Clock::now();
    const QString today = now.toString(QStringLiteral("yyyyMMdd"));
    enum class Outcome { Opened, AlreadyOpen, Closed };
    Outcome outcome = Outcome::Opened;
    QSqlError error;

    StoreTransaction t(db);
    if (!t.began()) {
        error = t.error();
    } else {
        CashRow row;
        row.SALEGB = QStringLiteral("8");
        row.MJDT = today;
        row.POSNO = settings().CurPosNO;
        row.RETURN_1000 = RETURN_1000;
        row.RETURN_100 = RETURN_100;
        row.RETURN_5000 = RETURN_5000;
        row.RETURN_500 = RETURN_500;
        error = insertCashRow(db, row, now);

        QString openDay, closeDay;
        bool haveRow = false;
        if (error.type() == QSqlError::NoError) {
            QSqlQuery q(db);
            q.prepare(QStringLiteral("SELECT CLOSEDAY, OPENDAY FROM TIMEORIGIN") + timeOriginFilter());
            bindTimeOriginPos(q);
            if (!q.exec()) {
                error = q.lastError();
            } else if (q.next()) {
                haveRow = true;
                closeDay = q.value(0).toString().trimmed();
                openDay = q.value(1).toString().trimmed();
            }
        }
        if (error.type() == QSqlError::NoError) {
            // Dates compare as "YYYYMMDD" texts; a malformed one counts as earlier.
            const bool openedToday = isBusinessDate(openDay) && openDay >= today;
            const bool closedToday = isBusinessDate(closeDay) && closeDay >= today;
            if (openedToday && closedToday) {
                outcome = Outcome::Closed;
            } else if (openedToday) {
                // The day stays as it is, but the cash row is still committed and the call returns
                // true without the opening message.
                outcome = Outcome::AlreadyOpen;
            } else {
                QSqlQuery up(db);
                if (haveRow) {
                    up.prepare(QStringLiteral("UPDATE TIMEORIGIN SET OPENDAY = :D, GMZ = '1'") + timeOriginFilter());
                    up.bindValue(QStringLiteral(":D"), today);
                    bindTimeOriginPos(up);
                } else {
                    // No row for this kiosk yet: the opening creates it.
                    up.prepare(QStringLiteral("INSERT INTO TIMEORIGIN (POSNO, GMZ, OPENDAY) VALUES (:P, '1', :D)"));
                    up.bindValue(QStringLiteral(":P"), posNumber());
                    up.bindValue(QStringLiteral(":D"), today);
                }
                if (!up.exec())
                    error = up.lastError();
            }
        }
        // Closed skips the commit, so the rollback below discards the inserted cash row.
        if (error.type() == QSqlError::NoError && outcome != Outcome::Closed && !t.commit())
            error = t.error(); // refused: nothing left holding the row
        t.rollback();          // unless committed
    }

    if (error.type() != QSqlError::NoError) {
        if (DM)
            DM->reportDatabaseError(error);
        DunmoMsg(QStringLiteral("개점자료실패...") + error.text(), 2);
        return false;
    }
    if (outcome == Outcome::Closed) {
        DunmoMsg(QStringLiteral("금일은 마감되었으므로 개점할 수 없습니다."), 2);
        return false;
    }
    // The day's state changes in memory only once the database holds it.
    TBusinessDay &day = businessDay();
    // Set for both Opened and AlreadyOpen; OpenStatus and the message change only on a fresh
    // opening.
    day.SALEORIGIN = today;
    if (outcome == Outcome::Opened) {
        day.OpenStatus = QStringLiteral("1");
        if (sayOpened)
            DunmoMsg(InMask(today, QStringLiteral("@@@@-@@-@@"))
                         + QStringLiteral("일자로 개점등록이되었습니다.\r\r이후 판매되는것은 이날 매출로 기록됩니다."),
                     2);
    }
    return true;
}
