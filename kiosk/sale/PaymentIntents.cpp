/*
 * Keeps a journal of payment requests in the PAY_INTENT table, one record per request with its
 * kind, state word, request keys, result and the row key it produced. ensureTable creates the
 * table, its indexes and its sequence, and adds and backfills the thing, effect and ref columns. A
 * record is written by open or openIn, and insertIntent stores the thing, effect and ref that
 * derive works out from its kind and keys. Keys are merged in by addKeys, and the settle functions
 * move it out of OPEN/WORKING (or STAFF, or any state for staff). Reads go select → fromQuery →
 * derive; damage and awaits classify each record, and the kiosk, thing, ref and order queries
 * decide what blocks an order or the cash machine.
 */
#include "sale/PaymentIntents.h"

#include "core/runtime/Clock.h"
#include "core/store/DataModule.h"
#include "core/runtime/Log.h"
#include "core/runtime/Paths.h"
#include "core/store/HeldFiles.h"
#include "core/store/OrderRecord.h"
#include "core/settings/Settings.h"
#include "core/store/StoreTransaction.h"

#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <iterator>

namespace payintent {
namespace {

// Pairs a Kind with the word stored for it in the KIND column.
struct Word
{
    Kind kind;
    const char *word;
};
// The entries must follow the order of the Kind enumerators; the static_assert below rejects any
// other order, or a missing kind.
constexpr Word kKinds[] = {{Kind::Card, "CARD"},       {Kind::CashReceipt, "CASHRCPT"}, {Kind::Vorla, "VORLA"},
                           {Kind::Prepaid, "PREPAID"}, {Kind::Points, "POINTS"},        {Kind::Payout, "PAYOUT"},
                           {Kind::Accept, "ACCEPT"},   {Kind::Outputs, "OUTPUTS"}};
// Every kind but Unknown has its stored word, in the order of Kind.
constexpr bool everyKindHasItsWord()
{
    // Kind::Unknown must come right after the last stored kind, so its value equals the table's
    // count: with eight words, Unknown is 8 and kKinds[n].kind must be Kind(n) for n from 0 to 7.
    if (std::size(kKinds) != std::size_t(Kind::Unknown))
        return false;
    for (std::size_t n = 0; n < std::size(kKinds); ++n)
        if (kKinds[n].kind != Kind(n))
            return false;
    return true;
}
static_assert(everyKindHasItsWord(), "a payment record kind without its stored word in kKinds");

struct StateName
{
    State state;
    const char *word;
};
// Words written to the STATE column, which is VARCHAR(8). Unlike kKinds, this table has no
// compile-time check.
constexpr StateName kStates[] = {{State::Open, "OPEN"},   {State::Done, "DONE"},       {State::Refused, "REFUSED"},
                                 {State::Staff, "STAFF"}, {State::Settled, "SETTLED"}, {State::Working, "WORKING"}};

// Fourteen digits, the width of the VARCHAR(14) date and order-stamp columns.
QString stampNow()
{
    return Clock::now().toString(QStringLiteral("yyyyMMddHHmmss"));
}

// The column order is shared by the SELECT, whose positions 0 to 17 fromQuery reads, and by the
// INSERT in insertIntent, which binds in the same order. A column change must touch all three.
const QString kColumns = QStringLiteral("ID, POSNO, TABLENO, KIND, ORDSTAMP, ORDNO, AMOUNT, NETWORK, REQKEYS, STATE, "
                                        "RESULT, ROWKEY, CRT_DATE, UPD_DATE, THING, THINGKEY, EFFECT, REF");

// Trims every text column except the request keys and the result, which are kept as stored.
Intent fromQuery(const QSqlQuery &q)
{
    Intent i;
    i.id = q.value(0).toLongLong();
    i.posNo = q.value(1).toString().trimmed();
    i.tableNo = q.value(2).toInt();
    i.kindText = q.value(3).toString().trimmed();
    i.kind = kindOf(i.kindText);
    i.ordStamp = q.value(4).toString().trimmed();
    i.ordNo = q.value(5).toInt();
    i.amount = q.value(6).toLongLong();
    i.network = q.value(7).toString().trimmed();
    i.keys = q.value(8).toString();
    // The state word is read twice: once trimmed and upper-cased to find the State, and once raw
    // to detect a spelling the kiosk never writes.
    const QString stored = q.value(9).toString();
    i.stateText = stored.trimmed();
    i.state = stateOf(i.stateText);
    // the store pads nothing the kiosk writes: only blanks after the word are the column's
    QString word = stored;
    while (word.endsWith(QLatin1Char(' ')))
        word.chop(1);
    // "OPEN" followed by blanks is normal column padding, but " open" or "Open" still maps to Open
    // and is flagged odd, because the raw word with its trailing blanks removed differs from
    // "OPEN".
    i.oddState = i.state != State::Unknown && word != stateWord(i.state);
    i.result = q.value(10).toString();
    i.rowKey = q.value(11).toLongLong();
    i.created = q.value(12).toString().trimmed();
    i.updated = q.value(13).toString().trimmed();
    i.thing = q.value(14).toString().trimmed();
    i.thingKey = q.value(15).toString().trimmed();
    i.effect = q.value(16).toString().trimmed();
    i.ref = q.value(17).toString().trimmed();
    // derive fills thing, thing key, effect and ref only where those columns came back empty, as
    // they do on rows stored before those columns existed.
    derive(i);
    return i;
}

// `where` is spliced in as given, and `values` bind to its ? marks in order. Rows come back
// ordered by ID. On a failed query, the failure is logged, the list is empty and *ok is false,
// which is how callers tell a failure apart from no rows.
QList<Intent> select(QSqlDatabase db, const QString &where, const QVariantList &values, bool *ok)
{
    QList<Intent> out;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT ") + kColumns + QStringLiteral(" FROM PAY_INTENT WHERE ") + where
              + QStringLiteral(" ORDER BY ID"));
    for (const QVariant &v : values)
        q.addBindValue(v);
    const bool good = q.exec();
    if (!good)
        SetErrorLog(QStringLiteral("결제기록 조회실패: ") + q.lastError().text());
    while (good && q.next())
        out << fromQuery(q);
    if (ok)
        *ok = good;
    return out;
}

// Returns false if the catalogue cannot be read, and *exists is then left unset; true means
// *exists now holds whether the table is present.
bool relationExists(QSqlDatabase db, const QString &table, bool *exists)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = ?"));
    q.addBindValue(table);
    if (!q.exec() || !q.next())
        return false;
    *exists = q.value(0).toInt() > 0;
    return true;
}

