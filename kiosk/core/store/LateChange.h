#pragma once

#include "core/store/CashJournal.h"
#include "core/store/OrderRecord.h"

#include <QSqlDatabase>
#include <QString>

// Change the machine paid after the kiosk had given up and put it on the voucher `barcode` of
// the order of `stamp` of the kiosk `posNo` (orders of two kiosks may share their stamp): the
// voucher's amount paid out grows by it (never beyond its amount owed) with the machine's counts,
// in one commit. That row is the pay-out's only journal entry. False (with the reason) when no
// such voucher could be changed.
bool lateChangeOnVoucher(QSqlDatabase db, const QString &posNo, const QString &barcode, const QString &stamp, int paid,
                         int r1000, int r500, int r100, QString *error);

// The journal row of change the machine paid after the kiosk had given up, when there is no
// voucher to lower: change paid out ("3") for the order, with the machine's counts.
CashRow lateChangeRow(const TORDER_REC_AMT &order, int asked, int unpaid, int r1000, int r500, int r100);
