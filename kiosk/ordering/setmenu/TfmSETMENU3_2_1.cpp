/*
 * Runs a three-part set dialog. The first two parts are rows of single-choice tiles drawn straight
 * on the form for groups iSetGroupNo1 and iSetGroupNo2; the third is a topping grid for
 * iSetGroupNo3 in SB2. Set321Rules, created on the first show, holds the step, quantity and
 * topping counts. Every touch goes to the rules first, and the widgets are then redrawn from them,
 * with GetTotal refreshing quantity, amounts and topping lines. Showinit draws whatever step the
 * rules report; Done closes with 1 only at step 3.
 */
#include "core/settings/KioskSettings.h"
#include "core/settings/Language.h"
#include "core/catalogue/Catalogue.h"
#include "core/devices/InactivityWatchdog.h"
#include "core/widgets/ScreenWidgets.h"
#include "cart/CartTotals.h"
#include "ordering/cart/TfrmMenuSet.h"
#include "ordering/setmenu/SetMenuDialogs.h"

#include <QScrollArea>

using namespace setmenu;

namespace {
// Index 3 is the top of the row-1 tiles, index 4 the top of the row-2 tiles, and index 5 the gap
// between neighbouring tiles.
constexpr int cSetMenu3_2_1_Rect1[6] = {0, 120, 120, 292, 422, 8};
} // namespace

TfmSETMENU3_2_1::TfmSETMENU3_2_1(QWidget *parent)
    : SetMenuFrame(parent)
{
    setObjectName(QStringLiteral("fmSETMENU3_2_1"));
    setBackground(catalogue().img_SET_3_2_1, catalogue().img_SET_3_2_1_en);
    lInfo1 = guideLine(QRect(16, 224, 1048, 56));
    lInfo1->setObjectName(QStringLiteral("lInfo1"));
    linfo2 = guideLine(QRect(16, 548, 1048, 56));
    linfo2->setObjectName(QStringLiteral("linfo2"));
    SB2->setGeometry(0, 610, 1080, 872);
    lMSG->setText(shownWord("주문하신 내역을 확인하시고 [완료]를 눌러주세요.", "Check your order and touch [Done]."));
    Image3 = qtyStepper([this](int x) { Image3MouseUp(x); });
    Image4 = button({716, 1757, 176, 152}, {}, shownWord("완료", "Done"));
    Image7 = button({901, 1757, 171, 72}, {}, shownWord("처음부터", "Start again"));
    Image6 = button({901, 1840, 171, 69}, {}, shownWord("이전화면", "Back to menu"));
    Image6->setProperty("accessBack", true); // by keys, the screen returned to is named
    connect(Image4, &ClickLabel::clicked, this, &TfmSETMENU3_2_1::Image4Click);
    connect(Image6, &ClickLabel::clicked, this, &TfmSETMENU3_2_1::Image6Click);
    connect(Image7, &ClickLabel::clicked, this, &TfmSETMENU3_2_1::Image7Click);
    // There is one frame per row to mark its chosen tile. The frames let touches through so the
    // tile under them still gets them.
    for (ShapeFrame **s : {&Shape1, &Shape2}) {
        *s = new ShapeFrame(this);
        (*s)->setColours(Qt::transparent, Qt::blue, 4);
        (*s)->setAttribute(Qt::WA_TransparentForMouseEvents);
        (*s)->setProperty("accessChosen", true); // the frame of the option chosen
        (*s)->hide();
    }
}

void TfmSETMENU3_2_1::FormShow()
{
    openHeader();
    // The group numbers are only set by the caller after construction, so the rules are built
    // here. The quantity is capped at 9 or at the room left, whichever is smaller.
    rules = std::make_unique<Set321Rules>(catalogue(), iSetGroupNo1, iSetGroupNo2, iSetGroupNo3, std::min(9, maxQty));
    Showinit(1);
}

void TfmSETMENU3_2_1::Showinit(int step)
{
    // A step outside 1 to 3 only restarts the inactivity count and draws nothing.
    TimeOutReset();
    if (step == 1 || step == 2)
        ShowMenuStep(step);
    else if (step == 3)
        ShowMenu();
}

