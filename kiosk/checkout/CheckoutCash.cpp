// The cash path of the checkout: the cash dialog, the change step, the completion without a
// dialog, and the completion of an order that was paid before a restart.
#include "checkout/CheckoutCash.h"
#include "core/store/OrderRecord.h"

#include "checkout/CheckoutChange.h"
#include "checkout/CheckoutOrderStore.h"
#include "checkout/CheckoutOutputs.h"
#include "checkout/CheckoutScreen.h"
#include "checkout/CheckoutSteps.h"
#include "checkout/SaleOutputs.h"
#include "payment/cash/CashKeyRefusals.h"
#include "payment/points/PointRows.h"
#include "sale/OpenOrder.h"
#include "sale/PaymentIntents.h"
#include "core/store/BusinessDay.h"
#include "core/store/DataModule.h"
#include "core/settings/KioskSettings.h"
#include "core/settings/Language.h"
#include "core/runtime/Log.h"
#include "core/text/Message.h"
#include "core/settings/Settings.h"
#include "core/devices/CashLink.h"
#include "core/devices/InactivityWatchdog.h"
#include "core/widgets/ScreenWidgets.h"
#include "core/devices/VoicePrompt.h"

namespace {

using namespace checkoutscreen;

QString useAboveOrderText()
{
    // one line of the message bar in either language
    return shownWord("할인이 주문금액보다 큽니다. 사용을 취소하세요", "The discount exceeds the order: undo the use");
}

QString msg(int n)
{
    return orderMessage(n);
}

} // namespace

CashCheckout::CashCheckout(CheckoutSteps &steps, CheckoutChange &change)
    : m_steps(steps)
    , m_change(change)
{
    // the machine's late answer pays the change that waited: the cover stops promising it
    m_change.setLateAnswered([this] {
        if (m_steps.unsaved().waiting())
            m_steps.unsaved().setChangeWaiting(m_change.waitingChange());
    });
}

const CheckoutWindow &CashCheckout::window() const
{
    return m_steps.store().window();
}

OrderInProgress &CashCheckout::order() const
{
    return m_steps.store().order();
}

QWidget *CashCheckout::cashButton() const
{
    return window().payKey(TCheckoutScreen::PayKey::Cash);
}

// From the change step on: the sale, its outputs, the voucher and the screen.
void CashCheckout::finishSale(bool changeKnown)
{
    TORDER_REC_AMT &rec = order().record();
    const int state = m_change.owed();
    window().say(msg(DSP_MSG_TAKE_CHANGE), true);
    // The change voucher is the customer's money on paper: one of the sale's outputs.
    QStringList outputs = m_steps.outputs().standardNames();
    // A voucher handed out while the sale waited for the store is the customer's already.
    const bool voucherOut = !rec.ORDER_TIME.isEmpty() && m_voucherPrintedFor == rec.ORDER_TIME.left(14);
    // It goes before the receipt: the completion screen that comes with the receipt tells the
    // customer to take it only once it is on paper, or says that staff bring the change.
    if (state > 0 && !voucherOut) {
        const qsizetype receipt = outputs.indexOf(checkoutOutputName(CheckoutOutput::PrintReceipt));
        outputs.insert(receipt < 0 ? outputs.size() : receipt, kChangeVoucherOutput);
    }
    const bool saved = m_steps.outputs().saveSale(outputs);
    if (saved) {
        m_change.stampSaleOnRows();
        if (rec.REQ_AMT > 0)
            window().devices().PlayVoice(Voice::PrintingReceipt);
        m_steps.outputs().run(outputs);
        if (changeKnown && state == 0 && rec.SEND_AMT < 0)
            window().devices().PlayVoice(Voice::TakeChange);
    } else if (state > 0 && !voucherOut) {
        m_change.printVoucher();
        m_voucherPrintedFor = rec.ORDER_TIME.left(14);
    }
    if (QWidget *b = cashButton(); saved && b)
        b->setEnabled(true);
    m_steps.finishSoldScreen(saved);
}

void CashCheckout::waitForChange()
{
    m_steps.unsaved().setChangeWaiting(m_change.waitingChange());
    m_steps.finishSoldScreen(false);
}

