// Menu-group tabs, item grid and group view of the main window.
#include "ordering/TfmMain.h"

#include "access/AccessMode.h"
#include "core/runtime/Clock.h"
#include "core/runtime/Cp949.h"
#include "core/settings/KioskSettings.h"
#include "core/settings/Language.h"
#include "core/runtime/Log.h"
#include "core/catalogue/Catalogue.h"
#include "ordering/GridRules.h"
#include "ordering/GroupHours.h"
#include "ordering/GroupTiles.h"
#include "ordering/OrderingState.h"
#include "core/widgets/ScreenWidgets.h"
#include "core/devices/VoicePrompt.h"

#include <QCoreApplication>
#include <QPainter>

namespace {
QString img(const QString &name)
{
    return QStringLiteral("image/") + name;
}

// Splits the screen width, less a margin on each side, evenly among the configured groups. qMax
// keeps the divisor at 1, so a catalogue with no groups gives one full-width tab instead of a
// division by zero. For instance, a width of 1080, a margin of 20 and 4 groups give (1080 − 40) /
// 4 = 260 pixels per tab.
int iMenuGroupWidth()
{
    const int n = qMax(1, catalogue().iMenuGroup);
    return (screen::kWidth - 2 * screen::kTabMargin) / n;
}

// Showinit's picture pieces and ShowMenuGroup's captions share the "GM" hint. The "caption"
// property is the only mark that tells them apart. The two also differ in their tags: pieces carry
// the tab's place i, captions carry the group number.
bool isCaption(const QObject *w)
{
    return w->property("caption").toBool();
}

// Group numbers index the catalogue's per-group arrays (MenuExtend[g], menuName[g][n]), so every
// path that reads them checks this range first.
bool validGroup(int g)
{
    return g >= 1 && g <= cat::kGroups;
}

// What a listener hears when a group comes on: its name, how many items it holds and how many
// of them cannot be ordered now.
void sayGroup(const QWidget *screen, int g)
{
    // Says nothing unless the barrier-free mode is on. `g` is a group number, not a tab place.
    if (!accessMode().on() || !validGroup(g))
        return;
    const TCatalogue &c = catalogue();
    const bool english = Words::customer().english();
    QString name;
    // The name is found by searching the places for the one whose MenuGroupIdx equals g; the first
    // match ends the search. The English name is used only when it is not empty.
    for (int i = 1; i <= c.iMenuGroup && i <= cat::kGroups && name.isEmpty(); ++i)
        if (c.MenuGroupIdx[i] == g)
            name = english && !c.en_MenuGroup[i].isEmpty() ? c.en_MenuGroup[i] : c.MenuGroup[i];
    // the items the keys reach: those whose tiles lie on the screen, on each page the arrows
    // reach (a layout's columns past the screen's edge hold items no one reaches)
    const grid::GroupCount n =
        grid::groupCount(c, kioskSettings(), g, Clock::now().time(), pictureExists(img(QStringLiteral("closing.png"))),
                         screen->rect(), screen::iMenuPositionY);
    // The tally counts only tiles on the screen rect below the grid's top. It is taken at the
    // current time and with whether image/closing.png exists, so it matches the covers ShowMenu
    // would draw now.
    accessMode().tell(screen, grid::groupWords(name, n, english));
}

QPixmap greyed(const QPixmap &p)
{
    // A null picture comes back unchanged, so a missing file stays missing instead of becoming an
    // empty grey image.
    if (p.isNull())
        return p;
    // The picture is turned to grey levels and back to ARGB32. A mid grey at alpha 110 is then
    // painted over it, so a closed picture is both colourless and dimmed.
    QImage i = p.toImage().convertToFormat(QImage::Format_Grayscale8).convertToFormat(QImage::Format_ARGB32);
    QPainter painter(&i);
    painter.fillRect(i.rect(), QColor(128, 128, 128, 110));
    return QPixmap::fromImage(i);
}
} // namespace

QPixmap TfmMain::tabPicture(const QString &file, bool closed)
{
    // Every call in this file passes `closed` false. Closed pieces are greyed from their current
    // pixmap in ProcTimeClosing instead.
    const QPixmap p = loadPicture(img(file), QStringLiteral("Showinit"));
    return closed ? greyed(p) : p;
}

