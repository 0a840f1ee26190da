/*
 * Carries out the manager screen's cash work: finding a voucher in KIOSK_CASH, paying out what it
 * still owes or a typed amount through the cash machine, and journalling what came out. Each
 * pay-out first passes a MoneyGuard check. It is recorded as an intent by the record hook before
 * the command goes out, and then settled in the same transaction as its journal rows. m_inHand
 * keeps every recorded intent that is not yet booked, so a late machine answer can be booked to
 * the pay-out it belongs to. History reset, its access code, and the hopper, reset and scan
 * replies also live here.
 */
#include "manager/day/ManualDispense.h"
#include "manager/StaffPayout.h"

#include "core/store/BusinessDay.h"
#include "core/store/CashJournal.h"
#include "core/runtime/Clock.h"
#include "core/text/Common.h"
#include "core/runtime/Cp949.h"
#include "core/store/DataModule.h"
#include "core/settings/KioskSettings.h"
#include "core/settings/Language.h"
#include "core/runtime/Log.h"
#include "core/text/Message.h"
#include "core/settings/Settings.h"
#include "core/devices/CashLink.h"
#include "printing/ManagerPrintout.h"
#include "sale/MoneyGuard.h"
#include "core/store/StoreTransaction.h"

#include <QSqlError>
#include <QSqlQuery>

// A query error fills `error` and returns found false. An unknown number returns found false and
// leaves `error` untouched, which is how search tells the two cases apart. Only the first row read
// is used.
VoucherView findVoucher(QSqlDatabase db, const QString &number, QString *error)
{
    VoucherView v;
    v.number = number;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT REQ_AMT, RES_AMT, OUTAMT, UP_DATE FROM KIOSK_CASH WHERE BARCODENO = :N"));
    q.bindValue(QStringLiteral(":N"), number);
    if (!q.exec()) {
        if (error)
            *error = q.lastError().text();
        return v;
    }
    if (!q.next())
        return v;
    v.found = true;
    v.REQ_AMT = q.value(0).toInt();
    v.RES_AMT = q.value(1).toInt();
    v.OUTAMT = q.value(2).toInt();
    v.UP_DATE = q.value(3).toString().trimmed();
    return v;
}

// `error` must not be null; every failure writes it without a check. The UPDATE is a
// compare-and-set on OUTAMT (null read as 0). Example: read 3000, paid 2000 sets OUTAMT to 5000
// only while it is still 3000. So two pay-outs that read the same OUTAMT cannot both book. Coin
// counts are added to what the row already holds.
bool bookVoucherPayout(QSqlDatabase db, const QString &number, int outamtRead, int paid, const DispenseCounts &counts,
                       const QDateTime &now, QString *error, const JournalAlso &also)
{
    StoreTransaction t(db);
    if (!t.began()) {
        *error = t.errorText();
        return false;
    }
    QSqlQuery q(db);
    q.prepare(
        QStringLiteral("UPDATE KIOSK_CASH SET OUTAMT = :NEW, RETURN_1000 = COALESCE(RETURN_1000, 0) + :R1000, "
                       "RETURN_100 = COALESCE(RETURN_100, 0) + :R100, RETURN_500 = COALESCE(RETURN_500, 0) + :R500, "
                       "UP_DATE = :T WHERE BARCODENO = :N AND COALESCE(OUTAMT, 0) = :READ ROWS 1"));
    q.bindValue(QStringLiteral(":NEW"), outamtRead + paid);
    q.bindValue(QStringLiteral(":R1000"), counts.RETURN_1000);
    q.bindValue(QStringLiteral(":R100"), counts.RETURN_100);
    q.bindValue(QStringLiteral(":R500"), counts.RETURN_500);
    q.bindValue(QStringLiteral(":T"), cashStamp(now));
    q.bindValue(QStringLiteral(":N"), number);
    q.bindValue(QStringLiteral(":READ"), outamtRead);
    // Zero rows changed with no SQL error means OUTAMT moved after it was read. The rollback drops
    // the whole transaction.
    if (!q.exec() || q.numRowsAffected() != 1) {
        *error = q.lastError().type() != QSqlError::NoError
                     ? q.lastError().text()
                     : QStringLiteral("voucher %1 changed meanwhile (OUTAMT no longer %2)").arg(number).arg(outamtRead);
        t.rollback();
        return false;
    }
    // `also` runs inside the same transaction, so the record's settlement and the voucher row
    // commit or roll back together.
    if (also) {
        if (const QSqlError e = also(db); e.type() != QSqlError::NoError) {
            *error = e.text();
            t.rollback();
            return false;
        }
    }
    return t.commit(error);
}

