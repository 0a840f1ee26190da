#pragma once

#include "core/devices/InactivityWatchdog.h"

// The inactivity watchdog's view of the live screens: the main window and the two set-menu
// dialogs that count, found as the active (modal) window by their class names.
class MainWatchdogScreens final : public IWatchdogScreens
{
public:
    WatchdogScreen activeScreen() const override;
    bool mainWindowExists() const override;
    qint64 mainOrderTotal() const override;
    void setCountdown(WatchdogScreen screen, bool visible, int seconds) override;
    bool postMainScreenCommand(WatchdogScreen target, int command) override;
    void showPlainMessage(const QString &text) override;

    static WatchdogScreen screenOfClass(const char *className);
};