// Same contract as relationExists, for the GEN_PAY_INTENT_ID sequence that numbers the records.
bool generatorExists(QSqlDatabase db, bool *exists)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT COUNT(*) FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = 'GEN_PAY_INTENT_ID'"));
    if (!q.exec() || !q.next())
        return false;
    *exists = q.value(0).toInt() > 0;
    return true;
}

// Runs one statement of the table's definition in a transaction of its own.
bool define(QSqlDatabase db, const QString &sql, QString *error)
{
    // The statement runs through StoreTransaction::retried, and any error it ends with goes to
    // `error`.
    const QSqlError e = StoreTransaction::retried(db, QStringLiteral("PAY_INTENT"), [&](QSqlDatabase &d) {
        QSqlQuery q(d);
        return q.exec(sql) ? QSqlError() : q.lastError();
    });
    if (e.type() == QSqlError::NoError)
        return true;
    if (error)
        *error = e.text();
    return false;
}

// Moves a record only if its current state is in `fromStates`, a quoted SQL list such as
// kOpenStates. A missing id and a record already moved on both change zero rows, and both are
// reported as no open intent.
bool update(QSqlDatabase db, qint64 id, State state, const QString &result, qint64 rowKey, const QString &fromStates,
            QString *error)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("UPDATE PAY_INTENT SET STATE = ?, RESULT = ?, ROWKEY = ?, UPD_DATE = ? WHERE ID = ? "
                             "AND STATE IN (")
              + fromStates + QStringLiteral(")"));
    q.addBindValue(stateWord(state));
    // Cut to fit RESULT's VARCHAR(1000).
    q.addBindValue(result.left(1000));
    q.addBindValue(rowKey);
    q.addBindValue(stampNow());
    q.addBindValue(id);
    if (!q.exec()) {
        if (error)
            *error = q.lastError().text();
        return false;
    }
    if (q.numRowsAffected() != 1) {
        if (error)
            *error = QStringLiteral("no open intent %1").arg(id);
        return false;
    }
    return true;
}

// The states that settle and settleIn may leave: a request not yet answered, or one in progress.
const QString kOpenStates = QStringLiteral("'OPEN', 'WORKING'");

} // namespace

// Kind::Unknown has no entry and so comes out as "UNKNOWN".
QString kindWord(Kind kind)
{
    for (const Word &w : kKinds)
        if (w.kind == kind)
            return QString::fromLatin1(w.word);
    return QStringLiteral("UNKNOWN");
}

Kind kindOf(const QString &word)
{
    // Matching is case-blind and ignores blanks: " card " gives Card, and any word not in kKinds
    // gives Unknown.
    const QString w = word.trimmed().toUpper();
    for (const Word &k : kKinds)
        if (w == QLatin1String(k.word))
            return k.kind;
    return Kind::Unknown;
}

// Any State without an entry in kStates, Unknown among them, gives "UNKNOWN".
QString stateWord(State state)
{
    for (const StateName &s : kStates)
        if (s.state == state)
            return QString::fromLatin1(s.word);
    return QStringLiteral("UNKNOWN");
}

State stateOf(const QString &word)
{
    const QString w = word.trimmed().toUpper();
    for (const StateName &s : kStates)
        if (w == QLatin1String(s.word))
            return s.state;
    return State::Unknown;
}

namespace {

// The keys say what the record does as plainly as its effect: one purpose at most, a
// pay-out's naming its own effect, none of a pay-out's on another kind, and a kind and
// request (charge or cancellation) that name the effect stored. A record that says two things
// is matched to neither.
bool keysAgree(const Intent &i)
{
    // Collects every "purpose=" pair; names are compared trimmed, as in keyValue.
    QStringList purposes;
    for (const QString &part : i.keys.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        if (eq > 0 && part.left(eq).trimmed() == QLatin1String("purpose"))
            purposes << part.mid(eq + 1);
    }
    if (purposes.size() > 1)
        return false;
    // "silent change": a change put on a voucher with no final answer, held as that voucher's payout
    static const QStringList kPayoutPurposes{QStringLiteral("change"),   QStringLiteral("payback"),
                                             QStringLiteral("refund"),   QStringLiteral("voucher"),
                                             QStringLiteral("dispense"), QStringLiteral("silent change")};
    // With no purpose, value(0) is empty and matches no payout word.
    const bool payoutWord = kPayoutPurposes.contains(purposes.value(0));
    // A Payout may have no purpose, which derive treats as change, but it may not have a purpose
    // outside the payout list. Any other kind may not have a payout purpose: a Card record with
    // purpose=refund fails here.
    if (i.kind == Kind::Payout ? !purposes.isEmpty() && !payoutWord : payoutWord)
        return false;
    // Derives the effect again from kind, keys and stamp alone, with the stored columns blank. A
    // Card row whose keys say request=cancel but whose stored effect is CARD derives CARDCANCEL
    // and fails the comparison.
    Intent named;
    named.kind = i.kind;
    named.keys = i.keys;
    named.ordStamp = i.ordStamp;
    derive(named);
    return named.effect == i.effect;
}

} // namespace

