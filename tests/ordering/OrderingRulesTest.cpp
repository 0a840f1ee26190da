/*
 * Checks the ordering rules that need no window: tile geometry for the 3x3 and 5x5 grids, page
 * arrows, price text and name sizing, and the order in which a tile's cover is chosen. It also
 * checks the counts a group reports, group opening hours, the idle slide clock, the idle entry
 * plan and the receipt printer notice. catalogue() hands out one shared catalogue by reference, so
 * each test that fills it calls resetAll first and last to leave nothing for the next test.
 */
#include <QSet>
#include "core/settings/KioskSettings.h"
#include "core/settings/Settings.h"
#include "core/catalogue/Catalogue.h"
#include "ordering/GridRules.h"
#include "ordering/GroupHours.h"
#include "ordering/IdleRules.h"

#include <gtest/gtest.h>

#include <functional>

TEST(GridGeometry, ThreeByThreeUsesFiveWideSlotsAndFiveByFiveFillsAll)
{
    // The 3x3 layout places its 15 slots in rows of five, and only the middle three columns of
    // each row land on the 1080-wide screen.
    for (int s = 1; s <= 15; ++s) {
        const bool visible = (s >= 1 && s <= 3) || (s >= 6 && s <= 8) || (s >= 11 && s <= 13);
        EXPECT_EQ(grid::onScreen(grid::pieceRect(0, s, grid::Piece::Picture, 342)), visible) << "slot " << s;
    }
    // Slot 4 starts exactly at the right edge and slot 5 one picture width (332) left of zero, so
    // onScreen rejects both.
    EXPECT_EQ(grid::pieceRect(0, 4, grid::Piece::Picture, 342).x(), 1080);
    EXPECT_EQ(grid::pieceRect(0, 5, grid::Piece::Picture, 342).x(), -332);
    // The last argument shifts every piece down, so slot 1's picture sits at y = 21 + 342 = 363,
    // and its name label starts 244 lower.
    EXPECT_EQ(grid::pieceRect(0, 1, grid::Piece::Picture, 342), QRect(21, 363, 332, 244));
    EXPECT_EQ(grid::pieceRect(0, 1, grid::Piece::Name, 342), QRect(34, 366 + 244, 312, 54));
    // Layout 2 is the 5x5 grid, where every slot is visible.
    for (int s = 1; s <= 25; ++s)
        EXPECT_TRUE(grid::onScreen(grid::pieceRect(2, s, grid::Piece::Frame, 342))) << "5x5 slot " << s;
    // Slot 25 is row 4, column 4, with cells 196 apart and 18-pixel gaps: x = 784 + 90 = 874, and
    // y is the same plus the 342 shift, giving 1216.
    EXPECT_EQ(grid::pieceRect(2, 25, grid::Piece::Picture, 342).topLeft(),
              QPoint(4 * 196 + 5 * 18, 4 * 196 + 5 * 18 + 342));
}

TEST(GridGeometry, GroupViewPutsEveryPlaceOnAVisibleCell)
{
    QSet<int> cells;
    // Each group place must map to its own visible slot; the set catches two places sharing a
    // cell.
    for (int place = 1; place <= 9; ++place) {
        const int slot = grid::groupViewSlot(place);
        EXPECT_TRUE(grid::onScreen(grid::pieceRect(0, slot, grid::Piece::Frame, 342))) << "place " << place;
        cells.insert(slot);
    }
    EXPECT_EQ(cells.size(), 9);
    // There is no tenth place, and slot 0 marks that.
    EXPECT_EQ(grid::groupViewSlot(10), 0);
}

TEST(GridRules, PageArrowsPriceAndNameFit)
{
    // With the first argument false no arrow shows; when true, page 0 offers only the right arrow
    // and page 1 only the left.
    EXPECT_FALSE(grid::pageArrows(false, 0).left || grid::pageArrows(false, 0).right);
    EXPECT_TRUE(grid::pageArrows(true, 0).right && !grid::pageArrows(true, 0).left);
    EXPECT_TRUE(grid::pageArrows(true, 1).left && !grid::pageArrows(true, 1).right);
    // Digits get comma thousands separators, and a Korean unit joins them directly.
    EXPECT_EQ(grid::priceText(4500, QStringLiteral("원")), QStringLiteral("4,500원"));
    EXPECT_EQ(grid::priceText(1234567, QString()), QStringLiteral("1,234,567"));
    EXPECT_EQ(grid::priceText(0, QStringLiteral("원")), QStringLiteral("0원"));
    // an English unit, whose leading blank the language file cannot keep, is set off
    EXPECT_EQ(grid::priceText(9000, QStringLiteral("won")), QStringLiteral("9,000 won"));
    // A unit that already brings its blank is not given a second one.
    EXPECT_EQ(grid::priceText(9000, QStringLiteral(" won")), QStringLiteral("9,000 won"));
    // 10 syllables = 20 bytes at size 20 on a 312-pixel label: 312 < 320
    EXPECT_EQ(grid::fitName(20, 20, 312).size, 18);
    // Forty bytes cannot fit on one line even when shrunk, so the size drops to 14 and wrapping is
    // turned on.
    EXPECT_EQ(grid::fitName(20, 40, 312).size, 14);
    EXPECT_TRUE(grid::fitName(20, 40, 312).wordWrap);
    // Twenty-four bytes land at 17.
    EXPECT_EQ(grid::fitName(20, 24, 312).size, 17);
    // Eight bytes fit at the requested size, which is kept.
    EXPECT_EQ(grid::fitName(20, 8, 312).size, 20);
}