// Both dates become yyyyMMdd text and BETWEEN includes both ends. The && chain stops at the first
// failing DELETE, and the rollback then undoes the earlier ones. The log line and `counts` are
// written only after the commit succeeds.
bool resetHistory(QSqlDatabase db, const QDate &from, const QDate &to, const QString &posNo, HistoryResetCounts *counts,
                  QString *error)
{
    const QString a = from.toString(QStringLiteral("yyyyMMdd"));
    const QString b = to.toString(QStringLiteral("yyyyMMdd"));
    StoreTransaction t(db);
    if (!t.began()) {
        *error = t.errorText();
        return false;
    }
    // Every statement gets all three parameters. Each table is handed the POS in its own form:
    // trimmed text for KIOSK_CASH, cashLogPosNo's form for KIOSK_CASH_LOG, and an integer for
    // CLOSESALE.
    auto run = [&](const QString &sql, const QVariant &pos, int *n) {
        QSqlQuery q(db);
        q.prepare(sql);
        q.bindValue(QStringLiteral(":A"), a);
        q.bindValue(QStringLiteral(":B"), b);
        q.bindValue(QStringLiteral(":P"), pos);
        if (!q.exec()) {
            *error = q.lastError().text();
            return false;
        }
        *n = q.numRowsAffected();
        return true;
    };
    HistoryResetCounts c;
    const bool ok = run(QStringLiteral("DELETE FROM KIOSK_CASH WHERE MJDT BETWEEN :A AND :B AND POSNO = :P"),
                        posNo.trimmed(), &c.cash)
                    && run(QStringLiteral("DELETE FROM KIOSK_CASH_LOG WHERE MJDT BETWEEN :A AND :B AND POSNO = :P"),
                           cashLogPosNo(posNo), &c.cashLog)
                    && run(QStringLiteral("DELETE FROM CLOSESALE WHERE INPUTDT BETWEEN :A AND :B AND POSNO = :P"),
                           posNo.trimmed().toInt(), &c.closes);
    if (!ok) {
        t.rollback();
        return false;
    }
    if (!t.commit(error))
        return false;
    SetErrorLog(QStringLiteral("MNG06: history reset %1..%2 POS %3: KIOSK_CASH %4, KIOSK_CASH_LOG %5, CLOSESALE %6")
                    .arg(a, b, posNo.trimmed())
                    .arg(c.cash)
                    .arg(c.cashLog)
                    .arg(c.closes));
    if (counts)
        *counts = c;
    return true;
}

bool historyResetCodeMatches(const QString &typed)
{
    // The stored hash is trimmed and lowercased; the typed code is not trimmed. The typed code is
    // encoded to CP949 before hashing, so the stored value must be the MD5 of those bytes.
    const QString stored = settings().HistoryResetCode.trimmed().toLower();
    if (stored.isEmpty() || typed.isEmpty())
        return false;
    return QString::fromLatin1(GetMD5(cp949::encode(typed))) == stored;
}

