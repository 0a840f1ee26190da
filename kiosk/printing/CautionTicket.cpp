/*
 * Composes the staff-call ticket (kiosk number, reason, time, feeds and cut) and sends it to the
 * kitchen printers by the store's route. The whole job is logged when the route delivered to no
 * printer.
 */
#include "printing/CautionTicket.h"

#include "printing/KitchenRoute.h"
#include "printing/KitchenText.h"
#include "core/runtime/Clock.h"
#include "core/settings/KioskSettings.h"
#include "core/runtime/Log.h"
#include "core/settings/Settings.h"
#include "core/devices/Frames.h"

using namespace kitchentext;

QString cautionTicketText(const QString &reason)
{
    const TSettings &s = settings();
    const QString cr = QStringLiteral("\r");
    // The feed counts come from the settings, clamped at zero so that a negative setting adds no
    // lines; the body sits between gsSize(0x11) and gsSize(0x00).
    return kLF.repeated(qMax(0, s.kitTopCnt)) + gsSize(0x11) + s.CurPosNO + QStringLiteral(" 키오스크에서 호출") + cr
           + frameSafeText(reason) + cr + Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + cr
           + gsSize(0x00) + kLF.repeated(qMax(0, s.kitBotCnt)) + kioskSettings().CUT_STRING;
}

bool sendCautionTicket(const CheckoutDevices &devices, const QString &reason, bool troubleInBox)
{
    const TSettings &s = settings();
    const QString job =
        kitchenJobPayload(kioskSettings().CAUTION_CALL_PORTNO, s.CurPosNO, cautionTicketText(reason), s.PosGrNo);
    const DeviceSendResult r = sendKitchenJobByRoute(devices, job, Len5Count::Characters,
                                                     troubleInBox ? RouteTrouble::Box : RouteTrouble::Log);
    // The job is logged only when nothing went out and at least one send failed; a route with no
    // printers at all (0 sent, 0 failed) logs nothing here.
    if (r.sent == 0 && r.failed > 0)
        SetErrorLog(QStringLiteral("출력메세지 전송중 오류:%1:").arg(kioskSettings().CAUTION_CALL_PORTNO) + job);
    return r.sent > 0;
}
