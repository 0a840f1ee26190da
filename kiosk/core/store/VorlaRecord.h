#pragma once

#include <QString>

// The approval record of a Vorla mobile payment; the order or sale it belongs to holds it.
struct TRec
{
    QString ResCd, ResMsg;
    QString ETX, METHODTYPE, PRODUCTNM, SERVICETYPE, TRADE_METHOD, TRADE_NO, TRADE_DATE, APPROVAL_NO, APPROVAL_TIME,
        INSTALLMENT, TOTALAMT, APPRAMT, COUPONAMT, COUPONNM, POINTAMT, POINTNM, MERCHANTNM, VANPOSID, PAYMENTMETHOD,
        APPROVALCOMPNANYCODE, APPROVALCOMPANY, MERCHANTKEY, CARDOTC, PAYMENTMETHODNM;
    QString BuyCompanyName, MERCHANTTYPE, CARDNO;

    void clear() { *this = TRec(); }
};
