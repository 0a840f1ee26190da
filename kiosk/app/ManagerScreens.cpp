/*
 * Opens each manager screen as a modal dialog on the stack, handing it the receipt printer, the
 * store database and the devices and services the kiosk set on this object. The sales screen gets
 * a reprint service built from those devices and a call that issues a cash receipt after the fact.
 * The settings screen reaches the picture and English-name editors through a small local class.
 * The two pre-order screens each run on an order of their own, while the customer in front is set
 * to that order's language for as long as the screen is open.
 */
#include "app/ManagerScreens.h"
#include "printing/CautionTicket.h"
#include "printing/KitchenRoute.h"
#include "manager/sales/UnsettledPaymentsScreen.h"
#include "printing/CashReturnReceipt.h"
#include "core/settings/Settings.h"
#include "sale/PaymentIntents.h"

#include "manager/day/DayClose.h"
#include "manager/day/TfmMNG01_01.h"
#include "manager/day/TfmMNG01_02.h"
#include "core/store/DataModule.h"
#include "core/store/OrderRecord.h"
#include "manager/sales/SaleReprints.h"
#include "manager/sales/TfmMNG03.h"
#include "manager/day/TfmMNG04.h"
#include "manager/day/TfmMNG06.h"
#include "manager/menu/TfmMNG_05.h"
#include "manager/menu/TfmENV_PIC.h"
#include "manager/menu/TfmMNG_07.h"
#include "manager/settings/TfmMNG_ENV.h"
#include "access/AccessMode.h"
#include "payment/card/TfmCASH_02.h"
#include "payment/cash/CashPaymentWait.h"
#include "core/settings/KioskSettings.h"
#include "manager/sales/SaleRefund.h"
#include "manager/Tfrexit.h"
#include "preorder/TfmPREODER.h"
#include "preorder/TfmPREODER_Payment.h"

void TManagerScreens::openDayOpening(QWidget *parent)
{
    TfmMNG01_01 screen(parent, m_printer);
    screen.exec();
}

void TManagerScreens::openDayClose(QWidget *parent)
{
    TfmMNG01_02 screen(parent, m_printer);
    screen.exec();
}

void TManagerScreens::undoLastClose(QWidget *)
{
    // No screen opens here; the parent is ignored and the last close is undone directly.
    SaleMoveCancel();
}

void TManagerScreens::openUnsettledPayments(QWidget *parent)
{
    // The printer pointer is copied so the voucher callback captures it by value and not `this`.
    SerialDevices *printer = m_printer;
    UnsettledPaymentsScreen screen(
        parent, storeDb(),
        [printer](const QString &code, int amount) {
            // a record of the voucher's own: the customer's order stays as it is
            TORDER_REC_AMT voucher;
            // The voucher's barcode goes in, and both the requested and the answered amount are
            // its amount: a 3,000 won voucher prints 3,000 in each.
            voucher.CASH_BARCODE = code;
            voucher.REQ_AMT = amount;
            voucher.RES_AMT = amount;
            CashReturnReceipt(voucher, printer, VoucherForm::Reduced, storeLanguage());
        },
        staffSale);
    screen.exec();
}

int TManagerScreens::unsettledPayments()
{
    // Counts only the payments waiting for staff at this POS number, narrowed to int.
    return int(paychecks::waitingForStaff(storeDb(), settings().CurPosNO).size());
}

void TManagerScreens::openCashInOut(QWidget *parent)
{
    TfmMNG04 screen(parent);
    screen.exec();
}

void TManagerScreens::openSales(QWidget *parent)
{
    CheckoutDevices devices;
    // The reprint devices are the ones this object holds; cash and kitNet may be null.
    devices.cash = cash;
    devices.kitNet = kitNet;
    devices.serial = m_printer;
    devices.sound = sound;
    TfmMNG03 screen(parent, QSqlDatabase(), std::make_shared<TSaleReprints>(devices));
    SoundPlayer *voice = sound;
    // Captures the voice pointer rather than `this`, and the receipt is written to the store
    // database.
    screen.askCashReceipt = [voice](QWidget *owner, OrderInProgress &order) {
        return issueCashReceiptAfterTheFact(owner, order, voice, storeDb());
    };
    screen.sound = sound;
    screen.cancelServices = saleCancel;
    const TKioskSettings &k = kioskSettings();
    // When the cash machine is not in use, type 2 is passed in place of the configured
    // CASH_MACHINE_TYPE, the same choice the manual dispense screen gets.
    screen.useCashMachine(cash, k.useCASH_MACHINE ? k.CASH_MACHINE_TYPE : 2, cashWaitRuleSetting().limitMs, m_printer);
    screen.exec();
}

