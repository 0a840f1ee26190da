/*
 * Reverses a card approval that was sent but never answered, so its open payment intent can be
 * settled. prepare checks the intent and its recorded keys and builds an adapter of its own for
 * the configured network. It then fills the cancellation of the unanswered request and marks the
 * intent Working. send asks the network once, on a worker when sendsOnWorker says so for that
 * network. finish settles the intent as Refused when nothing is or stays charged, or else leaves
 * it to staff with staffFacts. reverseUnansweredCharge runs these three in order.
 */
#include "checkout/ChargeReversal.h"

#include "adapters/ClientCall.h"
#include "adapters/VanAdapter.h"
#include "adapters/VanNetworks.h"
#include "core/runtime/KillPoint.h"
#include "core/runtime/Log.h"
#include "payment/card/VanPaymentRun.h"
#include "sale/MoneyGuard.h"

#include <QHash>

namespace {

// Parses "key=value;key=value". A pair with no '=' or an empty key is dropped, a later duplicate
// replaces an earlier one, and a value may itself contain '='.
QHash<QString, QString> keyMap(const QString &keys)
{
    QHash<QString, QString> out;
    for (const QString &pair : keys.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        if (eq > 0)
            out.insert(pair.left(eq), pair.mid(eq + 1));
    }
    return out;
}

// A recorded amount counts only if it parses as a whole number within 0..limit.
bool amount(const QHash<QString, QString> &keys, const char *name, qint64 limit, qint64 *out)
{
    bool ok = false;
    *out = keys.value(QLatin1String(name)).toLongLong(&ok);
    return ok && *out >= 0 && *out <= limit;
}

void log(const payintent::Intent &i, const QString &what)
{
    SetErrorLog(QStringLiteral("reversal: ") + what + QLatin1Char(' ') + payintent::describe(i));
}

} // namespace

ChargeReversal::ChargeReversal() = default;

// An adapter that loads its client per run is unloaded here as well, covering a prepare that
// stopped after loading it.
ChargeReversal::~ChargeReversal()
{
    if (m_adapter && m_adapter->loadsPerRun())
        m_adapter->UnloadClient();
}

bool ChargeReversal::prepare(QSqlDatabase db, const payintent::Intent &i)
{
    m_intent = i;
    // Only an open card intent with an order stamp qualifies, and only when its keys record an
    // approval request.
    if (i.kind != payintent::Kind::Card || i.state != payintent::State::Open || i.ordStamp.isEmpty())
        return false;
    const QHash<QString, QString> keys = keyMap(i.keys);
    if (keys.value(QStringLiteral("request")) != QLatin1String("approval"))
        return false;
    QHash<QString, QString> reference;
    // Keys under "ref." carry the request's reference for the network and are stored without the
    // prefix.
    for (auto it = keys.cbegin(); it != keys.cend(); ++it)
        if (it.key().startsWith(QLatin1String("ref.")))
            reference.insert(it.key().mid(4), it.value());
    if (reference.isEmpty())
        return false; // the network has no cancellation of an unanswered request
    AdapterContext ctx = adapterContextFromSettings();
    // The intent names its network as "VAN" plus the number, and a different current network is
    // not asked to cancel it.
    if (i.network != QStringLiteral("VAN%1").arg(ctx.VANGB)) {
        log(i, QStringLiteral("the card network changed since, not reversed"));
        return false;
    }
    VanRequest original;
    original.kind = kCardApproval;
    original.total = i.amount;
    bool months = false;
    original.installment = keys.value(QStringLiteral("months")).toInt(&months);
    // The installment must be 0..99 and each split amount must lie within the intent's amount; any
    // unreadable field stops the reversal.
    if (!hasVanNetwork(ctx.VANGB) || i.amount <= 0 || !months || original.installment < 0 || original.installment > 99
        || !amount(keys, "supply", i.amount, &original.supply) || !amount(keys, "vat", i.amount, &original.vat)
        || !amount(keys, "taxFree", i.amount, &original.taxFree)
        || !amount(keys, "service", i.amount, &original.service)) {
        log(i, QStringLiteral("record not readable, not reversed"));
        return false;
    }
    // an adapter of its own: whatever dialog is up keeps its request and answer
    m_adapter = newVanExchange(ctx.VANGB);
    // the terminal that was asked, should the setting have changed since
    const QString terminal = keys.value(QStringLiteral("terminal"));
    if (!terminal.isEmpty())
        ctx.TermNO = terminal;

    if (m_adapter->loadsPerRun() && !m_adapter->LoadClient()) {
        log(i, QStringLiteral("client not loaded, not reversed"));
        return false;
    }
    // Sets the protocol up as a cancellation before it is filled from the original request.
    m_adapter->InitProtocol(kCardCancel, ctx);
    // Found again in this state, the next start leaves it to staff: the reversal is asked once.
    if (!m_adapter->FillUnansweredCancel(original, reference)
        || !moneyguard::MoneyGuard(db).settle(
            i.id, payintent::State::Working,
            payintent::keyText({{QStringLiteral("reversal"), QStringLiteral("asked")}}))) {
        log(i, QStringLiteral("no cancellation of this request, not reversed"));
        return false;
    }
    // send and finish act only once this is set.
    m_prepared = true;
    killPoint(QStringLiteral("reversal.send"));
    return true;
}

