/*
 * Keeps one row of words per cash-key refusal and decides which refusal, if any, the key meets.
 * Two compile-time checks make the table hold exactly one row per Refusal value, in the enum's
 * order, so row() can index it by the value without searching. text() turns a row into the words
 * the customer reads, and refusal() walks the facts in the enum's order and returns the first that
 * holds.
 */
#include "payment/cash/CashKeyRefusals.h"

#include "core/settings/KioskSettings.h"
#include "core/settings/Language.h"
#include "core/settings/MessageNumbers.h"
#include "core/store/DataModule.h"
#include "payment/PaymentOutcome.h"

#include <type_traits>

namespace cashkey {
namespace {

// clang-format off
constexpr Row kRows[] = {
    {Refusal::NoMachine, "no cash machine", DSP_MSG_CASH_NOT_AVAILABLE,
     "현금결제를 사용할 수 없습니다.", "Cash payment is not available."},
    {Refusal::DayNotOpen, "day not open", DSP_MSG_DAY_NOT_OPEN,
     "개점되지 않았습니다. 관리자에게 문의하세요.", "The store is not open yet. Please ask the staff."},
    {Refusal::NotConnected, "machine not connected", DSP_MSG_CASH_MACHINE_CHECKING,
     "현금결제기 연결을 확인 중입니다.", "The cash machine is not connected."},
    // every pay key says these two, as the rest of the screen does
    {Refusal::StoreAway, "store not answering", 0, nullptr, nullptr, [](bool) { return TDM::storePausedText(); }},
    {Refusal::HeldForStaff, "held for staff", 0, nullptr, nullptr, &paymentoutcome::unknownText, true},
    {Refusal::MachineHeld, "machine held", DSP_MSG_CASH_NOT_AVAILABLE,
     "현금결제를 사용할 수 없습니다.", "Cash payment is not available."},
    {Refusal::NothingChosen, "nothing chosen", DSP_MSG_MENU_SELECT,
     "메뉴를 선택해주세요.", "Please select a menu."},
};
// clang-format on

static_assert(std::extent_v<decltype(kRows)> == std::size_t(Refusal::Count),
              "a cash-key refusal without its row in kRows (or a row too many)");

// Compares each row's refusal with its index; row() depends on this, since it looks a row up by
// position alone.
constexpr bool inOrder()
{
    for (std::size_t n = 0; n < std::extent_v<decltype(kRows)>; ++n)
        if (kRows[n].refusal != Refusal(n))
            return false;
    return true;
}
static_assert(inOrder(), "kRows is in the order of Refusal");

} // namespace

std::span<const Row> rows()
{
    return kRows;
}

const Row &row(Refusal refusal)
{
    // Direct indexing, which the two static_asserts above keep correct for every value before
    // Count.
    return kRows[std::size_t(refusal)];
}

QString text(Refusal refusal, bool staffCalled)
{
    const Row &r = row(refusal);
    // The StoreAway and HeldForStaff rows have a shared routine and no message number, so they
    // never reach the lines below.
    if (r.shared)
        return r.shared(staffCalled);
    // The message number 0 means the row has no language-file line. An empty line in the language
    // file also falls back to the built-in Korean or English words.
    if (r.orderMessage > 0) {
        const QString &own = lang().sMSG_ARRAY[std::size_t(r.orderMessage)];
        if (!own.isEmpty())
            return own;
    }
    return shownWord(r.korean, r.english);
}

std::optional<Refusal> refusal(const KeyFacts &facts)
{
    // An unset function counts as not holding, so it never refuses.
    const auto holds = [](const std::function<bool()> &fact) { return fact && fact(); };
    if (!facts.machineInUse)
        return Refusal::NoMachine;
    if (!facts.dayOpen)
        return Refusal::DayNotOpen;
    // A link that is down refuses only where the screen cannot take notes without it; with
    // notesWithLinkDown set, the check goes on to the store.
    if (!facts.linkUp && !facts.notesWithLinkDown)
        return Refusal::NotConnected;
    // An unset storeAnswers passes, and the store is asked only after the three checks above have
    // passed.
    if (facts.storeAnswers && !facts.storeAnswers())
        return Refusal::StoreAway;
    // An order held for staff is paid by no key, while the card pays past a held machine: the
    // customer reads first that staff are needed.
    const bool paid = facts.amountDue != 0 && holds(facts.paidOnRecord);
    if (!paid && holds(facts.heldForStaff))
        return Refusal::HeldForStaff;
    if (!paid && holds(facts.machineHeld))
        return Refusal::MachineHeld;
    // Last: choosing something would not get past any refusal above.
    if (facts.amountDue == 0)
        return Refusal::NothingChosen;
    return std::nullopt;
}

} // namespace cashkey
