/*
 * Pays back a customer's inserted notes through a CashDispense and puts the outcome on record, or
 * hands the pay-back to staff when its outcome cannot be known. run() first looks for an earlier
 * pay-back of the same order stamp and table that is still waiting for an answer; if it finds one,
 * nothing is sent. Otherwise the dispense's asked hook opens a MoneyGuard record before the first
 * command. The late hook settles or annotates that record when an answer comes after the give-up.
 * A known outcome writes the journal row, a voucher for any unpaid amount and the settled record
 * in one transaction. CashPayback keeps its last CashDispense so that awaitsLateAnswer() can
 * report on it.
 */
#include "payment/cash/CashPayback.h"

#include "core/store/BusinessDay.h"
#include "core/store/CashJournal.h"
#include "core/runtime/Clock.h"
#include "core/store/Database.h"
#include "core/runtime/KillPoint.h"
#include "core/settings/Language.h"
#include "core/runtime/Log.h"
#include "core/store/OrderRecord.h"
#include "core/settings/Settings.h"
#include "core/devices/CashLink.h"
#include "sale/MoneyGuard.h"
#include "core/store/StoreTransaction.h"

#include <QLocale>

namespace {

const QString kLogKey = QStringLiteral("log");

// Builds the journal row that says the notes are no longer held. Only the keys and times are set
// here, no amounts; the stamp goes in as ORDNO, and POSNO goes through cashLogPosNo.
CashLogRow zeroRow(const QString &posNo, int tableNo, const QString &stamp)
{
    CashLogRow row;
    row.POSNO = cashLogPosNo(posNo);
    row.TABLENO = tableNo;
    row.ORDNO = stamp;
    row.INPUTDT = Clock::now().toString(QStringLiteral("yyyyMMddHHmmss"));
    row.MJDT = businessDay().SALEORIGIN;
    return row;
}

// Open, Working and Staff mean no outcome is known yet; run() treats a record in any other state
// as settled.
bool waitsForAnswer(payintent::State s)
{
    return s == payintent::State::Open || s == payintent::State::Working || s == payintent::State::Staff;
}

} // namespace

// Picks the pay-outs that run() opens: the purpose key is "payback" and the log key is non-empty.
// The asked hook in run() writes the log key from `logged`.
bool clearsNoteLog(const payintent::Intent &i)
{
    return i.kind == payintent::Kind::Payout
           && payintent::keyValue(i.keys, QStringLiteral("purpose")) == QLatin1String("payback")
           && !payintent::keyValue(i.keys, kLogKey).isEmpty();
}

// The amount is shown with the default locale's group separators.
QString paybackUnknownText(qint64 won)
{
    return shownWord("투입하신 현금 %1원의 반환이 확인되지 않았습니다.\r직원을 불러 주세요. 직원이 확인 후 드립니다.",
                     "The return of the %1 won you inserted could not be confirmed.\rPlease call the staff: they "
                     "will check it and give it to you.")
        .arg(QLocale().toString(won));
}

QString voucherNotPrintedText(qint64 won, bool staffCalled)
{
    // one line of the order screen's message bar in either language
    const QString owed = QLocale().toString(won);
    return (staffCalled ? shownWord("교환권 출력 실패: 직원이 와서 %1원을 드립니다",
                                    "No voucher: staff are bringing your %1 won")
                        : shownWord("교환권 출력 실패: 직원을 불러 %1원을 받으세요",
                                    "No voucher: please ask staff for your %1 won"))
        .arg(owed);
}

