#include "checkout/CheckoutScreen.h"

IKioskDevices &CheckoutWindow::devices() const
{
    static NullKioskDevices none;
    return m_window && m_window->services().devices ? *m_window->services().devices : none;
}

void CheckoutWindow::say(const QString &text, bool blink) const
{
    if (m_window)
        m_window->SetMSG(text, blink);
}

QWidget *CheckoutWindow::payKey(TCheckoutScreen::PayKey key) const
{
    return m_window ? m_window->payKey(key) : nullptr;
}

void CheckoutWindow::hideOverlayIn(int ms) const
{
    if (m_window)
        m_window->hideOverlayIn(ms);
}
