// The start-up pass over the intent records an interruption left open, before the open order
// is resumed. What an answer already stored shows is settled; what nobody can know any more
// is never asked again nor forgotten: it goes to staff (manager mode) with every fact, with
// an SMS alarm, and an order whose charge is unknown is not charged again until staff say.
// A row the pass cannot read is logged and left to staff as it stands; start-up goes on.
#include "checkout/StartupRecovery.h"
#include "core/store/OrderRecord.h"

#include "checkout/CheckoutChange.h"
#include "checkout/CheckoutOrderStore.h"
#include "checkout/SaleOutputs.h"
#include "payment/HeldApprovals.h"
#include "core/store/DataModule.h"
#include "core/store/StoreTransaction.h"
#include "sale/SqlSteps.h"
#include "sale/OpenOrderPoints.h"

#include "payment/cash/CashDispense.h"
#include "payment/cash/CashPayback.h"
#include "checkout/ChargeReversal.h"
#include "checkout/CheckoutScreen.h"
#include "sale/OpenOrder.h"
#include "core/text/Common.h"
#include "core/settings/KioskSettings.h"
#include "core/settings/Language.h"
#include "core/runtime/Log.h"
#include "core/text/Message.h"
#include "core/settings/Settings.h"
#include "core/devices/CashLink.h"
#include "core/devices/CashReplyRegistry.h"
#include "payment/cash/CashPaymentWait.h"
#include "sale/MoneyGuard.h"
#include "core/runtime/WaitClock.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLocale>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QTimer>
#include "core/settings/PointService.h"

namespace {

using namespace checkoutscreen;

// The most a cash acceptance can have taken without its count on record: one note, the
// largest the acceptor takes.
constexpr int kMostUncounted = 50000;

// The start-up pays back notes taken after the last count on record (the language on view).
QString paybackUnloggedText(int won)
{
    return shownWord("기록되지 않은 투입금 %1원을 돌려드립니다.", "The %1 won inserted and not counted is given back.")
        .arg(QLocale().toString(won));
}

// What the open order's header holds of its payments, when it is the intent's order.
struct HeaderKeys
{
    bool found = false;
    int cardSeq = 0, cashSeq = 0, advSeq = 0, pointSeq = 0;
    QString couponNo;
};

HeaderKeys headerOf(QSqlDatabase db, const payintent::Intent &i)
{
    HeaderKeys h;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT CARDSEQ, CASHSEQ, ADVSEQ, POINTSEQ, COUPONNO FROM HTABLE_SUB WHERE POSNO = ? AND "
                             "TABLENO = ? AND DLNAME = ?"));
    q.addBindValue(i.posNo.toInt());
    q.addBindValue(i.tableNo);
    q.addBindValue(i.ordStamp);
    if (!q.exec() || !q.next())
        return h;
    h.found = true;
    h.cardSeq = q.value(0).toInt();
    h.cashSeq = q.value(1).toInt();
    h.advSeq = q.value(2).toInt();
    h.pointSeq = q.value(3).toInt();
    h.couponNo = q.value(4).toString().trimmed();
    return h;
}

bool changeJournalled(QSqlDatabase db, const payintent::Intent &i)
{
    QSqlQuery q(db);
    q.prepare(
        QStringLiteral("SELECT COUNT(*) FROM KIOSK_CASH WHERE ORDSTAMP = ? AND POSNO = ? AND SALEGB IN ('1', '3')"));
    q.addBindValue(i.ordStamp);
    q.addBindValue(i.posNo);
    return q.exec() && q.next() && q.value(0).toInt() > 0;
}

// The change of the order the journal shows paid out (asked less what went on a voucher);
// unreadable counts as none.
int changePaidOut(QSqlDatabase db, const payintent::Intent &i)
{
    QSqlQuery q(db);
    q.prepare(
        QStringLiteral("SELECT SUM(COALESCE(REQ_AMT, 0) - COALESCE(RES_AMT, 0)) FROM KIOSK_CASH WHERE ORDSTAMP = ? "
                       "AND POSNO = ? AND SALEGB IN ('1', '3')"));
    q.addBindValue(i.ordStamp);
    q.addBindValue(i.posNo);
    if (!q.exec() || !q.next())
        return 0;
    return qMax(0, q.value(0).toInt());
}