void TfmMain::Showinit()
{
    const TKioskSettings &k = kioskSettings();
    const TCatalogue &c = catalogue();
    // With table-number selection on, the table label replaces the quantity label in the same
    // panel.
    lQTY->setVisible(!k.useTableNoSel);
    lTable->setVisible(k.useTableNoSel);
    const int w = iMenuGroupWidth();
    const QPixmap left = tabPicture(QStringLiteral("BELDIX_MG_left.png"), false);
    const QPixmap mid = tabPicture(QStringLiteral("BELDIX_MG_center.png"), false);
    const QPixmap right = tabPicture(QStringLiteral("BELDIX_MG_right.png"), false);
    // Places with an empty name get no pieces. The loop stops at both iMenuGroup and cat::kGroups,
    // so a larger count in the catalogue cannot index past its arrays.
    for (int i = 1; i <= c.iMenuGroup && i <= cat::kGroups; ++i) {
        if (c.MenuGroup[i].isEmpty())
            continue;
        // For instance, with w 260, margin 20 and place 2: x = 260 + 20 = 280. The left cap starts
        // at 280, the middle at 280 + kTabCap, and the right cap at 280 + 260 − kTabCap.
        const int x = (i - 1) * w + screen::kTabMargin;
        const std::tuple<int, int, const QPixmap *> pieces[] = {{x, screen::kTabCap, &left},
                                                                {x + screen::kTabCap, w - 2 * screen::kTabCap, &mid},
                                                                {x + w - screen::kTabCap, screen::kTabCap, &right}};
        for (const auto &[px, pw, pix] : pieces) {
            auto *p = new ClickLabel(this);
            // Pieces are tagged with the place i and have no click handler. Touches are taken by
            // the captions that ShowMenuGroup lays over them.
            setHintTag(p, QStringLiteral("GM"), i);
            p->setGeometry(px, screen::iMainLogoHeight, pw, screen::kTabHeight);
            // A missing piece file still leaves a brown bar, so the tab row shows without its
            // images.
            if (pix->isNull()) {
                p->setAutoFillBackground(true);
                QPalette pal = p->palette();
                pal.setColor(QPalette::Window, QColor(0x5a, 0x46, 0x36));
                p->setPalette(pal);
            } else {
                p->setPicture(*pix);
            }
            p->show();
        }
    }
    // the highlight of the selected tab, composed from its three pieces
    QPixmap on(w, screen::kTabHeight);
    // The orange fill stays visible wherever a highlight piece is missing.
    on.fill(QColor(0xd9, 0x6a, 0x1f));
    {
        const QPixmap l = tabPicture(QStringLiteral("BELDIX_MG_left_on.bmp"), false);
        const QPixmap m = tabPicture(QStringLiteral("BELDIX_MG_Center_on.bmp"), false);
        const QPixmap r = tabPicture(QStringLiteral("BELDIX_MG_right_on.bmp"), false);
        QPainter p(&on);
        if (!l.isNull())
            p.drawPixmap(0, 0, l);
        if (!m.isNull())
            p.drawPixmap(QRect(screen::kTabCap, 0, w - 2 * screen::kTabCap, m.height()), m);
        if (!r.isNull())
            p.drawPixmap(w + (l.isNull() ? screen::kTabCap : l.width()) - 2 * screen::kTabCap, 0, r);
    }
    // MenuGroupImage is a single highlight, one tab wide, placed first over the first tab.
    // colourTabs later moves it under the selected caption. It shows only for sale type 0 and when
    // there is at least one group.
    MenuGroupImage->setPicture(on);
    MenuGroupImage->setGeometry(screen::kTabMargin, screen::iMainLogoHeight, w, screen::kTabHeight);
    MenuGroupImage->raise();
    MenuGroupImage->setVisible(k.KIOSK_Sale_TYPE == 0 && c.iMenuGroup > 0);
}