std::optional<cashkey::Refusal> CashCheckout::refusal()
{
    cashkey::KeyFacts facts;
    facts.machineInUse = kioskSettings().useCASH_MACHINE;
    facts.dayOpen = businessDay().OpenStatus == QLatin1String("1");
    facts.linkUp = CashLinkState.CASH_MACHINE_STATUS;
    facts.amountDue = order().record().PAY_AMT;
    facts.storeAnswers = [] { return storeAnswersNow(); };
    facts.heldForStaff = [this] { return m_steps.orderHeldForStaff(); };
    facts.machineHeld = [this] { return payintent::cashMachineBusy(m_steps.store().database(), settings().CurPosNO); };
    return cashkey::refusal(facts);
}

void CashCheckout::refuse(QWidget *btn, cashkey::Refusal why)
{
    switch (why) {
    case cashkey::Refusal::StoreAway: SetErrorLog(QStringLiteral("payment refused: the store does not answer")); break;
    case cashkey::Refusal::HeldForStaff:
        SetErrorLog(QStringLiteral("payment refused: a payment of this order waits for staff"));
        break;
    case cashkey::Refusal::MachineHeld:
        // the machine takes no notes until staff settle it (the customer can pay by other means)
        SetErrorLog(QStringLiteral("cash refused: a pay-out of the machine is of unknown outcome"));
        m_steps.callStaffForHeldCash();
        break;
    default: break;
    }
    if (btn)
        btn->setEnabled(true);
    window().say(cashkey::text(why, m_steps.staffCalledForOrder()), cashkey::row(why).blinks);
}

void CashCheckout::click(QObject *sender)
{
    QWidget *btn = cashButton();
    ICheckoutDialogs *dialogs = m_steps.dialogs();
    TORDER_REC_AMT &rec = order().record();
    const TKioskSettings &k = kioskSettings();
    SetErrorLog(QStringLiteral("CASH-Click"));
    m_backedOut = false;
    if (btn)
        btn->setEnabled(false);
    window().devices().PlayVoice(Voice::Touch);
    // Debug mode completes without the dialog only when nothing is left to pay.
    if (!sender || (settings().bDebug == QLatin1String("1") && rec.ACCEPT_AMT <= 0)) {
        completeWithoutDialog();
        return;
    }
    // Nothing to pay is told once eat-in or take-out was asked, like any order's question;
    // every other refusal comes before it.
    const std::optional<cashkey::Refusal> why = refusal();
    if (why && *why != cashkey::Refusal::NothingChosen)
        return refuse(btn, *why);
    if (k.TAKEOUT_OPTION == 2) {
        const bool chosen = m_steps.store().cart()->GettakeoutStr();
        if (btn)
            btn->setEnabled(true);
        if (!chosen)
            return;
    }
    if (InactivityTimer *t = InactivityTimer::current())
        t->tTimeOut.stop();
    if (why)
        return refuse(btn, *why);
    if (!m_steps.store().storeOrder()) {
        if (btn)
            btn->setEnabled(true);
        return;
    }
    m_steps.showBackdrop();
    window().say(msg(DSP_MSG_INSERT_BILLS), false);
    order().setPaying(true);
    // A resumed order hands over the cash already taken and its notes.
    const int recv = rec.RECV_AMT > 0 && rec.RECV_AMT < rec.ACCEPT_AMT ? rec.RECV_AMT : 0;
    // What the cash dialog told its customer (the machine's trouble, a voucher) outlives it: the
    // order screen's line says it once the dialog is gone.
    bool paid = false;
    const QStringList told = noticesWhile([&] {
        paid = dialogs
               && dialogs->payCash(m_steps.listRows(), rec.ACCEPT_AMT, recv, recv ? rec.INPUT_10000 : 0,
                                   recv ? rec.INPUT_5000 : 0, recv ? rec.INPUT_1000 : 0);
    });
    if (paid) {
        // The change goes out first: a customer who walks away from the question must not
        // leave it in the tray for the next one.
        m_change.pay();
        if (m_change.waitingChange() > 0) {
            // the store cannot put the change on record: the cover says it is being prepared
            // and the sale waits with it; the tries pay it once the store answers
            waitForChange();
            order().setPaying(false);
            return;
        }
        if (!k.dspCashR) {
            window().say(msg(DSP_MSG_CASH_RECEIPT_CHOICE), false);
            m_steps.dialogs()->askCashReceipt();
            if (TCheckoutScreen *w = window().get())
                w->activateWindow();
        }
        finishSale();
    } else {
        m_backedOut = m_steps.cancelledDialog(btn);
        // the dialog's last words are its end (what is owed, and how), in place of the cancel's;
        // all of them are in the log
        if (!told.isEmpty())
            window().say(told.last(), true);
    }
    order().setPaying(false);
}

