// The change of a cash sale and the cash an order gives back: the machine's pay-out, its
// journal row and voucher, a late answer, and the rows held on disk through an outage.
#include "checkout/CheckoutChange.h"
#include "core/store/OrderRecord.h"

#include "checkout/CheckoutOrderStore.h"
#include "checkout/CheckoutPrintouts.h"
#include "checkout/CheckoutScreen.h"
#include "sale/OpenOrder.h"
#include "core/store/BusinessDay.h"
#include "core/store/CashJournal.h"
#include "core/store/LateChange.h"
#include "sale/ChangeVoucherHold.h"
#include "core/store/ChangeJournal.h"
#include "core/runtime/Clock.h"
#include "core/settings/KioskSettings.h"
#include "core/settings/Language.h"
#include "core/runtime/Log.h"
#include "core/text/Message.h"
#include "core/settings/Settings.h"
#include "core/devices/CashLink.h"
#include "core/devices/InactivityWatchdog.h"
#include "core/widgets/ScreenWidgets.h"
#include "payment/cash/CashDispense.h"
#include "payment/cash/CashPaymentWait.h"
#include "payment/points/PointServices.h"
#include "payment/cash/CashPayback.h"
#include "printing/CashReturnReceipt.h"
#include "sale/MoneyGuard.h"

#include <QSqlError>
#include <QSqlQuery>
#include "core/settings/MessageNumbers.h"
#include "core/store/StoreTransaction.h"

namespace {

using namespace checkoutscreen;

// The journal rows of a sale are written before the sale: they carry the business day and
// POS number the sale will get.
void fillSaleDay(TORDER_REC_AMT &rec)
{
    if (rec.MJDT.isEmpty())
        rec.MJDT = businessDay().SALEORIGIN;
    if (rec.POSNO.isEmpty())
        rec.POSNO = settings().CurPosNO;
}

// What the journal already holds for an order's change.
struct ChangeRows
{
    bool paidRow = false, voucherRow = false;
    CashRow paid, voucher;
};

ChangeRows changeRows(QSqlDatabase db, const QString &posNo, const QString &stamp)
{
    ChangeRows out;
    QList<CashRow> rows;
    if (stamp.isEmpty() || !changeJournalRows(db, posNo, stamp, &rows))
        return out;
    for (const CashRow &r : rows) {
        if (r.SALEGB == QLatin1String("3")) {
            out.paidRow = true;
            out.paid = r;
        } else {
            out.voucherRow = true;
            out.voucher = r;
        }
    }
    return out;
}

// A change pay-out of the order whose outcome is not on record (its intent waits for staff).
bool changeOutcomeUnknown(QSqlDatabase db, const QString &orderStamp)
{
    bool ok = false;
    for (const payintent::Intent &i : payintent::unsettled(db, settings().CurPosNO, &ok))
        if (i.kind == payintent::Kind::Payout && i.ordStamp == orderStamp.left(14)
            && payintent::keyValue(i.keys, QStringLiteral("purpose")) == QLatin1String("change"))
            return true;
    return !ok;
}

} // namespace

QString changeUnknownText(qint64 won)
{
    return shownWord("거스름돈 %1원의 지급이 확인되지 않았습니다.\r직원을 불러 주세요. 직원이 확인 후 드립니다.",
                     "The payout of your %1 won change could not be confirmed.\rPlease call the staff: they will "
                     "check it and give it to you.")
        .arg(QLocale().toString(won));
}

CheckoutChange::CheckoutChange(CheckoutOrderStore &store, CheckoutPrintouts &printouts)
    : m_store(store)
    , m_printouts(printouts)
{
    m_heldRetry.setSingleShot(true);
    QObject::connect(&m_heldRetry, &QTimer::timeout, &m_heldRetry, [this] { flushHeldRows(); });
}

CheckoutChange::~CheckoutChange() = default;

int &CheckoutChange::owed()
{
    return m_store.order().changeOwed();
}

