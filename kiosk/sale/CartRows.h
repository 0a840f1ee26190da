#pragma once

#include "core/catalogue/Catalogue.h"
#include "cart/CartModel.h"

#include <QString>
#include <vector>

// What the open order and the kitchen-monitor rows both read of a cart line.
namespace cartrows {

inline const QString kNoKitchen = QStringLiteral("미전");

// Kitchen routing as the rows carry it: "미전" for an item without a kitchen printer.
QString kitchenRouting(const QString &kit);

// The item of a cart line: the stock list's entry in list mode, the grid line's item (the
// menu's, or the kept item a resumed order's line holds) otherwise. False for a line that
// names no item.
struct LineItem
{
    QString code, name, vatgb;
    QString kitchen; // routing as the rows carry it (kitchenRouting)
    qint64 price = 0;
};
bool lineItem(const TCatalogue &c, const CartLine &line, bool listMode, LineItem *out);

struct LineOption
{
    int group = 0, item = 0; // option group and running number
    int qty = 0;             // for the whole line
};

// The options of a set line that add something, steps 1 to 10: the walk stops at the first
// step without a choice, a step chosen 0 times is passed over. Empty for a plain line.
std::vector<LineOption> lineOptions(const TCatalogue &c, const CartLine &line);

} // namespace cartrows
