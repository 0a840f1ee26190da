// A paid order whose sale the store did not take, saved by the kiosk itself (UnsavedSale.h).
#include "checkout/UnsavedSale.h"

#include "checkout/CheckoutOrderStore.h"
#include "checkout/CheckoutScreen.h"
#include "checkout/StartupRecovery.h"
#include "core/devices/VoicePrompt.h"
#include "core/runtime/Log.h"
#include "core/runtime/WaitClock.h"
#include "core/settings/KioskSettings.h"
#include "core/settings/Language.h"
#include "core/settings/Settings.h"
#include "core/store/OrderRecord.h"
#include "sale/OpenOrder.h"

#include <QLocale>

QString unsavedSaleText(qint64 won, bool staffCalled)
{
    const QString amount = QLocale(QLocale::Korean).toString(won);
    return (staffCalled ? shownWord("결제가 완료되었습니다 (%1원). 주문을 저장하고 있습니다. 직원을 호출했습니다.",
                                    "Your payment of %1 won was received. Saving your order... Staff are called.")
                        : shownWord("결제가 완료되었습니다 (%1원). 주문을 저장하고 있습니다. 잠시만 기다려 주세요.",
                                    "Your payment of %1 won was received. Saving your order... Please wait."))
        .arg(amount);
}

UnsavedSale::UnsavedSale(CheckoutOrderStore &store, StartupRecovery &recovery)
    : m_store(store)
    , m_recovery(recovery)
{
}

UnsavedSale::~UnsavedSale()
{
    if (m_waiting)
        clock().cancelWake();
}

void UnsavedSale::setClock(WaitClock *clock)
{
    if (m_waiting)
        this->clock().cancelWake();
    m_clock = clock;
    if (m_waiting && !m_inRetry)
        wakeLater();
}

WaitClock &UnsavedSale::clock()
{
    if (m_clock)
        return *m_clock;
    if (!m_systemClock)
        m_systemClock = std::make_unique<SystemWaitClock>();
    return *m_systemClock;
}

void UnsavedSale::notSaved()
{
    if (m_inRetry)
        return; // the try under way sets the next one
    if (!m_waiting) {
        m_waiting = true;
        m_staffCalled = false;
        m_since = clock().nowMs();
        const TORDER_REC_AMT &rec = m_store.order().record();
        m_amount = rec.ACCEPT_AMT > 0 ? rec.ACCEPT_AMT : rec.PAY_AMT;
        SetErrorLog(QStringLiteral("sale of paid order %1 (%2) not saved: tried again every %3 ms")
                        .arg(rec.ORDER_TIME)
                        .arg(m_amount)
                        .arg(kRetryEveryMs));
    }
    tell();
    wakeLater();
}

void UnsavedSale::saved()
{
    if (!m_waiting)
        return;
    m_waiting = false;
    clock().cancelWake();
    m_store.window().coverWords(QString());
    SetErrorLog(QStringLiteral("sale of the paid order saved"));
}

void UnsavedSale::wakeLater()
{
    qint64 in = kRetryEveryMs;
    // the staff call comes on its minute, not at the next try after it
    if (!m_staffCalled)
        in = qBound<qint64>(0, m_since + kStaffAfterMs - clock().nowMs(), in);
    clock().wakeIn(in, [this] { retry(); });
}

void UnsavedSale::tell()
{
    m_store.window().coverWords(unsavedSaleText(m_amount, m_staffCalled));
}

void UnsavedSale::callStaff()
{
    m_staffCalled = true;
    // the kitchen and the text message read the store's own words
    const QString reason = QStringLiteral("결제완료 주문저장안됨 %1원").arg(m_amount);
    bool sent = m_kitchenCall && m_kitchenCall(reason);
    if (!kioskSettings().CAUTION_CALL_TEL.isEmpty())
        sent =
            m_store.window().devices().SMS_MSG_Send(settings().CurPosNO + QStringLiteral("키오스크 ") + reason) || sent;
    m_store.window().devices().PlayVoice(Voice::ErrorCallStaff);
    SetErrorLog(QStringLiteral("직원호출(주문저장안됨) %1원: %2")
                    .arg(m_amount)
                    .arg(sent ? QStringLiteral("보냄") : QStringLiteral("못보냄")));
}

void UnsavedSale::retry()
{
    if (!m_waiting || m_inRetry)
        return;
    if (!m_staffCalled && clock().nowMs() - m_since >= kStaffAfterMs)
        callStaff();
    SetErrorLog(QStringLiteral("unsaved sale: the stored order resumed again"));
    m_inRetry = true;
    // as a new start finds it: the order and its payments read from the store alone
    if (ICart *cart = m_store.cart())
        cart->clearCart();
    const StartOutcome outcome = m_recovery.resumeStored();
    m_inRetry = false;
    if (!m_waiting)
        return; // sold: the screen is the next customer's
    if (outcome == StartOutcome::NoOrder) {
        // Nothing stored any more: its sale did commit and its outputs ran now.
        openorder::StoredOrder order;
        QString error;
        if (openorder::readOpenOrder(m_store.database(), settings().CurPosNO, order, &error) && !order.found) {
            SetErrorLog(QStringLiteral("unsaved sale: its order is no longer stored"));
            if (m_screenBack)
                m_screenBack();
            saved();
            return;
        }
        SetErrorLog(QStringLiteral("unsaved sale: store not read ") + error);
    } else if (outcome == StartOutcome::OrderResumed) {
        SetErrorLog(QStringLiteral("unsaved sale: the stored order is not paid in full, staff settle it"));
    }
    tell();
    wakeLater();
}
