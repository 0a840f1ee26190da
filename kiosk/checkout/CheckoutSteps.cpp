// The steps every pay path of the checkout shares.
#include "checkout/CheckoutSteps.h"

#include "checkout/CheckoutOrderStore.h"
#include "checkout/SaleOutputs.h"
#include "checkout/StartupRecovery.h"

#include "sale/CartRows.h"
#include "checkout/CheckoutOutputs.h"
#include "checkout/CheckoutScreen.h"
#include "core/store/BusinessDay.h"
#include "core/store/DataModule.h"
#include "core/text/Common.h"
#include "core/settings/KioskSettings.h"
#include "core/settings/Language.h"
#include "core/runtime/Log.h"
#include "core/text/Message.h"
#include "core/store/OrderRecord.h"
#include "core/settings/Settings.h"
#include "core/catalogue/Catalogue.h"
#include "core/devices/InactivityWatchdog.h"
#include "core/widgets/ScreenWidgets.h"
#include "payment/PaymentOutcome.h"
#include "sale/OpenOrder.h"

#include <exception>
#include "core/devices/VoicePrompt.h"

namespace {

using namespace checkoutscreen;

// The languages go back to the default after a sale; a failure there stops nothing.
void languageBack(TCheckoutScreen *w)
{
    if (!kioskSettings().MULTI_LANGUAGE)
        return;
    try {
        if (w)
            w->LaguageReload();
    } catch (const std::exception &e) {
        SetErrorLog(QStringLiteral("LaguageReload: ") + QString::fromLocal8Bit(e.what()));
    }
}

} // namespace

CheckoutSteps::CheckoutSteps(CheckoutOrderStore &store, SaleOutputRunner &outputs, StartupRecovery &recovery)
    : m_store(store)
    , m_outputs(outputs)
    , m_recovery(recovery)
{
    UnsavedSale::Hooks h;
    h.tryAgain = [this] { resumeUnsaved(); };
    h.words = [this](const QString &text) { m_store.window().coverWords(text); };
    h.staffCall = [this](const QString &reason) {
        bool sent = m_kitchenCall && m_kitchenCall(reason);
        if (!kioskSettings().CAUTION_CALL_TEL.isEmpty())
            sent = m_store.window().devices().SMS_MSG_Send(settings().CurPosNO + QStringLiteral("키오스크 ") + reason)
                   || sent;
        return sent;
    };
    h.staffSound = [this] { m_store.window().devices().PlayVoice(Voice::ErrorCallStaff); };
    m_unsaved.setHooks(std::move(h));
}

QList<CheckoutListRow> CheckoutSteps::listRows() const
{
    QList<CheckoutListRow> rows;
    // the customer reads the lines in the language on view (English names where the store has them)
    const bool en = Words::customer().english();
    for (const CartLine &l : m_store.cart()->model.lines())
        rows << CheckoutListRow{en && !l.enName.trimmed().isEmpty() ? l.enName : l.name, l.setText, l.qty,
                                qint64(l.setAmount) + l.amount()};
    return rows;
}

QString CheckoutSteps::vorlaProdName() const
{
    const auto &lines = m_store.cart()->model.lines();
    if (lines.empty())
        return {};
    QString name = lines.front().name.trimmed();
    if (lines.size() > 1)
        name += QStringLiteral(" 외 ") + QString::number(lines.size() - 1) + QStringLiteral("건");
    return name;
}

QString CheckoutSteps::vorlaProdList() const
{
    const TCatalogue &c = catalogue();
    const bool listMode = kioskSettings().KIOSK_Sale_TYPE != 0;
    const QChar sep(0x01);
    QStringList items;
    for (const CartLine &l : m_store.cart()->model.lines()) {
        cartrows::LineItem item; // a line outside the catalogue keeps its place, empty
        cartrows::lineItem(c, l, listMode, &item);
        items << item.code + sep + item.name.trimmed() + sep + QString::number(item.price) + sep
                     + QString::number(l.qty);
    }
    return QChar(0x02) + items.join(sep) + QChar(0x03);
}

bool CheckoutSteps::dayOpen(QWidget *btn)
{
    if (businessDay().OpenStatus == QLatin1String("1"))
        return true;
    m_store.window().say(orderMessage(DSP_MSG_DAY_NOT_OPEN), true);
    enable(btn);
    backdropDown();
    return false;
}

bool CheckoutSteps::askTakeout(QWidget *btn)
{
    if (kioskSettings().TAKEOUT_OPTION != 2 || m_store.cart()->GettakeoutStr())
        return true;
    enable(btn);
    backdropDown();
    return false;
}

void CheckoutSteps::backdropDown()
{
    // the ordering screen's own timer takes it down, at once
    m_store.window().hideOverlayIn(0);
}

