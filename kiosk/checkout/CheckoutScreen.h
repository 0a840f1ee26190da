#pragma once

#include "core/Language.h"
#include "core/devices/InactivityWatchdog.h"
#include "checkout/MainServices.h"
#include "ordering/TfmMain.h"

// What the pay paths use of the ordering window; without a window each does nothing.
namespace checkoutscreen {

inline IKioskDevices &mainDevices()
{
    static IKioskDevices none;
    TfmMain *w = fmMain();
    return w && w->services().devices ? *w->services().devices : none;
}

inline QString orderMessage(int n)
{
    return lang().sMSG_ARRAY[size_t(n)];
}

inline void say(const QString &text, bool blink)
{
    if (TfmMain *w = fmMain())
        w->SetMSG(text, blink);
}

inline void enable(QWidget *button, bool on = true)
{
    if (button)
        button->setEnabled(on);
}

inline void stopInactivity()
{
    if (InactivityTimer *t = InactivityTimer::current())
        t->tTimeOut.stop();
}

inline void startInactivity()
{
    if (InactivityTimer *t = InactivityTimer::current())
        t->tTimeOut.start();
}

} // namespace checkoutscreen
