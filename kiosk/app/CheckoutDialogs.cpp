/*
 * Runs the checkout's dialog calls by building each kiosk payment dialog on the stack, filling it
 * from the rows and amounts passed in, running it modally and turning its result into a bool or a
 * chosen tag. Every dialog but the chooser writes to `database` and opens over whatever modal
 * window is in front. Each of those dialogs refers to the order by this kiosk's POS number and the
 * table number, or the kiosk table when no table is set.
 */
#include "app/CheckoutDialogs.h"
#include "access/AccessMode.h"

#include "core/settings/KioskSettings.h"
#include "core/runtime/Log.h"
#include "core/settings/Settings.h"
#include "sale/OpenOrder.h"

#include <QApplication>
#include <QTreeWidget>
#include "ordering/TfmMain.h"
#include "payment/cash/CashPaymentWait.h"
#include "payment/points/PointServices.h"
#include "payment/cash/TfmCASH_01.h"
#include "payment/card/TfmCASH_02.h"
#include "payment/card/TfmCREDIT_01.h"
#include "payment/TfmPAYMENT_02.h"
#include "payment/prepaid/TfmPAYMENT_PREPHIS_01.h"
#include "payment/TfmTong.h"

namespace {
// Appends one row per line (name, option, quantity, amount text) to what the list already holds; a
// null list is skipped.
void fillList(QTreeWidget *lv, const QList<CheckoutListRow> &rows)
{
    if (!lv)
        return;
    for (const CheckoutListRow &r : rows)
        new QTreeWidgetItem(lv, {r.name, r.option, QString::number(r.qty), payAmountText(r.amount)});
}

// A payment dialog opens over the window in front (the pre-order payment screen pays through
// these too): owned by the main window, a window system may keep it under that screen.
QWidget *dialogOwner()
{
    if (QWidget *front = QApplication::activeModalWidget())
        return front;
    // With no modal window active, the main window owns the dialog.
    return fmMain();
}

} // namespace

OpenOrderRef TCheckoutDialogs::kioskOrder() const
{
    // A table number of 0 or less falls back to openorder::kKioskTable, so tableNo 0 and tableNo
    // -1 both give the kiosk table.
    return OpenOrderRef{settings().CurPosNO, tableNo > 0 ? tableNo : openorder::kKioskTable};
}

TCheckoutDialogs::TCheckoutDialogs(CashLink *cash, SerialDevices *serial, SoundPlayer *sound, OrderInProgress &order)
    : m_cash(cash)
    , m_serial(serial)
    , m_sound(sound)
    , m_order(order)
{
}

int TCheckoutDialogs::choosePayment(const QList<CheckoutListRow> &rows)
{
    // Without points services no chooser opens; the 0 returned reads as nothing chosen, the same
    // as a chooser closed without mrOk.
    if (!pointServices) {
        SetErrorLog(QStringLiteral("PAYMENT_02: no points services, no chooser"));
        return 0;
    }
    TfmPAYMENT_02 dialog(m_order, pointServices(), fmMain());
    fillList(dialog.LV, rows);
    // The chosen payment is the dialog's Tag, read only when it closes with mrOk.
    return dialog.exec() == TfmPAYMENT_02::mrOk ? dialog.Tag : 0;
}

bool TCheckoutDialogs::payCash(const QList<CheckoutListRow> &rows, int payAmt, int recvAmt, int n10000, int n5000,
                               int n1000)
{
    TfmCASH_01 dialog(m_order, m_cash, m_serial, dialogOwner(), m_sound, database);
    for (const CheckoutListRow &r : rows)
        dialog.addCartLine(r.name, r.option, r.qty, r.amount);
    // The amount received so far and the 10,000, 5,000 and 1,000 won note counts go to the dialog
    // as given; its answer wait is the cash wait rule's limit.
    dialog.iPay_Amt = payAmt;
    dialog.iRecv_Amt = recvAmt;
    dialog.tableNo = kioskOrder().tableNo;
    dialog.restored10000 = n10000;
    dialog.restored5000 = n5000;
    dialog.restored1000 = n1000;
    dialog.answerWaitMs = cashWaitRuleSetting().limitMs;
    return dialog.exec() == TfmCASH_01::mrOK;
}

void TCheckoutDialogs::askCashReceipt()
{
    TfmCASH_02 dialog(m_order, dialogOwner(), m_sound, database);
    dialog.Order = kioskOrder();
    // OrderTimeOut seconds, at least 1, times the access mode's factor: an OrderTimeOut of 60 with
    // a factor of 2 gives 120,000 ms, and an OrderTimeOut of 0 gives 1,000 ms times the factor.
    dialog.inactivityLimitMs = qMax(1, kioskSettings().OrderTimeOut) * 1000 * accessMode().timeFactor();
    dialog.exec();
}

bool TCheckoutDialogs::payCard(const QList<CheckoutListRow> &rows, int tag, qint64 payAmt)
{
    TfmCREDIT_01 dialog(m_order, dialogOwner(), m_sound, database);
    fillList(dialog.LV, rows);
    dialog.Tag = tag;
    dialog.iPAY_AMT = payAmt;
    dialog.Order = kioskOrder();
    // Only a result of 1 counts as paid; any other end of the dialog is false.
    return dialog.exec() == 1;
}

bool TCheckoutDialogs::askVorlaMonths(qint64 total, QString *hint)
{
    TfmCREDIT_01 dialog(m_order, dialogOwner(), m_sound, database);
    dialog.iPAY_AMT = total;
    // The same card dialog in Vorla mode only asks for the months; the hint is copied out only
    // when months were chosen and a hint pointer was given.
    dialog.bVorla = true;
    const bool chosen = dialog.exec() == 1;
    if (chosen && hint)
        *hint = dialog.hint();
    return chosen;
}

bool TCheckoutDialogs::payVorla(const VorlaRequest &request)
{
    TfmTong dialog(m_order, dialogOwner(), database);
    // The request's fields are copied onto the dialog as they stand, with the kiosk's order as the
    // target.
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
    TfmPAYMENT_PREPHIS_01 dialog(m_order, dialogOwner(), database);
    dialog.iQTY = qty;
    dialog.Order = kioskOrder();
    // This dialog reports success as QDialog::Accepted rather than as mrOK or 1.
    return dialog.exec() == QDialog::Accepted;
}
