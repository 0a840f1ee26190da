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
#include "payment/cash/HeldNoteCounts.h"
#include "printing/CashReturnReceipt.h"
#include "sale/MoneyGuard.h"

#include <QScopeGuard>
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
    // said on the message line: one sentence after the other, wrapped by the line
    return shownWord("거스름돈 %1원의 지급이 확인되지 않았습니다. 직원을 불러 주세요. 직원이 확인 후 드립니다.",
                     "Your %1 won change could not be confirmed. Please call the staff: they will check it and "
                     "give it to you.")
        .arg(QLocale().toString(won));
}

// What the pay-out's record is settled with: the outcome its journal row says.
static QString changePayoutResult(const TORDER_REC_AMT &rec)
{
    return payintent::keyText({{QStringLiteral("asked"), QString::number(rec.REQ_AMT)},
                               {QStringLiteral("paid"), QString::number(rec.REQ_AMT - rec.RES_AMT)},
                               {QStringLiteral("voucher"), QString::number(rec.RES_AMT)},
                               {QStringLiteral("r1000"), QString::number(rec.RETURN_1000)},
                               {QStringLiteral("r500"), QString::number(rec.RETURN_500)},
                               {QStringLiteral("r100"), QString::number(rec.RETURN_100)}});
}

// The pay-out's record settled inside the journal row's transaction; a failed settlement
// never costs the row (logged).
static QSqlError settlePayoutIn(QSqlDatabase &d, qint64 payout, const QString &result)
{
    QString why;
    if (!moneyguard::MoneyGuard(d).settleIn(d, payout, payintent::State::Done, result, 0, &why))
        SetErrorLog(QStringLiteral("pay-out record %1 not settled: ").arg(payout) + why);
    return QSqlError();
}

// The pay-out's intent record settles with its journal row, in one transaction.
static JournalAlso settleChangePayout(qint64 payout, const TORDER_REC_AMT &rec)
{
    if (payout <= 0)
        return {};
    return [payout, result = changePayoutResult(rec)](QSqlDatabase &d) { return settlePayoutIn(d, payout, result); };
}

ChangePayout::ChangePayout(Database db, const QString &heldFolder, const QString &orderWord)
    : m_db(std::move(db))
    , m_orderWord(orderWord)
    , m_held(heldFolder)
{
    m_heldRetry.setSingleShot(true);
    QObject::connect(&m_heldRetry, &QTimer::timeout, &m_heldRetry, [this] { flushHeldRows(); });
}

ChangePayout::~ChangePayout()
{
    // a pay-out kept by its screen may still answer after this is gone
    *m_lateAnswered = {};
}

std::unique_ptr<CashDispense> ChangePayout::takeWaitingDispense()
{
    if (m_dispense && m_dispense->awaitsLateAnswer())
        return std::move(m_dispense);
    return nullptr;
}

void ChangePayout::flushHeldRows()
{
    // the notes an acceptance counted come before the change paid out of them
    HeldNoteCounts().flush(m_db());
    // a held row carries the record of the pay-out it ends: settled in the row's transaction
    const int left = m_held.flush(m_db(), [](QSqlDatabase &d, const HeldCashRows::Entry &e) {
        return e.record > 0 ? settlePayoutIn(d, e.record, e.settle) : QSqlError();
    });
    if (left > 0)
        m_heldRetry.start(m_heldRetryMs);
}

