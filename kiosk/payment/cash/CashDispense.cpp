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
    QString f = CutString_c(fields, n).trimmed();
    f.remove(QLatin1Char(','));
    bool good = false;
    const int v = f.toInt(&good);
    if (ok)
        *ok = good;
    return good ? v : 0;
}

} // namespace

DispenseAnswer parseDispenseAnswer(const QString &reply, int machineType)
{
    DispenseAnswer a;
    const int at = reply.indexOf(QStringLiteral("$04"));
    if (at < 0)
        return a;
    const QString fields = reply.mid(at);
    a.valid = true;
    a.result = CutString_c(fields, 3).trimmed();
    bool askedOk = false, paidOk = false;
    a.asked = countField(fields, 4, &askedOk);
    a.paid = countField(fields, 5, &paidOk);
    a.numeric = askedOk && paidOk;
    if (machineType == 0)
        a.counts.RETURN_100 = countField(fields, 6);
    else if (machineType == 1)
        a.counts.RETURN_500 = countField(fields, 7);
    a.counts.RETURN_1000 = countField(fields, 8);
    return a;
}

CashDispense::CashDispense(CashLink *link, QWidget *window, int machineType, int limitMs, Hooks hooks)
    : m_link(link), m_window(window), m_machineType(machineType), m_limitMs(qMax(1, limitMs)),
      m_hooks(std::move(hooks))
{
    liveDispenses().push_back(this);
}

CashDispense::~CashDispense()
{
    auto &all = liveDispenses();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
    CashReplyRegistry::instance().forget(this);
}

DispenseResult CashDispense::run(int won)
{
    m_result = DispenseResult();
    closeLate();
    m_result.asked = qMax(0, won);
    if (won <= 0)
        return m_result;

    TCASH_MACHINE &cmd = CashLinkState.CASH_MACHINE_PARAM;
    cmd = TCASH_MACHINE();
    cmd.COMM = QStringLiteral("$04");
    cmd.PARAM_CNT = 1;
    cmd.PARAM_1 = QString::number(won);
    cmd.ETXSTR = QStringLiteral("\r\n");
    m_retry = 1;

    CashReplyWait wait(this);
    if (m_link && m_link->isConnected() && m_hooks.asked && !m_hooks.asked(won)) {
        SetErrorLog(QStringLiteral("CashDispense: not on record, %1 not paid out").arg(won));
        giveUp(DispenseEnd::NotAsked);
        return m_result;
    }
    if (!m_link || !m_link->isConnected() || !m_link->sendCommand()) {
        SetErrorLog(QStringLiteral("CashDispense: link down, %1 not paid out").arg(won));
        giveUp(DispenseEnd::LinkDown);
        return m_result;
    }
    m_result.sends = 1;
    SetErrorLog(QStringLiteral("CashDispense: ") + CashLinkState.CASH_MACHINE_SEND_DATA.trimmed());

    // The limit runs from the first command; resends do not extend it.
    m_waiting = true;
    QEventLoop loop;
    SystemWaitClock systemClock;
    WaitClock &clock = m_clock ? *m_clock : systemClock;
    const qint64 firstSent = clock.nowMs();
    m_loop = &loop;
    // a wake-up may come a little early: it is set again for what is left
    for (qint64 left = m_limitMs; m_waiting && left > 0; left = m_limitMs - (clock.nowMs() - firstSent)) {
        clock.wakeIn(left, [&loop] { loop.quit(); });
        if (loop.exec() < 0)
            break; // the program is ending: no loop runs any more
    }
    clock.cancelWake();
    m_loop = nullptr;
    if (m_waiting) {
        SetErrorLog(QStringLiteral("CashDispense: no answer within %1 ms").arg(m_limitMs));
        giveUp(DispenseEnd::Silent);
    }
    return m_result;
}

