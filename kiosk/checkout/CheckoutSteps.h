#pragma once

#include "checkout/CheckoutDialogs.h"

#include <QList>
#include <QString>
#include <QStringList>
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
    ICheckoutDialogs *dialogs() const { return m_dialogs.get(); }
    CheckoutOrderStore &store() const { return m_store; }
    SaleOutputRunner &outputs() const { return m_outputs; }

    // The cart lines as the payment dialogs list them.
    QList<CheckoutListRow> listRows() const;
    // Vorla product texts of the cart.
    QString vorlaProdName() const;
    QString vorlaProdList() const;

    // Refusals: the business day closed, the order waiting for staff, no take-out choice.
    bool dayOpen(QWidget *button);
    bool refuseBlocked(QWidget *button);
    bool askTakeout(QWidget *button);
    // The card and Vorla paths up to their dialog; false when the path stops.
    bool startPayment(QWidget *button, int message);
    void showBackdrop();
    void cancelledDialog(QWidget *button);
    // After a card or Vorla dialog: a payment becomes the sale and its outputs.
    void afterDialog(bool paid, QWidget *button);
    // The prepaid meal card's sale: saved with its tickets pending, then printed.
    void sellPrepaid();
    void finishSoldScreen(bool clear);

private:
    CheckoutOrderStore &m_store;
    SaleOutputRunner &m_outputs;
    StartupRecovery &m_recovery;
    std::shared_ptr<ICheckoutDialogs> m_dialogs;
};
