#include "checkout/KioskCheckout.h"

#include "payment/cash/CashDispense.h"
#include "payment/cash/CashPayback.h"

TKioskCheckout::TKioskCheckout(CheckoutDevices devices, std::shared_ptr<ICart> cart)
    : m_devices(std::move(devices)), m_cart(std::move(cart))
{
    m_heldRetry.setSingleShot(true);
    QObject::connect(&m_heldRetry, &QTimer::timeout, &m_heldRetry, [this] { flushHeldRows(); });
}
