/*
 * The pre-order ordering screen: a frameless, fixed-size dialog. The customer picks items from
 * menu-group tabs and a two-page item grid into a cart model, then enters a customer number and
 * stores the cart as a pre-order. The first show builds the tabs and clears the form. Item touches
 * go through menuClick to the model, then syncCart and GetTotal. Buttons on a cart line go through
 * SelMenuProc. Command 107, a full reset, is posted as a custom event to the instance held in
 * gLive. Dynamic widgets are found by hint tags: "GM" for the tabs and their marker, "F…" for grid
 * pieces. OrderSave records that the current cart is already stored, so the save button doesn't
 * store it twice.
 */
#include "preorder/TfmPREODER.h"
#include "preorder/PreorderWidgets.h"

#include "core/store/BusinessDay.h"
#include "core/text/Common.h"
#include "core/store/DataModule.h"
#include "core/settings/KioskSettings.h"
#include "core/settings/Language.h"
#include "core/runtime/Log.h"
#include "core/text/Message.h"
#include "core/store/OrderRecord.h"
#include "core/settings/Settings.h"
#include "core/catalogue/Catalogue.h"
#include "core/devices/InactivityWatchdog.h"
#include "ordering/GridRules.h"
#include "ordering/GroupTiles.h"
#include "ordering/OrderingState.h"
#include "core/widgets/ScreenWidgets.h"
#include "cart/CartTotals.h"
#include "ordering/cart/CartView.h"
#include "ordering/cart/TfmSelTable.h"
#include "ordering/cart/TfmTAKEOUT_01.h"
#include "ordering/cart/TfrmMenu.h"
#include "preorder/PreorderKitchen.h"
#include "preorder/PreorderStore.h"
#include "preorder/TfmSUB_PREODER.h"

#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QScrollArea>
#include <QShowEvent>

// A unique event type, registered once at static initialisation, so commands can be posted to the
// screen.
const QEvent::Type PreorderCommandEvent::kType = QEvent::Type(QEvent::registerEventType());

namespace {
// Height of one cart row; the 340-pixel cart box shows five rows.
constexpr int kLineHeight = 68;
// Set by the constructor. As a QPointer it becomes null when the dialog is destroyed, so a command
// posted with no screen alive is dropped.
QPointer<TfmPREODER> gLive;

QString img(const QString &name)
{
    return QStringLiteral("image/") + name;
}

using preorder::area;
using preorder::label;

// Looks up message n in the current language's message array.
QString msg(int n)
{
    return lang().sMSG_ARRAY[n];
}

bool validGroup(int g)
{
    return g >= 1 && g <= cat::kGroups;
}

int menuGroupWidth()
{
    // Splits the tab row evenly among the menu groups; qMax(1, …) avoids dividing by zero when no
    // group is configured.
    return (screen::kWidth - 2 * screen::kTabMargin) / qMax(1, catalogue().iMenuGroup);
}

// Program-folder picture: its own file when present, else the fallback.
QPixmap logo(const QString &name, const QString &fallback)
{
    if (!name.isEmpty() && pictureExists(QStringLiteral("GMZ_image/") + name))
        return loadPicture(QStringLiteral("GMZ_image/") + name, QStringLiteral("TfmPREODER"));
    return loadPicture(img(fallback), QStringLiteral("TfmPREODER"));
}
} // namespace

// Posted, not called directly: the command runs from the event loop after the current handler
// returns, and event() passes it to AfterFormShow.
void postPreorderCommand(int code)
{
    if (gLive)
        QCoreApplication::postEvent(gLive, new PreorderCommandEvent(code));
}

TfmPREODER *TfmPREODER::live()
{
    return gLive;
}

