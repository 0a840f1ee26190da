#pragma once

#include "adapters/ApprovalRows.h"
#include "core/store/VorlaRecord.h"
#include "payment/prepaid/PrepaidRow.h"
#include "sale/OrderPaymentKey.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

// Approvals of an open order's charge (a card or cash receipt at any network, a Vorla payment,
// the meals of a prepaid card)
// that the store could not take when the network made them
// (its server away, the connection lost): the network has the customer's money, so the row is
// written at once to a file of its own on the kiosk's disk (HeldFiles) with what it needs to be
// stored later — the order it pays (its POS, table and stamp), the header column of its key and
// its intent record. Each flush stores every held approval the way the payment would have: the
// row, its key in the open order and its record settled as answered, in one transaction; then
// the file goes. A file whose row is already stored (a commit that went through before its
// answer was lost) only loses its file, so the store gets each approval once.
class HeldApprovals
{
public:
    struct Entry
    {
        // the rows: a card approval's `van`, a cash receipt's `receipt`, a Vorla payment's `van`
        // with its `vorla` row, a prepaid card's `prepaid`
        enum class Kind { Card, CashReceipt, Vorla, Prepaid };
        QString file;
        Kind kind = Kind::Card;
        VanRow van;
        CashReceiptRow receipt;
        TRec vorla;
        PrepaidApproval prepaid;
        int cancelledKey = 0;
        OpenOrderRef order;
        QString orderStamp; // the open order's ORDER_TIME: the key goes to that order only
        PaymentKeyColumn column = PaymentKeyColumn::CardSeq;
        qint64 intent = 0;
    };

    // The program folder's "held-approvals" (as it is when used) unless told.
    explicit HeldApprovals(QString folder = QString());
    QString folder() const;

    // Makes the approval durable; false (logged) when its file could not be written and synced.
    bool hold(const Entry &approval, QString *file = nullptr) const;
    // The approvals held now, oldest first; unreadable files are logged and left for staff.
    QList<Entry> pending() const;
    // An approval of the order stamped `orderStamp` is held: its sale waits for it to be stored.
    bool holdsOrder(const QString &orderStamp) const;
    // Stores every held approval on `db` as above. Returns how many stay held.
    int flush(QSqlDatabase db) const;

private:
    QString m_folder;
};

// The saves of `inner`, and where one fails (the store cannot take the row), the row held on
// disk for `target` instead (the engine's text to the log): to the adapter a held row is saved,
// with no key, so nothing is shown; held() then says so. A row that cannot be held either fails
// as `inner` failed. Cancellations are never held: they pay no order.
class HoldingApprovalStore final : public ApprovalStore
{
public:
    HoldingApprovalStore(ApprovalStore &inner, const HeldApprovals::Entry &target);
    bool saveVan(VanRow &row, int cancelledKey, QString *error) override;
    bool saveCashReceipt(CashReceiptRow &row, int cancelledKey, QString *error) override;
    bool held() const { return m_held; }

private:
    bool keep(HeldApprovals::Entry e, const QString &facts, const QString &error);
    ApprovalStore &m_inner;
    HeldApprovals::Entry m_target;
    bool m_held = false;
};