ManualDispense::ManualDispense(QSqlDatabase db, CashLink *link, QWidget *window, int machineType, int limitMs,
                               Hooks hooks)
    : m_db(db)
    , m_link(link)
    , m_window(window)
    , m_machineType(machineType)
    , m_hooks(std::move(hooks))
{
    CashDispense::Hooks h;
    // The resend count is passed on only when the screen gave a retryShown hook.
    h.resendShown = [this](int n) {
        if (m_hooks.retryShown)
            m_hooks.retryShown(n);
    };
    // Runs before the command is sent. The intent is keyed by the voucher number, or by the drawer
    // for an amount dispense, and carries the $04 command text. Only a positive id is kept in
    // m_inHand, together with the current m_purpose and m_paying. dispense sets both before run,
    // so a late answer knows what it was for.
    h.record = [this](int won) {
        const bool voucher = m_purpose == Purpose::Voucher;
        const moneyguard::Request r = moneyguard::Request::forThing(
            voucher ? moneyguard::For::voucher(m_paying.number) : moneyguard::For::drawer(),
            voucher ? moneyguard::Effect::VoucherPayout : moneyguard::Effect::AmountDispense, won,
            QStringLiteral("CASH"),
            payintent::keyText({{QStringLiteral("command"), QStringLiteral("$04,1,%1").arg(won)}}));
        const qint64 id = moneyguard::MoneyGuard(m_db).begin(r).id;
        if (id > 0)
            m_inHand.insert(id, InHand{m_purpose, m_paying});
        return id;
    };
    // An answer after the wait ended is booked to the pay-out of its own record, as it
    // would have been in time.
    h.late = [this](const DispenseResult &r) {
        const InHand *owner = lateAnswerOwner(m_inHand, r, QStringLiteral("MNG06"));
        if (!owner)
            return;
        // Copied because bookVoucher and bookAmount remove the entry from m_inHand, which would
        // leave `owner` pointing at freed storage.
        const InHand what = *owner;
        SetErrorLog(QStringLiteral("MNG06: late answer, %1 of %2 paid out").arg(r.paid).arg(r.asked));
        if (what.purpose == Purpose::Voucher)
            bookVoucher(what.voucher, r, true);
        else
            bookAmount(r, true);
        // An amount the machine's answer gives no grounds to believe gets no amount notice here;
        // the booking already sends it to staff.
        if (r.end != DispenseEnd::Unsure)
            notice(QStringLiteral("지연응답: %1원 배출").arg(r.paid));
    };
    // The hooks capture `this`. The registry entry routes cash replies to CashRun until the
    // destructor removes it.
    m_dispense = std::make_unique<CashDispense>(link, window, machineType, limitMs, h);
    CashReplyRegistry::instance().addScreen(this);
}

ManualDispense::~ManualDispense()
{
    CashReplyRegistry::instance().forget(this);
}

void ManualDispense::notice(const QString &text) const
{
    staffNotice(m_hooks.notice, text);
}

VoucherView ManualDispense::search(const QString &number)
{
    const auto &msg = storeLang().sMSG_ARRAY_COMMON;
    // Cleared first, so any failure below leaves no voucher for payVoucher to pay.
    m_voucher = VoucherView();
    if (number.isEmpty()) {
        notice(msg[DSP_MSG_COMMON_ENTER_VOUCHER_NO]);
        return m_voucher;
    }
    QString error;
    const VoucherView v = findVoucher(m_db, number, &error);
    if (!error.isEmpty()) {
        SetErrorLog(QStringLiteral("MNG06: search %1: %2").arg(number, error));
        notice(msg[DSP_MSG_COMMON_DB_ERROR] + QLatin1Char('\r') + error);
        return m_voucher;
    }
    if (!v.found) {
        notice(msg[DSP_MSG_COMMON_VOUCHER_NOT_FOUND]);
        return m_voucher;
    }
    m_voucher = v;
    // A fully paid voucher is still kept in m_voucher, but payVoucher refuses it because owed() is
    // not positive.
    if (v.owed() <= 0) {
        // The stamp is kept without separators; staff read it as a date and a time.
        notice(cashStampText(v.UP_DATE) + QLatin1Char(' ')
               + withUnit(mngprint::amountText(v.OUTAMT), msg[DSP_MSG_COMMON_WON]) + QLatin1Char(' ')
               + msg[DSP_MSG_COMMON_PAID_IN_FULL]);
    }
    return m_voucher;
}