// A cash acceptance recorded after `i` on this kiosk, in any state: the machine's figure may be
// its. Unreadable counts as one.
bool laterAcceptance(QSqlDatabase db, const payintent::Intent &i)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT COUNT(*) FROM PAY_INTENT WHERE POSNO = ? AND ID > ? AND (KIND = 'ACCEPT' OR "
                             "EFFECT = 'ACCEPT')"));
    q.addBindValue(i.posNo);
    q.addBindValue(i.id);
    return !q.exec() || !q.next() || q.value(0).toInt() > 0;
}

// The answer a stored row gives the intent: the row's key, 0 when nothing of it is stored.
// Only a row of the record's own effect answers it, and only when its keys say that effect
// too: a record that says two things (a voucher payout whose keys say change) is damaged and
// never settled from a row of another purpose.
qint64 storedAnswer(QSqlDatabase db, const payintent::Intent &i)
{
    if (i.ordStamp.isEmpty() || i.damaged())
        return 0;
    const HeaderKeys h = headerOf(db, i);
    const QString &e = i.effect;
    if (e == QLatin1String("CARD") || e == QLatin1String("VORLA"))
        return h.cardSeq;
    if (e == QLatin1String("CASHRCPT"))
        return h.cashSeq;
    if (e == QLatin1String("PREPAID"))
        return h.advSeq;
    if (e == QLatin1String("POINTS")) {
        const QString coupon = payintent::keyValue(i.keys, QStringLiteral("coupon"));
        if (!coupon.isEmpty())
            return h.couponNo == coupon ? qMax(1, h.pointSeq) : 0;
        return h.pointSeq;
    }
    if (e == QLatin1String("CHANGE"))
        return changeJournalled(db, i) ? 1 : 0;
    return 0;
}

// The "$05" stop as a question: how much the acceptor took in since its last accept.
class AcceptanceProbe : public ICashReplyReceiver
{
public:
    explicit AcceptanceProbe(CashLink *link)
        : m_link(link)
    {
    }
    ~AcceptanceProbe() override { CashReplyRegistry::instance().forget(this); }

    // The amount the machine says it took in; false when it did not say within `limitMs`.
    bool ask(int limitMs, int *taken)
    {
        CashReplyWait wait(this);
        if (!m_link || !m_link->isConnected() || !m_link->send(cashCommand(QStringLiteral("$05"))))
            return false;
        QEventLoop loop;
        m_loop = &loop;
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
        QElapsedTimer clock;
        clock.start();
        for (qint64 left = limitMs; !m_answered && left > 0; left = limitMs - clock.elapsed()) {
            limit.start(int(left));
            if (loop.exec() < 0)
                break;
        }
        m_loop = nullptr;
        // an answer that came before the limit was acted on counts, however busy the machine
        if (!m_answered && m_link)
            m_link->takeArrived();
        *taken = m_taken;
        return m_answered && m_ok;
    }
    void CashRun(const QString &reply) override
    {
        SetErrorLog(QStringLiteral("start-up probe: ") + reply);
        const qsizetype at = reply.indexOf(QStringLiteral("$05"));
        if (at < 0 || m_answered)
            return;
        const QString fields = reply.mid(at);
        m_answered = true;
        m_ok = CutString_c(fields, 3).trimmed() == QLatin1String("0");
        bool numeric = false;
        m_taken = CutString_c(fields, 4).trimmed().toInt(&numeric);
        m_ok = m_ok && numeric && m_taken >= 0;
        if (m_loop)
            m_loop->quit();
    }
    QWidget *cashReplyWindow() const override { return nullptr; }

private:
    CashLink *m_link;
    QEventLoop *m_loop = nullptr;
    bool m_answered = false, m_ok = false;
    int m_taken = 0;
};

} // namespace

StartupRecovery::StartupRecovery(CheckoutOrderStore &store, CheckoutChange &change, SaleOutputRunner &outputs,
                                 CashLink *cash)
    : m_store(store)
    , m_change(change)
    , m_outputs(outputs)
    , m_cash(cash)
{
}

// A reversal that goes to the network's client, on a thread of its own.
struct StartupRecovery::ReversalRun
{
    ChargeReversal reversal;
    std::unique_ptr<QThread> thread;
};

