/*
 * Checks how checkout outputs are chosen and run. checkoutOutputs turns a set of checkout settings
 * into an ordered list of outputs, and each case in the table compares that list, by name, with
 * the expected one. runCheckoutOutputs calls each listed output on a NullCheckout subclass in
 * turn. The Recorder case shows that an output which throws is logged and the outputs after it
 * still run.
 */
#include "checkout/CheckoutOutputs.h"
#include "checkout/MainServices.h"
#include "support/CaseName.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace {

using O = CheckoutOutput;

// One table row: its name also names the test instance, its inputs are the settings, and its
// expected outputs are listed in the order they must run.
struct OutputCase
{
    const char *name;
    CheckoutOutputInputs in;
    QList<O> expected;
};

// Starts from default inputs and lets f set only the fields a case needs. With no changes, the
// defaults give the "plain eat-in order" outputs.
CheckoutOutputInputs with(std::function<void(CheckoutOutputInputs &)> f)
{
    CheckoutOutputInputs in;
    f(in);
    return in;
}

// clang-format off
const OutputCase kCases[] = {
    {"plain eat-in order", {}, {O::KitPrn, O::OrderKitPrn, O::PrintReceipt, O::NoTakeoutLabel}},
    {"meal tickets replace kitchen and order tickets", with([](auto &i) { i.TICKET_OPTION = 1; }),
     {O::TicketPrn, O::PrintReceipt, O::NoTakeoutLabel}},
    {"pager and driver printing", with([](auto &i) { i.useBell = true; i.KitDriverPrint = true; }),
     {O::LEETEKCall, O::AdvKitPrnEx, O::OrderKitPrn, O::PrintReceipt, O::NoTakeoutLabel}},
    {"receipt kind 3 drops the order ticket", with([](auto &i) { i.ReceiptPrn = 3; }),
     {O::KitPrn, O::PrintReceipt, O::NoTakeoutLabel}},
    {"receipt kind 2 drops the receipt", with([](auto &i) { i.ReceiptPrn = 2; }),
     {O::KitPrn, O::OrderKitPrn, O::NoTakeoutLabel}},
    {"list mode has no kitchen tickets", with([](auto &i) { i.KIOSK_Sale_TYPE = 1; }),
     {O::PrintReceipt, O::NoTakeoutLabel}},
    {"ticket option 2 has neither", with([](auto &i) { i.TICKET_OPTION = 2; i.useBell = true; }),
     {O::LEETEKCall, O::PrintReceipt, O::NoTakeoutLabel}},
    {"take-out order with labels", with([](auto &i) { i.prnTakeoutLabel = true; i.takeout = true; }),
     {O::KitPrn, O::OrderKitPrn, O::PrintReceipt, O::TakeoutNotice, O::TakeoutLabel}},
    {"eat-in order with labels on", with([](auto &i) { i.prnTakeoutLabel = true; }),
     {O::KitPrn, O::OrderKitPrn, O::PrintReceipt, O::NoTakeoutLabel}},
    {"advance mode labels every order", with([](auto &i) { i.prnTakeoutLabel = true; i.useAdvance = true; }),
     {O::KitPrn, O::OrderKitPrn, O::PrintReceipt, O::TakeoutNotice, O::TakeoutLabel}},
    {"take-out without labels", with([](auto &i) { i.takeout = true; i.useAdvance = true; }),
     {O::KitPrn, O::OrderKitPrn, O::PrintReceipt, O::NoTakeoutLabel}},
};
// clang-format on

void PrintTo(const OutputCase &c, std::ostream *os)
{
    *os << c.name;
}

class CheckoutOutputCases : public ::testing::TestWithParam<OutputCase>
{
};

// Compares names instead of enum values, so a failure prints readable output names.
QStringList names(const QList<O> &l)
{
    QStringList out;
    for (O o : l)
        out << checkoutOutputName(o);
    return out;
}

TEST_P(CheckoutOutputCases, RunInTheFixedOrder)
{
    EXPECT_EQ(names(checkoutOutputs(GetParam().in)), names(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Settings, CheckoutOutputCases, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return caseName(info.param.name); });

// KitPrn throws a std::runtime_error and PrintReceipt throws a bare int. This covers a standard
// exception that carries a message and a throw that carries none.
struct Recorder : NullCheckout
{
    QStringList calls;
    void TicketPrn() override { calls << "TicketPrn"; }
    void KitPrn() override
    {
        calls << "KitPrn";
        throw std::runtime_error("kitchen printer jammed");
    }
    void OrderKitPrn() override { calls << "OrderKitPrn"; }
    void PrintReceipt() override
    {
        calls << "PrintReceipt";
        throw 7;
    }
    void sendTakeoutNotice() override { calls << "TakeoutNotice"; }
    void PrintTakeoutLabels() override { calls << "TakeoutLabel"; }
};

TEST(CheckoutOutputRun, AFailingOutputIsLoggedAndTheRestStillRun)
{
    TestProgramFolder folder;
    Recorder r;
    // Five outputs go in and two of them throw, yet all five are recorded in the order given.
    runCheckoutOutputs(r, {O::KitPrn, O::OrderKitPrn, O::PrintReceipt, O::TakeoutNotice, O::TakeoutLabel});
    EXPECT_EQ(r.calls, (QStringList{"KitPrn", "OrderKitPrn", "PrintReceipt", "TakeoutNotice", "TakeoutLabel"}));
    const QString log = folder.todaysLog();
    EXPECT_TRUE(log.contains(QStringLiteral("KitPrn error: kitchen printer jammed")));
    // The int throw has no message, so only the output's name and "error" are checked.
    EXPECT_TRUE(log.contains(QStringLiteral("PrintReceipt error")));
}

} // namespace
