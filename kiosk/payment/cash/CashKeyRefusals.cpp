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
    {Refusal::MachineHeld, "machine held", DSP_MSG_CASH_NOT_AVAILABLE,
     "현금결제를 사용할 수 없습니다.", "Cash payment is not available."},
    {Refusal::NothingChosen, "nothing chosen", DSP_MSG_MENU_SELECT,
     "메뉴를 선택해주세요.", "Please select a menu."},
    // every pay key says these, as the rest of the screen does
    {Refusal::StoreAway, "store not answering", 0, nullptr, nullptr, &TDM::storePausedText},
    {Refusal::HeldForStaff, "held for staff", 0, nullptr, nullptr, [] { return paymentoutcome::unknownText(false); }},
};
// clang-format on

static_assert(std::extent_v<decltype(kRows)> == std::size_t(Refusal::Count),
              "a cash-key refusal without its row in kRows (or a row too many)");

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
    return kRows[std::size_t(refusal)];
}

QString text(Refusal refusal)
{
    const Row &r = row(refusal);
    if (r.shared)
        return r.shared();
    if (r.orderMessage > 0) {
        const QString &own = lang().sMSG_ARRAY[std::size_t(r.orderMessage)];
        if (!own.isEmpty())
            return own;
    }
    return shownWord(r.korean, r.english);
}

} // namespace cashkey