bool CashCheckout::settleHeldMoney()
{
    const QString pos = settings().CurPosNO;
    QSqlDatabase db = m_steps.store().database();
    openorder::StoredOrder stored;
    QString error;
    if (!openorder::readOpenOrder(db, pos, stored, &error) || !stored.found)
        return false;
    const openorder::StoredHeader &h = stored.header;
    const openorder::NoteCount notes = openorder::lastNoteCount(db, pos, h.dlName);
    if (!h.hasPaymentKey() && notes.total() <= 0)
        return false;
    // Sold already, its open order outliving the sale (the store went away as it was cleared):
    // never sold again; what is left of its outputs runs and the order goes.
    if (const payintent::Intent mark = m_steps.outputs().pendingOf(h.dlName); mark.id > 0) {
        SetErrorLog(QStringLiteral("OrderDelete: order %1 sold already, its outputs finished").arg(h.dlName));
        m_steps.outputs().finishPending(stored, mark);
        return true;
    }
    if (openorder::alreadySold(db, pos, h)) {
        SetErrorLog(QStringLiteral("OrderDelete: order %1 sold already, its open order dropped").arg(h.dlName));
        return false;
    }
    TORDER_REC_AMT &rec = order().record();
    SetErrorLog(QStringLiteral("OrderDelete: order %1 holds money (keys card %2 cash %3 prepaid %4, notes %5)")
                    .arg(h.dlName)
                    .arg(h.cardSeq)
                    .arg(h.cashSeq)
                    .arg(h.advSeq)
                    .arg(notes.total()));
    // The order's payments as they stand on record, whatever the screen held.
    rec.ORDER_TIME = h.dlName;
    rec.CARDSEQ = h.cardSeq;
    rec.CASHSEQ = h.cashSeq;
    rec.ADVSEQ = h.advSeq;
    rec.INPUT_10000 = notes.n10000;
    rec.INPUT_5000 = notes.n5000;
    rec.INPUT_1000 = notes.n1000;
    openorder::restorePayments(db, pos, rec);
    if (completeResumed())
        return true;
    if (notes.total() > 0)
        m_change.giveBackHeldCash(notes.total());
    return false;
}

void CashCheckout::completeWithoutDialog()
{
    QWidget *btn = cashButton();
    // Nothing is paid here: a points or coupon use above the order would sell it for less
    // than nothing and store a discount above the sale.
    const TORDER_REC_AMT &held = order().record();
    if (held.pointUseAmount() > held.PAY_AMT) {
        SetErrorLog(QStringLiteral("completion refused: points or coupon use %1 above the order %2")
                        .arg(held.pointUseAmount())
                        .arg(held.PAY_AMT));
        m_steps.cancelledDialog(btn);
        // in place of the cancel's words: why, and what to do, with no box to touch away
        window().say(useAboveOrderText(), true);
        return;
    }
    if (!m_steps.store().storeOrder()) {
        enable(btn);
        return;
    }
    TORDER_REC_AMT &rec = order().record();
    rec.CASH_AMT = rec.ACCEPT_AMT;
    rec.RECV_AMT = rec.ACCEPT_AMT;
    const QStringList outputs = m_steps.outputs().standardNames();
    const bool saved = m_steps.outputs().saveSale(outputs);
    if (saved) {
        if (rec.REQ_AMT > 0)
            window().devices().PlayVoice(Voice::PrintingReceipt);
        m_steps.outputs().run(outputs);
        if (window().get() && m_change.owed() == 0 && rec.SEND_AMT < 0)
            window().devices().PlayVoice(Voice::TakeChange);
    }
    enable(btn);
    m_steps.finishSoldScreen(saved);
}

