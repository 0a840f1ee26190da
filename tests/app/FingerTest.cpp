// A test touch is a finger: the touch hook of the real program and the tests' click helper both
// touch a control only when it is on top where it is touched. A control under a backdrop, under
// a modal dialog or under another window in front is refused, naming what covers it; a free
// control is touched.
#include "app/TestTouches.h"

#include "support/Finger.h"
#include "support/TempDir.h"
#include "support/WaitUntil.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>

namespace {

// The order screen after its start-up: a free key, a pay key and the backdrop a payment
// raises over the lower part, covering the pay key.
struct OrderScreen
{
    QWidget main;
    QPushButton free{QStringLiteral("담기"), &main};
    QPushButton pay{QStringLiteral("결제"), &main};
    QLabel backdrop{&main};
    int freeTouched = 0, payTouched = 0;

    OrderScreen()
    {
        main.setObjectName(QStringLiteral("fmMain"));
        main.setProperty("startUpDone", true);
        main.setGeometry(0, 0, 400, 300);
        free.setObjectName(QStringLiteral("btnFree"));
        free.setGeometry(10, 10, 120, 40);
        pay.setObjectName(QStringLiteral("imPAYMENT"));
        pay.setGeometry(10, 150, 120, 40);
        backdrop.setObjectName(QStringLiteral("imBack"));
        backdrop.setAutoFillBackground(true);
        backdrop.setGeometry(0, 100, 400, 200);
        backdrop.hide();
        QObject::connect(&free, &QPushButton::clicked, [this] { ++freeTouched; });
        QObject::connect(&pay, &QPushButton::clicked, [this] { ++payTouched; });
        main.show();
        waitExposed(&main);
    }
};

TEST(Finger, HookTouchesAFreeKeyAndRefusesOneUnderTheBackdropNamingIt)
{
    TestProgramFolder folder;
    OrderScreen s;
    s.backdrop.show();
    s.backdrop.raise();
    qputenv("KIOSK_TEST_TOUCHES", "0:btnFree;0:imPAYMENT;0:btnFree");
    armTestTouches(300);
    qunsetenv("KIOSK_TEST_TOUCHES");
    ASSERT_TRUE(waitUntil([&] { return folder.todaysLog().contains(QStringLiteral("FAILED")); }));
    EXPECT_EQ(s.freeTouched, 1);
    EXPECT_EQ(s.payTouched, 0);
    const QString log = folder.todaysLog();
    EXPECT_TRUE(log.contains(QStringLiteral("KIOSK_TEST_TOUCHES: FAILED: imPAYMENT covered by fmMain/imBack (QLabel)")))
        << log.toStdString();
    // the step after the refused one is dropped, as after a missing target
    EXPECT_TRUE(log.contains(QStringLiteral("the 2 remaining touches are dropped"))) << log.toStdString();
}

enum class Over { Nothing, Backdrop, ModalDialog, WindowInFront };

struct CoverCase
{
    const char *name;
    Over over;
    const char *named; // what the failure names; nullptr: the key is touched
};

class FingerHelper : public ::testing::TestWithParam<CoverCase>
{
};

TEST_P(FingerHelper, TouchesOnlyAKeyOnTop)
{
    OrderScreen s;
    QDialog dialog(&s.main);
    QWidget other;
    switch (GetParam().over) {
    case Over::Nothing: break;
    case Over::Backdrop:
        s.backdrop.show();
        s.backdrop.raise();
        break;
    case Over::ModalDialog:
        // modal, and away from the key: it blocks the window under it wherever it lies
        dialog.setObjectName(QStringLiteral("fmCASH_01"));
        dialog.setModal(true);
        dialog.setGeometry(200, 0, 150, 80);
        dialog.show();
        ASSERT_TRUE(waitUntil([&] { return QApplication::activeModalWidget() == &dialog; }));
        break;
    case Over::WindowInFront:
        other.setObjectName(QStringLiteral("fmIdle"));
        other.setGeometry(0, 0, 400, 300);
        other.show();
        ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == &other; }));
        break;
    }
    if (!GetParam().named) {
        EXPECT_TRUE(fingerTouch(&s.pay));
        EXPECT_EQ(s.payTouched, 1);
        return;
    }
    bool touched = true;
    EXPECT_NONFATAL_FAILURE(touched = fingerTouch(&s.pay), GetParam().named);
    EXPECT_FALSE(touched);
    EXPECT_EQ(s.payTouched, 0); // nothing was sent
}

INSTANTIATE_TEST_SUITE_P(Finger, FingerHelper,
                         ::testing::Values(CoverCase{"Free", Over::Nothing, nullptr},
                                           CoverCase{"UnderBackdrop", Over::Backdrop, "imBack"},
                                           CoverCase{"UnderModalDialog", Over::ModalDialog, "fmCASH_01"},
                                           CoverCase{"UnderWindowInFront", Over::WindowInFront, "fmIdle"}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
