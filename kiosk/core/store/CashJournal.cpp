/*
 * Builds cash-journal rows from an order's record or from staff counts and writes them to
 * KIOSK_CASH, and note counts to KIOSK_CASH_LOG. Every writer goes through commitOwn, which runs
 * the insert and then the optional `also` in one StoreTransaction::retried call, so both commit or
 * neither does. The Get* writers and SetCashINOUT report failures through writeCommitted.
 * commitCashRow and insertCashLogRow hand the error back instead. A voucher code and its CRT_DATE
 * come from the same `now`.
 */
#include "core/store/CashJournal.h"
#include "core/text/Common.h"

#include <QRegularExpression>

#include "core/runtime/KillPoint.h"
#include "core/store/BusinessDay.h"
#include "core/runtime/Clock.h"
#include "core/store/DataModule.h"
#include "core/text/Message.h"
#include "core/store/OrderRecord.h"
#include "core/settings/Settings.h"
#include "core/store/StoreTransaction.h"
#include "core/runtime/Log.h"

#include <QSqlQuery>

namespace {

// kVoucherFailed prefixes failures of the voucher rows "0" and "1", and kReturnFailed those of the
// "3" pay-out and the staff "2" row; the engine's error text follows either.
const QString kVoucherFailed = QStringLiteral("잔액배출교환권자료등록실패...");
const QString kReturnFailed = QStringLiteral("잔액배출자료등록실패...");

// Runs `insert` in a transaction of its own and commits it (StoreTransaction::retried:
// a refused commit leaves nothing open, a conflict is tried again); rolls back on any error.
QSqlError commitOwn(QSqlDatabase db, const QString &what, const std::function<QSqlError(QSqlDatabase &)> &insert)
{
    // An invalid handle means the data module's connection, or Qt's default one when there is no
    // data module.
    if (!db.isValid())
        db = storeDb();
    return StoreTransaction::retried(db, what, insert);
}

// Commits the row in a transaction of its own; on failure shows `failText` followed by the
// error text.
// A failure is logged; staff's own writes (`staffWrite`) also tell it in a box. A customer's
// row is never told in a box with the engine's text: its caller keeps the money on record
// another way (held on disk, or waiting for the store).
bool writeCommitted(QSqlDatabase db, const CashRow &row, const QDateTime &now, const QString &failText,
                    const JournalAlso &also = {}, bool staffWrite = false)
{
    const QSqlError error = commitOwn(db, QStringLiteral("cash journal"), [&](QSqlDatabase &d) {
        const QSqlError e = insertCashRow(d, row, now);
        // `also` runs only when it is given and the insert succeeded. An error from either is what
        // commitOwn sees, so a failing `also` takes the row back with it.
        return e.type() != QSqlError::NoError || !also ? e : also(d);
    });
    if (error.type() == QSqlError::NoError) {
        killPoint(QStringLiteral("journal.commit"));
        return true;
    }
    // A lost connection reported here switches the data module to reconnecting
    // (TDM::reportDatabaseError); other errors leave it as it is.
    if (DM)
        DM->reportDatabaseError(error);
    if (staffWrite)
        DunmoMsg(failText + error.text(), 2);
    else
        SetErrorLog(failText + error.text());
    return false;
}

// Copies the amounts that every row kind shares, with TOTALAMT taken from PAY_AMT. MJDT, POSNO,
// PSEQ, the note counts, ORDSTAMP and BARCODENO stay empty or zero for the caller to fill.
CashRow fromOrderRecord(const TORDER_REC_AMT &o, const QString &kind)
{
    CashRow row;
    row.SALEGB = kind;
    row.TOTALAMT = o.PAY_AMT;
    row.RECVAMT = o.RECV_AMT;
    row.SENDAMT = o.SEND_AMT;
    row.ORDNO = o.ORDNO;
    row.REQ_AMT = o.REQ_AMT;
    row.RETURN_100 = o.RETURN_100;
    row.RETURN_1000 = o.RETURN_1000;
    row.RETURN_500 = o.RETURN_500;
    row.RETURN_5000 = o.RETURN_5000;
    row.RES_AMT = o.RES_AMT;
    return row;
}

// Adds what ties a sale row to its order: its business date, POS, sequence, notes taken in, and
// ORDER_TIME as ORDSTAMP, the column changeJournalRows matches on.
CashRow saleRow(const TORDER_REC_AMT &o, const QString &kind)
{
    CashRow row = fromOrderRecord(o, kind);
    row.MJDT = o.MJDT;
    row.POSNO = o.POSNO;
    row.PSEQ = o.PSEQ;
    row.INPUT_10000 = o.INPUT_10000;
    row.INPUT_5000 = o.INPUT_5000;
    row.INPUT_1000 = o.INPUT_1000;
    row.ORDSTAMP = o.ORDER_TIME;
    return row;
}

} // namespace