// The pay-out's intent record settles with its journal row, in one transaction; a failed
// settlement never costs the row (logged).
static JournalAlso settleChangePayout(qint64 payout, const TORDER_REC_AMT &rec)
{
    if (payout <= 0)
        return {};
    const QString result = payintent::keyText({{QStringLiteral("asked"), QString::number(rec.REQ_AMT)},
                                               {QStringLiteral("paid"), QString::number(rec.REQ_AMT - rec.RES_AMT)},
                                               {QStringLiteral("voucher"), QString::number(rec.RES_AMT)},
                                               {QStringLiteral("r1000"), QString::number(rec.RETURN_1000)},
                                               {QStringLiteral("r500"), QString::number(rec.RETURN_500)},
                                               {QStringLiteral("r100"), QString::number(rec.RETURN_100)}});
    return [payout, result](QSqlDatabase &d) {
        QString why;
        if (!moneyguard::MoneyGuard(d).settleIn(d, payout, payintent::State::Done, result, 0, &why))
            SetErrorLog(QStringLiteral("pay-out record %1 not settled: ").arg(payout) + why);
        return QSqlError();
    };
}

// The change has left the machine. That fact is kept on disk before its row is tried, so a
// store database that cannot be reached loses nothing, and no resume owes the change again:
// the row is tried again until it commits. The pay-out's intent record settles with the row
// when it commits at once; a row that waits leaves the record to the start-up pass, which
// finds the row and never pays it again.
void CheckoutChange::journalPaid(qint64 payout)
{
    TORDER_REC_AMT &rec = m_store.order().record();
    fillSaleDay(rec);
    rec.RES_AMT = 0;
    const CashRow row = saleCashRow(rec, QStringLiteral("3"));
    const QDateTime now = Clock::now();
    QString held;
    m_heldRows.hold(row, now, &held);
    const QSqlError error = commitCashRow(m_store.database(), row, now, settleChangePayout(payout, rec));
    if (error.type() == QSqlError::NoError) {
        m_heldRows.release(held);
        return;
    }
    SetErrorLog(QStringLiteral("paid-out change %1 of order %2 held until the journal takes it: %3")
                    .arg(rec.REQ_AMT)
                    .arg(rec.ORDER_TIME, error.text()));
    if (!m_heldRetry.isActive())
        m_heldRetry.start(m_heldRetryMs);
}

void CheckoutChange::flushHeldRows()
{
    if (m_heldRows.flush(m_store.database()) > 0)
        m_heldRetry.start(m_heldRetryMs);
}

void CheckoutChange::journalVoucher(qint64 payout, bool mayStillPay, qint64 *hold)
{
    TORDER_REC_AMT &rec = m_store.order().record();
    fillSaleDay(rec);
    qint64 held = 0;
    rec.CASH_BARCODE = changehold::journalVoucher(rec, m_store.database(), settleChangePayout(payout, rec), mayStillPay,
                                                  rec.RES_AMT, &held);
    if (hold)
        *hold = held;
    if (rec.CASH_BARCODE.isEmpty())
        SetErrorLog(QStringLiteral("change voucher without number: %1 owed of %2, order %3")
                        .arg(rec.RES_AMT)
                        .arg(rec.REQ_AMT)
                        .arg(rec.ORDER_TIME));
}

void CheckoutChange::printVoucher()
{
    try {
        m_printouts.CashReturnReceipt();
        DunmoMsg(orderMessage(DSP_MSG_CHANGE_VOUCHER_PRINTED), 2);
    } catch (const std::exception &e) {
        SetErrorLog(QStringLiteral("CashReturnReceipt error: ") + QString::fromLocal8Bit(e.what()));
    }
}

