#include "payment/cash/CashKeyRefusals.h"
#include "support/TestCustomer.h"

#include "core/settings/KioskSettings.h"
#include "core/settings/Language.h"

#include <gtest/gtest.h>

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

} // namespace