ChangePayout::Outcome ChangePayout::pay(TORDER_REC_AMT &rec, const Ask &ask)
{
    Outcome out;
    // Shared with a late answer: its pay-out record and the voucher its change went on.
    auto payout = std::make_shared<qint64>(0);
    auto voucher = std::make_shared<QString>();
    auto hold = std::make_shared<qint64>(0);
    auto noStore = std::make_shared<bool>(false);
    bool mayStillPay = false;
    DispenseCounts counts;
    // Nothing leaves the machine that cannot be put on record: kept until the store answers.
    auto wait = [&](bool asked, int owed) {
        Waiting &w = *m_waiting;
        w = Waiting();
        w.active = true;
        w.stamp = rec.ORDER_TIME.left(14);
        w.asked = asked;
        w.change = rec.REQ_AMT;
        w.owed = owed;
        w.mayStillPay = mayStillPay;
        w.payout = *payout;
        w.counts = counts;
        w.voucher = voucher;
        w.hold = hold;
        SetErrorLog(QStringLiteral("change %1 of %2 %3: %4 until the store answers")
                        .arg(rec.REQ_AMT)
                        .arg(m_orderWord, rec.ORDER_TIME,
                             asked ? QStringLiteral("%1 owed, its voucher waits").arg(owed)
                                   : QStringLiteral("its pay-out waits")));
        out = Outcome();
        out.waits = true;
        return out;
    };
    if (rec.SEND_AMT < 0) {
        rec.REQ_AMT = -rec.SEND_AMT;
        // what the store could not take of the notes goes in first: their record settles with them
        if (ask.mayWait) {
            flushHeldRows();
            if (HeldNoteCounts().holdsOrder(rec.ORDER_TIME))
                return wait(false, 0);
        }
        if (ask.dispensing)
            ask.dispensing(rec.REQ_AMT);
        const int type = kioskSettings().CASH_MACHINE_TYPE;
        if (type == 0 || type == 1) {
            if (!ask.link || !ask.link->isConnected()) {
                SetErrorLog(lang().sMSG_ARRAY_COMMON[DSP_MSG_COMMON_CASH_MACHINE_NOT_CONNECTED]
                            + CashLinkState.CASH_MACHINE_NET_STAT);
                out.owed = -rec.SEND_AMT; // the voucher's words follow
            } else {
                CashDispense::Hooks hooks;
                hooks.sms = ask.sms;
                hooks.resendShown = ask.resending;
                hooks.asked = [db = m_db, payout, noStore, order = rec, tableNo = ask.tableNo](int won) {
                    const moneyguard::Ticket t = moneyguard::MoneyGuard(db()).begin(moneyguard::Request::forOrder(
                        order, moneyguard::Effect::Change, tableNo, won, QStringLiteral("CASH"),
                        payintent::keyText({{QStringLiteral("command"), QStringLiteral("$04,1,%1").arg(won)}})));
                    *payout = t.id;
                    *noStore = t.verdict.go == moneyguard::Go::NoStore;
                    return *payout > 0;
                };
                hooks.late = [db = m_db, held = m_held, word = m_orderWord, order = rec, payout, voucher, hold,
                              waiting = m_waiting, told = m_lateAnswered](const DispenseResult &late) {
                    const auto tell = qScopeGuard([told] {
                        if (*told)
                            (*told)();
                    });
                    // its voucher still waits for a number: what the machine paid comes off it then
                    if (waiting->active && waiting->asked && waiting->payout == *payout && voucher->isEmpty()) {
                        SetErrorLog(QStringLiteral("change of %1 %2: %3 paid out after the give-up, before its "
                                                   "voucher was on record")
                                        .arg(word, order.ORDER_TIME)
                                        .arg(late.paid));
                        if (late.paid < waiting->owed - waiting->latePaid) {
                            waiting->latePaid += late.paid;
                            waiting->counts.RETURN_100 += late.counts.RETURN_100;
                            waiting->counts.RETURN_500 += late.counts.RETURN_500;
                            waiting->counts.RETURN_1000 += late.counts.RETURN_1000;
                            waiting->mayStillPay = false;
                            holdLateVoucher(db, held, word, order, *waiting);
                            return;
                        }
                        // all of it paid: no voucher; the change row goes to disk at once with its record
                        waiting->active = false;
                    }
                    bookLate(db, held, word, late, order, *voucher, *payout, *hold);
                };
                const int limit = ask.limitMs >= 0 ? ask.limitMs : cashWaitRuleSetting().limitMs;
                m_dispense = std::make_unique<CashDispense>(ask.link, ask.window, type, limit, hooks);
                m_dispense->setClock(ask.clock);
                const DispenseResult r = m_dispense->run(rec.REQ_AMT);
                rec.RETURN_100 = r.counts.RETURN_100;
                rec.RETURN_500 = r.counts.RETURN_500;
                rec.RETURN_1000 = r.counts.RETURN_1000;
                counts = r.counts;
                out.owed = r.unpaid;
                mayStillPay = r.mayStillPay();
                if (r.end == DispenseEnd::NotAsked && *noStore && ask.mayWait)
                    return wait(false, 0);
                const bool unsure = r.end == DispenseEnd::Unsure
                                    || (r.end == DispenseEnd::NotAsked && changeOutcomeUnknown(m_db(), rec.ORDER_TIME));
                if (unsure) {
                    // The machine paid what it does not say (or an earlier pay-out of this
                    // change is not known): never paid again, never put on a voucher; staff
                    // settle it and the customer is told.
                    if (r.end == DispenseEnd::Unsure)
                        moneyguard::MoneyGuard(m_db()).toStaff(
                            *payout, payintent::keyText(
                                         {{QStringLiteral("why"), QStringLiteral("answer not believed: ") + r.doubt},
                                          {QStringLiteral("asked"), QString::number(r.asked)},
                                          {QStringLiteral("claimed"), QString::number(r.claimed)}}));
                    SetErrorLog(QStringLiteral("change %1 of %2 %3: pay-out outcome unknown, for staff")
                                    .arg(rec.REQ_AMT)
                                    .arg(m_orderWord, rec.ORDER_TIME));
                    ask.tell(changeUnknownText(rec.REQ_AMT));
                    out.owed = 0;
                    out.known = false;
                    return out;
                }
            }
        }
    }
    if (out.owed == 0) {
        out.journalError = journalPaid(rec, *payout);
    } else {
        journalVoucher(rec, out.owed, *payout, mayStillPay, hold.get());
        // a voucher without a number owes what no row can be checked against: never printed
        if (rec.CASH_BARCODE.isEmpty() && ask.mayWait)
            return wait(true, out.owed);
        *voucher = rec.CASH_BARCODE;
    }
    return out;
}