StartupRecovery::~StartupRecovery()
{
    if (m_clock)
        m_clock->cancelWake();
    if (!m_reversal || !m_reversal->thread)
        return;
    // The call is bounded by the client's own wait, as its network's row says. Answered, it is
    // settled; otherwise the record stays worked on and the next start leaves it to staff, as
    // after any stop.
    const int longest = m_reversal->reversal.longestCallSeconds();
    if (m_reversal->thread->wait(QDeadlineTimer(std::chrono::seconds(longest)))) {
        m_reversal->reversal.finish(m_store.database());
        return;
    }
    SetErrorLog(QStringLiteral("reversal still out at the end: ") + payintent::describe(m_reversal->reversal.intent()));
    (void)m_reversal.release(); // its thread still uses it
}

bool StartupRecovery::chargeBlocked() const
{
    // a refusal the store could not take when it came is settled first, where it answers now
    payintent::settleUnasked(m_store.database());
    return payintent::blocksOrder(m_store.database(), settings().CurPosNO, m_store.order().record().ORDER_TIME);
}

bool StartupRecovery::cashBlocked() const
{
    return payintent::cashMachineBusy(m_store.database(), settings().CurPosNO);
}

int StartupRecovery::reverseNoWordCharges()
{
    // one at a time: the card client takes one call at a time
    if (m_reversal)
        return 0;
    QSqlDatabase db = m_store.database();
    bool ok = false;
    const QList<payintent::Intent> rows = payintent::unsettled(db, settings().CurPosNO, &ok);
    int taken = 0;
    for (const payintent::Intent &i : rows) {
        if (!payintent::reversible(i, true))
            continue;
        ++taken;
        SetErrorLog(QStringLiteral("charge with no word, reversed now: ") + payintent::describe(i));
        auto run = std::make_unique<ReversalRun>();
        if (!run->reversal.prepare(db, i)) {
            // not buildable: staff settle it, never asked again
            toStaff(payintent::byId(db, i.id), QStringLiteral("no answer, its reversal did not go through"), true);
            continue;
        }
        if (!run->reversal.sendsBeside()) {
            // a client that waits in a loop of its own on this thread
            run->reversal.send();
            m_reversal = std::move(run);
            reversalAnswered();
            return taken;
        }
        ChargeReversal *reversal = &run->reversal;
        run->thread.reset(QThread::create([reversal] { reversal->send(); }));
        QObject::connect(
            run->thread.get(), &QThread::finished, &m_answers, [this] { reversalAnswered(); }, Qt::QueuedConnection);
        m_reversal = std::move(run);
        m_reversal->thread->start();
        return taken;
    }
    return taken;
}

void StartupRecovery::reversalAnswered()
{
    const std::unique_ptr<ReversalRun> run = std::move(m_reversal);
    if (!run)
        return;
    if (run->thread)
        run->thread->wait(); // finished: only the thread's own exit remains
    QSqlDatabase db = m_store.database();
    if (run->reversal.finish(db) == ChargeReversal::End::NotReversed)
        // refused, or no word again: staff settle it, never asked again
        toStaffWith(payintent::byId(db, run->reversal.intent().id), run->reversal.staffFacts(), true);
    reverseNoWordCharges(); // the next one, if any
}

void StartupRecovery::setReversalClock(WaitClock *clock)
{
    if (m_clock)
        m_clock->cancelWake();
    m_clock = clock;
    if (m_looking)
        lookForReversalsLater();
}

void StartupRecovery::lookForReversalsLater()
{
    m_looking = true;
    if (!m_clock) {
        m_systemClock = std::make_unique<SystemWaitClock>();
        m_clock = m_systemClock.get();
    }
    m_clock->wakeIn(kReversalEveryMs, [this] {
        reverseNoWordCharges();
        lookForReversalsLater();
    });
}

void StartupRecovery::toStaff(const payintent::Intent &intent, const QString &why, bool alarm)
{
    toStaffWith(intent, payintent::keyText({{QStringLiteral("why"), why}}), alarm);
}

