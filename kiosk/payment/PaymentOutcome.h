#pragma once

#include <QString>
#include <functional>

// What the customer reads when a payment's outcome is not known (the request may have been
// charged), and the staff call such an outcome brings. The payment dialogs tell it; the
// checkout that opened them installs the call (the pre-order and manager mode do not, and
// their customer is asked to call staff instead).
namespace paymentoutcome {

// The staff call of a payment of unknown outcome: `what` names the payment ("카드", "VORLA",
// ...). True when the call went out.
using StaffCall = std::function<bool(const QString &what, qint64 amount)>;

// Installs the call (empty: none) and gives back the one it replaced.
StaffCall setStaffCall(StaffCall call);

// Whether a staff call about a payment of the order in progress whose outcome is not known
// went out already (installed with the call; none installed: no).
using StaffCalled = std::function<bool()>;
StaffCalled setStaffCalled(StaffCalled called);

// A payment of unknown outcome: staff are called (when a call is installed) and the customer's
// words, in the language on view, come back.
QString unknown(const QString &what, qint64 amount);

// An approval for another amount than due that could not be undone: with staff as an unknown
// outcome (called the same way), in its own words.
QString otherAmountHeld(const QString &what, qint64 amount);

// The words: staff called, or the customer is asked to call them (also a new try refused
// while the order's payment waits for staff).
QString unknownText(bool staffCalled);

// A new try refused while an earlier payment of the order waits for staff: once its call
// went out the customer is told so, never asked to call again.
QString waitsForStaff();

// A charge the kiosk gave up on (no word) that its network approved after all: the words staff
// read of it ("늦은 승인: 30012345, 9,000원"), on their list and on the staff call.
QString lateApprovalWords(const QString &approvalNo, qint64 amount);
// The staff call of such an approval (the staff-call ticket with its sound, the text message
// where the store set a telephone), installed by the checkout for as long as it runs (empty:
// none). Gives back the one it replaced.
using LateCall = std::function<bool(const QString &reason)>;
LateCall setLateCall(LateCall call);
// Calls staff at once for a late approval of `what` ("카드", "VORLA"); true when the call went out.
bool lateApproval(const QString &what, const QString &approvalNo, qint64 amount);

} // namespace paymentoutcome
