/*
 * Resets and reads the program-wide catalogue. The resets fill each loaded array back to its blank
 * value in place, with StockInfo handled apart so the load can skip it. picture() reads set-menu
 * backgrounds on first use and caches them by file until the next reset. The Get* lookups scan the
 * 1-based arrays in order and encode a hit as an index or as group x 1000 + item, with 0 or empty
 * meaning no match.
 */
#include "core/catalogue/Catalogue.h"

#include "core/runtime/Log.h"
#include "core/runtime/Paths.h"

#include <QFileInfo>

#include <memory>

namespace {

template <typename A> void fillAll(A &arr, const typename A::value_type &v)
{
    arr.fill(v);
}

// Fills every row, index 0 included, since the outer array is walked whole.
template <typename T> void fillItems(cat::ItemArr<T> &arr, const T &v)
{
    for (auto &row : arr)
        row.fill(v);
}

template <typename T> void fillOptions(cat::OptionArr<T> &arr, const T &v)
{
    for (auto &row : arr)
        row.fill(v);
}

} // namespace

void TCatalogue::resetLoaded()
{
    resetLoadedButStock();
    // Assigning in place keeps the allocation of the 50,000 entries.
    const TStock blank;
    for (TStock &s : StockInfo)
        s = blank;
}

void TCatalogue::resetLoadedButStock()
{
    const QString empty;
    const QString zero = QStringLiteral("0");
    for (GroupText *g : {&MenuGroup, &en_MenuGroup, &MenuGroupOpenTime, &MenuGroupCloseTime, &MenuGroupTAKEOUT})
        g->fill(empty);
    MenuGroupIdx.fill(0);
    iMenuGroup = 0;
    MenuExtend.fill(false);

    for (ItemArr<QString> *a : {&menuSTOCK, &menuName, &en_menuName, &menuimage, &menuSpec, &menuVat, &menuDRV,
                                &menuCloseTime, &menuSet, &menuSetGUBUN, &menuSetCNT})
        fillItems(*a, empty);
    // An empty item slot reads kitchen printer "1" and the stock flags "0", not empty text.
    fillItems(menuKIT, QStringLiteral("1"));
    for (ItemArr<QString> *a : {&menuTarget, &menuClose, &menuStockPoint, &menuSplit})
        fillItems(*a, zero);
    fillItems(menuAmount, 0.0);
    fillItems(menuCloseQTY, 0);
    fillItems(menuPrnQty, 0);
    fillItems(MenuPoint, false);
    fillItems(MenuTime, TMENU_TIME_REC{});

    for (OptionArr<QString> *a :
         {&SetMenuCode, &SetMenu, &en_SetMenu, &SetMenuImage, &SetMenuKIT, &SetMenuDRV, &SetMenuVAT, &SetMenuSpec})
        fillOptions(*a, empty);
    for (OptionArr<QString> *a : {&SetMenuTarget, &SetMenuClose, &SetMenuStockPoint})
        fillOptions(*a, zero);
    fillOptions(SetMenuAmount, 0);
    fillOptions(SetMenuCloseQTY, 0);

    fillAll(SetMenuMaster, TSetMaster_Rec{});

    img_BACK = QImage();
    for (TSetPicture *p :
         {&img_SET_SELECT, &img_SET_SELECT_en, &img_SET_TOPPING, &img_SET_TOPPING_en, &img_SET_SEL_N, &img_SET_SEL_N_en,
          &img_SET_SEL_N_TOPPING, &img_SET_SEL_N_TOPPING_en, &img_SET_3_2_1, &img_SET_3_2_1_en})
        p->file.clear();
    // The cache goes with the file names, so after a reload each picture is read from its file
    // again.
    m_setPictures.clear();
}

QImage TCatalogue::picture(const TSetPicture &p)
{
    if (p.file.isEmpty())
        return {};
    const auto read = m_setPictures.constFind(p.file);
    if (read != m_setPictures.constEnd())
        return *read;
    // A missing picture is simply not shown; one that cannot be decoded is worth a log line.
    const QString path = Paths::findFile(p.file);
    QImage img;
    // A path that does not exist gives a null image with no log line; that null image is cached
    // too, so the file is not looked for again before the next reset.
    if (QFileInfo::exists(path) && !img.load(path))
        SetErrorLog(QStringLiteral("set-menu picture unreadable ") + p.file);
    m_setPictures.insert(p.file, img);
    return img;
}

void TCatalogue::resetAll()
{
    resetLoaded();
}

TCatalogue &catalogue()
{
    // About 2 MB of fixed arrays: kept off the stack and allocated once for the whole run.
    static const std::unique_ptr<TCatalogue> instance = std::make_unique<TCatalogue>();
    return *instance;
}

int GetStockSeq(const QString &stockCode)
{
    const QString code = stockCode.trimmed();
    if (code.isEmpty()) // would otherwise match the first empty slot
        return 0;
    const TCatalogue &c = catalogue();
    // The first match in group order, then item order, wins: an item at group 3, item 12 gives
    // 3012.
    for (int g = 1; g <= cat::kGroups; ++g)
        for (int m = 1; m <= cat::kItems; ++m)
            if (c.menuSTOCK[g][m].trimmed() == code)
                return g * 1000 + m;
    return 0;
}

int GetStockSeq2(const QString &stockCode)
{
    const QString code = stockCode.trimmed();
    if (code.isEmpty())
        return 0;
    const TCatalogue &c = catalogue();
    // The scan starts at 1, so index 0 is never returned as a hit.
    for (int i = 1; i <= cat::kStock; ++i)
        if (c.StockInfo[i].StockCode.trimmed() == code)
            return i;
    return 0;
}

int GetOrderSetMenu(int optionGroup, const QString &stockCode)
{
    // Unlike the two lookups above, the codes here are compared exactly, not trimmed.
    if (optionGroup < 1 || optionGroup > cat::kOptionGroups || stockCode.isEmpty())
        return 0;
    const TCatalogue &c = catalogue();
    for (int n = 1; n <= cat::kOptions; ++n)
        if (c.SetMenuCode[optionGroup][n] == stockCode)
            return optionGroup * 1000 + n;
    return 0;
}

int GetSetMenu(const QString &setCode)
{
    if (setCode.isEmpty())
        return 0;
    const TCatalogue &c = catalogue();
    for (int i = 1; i <= cat::kSets; ++i)
        if (c.SetMenuMaster[i].SetCode == setCode)
            return i;
    return 0;
}

QString GetKitPrn(const QString &stockCode)
{
    if (stockCode.isEmpty())
        return {};
    const TCatalogue &c = catalogue();
    QString result;
    for (int g = 1; g <= cat::kGroups; ++g)
        for (int m = 1; m <= cat::kItems; ++m)
            if (c.menuSTOCK[g][m] == stockCode) {
                result = c.menuKIT[g][m];
                break; // first slot of this group; a later group overrides
            }
    return result;
}
