#pragma once

#include "core/store/OrderRecord.h"

#include "payment/points/PointRows.h"
#include "payment/points/PointServices.h"
#include "payment/points/PointUseRules.h"

#include <QDialog>
#include <QList>
#include <QTimer>

class QFrame;
class QLabel;
class QPushButton;
class QTreeWidget;

// Points and coupon use: the customer types a mobile number, the member is looked up at the
// points service (PointGB 14: the maker's, 15: Touching), and an amount of points or a coupon
// of the member's list is used. The use is registered at the service, stored as a use row
// and put into the order record. Results: Accepted (mrOk) after a use, Rejected (mrCancel).
class TfmPOINTUSE_01 : public QDialog
{
    Q_OBJECT
public:
    explicit TfmPOINTUSE_01(OrderInProgress &order, PointServices services, QWidget *parent = nullptr);

    int iPayAmt = 0; // the order amount, set by the caller
    bool bProcessing = false;

    // phone page
    QLabel *Image1 = nullptr;
    QLabel *lMSG = nullptr;          // number display
    QLabel *lPhoneCaption = nullptr; // what to type
    int lMSGTag = 0;                 // the number's length, 0: not started
    QPushButton *PhoneKey[10] = {};  // digits 0..9 (Image13, Image2, Image3, Image6..Image12)
    QPushButton *Image14 = nullptr;  // BACK
    QPushButton *Image15 = nullptr;  // CLEAR
    QPushButton *Image19 = nullptr;  // search
    QPushButton *Image4 = nullptr;   // cancel
    // use page
    QFrame *Panel1 = nullptr;
    QLabel *Image16 = nullptr;
    QLabel *lTitle02_1 = nullptr, *lTitle02_2 = nullptr;
    QLabel *lPOINT = nullptr;
    qint64 lPOINTTag = 0; // the balance
    QLabel *lUSE = nullptr;
    int lUSETag = 0; // 0 until an entry is started
    QLabel *lMSG2 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *lOrderAmt = nullptr, *lPayAMt = nullptr;
    QLabel *lOrderCaption = nullptr, *lPayCaption = nullptr; // what each amount is
    QPushButton *AmountKey[10] = {};                         // digits 0..9 (Image29, Image5, Image20..23, Image25..28)
    QPushButton *Image24 = nullptr;                          // BACK
    QPushButton *Image30 = nullptr;                          // CLEAR
    QPushButton *Image31 = nullptr;                          // 000
    QPushButton *Image32 = nullptr;                          // ALL
    QPushButton *Image17 = nullptr;                          // cancel
    QPushButton *Image18 = nullptr;                          // use
    QFrame *Panel2 = nullptr;                                // coupon part (stamp mode)
    QTreeWidget *LV = nullptr;
    QLabel *lDC = nullptr;
    qint64 lDCTag = 0; // the discount applied; kNoDiscount: the coupon is refused
    static constexpr qint64 kNoDiscount = -1;
    QLabel *lMSG3 = nullptr;
    QLabel *Label2 = nullptr;

    QTimer *Timer1 = nullptr; // clears the number display
    QTimer *Timer2 = nullptr; // voice prompt 221
    QTimer *Timer3 = nullptr; // closes after a use

    QString memberId() const { return m_memberId; } // the use page's member identity
    const QList<CouponRow> &coupons() const { return m_coupons; }

    void FormShow();
    void Image2Click(const QString &key); // phone keypad: a digit, "BACK" or "CLEAR"
    void Image19Click();
    void Image5Click(const QString &key); // amount keypad: a digit, "BACK", "CLEAR", "000", "ALL"
    void LVSelectItem();
    void Image18Click();
    void BitBtn1Click();
    void Image4Click();
    void Timer1Timer();
    void Timer2Timer();
    void Timer3Timer();

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool stampMode() const;
    int service() const;
    void fillCoupons(const QList<CouponRow> &rows);
    int selectedRow() const;
    void usePoints14(const QString &entered);
    void useCoupon14(const QString &entered);
    void usePoints15(const QString &entered);
    void useCoupon15();
    void showUsed(QLabel *line, const QString &used, const QString &balance);
    void failed(QLabel *line, const QString &text = QStringLiteral("USE PROCESS Fail"));
    void cancelMemberSale(const QString &member, const QString &saleNo);
    int storeUse(const PointTransaction *t);
    void showPhone(const QString &text, int length);

    PointServices m_s;
    QString m_memberId;
    qint64 m_intent = 0; // the running use's intent record
    // On record before the service is asked; false (shown in `line`) when it could not be.
    bool openUseIntent(QLabel *line, const QString &what, qint64 amount, const QString &keys);
    void unknownUse(QLabel *line, const QString &what, qint64 amount);
    void settleUseIntent(int state, const QString &result);
    QString m_touchingReply;
    QList<CouponRow> m_coupons;
    qint64 m_discount = 0; // the last coupon discount shown
    bool m_shown = false;

private:
    OrderInProgress &m_order; // the order in progress, handed by its owner
};