// Once the sale has its bill sequence, the order's change rows point at it.
void CheckoutChange::stampSaleOnRows()
{
    const TORDER_REC_AMT &rec = m_store.order().record();
    if (rec.ORDER_TIME.isEmpty() || rec.PSEQ <= 0)
        return;
    QSqlDatabase db = m_store.database();
    StoreTransaction t(db);
    if (!t.began())
        return;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("UPDATE KIOSK_CASH SET PSEQ = :PSEQ WHERE ORDSTAMP = :S AND POSNO = :P AND PSEQ = 0"));
    q.bindValue(QStringLiteral(":PSEQ"), rec.PSEQ);
    q.bindValue(QStringLiteral(":S"), rec.ORDER_TIME.left(14));
    q.bindValue(QStringLiteral(":P"), rec.POSNO);
    QString error;
    if (!q.exec()) {
        error = q.lastError().text();
        t.rollback();
    } else if (t.commit()) {
        return;
    } else {
        error = t.errorText();
    }
    SetErrorLog(QStringLiteral("change rows not linked to the sale: ") + error);
}

void CheckoutChange::onLateDispense(const DispenseResult &late, const TORDER_REC_AMT &order, const QString &voucher,
                                    qint64 payout, qint64 hold)
{
    if (late.paid <= 0)
        return;
    QString error;
    if (!voucher.isEmpty()) {
        if (lateChangeOnVoucher(m_store.database(), voucher, order.ORDER_TIME, late.paid, late.counts.RETURN_1000,
                                late.counts.RETURN_500, late.counts.RETURN_100, &error)) {
            SetErrorLog(QStringLiteral("change: %1 paid out after the give-up, taken off voucher %2")
                            .arg(late.paid)
                            .arg(voucher));
            if (payout > 0)
                moneyguard::MoneyGuard(m_store.database())
                    .addKeys(payout, payintent::keyText({{QStringLiteral("late"), QString::number(late.paid)}}));
            changehold::release(m_store.database(), hold, late.paid);
            return;
        }
        SetErrorLog(QStringLiteral("change: %1 paid out after the give-up, voucher %2 not lowered (%3): journalled")
                        .arg(late.paid)
                        .arg(voucher, error));
    }
    // No voucher to lower: the pay-out is journalled as change paid, for staff to see.
    CashRow row = lateChangeRow(order, late.asked, late.unpaid, late.counts.RETURN_1000, late.counts.RETURN_500,
                                late.counts.RETURN_100);
    row.PSEQ = order.PSEQ;
    QSqlDatabase db = m_store.database();
    error.clear();
    StoreTransaction t(db);
    if (!t.began()) {
        error = t.errorText();
    } else if (const QSqlError e = insertCashRow(db, row, Clock::now()); e.type() != QSqlError::NoError) {
        error = e.text();
        t.rollback();
    } else if (t.commit()) {
        return;
    } else {
        error = t.errorText();
    }
    SetErrorLog(QStringLiteral("late pay-out not journalled: ") + error);
}