void TfmMain::ShowMenuGroup()
{
    const TKioskSettings &k = kioskSettings();
    const TCatalogue &c = catalogue();
    const int w = iMenuGroupWidth();
    for (int i = 1; i <= c.iMenuGroup && i <= cat::kGroups; ++i) {
        if (c.MenuGroup[i].isEmpty())
            continue;
        const int g = c.MenuGroupIdx[i];
        // A place whose group number is out of range keeps its background pieces from Showinit but
        // gets no caption, so it cannot be touched.
        if (!validGroup(g)) {
            SetErrorLog(QStringLiteral("ShowMenuGroup: tab %1 has group number %2 outside 1..9, no tab").arg(i).arg(g));
            continue;
        }
        auto *l = new ClickLabel(this);
        // Captions are tagged with the group number, so tabCaption, colourTabs and ProcTimeClosing
        // find them by group rather than by place.
        setHintTag(l, QStringLiteral("GM"), g);
        l->setProperty("caption", true);
        l->setScaledContents(false);
        l->setAlignment(Qt::AlignCenter);
        l->setWordWrap(true);
        QFont f(k.sMenuGroupFont);
        f.setPixelSize(pixelsOfPoints(k.iMenuGroupFontSize));
        f.setBold(k.bMenuGroupFontBold);
        l->setFont(f);
        // The caption covers the whole tab width but uses iMenuGroupHeight rather than the pieces'
        // kTabHeight.
        l->setGeometry((i - 1) * w + screen::kTabMargin, screen::iMainLogoHeight, w, screen::iMenuGroupHeight);
        const QString name = m_order.words().english() ? c.en_MenuGroup[i] : c.MenuGroup[i];
        // An English name that is empty falls back to the local name.
        l->setText(name.isEmpty() ? c.MenuGroup[i] : name);
        // The group is announced after the click's redraw, using the caption's tag (the group
        // number).
        connect(l, &ClickLabel::clicked, this, [this, l] {
            menuGroupClick(l);
            sayGroup(this, tagOf(l));
        });
        l->show();
    }
    colourTabs();
}

QLabel *TfmMain::tabCaption(int group) const
{
    // Returns the first caption tagged with the group, or nullptr when no tab exists for it. The
    // arrows and ProcTimeClosing then skip replaying a click.
    for (QWidget *w : controlsWithHint(this, QStringLiteral("GM")))
        if (tagOf(w) == group && isCaption(w))
            return static_cast<QLabel *>(w);
    return nullptr;
}

// Captions in the selected or default colour (grey when closed); highlight under the selection.
void TfmMain::colourTabs()
{
    // Reads the selection from the shared ordering state, so a selection set elsewhere, such as by
    // ProcTimeClosing or menuGroupAfterClick, shows on the next call.
    const TKioskSettings &k = kioskSettings();
    const int sel = orderingState().iSelMenuGroup;
    for (QWidget *w : controlsWithHint(this, QStringLiteral("GM"))) {
        auto *l = qobject_cast<ClickLabel *>(w);
        if (!l || !isCaption(l))
            continue;
        QColor colour = tagOf(l) == sel ? colourOf(screen::cSelMenuGroupFontColor) : colourOf(k.cDefMenuGroupFontColor);
        // A caption disabled by ProcTimeClosing turns grey even when it is the selected one.
        if (!l->isEnabled())
            colour = QColor(128, 128, 128);
        l->setStyleSheet(QStringLiteral("color:%1; background:transparent;").arg(colour.name()));
        // "accessSelected" marks for the key navigation which tab is the current one.
        l->setProperty("accessSelected", tagOf(l) == sel);
        if (tagOf(l) == sel) {
            // The highlight follows the selected caption along x only, keeping the row height set
            // in Showinit. With no valid selection it stays where it was.
            MenuGroupImage->move(l->x(), MenuGroupImage->y());
            l->raise();
        }
    }
    // A second pass raises every caption, so all captions sit above the pieces and the highlight,
    // not only the selected one.
    for (QWidget *w : controlsWithHint(this, QStringLiteral("GM")))
        if (auto *l = qobject_cast<ClickLabel *>(w); l && isCaption(l))
            l->raise();
}

void TfmMain::MenuGroupFree()
{
    // Works on a copy of the child list, because each discard changes children(). The walk goes
    // newest first.
    const QList<QObject *> kids = children();
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
        QObject *o = *it;
        if (!o->isWidgetType())
            continue;
        // Removes only exact hints "G", "G_NAME" and "G_SHAPE" besides any hint starting with
        // "GM". Other "G_" controls are left for MenuFree.
        const QString h = hintOf(o);
        // labels and frames beginning with "G", pictures beginning with "GM"
        if (h.startsWith(QLatin1String("GM")) || h == QLatin1String("G") || h == QLatin1String("G_NAME")
            || h == QLatin1String("G_SHAPE"))
            discardControl(o);
    }
}

void TfmMain::ClearMenuGroup()
{
    // Only recolours the tabs. No control is created or removed.
    colourTabs();
}