int ChangePayout::waitingFor(const QString &stamp) const
{
    const Waiting &w = *m_waiting;
    if (!w.active || stamp.isEmpty() || w.stamp != stamp.left(14))
        return 0;
    // asked already: what the machine has not paid of it
    return w.asked ? qMax(0, w.owed - w.latePaid) : w.change;
}

ChangePayout::Outcome ChangePayout::finishWaiting(TORDER_REC_AMT &rec, const Ask &ask)
{
    Outcome out;
    Waiting &w = *m_waiting;
    if (!waitingFor(rec.ORDER_TIME))
        return out;
    if (!w.asked) {
        w.active = false;
        rec.SEND_AMT = -w.change;
        return pay(rec, ask);
    }
    rec.REQ_AMT = w.change;
    rec.RETURN_100 = w.counts.RETURN_100;
    rec.RETURN_500 = w.counts.RETURN_500;
    rec.RETURN_1000 = w.counts.RETURN_1000;
    const int owed = qMax(0, w.owed - w.latePaid);
    if (!w.heldVoucher.isEmpty()) {
        // the rest of a part paid late is on a voucher numbered then, its row held on disk
        flushHeldRows();
        for (const HeldCashRows::Entry &e : m_held.pending())
            if (e.file == w.heldVoucher) {
                out.waits = true;
                return out;
            }
        rec.RES_AMT = owed;
        rec.CASH_BARCODE = *w.voucher;
        w.active = false;
        out.owed = owed;
        return out;
    }
    if (owed == 0) {
        w.active = false;
        out.journalError = journalPaid(rec, w.payout);
        return out;
    }
    journalVoucher(rec, owed, w.payout, w.mayStillPay, w.hold.get());
    if (rec.CASH_BARCODE.isEmpty()) {
        out.waits = true;
        return out;
    }
    *w.voucher = rec.CASH_BARCODE; // a late answer from now on lowers it
    w.active = false;
    out.owed = owed;
    return out;
}

