// The test-touch hook of the real program (the kill sweep drives the kiosk with it): a "row:"
// touch reaches the list it names, with or without the window in front named before it; an
// optional step ("?") is skipped when its target is not there.
#include "app/TestTouches.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QListWidget>
#include <QVBoxLayout>

namespace {

// A main window that has run its start-up, with a list of its own, and in front of it a modal
// dialog holding a list of the same object name (as the sales list's dialog and the main
// screen's lists share names).
struct Screens
{
    QWidget main;
    QListWidget mainList{&main};
    QDialog dialog{&main};
    QListWidget dialogList{&dialog};
    QList<int> mainPressed, dialogPressed; // the rows a touch pressed, in turn

    Screens()
    {
        main.setObjectName(QStringLiteral("fmMain"));
        main.setProperty("startUpDone", true);
        main.resize(400, 300);
        mainList.setObjectName(QStringLiteral("LV"));
        mainList.resize(300, 200);
        dialog.setObjectName(QStringLiteral("fmMNG03"));
        dialog.setModal(true);
        dialog.resize(400, 300);
        dialogList.setObjectName(QStringLiteral("LV"));
        dialogList.resize(300, 200);
        for (int i = 0; i < 3; ++i) {
            mainList.addItem(QStringLiteral("main %1").arg(i));
            dialogList.addItem(QStringLiteral("sale %1").arg(i));
        }
        QObject::connect(&mainList, &QListWidget::pressed, [this](const QModelIndex &i) { mainPressed << i.row(); });
        QObject::connect(&dialogList, &QListWidget::pressed,
                         [this](const QModelIndex &i) { dialogPressed << i.row(); });
        main.show();
        dialog.show();
    }
};

bool waitUntil(const std::function<bool()> &condition, int limitMs = 5000)
{
    QElapsedTimer t;
    t.start();
    while (!condition() && t.elapsed() < limitMs)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    return condition();
}

struct RowCase
{
    const char *name;
    const char *touches;
    QList<int> pressed; // the rows of the dialog's list the touches press, in turn
};

class RowTouch : public ::testing::TestWithParam<RowCase>
{
};

TEST_P(RowTouch, ReachesTheNamedRowOfTheListInFront)
{
    Screens s;
    ASSERT_EQ(QApplication::activeModalWidget(), &s.dialog);
    qputenv("KIOSK_TEST_TOUCHES", GetParam().touches);
    armTestTouches();
    qunsetenv("KIOSK_TEST_TOUCHES");
    EXPECT_TRUE(waitUntil([&] { return s.dialogPressed.size() >= GetParam().pressed.size(); }));
    EXPECT_EQ(s.dialogPressed, GetParam().pressed);
    // the main window's list of the same name, behind the dialog, is never touched
    EXPECT_TRUE(s.mainPressed.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    TestTouches, RowTouch,
    ::testing::Values(RowCase{"ListOnly", "0:row:LV#2", {2}}, RowCase{"WindowAndList", "0:row:fmMNG03/LV#1", {1}},
                      RowCase{"TwoInTurn", "0:row:fmMNG03/LV#0;50:row:fmMNG03/LV#2", {0, 2}},
                      // "?": touched when there, else skipped at once (no wait)
                      RowCase{"OptionalThere", "0:?row:fmMNG03/LV#2", {2}},
                      RowCase{"OptionalAbsentSkipped", "0:?fmCREDIT_01/Image2;0:row:fmMNG03/LV#1", {1}}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
