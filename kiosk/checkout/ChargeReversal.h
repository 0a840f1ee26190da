#pragma once

#include "sale/PaymentIntents.h"

#include <QSqlDatabase>

#include <memory>

class VanAdapter;

// A card charge whose request got no answer (no word back while the kiosk ran, or out when it
// stopped) is reversed by the network's own cancellation of an unanswered request (the time-out
// cancellation), where the network's client has one and the request's record names it: by the
// running kiosk within a minute (StartupRecovery::reverseNoWordCharges), or at the next start.
// The customer must not stay charged for an order nobody sold. The record is marked as being
// worked on first, so a stop during the reversal leaves it to staff at the start after. Vorla
// and prepaid charges have no such cancellation: they stay with staff.
//
// One reversal in three steps, so that its call to the network can run beside whatever the
// screen shows: prepare and finish on the thread of the store connection, send on any thread.
// The call goes through an adapter of its own (the dialogs' records are never touched); the
// network's client takes one call at a time, the adapter sees to that.
class ChargeReversal
{
public:
    enum class End {
        Reversed,       // charged and reversed: the record is settled, nothing is charged any more
        NothingCharged, // the network holds no such charge (a code its row names): settled as not charged
        NotReversed     // refused otherwise, no word again, or not asked: the caller hands it to staff
    };

    ChargeReversal();
    ~ChargeReversal();
    ChargeReversal(const ChargeReversal &) = delete;
    ChargeReversal &operator=(const ChargeReversal &) = delete;

    // Readies the cancellation of `intent` and marks its record as worked on; false (logged) when
    // nothing is to be asked: not such a charge, not readable, or the record could not be marked.
    bool prepare(QSqlDatabase db, const payintent::Intent &intent);
    // Whether the call may run on a thread of its own (the client blocks its caller); otherwise it
    // waits in a loop of its own on the calling thread.
    bool sendsBeside() const;
    // The call to the network's client, once after a prepare that went through.
    void send();
    // Reads the answer and settles the record where it says what became of the charge.
    End finish(QSqlDatabase db);

    const payintent::Intent &intent() const { return m_intent; }
    // The longest its call may take, as the network's row says (0: none prepared).
    int longestCallSeconds() const;
    // After a finish that asked and did not reverse: what staff are told, as facts of the record
    // ("why", and the network's code and words when it answered); empty otherwise.
    const QString &staffFacts() const { return m_staffFacts; }

private:
    payintent::Intent m_intent;
    std::unique_ptr<VanAdapter> m_adapter;
    QString m_staffFacts;
    bool m_prepared = false, m_sent = false;
};

// The three steps at once (the start-up pass, before any screen is up). True when the record was
// settled here (reversed, or the network holds no such charge); false leaves it to the caller for
// staff, with the reason logged and, when the reversal was asked, its facts in `staffFacts`.
bool reverseUnansweredCharge(QSqlDatabase db, const payintent::Intent &intent, QString *staffFacts = nullptr);
