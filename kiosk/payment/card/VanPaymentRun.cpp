#include "payment/card/VanPaymentRun.h"

#include "adapters/ClientCall.h"
#include "core/store/BusinessDay.h"
#include "core/runtime/Log.h"
#include "core/settings/Settings.h"
#include "adapters/AdapterCommon.h"
#include "payment/PaymentCommit.h"
#include "payment/PaymentOutcome.h"
#include "sale/MoneyGuard.h"
#include "sale/OpenOrder.h"

AdapterContext adapterContextFromSettings()
{
    const TSettings &s = settings();
    AdapterContext ctx;
    ctx.VANGB = s.VANGB;
    ctx.TermNO = s.TermNO;
    ctx.CurPosNO = s.CurPosNO;
    ctx.SALEORIGIN = businessDay().SALEORIGIN;
    ctx.TavrinCompanyCode = s.TavrinCompanyCode;
    return ctx;
}

VanRequest cardSaleRequest(const TORDER_REC_AMT &order, int months)
{
    VanRequest r;
    r.kind = kCardApproval;
    r.total = order.ACCEPT_AMT;
    r.supply = order.NET;
    r.vat = order.VAT;
    r.taxFree = order.NONET;
    r.service = order.SVC;
    r.installment = months;
    return r;
}

VanRequest cashSaleRequest(const TORDER_REC_AMT &order, const QString &identity, const QString &tradeValue)
{
    VanRequest r = cardSaleRequest(order, 0);
    r.kind = kCashApproval;
    r.identity = identity;
    r.purpose = tradeValue;
    return r;
}

VanRequest cancelRequest(int kind, const CancelTarget &t)
{
    VanRequest r;
    r.kind = kind;
    r.total = t.pay;
    r.supply = t.net;
    r.vat = t.vat;
    r.taxFree = t.nonet;
    r.service = t.svc;
    r.monthDiv = t.monthDiv;
    r.approvalNo = t.apprNo;
    r.approvalDate = t.apprDate;
    r.identity = t.identity;
    r.purpose = t.tradeValue;
    return r;
}

int monthsOfHint(const QString &hint)
{
    bool ok = false;
    const int months = hint.section(QLatin1Char('|'), 0, 0).toInt(&ok);
    return ok ? months : 0;
}

QString cashReceiptKindWord(const QString &tradeValue)
{
    return tradeValue == QLatin1String("0") ? QStringLiteral("소비자소득공제") : QStringLiteral("사업자지출증빙");
}

VanPaymentRun::VanPaymentRun(const AdapterContext &ctx, QSqlDatabase db, const TORDER_REC_AMT &record,
                             const OpenOrderRef &order)
    : m_ctx(ctx)
    , m_db(std::move(db))
    , m_record(record)
    , m_order(order)
    , m_adapter(newVanExchange(ctx.VANGB))
{
}

VanPaymentRun::~VanPaymentRun()
{
    unload();
}

void VanPaymentRun::unload()
{
    if (m_running || !m_loaded || !m_adapter)
        return;
    m_adapter->UnloadClient();
    m_loaded = false;
}

void VanPaymentRun::abort()
{
    if (!m_adapter || !m_running)
        return;
    // where the client has no abort the call runs to its end, and what it brings is kept
    m_adapter->abortCall();
}

VanRunResult VanPaymentRun::run(const VanRequest &request, int cancelledKey)
{
    VanRunResult result;
    if (!m_adapter || m_running)
        return result;
    m_running = true;
    if (m_adapter->loadsPerRun() && !m_loaded) {
        m_loaded = m_adapter->LoadClient();
        if (!m_loaded) {
            m_running = false;
            result.state = VanRunState::LoadFailed;
            result.message = QString::fromUtf8(kModuleLoadFailed);
            return result;
        }
    }
    result = runLoaded(request, cancelledKey);
    m_running = false;
    return result;
}

