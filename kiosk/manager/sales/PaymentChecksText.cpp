// What the unsettled-payments screen says of a record, in the words staff read: what it is,
// for which order or sale, at which network, what the kiosk knows and what it does not, how
// to find out whether money moved, and what each key books.
#include "manager/sales/PaymentChecks.h"

#include "adapters/VanAdapter.h"
#include "adapters/VanNetworks.h"
#include "adapters/VanTypes.h"
#include "core/settings/Settings.h"
#include "core/text/Particle.h"
#include "payment/PaymentOutcome.h"
#include "payment/vorla/VorlaApproval.h"

#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>

namespace paychecks {
namespace text {

using payintent::Intent;
using payintent::Kind;

// Formats with the Korean locale's digit grouping and adds the won sign, so 9000 reads "9,000원".
QString wonText(qint64 amount)
{
    return QLocale(QLocale::Korean).toString(amount) + QStringLiteral("원");
}

// Reads from the keys the request was sent with, while fact reads what came back or was learned
// afterwards. Both trim, so a value stored with padding still equals the literals callers compare
// it to.
QString key(const Intent &i, const char *name)
{
    return payintent::keyValue(i.keys, QLatin1String(name)).trimmed();
}

QString fact(const Intent &i, const char *name)
{
    return payintent::keyValue(i.result, QLatin1String(name)).trimmed();
}

// Only the exact, case-sensitive value "cancel" marks a cancellation; any other request value is
// treated as a charge or use.
bool cancelRequest(const Intent &i)
{
    return key(i, "request") == QLatin1String("cancel");
}

// Points, pay-outs, cash acceptances, outputs and unknown records are not charges; knowledge and
// howToCheck give them branches of their own.
bool isCharge(const Intent &i)
{
    return i.kind == Kind::Card || i.kind == Kind::Vorla || i.kind == Kind::Prepaid || i.kind == Kind::CashReceipt;
}

// The record is still the kiosk's own to act on: asked and not answered while the kiosk runs,
// or kept for the automatic cancellation of an unanswered request.
bool kioskActs(const Intent &i)
{
    // A damaged record never counts as the kiosk's own, whatever its state, so staff's keys stay
    // offered for it.
    return !i.damaged() && (i.state == payintent::State::Open || i.state == payintent::State::Working);
}

// A charge the network cancels by itself when it was never answered (its request's own
// reference is kept for that cancellation).
bool waitsForReversal(const Intent &i)
{
    // All four must hold. The reference test is a substring match on the stored keys text, so any
    // key containing "ref." qualifies.
    return kioskActs(i) && i.kind == Kind::Card && !cancelRequest(i) && i.keys.contains(QLatin1String("ref."));
}

// A charge given up with no word that its network approved after all: the answer is on the
// record (and, for a card, its approval row stored).
bool approvedLate(const Intent &i)
{
    // A late approval with no number is not treated as approved late; it falls through to the
    // other branches of knowledge.
    return fact(i, "late") == QLatin1String("approved") && !fact(i, "approval").isEmpty();
}

// An approval row found stored with nothing that names it, given a record for staff.
bool loneApproval(const Intent &i)
{
    // An exact match on the why text the record was written with; any other wording is not taken
    // as a lone approval.
    return fact(i, "why") == QLatin1String("approval stored with no record");
}

// "늦은 승인: 30012345, 9,000원"
QString lateWords(const Intent &i)
{
    // Uses the amount the network answered when it can be read, else the amount asked, so a
    // partial approval shows what was really approved.
    const AnsweredAmount said = readAnsweredAmount(fact(i, "answered"));
    return paymentoutcome::lateApprovalWords(fact(i, "approval"), said.readable ? said.won : i.amount);
}

// Where the money went to be asked: the network by its name; a pay-out or acceptance is the
// cash machine's and a prepaid card the prepaid server's, whatever name the writer gave.
QString where(const Intent &i)
{
    // The record's own network name is ignored for these kinds; only card, Vorla, points and other
    // records are named by i.network.
    if (i.kind == Kind::Payout || i.kind == Kind::Accept)
        return networkName(QStringLiteral("CASH"));
    if (i.kind == Kind::Prepaid)
        return QStringLiteral("선불카드 서버");
    return networkName(i.network);
}

// What the record is: "신용카드 결제", "거스름돈 지급", ...
QString what(const Intent &i)
{
    // A damaged record whose kind is still readable keeps its kind's name below; only an
    // unreadable kind gets the generic words.
    if (i.damaged() && i.kind == Kind::Unknown)
        return QStringLiteral("알 수 없는 기록");
    QString w;
    switch (i.kind) {
    case Kind::Card:
        w = cancelRequest(i) ? QStringLiteral("신용카드 승인취소") : QStringLiteral("신용카드 결제");
        break;
    case Kind::CashReceipt:
        w = cancelRequest(i) ? QStringLiteral("현금영수증 취소") : QStringLiteral("현금영수증 발급");
        break;
    case Kind::Vorla: w = cancelRequest(i) ? QStringLiteral("Vorla 결제 취소") : QStringLiteral("Vorla 결제"); break;
    case Kind::Prepaid: w = cancelRequest(i) ? QStringLiteral("선불카드 취소") : QStringLiteral("선불카드 결제"); break;
    case Kind::Points:
        w = cancelRequest(i) ? QStringLiteral("포인트·쿠폰 사용 취소") : QStringLiteral("포인트·쿠폰 사용");
        break;
    case Kind::Payout:
        // Effects are tested in this order. A CHANGE effect whose purpose key says payback
        // therefore reads as 투입금 반환, and any effect not matched, CHANGE included, reads as 거스름돈
        // 지급.
        if (i.effect == QLatin1String("REFUND"))
            w = QStringLiteral("환불금 지급");
        else if (i.effect == QLatin1String("VPAYOUT"))
            w = QStringLiteral("교환권 지급");
        else if (i.effect == QLatin1String("DISPENSE"))
            w = QStringLiteral("관리자 현금 출금");
        else if (i.effect == QLatin1String("PAYBACK") || key(i, "purpose") == QLatin1String("payback"))
            w = QStringLiteral("투입금 반환");
        else
            w = QStringLiteral("거스름돈 지급");
        break;
    case Kind::Accept: w = QStringLiteral("현금 투입"); break;
    case Kind::Outputs: w = QStringLiteral("영수증·주문서 출력"); break;
    case Kind::Unknown: w = QStringLiteral("알 수 없는 기록"); break;
    }
    // Both marks can apply: a preorder approval with no sale gets the prefix and the suffix.
    if (i.thing == QLatin1String("PREORDER"))
        w = QStringLiteral("사전주문 ") + w;
    if (approvalWithoutSale(i))
        w += QStringLiteral(" (판매 없는 승인)");
    return w;
}

// For which order, sale or voucher.
QString forWhat(const Intent &i)
{
    // A sale is named by its bill number when the keys hold one, else by its three-part key (date,
    // POS, sale number), else by the approval a cancellation names.
    if (i.thing == QLatin1String("SALE")) {
        const QString bill = key(i, "bill");
        if (!bill.isEmpty())
            return QStringLiteral("영수증번호 %1의 판매").arg(bill);
        const QStringList sale = i.thingKey.split(QLatin1Char('/'));
        // The date part gets six zeros so timeText reads it as midnight; left(10) keeps only
        // "yyyy-MM-dd". An unreadable date yields "시각 모름", which is shorter than ten characters
        // and stays whole.
        if (sale.size() == 3)
            return QStringLiteral("%1 POS %2 판매 %3번")
                .arg(timeText(sale.at(0) + QStringLiteral("000000")).left(10), sale.at(1), sale.at(2));
        // a cancellation the card dialog asked names the approval it undoes, not the sale
        if (!i.ref.trimmed().isEmpty())
            return QStringLiteral("승인번호 %1의 결제").arg(i.ref.trimmed());
        return QStringLiteral("지난 판매");
    }
    if (i.thing == QLatin1String("VOUCHER"))
        return QStringLiteral("교환권 %1").arg(i.thingKey);
    if (i.thing == QLatin1String("DRAWER"))
        return QStringLiteral("현금기 (주문 없음)");
    // An order is named when either its number or its stamp is known; a missing number shows 모름
    // and a missing stamp 시각 모름.
    if (i.ordNo > 0 || !i.ordStamp.isEmpty())
        return QStringLiteral("주문번호 %1 (주문 %2)")
            .arg(i.ordNo > 0 ? QString::number(i.ordNo) : QStringLiteral("모름"), timeText(i.ordStamp));
    return QStringLiteral("주문 모름");
}

// An effect as staff call it.
QString effectText(const QString &effect)
{
    // Built once on first call; an effect not in the table, or empty, is shown as 알 수 없는 처리 rather
    // than its raw code.
    static const QHash<QString, QString> kWords{
        {QStringLiteral("ACCEPT"), QStringLiteral("현금 투입")},
        {QStringLiteral("CHANGE"), QStringLiteral("거스름돈 지급")},
        {QStringLiteral("PAYBACK"), QStringLiteral("투입금 반환")},
        {QStringLiteral("REFUND"), QStringLiteral("환불금 지급")},
        {QStringLiteral("VPAYOUT"), QStringLiteral("교환권 지급")},
        {QStringLiteral("DISPENSE"), QStringLiteral("관리자 현금 출금")},
        {QStringLiteral("CARD"), QStringLiteral("신용카드 결제")},
        {QStringLiteral("CARDCANCEL"), QStringLiteral("신용카드 승인취소")},
        {QStringLiteral("VORLA"), QStringLiteral("Vorla 결제")},
        {QStringLiteral("VORLACANCEL"), QStringLiteral("Vorla 결제 취소")},
        {QStringLiteral("PREPAID"), QStringLiteral("선불카드 결제")},
        {QStringLiteral("PREPAIDCANCEL"), QStringLiteral("선불카드 취소")},
        {QStringLiteral("CASHRCPT"), QStringLiteral("현금영수증 발급")},
        {QStringLiteral("CASHRCPTCANCEL"), QStringLiteral("현금영수증 취소")},
        {QStringLiteral("POINTS"), QStringLiteral("포인트·쿠폰 사용")},
        {QStringLiteral("POINTSCANCEL"), QStringLiteral("포인트·쿠폰 사용 취소")},
        {QStringLiteral("OUTPUTS"), QStringLiteral("영수증·주문서 출력")}};
    return kWords.value(effect.trimmed(), QStringLiteral("알 수 없는 처리"));
}

// What part of a damaged record does not add up, in staff's words.
QString damageText(const Intent &i)
{
    switch (i.damage()) {
    case payintent::Damage::Kind: return QStringLiteral("무슨 기록인지(종류)를 읽을 수 없습니다");
    case payintent::Damage::State: return QStringLiteral("처리 상태를 읽을 수 없습니다");
    case payintent::Damage::Pos: return QStringLiteral("어느 키오스크(POS)의 기록인지 적혀 있지 않습니다");
    case payintent::Damage::Effect: return QStringLiteral("무엇에 무엇을 한 기록인지(대상과 처리)를 읽을 수 없습니다");
    // Re-derives the effect from the keys alone (kind, keys and order stamp on an empty record).
    // If that differs from the stored effect, both are named; if it matches, the purpose is what
    // does not fit. The particle helpers pick the Korean postposition for the word before them.
    case payintent::Damage::Keys: {
        Intent said;
        said.kind = i.kind;
        said.keys = i.keys;
        said.ordStamp = i.ordStamp;
        payintent::derive(said);
        if (said.effect != i.effect)
            return QStringLiteral("%1 기록되었는데 요청 내용은 %2 말합니다")
                .arg(particle::euroRo(effectText(i.effect)), particle::eulReul(effectText(said.effect)));
        return QStringLiteral("%1 기록되었는데 요청 내용의 용도가 그와 맞지 않습니다 (용도가 둘이거나 다른 처리의 "
                              "용도입니다)")
            .arg(particle::euroRo(effectText(i.effect)));
    }
    case payintent::Damage::NoOrder:
        return QStringLiteral("%1의 주문을 찾을 주문 시각이 없습니다").arg(effectText(i.effect));
    case payintent::Damage::None: break;
    }
    return {};
}

// What spoilt an approval the kiosk read as no word (the why of readVerdict), as staff read it;
// empty for any other why.
QString spoiltApprovalText(const QString &why)
{
    // The length case matches by prefix because the why carries its limit. Staff are shown
    // kApprovalNoWidth instead.
    if (why == QLatin1String("approved without an approval number"))
        return QStringLiteral("승인번호가 없어");
    if (why.startsWith(QLatin1String("approval number longer than")))
        return QStringLiteral("승인번호가 %1자보다 길어 (손상된 답)").arg(kApprovalNoWidth);
    if (why == QLatin1String("approved amount not readable"))
        return QStringLiteral("승인금액을 읽을 수 없어");
    return {};
}

// What the kiosk knows and what it does not.
QStringList knowledge(const Intent &i)
{
    // Branch order decides what staff read: damaged first, then a lone approval, a charge request,
    // a cancellation or points use, a pay-out, an acceptance, and outputs. A non-damaged record of
    // unknown kind gets no lines at all.
    const QString net = where(i);
    const QString amount = wonText(i.amount);
    const QString asked = timeText(i.created);
    const QString why = fact(i, "why");
    const QString code = fact(i, "code");
    // Falls back to the number of a cancellation's approval, so a cancellation's answer also
    // counts as a number the network gave.
    const QString approvalNo = networkApprovalNo(i);
    const QString approvalTime = networkApprovalTime(i);
    QStringList known, unknown;
    if (i.damaged()) {
        known << QStringLiteral("이 기록은 손상되었습니다: %1. 키오스크는 이 기록으로 아무것도 하지 않았습니다.")
                     .arg(damageText(i));
        unknown << QStringLiteral("돈이 오갔는지, 얼마가 오갔는지 모릅니다.");
    } else if (loneApproval(i)) {
        known << QStringLiteral("%1의 승인 (승인번호 %2, %3%4)이 저장되어 있으나 판매도, 취소도, 이 승인을 기다리는 "
                                "기록도 없습니다.")
                     .arg(net, approvalNo, amount,
                          approvalTime.isEmpty() ? QString()
                                                 : QStringLiteral(", 승인일시 %1").arg(timeText(approvalTime)));
        known << QStringLiteral(
            "승인됨을 누르면 저장된 이 승인을 판매 없는 승인으로 기록하고, 그 뒤 취소할 수 있습니다.");
        unknown << QStringLiteral("어느 주문의 결제였는지 모릅니다.");
    } else if (isCharge(i) && !cancelRequest(i)) {
        known << QStringLiteral("%1에 %2에 %3 %4 요청을 보냈습니다.").arg(asked, net, amount, what(i));
        // Within a charge, a late approval wins over every other finding. It is followed by a
        // spoilt approval, another amount, an unstored number, a pending automatic reversal, a
        // record still in the kiosk's hands, the two reversal failures, a bare code, and finally
        // no answer.
        if (approvedLate(i)) {
            known << QStringLiteral("키오스크가 답을 기다리다 그만둔 뒤 %1의 답이 왔습니다: %2%3.")
                         .arg(net, lateWords(i),
                              approvalTime.isEmpty() ? QString()
                                                     : QStringLiteral(" (승인일시 %1)").arg(timeText(approvalTime)));
            // A "row" fact above zero means the late approval's own row is already stored; an
            // empty or unreadable value reads as 0 and gives the second wording.
            known << (fact(i, "row").toLongLong() > 0
                          ? QStringLiteral("이 승인은 저장되어 있습니다: 승인됨을 누르면 저장된 이 승인으로 결제를 "
                                           "기록합니다 (다시 저장하지 않습니다).")
                          : QStringLiteral("승인됨을 누르면 이 승인번호로 결제를 기록합니다."));
        } else if (const QString spoilt = spoiltApprovalText(why); !spoilt.isEmpty()) {
            // an answer came, approving, but spoilt: nothing stored, never "no answer"
            known << QStringLiteral("%1의 답은 승인이었으나 %2 저장하지 않았습니다.").arg(net, spoilt);
            unknown << QStringLiteral("실제로 승인되었는지, 어떤 승인번호인지 모릅니다.");
        } else if (why.startsWith(QLatin1String("approved another amount"))) {
            known << QStringLiteral("%1의 답: 요청한 금액이 아닌 %2 승인%3.")
                         .arg(net, wonText(fact(i, "answered").toLongLong()),
                              approvalNo.isEmpty() ? QString() : QStringLiteral(" (승인번호 %1)").arg(approvalNo));
            unknown << QStringLiteral("그 승인이 취소되었는지 모릅니다.");
        } else if (!approvalNo.isEmpty()) {
            known << QStringLiteral("%1의 답: 승인 (승인번호 %2%3). 키오스크가 이 승인을 저장하지 못했습니다.")
                         .arg(net, approvalNo,
                              approvalTime.isEmpty() ? QString()
                                                     : QStringLiteral(", 승인일시 %1").arg(timeText(approvalTime)));
        } else if (waitsForReversal(i)) {
            known << QStringLiteral(
                         "답이 오지 않아, 키오스크가 이 요청을 %1에 자동으로 취소(망취소)합니다. 취소될 때까지 "
                         "이 목록에 남습니다.")
                         .arg(net);
            unknown << QStringLiteral("카드에서 돈이 빠져나갔는지 아직 모릅니다.");
        } else if (kioskActs(i)) {
            known << QStringLiteral("키오스크가 아직 답을 기다리거나, 다음 시작 때 이 기록을 다시 봅니다.");
            unknown << QStringLiteral("승인되었는지 아직 모릅니다.");
        } else if (why.startsWith(QLatin1String("no answer, its reversal refused"))) {
            const QString said = fact(i, "said");
            known << QStringLiteral("답이 오지 않아 키오스크가 %1에 자동 취소(망취소)를 보냈으나, %1의 답은 취소 "
                                    "거절입니다 (코드 %2%3).")
                         .arg(net, code.isEmpty() ? QStringLiteral("없음") : code,
                              said.isEmpty() ? QString() : QStringLiteral(", \"%1\"").arg(said));
            unknown << QStringLiteral("카드에서 돈이 빠져나갔는지 모릅니다.");
        } else if (why.startsWith(QLatin1String("no answer, nor to its reversal"))) {
            known << QStringLiteral("답이 오지 않아 키오스크가 %1에 자동 취소(망취소)를 보냈으나 그 취소에도 답이 "
                                    "없었습니다.")
                         .arg(net);
            unknown << QStringLiteral("카드에서 돈이 빠져나갔는지 모릅니다.");
        } else if (!code.isEmpty()) {
            // a late or unread end that did say something: what it said, never "no answer"
            const QString said = fact(i, "said");
            const QString words = said.isEmpty() ? QString() : QStringLiteral(", \"%1\"").arg(said);
            // For Vorla, a code that tongCodeEnd classes as Refused is stated as not paid with
            // nothing unknown. Any other code leaves the approval unknown.
            if (i.kind == Kind::Vorla && tongCodeEnd(true, code) == VanEnd::Refused) {
                known << QStringLiteral("%1의 답: 결제 안됨 (코드 %2%3).").arg(net, code, words);
            } else {
                known << QStringLiteral("%1의 답: 코드 %2%3, 승인번호 없음.").arg(net, code, words);
                unknown << QStringLiteral("승인되었는지 모릅니다.");
            }
        } else {
            unknown << QStringLiteral("승인되었는지 모릅니다: %1의 답을 받지 못했습니다.").arg(net);
        }
    } else if (isCharge(i) || i.kind == Kind::Points) {
        // The original approval is the record's ref when set, else the approval key the request
        // carried; with neither, the parenthesis is left out.
        const QString ref = i.ref.isEmpty() ? key(i, "approval") : i.ref;
        known << QStringLiteral("%1에 %2에 %3 %4 요청을 보냈습니다%5.")
                     .arg(asked, net, amount, what(i),
                          ref.isEmpty() ? QString() : QStringLiteral(" (원래 승인번호 %1)").arg(ref));
        // Only one extra line is added: another cancelled amount, a number from the answer, or for
        // points a missing answer; the unknown line is added in every case.
        if (why.startsWith(QLatin1String("cancelled another amount")))
            known << QStringLiteral("%1의 답: 다른 금액 %2 취소.").arg(net, wonText(fact(i, "answered").toLongLong()));
        else if (!approvalNo.isEmpty())
            known << QStringLiteral("%1의 답에 있던 번호: %2.").arg(net, approvalNo);
        else if (i.kind == Kind::Points && why.startsWith(QLatin1String("no answer")))
            known << QStringLiteral(
                         "%1의 답을 받지 못했습니다. 이 기록을 확인할 때까지 이 주문은 다른 결제를 받지 않습니다.")
                         .arg(net);
        unknown << (i.kind == Kind::Points ? QStringLiteral("포인트 서비스가 처리했는지, 주문에 반영되었는지 모릅니다.")
                                           : QStringLiteral("취소되었는지 모릅니다."));
    } else if (i.kind == Kind::Payout) {
        known << QStringLiteral("%1에 현금기에 %2 %3 요청을 보냈습니다.").arg(asked, amount, what(i));
        // While the kiosk is still on a pay-out only that is said; a disbelieved answer is said
        // only once the record is staff's.
        if (kioskActs(i))
            known << QStringLiteral("현금기가 아직 내보내는 중이거나, 다음 시작 때 키오스크가 이 기록을 다시 봅니다.");
        else if (why.startsWith(QLatin1String("answer not believed")))
            known << QStringLiteral("현금기의 답이 앞뒤가 맞지 않아 믿을 수 없습니다.");
        unknown << QStringLiteral("실제로 얼마가 나왔는지 모릅니다.");
    } else if (i.kind == Kind::Accept) {
        known << QStringLiteral("%1에 현금 투입(결제 %2)이 중간에 끊겼습니다.").arg(asked, amount);
        unknown << QStringLiteral("현금기가 받은 지폐가 얼마인지 모릅니다.");
    } else if (i.kind == Kind::Outputs) {
        known << QStringLiteral("판매는 저장되었습니다. 영수증과 주방 주문서가 다 나오지 않았습니다.");
        unknown << QStringLiteral("주방이 주문을 받았는지 모릅니다.");
    }
    // Everything known is listed before everything unknown, each line carrying its prefix, so the
    // facts screen reads in that order.
    QStringList lines;
    for (const QString &k : known)
        lines << QStringLiteral("· 아는 것: ") + k;
    for (const QString &u : unknown)
        lines << QStringLiteral("· 모르는 것: ") + u;
    return lines;
}

// How staff can learn whether money moved.
QString howToCheck(const Intent &i)
{
    const QString net = where(i);
    const QString when = timeText(i.created);
    const QString amount = wonText(i.amount);
    // With the kind unreadable, staff are pointed at both card and cash records, since either
    // could be involved.
    if (i.damaged() && i.kind == Kind::Unknown)
        return QStringLiteral(
            "이 시각 무렵의 카드 거래를 카드 결제망의 가맹점 거래 조회에서, 현금은 현금기의 자체 합계와 "
            "금고를 세어 찾아보세요. 확인한 뒤 기록을 닫으세요.");
    switch (i.kind) {
    case Kind::Card:
    case Kind::CashReceipt: {
        QString t =
            QStringLiteral("고객의 카드 승인 문자(또는 카드사 앱)에 %1 무렵 %2 %3 있는지 보세요. %4 가맹점 "
                           "거래 조회(또는 %4 고객센터)에서 이 단말기%5의 거래와 승인번호를 찾을 수 있습니다.")
                .arg(when, amount, particle::iGa(cancelRequest(i) ? QStringLiteral("취소") : QStringLiteral("승인")),
                     net, key(i, "terminal").isEmpty() ? QString() : QStringLiteral("(%1)").arg(key(i, "terminal")));
        // These prefixes are networkName's words for an unregistered or unknown network; with no
        // network to look up, only the customer's own card message is suggested.
        if (net.startsWith(QLatin1String("등록")) || net.startsWith(QLatin1String("알 수")))
            t = QStringLiteral("고객의 카드 승인 문자(또는 카드사 앱)에 %1 무렵 %2 승인이 있는지 보세요.")
                    .arg(when, amount);
        return t;
    }
    case Kind::Vorla:
        return QStringLiteral("고객 휴대폰의 Vorla 결제 내역에서 %1 무렵 %2 결제와 승인번호를 보세요. Vorla 가맹점 "
                              "관리 화면의 거래 내역에서도 찾을 수 있습니다.")
            .arg(when, amount);
    case Kind::Prepaid:
        return QStringLiteral(
                   "선불카드 서버의 사용 내역에서 %1 무렵 %2 사용이 있는지, 고객 카드의 잔액이 줄었는지 보세요.")
            .arg(when, amount);
    case Kind::Points: return QStringLiteral("%1의 사용 내역에서 %2 무렵의 사용·취소를 보세요.").arg(net, when);
    case Kind::Payout:
        return QStringLiteral(
            "현금기 배출구와 금고의 현금을 세고, 현금기 자체의 입출금 합계와 비교해 실제로 나온 금액을 "
            "알아내세요. 고객이 받은 금액도 물어보세요.");
    case Kind::Accept: return QStringLiteral("현금기 금고의 지폐를 세고 현금기 자체의 입금 합계와 비교하세요.");
    case Kind::Outputs:
        return QStringLiteral(
            "주방과 영수증 프린터에 이 주문이 나왔는지 보세요. 매출 화면에서 다시 출력할 수 있습니다.");
    // A non-damaged unknown record gets no advice; factsText then leaves the line out.
    case Kind::Unknown: break;
    }
    return {};
}

// One line per key: what it books.
QStringList keysText(const Offer &o)
{
    QStringList lines;
    // Matches Offer::first false, set while the kiosk acts itself, so no key text is shown.
    if (!o.first) {
        lines << QStringLiteral("처리할 키가 없습니다: 키오스크가 스스로 처리합니다.");
        return lines;
    }
    lines << QStringLiteral("· ") + o.firstText;
    if (o.second)
        lines << QStringLiteral("· ") + o.secondText;
    return lines;
}

} // namespace text

using payintent::Intent;
using payintent::Kind;

// "VAN" plus a number is looked up by code, so "VAN3" asks networkRow(3). Text after VAN that is
// not a number, or a code with no row, reads as an unregistered card network.
QString networkName(const QString &network)
{
    const QString n = network.trimmed();
    if (n.startsWith(QLatin1String("VAN"), Qt::CaseInsensitive)) {
        bool ok = false;
        const int code = n.mid(3).toInt(&ok);
        const VanNetworkRow *row = ok ? networkRow(code) : nullptr;
        return row ? QString::fromLatin1(row->name) : QStringLiteral("등록되지 않은 카드 결제망");
    }
    if (n.compare(QLatin1String("VORLA"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Vorla");
    if (n.compare(QLatin1String("CASH"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("현금기");
    if (n.compare(QLatin1String("MEMBER"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("회원 포인트 서비스");
    if (n.compare(QLatin1String("TOUCHING"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Touching 포인트 서비스");
    if (n.compare(QLatin1String("PRINT"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("프린터");
    // a network named by its own name
    if (const VanNetworkRow *row = networkRowNamed(n))
        return QLatin1String(row->name);
    return QStringLiteral("알 수 없는 곳");
}

QString timeText(const QString &stamp)
{
    const QString t = stamp.trimmed();
    // Only the first 14 characters are parsed and at least 14 are required. Trailing text is
    // ignored, and a 12-digit stamp reads as 시각 모름, unlike typed times.
    const QDateTime d = QDateTime::fromString(t.left(14), QStringLiteral("yyyyMMddHHmmss"));
    if (t.size() >= 14 && d.isValid())
        return d.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return QStringLiteral("시각 모름");
}

QString enteredTime(const QString &text)
{
    QString digits = text;
    // Every non-digit is dropped, so dashes, spaces and colons in any layout are accepted as long
    // as 12 or 14 digits remain.
    digits.remove(QRegularExpression(QStringLiteral("[^0-9]")));
    if (digits.size() == 12)
        digits += QStringLiteral("00"); // minutes typed, no seconds
    if (digits.size() != 14)
        return {};
    // Digits that form no calendar time, such as a 13th month or a 25th hour, give an empty result
    // rather than a stamp.
    const QDateTime d = QDateTime::fromString(digits, QStringLiteral("yyyyMMddHHmmss"));
    return d.isValid() ? digits : QString();
}

QString networkApprovalTime(const Intent &i)
{
    // The network's date goes through the same check as a typed time, so a 12-digit date gains
    // zero seconds and an invalid one reads as none.
    const QString given = text::fact(i, "date");
    return given.isEmpty() ? QString() : enteredTime(given);
}

QString networkApprovalNo(const Intent &i)
{
    const QString no = text::fact(i, "approval");
    // A cancellation's answer keeps its number under another name; either is what the network
    // gave.
    return no.isEmpty() ? text::fact(i, "cancelApproval") : no;
}

Offer offerFor(const Intent &i, bool orderGone)
{
    // The default is a single Checked key that books no money; every return below that does not
    // set a decision keeps it.
    Offer o;
    o.firstText = QStringLiteral("확인함: 확인한 것으로 기록을 닫습니다 (돈은 기록하지 않습니다)");
    // a cancellation whose record holds the network's number was made: checked, it is done
    const QString held = text::fact(i, "approval");
    // This wording survives only on paths that keep the default decision, here a damaged record or
    // a points cancellation; later branches replace the text.
    if (text::cancelRequest(i) && !held.isEmpty())
        o.firstText =
            QStringLiteral("확인함: 기록된 번호 %1 취소를 마칩니다 (다시 보내지 않습니다)").arg(particle::euroRo(held));
    // A pay-out whose keys disagree with its effect is still a pay-out of the machine: staff
    // book what they counted, by its stored effect. Any other damaged record is only closed.
    if (i.damaged() && !(i.damage() == payintent::Damage::Keys && i.kind == Kind::Payout))
        return o;
    // Checked before kioskActs: an approval booked with no sale is staff's to cancel whatever
    // state its record is in.
    if (approvalWithoutSale(i)) {
        // money taken with no sale: cancelled at the network (a card, by the kiosk), or by
        // staff with the network's own tools and closed with that cancellation's number
        o.firstDecision = Decision::CancelledElsewhere;
        o.firstText = QStringLiteral("취소됨: 직접 취소한 뒤 그 취소 승인번호로 기록을 닫습니다");
        o.needsCancelNo = true;
        // Only a card can be cancelled from the kiosk; Vorla and prepaid approvals keep the single
        // key that closes them with a cancellation number.
        if (i.kind == Kind::Card) {
            o.firstDecision = Decision::CancelApproval;
            o.firstText = QStringLiteral("승인취소: 결제망에 이 승인의 취소를 보냅니다 (고객에게 돌려줍니다)");
            o.second = true;
            o.secondDecision = Decision::CancelledElsewhere;
            o.secondText = QStringLiteral("취소됨: 결제망에서 이미 취소했으면 그 취소 승인번호로 기록을 닫습니다");
        }
        return o;
    }
    if (text::kioskActs(i)) {
        o.first = false; // the kiosk is on it; booking it here too would do it twice
        return o;
    }
    if (text::cancelRequest(i)) {
        if (i.kind == Kind::Points)
            return o;
        // what the network did with the cancellation: the next press reads it
        o.firstDecision = Decision::Approved;
        o.firstText = QStringLiteral("취소됨: 취소 승인번호를 기록합니다 (다시 취소하지 않습니다)");
        o.needsApprovalNo = true;
        o.second = true;
        o.secondDecision = Decision::NotCharged;
        o.secondText = QStringLiteral("취소 안됨: 아무것도 기록하지 않습니다 (다시 취소할 수 있습니다)");
        return o;
    }
    switch (i.kind) {
    case Kind::Card:
    case Kind::Vorla:
    case Kind::Prepaid:
        o.firstDecision = Decision::Approved;
        o.firstText = QStringLiteral("승인됨: 승인번호로 결제를 기록합니다");
        // With the order gone, the approval is booked on its own; with an order stamp, it
        // completes that order's sale.
        if (orderGone)
            o.firstText += QStringLiteral(" (주문이 지워져 판매는 되지 않고 승인만 남습니다)");
        else if (!i.ordStamp.isEmpty())
            o.firstText += QStringLiteral(" (주문은 결제된 판매가 됩니다)");
        o.needsApprovalNo = true;
        // Prepaid charges take no approval time; cards and Vorla do, since it goes on the receipt.
        o.needsTime = i.kind != Kind::Prepaid;
        o.second = true;
        o.secondDecision = Decision::NotCharged;
        o.secondText = QStringLiteral("승인 안됨: 아무것도 기록하지 않습니다 (다시 결제할 수 있습니다)");
        return o;
    case Kind::Payout: {
        o.firstDecision = Decision::PaidOut;
        o.needsAmount = true;
        o.second = true;
        o.secondDecision = Decision::NotPaidOut;
        // The full amount is named only in the REFUND and change wordings, where not paying issues
        // a voucher for all of it.
        const QString all = text::wonText(i.amount);
        // A voucher payout or a dispense that did not happen books nothing, so neither offers a
        // voucher for the shortfall.
        if (i.effect == QLatin1String("VPAYOUT")) {
            o.firstText = QStringLiteral("지급됨: 입력한 금액을 교환권에서 지급한 것으로 기록합니다");
            o.secondText = QStringLiteral("미지급: 아무것도 기록하지 않습니다 (교환권은 그대로 쓸 수 있습니다)");
        } else if (i.effect == QLatin1String("DISPENSE")) {
            o.firstText = QStringLiteral("지급됨: 입력한 금액을 현금기 출금으로 기록합니다");
            o.secondText = QStringLiteral("미지급: 아무것도 기록하지 않습니다");
        } else if (i.effect == QLatin1String("REFUND")) {
            o.firstText = QStringLiteral("지급됨: 입력한 금액을 환불로 기록합니다 (모자란 금액은 교환권 발행)");
            o.secondText = QStringLiteral("미지급: 환불 %1 전액을 교환권으로 발행합니다").arg(all);
        } else {
            o.firstText = QStringLiteral("지급됨: 입력한 금액을 지급으로 기록합니다 (모자란 금액은 교환권 발행)");
            o.secondText = QStringLiteral("미지급: %1 전액을 교환권으로 발행합니다").arg(all);
        }
        return o;
    }
    // staff only say they looked into it
    case Kind::CashReceipt:
    case Kind::Points:
    case Kind::Accept:
    case Kind::Outputs:
    case Kind::Unknown: return o;
    }
    return o;
}

QString rowText(const Intent &i)
{
    // the order's own time is in the facts; the line stays one line
    QString target = text::forWhat(i);
    // Cuts the order's time off at " (주문 ", so "주문번호 12 (주문 …)" becomes "주문번호 12"; a target
    // without that text is kept whole.
    target = target.left(target.indexOf(QStringLiteral(" (주문 ")) >= 0 ? target.indexOf(QStringLiteral(" (주문 "))
                                                                        : target.size());
    const QString line =
        QStringLiteral("%1 · %2 · %3 · %4").arg(text::what(i), target, text::wonText(i.amount), timeText(i.created));
    // what a late answer said stands on the line itself
    if (text::approvedLate(i) && i.state == payintent::State::Staff)
        return line + QStringLiteral(" · ") + text::lateWords(i);
    return line;
}

// An approval booked with no sale: what is known, and what staff do to give the money back.
QStringList withoutSaleText(const Intent &i)
{
    const QString net = text::where(i);
    // The approval number comes from approvalToCancel, the same values the cancel dialog receives,
    // so the screen and the cancellation name one approval.
    const ApprovalToCancel a = approvalToCancel(i);
    // The stored date is shown through timeText, so only a 14-digit stamp gives a readable time.
    const QString when = timeText(payintent::keyValue(i.result, QStringLiteral("date")).trimmed());
    QStringList lines;
    // Prepaid approvals get no time, matching offerFor, which asks no time for them.
    lines << QStringLiteral("· 아는 것: 직원이 승인번호 %1 승인을 기록했습니다. 고객이 주문을 취소하여 판매가 "
                            "없습니다: 고객은 판매 없이 %2 결제한 상태입니다.")
                 .arg(particle::euroRo(
                          (a.approvalNo.isEmpty() ? QStringLiteral("모름") : a.approvalNo)
                          + (i.kind == Kind::Prepaid ? QString() : QStringLiteral(" (승인일시 %1)").arg(when))),
                      particle::eulReul(text::wonText(i.amount)));
    switch (i.kind) {
    case Kind::Card:
        // Describes the three outcomes of cancelApproval: closed, refused with the reason shown,
        // or no answer left as a CARDCANCEL record that is not sent again.
        lines << QStringLiteral(
                     "· 할 일: 승인취소를 누르면 키오스크가 %1에 이 승인의 취소를 보냅니다. 취소되면 이 기록은 "
                     "닫힙니다. 결제망이 거절하면 그 이유가 화면 아래에 나오고 기록은 남습니다. 응답이 없으면 "
                     "신용카드 승인취소 기록이 목록에 남아 확인을 기다리며, 취소는 다시 보내지 않습니다.")
                     .arg(net);
        break;
    case Kind::Vorla:
        lines << QStringLiteral(
                     "· 할 일: 키오스크는 이 Vorla 승인을 취소할 수 없습니다 (Vorla 취소에는 결제 때 받은 "
                     "거래 정보가 필요한데 직원이 기록한 승인에는 없습니다). Vorla 가맹점 관리 화면에서 승인번호 "
                     "%1, %2을 취소한 뒤, 받은 취소 승인번호를 입력하고 취소됨을 누르세요.")
                     .arg(a.approvalNo, text::wonText(i.amount));
        break;
    case Kind::Prepaid:
        lines << QStringLiteral("· 할 일: 키오스크는 선불카드 사용을 취소할 수 없습니다. 선불카드 서버의 관리 화면에서 "
                                "이 사용(%1)을 취소해 고객 카드의 잔액을 돌려준 뒤, 받은 취소 번호를 입력하고 취소됨을 "
                                "누르세요.")
                     .arg(text::wonText(i.amount));
        break;
    // only a charge is booked as an approval with no sale
    case Kind::CashReceipt:
    case Kind::Points:
    case Kind::Payout:
    case Kind::Accept:
    case Kind::Outputs:
    case Kind::Unknown: break;
    }
    return lines;
}

QString factsText(const Intent &i, bool orderGone)
{
    QStringList lines;
    // Each empty QString becomes a blank line when joined, separating the blocks of the screen.
    lines << QStringLiteral("%1 %2").arg(text::what(i), text::wonText(i.amount)) << QString();
    lines << QStringLiteral("대상: %1").arg(text::forWhat(i));
    lines << QStringLiteral("결제망: %1").arg(text::where(i));
    lines << QStringLiteral("요청 시각: %1").arg(timeText(i.created)) << QString();
    // An approval with no sale gets its own account and keys instead of knowledge and howToCheck;
    // orderGone does not change its offer.
    if (approvalWithoutSale(i)) {
        lines << withoutSaleText(i) << QString() << QStringLiteral("키:") << text::keysText(offerFor(i));
        return lines.join(QLatin1Char('\n'));
    }
    lines << text::knowledge(i) << QString();
    // Only a charge of an order given up unsold is booked as an approval with no sale; a card's
    // is then cancelled by the kiosk, a Vorla or prepaid one by staff at its own service.
    const Offer offer = offerFor(i, orderGone);
    // The note is shown only when the first key books a charge approval for an order record, the
    // case where booking leaves money taken with no sale.
    if (orderGone && offer.first && offer.firstDecision == Decision::Approved && !text::cancelRequest(i)
        && i.thing == QLatin1String("ORDER"))
        lines << QStringLiteral("주문: 고객이 주문을 취소하여 지워졌습니다. 승인되었다면 판매가 없으니 승인을 취소해 "
                                "고객에게 돌려주어야 합니다: 승인됨으로 기록하면 이 기록이 판매 없는 승인으로 목록에 "
                                "남고, %1")
                     .arg(i.kind == Kind::Card
                              ? QStringLiteral("그 키로 취소합니다.")
                              : QStringLiteral("%1에서 직접 취소한 뒤 그 취소 번호로 닫습니다.").arg(text::where(i)))
              << QString();
    // An empty answer from howToCheck omits the line and its blank line together.
    const QString how = text::howToCheck(i);
    if (!how.isEmpty())
        lines << QStringLiteral("확인 방법: ") + how << QString();
    lines << QStringLiteral("키:");
    // The keys shown come from the same offer the buttons use, so the text and the choices match.
    lines << text::keysText(offer);
    return lines.join(QLatin1Char('\n'));
}

} // namespace paychecks