void TfmMain::menuGroupClick(QLabel *caption)
{
    // Every tab touch restarts the idle timeout and stops the highlight timer before the grid is
    // rebuilt.
    m_s.devices->TimeOutReset();
    m_s.devices->stopHighlightTimer();
    m_s.devices->PlayVoice(Voice::Touch);
    TOrderingState &st = orderingState();
    // The page goes back to the first only when another group is chosen. The arrows replay a click
    // on the already-selected caption, so the page they set survives.
    if (tagOf(caption) != st.iSelMenuGroup) {
        st.iSelMenuGroup = tagOf(caption);
        iPage = 0;
    }
    colourTabs();
    // The old tiles and cart lines are freed before ShowMenu builds the new page, so tiles from
    // two pages never overlap.
    MenuFree();
    ShowMenu();
}

void TfmMain::imRIGHTClick()
{
    m_s.devices->PlayVoice(Voice::Touch);
    // Paging has two positions here: the right arrow sets page 1 and the left arrow page 0.
    iPage = 1;
    // Replaying a click on the selected tab reuses its timeout reset and redraw. Without a caption
    // (none built for that group), the grid is redrawn directly.
    if (QLabel *l = tabCaption(orderingState().iSelMenuGroup))
        menuGroupClick(l);
    else {
        MenuFree();
        ShowMenu();
    }
}

void TfmMain::imLEFTClick()
{
    m_s.devices->PlayVoice(Voice::Touch);
    iPage = 0;
    if (QLabel *l = tabCaption(orderingState().iSelMenuGroup))
        menuGroupClick(l);
    else {
        MenuFree();
        ShowMenu();
    }
}

void TfmMain::ProcTimeClosing()
{
    const TCatalogue &c = catalogue();
    // hours::decide receives the time as "HHmm" and the current selection. It returns log lines,
    // the closed group numbers and a group to select (0 for none).
    const hours::Decision d =
        hours::decide(c, Clock::now().toString(QStringLiteral("HHmm")), orderingState().iSelMenuGroup);
    for (const QString &p : d.problems)
        SetErrorLog(QStringLiteral("ProcTimeClosing: ") + p);
    // A closed group's tab, its pictures and its group-view tile look closed and take no
    // touch; an open one is usable again.
    QList<int> placesClosed;
    // The pieces are tagged by place and the captions by group, so closed groups are also
    // translated into the places that show them.
    for (int i = 1; i <= c.iMenuGroup && i <= cat::kGroups; ++i)
        if (d.closedGroups.contains(c.MenuGroupIdx[i]))
            placesClosed << i;
    for (QWidget *w : controlsWithHint(this, QStringLiteral("GM"))) {
        auto *l = qobject_cast<ClickLabel *>(w);
        if (!l)
            continue;
        if (isCaption(l)) {
            // Captions are enabled or disabled by group number. colourTabs then greys the disabled
            // ones.
            l->setEnabled(!d.closedGroups.contains(tagOf(l)));
        } else {
            const bool closed = placesClosed.contains(tagOf(l));
            // The "closed" property remembers the last state, so a piece is greyed once only;
            // greying again would darken it further. On reopening, the pixmap is cleared, so the
            // loop below reloads it from the file.
            if (l->property("closed").toBool() != closed) {
                l->setProperty("closed", closed);
                const QPixmap p = l->pixmap();
                if (!p.isNull())
                    l->setPixmap(closed ? greyed(p) : QPixmap()); // reopened pieces get their pictures below
            }
        }
    }
    // Group-view tiles and their names are tagged by group number and follow the closed set
    // directly.
    for (const QString &hint : {QStringLiteral("G_MENU"), QStringLiteral("G_NAME")})
        for (QWidget *w : controlsWithHint(this, hint))
            w->setEnabled(!d.closedGroups.contains(tagOf(w)));
    // pieces that opened again: draw them from their files
    if (controlsWithHint(this, QStringLiteral("GM")).size() > 0) {
        const QPixmap left = tabPicture(QStringLiteral("BELDIX_MG_left.png"), false);
        const QPixmap mid = tabPicture(QStringLiteral("BELDIX_MG_center.png"), false);
        const QPixmap right = tabPicture(QStringLiteral("BELDIX_MG_right.png"), false);
        for (QWidget *w : controlsWithHint(this, QStringLiteral("GM"))) {
            auto *l = qobject_cast<ClickLabel *>(w);
            if (!l || isCaption(l) || l->property("closed").toBool() || !l->pixmap().isNull())
                continue;
            const int x = (tagOf(l) - 1) * iMenuGroupWidth() + screen::kTabMargin;
            // The piece kind is read from its geometry. A piece at the place's start x is the left
            // cap, one kTabCap wide elsewhere is the right cap, and anything else is the middle.
            const QPixmap &p = l->x() == x ? left : l->width() == screen::kTabCap ? right : mid;
            if (!p.isNull())
                l->setPicture(p);
        }
    }
    colourTabs();
    // The selection is stored before the click is replayed, so menuGroupClick sees the same group
    // and keeps the current page.
    if (d.select != 0) {
        orderingState().iSelMenuGroup = d.select;
        if (QLabel *l = tabCaption(d.select))
            menuGroupClick(l);
    }
    // Pending events run here so the changed tabs repaint before the caller goes on.
    QCoreApplication::processEvents();
}

