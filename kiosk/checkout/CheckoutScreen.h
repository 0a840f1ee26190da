#pragma once

#include "checkout/MainServices.h"
#include "core/settings/Language.h"
#include "core/devices/InactivityWatchdog.h"

#include <QPointer>
#include <functional>
#include <QWidget>

// The ordering window as the checkout sees it: its message line, its cover and timers, and
// its pay keys. The window implements it and hands itself to the checkout (ICheckout::attach);
// the checkout never reaches its fields.
class TCheckoutScreen : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;

    enum class PayKey { Cash, Card, Vorla, Choose };

    virtual const MainServices &services() const = 0;
    virtual void SetMSG(const QString &text, bool blink) = 0;
    virtual void FormClear() = 0;
    virtual void showOverlay() = 0; // imBack over everything under the logo
    // Words in the middle of the cover while it is up (empty: none). A raised cover starts with none.
    virtual void setCoverWords(const QString &text) = 0;
    virtual void LaguageReload() = 0;
    // The cover comes down after `ms` (0: at once).
    virtual void hideOverlayIn(int ms) = 0;
    // The idle entry starts counting.
    virtual void startIdleEntry() = 0;
    // The pay key the customer touches for `key` (null when the screen has none).
    virtual QWidget *payKey(PayKey key) const = 0;
};

// The window the checkout was handed, or none (a checkout without a screen): each call does
// nothing then.
class CheckoutWindow
{
public:
    void attach(TCheckoutScreen *window) { m_window = window; }
    TCheckoutScreen *get() const { return m_window.data(); }

    IKioskDevices &devices() const;
    void say(const QString &text, bool blink) const;
    QWidget *payKey(TCheckoutScreen::PayKey key) const;
    // The cover over the order screen. Raised, it waits for a plan: down after a time, or kept
    // on purpose (a sale kept for its resume); a pay touch that ends with none takes it down.
    void showOverlay() const;
    void hideOverlayIn(int ms) const;
    void keepCovered() const { m_coverUnplanned = false; }
    // Words on the cover (empty: none).
    void coverWords(const QString &text) const;
    bool coverUnplanned() const { return m_coverUnplanned; }

private:
    QPointer<TCheckoutScreen> m_window;
    mutable bool m_coverUnplanned = false;
};

// While it lives, a notice shown in a box (a printer's trouble in printing/) opens none on a
// customer's paid sale: after the log its words go on the cover and the message line (heard in
// the barrier-free mode). Under an outlet already set (the start-up's), they go there. Staff's
// own screens do not make one and keep their boxes.
class NoticesOnScreen
{
public:
    explicit NoticesOnScreen(const CheckoutWindow &window);
    ~NoticesOnScreen();
    NoticesOnScreen(const NoticesOnScreen &) = delete;
    NoticesOnScreen &operator=(const NoticesOnScreen &) = delete;

private:
    std::function<void(const QString &)> m_before;
};

// What the pay paths use beside the window.
namespace checkoutscreen {

inline QString orderMessage(int n)
{
    return lang().sMSG_ARRAY[size_t(n)];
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
