/*
 * Shows every option row of a set at once. Each row is a panel of up to five option keys, with
 * arrows to page through rows that have more than five. SimpleRules owns the selection and the
 * quantity. A touch goes to rules->touch, then ShowMenu2 rebuilds that row's panel so frames and
 * check marks follow the new state, and GetTotal refreshes the header. A row's current page is
 * kept in its left arrow's "Tag" property. Done closes with 1 only when StateOK holds, and Cancel
 * closes with 2.
 */
#include "core/settings/KioskSettings.h"
#include "core/settings/Language.h"
#include "core/catalogue/Catalogue.h"
#include "core/devices/InactivityWatchdog.h"
#include "core/widgets/ScreenWidgets.h"
#include "cart/CartTotals.h"
#include "ordering/setmenu/SetMenuDialogs.h"
#include "access/TouchPart.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QScrollArea>

using namespace setmenu;

TfmSETMENU_SIMPLE::TfmSETMENU_SIMPLE(QWidget *parent)
    : SetMenuFrame(parent)
{
    setObjectName(QStringLiteral("fmSETMENU_SIMPLE"));
    m_cleaningText = false; // this dialog just closes on the reset
    setBackgroundFile(QStringLiteral("KIOSK_SET_SIMPLE.png"));
    Image2->setGeometry(72, 26, 250, 240);
    lStockName->setGeometry(384, 34, 688, 142);
    lQTY->setGeometry(464, 194, 57, 71);
    lAmount->setGeometry(640, 193, 408, 71);
    lMSG->setGeometry(40, 1704, 1008, 56);
    lMSG->setStyleSheet(QStringLiteral("color: red; background: transparent;"));
    lTotal->setGeometry(384, 1818, 320, 49);
    SB2->hide();
    SB->hide();
    Image3 = button({384, 194, 70, 70}, QStringLiteral("image/K_BTN_MINUS.png"), QStringLiteral("-"));
    Image12 = button({536, 194, 70, 70}, QStringLiteral("image/K_BTN_PLUS.png"), QStringLiteral("+"));
    Image3->setAccessibleName(partWords("수량 하나 줄이기", "One less"));
    Image12->setAccessibleName(partWords("수량 하나 늘리기", "One more"));
    Image4 = button({752, 1800, 296, 89}, {}, shownWord("완료", "Done"));
    Image6 = button({43, 1790, 118, 99}, {}, shownWord("취소", "Cancel"));
    Image6->setProperty("accessBack", true); // by keys, the screen returned to is named
    connect(Image3, &ClickLabel::clicked, this, &TfmSETMENU_SIMPLE::Image3Click);
    connect(Image12, &ClickLabel::clicked, this, &TfmSETMENU_SIMPLE::Image12Click);
    connect(Image4, &ClickLabel::clicked, this, &TfmSETMENU_SIMPLE::Image4Click);
    connect(Image6, &ClickLabel::clicked, this, &TfmSETMENU_SIMPLE::Image6Click);
}

void TfmSETMENU_SIMPLE::FormShow()
{
    openHeader();
    lTotal->setText(lAmount->text());
    // The quantity is capped at 100 or at the room left, whichever is smaller.
    rules = std::make_unique<SimpleRules>(catalogue(), idx, std::min(100, maxQty));
    // Row height and gap depend on how many rows there are; rows are stacked from y 440 at a pitch
    // of height + gap.
    const auto [h, gap] = simpleRowMetrics(rules->rows, kioskSettings().iSET_Simple_MenuHeight);
    iSET_Simple_Height = h;
    iSET_Simple_Margin = gap;
    ShowMenu();
    // Lets pending events, such as painting the rows just created, run before returning.
    QCoreApplication::processEvents();
}

int TfmSETMENU_SIMPLE::pages(int row) const
{
    // A row outside 1..rows counts as one page, and so does a row with no options.
    return rules && row >= 1 && row <= rules->rows ? std::max(1, simplePages(rules->items[size_t(row)])) : 1;
}

int TfmSETMENU_SIMPLE::page(int row) const
{
    // Rows of five or fewer options have no arrows, so they always read page 1.
    return leftArrow[size_t(row)] ? leftArrow[size_t(row)]->property("Tag").toInt() : 1;
}