// ---------------------------------------------------------------- item grid

void TfmMain::MenuFree()
{
    // Drops every grid tile (hints starting with 'F') and every group-view control (hints starting
    // with "G_"), newest first, from a copy of the child list. The cart then frees its own lines.
    const QList<QObject *> kids = children();
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
        const QString h = hintOf(*it);
        if ((*it)->isWidgetType() && (h.startsWith(QLatin1Char('F')) || h.startsWith(QLatin1String("G_"))))
            discardControl(*it);
    }
    m_s.cart->freeCartLines();
}

void TfmMain::ShowMenu()
{
    const TKioskSettings &k = kioskSettings();
    const TCatalogue &c = catalogue();
    const TLanguage &l = m_order.words().tables();
    // The day's remaining stock is fetched before anything is drawn, so covers and sold-out texts
    // use the fresh counts.
    if (k.useJaegoClose)
        GetCloseQty();
    const int g = orderingState().iSelMenuGroup;
    // With no valid group selected, the arrows are hidden and no tiles are drawn.
    if (!validGroup(g)) {
        imLEFT->hide();
        imRIGHT->hide();
        return;
    }
    const grid::PageArrows arrows = grid::pageArrows(c.MenuExtend[g], iPage);
    imLEFT->setVisible(arrows.left);
    imRIGHT->setVisible(arrows.right);
    // the arrows are pictures: their names for the keys and a screen reader, in the language on view
    imLEFT->setAccessibleName(m_order.words().word("이전 메뉴", "Previous items"));
    imRIGHT->setAccessibleName(m_order.words().word("다음 메뉴", "More items"));
    imLEFT->raise();
    imRIGHT->raise();
    // Layouts without a placement of their own (2x3, the partner layout, other screen sizes)
    // are drawn as 3x3 so that their items can still be reached.
    const int L = grid::layoutPlaced(k.MenuArray) ? k.MenuArray : 0;
    // `placed` is constant, so the placement branch below always runs.
    const bool placed = true;
    const int Y = screen::iMenuPositionY;
    const bool coverExists = pictureExists(img(QStringLiteral("closing.png")));
    const QPixmap touch2 = loadPicture(img(QStringLiteral("Touch2.png")), QStringLiteral("ShowMenu"));
    const QTime now = Clock::now().time();
    for (int s = 1; s <= grid::kSlotsPerPage; ++s) {
        // The page and slot give the item number that indexes the catalogue's item arrays. The
        // loop stops at the first number past cat::kItems.
        const int n = grid::itemNumber(iPage, s);
        if (n > cat::kItems)
            break;
        if (c.menuName[g][n].isEmpty()) {
            // A nameless slot is logged only when it still has an English name or a stock code, so
            // plain empty slots stay silent.
            if (!c.en_menuName[g][n].isEmpty() || !c.menuSTOCK[g][n].isEmpty())
                SetErrorLog(QStringLiteral("ShowMenu: item %1-%2 (%3) has no name, not shown")
                                .arg(g)
                                .arg(n)
                                .arg(c.menuSTOCK[g][n]));
            continue;
        }
        auto *frame = new ShapeFrame(this);
        setHintTag(frame, QStringLiteral("F_SHAPE"), n);
        frame->setColours(colourOf(k.cMenuShapeBrushColor), colourOf(k.cMenuShapeBorderColor), 2);

        auto *pic = new ClickLabel(this);
        setHintTag(pic, QStringLiteral("F_MENU"), n);
        // The picture, the name and the price all send the same group and item to the cart, so a
        // touch anywhere on an open tile orders it.
        connect(pic, &ClickLabel::clicked, this, [this, g, n] { m_s.cart->onItemTouched(g, n); });

        auto *name = new ClickLabel(this);
        setHintTag(name, QStringLiteral("F_NAME"), n);
        name->setScaledContents(false);
        name->setAlignment(Qt::AlignCenter);
        connect(name, &ClickLabel::clicked, this, [this, g, n] { m_s.cart->onItemTouched(g, n); });

        auto *amount = new ClickLabel(this);
        setHintTag(amount, QStringLiteral("F_AMOUNT"), n);
        amount->setScaledContents(false);
        amount->setAlignment(Qt::AlignCenter);
        connect(amount, &ClickLabel::clicked, this, [this, g, n] { m_s.cart->onItemTouched(g, n); });

        QFont nf(k.sMenuNameFont);
        nf.setBold(k.bMenuNameFontBold);
        name->setStyleSheet(
            QStringLiteral("color:%1; background:transparent;").arg(colourOf(k.cMenuNameFontColor).name()));
        QFont af(k.sMenuAmountFont);
        af.setPixelSize(pixelsOfPoints(k.iMenuAmountFontSize));
        af.setBold(k.bMenuAmountFontBold);
        amount->setFont(af);
        amount->setStyleSheet(
            QStringLiteral("color:%1; background:transparent;").arg(colourOf(k.cMenuAmountColor).name()));

        // The cover decision uses the same clock reading and closing.png check for every tile on
        // the page.
        const grid::Cover cover = grid::itemCover(c, k, g, n, now, coverExists);
        ClickLabel *coverPic = nullptr;
        if (cover != grid::Cover::None) {
            coverPic = new ClickLabel(this);
            // The cover shares the picture's "F_MENU" hint and tag, and it is created after the
            // picture.
            setHintTag(coverPic, QStringLiteral("F_MENU"), n);
            coverPic->setAttribute(Qt::WA_TransparentForMouseEvents, false);
            // a finger on a sold-out tile lands on its cover, which says so; for the keys the
            // cover is the tile's stop and names it with why it cannot be ordered
            const QString shown =
                m_order.words().english() && !c.en_menuName[g][n].isEmpty() ? c.en_menuName[g][n] : c.menuName[g][n];
            // Sold-out covers route touches to soldOutTouched. Sale-hour covers only speak, in the
            // barrier-free mode.
            if (cover != grid::Cover::SaleHour) {
                connect(coverPic, &ClickLabel::clicked, this, &TfmMain::soldOutTouched);
                coverPic->setAccessibleName(shown + QStringLiteral(", ")
                                            + l.sMSG_ARRAY[DSP_MSG_SOLDOUT_STRING].trimmed());
            } else {
                // outside its hours a touch does nothing; pressed by keys it is said again
                const QString notNow = shown + QStringLiteral(", ")
                                       + m_order.words().word("지금은 주문할 수 없습니다", "not available now");
                coverPic->setAccessibleName(notNow);
                coverPic->setProperty("accessControl", true);
                connect(coverPic, &ClickLabel::clicked, this, [this, notNow] { accessMode().tell(this, notNow); });
            }
        }
        ClickLabel *badge = nullptr;
        // A quantity badge appears only for items already in the cart.
        if (m_s.cart->model.menuQty(g, n) > 0) {
            badge = new ClickLabel(this);
            setHintTag(badge, QStringLiteral("F_QTY"), n);
            badge->setScaledContents(false);
        }

        if (placed) {
            frame->setGeometry(grid::pieceRect(L, s, grid::Piece::Frame, Y));
            pic->setGeometry(grid::pieceRect(L, s, grid::Piece::Picture, Y));
            name->setGeometry(grid::pieceRect(L, s, grid::Piece::Name, Y));
            amount->setGeometry(grid::pieceRect(L, s, grid::Piece::Amount, Y));
            if (coverPic)
                coverPic->setGeometry(grid::pieceRect(L, s, grid::Piece::Cover, Y));
            if (badge) {
                const QRect pr = grid::pieceRect(L, s, grid::Piece::Picture, Y);
                // The badge is 58 by 58 at the picture's bottom-right corner. For a picture at
                // (100, 200) sized 240 by 240, it lands at (282, 382).
                badge->setGeometry(pr.x() + pr.width() - 58, pr.y() + pr.height() - 58, 58, 58);
            }
            // contents
            const QString file = QStringLiteral("GMZ_image/") + c.menuimage[g][n];
            // Falls back to Touch2 when the item has no image name, the file is missing or it
            // fails to load.
            if (!c.menuimage[g][n].isEmpty() && pictureExists(file)) {
                QPixmap p = loadPicture(file, QStringLiteral("ShowMenu"));
                pic->setPicture(p.isNull() ? touch2 : p, c.menuName[g][n]);
            } else {
                pic->setPicture(touch2, QString());
            }
            const QString shown =
                m_order.words().english() && !c.en_menuName[g][n].isEmpty() ? c.en_menuName[g][n] : c.menuName[g][n];
            name->setText(shown);
            const grid::NameFit fit =
                grid::fitName(k.iMenuNameFontSize, int(cp949::encode(c.menuName[g][n]).size()), name->width());
            nf.setPixelSize(pixelsOfPoints(qMax(1, fit.size)));
            name->setFont(nf);
            name->setWordWrap(fit.wordWrap);
            const bool soldOut = grid::soldOutText(c, k, g, n);
            // A sold-out item shows the sold-out word in place of its price.
            amount->setText(soldOut ? l.sMSG_ARRAY[DSP_MSG_SOLDOUT_STRING]
                                    : grid::priceText(c.menuAmount[g][n], l.sMSG_ARRAY[DSP_MSG_WON_STRING]));
            // one stop for the keys and a screen reader: the picture, named by the tile's words
            pic->setAccessibleName(shown + QLatin1Char(' ') + amount->text());
            name->setProperty("accessSkip", true);
            amount->setProperty("accessSkip", true);
            if (coverPic) {
                QPixmap cp = coverExists ? loadPicture(img(QStringLiteral("closing.png")), QStringLiteral("ShowMenu"))
                                         : QPixmap();
                // Without closing.png, the cover becomes a translucent dark box with the sold-out
                // word, so the tile still reads as unavailable.
                if (cp.isNull()) {
                    // hour and stock-time covers still cover the tile without the picture
                    coverPic->setAutoFillBackground(true);
                    coverPic->setStyleSheet(QStringLiteral(
                        "background:rgba(40,40,40,170); color:white; font-size:28px; font-weight:bold;"));
                    coverPic->setAlignment(Qt::AlignCenter);
                    coverPic->setText(l.sMSG_ARRAY[DSP_MSG_SOLDOUT_STRING]);
                } else {
                    coverPic->setPicture(cp);
                }
            }
            if (badge) {
                // The badge file is named after the quantity: 3 in the cart loads
                // image/3num_on.png. When that file is missing, a red circle shows the digits.
                const QString b = img(QString::number(m_s.cart->model.menuQty(g, n)) + QStringLiteral("num_on.png"));
                const QPixmap bp = loadPicture(b, QStringLiteral("ShowMenu"));
                if (bp.isNull()) {
                    badge->setText(QString::number(m_s.cart->model.menuQty(g, n)));
                    badge->setAlignment(Qt::AlignCenter);
                    badge->setStyleSheet(QStringLiteral(
                        "background:#d9362b; color:white; border-radius:29px; font-weight:bold; font-size:26px;"));
                } else {
                    badge->setPixmap(bp);
                    badge->resize(bp.size());
                }
            }
        }
        // Raising in this order stacks the frame, picture, name, price, cover and badge from
        // bottom to top. The cover therefore takes touches over the tile, and the badge stays on
        // top.
        for (QWidget *w :
             {static_cast<QWidget *>(frame), static_cast<QWidget *>(pic), static_cast<QWidget *>(name),
              static_cast<QWidget *>(amount), static_cast<QWidget *>(coverPic), static_cast<QWidget *>(badge)})
            if (w) {
                w->raise();
                // The price is hidden only when the setting asks for it and the price is 0. Every
                // other piece is shown.
                w->setVisible(w != amount || !(k.bMenuAmountFontHide && c.menuAmount[g][n] == 0));
            }
    }
    // The panel, the corner controls and a visible overlay are raised last, so the new tiles never
    // cover them.
    Panel1->raise();
    Image3->raise();
    Image4->raise();
    if (imBack && imBack->isVisible())
        imBack->raise();
}

