#pragma once

#include "core/devices/CashReplyRegistry.h"
#include "core/devices/Frames.h"

#include <QEventLoop>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

class CashLink;
class WaitClock;

// The coins and notes the machine reports paid out.
struct DispenseCounts
{
    int RETURN_100 = 0, RETURN_500 = 0, RETURN_1000 = 0;
};

// How one dispense ended.
enum class DispenseEnd {
    Nothing,  // nothing to pay out
    Paid,     // "0": all paid out
    Short,    // "1": part paid out, the rest owed
    Refused,  // "2" to the fourth send: given up
    Silent,   // no final answer inside the limit
    LinkDown, // the link was down when a command was due
    NotAsked, // the pay-out could not be put on record first: nothing was sent
    Unsure    // the machine answered that it paid, but what it paid cannot be read or believed:
              // staff settle it; nothing counts as paid or owed and it is never asked again
};

struct DispenseResult
{
    int asked = 0;  // won
    int paid = 0;   // won counted as paid out (never more than asked)
    int unpaid = 0; // won owed to the customer (on a voucher)
    DispenseCounts counts;
    DispenseEnd end = DispenseEnd::Nothing;
    int sends = 0;
    qint64 intent = 0; // the pay-out's record (Hooks::record), also on a late answer
    QString doubt;     // Unsure: why the answer is not believed
    int claimed = -1;  // Unsure: what the machine said it paid, when it said a number

    // The machine had the command and gave no final answer: it may still pay, late or while
    // the kiosk is down.
    bool mayStillPay() const { return sends > 0 && (end == DispenseEnd::Silent || end == DispenseEnd::LinkDown); }
};

// A parsed "$04" answer. `numeric` is false when field 4 or 5 is not a whole number.
struct DispenseAnswer
{
    bool valid = false; // the text holds "$04"
    QString result;     // field 3
    int asked = 0, paid = 0;
    bool askedNumeric = false, numeric = false;
    bool countsNumeric = false; // every count field read is a whole number
    DispenseCounts counts;
};
// Fields are cut from the "$04" on, each ended by a comma; separators are removed from a
// count. `machineType` 0 counts 100-won coins (field 6), 1 counts 500-won coins (field 7);
// field 8 is the 1,000-won notes.
DispenseAnswer parseDispenseAnswer(const QString &reply, int machineType);

// True when a "$04" text holds every field of its kind: a final answer ("0", "1") its eight
// fields, any other its result. A piece cut short by the link waits for the rest.
bool dispenseAnswerComplete(const QString &reply);

// The one reading of a final answer ("0" or "1") to a command that asked `asked` won. The
// answer names the amount its command asked; another amount is another command's answer
// (`foreign`). What it says paid is believed only when it is a number, not more than asked,
// and the counts (none negative) add up to it; else the outcome is Unsure, for staff.
struct DispenseReading
{
    bool foreign = false; // names another amount asked: not this command's answer
    DispenseEnd end = DispenseEnd::Unsure;
    int paid = 0, unpaid = 0;
    int claimed = -1;
    DispenseCounts counts;
    QString doubt;
};
DispenseReading readDispenseAnswer(const DispenseAnswer &answer, int asked, int machineType);

// One pay-out of change (also refunds, manual pay-outs and pre-order change): sends
// "$04,1,<won>" CR LF on the cash link and waits for the machine's answer. The wait is
// counted from the first command and lasts `limitMs` (the shared cash wait rule); an
// answer "2" resends inside it, at most four sends in all. While it waits this is the
// screen that receives the cash machine's replies. A final answer that comes after a
// dispense gave up goes to `late` once, with that dispense's amount and record, whichever
// window is in front and however often the object was used since.
class CashDispense : public ICashReplyReceiver
{
public:
    struct Hooks
    {
        std::function<void(const QString &)> sms;         // SMS alarm to the store
        std::function<void(int count)> resendShown;       // order message 22 and the count
        std::function<void(const DispenseResult &)> late; // a final answer after the give-up
        // Puts the pay-out on record before its first command; false: nothing is sent.
        std::function<bool(int won)> asked;
        // The same, returning the record's id (0: nothing is sent); it comes back in the
        // result and in a late answer. Used in place of `asked` when set.
        std::function<qint64(int won)> record;
    };

    CashDispense(CashLink *link, QWidget *window, int machineType, int limitMs, Hooks hooks);
    ~CashDispense() override;

    // Pays out `won` (nothing for 0 or less) and returns once the outcome is known.
    DispenseResult run(int won);

    // The clock the wait runs on; nullptr (the default) is the shared one. Not owned.
    void setClock(WaitClock *clock) { m_clock = clock; }
    // The clock of every pay-out given none of its own; nullptr (the default) is the real one.
    // Tests drive with it the limit of a pay-out that a screen makes. Not owned.
    static void setSharedClock(WaitClock *clock);

    // True while a given-up dispense still takes one late final answer.
    bool awaitsLateAnswer() const { return !m_late.empty(); }

    void CashRun(const QString &reply) override;
    QWidget *cashReplyWindow() const override { return m_window; }
    // A final answer ("0" or "1"), or the rest of one cut short, while a late answer is taken.
    bool claimsReply(const QString &reply) const override;

private:
    void handle(const QString &answer);
    // The limit has come: the one place that decides between an answer and the limit.
    void atLimit();
    void finish(DispenseEnd end, int unpaid, const DispenseCounts &counts);
    void giveUp(DispenseEnd end);
    void takeFinal(const DispenseAnswer &a);
    // The given-up run of this object that asked `asked` (any when `asked` < 0), -1 if none.
    int lateRunFor(int asked) const;
    void lateAnswer(int run, const DispenseAnswer &a);
    void unsure(DispenseResult &r, const DispenseReading &reading);
    QString joined(const QString &reply);

    struct LateRun
    {
        DispenseResult result; // as the run ended
    };

    CashLink *m_link;
    QPointer<QWidget> m_window;
    int m_machineType;
    int m_limitMs;
    Hooks m_hooks;
    DispenseResult m_result;
    TCASH_MACHINE m_command; // this run's "$04", kept for its resends
    bool m_waiting = false;
    std::vector<LateRun> m_late;
    QString m_partial; // a "$04" answer cut short, waiting for its rest
    QEventLoop *m_loop = nullptr;
    int m_retry = 0; // CASH_MACHINE_RETRY_CNT
    WaitClock *m_clock = nullptr;
};

// The SMS texts of the dispense, behind the POS number.
inline const QString kDispenseRefusedSms = QStringLiteral("키오스크에서 현금배출요청실패");
inline const QString kDispenseShortSms = QStringLiteral("키오스크에서 잔액부족 발생");