void TfmSETMENU_SIMPLE::ShowMenu()
{
    const TKioskSettings &k = kioskSettings();
    for (int r = 1; r <= rules->rows; ++r) {
        // Example: height 200 and gap 20 put row 1 at 440 and row 2 at 660.
        const int rowTop = 440 + (r - 1) * (iSET_Simple_Height + iSET_Simple_Margin);
        auto *num = new QLabel(this);
        num->setGeometry(8, rowTop + 6, 54, 54);
        num->setScaledContents(true);
        num->setPixmap(loadPicture(QStringLiteral("image/%1num_on.png").arg(r), objectName()));
        if (num->pixmap().isNull())
            num->setText(QString::number(r));
        // Arrows are made only for rows with more than five options. The left one starts hidden on
        // page 1; the right one is shown only when there is a second page.
        if (rules->items[size_t(r)] > 5) {
            leftArrow[size_t(r)] =
                button({124, rowTop + 68, 80, 80}, QStringLiteral("image/MENU_LEFT.png"), QStringLiteral("<"));
            leftArrow[size_t(r)]->setProperty("Hint", QStringLiteral("F_LEFT%1").arg(r));
            leftArrow[size_t(r)]->setProperty("Tag", 1);
            leftArrow[size_t(r)]->hide();
            connect(leftArrow[size_t(r)], &ClickLabel::clicked, this, [this, r] { SwipDown(r); });
            rightArrow[size_t(r)] =
                button({972, rowTop + 68, 80, 80}, QStringLiteral("image/MENU_RIGHT.png"), QStringLiteral(">"));
            rightArrow[size_t(r)]->setProperty("Hint", QStringLiteral("F_RIGHT%1").arg(r));
            rightArrow[size_t(r)]->setProperty("Tag", pages(r));
            rightArrow[size_t(r)]->setVisible(pages(r) > 1);
            connect(rightArrow[size_t(r)], &ClickLabel::clicked, this, [this, r] { SwipUp(r); });
        }
        auto *cap = new QLabel(this);
        cap->setGeometry(64, rowTop + 6, 160, 54);
        cap->setWordWrap(true);
        QFont f(k.sMenuNameFont);
        f.setPointSize(12);
        cap->setFont(f);
        const QString guide = setMenuGuide(r);
        cap->setText(guide.isEmpty() ? QStringLiteral("ADD OPTION %1").arg(r) : guide);
        num->setObjectName(QStringLiteral("lRowNo%1").arg(r));
        cap->setObjectName(QStringLiteral("lRowCaption%1").arg(r));
        // the rows are drawn after the dialog is shown
        num->show();
        cap->show();
        APanel[size_t(r)] = new QWidget(this);
        APanel[size_t(r)]->setGeometry(225, rowTop, 750, iSET_Simple_Height);
        APanel[size_t(r)]->setProperty("Tag", r);
        APanel[size_t(r)]->show();
        ShowMenu2(r, 1);
    }
}

void TfmSETMENU_SIMPLE::ShowMenu2(int row, int pg)
{
    QWidget *panel = APanel[size_t(row)];
    if (!panel)
        return;
    // The whole panel is rebuilt on every redraw, so no key from another page or an earlier state
    // stays behind.
    discardChildren(panel);
    const TCatalogue &c = catalogue();
    const TKioskSettings &k = kioskSettings();
    const int g = rules->group[size_t(row)];
    const int itemH = k.iSET_Simple_MenuHeight;
    // A key is centred vertically when the panel is taller than it.
    const int shapeTop = panel->height() > itemH ? (panel->height() - itemH) / 2 : 0;
    for (int s = 0; s < 5; ++s) {
        // Example: page 2, slot 0 gives item 6. A missing option leaves its slot empty.
        const int item = 5 * (pg - 1) + 1 + s;
        if (!hasOption(c, g, item))
            continue;
        const int left = 140 * s + 8 * (s + 1);
        // The tag packs group and item together: group 3, item 7 gives 3007.
        const int tag = g * 1000 + item;
        const bool on = rules->isOn(row, item);
        auto *shape = new ShapeFrame(panel);
        shape->setGeometry(left, shapeTop, 140, itemH);
        shape->setColours(Qt::white, on ? Qt::blue : QColor(0xc0, 0xc0, 0xc0), on ? 5 : 2);
        setHintTag(shape, QStringLiteral("F_SET%1").arg(row), tag);
        shape->setProperty("accessChosen", on); // the barrier-free look keeps the chosen one's frame
        const bool hasPic = !c.SetMenuImage[g][item].isEmpty();
        int labelTop = shapeTop + 5;
        if (hasPic) {
            auto *pic = new ClickLabel(panel);
            pic->setGeometry(left + 5, shapeTop + 5, 130, 100);
            pic->setScaledContents(true);
            const QString file = QStringLiteral("GMZ_image/") + c.SetMenuImage[g][item];
            pic->setPicture(pictureExists(file) ? loadPicture(file, objectName())
                                                : loadPicture(QStringLiteral("image/Touch2.png"), objectName()));
            setHintTag(pic, QStringLiteral("F_SET%1").arg(row), tag);
            connect(pic, &ClickLabel::clicked, this, [this, row, item] { menuClick(row, item); });
            labelTop = shapeTop + 105;
        }
        // Under a picture the name gets the height left after the 100-pixel picture and a 52-pixel
        // allowance, at least 20; without a picture it gets half the key.
        const int nameH = hasPic ? std::max(20, itemH - 52 - 100) : itemH / 2;
        auto *name = new ClickLabel(panel);
        name->setGeometry(left + 5, labelTop, 130, nameH);
        name->setAlignment(Qt::AlignCenter);
        name->setWordWrap(true);
        name->setText(optionName(g, item, Words::customer().english()));
        QFont f(k.sMenuNameFont);
        // The name keeps one line: 16 points where the key has no picture (12 under one), a long
        // name ("Scorched Rice Soup") smaller until it fits its line.
        f.setPointSize(hasPic ? 12 : 14);
        QFont nameFont = f;
        nameFont.setPointSize(hasPic ? 12 : 16);
        // Example: a 16-point name too wide for 126 pixels drops one point at a time until it
        // fits, stopping at 9.
        while (nameFont.pointSize() > 9 && QFontMetrics(nameFont).horizontalAdvance(name->text()) > name->width() - 4)
            nameFont.setPointSize(nameFont.pointSize() - 1);
        name->setFont(nameFont);
        setHintTag(name, QStringLiteral("F_SET%1").arg(row), tag);
        auto *price = new ClickLabel(panel);
        price->setGeometry(left + 5, labelTop + nameH + (hasPic ? 0 : 10), 130, 30);
        price->setAlignment(Qt::AlignHCenter | (hasPic ? Qt::AlignVCenter : Qt::AlignTop));
        price->setText(QLatin1Char('+') + amountText(optionAmount(c, g, item)));
        price->setFont(f);
        setHintTag(price, QStringLiteral("F_SET%1").arg(row), tag);
        for (ClickLabel *w : {name, price})
            connect(w, &ClickLabel::clicked, this, [this, row, item] { menuClick(row, item); });
        // Check marks appear only on rows numbered above rules->selectRows; the rows up to that
        // number show their choice by the blue frame alone.
        if (row > rules->selectRows && on) {
            auto *check = new QLabel(panel);
            check->setGeometry(left + 140 - 58, shapeTop + 5, 50, 50);
            check->setScaledContents(true);
            check->setPixmap(loadPicture(QStringLiteral("image/CHECK.png"), objectName()));
            if (check->pixmap().isNull())
                check->setText(QStringLiteral("✔"));
            setHintTag(check, QStringLiteral("F_QTY"), item);
        }
    }
    showChildren(panel);
}

