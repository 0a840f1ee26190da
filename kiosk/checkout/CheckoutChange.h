#pragma once

#include "core/devices/DeviceSendResult.h"
#include "core/store/HeldCashRows.h"
#include "core/store/OrderRecord.h"
#include "payment/cash/CashDispense.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

class CashLink;
class CashPayback;
class CheckoutOrderStore;
class CheckoutPrintouts;
class QWidget;
class WaitClock;

// Told to the customer, in the language on view, when the pay-out of `won` change has no
// outcome on record (the machine's answer not believed, or asked before a restart).
QString changeUnknownText(qint64 won);

// One change pay-out of an order, for the checkout and the pre-order's payment alike: asked of
// the machine once through the money guard, its outcome journalled at once in a transaction of
// its own before the sale (the paid-out row kept on disk until the journal takes it, or what is
// owed on a voucher), and a pay-out answered after the give-up booked against that voucher.
class ChangePayout
{
public:
    // The store as it is when used: a late answer may come after the screen that asked closed.
    using Database = std::function<QSqlDatabase()>;

    // `heldFolder` empty: the program folder's held cash rows. `orderWord` names the order in
    // the log ("order", "pre-order").
    ChangePayout(Database db, const QString &heldFolder, const QString &orderWord);
    ~ChangePayout();

    // What one pay-out uses of its screen.
    struct Ask
    {
        CashLink *link = nullptr;                 // the cash machine; down: the change is owed on a voucher
        QWidget *window = nullptr;                // the screen waiting for the machine's answer
        int tableNo = 0;                          // the order's table, on its guard record
        int limitMs = -1;                         // below 0: the shared cash wait rule
        WaitClock *clock = nullptr;               // the wait's clock; nullptr: the shared one
        std::function<void(int won)> dispensing;  // the words while the change is paid out
        std::function<void(int count)> resending; // the words of a command sent again
        std::function<void(const QString &)> sms; // the store's alarm; empty: none
        // What the customer is told of the change (the language on view), on the screen's
        // line: no box waits for a touch. Logged in any case.
        std::function<void(const QString &)> tell = [](const QString &) {};
        // A store that cannot put the pay-out (or its voucher) on record keeps the change
        // waiting (Outcome::waits) instead of telling its outcome unknown.
        bool mayWait = false;
    };
    struct Outcome
    {
        int owed = 0;           // change the machine did not pay out: on the voucher (RES_AMT, CASH_BARCODE)
        bool known = true;      // false: what the machine paid is not known; nothing journalled, the
                                // record waits for staff and the customer is told
        QSqlError journalError; // the paid-out row did not commit (kept on disk when it could be)
        bool waits = false;     // the store could not put the change on record: nothing paid out,
                                // journalled or printed yet; finishWaiting once it answers
    };

    // Change due (SEND_AMT below 0) is asked of the machine once; no change due journals it
    // as paid.
    Outcome pay(TORDER_REC_AMT &order, const Ask &ask);
    // The change of the order `stamp` waits for the store (its pay-out not yet asked, or owed
    // with no voucher number yet); what is still to come of it, 0 when none waits.
    int waitingFor(const QString &stamp) const;
    // The store answers again: a change not yet asked is asked of the machine now; one owed is
    // put on a numbered voucher, less what the machine paid of it meanwhile (all of it paid: a
    // change row). Outcome::waits again while the store still cannot take it.
    Outcome finishWaiting(TORDER_REC_AMT &order, const Ask &ask);

    // The change has left the machine (RES_AMT 0): its row is kept on disk before it is tried,
    // so a store that cannot take it loses nothing and no resume owes it again; the pay-out's
    // record `payout` settles with it. NoError when journalled.
    QSqlError journalPaid(TORDER_REC_AMT &order, qint64 payout = 0);
    // `owed` on a voucher (RES_AMT, CASH_BARCODE); `mayStillPay`: the machine gave no final
    // answer, the voucher is held (its id in *hold).
    void journalVoucher(TORDER_REC_AMT &order, int owed, qint64 payout = 0, bool mayStillPay = false,
                        qint64 *hold = nullptr);
    // A pay-out's answer after the kiosk gave up on it: what it paid comes off the voucher
    // `voucher` it was put on (its pay-out record `payout` noted), or without one is journalled
    // as change paid. Needs nothing of the screen.
    static void bookLate(const Database &db, HeldCashRows held, const QString &orderWord, const DispenseResult &late,
                         const TORDER_REC_AMT &order, const QString &voucher = {}, qint64 payout = 0, qint64 hold = 0);

