#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <span>

// Why the cash key takes no notes now: one decision for the order screen's checkout and the
// pre-order payment, each refusal with its words in Korean and English. A new refusal is a value
// here before Count, its row in CashKeyRefusals.cpp (a value without its row does not compile) and
// its place in refusal() (a value refusal() never gives fails CashKeyRefusalsTest).
namespace cashkey {

// In the order the key decides them: first what holds the kiosk whatever the customer does,
// last what the customer can change (an order to pay).
enum class Refusal {
    NoMachine,     // no cash machine in use
    DayNotOpen,    // the business day is not open
    NotConnected,  // the cash machine's link is down (where the screen takes no notes without it)
    StoreAway,     // the store does not answer: a payment it could not record is not started
    HeldForStaff,  // a payment of this order waits for staff
    MachineHeld,   // a pay-out of unknown outcome may still be coming out of the machine
    NothingChosen, // nothing to pay
    Count
};

struct Row
{
    Refusal refusal;
    const char *name;   // as the log and the tests name it
    int orderMessage;   // the language file's order message that says it (0: none)
    const char *korean; // the words where the language file has no such line
    const char *english;
    // Words every pay key shares, said by one routine (then no words above); told whether staff
    // were called for the order.
    QString (*shared)(bool staffCalled) = nullptr;
    bool blinks = false; // the message line blinks while it says it
};

std::span<const Row> rows();
const Row &row(Refusal refusal);

// What the customer reads, in the language on view: the store's own line where its language file
// has one, else the built-in words. `staffCalled`: staff were called for this order (a payment
// held for staff says so).
QString text(Refusal refusal, bool staffCalled = false);

// What the cash key meets when touched, as its screen knows it. The facts that read the store are
// functions, asked in the order of the refusals and only once every refusal before them has
// passed: a store that does not answer is not read. An unset one holds nothing up.
struct KeyFacts
{
    bool machineInUse = false;
    bool dayOpen = false;
    bool linkUp = false;
    // The screen takes the notes with the link down and owes change it cannot pay out on a
    // voucher (the pre-order payment).
    bool notesWithLinkDown = false;
    qint64 amountDue = 0;
    std::function<bool()> storeAnswers;
    // A payment of this order on record in full: it is booked without asking the customer or
    // the machine for anything, so what holds a new payment does not hold it.
    std::function<bool()> paidOnRecord;
    std::function<bool()> heldForStaff; // a payment of this order waits for staff
    std::function<bool()> machineHeld;  // a pay-out of unknown outcome may still be coming out
};

// The refusal the customer reads, or none: the key may take notes (or book what is on record).
std::optional<Refusal> refusal(const KeyFacts &facts);

} // namespace cashkey