moneyguard::Request vanGuardRequest(const AdapterContext &ctx, const TORDER_REC_AMT &record, const OpenOrderRef &order,
                                    const VanAdapter &adapter, const VanRequest &request)
{
    const bool card = isCardKind(request.kind);
    const bool cancel = isCancelKind(request.kind);
    QList<QPair<QString, QString>> keys{
        {QStringLiteral("request"), cancel ? QStringLiteral("cancel") : QStringLiteral("approval")},
        {QStringLiteral("terminal"), ctx.TermNO.trimmed()},
        {QStringLiteral("months"), QString::number(request.installment)}};
    if (cancel)
        keys << qMakePair(QStringLiteral("approval"), request.approvalNo.trimmed())
             << qMakePair(QStringLiteral("approvalDate"), request.approvalDate.trimmed());
    if (!card)
        keys << qMakePair(QStringLiteral("purpose"), request.purpose)
             << qMakePair(QStringLiteral("identity"), request.identity.trimmed());
    // What a cancellation of this request needs should it never be answered: its amounts and the
    // network's own names of it.
    const QHash<QString, QString> reference = adapter.requestReference();
    if (!reference.isEmpty()) {
        keys << qMakePair(QStringLiteral("supply"), QString::number(request.supply))
             << qMakePair(QStringLiteral("vat"), QString::number(request.vat))
             << qMakePair(QStringLiteral("taxFree"), QString::number(request.taxFree))
             << qMakePair(QStringLiteral("service"), QString::number(request.service));
        QStringList names = reference.keys();
        names.sort();
        for (const QString &name : names)
            keys << qMakePair(QStringLiteral("ref.") + name, reference.value(name));
    }
    using moneyguard::Effect;
    const Effect effect = card ? (cancel ? Effect::CardCancel : Effect::CardCharge)
                               : (cancel ? Effect::CashReceiptCancel : Effect::CashReceipt);
    const QString network = QStringLiteral("VAN%1").arg(ctx.VANGB);
    if (order.isNone()) // manager mode: no open order is paid; a cancellation names what it undoes
        return moneyguard::Request::forThing({moneyguard::Thing::Sale, {}}, effect, request.total, network,
                                             payintent::keyText(keys),
                                             cancel ? request.approvalNo.trimmed() : QString());
    return moneyguard::Request::forOrder(record, effect, order.tableNo, request.total, network,
                                         payintent::keyText(keys));
}

bool VanPaymentRun::guardLetsAsk(const VanRequest &request, VanRunResult &result, qint64 *intent) const
{
    moneyguard::MoneyGuard guard(m_db);
    const moneyguard::Ticket ticket = guard.begin(vanGuardRequest(m_ctx, m_record, m_order, *m_adapter, request));
    *intent = ticket.id;
    if (ticket.asked())
        return true;
    const bool cancel = isCancelKind(request.kind);
    const moneyguard::Verdict &v = ticket.verdict;
    switch (v.go) {
    case moneyguard::Go::Done:
        if (cancel && v.earlier.rowKey > 0) {
            result.state = VanRunState::Approved;
            result.key = v.earlier.rowKey;
            result.message = QString::fromUtf8(kAlreadyCancelled);
        } else {
            result.state = VanRunState::CancelNotStored;
            result.message = QString::fromUtf8(kCancelNotStored);
        }
        break;
    case moneyguard::Go::Busy:
        result.state = VanRunState::Refused;
        result.message = QString::fromUtf8(cancel ? kCancelPending : kChargePending);
        break;
    default:
        result.state = VanRunState::Refused;
        result.message = QString::fromUtf8(kNotAsked);
        break;
    }
    SetErrorLog(QStringLiteral("%1 승인번호=%2: ").arg(result.message, request.approvalNo.trimmed()) + v.why);
    return false;
}

// A cancellation given up at its time limit may still be answered (KSNET): its late approval is
// stored against the row it cancels and settles this run's record, and a late end without one
// settles it too (no word at all: with staff).
void VanPaymentRun::keepLateCancel(int kind, int cancelledKey, qint64 intent) const
{
    VanLateRun late;
    late.cancelledKey = cancelledKey;
    QSqlDatabase db = m_db;
    late.store = [db, kind, intent](const std::function<int(ApprovalStore &)> &save, const VanAnswer &a) {
        const qint64 key = commitPayment(
            db, OpenOrderRef{}, isCardKind(kind) ? PaymentKeyColumn::CardSeq : PaymentKeyColumn::CashSeq,
            [&](ApprovalStore &store, QString *) { return qint64(save(store)); },
            [&](const QString &error) {
                vancommon::RejectingStore lost(error);
                save(lost);
            },
            intent);
        if (key <= 0) {
            moneyguard::MoneyGuard(db).settle(
                intent, payintent::State::Staff,
                payintent::keyText({{QStringLiteral("approval"), a.approvalNo},
                                    {QStringLiteral("date"), a.dateTime},
                                    {QStringLiteral("why"), QStringLiteral("late approval, not stored")}}));
        }
        return int(key);
    };
    late.ended = [db, intent](bool answered, const QString &message) {
        if (answered)
            moneyguard::MoneyGuard(db).settle(intent, payintent::State::Refused, message.left(200));
        else
            moneyguard::MoneyGuard(db).settle(
                intent, payintent::State::Staff,
                payintent::keyText({{QStringLiteral("why"), QStringLiteral("no answer: outcome unknown")}}));
    };
    m_adapter->keepForLateAnswer(late);
}

