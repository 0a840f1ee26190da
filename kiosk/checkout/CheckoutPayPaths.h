#pragma once

class CashCheckout;
class CheckoutSteps;
class CheckoutWindow;
class OrderInProgress;
class QObject;

// The card, Vorla and prepaid paths of the checkout and the pay button's chooser, which
// hands the cash kinds to the cash path.
class CheckoutPayPaths
{
public:
    CheckoutPayPaths(CheckoutSteps &steps, CashCheckout &cash);

    // The sender is the touched button, or null (command or chooser).
    void card(QObject *sender);
    void vorla(QObject *sender);
    void prepaid();
    void choose(QObject *sender);

private:
    // The window and the order in progress the checkout was handed.
    const CheckoutWindow &window() const;
    OrderInProgress &order() const;
    CheckoutSteps &m_steps;
    CashCheckout &m_cash;
};
