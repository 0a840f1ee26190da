#pragma once

#include "ordering/MainWatchdogScreens.h"

class TfmMain;

// Puts the barrier-free mode on the main window when the store allows it: the start key in
// the window's low band, the keypad and the voice. The mode ends whenever the window goes
// back to its start (idle reset, start over, end of an order).
void attachAccessMode(TfmMain *main);

// The watchdog's screens; in the mode the reset warning is also spoken.
class AccessWatchdogScreens final : public IWatchdogScreens
{
public:
    WatchdogScreen activeScreen() const override { return m_inner.activeScreen(); }
    bool mainWindowExists() const override { return m_inner.mainWindowExists(); }
    qint64 mainOrderTotal() const override { return m_inner.mainOrderTotal(); }
    void setCountdown(WatchdogScreen screen, bool visible, int seconds) override;
    bool postMainScreenCommand(WatchdogScreen target, int command) override
    {
        return m_inner.postMainScreenCommand(target, command);
    }
    void showPlainMessage(const QString &text) override { m_inner.showPlainMessage(text); }

private:
    MainWatchdogScreens m_inner;
};