QSqlError ChangePayout::journalPaid(TORDER_REC_AMT &rec, qint64 payout)
{
    fillSaleDay(rec);
    rec.RES_AMT = 0;
    const CashRow row = saleCashRow(rec, QStringLiteral("3"));
    const QDateTime now = Clock::now();
    QString file;
    const bool onDisk = m_held.hold(row, now, &file, payout, payout > 0 ? changePayoutResult(rec) : QString());
    const QSqlError error = commitCashRow(m_db(), row, now, settleChangePayout(payout, rec));
    if (error.type() == QSqlError::NoError) {
        m_held.release(file);
        return error;
    }
    SetErrorLog(QStringLiteral("paid-out change %1 of %2 %3 %4: %5")
                    .arg(rec.REQ_AMT)
                    .arg(m_orderWord, rec.ORDER_TIME,
                         onDisk ? QStringLiteral("held until the journal takes it") : QStringLiteral("not journalled"),
                         error.text()));
    if (onDisk && !m_heldRetry.isActive())
        m_heldRetry.start(m_heldRetryMs);
    return error;
}

void ChangePayout::journalVoucher(TORDER_REC_AMT &rec, int owed, qint64 payout, bool mayStillPay, qint64 *hold)
{
    fillSaleDay(rec);
    rec.RES_AMT = owed;
    qint64 held = 0;
    rec.CASH_BARCODE =
        changehold::journalVoucher(rec, m_db(), settleChangePayout(payout, rec), mayStillPay, rec.RES_AMT, &held);
    if (hold)
        *hold = held;
    if (rec.CASH_BARCODE.isEmpty())
        SetErrorLog(QStringLiteral("change voucher without number: %1 owed of %2, %3 %4")
                        .arg(rec.RES_AMT)
                        .arg(rec.REQ_AMT)
                        .arg(m_orderWord, rec.ORDER_TIME));
}

void ChangePayout::holdLateVoucher(const Database &db, HeldCashRows held, const QString &orderWord,
                                   const TORDER_REC_AMT &order, Waiting &w)
{
    // The machine's last word on a change whose voucher waits for the store: what it did not pay
    // goes on a voucher numbered now. Its row is kept on disk with the pay-out's settle before it
    // is tried, as change paid while the store is away is, so neither the outage nor a kill loses
    // what was paid or pays it again.
    TORDER_REC_AMT rec = order;
    fillSaleDay(rec);
    rec.REQ_AMT = w.change;
    rec.RES_AMT = qMax(0, w.owed - w.latePaid);
    rec.RETURN_100 = w.counts.RETURN_100;
    rec.RETURN_500 = w.counts.RETURN_500;
    rec.RETURN_1000 = w.counts.RETURN_1000;
    const QDateTime now = Clock::now();
    CashRow row = saleCashRow(rec, QStringLiteral("1"));
    row.BARCODENO = cashVoucherCode(now);
    const QString result = changePayoutResult(rec);
    QString file;
    if (!held.hold(row, now, &file, w.payout, w.payout > 0 ? result : QString())) {
        // not on disk: the voucher waits for a number from the store, as before the answer
        SetErrorLog(QStringLiteral("change voucher of %1 %2 not held").arg(orderWord, order.ORDER_TIME));
        return;
    }
    w.heldVoucher = file;
    *w.voucher = row.BARCODENO;
    JournalAlso settle;
    if (w.payout > 0)
        settle = [payout = w.payout, result](QSqlDatabase &t) { return settlePayoutIn(t, payout, result); };
    const QSqlError e = commitCashRow(db(), row, now, settle);
    if (e.type() == QSqlError::NoError) {
        held.release(file);
        return;
    }
    SetErrorLog(QStringLiteral("change voucher %1 of %2 %3 (%4 owed): held until the journal takes it: ")
                    .arg(row.BARCODENO, orderWord, order.ORDER_TIME)
                    .arg(row.RES_AMT)
                + e.text());
}

