#pragma once

#include "adapters/VanTypes.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

// A card approval or cancellation: one row of `Van`, its 29 columns in table order.
struct VanRow
{
    int ISEQ = 0;
    QString STX, TRS, TERMNO, CustNo, SERINO, STATUS, SALEDATE, MESSAGE1, MESSAGE2, PASSNO, CRDKND, SNDCOD, RCVNAM,
        RCVCOD, SHOPNO, WRKINDEX, WRKKEY, STRS, NOTICE, USERINFO, SAFEGRD, FILLER, TRKDATA, MONTHDIV, TOTAMOUNT,
        SRVAMOUNT, ETX, CR;

    QVariantList values() const; // in column order
    bool isCancellation() const { return TRS == QLatin1String("CD"); }
};

// A cash-receipt approval or cancellation: one row of `HCASHRECPAPPR`.
struct CashReceiptRow
{
    QString INPUTDT;
    int REGNO = 0;
    QString OGMZNO, CARDNO, SERIALNO;
    int SENDCOMP = 0;
    QString SENDDT, SENDTM, APPRNO, RTNCD, GMZNO, GRDT, GRTM, APPRGB, WCC, TRACKII;
    qint64 POINT = 0;
    QString OREGDT, OREGNO;
    qint64 BPOINT = 0, GPOINT = 0, NPOINT = 0, OGPOINT = 0, ONPOINT = 0;
    int VanFee = 99;

    bool isCancellation() const { return APPRGB == QLatin1String("02"); }
};

// This kiosk's POS number as the rows hold it: `CR` of `Van` (text) and `VanFee` of
// `HCASHRECPAPPR` (a number, 99 when the POS number is not one). Inserts and cancellation
// marks both use these, so a mark always finds this kiosk's rows.
QString vanPosNo(const AdapterContext &ctx);
int cashReceiptPosNo(const AdapterContext &ctx);

// Where the adapters write approval rows. Each call either stores everything it was given
// (and fills the new key) or nothing; a cancellation inserts its row and marks the cancelled
// one (key and POS number) together, and fails when no row carries that mark's key.
class ApprovalStore
{
public:
    virtual ~ApprovalStore() = default;
    virtual bool saveVan(VanRow &row, int cancelledKey, QString *error) = 0;
    virtual bool saveCashReceipt(CashReceiptRow &row, int cancelledKey, QString *error) = 0;
};

// The store on the store database. By default every call is its own transaction, committed
// at once. With `callerOwnsTransaction` the caller has begun a transaction on `db` and
// commits or rolls it back (so a payment's row and its key in the open order go together);
// after a failed call the caller must roll back.
class SqlApprovalStore final : public ApprovalStore
{
public:
    explicit SqlApprovalStore(QSqlDatabase db, bool callerOwnsTransaction = false);
    bool saveVan(VanRow &row, int cancelledKey, QString *error) override;
    bool saveCashReceipt(CashReceiptRow &row, int cancelledKey, QString *error) override;

private:
    template <typename Body> bool inTransaction(Body body, QString *error);
    QSqlDatabase m_db;
    bool m_callerOwns;
};

// This kiosk's row of the same approval on `db` (its kind, number, time and amount, as the
// insert cuts them): its key, 0 when there is none, -1 (with `error`) when it could not be read.
int storedVanKey(QSqlDatabase db, const VanRow &row, QString *error);
int storedCashReceiptKey(QSqlDatabase db, const CashReceiptRow &row, QString *error);

// The adapters' store routines end here: on success the new key; when the store fails the
// card has still been charged, so the approval's data and the words go to the log (sensitive
// numbers masked) for staff to cancel it, with no box, and 0 is returned (no key to a missing row).
int storeVanRow(ApprovalStore &store, VanRow &row, int cancelledKey);
int storeCashReceiptRow(ApprovalStore &store, CashReceiptRow &row, int cancelledKey);