// An order found at start-up whose payment already covers it is finished, never charged
// again. Cash change owed from before the restart is never paid out by the machine now:
// unless the journal shows it paid, it goes on a voucher.
bool CashCheckout::completeResumed()
{
    TORDER_REC_AMT &rec = order().record();
    const int due = rec.ACCEPT_AMT > 0 ? rec.ACCEPT_AMT : rec.PAY_AMT;
    // the rows found by the resume, whatever amounts it could set from them
    const bool card = !rec.CARD_APPR_NO.isEmpty();
    const bool prepaid = rec.ADVSEQ > 0 && (rec.ADV_AMT > 0 || !rec.ADV_DATE.isEmpty());
    const bool cashReceipt = !rec.CASH_APPR_NO.isEmpty();
    const int notesTaken = 10000 * rec.INPUT_10000 + 5000 * rec.INPUT_5000 + 1000 * rec.INPUT_1000;
    const bool notes = notesTaken > 0 && notesTaken >= due;
    // Points and coupons that pay it all, whose sale the store refused, or whose use the store
    // took only from the kiosk's disk (the sale waited for it before a stop): the completion
    // without a dialog, as when first paid. (Otherwise found so at a start, it is the customer's
    // to finish.)
    if (due > 0 && rec.ACCEPT_AMT <= 0 && rec.pointUseAmount() >= rec.PAY_AMT && !(card || prepaid || notes)
        && (m_steps.unsaved().waiting()
            || usedFromDisk(m_steps.store().database(), settings().CurPosNO, rec.ORDER_TIME))) {
        SetErrorLog(QStringLiteral("FirstAction: order %1 paid by points and coupons, completed").arg(rec.ORDER_TIME));
        if (InactivityTimer *t = InactivityTimer::current())
            t->tTimeOut.stop();
        m_steps.showBackdrop();
        completeWithoutDialog();
        return true;
    }
    if (due <= 0 || !(card || prepaid || cashReceipt || notes)) {
        if (due > 0)
            m_steps.holdForStaff();
        return false;
    }
    if (card || prepaid) {
        // paid by the card: nothing was received in cash, as in every card sale
        (card ? rec.CARD_AMT : rec.ADV_AMT) = due;
        rec.RECV_AMT = 0;
        rec.SEND_AMT = 0;
    }
    SetErrorLog(QStringLiteral("FirstAction: order %1 already paid (%2), completed")
                    .arg(rec.ORDER_TIME, card      ? QStringLiteral("card")
                                         : prepaid ? QStringLiteral("prepaid")
                                                   : QStringLiteral("cash")));
    if (InactivityTimer *t = InactivityTimer::current())
        t->tTimeOut.stop();
    m_steps.showBackdrop();
    order().setPaying(true);
    if (card) {
        m_steps.afterDialog(true, nullptr);
        order().setPaying(false);
        return true;
    }
    if (prepaid) {
        m_steps.sellPrepaid();
        order().setPaying(false);
        return true;
    }
    // Cash: the notes counted before the restart tell the change.
    const openorder::NoteCount n =
        openorder::lastNoteCount(m_steps.store().database(), settings().CurPosNO, rec.ORDER_TIME);
    const int taken = n.found ? n.total() : notesTaken;
    if (n.found) {
        rec.INPUT_10000 = n.n10000;
        rec.INPUT_5000 = n.n5000;
        rec.INPUT_1000 = n.n1000;
    }
    rec.RECV_AMT = qMax(taken, due);
    rec.SEND_AMT = due - rec.RECV_AMT;
    rec.CASH_AMT = due;
    const int change = -rec.SEND_AMT;
    rec.REQ_AMT = change;
    if (!m_change.finishWaiting()) {
        waitForChange();
        order().setPaying(false);
        return true;
    }
    m_steps.unsaved().setChangeWaiting(0);
    if (!m_change.settleResumed(change)) {
        finishSale(false);
        order().setPaying(false);
        return true;
    }
    finishSale();
    order().setPaying(false);
    return true;
}