void TManagerScreens::openManualDispense(QWidget *parent)
{
    const TKioskSettings &k = kioskSettings();
    TfmMNG06 screen(parent, storeDb(), cash, k.useCASH_MACHINE ? k.CASH_MACHINE_TYPE : 2,
                    cashWaitRuleSetting().limitMs);
    screen.exec();
}

int issueCashReceiptAfterTheFact(QWidget *owner, OrderInProgress &order, SoundPlayer *sound, QSqlDatabase db)
{
    // A receipt issued after the fact belongs to no open order.
    order.record().CASHSEQ = 0;
    TfmCASH_02 dialog(order, owner, sound, db);
    // Because CASHSEQ was zeroed first, a dialog that ends with 1 but issues nothing still yields
    // 0; any other result yields 0.
    return dialog.exec() == 1 ? order.record().CASHSEQ : 0;
}

void TManagerScreens::openSoldOut(QWidget *parent)
{
    TfmMNG_05 screen(parent);
    screen.exec();
}

namespace {
// The editors the settings screen opens.
class TSettingsEditors : public ISettingsEditors
{
public:
    // Holds the ordering screen's highlight-timer stop so the picture editor can call it.
    explicit TSettingsEditors(std::function<void()> stopHighlightTimer)
        : m_stopHighlightTimer(std::move(stopHighlightTimer))
    {
    }
    void openPictureEditor(QWidget *parent) override
    {
        TfmENV_PIC screen(parent);
        screen.stopHighlightTimer = m_stopHighlightTimer;
        screen.exec();
    }
    void openEnglishNames(QWidget *parent) override
    {
        TfmMNG_07 screen(parent);
        screen.exec();
    }

private:
    std::function<void()> m_stopHighlightTimer;
};
} // namespace

void TManagerScreens::openSettings(QWidget *parent)
{
    // The editors are shared with the settings screen and carry the highlight-timer stop this
    // object was given.
    TfmMNG_ENV screen(parent, nullptr, std::make_shared<TSettingsEditors>(stopHighlightTimer));
    if (screen.exec() == TfmMNG_STD::mrOk)
        accessMode().configure(); // the keypad's keys as saved count at once, as the screen's others do
}

void TManagerScreens::openExit(QWidget *parent)
{
    Tfrexit screen(parent);
    screen.exec();
}

void TManagerScreens::openPreorderPayment(QWidget *parent)
{
    OrderInProgress order; // the pre-order's own, apart from the customer's order
    // its person is the one in front meanwhile, served in the store's language (no choice made)
    const CustomerInFront inFront(order.language());
    PreorderPayServices s;
    // The dialogs are made for this local order, so its payments never reach the customer's order;
    // hasScreen offers this screen only while payDialogsFor is set.
    s.dialogs = payDialogsFor(order);
    s.cash = cash;
    s.printer = m_printer;
    s.playVoice = playVoice;
    // Captures `this`, which holds because the screen runs and ends inside this call; the ticket
    // goes through the cash link, the network kitchen printers and the receipt printer, and the
    // call returns whether it was sent.
    s.staffCall = [this](const QString &reason) {
        return sendCautionTicket(CheckoutDevices{cash, nullptr, kitNet, m_printer}, reason, true); // staff's screen
    };
    // Shared so that pay-outs still awaiting the cash machine and held cash calls outlive the
    // closed screen.
    s.payouts = preorderPayouts;
    s.heldCash = heldCashCalls;
    TfmPREODER_Payment screen(order, s, parent);
    screen.exec();
}

void TManagerScreens::openPreorder(QWidget *parent)
{
    OrderInProgress order; // the pre-order's own, apart from the customer's order
    // its person is the one in front meanwhile, served in the store's language (no choice made)
    const CustomerInFront inFront(order.language());
    // Without pre-order services set, the screen gets a default-constructed PreorderServices.
    TfmPREODER screen(order, preorder ? *preorder : PreorderServices{}, parent);
    screen.exec();
}