// A charge given up at its time limit may still be approved (KSNET): the late approval is stored
// on its own (no order's key: staff book it, with this very row) and goes onto this run's
// record with its number and amount, and staff are called at once. An approval already stored
// under its number (staff booked it meanwhile) is not stored again. A late refusal ends the
// record: nothing was charged.
void VanPaymentRun::keepLateCharge(const VanRequest &request, qint64 intent) const
{
    VanLateRun late;
    QSqlDatabase db = m_db;
    const int kind = request.kind;
    const qint64 asked = request.total;
    const QString posNo = m_ctx.CurPosNO;
    const QString terminal = m_ctx.TermNO;
    late.store = [db, kind, intent, asked, posNo, terminal](const std::function<int(ApprovalStore &)> &save,
                                                            const VanAnswer &a) {
        const bool card = isCardKind(kind);
        const AnsweredAmount said = readAnsweredAmount(a.amount);
        const qint64 won = said.readable ? said.won : asked;
        qint64 key =
            card ? storedApprovalRow(db, {posNo, a.approvalNo, terminal, a.dateTime.trimmed().left(8), false}) : 0;
        if (key <= 0)
            key = commitPayment(
                db, OpenOrderRef{}, card ? PaymentKeyColumn::CardSeq : PaymentKeyColumn::CashSeq,
                [&](ApprovalStore &store, QString *) { return qint64(save(store)); },
                [&](const QString &error) {
                    vancommon::RejectingStore lost(error);
                    save(lost);
                },
                0);
        QList<QPair<QString, QString>> facts{{QStringLiteral("why"), QStringLiteral("approved late")},
                                             {QStringLiteral("late"), QStringLiteral("approved")},
                                             {QStringLiteral("approval"), a.approvalNo.trimmed()},
                                             {QStringLiteral("date"), a.dateTime.trimmed()},
                                             {QStringLiteral("answered"), QString::number(won)}};
        if (key > 0)
            facts << qMakePair(QStringLiteral("row"), QString::number(key));
        moneyguard::MoneyGuard(db).toStaff(intent, payintent::keyText(facts), key > 0 ? key : 0);
        paymentoutcome::lateApproval(card ? QStringLiteral("카드") : QStringLiteral("현금영수증"), a.approvalNo, won);
        return int(key);
    };
    late.ended = [db, intent](bool answered, const QString &message) {
        if (answered)
            moneyguard::MoneyGuard(db).settleLate(intent, payintent::State::Refused,
                                                  (QStringLiteral("refused late: ") + message).left(200));
    };
    m_adapter->keepForLateAnswer(late);
}

void VanPaymentRun::keepUnknown(const VanRequest &request, int cancelledKey, qint64 intent, VanRunResult &result,
                                const QString &why) const
{
    const int kind = request.kind;
    const bool cancel = isCancelKind(kind);
    result.state = VanRunState::Unknown;
    result.message = QString::fromUtf8(cancel ? kCancelUnknown : kChargePending);
    SetErrorLog(QStringLiteral("%1 %2 금액=%3 승인번호=%4 원거래키=%5 응답=%6")
                    .arg(result.message, cancel ? QStringLiteral("취소") : QStringLiteral("승인"))
                    .arg(request.total)
                    .arg(request.approvalNo.trimmed())
                    .arg(cancelledKey)
                    .arg(result.answer.message.trimmed().left(80)));
    if (cancel && m_adapter->isCallPending())
        return; // the call still runs: its late end settles it
    const QString noWord = payintent::keyText(
        {{QStringLiteral("why"), why.isEmpty() ? QStringLiteral("no answer: outcome unknown") : why}});
    moneyguard::MoneyGuard guard(m_db);
    // A charge of the open order at a network that can cancel an unanswered request stays open:
    // the next start reverses it with that cancellation (until then nothing more is charged).
    if (kind == kCardApproval && !m_order.isNone() && !m_adapter->requestReference().isEmpty()) {
        guard.addKeys(intent, noWord);
        return;
    }
    guard.settle(intent, payintent::State::Staff, noWord);
}

