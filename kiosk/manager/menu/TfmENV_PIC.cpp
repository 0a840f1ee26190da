/*
 * Lets staff change the kiosk's pictures on a full-screen copy of the ordering layout: the top
 * logo, the lower-left logo and each item picture of the selected group. Touching one opens a file
 * dialog with a preview, through an IPictureChooser that the constructor can take in place of the
 * default. The chosen file is name-checked, decoded and placed in PictureDownloader's folder, and
 * its name is stored (logos in the kiosk settings, item pictures in HSTOCK) before the screen
 * changes. Tabs and tiles are rebuilt from the catalogue whenever the group or page changes,
 * sharing the selected group with the ordering state. OK posts a logo reload command and closes
 * the dialog.
 */
#include "manager/menu/TfmENV_PIC.h"

#include "core/store/DataModule.h"
#include "core/settings/IniFile.h"
#include "core/settings/KioskSettings.h"
#include "core/settings/Language.h"
#include "core/runtime/Log.h"
#include "core/runtime/MainScreenCommand.h"
#include "core/text/Message.h"
#include "core/runtime/Paths.h"
#include "core/settings/Settings.h"
#include "core/catalogue/Catalogue.h"
#include "core/web/PictureDownloader.h"
#include "manager/FilePlacement.h"
#include "manager/settings/KioskSettingsKeys.h"
#include "ordering/OrderingState.h"
#include "core/widgets/ScreenWidgets.h"
#include "ordering/TfmMain.h"
#include "core/store/StoreTransaction.h"

#include <QFontMetrics>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QImageReader>
#include <QLabel>
#include <QSqlError>
#include <QSqlQuery>
#include <QVBoxLayout>

namespace {
// Used both to read KIOSK.ini's logo section in the constructor and as the setting key storeLogo
// writes, so both ends name the same entry.
const QString kTopLogoKey = QStringLiteral("상단메인로고");
const QString kLowerLeftKey = QStringLiteral("하단왼쪽로고");
constexpr int kMarkerTop = 238;    // the logo height 226 plus 12
constexpr int kMarkerHeight = 110; // the group-tab height 120 minus 10
// Tabs start two pixels above kMarkerTop, with the same 110 px height as the marker box drawn
// behind the selected one.
constexpr int kTabTop = 236;

QString img(const QString &name)
{
    return QStringLiteral("image/") + name;
}

// The style rule is scoped to the label's object name so it doesn't reach other widgets.
QLabel *caption(QWidget *parent, const QString &name, const QRect &r, const QString &text, int points)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setGeometry(r);
    l->setAlignment(Qt::AlignCenter);
    l->setStyleSheet(QStringLiteral("QLabel#%1 { color:white; background:rgba(0,0,0,150); }").arg(name));
    QFont f = l->font();
    f.setPointSize(points);
    f.setBold(true);
    l->setFont(f);
    return l;
}

// A 56×56 badge whose 28 px radius, half its size, makes it round. loadLogo shows it only when the
// logo file exists.
ClickLabel *marker(QWidget *parent, const QString &name, const QPoint &at)
{
    auto *m = new ClickLabel(parent);
    m->setObjectName(name);
    m->setGeometry(at.x(), at.y(), 56, 56);
    m->setScaledContents(false);
    m->setAlignment(Qt::AlignCenter);
    m->setText(QStringLiteral("✔"));
    m->setStyleSheet(
        QStringLiteral("QLabel#%1 { color:white; background:#2e7d32; border:2px solid white; border-radius:28px; }")
            .arg(name));
    QFont f = m->font();
    f.setPointSize(20);
    f.setBold(true);
    m->setFont(f);
    return m;
}

