#pragma once

#include "core/store/CashJournal.h"

#include <QSqlDatabase>
#include <QString>

// Change that went onto a voucher because the machine gave no final answer to its pay-out: the
// machine may still pay it, late or while the kiosk is down, and its answer may then never be
// read. The voucher's own payout is put on record for staff in the voucher's commit, so the
// voucher is not paid out until a late answer is booked on it or staff say what the machine did
// (staff's "paid out" lowers the voucher, "not paid out" leaves it owed).
namespace changehold {

// The change voucher of the order's record (the row GetReCashBarcodeSALE writes, with `also`);
// with `hold`, its payout on record for staff in the same commit (its id in *holdId). The
// voucher's number, or "" when it was not written.
QString journalVoucher(const TORDER_REC_AMT &order, QSqlDatabase db, const JournalAlso &also, bool hold, qint64 asked,
                       qint64 *holdId);

// A late answer of the pay-out is booked on the voucher row: the hold has done its work and no
// longer stands in the way of paying out what the voucher still owes (staff's word, given
// first, stands).
void release(QSqlDatabase db, qint64 holdId, int paid);

} // namespace changehold