VanRunResult VanPaymentRun::runLoaded(const VanRequest &request, int cancelledKey)
{
    VanRunResult result;
    const int kind = request.kind;
    m_adapter->InitProtocol(kind, m_ctx);
    if (!m_adapter->requestReady(kind)) {
        result.state = VanRunState::NoTransactionId;
        return result;
    }
    m_adapter->FillRequest(request);
    if (const QString line = m_adapter->requestLogLine(); !line.isEmpty())
        SetErrorLog(line);

    // What is asked of the network is on record before it is asked: a kill during the call
    // leaves the request for the next start, never a charge nobody knows of. Nothing is asked
    // while an earlier request of the same approval (or of the order) is not known, and a
    // cancellation already made is never asked again.
    qint64 intent = 0;
    if (!guardLetsAsk(request, result, &intent))
        return result;
    if (isCancelKind(kind))
        keepLateCancel(kind, cancelledKey, intent);
    else
        keepLateCharge(request, intent);
    const bool sent = send(kind);
    // the answer read once: its end, the record, the row and the sale all go by it
    const VanVerdict verdict = m_adapter->verdict(kind);
    result.answer = m_adapter->answer(kind);
    result.answer.approved = verdict.approved();
    result.message = result.answer.message;
    if (verdict.end == VanEnd::NoWord) {
        // No word: it may have reached the network. Never settled as refused, and nothing more is
        // asked for the approval (or the order) until its outcome is known.
        keepUnknown(request, cancelledKey, intent, result, verdict.why);
        return result;
    }
    if (!verdict.approved()) {
        // refused by the network, or never sent: nothing happened, it may be asked again
        result.state = VanRunState::Refused;
        const VanNetworkRow *row = networkRow(m_adapter->network());
        if (!sent && row && row->rules().unsentIsNotDelivered)
            result.state = VanRunState::NotDelivered;
        const QString end = QLatin1String(vanEndWord(verdict.end));
        moneyguard::MoneyGuard(m_db).refused(intent, (end + QStringLiteral(": ") + result.message).left(200));
        return result;
    }
    const AnsweredAmount said = verdict.amount;
    if (said.differsFrom(request.total)) {
        otherAmount(request, intent, said, result);
        return result;
    }
    // A charge of the customer's order whose approval the store cannot take is kept on the kiosk's
    // disk and stored with its record once the store answers: the order is paid, and sold from the
    // store as it comes back.
    ApprovalHold hold{m_record.ORDER_TIME};
    const bool mayHold = !isCancelKind(kind) && m_order.tableNo == openorder::kKioskTable;
    result.key = commitVanPayment(m_db, m_order, *m_adapter, kind, m_ctx, cancelledKey, intent, request.total,
                                  mayHold ? &hold : nullptr);
    result.held = hold.held;
    if (result.key <= 0 && !hold.held)
        moneyguard::MoneyGuard(m_db).toStaff(
            intent, payintent::keyText({{QStringLiteral("approval"), result.answer.approvalNo},
                                        {QStringLiteral("date"), result.answer.dateTime},
                                        {QStringLiteral("why"), QStringLiteral("approved, not stored")}}));
    if (isCancelKind(kind) && result.key <= 0) {
        result.state = VanRunState::CancelNotStored;
        result.message = QString::fromUtf8(kCancelNotStored);
        SetErrorLog(QStringLiteral("%1 승인번호=%2 원거래키=%3 카드=%4")
                        .arg(result.message, result.answer.approvalNo)
                        .arg(cancelledKey)
                        .arg(maskSensitive(result.answer.cardNo)));
        return result;
    }
    result.state = VanRunState::Approved;
    return result;
}