void TfmMain::ShowMenuType_Group()
{
    // The group view lays out one tile per group, and a touch on a tile goes to
    // menuGroupAfterClick. There are no pages, so the arrows are hidden.
    showGroupTiles(this, [this](int g) { menuGroupAfterClick(g); });
    imLEFT->hide();
    imRIGHT->hide();
    Panel1->raise();
    Image3->raise();
    Image4->raise();
}

void TfmMain::menuGroupAfterClick(int tag)
{
    m_s.devices->TimeOutReset();
    m_s.devices->stopHighlightTimer();
    // The selection is stored first, so colourTabs and the posted redraw both use the touched
    // group.
    orderingState().iSelMenuGroup = tag;
    colourTabs();
    sayGroup(this, tag);
    // the redraw removes the touched tile, so it runs after this touch has returned
    postMainScreenCommand(MainCommand::RedrawMenu);
}

void TfmMain::ShowMenu_PIC()
{
    const TCatalogue &c = catalogue();
    const int g = orderingState().iSelMenuGroup;
    // Only redraws pictures on tiles that already exist. An invalid group leaves them as they are.
    if (!validGroup(g))
        return;
    const QPixmap touch2 = loadPicture(img(QStringLiteral("Touch2.png")), QStringLiteral("ShowMenu_PIC"));
    const QList<QWidget *> pics = controlsWithHint(this, QStringLiteral("F_MENU"));
    for (int s = 1; s <= grid::kSlotsPerPage; ++s) {
        const int n = grid::itemNumber(iPage, s);
        // The loop walks the same page slots as ShowMenu, so it touches only items that got a
        // tile.
        if (n > cat::kItems || c.menuName[g][n].isEmpty())
            continue;
        for (QWidget *w : pics) {
            if (tagOf(w) != n)
                continue;
            const QString file = QStringLiteral("GMZ_image/") + c.menuimage[g][n];
            QPixmap p = !c.menuimage[g][n].isEmpty() && pictureExists(file)
                            ? loadPicture(file, QStringLiteral("ShowMenu_PIC"))
                            : QPixmap();
            // Passes an empty second argument, where ShowMenu passes the item name.
            static_cast<ClickLabel *>(w)->setPicture(p.isNull() ? touch2 : p, QString());
            break; // the first one is the tile picture; the cover comes after it
        }
    }
}

