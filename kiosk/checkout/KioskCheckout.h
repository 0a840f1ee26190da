#pragma once

#include "ordering/MainServices.h"

#include <memory>

class CartController;
class CashLink;
class OrderNoticeLink;
class NetKitchenPrinters;
class SerialDevices;
class SoundPlayer;

// The devices and links the checkout drives, owned by the start-up sequence.
struct CheckoutDevices
{
    CashLink *cash = nullptr;
    OrderNoticeLink *notice = nullptr;
    NetKitchenPrinters *kitNet = nullptr;
    SerialDevices *serial = nullptr;
    SoundPlayer *sound = nullptr;
};

// The checkout service of the running kiosk: open order, sale saving, printouts and the
// payment paths. Each concern lives in its own source file of this folder; this class
// only joins them behind the main window's interface.
class TKioskCheckout : public ICheckout
{
public:
    TKioskCheckout(CheckoutDevices devices, std::shared_ptr<CartController> cart);

    const CheckoutDevices &devices() const { return m_devices; }

    // Kitchen tickets, the customer's order ticket and the staff-call ticket.
    void KitPrn() override;
    void OrderKitPrn() override;
    void CautionPrn(const QString &reason) override;
    CartController *cart() const { return m_cart.get(); }

    // Meal tickets on the receipt printer; the prepaid meal card's tickets.
    void TicketPrn() override;
    void PrePhisTicketPrn();
    // The pager call for ORDER_REC_AMT.ORDNO.
    void LEETEKCall() override;

private:
    CheckoutDevices m_devices;
    std::shared_ptr<CartController> m_cart;
};
