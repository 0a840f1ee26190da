#pragma once

#include "core/catalogue/Catalogue.h"

#include <QString>
#include <array>

// The set-menu rules without a screen: which dialog a set opens, the steps, limits, day stock
// and prices of each dialog, the composition a cart line keeps and its option text. The
// dialogs only show these objects; each rules object keeps its dialog's working selection.
namespace setmenu {

constexpr int kSteps = 10;

bool validGroup(int g);
bool hasOption(const TCatalogue &c, int g, int i);                     // stock code not empty
int optionCount(const TCatalogue &c, int g, int upTo = cat::kOptions); // items 1..upTo with a code
// Sold out by flag, or under useJaegoClose by day stock; taken counts already chosen against it.
bool soldOut(const TCatalogue &c, int g, int i, bool useJaegoClose, int taken = 0);
// The extra price charged for option i of group g: its price when above 0, else nothing.
int optionAmount(const TCatalogue &c, int g, int i);
// A dialog's working choice, SetMenuQTY[option group][option item]: what the dialog has chosen
// so far, carried back to the cart line as its composition.
using Selection = cat::OptionArr<int>;

enum class DialogKind { None, Select, Topping, SelN, Simple, Set321 };

// First SetMenuMaster entry with this code; the search ends at the first empty code. 0: none.
int findSet(const TCatalogue &c, const QString &setCode);
// The dialog for a touch on item g/i, or None for a plain line of one (no set, no dialog for
// the kind, or a set whose required steps name no option group with items).
DialogKind chooseDialog(const TCatalogue &c, int useSetMenuType, int g, int i, int *idxOut = nullptr);
int setKind(const TCatalogue &c, int g, int i); // menuSetGUBUN as a number, 0 when not one
int stepCount(const TSetMaster_Rec &m);         // Cnt, at most 10, never below 0

// Extra price of a line's composition: every used step's count x its option's price.
int compositionAmount(const TCatalogue &c, const TSetSel_Rec &rec);
// "name , " per step, "name(n), " when a step holds n > 1 per set.
QString compositionText(const TCatalogue &c, const TSetSel_Rec &rec, int q, bool english);
// Steps in use (filled from 1 without gaps).
int usedSteps(const TSetSel_Rec &rec);

// Step-by-step (TfmSETMENU_SELECT) and select-N (TfmSETMENU_SEL_N): one option per step.
// Both price every step's option once per set, as the cart line charges it.
class StepRules
{
public:
    enum Mode { Select, SelN };
    StepRules(TCatalogue &c, int idx, Mode mode, int maxQty);

    int cnt = 0; // single-choice steps
    int iStep = 1;
    int qty = 1;
    int maxQty = 9;
    std::array<int, kSteps + 1> vStep{};

    int groupOf(int step) const;
    int currentGroup() const { return groupOf(iStep); } // iSetGroupNo
    int chosen() const { return iStep - 1; }            // iSelMenuList
    bool complete() const { return iStep > cnt; }
    bool isSoldOut(int i) const; // for the current step, counting choices already made
    bool choose(int i);          // false: sold out, not an option, or every step chosen
    bool back();                 // false at step 1 (the dialog closes)
    void restart();
    bool setQty(int q);
    int extra() const; // SetOrderAmount
    TSetSel_Rec composition() const;

    const Selection &SetMenuQTY() const { return m_sel; }

private:
    TCatalogue &m_c;
    Selection m_sel{};
    int m_idx;
    Mode m_mode;
};

// Toppings of one option group, each 0..9 (TfmSETMENU_TOPPING, TfmSETMENU_SEL_N_TOPPING and the
// topping step of TfmSETMENU3_2_1). maxLines keeps the distinct toppings within the steps the
// line has left, so nothing priced in the dialog is dropped from the line.
class ToppingRules
{
public:
    ToppingRules(TCatalogue &c, int g, int maxQty, bool holdStock, int maxLines);

    // Full: a further distinct topping would not fit the line's steps
    enum Touch { Refused, SoldOut, Full, NewLine, Raised, Unchanged };
    int g;
    int qty = 1;
    int maxQty;
    int created = 0; // iSelMenuList: lines made while the dialog is open

    int count(int i) const;
    int lines() const;
    Touch touch(int i, bool raiseChosen);
    void lineButton(int i, QChar button); // 'X', '-', '+'
    bool setQty(int q);
    int extra() const;
    bool takeable() const; // some topping could still be taken
    // Toppings into steps from..10, count x q each; returns the next free step.
    int compose(TSetSel_Rec &rec, int from, int q) const;
    void clear();

    const Selection &SetMenuQTY() const { return m_sel; }

private:
    TCatalogue &m_c;
    Selection m_sel{};
    bool m_holdStock;
    int m_maxLines;
};

// Two single choices (items 1..10 of two option groups) and toppings of a third.
class Set321Rules
{
public:
    Set321Rules(TCatalogue &c, int g1, int g2, int g3, int maxQty);

    int g1, g2;
    int iStep = 1;
    int vStep1 = 0, vStep2 = 0;
    ToppingRules toppings;

    bool chooseRow(int row, int j); // false: not an option or sold out
    bool setQty(int q);
    int qty() const { return toppings.qty; }
    int extra() const;
    void restart();
    TSetSel_Rec composition() const;

    const Selection &SetMenuQTY() const { return m_sel; }

private:
    TCatalogue &m_c;
    Selection m_sel{};
};

// Every option group of a set as a row: the first Cnt rows one choice each, the rest on/off.
class SimpleRules
{
public:
    SimpleRules(TCatalogue &c, int idx, int maxQty);

    int rows = 0;                        // iSetMenuCnt
    int selectRows = 0;                  // iSetSelectMenuCnt
    std::array<int, kSteps + 1> group{}; // iMenuSet
    std::array<int, kSteps + 1> items{}; // iMenuCnt: leading items with a code
    int qty = 1;
    int maxQty = 100;
    bool StateOK = false;

    bool touch(int row, int item); // false: refused (no option, or the line has no step left)
    bool isOn(int row, int item) const;
    bool setQty(int q);
    void GetTotal();
    int extra() const;
    int stepsUsed() const;
    TSetSel_Rec composition(int q) const;

    const Selection &SetMenuQTY() const { return m_sel; }

private:
    TCatalogue &m_c;
    Selection m_sel{};
};

// Row height and gap of the simple dialog for a number of rows.
std::pair<int, int> simpleRowMetrics(int rows, int minItemHeight);
int simplePages(int items);

} // namespace setmenu
