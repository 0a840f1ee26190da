#pragma once

#include <QByteArray>
#include <QString>

#include "core/settings/Language.h"
#include "core/store/VorlaRecord.h"

// The order in progress. All amounts are whole won. Cleared for each new order.
struct TORDER_REC_AMT
{
    int PAY_AMT = 0;
    int VAT = 0, SVC = 0, NET = 0, NONET = 0;
    int CARDSEQ = 0; // Van.ISEQ of the card approval
    int CASHSEQ = 0; // HCASHRECPAPPR.REGNO of the cash receipt
    int ADVSEQ = 0;  // hPTAPPR row of the prepaid meal card
    int CASH_AMT = 0, CARD_AMT = 0, ADV_AMT = 0;
    int ACCEPT_AMT = 0;
    int RECV_AMT = 0;
    int SEND_AMT = 0; // due minus received: negative when change is due
    int REQ_AMT = 0;
    int RETURN_1000 = 0, RETURN_100 = 0, RETURN_5000 = 0, RETURN_500 = 0;
    int INPUT_10000 = 0, INPUT_5000 = 0, INPUT_1000 = 0;
    int RES_AMT = 0; // change the machine did not pay out
    QString STATUS_1000, STATUS_100;
    QString CASH_BARCODE;
    int ORDNO = 0;
    QString MJDT;
    QString POSNO;
    int PSEQ = 0;
    QString BILLNO;
    QString CARD_NAME, CARD_NO, CARD_APPR_NO, CARD_APPR_AMT, CARD_DATE, MONTHDIV;
    QString ORDER_TIME;
    QString CASH_APPR_NO;
    QString TAKEOUT;
    bool VORLA = false;
    QString COUPON_NO, COUPON_APPRNO;
    int COUPON_APPRAMT = 0;
    QString COUPON_APPRDT;
    QString COUPON_BARCODE, PSEQ_BARCODE, COUPON_AMOUNT, CARNO; // declared, unused
    int IADDPOINT = 0, IADDQTY = 0;
    QByteArray MENUNM; // item names for the membership service (ANSI code page)
    int POINTSEQ = 0;
    QString MEM_NO, MS_NO, POINT_SEQ_NO;
    int SAVE_AMT = 0, POINT_APPRAMT = 0;
    QString fJANAK;
    QString CurrSplit;
    QString ADV_NAME, ADV_DATE;
    int ADV_QTY = 0;
    TRec VorlaAppr;      // this order's Vorla approval, as its receipt prints it
    int BELL_COUNT = -1; // the pager's answer to this order's call: -1 none, -2 "CHECK", else pagers left

    void clear() { *this = TORDER_REC_AMT(); }

    // A points or coupon use is registered for the order at a points service: its row key,
    // its transaction number (also when the row could not be stored) or a coupon taken.
    bool holdsPointUse() const
    {
        return POINTSEQ > 0 || !POINT_SEQ_NO.isEmpty() || POINT_APPRAMT > 0 || COUPON_APPRAMT > 0
               || !COUPON_NO.isEmpty();
    }
    // What that use takes off the order, in won.
    qint64 pointUseAmount() const { return qint64(POINT_APPRAMT) + COUPON_APPRAMT; }
};

// What became of an order's change voucher: none printed (none owed, or not yet), printed, or
// the printer took none (staff were called to hand the change over, or could not be).
enum class VoucherPrint { None, Printed, NotPrintedStaffCalled, NotPrinted };

// The order in progress and its running state: the record, the change still owed, whether it
// is stored as the open order, whether a payment runs, and its table number. The program makes
// one at start-up and hands it to the ordering window, the checkout and the payment dialogs;
// the pre-order and staff screens make their own. Everything below works on the order it is
// handed.
class OrderInProgress
{
public:
    TORDER_REC_AMT &record() { return m_rec; }
    const TORDER_REC_AMT &record() const { return m_rec; }

    // Change still owed by the cash machine: 0 paid out, above 0 the amount, below 0 a pay-out
    // of unknown outcome (the cash path's codes).
    int &changeOwed() { return m_changeOwed; }
    int changeOwed() const { return m_changeOwed; }

    // What became of the order's change voucher: the customer's completion words say it.
    VoucherPrint voucherPrint() const { return m_voucherPrint; }
    void setVoucherPrint(VoucherPrint v) { m_voucherPrint = v; }

    // The cart is stored as the kiosk's open order (no second store before money moves).
    bool stored() const { return m_stored; }
    void setStored(bool on) { m_stored = on; }

    // A payment runs: the cart and the screen take no touch meanwhile.
    bool paying() const { return m_paying; }
    void setPaying(bool on) { m_paying = on; }

    // The table number the customer chose (0: none).
    int tableNo() const { return m_tableNo; }
    void setTableNo(int n) { m_tableNo = n; }

    // The language its customer chose; it outlives clear(), as the next customer meets the
    // screen in the language the last one left. Staff screens' own orders never choose one
    // and read in the store's language.
    CustomerLanguage &language() { return m_language; }
    const CustomerLanguage &language() const { return m_language; }
    Words words() const { return Words(m_language.current()); }

    // A new order: the record, the change owed and every flag back to nothing.
    void clear();

private:
    TORDER_REC_AMT m_rec;
    int m_changeOwed = 0;
    VoucherPrint m_voucherPrint = VoucherPrint::None;
    bool m_stored = false;
    bool m_paying = false;
    int m_tableNo = 0;
    CustomerLanguage m_language;
};
