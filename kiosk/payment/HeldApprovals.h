#pragma once

#include "adapters/ApprovalRows.h"
#include "core/store/OrderRecord.h"
#include "core/store/VorlaRecord.h"
#include "payment/points/PointRows.h"
#include "payment/prepaid/PrepaidRow.h"
#include "sale/OrderPaymentKey.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

// Approvals of an open order's charge (a card or cash receipt at any network, a Vorla payment,
// the meals of a prepaid card, a points or coupon use at the membership service), and a points
// saving at a sale's completion,
// that the store could not take when the network or service made them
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
        // with its `vorla` row, a prepaid card's `prepaid`; a points or coupon use's `points`
        // (its row, none for a coupon alone) with the order's `use`; a points saving's `points`
        // with the sale it marks (no order, no record: the sale is made already)
        enum class Kind { Card, CashReceipt, Vorla, Prepaid, PointsUse, PointsSaving };
        QString file;
        Kind kind = Kind::Card;
        VanRow van;
        CashReceiptRow receipt;
        TRec vorla;
        PrepaidApproval prepaid;
        PointTransaction points;
        bool pointsRow = true; // PointsUse: the use has its row ("02"); false: a coupon alone
        TORDER_REC_AMT use;    // PointsUse: what the open order's header keeps of the use
        int pointsKey = 0;     // PointsSaving: the order's use row it joins (0: a key of its own)
        int saleAmount = 0;    // PointsSaving: the sale's amount (the row's POINT)
        QString saleOrigin;    // PointsSaving: the sale's business date ...
        int salePseq = 0;      // ... and bill sequence, which its row's key marks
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
    // Holds the points or coupon use of the open order `order` (its record `intent`), as the
    // use dialog's store could not take it: `t` its transaction (none: a coupon alone), `use`
    // the order's record with the use. False (logged) when it is not the kiosk's open order with a
    // stamp and a record, or the file could not be written.
    bool holdPointsUse(const OpenOrderRef &order, const TORDER_REC_AMT &use, const PointTransaction *t, qint64 intent,
                       const QString &error) const;
    // Holds the saving row of a points saving made at the completion of the sale `saleOrigin`
    // `pseq` (of `saleAmount`) on POS `posNo`, under the order's use key `key` (0: its own), as the
    // store could not take it. False (logged) when the file could not be written.
    bool holdPointsSaving(const QString &posNo, int key, const PointTransaction &t, int saleAmount,
                          const QString &saleOrigin, int pseq, const QString &error) const;
    // The points or coupon use of the order stamped `orderStamp` was undone at the service while
    // it was still held: its file goes, so it never reaches the store. The records of the uses let
    // go (their record ids).
    QList<qint64> dropPointsUse(const QString &orderStamp) const;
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