// The keypad, take-out and table-number dialogs are run through std::function members that default
// to exec(), so the modal runs can be swapped out.
TfmPREODER::TfmPREODER(OrderInProgress &order, PreorderServices services, QWidget *parent)
    : QDialog(parent)
    , m_order(order)
    , m_s(std::move(services))
{
    setObjectName(QStringLiteral("fmPREODER"));
    setWindowTitle(QStringLiteral("KIOSK"));
    setWindowFlag(Qt::FramelessWindowHint);
    setFixedSize(screen::kWidth, screen::kHeight);
    // When bDebug is "1", the window is placed at x 1920 instead of 0.
    move(settings().bDebug == QLatin1String("1") ? 1920 : 0, 0);
    runKeypad = [](TfmSUB_PREODER &d) { return d.exec(); };
    runTakeout = [](TfmTAKEOUT_01 &d) { return d.exec(); };
    runSelTable = [](TfmSelTable &d) { return d.exec(); };

    // A full-screen background. Without its picture, a plain colour and a tab-row strip stand in,
    // and the buttons get text captions.
    Image1 = area(this, "Image1", rect());
    Image1->setPicture(loadPicture(img(QStringLiteral("KIOSK_PG01.bmp")), QStringLiteral("TfmPREODER")));
    if (!Image1->hasPicture())
        Image1->setStyleSheet(QStringLiteral("#Image1 { background: #f3efe6; }"));
    // the tab row's ground when the background picture is missing
    if (!Image1->hasPicture())
        label(this, "tabRow", QRect(0, screen::iMainLogoHeight, screen::kWidth, screen::iMenuGroupHeight + 2),
              QString(), QStringLiteral("background: #5a4636;"));
    Image2 = area(this, "Image2", QRect(0, 0, 1080, 220));
    Image2->setPicture(logo(kioskSettings().LOGO_Name, QStringLiteral("LOGO.jpg")));
    Image5 = area(this, "Image5", QRect(0, 1580, 699, 340));
    Image5->setPicture(logo(kioskSettings().LOGO_LB_Name, QStringLiteral("LB_LOGO.jpg")));
    // The cart list occupies the same rectangle as Image5 and is created after it, so it lies on
    // top. Its scroll bars are off; syncCart scrolls it with ensureWidgetVisible.
    SB = new QScrollArea(this);
    SB->setObjectName(QStringLiteral("SB"));
    SB->setGeometry(0, 1580, 699, 340);
    SB->setFrameShape(QFrame::NoFrame);
    SB->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    SB->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    SB->setStyleSheet(QStringLiteral("#SB, #cartBox { background: white; }"));
    cartBox = new QWidget;
    cartBox->setObjectName(QStringLiteral("cartBox"));
    cartBox->resize(699, 340);
    SB->setWidget(cartBox);
    // Placed below the last cart row by syncCart, which also decides whether it is visible.
    Image8 = new ClickLabel(cartBox);
    Image8->setObjectName(QStringLiteral("Image8"));
    Image8->setGeometry(0, 0, 699, kLineHeight);
    Image8->hide();

    QFont msgFont(settings().ApplicationFontName);
    msgFont.setPixelSize(21);
    lMSG = label(this, "lMSG", QRect(8, 1508, 691, 56), QStringLiteral("메뉴를 선택해주세요."),
                 QStringLiteral("color: white; background: #5a4636;"));
    lMSG->setAlignment(Qt::AlignCenter);
    lMSG->setFont(msgFont);
    const QString title = QStringLiteral("color: black; font-size: 24px; font-weight: bold;");
    const QString figure = QStringLiteral("background: white; font-size: 30px; font-weight: bold; color: %1;");
    lTitle1 = label(this, "lTitle1", QRect(712, 1587, 140, 56), QStringLiteral("주문갯수"), title);
    // lQTY and lTable share one rectangle; Showinit shows only one of them, depending on
    // table-number selection.
    lQTY = label(this, "lQTY", QRect(856, 1587, 216, 56), QStringLiteral("0"), figure.arg(QStringLiteral("blue")));
    lTable = label(this, "lTable", QRect(856, 1587, 216, 56), QString(), figure.arg(QStringLiteral("blue")));
    Label2 = label(this, "Label2", QRect(712, 1636, 140, 56), QStringLiteral("주문금액"), title);
    lTOTAL = label(this, "lTOTAL", QRect(856, 1636, 216, 56), QStringLiteral("0"), figure.arg(QStringLiteral("red")));
    for (QLabel *l : {lQTY, lTable, lTOTAL})
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    for (QLabel *l : {lTitle1, Label2})
        l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    imLEFT = area(this, "imLEFT", QRect(23, 1420, 122, 64));
    imLEFT->setPicture(loadPicture(img(QStringLiteral("left.png")), QStringLiteral("TfmPREODER")), QStringLiteral("◀"));
    imRIGHT = area(this, "imRIGHT", QRect(934, 1420, 122, 64));
    imRIGHT->setPicture(loadPicture(img(QStringLiteral("right.png")), QStringLiteral("TfmPREODER")),
                        QStringLiteral("▶"));
    Image10 = area(this, "Image10", QRect(702, 1505, 182, 69));
    Image7 = area(this, "Image7", QRect(898, 1504, 182, 69));
    IMG_PREORDER = area(this, "IMG_PREORDER", QRect(699, 1702, 380, 218));
    IMG_PREORDER->setPicture(loadPicture(img(QStringLiteral("PREORDER_BTN.png")), QStringLiteral("TfmPREODER")),
                             QStringLiteral("예약주문 저장"));
    // without the background the touch areas still say what they do
    if (!Image1->hasPicture()) {
        Image10->setPicture(QPixmap(), QStringLiteral("전체취소"));
        Image7->setPicture(QPixmap(), QStringLiteral("닫기"));
    }
    Image3 = area(this, "Image3", QRect(0, 0, 105, 105));
    Image4 = area(this, "Image4", QRect(975, 0, 105, 105));

    connect(imLEFT, &ClickLabel::clicked, this, &TfmPREODER::imLEFTClick);
    connect(imRIGHT, &ClickLabel::clicked, this, &TfmPREODER::imRIGHTClick);
    connect(Image7, &ClickLabel::clicked, this, &TfmPREODER::Image7Click);
    connect(Image10, &ClickLabel::clicked, this, &TfmPREODER::Image10Click);
    connect(IMG_PREORDER, &ClickLabel::clicked, this, &TfmPREODER::IMG_PREORDERClick);
    // While SetMSG asks for blinking, the message line toggles its visibility once a second.
    Timer1.setInterval(1000);
    connect(&Timer1, &QTimer::timeout, this, [this] { lMSG->setVisible(!lMSG->isVisible()); });
    gLive = this;
}

