#pragma once

#include "sale/OpenOrder.h"
#include "sale/PaymentIntents.h"

#include <QStringList>

class CheckoutChange;
class CheckoutOrderStore;
class CheckoutPrintouts;
class ICheckout;

// The outputs of a saved sale under their pending mark: the sale commits with the names of
// the printouts and calls still to run and keeps its open order as their source; each output
// that ran is noted on the mark; the last one deletes the open order and settles the mark in
// one transaction. A restart that finds the mark runs what is left, the kitchen first, and
// the paper says that it is printed again.
class SaleOutputRunner
{
public:
    // `outputs` runs the standard outputs (the checkout behind the main window's contract, so
    // a test can watch them); the prepaid tickets and the change voucher run here.
    SaleOutputRunner(ICheckout &outputs, CheckoutOrderStore &store, CheckoutPrintouts &printouts,
                     CheckoutChange &change);

    // The output sequence of this order by name.
    QStringList standardNames() const;
    // The sale saved with `outputs` pending; true when saved. A refusal is told in a box only
    // when `boxOnRefusal` (staff's screens); a customer's paid order says it on the cover.
    bool saveSale(const QStringList &outputs, bool boxOnRefusal = false);
    // Runs the outputs of the sale just saved, skipping those `done` already.
    void run(const QStringList &names, QStringList done = {});
    // The pending mark of the order of that stamp, id 0 when none.
    payintent::Intent pendingOf(const QString &orderStamp) const;
    // A restart found the mark: the order and its sale as they were, the rest run again.
    void finishPending(const openorder::StoredOrder &order, const payintent::Intent &mark);

private:
    void runOne(const QString &name);

    ICheckout &m_outputs;
    CheckoutOrderStore &m_store;
    CheckoutPrintouts &m_printouts;
    CheckoutChange &m_change;
    qint64 m_mark = 0;
};
