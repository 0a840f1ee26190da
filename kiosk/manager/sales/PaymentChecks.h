#pragma once

#include "sale/PaymentIntents.h"

#include <QSqlDatabase>
#include <QString>

// Staff's side of the intent records that wait for them: what each one shows, which decisions
// it offers, and what a decision writes. A decision is written with the record's settlement in
// one transaction, so it is taken once.
namespace paychecks {

enum class Decision {
    Approved,   // the network did approve: the approval number staff found is stored
    NotCharged, // the network did not approve (or it was cancelled there): nothing is stored
    PaidOut,    // the machine paid it out, all or the part staff enter: the row its kind needs is
                // booked (the order's change, the sale's refund, the voucher's amount paid, the
                // machine's cash-out), what is left owed on a voucher
    NotPaidOut, // it did not: a change, pay-back or refund is owed on a voucher; a voucher
                // payout or amount dispense simply did not happen (no second voucher)
    Checked     // staff looked into it (points, a cash acceptance, outputs, a damaged row)
};

// The decisions a record offers: the first and, when `second` is set, the second button.
struct Offer
{
    Decision first = Decision::Checked;
    QString firstText;
    bool second = false;
    Decision secondDecision = Decision::Checked;
    QString secondText;
    bool needsApprovalNo = false; // the first decision needs the approval number staff found
    bool needsAmount = false;     // the first decision takes what was paid out (empty: all of it)
};
Offer offerFor(const payintent::Intent &intent);

// One line of the list: kind, amount, order and time of the request.
QString rowText(const payintent::Intent &intent);
// Every fact of the record for staff, secrets masked.
QString factsText(const payintent::Intent &intent);

struct Outcome
{
    bool ok = false;
    QString text;        // what was done, or why nothing was
    QString voucherCode; // what staff found unpaid is owed on this voucher, to print
    qint64 owed = 0;     // the voucher's amount
    qint64 rowKey = 0;   // Approved: the stored row's key
};

// Writes the decision and settles the record. Approved needs a non-empty approval number; a
// charge approved for the kiosk's open order (still stored under the record's stamp) gets the
// row's key in that order, so the resume completes the sale. A record already settled (by
// another kiosk's manager, or twice) changes nothing.
// `entry` is the approval number (Approved) or the amount paid out (PaidOut, empty for all).
Outcome decide(QSqlDatabase db, const payintent::Intent &intent, Decision decision, const QString &approvalNo = {});

} // namespace paychecks