TfmPREODER::~TfmPREODER() = default;

// m_shown limits FormShow to the first show, so the dialog being shown again does not rebuild the
// tabs or clear the cart.
void TfmPREODER::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

bool TfmPREODER::event(QEvent *e)
{
    if (e->type() == PreorderCommandEvent::kType) {
        AfterFormShow(static_cast<PreorderCommandEvent *>(e)->code);
        return true;
    }
    return QDialog::event(e);
}

// processEvents lets the newly built widgets paint before control returns.
void TfmPREODER::FormShow()
{
    Showinit();
    ShowMenuGroup();
    FormClear();
    QCoreApplication::processEvents();
}

// Only code 107 acts. Every "GM" control is discarded, including the selection marker, so the
// pointer is nulled before Showinit creates a new one and ClearMenuGroup runs again.
void TfmPREODER::AfterFormShow(int code)
{
    if (code != 107)
        return;
    for (QWidget *w : controlsWithHint(this, QStringLiteral("GM")))
        discardControl(w);
    MenuGroupShape = nullptr;
    Showinit();
    ShowMenuGroup();
    FormClear();
    QCoreApplication::processEvents();
}

// The selection marker carries the "GM" hint so that a reset removes it along with the tabs.
void TfmPREODER::Showinit()
{
    const TKioskSettings &k = kioskSettings();
    if (k.useTableNoSel)
        lTitle1->setText(k.TableDspName);
    lQTY->setVisible(!k.useTableNoSel);
    lTable->setVisible(k.useTableNoSel);
    MenuGroupShape = new ShapeFrame(this);
    setHintTag(MenuGroupShape, QStringLiteral("GM"));
    const QColor c = colourOf(k.cSelMenuGroupBackColor);
    MenuGroupShape->setColours(c, c, 1);
    MenuGroupShape->setGeometry(screen::kTabMargin, screen::iMainLogoHeight + 12, menuGroupWidth(),
                                screen::iMenuGroupHeight - 10);
    MenuGroupShape->show();
}

// Tab n is placed at kTabMargin + (n-1)·w, so a skipped entry leaves its slot empty. Each tab is
// tagged with its group index g rather than n, because ClearMenuGroup compares that tag with
// iSelMenuGroup.
void TfmPREODER::ShowMenuGroup()
{
    const TKioskSettings &k = kioskSettings();
    const TCatalogue &c = catalogue();
    const int w = menuGroupWidth();
    for (int n = 1; n <= c.iMenuGroup && n <= cat::kGroups; ++n) {
        const int g = c.MenuGroupIdx[n];
        if (c.MenuGroup[n].isEmpty() || !validGroup(g))
            continue;
        auto *l = new ClickLabel(this);
        setHintTag(l, QStringLiteral("GM"), g);
        l->setScaledContents(false);
        l->setAlignment(Qt::AlignCenter);
        QFont f(k.sMenuGroupFont);
        f.setPixelSize(pixelsOfPoints(k.iMenuGroupFontSize));
        l->setFont(f);
        l->setText(c.MenuGroup[n]);
        l->setGeometry(screen::kTabMargin + (n - 1) * w, screen::iMainLogoHeight + 10, w,
                       screen::iMenuGroupHeight - 10);
        connect(l, &ClickLabel::clicked, this, [this, g] { menuGroupClick(g); });
        l->show();
    }
    ClearMenuGroup();
}

