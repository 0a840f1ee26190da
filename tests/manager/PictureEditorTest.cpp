/*
 * Checks the manager's picture editor, TfmENV_PIC: first the placement functions that give each
 * tile piece's rectangle and the name and price font sizes for the three grids, then the screen
 * itself over a fixture that builds a two-group catalogue, a picture folder and a KIOSK.ini with
 * two logo keys. The fixture's constructor must finish its setup before open() builds the screen,
 * because the screen reads the catalogue, settings and store as it shows. Later steps change
 * settings and call FormShow so the screen reads them again. A scripted chooser stands in for the
 * file dialog, and the screen's postCommand, notice and stopHighlightTimer hooks feed lists and a
 * counter that the tests check alongside the tiles, tabs, arrows, stored STOCKNAME2 values and ini
 * keys.
 */
#include "ManagerFixture.h"
#include "core/settings/Language.h"
#include "support/Finger.h"
#include "support/Visibility.h"
#include "support/WaitUntil.h"

#include "core/settings/IniFile.h"
#include "core/settings/KioskSettings.h"
#include "core/catalogue/Catalogue.h"
#include "manager/menu/TfmENV_PIC.h"
#include "ordering/OrderingState.h"
#include "core/widgets/ScreenWidgets.h"

#include <gtest/gtest.h>
#include <QFontMetrics>

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QSqlQuery>
#include <QTest>

