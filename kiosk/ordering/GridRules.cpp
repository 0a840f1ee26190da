/*
 * Turns the ordering screen's tile layouts into pixel rectangles and decides how each menu item is
 * shown. tileSize, pieceMargin and cellCorner feed pieceRect, whose frames onScreen and groupCount
 * check against the screen. itemCover and soldOutText judge availability, and groupCount tallies
 * both for groupWords to read out.
 */
#include "ordering/GridRules.h"

#include "core/settings/KioskSettings.h"
#include "core/settings/Language.h"
#include "core/catalogue/Catalogue.h"

#include <QLocale>

namespace grid {

TileSize tileSize(int menuArray)
{
    // Each entry is width, picture height, then caption band height; layouts 2 and 4 share a size,
    // and any unlisted layout gets the last size.
    switch (menuArray) {
    case 1: return {245, 180, 80};
    case 2: return {196, 144, 52};
    case 3: return {490, 244, 108};
    case 4: return {196, 144, 52};
    default: return {332, 244, 108};
    }
}

int pieceMargin(int menuArray, Piece piece)
{
    if (menuArray == 1)
        return 20;
    if (menuArray == 2)
        return 18;
    return piece == Piece::Name ? 24 : 21;
}

// Worked example for the default layout's name piece (width 332, height 244, band 108, margin 24),
// slot 6: k=1, r=1, so x=24 and y=352+48+menuPositionY.
QPoint cellCorner(int menuArray, int slot, int margin, int menuPositionY)
{
    const TileSize t = tileSize(menuArray);
    int k = 0;
    int r = 0;
    // Only layout 2 numbers slots from 1 within rows of five. Other layouts use slot%5, so slot 5
    // gives k=0 and a negative x.
    if (menuArray == 2) {
        k = ((slot - 1) % 5) + 1;
        r = (slot - 1) / 5;
    } else {
        k = slot % 5;
        r = slot / 5;
    }
    const int x = (k - 1) * t.w + k * margin;
    const int y = r * (t.h + t.c) + (r + 1) * margin + menuPositionY;
    return {x, y};
}

QRect pieceRect(int menuArray, int slot, Piece piece, int menuPositionY)
{
    const TileSize t = tileSize(menuArray);
    const QPoint p = cellCorner(menuArray, slot, pieceMargin(menuArray, piece), menuPositionY);
    switch (piece) {
    // The frame reaches 3 pixels past the tile on every side.
    case Piece::Frame: return {p.x() - 3, p.y() - 3, t.w + 6, t.h + t.c + 6};
    case Piece::Picture: return {p.x(), p.y(), t.w, t.h};
    // The name takes the top half of the caption band and the amount the bottom half, each inset
    // 10 pixels on both sides.
    case Piece::Name: return {p.x() + 10, p.y() + t.h, t.w - 20, t.c / 2};
    case Piece::Amount: return {p.x() + 10, p.y() + t.h + t.c / 2, t.w - 20, t.c / 2};
    case Piece::Cover: return {p.x(), p.y(), t.w, t.h + t.c};
    }
    return {};
}

bool onScreen(const QRect &r)
{
    // QRect::right() is left+width-1, so a rect ending at x=1079 still fits the 1080-pixel width.
    return r.left() >= 0 && r.right() < 1080;
}

PageArrows pageArrows(bool menuExtend, int page)
{
    if (!menuExtend)
        return {};
    return page == 1 ? PageArrows{true, false} : PageArrows{false, true};
}

int groupViewSlot(int place)
{
    // Places 1 to 9 are the first three columns of the first three five-wide rows.
    static const int cells[] = {1, 2, 3, 6, 7, 8, 11, 12, 13};
    if (place < 1 || place > 9)
        return 0;
    return cells[place - 1];
}

bool soldOutText(const TCatalogue &c, const TKioskSettings &k, int g, int n)
{
    return c.menuClose[g][n] == QLatin1String("1") || (k.useJaegoClose && c.menuCloseQTY[g][n] < 1);
}

Cover itemCover(const TCatalogue &c, const TKioskSettings &k, int g, int n, const QTime &now, bool coverPictureExists)
{
    // Checked in this order, so the first match wins. The two cover-picture cases apply only when
    // that picture exists.
    if (c.menuClose[g][n] == QLatin1String("1") && coverPictureExists)
        return Cover::SoldOut;
    if (k.useJaegoClose && c.menuCloseQTY[g][n] < 1 && coverPictureExists)
        return Cover::NoStock;
    const QString hhnn = now.toString(QStringLiteral("HHmm"));
    const QString &closeTime = c.menuCloseTime[g][n];
    // The close time is compared as an "HHmm" string: "1130" < "1245" means it has passed.
    if (k.useJaegoClose && k.useJaegoReset && closeTime.size() == 4 && closeTime < hhnn)
        return Cover::StockTime;
    if ((k.useMenuGroupOpenTime == 2 || k.useMenuGroupOpenTime == 3) && c.MenuTime[g][n].ALLSALE == QLatin1String("N")
        && c.MenuTime[g][n].SALE[now.hour()] == QLatin1String("N"))
        return Cover::SaleHour;
    return Cover::None;
}

GroupCount groupCount(const TCatalogue &c, const TKioskSettings &k, int g, const QTime &now, bool coverPictureExists,
                      const QRect &screen, int menuPositionY)
{
    GroupCount out;
    if (g < 1 || g > cat::kGroups)
        return out;
    // layouts without a placement of their own are drawn as 3x3
    const int L = layoutPlaced(k.MenuArray) ? k.MenuArray : 0;
    // Page 1 is counted only for groups whose menu is extended.
    for (int page = 0; page <= (c.MenuExtend[g] ? 1 : 0); ++page)
        for (int s = 1; s <= kSlotsPerPage; ++s) {
            const int n = itemNumber(page, s);
            if (n > cat::kItems || c.menuName[g][n].isEmpty()
                || !screen.contains(pieceRect(L, s, Piece::Frame, menuPositionY)))
                continue;
            ++out.items;
            // Items with an empty name, or whose frame leaves the screen, were skipped, so only
            // visible tiles count.
            if (itemCover(c, k, g, n, now, coverPictureExists) != Cover::None || soldOutText(c, k, g, n))
                ++out.notNow;
        }
    return out;
}

QString groupWords(const QString &name, const GroupCount &n, bool english)
{
    if (english) {
        QString line = QStringLiteral("%1, %2 %3").arg(name).arg(n.items).arg(n.items == 1 ? "item" : "items");
        if (n.notNow > 0)
            line += QStringLiteral(", %1 not available now").arg(n.notNow);
        return line;
    }
    QString line = QStringLiteral("%1, 메뉴 %2개").arg(name).arg(n.items);
    if (n.notNow > 0)
        line += QStringLiteral(", 그중 %1개는 지금 주문할 수 없습니다").arg(n.notNow);
    return line;
}

QString priceText(double amount, const QString &wonWord)
{
    // The English locale groups thousands with no decimals: 12500 gives "12,500" before the unit
    // is added.
    return withUnit(QLocale(QLocale::English).toString(amount, 'f', 0), wonWord);
}

NameFit fitName(int S, int nameBytes, int W)
{
    // With S=30 and 20 bytes, base=600: W=350 gives 24 and the flag set, W=400 gives 27, W=450
    // gives 28, and W=500 keeps 30.
    const double base = double(S) * nameBytes;
    if (W < base * 0.6)
        return {S - 6, true};
    if (W < base * 0.7)
        return {S - 3, false};
    if (W < base * 0.8)
        return {S - 2, false};
    return {S, false};
}

} // namespace grid