    // Journal rows of cash that left the machine while the store database could not take
    // them; tried again every retry interval until they commit, and at every resume.
    const HeldCashRows &heldRows() const { return m_held; }
    void setHeldRetryMs(int ms) { m_heldRetryMs = ms; }
    // Tries the held rows now; the retry runs on while any stay.
    void flushHeldRows();
    // The last pay-out while the machine may still answer it (else nullptr): its screen keeps
    // it when it closes.
    std::unique_ptr<CashDispense> takeWaitingDispense();
    // Told once a late answer changed what of the change waits for the store (waitingFor), so
    // the words that promise it follow; never after this payout is gone.
    void setLateAnswered(std::function<void()> told) { *m_lateAnswered = std::move(told); }

private:
    // The change that waits for the store, shared with a late answer of its pay-out.
    struct Waiting
    {
        bool active = false;
        QString stamp;      // the order's stamp (14)
        bool asked = false; // the machine had the pay-out; its voucher waits for a number
        int change = 0, owed = 0;
        bool mayStillPay = false;
        qint64 payout = 0;
        DispenseCounts counts; // paid so far, with a late answer's
        int latePaid = 0;
        std::shared_ptr<QString> voucher; // the late answer's voucher, once numbered
        std::shared_ptr<qint64> hold;
        QString heldVoucher; // the rest of a part paid late: its voucher row's file while held
    };
    static void holdLateVoucher(const Database &db, HeldCashRows held, const QString &orderWord,
                                const TORDER_REC_AMT &order, Waiting &w);

    Database m_db;
    QString m_orderWord;
    std::shared_ptr<Waiting> m_waiting = std::make_shared<Waiting>();
    std::shared_ptr<std::function<void()>> m_lateAnswered = std::make_shared<std::function<void()>>();
    std::unique_ptr<CashDispense> m_dispense;
    HeldCashRows m_held;
    int m_heldRetryMs = 10000;
    QTimer m_heldRetry;
};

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
    // A store that cannot put it on record keeps it waiting (waitingChange) for finishWaiting.
    void pay();
    // The change of the order in progress waiting for the store: its amount, else 0.
    int waitingChange() const;
    // Tried again once the store answers; false while it still waits.
    bool finishWaiting();
    // The change of an order paid before a restart, as the journal (and the rows still held)
    // tell it: paid, on a voucher, or asked with its outcome unknown (false: for staff, the
    // customer told). Never asked of the machine again.
    bool settleResumed(int change);
    // Cash taken in for an order that does not become a sale goes back through the machine.
    void giveBackHeldCash(int amount);
    // The voucher of the change not paid out, and the message that it is printed.
    void printVoucher();
    // What the customer reads after a change voucher's print (staff called when it failed).
    void tellVoucher(const DeviceSendResult &printed);
    // Once the sale has its bill sequence, the order's change rows point at it.
    void stampSaleOnRows();
    // RES_AMT := REQ_AMT, GetReCashReturnSALE.
    void changeReturnEntry();

    // Journal rows of cash that left the machine while the store database could not take
    // them; tried again every retry interval until they commit, and at every resume.
    const HeldCashRows &heldRows() const { return m_payout.heldRows(); }
    void setHeldRetryMs(int ms) { m_payout.setHeldRetryMs(ms); }
    // Tries the held rows now; the retry runs on while any stay.
    void flushHeldRows() { m_payout.flushHeldRows(); }
    void setLateAnswered(std::function<void()> told) { m_payout.setLateAnswered(std::move(told)); }

private:
    ChangePayout::Ask ask();
    // Words of the change in the language on view: on the cover while it is up, on the message
    // line, and in the log; never a box.
    void tell(const QString &words);

    CheckoutOrderStore &m_store;
    CheckoutPrintouts &m_printouts;
    ChangePayout m_payout;
    QString m_unknownToldFor;               // the order (stamp) whose change of unknown outcome was told
    std::unique_ptr<CashPayback> m_payback; // kept for a late answer
};