// A preview beside the file list of the picture dialog.
class PreviewDialog : public QFileDialog
{
public:
    // The non-native dialog is what gives a QGridLayout to add the preview to; if the layout is
    // not a grid, the preview is left out and the dialog still works.
    explicit PreviewDialog(QWidget *owner)
        : QFileDialog(owner)
    {
        setOption(QFileDialog::DontUseNativeDialog);
        setFileMode(QFileDialog::ExistingFile);
        setNameFilter(QStringLiteral("Pictures (*.jpg *.jpeg *.png *.gif *.bmp *.JPG *.JPEG *.PNG *.GIF *.BMP)"));
        m_preview = new QLabel(this);
        m_preview->setFixedSize(320, 320);
        m_preview->setAlignment(Qt::AlignCenter);
        if (auto *grid = qobject_cast<QGridLayout *>(layout()))
            grid->addWidget(m_preview, 0, grid->columnCount(), grid->rowCount(), 1);
        connect(this, &QFileDialog::currentChanged, this, [this](const QString &path) {
            QImageReader reader(path);
            reader.setAutoTransform(true);
            // Only a sensible size is decoded for the preview.
            const QSize size = reader.size();
            // The size comes from the file header before any decoding. At 40,000,000 pixels,
            // 8000×5000 is previewed but 8001×5000 is not; the 64-bit product can't overflow for
            // large headers.
            if (size.isValid() && size.width() * qint64(size.height()) <= 40'000'000LL) {
                const QImage image = reader.read();
                m_preview->setPixmap(image.isNull()
                                         ? QPixmap()
                                         : QPixmap::fromImage(image.scaled(m_preview->size(), Qt::KeepAspectRatio,
                                                                           Qt::SmoothTransformation)));
            } else {
                m_preview->clear();
            }
        });
    }

private:
    QLabel *m_preview = nullptr;
};
} // namespace

