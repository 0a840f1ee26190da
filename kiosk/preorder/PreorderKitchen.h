#pragma once

#include "checkout/KioskCheckout.h"
#include "cart/CartModel.h"
#include "core/store/OrderRecord.h"

#include <vector>

// The kitchen tickets of a stored pre-order (KitPrn of the pre-order screen): one job per
// kitchen printer, each first printed on the receipt printer as an exchange ticket when its
// port is open, then sent by the store's kitchen route (no route: its notice). `order` is the
// pre-order's record.
void preorderKitPrn(const TORDER_REC_AMT &order, const std::vector<CartLine> &lines, int iSelTableNo,
                    const CheckoutDevices &devices);
