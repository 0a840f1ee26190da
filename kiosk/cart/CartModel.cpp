/*
 * Keeps the cart's lines and two sets of counters in step: m_menuQty per grid item and m_stockQty
 * per list-mode StockInfo index. count picks one by listMode, so removeLine, stepLine, restoreLine
 * and rollback update the counter of the active mode. Each add checks the item, then the per-item
 * limit, then merges into an existing line or goes through newLine, which numbers the line and
 * refuses once the cart is full. Kept items (group 0) live only on their lines and get a place of
 * this cart from keptPlace. checkpoint and rollback copy the lines, the creation counter and one
 * item's counter so a refused change can be undone.
 */
#include "cart/CartModel.h"

#include "core/settings/KioskSettings.h"

#include <algorithm>
#include <array>
#include <limits>

namespace {
// Tax kind of an option item: such an item always gets a line of its own, in grid mode
// (makesNewLine) and in list mode (addStock).
const QString kOptionKind = QStringLiteral("옵션");

// Groups 1..kGroups only: kKeptGroup (0) fails here, so kept items never reach the catalogue
// arrays through menuItem.
bool validItem(int g, int i)
{
    return g >= 1 && g <= cat::kGroups && i >= 1 && i <= cat::kItems;
}

// With out null this is only a validity check; the braced fields follow GridItem's order: code,
// name, enName, vat, kitchen, price, printCount, stockPoint, split, set.
bool menuItem(const TCatalogue &c, int g, int i, GridItem *out)
{
    if (!validItem(g, i))
        return false;
    if (out)
        *out = {c.menuSTOCK[g][i],  c.menuName[g][i],   c.en_menuName[g][i],    c.menuVat[g][i],   c.menuKIT[g][i],
                c.menuAmount[g][i], c.menuPrnQty[g][i], c.menuStockPoint[g][i], c.menuSplit[g][i], c.menuSet[g][i]};
    return true;
}
} // namespace

bool gridItem(const TCatalogue &c, const CartLine &line, GridItem *out)
{
    if (!line.kept)
        return menuItem(c, line.group(), line.item(), out);
    const int i = line.item();
    // A kept line must sit in kKeptGroup at a place 1..kItems; for example Tag 3 is group 0, item
    // 3.
    if (line.group() != CartLine::kKeptGroup || i < 1 || i > cat::kItems)
        return false;
    if (out) {
        // A kept item has no menu marks: stockPoint and split "0", one ticket a unit, no set.
        const QString no = QStringLiteral("0");
        *out = {line.kept->code, line.name, line.enName, line.kept->vat, line.kept->kitchen, line.price, 1, no, no, {}};
    }
    return true;
}

bool CartModel::itemAt(int g, int i, GridItem *out) const
{
    if (g != CartLine::kKeptGroup)
        return menuItem(m_c, g, i, out);
    // A kept item's Tag is 0 * 1000 + i, that is just i, and only its line knows the item, so the
    // lines are searched.
    for (const CartLine &l : m_lines)
        if (l.kept && l.Tag == g * 1000 + i)
            return gridItem(m_c, l, out);
    return false;
}

// A kept line with the same code and price shares that line's place; otherwise the lowest place no
// kept line holds. With kept lines at places 1 and 2 of other codes, this returns 3.
int CartModel::keptPlace(const CartLine &l) const
{
    std::array<bool, cat::kItems + 1> taken{};
    for (const CartLine &other : m_lines) {
        if (!other.kept)
            continue;
        if (other.kept->code == l.kept->code && other.price == l.price)
            return other.item();
        taken[size_t(other.item())] = true;
    }
    for (int i = 1; i <= cat::kItems; ++i)
        if (!taken[size_t(i)])
            return i;
    return 0;
}

const CartLine *CartModel::line(int no) const
{
    for (const CartLine &l : m_lines)
        if (l.no == no)
            return &l;
    return nullptr;
}

CartLine *CartModel::mutableLine(int no)
{
    auto it = find(no);
    return it == m_lines.end() ? nullptr : &*it;
}

std::vector<CartLine>::iterator CartModel::find(int no)
{
    return std::find_if(m_lines.begin(), m_lines.end(), [no](const CartLine &l) { return l.no == no; });
}

// List mode indexes m_stockQty by Tag, the StockInfo index; grid mode uses group and item, row 0
// holding kept items.
int &CartModel::count(const CartLine &l)
{
    if (listMode)
        return m_stockQty[size_t(l.Tag)];
    return m_menuQty[l.group()][l.item()];
}

int CartModel::menuQty(int g, int i) const
{
    // Accepts kKeptGroup, unlike validItem, so kept items' units can be read.
    if (g < CartLine::kKeptGroup || g > cat::kGroups || i < 1 || i > cat::kItems)
        return 0;
    return m_menuQty[g][i];
}

int CartModel::StockInfoQty(int n) const
{
    return n >= 1 && n <= cat::kStock ? m_stockQty[size_t(n)] : 0;
}

