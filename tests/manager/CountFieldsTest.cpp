/*
 * Checks the count fields shared by the day opening, day close and cash in and out screens: typing
 * a signed count on the on-screen keypad, and how that count reaches the cash journal. The fixture
 * opens the business day with cash machine type 0. A CountScreen entry per screen lets one loop
 * drive all three the same way.
 */
#include "ManagerFixture.h"
#include "support/Finger.h"
#include "support/WaitUntil.h"

#include "core/settings/KioskSettings.h"
#include "manager/CountEntry.h"
#include "manager/day/TfmMNG01_01.h"
#include "manager/day/TfmMNG01_02.h"
#include "manager/day/TfmMNG04.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <memory>

namespace {

struct CountFields
    : ::testing::Test
    , ManagerFixture
{
    CountFields()
    {
        businessDay().OpenStatus = u("1");
        businessDay().SALEORIGIN = u("20240630");
        kioskSettings().CASH_MACHINE_TYPE = 0;
    }
};

// One count field of a cash screen, the amount label that follows it, and its keypad.
struct CountScreen
{
    const char *name;
    // make builds a screen on the given database; field, amount and keypad cast the widget back to
    // that screen's type, so the four callbacks of one entry must belong to the same screen.
    std::function<std::unique_ptr<QWidget>(QSqlDatabase)> make;
    std::function<TCountEdit *(QWidget *)> field;
    std::function<QLabel *(QWidget *)> amount;
    std::function<TManagerKeypad *(QWidget *)> keypad;
};

} // namespace

// On every screen with count fields, "-" in front of three typed digits keeps all three, and a
// fourth digit is not taken.
TEST_F(CountFields, ASignCostsNoDigitOnAnyCountScreen)
{
    // clang-format off
    const CountScreen screens[] = {
        {"day opening", [](QSqlDatabase db) { return std::make_unique<TfmMNG01_01>(nullptr, nullptr, db); },
         [](QWidget *w) { return static_cast<TfmMNG01_01 *>(w)->Edit2; },
         [](QWidget *w) { return static_cast<TfmMNG01_01 *>(w)->Label5; },
         [](QWidget *w) { return static_cast<TfmMNG01_01 *>(w)->Keypad; }},
        {"day close", [](QSqlDatabase db) { return std::make_unique<TfmMNG01_02>(nullptr, nullptr, db); },
         [](QWidget *w) { return static_cast<TfmMNG01_02 *>(w)->edi2Q[1]; },
         [](QWidget *w) { return static_cast<TfmMNG01_02 *>(w)->li2A[1]; },
         [](QWidget *w) { return static_cast<TfmMNG01_02 *>(w)->Keypad; }},
        {"cash in and out", [](QSqlDatabase db) { return std::make_unique<TfmMNG04>(nullptr, db); },
         [](QWidget *w) { return static_cast<TfmMNG04 *>(w)->po1000.edit; },
         [](QWidget *w) { return static_cast<TfmMNG04 *>(w)->po1000.a2; },
         [](QWidget *w) { return static_cast<TfmMNG04 *>(w)->Keypad; }},
    };
    // clang-format on
    for (const CountScreen &s : screens) {
        SCOPED_TRACE(s.name);
        std::unique_ptr<QWidget> screen = s.make(store.db());
        screen->show();
        ASSERT_TRUE(waitExposed(screen.get()));
        TCountEdit *field = s.field(screen.get());
        TManagerKeypad *pad = s.keypad(screen.get());
        // Touching the field points the keypad at it; qWait(0) lets the events the touch queued
        // run before the field is cleared.
        fingerTouch(field);
        QTest::qWait(0);
        field->clear();
        // The sign comes after three digits and goes in front of them; the 6 would be a fourth
        // digit and is refused.
        for (const char *key : {"1", "2", "5", "-", "6"})
            fingerTouch(pad->key(QString::fromLatin1(key)));
        EXPECT_EQ(field->text(), u("-125"));
        // The amount label follows the field: -125 notes of 1,000 won is -125,000.
        EXPECT_EQ(s.amount(screen.get())->text(), u("-125,000"));
    }
}

// What the cash in and out screen journals is the count as typed with its sign.
TEST_F(CountFields, TheSignedCountIsJournalledWhole)
{
    TfmMNG04 screen(nullptr, store.db());
    screen.show();
    ASSERT_TRUE(waitExposed(&screen));
    fingerTouch(screen.pi1000.edit);
    QTest::qWait(0);
    for (const char *key : {"1", "2", "5", "-"})
        fingerTouch(screen.Keypad->key(QString::fromLatin1(key)));
    fingerTouch(screen.BitBtn2);
    // A single kind '2' row with INPUT_1000 at -125: the trailing minus and the digits journal as
    // one signed count.
    EXPECT_EQ(store.rows("SELECT SALEGB, INPUT_1000 FROM KIOSK_CASH"), QStringList{u("2|-125")});
}