int TfmSETMENU3_2_1::tileWidth(int row) const
{
    // A group with more than 8 options gets narrower tiles. Ten tiles at 100 take 10 x 100 + 10 x
    // 8 = 1080, the form's width; at 120 they would need 1280.
    return optionCount(catalogue(), row == 1 ? iSetGroupNo1 : iSetGroupNo2, 10) > 8 ? 100 : 120;
}

void TfmSETMENU3_2_1::ShowMenuStep(int row)
{
    const TCatalogue &c = catalogue();
    const TKioskSettings &k = kioskSettings();
    const int g = row == 1 ? iSetGroupNo1 : iSetGroupNo2;
    const QString hint = row == 1 ? QStringLiteral("F_SET1") : QStringLiteral("F_SET2");
    lInfo1->setText(setMenuGuide(row));
    linfo2->clear();
    lMSG->clear();
    // The row's old tiles, captions and covers are discarded first, so drawing a row again never
    // stacks widgets.
    for (QWidget *w : controlsWithHint(this, hint))
        discardControl(w);
    const int width = tileWidth(row), top = cSetMenu3_2_1_Rect1[row == 1 ? 3 : 4];
    for (int j = 1; j <= 10; ++j) {
        if (!hasOption(c, g, j))
            continue;
        // Positions follow the option number, so a missing option leaves a gap. For width 120: j=1
        // starts at 8 and j=2 at 136.
        const int left = (j - 1) * width + cSetMenu3_2_1_Rect1[5] * j;
        auto *pic = new ClickLabel(this);
        pic->setGeometry(left, top, width, 84);
        pic->setScaledContents(true);
        const QString file = QStringLiteral("GMZ_image/") + c.SetMenuImage[g][j];
        pic->setPicture(!c.SetMenuImage[g][j].isEmpty() && pictureExists(file)
                            ? loadPicture(file, objectName())
                            : loadPicture(QStringLiteral("image/Touch2.png"), objectName()));
        setHintTag(pic, hint, j);
        auto *cap = new ClickLabel(this);
        cap->setGeometry(left, top + 84, width, 36);
        cap->setAlignment(Qt::AlignCenter);
        cap->setWordWrap(true);
        QFont f(k.sMenuNameFont);
        f.setPointSize(14);
        cap->setFont(f);
        const bool closed = soldOut(c, g, j, k.useJaegoClose);
        QString text = optionName(g, j, Words::customer().english());
        if (c.SetMenuAmount[g][j] > 0)
            text += QLatin1Char('\n') + amountText(c.SetMenuAmount[g][j]);
        // A sold-out tile shows the sold-out words in place of its name and price.
        cap->setText(closed ? lang().sMSG_ARRAY[DSP_MSG_SOLDOUT_STRING] : text);
        setHintTag(cap, hint, j);
        // one stop for the keys and a screen reader: the picture, named by its caption (a
        // sold-out one with the option's own name too)
        pic->setAccessibleName(closed ? optionName(g, j, Words::customer().english()) + QStringLiteral(", ")
                                            + cap->text().simplified()
                                      : cap->text().simplified());
        cap->setProperty("accessSkip", true);
        for (ClickLabel *w : {pic, cap}) {
            connect(w, &ClickLabel::clicked, this, [this, row, j] { menuGroupClick(row, j); });
            w->show();
        }
        if (closed) {
            auto *cover = new QLabel(this);
            cover->setGeometry(left, top, width, 120);
            cover->setScaledContents(true);
            cover->setPixmap(loadPicture(QStringLiteral("image/closing.png"), objectName()));
            if (cover->pixmap().isNull())
                cover->setStyleSheet(QStringLiteral("background: rgba(0,0,0,90)"));
            setHintTag(cover, hint, j);
            cover->setProperty("SoldOut", true);
            // a touch on the cover reaches the tile under it, which refuses it with the sold-out words
            cover->setAttribute(Qt::WA_TransparentForMouseEvents);
            cover->show();
        }
    }
}