DispenseResult ManualDispense::dispense(int won, Purpose purpose)
{
    // Machine types 2 and above ask nothing and return a default result.
    if (m_machineType >= 2)
        return {};
    if (!m_link || !m_link->isConnected()) {
        notice(storeLang().sMSG_ARRAY_COMMON[DSP_MSG_COMMON_CASH_MACHINE_NOT_CONNECTED]
               + CashLinkState.CASH_MACHINE_NET_STAT);
        DispenseResult r;
        r.end = DispenseEnd::LinkDown;
        return r;
    }
    // Set before the check and the run, so the record hook files the intent under this purpose.
    // For a voucher, payVoucher has already put it in m_paying.
    m_purpose = purpose;
    // What is on record of the voucher's (or the drawer's) pay-outs decides first: one whose
    // outcome nobody knows yet stops the next one.
    const moneyguard::Verdict v = moneyguard::MoneyGuard(m_db).check(moneyguard::Request::forThing(
        purpose == Purpose::Voucher ? moneyguard::For::voucher(m_paying.number) : moneyguard::For::drawer(),
        purpose == Purpose::Voucher ? moneyguard::Effect::VoucherPayout : moneyguard::Effect::AmountDispense, won, {},
        {}));
    if (!v.proceed()) {
        SetErrorLog(QStringLiteral("MNG06: pay-out of %1 not asked: ").arg(won) + v.why);
        notice(QStringLiteral("이전 배출의 결과가 확인되지 않았습니다.\r%1에서 확인 후 다시 하십시오.")
                   .arg(paymentChecksScreen()));
        // A pay-out that was never asked reports the whole amount as unpaid.
        DispenseResult r;
        r.asked = won;
        r.unpaid = won;
        r.end = DispenseEnd::NotAsked;
        return r;
    }
    return m_dispense->run(won);
}

DispenseResult ManualDispense::payVoucher()
{
    // A copy, because search below may replace m_voucher.
    const VoucherView v = m_voucher;
    if (!v.found || v.owed() <= 0)
        return {};
    m_paying = v;
    const DispenseResult r = dispense(v.owed(), Purpose::Voucher);
    // Ends in which money may have left are booked. Every other end (for example LinkDown or
    // NotAsked) goes to leftOpen.
    if (r.end == DispenseEnd::Paid || r.end == DispenseEnd::Short || r.end == DispenseEnd::Unsure)
        bookVoucher(v, r, false);
    else
        leftOpen(r);
    // The voucher as it stands now. What staff are told is this pay-out's: what it paid, and
    // when the machine stopped short, what is still owed (not the voucher's whole amount).
    QString error;
    const VoucherView now = findVoucher(m_db, v.number, &error);
    if (!now.found) {
        search(v.number); // says why it is not there
        return r;
    }
    m_voucher = now;
    // True only when the database's OUTAMT grew by exactly this pay-out. Example: OUTAMT 1000,
    // paid 4000, reread 5000 gives booked. If any other write moved OUTAMT, no success notice is
    // given. An Unsure end gets no notice here because bookVoucher already told staff.
    const bool booked = r.paid > 0 && now.OUTAMT == v.OUTAMT + r.paid;
    if (r.end == DispenseEnd::Paid || r.end == DispenseEnd::Short) {
        const auto &msg = storeLang().sMSG_ARRAY_COMMON;
        if (booked && now.owed() <= 0)
            notice(cashStampText(now.UP_DATE) + QLatin1Char(' ')
                   + withUnit(mngprint::amountText(r.paid), msg[DSP_MSG_COMMON_WON]) + QLatin1Char(' ')
                   + msg[DSP_MSG_COMMON_PAID_IN_FULL]);
        else if (booked)
            notice(QStringLiteral("교환권 %1: 현금기가 %2원을 배출하고 멈췄습니다.\r아직 %3원을 더 지급해야 합니다. "
                                  "현금기를 확인한 뒤 다시 배출하십시오.")
                       .arg(v.number, mngprint::amountText(r.paid), mngprint::amountText(now.owed())));
        else if (r.paid <= 0)
            notice(QStringLiteral("교환권 %1: 현금기가 배출하지 못했습니다.\r아직 %2원을 지급해야 합니다.")
                       .arg(v.number, mngprint::amountText(now.owed())));
    }
    return r;
}