TEST(GridRules, CoversInRuleOrder)
{
    TCatalogue &c = catalogue();
    c.resetAll();
    TKioskSettings k;
    const QTime t14(14, 30);
    EXPECT_EQ(grid::itemCover(c, k, 1, 1, t14, true), grid::Cover::None);
    // The sold-out flag gives SoldOut only when a cover picture exists (last argument true).
    c.menuClose[1][1] = QStringLiteral("1");
    EXPECT_EQ(grid::itemCover(c, k, 1, 1, t14, true), grid::Cover::SoldOut);
    EXPECT_EQ(grid::itemCover(c, k, 1, 1, t14, false), grid::Cover::None); // no cover picture: rule off
    // soldOutText takes no picture argument and still reports the flagged item.
    EXPECT_TRUE(grid::soldOutText(c, k, 1, 1));
    k.useJaegoClose = true;
    c.menuCloseQTY[1][2] = 0;
    // With useJaegoClose on, a day stock of zero gives NoStock.
    EXPECT_EQ(grid::itemCover(c, k, 1, 2, t14, true), grid::Cover::NoStock);
    EXPECT_TRUE(grid::soldOutText(c, k, 1, 2));
    c.menuCloseQTY[1][3] = 5;
    k.useJaegoReset = true;
    c.menuCloseTime[1][3] = QStringLiteral("1400");
    // With useJaegoReset on, an item with stock left is covered once the clock reaches its close
    // time "1400". Unlike the flag, this holds without a cover picture, and at 13:59 the item is
    // uncovered.
    EXPECT_EQ(grid::itemCover(c, k, 1, 3, t14, false), grid::Cover::StockTime);
    EXPECT_EQ(grid::itemCover(c, k, 1, 3, QTime(13, 59), false), grid::Cover::None);
    k.useMenuGroupOpenTime = 2;
    c.menuCloseQTY[1][4] = 5;
    c.MenuTime[1][4].ALLSALE = QStringLiteral("N");
    c.MenuTime[1][4].SALE[14] = QStringLiteral("N");
    // With useMenuGroupOpenTime at 2, an item whose ALLSALE is "N" is closed for a whole hour
    // whose SALE entry is "N": 14:00 through 14:59 are covered, and 15:00 is not.
    EXPECT_EQ(grid::itemCover(c, k, 1, 4, QTime(14, 0), false), grid::Cover::SaleHour);
    EXPECT_EQ(grid::itemCover(c, k, 1, 4, QTime(14, 59), false), grid::Cover::SaleHour);
    EXPECT_EQ(grid::itemCover(c, k, 1, 4, QTime(15, 0), false), grid::Cover::None);
    c.resetAll();
}