void TfmSETMENU3_2_1::menuGroupClick(int row, int j)
{
    // The step before the touch is kept so the screen is only redrawn when the choice moved the
    // rules on. A new choice in a row already chosen just moves the frame.
    const int before = rules->iStep;
    if (!rules->chooseRow(row, j))
        return;
    const int g = row == 1 ? iSetGroupNo1 : iSetGroupNo2;
    const int width = tileWidth(row), top = cSetMenu3_2_1_Rect1[row == 1 ? 3 : 4];
    ShapeFrame *shape = row == 1 ? Shape1 : Shape2;
    // The frame sits 2 pixels outside the tile on each side. It uses the same x as the tile (gap 8
    // x j), is 4 wider, and is 120 + 4 high.
    shape->setGeometry((j - 1) * width + 8 * j - 2, top - 2, width + 4, 124);
    shape->show();
    shape->raise();
    const QString hint = row == 1 ? QStringLiteral("F_SET1") : QStringLiteral("F_SET2");
    // the framed choice is the selected one for the voice and a screen reader
    for (QWidget *w : controlsWithHint(this, hint))
        if (!w->property("accessSkip").toBool())
            w->setProperty("accessSelected", w->property("Tag").toInt() == j);
    const TCatalogue &c = catalogue();
    // Each row has one option line (F_SET1 or F_SET2). A later choice in that row renames and
    // reprices this line instead of adding another.
    TfrmMenuSet *line = optionLine(hint);
    if (!line)
        line = addOptionLine(hint, optionName(g, j, Words::customer().english()), j, g, 0, true);
    line->lMenuName->setText(optionName(g, j, Words::customer().english()));
    line->setProperty("Tag", j);
    line->iAmount = optionAmount(c, g, j);
    if (rules->iStep != before)
        Showinit(rules->iStep);
    GetTotal();
}

void TfmSETMENU3_2_1::ShowMenu()
{
    linfo2->setText(setMenuGuide(3));
    lMSG->clear();
    buildTiles(iSetGroupNo3, true, true, [this](int i) { menuClick(i); });
}

void TfmSETMENU3_2_1::menuClick(int i)
{
    TimeOutReset();
    // The second argument asks the rules for a touch on the topping grid; toppingTaken shows the
    // words for a refusal.
    const ToppingRules::Touch t = rules->toppings.touch(i, true);
    if (!toppingTaken(t))
        return;
    // Only a topping new to the set gets a line of its own. A repeated touch raises the count,
    // which syncToppingLines in GetTotal shows on the existing line.
    if (t == ToppingRules::NewLine) {
        addToppingLine(iSetGroupNo3, i, false)->OnClick = [this](TfrmMenuSet *l) { SelMenuProc(l); };
    }
    GetTotal();
    lMSG->setText(setMenuGuide(4));
}

void TfmSETMENU3_2_1::SelMenuProc(TfrmMenuSet *line)
{
    if (takeToppingButton(rules->toppings, line))
        GetTotal();
}

void TfmSETMENU3_2_1::GetTotal()
{
    const int q = rules->qty();
    showQty(q);
    showAmounts(rules->extra());
    // Topping lines are left out here because syncToppingLines prices them by count x qty.
    showLineAmounts(q, QStringLiteral("F_SET3"));
    syncToppingLines(rules->toppings);
}

void TfmSETMENU3_2_1::Image3MouseUp(int x)
{
    const int d = stepperDelta(x);
    // Lifting between the two halves gives 0 and does nothing. A refused quantity (setQty false)
    // leaves the display as it is.
    if (d != 0 && rules->setQty(rules->qty() + d))
        GetTotal();
}

void TfmSETMENU3_2_1::Image4Click()
{
    TimeOutReset();
    // Done before the third step does not close; it blinks the guide of the step still open.
    if (rules->iStep >= 3)
        done(1);
    else
        SetMSG(setMenuGuide(rules->iStep), true);
}

void TfmSETMENU3_2_1::Image6Click()
{
    done(2);
}

void TfmSETMENU3_2_1::Image7Click()
{
    TimeOutReset();
    clearOptionLines();
    clearTiles();
    // Row tiles, captions and sold-out covers sit directly on the form with F_SET hints, so the
    // two clear calls above miss them; they are discarded here.
    for (QWidget *w : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (w->property("Hint").toString().startsWith(QLatin1String("F_SET")))
            discardControl(w);
    Shape1->hide();
    Shape2->hide();
    rules->restart();
    showQty(1);
    // Until the next GetTotal, the header shows one set at its base price.
    lAmount->setText(amountText(qint64(itemPrice())));
    lTotal->setText(lAmount->text());
    SetOrderAmount = 0;
    SetMSG(QString(), false);
    Showinit(1);
}