void StartupRecovery::toStaffWith(const payintent::Intent &intent, const QString &given, bool alarm)
{
    const QString why = payintent::keyValue(given, QStringLiteral("why"));
    const QString facts = given + (intent.result.isEmpty() ? QString() : QLatin1Char(';') + intent.result);
    moneyguard::MoneyGuard(m_store.database()).toStaff(intent.id, facts, intent.rowKey);
    SetErrorLog(QStringLiteral("직원확인 필요: ") + why + QLatin1Char(' ') + payintent::describe(intent));
    if (alarm)
        m_store.window().devices().SMS_MSG_Send(settings().CurPosNO + QStringLiteral("키오스크 결제확인필요 ")
                                                + payintent::kindWord(intent.kind) + QLatin1Char(' ')
                                                + QString::number(intent.amount));
}

// The start-up, in this order:
//  1. cash rows held on disk through an outage reach the journal, so the pass reads the
//     change the machine did pay as paid (a row still refused stays held and counts so); the
//     approvals held so reach the store with their key in the order and their record settled;
//  2. every intent left open is settled from what is stored, probed (a cash acceptance) or
//     handed to staff;
//  3. the open order is resumed (FirstAction),
//  4. and one paid before the restart is finished as a sale.
namespace {
QString g_numberTakenOverFrom;
}

void StartupRecovery::setNumberTakenOverFrom(const QString &kiosk)
{
    g_numberTakenOverFrom = kiosk;
}

StartOutcome StartupRecovery::startUp()
{
    SetErrorLog(QStringLiteral("start-up: held cash rows"));
    m_change.flushHeldRows();
    SetErrorLog(QStringLiteral("start-up: held approvals"));
    HeldApprovals().flush(m_store.database());
    if (!g_numberTakenOverFrom.isEmpty()) {
        SetErrorLog(QStringLiteral("start-up: POS %1 taken over from %2: its open payment records and stored order "
                                   "are left to it and to staff")
                        .arg(settings().CurPosNO.trimmed(), g_numberTakenOverFrom));
        lookForReversalsLater();
        return StartOutcome::NoOrder;
    }
    SetErrorLog(QStringLiteral("start-up: payment records"));
    payintent::settleUnasked(m_store.database());
    recoverAtStart();
    lookForReversalsLater();
    SetErrorLog(QStringLiteral("start-up: stored order"));
    // Without a cart (a checkout made for the pass alone) no order can be put back.
    if (!m_store.cart())
        return StartOutcome::NoOrder;
    return resumeStored();
}

StartOutcome StartupRecovery::resumeStored()
{
    if (!resumeOrder())
        return StartOutcome::NoOrder;
    return m_finishPaid && m_finishPaid() ? StartOutcome::OrderFinished : StartOutcome::OrderResumed;
}

void StartupRecovery::recoverAtStart()
{
    QSqlDatabase db = m_store.database();
    bool ok = false;
    const QList<payintent::Intent> rows = payintent::unsettled(db, settings().CurPosNO, &ok);
    if (!ok) {
        SetErrorLog(QStringLiteral("start-up: payment records not read, nothing recovered"));
        return;
    }
    for (const payintent::Intent &i : rows)
        recoverIntent(i);
    if (cashBlocked())
        SetErrorLog(
            QStringLiteral("start-up: a pay-out of unknown outcome holds the cash machine until staff settle it"));
}

