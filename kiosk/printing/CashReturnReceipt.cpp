#include "printing/CashReturnReceipt.h"

#include "printing/ReceiptRules.h"
#include "printing/ReceiptSend.h"
#include "core/text/Common.h"
#include "core/settings/KioskSettings.h"
#include "core/settings/Language.h"
#include "core/runtime/Log.h"
#include "core/text/Message.h"
#include "core/settings/Settings.h"

using namespace receipt;

QStringList buildCashReturnReceipt(const TORDER_REC_AMT &rec, VoucherForm form)
{
    const TSettings &s = settings();
    const bool full = form == VoucherForm::Full;
    QStringList out;
    out << (s.useRecFnt1 ? kBig : kNormal);
    out << GetCenterTitle(QStringLiteral("잔액배출교환권"), QStringLiteral("ftNormal"));
    if (s.useRecFnt1)
        out << kNormal;
    out << QStringLiteral("처 리 번 호 : ") + rec.CASH_BARCODE;
    if (full) {
        out << QStringLiteral("결 제 금 액 : ") + amount(rec.PAY_AMT);
        out << QStringLiteral("지불한 금액 : ") + amount(rec.RECV_AMT);
    }
    out << QStringLiteral("불출할 금액 : ") + amount(rec.REQ_AMT);
    out << QStringLiteral("불  출 금액 : ") + amount(qint64(rec.REQ_AMT) - rec.RES_AMT);
    out << QStringLiteral("미처리 금액 : ") + amount(rec.RES_AMT);
    if (full)
        out << QStringLiteral("영수증번호  : ") + rec.BILLNO;
    out << barcodeEntries(rec.CASH_BARCODE);
    out << feeds(s.RecBotCnt);
    out << kioskSettings().CUT_STRING;
    return out;
}

DeviceSendResult CashReturnReceipt(SerialDevices *port, VoucherForm form)
{
    const TORDER_REC_AMT &rec = ORDER_REC_AMT;
    if (!settings().useRecPrn) {
        DunmoMsg(lang().sMSG_ARRAY[DSP_MSG_NO_PRINTER_FOR_VOUCHER], 2);
        return {};
    }
    if (rec.CASH_BARCODE.isEmpty())
        SetErrorLog(QStringLiteral("change voucher without number: to pay out %1, paid out %2, not paid out %3, "
                                   "order %4, bill %5")
                        .arg(rec.REQ_AMT)
                        .arg(qint64(rec.REQ_AMT) - rec.RES_AMT)
                        .arg(rec.RES_AMT)
                        .arg(rec.ORDNO)
                        .arg(rec.BILLNO));
    return sendReceiptCopies(port, buildCashReturnReceipt(rec, form), settings().RecpCnt);
}

QStringList buildRefundVoucher(const RefundVoucher &v)
{
    const TSettings &s = settings();
    const auto &msg = lang().sMSG_ARRAY_COMMON;
    QStringList out;
    out << (s.useRecFnt1 ? kBig : kNormal);
    out << GetCenterTitle(msg[DSP_MSG_COMMON_CHARGETICKET], QStringLiteral("ftNormal"));
    if (s.useRecFnt1)
        out << kNormal;
    auto line = [&](int label, const QString &value) {
        out << msg[label].leftJustified(11, QLatin1Char(' ')) + QStringLiteral(" : ") + value;
    };
    line(71, v.claimNo);
    line(63, amount(v.refund));
    line(72, amount(v.refundAgain));
    line(73, amount(v.paidOut));
    line(74, amount(v.unpaid));
    line(52, v.billNo);
    out << barcodeEntries(v.claimNo);
    out << feeds(s.RecBotCnt);
    out << kioskSettings().CUT_STRING;
    return out;
}

DeviceSendResult printRefundVoucher(SerialDevices *port, const RefundVoucher &v)
{
    if (!settings().useRecPrn) {
        DunmoMsg(lang().sMSG_ARRAY[DSP_MSG_NO_PRINTER_FOR_VOUCHER], 2);
        return {};
    }
    return sendReceiptCopies(port, buildRefundVoucher(v), settings().RecpCnt);
}