// The checks run in a fixed order and the first one that fails is the answer: kind, then state
// word, POS number, thing and effect words, agreement of the keys, and last the order link.
Damage Intent::damage() const
{
    if (kind == Kind::Unknown)
        return Damage::Kind;
    if (state == State::Unknown || oddState)
        return Damage::State;
    if (posNo.isEmpty())
        return Damage::Pos;
    static const QStringList kThings{QStringLiteral("ORDER"), QStringLiteral("SALE"), QStringLiteral("VOUCHER"),
                                     QStringLiteral("PREORDER"), QStringLiteral("DRAWER")};
    static const QStringList kEffects{
        QStringLiteral("ACCEPT"),       QStringLiteral("CHANGE"),         QStringLiteral("PAYBACK"),
        QStringLiteral("REFUND"),       QStringLiteral("VPAYOUT"),        QStringLiteral("DISPENSE"),
        QStringLiteral("CARD"),         QStringLiteral("CARDCANCEL"),     QStringLiteral("VORLA"),
        QStringLiteral("VORLACANCEL"),  QStringLiteral("PREPAID"),        QStringLiteral("PREPAIDCANCEL"),
        QStringLiteral("CASHRCPT"),     QStringLiteral("CASHRCPTCANCEL"), QStringLiteral("POINTS"),
        QStringLiteral("POINTSCANCEL"), QStringLiteral("OUTPUTS")};
    // Thing and effect must be words this code knows; a blank or foreign word in either column is
    // Damage::Effect.
    if (!kThings.contains(thing) || !kEffects.contains(effect))
        return Damage::Effect;
    if (!keysAgree(*this))
        return Damage::Keys;
    // What only an order's money does needs its order (its stamp, or the thing's key); a
    // cancellation, a refund, a voucher payout, an amount dispense or a manager's card charge
    // belongs to none.
    static const QStringList kOrderEffects{
        QStringLiteral("ACCEPT"),  QStringLiteral("CHANGE"), QStringLiteral("PAYBACK"), QStringLiteral("CASHRCPT"),
        QStringLiteral("PREPAID"), QStringLiteral("POINTS"), QStringLiteral("OUTPUTS")};
    // A CHANGE record with no order stamp passes only if its thing is ORDER or PREORDER with a
    // key. With thing SALE, it is NoOrder.
    if (!kOrderEffects.contains(effect) || !ordStamp.isEmpty())
        return Damage::None;
    return (thing == QLatin1String("ORDER") || thing == QLatin1String("PREORDER")) && !thingKey.isEmpty()
               ? Damage::None
               : Damage::NoOrder;
}