void StartupRecovery::recoverIntent(const payintent::Intent &i)
{
    QSqlDatabase db = m_store.database();
    if (i.damaged()) {
        // shown to staff as it stands; nothing is done with it
        SetErrorLog(QStringLiteral("결제기록 손상, 직원확인: ") + payintent::describe(i));
        return;
    }
    if (i.state == payintent::State::Working) {
        // A probe of a cash acceptance cut off before it asked any pay-back moved no money:
        // the machine is asked again. Once a pay-back of it is on record, staff settle it.
        if (i.kind == payintent::Kind::Accept && i.result == QLatin1String("probe") && !paybackAsked(db, i)) {
            SetErrorLog(QStringLiteral("start-up: probe of an acceptance cut off, asked again ")
                        + payintent::describe(i));
            probeAcceptance(i);
            return;
        }
        toStaff(i, QStringLiteral("interrupted while the kiosk settled it"), true);
        return;
    }
    if (i.state != payintent::State::Open)
        return; // already staff's
    switch (i.kind) {
    case payintent::Kind::Outputs: {
        // A pre-order's sale is their source: its payment screen prints them when shown.
        if (i.tableNo > openorder::kKioskTable)
            return;
        // The open order is their source: the resume runs them. Without it they cannot run.
        openorder::StoredOrder order;
        QString error;
        if (i.tableNo == openorder::kKioskTable && openorder::readOpenOrder(db, i.posNo, order, &error) && order.found
            && order.header.dlName.left(14) == i.ordStamp)
            return;
        toStaff(i, QStringLiteral("outputs of a sale not printed, its order is gone: check the kitchen"), true);
        return;
    }
    case payintent::Kind::Accept: probeAcceptance(i); return;
    case payintent::Kind::Card:
    case payintent::Kind::CashReceipt:
    case payintent::Kind::Vorla:
    case payintent::Kind::Prepaid:
    case payintent::Kind::Points:
    case payintent::Kind::Payout:
    case payintent::Kind::Unknown: break;
    }
    if (const qint64 key = storedAnswer(db, i); key > 0) {
        moneyguard::MoneyGuard(db).settle(i.id, payintent::State::Done, QStringLiteral("answer found stored"), key);
        SetErrorLog(QStringLiteral("start-up: answered before the restart ") + payintent::describe(i));
        return;
    }
    switch (i.kind) {
    case payintent::Kind::Payout:
        if (clearsNoteLog(i)) {
            // The order's notes went to the machine to be paid back; whether they came out
            // nobody knows. The note log no longer counts them as held (a cancel would pay
            // them again): staff settle them, and the customer is told to call staff.
            if (clearPaybackForStaff(db, i, QStringLiteral("pay-back asked, its outcome unknown: never paid again"))) {
                m_store.window().devices().SMS_MSG_Send(settings().CurPosNO + QStringLiteral("키오스크 결제확인필요 ")
                                                        + payintent::kindWord(i.kind) + QLatin1Char(' ')
                                                        + QString::number(i.amount));
                // the start-up waits on no box: the words are on the message line (and in the log)
                SetErrorLog(paybackUnknownText(i.amount));
                m_store.window().say(paybackUnknownText(i.amount), true);
            }
            return;
        }
        toStaff(i, QStringLiteral("pay-out asked, its outcome unknown: never paid again"), true);
        return;
    case payintent::Kind::Points:
        // The call was out at the kill and its answer never came: the service may have used the
        // points. As after its silence in a running kiosk, the order takes no money until staff
        // settle it (the customer would pay that part twice).
        toStaff(i,
                i.effect == QLatin1String("POINTS")
                    ? QStringLiteral("no answer before the restart: outcome unknown")
                    : QStringLiteral("use at the points service not known to the order"),
                true);
        return;
    case payintent::Kind::Card:
    case payintent::Kind::CashReceipt:
    case payintent::Kind::Vorla:
    case payintent::Kind::Prepaid:
    case payintent::Kind::Accept:
    case payintent::Kind::Outputs:
    case payintent::Kind::Unknown: {
        QString reversalFacts;
        if (reverseUnansweredCharge(db, i, &reversalFacts))
            return;
        if (!reversalFacts.isEmpty()) {
            toStaffWith(payintent::byId(db, i.id), reversalFacts, true);
            return;
        }
        toStaff(i, QStringLiteral("request asked, no answer on record: the order is not charged until staff settle it"),
                true);
        return;
    }
    }
}

// Whether a pay-back of the notes an acceptance's probe found was asked (it is recorded for
// the order after the acceptance); unreadable records count as asked.
bool StartupRecovery::paybackAsked(QSqlDatabase db, const payintent::Intent &acceptance)
{
    bool ok = false;
    const QList<payintent::Intent> rows =
        payintent::ofThing(db, acceptance.posNo, QStringLiteral("ORDER"), acceptance.ordStamp, &ok);
    if (!ok)
        return true;
    for (const payintent::Intent &r : rows)
        if (r.id > acceptance.id && r.effect == QLatin1String("PAYBACK"))
            return true;
    return false;
}

