/*
 * Sums a cart into an order's totals and writes them into the order's amount record.
 * currentTotalsConfig takes one snapshot of the kiosk settings, the point settings and the
 * take-out word. computeTotals walks either the list-mode stock lines or every grid item with its
 * set-menu extras. Along the way it accumulates the count, total, tax-free part, points and the
 * member item list. applyTotals then derives the pay, accepted, VAT, net and point fields from
 * those totals, and amountText formats an amount with thousands separators.
 */
#include "cart/CartTotals.h"

#include <algorithm>

#include "core/runtime/Cp949.h"
#include "core/settings/KioskSettings.h"
#include "core/settings/Language.h"
#include "core/settings/Settings.h"
#include "core/settings/PointService.h"

namespace {
const QString kTaxFree = QStringLiteral("면세");

// Adds one priced line to the points tally. Under usePointStock only lines flagged "1" count at
// all. A member service takes both amount and count; otherwise the first of useStockPoint (amount)
// and useStockStamp (count) wins. For example, amount 4500 and count 3 earn 4500 with points and 3
// with stamps.
void addPoints(OrderTotals &t, const TotalsConfig &cfg, qint64 amount, int count, const QString &flag)
{
    if (cfg.usePointStock && flag != QLatin1String("1"))
        return;
    if (cfg.PointGB == PointService::Member) {
        t.points += amount;
        t.pointcount += count;
    } else if (cfg.useStockPoint) {
        t.points += amount;
    } else if (cfg.useStockStamp) {
        t.points += count;
    }
}

// Only the member service keeps an item list, as trimmed name, 'x', count and ". ", so "Latte"
// with count 2 adds "Lattex2. " in cp949.
void listItem(OrderTotals &t, const TotalsConfig &cfg, const QString &name, int count)
{
    if (cfg.PointGB == PointService::Member)
        t.menuList += cp949::encode(name.trimmed() + QLatin1Char('x') + QString::number(count) + QStringLiteral(". "));
}
} // namespace

// Copies what the totals need, so computeTotals and applyTotals read one consistent snapshot
// rather than the live settings.
TotalsConfig currentTotalsConfig(const QString &feeVat)
{
    const TKioskSettings &k = kioskSettings();
    const TSettings &s = settings();
    TotalsConfig c;
    c.TAKEOUT_OPTION = k.TAKEOUT_OPTION;
    c.SET_TAKEOUT_AMOUNT = k.SET_TAKEOUT_AMOUNT;
    c.feeVat = feeVat;
    c.PointGB = s.PointGB;
    c.usePointStock = s.usePointStock;
    c.useStockPoint = s.useStockPoint;
    c.useStockStamp = s.useStockStamp;
    c.takeoutWord = lang().DEFAULT_LANGUAGE_TAKEOUT;
    return c;
}