bool reversible(const Intent &i, bool noWord)
{
    // Only an open card charge (request=approval) that is tied to an order stamp and has a state
    // word spelled as written can be reversed.
    if (i.kind != Kind::Card || i.effect != QLatin1String("CARD") || i.state != State::Open || i.oddState
        || i.ordStamp.isEmpty() || keyValue(i.keys, QStringLiteral("request")) != QLatin1String("approval"))
        return false;
    // With `noWord`, the record must also carry a non-blank why key.
    if (noWord && keyValue(i.keys, QStringLiteral("why")).trimmed().isEmpty())
        return false;
    // At least one key whose name starts with "ref." is required; without one the charge cannot be
    // reversed.
    for (const QString &part : i.keys.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (part.startsWith(QLatin1String("ref.")))
            return true;
    return false;
}

bool unansweredPoints(const Intent &i)
{
    // Covers both POINTS and POINTSCANCEL, and matches only a staff-held record whose result gives
    // "no answer" as its why.
    return i.effect.startsWith(QLatin1String("POINTS")) && i.state == State::Staff
           && keyValue(i.result, QStringLiteral("why")).startsWith(QLatin1String("no answer"));
}

Awaits awaits(const Intent &i)
{
    // A damaged record waits for staff unless it is already settled.
    if (i.damaged())
        return i.state == State::Settled ? Awaits::None : Awaits::Damaged;
    switch (i.state) {
    case State::Open:
    case State::Working:
        if (i.kind == Kind::Outputs)
            return Awaits::None; // printouts never block money; the resume prints them
        // An open card approval that meets reversible's conditions waits for its reversal; any
        // other open or working request waits for a restart.
        return reversible(i) ? Awaits::Reversal : Awaits::Restart;
    case State::Staff: return Awaits::Staff;
    // Done, Refused and Settled records wait for nothing.
    default: return Awaits::None;
    }
}

// Builds the name=value;name=value text that keyValue and keysAgree parse.
QString keyText(const QList<QPair<QString, QString>> &pairs)
{
    QStringList parts;
    for (const auto &p : pairs) {
        QString v = p.second;
        // ';' and '=' inside a value become blanks so that a value cannot end its pair or start a
        // new one: ("why", "a=b;c") is written "why=a b c". Names are not changed.
        v.replace(QLatin1Char(';'), QLatin1Char(' ')).replace(QLatin1Char('='), QLatin1Char(' '));
        parts << p.first + QLatin1Char('=') + v;
    }
    return parts.join(QLatin1Char(';'));
}

// The first pair whose trimmed name matches wins, and its value is returned untrimmed. Parts with
// no '=', or with '=' first, are skipped. Without a match the result is a null string: in
// "purpose=change;sale=123", "sale" gives "123".
QString keyValue(const QString &keys, const QString &name)
{
    for (const QString &part : keys.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        if (eq > 0 && part.left(eq).trimmed() == name)
            return part.mid(eq + 1);
    }
    return {};
}

void derive(Intent &i)
{
    const QString purpose = keyValue(i.keys, QStringLiteral("purpose"));
    const bool cancel = keyValue(i.keys, QStringLiteral("request")) == QLatin1String("cancel");
    // The default is an order's money: thing ORDER, keyed by the order stamp.
    QString thing = QStringLiteral("ORDER"), key = i.ordStamp, effect;
    switch (i.kind) {
    case Kind::Payout:
        if (purpose == QLatin1String("refund")) {
            thing = QStringLiteral("SALE");
            key = keyValue(i.keys, QStringLiteral("sale"));
            effect = QStringLiteral("REFUND");
        } else if (purpose == QLatin1String("voucher") || purpose == QLatin1String("silent change")) {
            thing = QStringLiteral("VOUCHER");
            key = keyValue(i.keys, QStringLiteral("voucher"));
            effect = QStringLiteral("VPAYOUT");
        } else if (purpose == QLatin1String("dispense")) {
            thing = QStringLiteral("DRAWER");
            key.clear();
            effect = QStringLiteral("DISPENSE");
        } else {
            // A payout with any other purpose, or none, is the order's change, unless its purpose
            // is payback.
            effect = purpose == QLatin1String("payback") ? QStringLiteral("PAYBACK") : QStringLiteral("CHANGE");
        }
        break;
    case Kind::Accept: effect = QStringLiteral("ACCEPT"); break;
    case Kind::Card: effect = cancel ? QStringLiteral("CARDCANCEL") : QStringLiteral("CARD"); break;
    case Kind::CashReceipt: effect = cancel ? QStringLiteral("CASHRCPTCANCEL") : QStringLiteral("CASHRCPT"); break;
    case Kind::Vorla: effect = cancel ? QStringLiteral("VORLACANCEL") : QStringLiteral("VORLA"); break;
    case Kind::Prepaid: effect = cancel ? QStringLiteral("PREPAIDCANCEL") : QStringLiteral("PREPAID"); break;
    case Kind::Points: effect = cancel ? QStringLiteral("POINTSCANCEL") : QStringLiteral("POINTS"); break;
    case Kind::Outputs: effect = QStringLiteral("OUTPUTS"); break;
    case Kind::Unknown: effect = QStringLiteral("UNKNOWN"); break;
    }
    // Card, Vorla, Prepaid and the other kinds with request=cancel are filed under the sale named
    // by their sale key.
    if (cancel && i.kind != Kind::Payout) {
        // a reversal from the sales list belongs to the sale it undoes
        thing = QStringLiteral("SALE");
        key = keyValue(i.keys, QStringLiteral("sale"));
    } else if (thing == QLatin1String("ORDER") && key.isEmpty()) {
        thing = QStringLiteral("SALE"); // asked in manager mode, no open order
    }
    // Existing columns are left alone, and the thing key is filled only together with an empty
    // thing.
    if (i.thing.isEmpty()) {
        i.thing = thing;
        if (i.thingKey.isEmpty())
            i.thingKey = key;
    }
    if (i.effect.isEmpty())
        i.effect = effect;
    // A cancellation refers to the approval it undoes: keys "request=cancel;sale=S1;approval= 123
    // " on a Card record give thing SALE, key S1, effect CARDCANCEL and ref "123".
    if (i.ref.isEmpty() && cancel)
        i.ref = keyValue(i.keys, QStringLiteral("approval")).trimmed();
}

namespace {

// Same contract as relationExists. Field names are compared trimmed, so a padded catalogue name
// still matches.
bool columnExists(QSqlDatabase db, const QString &column, bool *exists)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'PAY_INTENT' AND "
                             "TRIM(RDB$FIELD_NAME) = ?"));
    q.addBindValue(column);
    if (!q.exec() || !q.next())
        return false;
    *exists = q.value(0).toInt() > 0;
    return true;
}