// The notes the acceptor took after the last count on record are given back: the machine
// is asked ("$05") what it took; the order keeps what its note log holds.
void StartupRecovery::probeAcceptance(const payintent::Intent &i)
{
    QSqlDatabase db = m_store.database();
    CashLink *link = m_cash;
    if (!link || !link->isConnected()) {
        toStaff(i, QStringLiteral("cash acceptance interrupted, the machine could not be asked"), true);
        return;
    }
    // The machine says what it took since its last accept: only the newest acceptance's notes.
    if (laterAcceptance(db, i)) {
        const openorder::NoteCount n = openorder::lastNoteCount(db, i.posNo, i.ordStamp, i.tableNo);
        toStaff(i,
                QStringLiteral("cash acceptance left open before a later one: the machine's figure is not its own; "
                               "before %1, due %2, the note log %3: nothing paid back")
                    .arg(payintent::keyValue(i.keys, QStringLiteral("before")),
                         payintent::keyValue(i.keys, QStringLiteral("due")))
                    .arg(n.total()),
                true);
        return;
    }
    // Found again in this state with a pay-back of it asked, the next start leaves it to staff.
    if (!moneyguard::MoneyGuard(db).settle(i.id, payintent::State::Working, QStringLiteral("probe")))
        return;
    int taken = 0;
    AcceptanceProbe probe(link);
    if (!probe.ask(qMin(cashWaitRuleSetting().limitMs, 15000), &taken)) {
        toStaff(i, QStringLiteral("cash acceptance interrupted, the machine did not say what it took"), true);
        return;
    }
    const openorder::NoteCount n = openorder::lastNoteCount(db, i.posNo, i.ordStamp, i.tableNo);
    bool beforeRead = false;
    const int before = payintent::keyValue(i.keys, QStringLiteral("before")).toInt(&beforeRead);
    // The record and the machine are believed only as far as the note log bears them out.
    if (!beforeRead || before < 0 || before > n.total()) {
        toStaff(i,
                QStringLiteral("cash acceptance record says %1 held before, the note log %2: nothing paid back")
                    .arg(payintent::keyValue(i.keys, QStringLiteral("before")))
                    .arg(n.total()),
                true);
        return;
    }
    const int logged = n.total() - before;
    // The machine's figure is what it took in and still holds: change it paid out of those
    // notes (on the journal) has left it. A store outage that kept the acceptance open after
    // the order was paid and its change given leaves exactly that difference.
    const int paidOut = changePaidOut(db, i);
    const int unlogged = taken + paidOut - logged;
    QList<QPair<QString, QString>> facts{{QStringLiteral("machine"), QString::number(taken)},
                                         {QStringLiteral("logged"), QString::number(logged)}};
    if (paidOut > 0)
        facts << qMakePair(QStringLiteral("change"), QString::number(paidOut));
    QString result = payintent::keyText(facts);
    // At most the one note counted as the kiosk died goes uncounted, and notes come in
    // thousands: more, or less than the log holds, is an answer nobody can pay back on.
    if (unlogged < 0 || unlogged > kMostUncounted || unlogged % 1000 != 0) {
        toStaff(i,
                QStringLiteral("the machine says it holds %1 (%2 paid out as change), the note log holds %3 of this "
                               "acceptance: nothing paid back")
                    .arg(taken)
                    .arg(paidOut)
                    .arg(logged),
                true);
        return;
    }
    if (unlogged == 0) {
        moneyguard::MoneyGuard(db).settle(i.id, payintent::State::Done, result);
        return;
    }
    SetErrorLog(QStringLiteral("start-up: %1 won taken after the last count of order %2, paid back")
                    .arg(unlogged)
                    .arg(i.ordStamp));
    m_store.window().say(paybackUnloggedText(unlogged), true); // the start-up waits on no box
    qint64 payout = 0;
    CashDispense::Hooks hooks;
    hooks.sms = [this](const QString &text) { m_store.window().devices().SMS_MSG_Send(text); };
    hooks.asked = [&](int won) {
        moneyguard::Request p = moneyguard::Request::forThing(
            moneyguard::For::order(i.ordStamp), moneyguard::Effect::Payback, won, QStringLiteral("CASH"),
            payintent::keyText({{QStringLiteral("command"), QStringLiteral("$04,1,%1").arg(won)}}));
        p.posNo = i.posNo;
        p.tableNo = i.tableNo;
        p.ordStamp = i.ordStamp;
        p.ordNo = i.ordNo;
        p.partOf = i.id;
        payout = moneyguard::MoneyGuard(db).begin(p).id;
        return payout > 0;
    };
    CashDispense dispense(link, m_store.window().get(), kioskSettings().CASH_MACHINE_TYPE,
                          cashWaitRuleSetting().limitMs, hooks);
    const DispenseResult r = dispense.run(unlogged);
    if (payout <= 0) {
        toStaff(i, QStringLiteral("notes not counted before the restart, their pay-back could not be asked"), true);
        return;
    }
    const QString outcome = payintent::keyText({{QStringLiteral("asked"), QString::number(r.asked)},
                                                {QStringLiteral("paid"), QString::number(r.paid)},
                                                {QStringLiteral("owed"), QString::number(r.unpaid)}});
    if (r.end == DispenseEnd::Paid) {
        moneyguard::MoneyGuard(db).settle(payout, payintent::State::Done, outcome);
    } else if (payout > 0) {
        payintent::Intent p = payintent::byId(db, payout);
        p.result = outcome;
        toStaff(p, QStringLiteral("notes not counted before the restart, not all paid back"), true);
    }
    result += QLatin1Char(';') + payintent::keyText({{QStringLiteral("payback"), QString::number(unlogged)}});
    moneyguard::MoneyGuard(db).settle(i.id, payintent::State::Done, result);
}

