#pragma once

#include "checkout/CheckoutDialogs.h"
#include "sale/OrderPaymentKey.h"

#include <functional>

class CashLink;
class OrderInProgress;
class SerialDevices;
class SoundPlayer;
struct PointServices;

// The kiosk's own dialogs.
class TCheckoutDialogs : public ICheckoutDialogs
{
public:
    // `order`: the order in progress the dialogs pay (the checkout's).
    TCheckoutDialogs(CashLink *cash, SerialDevices *serial, SoundPlayer *sound, OrderInProgress &order);

    // The points services of the chooser, made for each opening; none: the chooser is not
    // offered and the pay button does nothing.
    std::function<PointServices()> pointServices;
    // The store the dialogs write their payment rows to; none: the kiosk's store.
    QSqlDatabase database;

    int choosePayment(const QList<CheckoutListRow> &rows) override;
    bool payCash(const QList<CheckoutListRow> &rows, int payAmt, int recvAmt, int n10000, int n5000,
                 int n1000) override;
    void askCashReceipt() override;
    bool payCard(const QList<CheckoutListRow> &rows, int tag, qint64 payAmt) override;
    bool askVorlaMonths(qint64 total, QString *hint) override;
    bool payVorla(const VorlaRequest &request) override;
    bool payPrepaid(int qty) override;

private:
    OpenOrderRef kioskOrder() const;
    CashLink *m_cash;
    SerialDevices *m_serial;
    SoundPlayer *m_sound;
    OrderInProgress &m_order;
};