namespace {

// The record's result text always has `asked`. An unbelieved answer adds the doubt, plus the
// machine's claim when it made one (claimed >= 0); a believed answer adds `paid`. A late answer is
// flagged.
QString dispenseOutcome(const DispenseResult &r, bool late)
{
    QList<QPair<QString, QString>> keys{{QStringLiteral("asked"), QString::number(r.asked)}};
    if (r.end == DispenseEnd::Unsure) {
        keys << qMakePair(QStringLiteral("why"), QStringLiteral("answer not believed: ") + r.doubt);
        if (r.claimed >= 0)
            keys << qMakePair(QStringLiteral("claimed"), QString::number(r.claimed));
    } else {
        keys << qMakePair(QStringLiteral("paid"), QString::number(r.paid));
    }
    if (late)
        keys << qMakePair(QStringLiteral("late"), QStringLiteral("1"));
    return payintent::keyText(keys);
}

// The pay-out's record settles with its rows: a late answer also while staff hold it.
JournalAlso settlingPayout(qint64 intent, payintent::State state, const QString &result, bool late)
{
    // An intent of 0 or below has no record, so settling succeeds without touching one. A failed
    // settlement becomes a TransactionError so the caller rolls back its journal rows too. The
    // late variant settles a record that may already sit with staff.
    return [=](QSqlDatabase &d) {
        QString why;
        moneyguard::MoneyGuard g(d);
        const bool ok = intent <= 0
                        || (late ? g.settleLateIn(d, intent, state, result, 0, &why)
                                 : g.settleIn(d, intent, state, result, 0, &why));
        return ok ? QSqlError() : QSqlError(why, {}, QSqlError::TransactionError);
    };
}

} // namespace

void ManualDispense::leftOpen(const DispenseResult &r)
{
    moneyguard::MoneyGuard guard(m_db);
    // Nothing was recorded, so nothing can be left open.
    if (r.intent <= 0)
        return;
    // The command never reached the machine, so no money can have moved. The record is refused and
    // dropped from m_inHand.
    if (r.sends == 0) {
        guard.settle(r.intent, payintent::State::Refused, QStringLiteral("not sent"));
        m_inHand.remove(r.intent);
        return;
    }
    // Nobody knows what the machine did: staff see it now, a late answer still books it.
    guard.toStaff(r.intent, payintent::keyText({{QStringLiteral("why"), QStringLiteral("no final answer")},
                                                {QStringLiteral("asked"), QString::number(r.asked)},
                                                {QStringLiteral("sends"), QString::number(r.sends)}}));
    // staff are told, as for a pay-out whose amount cannot be believed: the screen never
    // stays silent about money that may have gone out
    notice(QStringLiteral("배출 결과가 확인되지 않았습니다.\r%1에서 확인하십시오.").arg(paymentChecksScreen()));
}