// When the voucher did not print, the failure is logged, staff are called if callStaff is set and
// returns true, and the returned words tell the customer whether staff are coming or must be asked
// for.
VoucherTold tellVoucherPrint(const DeviceSendResult &printed, const TORDER_REC_AMT &rec, const QString &printedWords,
                             const std::function<bool(const QString &reason)> &callStaff)
{
    if (voucherPrinted(printed))
        return {VoucherPrint::Printed, printedWords};
    SetErrorLog(QStringLiteral("change voucher %1 not printed, %2 won owed, order %3")
                    .arg(rec.CASH_BARCODE)
                    .arg(rec.RES_AMT)
                    .arg(rec.ORDER_TIME));
    const QString reason = QStringLiteral("교환권 출력실패 거스름돈 %1원").arg(rec.RES_AMT);
    const bool called = callStaff && callStaff(reason);
    SetErrorLog(QStringLiteral("직원호출(교환권) %1: %2")
                    .arg(reason, called ? QStringLiteral("보냄") : QStringLiteral("못보냄")));
    return {called ? VoucherPrint::NotPrintedStaffCalled : VoucherPrint::NotPrinted,
            voucherNotPrintedText(rec.RES_AMT, called)};
}

// Writes the no-longer-held journal row and moves the record to Staff within one retried store
// transaction. The facts are the why key, followed after a ';' by any result already on the
// intent. Either step's failure becomes the transaction's error, and the function logs it and
// returns false.
bool clearPaybackForStaff(QSqlDatabase db, const payintent::Intent &i, const QString &why)
{
    const QString facts = payintent::keyText({{QStringLiteral("why"), why}})
                          + (i.result.isEmpty() ? QString() : QLatin1Char(';') + i.result);
    QString reason;
    const QSqlError e = StoreTransaction::retried(db, QStringLiteral("pay-back for staff"), [&](QSqlDatabase &d) {
        if (const QSqlError w = insertCashLogRowIn(d, zeroRow(i.posNo, i.tableNo, i.ordStamp));
            w.type() != QSqlError::NoError)
            return w;
        return moneyguard::MoneyGuard(d).settleIn(d, i.id, payintent::State::Staff, facts, i.rowKey, &reason)
                   ? QSqlError()
                   : QSqlError(reason, {}, QSqlError::UnknownError);
    });
    if (e.type() == QSqlError::NoError) {
        SetErrorLog(QStringLiteral("직원확인 필요: ") + why + QLatin1Char(' ') + payintent::describe(i));
        return true;
    }
    SetErrorLog(QStringLiteral("pay-back record %1 not given to staff: ").arg(i.id) + e.text());
    return false;
}

CashPayback::CashPayback(OrderInProgress &order, CashLink *link, QWidget *window, int machineType, int limitMs,
                         QSqlDatabase db, int tableNo, CashDispense::Hooks hooks)
    : m_link(link)
    , m_window(window)
    , m_machineType(machineType)
    , m_limitMs(limitMs)
    , m_db(db)
    , m_tableNo(tableNo)
    , m_hooks(std::move(hooks))
    , m_order(order)
{
}

CashPayback::~CashPayback() = default;

// False before the first dispense of this object.
bool CashPayback::awaitsLateAnswer() const
{
    return m_dispense && m_dispense->awaitsLateAnswer();
}

