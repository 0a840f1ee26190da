#pragma once

#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QString>

struct TORDER_REC_AMT;

// Intent records (PAY_INTENT): every outside effect that takes, owes or gives money, or that
// a network keeps a record of, is written and committed here before it is asked for, and
// settled once its answer is stored. A kill between the two leaves an open row, so the next
// start knows what was asked and never answered: it is then neither asked again nor
// forgotten. The outputs of a saved sale still to print are kept here too (kind Outputs).
//
// Every payment kind uses these few routines; none keeps a copy of its own.
namespace payintent {

enum class Kind {
    Card,        // a card approval (or cancellation) request to the card network
    CashReceipt, // a cash-receipt request to the card network
    Vorla,       // a Vorla mobile payment (or cancellation) run
    Prepaid,     // a prepaid meal-card request to the prepaid-card server
    Points,      // a points or coupon use at the points service
    Payout,      // one "$04" pay-out of the cash machine (change, pay-back)
    Accept,      // the cash machine takes notes for an order ("$02" until the dialog ends)
    Outputs,     // a saved sale's printouts and calls not yet all done
    Unknown      // a stored kind this kiosk does not know; stays last
};

enum class State {
    Open,    // asked (or, for Outputs, pending); no answer stored yet
    Done,    // answered and the answer stored
    Refused, // answered: nothing happened
    Staff,   // the outcome is unknown: staff settle it in manager mode
    Settled, // staff settled it
    Working, // the start-up pass is acting on it; found again, it goes to staff
    Unknown
};

QString kindWord(Kind kind); // "CARD", "CASHRCPT", "VORLA", "PREPAID", "POINTS", "PAYOUT", "ACCEPT", "OUTPUTS"
Kind kindOf(const QString &word);
QString stateWord(State state);
State stateOf(const QString &word);

// What part of a record does not add up (Intent::damage).
enum class Damage {
    None,
    Kind,   // a kind the kiosk does not know
    State,  // a state word it does not know or did not write so
    Pos,    // no POS
    Effect, // a thing or effect it does not know
    Keys,   // the request's keys say another effect than the one stored (a purpose of
            // another pay-out, two purposes, a cancellation stored as a charge, ...)
    NoOrder // no order for an effect that only an order has
};

struct Intent
{
    qint64 id = 0;
    QString posNo;
    int tableNo = 1;
    Kind kind = Kind::Unknown;
    QString kindText; // as stored
    QString ordStamp; // the open order's ORDER_TIME
    int ordNo = 0;
    qint64 amount = 0;
    QString network;
    QString keys; // name=value;name=value
    State state = State::Open;
    QString stateText;
    QString result;
    qint64 rowKey = 0;
    QString created, updated;
    // What the money is for and what is done with it (see sale/MoneyGuard.h for the words):
    // the thing (ORDER, SALE, VOUCHER, PREORDER, DRAWER) and its key, the effect, and the
    // earlier payment a reversal undoes (an approval number). Filled from the kind and keys
    // when a writer leaves them empty, and on rows a store kept from before these columns.
    QString thing, thingKey, effect, ref;
    // The stored state word is not one the kiosk writes as it stands (another case, blanks
    // before it): no settlement of the kiosk's matches it.
    bool oddState = false;

