#pragma once

#include "checkout/MainServices.h"
#include "sale/PaymentIntents.h"

#include <functional>

class CashLink;
class CheckoutChange;
class CheckoutOrderStore;
class SaleOutputRunner;

// What a start does with what an interruption left behind, in one written sequence (see
// startUp): the cash rows held on disk, the intent records left open, the stored open order.
class StartupRecovery
{
public:
    StartupRecovery(CheckoutOrderStore &store, CheckoutChange &change, SaleOutputRunner &outputs, CashLink *cash);

    // The order already paid before the restart is finished as a sale here (the cash path's);
    // true when it was.
    void setFinishPaid(std::function<bool()> finishPaid) { m_finishPaid = std::move(finishPaid); }
    // The start-up sequence; the program runs it once, before the ordering screen takes a touch.
    StartOutcome startUp();
    // Rebuilds a stored open order (FirstAction); a sale whose outputs did not all run
    // has them run now. True when an order is on screen again.
    bool resumeOrder();
    // The customer's order may not be charged until staff settle a payment of it.
    bool chargeBlocked() const;

private:
    // The pass over the intent records left open by an interruption, before the resume.
    void recoverAtStart();
    void recoverIntent(const payintent::Intent &intent);
    void probeAcceptance(const payintent::Intent &intent);
    static bool paybackAsked(QSqlDatabase db, const payintent::Intent &acceptance);
    void toStaff(const payintent::Intent &intent, const QString &why, bool alarm);

    CheckoutOrderStore &m_store;
    CheckoutChange &m_change;
    SaleOutputRunner &m_outputs;
    CashLink *m_cash = nullptr;
    std::function<bool()> m_finishPaid;
};
