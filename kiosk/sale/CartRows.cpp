/*
 * Resolves a cart line to its catalogue item, with that item's kitchen routing, and a set line to
 * its chosen options, for the rows built from the cart.
 */
#include "sale/CartRows.h"

namespace cartrows {

QString kitchenRouting(const QString &kit)
{
    // Both an empty kitchen and "0" map to "미전"; in list mode a KitPrn of 0 is turned into "0"
    // first, so it routes the same way.
    return kit.isEmpty() || kit == QLatin1String("0") ? kNoKitchen : kit;
}

bool lineItem(const TCatalogue &c, const CartLine &line, bool listMode, LineItem *out)
{
    if (listMode) {
        // A list-mode Tag must be from 1 to cat::kStock.
        if (line.Tag < 1 || line.Tag > cat::kStock)
            return false;
        const TStock &st = c.StockInfo[size_t(line.Tag)];
        *out = {st.StockCode, st.StockName, st.VatGB, kitchenRouting(QString::number(st.KitPrn)), st.Amount};
        return true;
    }
    GridItem item;
    if (!gridItem(c, line, &item))
        return false;
    *out = {item.code, item.name, item.vat, kitchenRouting(item.kitchen), qint64(item.price)};
    return true;
}

std::vector<LineOption> lineOptions(const TCatalogue &c, const CartLine &line)
{
    std::vector<LineOption> out;
    // A line without a set slot in range, or whose grid item cannot be found, has no options.
    if (line.Setm < 1 || line.Setm > cat::kSetSlots || !gridItem(c, line))
        return out;
    const TSetSel_Rec &set = line.composition;
    if (set.iSEQ[1] <= 0)
        return out;
    for (int step = 1; step <= 10; ++step) {
        const int seq = set.iSEQ[size_t(step)];
        // Each step holds group * 1000 + item, so 2005 is option 5 of group 2; a step outside the
        // ranges ends the walk.
        const int og = seq / 1000, oi = seq % 1000;
        if (seq < 1 || og < 1 || oi < 1 || og > cat::kOptionGroups || oi > cat::kOptions)
            break;
        if (set.iQTY[size_t(step)] > 0)
            out.push_back({og, oi, set.iQTY[size_t(step)]});
    }
    return out;
}

} // namespace cartrows
