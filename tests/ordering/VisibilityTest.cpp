/*
 * Tests the visibility checks customerSees, customerCanTouch and captionFits against a small
 * widget tree. Each test builds a fresh Screen, may alter it, shows it, then checks. The
 * parameterized suite runs one Fault's make before show and requires customerSees to fail with a
 * message holding both the widget's object-name path and the Fault's expected fragment.
 */
#include "support/Visibility.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <functional>
#include <memory>

namespace {

// A 400x300 window with a panel at (10,10) 200x100 holding a 80x40 button at (20,20).
struct Screen
{
    // The window is owned here; panel and button are Qt children of it, so they are deleted with
    // it.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QWidget *panel = new QWidget(window.get());
    QPushButton *button = new QPushButton(QStringLiteral("담기"), panel);

    Screen()
    {
        // These names build the path "TfmTest/pnlCart/btnAdd" that each fault message must
        // contain.
        window->setObjectName(QStringLiteral("TfmTest"));
        panel->setObjectName(QStringLiteral("pnlCart"));
        button->setObjectName(QStringLiteral("btnAdd"));
        window->resize(400, 300);
        panel->setGeometry(10, 10, 200, 100);
        button->setGeometry(20, 20, 80, 40);
        QFont f = button->font();
        f.setPointSize(12);
        button->setFont(f);
    }
    void show()
    {
        window->show();
        // Processing events lets the show and geometry take effect before any check reads them.
        QApplication::processEvents();
    }
};

struct Fault
{
    const char *name;
    std::function<void(Screen &)> make;
    const char *expected; // part of the failure text
};
// Lets gtest print a failing case by its name.
void PrintTo(const Fault &f, std::ostream *os)
{
    *os << f.name;
}

class VisibilityFaults : public ::testing::TestWithParam<Fault>
{
};

TEST(Visibility, PlainButtonIsSeenAndTouchable)
{
    Screen s;
    s.show();
    EXPECT_TRUE(customerSees(s.button));
    EXPECT_TRUE(customerCanTouch(s.button));
    EXPECT_TRUE(captionFits(s.button));
}

TEST_P(VisibilityFaults, FailsNamingTheWidget)
{
    Screen s;
    // The fault is applied before show, so a hidden panel or moved widget is already in place when
    // first shown.
    GetParam().make(s);
    s.show();
    const ::testing::AssertionResult r = customerSees(s.button);
    ASSERT_FALSE(r);
    const std::string text = r.message();
    EXPECT_NE(text.find("TfmTest/pnlCart/btnAdd"), std::string::npos) << text;
    EXPECT_NE(text.find(GetParam().expected), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VisibilityFaults,
    ::testing::Values(Fault{"Hidden", [](Screen &s) { s.panel->hide(); }, "not shown"},
                      Fault{"ZeroHeight", [](Screen &s) { s.button->resize(699, 0); }, "empty geometry"},
                      // a widget sized by resize() inside a layout collapses: the layout wins
                      Fault{"CollapsedInLayout",
                            [](Screen &s) {
                                auto *lay = new QVBoxLayout(s.panel);
                                auto *filler = new QWidget(s.panel);
                                filler->setMinimumHeight(200);
                                lay->addWidget(filler);
                                lay->addWidget(s.button);
                                // Inside the layout the button's size comes from the layout, not
                                // setGeometry; a maximum height of 0 leaves it an empty rectangle.
                                s.button->setMaximumHeight(0);
                            },
                            "empty geometry"},
                      Fault{"CutAtParentEdge", [](Screen &s) { s.button->move(170, 20); }, "reaches outside"},
                      Fault{"OutsideWindow", [](Screen &s) { s.panel->move(350, 10); }, "reaches outside"},
                      Fault{"CoveredBySibling",
                            [](Screen &s) {
                                // Created after the button, so it stacks above it; at panel (0,0)
                                // 200x100 it covers the whole button.
                                auto *cover = new QLabel(s.panel);
                                cover->setObjectName(QStringLiteral("lblCover"));
                                cover->setStyleSheet(QStringLiteral("background: white"));
                                cover->setGeometry(0, 0, 200, 100);
                            },
                            "covered at"},
                      // a sibling of an ancestor drawn above hides the button as well
                      Fault{"CoveredAtHigherLevel",
                            [](Screen &s) {
                                // A window child made after the panel stacks above it; in window
                                // coordinates the button spans (30,30) to (110,70), so this 30x30
                                // square at (40,40) overlaps it.
                                auto *cover = new QWidget(s.window.get());
                                cover->setAutoFillBackground(true);
                                cover->setGeometry(40, 40, 30, 30);
                            },
                            "covered at"},
                      Fault{"TinyText",
                            [](Screen &s) {
                                QFont f = s.button->font();
                                f.setPixelSize(8);
                                s.button->setFont(f);
                            },
                            "pt, smaller than"}),
    [](const ::testing::TestParamInfo<Fault> &i) { return std::string(i.param.name); });

TEST(Visibility, SiblingBelowOrAsideDoesNotCover)
{
    Screen s;
    auto *under = new QLabel(s.panel);
    under->setGeometry(0, 0, 200, 100);
    // lower() stacks this full-panel label beneath the button, so it must not count as a cover.
    under->lower();
    auto *aside = new QLabel(s.panel);
    aside->setAutoFillBackground(true);
    // Spans x 110 to 200 while the button ends at x 100: filled, but beside it.
    aside->setGeometry(110, 0, 90, 100);
    // an outline drawn around the button, above it, leaves it in sight
    auto *outline = new QFrame(s.panel);
    outline->setFrameShape(QFrame::Box);
    // The box spans (16,16) to (104,64) around the button's (20,20) to (100,60); only its border
    // is drawn over the button.
    outline->setGeometry(16, 16, 88, 48);
    s.show();
    EXPECT_TRUE(customerSees(s.button));
}

TEST(Visibility, TouchThatLandsElsewhereOrDisabledFails)
{
    Screen s;
    s.show();
    // A disabled button is still seen but must not count as touchable.
    s.button->setEnabled(false);
    EXPECT_TRUE(customerSees(s.button));
    EXPECT_FALSE(customerCanTouch(s.button));
    s.button->setEnabled(true);
    // The label fills the button, so a touch lands on a descendant, which still counts as touching
    // the button.
    auto *child = new QLabel(QStringLiteral("x"), s.button); // a caption inside still counts
    child->setGeometry(0, 0, 80, 40);
    child->show();
    EXPECT_TRUE(customerCanTouch(s.button));
}

TEST(Visibility, CaptionCutAtButtonEdgeFails)
{
    Screen s;
    s.button->setText(QStringLiteral("English language"));
    // At 40 pixels wide the caption cannot fit, so the failure must name btnAdd.
    s.button->resize(40, 40);
    s.show();
    const auto r = captionFits(s.button);
    EXPECT_FALSE(r);
    EXPECT_NE(std::string(r.message()).find("btnAdd"), std::string::npos);
}

} // namespace