// When the marker's lightness is above 160, the selected caption turns black; otherwise it takes
// the screen's selected-font colour. Other tabs keep the default colour.
void TfmPREODER::ClearMenuGroup()
{
    const TKioskSettings &k = kioskSettings();
    const int sel = orderingState().iSelMenuGroup;
    // the selected caption stays readable on a light marker
    const QColor marker = colourOf(k.cSelMenuGroupBackColor);
    const QColor selected = marker.lightness() > 160 ? QColor(Qt::black) : colourOf(screen::cSelMenuGroupFontColor);
    for (QWidget *w : controlsWithHint(this, QStringLiteral("GM"))) {
        if (w == MenuGroupShape)
            continue;
        const QColor colour = tagOf(w) == sel ? selected : colourOf(k.cDefMenuGroupFontColor);
        w->setStyleSheet(QStringLiteral("color:%1; background:transparent;").arg(colour.name()));
        // The marker follows the selected tab horizontally and keeps its own y.
        if (tagOf(w) == sel && MenuGroupShape)
            MenuGroupShape->move(w->x(), MenuGroupShape->y());
        // Raising each caption keeps it above the marker.
        w->raise();
    }
}

// Loops over a snapshot of children(). It removes every widget whose hint starts with "F" (grid
// pieces and "F_QTY" badges) or "G_", but never the tab marker.
void TfmPREODER::MenuFree()
{
    const QList<QObject *> kids = children();
    for (QObject *o : kids) {
        const QString h = hintOf(o);
        if (o->isWidgetType() && o != MenuGroupShape
            && (h.startsWith(QLatin1Char('F')) || h.startsWith(QLatin1String("G_"))))
            discardControl(o);
    }
}

// Resets the whole order: message line, page 0, inactivity timeout stopped, order record, table
// number, cart model and cart frames. It then selects group 1 and rebuilds either the group tiles
// or the item grid.
void TfmPREODER::FormClear()
{
    const TKioskSettings &k = kioskSettings();
    SetMSG(msg(k.ORDER_DISPLAY_OPTION != 0 ? 3 : 1), false);
    iPage = 0;
    if (InactivityTimer *t = InactivityTimer::current())
        t->tTimeOut.stop();
    m_order.record().clear();
    iSelTableNo = 0;
    lTable->clear();
    model.clear(); // its lines, counts and set choices
    syncCart();
    for (QWidget *b : controlsWithHint(this, QStringLiteral("F_QTY")))
        discardControl(b);
    orderingState().iSelMenuGroup = 1;
    Image3->move(Image3->x(), 0);
    Image4->move(Image4->x(), 0);
    ClearMenuGroup();
    MenuFree();
    if (k.ORDER_DISPLAY_OPTION != 0)
        ShowMenuType_Group();
    else
        ShowMenu();
    lQTY->setText(QStringLiteral("0"));
    lTOTAL->setText(QStringLiteral("0"));
    lTOTAL->setProperty("Tag", 0);
    // Device errors are logged and not thrown on, so a failed cash reset doesn't stop the form
    // from clearing.
    try {
        m_s.devices->clearDevices(); // cash reset, receipt status request
    } catch (const std::exception &e) {
        SetErrorLog(QStringLiteral("CashReset:") + QString::fromLocal8Bit(e.what()));
    }
    OrderSave = false;
}