// No bounds check: callers validate g and i first. A set item never merges, whatever is in the
// cart.
bool CartModel::makesNewLine(int g, int i) const
{
    return !m_c.menuSet[g][i].isEmpty() || menuQty(g, i) == 0 || m_c.menuVat[g][i] == kOptionKind;
}

// The lowest slot no line of this item holds; with slots 1 and 3 taken this returns 2.
int CartModel::freeSetSlot(int g, int i) const
{
    const int tag = g * 1000 + i;
    for (int k = 1; k <= cat::kSetSlots; ++k)
        if (std::none_of(m_lines.begin(), m_lines.end(),
                         [tag, k](const CartLine &l) { return l.Tag == tag && l.Setm == k; }))
            return k;
    return 0;
}

// Line numbers only grow until clear, so a removed line's number is not reused; callers add to the
// counter only when the change is ok.
CartChange CartModel::newLine(CartLine l)
{
    CartChange ch;
    if (full()) {
        ch.refused = CartRefusal::CartFull;
        return ch;
    }
    l.no = m_created++;
    ch.lineNo = l.no;
    ch.newLine = true;
    m_lines.push_back(std::move(l));
    return ch;
}

CartChange CartModel::addItem(int g, int i, int q)
{
    CartChange ch;
    if (!validItem(g, i) || q < 1) {
        ch.refused = CartRefusal::NoLine;
        return ch;
    }
    // roomLeft counts every line of the item: with 98 units in the cart, q = 3 is refused.
    if (q > roomLeft(g, i)) {
        ch.refused = CartRefusal::ItemLimit;
        return ch;
    }
    const int tag = g * 1000 + i;
    if (!makesNewLine(g, i)) {
        for (CartLine &l : m_lines) {
            // Merges only into the item's line that holds no set slot.
            if (l.Tag == tag && l.Setm == 0) {
                l.qty += q;
                m_menuQty[g][i] += q;
                ch.lineNo = l.no;
                return ch;
            }
        }
    }
    CartLine l;
    l.Tag = tag;
    l.qty = q;
    l.price = m_c.menuAmount[g][i];
    l.name = m_c.menuName[g][i];
    l.enName = m_c.en_menuName[g][i];
    ch = newLine(std::move(l));
    // The counter grows only after newLine accepted the line, so a CartFull refusal leaves every
    // count as it was.
    if (ch.ok())
        m_menuQty[g][i] += q;
    return ch;
}

CartChange CartModel::addSetLine(int g, int i, int q, int slot, const TSetSel_Rec &composition, int setAmount,
                                 const QString &setText)
{
    CartChange ch;
    if (!validItem(g, i) || q < 1 || slot < 1 || slot > cat::kSetSlots) {
        ch.refused = CartRefusal::NoLine;
        return ch;
    }
    if (q > roomLeft(g, i)) {
        ch.refused = CartRefusal::ItemLimit;
        return ch;
    }
    const int tag = g * 1000 + i;
    // Each slot of an item holds at most one line.
    if (std::any_of(m_lines.begin(), m_lines.end(),
                    [tag, slot](const CartLine &l) { return l.Tag == tag && l.Setm == slot; })) {
        ch.refused = CartRefusal::NoSetSlot;
        return ch;
    }
    CartLine l;
    l.Tag = g * 1000 + i;
    l.Setm = slot;
    l.qty = q;
    l.price = m_c.menuAmount[g][i];
    l.name = m_c.menuName[g][i];
    l.enName = m_c.en_menuName[g][i];
    l.setAmount = setAmount;
    l.setText = setText;
    l.composition = composition;
    l.composition.idx = tag;
    ch = newLine(std::move(l));
    if (ch.ok())
        m_menuQty[g][i] += q;
    return ch;
}

CartChange CartModel::removeLine(int no)
{
    CartChange ch;
    auto it = find(no);
    if (it == m_lines.end()) {
        ch.refused = CartRefusal::NoLine;
        return ch;
    }
    int &c = count(*it);
    // Clamped at 0 so a counter never goes negative.
    c = std::max(0, c - it->qty);
    ch.lineNo = no;
    ch.removed = true;
    m_lines.erase(it);
    return ch;
}

int CartModel::stockLeft(int g, int i) const
{
    // Day stock left is menuCloseQTY less this cart's units: close quantity 5 with 4 in the cart
    // gives 1.
    if (!kioskSettings().useJaegoClose || !validItem(g, i))
        return std::numeric_limits<int>::max();
    return m_c.menuCloseQTY[g][i] - m_menuQty[g][i];
}

