/*
 * Forwards the kiosk's device requests to whichever devices were supplied and skips those that are
 * null; clearDevices logs a missing link instead.
 */
#include "ordering/cart/KioskDeviceLinks.h"

#include "core/Log.h"
#include "core/devices/CashLink.h"
#include "core/devices/InactivityWatchdog.h"
#include "core/devices/SerialDevices.h"
#include "core/devices/SoundPlayer.h"

void KioskDeviceLinks::PlayVoice(int n)
{
    if (m_sound)
        m_sound->SoundPlay(n);
}

// The :: prefix calls the global function rather than this member, which would otherwise call
// itself forever.
void KioskDeviceLinks::TimeOutReset()
{
    ::TimeOutReset();
}

void KioskDeviceLinks::stopHighlightTimer()
{
    if (m_highlight)
        m_highlight->Timer1.stop();
}

void KioskDeviceLinks::restartHighlightTimer()
{
    if (m_highlight)
        m_highlight->restart();
}

void KioskDeviceLinks::clearDevices()
{
    if (m_cash && m_cash->isConnected())
        m_cash->CashReset();
    else
        SetErrorLog(QStringLiteral("CashReset:미연결"));
    if (m_serial)
        m_serial->requestReceiptStatus();
    else
        SetErrorLog(QStringLiteral("영수증:미연결"));
}