void TfmPREODER::ShowMenu()
{
    const TKioskSettings &k = kioskSettings();
    const TCatalogue &c = catalogue();
    const int g = orderingState().iSelMenuGroup;
    if (!validGroup(g)) {
        imLEFT->hide();
        imRIGHT->hide();
        return;
    }
    const grid::PageArrows arrows = grid::pageArrows(c.MenuExtend[g], iPage);
    imLEFT->setVisible(arrows.left);
    imRIGHT->setVisible(arrows.right);
    // An unplaced MenuArray falls back to layout 0.
    const int L = grid::layoutPlaced(k.MenuArray) ? k.MenuArray : 0;
    const int Y = screen::iMenuPositionY;
    const QPixmap touch2 = loadPicture(img(QStringLiteral("Touch2.png")), QStringLiteral("ShowMenu"));
    const bool coverExists = pictureExists(img(QStringLiteral("closing.png")));
    for (int s = 1; s <= grid::kSlotsPerPage; ++s) {
        const int n = grid::itemNumber(iPage, s);
        if (n > cat::kItems)
            break;
        if (c.menuName[g][n].isEmpty())
            continue;
        auto *frame = new ShapeFrame(this);
        setHintTag(frame, QStringLiteral("F_SHAPE"), n);
        frame->setColours(colourOf(k.cMenuShapeBrushColor), colourOf(k.cMenuShapeBorderColor), 2);
        frame->setGeometry(grid::pieceRect(L, s, grid::Piece::Frame, Y));
        // Each touchable piece is tagged with the item number, and its click passes that captured
        // n to menuClick.
        auto touchable = [&](const char *hint, grid::Piece piece) {
            auto *w = new ClickLabel(this);
            setHintTag(w, QLatin1String(hint), n);
            w->setGeometry(grid::pieceRect(L, s, piece, Y));
            connect(w, &ClickLabel::clicked, this, [this, n] { menuClick(n); });
            return w;
        };
        ClickLabel *pic = touchable("F_MENU", grid::Piece::Picture);
        const QString file = QStringLiteral("GMZ_image/") + c.menuimage[g][n];
        const QPixmap own = !c.menuimage[g][n].isEmpty() && pictureExists(file)
                                ? loadPicture(file, QStringLiteral("ShowMenu"))
                                : QPixmap();
        pic->setPicture(own.isNull() ? touch2 : own, QString());
        ClickLabel *cover = nullptr;
        const bool soldOut = c.menuClose[g][n] == QLatin1String("1");
        if (soldOut && coverExists) {
            cover = touchable("F_MENU", grid::Piece::Cover);
            cover->setPicture(loadPicture(img(QStringLiteral("closing.png")), QStringLiteral("ShowMenu")));
        }
        ClickLabel *name = touchable("F_NAME", grid::Piece::Name);
        name->setScaledContents(false);
        name->setAlignment(Qt::AlignCenter);
        name->setWordWrap(true);
        QFont nf(k.sMenuNameFont);
        nf.setPixelSize(pixelsOfPoints(k.iMenuNameFontSize));
        name->setFont(nf);
        name->setStyleSheet(
            QStringLiteral("color:%1; background:transparent;").arg(colourOf(k.cMenuNameFontColor).name()));
        name->setText(c.menuName[g][n]);
        ClickLabel *amount = touchable("F_AMOUNT", grid::Piece::Amount);
        amount->setScaledContents(false);
        amount->setAlignment(Qt::AlignCenter);
        QFont af(k.sMenuAmountFont);
        af.setPixelSize(pixelsOfPoints(k.iMenuAmountFontSize));
        af.setBold(true);
        amount->setFont(af);
        amount->setStyleSheet(
            QStringLiteral("color:%1; background:transparent;").arg(colourOf(k.cMenuAmountColor).name()));
        amount->setText(soldOut ? msg(DSP_MSG_SOLDOUT_STRING)
                                : grid::priceText(c.menuAmount[g][n], msg(DSP_MSG_WON_STRING)));
        // Raised in this order so the frame stays at the bottom and the captions on top; a missing
        // cover is skipped.
        for (QWidget *w : {static_cast<QWidget *>(frame), static_cast<QWidget *>(pic), static_cast<QWidget *>(cover),
                           static_cast<QWidget *>(name), static_cast<QWidget *>(amount)})
            if (w) {
                w->raise();
                w->show();
            }
        updateBadge(g, n);
    }
    // The page arrows are raised last so grid pieces never cover them.
    imLEFT->raise();
    imRIGHT->raise();
}

// A tile view of the groups instead of the grid; touching a tile opens that group's grid through
// menuGroupAfterClick.
void TfmPREODER::ShowMenuType_Group()
{
    showGroupTiles(this, [this](int g) { menuGroupAfterClick(g); });
    imLEFT->hide();
    imRIGHT->hide();
}

// The page goes back to 0 only when the group changes. Re-selecting the same group keeps iPage,
// which is how the arrows, having set iPage first, redraw the other page.
void TfmPREODER::menuGroupClick(int group)
{
    m_s.devices->stopHighlightTimer();
    if (group != orderingState().iSelMenuGroup) {
        orderingState().iSelMenuGroup = group;
        iPage = 0;
    }
    ClearMenuGroup();
    MenuFree();
    ShowMenu();
}

