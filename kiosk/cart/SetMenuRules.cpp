/*
 * Holds the set-menu logic behind the order dialogs. It decides which dialog a grid item opens,
 * tracks each dialog's working selection, prices it and turns it into the composition a cart line
 * keeps. A composition has up to kSteps steps, each an option group x 1000 + item with a quantity,
 * filled from step 1, and compositionAmount and compositionText read it back. Each rules class
 * keeps a Selection indexed by option group and item, checks day stock through soldOut and builds
 * its dialog's composition. Set321Rules embeds a ToppingRules for its third group and shares that
 * object's quantity.
 */
#include "cart/SetMenuRules.h"

#include "core/settings/KioskSettings.h"

#include <algorithm>

namespace setmenu {

bool validGroup(int g)
{
    return g >= 1 && g <= cat::kOptionGroups;
}

bool hasOption(const TCatalogue &c, int g, int i)
{
    // Only options with a non-empty stock code exist. Out-of-range groups or items count as
    // absent, so callers may pass unchecked indexes.
    return validGroup(g) && i >= 1 && i <= cat::kOptions && !c.SetMenuCode[g][i].isEmpty();
}

int optionCount(const TCatalogue &c, int g, int upTo)
{
    int n = 0;
    // Counts items up to upTo, clipped to kOptions; a gap is skipped and does not end the count.
    for (int i = 1; i <= std::min(upTo, cat::kOptions); ++i)
        n += hasOption(c, g, i) ? 1 : 0;
    return n;
}

bool soldOut(const TCatalogue &c, int g, int i, bool useJaegoClose, int taken)
{
    // Anything out of range reads as sold out, so it can never be chosen.
    if (!validGroup(g) || i < 1 || i > cat::kOptions)
        return true;
    if (c.SetMenuClose[g][i] == QLatin1String("1"))
        return true;
    // Under useJaegoClose, day stock less what this dialog already took must leave at least 1.
    // Stock 3 with 2 taken is still free; with 3 taken it is sold out.
    return useJaegoClose && c.SetMenuCloseQTY[g][i] - taken < 1;
}

int optionAmount(const TCatalogue &c, int g, int i)
{
    // the order totals charge an option only when its extra price is above 0
    return hasOption(c, g, i) ? std::max(0, c.SetMenuAmount[g][i]) : 0;
}

int findSet(const TCatalogue &c, const QString &setCode)
{
    for (int k = 1; k <= cat::kSets; ++k) {
        const QString &code = c.SetMenuMaster[k].SetCode;
        // The table fills from 1, so a code placed after an empty entry is never found.
        if (code.isEmpty())
            return 0;
        if (code == setCode)
            return k;
    }
    return 0;
}

int setKind(const TCatalogue &c, int g, int i)
{
    bool ok = false;
    // The kind is trimmed before parsing, and text that is not a number gives 0, which opens no
    // dialog under type 0.
    const int k = c.menuSetGUBUN[g][i].trimmed().toInt(&ok);
    return ok ? k : 0;
}

int stepCount(const TSetMaster_Rec &m)
{
    return std::clamp(m.Cnt, 0, kSteps);
}

namespace {
// Every single-choice step names an option group that has something to choose.
bool stepsAnswerable(const TCatalogue &c, const TSetMaster_Rec &m, int steps)
{
    // Each step 1..steps names a group in iSEQ. A group without items, or an invalid one, makes
    // the set unanswerable.
    for (int k = 1; k <= steps; ++k)
        if (optionCount(c, m.iSEQ[k]) == 0)
            return false;
    return true;
}
} // namespace

DialogKind chooseDialog(const TCatalogue &c, int useSetMenuType, int g, int i, int *idxOut)
{
    // Positions outside the grid open nothing and leave idxOut untouched.
    if (g < 1 || g > cat::kGroups || i < 1 || i > cat::kItems)
        return DialogKind::None;
    const int idx = findSet(c, c.menuSet[g][i]);
    // idxOut receives the found set, or 0, before any dialog check, so a caller learns the set
    // even when None is returned.
    if (idxOut)
        *idxOut = idx;
    if (idx < 1)
        return DialogKind::None;
    DialogKind kind = DialogKind::None;
    // Type 0 lets each item's kind choose: 1 Select, 2 Topping, 5 SelN, 6 Simple. Types 1 to 4
    // force one dialog on every set item.
    switch (useSetMenuType) {
    case 0:
        switch (setKind(c, g, i)) {
        case 1: kind = DialogKind::Select; break;
        case 2: kind = DialogKind::Topping; break;
        case 5: kind = DialogKind::SelN; break;
        case 6: kind = DialogKind::Simple; break;
        default: break;
        }
        break;
    case 1: kind = DialogKind::Set321; break;
    case 2: kind = DialogKind::Select; break;
    case 3: kind = DialogKind::Topping; break;
    case 4: kind = DialogKind::Simple; break;
    default: break;
    }
    const TSetMaster_Rec &m = c.SetMenuMaster[idx];
    const int cnt = stepCount(m);
    switch (kind) {
    case DialogKind::Select:
        // a step-by-step set needs at least one step, each with something to take
        return cnt >= 1 && stepsAnswerable(c, m, cnt) ? kind : DialogKind::None;
    // Unlike Select, SelN accepts a set with zero single-choice steps.
    case DialogKind::SelN: return stepsAnswerable(c, m, cnt) ? kind : DialogKind::None;
    // A topping set needs only a valid first group; whether that group has items is not checked.
    case DialogKind::Topping: return validGroup(m.iSEQ[1]) ? kind : DialogKind::None;
    case DialogKind::Simple: {
        if (!validGroup(m.iSEQ[1]))
            return DialogKind::None;
        int rows = 0;
        // Rows are counted up to the first zero group, and the single-choice steps must fit within
        // them, so Cnt 3 with 2 rows opens nothing.
        while (rows < kSteps && m.iSEQ[rows + 1] != 0)
            ++rows;
        return cnt <= rows && stepsAnswerable(c, m, cnt) ? kind : DialogKind::None;
    }
    case DialogKind::Set321:
        if (!validGroup(m.iSEQ[1]) || !validGroup(m.iSEQ[2]) || !validGroup(m.iSEQ[3]))
            return DialogKind::None;
        // Both choice rows need an item among 1..10, while the topping group may be empty.
        return optionCount(c, m.iSEQ[1], 10) > 0 && optionCount(c, m.iSEQ[2], 10) > 0 ? kind : DialogKind::None;
    case DialogKind::None: break;
    }
    return DialogKind::None;
}

int usedSteps(const TSetSel_Rec &rec)
{
    int n = 0;
    while (n < kSteps && rec.iSEQ[n + 1] > 0)
        ++n;
    return n;
}

int compositionAmount(const TCatalogue &c, const TSetSel_Rec &rec)
{
    int sum = 0;
    // Stops at the first empty or undecodable step. A step of 2005 with count 2 and price 500 adds
    // 1000.
    for (int k = 1; k <= kSteps && rec.iSEQ[k] >= 1; ++k) {
        const int x = rec.iSEQ[k] / 1000, y = rec.iSEQ[k] % 1000;
        if (x == 0 || y == 0)
            break;
        const int a = optionAmount(c, x, y);
        if (a > 0)
            sum += rec.iQTY[k] * a;
    }
    return sum;
}

QString compositionText(const TCatalogue &c, const TSetSel_Rec &rec, int q, bool english)
{
    QString text;
    // Counts are stored per line, so dividing by the line quantity gives the count per set: iQTY 6
    // with q 3 shows "(2)". A q of 0 or below divides by 1.
    const int per = std::max(q, 1);
    for (int k = 1; k <= kSteps && rec.iSEQ[k] >= 1; ++k) {
        const int x = rec.iSEQ[k] / 1000, y = rec.iSEQ[k] % 1000;
        if (!validGroup(x) || y < 1 || y > cat::kOptions)
            break;
        text += english ? c.en_SetMenu[x][y] : c.SetMenu[x][y];
        const int n = rec.iQTY[k] / per;
        text += n > 1 ? QStringLiteral("(%1), ").arg(n) : QStringLiteral(" , ");
    }
    return text;
}

// ---------------------------------------------------------------- step by step, select-N

StepRules::StepRules(TCatalogue &c, int idx, Mode mode, int maxQty)
    : maxQty(std::max(1, maxQty))
    , m_c(c)
    , m_idx(idx)
    , m_mode(mode)
{
    // An index outside the table leaves cnt 0, so the rules start complete and accept no choice.
    cnt = idx >= 1 && idx <= cat::kSets ? stepCount(c.SetMenuMaster[idx]) : 0;
}

int StepRules::groupOf(int step) const
{
    if (m_idx < 1 || m_idx > cat::kSets || step < 1 || step > kSteps)
        return 0;
    return m_c.SetMenuMaster[m_idx].iSEQ[step];
}

bool StepRules::isSoldOut(int i) const
{
    const int g = currentGroup();
    // Only SelN counts its own choices against day stock, because it keys m_sel by group. Select
    // keys m_sel by step, so its cell is no count per option.
    const int taken = m_mode == SelN && hasOption(m_c, g, i) ? m_sel[g][i] : 0;
    return soldOut(m_c, g, i, kioskSettings().useJaegoClose, taken);
}

bool StepRules::choose(int i)
{
    const int g = currentGroup();
    if (complete() || !hasOption(m_c, g, i) || isSoldOut(i))
        return false;
    if (m_mode == Select)
        m_sel[iStep][i] = 1; // the step-by-step dialog keys its selection by step
    else
        m_sel[g][i] += 1;
    // vStep keeps each step's item, so back can undo it and composition can rebuild it.
    vStep[iStep] = i;
    ++iStep;
    return true;
}

bool StepRules::back()
{
    if (iStep <= 1)
        return false;
    // Returns to the last chosen step and undoes it. In SelN the count drops by one, never below
    // 0, because one option may fill several steps.
    --iStep;
    const int i = vStep[iStep];
    if (m_mode == Select)
        m_sel[iStep][i] = 0;
    else if (hasOption(m_c, currentGroup(), i))
        m_sel[currentGroup()][i] = std::max(0, m_sel[currentGroup()][i] - 1);
    vStep[iStep] = 0;
    return true;
}

void StepRules::restart()
{
    // Clears the whole selection, the step items and the quantity, and returns to step 1.
    m_sel = Selection{};
    vStep.fill(0);
    iStep = 1;
    qty = 1;
}

bool StepRules::setQty(int q)
{
    if (q < 1 || q > maxQty)
        return false;
    qty = q;
    return true;
}

int StepRules::extra() const
{
    int sum = 0;
    // Only chosen steps are priced, each once per set times qty, so options of 500 and 0 with qty
    // 2 give 1000.
    for (int k = 1; k < iStep && k <= cnt; ++k)
        sum += optionAmount(m_c, groupOf(k), vStep[k]) * qty;
    return sum;
}

TSetSel_Rec StepRules::composition() const
{
    TSetSel_Rec rec;
    for (int k = 1; k <= cnt && k < iStep; ++k) {
        // Unchosen steps stay empty, so a partial choice gives a shorter composition that still
        // reads without gaps.
        rec.iSEQ[k] = groupOf(k) * 1000 + vStep[k];
        rec.iQTY[k] = qty;
    }
    return rec;
}

// ---------------------------------------------------------------- toppings

ToppingRules::ToppingRules(TCatalogue &c, int g, int maxQty, bool holdStock, int maxLines)
    : g(g)
    , maxQty(std::max(1, maxQty))
    , m_c(c)
    , m_holdStock(holdStock)
    , m_maxLines(std::max(0, maxLines))
{
}

int ToppingRules::count(int i) const
{
    // Out-of-range or code-less items read 0, so the loops below can scan every index.
    return hasOption(m_c, g, i) ? m_sel[g][i] : 0;
}

int ToppingRules::lines() const
{
    int n = 0;
    for (int i = 1; i <= cat::kOptions; ++i)
        n += count(i) > 0 ? 1 : 0;
    return n;
}

ToppingRules::Touch ToppingRules::touch(int i, bool raiseChosen)
{
    if (!hasOption(m_c, g, i))
        return Refused;
    const int n = count(i);
    // With holdStock the toppings already counted reduce the day stock; otherwise only the stock
    // itself counts.
    if (soldOut(m_c, g, i, kioskSettings().useJaegoClose, m_holdStock ? n : 0))
        return SoldOut;
    // A new topping takes one of the maxLines distinct lines and is refused as Full once they are
    // all used. created counts each new line.
    if (n == 0) {
        if (lines() >= m_maxLines)
            return Full;
        m_sel[g][i] = 1;
        ++created;
        return NewLine;
    }
    // An already chosen topping rises by one only when asked, and never past 9.
    if (!raiseChosen || n >= 9)
        return Unchanged;
    m_sel[g][i] = n + 1;
    return Raised;
}

void ToppingRules::lineButton(int i, QChar button)
{
    if (!hasOption(m_c, g, i))
        return;
    // X removes the topping and - lowers it no lower than 0. + raises it up to 9, unless held day
    // stock is gone; any other button does nothing.
    int &n = m_sel[g][i];
    if (button == QLatin1Char('X'))
        n = 0;
    else if (button == QLatin1Char('-'))
        n = std::max(0, n - 1);
    else if (button == QLatin1Char('+') && n < 9
             && !(m_holdStock && soldOut(m_c, g, i, kioskSettings().useJaegoClose, n)))
        ++n;
}

bool ToppingRules::setQty(int q)
{
    if (q < 1 || q > maxQty)
        return false;
    qty = q;
    return true;
}

int ToppingRules::extra() const
{
    int sum = 0;
    for (int i = 1; i <= cat::kOptions; ++i)
        sum += optionAmount(m_c, g, i) * count(i) * qty;
    return sum;
}

bool ToppingRules::takeable() const
{
    // A topping is takeable only while a line is free and some option is untaken and not sold out.
    if (lines() >= m_maxLines)
        return false;
    for (int i = 1; i <= cat::kOptions; ++i)
        if (hasOption(m_c, g, i) && count(i) == 0 && !soldOut(m_c, g, i, kioskSettings().useJaegoClose, 0))
            return true;
    return false;
}

int ToppingRules::compose(TSetSel_Rec &rec, int from, int q) const
{
    int n = from;
    // Toppings go in item order from step from and stop after kSteps. The return is the next free
    // step, which is kSteps + 1 when full.
    for (int i = 1; i <= cat::kOptions && n <= kSteps; ++i) {
        if (count(i) > 0) {
            rec.iSEQ[n] = g * 1000 + i;
            rec.iQTY[n] = count(i) * q;
            ++n;
        }
    }
    return n;
}

void ToppingRules::clear()
{
    // Only this group's row is cleared, along with created and qty.
    if (validGroup(g))
        m_sel[g].fill(0);
    created = 0;
    qty = 1;
}

// ---------------------------------------------------------------- two choices and toppings

Set321Rules::Set321Rules(TCatalogue &c, int g1, int g2, int g3, int maxQty)
    : g1(g1)
    , g2(g2)
    , toppings(c, g3, std::min(9, maxQty), false, kSteps - 2)
    , m_c(c)
{
}

bool Set321Rules::chooseRow(int row, int j)
{
    const int g = row == 1 ? g1 : g2;
    // Only items 1..10 can be chosen; day stock here ignores what is already chosen.
    if (j < 1 || j > 10 || !hasOption(m_c, g, j) || soldOut(m_c, g, j, kioskSettings().useJaegoClose))
        return false;
    // Each row holds one choice, so the group's row is cleared before j is marked.
    m_sel[g].fill(0);
    m_sel[g][j] = 1;
    (row == 1 ? vStep1 : vStep2) = j;
    // iStep advances only when the current row is first chosen; changing an earlier row keeps the
    // step.
    if (iStep == row)
        ++iStep;
    return true;
}

bool Set321Rules::setQty(int q)
{
    return toppings.setQty(q);
}

int Set321Rules::extra() const
{
    // Both choices and all toppings are priced per set, at the quantity shared with the toppings.
    return (optionAmount(m_c, g1, vStep1) + optionAmount(m_c, g2, vStep2)) * qty() + toppings.extra();
}

void Set321Rules::restart()
{
    m_sel = Selection{};
    toppings.clear();
    vStep1 = vStep2 = 0;
    iStep = 1;
}

TSetSel_Rec Set321Rules::composition() const
{
    TSetSel_Rec rec;
    // The two choices always occupy steps 1 and 2, and toppings fill from step 3 within the kSteps
    // - 2 lines the constructor allowed.
    rec.iSEQ[1] = g1 * 1000 + vStep1;
    rec.iQTY[1] = qty();
    rec.iSEQ[2] = g2 * 1000 + vStep2;
    rec.iQTY[2] = qty();
    toppings.compose(rec, 3, qty());
    return rec;
}

// ---------------------------------------------------------------- simple

SimpleRules::SimpleRules(TCatalogue &c, int idx, int maxQty)
    : maxQty(std::max(1, maxQty))
    , m_c(c)
{
    if (idx < 1 || idx > cat::kSets)
        return;
    const TSetMaster_Rec &m = c.SetMenuMaster[idx];
    // Rows are the set's groups up to the first zero. Each row's items are its leading options
    // with a code, so a gap ends that row's list.
    while (rows < kSteps && m.iSEQ[rows + 1] != 0) {
        ++rows;
        group[rows] = m.iSEQ[rows];
        int n = 0;
        while (n < cat::kOptions && hasOption(c, group[rows], n + 1))
            ++n;
        items[rows] = n;
    }
    // The first Cnt rows, capped at the rows that exist, are single-choice; the rest toggle.
    selectRows = std::min(stepCount(m), rows);
}

bool SimpleRules::isOn(int row, int item) const
{
    return row >= 1 && row <= rows && hasOption(m_c, group[row], item) && m_sel[group[row]][item] > 0;
}

int SimpleRules::stepsUsed() const
{
    int n = 0;
    for (int r = 1; r <= rows; ++r)
        for (int i = 1; i <= cat::kOptions; ++i)
            n += isOn(r, i) ? 1 : 0;
    return n;
}

bool SimpleRules::touch(int row, int item)
{
    if (row < 1 || row > rows || !hasOption(m_c, group[row], item))
        return false;
    auto &sel = m_sel[group[row]];
    // On/off rows toggle. Turning one on is refused once the line already holds kSteps options.
    if (row > selectRows) {
        if (sel[item] > 0) {
            sel[item] = 0;
        } else {
            if (stepsUsed() >= kSteps) // the line keeps at most ten options
                return false;
            sel[item] = 1;
        }
    } else if (sel[item] == 0) {
        // A single-choice row may swap freely, because only its first choice adds a step; touching
        // the chosen item again keeps it.
        const bool had = std::any_of(sel.begin() + 1, sel.end(), [](int n) { return n > 0; });
        if (!had && stepsUsed() >= kSteps)
            return false;
        sel.fill(0);
        sel[item] = 1;
    }
    // StateOK is recomputed after every accepted change.
    GetTotal();
    return true;
}

bool SimpleRules::setQty(int q)
{
    if (q < 1 || q > maxQty)
        return false;
    qty = q;
    GetTotal();
    return true;
}

void SimpleRules::GetTotal()
{
    // Ready only when every single-choice row holds a choice; on/off rows may stay empty.
    StateOK = true;
    for (int r = 1; r <= selectRows; ++r) {
        bool any = false;
        for (int i = 1; i <= cat::kOptions; ++i)
            any = any || isOn(r, i);
        if (!any)
            StateOK = false;
    }
}

int SimpleRules::extra() const
{
    int sum = 0;
    for (int r = 1; r <= rows; ++r)
        for (int i = 1; i <= cat::kOptions; ++i)
            if (isOn(r, i))
                sum += optionAmount(m_c, group[r], i) * m_sel[group[r]][i] * qty;
    return sum;
}

TSetSel_Rec SimpleRules::composition(int q) const
{
    TSetSel_Rec rec;
    int n = 1;
    // Options go in row and item order, each count x q, and stop after kSteps.
    for (int r = 1; r <= rows && n <= kSteps; ++r)
        for (int i = 1; i <= cat::kOptions && n <= kSteps; ++i)
            if (isOn(r, i)) {
                rec.iSEQ[n] = group[r] * 1000 + i;
                rec.iQTY[n] = m_sel[group[r]][i] * q;
                ++n;
            }
    return rec;
}

std::pair<int, int> simpleRowMetrics(int rows, int minItemHeight)
{
    // Up to 5 rows get height 200 and gap 60. From 6 to 10 rows both shrink by 10 per row over 5,
    // so 8 rows give 170 and 30. The height never goes below minItemHeight.
    int h = 200, gap = 60;
    if (rows >= 6 && rows <= 10) {
        h = 200 - (rows - 5) * 10;
        gap = 60 - (rows - 5) * 10;
    }
    return {std::max(h, minItemHeight), gap};
}

int simplePages(int items)
{
    // Five items per page, rounded up, so 11 items make 3 pages.
    return items / 5 + (items % 5 ? 1 : 0);
}

} // namespace setmenu
