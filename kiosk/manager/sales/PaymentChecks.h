#pragma once

#include "sale/PaymentIntents.h"

#include <QSqlDatabase>
#include <QString>
#include <functional>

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
    Checked,    // staff looked into it (points, a cash acceptance, outputs, a damaged row)
    // An approval booked with no sale (its order was gone): cancelled at the network through
    // the card dialog's cancel mode, behind the guard (a card only)
    CancelApproval,
    // ... or cancelled by staff with the network's own tools: the cancellation's number closes it
    CancelledElsewhere
};

// The decisions a record offers: the first and, when `second` is set, the second button.
// Each key's text says what it books ("승인됨: 승인번호로 결제를 기록합니다").
struct Offer
{
    bool first = true; // false: nothing for staff to book (the kiosk acts on it itself)
    Decision firstDecision = Decision::Checked;
    QString firstText;
    bool second = false;
    Decision secondDecision = Decision::Checked;
    QString secondText;
    bool needsApprovalNo = false; // the first decision needs the approval number staff found
    bool needsTime = false;       // ... and the approval's time (a charge: it goes on the receipt)
    bool needsAmount = false;     // the first decision takes the amount staff counted as paid out
    bool needsCancelNo = false;   // "취소됨" takes the number of the cancellation staff made
};
// `orderGone`: the record's order is no longer stored (given up with "전체취소", "처음으로" or the
// idle reset): an approval booked now stands on its own and makes no sale.
Offer offerFor(const payintent::Intent &intent, bool orderGone = false);
// Whether the record names an order of this kiosk that is no longer stored.
bool orderGone(QSqlDatabase db, const payintent::Intent &intent);

// A charge staff booked as approved while its order was gone: money taken with no sale. It
// stays on staff's list until the approval is cancelled (or its cancellation's outcome is
// unknown: that record stands for it on the list).
bool approvalWithoutSale(const payintent::Intent &intent);
// Staff's list: every record that blocks anything (payintent::awaitingStaff), then every
// approval with no sale that is not cancelled yet. An approval row stored with no sale, open
// order, cancellation or record naming it is first given a record of its own for staff (listed
// with the rest). `ok` false on a database error.
QList<payintent::Intent> waitingForStaff(QSqlDatabase db, const QString &posNo, bool *ok = nullptr);

// The network of a record by its name as staff know it ("VAN3" -> "NICE", "CASH" -> the
// cash machine).
QString networkName(const QString &network);
// A stored "YYYYMMDDHHNNSS" as "2026-12-16 10:48:50"; what is not such a stamp is said so.
QString timeText(const QString &stamp);

// One line of the list: what, for which order or sale, amount and time.
QString rowText(const payintent::Intent &intent);
// The record as staff read it, in sentences: what it is, which order or sale, which network,
// amount and time, what the kiosk knows and what it does not, how staff can find out whether
// money moved, and what each key books. Secrets never shown.
QString factsText(const payintent::Intent &intent, bool orderGone = false);
// The approval's time as the network gave it ("YYYYMMDDHHNNSS"), empty when it gave none.
QString networkApprovalTime(const payintent::Intent &intent);
// The approval number the network gave but the kiosk could not store, empty when none.
QString networkApprovalNo(const payintent::Intent &intent);
// What staff type for a time ("2026-12-16 10:48:50", 12 or 14 digits) as "YYYYMMDDHHNNSS";
// empty when it is no real time.
QString enteredTime(const QString &text);

struct Outcome
{
    bool ok = false;
    QString text;           // what was done, or why nothing was
    QString voucherCode;    // what staff found unpaid is owed on this voucher, to print
    qint64 owed = 0;        // the voucher's amount
    qint64 rowKey = 0;      // Approved: the stored row's key
    bool orderPaid = false; // Approved: the key went into this kiosk's open order, now paid
};

// Writes the decision and settles the record. Approved needs a non-empty approval number; an
// approval already stored under that number at the record's network (a late approval's own row)
// is booked as it stands, never stored a second time (refused when it is another payment's); a
// charge approved for the kiosk's open order (still stored under the record's stamp) gets the
// row's key in that order, so the resume completes the sale. A record already settled (by
// another kiosk's manager, or twice) changes nothing.
// `entry` is the approval number (Approved) or the amount paid out (PaidOut); an empty amount
// is refused, never taken as "all". `approvalTime` ("YYYYMMDDHHNNSS") is the approval's time
// as the network or staff gave it; empty: the network's, else the time of the request.
Outcome decide(QSqlDatabase db, const payintent::Intent &intent, Decision decision, const QString &entry = {},
               const QString &approvalTime = {});

// What the card dialog's cancel mode is given for an approval with no sale.
struct ApprovalToCancel
{
    qint64 rowKey = 0;    // its approval row (VAN.ISEQ), marked by the cancellation's row
    QString approvalNo;   // as staff booked it
    QString approvalDate; // YYYYMMDD
    QString monthDiv;     // "00" lump sum
    qint64 amount = 0;
    // the amounts inside it as the charge asked them; where its record does not say, the VAT
    // is the tenth of the supply the kiosk's totals take (amount / 11)
    qint64 supply = 0, vat = 0, taxFree = 0, service = 0;
};
ApprovalToCancel approvalToCancel(const payintent::Intent &intent);
// Runs the card dialog in cancel mode; the cancellation row's key, 0 when none was stored.
using CardCancelRun = std::function<int(const ApprovalToCancel &)>;
// Cancels an approval with no sale (a card: "승인취소"). A cancellation already on record is
// not sent again: the approval row is marked with it. Otherwise `cardCancel` asks the network
// (the guard writes its CARDCANCEL record naming the approval number first). ok: the approval
// is cancelled and the record closed; else `text` says why in staff's words (the network's
// refusal, an unknown outcome now on the list, nothing sent).
Outcome cancelApproval(QSqlDatabase db, const payintent::Intent &intent, const CardCancelRun &cardCancel);

} // namespace paychecks
