#pragma once

#include "checkout/MainServices.h"
#include "core/settings/Language.h"
#include "core/devices/InactivityWatchdog.h"

#include <QTimer>
#include <QWidget>

class ClickLabel;

// The ordering window as the checkout sees it: the order state the pay paths read and set,
// the pay buttons and the timers they start. The ordering screen is the one window of this
// kind; the checkout reaches it through checkoutScreen() and never includes it.
class TCheckoutScreen : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;
    ~TCheckoutScreen() override;

    virtual const MainServices &services() const = 0;
    virtual void SetMSG(const QString &text, bool blink) = 0;
    virtual void FormClear() = 0;
    virtual void showOverlay() = 0; // imBack over everything under the logo
    virtual void LaguageReload() = 0;

    int iCASH_RUN = 0;
    bool OrderSave = false;
    int iSelTableNo = 0;

    QTimer Timer2; // idle entry, once
    QTimer Timer3; // hides the overlay, once

    ClickLabel *imCASH = nullptr, *imCREDIT = nullptr, *imVorla = nullptr, *imPAYMENT = nullptr;

protected:
    // The window becomes the live one (the ordering screen calls this when it is made).
    void makeLive();
};

TCheckoutScreen *checkoutScreen(); // the live ordering window, or null

// What the pay paths use of the ordering window; without a window each does nothing.
namespace checkoutscreen {

inline IKioskDevices &mainDevices()
{
    static NullKioskDevices none;
    TCheckoutScreen *w = checkoutScreen();
    return w && w->services().devices ? *w->services().devices : none;
}

inline QString orderMessage(int n)
{
    return lang().sMSG_ARRAY[size_t(n)];
}

inline void say(const QString &text, bool blink)
{
    if (TCheckoutScreen *w = checkoutScreen())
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
