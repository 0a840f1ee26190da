#pragma once

#include "core/store/VorlaRecord.h"

#include <QList>
#include <QString>

// One sale of the sales list, from the day's sale totals (source 1) or the day archive
// (source 2). Its key is the stored MJDT, POSNO and PSEQ, never a parse of the bill number.
struct SaleRow
{
    QString billNo; // YYMMDD-PP-NNNN
    QString time;   // HH:MM of OTIME
    qint64 total = 0, credit = 0, cash = 0;
    QString regNo;  // card approval number
    QString sendGb; // cash-receipt approval number, or a cancellation's cancelled bill
    int regSeq = 0; // Van.iSeq of the card or Vorla approval
    int ordNo = 0;  // HCASHRECPAPPR.REGNO of the cash receipt
    QString mjdt;
    int posNo = 0;
    int pseq = 0;
    int source = 1;
    QString otime;
    double vat = 0;
    qint64 recvAmt = 0, sendAmt = 0, saleAmt = 0, acceptAmt = 0;
    int dseq = 0;           // HDC.ISEQ of the coupon discount
    int tableNo = 0;        // the order number
    int pregSeq = 0;        // HPTAPPR.REGNO of the point approval
    bool cancelled = false; // CANGB "1"
    int mark() const { return total < 0 ? 2 : (cancelled ? 1 : 0); }
};

// One item line of a sale.
struct SaleItemLine
{
    QString name, qty, stockCode, kitPrn, vat, pntm;
    qint64 amount = 0, danga = 0, dcAmt = 0;
    int iseq = 0, nam = 0;
};

// One payment-detail line: caption, value as shown, kind ("COUPON", "POINT", "CREDIT", "CASH").
struct SalePaymentLine
{
    QString caption, value, kind;
};

// Everything the detail view of a sale gives the reprints and the cancellation.
struct SaleDetail
{
    QList<SaleItemLine> items;
    QList<SalePaymentLine> payments;
    qint64 iNet = 0, iNoNEt = 0, iVat = 0, iSvc = 0;
    bool Vorla_GB = false;
    QString COUPON_NO, COUPON_AMOUNT;
    QString PointSEQ = QStringLiteral("0"), MEM_NO, MS_NO, POINT_SEQ_NO;
    QString POINT_SAVE_AMT = QStringLiteral("0"), POINT_APPR_AMT = QStringLiteral("0"), fJANAK, POINT_APPR_GB;
    QString cardNo; // as stored; shown only masked
    TRec VorlaAppr; // the Vorla approval of this sale (empty for any other)
};