// The count a listener hears for a group is what the keys meet: items whose tiles lie on the
// screen on each page the arrows reach, and of those the ones that cannot be ordered now.
TEST(GridRules, AGroupCountsTheItemsOnTheScreenAndThoseNotAvailableNow)
{
    TCatalogue &c = catalogue();
    c.resetAll();
    TKioskSettings k; // 3x3: slots 4, 5, 9, 10 lie off the screen's width
    k.useJaegoClose = true;
    k.useMenuGroupOpenTime = 2;
    const QTime now(14, 30);
    const QRect screen(0, 0, 1080, 1920);
    auto item = [&](int n) { c.menuName[1][n] = QStringLiteral("메뉴%1").arg(n); };
    // Names go only on visible slots, giving 8 items, with none in columns 4 or 5.
    for (int n : {1, 2, 3, 6, 7, 8, 11, 12})
        item(n);
    // A stock of 5 keeps useJaegoClose from covering anything at first.
    for (int n = 1; n <= 12; ++n)
        c.menuCloseQTY[1][n] = 5;
    EXPECT_EQ(grid::groupCount(c, k, 1, now, true, screen, 0).items, 8);
    EXPECT_EQ(grid::groupCount(c, k, 1, now, true, screen, 0).notNow, 0);
    struct Case
    {
        const char *why;
        std::function<void()> close;
    };
    // The closers run in turn and are never undone, so after each one the unavailable count rises
    // by one (1, 2, 3).
    const Case closers[] = {
        {"sold out", [&] { c.menuClose[1][2] = QStringLiteral("1"); }},
        {"no stock left", [&] { c.menuCloseQTY[1][3] = 0; }},
        {"outside its hours",
         [&] {
             c.MenuTime[1][7].ALLSALE = QStringLiteral("N");
             c.MenuTime[1][7].SALE[14] = QStringLiteral("N");
         }},
    };
    int closed = 0;
    for (const Case &cl : closers) {
        cl.close();
        ++closed;
        // Unlike itemCover, where the flag needs the cover picture, the counts stay the same with
        // and without it.
        for (bool coverPicture : {true, false}) {
            const grid::GroupCount n = grid::groupCount(c, k, 1, now, coverPicture, screen, 0);
            EXPECT_EQ(n.items, 8) << cl.why;
            EXPECT_EQ(n.notNow, closed) << cl.why << (coverPicture ? " with" : " without") << " the cover picture";
        }
    }
    // an item no key reaches (a fifth column) is neither held nor not available
    item(4);
    c.menuClose[1][4] = QStringLiteral("1");
    EXPECT_EQ(grid::groupCount(c, k, 1, now, true, screen, 0).items, 8);
    EXPECT_EQ(grid::groupCount(c, k, 1, now, true, screen, 0).notNow, 3);
    // the second page counts where the arrows reach it
    item(26);
    c.menuCloseQTY[1][26] = 0;
    EXPECT_EQ(grid::groupCount(c, k, 1, now, true, screen, 0).items, 8);
    c.MenuExtend[1] = true;
    EXPECT_EQ(grid::groupCount(c, k, 1, now, true, screen, 0).items, 9);
    // The total of 4 is the three earlier closers plus item 26's zero stock.
    EXPECT_EQ(grid::groupCount(c, k, 1, now, true, screen, 0).notNow, 4);
    c.resetAll();
}

// Times are four-digit hour-minute strings, and closed is the answer groupClosedAt should give.
struct HoursCase
{
    const char *open, *close, *now;
    bool closed;
};
class GroupHoursTable : public ::testing::TestWithParam<HoursCase>
{
};
TEST_P(GroupHoursTable, ClosedAt)
{
    const HoursCase h = GetParam();
    EXPECT_EQ(hours::groupClosedAt(h.open, h.close, h.now), h.closed) << h.open << "-" << h.close << " at " << h.now;
}
// The cases cover a span past midnight, both bounds counting as open, an empty opening time where
// only the closing time applies, and both times empty, which never closes.
INSTANTIATE_TEST_SUITE_P(
    Cases, GroupHoursTable,
    ::testing::Values(HoursCase{"2200", "0200", "2330", false}, HoursCase{"2200", "0200", "0100", false},
                      HoursCase{"2200", "0200", "1200", true}, HoursCase{"0900", "1800", "0859", true},
                      HoursCase{"0900", "1800", "1801", true}, HoursCase{"0900", "1800", "0900", false},
                      HoursCase{"0900", "1800", "1800", false}, HoursCase{"", "1500", "1500", false},
                      HoursCase{"", "1500", "1501", true}, HoursCase{"", "", "0000", false}),
    [](const ::testing::TestParamInfo<HoursCase> &i) {
        // gtest needs each case name to be unique and made only of letters, digits and
        // underscores, so the name is built from the three times, e.g. o2200_c0200_at2330.
        return std::string("o") + i.param.open + "_c" + i.param.close + "_at" + i.param.now;
    });