CashRow saleCashRow(const TORDER_REC_AMT &order, const QString &saleGb)
{
    return saleRow(order, saleGb);
}

QSqlError commitCashRow(QSqlDatabase db, const CashRow &row, const QDateTime &now, const JournalAlso &also)
{
    const QSqlError error = commitOwn(db, QStringLiteral("cash journal"), [&](QSqlDatabase &d) {
        const QSqlError e = insertCashRow(d, row, now);
        return e.type() != QSqlError::NoError || !also ? e : also(d);
    });
    if (error.type() == QSqlError::NoError)
        killPoint(QStringLiteral("journal.commit"));
    return error;
}

QString cashVoucherCode(const QDateTime &now)
{
    // Twelve digits of local time, then CurPosNO as it stands, so POS "3" gives 13 characters. Two
    // codes made by one kiosk within the same second are equal.
    return now.toString(QStringLiteral("yyMMddHHmmss")) + settings().CurPosNO;
}

QSqlError insertCashRow(QSqlDatabase db, const CashRow &row, const QDateTime &now)
{
    QSqlQuery q(db);
    // INPUT_500, INPUT_100 and INPUT_50000 are written as literal 0, since CashRow carries no such
    // counts.
    q.prepare(QStringLiteral(
        "INSERT INTO KIOSK_CASH (BARCODENO, TOTALAMT, RECVAMT, SENDAMT, SALEGB, ORDNO, MJDT, POSNO, "
        "PSEQ, CRT_DATE, REQ_AMT, RETURN_100, RETURN_1000, RETURN_500, RETURN_5000, RES_AMT, "
        "INPUT_10000, INPUT_5000, INPUT_1000, INPUT_500, INPUT_100, INPUT_50000, ORDSTAMP) VALUES (:BARCODENO, "
        ":TOTALAMT, :RECVAMT, :SENDAMT, :SALEGB, :ORDNO, :MJDT, :POSNO, :PSEQ, :CRT_DATE, :REQ_AMT, "
        ":RETURN_100, :RETURN_1000, :RETURN_500, :RETURN_5000, :RES_AMT, :INPUT_10000, :INPUT_5000, "
        ":INPUT_1000, 0, 0, 0, :ORDSTAMP)"));
    q.bindValue(QStringLiteral(":BARCODENO"), row.BARCODENO);
    q.bindValue(QStringLiteral(":TOTALAMT"), row.TOTALAMT);
    q.bindValue(QStringLiteral(":RECVAMT"), row.RECVAMT);
    q.bindValue(QStringLiteral(":SENDAMT"), row.SENDAMT);
    q.bindValue(QStringLiteral(":SALEGB"), row.SALEGB);
    q.bindValue(QStringLiteral(":ORDNO"), row.ORDNO);
    q.bindValue(QStringLiteral(":MJDT"), row.MJDT);
    q.bindValue(QStringLiteral(":POSNO"), row.POSNO);
    q.bindValue(QStringLiteral(":PSEQ"), row.PSEQ);
    q.bindValue(QStringLiteral(":CRT_DATE"), cashStamp(now));
    q.bindValue(QStringLiteral(":REQ_AMT"), row.REQ_AMT);
    q.bindValue(QStringLiteral(":RETURN_100"), row.RETURN_100);
    q.bindValue(QStringLiteral(":RETURN_1000"), row.RETURN_1000);
    q.bindValue(QStringLiteral(":RETURN_500"), row.RETURN_500);
    q.bindValue(QStringLiteral(":RETURN_5000"), row.RETURN_5000);
    q.bindValue(QStringLiteral(":RES_AMT"), row.RES_AMT);
    q.bindValue(QStringLiteral(":INPUT_10000"), row.INPUT_10000);
    q.bindValue(QStringLiteral(":INPUT_5000"), row.INPUT_5000);
    q.bindValue(QStringLiteral(":INPUT_1000"), row.INPUT_1000);
    // Cut to 14 characters, the same cut changeJournalRows applies to the stamp it looks for.
    q.bindValue(QStringLiteral(":ORDSTAMP"), row.ORDSTAMP.left(14));
    if (!q.exec())
        return q.lastError();
    return {};
}

CashRow orderVoucherRow(const TORDER_REC_AMT &order, const QDateTime &now)
{
    // The "0" row takes its date from the open business day, not from the order. It has no POSNO
    // or ORDSTAMP, so changeJournalRows never returns it.
    CashRow row = fromOrderRecord(order, QStringLiteral("0"));
    row.BARCODENO = cashVoucherCode(now);
    row.MJDT = businessDay().SALEORIGIN;
    return row;
}

