#pragma once

#include "core/settings/Language.h"

#include "core/store/OrderRecord.h"
#include "core/devices/DeviceSendResult.h"

#include <QStringList>

class SerialDevices;

// The change voucher for money the cash machine did not pay out. The full form belongs to
// a stored cash sale; the reduced one to a cancelled cash payment, which has no payment
// amount, amount paid or bill number yet.
enum class VoucherForm { Full, Reduced };

// The voucher's entries from the order record (CASH_BARCODE, PAY_AMT, RECV_AMT, REQ_AMT,
// RES_AMT, BILLNO) and the settings: no initialisation and no top feed. In English when
// `english` (the customer ordered in English), with the same layout.
QStringList buildCashReturnReceipt(const TORDER_REC_AMT &rec, VoucherForm form, bool english = false);

// Prints the voucher of the order's record RecpCnt times on the receipt printer, in the language
// on view; without a
// receipt printer shows order message 25 and prints nothing. A voucher without a number
// also leaves a log line with what is owed, so staff can honour it.
DeviceSendResult CashReturnReceipt(const TORDER_REC_AMT &rec, SerialDevices *port, VoucherForm form,
                                   int language = customerLanguage());

// The refund voucher of a cancelled cash sale: the change voucher's frame with six lines of
// language texts (claim number, refund amount twice, paid out, not paid, the cancelled bill).
struct RefundVoucher
{
    QString claimNo, billNo;
    qint64 refund = 0, refundAgain = 0, unpaid = 0, paidOut = 0;
};
QStringList buildRefundVoucher(const RefundVoucher &v);
// Prints it RecpCnt times on the receipt printer (order message 25 without one).
DeviceSendResult printRefundVoucher(SerialDevices *port, const RefundVoucher &v);
