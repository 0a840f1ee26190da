#pragma once

#include "sale/PaymentIntents.h"

class CashLink;
class CheckoutChange;
class CheckoutOrderStore;
class SaleOutputRunner;

// What a start does with what an interruption left behind: the intent records left open
// are settled or handed to staff, then the stored open order is resumed.
class StartupRecovery
{
public:
    StartupRecovery(CheckoutOrderStore &store, CheckoutChange &change, SaleOutputRunner &outputs, CashLink *cash);

    // The pass over the intent records left open by an interruption, before the resume.
    void recoverAtStart();
    // Rebuilds a stored open order (FirstAction); a sale whose outputs did not all run
    // has them run now. True when an order is on screen again.
    bool resumeOrder();
    // The customer's order may not be charged until staff settle a payment of it.
    bool chargeBlocked() const;

private:
    void recoverIntent(const payintent::Intent &intent);
    void probeAcceptance(const payintent::Intent &intent);
    void toStaff(const payintent::Intent &intent, const QString &why, bool alarm);

    CheckoutOrderStore &m_store;
    CheckoutChange &m_change;
    SaleOutputRunner &m_outputs;
    CashLink *m_cash = nullptr;
};