void ManualDispense::bookVoucher(const VoucherView &v, const DispenseResult &r, bool late)
{
    moneyguard::MoneyGuard guard(m_db);
    // Removed first, so a second answer for the same intent finds no owner.
    m_inHand.remove(r.intent);
    const QString result = dispenseOutcome(r, late);
    if (r.end == DispenseEnd::Unsure) {
        guard.toStaff(r.intent, result);
        notice(QStringLiteral("교환권 %1 배출액이 확인되지 않았습니다.\r%2에서 확인하십시오.")
                   .arg(v.number, paymentChecksScreen()));
        return;
    }
    // The machine paid nothing: the record is refused and the voucher is left as it is.
    if (r.paid <= 0) {
        if (late)
            guard.settleLate(r.intent, payintent::State::Refused, result);
        else
            guard.settle(r.intent, payintent::State::Refused, result);
        return;
    }
    DispenseCounts c = r.counts;
    // Type 0 machines hold 100-won coins and the others 500-won coins, so the count for the coin
    // the machine does not hold is zeroed before booking.
    if (m_machineType == 0)
        c.RETURN_500 = 0;
    else
        c.RETURN_100 = 0;
    // a late answer books against the voucher as it stands now
    VoucherView now = v;
    // Other pay-outs may have moved OUTAMT since `v` was captured. The reread's error is not
    // checked; a voucher that is not found falls into the failure branch below.
    if (late) {
        QString error;
        now = findVoucher(m_db, v.number, &error);
    }
    QString error;
    if (!now.found
        || !bookVoucherPayout(m_db, v.number, now.OUTAMT, r.paid, c, Clock::now(), &error,
                              settlingPayout(r.intent, payintent::State::Done, result, late))) {
        // Money left the machine but the voucher row did not record it. The record goes to staff
        // so it is not lost.
        const QString text =
            QStringLiteral("잔액배출자료등록실패... %1: %2원 배출\r%3").arg(v.number).arg(r.paid).arg(error);
        SetErrorLog(text);
        guard.toStaff(r.intent, result);
        notice(text);
    }
}

DispenseResult ManualDispense::dispenseAmount(const QString &text)
{
    // NoComma reads the typed text with its thousands separators. Anything below 1, including
    // empty or unreadable text, only gets a prompt.
    const int won = int(NoComma(text));
    if (won < 1) {
        notice(QStringLiteral("배출금액을 입력하십시요"));
        return {};
    }
    if (m_machineType >= 2)
        return {};
    const DispenseResult r = dispense(won, Purpose::Amount);
    if (r.end == DispenseEnd::Paid || r.end == DispenseEnd::Short || r.end == DispenseEnd::Unsure)
        bookAmount(r, false);
    else
        leftOpen(r);
    return r;
}

void ManualDispense::bookAmount(const DispenseResult &r, bool late)
{
    moneyguard::MoneyGuard guard(m_db);
    m_inHand.remove(r.intent);
    const QString result = dispenseOutcome(r, late);
    if (r.end == DispenseEnd::Unsure) {
        guard.toStaff(r.intent, result);
        notice(QStringLiteral("배출액이 확인되지 않았습니다.\r%1에서 확인하십시오.").arg(paymentChecksScreen()));
        return;
    }
    if (r.paid <= 0) {
        if (late)
            guard.settleLate(r.intent, payintent::State::Refused, result);
        else
            guard.settle(r.intent, payintent::State::Refused, result);
        return;
    }
    // Only the coin the machine type holds is journalled. Example: type 1 keeps RETURN_500 and
    // drops RETURN_100.
    const int r100 = m_machineType == 0 ? r.counts.RETURN_100 : 0;
    const int r500 = m_machineType == 1 ? r.counts.RETURN_500 : 0;
    const int r1000 = r.counts.RETURN_1000;
    // the machine's cash-out and its record's settlement commit as one
    CashRow row;
    // Kind "2" rows go into loadCashBoxBalances with a sign of +1. The negative counts written
    // here therefore lower the change box: three 1,000-won notes out give RETURN_1000 = -3.
    row.SALEGB = QStringLiteral("2");
    row.MJDT = businessDay().SALEORIGIN;
    row.POSNO = settings().CurPosNO;
    row.RETURN_1000 = -r1000;
    row.RETURN_100 = -r100;
    row.RETURN_500 = -r500;
    const QSqlError e =
        commitCashRow(m_db, row, Clock::now(), settlingPayout(r.intent, payintent::State::Done, result, late));
    // A failed commit means the cash left without a journal row or a settled record, so the record
    // is handed to staff.
    if (e.type() != QSqlError::NoError) {
        SetErrorLog(QStringLiteral("MNG06: dispense of %1 paid out, not journalled: ").arg(r.paid) + e.text());
        guard.toStaff(r.intent, result);
    }
    // The counts are shown even when the journal commit failed.
    notice(QStringLiteral("천원권:%1매\r오백원권:%2개\r백원권:%3개\r배출").arg(r1000).arg(r500).arg(r100));
}

