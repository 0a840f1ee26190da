#pragma once

#include <QDate>
#include <QSqlDatabase>
#include <QString>

// Day-stock reset of the business-day opening: every item's day stock (HSTOCK.NOWMAEIP)
// becomes the default stock of HSTOCK_CLOSE, unless that default was saved today; the day stock
// still due from earlier sales (HSTOCK_DUE) goes with the stock it replaced. Runs in a
// transaction of its own. True when done or nothing was due; false with the error text.
bool resetDayStockFromDefault(QSqlDatabase db, const QDate &today, QString *error);

// The cash machine's boxes as the journal of the business day gives them, for one kiosk.
struct CashBoxBalances
{
    // Change box: units put in (float and cash in) less units paid out.
    int return5000 = 0, return1000 = 0, return500 = 0, return100 = 0;
    // Deposit box: customers' notes less notes taken out.
    int input10000 = 0, input5000 = 0, input1000 = 0;
};

// From the KIOSK_CASH rows of `saleOrigin` and `posNo`: change-box counts positive for
// kinds "2" and "8", negative for the others; deposit-box counts negative for "2",
// positive for the others. False (balances all 0) on a database error.
bool loadCashBoxBalances(QSqlDatabase db, const QString &saleOrigin, const QString &posNo, CashBoxBalances *out,
                         QString *error = nullptr);
