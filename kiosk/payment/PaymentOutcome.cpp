/*
 * Keeps the installed staff-call callbacks in file-scope functions and builds the customer's words
 * for payments of unknown outcome. Each setter swaps in a new callback and hands back the one it
 * replaced, so the installer can put it back. unknown and otherAmountHeld both go through
 * callStaff, which logs whether the call went out; lateApproval does the same with its own call.
 */
#include "payment/PaymentOutcome.h"

#include "core/runtime/Log.h"
#include "core/settings/Language.h"

#include <QLocale>

namespace paymentoutcome {

namespace {
// Empty until installed; every use checks it before calling.
StaffCall g_call;
StaffCalled g_called;
LateCall g_late;
} // namespace

StaffCall setStaffCall(StaffCall call)
{
    // The swap leaves the previous callback in `call`, which is returned.
    std::swap(g_call, call);
    return call;
}

StaffCalled setStaffCalled(StaffCalled called)
{
    std::swap(g_called, called);
    return called;
}

namespace {
bool callStaff(const QString &what, qint64 amount)
{
    // No installed call counts as not called, so the customer is asked to call staff instead.
    const bool called = g_call && g_call(what, amount);
    SetErrorLog(QStringLiteral("결제 결과 알수없음 %1 %2원, 직원호출 %3")
                    .arg(what)
                    .arg(amount)
                    .arg(called ? QStringLiteral("함") : QStringLiteral("못함")));
    return called;
}
} // namespace

QString unknown(const QString &what, qint64 amount)
{
    return unknownText(callStaff(what, amount));
}

QString otherAmountHeld(const QString &what, qint64 amount)
{
    return callStaff(what, amount) ? shownWord("승인금액이 결제금액과 다릅니다. 직원을 호출했습니다.",
                                               "The approved amount differs from the amount due; staff are called.")
                                   : shownWord("승인금액이 결제금액과 다릅니다. 직원을 불러 주세요.",
                                               "The approved amount differs from the amount due. Please call the "
                                               "staff.");
}

QString unknownText(bool staffCalled)
{
    // one line of the order screen's message bar in either language
    return staffCalled
               ? shownWord("결제 확인이 필요합니다. 직원을 호출했습니다.", "Payment not confirmed; staff are called.")
               : shownWord("결제 확인이 필요합니다. 직원을 불러 주세요.",
                           "Payment not confirmed. Please call the staff.");
}

QString waitsForStaff()
{
    // No installed check reads as no call out yet.
    return unknownText(g_called && g_called());
}

QString lateApprovalWords(const QString &approvalNo, qint64 amount)
{
    // The Korean locale groups thousands: 9000 reads "9,000".
    return QStringLiteral("늦은 승인: %1, %2원").arg(approvalNo.trimmed(), QLocale(QLocale::Korean).toString(amount));
}

LateCall setLateCall(LateCall call)
{
    std::swap(g_late, call);
    return call;
}

bool lateApproval(const QString &what, const QString &approvalNo, qint64 amount)
{
    const QString reason = what + QLatin1Char(' ') + lateApprovalWords(approvalNo, amount);
    // Called only when installed; the log line records sent or not either way.
    const bool called = g_late && g_late(reason);
    SetErrorLog(
        QStringLiteral("직원호출 %1: %2").arg(reason, called ? QStringLiteral("보냄") : QStringLiteral("못보냄")));
    return called;
}

} // namespace paymentoutcome
