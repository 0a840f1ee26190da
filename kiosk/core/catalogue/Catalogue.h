#pragma once

#include <QHash>
#include <QImage>
#include <QString>
#include <array>
#include <vector>

// The in-memory menu catalogue. Every array keeps the 1-based bounds of the screens that read
// it (index 0 is never used), so "MenuGroupIdx[p]" or "menuName[g][m]" read as they are named.
namespace cat {
constexpr int kGroups = 9;         // tab positions and group numbers 1..9
constexpr int kItems = 50;         // item numbers 1..50 per group
constexpr int kExtendFrom = 25;    // an item above 25 gives its group a second page
constexpr int kSetSlots = 10;      // set lines of one item in a cart
constexpr int kSets = 100;         // SetMenuMaster entries
constexpr int kOptionGroups = 100; // option-group numbers 1..100
constexpr int kOptions = 50;       // options 1..50 per option group
constexpr int kStock = 50000;      // list-mode entries
constexpr int kHours = 24;

template <typename T, int N> using Arr = std::array<T, N + 1>;
template <typename T> using ItemArr = Arr<Arr<T, kItems>, kGroups>;
template <typename T> using OptionArr = Arr<Arr<T, kOptions>, kOptionGroups>;
} // namespace cat

// A set-menu dialog's background. The catalogue load only names the file of each picture the
// configured dialogs need; the file is read when a dialog first shows it (TCatalogue::picture).
struct TSetPicture
{
    QString file; // relative to the program folder; empty: the load did not create it
};

struct TMENU_TIME_REC
{
    QString ALLSALE;
    std::array<QString, cat::kHours> SALE; // [0..23], "N" = not on sale in that hour
};

struct TSetSel_Rec
{
    int idx = 0;                // owning cart line's Tag (group x 1000 + item); 0 = free slot
    std::array<int, 11> iSEQ{}; // [1..10] option group x 1000 + option item
    std::array<int, 11> iQTY{}; // [1..10]
};

struct TSetMaster_Rec
{
    QString SetCode;
    QString SetName;
    std::array<int, 11> iSEQ{}; // iSEQ1..iSEQ10 at [1..10]; 0 = step not used
    QString Gubun;
    int Cnt = 0;
};

struct TStock
{
    QString StockCode;
    QString StockName;
    int Amount = 0;
    int KitPrn = 0;
    QString SetCode;
    QString VatGB;
    QString EngName;
    double SaleRate = 0;
    QString GubunCode;
    int MenuGaksu = 0;
    QString Close = QStringLiteral("0");
    QString StockName2;
    int TUNIT = 0, TOVER = 0, TADD = 0;
    QString DriverKit;
    QString Standard;
    QString StockPoint = QStringLiteral("0");
};

// Program-wide catalogue, filled by GetInitData: the menu only, never a cart's counts or
// choices, nor the items a resumed order holds that left the menu (each cart keeps its own).
// One instance (catalogue()); tests reset it.
struct TCatalogue
{
    template <typename T> using ItemArr = cat::ItemArr<T>;
    template <typename T> using OptionArr = cat::OptionArr<T>;
    using GroupText = cat::Arr<QString, cat::kGroups>;

    // ---- menu groups, by tab position 1..iMenuGroup
    GroupText MenuGroup, en_MenuGroup;
    cat::Arr<int, cat::kGroups> MenuGroupIdx{};
    GroupText MenuGroupOpenTime, MenuGroupCloseTime, MenuGroupTAKEOUT;
    int iMenuGroup = 0;
    cat::Arr<bool, cat::kGroups> MenuExtend{}; // by group number

    // ---- menu items, [group number][item number]
    ItemArr<QString> menuSTOCK, menuName, en_menuName, menuimage, menuSpec;
    ItemArr<double> menuAmount{};
    ItemArr<QString> menuVat, menuKIT, menuDRV;
    ItemArr<QString> menuTarget, menuClose, menuStockPoint, menuSplit;
    ItemArr<int> menuCloseQTY{};
    ItemArr<QString> menuCloseTime;
    ItemArr<int> menuPrnQty{};
    ItemArr<QString> menuSet, menuSetGUBUN, menuSetCNT;
    ItemArr<bool> MenuPoint{};
    ItemArr<TMENU_TIME_REC> MenuTime;

    // ---- options of set menus, [option group][running number]
    OptionArr<QString> SetMenuCode, SetMenu, en_SetMenu, SetMenuImage;
    OptionArr<int> SetMenuAmount{};
    OptionArr<QString> SetMenuKIT, SetMenuDRV, SetMenuVAT, SetMenuSpec;
    OptionArr<QString> SetMenuTarget, SetMenuClose, SetMenuStockPoint;
    OptionArr<int> SetMenuCloseQTY{};

    // ---- set definitions, [1..100] in SETCODE order
    cat::Arr<TSetMaster_Rec, cat::kSets> SetMenuMaster;

    // ---- list mode, [1..50000]; allocated once
    std::vector<TStock> StockInfo = std::vector<TStock>(cat::kStock + 1);

    // ---- pictures of the ordering screen (null = not loaded) and the set-menu dialogs
    QImage img_BACK;
    TSetPicture img_SET_SELECT, img_SET_SELECT_en;
    TSetPicture img_SET_TOPPING, img_SET_TOPPING_en;
    TSetPicture img_SET_SEL_N, img_SET_SEL_N_en;
    TSetPicture img_SET_SEL_N_TOPPING, img_SET_SEL_N_TOPPING_en;
    TSetPicture img_SET_3_2_1, img_SET_3_2_1_en;

    // The picture of a set-menu dialog, read from its file on first use and kept until the next
    // load, so each file is read once however many pictures name it. Null when the load did not
    // create it or the file is missing or unreadable (logged).
    QImage picture(const TSetPicture &p);

    // Empties everything the load fills, including the pictures.
    void resetLoaded();
    // The same but for StockInfo, which the load writes over entry by entry (a text that
    // did not change keeps its memory) and empties behind the last entry it loads.
    void resetLoadedButStock();
    // Everything (tests).
    void resetAll();

private:
    QHash<QString, QImage> m_setPictures; // read set-menu pictures by file
};

TCatalogue &catalogue();

// Stock flag rules of the "QTY" code.
namespace qtyflags {
inline bool target(int q)
{
    return q == 2 || q == 3 || q == 6 || q == 7;
}
inline bool close(int q)
{
    return !(q == 0 || q == 2 || q == 4 || q == 6);
}
inline bool split(int q)
{
    return q == 2 || q == 3;
}
inline bool itemStockPoint(int q)
{
    return !(q == 6 || q == 7);
}
inline bool optionStockPoint(int q)
{
    return q == 4 || q == 5;
}
inline QString text(bool b)
{
    return b ? QStringLiteral("1") : QStringLiteral("0");
}
} // namespace qtyflags

// Catalogue lookups; 0 or empty when nothing matches.
int GetStockSeq(const QString &stockCode);                      // group x 1000 + item, codes trimmed
int GetStockSeq2(const QString &stockCode);                     // StockInfo index, codes trimmed
int GetOrderSetMenu(int optionGroup, const QString &stockCode); // option group x 1000 + n, exact
int GetSetMenu(const QString &setCode);                         // SetMenuMaster index, exact
QString GetKitPrn(const QString &stockCode);                    // menuKIT; the last group holding it wins
