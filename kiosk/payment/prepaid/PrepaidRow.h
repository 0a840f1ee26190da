#pragma once

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

// An approved prepaid meal-card payment as it goes into hPTAPPR.
struct PrepaidApproval
{
    QDateTime now;        // INPUTDT/SENDDT (YYYYMMDD), SERIALNO/SENDTM/GRTM (HHNNSS)
    QString businessDate; // GRDT
    QString cardId;       // TRACKII
    int amount = 0;       // POINT: the order total
    int meals = 0;        // BPOINT
    QString userId;       // OREGNO: the last manager login
    QString posNo;        // VanFee as a number (1 when it is not one)
};

// Draws a new REGNO (NextSeq) and inserts the "ADV"/"08" row with RTNCD "00" in `db`'s current
// transaction, every value bound. Returns the REGNO, or 0 with the reason in `error` when
// nothing was stored (a failed draw included).
qint64 insertPrepaidRow(QSqlDatabase db, const PrepaidApproval &approval, QString *error);

// The key of the row `approval` would insert when one is stored already (same card, time, amount
// and POS); 0 when none, -1 (with `error`) when it could not be read.
qint64 storedPrepaidKey(QSqlDatabase db, const PrepaidApproval &approval, QString *error);