// A table made before the thing and effect columns gets them, and its rows get the words
// their kind and keys give.
bool addThingColumns(QSqlDatabase db, QString *error)
{
    bool has = false;
    if (!columnExists(db, QStringLiteral("THING"), &has)) {
        if (error)
            *error = QStringLiteral("the columns of PAY_INTENT could not be read");
        return false;
    }
    if (!has) {
        SetErrorLog(QStringLiteral("PAY_INTENT: thing and effect columns added on this store"));
        // The ALTER and the index each run in their own transaction; the index is attempted only
        // once the ALTER has succeeded.
        const bool made =
            define(db,
                   QStringLiteral("ALTER TABLE PAY_INTENT ADD THING VARCHAR(10), ADD THINGKEY VARCHAR(40), ADD EFFECT "
                                  "VARCHAR(16), ADD REF VARCHAR(40)"),
                   error)
            && define(db, QStringLiteral("CREATE INDEX IX_PAY_INTENT_THING ON PAY_INTENT (THING, THINGKEY)"), error);
        // A failure is tolerated if THING exists now, for example because another kiosk of the
        // store added it first.
        if (!made && !(columnExists(db, QStringLiteral("THING"), &has) && has))
            return false;
    }
    bool ok = false;
    // Backfills every row still missing its thing or effect; this runs on each call, not only
    // after the ALTER.
    const QList<Intent> rows = select(db, QStringLiteral("THING IS NULL OR EFFECT IS NULL"), {}, &ok);
    if (!ok) {
        if (error)
            *error = QStringLiteral("the rows of PAY_INTENT could not be read");
        return false;
    }
    if (rows.isEmpty())
        return true;
    // All backfill updates share one transaction, and the first failing statement's error ends it.
    const QSqlError e = StoreTransaction::retried(db, QStringLiteral("PAY_INTENT"), [&](QSqlDatabase &d) {
        for (const Intent &i : rows) { // fromQuery derived the words
            QSqlQuery q(d);
            q.prepare(
                QStringLiteral("UPDATE PAY_INTENT SET THING = ?, THINGKEY = ?, EFFECT = ?, REF = ? WHERE ID = ?"));
            // Derived values are cut to the column widths of the ALTER above.
            q.addBindValue(i.thing.left(10));
            q.addBindValue(i.thingKey.left(40));
            q.addBindValue(i.effect.left(16));
            q.addBindValue(i.ref.left(40));
            q.addBindValue(i.id);
            if (!q.exec())
                return q.lastError();
        }
        return QSqlError();
    });
    if (e.type() == QSqlError::NoError)
        return true;
    if (error)
        *error = e.text();
    return false;
}

} // namespace

// The steps run in order: read the catalogue, make the table and its two indexes, make the
// sequence, then add and backfill the thing columns. Any step that fails stops the rest.
bool ensureTable(QSqlDatabase db, QString *error)
{
    bool table = false, generator = false;
    if (!relationExists(db, QStringLiteral("PAY_INTENT"), &table) || !generatorExists(db, &generator)) {
        if (error)
            *error = QStringLiteral("the store's catalogue could not be read");
        return false;
    }
    if (!table) {
        SetErrorLog(QStringLiteral("PAY_INTENT: made on this store"));
        const bool made =
            define(db,
                   QStringLiteral("CREATE TABLE PAY_INTENT (ID INTEGER NOT NULL, POSNO VARCHAR(10), TABLENO INTEGER "
                                  "DEFAULT 1, KIND VARCHAR(10), ORDSTAMP VARCHAR(14), ORDNO INTEGER DEFAULT 0, AMOUNT "
                                  "INTEGER DEFAULT 0, NETWORK VARCHAR(20), REQKEYS VARCHAR(1000), STATE VARCHAR(8), "
                                  "RESULT VARCHAR(1000), ROWKEY INTEGER DEFAULT 0, CRT_DATE VARCHAR(14), UPD_DATE "
                                  "VARCHAR(14), THING VARCHAR(10), THINGKEY VARCHAR(40), EFFECT VARCHAR(16), REF "
                                  "VARCHAR(40), CONSTRAINT PK_PAY_INTENT PRIMARY KEY (ID))"),
                   error)
            && define(db, QStringLiteral("CREATE INDEX IX_PAY_INTENT_STATE ON PAY_INTENT (POSNO, STATE)"), error)
            && define(db, QStringLiteral("CREATE INDEX IX_PAY_INTENT_THING ON PAY_INTENT (THING, THINGKEY)"), error);
        // another kiosk of the store may have made it meanwhile
        if (!made && !(relationExists(db, QStringLiteral("PAY_INTENT"), &table) && table))
            return false;
    }
    // Checked separately from the table, so a store that has the table but no sequence still gets
    // one.
    if (!generator) {
        const bool made = define(db, QStringLiteral("CREATE SEQUENCE GEN_PAY_INTENT_ID"), error);
        if (!made && !(generatorExists(db, &generator) && generator))
            return false;
    }
    return addThingColumns(db, error);
}

// Takes the POS number from the current settings and the first 14 characters of the order time as
// its stamp. State, result and row key keep the Intent's defaults.
Intent forOrder(const TORDER_REC_AMT &o, Kind kind, int tableNo, qint64 amount, const QString &network,
                const QString &keys)
{
    Intent i;
    i.posNo = settings().CurPosNO.trimmed();
    i.tableNo = tableNo;
    i.kind = kind;
    i.ordStamp = o.ORDER_TIME.left(14);
    i.ordNo = o.ORDNO;
    i.amount = amount;
    i.network = network;
    i.keys = keys;
    return i;
}

