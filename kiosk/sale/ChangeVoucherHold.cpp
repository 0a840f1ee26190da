/*
 * Writes an order's change voucher through GetReCashBarcodeSALE. When asked to hold it, the same
 * write also begins a money-guard record of the voucher's payout. Once the voucher is written,
 * that record is handed to staff. release later settles the record as refused, after a late
 * pay-out answer is booked on the voucher.
 */
#include "sale/ChangeVoucherHold.h"

#include "core/runtime/Clock.h"
#include "core/runtime/Log.h"
#include "core/store/OrderRecord.h"
#include "sale/MoneyGuard.h"

#include <QSqlError>

namespace changehold {

QString journalVoucher(const TORDER_REC_AMT &order, QSqlDatabase db, const JournalAlso &also, bool hold, qint64 asked,
                       qint64 *holdId)
{
    *holdId = 0;
    // holdId was zeroed first, so a plain voucher and a failed write both leave 0, which release
    // ignores.
    if (!hold)
        return GetReCashBarcodeSALE(order, db, also);
    // The code is made here and passed to the writer, so the guard's record and the voucher row
    // carry the same code.
    const QString code = cashVoucherCode(Clock::now());
    const QString why = QStringLiteral("change of order %1 put on this voucher with no final answer from the machine: "
                                       "it may have paid it")
                            .arg(order.ORDER_TIME.left(14));
    moneyguard::Request r = moneyguard::Request::forThing(
        moneyguard::For::voucher(code), moneyguard::Effect::VoucherPayout, asked, QStringLiteral("CASH"),
        payintent::keyText({{QStringLiteral("purpose"), QStringLiteral("silent change")},
                            {QStringLiteral("order"), order.ORDER_TIME.left(14)}}));
    r.ordStamp = order.ORDER_TIME.left(14);
    r.ordNo = order.ORDNO;
    qint64 id = 0;
    const QString written = GetReCashBarcodeSALE(
        order, db,
        [&](QSqlDatabase &d) {
            if (also) {
                // The caller's own rows run first, and their error fails the write before any
                // guard record is begun.
                const QSqlError e = also(d);
                if (e.type() != QSqlError::NoError)
                    return e;
            }
            QString error;
            id = moneyguard::MoneyGuard(d).beginIn(d, r, &error).id;
            // A missing record id is returned as an error of the write, with the guard's own text.
            return id > 0
                       ? QSqlError()
                       : QSqlError(QStringLiteral("voucher hold not written: ") + error, {}, QSqlError::UnknownError);
        },
        code);
    // An unwritten voucher returns "" and leaves holdId at 0.
    if (written.isEmpty())
        return written;
    // Held for staff at once (a kill before this leaves it open: the start-up pass hands it over).
    moneyguard::MoneyGuard(db).toStaff(
        id, payintent::keyText({{QStringLiteral("why"), why}, {QStringLiteral("asked"), QString::number(asked)}}));
    SetErrorLog(QStringLiteral("change voucher %1 held: ").arg(written) + why);
    *holdId = id;
    return written;
}

void release(QSqlDatabase db, qint64 holdId, int paid)
{
    // A holdId of 0 or less, as from an unheld voucher, does nothing.
    if (holdId <= 0)
        return;
    // Refused in the guard's words: this payout of the voucher did not happen; what the machine
    // paid late is on the voucher row.
    moneyguard::MoneyGuard(db).settleLate(
        holdId, payintent::State::Refused,
        payintent::keyText({{QStringLiteral("late"), QString::number(paid)},
                            {QStringLiteral("why"), QStringLiteral("the late change is booked on the voucher")}}));
}

} // namespace changehold
