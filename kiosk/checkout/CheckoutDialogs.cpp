/*
 * Opens the checkout's payment dialogs. The cash, Vorla and prepaid dialogs are built here as
 * local objects, filled from the arguments, shown modally with exec() and destroyed when the
 * method returns. The chooser, cash-receipt question, card dialog and installment question are
 * delegated to the callable members `chooser`, `cashReceipt`, `card` and `vorlaMonths`. When one
 * of those is unset, the call logs an error code and reports no payment.
 */
#include "checkout/CheckoutDialogs.h"

#include "core/Log.h"
#include "core/Settings.h"
#include "checkout/OpenOrder.h"
#include "ordering/TfmMain.h"
#include "payment/CashPaymentWait.h"
#include "payment/TfmCASH_01.h"
#include "payment/TfmPAYMENT_PREPHIS_01.h"
#include "payment/TfmTong.h"

namespace {
// Points at this POS's kiosk table, the open order whose key the Vorla and prepaid dialogs write.
OpenOrderRef kioskOrder()
{
    return OpenOrderRef{settings().CurPosNO, openorder::kKioskTable};
}
} // namespace

TCheckoutDialogs::TCheckoutDialogs(CashLink *cash, SerialDevices *serial, SoundPlayer *sound)
    : m_cash(cash), m_serial(serial), m_sound(sound)
{
}

int TCheckoutDialogs::choosePayment(const QList<CheckoutListRow> &rows)
{
    // With no chooser the result is 0, which the checkout treats like a chooser closed without a
    // choice.
    if (!chooser) {
        SetErrorLog(QStringLiteral("PAYMENT_02: payment chooser not available"));
        return 0;
    }
    return chooser(rows);
}

bool TCheckoutDialogs::payCash(const QList<CheckoutListRow> &rows, int payAmt, int recvAmt, int n10000,
                               int n5000, int n1000)
{
    TfmCASH_01 dialog(m_cash, m_serial, fmMain(), m_sound);
    for (const CheckoutListRow &r : rows)
        dialog.addCartLine(r.name, r.option, r.qty, r.amount);
    dialog.iPay_Amt = payAmt;
    dialog.iRecv_Amt = recvAmt;
    // The note counts, together with recvAmt, let a resumed order continue from cash already
    // taken.
    dialog.restored10000 = n10000;
    dialog.restored5000 = n5000;
    dialog.restored1000 = n1000;
    // The dialog's wait for an answer is bounded by the configured cash-wait limit in
    // milliseconds.
    dialog.answerWaitMs = cashWaitRuleSetting().limitMs;
    return dialog.exec() == TfmCASH_01::mrOK;
}

void TCheckoutDialogs::askCashReceipt()
{
    if (!cashReceipt) {
        SetErrorLog(QStringLiteral("CASH_02: cash-receipt question not available"));
        return;
    }
    cashReceipt();
}

bool TCheckoutDialogs::payCard(const QList<CheckoutListRow> &rows, int tag, qint64 payAmt)
{
    if (!card) {
        SetErrorLog(QStringLiteral("CREDIT_01: card dialog not available"));
        return false;
    }
    return card(rows, tag, payAmt);
}

bool TCheckoutDialogs::askVorlaMonths(qint64 total, QString *hint)
{
    if (!vorlaMonths) {
        SetErrorLog(QStringLiteral("CREDIT_01: installment question not available"));
        return false;
    }
    return vorlaMonths(total, hint);
}

bool TCheckoutDialogs::payVorla(const VorlaRequest &request)
{
    TfmTong dialog(fmMain());
    dialog.CancelGb = false;
    dialog.ProdName = request.ProdName;
    dialog.ProdList = request.ProdList;
    dialog.GetAmount = request.GetAmount;
    dialog.iVat = request.iVat;
    dialog.svc = request.svc;
    dialog.cNONET = request.cNONET;
    dialog.MonthDiv = request.MonthDiv;
    dialog.order = kioskOrder();
    return dialog.exec() == TfmTong::mrOK;
}

bool TCheckoutDialogs::payPrepaid(int qty)
{
    TfmPAYMENT_PREPHIS_01 dialog(fmMain());
    dialog.iQTY = qty;
    dialog.Order = kioskOrder();
    // Unlike the cash and Vorla dialogs, this one counts as paid on QDialog::Accepted.
    return dialog.exec() == QDialog::Accepted;
}
