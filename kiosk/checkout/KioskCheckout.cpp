#include "checkout/KioskCheckout.h"

#include "core/devices/VoicePrompt.h"
#include "core/runtime/Log.h"
#include "core/settings/KioskSettings.h"
#include "core/settings/Settings.h"
#include "core/store/OrderRecord.h"
#include "payment/PaymentOutcome.h"

TKioskCheckout::TKioskCheckout(CheckoutDevices devices, std::shared_ptr<ICart> cart, OrderInProgress &order)
    : m_order(order)
    , m_store(cart, devices.notice, order, m_window)
    , m_printouts(devices, cart, order)
    , m_change(m_store, m_printouts)
    , m_outputs(*this, m_store, m_printouts, m_change)
    , m_recovery(m_store, m_change, m_outputs, devices.cash)
    , m_steps(m_store, m_outputs, m_recovery)
    , m_cash(m_steps, m_change)
    , m_paths(m_steps, m_cash)
{
    m_recovery.setFinishPaid([this] { return m_cash.completeResumed(); });
    m_steps.setKitchenCall([this](const QString &reason) { return m_printouts.CautionPrn(reason); });
    // A charge given up with no word that its network approved after all: staff hear of it at
    // once, whatever the screen shows by then.
    paymentoutcome::setLateCall([this](const QString &reason) {
        bool sent = m_printouts.CautionPrn(reason);
        if (!kioskSettings().CAUTION_CALL_TEL.isEmpty())
            sent = m_window.devices().SMS_MSG_Send(settings().CurPosNO + QStringLiteral("키오스크 ") + reason) || sent;
        m_window.devices().PlayVoice(Voice::ErrorCallStaff);
        return sent;
    });
}

TKioskCheckout::~TKioskCheckout()
{
    paymentoutcome::setLateCall({});
}

StartOutcome TKioskCheckout::startUp()
{
    return m_recovery.startUp();
}

bool TKioskCheckout::FirstAction()
{
    return m_recovery.resumeOrder();
}

void TKioskCheckout::OrderDelete()
{
    SetErrorLog(QStringLiteral("OrderDelete"));
    // A touch or time-out while the machine still pays back the order's notes would pay them
    // back again: the call that runs finishes the order.
    if (m_settlingHeld) {
        SetErrorLog(QStringLiteral("OrderDelete: the order's money is being given back already"));
        return;
    }
    // "Cancel all", "home" and the time-out never drop money the order holds: a paid order
    // is finished as a sale, cash taken in is given back or owed on a voucher first.
    m_settlingHeld = true;
    const bool settled = m_cash.settleHeldMoney();
    m_settlingHeld = false;
    if (settled)
        return;
    m_store.dropOrder();
}

void TKioskCheckout::imCASHClick(QObject *sender)
{
    CheckoutSteps::PayTouch touch(m_steps);
    m_cash.click(sender);
}

void TKioskCheckout::imCREDITClick(QObject *sender)
{
    CheckoutSteps::PayTouch touch(m_steps);
    m_paths.card(sender);
}

void TKioskCheckout::imVorlaClick(QObject *sender)
{
    CheckoutSteps::PayTouch touch(m_steps);
    m_paths.vorla(sender);
}

void TKioskCheckout::imPAYMENTClick(QObject *sender)
{
    CheckoutSteps::PayTouch touch(m_steps);
    m_paths.choose(sender);
}

void TKioskCheckout::PayPrePhis()
{
    CheckoutSteps::PayTouch touch(m_steps);
    m_paths.prepaid();
}

bool TKioskCheckout::completeResumed()
{
    CheckoutSteps::PayTouch touch(m_steps);
    return m_cash.completeResumed();
}

bool TKioskCheckout::sellStaffSettled()
{
    if (staffSalePending())
        return false;
    // the screen's lines (if any) are read again from the stored order with its payments
    m_store.cart()->clearCart();
    if (!m_recovery.resumeOrder())
        return false;
    TORDER_REC_AMT &rec = m_order.record();
    const int due = rec.ACCEPT_AMT > 0 ? rec.ACCEPT_AMT : rec.PAY_AMT;
    const bool card = !rec.CARD_APPR_NO.isEmpty();
    const bool prepaid = rec.ADVSEQ > 0 && (rec.ADV_AMT > 0 || !rec.ADV_DATE.isEmpty());
    if (due <= 0 || !(card || prepaid)) {
        SetErrorLog(QStringLiteral("staff sale: order %1 not covered by a payment, not sold").arg(rec.ORDER_TIME));
        return false;
    }
    // paid by the card: nothing was received in cash, as in every card sale
    (card ? rec.CARD_AMT : rec.ADV_AMT) = due;
    rec.RECV_AMT = 0;
    rec.SEND_AMT = 0;
    const QStringList outputs = card ? m_outputs.standardNames() : QStringList{kPrepaidTicketsOutput};
    // Saved with its outputs pending: a kill before staff choose prints them at the restart.
    if (!m_outputs.saveSale(outputs, true))
        return false;
    m_staffOutputs = outputs;
    SetErrorLog(QStringLiteral("staff sale: order %1 sold, papers wait for staff").arg(rec.ORDER_TIME));
    return true;
}

void TKioskCheckout::finishStaffSale(bool print)
{
    if (!staffSalePending())
        return;
    const QStringList names = print ? m_staffOutputs : QStringList{};
    m_staffOutputs.clear();
    SetErrorLog(print ? QStringLiteral("staff sale: papers printed by staff")
                      : QStringLiteral("staff sale: closed without papers by staff"));
    m_printouts.setStaffPrinting(true);
    m_outputs.run(names);
    m_printouts.setStaffPrinting(false);
    // the customer screen starts empty, not with the sold order
    m_order.record().clear();
    m_store.cart()->clearCart();
}

bool TKioskCheckout::saleSave()
{
    return m_store.saleSave({});
}

void TKioskCheckout::changeReturnEntry()
{
    m_change.changeReturnEntry();
}

QString TKioskCheckout::orderTakeout() const
{
    return m_order.record().TAKEOUT;
}

void TKioskCheckout::setOrderTakeout(const QString &takeout)
{
    m_order.record().TAKEOUT = takeout;
}

void TKioskCheckout::TicketPrn()
{
    m_printouts.TicketPrn();
}

void TKioskCheckout::LEETEKCall()
{
    m_printouts.LEETEKCall();
}

void TKioskCheckout::KitPrn()
{
    m_printouts.KitPrn();
}

void TKioskCheckout::AdvKitPrnEx()
{
    m_printouts.AdvKitPrnEx();
}

void TKioskCheckout::OrderKitPrn()
{
    m_printouts.OrderKitPrn();
}

void TKioskCheckout::PrintReceipt()
{
    m_printouts.PrintReceipt();
}

void TKioskCheckout::sendTakeoutNotice()
{
    m_printouts.sendTakeoutNotice();
}

void TKioskCheckout::PrintTakeoutLabels()
{
    m_printouts.PrintTakeoutLabels();
}

bool TKioskCheckout::CautionPrn(const QString &reason)
{
    return m_printouts.CautionPrn(reason);
}
