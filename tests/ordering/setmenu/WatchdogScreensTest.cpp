#include "SetMenuFixture.h"

#include "ordering/MainWatchdogScreens.h"
#include "ordering/setmenu/SetMenuDialogs.h"

#include <QApplication>
#include <QLabel>

namespace {

class WatchdogScreensTest : public SetMenuFixture
{
};

// The watchdog reaches the step dialog by its class: it finds it as the active window,
// shows its countdown, and a posted 104 closes it with the time-out result.
TEST_F(WatchdogScreensTest, StepDialogIsSeenCountedDownAndClosedBy104)
{
    MainWatchdogScreens screens;
    TfmSETMENU_SELECT d;
    d.iSelMenuGroup = 1;
    d.iSelMenuNo = 1;
    d.idx = 1;
    d.maxQty = 3;
    d.show();
    QApplication::setActiveWindow(&d);
    QApplication::processEvents();

    EXPECT_EQ(screens.activeScreen(), WatchdogScreen::SetMenuSelect);
    EXPECT_FALSE(screens.mainWindowExists());

    screens.setCountdown(WatchdogScreen::SetMenuSelect, true, 42);
    EXPECT_TRUE(d.lTimeOut->isVisibleTo(&d));
    EXPECT_EQ(d.lTimeOut->text(), QStringLiteral("42"));
    screens.setCountdown(WatchdogScreen::SetMenuSelect, false, 0);
    EXPECT_FALSE(d.lTimeOut->isVisibleTo(&d));

    EXPECT_FALSE(screens.postMainScreenCommand(WatchdogScreen::SetMenu321, 104)) << "no such dialog is open";
    EXPECT_TRUE(screens.postMainScreenCommand(WatchdogScreen::SetMenuSelect, 104));
    QApplication::processEvents();
    EXPECT_EQ(d.result(), SetMenuFrame::kTimedOut);
    EXPECT_FALSE(d.isVisible());
}

} // namespace
