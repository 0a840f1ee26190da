#pragma once

#include "core/store/HeldCashRows.h"
#include "core/store/OrderRecord.h"

#include <QString>
#include <QTimer>
#include <memory>

class CashDispense;
class CashPayback;
class CheckoutOrderStore;
class CheckoutPrintouts;
struct DispenseResult;

// Told to the customer, in the language on view, when the pay-out of `won` change has no
// outcome on record (the machine's answer not believed, or asked before a restart).
QString changeUnknownText(qint64 won);

// The change of a cash sale and the cash an order gives back: asked of the machine once,
// journalled at once (kept on disk while the store cannot take the row), put on a voucher
// for what the machine could not pay, and a pay-out answered after the give-up booked
// against that voucher.
class CheckoutChange
{
public:
    CheckoutChange(CheckoutOrderStore &store, CheckoutPrintouts &printouts);
    ~CheckoutChange();

    // The change the order still owes: 0 paid out, else the amount.
    int &owed();

    // Change due (SEND_AMT below 0): asked of the machine, its outcome journalled before the sale.
    void pay();
    // The change of an order paid before a restart, as the journal (and the rows still held)
    // tell it: paid, on a voucher, or asked with its outcome unknown (false: for staff, the
    // customer told). Never asked of the machine again.
    bool settleResumed(int change);
    // Cash taken in for an order that does not become a sale goes back through the machine.
    void giveBackHeldCash(int amount);
    // The voucher of the change not paid out, and the message that it is printed.
    void printVoucher();
    // Once the sale has its bill sequence, the order's change rows point at it.
    void stampSaleOnRows();
    // RES_AMT := REQ_AMT, GetReCashReturnSALE.
    void changeReturnEntry();

    // Journal rows of cash that left the machine while the store database could not take
    // them; tried again every retry interval until they commit, and at every resume.
    const HeldCashRows &heldRows() const { return m_heldRows; }
    void setHeldRetryMs(int ms) { m_heldRetryMs = ms; }
    // Tries the held rows now; the retry runs on while any stay.
    void flushHeldRows();

private:
    void journalPaid(qint64 payout = 0);
    // `mayStillPay`: the machine gave no final answer, the voucher is held (its id in *hold).
    void journalVoucher(qint64 payout = 0, bool mayStillPay = false, qint64 *hold = nullptr);
    // A pay-out's answer after the kiosk gave up on it: what it paid comes off the voucher
    // `voucher` it was put on (its pay-out record `payout` noted), or without a voucher number
    // is journalled as change paid.
    void onLateDispense(const DispenseResult &late, const TORDER_REC_AMT &order, const QString &voucher = {},
                        qint64 payout = 0, qint64 hold = 0);

    CheckoutOrderStore &m_store;
    CheckoutPrintouts &m_printouts;
    std::unique_ptr<CashDispense> m_dispense;
    std::unique_ptr<CashPayback> m_payback; // kept for a late answer, like m_dispense
    HeldCashRows m_heldRows;
    int m_heldRetryMs = 10000;
    QTimer m_heldRetry;
};
