#pragma once

#include <QRect>
#include <QString>
#include <QTime>

struct TCatalogue;
struct TKioskSettings;

// Placement and rules of the item grid and the group view, without widgets.
namespace grid {

constexpr int kSlotsPerPage = 25;

struct TileSize
{
    int w = 0; // cMenuImageWidth
    int h = 0; // cMenuImageHeight
    int c = 0; // cMenuCaptionHeight
};
// Layouts 0..4 ("3x3", "4x4", "5x5", "2x3", partner layout); other values give layout 0.
TileSize tileSize(int menuArray);
// Only these layouts have a placement.
inline bool layoutPlaced(int menuArray)
{
    return menuArray >= 0 && menuArray <= 2;
}

enum class Piece { Frame, Picture, Name, Amount, Cover };
int pieceMargin(int menuArray, Piece piece); // 21/20/18, the name 24 in 3x3
// Cell corner of slot 1..25 for layout 0..2 with the given margin.
QPoint cellCorner(int menuArray, int slot, int margin, int menuPositionY);
// Rectangle of a tile piece (the badge goes by the picture: pictureRect.bottomRight - 58).
QRect pieceRect(int menuArray, int slot, Piece piece, int menuPositionY);
bool onScreen(const QRect &r); // inside the 1080-pixel width

inline int itemNumber(int page, int slot)
{
    return page * kSlotsPerPage + slot;
}

struct PageArrows
{
    bool left = false;
    bool right = false;
};
PageArrows pageArrows(bool menuExtend, int page);

// The group view puts the groups on the nine visible cells of the 3x3 layout (slots 1-3,
// 6-8, 11-13), place by place; a place above 9 has no cell (0).
int groupViewSlot(int place);

// Sold-out text rule: flag, or no day stock left under useJaegoClose.
bool soldOutText(const TCatalogue &c, const TKioskSettings &k, int g, int n);

enum class Cover { None, SoldOut, NoStock, StockTime, SaleHour };
// Which rule covers item n of group g now ("Closed items": the first rule that holds).
// Rules 1 and 2 need the cover picture; rules 3 and 4 cover whether or not it exists.
Cover itemCover(const TCatalogue &c, const TKioskSettings &k, int g, int n, const QTime &now, bool coverPictureExists);

// What the keys meet in a group: its items on the pages the arrows reach whose tiles lie within
// `screen`, and how many of those cannot be ordered now (covered, or sold out by flag or stock).
struct GroupCount
{
    int items = 0;
    int notNow = 0;
};
GroupCount groupCount(const TCatalogue &c, const TKioskSettings &k, int g, const QTime &now, bool coverPictureExists,
                      const QRect &screen, int menuPositionY);
// A group as a listener hears it come on: its name, its items and those not available now.
QString groupWords(const QString &name, const GroupCount &n, bool english);

// "4,500" + won word; no decimals, thousands separators.
QString priceText(double amount, const QString &wonWord);

// Name size fitting: S font size, nameBytes the Korean name's CP949 length, W label width.
struct NameFit
{
    int size = 0;
    bool wordWrap = false;
};
NameFit fitName(int S, int nameBytes, int W);

} // namespace grid