TEST(GroupHours, DecisionSelectsFirstOpenAndSkipsUnusableTimes)
{
    TCatalogue &c = catalogue();
    c.resetAll();
    c.iMenuGroup = 3;
    for (int i = 1; i <= 3; ++i) {
        c.MenuGroup[i] = QStringLiteral("G%1").arg(i);
        c.MenuGroupIdx[i] = i;
    }
    c.MenuGroupOpenTime[1] = QStringLiteral("1100");
    c.MenuGroupCloseTime[1] = QStringLiteral("1400");
    c.MenuGroupOpenTime[3] = QStringLiteral("2500"); // unusable: taken as not set
    // At 09:00 group 1 has not yet opened, so decide moves the choice to group 2, the first open
    // group. Group 3's unusable "2500" is reported in problems rather than treated as a closure.
    hours::Decision d = hours::decide(c, QStringLiteral("0900"), 1);
    EXPECT_EQ(d.closedGroups, QList<int>{1});
    EXPECT_EQ(d.select, 2);
    ASSERT_EQ(d.problems.size(), 1);
    EXPECT_TRUE(d.problems.first().contains(QStringLiteral("2500")));
    d = hours::decide(c, QStringLiteral("1200"), 1);
    EXPECT_TRUE(d.closedGroups.isEmpty());
    // At 12:00 group 1 is open, so no change of group is asked for.
    EXPECT_EQ(d.select, 0); // the selected group is the first open one
    for (int i = 2; i <= 3; ++i)
        c.MenuGroupCloseTime[i] = QStringLiteral("0800");
    d = hours::decide(c, QStringLiteral("0900"), 1);
    EXPECT_EQ(d.closedGroups.size(), 3);
    EXPECT_EQ(d.select, 0); // all closed: selection unchanged
    // Minutes of 60 and full-width digits are rejected.
    EXPECT_FALSE(hours::validTime(QStringLiteral("1260")));
    EXPECT_FALSE(hours::validTime(QStringLiteral("９００")));
    EXPECT_TRUE(hours::validTime(QStringLiteral("2359")));
    c.resetAll();
}

TEST(IdleRules, SlideClockTimesThreePictures)
{
    idle::SlideClock clock(3);
    QList<int> loadSeconds;
    QList<int> loaded;
    QString hint;
    // Each tick stands for one second: pictures load at seconds 1, 11 and 21, the cycle returns to
    // picture 0 at second 32, and the hint shows on seconds 1 and 4.
    for (int second = 1; second <= 33; ++second) {
        const auto t = clock.tick();
        if (second <= 6)
            hint += t.hintVisible ? QLatin1Char('1') : QLatin1Char('0');
        if (t.load >= 0) {
            loadSeconds << second;
            loaded << t.load;
        }
    }
    EXPECT_EQ(loadSeconds, (QList<int>{1, 11, 21, 32}));
    EXPECT_EQ(loaded, (QList<int>{0, 1, 2, 0}));
    EXPECT_EQ(hint, QStringLiteral("100100"));
    // With no pictures, no tick ever asks for a load.
    idle::SlideClock empty(0);
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(empty.tick().load, -1);
}

TEST(IdleRules, MovieAreaPlanAndPrinterNotice)
{
    // A zero position places the movie area at 28,660, while a given position and size are kept as
    // they are.
    EXPECT_EQ(idle::movieRect(0, 0, 1024, 600), QRect(28, 660, 1024, 600));
    EXPECT_EQ(idle::movieRect(10, 20, 100, 100), QRect(10, 20, 100, 100));

    TKioskSettings k;
    k.useWaitDisplayType = 0;
    k.TAKEOUT_OPTION = 3;
    // Display type 0 shows no idle screen, while TAKEOUT_OPTION 3 still asks for take-out and
    // plays voice 220.
    idle::EntryPlan p = idle::planEntry(k);
    EXPECT_EQ(p.screen, idle::Screen::None);
    EXPECT_TRUE(p.askTakeout && p.voice220);
    k.TAKEOUT_OPTION = 1;
    k.useWaitDisplayType = 7;
    p = idle::planEntry(k);
    EXPECT_EQ(p.screen, idle::Screen::None);
    EXPECT_TRUE(p.voice220); // any value above 0
    k.useWaitDisplayType = 1;
    // Display type 1 picks the movie screen.
    EXPECT_EQ(idle::planEntry(k).screen, idle::Screen::Movie);

    TSettings s;
    k.TICKET_OPTION = 1;
    idle::ReceiptPrinterState st;
    // The notice is empty while no fault is set.
    EXPECT_TRUE(idle::receiptPrinterNotice(s, k, st).isEmpty());
    st.JAM = st.CUT = true;
    // With both JAM and CUT set, the notice names the jam.
    EXPECT_EQ(idle::receiptPrinterNotice(s, k, st), QStringLiteral("영수증 용지 잼 감지\r관리자에 문의해주세요"));
    k.TICKET_OPTION = 0;
    // With TICKET_OPTION 0 no notice is given, even with faults present.
    EXPECT_TRUE(idle::receiptPrinterNotice(s, k, st).isEmpty());
}
