/*
 * Pays out change on the cash machine over a CashLink and checks what the machine says it paid
 * before booking it. run() puts the pay-out on record through the hooks, sends the $04 command and
 * waits in a local event loop; CashRun() joins answers the link cut, handle() resends on result
 * "2", and takeFinal() books a final answer. A dispense that gives up after sending keeps its
 * result as a late run, so a final answer that later names its amount is booked through the late
 * hook. The list of live dispenses lets an answer reaching one instance be booked on another
 * instance's late run.
 */
#include "payment/cash/CashDispense.h"

#include "core/text/Common.h"
#include "core/runtime/Log.h"
#include "core/settings/Settings.h"
#include "core/runtime/WaitClock.h"
#include "core/devices/CashLink.h"

#include <QEventLoop>

#include <algorithm>
#include <vector>

namespace {

// Total commands one pay-out may send: the first plus three resends after result "2". Example:
// after the 4th send, a fourth "2" makes m_retry 5 and the pay-out ends Refused.
constexpr int kMaxSends = 4;

// Every dispense alive: a late answer may come while another one waits.
std::vector<CashDispense *> &liveDispenses()
{
    static std::vector<CashDispense *> all;
    return all;
}

// A count field: separators removed; not a whole number gives `ok` false and 0.
int countField(const QString &fields, int n, bool *ok = nullptr)
{
    // The n-th field as CutString_c cuts it. Commas are removed before toInt, so "1,000" reads as
    // 1000, while "1.5" or an empty field reads as 0 with ok false.
    QString f = CutString_c(fields, n).trimmed();
    f.remove(QLatin1Char(','));
    bool good = false;
    const int v = f.toInt(&good);
    if (ok)
        *ok = good;
    return good ? v : 0;
}

WaitClock *g_sharedClock = nullptr;

// Results "0" (all paid) and "1" (part paid) end a pay-out. Readers treat "2" as a refusal to
// resend and ignore any other result.
bool isFinal(const QString &result)
{
    return result == QLatin1String("0") || result == QLatin1String("1");
}

const QString kDispenseUnsureSms = QStringLiteral("키오스크에서 현금배출 확인필요");

} // namespace

DispenseAnswer parseDispenseAnswer(const QString &reply, int machineType)
{
    // The answer starts at its "$04" marker, so bytes before it are skipped. An answer without the
    // marker stays invalid and is ignored.
    DispenseAnswer a;
    const int at = reply.indexOf(QStringLiteral("$04"));
    if (at < 0)
        return a;
    const QString fields = reply.mid(at);
    a.valid = true;
    a.result = CutString_c(fields, 3).trimmed();
    bool paidOk = false;
    a.asked = countField(fields, 4, &a.askedNumeric);
    a.paid = countField(fields, 5, &paidOk);
    a.numeric = a.askedNumeric && paidOk;
    // Only one coin kind is read: 100s for machine type 0, 500s for type 1. Any other type reads
    // no coins, and coinsOk stays true so counts depend on the notes alone.
    bool coinsOk = true, notesOk = false;
    if (machineType == 0)
        a.counts.RETURN_100 = countField(fields, 6, &coinsOk);
    else if (machineType == 1)
        a.counts.RETURN_500 = countField(fields, 7, &coinsOk);
    a.counts.RETURN_1000 = countField(fields, 8, &notesOk);
    a.countsNumeric = coinsOk && notesOk;
    return a;
}

bool dispenseAnswerComplete(const QString &reply)
{
    const int at = reply.indexOf(QStringLiteral("$04"));
    // Without a marker there is nothing to wait for, so the text counts as complete and the caller
    // drops it.
    if (at < 0)
        return true;
    const QString fields = reply.mid(at);
    const QString result = CutString_c(fields, 3).trimmed();
    // Cut off before the result field: more must follow.
    if (result.isEmpty())
        return false;
    if (!isFinal(result))
        return true;
    // A final answer must reach the notes' field. With eight or more commas it is there; with
    // exactly seven it is the last field and must be non-empty, since an empty last field may be a
    // cut.
    const qsizetype commas = fields.count(QLatin1Char(','));
    return commas >= 8 || (commas == 7 && !CutString_c(fields, 8).trimmed().isEmpty());
}

