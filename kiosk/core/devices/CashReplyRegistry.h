#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>
#include <vector>

class QWidget;

// A screen that handles cash-machine replies (cash payment, main window, manual dispense,
// sales list, pre-order payment). It reads the reply from its argument; the same text is
// in CashLinkState.CASH_MACHINE_RECV_DATA.
class ICashReplyReceiver
{
public:
    virtual ~ICashReplyReceiver();
    virtual void CashRun(const QString &reply) = 0;
    // The screen's top-level window, compared with the active window; may be null.
    virtual QWidget *cashReplyWindow() const = 0;
    // True for a reply that answers a command this receiver sent earlier: it is handed here
    // whatever window is active (a message box in front does not leave it unclaimed).
    virtual bool claimsReply(const QString &reply) const
    {
        Q_UNUSED(reply);
        return false;
    }
};

// Where a reply goes: to the screen waiting for the answer to its own command (the latest
// one that started waiting), whatever window is active; otherwise to the first registered
// screen that claims it as the answer to its earlier command; otherwise to the registered
// screen whose window is active; otherwise it is logged as "ETC Form ( <name>)<reply>".
class CashReplyRegistry
{
public:
    static CashReplyRegistry &instance();

    void addScreen(ICashReplyReceiver *screen); // in the order screens are looked at
    void removeScreen(ICashReplyReceiver *screen);
    void beginWaiting(ICashReplyReceiver *screen);
    void endWaiting(ICashReplyReceiver *screen);
    void forget(ICashReplyReceiver *screen); // both of the above
    ICashReplyReceiver *waitingScreen() const;

    void dispatch(const QString &reply);

    // The cash payment that closed last: a reply no screen waits for is logged with its order
    // time (an answer the machine gives after the payment gave up is not the payment's).
    void noteClosedCashPayment(const QString &orderTime);

    // How the window in front is found and named in the log: set once by the screens
    // (QApplication::activeWindow, core/widgets/ScreenServices.h); without it no window is in front.
    struct WindowLookup
    {
        std::function<QWidget *()> active;
        std::function<QString(QWidget *)> name;
    };
    static void setWindowLookup(WindowLookup lookup);

    // Tests replace the active-window lookup; nullptr restores the one set above.
    void setActiveWindowProvider(std::function<QWidget *()> provider);
    void reset(); // forgets every screen and the provider

private:
    QWidget *activeWindow() const;
    std::vector<ICashReplyReceiver *> m_screens;
    std::vector<ICashReplyReceiver *> m_waiting;
    std::function<QWidget *()> m_activeWindow;
    QString m_closedPayment;
    // Replies of one burst (less than kBurstGapMs apart) that are logged, unclaimed or after a
    // closed payment, are logged up to kBurstLines; the rest are counted and the count logged
    // when the next burst begins.
    static constexpr int kBurstGapMs = 1000, kBurstLines = 3;
    qint64 m_lastUnclaimedMs = -1;
    int m_burstLines = 0, m_burstDropped = 0;
    bool logUnclaimed();
};

// Marks a screen as waiting for the answer to its command for the guard's lifetime.
class CashReplyWait
{
public:
    explicit CashReplyWait(ICashReplyReceiver *screen);
    ~CashReplyWait();
    CashReplyWait(const CashReplyWait &) = delete;
    CashReplyWait &operator=(const CashReplyWait &) = delete;

private:
    ICashReplyReceiver *m_screen;
};