namespace {

// Expected values worked out from the grid table (W, H, C, margins) and the placement rules,
// with the grid's top at 342.
TEST(PictureEditorGeometry, TilePiecesOfEveryGrid)
{
    // Each case gives one grid and tile position with the four rectangles expected for it. The
    // frame is the picture grown by 3 on each side in x, y and width: grid 0 position 1 has
    // picture (21, 363, 332) and frame (18, 360, 338). In grids 1 and 2 the name starts where the
    // picture ends and the price where the name ends, e.g. 362 + 180 = 542 and 542 + 40 = 582.
    const struct
    {
        // Grid 0's position 4 lies at x 1080, at the right edge, and positions 5 and 25 of grids 0
        // and 1 lie at negative x, left of the screen, while grid 2 keeps position 5 on its first
        // row at x 874. Rows step 373 in grid 0 (363 to 736) and 280 in grid 1 (362 to 642), so
        // grid 0's position 25 sits five rows down at 363 + 5 × 373 = 2228.
        int grid, position;
        QRect picture, frame, name, price;
    } cases[] = {
        {0, 1, {21, 363, 332, 244}, {18, 360, 338, 358}, {34, 610, 312, 54}, {31, 661, 312, 54}},
        {0, 4, {1080, 363, 332, 244}, {1077, 360, 338, 358}, {1102, 610, 312, 54}, {1090, 661, 312, 54}},
        {0, 5, {-332, 736, 332, 244}, {-335, 733, 338, 358}, {-322, 986, 312, 54}, {-322, 1034, 312, 54}},
        {0, 6, {21, 736, 332, 244}, {18, 733, 338, 358}, {34, 986, 312, 54}, {31, 1034, 312, 54}},
        {0, 24, {1080, 1855, 332, 244}, {1077, 1852, 338, 358}, {1102, 2114, 312, 54}, {1090, 2153, 312, 54}},
        {0, 25, {-332, 2228, 332, 244}, {-335, 2225, 338, 358}, {-322, 2490, 312, 54}, {-322, 2526, 312, 54}},
        {1, 1, {20, 362, 245, 180}, {17, 359, 251, 266}, {30, 542, 225, 40}, {30, 582, 225, 40}},
        {1, 4, {815, 362, 245, 180}, {812, 359, 251, 266}, {825, 542, 225, 40}, {825, 582, 225, 40}},
        {1, 5, {-245, 642, 245, 180}, {-248, 639, 251, 266}, {-235, 822, 225, 40}, {-235, 862, 225, 40}},
        {1, 6, {20, 642, 245, 180}, {17, 639, 251, 266}, {30, 822, 225, 40}, {30, 862, 225, 40}},
        {1, 24, {815, 1482, 245, 180}, {812, 1479, 251, 266}, {825, 1662, 225, 40}, {825, 1702, 225, 40}},
        {1, 25, {-245, 1762, 245, 180}, {-248, 1759, 251, 266}, {-235, 1942, 225, 40}, {-235, 1982, 225, 40}},
        {2, 1, {18, 360, 196, 144}, {15, 357, 202, 202}, {28, 504, 176, 26}, {28, 530, 176, 26}},
        {2, 4, {660, 360, 196, 144}, {657, 357, 202, 202}, {670, 504, 176, 26}, {670, 530, 176, 26}},
        {2, 5, {874, 360, 196, 144}, {871, 357, 202, 202}, {884, 504, 176, 26}, {884, 530, 176, 26}},
        {2, 6, {18, 574, 196, 144}, {15, 571, 202, 202}, {28, 718, 176, 26}, {28, 744, 176, 26}},
        {2, 24, {660, 1216, 196, 144}, {657, 1213, 202, 202}, {670, 1360, 176, 26}, {670, 1386, 176, 26}},
        {2, 25, {874, 1216, 196, 144}, {871, 1213, 202, 202}, {884, 1360, 176, 26}, {884, 1386, 176, 26}},
    };
    // All four pieces of every case are checked, and a failure names the grid and position that
    // broke.
    for (const auto &c : cases) {
        EXPECT_EQ(picEditorTileRect(c.grid, c.position, grid::Piece::Picture), c.picture)
            << c.grid << "/" << c.position;
        EXPECT_EQ(picEditorTileRect(c.grid, c.position, grid::Piece::Frame), c.frame) << c.grid << "/" << c.position;
        EXPECT_EQ(picEditorTileRect(c.grid, c.position, grid::Piece::Name), c.name) << c.grid << "/" << c.position;
        EXPECT_EQ(picEditorTileRect(c.grid, c.position, grid::Piece::Amount), c.price) << c.grid << "/" << c.position;
    }
    // Indexed by grid: grid 0 uses 27 for names and 24 for prices, while grids 1 and 2 use one
    // size for both.
    const int nameSizes[] = {27, 20, 18}, priceSizes[] = {24, 20, 18};
    for (int g = 0; g < 3; ++g) {
        EXPECT_EQ(picEditorNameFontSize(g), nameSizes[g]);
        EXPECT_EQ(picEditorPriceFontSize(g), priceSizes[g]);
    }
}

// Stands in for the file dialog: each call returns the path set in file, and an empty path is what
// the cancelled case hands the screen.
struct ScriptedChooser : IPictureChooser
{
    QString file;
    int asked = 0;
    QString choosePicture(QWidget *) override
    {
        ++asked;
        return file;
    }
};

// Two groups: group 1 with two items on page 0 (the second sold out) and one on page 1,
// group 2 with one item. The top logo's file is in the picture folder; the lower-left one is not.
struct PictureEditor
    : ::testing::Test
    , ManagerFixture
{
    // Builds what the screen reads on show: the picture folder with a blue top.png, and a
    // KIOSK.ini whose top logo names that file while the lower-left logo names a file that is
    // never written.
    PictureEditor()
    {
        QDir().mkpath(folder.file(QStringLiteral("GMZ_image")));
        writePicture(QStringLiteral("GMZ_image/top.png"), Qt::blue);
        folder.write("KIOSK.ini", u("[로고]\n상단메인로고=top.png\n하단왼쪽로고=gone.png\n").toUtf8());
        // kioskSettings() and catalogue() are shared globals, so they are reset before being
        // filled, and the catalogue again in the destructor, keeping one test's items out of the
        // next.
        kioskSettings() = TKioskSettings();
        kioskSettings().cSelMenuGroupBackColor = 0x202080; // dark red box under the white caption
        resetOrderingState();
        TCatalogue &c = catalogue();
        c.resetAll();
        // Two groups, which the screen shows as two tabs.
        c.iMenuGroup = 2;
        c.MenuGroup[1] = u("찌개");
        c.MenuGroup[2] = u("구이");
        c.MenuGroupIdx[1] = 1;
        c.MenuGroupIdx[2] = 2;
        c.MenuExtend[1] = true;
        auto item = [&c](int g, int n, const char *name, const char *code, double amount) {
            c.menuName[g][n] = u(name);
            c.menuSTOCK[g][n] = u(code);
            c.menuAmount[g][n] = amount;
        };
        item(1, 1, "김치찌개", "A01", 8000);
        item(1, 2, "된장찌개", "A02", 7500);
        // A menuClose of "1" marks item 2 sold out; its tile then shows the sold-out word in place
        // of a price.
        c.menuClose[1][2] = QStringLiteral("1");
        // Index 26 is past the 25 tile positions the geometry table goes up to, and the tests find
        // it alone on the second page of group 1.
        item(1, 26, "부대찌개", "A26", 9000);
        item(2, 1, "불고기", "B01", 12000);
        // HSTOCK rows for every item code, so that storing a picture name has a row to update and
        // stockName2 has one to read.
        for (const char *code : {"A01", "A02", "A26", "B01"})
            store.exec(QStringLiteral("INSERT INTO HSTOCK (STOCKCODE, STOCKNAME) VALUES (?, 'x')"), {u(code)});
    }
    ~PictureEditor() { catalogue().resetAll(); }

    // Writes a 40 × 30 image in one colour, creating its folders first; the pixel checks read (5,
    // 5) of it back from a tile. ASSERT_TRUE returns only from this helper, not from the calling
    // test.
    void writePicture(const QString &relative, Qt::GlobalColor colour)
    {
        QDir().mkpath(QFileInfo(folder.file(relative)).path());
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(colour);
        ASSERT_TRUE(image.save(folder.file(relative)));
    }
    // Builds the screen over the store and the shared chooser, then swaps its hooks for recorders
    // before show(); waitExposed makes sure the widgets are mapped before touches and visibility
    // checks.
    void open()
    {
        screen = std::make_unique<TfmENV_PIC>(nullptr, store.db(), chooser);
        screen->postCommand = [this](int code) { posted << code; };
        screen->notice = [this](const QString &text) { notices << text; };
        screen->stopHighlightTimer = [this] { ++stops; };
        screen->show();
        ASSERT_TRUE(waitExposed(screen.get()));
    }
    // One "item:name:price" string per tile in tile order, e.g. "1:김치찌개:8,000원", so a list shows
    // both what is shown and on which page.
    QStringList tileTexts() const
    {
        QStringList out;
        for (const auto &t : screen->tiles)
            out << QStringLiteral("%1:%2:%3").arg(t.item).arg(t.name->text(), t.price->text());
        return out;
    }
    // Reads STOCKNAME2 over a second connection, so a value seen here has been committed by the
    // screen. The inner block destroys the query and its database handle before closeConnection
    // runs, because Qt's removal of a connection expects no handles still in use.
    QString stockName2(const char *code)
    {
        QString v;
        {
            QSqlDatabase other = store.openConnection(QStringLiteral("picture_reader"));
            QSqlQuery q(other);
            q.prepare(QStringLiteral("SELECT STOCKNAME2 FROM HSTOCK WHERE STOCKCODE = ?"));
            q.addBindValue(u(code));
            EXPECT_TRUE(q.exec() && q.next());
            v = q.value(0).toString();
        }
        TestDatabase::closeConnection(QStringLiteral("picture_reader"));
        return v;
    }

    // Shared with the screen, so a test can set file between touches and the screen's next choice
    // returns it.
    std::shared_ptr<ScriptedChooser> chooser = std::make_shared<ScriptedChooser>();
    std::unique_ptr<TfmENV_PIC> screen;
    QList<int> posted;
    QStringList notices;
    int stops = 0;
};

TEST_F(PictureEditor, ShowsTabsTilesAndPagesOfTheSelectedGroup)
{
    open();
    // The editor fills a 1080 × 1920 portrait screen, which puts grid 0's position 4, at x 1080,
    // just past its right edge.
    EXPECT_EQ(screen->geometry(), QRect(0, 0, 1080, 1920));
    EXPECT_TRUE(screen->Image3->isVisible()); // the top logo's file is there
    // The lower-left logo's file gone.png does not exist, so its marker Image4 stays hidden.
    EXPECT_FALSE(screen->Image4->isVisible());
    // Reading the ini on show fills LOGO_Name from the top logo key.
    EXPECT_EQ(kioskSettings().LOGO_Name, QStringLiteral("top.png"));
    ASSERT_EQ(screen->tabs.size(), 2);
    // The marker box covers the selected first tab. Tabs are 520 wide from x 20, so tab 1 starts
    // at 540, and the marker sits 2 below a tab's top.
    EXPECT_EQ(screen->MarkerBox->geometry(), QRect(20, 238, 520, 110));
    EXPECT_EQ(screen->tabs[1]->geometry(), QRect(540, 236, 520, 110));
    // Label3 gives the current grid's picture size, matching grid 0's 332 × 244 in the geometry
    // table.
    EXPECT_EQ(screen->Label3->text(), QStringLiteral("332 X 244"));
    // Page 0 of group 1 holds items 1 and 2. The sold-out item shows its word instead of a price,
    // and item 26 is not on this page.
    EXPECT_EQ(tileTexts(), QStringList({u("1:김치찌개:8,000원"), u("2:된장찌개:품절")}));
    // On the first page the left arrow is hidden; the right arrow shows because item 26 makes a
    // second page.
    EXPECT_FALSE(screen->imLEFT->isVisible());
    EXPECT_TRUE(screen->imRIGHT->isVisible());
    // Lets queued events run so the hit tests below see the widgets as laid out.
    QTest::qWait(0);
    for (const auto &t : screen->tiles) {
        EXPECT_TRUE(customerCanTouch(t.picture));
        EXPECT_TRUE(customerSees(t.name));
        EXPECT_TRUE(customerSees(t.price));
    }
    EXPECT_TRUE(customerCanTouch(screen->Image2));
    EXPECT_TRUE(customerCanTouch(screen->Image5));
    EXPECT_TRUE(customerCanTouch(screen->SpeedButton1));
    EXPECT_TRUE(customerCanTouch(screen->imRIGHT));
    EXPECT_TRUE(customerCanTouch(screen->tabs[1]));
    EXPECT_TRUE(customerSees(screen->lMSG));
    ManagerFixture::saveScreen(screen.get(), QStringLiteral("picture_editor"));

    // The right arrow moves to page 1, where item 26 is alone, and on that last page the arrows
    // swap.
    screen->imRIGHTClick();
    EXPECT_EQ(tileTexts(), QStringList({u("26:부대찌개:9,000원")}));
    EXPECT_TRUE(screen->imLEFT->isVisible());
    EXPECT_FALSE(screen->imRIGHT->isVisible());

    // Another group: the highlight timer stops, page 0, no arrows for a single page.
    fingerTouch(screen->tabs[1]);
    EXPECT_EQ(stops, 2);
    // Touching a tab writes the selected group into the shared ordering state.
    EXPECT_EQ(orderingState().iSelMenuGroup, 2);
    EXPECT_EQ(screen->iPage, 0);
    EXPECT_EQ(screen->MarkerBox->x(), 540);
    EXPECT_EQ(tileTexts(), QStringList({u("1:불고기:12,000원")}));
    EXPECT_FALSE(screen->imLEFT->isVisible());
    EXPECT_FALSE(screen->imRIGHT->isVisible());

    // The 4x4 grid: a tab margin of 21; position 5 lies left of the visible area.
    kioskSettings().MenuArray = 1;
    // Gives group 2 a second item at position 5, which in grid 1 lies at x -245, so its tile
    // exists but lies off the left of the screen.
    catalogue().menuName[2][5] = QStringLiteral("Five");
    screen->FormShow();
    EXPECT_EQ(screen->MarkerBox->geometry(), QRect(539, 238, 519, 110)); // on the tab at 519 + 20
    // Grid 1's picture size, matching 245 × 180 in the geometry table.
    EXPECT_EQ(screen->Label3->text(), QStringLiteral("245 X 180"));
    ASSERT_EQ(screen->tiles.size(), 2);
    EXPECT_LT(screen->tiles[1].picture->geometry().right(), 0);
}

// In English the editor shows what the English ordering screen shows: the English names of
// groups and items where the store has them, the Korean ones where it has none.
TEST_F(PictureEditor, EnglishShowsEnglishNamesWhereTheStoreHasThem)
{
    // Language 1 is English; only group 1 and item 1 of group 1 get English names.
    kioskSettings().DEFAULT_LANGUAGE = 1;
    catalogue().en_MenuGroup[1] = QStringLiteral("Stews");
    catalogue().en_menuName[1][1] = QStringLiteral("Kimchi stew");
    open();
    // Prices take the English currency word and the sold-out word is English, while the item
    // without an English name keeps its Korean one.
    EXPECT_EQ(tileTexts(), QStringList({u("1:Kimchi stew:8,000 won"), u("2:된장찌개:Sold out")}));
    ASSERT_EQ(screen->tabs.size(), 2);
    EXPECT_EQ(screen->tabs[0]->text(), QStringLiteral("Stews"));
    EXPECT_EQ(screen->tabs[1]->text(), u("구이"));

    // A long name gets a smaller size and shows whole; the selected tab's caption stays
    // readable on a white marker.
    catalogue().en_menuName[1][2] = QStringLiteral("Ginseng Chicken Soup with Extra Rice");
    // With a white marker the caption must be drawn in black (#000000) to stay readable.
    kioskSettings().cSelMenuGroupBackColor = 0xFFFFFF;
    screen->FormShow();
    // The label keeps its width, so the check is that the font's advance for the whole text is no
    // wider than the label.
    const QLabel *longName = screen->tiles[1].name;
    EXPECT_LE(QFontMetrics(longName->font()).horizontalAdvance(longName->text()), longName->width());
    EXPECT_TRUE(screen->tabs[0]->styleSheet().contains(QStringLiteral("#000000")))
        << screen->tabs[0]->styleSheet().toStdString();

    // The same catalogue in Korean keeps the Korean names.
    kioskSettings().DEFAULT_LANGUAGE = 0;
    // FormShow reads the language again, so switching back needs no new screen.
    screen->FormShow();
    EXPECT_EQ(tileTexts(), QStringList({u("1:김치찌개:8,000원"), u("2:된장찌개:품절")}));
    EXPECT_EQ(screen->tabs[0]->text(), u("찌개"));
}

TEST_F(PictureEditor, ChosenPicturesArePlacedAndTheirNamesStored)
{
    open();
    TCatalogue &c = catalogue();
    // A tile picture from another folder is moved into the picture folder.
    writePicture(QStringLiteral("usb/kimchi.png"), Qt::red);
    // A file outside the picture folder: after the touch it must have been moved, not copied, and
    // only its file name stored.
    chooser->file = folder.file(QStringLiteral("usb/kimchi.png"));
    fingerTouch(screen->tiles[0].picture);
    EXPECT_TRUE(notices.isEmpty()) << notices.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("usb/kimchi.png"))));
    EXPECT_TRUE(QFile::exists(folder.file(QStringLiteral("GMZ_image/kimchi.png"))));
    EXPECT_EQ(stockName2("A01"), QStringLiteral("kimchi.png")); // committed
    // The in-memory catalogue holds the same bare file name as the store.
    EXPECT_EQ(c.menuimage[1][1], QStringLiteral("kimchi.png"));
    // The tile shows the new file at once: its pixel is the red the file was written in.
    EXPECT_EQ(screen->tiles[0].picture->pixmap().toImage().pixelColor(5, 5), QColor(Qt::red));

    // A file already in the picture folder stays where it is.
    writePicture(QStringLiteral("GMZ_image/doenjang.png"), Qt::green);
    // A file already inside the picture folder is used where it is, so nothing is moved.
    chooser->file = folder.file(QStringLiteral("GMZ_image/doenjang.png"));
    fingerTouch(screen->tiles[1].picture);
    EXPECT_TRUE(QFile::exists(folder.file(QStringLiteral("GMZ_image/doenjang.png"))));
    EXPECT_EQ(stockName2("A02"), QStringLiteral("doenjang.png"));
    EXPECT_EQ(c.menuimage[1][2], QStringLiteral("doenjang.png"));

    // A folder below the picture folder is not the picture folder.
    writePicture(QStringLiteral("GMZ_image/old/GMZ_image/sub.png"), Qt::cyan);
    // A file in a subfolder whose name repeats the picture folder's is treated as outside: it
    // lands in the top picture folder as sub.png.
    chooser->file = folder.file(QStringLiteral("GMZ_image/old/GMZ_image/sub.png"));
    fingerTouch(screen->tiles[1].picture);
    EXPECT_TRUE(QFile::exists(folder.file(QStringLiteral("GMZ_image/sub.png"))));
    EXPECT_EQ(c.menuimage[1][2], QStringLiteral("sub.png"));

    // Logos write their keys.
    writePicture(QStringLiteral("usb/left.png"), Qt::yellow);
    chooser->file = folder.file(QStringLiteral("usb/left.png"));
    EXPECT_FALSE(screen->Image4->isVisible()); // no marker yet: the picture itself is touched
    // Image5 is touched directly while the lower-left logo's marker is hidden, and Image3 then
    // takes the top logo.
    fingerTouch(screen->Image5);
    writePicture(QStringLiteral("usb/newtop.png"), Qt::magenta);
    chooser->file = folder.file(QStringLiteral("usb/newtop.png"));
    fingerTouch(screen->Image3);
    // Both keys are read back from the ini on disk, not only from the settings in memory.
    const IniFile ini(folder.file(QStringLiteral("KIOSK.ini")));
    EXPECT_EQ(ini.readString(u("로고"), u("상단메인로고")), QStringLiteral("newtop.png"));
    EXPECT_EQ(ini.readString(u("로고"), u("하단왼쪽로고")), QStringLiteral("left.png"));
    EXPECT_EQ(kioskSettings().LOGO_Name, QStringLiteral("newtop.png"));
    EXPECT_EQ(kioskSettings().LOGO_LB_Name, QStringLiteral("left.png"));
    // Once the lower-left logo's file exists, its marker shows.
    EXPECT_TRUE(screen->Image4->isVisible());
    EXPECT_TRUE(QFile::exists(folder.file(QStringLiteral("GMZ_image/newtop.png"))));
    EXPECT_TRUE(notices.isEmpty()) << notices.join(QLatin1Char('|')).toStdString();

    // OK posts 103 once and closes.
    fingerTouch(screen->SpeedButton1);
    EXPECT_EQ(posted, QList<int>({103}));
    EXPECT_EQ(screen->result(), QDialog::Accepted);
}

