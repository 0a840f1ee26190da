#pragma once

#include <QString>

#include <span>

// Why the cash key takes no notes now: one list for the order screen's checkout and the
// pre-order payment, each refusal with its words in Korean and English. A new refusal is a value
// here before Count and its row in CashKeyRefusals.cpp (a value without its row does not compile).
namespace cashkey {

enum class Refusal {
    NoMachine,     // no cash machine in use
    DayNotOpen,    // the business day is not open
    NotConnected,  // the cash machine's link is down (the checkout only: the pre-order payment takes
                   // the notes, and change it cannot pay out is owed on a voucher)
    MachineHeld,   // a pay-out of unknown outcome may still be coming out of the machine
    NothingChosen, // nothing to pay
    StoreAway,     // the store does not answer: a payment it could not record is not started
    HeldForStaff,  // a payment of this order waits for staff
    Count
};

struct Row
{
    Refusal refusal;
    const char *name;   // as the log and the tests name it
    int orderMessage;   // the language file's order message that says it (0: none)
    const char *korean; // the words where the language file has no such line
    const char *english;
    // Words every pay key shares, said by one routine (then no words above).
    QString (*shared)() = nullptr;
};

std::span<const Row> rows();
const Row &row(Refusal refusal);

// What the customer reads, in the language on view: the store's own line where its language file
// has one, else the built-in words.
QString text(Refusal refusal);

} // namespace cashkey