bool VanPaymentRun::send(int kind)
{
    VanAdapter *adapter = m_adapter.get();
    return sendsOnWorker(adapter->network())
               ? clientcall::runOnWorker([adapter, kind] { return adapter->SendProtocol(kind) ? 1 : 0; }) != 0
               : adapter->SendProtocol(kind);
}

namespace {

// A part of the asked amounts in the same proportion as `approved` to `asked`.
qint64 share(qint64 part, qint64 approved, qint64 asked)
{
    if (asked <= 0 || part <= 0)
        return 0;
    return qint64(static_cast<__int128>(part) * approved / asked);
}

} // namespace

void VanPaymentRun::otherAmount(const VanRequest &request, qint64 intent, const AnsweredAmount &said,
                                VanRunResult &result)
{
    const int kind = request.kind;
    const bool cancel = isCancelKind(kind);
    const VanAnswer a = result.answer;
    const QString answered = said.readable ? QString::number(said.won) : a.amount.trimmed().left(40);
    moneyguard::MoneyGuard guard(m_db);
    result.state = VanRunState::OtherAmountHeld;
    result.message = QString::fromUtf8(cancel ? kCancelOtherAmount : kOtherAmountHeld);
    auto log = [&](const QString &what) {
        SetErrorLog(
            QStringLiteral("%1 (%2) 요청금액=%3 응답금액=%4 승인번호=%5 승인일시=%6 카드=%7")
                .arg(result.message, what)
                .arg(request.total)
                .arg(answered, a.approvalNo.trimmed(), a.dateTime.trimmed(), maskSensitive(a.cardNo.trimmed())));
    };
    if (cancel) {
        // Not the cancellation of the sale: neither stored nor marked; staff find out what the
        // network did. (No "approval" key: the guard keeps further cancellations back as unknown.)
        guard.toStaff(intent, payintent::keyText({{QStringLiteral("why"), QStringLiteral("cancelled another amount")},
                                                  {QStringLiteral("asked"), QString::number(request.total)},
                                                  {QStringLiteral("answered"), answered},
                                                  {QStringLiteral("cancelApproval"), a.approvalNo.trimmed()},
                                                  {QStringLiteral("date"), a.dateTime.trimmed()}}));
        log(QStringLiteral("취소"));
        return;
    }
    QList<QPair<QString, QString>> facts{{QStringLiteral("why"), QStringLiteral("approved another amount")},
                                         {QStringLiteral("asked"), QString::number(request.total)},
                                         {QStringLiteral("answered"), answered},
                                         {QStringLiteral("approval"), a.approvalNo.trimmed()},
                                         {QStringLiteral("date"), a.dateTime.trimmed()}};
    // With staff first: a kill from here on leaves the facts, and nothing more is charged.
    guard.toStaff(intent, payintent::keyText(facts));
    // The approval as the network made it, on its own: no order's key, so no sale takes it.
    const qint64 row = commitVanPayment(m_db, OpenOrderRef{}, *m_adapter, kind, m_ctx, 0, 0);
    if (row > 0) {
        facts << qMakePair(QStringLiteral("row"), QString::number(row));
        guard.toStaff(intent, payintent::keyText(facts), row);
    }
    if (!said.readable || said.won <= 0 || a.approvalNo.trimmed().isEmpty()) {
        log(QStringLiteral("취소할 수 없음"));
        return;
    }
    // Cancelled again for exactly what it approved.
    CancelTarget t;
    t.pay = said.won;
    t.net = share(request.supply, said.won, request.total);
    t.vat = share(request.vat, said.won, request.total);
    t.nonet = share(request.taxFree, said.won, request.total);
    t.svc = share(request.service, said.won, request.total);
    t.monthDiv = a.monthDiv.trimmed().isEmpty() ? QStringLiteral("%1").arg(request.installment, 2, 10, QLatin1Char('0'))
                                                : a.monthDiv.trimmed();
    t.apprNo = a.approvalNo.trimmed();
    t.apprDate = a.dateTime.trimmed().left(8);
    t.tradeValue = request.purpose;
    t.identity = request.identity;
    const int backKind = isCardKind(kind) ? kCardCancel : kCashCancel;
    const VanRequest back = cancelRequest(backKind, t);
    // a client made for one request (Smartro's control) is made again; a loaded library stays
    if (m_adapter->loadsPerRun() && !m_adapter->LoadClient()) {
        log(QString::fromUtf8(kModuleLoadFailed));
        return;
    }
    m_adapter->InitProtocol(backKind, m_ctx);
    m_adapter->FillRequest(back);
    moneyguard::Request asked = vanGuardRequest(m_ctx, m_record, OpenOrderRef{}, *m_adapter, back);
    asked.keys += QLatin1Char(';') + payintent::keyText({{QStringLiteral("reverses"), QString::number(intent)}});
    const moneyguard::Ticket ticket = guard.begin(asked);
    if (!ticket.asked()) {
        log(QStringLiteral("취소요청 기록실패: ") + ticket.verdict.why);
        return;
    }
    send(backKind);
    const VanAnswer c = m_adapter->answer(backKind);
    const VanVerdict undone = m_adapter->verdict(backKind);
    if (undone.approved() && !undone.amount.differsFrom(said.won)) {
        const qint64 cd =
            commitVanPayment(m_db, OpenOrderRef{}, *m_adapter, backKind, m_ctx, int(row), ticket.id, said.won);
        if (cd > 0 && row > 0) {
            facts << qMakePair(QStringLiteral("reversed"), QString::number(cd));
            guard.settleLate(intent, payintent::State::Refused, payintent::keyText(facts), row);
            result.state = VanRunState::OtherAmount;
            result.message = QString::fromUtf8(kOtherAmountReversed);
            log(QStringLiteral("승인취소 ") + c.approvalNo.trimmed());
            return;
        }
        if (cd <= 0)
            guard.toStaff(ticket.id,
                          payintent::keyText({{QStringLiteral("approval"), c.approvalNo.trimmed()},
                                              {QStringLiteral("date"), c.dateTime.trimmed()},
                                              {QStringLiteral("why"), QStringLiteral("approved, not stored")}}));
        log(QStringLiteral("승인취소 저장실패 ") + c.approvalNo.trimmed());
        return;
    }
    if (undone.approved()) {
        guard.toStaff(ticket.id,
                      payintent::keyText({{QStringLiteral("why"), QStringLiteral("cancelled another amount")},
                                          {QStringLiteral("asked"), QString::number(said.won)},
                                          {QStringLiteral("answered"), c.amount.trimmed().left(40)},
                                          {QStringLiteral("cancelApproval"), c.approvalNo.trimmed()}}));
    } else if (undone.end == VanEnd::NoWord) {
        const QString why = undone.why.isEmpty() ? QStringLiteral("no answer: outcome unknown") : undone.why;
        guard.toStaff(ticket.id, payintent::keyText({{QStringLiteral("why"), why}}));
    } else {
        const QString end = QLatin1String(vanEndWord(undone.end));
        guard.settle(ticket.id, payintent::State::Refused, (end + QStringLiteral(": ") + c.message).left(200));
    }
    log(QStringLiteral("승인취소 안됨: ") + c.message.trimmed().left(60));
}

void applyCardApproval(TORDER_REC_AMT &order, const VanAdapter &exchange, const VanAnswer &answer, qint64 key)
{
    order.CARDSEQ = int(key);
    order.CARD_AMT = order.ACCEPT_AMT;
    order.CARD_APPR_NO = answer.approvalNo;
    order.CARD_DATE = answer.dateTime;
    order.MONTHDIV = answer.monthDiv;
    // some networks name the card on the receipt from more of their answer than `answer` carries
    order.CARD_NAME = exchange.cardNameOnReceipt(answer);
    order.CARD_NO = answer.cardNo;
    // the network's own amount where its answer names one (an approval of another one never gets
    // here), separators read
    const AnsweredAmount approved = readAnsweredAmount(answer.amount);
    if (approved.readable)
        order.CARD_AMT = int(approved.won);
}

void applyCashApproval(TORDER_REC_AMT &order, const VanAnswer &answer, qint64 key)
{
    order.CASHSEQ = int(key);
    order.CASH_APPR_NO = answer.approvalNo;
    order.CARD_DATE = answer.dateTime;
    order.MONTHDIV = answer.monthDiv;
    order.CARD_NAME = answer.cardName;
    order.CARD_NO = answer.cardNo;
}