TEST_F(PictureEditor, NothingIsStoredForAPictureThatCannotBeUsed)
{
    open();
    TCatalogue &c = catalogue();
    // A file with a picture's extension that holds text cannot be loaded as an image.
    folder.write("usb/notapicture.png", "text, not a picture");
    // A valid picture whose file name holds a control character, so only its name can be refused.
    writePicture(QStringLiteral("usb/bad\x01name.png"), Qt::red);
    writePicture(QStringLiteral("usb/fine.png"), Qt::red);
    // Each case pairs a chooser answer with whether the screen should raise a notice; cancelling
    // is silent.
    const struct
    {
        const char *what;
        QString file;
        bool noticed;
    } cases[] = {
        {"cancelled", QString(), false},
        {"not a picture", folder.file(QStringLiteral("usb/notapicture.png")), true},
        {"refused name", folder.file(QStringLiteral("usb/bad\x01name.png")), true},
    };
    for (const auto &k : cases) {
        notices.clear();
        chooser->file = k.file;
        fingerTouch(screen->tiles[0].picture);
        fingerTouch(screen->Image2);
        // Each case touches a tile and a logo, so a refused picture gives one notice per touch,
        // two in all.
        EXPECT_EQ(notices.size(), k.noticed ? 2 : 0) << k.what;
        // Nothing is stored for the tile, in memory or in HSTOCK, and the top logo setting keeps
        // its value.
        EXPECT_EQ(c.menuimage[1][1], QString()) << k.what;
        EXPECT_EQ(stockName2("A01"), QString()) << k.what;
        EXPECT_EQ(kioskSettings().LOGO_Name, QStringLiteral("top.png")) << k.what;
    }

    // The picture folder cannot be written: the failure is reported, no name is stored.
    QDir(folder.file(QStringLiteral("GMZ_image"))).removeRecursively();
    folder.write("GMZ_image", "a file where the folder should be");
    notices.clear();
    chooser->file = folder.file(QStringLiteral("usb/fine.png"));
    fingerTouch(screen->tiles[0].picture);
    fingerTouch(screen->Image5);
    // One notice for the tile and one for the lower-left logo.
    EXPECT_EQ(notices.size(), 2);
    // The source file stays in place when it cannot be moved.
    EXPECT_TRUE(QFile::exists(folder.file(QStringLiteral("usb/fine.png"))));
    EXPECT_EQ(c.menuimage[1][1], QString());
    EXPECT_EQ(stockName2("A01"), QString());
    // The lower-left logo keeps gone.png, both in the settings and in the ini.
    EXPECT_EQ(kioskSettings().LOGO_LB_Name, QStringLiteral("gone.png"));
    EXPECT_EQ(IniFile(folder.file(QStringLiteral("KIOSK.ini"))).readString(u("로고"), u("하단왼쪽로고")),
              QStringLiteral("gone.png"));
}

} // namespace