// Unlike menuGroupClick, iPage is left as it is and the select-menu message is shown.
void TfmPREODER::menuGroupAfterClick(int group)
{
    m_s.devices->stopHighlightTimer();
    orderingState().iSelMenuGroup = group;
    ClearMenuGroup();
    SetMSG(msg(DSP_MSG_MENU_SELECT), false);
    MenuFree();
    ShowMenu();
}

void TfmPREODER::imLEFTClick()
{
    iPage = 0;
    menuGroupClick(orderingState().iSelMenuGroup);
}

void TfmPREODER::imRIGHTClick()
{
    iPage = 1;
    menuGroupClick(orderingState().iSelMenuGroup);
}

// Blinking starts the one-second toggle. A steady message stops it and forces the line visible, so
// it isn't left hidden mid-blink.
void TfmPREODER::SetMSG(const QString &text, bool blink)
{
    lMSG->setText(text);
    if (blink) {
        Timer1.start();
    } else {
        Timer1.stop();
        lMSG->setVisible(true);
    }
}

// A refusal with no text shows nothing.
void TfmPREODER::showRefusal(CartRefusal r)
{
    // on the message line: nothing waits for a touch
    const QString text = CartController::refusalText(r);
    if (text.isEmpty())
        return;
    SetErrorLog(text);
    SetMSG(text, true);
}

// Commas are removed before parsing, so "1,2" reads as 12. Only 1 to 99 is accepted; anything else
// leaves iSelTableNo unchanged.
void TfmPREODER::GetShowSelTableNo()
{
    TfmSelTable d(this);
    if (runSelTable(d) != QDialog::Accepted)
        return;
    const int n = d.edID->text().remove(QLatin1Char(',')).toInt();
    if (n > 0 && n < 100) {
        iSelTableNo = n;
        lTable->setText(QString::number(n));
    }
}

// Dialog result 1 sets the dine-in text and 6 the take-out text. Result 2 clears TAKEOUT; 2 and
// any other result return false, which stops the save.
bool TfmPREODER::GettakeoutStr()
{
    TfmTAKEOUT_01 d(this);
    switch (runTakeout(d)) {
    case 1: m_order.record().TAKEOUT = QStringLiteral("홀"); return true;
    case 6: m_order.record().TAKEOUT = QStringLiteral("포장"); return true;
    case 2: m_order.record().TAKEOUT.clear(); return false;
    default: return false;
    }
}

// Closes the screen without storing anything.
void TfmPREODER::Image7Click()
{
    reject();
}

// The reset goes through the posted command, so it runs after this click handler has returned.
void TfmPREODER::Image10Click()
{
    postPreorderCommand(107);
}

// The checks run in this order: customer number, open business day, take-out choice (option 2
// only), non-zero amount. The save is skipped while OrderSave shows the unchanged cart is already
// stored. Then the kitchen printout runs, and the dialog closes accepted.
void TfmPREODER::IMG_PREORDERClick()
{
    {
        // The keypad lives only in this block and is destroyed before the checks and the save.
        TfmSUB_PREODER keypad(this);
        keypad.playVoice = [this](int n) { m_s.devices->PlayVoice(n); };
        if (runKeypad(keypad) != QDialog::Accepted)
            return;
        // Stored before the later checks, so a refused save still keeps the number entered.
        m_memName = keypad.number();
    }
    if (businessDay().OpenStatus != QLatin1String("1")) {
        SetMSG(msg(DSP_MSG_DAY_NOT_OPEN), false);
        return;
    }
    if (kioskSettings().TAKEOUT_OPTION == 2 && !GettakeoutStr())
        return;
    if (m_order.record().PAY_AMT == 0) {
        SetMSG(msg(DSP_MSG_MENU_SELECT), false);
        return;
    }
    if (!OrderSave && !TableSave())
        return;
    OrderSave = true;
    if (m_s.kitchen)
        m_s.kitchen();
    else
        KitPrn();
    QCoreApplication::processEvents();
    accept();
}

bool TfmPREODER::TableSave()
{
    // Uses the connection named in the services when one is given, otherwise the store database.
    QSqlDatabase db = m_s.dbConnection.isEmpty() ? storeDb() : QSqlDatabase::database(m_s.dbConnection);
    const preorder::SaveResult r = preorder::TableSave(db, model, iSelTableNo, m_order.record(), m_memName);
    if (r.status == openorder::StoreStatus::NoRowKey) {
        // Written directly rather than through SetMSG, so any blinking is left as it is.
        lMSG->setText(QStringLiteral(" 순번을 읽어오지 못하였습니다."));
        return false;
    }
    if (!r.ok()) {
        // the engine's text is for the log; the line says what it means and waits on no touch
        SetErrorLog(msg(DSP_MSG_ORDER_SAVE_ERROR) + r.error);
        // The screen shows either the save-error message or, when the store isn't answering, its
        // paused text.
        lMSG->setText(storeAnswersNow() ? msg(DSP_MSG_ORDER_SAVE_ERROR) : TDM::storePausedText());
        return false;
    }
    // The frames are re-synced so they show the State5 kitchen numbers the save wrote onto the
    // lines.
    syncCart(); // the lines carry their order numbers now
    MenuFree();
    return true;
}