void ChangePayout::bookLate(const Database &db, HeldCashRows held, const QString &orderWord, const DispenseResult &late,
                            const TORDER_REC_AMT &order, const QString &voucher, qint64 payout, qint64 hold)
{
    if (late.paid <= 0)
        return;
    QSqlDatabase d = db();
    QString error;
    if (!voucher.isEmpty()) {
        if (lateChangeOnVoucher(d, order.POSNO.isEmpty() ? settings().CurPosNO : order.POSNO, voucher, order.ORDER_TIME,
                                late.paid, late.counts.RETURN_1000, late.counts.RETURN_500, late.counts.RETURN_100,
                                &error)) {
            SetErrorLog(QStringLiteral("change of %1 %2: %3 paid out after the give-up, taken off voucher %4")
                            .arg(orderWord, order.ORDER_TIME)
                            .arg(late.paid)
                            .arg(voucher));
            if (payout > 0)
                moneyguard::MoneyGuard(d).addKeys(
                    payout, payintent::keyText({{QStringLiteral("late"), QString::number(late.paid)}}));
            changehold::release(d, hold, late.paid);
            return;
        }
        SetErrorLog(QStringLiteral("change of %1 %2: %3 paid out after the give-up, voucher %4 not lowered (%5)")
                        .arg(orderWord, order.ORDER_TIME)
                        .arg(late.paid)
                        .arg(voucher, error));
    }
    // No voucher to lower: the pay-out is journalled as change paid, for staff to see; kept on
    // disk first like any change that left the machine, its record settled with it.
    CashRow row = lateChangeRow(order, late.asked, late.unpaid, late.counts.RETURN_1000, late.counts.RETURN_500,
                                late.counts.RETURN_100);
    row.PSEQ = order.PSEQ;
    const QDateTime now = Clock::now();
    QString file;
    const QString result = payintent::keyText({{QStringLiteral("asked"), QString::number(late.asked)},
                                               {QStringLiteral("paid"), QString::number(late.paid)},
                                               {QStringLiteral("voucher"), QString::number(late.unpaid)},
                                               {QStringLiteral("late"), QString::number(late.paid)}});
    const bool onDisk = held.hold(row, now, &file, payout, payout > 0 ? result : QString());
    JournalAlso settle;
    if (payout > 0)
        settle = [payout, result](QSqlDatabase &t) { return settlePayoutIn(t, payout, result); };
    const QSqlError e = commitCashRow(d, row, now, settle);
    if (e.type() == QSqlError::NoError)
        held.release(file);
    else
        SetErrorLog(
            QStringLiteral("late change of %1 %2 %3: ")
                .arg(orderWord, order.ORDER_TIME,
                     onDisk ? QStringLiteral("held until the journal takes it") : QStringLiteral("not journalled"))
            + e.text());
}

CheckoutChange::CheckoutChange(CheckoutOrderStore &store, CheckoutPrintouts &printouts)
    : m_store(store)
    , m_printouts(printouts)
    , m_payout([&store] { return store.database(); }, QString(), QStringLiteral("order"))
{
}

CheckoutChange::~CheckoutChange() = default;

int &CheckoutChange::owed()
{
    return m_store.order().changeOwed();
}

void CheckoutChange::tell(const QString &words)
{
    SetErrorLog(words);
    // on the cover while it is up over the line (and heard in the barrier-free mode), else on the line
    m_store.window().coverWords(words);
    m_store.window().say(words, true);
}

void CheckoutChange::printVoucher()
{
    // the customer's change: no box waits for a touch over it
    const NoticesOnScreen onScreen(m_store.window());
    try {
        tellVoucher(m_printouts.CashReturnReceipt());
    } catch (const std::exception &e) {
        SetErrorLog(QStringLiteral("CashReturnReceipt error: ") + QString::fromLocal8Bit(e.what()));
        tellVoucher(DeviceSendResult{0, 1, {}});
    }
}

