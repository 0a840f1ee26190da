// The cash path of the checkout: the cash dialog, the change paid out by the machine, its
// journal and voucher, and the completion of an order that was paid before a restart.
#include "checkout/KioskCheckout.h"

#include "checkout/CheckoutOutputs.h"
#include "checkout/CheckoutScreen.h"
#include "sale/OpenOrder.h"
#include "core/store/BusinessDay.h"
#include "core/store/CashJournal.h"
#include "core/store/LateChange.h"
#include "core/runtime/Clock.h"
#include "core/settings/KioskSettings.h"
#include "core/settings/Language.h"
#include "core/runtime/Log.h"
#include "core/text/Message.h"
#include "core/settings/Settings.h"
#include "core/devices/CashLink.h"
#include "core/devices/InactivityWatchdog.h"
#include "core/widgets/ScreenWidgets.h"
#include "core/devices/VoicePrompt.h"
#include "payment/cash/CashDispense.h"
#include "payment/cash/CashPaymentWait.h"
#include "payment/points/PointServices.h"
#include "payment/cash/CashPayback.h"
#include "printing/CashReturnReceipt.h"
#include "sale/MoneyGuard.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

using namespace checkoutscreen;

QString msg(int n)
{
    return orderMessage(n);
}

int &changeState()
{
    static int none = 0;
    TCheckoutScreen *w = checkoutScreen();
    return w ? w->iCASH_RUN : none;
}

