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
    PaidOut,    // the machine did pay the money out: the pay-out is journalled
    NotPaidOut, // it did not: the money is owed on a voucher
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
    QString voucherCode; // NotPaidOut: the voucher's number, to print
    qint64 rowKey = 0;   // Approved: the stored row's key
};

// Writes the decision and settles the record. Approved needs a non-empty approval number; a
// charge approved for the kiosk's open order (still stored under the record's stamp) gets the
// row's key in that order, so the resume completes the sale. A record already settled (by
// another kiosk's manager, or twice) changes nothing.
Outcome decide(QSqlDatabase db, const payintent::Intent &intent, Decision decision, const QString &approvalNo = {});

} // namespace paychecks
