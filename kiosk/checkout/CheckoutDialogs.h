#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <functional>
#include <memory>

struct PointServices;

class CashLink;
class QWidget;
class SerialDevices;
class SoundPlayer;

// One row of a payment dialog's cart list: item name, options, quantity, line amount.
struct CheckoutListRow
{
    QString name, option;
    int qty = 0;
    qint64 amount = 0; // options and the line, whole won
};

// What the Vorla payment is given.
struct VorlaRequest
{
    QString ProdName, ProdList, MonthDiv;
    double GetAmount = 0;
    int iVat = 0, svc = 0, cNONET = 0;
};

// The payment dialogs as the checkout opens them: each is created, shown modally and freed;
// true (or a kind above 0) means paid. Every dialog commits its payment row together with
// its key in the kiosk's open order itself.
class ICheckoutDialogs
{
public:
    virtual ~ICheckoutDialogs() = default;
    // The open order the dialogs pay and write their keys into: 1 the kiosk's own cart, 2
    // and up a pre-order of this POS.
    int tableNo = 1;
    // The payment-method chooser: its kind (1 cash, 2 card, 3 Vorla, 5 Samsung Pay,
    // 8 prepaid, 99 nothing to pay), 0 when closed without a choice.
    virtual int choosePayment(const QList<CheckoutListRow> &rows) = 0;
    // The cash acceptor; a resumed order hands over the cash and notes already taken.
    virtual bool payCash(const QList<CheckoutListRow> &rows, int payAmt, int recvAmt, int n10000, int n5000,
                         int n1000) = 0;
    virtual void askCashReceipt() = 0;
    // The card dialog; `tag` is the card button's number (2 card, 5 Samsung Pay).
    virtual bool payCard(const QList<CheckoutListRow> &rows, int tag, qint64 payAmt) = 0;
    // The card dialog in Vorla-installment mode; `hint` gets its lPROC hint.
    virtual bool askVorlaMonths(qint64 total, QString *hint) = 0;
    virtual bool payVorla(const VorlaRequest &request) = 0;
    virtual bool payPrepaid(int qty) = 0;
};