PaybackResult CashPayback::run(int won, int logged)
{
    TORDER_REC_AMT &rec = m_order.record();
    // The first 14 characters of the order time are compared with each intent's ordStamp and
    // become the journal row's ORDNO.
    const QString stamp = rec.ORDER_TIME.left(14);
    const QString pos = settings().CurPosNO.trimmed();
    PaybackResult out;
    // Negative amounts clamp to 0, and everything starts as owed. For example, with the link down,
    // won 3000 keeps asked 3000, unpaid 3000 and sends 0.
    out.dispense.asked = qMax(0, won);
    out.dispense.unpaid = out.dispense.asked;

    // An earlier pay-back of these notes whose outcome nobody knows: the machine may have paid
    // them out already, so they are not paid again; staff settle it.
    bool ok = false;
    for (const payintent::Intent &i : payintent::unsettled(m_db, pos, &ok)) {
        // Only this order's and table's pay-backs count, and only those still waiting for an
        // answer.
        if (!clearsNoteLog(i) || i.ordStamp != stamp || i.tableNo != m_tableNo || !waitsForAnswer(i.state))
            continue;
        SetErrorLog(QStringLiteral("pay-back of %1 for order %2 not asked: pay-back #%3 of %4 has no known outcome")
                        .arg(won)
                        .arg(stamp)
                        .arg(i.id)
                        .arg(i.amount));
        out.earlierUnknown = true;
        // A record already with staff needs only the journal row; any other is handed to staff
        // now, with the new amount in its reason.
        if (i.state == payintent::State::Staff) {
            out.recorded = insertCashLogRow(zeroRow(pos, m_tableNo, stamp), m_db).type() == QSqlError::NoError;
        } else {
            out.recorded = clearPaybackForStaff(
                m_db, i,
                QStringLiteral("pay-back asked, its outcome unknown: never paid again (asked again for %1)").arg(won));
        }
        // The order record shows the amount asked but nothing owed, no counts and no voucher, so
        // this path never puts the notes on a voucher.
        rec.REQ_AMT = won;
        rec.RES_AMT = 0;
        rec.RETURN_100 = rec.RETURN_500 = rec.RETURN_1000 = 0;
        rec.CASH_BARCODE.clear();
        return out;
    }

    qint64 intent = 0;
    // A late answer of a pay-back given to staff is noted on its record for them.
    auto record = std::make_shared<qint64>(0);
    CashDispense::Hooks hooks = m_hooks;
    // Runs inside m_dispense->run(), during this call, so the capture by reference is still live.
    // Returning false makes the dispense send nothing.
    hooks.asked = [&](int amount) {
        *record = intent =
            moneyguard::MoneyGuard(m_db)
                .begin(moneyguard::Request::forOrder(
                    m_order.record(), moneyguard::Effect::Payback, m_tableNo, amount, QStringLiteral("CASH"),
                    payintent::keyText({{QStringLiteral("command"), QStringLiteral("$04,1,%1").arg(amount)},
                                        {kLogKey, QString::number(logged)}})))
                .id;
        return intent > 0;
    };
    hooks.late = [db = m_db, record, late = m_hooks.late](const DispenseResult &r) {
        if (*record > 0) {
            moneyguard::MoneyGuard guard(db);
            // All of it paid after all: the record is settled from the answer before the paid
            // row is journalled, so staff can no longer put the same notes on a voucher. A part
            // payment stays with staff, who enter what the drawer shows.
            const bool settled =
                r.end == DispenseEnd::Paid && r.paid == r.asked
                && guard.settleLate(*record, payintent::State::Done,
                                    payintent::keyText({{QStringLiteral("asked"), QString::number(r.asked)},
                                                        {QStringLiteral("paid"), QString::number(r.paid)},
                                                        {QStringLiteral("late"), QString::number(r.paid)}}));
            if (!settled)
                guard.addKeys(*record, payintent::keyText({{QStringLiteral("late"), QString::number(r.paid)}}));
        }
        if (late)
            late(r);
    };
    // With no link, no dispense runs: end stays Nothing, and the path below puts the whole amount
    // on a voucher with no record to settle.
    if (m_link && m_link->isConnected()) {
        m_dispense = std::make_unique<CashDispense>(m_link, m_window, m_machineType, m_limitMs, hooks);
        out.dispense = m_dispense->run(won);
    } else {
        SetErrorLog(QStringLiteral("pay-back of %1: the cash link is down, all of it owed").arg(won));
    }
    if (out.dispense.sends > 0)
        killPoint(QStringLiteral("payback.answer"));
    // Silent or refusing to the last send, the machine may still pay the notes out: owed on a
    // voucher they could be paid twice. Their outcome is unknown until its late answer or
    // staff say; only a machine that said it paid nothing leaves them owed.
    if (awaitsLateAnswer()) {
        // When the asked hook opened no record, intent is 0; the id check below then keeps
        // recorded false.
        payintent::Intent i = payintent::byId(m_db, intent);
        i.result = payintent::keyText({{QStringLiteral("asked"), QString::number(out.dispense.asked)},
                                       {QStringLiteral("sends"), QString::number(out.dispense.sends)}});
        out.earlierUnknown = true;
        out.recorded =
            i.id > 0
            && clearPaybackForStaff(m_db, i,
                                    out.dispense.end == DispenseEnd::Refused
                                        ? QStringLiteral("refused to the last send, a late answer may pay it")
                                        : QStringLiteral("no final answer, a late answer may pay it"));
        rec.REQ_AMT = won;
        rec.RES_AMT = 0;
        rec.RETURN_100 = rec.RETURN_500 = rec.RETURN_1000 = 0;
        rec.CASH_BARCODE.clear();
        return out;
    }
    // The machine said it paid, but not believably, so nothing is put on a voucher and the amount
    // it claimed goes to staff.
    if (out.dispense.end == DispenseEnd::Unsure) {
        // paid, but what is not known: the notes are no longer held, staff settle the amount
        payintent::Intent i = payintent::byId(m_db, intent);
        i.result = payintent::keyText({{QStringLiteral("asked"), QString::number(out.dispense.asked)},
                                       {QStringLiteral("claimed"), QString::number(out.dispense.claimed)}});
        out.earlierUnknown = true;
        out.recorded =
            i.id > 0 && clearPaybackForStaff(m_db, i, QStringLiteral("answer not believed: ") + out.dispense.doubt);
        rec.REQ_AMT = won;
        rec.RES_AMT = 0;
        rec.RETURN_100 = rec.RETURN_500 = rec.RETURN_1000 = 0;
        rec.CASH_BARCODE.clear();
        return out;
    }

    const DispenseResult &r = out.dispense;
    rec.REQ_AMT = won;
    rec.RES_AMT = r.unpaid;
    rec.RETURN_100 = r.counts.RETURN_100;
    rec.RETURN_500 = r.counts.RETURN_500;
    rec.RETURN_1000 = r.counts.RETURN_1000;
    const QDateTime now = Clock::now();
    // The voucher row is built after RES_AMT is set above, from the order record as it now stands.
    const CashRow voucher = orderVoucherRow(rec, now);
    const QString result = payintent::keyText({{QStringLiteral("asked"), QString::number(r.asked)},
                                               {QStringLiteral("paid"), QString::number(r.paid)},
                                               {QStringLiteral("voucher"), QString::number(r.unpaid)},
                                               {QStringLiteral("sends"), QString::number(r.sends)},
                                               {QStringLiteral("r1000"), QString::number(r.counts.RETURN_1000)},
                                               {QStringLiteral("r500"), QString::number(r.counts.RETURN_500)},
                                               {QStringLiteral("r100"), QString::number(r.counts.RETURN_100)}});
    // The outcome, the voucher of what is owed and "nothing held any more" commit as one.
    const QSqlError e = insertCashLogRow(zeroRow(pos, m_tableNo, stamp), m_db, [&](QSqlDatabase &d) {
        // For example, asked 3000 with paid 2000 leaves 1000 owed: a voucher row is inserted and
        // its number is returned.
        if (r.unpaid > 0)
            if (const QSqlError w = insertCashRow(d, voucher, now); w.type() != QSqlError::NoError)
                return w;
        QString why;
        // The record is settled in the same transaction as the journal and voucher rows, but only
        // when one was opened.
        if (intent > 0 && !moneyguard::MoneyGuard(d).settleIn(d, intent, payintent::State::Done, result, 0, &why))
            return QSqlError(why, {}, QSqlError::UnknownError);
        return QSqlError();
    });
    out.recorded = e.type() == QSqlError::NoError;
    if (out.recorded && r.unpaid > 0)
        out.voucherNo = voucher.BARCODENO;
    if (!out.recorded)
        SetErrorLog(QStringLiteral("pay-back of order %1 not on record (%2 paid, %3 owed), left to the next start: ")
                        .arg(stamp)
                        .arg(r.paid)
                        .arg(r.unpaid)
                    + e.text());
    // Empty unless the voucher was written on record.
    rec.CASH_BARCODE = out.voucherNo;
    return out;
}
