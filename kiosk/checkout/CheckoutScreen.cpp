#include "checkout/CheckoutScreen.h"

#include <QPointer>

namespace {
QPointer<TCheckoutScreen> g_live;
}

TCheckoutScreen::~TCheckoutScreen()
{
    if (g_live == this)
        g_live = nullptr;
}

void TCheckoutScreen::makeLive()
{
    g_live = this;
}

TCheckoutScreen *checkoutScreen()
{
    return g_live.data();
}