void TfmPREODER::KitPrn()
{
    preorderKitPrn(m_order.record(), model.lines(), iSelTableNo, m_s.printers);
}

// ---- cart ----

void TfmPREODER::menuClick(int i)
{
    // The checks run in this order: open day, valid group and item, sold out, table number (asked
    // for once, then refused), room for another unit of the item, and a full cart only when the
    // touch would add a new line.
    const TKioskSettings &k = kioskSettings();
    if (businessDay().OpenStatus != QLatin1String("1")) {
        SetMSG(msg(DSP_MSG_DAY_NOT_OPEN), true);
        return;
    }
    const int g = orderingState().iSelMenuGroup;
    if (!validGroup(g) || i < 1 || i > cat::kItems)
        return;
    TCatalogue &c = catalogue();
    if (c.menuClose[g][i] == QLatin1String("1")) {
        SetMSG(msg(DSP_MSG_SOLDOUT), true);
        return;
    }
    if (k.useTableNoSel && iSelTableNo == 0)
        GetShowSelTableNo();
    if (k.useTableNoSel && iSelTableNo == 0) {
        SetMSG(msg(DSP_MSG_CHOOSE_FIRST) + k.TableDspName + msg(DSP_MSG_NUMBER_PLEASE), true);
        return;
    }
    // the item's count never passes the limit, whatever way the units come in
    if (model.roomLeft(g, i) < 1) {
        showRefusal(CartRefusal::ItemLimit);
        return;
    }
    // Another unit on an existing line is still accepted when the cart is full.
    if (model.makesNewLine(g, i) && model.full()) {
        showRefusal(CartRefusal::CartFull);
        return;
    }
    CartChange ch;
    // The set path is taken only when the item has a set definition and the handler opens a
    // dialog. The dialog gets the item's remaining room so it can't exceed the limit, and a Plain
    // answer adds a single unit.
    if (!c.menuSet[g][i].isEmpty() && m_s.setMenus->opensDialog(g, i)) {
        // ten set lines taken: refused before the dialog, no line's record is overwritten
        const int slot = model.freeSetSlot(g, i);
        if (slot == 0) {
            showRefusal(CartRefusal::NoSetSlot);
            return;
        }
        const ISetMenus::Answer a = m_s.setMenus->openSetDialog(g, i, slot, model.roomLeft(g, i));
        if (a.kind == ISetMenus::Answer::Cancelled)
            return;
        ch = a.kind == ISetMenus::Answer::Plain
                 ? model.addItem(g, i, 1)
                 : model.addSetLine(g, i, a.qty, slot, a.composition, a.setAmount, a.setText);
    } else {
        ch = model.addItem(g, i, 1);
    }
    if (!ch.ok()) {
        showRefusal(ch.refused);
        return;
    }
    syncCart();
    // the cart box shows five lines and no scroll bars: bring the line just changed into view
    if (const auto f = m_frames.find(ch.lineNo); f != m_frames.end() && f->second)
        SB->ensureWidgetVisible(f->second, 0, 0);
    updateBadge(g, i);
    // A black border marks items touched since the last ShapeBorderClear, which turns them back to
    // the normal border colour.
    for (QWidget *w : controlsWithHint(this, QStringLiteral("F_SHAPE")))
        if (tagOf(w) == i)
            static_cast<ShapeFrame *>(w)->setPenColour(Qt::black);
    GetTotal();
    // Any change to the cart means it has to be stored again.
    OrderSave = false;
    m_s.devices->restartHighlightTimer();
}

