#pragma once

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <functional>

struct TORDER_REC_AMT;

// The cash journal KIOSK_CASH: every movement of the cash machine's money other than the
// customer's own payment. Each writer commits its row in a transaction of its own (inside a
// StoreTransaction open on the connection it joins that one instead) before the caller prints any
// voucher, so the money is on record whatever happens next. Without a connection
// argument the data module's is used.

struct CashRow
{
    QString BARCODENO;
    int TOTALAMT = 0, RECVAMT = 0, SENDAMT = 0;
    QString SALEGB;
    int ORDNO = 0;
    QString MJDT;
    QString POSNO;
    int PSEQ = 0;
    int REQ_AMT = 0;
    int RETURN_100 = 0, RETURN_1000 = 0, RETURN_500 = 0, RETURN_5000 = 0;
    int RES_AMT = 0;
    int INPUT_10000 = 0, INPUT_5000 = 0, INPUT_1000 = 0;
    QString ORDSTAMP; // the open order's ORDER_TIME: a restart finds the change of its order
};

// Inserts one row in the connection's current transaction (CRT_DATE from `now`); the
// error is NoError when written.
QSqlError insertCashRow(QSqlDatabase db, const CashRow &row, const QDateTime &now);

// The journal's time stamps, CRT_DATE and a voucher payout's UP_DATE: "YYYYMMDDHHNNSS", the
// 14 characters their columns hold (stores keep them so; every writer uses this).
QString cashStamp(const QDateTime &moment);
// A stored stamp as staff read it, "YYYY-MM-DD HH:NN:SS"; any other text stays as it is.
QString cashStampText(const QString &stored);

// Voucher code: local time "YYMMDDHHNNSS" followed by the POS number.
QString cashVoucherCode(const QDateTime &now);

// Further work that commits together with a journal row (the settlement of the pay-out's
// intent record), run in the row's transaction after its insert.
using JournalAlso = std::function<QSqlError(QSqlDatabase &)>;

// The row a sale routine writes from the order's record: "1" change owed, "3" change paid out.
CashRow saleCashRow(const TORDER_REC_AMT &order, const QString &saleGb);
// Commits one row (and `also`) in a transaction of its own; no message. NoError when written.
QSqlError commitCashRow(QSqlDatabase db, const CashRow &row, const QDateTime &now, const JournalAlso &also = {});

// Rows from the order's record.
// The "0" row of cash owed for an order that is not sold, its voucher code made from `now`.
CashRow orderVoucherRow(const TORDER_REC_AMT &order, const QDateTime &now);
// "0", returns the code or "".
QString GetReCashBarcodeOrder(const TORDER_REC_AMT &order, QSqlDatabase db = QSqlDatabase());
// "1", the code or "". `code` given (made by cashVoucherCode): the voucher gets that number, so
// that work in `also` may name it.
QString GetReCashBarcodeSALE(const TORDER_REC_AMT &order, QSqlDatabase db = QSqlDatabase(),
                             const JournalAlso &also = {}, const QString &code = {});
bool GetReCashReturnSALE(const TORDER_REC_AMT &order, QSqlDatabase db = QSqlDatabase(),
                         const JournalAlso &also = {}); // "3"

// Staff filling or emptying the machine ("2"); the last three counts are not stored.
bool SetCashINOUT(int RETURN_1000, int RETURN_100, int RETURN_5000, int RETURN_500, int INPUT_10000, int INPUT_5000,
                  int INPUT_1000, int INPUT_500, int INPUT_100, int INPUT_50000, QSqlDatabase db = QSqlDatabase());

// The note log KIOSK_CASH_LOG: one row for every count of notes taken in for the open order.
// The counts are the order's running totals, so the newest row (highest SEQ_NO, assigned by
// the database) of an order stamp gives the notes taken in so far.
struct CashLogRow
{
    int POSNO = 1;   // this kiosk's POS number (cashLogPosNo)
    int TABLENO = 1; // the kiosk's open order
    QString ORDNO;   // the open order's stamp ORDER_TIME "YYYYMMDDHHNNSS"
    QString INPUTDT; // time of the count "YYYYMMDDHHNNSS"
    int INPUT_10000 = 0, INPUT_5000 = 0, INPUT_1000 = 0;
    QString MJDT; // business date
};

// CurPosNO as a number, 1 when it is not one.
int cashLogPosNo(const QString &curPosNo);

// Commits the row at once in a transaction of its own (a pending transaction of the
// connection is committed first): counted notes are money taken. `also` commits with it.
// NoError when written.
QSqlError insertCashLogRow(const CashLogRow &row, QSqlDatabase db = QSqlDatabase(), const JournalAlso &also = {});
// The row inside the caller's open transaction.
QSqlError insertCashLogRowIn(QSqlDatabase db, const CashLogRow &row);