void TfmMain::ShowMenu_close()
{
    const TKioskSettings &k = kioskSettings();
    const TCatalogue &c = catalogue();
    const TLanguage &l = m_order.words().tables();
    const int g = orderingState().iSelMenuGroup;
    if (!validGroup(g))
        return;
    // Rewrites only the price texts of the tiles on view, for stock changes. Covers and badges
    // stay as ShowMenu drew them.
    const QList<QWidget *> amounts = controlsWithHint(this, QStringLiteral("F_AMOUNT"));
    for (QWidget *w : amounts) {
        const int n = tagOf(w);
        // Tags outside the item range are skipped rather than used as indexes.
        if (n < 1 || n > cat::kItems)
            continue;
        static_cast<QLabel *>(w)->setText(grid::soldOutText(c, k, g, n)
                                              ? l.sMSG_ARRAY[DSP_MSG_SOLDOUT_STRING]
                                              : grid::priceText(c.menuAmount[g][n], l.sMSG_ARRAY[DSP_MSG_WON_STRING]));
    }
}

void TfmMain::showSoldOut()
{
    // The text comes from the tables of the language on view. It blinks on the message line and is
    // also told to the barrier-free mode.
    const QString text = m_order.words().tables().sMSG_ARRAY[DSP_MSG_SOLDOUT];
    SetMSG(text, true);
    accessMode().tell(this, text);
}

void TfmMain::showRefusal(const QString &text)
{
    // A refusal, unlike a sold-out notice, is also written to the error log.
    SetErrorLog(text);
    SetMSG(text, true);
    accessMode().tell(this, text);
}

void TfmMain::soldOutTouched()
{
    // The touch sound and the timeout reset come first, so a touch on a cover counts as activity
    // like any other tile touch.
    m_s.devices->PlayVoice(Voice::Touch);
    m_s.devices->TimeOutReset();
    showSoldOut();
}

void TfmMain::ShapeBorderClear()
{
    // Resets only the grid frames (hints starting with 'F') whose pen is black, giving them the
    // configured border colour. Frames with other pens are left alone.
    const QColor border = colourOf(kioskSettings().cMenuShapeBorderColor);
    for (QObject *o : children())
        if (auto *f = qobject_cast<ShapeFrame *>(o);
            f && hintOf(f).startsWith(QLatin1Char('F')) && f->penColour() == Qt::black)
            f->setPenColour(border);
}