    // A row no restart can act on: a kind, thing or state it does not know (or not written as
    // the kiosk writes it), keys that say another effect than the stored one, or no order where
    // the effect belongs to one. Shown to staff as it stands, never settled by the kiosk.
    Damage damage() const;
    bool damaged() const { return damage() != Damage::None; }
};

// What a record that blocks anything waits for (staff's list says it); None: it blocks nothing.
enum class Awaits {
    None,     // answered, refused or settled; printouts still to do
    Staff,    // staff settle it
    Reversal, // a card charge with no word: reversed by the network's cancellation of an
              // unanswered request, by the running kiosk within a minute (or at the next start)
    Restart,  // left open by a stop: the next start settles it from what is stored or hands it
              // to staff
    Damaged   // not readable: staff settle it as it stands
};
Awaits awaits(const Intent &intent);
inline bool blocks(const Intent &intent)
{
    return awaits(intent) != Awaits::None;
}
// A card charge of an order whose record names the network's cancellation of an unanswered
// request (still open): the reversal undoes it. `noWord`: the run ended with no word (not a
// request still out).
bool reversible(const Intent &intent, bool noWord = false);
// A points or coupon record with staff because its service gave no answer ("why=no answer...":
// the running kiosk's limit, or a restart that found the call out): the service may have paid
// part of the order, so the order takes no money until staff settle it.
bool unansweredPoints(const Intent &intent);

// "name=value;..." of the pairs; ';' and '=' inside a value become blanks.
QString keyText(const QList<QPair<QString, QString>> &pairs);
// The value of `name` in a key text, empty when it is not there.
QString keyValue(const QString &keys, const QString &name);

// Fills an empty thing, key and effect from the record's kind and keys (a writer that named
// none, or a row from before those columns).
void derive(Intent &intent);

// Creates the table and its generator on a store made before them (a store made from the
// schema has both), adds the thing and effect columns to a table made before them and fills
// them on its rows. Returns false with the reason when they are missing and cannot be made.
bool ensureTable(QSqlDatabase db, QString *error = nullptr);

// An intent of the order: POS number from the settings, stamp and order number from its
// record.
Intent forOrder(const TORDER_REC_AMT &order, Kind kind, int tableNo, qint64 amount, const QString &network,
                const QString &keys);

// Writes the intent and commits it in a transaction of its own (one pending on the
// connection is committed first) before the effect is asked for. Returns its id; 0 when it
// could not be written (logged): the effect must then not be asked for.
qint64 open(QSqlDatabase db, const Intent &intent);

// The same inside the caller's open transaction (the intent commits with the caller's work).
qint64 openIn(QSqlDatabase db, const Intent &intent, QString *error = nullptr);

// A record whose commit was not answered (the store went away with it): it may be in the
// store, and its effect was never asked. Kept on the kiosk's own disk until the store says which.
void holdUnasked(qint64 id);
// A request the other side answered with a refusal (nothing happened) whose record the store
// could not settle then: held the same way, with the words its record is settled with.
void holdRefused(qint64 id, const QString &result);
// Each record held so: one the store has, still open with no answer, is settled as refused
// (never sent, or with its refusal's words); one it has not is forgotten. Left held while the
// store cannot be read.
void settleUnasked(QSqlDatabase db);

// Adds keys the request learned while it ran (a sale number of the service, a transaction
// id), committed at once. A key already there is replaced.
bool addKeys(QSqlDatabase db, qint64 id, const QString &keys);

// Settles the intent inside the caller's open transaction, so the stored answer and the
// settlement commit together. False (with the reason) when no open or working row of that
// id changed.
bool settleIn(QSqlDatabase db, qint64 id, State state, const QString &result, qint64 rowKey, QString *error);
// The same in a transaction of its own. An id of 0 does nothing and returns true.
bool settle(QSqlDatabase db, qint64 id, State state, const QString &result, qint64 rowKey = 0);
// A late answer, or more facts, for an intent that may already wait for staff: settles an
// open, worked-on or staff-held row (not one staff settled).
bool settleLateIn(QSqlDatabase db, qint64 id, State state, const QString &result, qint64 rowKey, QString *error);
bool settleLate(QSqlDatabase db, qint64 id, State state, const QString &result, qint64 rowKey = 0);
// Staff's decision on an intent waiting for them (or a damaged one): Settled with their words.
bool settleByStaff(QSqlDatabase db, qint64 id, const QString &decision, QString *error = nullptr);
// The same inside the caller's open transaction, with the rows the decision books.
bool settleByStaffIn(QSqlDatabase db, qint64 id, const QString &decision, QString *error = nullptr);

// Whose records a thing's key names. An order (its stamp is one second, unique per kiosk only)
// and the drawer (the kiosk's own cash machine) are one kiosk's: their key is the POS number
// with the thing and its key, so two kiosks' orders started in the same second never meet. A
// sale names its POS in its key already; a voucher and a pre-order are the store's, whichever
// kiosk pays them. A record stored without a POS number counts as every kiosk's (in a store of
// one kiosk, that one): it is read, listed and held by each until staff settle it.
bool kioskOwn(const QString &thing);

// Rows of this POS in a state a restart must look at (Open and Working) or that wait for
// staff (Staff), oldest first; `ok` false on a database error. Rows of any state that are
// damaged come with them.
QList<Intent> unsettled(QSqlDatabase db, const QString &posNo, bool *ok = nullptr);
// Every row of this POS that blocks anything (see Awaits), whatever its state or shape:
// staff's list. Oldest first.
QList<Intent> awaitingStaff(QSqlDatabase db, const QString &posNo, bool *ok = nullptr);
// One row by id (id 0 when not found).
Intent byId(QSqlDatabase db, qint64 id);
// Every row of a thing (of the kiosk `posNo` where the thing is one kiosk's, see kioskOwn), and
// every row of an effect of this kiosk on one earlier payment (`ref`, an approval number the
// kiosk's own card terminal was given), any state, oldest first; `ok` false on a database error.
QList<Intent> ofThing(QSqlDatabase db, const QString &posNo, const QString &thing, const QString &thingKey,
                      bool *ok = nullptr);
QList<Intent> ofRef(QSqlDatabase db, const QString &posNo, const QString &effect, const QString &ref,
                    bool *ok = nullptr);

// True when the order of this POS with this stamp (ORDER_TIME) may not be paid by any means:
// a charge of it (card, Vorla, prepaid), its notes or their pay-back are of unknown outcome,
// a points use of it had no answer (unansweredPoints), or a damaged record names it. Only its own records count: another order of the kiosk (a
// new one after "cancel all" or the idle reset has a stamp of its own) is never held up. An
// empty stamp (no order stored yet) is blocked by nothing. A database error counts as blocking.
bool blocksOrder(QSqlDatabase db, const QString &posNo, const QString &orderStamp);
// True while the cash machine of this POS may still be paying: a pay-out of it (change,
// pay-back, refund, voucher payout, amount dispense) has no known outcome (open, worked on, or
// with staff without a paid amount). Nothing more goes into or out of the machine until staff
// settle it or its late answer does. A database error counts as busy.
bool cashMachineBusy(QSqlDatabase db, const QString &posNo);

// Log line of an intent for staff, every fact of it; a card number or identity in the keys
// is masked.
QString describe(const Intent &intent);
// The record's request keys with card, member and identity numbers masked (every value of
// such a key, however often it is written).
QString maskedKeys(const Intent &intent);

} // namespace payintent
