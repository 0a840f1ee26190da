/*
 * Tests the preorder keypad dialog TfmSUB_PREODER by touching its image labels by object name.
 * Each case in the table gives the keys typed, the label touched to close, and the expected dialog
 * result and number, and each case builds its own dialog so no digits carry over.
 */
#include "PreorderFixture.h"

#include "manager/ManagerFixture.h"
#include "core/widgets/ScreenWidgets.h"
#include "support/Finger.h"
#include "support/Visibility.h"
#include "support/WaitUntil.h"

#include <QLabel>
#include <QTest>

namespace {

using KeypadTest = PreorderTest;

// Returns null when no child has that name, which touch asserts on.
ClickLabel *key(TfmSUB_PREODER &d, const char *name)
{
    return d.findChild<ClickLabel *>(QLatin1String(name));
}

// Touches by object name: "Image14" is 0, "Image4" 1, "Image9" back, "Image15" clear.
void touch(TfmSUB_PREODER &d, std::initializer_list<const char *> names)
{
    for (const char *n : names) {
        ClickLabel *k = key(d, n);
        // A failed ASSERT here leaves only this helper, so the test goes on to the next key.
        ASSERT_TRUE(k) << n;
        fingerTouch(k);
    }
}

TEST_F(KeypadTest, KeysBuildTheNumberAndOnlyOkConfirmsIt)
{
    struct Case
    {
        const char *name;
        std::vector<const char *> keys;
        const char *confirm; // "Image3" OK, "Image1" background, "Image2" cancel
        int result;
        const char *memName;
    };
    // clang-format off
    const Case cases[] = {
        {"0 1 0 then OK", {"Image14", "Image4", "Image14"}, "Image3", QDialog::Accepted, "010"},
        {"back on an empty number", {"Image9", "Image5"}, "Image3", QDialog::Accepted, "2"},
        {"back and clear", {"Image4", "Image5", "Image9", "Image13", "Image15", "Image10"}, "Image3", QDialog::Accepted, "6"},
        {"nothing typed", {}, "Image3", QDialog::Accepted, ""},
        {"background confirms", {"Image8", "Image12"}, "Image1", QDialog::Accepted, "58"},
        {"cancel confirms nothing", {"Image7"}, "Image2", QDialog::Rejected, ""},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TfmSUB_PREODER d;
        int prompt = 0;
        // The voice hook is swapped for a capture, so the test can check which prompt number the
        // dialog plays when it shows.
        d.playVoice = [&](int n) { prompt = n; };
        d.show();
        ASSERT_TRUE(waitExposed(&d));
        EXPECT_EQ(prompt, 221);
        // In "back and clear" the keys give 1, then 12; back leaves 1, Image13 adds a digit, clear
        // empties the number and Image10 leaves 6. "cancel confirms nothing" drops the 7 it typed.
        for (const char *k : c.keys)
            touch(d, {k});
        if (QLatin1String(c.confirm) == QLatin1String("Image1"))
            fingerTouchAt(key(d, c.confirm), QPoint(20, 20)); // away from any key
        else
            touch(d, {c.confirm});
        EXPECT_EQ(d.result(), c.result);
        // number() keeps leading zeros, so the first case yields the three characters "010".
        EXPECT_EQ(d.number().toStdString(), c.memName);
    }
}

TEST_F(KeypadTest, StaffSeeTheNumberAndCanTouchEveryKey)
{
    TfmSUB_PREODER d;
    d.show();
    ASSERT_TRUE(waitExposed(&d));
    touch(d, {"Image14", "Image4", "Image14"});
    EXPECT_TRUE(customerSees(d.lMSG));
    // The label shows the digits as typed, leading zero included.
    EXPECT_EQ(d.lMSG->text(), QStringLiteral("010"));
    // Every key in the dialog's key list, plus the cancel and OK labels, must be reachable by a
    // customer's touch.
    for (ClickLabel *k : d.keys)
        EXPECT_TRUE(customerCanTouch(k)) << k->objectName().toStdString();
    EXPECT_TRUE(customerCanTouch(d.Image2));
    EXPECT_TRUE(customerCanTouch(d.Image3));
    // Saves a picture of the dialog under the name preorder_keypad.
    ManagerFixture::saveScreen(&d, QStringLiteral("preorder_keypad"));
}

} // namespace