CartChange CartModel::stepLine(int no, int delta)
{
    CartChange ch;
    auto it = find(no);
    if (it == m_lines.end() || (delta != 1 && delta != -1)) {
        ch.refused = CartRefusal::NoLine;
        return ch;
    }
    // List mode skips both the item limit and the day stock check.
    if (delta > 0 && !listMode && roomLeft(it->group(), it->item()) < 1) {
        ch.refused = CartRefusal::ItemLimit;
        return ch;
    }
    // "+" holds against the day stock as a touch on the tile does
    if (delta > 0 && !listMode && stockLeft(it->group(), it->item()) < 1) {
        ch.refused = CartRefusal::SoldOut;
        return ch;
    }
    // Minus on a line of one removes the whole line.
    if (delta < 0 && it->qty <= 1)
        return removeLine(no);
    const int oldQty = it->qty;
    it->qty += delta;
    count(*it) += delta;
    // The takeout units never exceed the line's new quantity.
    it->takeout = std::min(it->takeout, it->qty);
    if (!listMode && it->Setm > 0) {
        // one set's worth of each option per unit of the line
        TSetSel_Rec &rec = it->composition;
        // Each option keeps its per-unit share, iQTY / oldQty with integer division: a line of 2
        // with iQTY 4 going +1 gives 4 + 2 = 6.
        for (int k = 1; k <= 10; ++k)
            if (rec.iSEQ[k] > 0)
                rec.iQTY[k] += delta * (rec.iQTY[k] / oldQty);
    }
    ch.lineNo = no;
    return ch;
}

bool CartModel::setTakeout(int no, int n)
{
    CartLine *l = mutableLine(no);
    if (!l || n < 0 || n > l->qty)
        return false;
    l->takeout = n;
    return true;
}

int CartModel::findStock(const QString &code) const
{
    const QString want = code.toUpper();
    for (int i = 1; i <= cat::kStock; ++i) {
        const TStock &s = m_c.StockInfo[size_t(i)];
        // The first empty StockCode ends the search as the end of the list.
        if (s.StockCode.isEmpty())
            return 0;
        if (s.StockCode.toUpper() == want || s.StockName2.toUpper() == want)
            return i;
    }
    return 0;
}

CartChange CartModel::addStock(int index)
{
    CartChange ch;
    if (index < 1 || index > cat::kStock) {
        ch.refused = CartRefusal::NoLine;
        return ch;
    }
    const TStock &s = m_c.StockInfo[size_t(index)];
    int &c = m_stockQty[size_t(index)];
    // Merges only when the entry is already in the cart, has no set code and is not an option.
    if (c > 0 && s.SetCode.isEmpty() && s.VatGB != kOptionKind) {
        for (CartLine &l : m_lines) {
            if (l.Tag == index) {
                ++l.qty;
                ++c;
                ch.lineNo = l.no;
                return ch;
            }
        }
    }
    CartLine l;
    l.Tag = index;
    l.qty = 1;
    l.price = s.Amount;
    l.name = s.StockName;
    l.enName = s.EngName;
    ch = newLine(std::move(l));
    if (ch.ok())
        ++c;
    return ch;
}

CartChange CartModel::restoreLine(const RestoredLine &restored)
{
    CartChange ch;
    CartLine l = restored.line;
    if (!listMode && l.kept)
        l.Tag = CartLine::kKeptGroup * 1000 + keptPlace(l);
    // List mode takes any index within StockInfo that is not a kept item.
    const bool valid = listMode ? l.Tag >= 1 && l.Tag <= cat::kStock && !l.kept : gridItem(m_c, l);
    if (!valid || l.qty < 1) {
        ch.refused = CartRefusal::NoLine;
        return ch;
    }
    if (!listMode && l.qty > roomLeft(l.group(), l.item())) {
        ch.refused = CartRefusal::ItemLimit;
        return ch;
    }
    // Stored slot and composition are dropped; options come back only in grid mode, in the first
    // free slot, so list mode restores a line without them.
    l.Setm = 0;
    l.composition = TSetSel_Rec();
    if (!listMode && restored.hasOptions()) {
        l.Setm = freeSetSlot(l.group(), l.item());
        if (l.Setm == 0) {
            ch.refused = CartRefusal::NoSetSlot;
            return ch;
        }
        l.composition = restored.composition;
        l.composition.idx = l.Tag;
    }
    ch = newLine(l);
    if (!ch.ok())
        return ch;
    // Counted through the stored line, whose Tag is final, after newLine succeeded.
    count(m_lines.back()) += l.qty;
    return ch;
}

CartModel::Checkpoint CartModel::checkpoint(int lineNo) const
{
    Checkpoint cp;
    cp.lines = m_lines;
    cp.created = m_created;
    for (size_t n = 0; n < cp.lines.size(); ++n)
        if (cp.lines[n].no == lineNo)
            cp.index = int(n);
    if (cp.index >= 0) {
        const CartLine &l = cp.lines[size_t(cp.index)];
        // count returns a writable reference, hence the const_cast; the value is only read here.
        cp.counter = const_cast<CartModel *>(this)->count(l);
    }
    return cp;
}

// Only the counter of the checkpointed line's item is put back; other counters stay as they are,
// so the change undone must touch only that item.
void CartModel::rollback(const Checkpoint &cp)
{
    m_lines = cp.lines;
    m_created = cp.created;
    if (cp.index < 0)
        return;
    const CartLine &l = cp.lines[size_t(cp.index)];
    count(l) = cp.counter;
}

void CartModel::clear()
{
    // Also resets the creation counter, so line numbers start at 0 again.
    m_lines.clear();
    m_created = 0;
    for (auto &g : m_menuQty)
        g.fill(0);
    std::fill(m_stockQty.begin(), m_stockQty.end(), 0);
}
