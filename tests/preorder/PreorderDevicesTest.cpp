/*
 * Checks the preorder screen TfmPREODER over the kiosk's own device objects: a TKioskStartup whose
 * cash link talks to a FramePeer, whose receipt printer port is a pty, and whose inactivity and
 * highlight timers are real. Showing the screen and touching Image10 must each send the same reset
 * message to the cash side and the same three bytes to the printer, with the countdown stopped.
 * Between the two, a touched tile's frame must change colour through the highlight timer.
 */
#include "FramePeer.h"
#include "support/Finger.h"
#include "support/WaitUntil.h"
#include "PreorderFixture.h"
#include "support/Pty.h"

#include "app/Startup.h"
#include "app/StartupServices.h"
#include "CashServerLink.h"
#include "core/devices/CashLink.h"
#include "core/devices/InactivityWatchdog.h"
#include "core/devices/SerialDevices.h"
#include "core/widgets/ScreenWidgets.h"
#include "preorder/TfmPREODER.h"

#include <QTest>

namespace {

// The screen over the devices of the running kiosk (TKioskDevices over the start-up's own
// cash link, receipt printer, inactivity and highlight timers).
class PreorderDevicesTest : public PreorderTest
{
public:
    PreorderDevicesTest()
    {
        startup = std::make_unique<TKioskStartup>(dm);
        // The timer reads its limit from a callback, fixed here at 3.
        startup->timeOut = std::make_unique<InactivityTimer>([] { return 3; }, nullptr);
        // Forwards to highlightReset only once something has set it, which kioskMainServices does.
        startup->highlight = std::make_unique<HighlightTimer>([this] {
            if (startup->highlightReset)
                startup->highlightReset();
        });
    }
    ~PreorderDevicesTest() override
    {
        // Queued events are handled while the startup objects they may reach still exist.
        QApplication::processEvents();
        startup.reset();
    }
    TDM dm;
    std::unique_ptr<TKioskStartup> startup;
};

TEST_F(PreorderDevicesTest, EachClearResetsTheCashMachineAndAsksTheReceiptPrinterWithTheCountdownOff)
{
    FramePeer server;
    startup->cash = connectedCashLink(server);
    ASSERT_TRUE(startup->cash);
    Pty printer;
    ASSERT_TRUE(printer.ok());
    startup->serial = std::make_unique<SerialDevices>([] { return SerialRuntimeConfig{}; });
    startup->serial->billComm.setPortName(printer.slavePath());
    ASSERT_TRUE(startup->serial->billComm.open(QIODevice::ReadWrite));
    kioskMainServices(*startup); // wires the highlight timer to the item screen that is open
    // Started so the test can see the screen stop it.
    startup->timeOut->tTimeOut.start();

    PreorderServices s;
    s.devices = std::make_shared<TKioskDevices>(*startup);
    s.dbConnection = tdb.connectionName();
    TfmPREODER w(order, s);
    w.show();
    ASSERT_TRUE(waitExposed(&w));
    const QByteArray reset("$01,4,1,1,1,1\r\n");
    // Waiting on the length alone and then comparing bytes makes a wrong message show as a
    // mismatch rather than a timeout.
    ASSERT_TRUE(waitUntil([&] { return server.received().size() == reset.size(); }));
    EXPECT_EQ(server.received(), reset);
    EXPECT_EQ(printer.read(3), QByteArray("\x10\x04\x02", 3));
    EXPECT_FALSE(startup->timeOut->tTimeOut.isActive());

    // a touched tile's frame is cleared by the data module's highlight timer
    startup->highlight->Timer1.setInterval(10);
    QWidget *pic = nullptr;
    for (QWidget *t : controlsWithHint(&w, QStringLiteral("F_MENU")))
        if (tagOf(t) == 1)
            pic = t;
    ASSERT_TRUE(pic);
    fingerTouch(pic);
    ShapeFrame *shape = nullptr;
    for (QWidget *t : controlsWithHint(&w, QStringLiteral("F_SHAPE")))
        if (tagOf(t) == 1)
            shape = static_cast<ShapeFrame *>(t);
    ASSERT_TRUE(shape);
    EXPECT_TRUE(waitUntil([&] { return shape->penColour() != QColor(Qt::black); }));

    fingerTouch(w.Image10);
    // Image10 clears the order, so a second reset is appended to the first and the cart empties.
    ASSERT_TRUE(waitUntil([&] { return server.received().size() == 2 * reset.size(); }));
    EXPECT_EQ(server.received(), reset + reset);
    EXPECT_EQ(printer.read(3), QByteArray("\x10\x04\x02", 3));
    EXPECT_TRUE(w.model.lines().empty());
}

} // namespace