void CheckoutSteps::showBackdrop()
{
    try {
        m_store.window().showOverlay();
    } catch (const std::exception &e) {
        SetErrorLog(QStringLiteral("imBack-CashV:") + QString::fromLocal8Bit(e.what()));
    }
}

bool CheckoutSteps::cancelledDialog(QWidget *btn)
{
    // A payment of the order that may stand (no word came, or it waits for staff) is never told
    // as cancelled: the customer reads what happened (staff were called by the dialog's end).
    // A dialog the store's absence stopped before it asked anything (no outcome for staff):
    // ordering is paused, and what the store holds of the order is read once it is back. The
    // store is asked now: a dialog may have met its absence before the kiosk's own look did.
    const bool storeAway = DM && !(m_fromDialog && m_staffAsked) && !DM->storeAnswersNow();
    const bool blocked = !storeAway && m_recovery.chargeBlocked();
    if (storeAway) {
        m_store.window().say(TDM::storePausedText(), false);
        SetErrorLog(QStringLiteral("payment dialog ended, the store does not answer: ordering paused"));
    } else if (blocked) {
        m_store.window().say(paymentoutcome::unknownText((m_fromDialog && m_staffCalled) || staffCalledForOrder()),
                             true);
        SetErrorLog(QStringLiteral("payment not confirmed: the order waits for staff"));
    } else {
        m_store.window().say(orderMessage(DSP_MSG_PAYMENT_CANCELLED), false);
    }
    m_fromDialog = false; // a later cash dialog is not this payment
    m_store.window().devices().TimeOutReset();
    enable(btn);
    startInactivity();
    m_store.window().hideOverlayIn(1000);
    return !blocked && !storeAway;
}

// After a saved sale the screen is cleared for the next customer; after a sale that could
// not be saved it stays covered, with the order and its payment kept for the resume, which
// runs again on the retry's clock until the store takes the sale.
void CheckoutSteps::finishSoldScreen(bool clear)
{
    if (!clear) {
        m_store.window().keepCovered();
        const TORDER_REC_AMT &rec = m_store.order().record();
        m_unsaved.notSaved(rec.ACCEPT_AMT > 0 ? rec.ACCEPT_AMT : rec.PAY_AMT,
                           QStringLiteral("order ") + rec.ORDER_TIME);
        return;
    }
    const bool waited = m_unsaved.waiting();
    m_unsaved.saved();
    // the cover that told the wait tells its end (heard in the barrier-free mode)
    if (waited)
        m_store.window().coverWords(shownWord("주문이 저장되었습니다.", "Your order is saved."));
    TCheckoutScreen *w = m_store.window().get();
    languageBack(w);
    if (!w)
        return;
    w->FormClear();
    m_store.window().hideOverlayIn(3000);
    w->startIdleEntry();
}

void CheckoutSteps::resumeUnsaved()
{
    // as a new start finds it: the order and its payments read from the store alone
    if (ICart *cart = m_store.cart())
        cart->clearCart();
    const StartOutcome outcome = m_recovery.resumeStored();
    if (!m_unsaved.waiting())
        return; // sold
    if (outcome == StartOutcome::NoOrder) {
        // Nothing stored any more: its sale did commit, and its outputs ran now.
        openorder::StoredOrder order;
        QString error;
        if (openorder::readOpenOrder(m_store.database(), settings().CurPosNO, order, &error) && !order.found) {
            SetErrorLog(QStringLiteral("unsaved sale: its order is no longer stored"));
            finishSoldScreen(true);
            return;
        }
        SetErrorLog(QStringLiteral("unsaved sale: store not read ") + error);
        // the data module looks at its connection every so often and opens it again once the
        // server answers (it stops looking at once when the connection stands)
        if (DM)
            DM->DBAfterDisconnect();
    } else if (outcome == StartOutcome::OrderResumed) {
        SetErrorLog(QStringLiteral("unsaved sale: the stored order is not paid in full, staff settle it"));
    }
}

void CheckoutSteps::payTouchEnded()
{
    if (--m_payTouches > 0 || !m_store.window().coverUnplanned())
        return;
    // A refusal on the way (cash held, the order blocked, the store or a device away) said why
    // and left the cover up: the customer reads it and pays another way at once.
    SetErrorLog(QStringLiteral("pay touch refused: the cover comes down"));
    backdropDown();
    if (InactivityTimer *t = InactivityTimer::current(); t && !t->tTimeOut.isActive())
        t->tTimeOut.start();
}

// The card and Vorla paths up to their dialog: the message line, the refusal of an empty
// order, the inactivity timer stopped and the cart stored as the open order.
bool CheckoutSteps::startPayment(QWidget *btn, int message)
{
    m_store.window().say(orderMessage(message), false);
    if (m_store.order().record().PAY_AMT == 0) {
        m_store.window().say(orderMessage(DSP_MSG_MENU_SELECT), true);
        enable(btn);
        backdropDown();
        return false;
    }
    stopInactivity();
    if (!m_store.storeOrder()) {
        enable(btn);
        backdropDown();
        return false;
    }
    return true;
}

