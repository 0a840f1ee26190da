#include "core/widgets/ScreenServices.h"
#include <QApplication>
#include <gtest/gtest.h>

// Every test executable gets a QApplication, so widgets, timers and sockets work.
int main(int argc, char **argv)
{
    // Tests never need a display; test listing at CTest time runs without the test environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Message boxes answer at once unless a test asks otherwise (it unsets this for a real click).
    if (!qEnvironmentVariableIsSet("KIOSK_TEST_MSGBOX"))
        qputenv("KIOSK_TEST_MSGBOX", "OK");
    QApplication app(argc, argv);
    installScreenServices();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
