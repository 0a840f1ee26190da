#pragma once

#include "core/devices/DeviceSendResult.h"
#include "core/store/OrderRecord.h"

#include "payment/cash/CashDispense.h"

#include <QSqlDatabase>
#include <QString>
#include <functional>
#include <memory>

namespace payintent {
struct Intent;
}

// How one pay-back of an order's cash ended.
struct PaybackResult
{
    DispenseResult dispense;
    // An earlier pay-back of this order has no known outcome (nothing was asked of the
    // machine), or the machine's answer to this one cannot be believed: the amount waits for
    // staff with that record, on no voucher.
    bool earlierUnknown = false;
    bool recorded = false; // the outcome, its voucher row and the note log's zero row committed
    QString voucherNo;     // the claim number of what is owed ("" when nothing is owed or its row failed)
};

// Cash the machine took in for an order that does not become a sale goes back to the customer
// through the one pay-out routine (CashDispense). The pay-back is on record (a pay-out intent,
// purpose "payback", with the note log's total it clears) and committed before its "$04". The
// machine's answer, the "0" row of what it could not pay out and the note log's zero row commit
// together with the record's settlement, so no kill can leave the notes paid back yet still
// counted as held. A record a kill left open is never paid again: the next start gives it to
// staff and clears the note log (clearPaybackForStaff).
class CashPayback
{
public:
    // `tableNo`: the open order paid (the kiosk's own or a pre-order's).
    CashPayback(OrderInProgress &order, CashLink *link, QWidget *window, int machineType, int limitMs, QSqlDatabase db,
                int tableNo, CashDispense::Hooks hooks);
    ~CashPayback();

    // Pays back `won` of the order (its record's ORDER_TIME), whose note log holds `logged` of
    // it. Leaves REQ_AMT, RES_AMT, RETURN_* and CASH_BARCODE in the order record.
    PaybackResult run(int won, int logged);

    // True while a given-up pay-back still takes one late final answer.
    bool awaitsLateAnswer() const;

private:
    CashLink *m_link;
    QWidget *m_window;
    int m_machineType, m_limitMs;
    QSqlDatabase m_db;
    int m_tableNo;
    CashDispense::Hooks m_hooks;
    std::unique_ptr<CashDispense> m_dispense;

private:
    OrderInProgress &m_order; // the order in progress, handed by its owner
};

// A pay-back record whose settlement also clears the order's note log.
bool clearsNoteLog(const payintent::Intent &intent);

// The pay-back's outcome is unknown (a kill came between the machine's answer and its
// settlement): the record goes to staff with `why` and the order's note log says nothing is
// held any more, in one transaction. False (logged) when that could not be committed.
bool clearPaybackForStaff(QSqlDatabase db, const payintent::Intent &intent, const QString &why);

// What the customer reads when a pay-back of theirs waits for staff.
QString paybackUnknownText(qint64 won);

// Whether the receipt printer took a change voucher (a printer the settings leave out prints
// nothing).
inline bool voucherPrinted(const DeviceSendResult &r)
{
    return r.sent > 0 && r.ok();
}
// What the customer reads when the voucher for `won` not paid out could not be printed: the
// money is owed all the same, staff called (or the customer asked to call them).
QString voucherNotPrintedText(qint64 won, bool staffCalled);

// What became of a change voucher's print and what the customer reads of it. Said printed
// (`printedWords`) only when the printer took it; else the change of `rec` is owed all the same
// and staff are called through `callStaff` (true when the call went out) to hand it over.
struct VoucherTold
{
    VoucherPrint print = VoucherPrint::None;
    QString words;
};
VoucherTold tellVoucherPrint(const DeviceSendResult &printed, const TORDER_REC_AMT &rec, const QString &printedWords,
                             const std::function<bool(const QString &reason)> &callStaff);
