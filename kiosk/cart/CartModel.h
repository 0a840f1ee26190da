#pragma once

#include "core/catalogue/Catalogue.h"

#include <QString>
#include <optional>
#include <vector>

// The order cart as data: its lines, each with its set composition, and its own counters
// menuQty (grid mode) and StockInfoQty (list mode). The catalogue holds the menu only, so two
// carts filled at once never count each other's items. Frames, totals, the open order,
// checkout and every printout read the cart they are handed; nothing reads it back from the
// screen.

namespace cartlimits {
constexpr int kMaxLines = 51;    // lines one order can hold at a time
constexpr int kMaxItemQty = 100; // units of one menu item in the cart
} // namespace cartlimits

// An item of a resumed order that has left the menu, as the order stored it (its name and
// price are its line's): the order still sells, saves and prints what it holds. It lives on
// its line, with the order, never in the catalogue, so a catalogue reload cannot touch it.
struct KeptItem
{
    QString code, vat;
    QString kitchen; // the routing the order stored ("미전": none)
};

struct CartLine
{
    // The group a kept item's Tag names: no menu group. Its place (1..kItems) is the cart's
    // own; kept lines of one code and price share it.
    static constexpr int kKeptGroup = 0;

    int no = 0;   // creation number in the order; the frame is named "A" + no
    int Tag = 0;  // grid: group x 1000 + item; list mode: StockInfo index
    int Setm = 0; // set slot of the item (1..kSetSlots) holding a composition, 0 = none
    int qty = 0;
    double price = 0;  // unit price of the item (menuAmount or StockInfo Amount)
    int takeout = 0;   // units of the line to take out
    int setAmount = 0; // extra price of the options for the whole line
    QString setText;   // text of the chosen options
    QString name, enName;
    int State5 = 0;               // order number the open order stored the line under
    TSetSel_Rec composition;      // the chosen options of a set line (Setm > 0), counted for the whole line
    std::optional<KeptItem> kept; // grid: the item left the menu (Tag in kKeptGroup)

    int group() const { return Tag / 1000; }
    int item() const { return Tag % 1000; }
    int unitPrice() const { return int(price); }
    qint64 amount() const { return qint64(double(qty) * price); } // whole won, cut
};

// The item a grid line names, read where it lives: a menu item of groups 1..9 from the
// catalogue, a kept item from its line. A kept item has none of the menu's own marks: no set,
// no points flag ("0"), not split ("0"), one ticket a unit.
struct GridItem
{
    QString code, name, enName, vat;
    QString kitchen; // the kitchen printer as the menu writes it (menuKIT)
    double price = 0;
    int printCount = 0; // tickets a unit (menuPrnQty)
    QString stockPoint, split, set;
};
// False when the line names no such item (nothing is written to *out then); out may be null.
bool gridItem(const TCatalogue &c, const CartLine &line, GridItem *out = nullptr);

// A line of a stored order with its option composition (iSEQ[1] 0: no options).
struct RestoredLine
{
    CartLine line;
    TSetSel_Rec composition;
    bool hasOptions() const { return composition.iSEQ[1] > 0; }
};

enum class CartRefusal {
    None,
    ItemLimit,     // the item would go above kMaxItemQty
    CartFull,      // no room for another line
    NoSetSlot,     // every set slot of the item is taken
    NoLine,        // the line is gone
    SoldOut,       // no day stock left for one more
    BelowPointUse, // the order would fall below the points or coupon use it holds
};

struct CartChange
{
    CartRefusal refused = CartRefusal::None;
    int lineNo = -1; // the line made or changed
    bool newLine = false;
    bool removed = false;
    bool ok() const { return refused == CartRefusal::None; }
};

class CartModel
{
public:
    explicit CartModel(TCatalogue &c = catalogue())
        : m_c(c)
    {
    }

    bool listMode = false;

    const std::vector<CartLine> &lines() const { return m_lines; }
    const CartLine *line(int no) const;
    int iSelMenuList() const { return m_created; }
    bool full() const { return int(m_lines.size()) >= cartlimits::kMaxLines; }
    TCatalogue &cat() const { return m_c; }

    // Grid mode. A touch makes a new line for a set item, an item not yet in the cart or an
    // item of tax kind "옵션"; otherwise it merges into the item's line.
    bool makesNewLine(int g, int i) const;
    int roomLeft(int g, int i) const { return cartlimits::kMaxItemQty - menuQty(g, i); }
    // Units of grid item g/i (kKeptGroup: kept items) and of list-mode entry n in this cart.
    int menuQty(int g, int i) const;
    int StockInfoQty(int n) const;
    // Units of the day stock not yet in the cart (useJaegoClose); unbounded without it.
    int stockLeft(int g, int i) const;
    int freeSetSlot(int g, int i) const; // 0 when all are taken
    // q units of a plain item (or a set item without its dialog).
    CartChange addItem(int g, int i, int q = 1);
    // A set line whose composition the set dialog chose; iQTY already count the whole line.
    CartChange addSetLine(int g, int i, int q, int slot, const TSetSel_Rec &composition, int setAmount,
                          const QString &setText);

    // Line buttons.
    CartChange removeLine(int no);
    CartChange stepLine(int no, int delta); // -1 or +1; a line at 0 goes
    bool setTakeout(int no, int count);     // bounded by the line's quantity
    CartLine *mutableLine(int no);

    // List mode: the StockInfo index of a scanned code (StockCode, else StockName2, any case).
    int findStock(const QString &code) const;
    CartChange addStock(int index);

    // A stored line put back as it was (grid or list mode, as the model is); a line with
    // options takes the item's first free set slot, a kept item its place in this cart.
    // Limits hold as for a touch.
    CartChange restoreLine(const RestoredLine &restored);

    // The item of grid place g/i in this cart: the catalogue's, or for kKeptGroup the kept
    // item a line of this cart holds there.
    bool itemAt(int g, int i, GridItem *out) const;

    // Every line, counter and slot of the cart; creation numbers start again.
    void clear();

    // What a button on one line may change (the lines and the item's counter), kept so that
    // a change the order cannot take is put back exactly.
    struct Checkpoint
    {
        std::vector<CartLine> lines;
        int created = 0;
        int index = -1; // of the line in `lines`; -1: no such line
        int counter = 0;
    };
    Checkpoint checkpoint(int lineNo) const;
    void rollback(const Checkpoint &cp);

private:
    int &count(const CartLine &l);
    int keptPlace(const CartLine &l) const; // 0: every place is taken
    CartChange newLine(CartLine l);
    std::vector<CartLine>::iterator find(int no);

    TCatalogue &m_c;
    std::vector<CartLine> m_lines;
    int m_created = 0;
    cat::ItemArr<int> m_menuQty{};
    std::vector<int> m_stockQty = std::vector<int>(cat::kStock + 1, 0);
};
