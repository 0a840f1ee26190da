/*
 * Decides whether an outside money effect may be asked and writes its intent record before it is.
 * checkOn reads the records of the request's thing (and, for a once-only effect with a reference,
 * the records sharing that reference) and answers in a fixed order: a once-only effect already
 * done, then one of unknown outcome, then any unsettled record of the same class, then a cash
 * machine that may still be paying. beginIn checks and opens the intent inside a caller's
 * transaction; begin calls payintent::settleUnasked, runs beginIn in a transaction of its own and
 * turns a failed write into NoStore. The settle and staff methods hand straight to payintent with
 * the guard's database.
 */
#include "sale/MoneyGuard.h"

#include "core/runtime/Log.h"
#include "core/settings/Settings.h"
#include "core/store/DataModule.h"
#include "core/store/OrderRecord.h"
#include "core/store/StoreTransaction.h"

#include <QSqlError>

namespace moneyguard {
namespace {

using payintent::Intent;
using payintent::Kind;
using payintent::State;

// One row per Effect: the word stored in a record's effect column, the intent kind, the purpose
// key for pay-outs, and whether it is a cancellation, which once() and intentOf read.
struct EffectName
{
    Effect effect;
    const char *word;
    Kind kind;
    const char *purpose; // a pay-out's "purpose" key, read by the pages that came before
    bool cancel;
};
// clang-format off
constexpr EffectName kEffects[] = {
    {Effect::CashAccept, "ACCEPT", Kind::Accept, nullptr, false},
    {Effect::Change, "CHANGE", Kind::Payout, "change", false},
    {Effect::Payback, "PAYBACK", Kind::Payout, "payback", false},
    {Effect::Refund, "REFUND", Kind::Payout, "refund", false},
    {Effect::VoucherPayout, "VPAYOUT", Kind::Payout, "voucher", false},
    {Effect::AmountDispense, "DISPENSE", Kind::Payout, "dispense", false},
    {Effect::CardCharge, "CARD", Kind::Card, nullptr, false},
    {Effect::CardCancel, "CARDCANCEL", Kind::Card, nullptr, true},
    {Effect::VorlaCharge, "VORLA", Kind::Vorla, nullptr, false},
    {Effect::VorlaCancel, "VORLACANCEL", Kind::Vorla, nullptr, true},
    {Effect::PrepaidCharge, "PREPAID", Kind::Prepaid, nullptr, false},
    {Effect::PrepaidCancel, "PREPAIDCANCEL", Kind::Prepaid, nullptr, true},
    {Effect::CashReceipt, "CASHRCPT", Kind::CashReceipt, nullptr, false},
    {Effect::CashReceiptCancel, "CASHRCPTCANCEL", Kind::CashReceipt, nullptr, true},
    {Effect::PointsUse, "POINTS", Kind::Points, nullptr, false},
    {Effect::PointsCancel, "POINTSCANCEL", Kind::Points, nullptr, true},
    {Effect::Outputs, "OUTPUTS", Kind::Outputs, nullptr, false},
};
// clang-format on

const EffectName &nameOf(Effect e)
{
    // Linear search over the table; every enumerator has a row, so the fallback to the first row
    // (ACCEPT) serves only a value outside the enum.
    for (const EffectName &n : kEffects)
        if (n.effect == e)
            return n;
    return kEffects[0];
}

// Effects that move no cash are held apart: each blocks and is blocked only by its own class.
enum class Class { Money, Points, Receipt, Outputs };

// Works on the stored word, so the same test serves a request's effect and a record's effect
// column: POINTS and POINTSCANCEL are Points, CASHRCPT and CASHRCPTCANCEL are Receipt, only the
// exact OUTPUTS is Outputs, and card, Vorla, prepaid and every cash move fall to Money.
Class classOf(const QString &effectWord)
{
    if (effectWord.startsWith(QLatin1String("POINTS")))
        return Class::Points;
    if (effectWord.startsWith(QLatin1String("CASHRCPT")))
        return Class::Receipt;
    if (effectWord == QLatin1String("OUTPUTS"))
        return Class::Outputs;
    return Class::Money;
}

// A damaged record counts as unsettled in any state but Settled, so a damaged Done or Refused
// record still holds up its class until staff settle it.
bool unsettled(const Intent &i)
{
    return i.state == State::Open || i.state == State::Working || i.state == State::Staff
           || (i.damaged() && i.state != State::Settled);
}

// What a once-only effect's record says happened: Done with what it moved, Busy while it is
// not known, Proceed when it did not happen.
Go onceOutcome(const Intent &i)
{
    // A record with staff counts as done only when its result carries a non-blank approval or a
    // paid amount above 0: "paid=0" gives 0, which is not above 0, so such a record stays Busy.
    switch (i.state) {
    case State::Done: return Go::Done;
    case State::Staff:
        if (!payintent::keyValue(i.result, QStringLiteral("approval")).trimmed().isEmpty() || paidOnRecord(i) > 0)
            return Go::Done;
        return Go::Busy;
    case State::Settled: return staffSaysDone(i.result) ? Go::Done : Go::Proceed;
    case State::Refused: return Go::Proceed;
    case State::Open:
    case State::Working:
    case State::Unknown: return Go::Busy;
    }
    // Reached only for a state value outside the cases above, which is treated as not yet known.
    return Go::Busy;
}

// A voucher payout answered (its rows booked with it) or settled by staff says what it paid:
// the voucher's amount paid holds it, and the rest may still be paid out.
bool standsForItsAmount(Effect effect, const Intent &i)
{
    // checkOn skips such a record when looking for a done one, so a second partial payout of the
    // same voucher proceeds; e.g. a result "paid=5000" gives 5000, which is at least 0, while a
    // result without "paid=" gives -1 and the record blocks as done.
    return effect == Effect::VoucherPayout && (i.state == State::Done || i.state == State::Settled)
           && paidOnRecord(i) >= 0;
}

// Effects that take notes in or pay cash out of the machine.
bool usesCashMachine(Effect e)
{
    // Only these six effects also meet the cash-machine check at the end of checkOn.
    switch (e) {
    case Effect::CashAccept:
    case Effect::Change:
    case Effect::Payback:
    case Effect::Refund:
    case Effect::VoucherPayout:
    case Effect::AmountDispense: return true;
    default: return false;
    }
}

QString describeShort(const Intent &i)
{
    // Short text for the log and for the verdict's why: id, effect word, thing word, thing key and
    // state text, separated by spaces.
    return QStringLiteral("#%1 %2 %3 %4 %5").arg(i.id).arg(i.effect, i.thing, i.thingKey, i.stateText);
}

// Builds the record that begin writes from a request; the order stamp is cut to its first 14
// characters, as For::order does.
Intent intentOf(const Request &r)
{
    const EffectName &n = nameOf(r.effect);
    Intent i;
    i.posNo = r.posNo.trimmed();
    i.tableNo = r.tableNo;
    i.kind = n.kind;
    i.ordStamp = r.ordStamp.left(14);
    i.ordNo = r.ordNo;
    i.rowKey = r.rowKey;
    i.amount = r.amount;
    i.network = r.network;
    // the keys the pages before the guard read stay written as they were
    QList<QPair<QString, QString>> lead;
    // The lead keys go in front of the caller's keys, each only when the caller did not give it;
    // e.g. a Refund with keys "x=1" is stored as the keyText of purpose=refund, then ';', then
    // "x=1".
    if (n.purpose && payintent::keyValue(r.keys, QStringLiteral("purpose")).isEmpty())
        lead << qMakePair(QStringLiteral("purpose"), QString::fromLatin1(n.purpose));
    if (n.cancel && payintent::keyValue(r.keys, QStringLiteral("request")).isEmpty())
        lead << qMakePair(QStringLiteral("request"), QStringLiteral("cancel"));
    if (r.what.thing == Thing::Sale && payintent::keyValue(r.keys, QStringLiteral("sale")).isEmpty())
        lead << qMakePair(QStringLiteral("sale"), r.what.key);
    if (r.what.thing == Thing::Voucher && payintent::keyValue(r.keys, QStringLiteral("voucher")).isEmpty())
        lead << qMakePair(QStringLiteral("voucher"), r.what.key);
    const QString front = payintent::keyText(lead);
    i.keys = front.isEmpty() ? r.keys : (r.keys.isEmpty() ? front : front + QLatin1Char(';') + r.keys);
    i.thing = thingWord(r.what.thing);
    i.thingKey = r.what.key;
    i.effect = QString::fromLatin1(n.word);
    i.ref = r.ref.trimmed();
    return i;
}

} // namespace

// The returned word is what payintent::ofThing is asked with, so it must match what intentOf
// stored for the same thing; the final return serves only a value outside the enum.
QString thingWord(Thing thing)
{
    switch (thing) {
    case Thing::Order: return QStringLiteral("ORDER");
    case Thing::Sale: return QStringLiteral("SALE");
    case Thing::Voucher: return QStringLiteral("VOUCHER");
    case Thing::PreOrder: return QStringLiteral("PREORDER");
    case Thing::Drawer: return QStringLiteral("DRAWER");
    }
    return QStringLiteral("ORDER");
}

QString effectWord(Effect effect)
{
    return QString::fromLatin1(nameOf(effect).word);
}

Kind kindOf(Effect effect)
{
    return nameOf(effect).kind;
}

// True for the five cancellations flagged in kEffects (card, Vorla, prepaid, cash receipt, points)
// and for Refund and VoucherPayout.
bool once(Effect effect)
{
    return nameOf(effect).cancel || effect == Effect::Refund || effect == Effect::VoucherPayout;
}

// Key "<date>/<POS>/<sequence>": a business date " D " with POS 3 and bill 17 gives "D/3/17".
For For::sale(const QString &businessDate, int posNo, int billSeq)
{
    return {Thing::Sale, businessDate.trimmed() + QLatin1Char('/') + QString::number(posNo) + QLatin1Char('/')
                             + QString::number(billSeq)};
}

// The thing key comes from the order's stamp through For::order and ref stays empty, so a
// once-only effect on an order is matched among the order's own records.
Request Request::forOrder(const TORDER_REC_AMT &o, Effect effect, int tableNo, qint64 amount, const QString &network,
                          const QString &keys)
{
    Request r;
    r.what = For::order(o.ORDER_TIME);
    r.effect = effect;
    r.amount = amount;
    r.network = network;
    r.keys = keys;
    r.posNo = settings().CurPosNO.trimmed();
    r.tableNo = tableNo;
    r.ordStamp = o.ORDER_TIME.left(14);
    r.ordNo = o.ORDNO;
    return r;
}

// Table number, order stamp and order number keep their defaults; only the POS number comes from
// the settings.
Request Request::forThing(const For &what, Effect effect, qint64 amount, const QString &network, const QString &keys,
                          const QString &ref)
{
    Request r;
    r.what = what;
    r.effect = effect;
    r.amount = amount;
    r.network = network;
    r.keys = keys;
    r.ref = ref;
    r.posNo = settings().CurPosNO.trimmed();
    return r;
}

// Exact comparison: "refused", another spelling or a missing staff key all read as not done.
bool staffSaysDone(const QString &result)
{
    const QString s = payintent::keyValue(result, QStringLiteral("staff"));
    return s == QLatin1String("approved") || s == QLatin1String("paid out") || s == QLatin1String("part")
           || s == QLatin1String("voucher");
}

// The paid value is trimmed and parsed: "paid= 1500 " gives 1500, while "paid=abc", "paid=-5" or
// no paid key give -1.
qint64 paidOnRecord(const Intent &i)
{
    bool ok = false;
    const qint64 paid = payintent::keyValue(i.result, QStringLiteral("paid")).trimmed().toLongLong(&ok);
    return ok && paid >= 0 ? paid : -1;
}

Verdict MoneyGuard::checkOn(QSqlDatabase db, const Request &r) const
{
    Verdict v;
    // Outputs return before any record is read, so they are never held up and are never Done.
    if (r.effect == Effect::Outputs) {
        v.go = Go::Proceed; // printouts are not money
        return v;
    }
    const QString effect = effectWord(r.effect);
    const Class cls = classOf(effect);
    bool ok = true;
    // A thing without a key (a manager's request that names no sale) shares nothing with
    // other such requests; the drawer is one thing.
    const bool keyed = !r.what.key.isEmpty() || r.what.thing == Thing::Drawer;
    // An unkeyed thing reads no records and keeps ok true, so only a reference-based once-only
    // check can stop it.
    const QList<Intent> rows =
        keyed ? payintent::ofThing(db, r.posNo, thingWord(r.what.thing), r.what.key, &ok) : QList<Intent>();
    // The verdict's go stays at its default NoStore, so an unreadable store refuses the request.
    if (!ok) {
        v.why = QStringLiteral("records not readable");
        return v;
    }
    // A once-only effect already on record is done, wherever the thing it was booked under.
    if (once(r.effect)) {
        QList<Intent> same;
        if (!r.ref.trimmed().isEmpty()) {
            same = payintent::ofRef(db, r.posNo, effect, r.ref.trimmed(), &ok);
            if (!ok) {
                v.why = QStringLiteral("records not readable");
                return v;
            }
        } else {
            for (const Intent &i : rows)
                if (i.effect == effect)
                    same << i;
        }
        // Done is searched over every matching record before Busy, so one done record wins over a
        // later one still unknown; the request's own partOf record is left out of both passes.
        for (const Intent &i : same) {
            if (i.id == r.partOf || onceOutcome(i) != Go::Done || standsForItsAmount(r.effect, i))
                continue;
            v.go = Go::Done;
            v.earlier = i;
            v.paid = paidOnRecord(i);
            v.why = QStringLiteral("already on record: ") + describeShort(i);
            return v;
        }
        for (const Intent &i : same) {
            if (i.id == r.partOf || onceOutcome(i) != Go::Busy)
                continue;
            v.go = Go::Busy;
            v.earlier = i;
            v.why = QStringLiteral("an earlier one is not known yet: ") + describeShort(i);
            return v;
        }
    }
    // A record blocks when it is unsettled and of the request's class; a money request is also
    // blocked by a points use payintent::unansweredPoints reports.
    for (const Intent &i : rows) {
        if (i.id == r.partOf || !unsettled(i)
            || (classOf(i.effect) != cls && !(cls == Class::Money && payintent::unansweredPoints(i))))
            continue;
        // a pay-back gives back what the order's acceptance took: that one is still open
        if (r.effect == Effect::Payback && i.effect == QLatin1String("ACCEPT"))
            continue;
        v.go = Go::Busy;
        v.earlier = i;
        v.why = QStringLiteral("an earlier effect for it is not known yet: ") + describeShort(i);
        return v;
    }
    // The record shown is the first unsettled pay-out that payintent::blocks names; when none is
    // found, earlier stays a default record and the request is still Busy.
    if (usesCashMachine(r.effect) && payintent::cashMachineBusy(db, r.posNo)) {
        for (const Intent &i : payintent::unsettled(db, r.posNo))
            if (i.kind == Kind::Payout && payintent::blocks(i)) {
                v.earlier = i;
                break;
            }
        v.go = Go::Busy;
        v.why = QStringLiteral("the cash machine may still be paying: ") + describeShort(v.earlier);
        return v;
    }
    v.go = Go::Proceed;
    return v;
}

// Uses the guard's own database and writes nothing.
Verdict MoneyGuard::check(const Request &request) const
{
    return checkOn(m_db, request);
}

// A refusal is logged and returns id 0 with the check's verdict (Busy, Done or NoStore); a check
// that passes but whose record gets no id above 0 becomes NoStore.
Ticket MoneyGuard::beginIn(QSqlDatabase tx, const Request &request, QString *error)
{
    Ticket t;
    t.verdict = checkOn(tx, request);
    if (!t.verdict.proceed()) {
        SetErrorLog(QStringLiteral("MoneyGuard: %1 %2 of %3 %4 not asked: ")
                        .arg(effectWord(request.effect))
                        .arg(request.amount)
                        .arg(thingWord(request.what.thing), request.what.key)
                    + t.verdict.why);
        if (error)
            *error = t.verdict.why;
        return t;
    }
    t.id = payintent::openIn(tx, intentOf(request), error);
    if (t.id <= 0)
        t.verdict.go = Go::NoStore;
    return t;
}

// The intent is committed before any effect is asked, so a crash after the ask still leaves a
// record that holds the thing.
Ticket MoneyGuard::begin(const Request &request)
{
    Ticket t;
    QString why;
    // a record of an earlier begin whose commit went unanswered must not hold this one up
    payintent::settleUnasked(m_db);
    // The lambda's QSqlError decides the outcome: an empty one lets the written intent stand, any
    // other, including a plain refusal, makes e an error.
    const QSqlError e = StoreTransaction::retried(m_db, QStringLiteral("PAY_INTENT"), [&](QSqlDatabase &d) {
        t = beginIn(d, request, &why);
        if (t.id > 0)
            return QSqlError();
        // nothing written: the transaction is rolled back, the verdict stands
        return QSqlError(why, {}, QSqlError::UnknownError);
    });
    if (e.type() != QSqlError::NoError) {
        // Only a request that passed the check, or whose record got an id before the commit
        // failed, is turned into NoStore; a refusal keeps its own verdict and why.
        if (t.verdict.proceed() || t.id > 0) {
            SetErrorLog(QStringLiteral("결제기록 저장실패, 요청하지 않음: ") + effectWord(request.effect)
                        + QLatin1Char(' ') + QString::number(request.amount) + QLatin1Char(' ') + e.text());
            t.verdict.go = Go::NoStore;
            t.verdict.why = e.text();
        }
        // The id, which may be 0, goes to payintent::holdUnasked and the ticket's id is cleared,
        // so asked() is false and the caller asks nothing.
        payintent::holdUnasked(t.id);
        t.id = 0;
    }
    return t;
}

// Writes the record straight in the Staff state, without a check; its result is the keyText of
// why=<why>, followed by ';' and the facts when there are any.
qint64 MoneyGuard::recordForStaff(const Request &request, const QString &why, const QString &facts)
{
    Intent i = intentOf(request);
    i.state = State::Staff;
    i.result = payintent::keyText({{QStringLiteral("why"), why}});
    if (!facts.isEmpty())
        i.result += QLatin1Char(';') + facts;
    const qint64 id = payintent::open(m_db, i);
    if (id > 0)
        SetErrorLog(QStringLiteral("직원확인 필요: ") + why + QLatin1Char(' ')
                    + payintent::describe(payintent::byId(m_db, id)));
    return id;
}

bool MoneyGuard::addKeys(qint64 id, const QString &keys)
{
    return payintent::addKeys(m_db, id, keys);
}

bool MoneyGuard::settleIn(QSqlDatabase tx, qint64 id, State state, const QString &result, qint64 rowKey, QString *error)
{
    return payintent::settleIn(tx, id, state, result, rowKey, error);
}

bool MoneyGuard::settle(qint64 id, State state, const QString &result, qint64 rowKey)
{
    return payintent::settle(m_db, id, state, result, rowKey);
}

// When the refusal cannot be settled now, payintent::holdRefused keeps it, and until then the
// record still holds its thing.
void MoneyGuard::refused(qint64 id, const QString &result)
{
    if (!payintent::settle(m_db, id, State::Refused, result))
        payintent::holdRefused(id, result);
}

bool MoneyGuard::settleLateIn(QSqlDatabase tx, qint64 id, State state, const QString &result, qint64 rowKey,
                              QString *error)
{
    return payintent::settleLateIn(tx, id, state, result, rowKey, error);
}

bool MoneyGuard::settleLate(qint64 id, State state, const QString &result, qint64 rowKey)
{
    return payintent::settleLate(m_db, id, state, result, rowKey);
}

// Goes through settleLate with the Staff state, so a record staff already settled keeps their
// word.
bool MoneyGuard::toStaff(qint64 id, const QString &facts, qint64 rowKey)
{
    return payintent::settleLate(m_db, id, State::Staff, facts, rowKey);
}

bool MoneyGuard::settleByStaffIn(QSqlDatabase tx, qint64 id, const QString &decision, QString *error)
{
    return payintent::settleByStaffIn(tx, id, decision, error);
}

bool MoneyGuard::settleByStaff(qint64 id, const QString &decision, QString *error)
{
    return payintent::settleByStaff(m_db, id, decision, error);
}

bool MoneyGuard::cashMachineBusy(const QString &posNo) const
{
    return payintent::cashMachineBusy(m_db, posNo);
}

} // namespace moneyguard
