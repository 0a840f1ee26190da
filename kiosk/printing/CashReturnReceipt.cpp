/*
 * Builds and prints the slips for cash the machine did not pay out: the change voucher from an
 * order record and the refund voucher of a cancelled cash sale. Each builder returns print entries
 * in order: a font code, a centred title, label lines, barcode entries, bottom feeds and the cut
 * string. Each print function first checks useRecPrn, then hands the list to sendReceiptCopies for
 * RecpCnt copies.
 */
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

QStringList buildCashReturnReceipt(const TORDER_REC_AMT &rec, VoucherForm form, bool english)
{
    const TSettings &s = settings();
    const bool full = form == VoucherForm::Full;
    // Korean labels as they always were; English ones in the same 11 columns
    auto label = [english](const char *korean, const char *inEnglish) {
        // An English label is fitted to 11 characters by left() and given its colon here; the
        // Korean literals carry their own spacing and colon.
        return english ? left(QLatin1String(inEnglish), 11) + QStringLiteral(" : ") : QString::fromUtf8(korean);
    };
    QStringList out;
    out << (s.useRecFnt1 ? kBig : kNormal);
    out << GetCenterTitle(english ? QStringLiteral("CHANGE VOUCHER") : QStringLiteral("잔액배출교환권"),
                          QStringLiteral("ftNormal"));
    if (s.useRecFnt1)
        out << kNormal;
    out << label("처 리 번 호 : ", "VOUCHER NO") + rec.CASH_BARCODE;
    // The reduced form drops the total, the amount paid in and the bill number, which a cancelled
    // payment does not have.
    if (full) {
        out << label("결 제 금 액 : ", "TOTAL") + amount(rec.PAY_AMT);
        out << label("지불한 금액 : ", "PAID IN") + amount(rec.RECV_AMT);
    }
    out << label("불출할 금액 : ", "CHANGE DUE") + amount(rec.REQ_AMT);
    // Paid out is derived as REQ_AMT minus RES_AMT, widened to qint64 first. For example, REQ_AMT
    // 7000 and RES_AMT 2000 print 5000 paid out and 2000 still owed.
    out << label("불  출 금액 : ", "PAID OUT") + amount(qint64(rec.REQ_AMT) - rec.RES_AMT);
    out << label("미처리 금액 : ", "STILL OWED") + amount(rec.RES_AMT);
    if (full)
        out << label("영수증번호  : ", "BILL NO") + rec.BILLNO;
    out << barcodeEntries(rec.CASH_BARCODE);
    out << feeds(s.RecBotCnt);
    out << kioskSettings().CUT_STRING;
    return out;
}

DeviceSendResult CashReturnReceipt(const TORDER_REC_AMT &rec, SerialDevices *port, VoucherForm form, int language)
{
    if (!settings().useRecPrn) {
        DunmoMsg(languageTables(language).sMSG_ARRAY[DSP_MSG_NO_PRINTER_FOR_VOUCHER], 2);
        // A default DeviceSendResult is returned, meaning nothing was sent.
        return {};
    }
    // A voucher without a number still prints; the log line only records the amounts so that they
    // can be traced.
    if (rec.CASH_BARCODE.isEmpty())
        SetErrorLog(QStringLiteral("change voucher without number: to pay out %1, paid out %2, not paid out %3, "
                                   "order %4, bill %5")
                        .arg(rec.REQ_AMT)
                        .arg(qint64(rec.REQ_AMT) - rec.RES_AMT)
                        .arg(rec.RES_AMT)
                        .arg(rec.ORDNO)
                        .arg(rec.BILLNO));
    // Only language 1 selects the English labels; any other value prints the Korean ones.
    return sendReceiptCopies(port, buildCashReturnReceipt(rec, form, language == 1), settings().RecpCnt);
}

QStringList buildRefundVoucher(const RefundVoucher &v)
{
    const TSettings &s = settings();
    const auto &msg = storeLang().sMSG_ARRAY_COMMON;
    QStringList out;
    out << (s.useRecFnt1 ? kBig : kNormal);
    out << GetCenterTitle(msg[DSP_MSG_COMMON_CHARGETICKET], QStringLiteral("ftNormal"));
    if (s.useRecFnt1)
        out << kNormal;
    // The labels come from the language file: padded in print columns (a Korean character
    // takes two) to the widest of them, so that the colons stand in one column.
    const int labels[] = {71, 63, 72, 73, 74, 52};
    int width = 11;
    for (int label : labels)
        width = qMax(width, columns(msg[label]));
    auto line = [&](int label, const QString &value) {
        out << leftInColumns(msg[label], width) + QStringLiteral(" : ") + value;
    };
    line(labels[0], v.claimNo);
    line(labels[1], amount(v.refund));
    line(labels[2], amount(v.refundAgain));
    line(labels[3], amount(v.paidOut));
    line(labels[4], amount(v.unpaid));
    line(labels[5], v.billNo);
    out << barcodeEntries(v.claimNo);
    out << feeds(s.RecBotCnt);
    out << kioskSettings().CUT_STRING;
    return out;
}

DeviceSendResult printRefundVoucher(SerialDevices *port, const RefundVoucher &v)
{
    if (!settings().useRecPrn) {
        DunmoMsg(storeLang().sMSG_ARRAY[DSP_MSG_NO_PRINTER_FOR_VOUCHER], 2);
        return {};
    }
    return sendReceiptCopies(port, buildRefundVoucher(v), settings().RecpCnt);
}
