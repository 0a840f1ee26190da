#pragma once

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

// The figures of a business-day close for one kiosk, read from the cash journal and the
// sale totals of the business date.
struct CloseFigures
{
    QString readyTime = QStringLiteral("-"); // earliest float row's time, masked; "-" without one
    // Sales of the day.
    qint64 saleTotal = 0, saleCnt = 0, banpum = 0, banpumCnt = 0, saleAmt = 0, cash = 0, credit = 0, etc = 0;
    // Opening float: every float row of the day (a second opening adds one).
    qint64 ready1000 = 0, ready500 = 0, ready100 = 0;
    qint64 readyTotal() const { return 1000 * ready1000 + 500 * ready500 + 100 * ready100; }
    // Cash in (change box) and cash out (deposit box); false = no cash in or out row that day.
    bool inOutRows = false;
    qint64 in1000 = 0, in500 = 0, in100 = 0, in5000 = 0;
    qint64 out10000 = 0, out5000 = 0, out1000 = 0;
    qint64 inTotal() const { return 1000 * in1000 + 500 * in500 + 100 * in100; }
    qint64 outTotal() const { return 10000 * out10000 + 5000 * out5000 + 1000 * out1000; }
    // Computed cash: float + cash sales + cash in - cash out.
    qint64 computedCash() const { return readyTotal() + cash + inTotal() - outTotal(); }
    // Expected contents of the boxes: change box (1,000, 500, 100) and deposit box.
    qint64 expect1000 = 0, expect500 = 0, expect100 = 0;
    qint64 expect10000 = 0, expect5000 = 0, expectDeposit1000 = 0;
};

// Reads the figures of `saleOrigin` and `posNo`. False (with the error) on a database error.
bool GetInout(QSqlDatabase db, const QString &saleOrigin, const QString &posNo, CloseFigures *out,
              QString *error = nullptr);

// What the close records: the figures as shown and the counted boxes.
struct CloseRecord
{
    double readyAmt = 0, cash = 0, credit = 0, saleAmt = 0, inAmt = 0, outAmt = 0;
    double subTotal = 0, calcAmt1 = 0, calcAmt2 = 0;
    double change1000 = 0, change5000 = 0, change500 = 0, change100 = 0;
    double deposit10000 = 0, deposit5000 = 0, deposit1000 = 0;
};

// Records the close of the business date `saleOrigin` in one transaction: the CloseSale row,
// TimeOrigin closed, every sale of this POS up to that date moved into the day archive under
// the stamp of `now` (the calendar date and the same time as the record's), the kitchen
// monitor's finished rows of this POS group removed. Nothing is changed on failure.
bool SetCloseData(QSqlDatabase db, const QString &saleOrigin, const CloseRecord &record, const QDateTime &now,
                  QString *error);

// Takes back this POS's last close in one transaction: its newest CloseSale row, the archive
// batch it made (restored into the sale tables), TimeOrigin open again. `businessDate` gets
// the reopened day. False with the error and nothing changed on failure.
bool UndoLastClose(QSqlDatabase db, const QString &saleOrigin, QString *businessDate, QString *error);

// The manager menu's undo: asks first (common message 7), then takes the last close back
// and reopens the day in memory once that is committed; common message 8 after, or 9 with
// the error. True when the day was reopened.
bool SaleMoveCancel(QSqlDatabase db = QSqlDatabase());