// Change due: asked of the machine once; the change state ends 0 (paid out) or the amount
// still owed. The outcome is journalled at once, before the sale.
void CheckoutChange::pay()
{
    TORDER_REC_AMT &rec = m_store.order().record();
    int &state = owed();
    state = 0;
    // Shared with a late answer: its pay-out record and the voucher its change went on.
    auto payout = std::make_shared<qint64>(0);
    auto voucher = std::make_shared<QString>();
    auto hold = std::make_shared<qint64>(0);
    bool mayStillPay = false;
    if (rec.SEND_AMT < 0) {
        rec.REQ_AMT = -rec.SEND_AMT;
        m_store.window().say(payAmountText(rec.REQ_AMT) + orderMessage(DSP_MSG_DISPENSING_CHANGE), true);
        const int type = kioskSettings().CASH_MACHINE_TYPE;
        if (type == 0 || type == 1) {
            CashLink *link = m_printouts.devices().cash;
            if (!link || !link->isConnected()) {
                DunmoMsg(lang().sMSG_ARRAY_COMMON[DSP_MSG_COMMON_CASH_MACHINE_NOT_CONNECTED]
                             + CashLinkState.CASH_MACHINE_NET_STAT,
                         2);
                state = -rec.SEND_AMT;
            } else {
                CashDispense::Hooks hooks;
                hooks.sms = [this](const QString &text) { m_store.window().devices().SMS_MSG_Send(text); };
                hooks.asked = [this, payout](int won) {
                    *payout =
                        moneyguard::MoneyGuard(m_store.database())
                            .begin(moneyguard::Request::forOrder(
                                m_store.order().record(), moneyguard::Effect::Change, openorder::kKioskTable, won,
                                QStringLiteral("CASH"),
                                payintent::keyText({{QStringLiteral("command"), QStringLiteral("$04,1,%1").arg(won)}})))
                            .id;
                    return *payout > 0;
                };
                hooks.resendShown = [this](int n) {
                    m_store.window().say(orderMessage(DSP_MSG_RESENDING) + QString::number(n), true);
                };
                const TORDER_REC_AMT order = rec;
                hooks.late = [this, order, payout, voucher, hold](const DispenseResult &late) {
                    onLateDispense(late, order, *voucher, *payout, *hold);
                };
                m_dispense = std::make_unique<CashDispense>(link, m_store.window().get(), type,
                                                            cashWaitRuleSetting().limitMs, hooks);
                const DispenseResult r = m_dispense->run(rec.REQ_AMT);
                rec.RETURN_100 = r.counts.RETURN_100;
                rec.RETURN_500 = r.counts.RETURN_500;
                rec.RETURN_1000 = r.counts.RETURN_1000;
                state = r.unpaid;
                mayStillPay = r.mayStillPay();
                const bool unsure =
                    r.end == DispenseEnd::Unsure
                    || (r.end == DispenseEnd::NotAsked && changeOutcomeUnknown(m_store.database(), rec.ORDER_TIME));
                if (unsure) {
                    // The machine paid what it does not say (or an earlier pay-out of this
                    // change is not known): never paid again, never put on a voucher; staff
                    // settle it and the customer is told.
                    if (r.end == DispenseEnd::Unsure)
                        moneyguard::MoneyGuard(m_store.database())
                            .toStaff(*payout,
                                     payintent::keyText(
                                         {{QStringLiteral("why"), QStringLiteral("answer not believed: ") + r.doubt},
                                          {QStringLiteral("asked"), QString::number(r.asked)},
                                          {QStringLiteral("claimed"), QString::number(r.claimed)}}));
                    SetErrorLog(QStringLiteral("change %1 of order %2: pay-out outcome unknown, for staff")
                                    .arg(rec.REQ_AMT)
                                    .arg(rec.ORDER_TIME));
                    DunmoMsg(changeUnknownText(rec.REQ_AMT), 2);
                    state = 0;
                    return;
                }
            }
        }
    }
    if (state == 0) {
        journalPaid(*payout);
    } else {
        rec.RES_AMT = state;
        journalVoucher(*payout, mayStillPay, hold.get());
        *voucher = rec.CASH_BARCODE;
    }
}