bool ManualDispense::sendPlain(const QString &comm)
{
    // Machine types 2 and above send nothing and show no notice.
    if (m_machineType >= 2)
        return false;
    const QString zero = QStringLiteral("0");
    // The command's fields are "1" followed by three zeros.
    const TCASH_MACHINE cmd = cashCommand(comm, {QStringLiteral("1"), zero, zero, zero});
    if (!m_link || !m_link->isConnected() || !m_link->send(cmd)) {
        notice(storeLang().sMSG_ARRAY_COMMON[DSP_MSG_COMMON_CASH_MACHINE_NOT_CONNECTED]
               + CashLinkState.CASH_MACHINE_NET_STAT);
        return false;
    }
    return true;
}

void ManualDispense::emptyHopper()
{
    sendPlain(QStringLiteral("$06"));
}

void ManualDispense::resetMachine()
{
    sendPlain(QStringLiteral("$01"));
}

void ManualDispense::CashRun(const QString &reply)
{
    SetErrorLog(QStringLiteral("MNG06:") + reply);
    const auto &msg = storeLang().sMSG_ARRAY_COMMON;
    // The screen is looked at before its dispense: a late pay-out answer is the dispense's.
    if (reply.contains(QLatin1String("$04"))) {
        if (m_dispense->awaitsLateAnswer())
            m_dispense->CashRun(reply);
        return;
    }
    int at = reply.indexOf(QStringLiteral("$06"));
    if (at >= 0) {
        const QString f = reply.mid(at);
        // Only a $06 whose third field is "0" is counted.
        if (CutString_c(f, 3).trimmed() != QLatin1String("0"))
            return;
        bool ok = false;
        // A fourth field that is unreadable or negative counts as 0 coins. The count is passed to
        // SetCashINOUT negated, in the 100-won or 500-won position by machine type.
        int coins = CutString_c(f, 4).trimmed().toInt(&ok);
        if (!ok || coins < 0)
            coins = 0;
        const int r100 = m_machineType == 0 ? coins : 0;
        const int r500 = m_machineType == 1 ? coins : 0;
        SetCashINOUT(0, -r100, 0, -r500, 0, 0, 0, 0, 0, 0, m_db);
        if (coins > 0)
            notice(msg[m_machineType == 0 ? DSP_MSG_COMMON_COIN_100 : DSP_MSG_COMMON_COIN_500] + QStringLiteral(" : ")
                   + withUnit(QString::number(coins), msg[DSP_MSG_COMMON_COINS_PAID_OUT]) + QStringLiteral("\r\n"));
        return;
    }
    at = reply.indexOf(QStringLiteral("$91"));
    if (at >= 0) {
        // Only a non-empty number from the fourth field reaches the scanned hook, and only when
        // the screen gave one.
        const QString number = CutString_c(reply.mid(at), 4).trimmed();
        if (!number.isEmpty() && m_hooks.scanned)
            m_hooks.scanned(number);
    }
}
