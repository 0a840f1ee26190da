#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

// One row of the sale header HSALETOTAL (its archive WHSALETOTAL has the same columns), every
// column by its name. Some columns hold what their names do not say; the kiosk has always used
// them so, and reports read them so:
//   TABLENO  the order number (the record's ORDNO), not a table
//   TABLENM  the coupon approval number
//   ORDNO    the cash receipt's row key (CASHSEQ, HCASHRECPAPPR.REGNO), not the order number
//   SENDGB   the cash receipt's approval number
//   REGNO, REGSEQ   the card approval number and its row key; PREGSEQ the points or coupon
//                   use's row key; AREGSEQ the prepaid card's row key
//   SALEAMT  the points and coupon discount of the sale; POINTAMT its points part
namespace salesave {

struct SaleHeader
{
    int POSNO = 0;
    QString PNDT;
    int PSEQ = 0;
    QString MJDT;
    int TOTALAMT = 0, CASH = 0, CREDIT = 0, ADVAMT = 0, GIFTAMT = 0, POINTAMT = 0, DIVAMT = 0;
    qint64 SALEAMT = 0;
    int ACCEPTAMT = 0, RECVAMT = 0, SENDAMT = 0;
    int VATGB = 0, VAT = 0, SVCAMT = 0;
    QString PANMEGB, GJGB;
    int GAKCH = 0, GAKSU = 0;
    QString CHECKIN, CHECKOUT, CARDNO, REGNO;
    int REGSEQ = 0;
    QString POINTCARD, PREGNO;
    int PREGSEQ = 0;
    QString ADVCARD, AREGNO;
    int AREGSEQ = 0;
    QString GIFTCARD, GREGNO;
    int GREGSEQ = 0;
    QString INPUTID, INPUTDT;
    int SALEAMT2 = 0, GAKSUSEQ = 0;
    int TABLENO = 0;
    QString TABLENM, ORDPOS;
    int ORDNO = 0;
    QString SMAN;
    int DTIME = 0;
    QString ITIME, OTIME;
    int DSEQ = 0;
    QString SENDGB;
    int ASEQ = 0;
};

// Inserts the row into HSALETOTAL on db's current transaction; false with the error text.
bool insertSaleHeader(QSqlDatabase db, const SaleHeader &h, QString *error);

// The columns in the order the two functions below read them, for a SELECT of the rows by other
// keys (the sales list reads both the current and the archive table).
QString saleHeaderColumns();
int saleHeaderColumnCount(); // 51
// The row a query is on, its first columns those of saleHeaderColumns() in that order.
SaleHeader saleHeaderAt(const QSqlQuery &q);

// Reads the row of POS `posNo`, business day `mjdt` and bill sequence `pseq` from HSALETOTAL;
// false with the error text when it cannot be read or is not there.
bool readSaleHeader(QSqlDatabase db, int posNo, const QString &mjdt, int pseq, SaleHeader *h, QString *error);

} // namespace salesave
