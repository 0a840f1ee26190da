/*
 * CheckoutWindow passes each call to the attached screen through a QPointer, so a window that has
 * been destroyed or never attached turns every call into nothing. It also tracks whether a raised
 * cover still waits for a plan. NoticesOnScreen replaces the notice outlet while it lives and puts
 * the previous one back when destroyed.
 */
#include "checkout/CheckoutScreen.h"

#include "core/text/Message.h"

IKioskDevices &CheckoutWindow::devices() const
{
    // A static null device set lets callers always get a reference, even without a window.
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

void CheckoutWindow::showOverlay() const
{
    if (!m_window)
        return;
    m_window->showOverlay();
    m_coverUnplanned = true;
}

void CheckoutWindow::coverWords(const QString &text) const
{
    if (m_window)
        m_window->setCoverWords(text);
}

void CheckoutWindow::hideOverlayIn(int ms) const
{
    // The flag is cleared even when no window is attached.
    m_coverUnplanned = false;
    if (m_window)
        m_window->hideOverlayIn(ms);
}

NoticesOnScreen::NoticesOnScreen(const CheckoutWindow &window)
{
    m_before = setNoticeOutlet({});
    // The lambda keeps a reference to the window, so the CheckoutWindow must outlive this object.
    setNoticeOutlet([&window, before = m_before](const QString &text) {
        if (before) {
            before(text);
            return;
        }
        // a notice written for a box reads with spaces on one line
        const QString words = QString(text).replace(QLatin1Char('\r'), QLatin1Char(' ')).simplified();
        window.coverWords(words);
        window.say(words, true);
    });
}

NoticesOnScreen::~NoticesOnScreen()
{
    setNoticeOutlet(m_before);
}