QWidget *cashButton()
{
    TCheckoutScreen *w = checkoutScreen();
    return w ? w->imCASH : nullptr;
}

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
    if (stamp.isEmpty())
        return out;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT SALEGB, BARCODENO, REQ_AMT, RES_AMT, RETURN_100, RETURN_500, RETURN_1000 "
                             "FROM KIOSK_CASH WHERE ORDSTAMP = :S AND POSNO = :P ORDER BY CRT_DATE"));
    q.bindValue(QStringLiteral(":S"), stamp.left(14));
    q.bindValue(QStringLiteral(":P"), posNo);
    if (!q.exec()) {
        SetErrorLog(QStringLiteral("change journal not read: ") + q.lastError().text());
        return out;
    }
    while (q.next()) {
        CashRow r;
        r.SALEGB = q.value(0).toString().trimmed();
        r.BARCODENO = q.value(1).toString().trimmed();
        r.REQ_AMT = q.value(2).toInt();
        r.RES_AMT = q.value(3).toInt();
        r.RETURN_100 = q.value(4).toInt();
        r.RETURN_500 = q.value(5).toInt();
        r.RETURN_1000 = q.value(6).toInt();
        if (r.SALEGB == QLatin1String("3")) {
            out.paidRow = true;
            out.paid = r;
        } else if (r.SALEGB == QLatin1String("1")) {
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

const QString kChangeUnknownText =
    QStringLiteral("거스름돈 %1원의 지급이 확인되지 않았습니다.\r직원을 불러 주세요. 직원이 확인 후 드립니다.");

TKioskCheckout::~TKioskCheckout() = default;

// The pay-out's intent record settles with its journal row, in one transaction; a failed
// settlement never costs the row (logged).
static JournalAlso settlePayout(qint64 payout, const TORDER_REC_AMT &rec)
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
void TKioskCheckout::journalPaidChange(qint64 payout)
{
    TORDER_REC_AMT &rec = ORDER_REC_AMT;
    fillSaleDay(rec);
    rec.RES_AMT = 0;
    const CashRow row = saleCashRow(QStringLiteral("3"));
    const QDateTime now = Clock::now();
    QString held;
    heldRows.hold(row, now, &held);
    const QSqlError error = commitCashRow(database(), row, now, settlePayout(payout, rec));
    if (error.type() == QSqlError::NoError) {
        heldRows.release(held);
        return;
    }
    SetErrorLog(QStringLiteral("paid-out change %1 of order %2 held until the journal takes it: %3")
                    .arg(rec.REQ_AMT)
                    .arg(rec.ORDER_TIME, error.text()));
    if (!m_heldRetry.isActive())
        m_heldRetry.start(heldRetryMs);
}

void TKioskCheckout::flushHeldRows()
{
    if (heldRows.flush(database()) > 0)
        m_heldRetry.start(heldRetryMs);
}

void TKioskCheckout::journalVoucher(qint64 payout)
{
    TORDER_REC_AMT &rec = ORDER_REC_AMT;
    fillSaleDay(rec);
    rec.CASH_BARCODE = GetReCashBarcodeSALE(database(), settlePayout(payout, rec));
    if (rec.CASH_BARCODE.isEmpty())
        SetErrorLog(QStringLiteral("change voucher without number: %1 owed of %2, order %3")
                        .arg(rec.RES_AMT)
                        .arg(rec.REQ_AMT)
                        .arg(rec.ORDER_TIME));
}

void TKioskCheckout::printVoucher()
{
    try {
        CashReturnReceipt();
        DunmoMsg(msg(DSP_MSG_CHANGE_VOUCHER_PRINTED), 2);
    } catch (const std::exception &e) {
        SetErrorLog(QStringLiteral("CashReturnReceipt error: ") + QString::fromLocal8Bit(e.what()));
    }
}

// Once the sale has its bill sequence, the order's change rows point at it.
void TKioskCheckout::stampSaleOnChangeRows()
{
    const TORDER_REC_AMT &rec = ORDER_REC_AMT;
    if (rec.ORDER_TIME.isEmpty() || rec.PSEQ <= 0)
        return;
    QSqlDatabase db = database();
    if (!StoreDatabase::beginOwnTransaction(db))
        return;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("UPDATE KIOSK_CASH SET PSEQ = :PSEQ WHERE ORDSTAMP = :S AND POSNO = :P AND PSEQ = 0"));
    q.bindValue(QStringLiteral(":PSEQ"), rec.PSEQ);
    q.bindValue(QStringLiteral(":S"), rec.ORDER_TIME.left(14));
    q.bindValue(QStringLiteral(":P"), rec.POSNO);
    QString error;
    if (!q.exec()) {
        error = q.lastError().text();
        db.rollback();
    } else if (StoreDatabase::commitOrRollBack(db, &error)) {
        return;
    }
    SetErrorLog(QStringLiteral("change rows not linked to the sale: ") + error);
}

void TKioskCheckout::onLateDispense(const DispenseResult &late, const TORDER_REC_AMT &order, const QString &voucher,
                                    qint64 payout)
{
    if (late.paid <= 0)
        return;
    QString error;
    if (!voucher.isEmpty()) {
        if (lateChangeOnVoucher(database(), voucher, order.ORDER_TIME, late.paid, late.counts.RETURN_1000,
                                late.counts.RETURN_500, late.counts.RETURN_100, &error)) {
            SetErrorLog(QStringLiteral("change: %1 paid out after the give-up, taken off voucher %2")
                            .arg(late.paid)
                            .arg(voucher));
            if (payout > 0)
                moneyguard::MoneyGuard(database())
                    .addKeys(payout, payintent::keyText({{QStringLiteral("late"), QString::number(late.paid)}}));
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
    QSqlDatabase db = database();
    error.clear();
    if (!StoreDatabase::beginOwnTransaction(db)) {
        error = db.lastError().text();
    } else if (const QSqlError e = insertCashRow(db, row, Clock::now()); e.type() != QSqlError::NoError) {
        error = e.text();
        db.rollback();
    } else if (StoreDatabase::commitOrRollBack(db, &error)) {
        return;
    }
    SetErrorLog(QStringLiteral("late pay-out not journalled: ") + error);
}

// Change due: asked of the machine once; the change state ends 0 (paid out) or the amount
// still owed. The outcome is journalled at once, before the sale.
void TKioskCheckout::payChange()
{
    TORDER_REC_AMT &rec = ORDER_REC_AMT;
    int &state = changeState();
    state = 0;
    // Shared with a late answer: its pay-out record and the voucher its change went on.
    auto payout = std::make_shared<qint64>(0);
    auto voucher = std::make_shared<QString>();
    if (rec.SEND_AMT < 0) {
        rec.REQ_AMT = -rec.SEND_AMT;
        say(payAmountText(rec.REQ_AMT) + msg(DSP_MSG_DISPENSING_CHANGE), true);
        const int type = kioskSettings().CASH_MACHINE_TYPE;
        if (type == 0 || type == 1) {
            CashLink *link = m_devices.cash;
            if (!link || !link->isConnected()) {
                DunmoMsg(lang().sMSG_ARRAY_COMMON[DSP_MSG_COMMON_CASH_MACHINE_NOT_CONNECTED]
                             + CashLinkState.CASH_MACHINE_NET_STAT,
                         2);
                state = -rec.SEND_AMT;
            } else {
                CashDispense::Hooks hooks;
                hooks.sms = [](const QString &text) { mainDevices().SMS_MSG_Send(text); };
                hooks.asked = [this, payout](int won) {
                    *payout = moneyguard::MoneyGuard(database())
                                 .begin(moneyguard::Request::forOrder(
                                     moneyguard::Effect::Change, openorder::kKioskTable, won, QStringLiteral("CASH"),
                                     payintent::keyText({{QStringLiteral("command"), QStringLiteral("$04,1,%1").arg(won)}})))
                                 .id;
                    return *payout > 0;
                };
                hooks.resendShown = [](int n) { say(msg(DSP_MSG_RESENDING) + QString::number(n), true); };
                const TORDER_REC_AMT order = rec;
                hooks.late = [this, order, payout, voucher](const DispenseResult &late) {
                    onLateDispense(late, order, *voucher, *payout);
                };
                m_dispense = std::make_unique<CashDispense>(link, checkoutScreen(), type, cashWaitRuleSetting().limitMs,
                                                            hooks);
                const DispenseResult r = m_dispense->run(rec.REQ_AMT);
                rec.RETURN_100 = r.counts.RETURN_100;
                rec.RETURN_500 = r.counts.RETURN_500;
                rec.RETURN_1000 = r.counts.RETURN_1000;
                state = r.unpaid;
                const bool unsure = r.end == DispenseEnd::Unsure
                                    || (r.end == DispenseEnd::NotAsked
                                        && changeOutcomeUnknown(database(), rec.ORDER_TIME));
                if (unsure) {
                    // The machine paid what it does not say (or an earlier pay-out of this
                    // change is not known): never paid again, never put on a voucher; staff
                    // settle it and the customer is told.
                    if (r.end == DispenseEnd::Unsure)
                        moneyguard::MoneyGuard(database()).toStaff(
                            *payout, payintent::keyText({{QStringLiteral("why"), QStringLiteral("answer not believed: ")
                                                                                    + r.doubt},
                                                        {QStringLiteral("asked"), QString::number(r.asked)},
                                                        {QStringLiteral("claimed"), QString::number(r.claimed)}}));
                    SetErrorLog(QStringLiteral("change %1 of order %2: pay-out outcome unknown, for staff")
                                    .arg(rec.REQ_AMT)
                                    .arg(rec.ORDER_TIME));
                    DunmoMsg(kChangeUnknownText.arg(QLocale().toString(rec.REQ_AMT)), 2);
                    state = 0;
                    return;
                }
            }
        }
    }
    if (state == 0) {
        journalPaidChange(*payout);
    } else {
        rec.RES_AMT = state;
        journalVoucher(*payout);
        *voucher = rec.CASH_BARCODE;
    }
}

// From the change step on: the sale, its outputs, the voucher and the screen.
void TKioskCheckout::finishCashSale(bool changeKnown)
{
    TORDER_REC_AMT &rec = ORDER_REC_AMT;
    const int state = changeState();
    say(msg(DSP_MSG_TAKE_CHANGE), true);
    // The change voucher is the customer's money on paper: one of the sale's outputs.
    QStringList outputs = standardOutputNames();
    if (state > 0)
        outputs << kChangeVoucherOutput;
    const bool saved = saveSaleWithOutputs(outputs);
    if (saved) {
        stampSaleOnChangeRows();
        if (rec.REQ_AMT > 0)
            mainDevices().PlayVoice(Voice::PrintingReceipt);
        runSaleOutputs(outputs);
        if (changeKnown && state == 0 && rec.SEND_AMT < 0)
            mainDevices().PlayVoice(Voice::TakeChange);
    } else if (state > 0) {
        printVoucher();
    }
    if (saved) {
        if (QWidget *b = cashButton())
            b->setEnabled(true);
        finishSoldScreen(true);
    }
}

void TKioskCheckout::imCASHClick(QObject *sender)
{
    QWidget *btn = cashButton();
    TORDER_REC_AMT &rec = ORDER_REC_AMT;
    const TKioskSettings &k = kioskSettings();
    SetErrorLog(QStringLiteral("CASH-Click"));
    if (btn)
        btn->setEnabled(false);
    mainDevices().PlayVoice(Voice::Touch);
    // Debug mode completes without the dialog only when nothing is left to pay.
    if (!sender || (settings().bDebug == QLatin1String("1") && rec.ACCEPT_AMT <= 0)) {
        TestCash();
        return;
    }
    auto refuse = [&](const QString &text) {
        if (btn)
            btn->setEnabled(true);
        say(text, false);
    };
    if (!k.useCASH_MACHINE)
        return refuse(msg(DSP_MSG_CASH_NOT_AVAILABLE));
    if (businessDay().OpenStatus != QLatin1String("1"))
        return refuse(msg(DSP_MSG_DAY_NOT_OPEN));
    if (!CashLinkState.CASH_MACHINE_STATUS)
        return refuse(msg(DSP_MSG_CASH_MACHINE_CHECKING));
    if (refuseBlocked(btn))
        return;
    if (k.TAKEOUT_OPTION == 2) {
        const bool chosen = m_cart->GettakeoutStr();
        if (btn)
            btn->setEnabled(true);
        if (!chosen)
            return;
    }
    if (InactivityTimer *t = InactivityTimer::current())
        t->tTimeOut.stop();
    if (rec.PAY_AMT == 0)
        return refuse(msg(DSP_MSG_MENU_SELECT));
    if (!storeOrder()) {
        if (btn)
            btn->setEnabled(true);
        return;
    }
    showBackdrop();
    say(msg(DSP_MSG_INSERT_BILLS), false);
    gCALCING = true;
    // A resumed order hands over the cash already taken and its notes.
    const int recv = rec.RECV_AMT > 0 && rec.RECV_AMT < rec.ACCEPT_AMT ? rec.RECV_AMT : 0;
    const bool paid = dialogs && dialogs->payCash(listRows(), rec.ACCEPT_AMT, recv, recv ? rec.INPUT_10000 : 0,
                                                  recv ? rec.INPUT_5000 : 0, recv ? rec.INPUT_1000 : 0);
    if (paid) {
        // The change goes out first: a customer who walks away from the question must not
        // leave it in the tray for the next one.
        payChange();
        if (!k.dspCashR) {
            say(msg(DSP_MSG_CASH_RECEIPT_CHOICE), false);
            dialogs->askCashReceipt();
            if (TCheckoutScreen *w = checkoutScreen())
                w->activateWindow();
        }
        finishCashSale();
    } else {
        cancelledDialog(btn);
    }
    gCALCING = false;
}

bool TKioskCheckout::settleHeldMoney()
{
    const QString pos = settings().CurPosNO;
    QSqlDatabase db = database();
    openorder::StoredOrder order;
    QString error;
    if (!openorder::readOpenOrder(db, pos, order, &error) || !order.found)
        return false;
    const openorder::StoredHeader &h = order.header;
    const openorder::NoteCount notes = openorder::lastNoteCount(db, pos, h.dlName);
    if (!h.hasPaymentKey() && notes.total() <= 0)
        return false;
    TORDER_REC_AMT &rec = ORDER_REC_AMT;
    SetErrorLog(QStringLiteral("OrderDelete: order %1 holds money (keys card %2 cash %3 prepaid %4, notes %5)")
                    .arg(h.dlName)
                    .arg(h.cardSeq)
                    .arg(h.cashSeq)
                    .arg(h.advSeq)
                    .arg(notes.total()));
    // The order's payments as they stand on record, whatever the screen held.
    rec.ORDER_TIME = h.dlName;
    rec.CARDSEQ = h.cardSeq;
    rec.CASHSEQ = h.cashSeq;
    rec.ADVSEQ = h.advSeq;
    rec.INPUT_10000 = notes.n10000;
    rec.INPUT_5000 = notes.n5000;
    rec.INPUT_1000 = notes.n1000;
    openorder::restorePayments(db, pos, rec);
    if (completeResumed())
        return true;
    if (notes.total() > 0)
        giveBackHeldCash(notes.total());
    return false;
}

// Cash taken in for an order that does not become a sale goes back through the machine;
// what it cannot pay out is owed on the reduced voucher. The note log then says nothing is
// held any more (committed with the pay-back's outcome).
void TKioskCheckout::giveBackHeldCash(int amount)
{
    TORDER_REC_AMT &rec = ORDER_REC_AMT;
    SetErrorLog(QStringLiteral("OrderDelete: %1 taken in for order %2 is given back").arg(amount).arg(rec.ORDER_TIME));
    CashDispense::Hooks hooks;
    hooks.sms = [](const QString &text) { mainDevices().SMS_MSG_Send(text); };
    hooks.resendShown = [](int n) { say(msg(DSP_MSG_RESENDING) + QString::number(n), true); };
    const TORDER_REC_AMT order = rec;
    hooks.late = [this, order](const DispenseResult &late) { onLateDispense(late, order); };
    const int type = kioskSettings().CASH_MACHINE_TYPE;
    CashLink *link = type == 0 || type == 1 ? m_devices.cash : nullptr;
    m_payback = std::make_unique<CashPayback>(link, checkoutScreen(), type, cashWaitRuleSetting().limitMs, database(),
                                              openorder::kKioskTable, hooks);
    rec.RECV_AMT = amount;
    const PaybackResult r = m_payback->run(amount, amount);
    if (r.earlierUnknown) {
        mainDevices().SMS_MSG_Send(settings().CurPosNO + QStringLiteral("키오스크 결제확인필요 PAYOUT ")
                                   + QString::number(amount));
        DunmoMsg(paybackUnknownText(amount), 2);
    } else if (r.dispense.unpaid > 0) {
        SetErrorLog(QStringLiteral("OrderDelete: %1 of %2 not given back, on a voucher")
                        .arg(r.dispense.unpaid)
                        .arg(amount));
        ::CashReturnReceipt(m_devices.serial, VoucherForm::Reduced);
        DunmoMsg(msg(DSP_MSG_CHANGE_VOUCHER_PRINTED), 2);
    }
    rec.INPUT_10000 = rec.INPUT_5000 = rec.INPUT_1000 = 0;
    rec.CASH_AMT = rec.RECV_AMT = 0;
}

void TKioskCheckout::changeReturnEntry()
{
    TORDER_REC_AMT &rec = ORDER_REC_AMT;
    rec.RES_AMT = rec.REQ_AMT;
    if (!GetReCashReturnSALE(database()))
        SetErrorLog(QStringLiteral("change not journalled: %1").arg(rec.REQ_AMT));
}

// An order found at start-up whose payment already covers it is finished, never charged
// again. Cash change owed from before the restart is never paid out by the machine now:
// unless the journal shows it paid, it goes on a voucher.
bool TKioskCheckout::completeResumed()
{
    TORDER_REC_AMT &rec = ORDER_REC_AMT;
    const int due = rec.ACCEPT_AMT > 0 ? rec.ACCEPT_AMT : rec.PAY_AMT;
    // the rows found by the resume, whatever amounts it could set from them
    const bool card = !rec.CARD_APPR_NO.isEmpty();
    const bool prepaid = rec.ADVSEQ > 0 && (rec.ADV_AMT > 0 || !rec.ADV_DATE.isEmpty());
    const bool cashReceipt = !rec.CASH_APPR_NO.isEmpty();
    const int notesTaken =
        10000 * rec.INPUT_10000 + 5000 * rec.INPUT_5000 + 1000 * rec.INPUT_1000;
    const bool notes = notesTaken > 0 && notesTaken >= due;
    if (due <= 0 || !(card || prepaid || cashReceipt || notes))
        return false;
    if (card || prepaid) {
        (card ? rec.CARD_AMT : rec.ADV_AMT) = due;
        rec.RECV_AMT = due;
        rec.SEND_AMT = 0;
    }
    SetErrorLog(QStringLiteral("FirstAction: order %1 already paid (%2), completed")
                    .arg(rec.ORDER_TIME, card ? QStringLiteral("card") : prepaid ? QStringLiteral("prepaid")
                                                                                : QStringLiteral("cash")));
    if (InactivityTimer *t = InactivityTimer::current())
        t->tTimeOut.stop();
    showBackdrop();
    gCALCING = true;
    if (card) {
        afterDialog(true, nullptr);
        gCALCING = false;
        return true;
    }
    if (prepaid) {
        const bool saved = saveSaleWithOutputs({kPrepaidTicketsOutput});
        if (saved) {
            mainDevices().PlayVoice(Voice::PrintingReceipt);
            runSaleOutputs({kPrepaidTicketsOutput});
        }
        finishSoldScreen(saved);
        gCALCING = false;
        return true;
    }
    // Cash: the notes counted before the restart tell the change.
    const openorder::NoteCount n = openorder::lastNoteCount(database(), settings().CurPosNO, rec.ORDER_TIME);
    const int taken = n.found ? n.total() : notesTaken;
    if (n.found) {
        rec.INPUT_10000 = n.n10000;
        rec.INPUT_5000 = n.n5000;
        rec.INPUT_1000 = n.n1000;
    }
    rec.RECV_AMT = qMax(taken, due);
    rec.SEND_AMT = due - rec.RECV_AMT;
    rec.CASH_AMT = due;
    const int change = -rec.SEND_AMT;
    rec.REQ_AMT = change;
    int &state = changeState();
    flushHeldRows();
    ChangeRows done = changeRows(database(), settings().CurPosNO, rec.ORDER_TIME);
    // change paid out while the journal could not take it: paid all the same
    for (const HeldCashRows::Entry &e : heldRows.pending())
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
    } else if (change > 0 && changeOutcomeUnknown(database(), rec.ORDER_TIME)) {
        // Asked of the machine before the restart, answer never on record: never paid again,
        // never put on a voucher; staff settle it (manager mode) and the customer is told.
        state = 0;
        SetErrorLog(QStringLiteral("change %1 of order %2: pay-out outcome unknown, for staff").arg(change).arg(rec.ORDER_TIME));
        DunmoMsg(kChangeUnknownText.arg(QLocale().toString(change)), 2);
        finishCashSale(false);
        gCALCING = false;
        return true;
    } else if (change > 0) {
        state = change;
        rec.RES_AMT = change;
        SetErrorLog(QStringLiteral("change %1 of order %2 owed after a restart: voucher").arg(change).arg(rec.ORDER_TIME));
        mainDevices().SMS_MSG_Send(settings().CurPosNO + QStringLiteral("키오스크에서 재시작후 잔액미배출 ")
                               + QString::number(change));
        journalVoucher();
    } else {
        state = 0;
        journalPaidChange();
    }
    finishCashSale();
    gCALCING = false;
    return true;
}