DispenseReading readDispenseAnswer(const DispenseAnswer &a, int asked, int machineType)
{
    Q_UNUSED(machineType);
    DispenseReading r;
    // The amount claimed is kept even when the reading is doubted, so staff see what the machine
    // said.
    if (a.numeric && a.paid >= 0)
        r.claimed = a.paid;
    if (!a.askedNumeric) {
        r.doubt = QStringLiteral("the amount asked cannot be read");
        return r;
    }
    // An answer for another amount belongs to another pay-out. It is marked foreign rather than
    // booked as this one.
    if (a.asked != asked) {
        r.foreign = true;
        r.doubt = QStringLiteral("the answer names %1 asked, this command asked %2").arg(a.asked).arg(asked);
        return r;
    }
    const bool all = a.result == QLatin1String("0");
    if (!a.numeric) {
        r.doubt = QStringLiteral("the amount paid cannot be read");
        return r;
    }
    // Example: asked 3700 with result "0" needs paid exactly 3700. Result "1" allows 0..3700.
    if (a.paid < 0 || a.paid > asked || (all && a.paid != asked)) {
        r.doubt = QStringLiteral("paid %1 of %2 asked (%3)").arg(a.paid).arg(asked).arg(all ? "all paid" : "part paid");
        return r;
    }
    const DispenseCounts &c = a.counts;
    if (!a.countsNumeric) {
        r.doubt = QStringLiteral("the coins and notes paid cannot be read");
        return r;
    }
    if (c.RETURN_100 < 0 || c.RETURN_500 < 0 || c.RETURN_1000 < 0) {
        r.doubt = QStringLiteral("negative counts %1/%2/%3").arg(c.RETURN_100).arg(c.RETURN_500).arg(c.RETURN_1000);
        return r;
    }
    // The coins and notes must add up to the amount paid. Example: type 0 with 7 coins of 100 and
    // 3 notes gives 700 + 3000 = 3700; 64-bit sums keep large counts from overflowing.
    const qint64 counted = 100LL * c.RETURN_100 + 500LL * c.RETURN_500 + 1000LL * c.RETURN_1000;
    if (counted != a.paid) {
        r.doubt = QStringLiteral("the counts add up to %1, the answer says %2 paid").arg(counted).arg(a.paid);
        return r;
    }
    r.paid = a.paid;
    r.unpaid = asked - a.paid;
    r.counts = c;
    // A "1" answer that in fact paid everything ends Paid, since unpaid is 0.
    r.end = r.unpaid > 0 ? DispenseEnd::Short : DispenseEnd::Paid;
    return r;
}

CashDispense::CashDispense(CashLink *link, QWidget *window, int machineType, int limitMs, Hooks hooks)
    : m_link(link)
    , m_window(window)
    , m_machineType(machineType)
    , m_limitMs(qMax(1, limitMs))
    , m_hooks(std::move(hooks))
{
    liveDispenses().push_back(this);
}

CashDispense::~CashDispense()
{
    auto &all = liveDispenses();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
    // Also drops this instance from the reply registry, so no answer is routed to a destroyed
    // dispense.
    CashReplyRegistry::instance().forget(this);
}

void CashDispense::setSharedClock(WaitClock *clock)
{
    // Used by run() only when the instance has no clock of its own; otherwise the system clock is
    // used.
    g_sharedClock = clock;
}

DispenseResult CashDispense::run(int won)
{
    m_result = DispenseResult();
    m_partial.clear();
    m_result.asked = qMax(0, won);
    // Nothing to pay: returns with end left at its default, no record and no command.
    if (won <= 0)
        return m_result;

    m_command = cashCommand(QStringLiteral("$04"), {QString::number(won)});
    // m_retry counts sends, starting with the one about to go out.
    m_retry = 1;

    CashReplyWait wait(this);
    if (m_link && m_link->isConnected()) {
        bool onRecord = true;
        // The record hook must return an intent id above 0. With only the asked hook, its bool
        // decides; with neither, the pay-out counts as on record. A disconnected link skips this
        // and ends LinkDown below.
        if (m_hooks.record) {
            m_result.intent = m_hooks.record(won);
            onRecord = m_result.intent > 0;
        } else if (m_hooks.asked) {
            onRecord = m_hooks.asked(won);
        }
        if (!onRecord) {
            SetErrorLog(QStringLiteral("CashDispense: not on record, %1 not paid out").arg(won));
            // Nothing was sent (sends 0), so giveUp keeps no late run.
            giveUp(DispenseEnd::NotAsked);
            return m_result;
        }
    }
    if (!m_link || !m_link->isConnected() || !m_link->send(m_command)) {
        SetErrorLog(QStringLiteral("CashDispense: link down, %1 not paid out").arg(won));
        giveUp(DispenseEnd::LinkDown);
        return m_result;
    }
    m_result.sends = 1;
    SetErrorLog(QStringLiteral("CashDispense: ") + cashCommandLine(m_command, QString()));

    // The limit runs from the first command; resends do not extend it.
    m_waiting = true;
    QEventLoop loop;
    SystemWaitClock systemClock;
    // Per-instance clock first, then the shared one, then the system clock.
    WaitClock &clock = m_clock ? *m_clock : g_sharedClock ? *g_sharedClock : systemClock;
    const qint64 firstSent = clock.nowMs();
    // finish() quits this loop through m_loop when the final answer or a give-up comes in.
    m_loop = &loop;
    // a wake-up may come a little early: it is set again for what is left
    for (qint64 left = m_limitMs; m_waiting && left > 0; left = m_limitMs - (clock.nowMs() - firstSent)) {
        clock.wakeIn(left, [&loop] { loop.quit(); });
        if (loop.exec() < 0)
            break; // the program is ending: no loop runs any more
    }
    clock.cancelWake();
    // Cleared so a finish() after the wait does not quit a loop that is gone.
    m_loop = nullptr;
    if (m_waiting)
        atLimit();
    return m_result;
}