// ClickedBtn is cleared once read, so a button is handled once.
void TfmPREODER::SelMenuProc(TfrmMenu *frame)
{
    if (!frame)
        return;
    const QString button = frame->ClickedBtn;
    frame->ClickedBtn.clear();
    const int no = frame->lineNo;
    const CartLine *line = model.line(no);
    if (!line)
        return;
    // The tag is read before the change because the line may be removed. It encodes group·1000 +
    // item: 3012 means group 3, item 12.
    const int tag = line->Tag;
    // "V" takes the line's new take-out count from its lTakeout Tag property; every other button
    // goes to CartController.
    if (button == QLatin1String("V")) {
        model.setTakeout(no, frame->lTakeout->property("Tag").toInt());
        syncCart();
        OrderSave = false;
        return;
    }
    const CartChange ch = CartController::applyLineButton(model, *m_s.setMenus, no, button);
    if (!ch.ok())
        showRefusal(ch.refused);
    syncCart();
    // Badges exist only on the grid shown, so the count is refreshed only when the line's group is
    // the one selected.
    if (tag / 1000 == orderingState().iSelMenuGroup)
        updateBadge(tag / 1000, tag % 1000);
    GetTotal();
    OrderSave = false;
}

// The record's amounts follow the cart. For a total of 13000 with 2000 tax-free: VAT = 11000 / 11
// = 1000, NONET = 2000, NET = 10000. Integer division truncates, so 1005 / 11 gives 91. PAY_AMT
// set here is what the save button checks for zero.
void TfmPREODER::GetTotal()
{
    const OrderTotals t = computeTotals(model, TotalsConfig{}, QString());
    lQTY->setText(QString::number(t.count));
    lTOTAL->setText(amountText(t.total));
    lTOTAL->setProperty("Tag", t.total);
    TORDER_REC_AMT &rec = m_order.record();
    rec.PAY_AMT = int(t.total);
    rec.VAT = int((t.total - t.taxfree) / 11);
    rec.NONET = int(t.taxfree);
    rec.NET = rec.PAY_AMT - rec.VAT - rec.NONET;
    if (t.count == 0)
        SetMSG(msg(DSP_MSG_MENU_SELECT), false);
    else
        SetMSG(msg(DSP_MSG_CHECK_PAY_AMOUNT), true);
}

void TfmPREODER::ShapeBorderClear()
{
    const QColor border = colourOf(kioskSettings().cMenuShapeBorderColor);
    for (QObject *o : children())
        if (auto *f = qobject_cast<ShapeFrame *>(o);
            f && hintOf(f).startsWith(QLatin1Char('F')) && f->penColour() == Qt::black)
            f->setPenColour(border);
}

// Returns frames in the model's line order, leaving out lines whose frame is gone.
QList<TfrmMenu *> TfmPREODER::frames() const
{
    QList<TfrmMenu *> out;
    for (const CartLine &l : model.lines()) {
        auto it = m_frames.find(l.no);
        if (it != m_frames.end() && it->second)
            out << it->second.data();
    }
    return out;
}

// Frames are kept per line number, so existing ones are reused and only new lines get a frame. Row
// idx is placed at y = idx·68. With 3 lines, Image8 sits at 204 and the box stays at its minimum
// height of 340. With 6 lines, the box grows to 476 and scrolls.
void TfmPREODER::syncCart()
{
    const TKioskSettings &k = kioskSettings();
    dropGoneFrames(m_frames, model);
    const auto &lines = model.lines();
    for (size_t idx = 0; idx < lines.size(); ++idx) {
        const CartLine &l = lines[idx];
        QPointer<TfrmMenu> &f = m_frames[l.no];
        if (!f) {
            f = new TfrmMenu(m_order, cartBox);
            f->setObjectName(QStringLiteral("A") + QString::number(l.no));
            f->OnClick = [this](TfrmMenu *fr) { SelMenuProc(fr); };
            f->playVoice = [this](int n) { m_s.devices->PlayVoice(n); };
            f->Shape6->setVisible(k.TAKEOUT_OPTION != 1);
            f->show();
        }
        f->showLine(l, false); // staff see the Korean names
        f->State5 = l.State5;
        f->move(0, int(idx) * kLineHeight);
        f->resize(cartBox->width(), f->height());
    }
    const int n = int(lines.size());
    Image8->move(0, n * kLineHeight);
    // n·68 > 0 means at least one line is in the cart.
    Image8->setVisible(n * kLineHeight > 0 && k.TAKEOUT_OPTION == 1 && Image8->hasPicture());
    cartBox->resize(cartBox->width(), qMax(SB->height(), (n + 1) * kLineHeight));
}

// Count badges sit on the grid pieces, so they are updated only for the group currently shown.
void TfmPREODER::updateBadge(int g, int i)
{
    if (g == orderingState().iSelMenuGroup)
        updateCountBadge(this, i, model.menuQty(g, i));
}
