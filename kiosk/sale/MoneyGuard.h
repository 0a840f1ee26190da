#pragma once

#include "sale/PaymentIntents.h"

#include <QSqlDatabase>
#include <QString>

// The one gate every outside money effect passes, on every screen (checkout, sales list,
// cash-receipt cancellation, manual dispense and voucher payout, pre-order payment).
//
// Contract:
// - A caller names the thing the money is for (an open order, a sale, a voucher, a pre-order,
//   the drawer) and the effect (cash accept, change, pay-back, refund, voucher payout, amount
//   dispense, card/Vorla/prepaid/cash-receipt charge or cancel, points use or cancel), with
//   the amount and the request's keys.
// - The guard refuses while an earlier effect for that thing is open, of unknown outcome
//   (being worked on by the start-up pass) or held for staff: nobody knows yet what that one
//   moved, so nothing more is asked.
// - An effect that may happen once (a reversal: card, Vorla, prepaid, cash-receipt or points
//   cancellation; a refund; a voucher payout) counts as done when one is on record in any
//   state that says it happened: done, held for staff with an approval number or a paid
//   amount, or settled by staff as approved, paid (in full or part) or put on a voucher. The
//   caller then books what follows without asking again.
// - The guard writes the intent before the effect is asked for (committed on its own, or in
//   the caller's open transaction with the "In" variants) and the caller settles it in the
//   same transaction as the rows the answer books. Nothing is asked when it cannot be written.
// - A pay-back of the order's notes is part of the acceptance that took them: an open
//   acceptance of the order does not hold it up.
// - While a pay-out of unknown outcome may still be paying, the cash machine itself takes and
//   pays nothing more for any thing (see payintent::cashMachineBusy).
// - A voucher payout on record with what it paid (answered, or settled by staff) stands only
//   for that amount: the rest of the voucher may be paid out, and again in part.
// - Effects on the order's points and on cash receipts take no cash: they are held apart
//   (an unknown points use blocks only points, an unknown cash receipt only cash receipts), but a
//   points use its service never answered holds the order's money (payintent::unansweredPoints).
//   A sale's printouts still to do (Outputs) are kept here too and never block money.
//
// This is the one writer of PAY_INTENT; sale/PaymentIntents is its storage underneath.
namespace moneyguard {

enum class Thing {
    Order,    // the kiosk's (or a table's) open order: key = its ORDER_TIME stamp, with the POS
              // number of the request (payintent::kioskOwn)
    Sale,     // a saved sale: key = "<business date>/<POS>/<bill sequence>"
    Voucher,  // a cash voucher: key = its number
    PreOrder, // a pre-order: key = its number
    Drawer    // the kiosk's machine's cash itself (an amount dispense): key empty, with the POS number
};
// A thing other than the drawer with an empty key (a manager's request that names no sale)
// is checked only by the payment its reversal undoes (`Request::ref`).

enum class Effect {
    CashAccept,
    Change,
    Payback,
    Refund,
    VoucherPayout,
    AmountDispense,
    CardCharge,
    CardCancel,
    VorlaCharge,
    VorlaCancel,
    PrepaidCharge,
    PrepaidCancel,
    CashReceipt,
    CashReceiptCancel,
    PointsUse,
    PointsCancel,
    Outputs // a saved sale's printouts and calls still to do (no money)
};

QString thingWord(Thing thing);    // ORDER SALE VOUCHER PREORDER DRAWER
QString effectWord(Effect effect); // ACCEPT CHANGE PAYBACK REFUND VPAYOUT DISPENSE CARD CARDCANCEL ...
payintent::Kind kindOf(Effect effect);
// Happens at most once for its thing (and the payment it undoes): reversals, refunds,
// voucher payouts.
bool once(Effect effect);

// What the money is for.
struct For
{
    Thing thing = Thing::Order;
    QString key;

    static For order(const QString &stamp) { return {Thing::Order, stamp.left(14)}; }
    static For sale(const QString &businessDate, int posNo, int billSeq);
    static For voucher(const QString &number) { return {Thing::Voucher, number.trimmed()}; }
    static For drawer() { return {Thing::Drawer, {}}; }
};

struct Request
{
    For what;
    Effect effect = Effect::Change;
    qint64 amount = 0;
    QString network;
    QString keys; // name=value;... (payintent::keyText)
    QString ref;  // the earlier payment a reversal undoes (its approval number)
    // the record's own facts
    QString posNo;
    int tableNo = 0;
    QString ordStamp;
    int ordNo = 0;
    qint64 rowKey = 0; // a row the record points at from the start (the sale of its printouts)
    // The intent this effect is part of (a pay-back of notes found while an acceptance is
    // looked into): it does not count as an earlier effect.
    qint64 partOf = 0;

