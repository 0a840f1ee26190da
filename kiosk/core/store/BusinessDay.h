#pragma once

#include <QDateTime>

#include <QSqlDatabase>
#include <QString>

// The business day: every sale, cash row and approval is filed under SALEORIGIN, the date
// staff opened the day, not the calendar date.
struct TBusinessDay
{
    QString OpenStatus;  // "1" open, anything else not open
    QString SALEORIGIN;  // business date "YYYYMMDD"
    QString CloseDate;   // date of the last closing "YYYYMMDD"
    QString oSaleOrigin; // business date as it was at start-up

    void clear() { *this = TBusinessDay(); }
};

TBusinessDay &businessDay();

class QSqlQuery;
// The TimeOrigin rows this kiosk opens and closes: its own row (POSNO = :P) when
// optCloseSale is 1, else every row. Append the filter to a statement on TIMEORIGIN, then
// bind its parameter.
QString timeOriginFilter();
void bindTimeOriginPos(QSqlQuery &q);

// State text of this kiosk's TimeOrigin row: "1:" + OpenDay + ":" + CloseDay while open,
// "0:" + CloseDay + ":" + CloseDay while closed, "0:" for a blank flag or a new row (the
// row is inserted when missing), empty for any other flag. A row whose date is not
// "YYYYMMDD" counts as a day that is not open (logged). On a database error: logged,
// rolled back, "0:".
QString GetOpenStatus(QSqlDatabase db = QSqlDatabase());

// Start-up: turns the state text into the business-day variables (OpenStatus character 1,
// SALEORIGIN characters 3-10, CloseDate characters 12-19, oSaleOrigin := SALEORIGIN).
void applyOpenStatus(const QString &state);

// Opens the business day with the counted float (1,000-won notes, 100-won coins,
// 5,000-won notes, 500-won coins): journals the float row "8" and marks TimeOrigin open,
// in one transaction; shows its messages. True when the day is open afterwards. The row's
// time is `at` (the clock when invalid), so a caller can show and print the same moment.
// A caller that tells staff of the opening itself, in one notice with what else they must
// know, passes sayOpened false; failures are shown either way.
bool SetCashREADY(int RETURN_1000, int RETURN_100, int RETURN_5000, int RETURN_500, QSqlDatabase db = QSqlDatabase(),
                  const QDateTime &at = QDateTime(), bool sayOpened = true);