OrderTotals computeTotals(const CartModel &cart, const TotalsConfig &cfg, const QString &orderTakeout)
{
    OrderTotals t;
    const TCatalogue &c = cart.cat();
    if (cart.listMode) {
        for (int n = 1; n <= cat::kStock; ++n) {
            const int q = cart.StockInfoQty(n);
            if (q <= 0)
                continue;
            const TStock &s = c.StockInfo[size_t(n)];
            // Widened to 64 bits before multiplying, so a large price times quantity cannot
            // overflow int.
            const qint64 a = qint64(s.Amount) * q;
            t.count += q;
            t.total += a;
            if (s.VatGB == kTaxFree)
                t.taxfree += a;
            addPoints(t, cfg, a, q, s.StockPoint);
            listItem(t, cfg, s.StockName, q);
        }
    } else {
        // from the kept group: items a resumed order holds that have left the menu
        for (int g = CartLine::kKeptGroup; g <= cat::kGroups; ++g) {
            for (int i = 1; i <= cat::kItems; ++i) {
                const int q = cart.menuQty(g, i);
                GridItem item;
                // A quantity with no item at that position adds neither count nor amount.
                if (q <= 0 || !cart.itemAt(g, i, &item))
                    continue;
                // The price is a double and the product is truncated toward zero, so 2 x 1500.5
                // gives 3001.
                const qint64 a = qint64(double(q) * item.price);
                // Only main items are counted; set options below add amount and points but no
                // count, so a per-item packing fee charges main items only.
                t.count += q;
                t.total += a;
                if (item.vat == kTaxFree)
                    t.taxfree += a;
                addPoints(t, cfg, a, q, item.stockPoint);
                listItem(t, cfg, item.name, q);
                if (item.set.isEmpty())
                    continue;
                // Cart lines carry their grid position as group x 1000 + item, so group 3, item 7
                // is 3007. Only set lines (Setm >= 1) at that position add options.
                const int tag = g * 1000 + i;
                for (const CartLine &line : cart.lines()) {
                    if (line.Tag != tag || line.Setm < 1)
                        continue;
                    const TSetSel_Rec &slot = line.composition;
                    // A composition whose first step is empty has nothing to charge.
                    if (slot.iSEQ[1] <= 0)
                        continue;
                    for (int step = 1; step <= 10; ++step) {
                        // Steps use the same group x 1000 + item encoding, and the first
                        // undecodable step ends the composition.
                        const int x = slot.iSEQ[step] / 1000, y = slot.iSEQ[step] % 1000;
                        if (x < 1 || y < 1 || x > cat::kOptionGroups || y > cat::kOptions)
                            break;
                        const int p = c.SetMenuAmount[x][y];
                        // An option priced at 0 or below costs nothing and earns no points.
                        if (p <= 0)
                            continue;
                        const int s = slot.iQTY[step];
                        const qint64 a2 = qint64(s) * p;
                        t.total += a2;
                        if (c.SetMenuVAT[x][y] == kTaxFree)
                            t.taxfree += a2;
                        addPoints(t, cfg, a2, s, c.SetMenuStockPoint[x][y]);
                    }
                }
            }
        }
    }
    // Options 4 and 5 add a packing fee to take-out orders. Option 5 charges SET_TAKEOUT_AMOUNT
    // once per order, and option 4 charges it once per counted item, so 500 with 3 items gives
    // 1500. Any other option leaves feeLabel at Keep.
    if (cfg.TAKEOUT_OPTION == 4 || cfg.TAKEOUT_OPTION == 5) {
        // Take-out is recognised by the shown language's take-out word; an empty word never
        // matches.
        if (orderTakeout == cfg.takeoutWord && !orderTakeout.isEmpty()) {
            // an empty cart owes no packing fee, also with the fee per order
            if (t.count > 0)
                t.fee =
                    cfg.TAKEOUT_OPTION == 5 ? qint64(cfg.SET_TAKEOUT_AMOUNT) : qint64(cfg.SET_TAKEOUT_AMOUNT) * t.count;
            // The label is Empty when no fee arose, as with an empty cart or a zero fee setting.
            t.feeLabel = t.fee > 0 ? FeeLabel::Shown : FeeLabel::Empty;
            t.total += t.fee;
            if (cfg.feeVat == kTaxFree)
                t.taxfree += t.fee;
        } else {
            t.feeLabel = FeeLabel::Empty;
        }
    }
    return t;
}

void applyTotals(const OrderTotals &t, const TotalsConfig &cfg, TORDER_REC_AMT &rec)
{
    rec.PAY_AMT = int(t.total);
    // A points or coupon use already registered for this order (a resumed order gets its
    // use back) stays taken off: recounting the cart must not ask for the full price.
    rec.ACCEPT_AMT = int(std::max<qint64>(0, t.total - rec.POINT_APPRAMT - rec.COUPON_APPRAMT));
    // VAT is one eleventh of the taxed part, truncated. With total 13000 and 2000 tax-free, VAT is
    // 1000, NONET is 2000 and NET is 10000.
    rec.VAT = int((t.total - t.taxfree) / 11);
    rec.NONET = int(t.taxfree);
    rec.NET = rec.PAY_AMT - rec.VAT - rec.NONET;
    // Earned points are written only for member or touching services that use points or stamps;
    // any other setup records no earn.
    if ((cfg.PointGB == PointService::Member || cfg.PointGB == PointService::Touching)
        && (cfg.useStockPoint || cfg.useStockStamp)) {
        rec.IADDPOINT = int(t.points);
        rec.IADDQTY = t.pointcount;
    } else {
        rec.IADDPOINT = 0;
        rec.IADDQTY = 0;
    }
    // Other services leave MENUNM as it was.
    if (cfg.PointGB == PointService::Member)
        rec.MENUNM = t.menuList;
    // An emptied cart drops any split-payment state the record held.
    if (t.count == 0)
        rec.CurrSplit.clear();
}

// Puts a comma every three digits, counted from the right of the magnitude, then restores the
// sign: -1234567 becomes "1,234,567" and then "-1,234,567".
QString amountText(qint64 amount)
{
    QString digits = QString::number(amount < 0 ? -amount : amount);
    for (int pos = digits.size() - 3; pos > 0; pos -= 3)
        digits.insert(pos, QLatin1Char(','));
    return amount < 0 ? QLatin1Char('-') + digits : digits;
}