// Cash taken in for an order that does not become a sale goes back through the machine;
// what it cannot pay out is owed on the reduced voucher. The note log then says nothing is
// held any more (committed with the pay-back's outcome).
void CheckoutChange::giveBackHeldCash(int amount)
{
    TORDER_REC_AMT &rec = m_store.order().record();
    SetErrorLog(QStringLiteral("OrderDelete: %1 taken in for order %2 is given back").arg(amount).arg(rec.ORDER_TIME));
    CashDispense::Hooks hooks;
    hooks.sms = [this](const QString &text) { m_store.window().devices().SMS_MSG_Send(text); };
    hooks.resendShown = [this](int n) {
        m_store.window().say(orderMessage(DSP_MSG_RESENDING) + QString::number(n), true);
    };
    const TORDER_REC_AMT order = rec;
    hooks.late = [this, order](const DispenseResult &late) { onLateDispense(late, order); };
    const int type = kioskSettings().CASH_MACHINE_TYPE;
    CashLink *link = type == 0 || type == 1 ? m_printouts.devices().cash : nullptr;
    m_payback =
        std::make_unique<CashPayback>(m_store.order(), link, m_store.window().get(), type,
                                      cashWaitRuleSetting().limitMs, m_store.database(), openorder::kKioskTable, hooks);
    rec.RECV_AMT = amount;
    const PaybackResult r = m_payback->run(amount, amount);
    if (r.earlierUnknown) {
        m_store.window().devices().SMS_MSG_Send(settings().CurPosNO + QStringLiteral("키오스크 결제확인필요 PAYOUT ")
                                                + QString::number(amount));
        DunmoMsg(paybackUnknownText(amount), 2);
    } else if (r.dispense.unpaid > 0) {
        SetErrorLog(
            QStringLiteral("OrderDelete: %1 of %2 not given back, on a voucher").arg(r.dispense.unpaid).arg(amount));
        ::CashReturnReceipt(rec, m_printouts.devices().serial, VoucherForm::Reduced);
        DunmoMsg(orderMessage(DSP_MSG_CHANGE_VOUCHER_PRINTED), 2);
    }
    rec.INPUT_10000 = rec.INPUT_5000 = rec.INPUT_1000 = 0;
    rec.CASH_AMT = rec.RECV_AMT = 0;
}

void CheckoutChange::changeReturnEntry()
{
    TORDER_REC_AMT &rec = m_store.order().record();
    rec.RES_AMT = rec.REQ_AMT;
    if (!GetReCashReturnSALE(rec, m_store.database()))
        SetErrorLog(QStringLiteral("change not journalled: %1").arg(rec.REQ_AMT));
}

bool CheckoutChange::settleResumed(int change)
{
    TORDER_REC_AMT &rec = m_store.order().record();
    int &state = owed();
    flushHeldRows();
    ChangeRows done = changeRows(m_store.database(), settings().CurPosNO, rec.ORDER_TIME);
    // change paid out while the journal could not take it: paid all the same
    for (const HeldCashRows::Entry &e : m_heldRows.pending())
        if (!done.paidRow && e.row.SALEGB == QLatin1String("3") && e.row.POSNO == settings().CurPosNO
            && e.row.ORDSTAMP.left(14) == rec.ORDER_TIME.left(14)) {
            done.paidRow = true;
            done.paid = e.row;
        }
    if (done.paidRow) {
        state = 0;
        rec.RETURN_100 = done.paid.RETURN_100;
        rec.RETURN_500 = done.paid.RETURN_500;
        rec.RETURN_1000 = done.paid.RETURN_1000;
    } else if (done.voucherRow) {
        state = done.voucher.RES_AMT;
        rec.RES_AMT = done.voucher.RES_AMT;
        rec.CASH_BARCODE = done.voucher.BARCODENO;
    } else if (change > 0 && changeOutcomeUnknown(m_store.database(), rec.ORDER_TIME)) {
        // Asked of the machine before the restart, answer never on record: never paid again,
        // never put on a voucher; staff settle it (manager mode) and the customer is told.
        state = 0;
        SetErrorLog(QStringLiteral("change %1 of order %2: pay-out outcome unknown, for staff")
                        .arg(change)
                        .arg(rec.ORDER_TIME));
        DunmoMsg(changeUnknownText(change), 2);
        return false;
    } else if (change > 0) {
        state = change;
        rec.RES_AMT = change;
        SetErrorLog(
            QStringLiteral("change %1 of order %2 owed after a restart: voucher").arg(change).arg(rec.ORDER_TIME));
        m_store.window().devices().SMS_MSG_Send(
            settings().CurPosNO + QStringLiteral("키오스크에서 재시작후 잔액미배출 ") + QString::number(change));
        journalVoucher();
    } else {
        state = 0;
        journalPaid();
    }
    return true;
}