void CashDispense::atLimit()
{
    // What the machine said before the limit came decides, whichever of the two a busy machine
    // let through first: the answer on the link is read before the limit is acted on.
    if (m_link)
        m_link->takeArrived();
    // Read as it stands: a final result whose counts were cut becomes a doubted reading, so the
    // pay-out ends Unsure rather than Silent.
    if (m_waiting && !m_partial.isEmpty()) {
        // an answer came cut short and its rest never: it said something was paid
        const QString cut = m_partial;
        m_partial.clear();
        SetErrorLog(QStringLiteral("CashDispense: answer cut short, never completed: ") + cut);
        handle(cut);
    }
    if (m_waiting) {
        SetErrorLog(QStringLiteral("CashDispense: no answer within %1 ms").arg(m_limitMs));
        giveUp(DispenseEnd::Silent);
    }
}

void CashDispense::CashRun(const QString &reply)
{
    SetErrorLog(QStringLiteral("Main:") + reply);
    QString text = reply;
    if (!m_partial.isEmpty()) {
        const QString cut = m_partial;
        m_partial.clear();
        // A piece without '$' is the rest of the stored one. A new answer means the stored cut
        // answer will not complete, so it is handled alone first.
        if (!reply.contains(QLatin1Char('$'))) {
            text = cut + reply; // the rest of an answer the link cut
        } else {
            SetErrorLog(QStringLiteral("CashDispense: answer cut short, another came: ") + cut);
            handle(cut);
        }
    }
    const int at = text.indexOf(QStringLiteral("$04"));
    if (at < 0)
        return;
    if (!dispenseAnswerComplete(text)) {
        // Kept from the marker on, to be joined with the next piece.
        m_partial = text.mid(at);
        return;
    }
    handle(text);
}

void CashDispense::handle(const QString &text)
{
    const DispenseAnswer a = parseDispenseAnswer(text, m_machineType);
    if (!a.valid)
        return;
    const bool final = isFinal(a.result);
    // After the wait ended, only final answers matter, booked on the late run for their amount. An
    // unreadable amount takes the first late run.
    if (!m_waiting) {
        if (final) {
            const int run = lateRunFor(a.askedNumeric ? a.asked : -1);
            if (run >= 0)
                lateAnswer(run, a);
        }
        return;
    }
    // A final answer naming another amount than this one asked, which an earlier dispense
    // that gave up did ask, is that one's late answer: taken here it would book one pay-out
    // as the other.
    if (final && a.askedNumeric && a.asked != m_result.asked) {
        if (const int run = lateRunFor(a.asked); run >= 0) {
            SetErrorLog(QStringLiteral("CashDispense: answer for %1 is the late answer of an earlier pay-out, "
                                       "still waiting for %2")
                            .arg(a.asked)
                            .arg(m_result.asked));
            lateAnswer(run, a);
            return;
        }
        // Other live dispenses are searched too: a late answer reaches whichever instance the link
        // delivers to.
        for (CashDispense *other : liveDispenses()) {
            if (other == this)
                continue;
            if (const int run = other->lateRunFor(a.asked); run >= 0) {
                SetErrorLog(QStringLiteral("CashDispense: answer for %1 is the late answer of an earlier dispense, "
                                           "still waiting for %2")
                                .arg(a.asked)
                                .arg(m_result.asked));
                other->lateAnswer(run, a);
                return;
            }
        }
    }
    // The machine refused the command; it is sent again, and each resend is counted in sends.
    if (a.result == QLatin1String("2")) {
        ++m_retry;
        if (m_retry > kMaxSends) {
            if (m_hooks.sms)
                m_hooks.sms(settings().CurPosNO + kDispenseRefusedSms);
            giveUp(DispenseEnd::Refused);
            return;
        }
        if (!m_link || !m_link->isConnected() || !m_link->send(m_command)) {
            SetErrorLog(QStringLiteral("CashDispense: link down at resend %1").arg(m_retry));
            if (m_link)
                m_link->Timer2.start();
            // The link failed after at least one send, so giveUp keeps a late run in case the
            // machine still pays.
            giveUp(DispenseEnd::LinkDown);
            return;
        }
        m_result.sends = m_retry;
        if (m_hooks.resendShown)
            m_hooks.resendShown(m_retry);
        return;
    }
    // A final answer for an amount no late run asked for reaches takeFinal, where the reading
    // marks it foreign and the pay-out ends Unsure.
    if (final)
        takeFinal(a);
    // any other result: nothing; the wait goes on
}

