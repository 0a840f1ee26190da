#pragma once

#include "payment/cash/CashKeyRefusals.h"

#include <QString>

class CheckoutChange;
class CheckoutSteps;
class CheckoutWindow;
class OrderInProgress;
class QObject;
class QWidget;

// The cash path of the checkout: the cash dialog, the change, the completion without a
// dialog, an order paid before a restart finished, and the money an order holds settled
// before it is given up.
class CashCheckout
{
public:
    CashCheckout(CheckoutSteps &steps, CheckoutChange &change);

    // The cash button (sender), or null: the completion without a dialog.
    void click(QObject *sender);
    // The last click's cash dialog was given up and nothing of its payment stands (the
    // customer may choose again).
    bool backedOut() const { return m_backedOut; }
    // The order completed without a dialog (nothing left to pay, or a command).
    void completeWithoutDialog();
    // An order found at start-up whose payment already covers it is finished; true when it was.
    bool completeResumed();
    // Before the open order goes: money it holds is settled (true when it became a sale).
    bool settleHeldMoney();

private:
    // The window and the order in progress the checkout was handed.
    const CheckoutWindow &window() const;
    OrderInProgress &order() const;
    QWidget *cashButton() const;
    // The cash key's refusal now, if any.
    std::optional<cashkey::Refusal> refusal();
    // The customer reads why the key takes no notes and the key is given back.
    void refuse(QWidget *button, cashkey::Refusal why);
    // From the change step on: the sale, its outputs, the voucher and the screen.
    void finishSale(bool changeKnown = true);
    // The change waits for the store: the sale waits with it, the cover saying so.
    void waitForChange();

    CheckoutSteps &m_steps;
    CheckoutChange &m_change;
    bool m_backedOut = false;
    QString m_voucherPrintedFor; // the order (stamp) whose change voucher went out before its sale
};