QString GetReCashBarcodeOrder(const TORDER_REC_AMT &order, QSqlDatabase db)
{
    const QDateTime now = Clock::now();
    const CashRow row = orderVoucherRow(order, now);
    // The code is returned only after the commit succeeded; an empty result means nothing was
    // written.
    return writeCommitted(db, row, now, kVoucherFailed) ? row.BARCODENO : QString();
}

QString GetReCashBarcodeSALE(const TORDER_REC_AMT &order, QSqlDatabase db, const JournalAlso &also, const QString &code)
{
    const QDateTime now = Clock::now();
    CashRow row = saleRow(order, QStringLiteral("1"));
    // A given code is used unchanged; otherwise one is made from the same `now` that stamps
    // CRT_DATE.
    row.BARCODENO = code.isEmpty() ? cashVoucherCode(now) : code;
    return writeCommitted(db, row, now, kVoucherFailed, also) ? row.BARCODENO : QString();
}

bool GetReCashReturnSALE(const TORDER_REC_AMT &order, QSqlDatabase db, const JournalAlso &also)
{
    // The "3" row gets no BARCODENO; only its ORDSTAMP and POSNO tie it to the order.
    return writeCommitted(db, saleRow(order, QStringLiteral("3")), Clock::now(), kReturnFailed, also);
}

bool SetCashINOUT(int RETURN_1000, int RETURN_100, int RETURN_5000, int RETURN_500, int INPUT_10000, int INPUT_5000,
                  int INPUT_1000, int, int, int, QSqlDatabase db)
{
    CashRow row;
    row.SALEGB = QStringLiteral("2");
    // Filed under the business day open now and this kiosk's POS, with no order number or stamp.
    row.MJDT = businessDay().SALEORIGIN;
    row.POSNO = settings().CurPosNO;
    row.RETURN_1000 = RETURN_1000;
    row.RETURN_100 = RETURN_100;
    row.RETURN_5000 = RETURN_5000;
    row.RETURN_500 = RETURN_500;
    row.INPUT_10000 = INPUT_10000;
    row.INPUT_5000 = INPUT_5000;
    row.INPUT_1000 = INPUT_1000;
    // staffWrite true: a failure goes to a message box instead of SetErrorLog.
    return writeCommitted(db, row, Clock::now(), kReturnFailed, {}, true);
}

int cashLogPosNo(const QString &curPosNo)
{
    bool ok = false;
    const int n = curPosNo.trimmed().toInt(&ok);
    // Surrounding spaces are dropped before parsing: " 7 " gives 7, and "A1" gives 1.
    return ok ? n : 1;
}

QSqlError insertCashLogRowIn(QSqlDatabase db, const CashLogRow &row)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT INTO KIOSK_CASH_LOG (POSNO, TABLENO, ORDNO, INPUTDT, INPUT_10000, "
                             "INPUT_5000, INPUT_1000, MJDT) VALUES (:POSNO, :TABLENO, :ORDNO, :INPUTDT, "
                             ":INPUT_10000, :INPUT_5000, :INPUT_1000, :MJDT)"));
    q.bindValue(QStringLiteral(":POSNO"), row.POSNO);
    q.bindValue(QStringLiteral(":TABLENO"), row.TABLENO);
    // ORDNO and INPUTDT are cut to 14 characters and MJDT to 8, the lengths of the stamp and date
    // formats.
    q.bindValue(QStringLiteral(":ORDNO"), row.ORDNO.left(14));
    q.bindValue(QStringLiteral(":INPUTDT"), row.INPUTDT.left(14));
    q.bindValue(QStringLiteral(":INPUT_10000"), row.INPUT_10000);
    q.bindValue(QStringLiteral(":INPUT_5000"), row.INPUT_5000);
    q.bindValue(QStringLiteral(":INPUT_1000"), row.INPUT_1000);
    q.bindValue(QStringLiteral(":MJDT"), row.MJDT.left(8));
    return q.exec() ? QSqlError() : q.lastError();
}

QSqlError insertCashLogRow(const CashLogRow &row, QSqlDatabase db, const JournalAlso &also)
{
    const QSqlError error = commitOwn(db, QStringLiteral("cash note log"), [&](QSqlDatabase &d) {
        const QSqlError e = insertCashLogRowIn(d, row);
        return e.type() != QSqlError::NoError || !also ? e : also(d);
    });
    if (error.type() == QSqlError::NoError)
        killPoint(QStringLiteral("cashlog.commit"));
    return error;
}

QString cashStamp(const QDateTime &moment)
{
    return moment.toString(QStringLiteral("yyyyMMddHHmmss"));
}

QString cashStampText(const QString &stored)
{
    static const QRegularExpression stamp(QStringLiteral("^\\d{14}$"));
    // Only exactly 14 digits are masked, each filling one @ in order; a dashed or shorter stamp
    // comes back untouched.
    return stamp.match(stored).hasMatch() ? InMask(stored, QStringLiteral("@@@@-@@-@@ @@:@@:@@")) : stored;
}