// Cancelling or choosing nothing returns an empty string, which pickAndPlace takes as no choice.
QString IPictureChooser::choosePicture(QWidget *owner)
{
    PreviewDialog dialog(owner);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

// The tile pieces are placed as on the ordering screen, offset by its menu position Y.
QRect picEditorTileRect(int menuArray, int position, grid::Piece piece)
{
    return grid::pieceRect(menuArray, position, piece, screen::iMenuPositionY);
}

// MenuArray 1 gives 20, 2 gives 18, and any other value 27; the price size below follows the same
// pattern with 24 as the default.
int picEditorNameFontSize(int menuArray)
{
    return menuArray == 1 ? 20 : menuArray == 2 ? 18 : 27;
}

int picEditorPriceFontSize(int menuArray)
{
    return menuArray == 1 ? 20 : menuArray == 2 ? 18 : 24;
}

// With no chooser given, the default IPictureChooser, whose choosePicture opens PreviewDialog, is
// used.
TfmENV_PIC::TfmENV_PIC(QWidget *parent, QSqlDatabase db, std::shared_ptr<IPictureChooser> chooser)
    : QDialog(parent, Qt::FramelessWindowHint)
    , m_db(db.isValid() ? db : storeDb())
    , m_chooser(chooser ? std::move(chooser) : std::make_shared<IPictureChooser>())
{
    setObjectName(QStringLiteral("fmENV_PIC"));
    setFixedSize(screen::kWidth, screen::kHeight);
    move(0, 0);
    QPalette pal = palette();
    // Under a missing background picture, as dark as the other manager screens.
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    setAutoFillBackground(true);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(rect());
    Image1->setScaledContents(true);
    // Image1 is the full-screen background; the black palette shows where this picture doesn't
    // load.
    Image1->setPixmap(loadPicture(img(QStringLiteral("KIOSK_ENV_PIC.png")), objectName(), storeLanguage()));

    Image2 = new ClickLabel(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setGeometry(0, 0, 1080, screen::iMainLogoHeight);
    Image3 = marker(this, QStringLiteral("Image3"), {1010, 14});
    Image5 = new ClickLabel(this);
    Image5->setObjectName(QStringLiteral("Image5"));
    Image5->setGeometry(0, 1580, 699, 340);
    Image4 = marker(this, QStringLiteral("Image4"), {630, 1594});
    // The badge opens the same chooser as its logo, so touching either the picture or the check
    // mark works.
    for (ClickLabel *l : {Image2, Image3})
        connect(l, &ClickLabel::clicked, this, &TfmENV_PIC::chooseTopLogo);
    for (ClickLabel *l : {Image5, Image4})
        connect(l, &ClickLabel::clicked, this, &TfmENV_PIC::chooseLowerLeft);

    // Label1 and Label2 give the logo sizes; Label3's text is set by buildTiles from the current
    // tile size.
    Label1 = caption(this, QStringLiteral("Label1"), {20, 160, 200, 44}, QStringLiteral("1080 X 220"), 16);
    Label2 = caption(this, QStringLiteral("Label2"), {20, 1860, 200, 44}, QStringLiteral("700 X 340"), 16);
    Label3 = caption(this, QStringLiteral("Label3"), {440, 1500, 200, 44}, QString(), 16);
    lMSG = caption(this, QStringLiteral("lMSG"), {0, 1520, 1080, 50},
                   Words::store().word("로고 와 상품이미지 부분을 터치하여 변경할 수 있습니다.",
                                       "Touch the logo or an item picture to change it."),
                   18);
    QFont hint = lMSG->font();
    hint.setFamily(settings().ApplicationFontName);
    lMSG->setFont(hint);
    Label3->move(860, 1580);

    imLEFT = new ClickLabel(this);
    imLEFT->setObjectName(QStringLiteral("imLEFT"));
    imLEFT->setGeometry(16, 1420, 122, 64);
    imLEFT->setPicture(loadPicture(img(QStringLiteral("MENU_LEFT.png")), objectName(), storeLanguage()),
                       QStringLiteral("◀"));
    imRIGHT = new ClickLabel(this);
    imRIGHT->setObjectName(QStringLiteral("imRIGHT"));
    imRIGHT->setGeometry(950, 1420, 122, 64);
    imRIGHT->setPicture(loadPicture(img(QStringLiteral("MENU_RIGHT.png")), objectName(), storeLanguage()),
                        QStringLiteral("▶"));
    // The page arrows start hidden; buildTiles shows them when the group has a second page.
    imLEFT->hide();
    imRIGHT->hide();
    connect(imLEFT, &ClickLabel::clicked, this, &TfmENV_PIC::imLEFTClick);
    connect(imRIGHT, &ClickLabel::clicked, this, &TfmENV_PIC::imRIGHTClick);

    SpeedButton1 = new ClickLabel(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setGeometry(760, 1680, 300, 180);
    SpeedButton1->setPicture(loadPicture(img(QStringLiteral("K_BTN_OK.bmp")), objectName(), storeLanguage()),
                             QStringLiteral("OK"));
    connect(SpeedButton1, &ClickLabel::clicked, this, &TfmENV_PIC::SpeedButton1Click);

    MarkerBox = new ShapeFrame(this);
    MarkerBox->setObjectName(QStringLiteral("MarkerBox"));

    // The logo keys as the file holds them now.
    const IniFile ini(Paths::findFile(QStringLiteral("KIOSK.ini")));
    // Re-read into kioskSettings so the screen starts from the file as it stands, not from values
    // loaded earlier.
    TKioskSettings &k = kioskSettings();
    k.LOGO_Name = ini.readString(KioskIni::Logo, kTopLogoKey);
    k.LOGO_LB_Name = ini.readString(KioskIni::Logo, kLowerLeftKey);
    loadLogo(Image2, Image3, k.LOGO_Name);
    loadLogo(Image5, Image4, k.LOGO_LB_Name);

    // Both are plain members, so other code can replace them; these defaults post to the main
    // screen and show a message box.
    postCommand = [](int code) { postMainScreenCommand(code); };
    notice = [](const QString &text) { DunmoMsg(text, 2); };
}

void TfmENV_PIC::loadLogo(ClickLabel *picture, ClickLabel *markerLabel, const QString &name)
{
    const QString file = QStringLiteral("GMZ_image/") + name;
    // An empty name, or a file that isn't there, shows the Touch2 placeholder and hides the badge.
    const bool present = !name.isEmpty() && pictureExists(file);
    picture->setPicture(loadPicture(present ? file : img(QStringLiteral("Touch2.png")), objectName(), storeLanguage()),
                        name);
    markerLabel->setVisible(present);
    // Raised because the badge sits inside the picture's rectangle and must stay visible above it.
    markerLabel->raise();
}

void TfmENV_PIC::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // FormShow builds the tabs and tiles on the first show only; later rebuilds come from
    // tabClick.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

// The tab area is the screen width less two margins, shared evenly by the group count. With a 1080
// px width, 5 groups and margin 20, each tab is (1080 − 40) / 5 = 208 px. qMax keeps a zero count
// from dividing by zero.
int TfmENV_PIC::tabWidth() const
{
    // 20 for the 3x3 and 5x5 grids, as the ordering screen's tabs, 21 for the 4x4 grid.
    const int margin = kioskSettings().MenuArray == 1 ? 21 : 20;
    return (screen::kWidth - 2 * margin) / qMax(1, catalogue().iMenuGroup);
}

void TfmENV_PIC::FormShow()
{
    const TKioskSettings &k = kioskSettings();
    const TCatalogue &c = catalogue();
    const int margin = k.MenuArray == 1 ? 21 : 20;
    const int w = tabWidth();
    const QColor back = colourOf(k.cSelMenuGroupBackColor);
    MarkerBox->setColours(back, back, 1);
    MarkerBox->setGeometry(margin, kMarkerTop, w, kMarkerHeight);
    MarkerBox->show();
    // Old tabs are deleted before the new ones are built, so a rebuild doesn't stack two sets of
    // tabs.
    for (ClickLabel *t : tabs)
        delete t;
    tabs.clear();
    // i + 1 is the 1-based catalogue index, kept within kGroups. A group with an empty name is
    // skipped but still uses its slot, so its place stays empty.
    for (int i = 0; i < c.iMenuGroup && i + 1 <= cat::kGroups; ++i) {
        if (c.MenuGroup[i + 1].isEmpty())
            continue;
        auto *t = new ClickLabel(this);
        t->setObjectName(QStringLiteral("Tab%1").arg(i + 1));
        t->setScaledContents(false);
        t->setAlignment(Qt::AlignCenter);
        t->setWordWrap(true); // a long group name takes two lines, as on the ordering screen
        QFont f(k.sMenuGroupFont);
        f.setPixelSize(pixelsOfPoints(k.iMenuGroupFontSize));
        f.setBold(k.bMenuGroupFontBold);
        t->setFont(f);
        t->setGeometry(i * w + 20, kTabTop, w, kMarkerHeight);
        const QString english = storeLanguage() == 1 ? c.en_MenuGroup[i + 1] : QString();
        t->setText(english.isEmpty() ? c.MenuGroup[i + 1] : english);
        // Each tab is tagged with MenuGroupIdx for its slot, not with its position; the marker,
        // the colours and tabClick all compare this tag with iSelMenuGroup.
        const int group = c.MenuGroupIdx[i + 1];
        setHintTag(t, QStringLiteral("TAB"), group);
        connect(t, &ClickLabel::clicked, this, [this, group] { tabClick(group); });
        t->show();
        tabs.append(t);
    }
    // The marker moves to the tab tagged with the selected group; if no tab has that tag, it stays
    // at the left margin.
    const int g = orderingState().iSelMenuGroup;
    for (ClickLabel *t : tabs)
        if (tagOf(t) == g)
            MarkerBox->move(t->x(), kMarkerTop);
    colourTabs();
    buildTiles();
}

void TfmENV_PIC::colourTabs()
{
    const int g = orderingState().iSelMenuGroup;
    // the selected caption stays readable on a light marker, as on the pre-order screen
    const QColor marker = colourOf(kioskSettings().cSelMenuGroupBackColor);
    // A marker lighter than 160 gets black captions: a white marker (lightness 255) gives black, a
    // dark one the configured selected-font colour.
    const QColor selected = marker.lightness() > 160 ? QColor(Qt::black) : colourOf(screen::cSelMenuGroupFontColor);
    for (ClickLabel *t : tabs) {
        const QColor colour = tagOf(t) == g ? selected : colourOf(kioskSettings().cDefMenuGroupFontColor);
        t->setStyleSheet(QStringLiteral("color:%1; background:transparent;").arg(colour.name()));
    }
}

void TfmENV_PIC::tabClick(int group)
{
    // A highlight timer left running is stopped first. Choosing a different group goes back to
    // page 0, while the same group keeps iPage, which lets the arrows switch pages through
    // tabClick.
    if (stopHighlightTimer)
        stopHighlightTimer();
    if (group != orderingState().iSelMenuGroup) {
        orderingState().iSelMenuGroup = group;
        iPage = 0;
    }
    for (ClickLabel *t : tabs)
        if (tagOf(t) == group)
            MarkerBox->move(t->x(), kMarkerTop);
    colourTabs();
    buildTiles();
}

void TfmENV_PIC::imLEFTClick()
{
    // The arrows only set the page and then rebuild through tabClick for the group already
    // selected.
    iPage = 0;
    tabClick(orderingState().iSelMenuGroup);
}

void TfmENV_PIC::imRIGHTClick()
{
    iPage = 1;
    tabClick(orderingState().iSelMenuGroup);
}

void TfmENV_PIC::buildTiles()
{
    // All four widgets of every old tile are deleted before building, so pages and groups never
    // overlap on screen.
    for (const Tile &t : tiles) {
        delete t.frame;
        delete t.picture;
        delete t.name;
        delete t.price;
    }
    tiles.clear();
    const TKioskSettings &k = kioskSettings();
    const TCatalogue &c = catalogue();
    // Layouts without a placement of their own are drawn as 3x3, as on the ordering screen.
    const int L = grid::layoutPlaced(k.MenuArray) ? k.MenuArray : 0;
    const grid::TileSize size = grid::tileSize(L);
    Label3->setText(QStringLiteral("%1 X %2").arg(size.w).arg(size.h));
    const int g = orderingState().iSelMenuGroup;
    const bool validGroup = g >= 1 && g <= cat::kGroups;
    // Arrows are worked out before the group check, so an out-of-range group also hides them
    // through a false MenuExtend.
    const grid::PageArrows arrows = grid::pageArrows(validGroup && c.MenuExtend[g], iPage);
    imLEFT->setVisible(arrows.left);
    imRIGHT->setVisible(arrows.right);
    if (!validGroup)
        return;
    const QPixmap touch2 = loadPicture(img(QStringLiteral("Touch2.png")), objectName(), storeLanguage());
    for (int p = 1; p <= grid::kSlotsPerPage; ++p) {
        // grid::itemNumber maps the page and slot to an item number; the loop stops at the first
        // number past kItems, and items with no name leave their slot empty.
        const int n = grid::itemNumber(iPage, p);
        if (n > cat::kItems)
            break;
        if (c.menuName[g][n].isEmpty())
            continue;
        Tile t;
        t.item = n;
        t.frame = new ShapeFrame(this);
        t.frame->setObjectName(QStringLiteral("F_SHAPE%1").arg(n));
        t.frame->setColours(colourOf(k.cMenuShapeBrushColor), colourOf(k.cMenuShapeBorderColor), 2);
        t.frame->setGeometry(picEditorTileRect(L, p, grid::Piece::Frame));

        t.picture = new ClickLabel(this);
        setHintTag(t.picture, QStringLiteral("F_MENU"), n);
        t.picture->setObjectName(QStringLiteral("F_MENU%1").arg(n));
        t.picture->setGeometry(picEditorTileRect(L, p, grid::Piece::Picture));
        const QString file = QStringLiteral("GMZ_image/") + c.menuimage[g][n];
        // The item's own picture is used only when it has a name and the file exists; otherwise
        // the Touch2 placeholder is shown.
        const QPixmap own = !c.menuimage[g][n].isEmpty() && pictureExists(file)
                                ? loadPicture(file, objectName(), storeLanguage())
                                : QPixmap();
        // In English the tiles show the names the ordering screen shows: the English name
        // where the item has one.
        const QString shownName =
            storeLanguage() == 1 && !c.en_menuName[g][n].isEmpty() ? c.en_menuName[g][n] : c.menuName[g][n];
        t.picture->setPicture(own.isNull() ? touch2 : own, shownName);
        // The click passes the item number n, not the slot p, so chooseTilePicture can find the
        // catalogue entry and its HSTOCK code.
        connect(t.picture, &ClickLabel::clicked, this, [this, n] { chooseTilePicture(n); });

        t.name = new QLabel(shownName, this);
        t.name->setObjectName(QStringLiteral("F_NAME%1").arg(n));
        t.name->setGeometry(picEditorTileRect(L, p, grid::Piece::Name));
        t.name->setAlignment(Qt::AlignCenter);
        QFont nf(k.sMenuNameFont);
        nf.setPixelSize(pixelsOfPoints(picEditorNameFontSize(L)));
        nf.setBold(k.bMenuNameFontBold);
        // a long name (English ones are) gets a smaller size rather than losing its ends
        while (nf.pixelSize() > 12 && QFontMetrics(nf).horizontalAdvance(shownName) > t.name->width() - 8)
            nf.setPixelSize(nf.pixelSize() - 1);
        t.name->setFont(nf);
        t.name->setStyleSheet(
            QStringLiteral("color:%1; background:transparent;").arg(colourOf(k.cMenuNameFontColor).name()));

        t.price = new QLabel(this);
        t.price->setObjectName(QStringLiteral("F_AMOUNT%1").arg(n));
        t.price->setGeometry(picEditorTileRect(L, p, grid::Piece::Amount));
        t.price->setAlignment(Qt::AlignCenter);
        QFont af(k.sMenuAmountFont);
        af.setPixelSize(pixelsOfPoints(picEditorPriceFontSize(L)));
        af.setBold(true);
        t.price->setFont(af);
        t.price->setStyleSheet(
            QStringLiteral("color:%1; background:transparent;").arg(colourOf(k.cMenuAmountColor).name()));
        // menuClose "1" shows the sold-out word in place of the price.
        t.price->setText(c.menuClose[g][n] == QLatin1String("1")
                             ? Words::store().word("품절", "Sold out")
                             : grid::priceText(c.menuAmount[g][n], Words::store().word("원", " won")));
        for (QWidget *w : {static_cast<QWidget *>(t.frame), static_cast<QWidget *>(t.picture),
                           static_cast<QWidget *>(t.name), static_cast<QWidget *>(t.price)})
            w->show();
        tiles.append(t);
    }
    // What staff must reach stays above tiles that run under it.
    for (QWidget *w :
         {static_cast<QWidget *>(imLEFT), static_cast<QWidget *>(imRIGHT), static_cast<QWidget *>(SpeedButton1)})
        w->raise();
}

// Checks run in order: the file name, then decoding, then placement, and each failure shows a
// notice and returns empty. *picture is written only on success, and the name returned is the
// placed one, which is the one stored.
QString TfmENV_PIC::pickAndPlace(QPixmap *picture)
{
    const QString chosen = m_chooser->choosePicture(this);
    if (chosen.isEmpty())
        return {};
    const auto &msg = storeLang().sMSG_ARRAY_COMMON;
    const QString name = QFileInfo(chosen).fileName();
    // Names that pictureFileName would change are refused, so the name stored is the same as the
    // file on disk.
    if (name != pictureFileName(name)) {
        notice(msg[DSP_MSG_COMMON_DB_ERROR] + QLatin1Char('\r')
               + QStringLiteral("%1: the file name cannot be used for a picture").arg(chosen));
        return {};
    }
    QImageReader reader(chosen);
    const QImage image = reader.read();
    if (image.isNull()) {
        notice(msg[DSP_MSG_COMMON_DB_ERROR] + QLatin1Char('\r')
               + QStringLiteral("%1: %2").arg(chosen, reader.errorString()));
        return {};
    }
    QString error;
    const QString placed = placeFileInFolder(chosen, PictureDownloader::folder(), &error);
    if (placed.isEmpty()) {
        notice(msg[DSP_MSG_COMMON_DB_ERROR] + QLatin1Char('\r') + error);
        return {};
    }
    *picture = QPixmap::fromImage(image);
    return placed;
}

// The settings are written before they are applied, so a failed write leaves both the stored and
// the in-memory values as they were.
bool TfmENV_PIC::storeLogo(const QString &key, const QString &name)
{
    const SettingValues values{{key, name}};
    QString error;
    if (!writeKioskSettings(values, &error)) {
        notice(storeLang().sMSG_ARRAY_COMMON[DSP_MSG_COMMON_DB_ERROR] + QLatin1Char('\r') + error);
        return false;
    }
    applyKioskSettings(values);
    return true;
}

// The picture and badge change only after the file is placed and the key stored; an empty name
// means it was cancelled or a notice has already been shown.
void TfmENV_PIC::chooseLogo(const QString &key, ClickLabel *picture, ClickLabel *markerLabel)
{
    QPixmap chosen;
    const QString name = pickAndPlace(&chosen);
    if (name.isEmpty() || !storeLogo(key, name))
        return;
    picture->setPicture(chosen, name);
    markerLabel->show();
    markerLabel->raise();
}

void TfmENV_PIC::chooseTopLogo()
{
    chooseLogo(kTopLogoKey, Image2, Image3);
}

void TfmENV_PIC::chooseLowerLeft()
{
    chooseLogo(kLowerLeftKey, Image5, Image4);
}

void TfmENV_PIC::chooseTilePicture(int item)
{
    const int g = orderingState().iSelMenuGroup;
    // The group and item are checked before the dialog opens, so an out-of-range pick never writes
    // a file or row.
    if (g < 1 || g > cat::kGroups || item < 1 || item > cat::kItems)
        return;
    QPixmap picture;
    const QString name = pickAndPlace(&picture);
    if (name.isEmpty())
        return;
    TCatalogue &c = catalogue();
    // Committed at once: the name must not wait for another screen's commit. Kiosks selling
    // meanwhile lower the same row's day stock: met in conflict, it is written again.
    const QSqlError e = StoreTransaction::retried(m_db, QStringLiteral("picture editor"), [&](QSqlDatabase &d) {
        QSqlQuery q(d);
        q.prepare(QStringLiteral("UPDATE HSTOCK SET STOCKNAME2 = ? WHERE STOCKCODE = ?"));
        q.addBindValue(name);
        q.addBindValue(c.menuSTOCK[g][item]);
        return q.exec() ? QSqlError() : q.lastError();
    });
    // On failure, the error is logged, a notice is shown, and the catalogue and tiles stay as they
    // were.
    if (e.type() != QSqlError::NoError) {
        SetErrorLog(QStringLiteral("picture editor: STOCKNAME2 not stored: ") + e.text());
        notice(storeLang().sMSG_ARRAY_COMMON[DSP_MSG_COMMON_DB_ERROR] + QLatin1Char('\r') + e.text());
        return;
    }
    // The catalogue changes only after the commit, and every tile showing this item gets the new
    // picture.
    c.menuimage[g][item] = name;
    for (const Tile &t : tiles)
        if (t.item == item)
            t.picture->setPicture(picture, c.menuName[g][item]);
}

void TfmENV_PIC::SpeedButton1Click()
{
    // The main screen is told to reload its logos only when a post hook is set; the dialog closes
    // as Accepted either way.
    if (postCommand)
        postCommand(MainCommand::ReloadLogos);
    done(QDialog::Accepted);
}
