#pragma once

#include "checkout/MainServices.h"
#include "sale/PaymentIntents.h"

#include <QObject>

#include <functional>
#include <memory>

class CashLink;
class WaitClock;
class CheckoutChange;
class CheckoutOrderStore;
class SaleOutputRunner;

// What a start does with what an interruption left behind, in one written sequence (see
// startUp): the cash rows held on disk, the intent records left open, the stored open order.
class StartupRecovery
{
public:
    StartupRecovery(CheckoutOrderStore &store, CheckoutChange &change, SaleOutputRunner &outputs, CashLink *cash);
    ~StartupRecovery();

    // The order already paid before the restart is finished as a sale here (the cash path's);
    // true when it was.
    void setFinishPaid(std::function<bool()> finishPaid) { m_finishPaid = std::move(finishPaid); }
    // The start-up sequence; the program runs it once, before the ordering screen takes a touch.
    StartOutcome startUp();
    // This kiosk took its POS number over from `kiosk`, which had stopped renewing it (set at
    // start, before startUp; empty: it did not). The payment records that number left open and
    // its stored order are then that kiosk's, its machines holding their money: the start-up
    // leaves them to it (should it run again, it finishes them) and to staff, and never asks this
    // kiosk's machines about them.
    static void setNumberTakenOverFrom(const QString &kiosk);
    // The start-up's steps on the stored order: resumed and, when paid already, finished as
    // a sale. The kiosk runs them again while a paid order's sale waits for the store.
    StartOutcome resumeStored();
    // Rebuilds a stored open order (FirstAction); a sale whose outputs did not all run
    // has them run now. True when an order is on screen again.
    bool resumeOrder();
    // The customer's order (the order record's stamp) may not be paid by any means until a
    // payment of it of unknown outcome is settled; another order never is.
    bool chargeBlocked() const;
    // The cash machine may still be paying a pay-out of unknown outcome: no cash in or out.
    bool cashBlocked() const;
    // Charges that got no word at a network with a cancellation of an unanswered request are
    // reversed while the kiosk runs, not only at the next start: looked for every so often (the
    // first look is set in startUp), whatever the screen shows (a customer in a payment dialog,
    // staff in manager mode). The record is marked as worked on and its cancellation goes to the
    // network's client beside the screen, which it never touches: no box, no focus, no input held.
    // The answer settles the record (reversed, or not charged where the network holds no such
    // charge) or hands it to staff; then the next such record is taken up. One at a time: returns
    // how many records it took up now (none while one is out).
    int reverseNoWordCharges();
    // No reversal is out.
    bool reversalIdle() const { return !m_reversal; }
    static constexpr int kReversalEveryMs = 20000;
    // The clock the looks are set on (tests hand theirs; nullptr: the real one). Once they run,
    // the next look is set on it from now.
    void setReversalClock(WaitClock *clock);

private:
    // The pass over the intent records left open by an interruption, before the resume.
    void recoverAtStart();
    void recoverIntent(const payintent::Intent &intent);
    void probeAcceptance(const payintent::Intent &intent);
    static bool paybackAsked(QSqlDatabase db, const payintent::Intent &acceptance);
    void toStaff(const payintent::Intent &intent, const QString &why, bool alarm);
    // As toStaff, with the facts given (key text holding "why" first).
    void toStaffWith(const payintent::Intent &intent, const QString &facts, bool alarm);
    void lookForReversalsLater();
    void reversalAnswered();

    struct ReversalRun;

    CheckoutOrderStore &m_store;
    CheckoutChange &m_change;
    SaleOutputRunner &m_outputs;
    CashLink *m_cash = nullptr;
    std::function<bool()> m_finishPaid;
    WaitClock *m_clock = nullptr;
    bool m_looking = false; // the looks were started
    std::unique_ptr<WaitClock> m_systemClock;
    std::unique_ptr<ReversalRun> m_reversal; // the one out, if any
    QObject m_answers;                       // where its answer is taken, on this thread
};