void CashDispense::CashRun(const QString &reply)
{
    SetErrorLog(QStringLiteral("Main:") + reply);
    const DispenseAnswer a = parseDispenseAnswer(reply, m_machineType);
    if (!a.valid)
        return;
    if (!m_waiting) {
        if (m_lateOpen && (a.result == QLatin1String("0") || a.result == QLatin1String("1")))
            lateAnswer(a);
        return;
    }
    // A final answer naming another amount than this one asked, which an earlier dispense
    // that gave up did ask, is that one's late answer: taken here it would book one pay-out
    // as the other.
    if ((a.result == QLatin1String("0") || a.result == QLatin1String("1")) && a.asked > 0 &&
        a.asked != m_result.asked) {
        for (CashDispense *other : liveDispenses()) {
            if (other != this && other->m_lateOpen && other->m_result.asked == a.asked) {
                SetErrorLog(QStringLiteral("CashDispense: answer for %1 is the late answer of an earlier dispense, "
                                           "still waiting for %2")
                                .arg(a.asked)
                                .arg(m_result.asked));
                other->lateAnswer(a);
                return;
            }
        }
    }
    if (a.result == QLatin1String("2")) {
        ++m_retry;
        if (m_retry > kMaxSends) {
            if (m_hooks.sms)
                m_hooks.sms(settings().CurPosNO + kDispenseRefusedSms);
            giveUp(DispenseEnd::Refused);
            return;
        }
        if (!m_link || !m_link->isConnected() || !m_link->resend()) {
            SetErrorLog(QStringLiteral("CashDispense: link down at resend %1").arg(m_retry));
            if (m_link)
                m_link->Timer2.start();
            giveUp(DispenseEnd::LinkDown);
            return;
        }
        m_result.sends = m_retry;
        if (m_hooks.resendShown)
            m_hooks.resendShown(m_retry);
        return;
    }
    if (a.result == QLatin1String("0") || a.result == QLatin1String("1"))
        takeFinal(a);
    // any other result: nothing; the wait goes on
}

bool CashDispense::claimsReply(const QString &reply) const
{
    if (!m_lateOpen || m_waiting)
        return false;
    const DispenseAnswer a = parseDispenseAnswer(reply, m_machineType);
    return a.valid && (a.result == QLatin1String("0") || a.result == QLatin1String("1"));
}

void CashDispense::takeFinal(const DispenseAnswer &a)
{
    if (a.result == QLatin1String("0")) {
        finish(DispenseEnd::Paid, 0, a.counts);
        return;
    }
    const int unpaid = unpaidOf(a);
    m_result.overpaid = a.numeric && a.paid > m_result.asked;
    // the outcome first; the alarm may wait on the network
    if (unpaid <= 0)
        finish(DispenseEnd::Paid, 0, a.counts);
    else
        finish(DispenseEnd::Short, unpaid, a.counts);
    if (m_hooks.sms)
        m_hooks.sms(settings().CurPosNO + kDispenseShortSms);
}

// What a shortage answer leaves owed of the amount this dispense asked for. A paid figure
// that cannot be read or is negative is not believed: all of it is owed; one above the
// amount asked pays it in full. Worked in 64 bits, whatever the machine writes.
int CashDispense::unpaidOf(const DispenseAnswer &a) const
{
    const qint64 asked = m_result.asked;
    if (!a.numeric || a.paid < 0) {
        SetErrorLog(QStringLiteral("CashDispense: shortage answer without a believable paid amount (%1 of %2), "
                                   "all %3 owed")
                        .arg(a.paid)
                        .arg(a.asked)
                        .arg(asked));
        return int(asked);
    }
    return int(asked - qMin<qint64>(a.paid, asked));
}

void CashDispense::finish(DispenseEnd end, int unpaid, const DispenseCounts &counts)
{
    m_waiting = false;
    m_result.end = end;
    m_result.unpaid = unpaid;
    m_result.paid = m_result.asked - unpaid;
    m_result.counts = counts;
    CashReplyRegistry::instance().endWaiting(this);
    if (m_loop)
        m_loop->quit();
}

void CashDispense::giveUp(DispenseEnd end)
{
    finish(end, m_result.asked, DispenseCounts());
    // The machine may still pay out what it was asked; its answer is taken once.
    m_lateOpen = m_result.sends > 0;
    if (m_lateOpen)
        CashReplyRegistry::instance().addScreen(this);
}

void CashDispense::closeLate()
{
    m_lateOpen = false;
    CashReplyRegistry::instance().removeScreen(this);
}

void CashDispense::lateAnswer(const DispenseAnswer &a)
{
    closeLate();
    DispenseResult late = m_result;
    late.counts = a.counts;
    const int unpaid = a.result == QLatin1String("0") ? 0 : unpaidOf(a);
    late.unpaid = unpaid;
    late.paid = m_result.asked - unpaid;
    late.end = unpaid > 0 ? DispenseEnd::Short : DispenseEnd::Paid;
    late.overpaid = a.result == QLatin1String("1") && a.numeric && a.paid > m_result.asked;
    const QString text = QStringLiteral("CashDispense: late answer after the give-up, %1 of %2 paid out")
                             .arg(late.paid)
                             .arg(late.asked);
    SetErrorLog(text);
    if (late.paid > 0 && m_hooks.sms)
        m_hooks.sms(settings().CurPosNO + QStringLiteral("키오스크에서 잔액배출 지연응답 ") + QString::number(late.paid));
    if (m_hooks.late)
        m_hooks.late(late);
}