// A voucher said printed only when the printer took it: else the customer reads that the change
// is owed all the same, and staff are called to hand it over.
void CheckoutChange::tellVoucher(const DeviceSendResult &printed)
{
    // the staff call as a payment's: the kitchen's ticket, and the text message where one is set
    const VoucherTold told = tellVoucherPrint(
        printed, m_store.order().record(), orderMessage(DSP_MSG_CHANGE_VOUCHER_PRINTED), [this](const QString &reason) {
            bool called = m_printouts.CautionPrn(reason);
            if (!kioskSettings().CAUTION_CALL_TEL.isEmpty())
                called =
                    m_store.window().devices().SMS_MSG_Send(settings().CurPosNO + QStringLiteral("키오스크 ") + reason)
                    || called;
            return called;
        });
    m_store.order().setVoucherPrint(told.print);
    tell(told.words);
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

// Change due: asked of the machine once; the change state ends 0 (paid out) or the amount
// still owed. The outcome is journalled at once, before the sale.
ChangePayout::Ask CheckoutChange::ask()
{
    ChangePayout::Ask ask;
    ask.link = m_printouts.devices().cash;
    ask.window = m_store.window().get();
    ask.tableNo = openorder::kKioskTable;
    ask.dispensing = [this](int won) {
        m_store.window().say(payAmountText(won) + orderMessage(DSP_MSG_DISPENSING_CHANGE), true);
    };
    ask.resending = [this](int n) { m_store.window().say(orderMessage(DSP_MSG_RESENDING) + QString::number(n), true); };
    ask.sms = [this](const QString &text) { m_store.window().devices().SMS_MSG_Send(text); };
    ask.tell = [this](const QString &text) { tell(text); };
    ask.mayWait = true;
    return ask;
}

void CheckoutChange::pay()
{
    owed() = 0;
    owed() = m_payout.pay(m_store.order().record(), ask()).owed;
}

int CheckoutChange::waitingChange() const
{
    return m_payout.waitingFor(m_store.order().record().ORDER_TIME);
}

bool CheckoutChange::finishWaiting()
{
    if (!waitingChange())
        return true;
    const ChangePayout::Outcome out = m_payout.finishWaiting(m_store.order().record(), ask());
    return !out.waits;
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
    hooks.late = [this, order](const DispenseResult &late) {
        ChangePayout::bookLate([this] { return m_store.database(); }, m_payout.heldRows(), QStringLiteral("order"),
                               late, order);
    };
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
        tell(paybackUnknownText(amount));
    } else if (r.dispense.unpaid > 0) {
        SetErrorLog(
            QStringLiteral("OrderDelete: %1 of %2 not given back, on a voucher").arg(r.dispense.unpaid).arg(amount));
        const NoticesOnScreen onScreen(m_store.window());
        tellVoucher(::CashReturnReceipt(rec, m_printouts.devices().serial, VoucherForm::Reduced));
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
    // change paid out (or the rest of it put on a numbered voucher) while the journal could not
    // take it: so all the same
    for (const HeldCashRows::Entry &e : m_payout.heldRows().pending()) {
        if (e.row.POSNO != settings().CurPosNO || e.row.ORDSTAMP.left(14) != rec.ORDER_TIME.left(14) || done.paidRow
            || done.voucherRow)
            continue;
        if (e.row.SALEGB == QLatin1String("3")) {
            done.paidRow = true;
            done.paid = e.row;
        } else if (e.row.SALEGB == QLatin1String("1") && !e.row.BARCODENO.isEmpty()) {
            done.voucherRow = true;
            done.voucher = e.row;
        }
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
        // told once: a sale the store refuses is resumed again every few seconds
        if (m_unknownToldFor != rec.ORDER_TIME.left(14)) {
            m_unknownToldFor = rec.ORDER_TIME.left(14);
            tell(changeUnknownText(change));
        }
        return false;
    } else if (change > 0) {
        state = change;
        rec.RES_AMT = change;
        SetErrorLog(
            QStringLiteral("change %1 of order %2 owed after a restart: voucher").arg(change).arg(rec.ORDER_TIME));
        m_store.window().devices().SMS_MSG_Send(
            settings().CurPosNO + QStringLiteral("키오스크에서 재시작후 잔액미배출 ") + QString::number(change));
        m_payout.journalVoucher(rec, change);
    } else {
        state = 0;
        m_payout.journalPaid(rec);
    }
    return true;
}