    // An effect on the order (POS from the settings, stamp and number from its record).
    static Request forOrder(const TORDER_REC_AMT &order, Effect effect, int tableNo, qint64 amount,
                            const QString &network, const QString &keys);
    // An effect asked from a manager screen on a thing that is not an open order.
    static Request forThing(const For &what, Effect effect, qint64 amount, const QString &network, const QString &keys,
                            const QString &ref = {});
};

enum class Go {
    Proceed, // nothing earlier stands in the way
    Busy,    // an earlier effect for the thing is open, unknown or with staff: ask nothing
    Done,    // a once-only effect is already on record as done: book it, ask nothing
    NoStore  // the records could not be read or written: ask nothing
};

struct Verdict
{
    Go go = Go::NoStore;
    payintent::Intent earlier; // the record that decided Busy or Done
    qint64 paid = -1;          // Done: what that record moved, when it says (-1: not said)
    QString why;               // for the log and staff
    bool proceed() const { return go == Go::Proceed; }
};

struct Ticket
{
    Verdict verdict;
    qint64 id = 0; // the written intent; 0 when refused or not written
    bool asked() const { return id > 0; }
};

class MoneyGuard
{
public:
    explicit MoneyGuard(QSqlDatabase db)
        : m_db(db)
    {
    }

    // What the guard would say to the request now, writing nothing.
    Verdict check(const Request &request) const;
    // Checks and writes the intent in one transaction of its own; the effect may be asked
    // only when the ticket's id is set.
    Ticket begin(const Request &request);
    // The same inside the caller's open transaction (it commits with the caller's work).
    Ticket beginIn(QSqlDatabase tx, const Request &request, QString *error = nullptr);
    // An effect already out that was asked without the guard (a points use an order held
    // when it was given up, an approval stored with no record): written straight to staff with
    // the reason and what is known of it (`facts`, name=value;...). Returns its id.
    qint64 recordForStaff(const Request &request, const QString &why, const QString &facts = {});

    // Adds keys the request learned while it ran; a key already there is replaced.
    bool addKeys(qint64 id, const QString &keys);
    // Settles an open (or worked-on) intent: inside the caller's transaction, with the rows
    // the answer books, or on its own. An id of 0 does nothing and settle() returns true.
    bool settleIn(QSqlDatabase tx, qint64 id, payintent::State state, const QString &result, qint64 rowKey,
                  QString *error = nullptr);
    bool settle(qint64 id, payintent::State state, const QString &result, qint64 rowKey = 0);
    // Settles a request the other side refused. Where the store cannot take that now, the
    // refusal waits on the kiosk's own disk and settles the record once the store answers
    // (payintent::holdRefused): until then the record holds its thing as an open one does.
    void refused(qint64 id, const QString &result);
    // A late answer (or more facts) for an intent that may already wait for staff: settles
    // it unless staff settled it first (false then: staff's word stands).
    bool settleLateIn(QSqlDatabase tx, qint64 id, payintent::State state, const QString &result, qint64 rowKey,
                      QString *error = nullptr);
    bool settleLate(qint64 id, payintent::State state, const QString &result, qint64 rowKey = 0);
    // Hands an intent to staff with the reason and what is known of the outcome (also one
    // already with staff, whose facts are then replaced).
    bool toStaff(qint64 id, const QString &facts, qint64 rowKey = 0);
    // Staff's decision on a record waiting for them (or a damaged one), inside the caller's
    // transaction with the rows it books, or on its own. A settled record stays as it is.
    bool settleByStaffIn(QSqlDatabase tx, qint64 id, const QString &decision, QString *error = nullptr);
    bool settleByStaff(qint64 id, const QString &decision, QString *error = nullptr);

    // True when the cash machine may still be paying (see payintent::cashMachineBusy).
    bool cashMachineBusy(const QString &posNo) const;

private:
    Verdict checkOn(QSqlDatabase db, const Request &request) const;

    QSqlDatabase m_db;
};

// The staff decisions written into a settled record's result ("staff=<word>"), read by the
// guard: approved, paid out, part (paid in part), voucher say the effect happened.
bool staffSaysDone(const QString &result);
// The amount a record's result says was paid out ("paid="), -1 when it does not say.
qint64 paidOnRecord(const payintent::Intent &intent);

} // namespace moneyguard
