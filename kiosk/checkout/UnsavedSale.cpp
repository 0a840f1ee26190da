// A paid order whose sale the store did not take, saved by the kiosk itself (UnsavedSale.h).
#include "checkout/UnsavedSale.h"

#include "core/runtime/Log.h"
#include "core/store/DataModule.h"
#include "core/runtime/WaitClock.h"
#include "core/settings/KioskSettings.h"
#include "core/settings/Language.h"

#include <QLocale>
#include <utility>

namespace {
// The sentence the waiting words end with: wait, staff are called, or ask at the counter.
QString staffCallSentence(const Words &w, StaffCall call)
{
    switch (call) {
    case StaffCall::NotYet: return w.word("잠시만 기다려 주세요.", "Please wait.");
    case StaffCall::Called: return w.word("직원을 호출했습니다.", "Staff are called.");
    case StaffCall::WentNowhere: break;
    }
    return w.staffNotCalled();
}
} // namespace

QString unsavedSaleText(qint64 won, StaffCall call)
{
    return unsavedSaleText(won, call, Words::customer().english());
}

QString unsavedSaleText(qint64 won, StaffCall call, bool english)
{
    const Words w(english ? 1 : 0);
    return w.word("결제가 완료되었습니다 (%1원). 주문을 저장하고 있습니다. ",
                  "Your payment of %1 won was received. Saving your order... ")
               .arg(QLocale(QLocale::Korean).toString(won))
           + staffCallSentence(w, call);
}

QString unsavedSaleStaffReason(qint64 won)
{
    return QStringLiteral("결제완료 주문저장안됨 %1원").arg(won);
}

QString changeWaitText(qint64 won, StaffCall call)
{
    const Words w = Words::customer();
    return w.word("거스름돈 %1원을 준비하고 있습니다. ", "Your change of %1 won is being prepared. ")
               .arg(QLocale(QLocale::Korean).toString(won))
           + staffCallSentence(w, call);
}

UnsavedSale::UnsavedSale() = default;

UnsavedSale::~UnsavedSale()
{
    QObject::disconnect(m_storeBack);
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

void UnsavedSale::notSaved(qint64 won, const QString &what)
{
    if (m_inRetry)
        return; // the try under way sets the next one
    if (!m_waiting) {
        m_waiting = true;
        m_staffCall = StaffCall::NotYet;
        m_since = clock().nowMs();
        m_amount = won;
        m_what = what;
        SetErrorLog(QStringLiteral("sale of paid %1 (%2) not saved: tried again every %3 ms")
                        .arg(what)
                        .arg(won)
                        .arg(kRetryEveryMs));
        if (DM)
            m_storeBack = QObject::connect(DM, &TDM::storeAnswerChanged, DM,
                                           [this](bool answers) { storeAnswerChanged(answers); });
    }
    tell();
    wakeLater();
}

void UnsavedSale::setChangeWaiting(qint64 won)
{
    if (std::exchange(m_change, won) != won && m_waiting)
        tell();
}

void UnsavedSale::saved()
{
    if (!m_waiting)
        return;
    m_waiting = false;
    m_change = 0;
    QObject::disconnect(m_storeBack);
    clock().cancelWake();
    if (m_hooks.words)
        m_hooks.words(QString());
    SetErrorLog(QStringLiteral("sale of paid %1 saved").arg(m_what));
}

void UnsavedSale::wakeLater()
{
    qint64 in = kRetryEveryMs;
    // the staff call comes on its minute, not at the next try after it
    if (m_staffCall == StaffCall::NotYet)
        in = qBound<qint64>(0, m_since + kStaffAfterMs - clock().nowMs(), in);
    clock().wakeIn(in, [this] { retry(); });
}

void UnsavedSale::storeAnswerChanged(bool answers)
{
    // the store that went away is back: the next try is now, not at the end of its wait
    if (answers && m_waiting && !m_inRetry)
        clock().wakeIn(0, [this] { retry(); });
}

void UnsavedSale::tell()
{
    if (m_hooks.words)
        m_hooks.words(m_change > 0 ? changeWaitText(m_change, m_staffCall) : unsavedSaleText(m_amount, m_staffCall));
}

void UnsavedSale::callStaff()
{
    // Once, whether or not it goes out (marked before the call: a try that comes while the text
    // message waits for its answer calls nobody again); the cover tells which.
    m_staffCall = StaffCall::WentNowhere;
    // the kitchen and the text message read the store's own words
    const QString reason =
        m_change > 0 ? QStringLiteral("결제완료 거스름돈대기 %1원").arg(m_change) : unsavedSaleStaffReason(m_amount);
    const bool sent = m_hooks.staffCall && m_hooks.staffCall(reason);
    if (sent)
        m_staffCall = StaffCall::Called;
    if (m_hooks.staffSound)
        m_hooks.staffSound();
    SetErrorLog(QStringLiteral("직원호출(주문저장안됨) %1 %2원: %3")
                    .arg(m_what)
                    .arg(m_amount)
                    .arg(sent ? QStringLiteral("보냄") : QStringLiteral("못보냄")));
}

void UnsavedSale::retry()
{
    if (!m_waiting || m_inRetry)
        return;
    if (m_staffCall == StaffCall::NotYet && clock().nowMs() - m_since >= kStaffAfterMs)
        callStaff();
    SetErrorLog(QStringLiteral("unsaved sale of %1: tried again").arg(m_what));
    m_inRetry = true;
    if (m_hooks.tryAgain)
        m_hooks.tryAgain();
    m_inRetry = false;
    if (!m_waiting)
        return; // sold: the screen is the next customer's
    tell();
    wakeLater();
}
