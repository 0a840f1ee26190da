#include "payment/cash/CashKeyRefusals.h"
#include "support/TestCustomer.h"

#include "core/settings/KioskSettings.h"
#include "core/settings/Language.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <optional>

namespace {

bool hasHangul(const QString &text)
{
    for (QChar c : text)
        if (c.unicode() >= 0xAC00 && c.unicode() <= 0xD7A3)
            return true;
    return false;
}

class CashKeyRefusals : public ::testing::Test
{
protected:
    void SetUp() override { resetLanguage(); } // a store whose language files predate every line
    void TearDown() override
    {
        kioskSettings() = TKioskSettings();
        resetLanguage();
    }
};

// Each refusal of the cash key is said in Korean and in English even where the store's language
// file has no line for it: a refusal added without its words fails here by its name.
TEST_F(CashKeyRefusals, EachIsSaidInBothLanguagesWithoutTheStoresLines)
{
    ASSERT_EQ(cashkey::rows().size(), std::size_t(cashkey::Refusal::Count));
    for (const cashkey::Row &r : cashkey::rows()) {
        testCustomer().choose(0);
        const QString korean = cashkey::text(r.refusal);
        testCustomer().choose(1);
        const QString english = cashkey::text(r.refusal);
        EXPECT_TRUE(hasHangul(korean)) << r.name << ": no Korean words (\"" << korean.toStdString() << "\")";
        EXPECT_TRUE(!english.trimmed().isEmpty() && !hasHangul(english))
            << r.name << ": no English words (\"" << english.toStdString() << "\")";
    }
}

// Where the store's file has the order message, the customer reads the store's own line.
TEST_F(CashKeyRefusals, TheStoresOwnLineIsShownWhereItHasOne)
{
    for (const cashkey::Row &r : cashkey::rows()) {
        if (r.orderMessage <= 0)
            continue;
        resetLanguage();
        lang().sMSG_ARRAY[std::size_t(r.orderMessage)] = QStringLiteral("store's own line");
        EXPECT_EQ(cashkey::text(r.refusal), QStringLiteral("store's own line")) << r.name;
    }
}

// One situation of the cash key: what its screen knows, with the facts read from the store
// answering as given and noting that they were asked.
struct Situation
{
    const char *name;
    bool machine = true, day = true, link = true, notesWithLinkDown = false;
    qint64 amount = 8000;
    bool store = true, paid = false, staff = false, held = false;
    std::optional<cashkey::Refusal> expected;
};

std::optional<cashkey::Refusal> decide(const Situation &s, QStringList *asked = nullptr)
{
    const auto fact = [asked](const char *name, bool value) {
        return [asked, name, value] {
            if (asked)
                *asked << QLatin1String(name);
            return value;
        };
    };
    cashkey::KeyFacts f;
    f.machineInUse = s.machine;
    f.dayOpen = s.day;
    f.linkUp = s.link;
    f.notesWithLinkDown = s.notesWithLinkDown;
    f.amountDue = s.amount;
    f.storeAnswers = fact("store", s.store);
    f.paidOnRecord = fact("paid", s.paid);
    f.heldForStaff = fact("staff", s.staff);
    f.machineHeld = fact("held", s.held);
    return cashkey::refusal(f);
}

std::string nameOf(std::optional<cashkey::Refusal> r)
{
    return r ? cashkey::row(*r).name : "takes notes";
}

using R = cashkey::Refusal;
// clang-format off
const Situation kSituations[] = {
    // the order screen's refusals in their order: no machine, the day, the link, nothing to pay
    {"no machine, and everything else wrong too", false, false, false, false, 0, false, false, true, true, R::NoMachine},
    {"day not open, link down, nothing to pay", true, false, false, false, 0, true, false, false, false, R::DayNotOpen},
    {"link down on the order screen", true, true, false, false, 0, true, false, false, false, R::NotConnected},
    {"nothing to pay", true, true, true, false, 0, true, false, false, false, R::NothingChosen},
    // the pre-order payment takes the notes with the link down; change it cannot pay is owed
    {"link down on the pre-order payment", true, true, false, true, 8000, true, false, false, false, std::nullopt},
    {"link down on the pre-order payment, nothing chosen", true, true, false, true, 0, true, false, false, false,
     R::NothingChosen},
    // what holds every payment of the kiosk, then the order, then the machine's cash
    {"the store does not answer", true, true, true, false, 8000, false, false, true, true, R::StoreAway},
    {"a payment of the order with staff", true, true, true, false, 8000, true, false, true, false, R::HeldForStaff},
    {"a pay-out of unknown outcome holds the machine", true, true, true, false, 8000, true, false, false, true,
     R::MachineHeld},
    {"the order with staff and the machine held", true, true, true, false, 8000, true, false, true, true,
     R::HeldForStaff},
    // choosing something would not get past those
    {"nothing chosen while the store does not answer", true, true, true, false, 0, false, false, false, false,
     R::StoreAway},
    {"nothing chosen while the machine is held", true, true, true, false, 0, true, false, false, true, R::MachineHeld},
    // a payment on record in full is booked: nothing is asked of the customer or the machine
    {"paid on record, the order with staff and the machine held", true, true, true, true, 8000, true, true, true, true,
     std::nullopt},
    {"paid on record while the store does not answer", true, true, true, true, 8000, false, true, false, false,
     R::StoreAway},
    {"all well", true, true, true, false, 8000, true, false, false, false, std::nullopt},
};
// clang-format on

TEST(CashKeyDecision, EachSituationGetsItsRefusal)
{
    for (const Situation &s : kSituations)
        EXPECT_EQ(nameOf(decide(s)), nameOf(s.expected)) << s.name;
}

// A refusal nothing gives is words no customer reads: each one is the answer to some situation
// above (a new refusal needs its situation, and the decision to give it).
TEST(CashKeyDecision, EveryRefusalIsGivenBySomeSituation)
{
    for (std::size_t n = 0; n < std::size_t(cashkey::Refusal::Count); ++n) {
        const auto r = cashkey::Refusal(n);
        bool given = false;
        for (const Situation &s : kSituations)
            given = given || (s.expected == r && decide(s) == r);
        EXPECT_TRUE(given) << cashkey::row(r).name << ": no situation gives it";
    }
}

// What the kiosk alone knows refuses without a read of the store, and a store that does not
// answer is read no further.
TEST(CashKeyDecision, TheStoreIsReadOnlyPastTheRefusalsBeforeIt)
{
    const struct
    {
        Situation s;
        const char *asked;
    } cases[] = {
        {{"no machine", false, true, true, false, 8000, false, false, true, true}, ""},
        {{"day not open", true, false, true, false, 8000, false, false, true, true}, ""},
        {{"link down", true, true, false, false, 8000, false, false, true, true}, ""},
        {{"store away", true, true, true, false, 8000, false, true, true, true}, "store"},
    };
    for (const auto &c : cases) {
        QStringList asked;
        decide(c.s, &asked);
        EXPECT_EQ(asked.join(' ').toStdString(), std::string(c.asked)) << c.s.name;
    }
}

} // namespace
