#pragma once

#include "manager/sales/SalesList.h"
#include "payment/cash/CashDispense.h"

#include <QHash>
#include <QPointer>
#include <QSqlDatabase>
#include <functional>
#include <memory>

class CashLink;
class SerialDevices;

// Paying back the cash part of a cancelled sale through the cash machine, booking it in the
// cash journal (sale type "1") and printing the refund voucher for what it could not pay.
// The refund passes the money guard: it is on record (intent) before the first command and
// settled with its row; while an earlier refund of the sale is not known it is not paid
// again, and a refund already on record (booked, paid and left with staff, or settled by
// them) lets the cancellation go on without paying again.
class SaleRefund
{
public:
    struct Hooks
    {
        std::function<void(const QString &)> notice; // a message to staff (DunmoMsg style 2)
        std::function<void(int count)> retryShown;   // "CASHDEVICE RETRY" and the busy count
    };
    SaleRefund(QSqlDatabase db, CashLink *link, QWidget *window, int machineType, int limitMs, SerialDevices *printer,
               Hooks hooks);
    ~SaleRefund();

    // True when the refund may be booked as a cancellation (paid, or part paid with a voucher,
    // or on record already).
    bool CashCancel(const SaleRow &row);

    // The claim number of the last voucher, for tests and the log.
    QString lastClaim() const { return m_claim; }

private:
    // Books what the machine reported and prints the voucher; false when nothing was paid.
    bool book(qint64 intent, const SaleRow &row, const DispenseResult &r, bool late);
    void notice(const QString &text) const;

    QSqlDatabase m_db;
    CashLink *m_link;
    QPointer<QWidget> m_window;
    int m_machineType;
    SerialDevices *m_printer;
    Hooks m_hooks;
    SaleRow m_asking;                  // the sale whose refund is being put on record
    QHash<qint64, SaleRow> m_awaiting; // refunds given up on, by record, for a late answer
    QString m_claim;
    std::unique_ptr<CashDispense> m_dispense;
};

// The notice of a refund the cash machine paid short: the amount still owed, the voucher
// that stands for it and the screen where it is paid out, in the language on view.
QString refundOwedText(qint64 owed, const QString &claimNo);
