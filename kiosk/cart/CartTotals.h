#pragma once

#include "core/store/OrderRecord.h"
#include "cart/CartModel.h"

#include <QByteArray>
#include <QString>

// What the totals read besides the cart.
struct TotalsConfig
{
    int TAKEOUT_OPTION = 1;
    int SET_TAKEOUT_AMOUNT = 0;
    QString feeVat; // tax kind of the packing fee; "면세" makes it tax-free
    int PointGB = 0;
    bool usePointStock = false; // only items flagged for points count
    bool useStockPoint = false; // points: amounts count
    bool useStockStamp = false; // stamps: counts count
    QString takeoutWord;        // DEFAULT_LANGUAGE_TAKEOUT of the language shown
};
// The settings, language and order record of the running kiosk.
TotalsConfig currentTotalsConfig(const QString &feeVat);

enum class FeeLabel { Keep, Empty, Shown };

struct OrderTotals
{
    int count = 0;
    qint64 total = 0; // amount to pay, packing fee included
    qint64 taxfree = 0;
    qint64 points = 0;
    int pointcount = 0;
    qint64 fee = 0;
    FeeLabel feeLabel = FeeLabel::Keep;
    QByteArray menuList; // "name" + "x" + count + ". " per item, ANSI code page
};

// Totals of the cart (grid or list mode, as the model is) for the order's take-out word.
OrderTotals computeTotals(const CartModel &cart, const TotalsConfig &cfg, const QString &orderTakeout);
// PAY_AMT, ACCEPT_AMT (the total less a points or coupon use the order holds), VAT, NONET,
// NET, IADDPOINT, IADDQTY, MENUNM and CurrSplit.
void applyTotals(const OrderTotals &t, const TotalsConfig &cfg, TORDER_REC_AMT &rec);

// "12,345": whole won with thousands separators.
QString amountText(qint64 amount);
