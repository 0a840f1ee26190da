#pragma once

#include "core/devices/Frames.h"
#include "core/store/OrderRecord.h"

#include "payment/cash/CashPayback.h"

#include <QString>
#include <functional>

// What the cash payment needs of the world around it. The dialog TfmCASH_01 gives it the
// cash and print link, the note log, the voucher and its screen; tests may give their own.
class CashPaymentIo
{
public:
    virtual ~CashPaymentIo() = default;
    virtual bool linkConnected() const = 0;
    // Sends the payment's command, or sends it again after a failed answer.
    virtual bool sendCommand(const TCASH_MACHINE &cmd) = 0;
    virtual bool resend(const TCASH_MACHINE &cmd) = 0;
    // One KIOSK_CASH_LOG row of the order's running note counts, committed at once.
    virtual void logCounts(int input10000, int input5000, int input1000) = 0;
    // Journals the unpaid money of the order record and returns the voucher number ("" when
    // that failed), then prints the reduced change voucher.
    virtual QString journalVoucher() = 0;
    virtual void printVoucher() = 0;
    virtual void notice(const QString &text) = 0;       // message dialog, style 2
    virtual void plainMessage(const QString &text) = 0; // plain message box
    virtual void messageLine(const QString &text) = 0;
    virtual void showAmounts(int received, int remainder) = 0;
    // The wait for the stop and pay-out answers starts (the shared wait rule).
    virtual void startAnswerWait() = 0;
    virtual void finish(int result) = 0; // 1 paid, 2 cancelled
    // Intent records of the machine's money: the acceptance is on record before "$02" is
    // sent and settled when the payment ends. False: not on record, so "$02" is not sent.
    virtual bool acceptAsked(int /*amount*/) { return true; }
    virtual void acceptEnded(int /*received*/, int /*result*/) {}
    // Pays back `amount`, of which the note log holds `logged`, through the one pay-out
    // routine (CashPayback), once the reply that asked for it has been handled; its outcome
    // comes back through CashPayment::paidBack.
    virtual void payBack(int amount, int logged) = 0;
};

// The reply kinds of the cash machine, classified by the first of "$07", "$02", "$05", "$04"
// found anywhere in the text, in that order.
enum class CashReplyKind { None, Notice07, Count02, Stop05, Payout04 };
CashReplyKind classifyCashReply(const QString &reply);
// Field n (from 1) as a whole number: a blank, unended or non-numeric field is 0.
int cashReplyNumber(const QString &reply, int n);

// The customer's cash payment through the bill acceptor: replies in; commands, note-log rows,
// order record changes and the outcome out. One instance per payment.
class CashPayment
{
public:
    explicit CashPayment(OrderInProgress &order, CashPaymentIo &io);

    // Set before start().
    int iPay_Amt = 0;  // amount due
    int iRecv_Amt = 0; // taken in before an interruption (resumed order)
    // Notes of a resumed order, added into every logged count so each row stays the
    // order's running total.
    int restored10000 = 0, restored5000 = 0, restored1000 = 0;
    int machineType = 1; // CASH_MACHINE_TYPE: 0 100-won coins, 1 500-won coins
    // The largest note the acceptor takes: the most a stop may find beyond the last count.
    static constexpr int kLargestNote = 10000;

    bool bCashing = false;
    int CASH_MACHINE_RETRY_CNT = 0;

    // Sends the accept command for iPay_Amt - iRecv_Amt.
    void start();
    // One reply of the machine (the caller logs nothing; this logs "CASH_01:" + reply).
    void CashRun(const QString &reply);
    // The cancel button.
    void cancel();
    // The answer wait's limit passed without a final answer.
    void answerWaitExpired();
    // The pay-back asked of the io ended.
    void paidBack(const PaybackResult &r);

    int received() const { return m_received; }
    int remainder() const { return iPay_Amt - m_received; }
    int result() const { return m_result; } // 0 while open
    bool stopping() const { return m_stopping; }

private:
    void logCountFirst(const QString &reply);
    bool countBelievable(const QString &reply) const;
    void onCount(const QString &reply);
    void onStop(const QString &reply);
    // Counts a failed answer: resends below the third, else `atLimit`; a down link gives up.
    void retryOrGiveUp(const std::function<void()> &atLimit);
    // The money not paid back is owed: journal, voucher, notices, result 2.
    void giveUp(int requested, int unpaid, bool machineFailed);
    int stopAmount(const QString &reply) const;
    void settle();
    bool sendOrGiveUp();
    void finish(int result);

    CashPaymentIo &m_io;
    TCASH_MACHINE m_command; // the last command this payment sent, for its resend
    int m_received = 0;
    int m_payoutAsked = 0;
    int m_result = 0;
    bool m_stopping = false;
    bool m_payingBack = false;
    bool m_inRun = false;
    bool m_expiredPending = false;

private:
    OrderInProgress &m_order; // the order in progress, handed by its owner
};
