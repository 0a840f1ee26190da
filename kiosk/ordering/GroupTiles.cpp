/*
 * Builds the group view's widgets on the form, one tile for each named tab place with a group
 * number in 1..kGroups. The place's number picks the 3x3 cell, so tab order decides the layout.
 * Each tile gets a frame, an optional cover picture and a caption, all tagged with the group
 * number. A touch on the picture or the caption calls onTouch with that group.
 */
#include "ordering/GroupTiles.h"

#include "core/settings/KioskSettings.h"
#include "core/catalogue/Catalogue.h"
#include "ordering/GridRules.h"
#include "ordering/OrderingState.h"
#include "core/widgets/ScreenWidgets.h"

void showGroupTiles(QWidget *form, const std::function<void(int)> &onTouch)
{
    const TKioskSettings &k = kioskSettings();
    const TCatalogue &c = catalogue();
    const int Y = screen::iMenuPositionY;
    const QString coverFile = QStringLiteral("image/closing.png");
    const QPixmap cover =
        pictureExists(coverFile) ? loadPicture(coverFile, QStringLiteral("ShowMenuType_Group")) : QPixmap();
    const grid::TileSize t = grid::tileSize(0);
    for (int i = 1; i <= c.iMenuGroup && i <= cat::kGroups; ++i) {
        const int g = c.MenuGroupIdx[i];
        if (c.MenuGroup[i].isEmpty() || g < 1 || g > cat::kGroups)
            continue;
        const int slot = grid::groupViewSlot(i);
        const QPoint p = grid::cellCorner(0, slot, 21, Y);
        auto *frame = new ShapeFrame(form);
        setHintTag(frame, QStringLiteral("G_SHAPE"), g);
        frame->setColours(colourOf(k.cMenuShapeBrushColor), colourOf(k.cMenuShapeBorderColor), 5);
        // The frame reaches 3 pixels past the cell on each side and spans the picture plus the
        // caption height.
        const QRect box(p.x() - 3, p.y() - 3, t.w + 6, t.h + t.c + 6);
        frame->setGeometry(box);
        frame->show();
        if (!cover.isNull()) {
            auto *pic = new ClickLabel(form);
            setHintTag(pic, QStringLiteral("G_MENU"), g);
            // The picture sits 8 pixels inside the cell corner and ends 10 pixels short of the
            // frame's far edges.
            pic->setGeometry(p.x() + 8, p.y() + 8, t.w - 18, t.h + t.c - 18);
            pic->setPicture(cover);
            QObject::connect(pic, &ClickLabel::clicked, form, [onTouch, g] { onTouch(g); });
            pic->show();
        }
        auto *name = new ClickLabel(form);
        setHintTag(name, QStringLiteral("G_NAME"), g);
        name->setScaledContents(false);
        name->setAlignment(Qt::AlignCenter);
        name->setWordWrap(true);
        QFont f(k.sMenuNameFont);
        f.setPixelSize(pixelsOfPoints(32));
        f.setBold(true);
        name->setFont(f);
        name->setStyleSheet(QStringLiteral("color:black; background:transparent;"));
        name->setText(c.MenuGroup[i]);
        // The caption covers the whole frame box and is made after the picture, so it lies above
        // it among the form's children.
        name->setGeometry(box);
        QObject::connect(name, &ClickLabel::clicked, form, [onTouch, g] { onTouch(g); });
        name->show();
    }
}