// After a card or Vorla dialog: a payment becomes the sale and its outputs; a cancel leaves
// the stored order for another try.
void CheckoutSteps::afterDialog(bool paid, QWidget *btn)
{
    if (!paid) {
        cancelledDialog(btn);
        return;
    }
    m_fromDialog = false;
    const QStringList outputs = m_outputs.standardNames();
    const bool saved = m_outputs.saveSale(outputs);
    if (saved) {
        m_store.window().devices().PlayVoice(Voice::PrintingReceipt);
        m_outputs.run(outputs);
    }
    finishSoldScreen(saved);
}

bool CheckoutSteps::refuseStoreAway(QWidget *btn)
{
    // a payment the store could not record is not started
    if (storeAnswersNow())
        return false;
    SetErrorLog(QStringLiteral("payment refused: the store does not answer"));
    m_store.window().say(TDM::storePausedText(), false);
    enable(btn);
    backdropDown();
    return true;
}

bool CheckoutSteps::refuseBlocked(QWidget *btn)
{
    if (refuseStoreAway(btn))
        return true;
    if (!m_recovery.chargeBlocked())
        return false;
    SetErrorLog(QStringLiteral("payment refused: a payment of this order waits for staff"));
    m_store.window().say(paymentoutcome::unknownText(staffCalledForOrder()), true);
    enable(btn);
    backdropDown();
    return true;
}

bool CheckoutSteps::orderHeldForStaff() const
{
    return m_recovery.chargeBlocked();
}

bool CheckoutSteps::holdForStaff()
{
    if (!m_recovery.chargeBlocked())
        return false;
    SetErrorLog(QStringLiteral("resumed order: a payment of it waits for staff, no pay key"));
    m_store.window().say(paymentoutcome::unknownText(staffCalledForOrder()), true);
    for (const auto key : {TCheckoutScreen::PayKey::Choose, TCheckoutScreen::PayKey::Cash,
                           TCheckoutScreen::PayKey::Card, TCheckoutScreen::PayKey::Vorla})
        enable(m_store.window().payKey(key), false);
    return true;
}

bool CheckoutSteps::runDialog(const std::function<bool()> &open)
{
    m_fromDialog = true;
    m_staffAsked = m_staffCalled = false;
    paymentoutcome::StaffCall before =
        paymentoutcome::setStaffCall([this](const QString &w, qint64 a) { return callStaff(w, a); });
    paymentoutcome::StaffCalled calledBefore = paymentoutcome::setStaffCalled([this] { return staffCalledForOrder(); });
    const bool paid = open();
    paymentoutcome::setStaffCalled(std::move(calledBefore));
    paymentoutcome::setStaffCall(std::move(before));
    return paid;
}

bool CheckoutSteps::staffCalledForOrder() const
{
    const QString &stamp = m_store.order().record().ORDER_TIME;
    return !stamp.isEmpty() && stamp == m_calledFor;
}

bool CheckoutSteps::callStaff(const QString &what, qint64 amount)
{
    if (m_staffAsked)
        return m_staffCalled;
    m_staffAsked = true;
    // the kitchen and the text message read the store's own words
    const QString reason = what + QStringLiteral(" 결제확인필요");
    bool sent = m_kitchenCall && m_kitchenCall(reason);
    if (!kioskSettings().CAUTION_CALL_TEL.isEmpty())
        sent = m_store.window().devices().SMS_MSG_Send(settings().CurPosNO + QStringLiteral("키오스크 ") + reason
                                                       + QLatin1Char(' ') + QString::number(amount))
               || sent;
    m_staffCalled = sent;
    if (sent)
        m_calledFor = m_store.order().record().ORDER_TIME;
    SetErrorLog(QStringLiteral("직원호출(결제확인필요) %1 %2원: %3")
                    .arg(what)
                    .arg(amount)
                    .arg(sent ? QStringLiteral("보냄") : QStringLiteral("못보냄")));
    return sent;
}

void CheckoutSteps::callStaffForHeldCash()
{
    m_heldCash->call(m_store.database(), settings().CurPosNO, [this](const QString &reason) {
        bool sent = m_kitchenCall && m_kitchenCall(reason);
        if (!kioskSettings().CAUTION_CALL_TEL.isEmpty())
            sent = m_store.window().devices().SMS_MSG_Send(settings().CurPosNO + QStringLiteral("키오스크 ") + reason)
                   || sent;
        return sent;
    });
}

void CheckoutSteps::sellPrepaid()
{
    m_fromDialog = false;
    const bool saved = m_outputs.saveSale({kPrepaidTicketsOutput});
    if (saved) {
        m_store.window().devices().PlayVoice(Voice::PrintingReceipt);
        m_outputs.run({kPrepaidTicketsOutput}); // an error is logged
    }
    finishSoldScreen(saved);
}