bool CashDispense::claimsReply(const QString &reply) const
{
    // Only an instance done waiting and holding late runs takes replies this way; a waiting one
    // gets its answers through CashRun.
    if (m_late.empty() || m_waiting)
        return false;
    if (!m_partial.isEmpty() && !reply.contains(QLatin1Char('$')))
        return true;
    const DispenseAnswer a = parseDispenseAnswer(reply, m_machineType);
    if (!a.valid || !isFinal(a.result))
        return false;
    // A cut final answer is claimed so its rest can follow; a complete one only when a late run
    // matches it.
    return !dispenseAnswerComplete(reply) || lateRunFor(a.askedNumeric ? a.asked : -1) >= 0;
}

void CashDispense::unsure(DispenseResult &r, const DispenseReading &reading)
{
    r.end = DispenseEnd::Unsure;
    // Nothing is booked as paid or unpaid: the amounts are left to staff.
    r.paid = 0;
    r.unpaid = 0;
    r.counts = DispenseCounts();
    r.doubt = reading.doubt;
    r.claimed = reading.claimed;
    SetErrorLog(QStringLiteral("CashDispense: pay-out of %1 answered, not believed (%2): staff settle it")
                    .arg(r.asked)
                    .arg(reading.doubt));
    if (m_hooks.sms)
        m_hooks.sms(settings().CurPosNO + kDispenseUnsureSms);
}

void CashDispense::takeFinal(const DispenseAnswer &a)
{
    const DispenseReading reading = readDispenseAnswer(a, m_result.asked, m_machineType);
    if (reading.end == DispenseEnd::Unsure) {
        // finish() sets paid to asked for unpaid 0, and unsure() then resets it to 0, so this
        // order is required.
        finish(DispenseEnd::Unsure, 0, DispenseCounts());
        unsure(m_result, reading);
        return;
    }
    // the outcome first; the alarm may wait on the network
    finish(reading.end, reading.unpaid, reading.counts);
    if (a.result == QLatin1String("1") && m_hooks.sms)
        m_hooks.sms(settings().CurPosNO + kDispenseShortSms);
}

void CashDispense::finish(DispenseEnd end, int unpaid, const DispenseCounts &counts)
{
    m_waiting = false;
    m_partial.clear();
    m_result.end = end;
    m_result.unpaid = unpaid;
    // Example: asked 5000 with unpaid 700 books 4300 paid.
    m_result.paid = m_result.asked - unpaid;
    m_result.counts = counts;
    CashReplyRegistry::instance().endWaiting(this);
    if (m_loop)
        m_loop->quit();
}

void CashDispense::giveUp(DispenseEnd end)
{
    // Unpaid is the whole amount, so a give-up books nothing as paid.
    finish(end, m_result.asked, DispenseCounts());
    // The machine may still pay out what it was asked; its answer is taken once.
    if (m_result.sends > 0) {
        // A copy of the result, with its intent, so the late answer can be booked on the right
        // record.
        m_late.push_back(LateRun{m_result});
        CashReplyRegistry::instance().addScreen(this);
    }
}

int CashDispense::lateRunFor(int asked) const
{
    // The first late run asking that amount; a negative amount matches the first of any.
    for (size_t i = 0; i < m_late.size(); ++i)
        if (asked < 0 || m_late[i].result.asked == asked)
            return int(i);
    return -1;
}

void CashDispense::lateAnswer(int run, const DispenseAnswer &a)
{
    // Removed before it is read, so a repeated answer is not booked twice.
    DispenseResult late = m_late[size_t(run)].result;
    m_late.erase(m_late.begin() + run);
    if (m_late.empty())
        CashReplyRegistry::instance().removeScreen(this);
    const DispenseReading reading = readDispenseAnswer(a, late.asked, m_machineType);
    if (reading.end == DispenseEnd::Unsure) {
        unsure(late, reading);
    } else {
        late.counts = reading.counts;
        late.unpaid = reading.unpaid;
        late.paid = reading.paid;
        late.end = reading.end;
        SetErrorLog(QStringLiteral("CashDispense: late answer after the give-up, %1 of %2 paid out")
                        .arg(late.paid)
                        .arg(late.asked));
        if (late.paid > 0 && m_hooks.sms)
            m_hooks.sms(settings().CurPosNO + QStringLiteral("키오스크에서 잔액배출 지연응답 ")
                        + QString::number(late.paid));
    }
    // The hook gets the result as settled from the late answer: booked amounts, or Unsure with the
    // doubt.
    if (m_hooks.late)
        m_hooks.late(late);
}
