#include <QApplication>
#include <gtest/gtest.h>

// Every test executable gets a QApplication, so widgets, timers and sockets work.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