namespace {
QSqlError insertIntent(QSqlDatabase &d, const Intent &intent, qint64 &id)
{
    QSqlQuery gen(d);
    // The id is drawn before the insert, so a caller still has it when the insert or the commit
    // fails, and open hands it to holdUnasked.
    if (!gen.exec(QStringLiteral("SELECT NEXT VALUE FOR GEN_PAY_INTENT_ID FROM RDB$DATABASE")) || !gen.next())
        return gen.lastError();
    id = gen.value(0).toLongLong();
    QSqlQuery q(d);
    q.prepare(QStringLiteral("INSERT INTO PAY_INTENT (") + kColumns
              + QStringLiteral(") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    const QString now = stampNow();
    // A copy is derived, so the stored thing, effect and ref come from kind, keys and stamp, and
    // the caller's intent is left unchanged.
    Intent named = intent;
    derive(named);
    q.addBindValue(id);
    q.addBindValue(intent.posNo.left(10));
    q.addBindValue(intent.tableNo);
    q.addBindValue(kindWord(intent.kind));
    q.addBindValue(intent.ordStamp.left(14));
    q.addBindValue(intent.ordNo);
    q.addBindValue(intent.amount);
    q.addBindValue(intent.network.left(20));
    q.addBindValue(intent.keys.left(1000));
    // A record with no state is stored as OPEN.
    q.addBindValue(stateWord(intent.state == State::Unknown ? State::Open : intent.state));
    q.addBindValue(intent.result.left(1000));
    q.addBindValue(intent.rowKey);
    q.addBindValue(now);
    q.addBindValue(now);
    q.addBindValue(named.thing.left(10));
    q.addBindValue(named.thingKey.left(40));
    q.addBindValue(named.effect.left(16));
    q.addBindValue(named.ref.left(40));
    return q.exec() ? QSqlError() : q.lastError();
}
} // namespace

// Runs in the caller's transaction and returns 0 on failure; committing or rolling back is left to
// the caller.
qint64 openIn(QSqlDatabase db, const Intent &intent, QString *error)
{
    qint64 id = 0;
    const QSqlError e = insertIntent(db, intent, id);
    if (e.type() == QSqlError::NoError)
        return id;
    if (error)
        *error = e.text();
    return 0;
}

// Runs in a retried transaction of its own. On failure, the id of the last attempt is held, so
// that settleUnasked can refuse the record if its commit did land after all; holdUnasked ignores
// an id of 0.
qint64 open(QSqlDatabase db, const Intent &intent)
{
    qint64 id = 0;
    const QSqlError e = StoreTransaction::retried(db, QStringLiteral("PAY_INTENT"),
                                                  [&](QSqlDatabase &d) { return insertIntent(d, intent, id); });
    if (e.type() != QSqlError::NoError) {
        SetErrorLog(QStringLiteral("결제기록 저장실패, 요청하지 않음: ") + kindWord(intent.kind) + QLatin1Char(' ')
                    + QString::number(intent.amount) + QLatin1Char(' ') + e.text());
        holdUnasked(id);
        return 0;
    }
    return id;
}

namespace {

HeldFiles unaskedFiles()
{
    return HeldFiles(Paths::programFile(QStringLiteral("held-unasked-records")), QStringLiteral(".id"),
                     QStringLiteral("unasked record"));
}

} // namespace

// The held file holds only the id; settleUnasked reads that as a record never sent.
void holdUnasked(qint64 id)
{
    if (id > 0)
        unaskedFiles().hold(QByteArray::number(id), stampNow(), nullptr);
}

// the file: the record's id, and on the lines after it the refusal's words
void holdRefused(qint64 id, const QString &result)
{
    // Ids of 0 or below are not held.
    if (id > 0)
        unaskedFiles().hold(QByteArray::number(id) + '\n' + result.toUtf8(), stampNow(), nullptr);
}

// Each held file is handled independently, and a file stays held for the next run whenever the
// store cannot be read or the record cannot be settled.
void settleUnasked(QSqlDatabase db)
{
    const HeldFiles files = unaskedFiles();
    for (const HeldFiles::File &f : files.pending()) {
        const qsizetype lineEnd = f.content.indexOf('\n');
        bool number = false;
        // Only the first line is the id; a file with no newline gets the default not-sent result
        // below.
        const qint64 id = (lineEnd < 0 ? f.content : f.content.left(lineEnd)).trimmed().toLongLong(&number);
        // A file whose first line is not a positive number can never be matched and is dropped.
        if (!number || id <= 0) {
            files.release(f.path);
            continue;
        }
        const QString result = lineEnd < 0 ? QStringLiteral("not sent: the commit of its record was not answered")
                                           : QString::fromUtf8(f.content.mid(lineEnd + 1));
        bool ok = false;
        const QList<Intent> rows = select(db, QStringLiteral("ID = ?"), {id}, &ok);
        if (!ok)
            continue;
        // Only a record still OPEN with no result is refused. A missing record, or one that has
        // moved on, releases its file unchanged.
        if (!rows.isEmpty() && rows.first().state == State::Open && rows.first().result.isEmpty()) {
            if (!settle(db, id, State::Refused, result))
                continue;
            SetErrorLog((lineEnd < 0 ? QStringLiteral("결제기록 정리: 요청하지 않은 기록 ")
                                     : QStringLiteral("결제기록 정리: 거절된 기록 "))
                        + describe(rows.first()));
        }
        files.release(f.path);
    }
}

// An id of 0 or below counts as nothing to add to and succeeds, while a record that cannot be read
// fails. The current keys are read before the update's own transaction.
bool addKeys(QSqlDatabase db, qint64 id, const QString &keys)
{
    if (id <= 0)
        return true;
    const Intent current = byId(db, id);
    if (current.id == 0)
        return false;
    QStringList parts = current.keys.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    // Each added pair replaces every earlier pair with the same name and goes to the end:
    // "purpose=change;late=1" plus "late=2;why=x" becomes "purpose=change;late=2;why=x".
    for (const QString &added : keys.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString name = added.section(QLatin1Char('='), 0, 0);
        parts.erase(std::remove_if(parts.begin(), parts.end(),
                                   [&](const QString &p) { return p.section(QLatin1Char('='), 0, 0) == name; }),
                    parts.end());
        parts << added;
    }
    const QSqlError e = StoreTransaction::retried(db, QStringLiteral("PAY_INTENT"), [&](QSqlDatabase &d) {
        QSqlQuery q(d);
        q.prepare(QStringLiteral("UPDATE PAY_INTENT SET REQKEYS = ?, UPD_DATE = ? WHERE ID = ?"));
        q.addBindValue(parts.join(QLatin1Char(';')).left(1000));
        q.addBindValue(stampNow());
        q.addBindValue(id);
        return q.exec() ? QSqlError() : q.lastError();
    });
    if (e.type() != QSqlError::NoError) {
        SetErrorLog(QStringLiteral("결제기록 갱신실패 %1: ").arg(id) + e.text());
        return false;
    }
    return true;
}

// Runs in the caller's transaction and only moves a record that is OPEN or WORKING.
bool settleIn(QSqlDatabase db, qint64 id, State state, const QString &result, qint64 rowKey, QString *error)
{
    return update(db, id, state, result, rowKey, kOpenStates, error);
}

// An id of 0 or below is treated as nothing to settle. A record not in OPEN or WORKING makes
// update fail; the retried transaction then ends with that reason, and it is logged.
bool settle(QSqlDatabase db, qint64 id, State state, const QString &result, qint64 rowKey)
{
    if (id <= 0)
        return true;
    QString why;
    const QSqlError e = StoreTransaction::retried(db, QStringLiteral("PAY_INTENT"), [&](QSqlDatabase &d) {
        return update(d, id, state, result, rowKey, kOpenStates, &why) ? QSqlError()
                                                                       : QSqlError(why, {}, QSqlError::UnknownError);
    });
    if (e.type() == QSqlError::NoError)
        return true;
    SetErrorLog(QStringLiteral("결제기록 정리실패 %1 %2: ").arg(id).arg(stateWord(state)) + e.text());
    return false;
}

// STAFF is accepted too, so a late answer can still close a record already handed to staff.
bool settleLateIn(QSqlDatabase db, qint64 id, State state, const QString &result, qint64 rowKey, QString *error)
{
    return update(db, id, state, result, rowKey, kOpenStates + QStringLiteral(", 'STAFF'"), error);
}

// Same as settle, but through settleLateIn, so a STAFF record can be closed as well.
bool settleLate(QSqlDatabase db, qint64 id, State state, const QString &result, qint64 rowKey)
{
    if (id <= 0)
        return true;
    const QSqlError e = StoreTransaction::retried(db, QStringLiteral("PAY_INTENT"), [&](QSqlDatabase &d) {
        QString why;
        return settleLateIn(d, id, state, result, rowKey, &why) ? QSqlError()
                                                                : QSqlError(why, {}, QSqlError::UnknownError);
    });
    if (e.type() == QSqlError::NoError)
        return true;
    SetErrorLog(QStringLiteral("결제기록 정리실패 %1 %2: ").arg(id).arg(stateWord(state)) + e.text());
    return false;
}

// Moves any record, even one with a null or unknown state, to SETTLED. A second call on the same
// record fails with "already settled".
bool settleByStaffIn(QSqlDatabase db, qint64 id, const QString &decision, QString *error)
{
    QSqlQuery q(db);
    // a damaged row may hold any state word; only a settled one stays as it is
    q.prepare(QStringLiteral("UPDATE PAY_INTENT SET STATE = 'SETTLED', RESULT = ?, UPD_DATE = ? WHERE ID = ? AND "
                             "(STATE IS NULL OR STATE <> 'SETTLED')"));
    q.addBindValue(decision.left(1000));
    q.addBindValue(stampNow());
    q.addBindValue(id);
    QString why;
    if (!q.exec())
        why = q.lastError().text();
    else if (q.numRowsAffected() != 1)
        why = QStringLiteral("already settled");
    if (why.isEmpty())
        return true;
    if (error)
        *error = why;
    return false;
}

// The decision is logged on success and the failure reason on failure, and `error` also gets the
// reason.
bool settleByStaff(QSqlDatabase db, qint64 id, const QString &decision, QString *error)
{
    const QSqlError e = StoreTransaction::retried(db, QStringLiteral("PAY_INTENT"), [&](QSqlDatabase &d) {
        QString why;
        return settleByStaffIn(d, id, decision, &why) ? QSqlError() : QSqlError(why, {}, QSqlError::UnknownError);
    });
    if (e.type() == QSqlError::NoError) {
        SetErrorLog(QStringLiteral("결제기록 %1 직원처리: ").arg(id) + decision);
        return true;
    }
    if (error)
        *error = e.text();
    SetErrorLog(QStringLiteral("결제기록 %1 직원처리 실패: ").arg(id) + e.text());
    return false;
}

namespace {
// The records of the kiosk `posNo` (one value bound), with those stored without a POS number.
const QString kOfKiosk = QStringLiteral("(POSNO = ? OR COALESCE(TRIM(POSNO), '') = '')");
} // namespace

// ORDER and DRAWER records belong to one kiosk; SALE, VOUCHER and PREORDER records are looked up
// store-wide by ofThing.
bool kioskOwn(const QString &thing)
{
    return thing == QLatin1String("ORDER") || thing == QLatin1String("DRAWER");
}

QList<Intent> unsettled(QSqlDatabase db, const QString &posNo, bool *ok)
{
    // The SQL drops settled rows, and the loop also drops Done and Refused rows unless they are
    // damaged, so what remains is open, working, with staff or damaged.
    QList<Intent> rows =
        select(db, kOfKiosk + QStringLiteral(" AND (STATE IS NULL OR STATE <> 'SETTLED')"), {posNo.trimmed()}, ok);
    QList<Intent> out;
    for (const Intent &i : rows)
        if (i.damaged() || i.state == State::Open || i.state == State::Working || i.state == State::Staff)
            out << i;
    return out;
}

QList<Intent> awaitingStaff(QSqlDatabase db, const QString &posNo, bool *ok)
{
    QList<Intent> out;
    // Keeps those of the kiosk's unsettled records for which blocks holds; `ok` reports the
    // underlying read.
    for (const Intent &i : unsettled(db, posNo, ok))
        if (blocks(i))
            out << i;
    return out;
}

Intent byId(QSqlDatabase db, qint64 id)
{
    // A missing row and a failed read both give a default Intent, so callers check for an id of 0.
    const QList<Intent> rows = select(db, QStringLiteral("ID = ?"), {id}, nullptr);
    return rows.isEmpty() ? Intent() : rows.first();
}

// An empty key is bound as '' (a null one would match nothing).
QString notNull(const QString &s)
{
    return s.isNull() ? QString(QLatin1String("")) : s;
}

QList<Intent> ofThing(QSqlDatabase db, const QString &posNo, const QString &thing, const QString &thingKey, bool *ok)
{
    // A stored NULL key reads as '', so an empty key finds rows whose key is NULL or blank.
    const QString where = QStringLiteral("THING = ? AND COALESCE(THINGKEY, '') = ?");
    if (!kioskOwn(thing))
        return select(db, where, {thing, notNull(thingKey)}, ok);
    return select(db, where + QStringLiteral(" AND ") + kOfKiosk, {thing, notNull(thingKey), posNo.trimmed()}, ok);
}

QList<Intent> ofRef(QSqlDatabase db, const QString &posNo, const QString &effect, const QString &ref, bool *ok)
{
    // Always limited to this kiosk's records and those without a POS number.
    return select(db, QStringLiteral("EFFECT = ? AND COALESCE(REF, '') = ? AND ") + kOfKiosk,
                  {effect, notNull(ref), posNo.trimmed()}, ok);
}

bool blocksOrder(QSqlDatabase db, const QString &posNo, const QString &orderStamp)
{
    // A blank stamp can belong to no order and blocks nothing.
    const QString stamp = orderStamp.left(14).trimmed();
    if (stamp.isEmpty())
        return false;
    bool ok = false;
    const QList<Intent> rows = select(
        db, kOfKiosk + QStringLiteral(" AND (ORDSTAMP = ? OR THINGKEY = ?) AND (STATE IS NULL OR STATE <> 'SETTLED')"),
        {posNo.trimmed(), stamp, stamp}, &ok);
    // When the records cannot be read, the order is treated as blocked.
    if (!ok)
        return true;
    for (const Intent &i : rows) {
        // The SQL's OR also returns rows that match on the other column only. An ORDER record
        // counts only by its thing key, and any other record only by its order stamp.
        const bool ours = i.thing == QLatin1String("ORDER") ? i.thingKey == stamp : i.ordStamp == stamp;
        // Pre-orders and records for which blocks does not hold are skipped.
        if (!ours || i.thing == QLatin1String("PREORDER") || !blocks(i))
            continue;
        if (i.damaged())
            return true; // nobody can tell what it moved for the order
        // change of a paid order is staff's (the order is sold); points and cash receipts
        // take no money, but a use the service never answered may have paid part of it
        if (i.effect == QLatin1String("CARD") || i.effect == QLatin1String("VORLA")
            || i.effect == QLatin1String("PREPAID") || i.effect == QLatin1String("ACCEPT")
            || i.effect == QLatin1String("PAYBACK") || unansweredPoints(i))
            return true;
    }
    return false;
}

bool cashMachineBusy(QSqlDatabase db, const QString &posNo)
{
    bool ok = false;
    const QList<Intent> rows = unsettled(db, posNo, &ok);
    // When the records cannot be read, the cash machine is treated as busy.
    if (!ok)
        return true;
    for (const Intent &i : rows) {
        if (i.kind != Kind::Payout || !blocks(i))
            continue;
        // an answer came after all (a late one, or what staff are to book): it is done paying
        bool said = false;
        // A "paid" value in the result counts only if it parses as a number: "paid=5000" counts,
        // "paid=abc" does not.
        keyValue(i.result, QStringLiteral("paid")).trimmed().toLongLong(&said);
        if (i.state == State::Staff && !i.damaged()
            && (said || !keyValue(i.keys, QStringLiteral("late")).trimmed().isEmpty()))
            continue;
        return true;
    }
    return false;
}

QString maskedKeys(const Intent &i)
{
    // each pair on its own: a secret key written twice has both values masked
    QStringList parts = i.keys.split(QLatin1Char(';'));
    for (QString &part : parts) {
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const QString name = part.left(eq).trimmed();
        // Only the values of card, member and identity go through maskSensitive; names and all
        // other pairs are kept as stored.
        if (name == QLatin1String("card") || name == QLatin1String("member") || name == QLatin1String("identity"))
            part = part.left(eq + 1) + maskSensitive(part.mid(eq + 1));
    }
    return parts.join(QLatin1Char(';'));
}

QString describe(const Intent &i)
{
    const QString keys = maskedKeys(i);
    // The raw kind and state words are shown when present, so a record with an unrecognised word
    // still shows what it holds. The three-argument arg fills %9, %10 and %11 with network, masked
    // keys and result.
    return QStringLiteral("#%1 %2 %3 POS %4 테이블 %5 주문 %6/%7 금액 %8 망 %9 요청 [%10] 결과 [%11] 행 %12 시각 %13")
        .arg(i.id)
        .arg(i.kindText.isEmpty() ? kindWord(i.kind) : i.kindText)
        .arg(i.stateText.isEmpty() ? stateWord(i.state) : i.stateText)
        .arg(i.posNo)
        .arg(i.tableNo)
        .arg(i.ordNo)
        .arg(i.ordStamp)
        .arg(i.amount)
        .arg(i.network, keys, i.result)
        .arg(i.rowKey)
        .arg(i.created);
}

} // namespace payintent
