#pragma once

#include "core/devices/CashReplyRegistry.h"
#include "core/store/CashJournal.h"
#include "payment/cash/CashDispense.h"

#include <QDate>
#include <QHash>
#include <QPointer>
#include <QSqlDatabase>
#include <functional>
#include <memory>

class CashLink;

// A change or refund voucher as the search finds it.
struct VoucherView
{
    bool found = false;
    QString number;
    int REQ_AMT = 0, RES_AMT = 0, OUTAMT = 0;
    QString UP_DATE;
    int owed() const { return RES_AMT - OUTAMT; }
};

// Reads the first KIOSK_CASH row of that voucher number.
VoucherView findVoucher(QSqlDatabase db, const QString &number, QString *error = nullptr);

// Books a payout of `paid` won to the voucher, only while its OUTAMT still holds `outamtRead`
// (so no voucher is paid twice). False with the reason when no row changed.
// `also` commits with the payout (the settlement of its record).
bool bookVoucherPayout(QSqlDatabase db, const QString &number, int outamtRead, int paid, const DispenseCounts &counts,
                       const QDateTime &now, QString *error, const JournalAlso &also = {});

struct HistoryResetCounts
{
    int cash = 0, cashLog = 0, closes = 0;
};
// Deletes this POS's cash journal, note log and close rows of the business dates from..to,
// in one transaction. False with the error (nothing deleted).
bool resetHistory(QSqlDatabase db, const QDate &from, const QDate &to, const QString &posNo, HistoryResetCounts *counts,
                  QString *error);

// The access code of the history reset: Servers.ini [KIOSK] HistoryResetCode, the hex MD5
// of the code. An empty setting never matches.
bool historyResetCodeMatches(const QString &typed);

// The cash work of the manual-dispense screen: voucher payout, amount dispense, coin hopper
// and reset commands, and the replies "$06" and "$91".
class ManualDispense : public ICashReplyReceiver
{
public:
    struct Hooks
    {
        std::function<void(const QString &)> notice;  // DunmoMsg style 2
        std::function<void(const QString &)> scanned; // "$91" with a number
        std::function<void(int count)> retryShown;    // "CASHDEVICE RETRY" and the count
    };
    ManualDispense(QSqlDatabase db, CashLink *link, QWidget *window, int machineType, int limitMs, Hooks hooks);
    ~ManualDispense() override;

    // The search; remembers the voucher for the payout.
    VoucherView search(const QString &number);
    const VoucherView &current() const { return m_voucher; }
    // Pays out what the searched voucher still owes; searches again after booking.
    DispenseResult payVoucher();
    // The typed amount (as text). Nothing below 1.
    DispenseResult dispenseAmount(const QString &text);
    void emptyHopper();
    void resetMachine();

    void CashRun(const QString &reply) override;
    QWidget *cashReplyWindow() const override { return m_window; }

private:
    enum class Purpose { Voucher, Amount };
    DispenseResult dispense(int won, Purpose purpose);
    void bookVoucher(const VoucherView &v, const DispenseResult &r, bool late);
    void bookAmount(const DispenseResult &r, bool late);
    // A pay-out with no final answer: not sent, or its record waits for staff.
    void leftOpen(const DispenseResult &r);
    bool sendPlain(const QString &comm);
    void notice(const QString &text) const;

    QSqlDatabase m_db;
    CashLink *m_link;
    QPointer<QWidget> m_window;
    int m_machineType;
    Hooks m_hooks;
    VoucherView m_voucher;
    // what the dispense being asked is for, and every pay-out not yet booked by its record,
    // for a late answer
    Purpose m_purpose = Purpose::Amount;
    VoucherView m_paying;
    struct InHand
    {
        Purpose purpose;
        VoucherView voucher;
    };
    QHash<qint64, InHand> m_inHand;
    std::unique_ptr<CashDispense> m_dispense;
};