bool ChargeReversal::sendsBeside() const
{
    // With no adapter, meaning prepare stopped early, no worker is asked for.
    return m_adapter && sendsOnWorker(m_adapter->network());
}

int ChargeReversal::longestCallSeconds() const
{
    // Gives 0 when there is no adapter or the network has no row.
    const VanNetworkRow *row = m_adapter ? networkRow(m_adapter->network()) : nullptr;
    return row ? row->reversalCallSeconds : 0;
}

void ChargeReversal::send()
{
    // Sends at most once and only after a successful prepare; m_sent records whether the send
    // succeeded.
    if (!m_prepared || m_sent)
        return;
    m_sent = m_adapter->SendProtocol(kCardCancel);
}

ChargeReversal::End ChargeReversal::finish(QSqlDatabase db)
{
    if (!m_prepared)
        return End::NotReversed;
    // Cleared at once, so a second finish returns NotReversed without reading again.
    m_prepared = false;
    const VanAnswer a = m_adapter->answer(kCardCancel);
    const QString code = m_adapter->answerCode(kCardCancel);
    const VanNetworkRow *row = networkRow(m_adapter->network());
    // Only a refused answer whose code the network's table marks as not charged proves that no
    // charge exists.
    const VanCode *notCharged = !a.approved && row ? row->notChargedBy(code) : nullptr;
    // The client is unloaded before any settling, so it is released on every path below.
    if (m_adapter->loadsPerRun())
        m_adapter->UnloadClient();
    const QString said = a.message.trimmed();
    if (notCharged) {
        // Never charged (the approval was refused, or never reached the network): nobody owes
        // anything and the order may be paid.
        moneyguard::MoneyGuard(db).settle(
            m_intent.id, payintent::State::Refused,
            payintent::keyText({{QStringLiteral("why"), QStringLiteral("unanswered, no such charge at the network")},
                                {QStringLiteral("code"), code},
                                {QStringLiteral("reversal"), said.left(40)}}));
        log(m_intent, QStringLiteral("the network holds no such charge (%1 %2, \"%3\"): not charged")
                          .arg(code, QString::fromUtf8(notCharged->meaning), said));
        return End::NothingCharged;
    }
    // A failed send, or a refusal not known as not charged, leaves the intent Working and records
    // facts for staff. An empty code means no answer at all.
    if (!m_sent || !a.approved) {
        // Staff read what the network said, in its own words: a refusal is not a silence.
        if (code.isEmpty())
            m_staffFacts =
                payintent::keyText({{QStringLiteral("why"), QStringLiteral("no answer, nor to its reversal")}});
        else
            m_staffFacts =
                payintent::keyText({{QStringLiteral("why"), QStringLiteral("no answer, its reversal refused")},
                                    {QStringLiteral("code"), code},
                                    {QStringLiteral("said"), said.left(100)}});
        log(m_intent, QStringLiteral("the network did not reverse it (%1 %2), left to staff").arg(code, said));
        return End::NotReversed;
    }
    // Charged and reversed: the order is owed by nobody and may be paid again.
    moneyguard::MoneyGuard(db).settle(
        m_intent.id, payintent::State::Refused,
        payintent::keyText({{QStringLiteral("why"), QStringLiteral("unanswered, reversed")},
                            {QStringLiteral("reversal"), a.approvalNo},
                            {QStringLiteral("date"), a.dateTime}}));
    log(m_intent, QStringLiteral("reversed by the network, its approval %1").arg(a.approvalNo));
    return End::Reversed;
}

bool reverseUnansweredCharge(QSqlDatabase db, const payintent::Intent &i, QString *staffFacts)
{
    ChargeReversal reversal;
    // A refused prepare sends nothing and reports not settled.
    if (!reversal.prepare(db, i))
        return false;
    if (reversal.sendsBeside())
        clientcall::runOnWorker([&reversal] {
            reversal.send();
            return 0;
        });
    else
        reversal.send();
    // True when the intent was settled, whether as never charged or as reversed; false leaves it
    // to staff.
    const bool settled = reversal.finish(db) != ChargeReversal::End::NotReversed;
    if (staffFacts)
        *staffFacts = reversal.staffFacts();
    return settled;
}