void TfmSETMENU_SIMPLE::SwipUp(int row)
{
    // Moves one page forward; on the last page it does nothing.
    if (!leftArrow[size_t(row)] || page(row) >= pages(row))
        return;
    const int pg = page(row) + 1;
    leftArrow[size_t(row)]->setProperty("Tag", pg);
    rightArrow[size_t(row)]->setVisible(pg < pages(row));
    // The left arrow appears from page 2 on and the right one while a later page exists.
    leftArrow[size_t(row)]->setVisible(pg >= 2);
    ShowMenu2(row, pg);
}

void TfmSETMENU_SIMPLE::SwipDown(int row)
{
    if (!leftArrow[size_t(row)] || page(row) <= 1)
        return;
    const int pg = page(row) - 1;
    leftArrow[size_t(row)]->setProperty("Tag", pg);
    rightArrow[size_t(row)]->setVisible(pg < pages(row));
    leftArrow[size_t(row)]->setVisible(pg >= 2);
    ShowMenu2(row, pg);
}

void TfmSETMENU_SIMPLE::menuClick(int row, int item)
{
    lMSG->clear();
    TimeOutReset();
    const int g = rules->group[size_t(row)];
    // Only an option not yet chosen is refused as sold out, so an option already chosen can still
    // be touched after it sells out.
    if (!rules->isOn(row, item) && soldOut(catalogue(), g, item, kioskSettings().useJaegoClose)) {
        SetMSG(lang().sMSG_ARRAY[DSP_MSG_SOLDOUT], false);
        return;
    }
    // The rules refused the touch; the full message is shown only when the option exists in the
    // group.
    if (!rules->touch(row, item)) {
        if (hasOption(catalogue(), g, item))
            SetMSG(toppingsFullText(), false);
        return;
    }
    // iSetGroupNo3 ends up holding the group of the last row touched.
    iSetGroupNo3 = rules->group[size_t(row)];
    ShowMenu2(row, page(row)); // pens and check marks follow the selection
    GetTotal();
}

void TfmSETMENU_SIMPLE::GetTotal()
{
    rules->GetTotal();
    showQty(rules->qty);
    showAmounts(rules->extra());
}

void TfmSETMENU_SIMPLE::Image3Click()
{
    rules->setQty(rules->qty - 1); // the recomputation runs at 1 as well
    GetTotal();
}

void TfmSETMENU_SIMPLE::Image12Click()
{
    // The result of setQty is not checked; GetTotal recomputes whether or not the quantity
    // changed.
    rules->setQty(rules->qty + 1);
    GetTotal();
}

void TfmSETMENU_SIMPLE::Image4Click()
{
    // When StateOK does not hold, the dialog stays open and asks for an option to be chosen.
    if (StateOK())
        done(1);
    else
        lMSG->setText(lang().sMSG_ARRAY_COMMON[DSP_MSG_COMMON_SELECT_OPTION]);
}

void TfmSETMENU_SIMPLE::Image6Click()
{
    done(2);
}