bool StartupRecovery::resumeOrder()
{
    SetErrorLog(QStringLiteral("FirstAction"));
    // cash rows and approvals kept on disk through an outage reach the store before anything reads it
    m_change.flushHeldRows();
    HeldApprovals().flush(m_store.database());
    const TKioskSettings &k = kioskSettings();
    const QString pos = settings().CurPosNO;
    QSqlDatabase db = m_store.database();
    openorder::StoredOrder order;
    QString error;
    if (!openorder::readOpenOrder(db, pos, order, &error)) {
        SetErrorLog(QStringLiteral("FirstAction: ") + error);
        return false;
    }
    if (!order.found)
        return false;
    const openorder::StoredHeader &h = order.header;
    // Its approval still only on disk: the order is not read as unpaid, it waits for the store.
    if (HeldApprovals().holdsOrder(h.dlName)) {
        SetErrorLog(QStringLiteral("FirstAction: order %1 waits for its held approval to be stored").arg(h.ordNo));
        return false;
    }
    // A sale whose outputs did not all run: they run now, then the order is gone.
    if (const payintent::Intent mark = m_outputs.pendingOf(h.dlName); mark.id > 0) {
        m_outputs.finishPending(order, mark);
        return false;
    }
    // The sale was saved but its open order could not be deleted: never offer it again.
    if (openorder::alreadySold(db, pos, h)) {
        SetErrorLog(QStringLiteral("FirstAction: order %1 already sold, open order deleted").arg(h.ordNo));
        if (!openorder::deleteOpenOrder(db, pos, &error))
            SetErrorLog(QStringLiteral("FirstAction: ") + error);
        return false;
    }
    bool stored = true;
    if (k.TAKEOUT_OPTION == 4) {
        // The next store writes the fee again, and would wipe the payment keys with it: an
        // order that holds a payment keeps its fee row and stays stored.
        const bool paid = h.hasPaymentKey() || openorder::lastNoteCount(db, pos, h.dlName).total() > 0;
        if (!paid) {
            StoreTransaction t(db);
            const bool dropped =
                t.began()
                && sqlsteps::run(db,
                                 QStringLiteral("DELETE FROM HTABLE WHERE POSNO = :POSNO AND TABLENO "
                                                "= :TABLENO AND STOCKCODE = '00000000'"),
                                 {{"POSNO", pos.trimmed().toInt()}, {"TABLENO", openorder::kKioskTable}}, &error)
                && t.commit();
            if (!dropped) {
                t.rollback();
                SetErrorLog(QStringLiteral("FirstAction: fee row not deleted ") + error);
            }
            stored = false;
        }
    }
    TORDER_REC_AMT &rec = m_store.order().record();
    openorder::putHeaderIntoRecord(h, rec);
    m_store.order().setTableNo(k.useTableNoSel ? h.orderInc : 0);

    m_store.cart()->loadLines(openorder::resumeLines(order.rows, k.KIOSK_Sale_TYPE == 1));
    openorder::restorePointUse(db, pos, settings().PointGB == PointService::Member && settings().useStockStamp, rec);
    openorder::restorePayments(db, pos, rec);
    m_store.order().setStored(stored);
    return true;
}
