#pragma once

#include "checkout/CheckoutDialogs.h"
#include "checkout/HeldCashCalls.h"
#include "checkout/UnsavedSale.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class CheckoutOrderStore;
class SaleOutputRunner;
class StartupRecovery;
class QWidget;

// The steps every pay path shares: the refusals before a payment, the backdrop, the sale
// and its outputs after one, and the screen left for the next customer; and the payment
// dialogs the paths open (tests give their own).
class CheckoutSteps
{
public:
    CheckoutSteps(CheckoutOrderStore &store, SaleOutputRunner &outputs, StartupRecovery &recovery);

    void setDialogs(std::shared_ptr<ICheckoutDialogs> dialogs) { m_dialogs = std::move(dialogs); }
    // The staff-call ticket on the kitchen printers (the reason as the kitchen reads it); true
    // when it went out.
    void setKitchenCall(std::function<bool(const QString &reason)> call) { m_kitchenCall = std::move(call); }
    // A paid order whose sale the store did not take, tried again until it is saved.
    UnsavedSale &unsaved() { return m_unsaved; }
    // A pay-out record left open (not yet with staff) holds the cash machine: staff are called by
    // what needs no store (the staff-call ticket, the text message where the store set a
    // telephone), once per record in this run.
    void callStaffForHeldCash();
    // Which records staff were called about: the pre-order payment calls through the same.
    const std::shared_ptr<HeldCashCalls> &heldCashCalls() const { return m_heldCash; }
    ICheckoutDialogs *dialogs() const { return m_dialogs.get(); }
    CheckoutOrderStore &store() const { return m_store; }
    SaleOutputRunner &outputs() const { return m_outputs; }

    // The cart lines as the payment dialogs list them.
    QList<CheckoutListRow> listRows() const;
    // Vorla product texts of the cart.
    QString vorlaProdName() const;
    QString vorlaProdList() const;

    // Refusals: the business day closed, the store not answering or the order waiting for
    // staff, no take-out choice.
    bool dayOpen(QWidget *button);
    bool refuseBlocked(QWidget *button);
    // A payment of the order in progress waits for staff (or its records cannot be read).
    bool orderHeldForStaff() const;
    // A staff call about a payment of the order in progress went out (in this run of the kiosk).
    bool staffCalledForOrder() const;
    // A resumed order whose payment waits for staff: the customer reads so at once, as a pay
    // touch would tell, and the pay keys are off (the order screen's clear gives them back).
    // False when nothing of the order waits.
    bool holdForStaff();
    // The store does not answer: the customer reads that ordering is paused; true when refused.
    bool refuseStoreAway(QWidget *button);
    bool askTakeout(QWidget *button);
    // The card and Vorla paths up to their dialog; false when the path stops.
    bool startPayment(QWidget *button, int message);
    void showBackdrop();
    // The backdrop comes down at once: a refusal leaves the order screen and its words.
    void backdropDown();
    // A payment dialog not paid: the screen for another try, or, when the order's payment is now
    // of unknown outcome, the words that say so (never "cancelled"). True when told as cancelled.
    bool cancelledDialog(QWidget *button);
    // Opens a card, Vorla or prepaid dialog: a payment of unknown outcome in it calls staff
    // once; true when paid.
    bool runDialog(const std::function<bool()> &open);
    // After a card or Vorla dialog: a payment becomes the sale and its outputs.
    void afterDialog(bool paid, QWidget *button);
    // The prepaid meal card's sale: saved with its tickets pending, then printed.
    void sellPrepaid();
    // After a saved sale the screen is cleared for the next customer; after a sale that could
    // not be saved it stays covered, says so, and the sale is tried again.
    void finishSoldScreen(bool clear);

    // A touch of a pay key, or a resumed order's completion, runs in one of these: as the
    // outermost ends, a cover it raised and left with no plan comes down at once.
    class PayTouch
    {
    public:
        explicit PayTouch(CheckoutSteps &steps)
            : m_steps(steps)
        {
            ++m_steps.m_payTouches;
        }
        ~PayTouch() { m_steps.payTouchEnded(); }
        PayTouch(const PayTouch &) = delete;
        PayTouch &operator=(const PayTouch &) = delete;

    private:
        CheckoutSteps &m_steps;
    };

private:
    // The staff call of a payment of unknown outcome: the kitchen's staff-call ticket and, where
    // the store set a telephone, the text message. Once per dialog; true when it went out.
    bool callStaff(const QString &what, qint64 amount);
    void payTouchEnded();
    // A try of the paid order's sale: the start-up's resume of the stored order.
    void resumeUnsaved();

    CheckoutOrderStore &m_store;
    SaleOutputRunner &m_outputs;
    StartupRecovery &m_recovery;
    std::shared_ptr<ICheckoutDialogs> m_dialogs;
    std::function<bool(const QString &)> m_kitchenCall;
    UnsavedSale m_unsaved;
    bool m_fromDialog = false;  // the dialog opened last, until its end is told
    bool m_staffAsked = false;  // the dialog's staff call was made
    bool m_staffCalled = false; // and went out
    int m_payTouches = 0;       // pay touches under way (a chooser's kind runs inside its touch)
    QString m_calledFor;        // the order (its stamp) the last call that went out was about
    // pay-out records staff were called about, shared with the pre-order payment
    std::shared_ptr<HeldCashCalls> m_heldCash = std::make_shared<HeldCashCalls>();
};
