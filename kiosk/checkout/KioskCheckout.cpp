#include "checkout/KioskCheckout.h"

#include "payment/CashDispense.h"
#include "ordering/cart/CartController.h"

TKioskCheckout::TKioskCheckout(CheckoutDevices devices, std::shared_ptr<CartController> cart)
    : m_devices(std::move(devices)), m_cart(std::move(cart))
{
}
