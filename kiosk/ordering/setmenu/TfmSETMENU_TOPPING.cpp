/*
 * Two set-menu topping screens are built on SetMenuFrame. TfmSETMENU_TOPPING lets the customer add
 * toppings with a quantity stepper, and closes with Done or Cancel. TfmSETMENU_SEL_N_TOPPING shows
 * the chosen set's amount, adds the toppings' extra, and closes only through its Add to order key.
 * Both follow the same path. FormShow builds a ToppingRules for the group, and each tile touch is
 * judged by that rules object; a new line gets its click routed to SelMenuProc. Every change then
 * runs GetTotal, which refreshes the labels and the topping lines from the rules object.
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

// ---------------------------------------------------------------- TfmSETMENU_TOPPING

TfmSETMENU_TOPPING::TfmSETMENU_TOPPING(QWidget *parent)
    : SetMenuFrame(parent)
{
    setObjectName(QStringLiteral("fmSETMENU_TOPPING"));
    // The background has a second image for the English screen, so the layout follows the language
    // that shownWord also follows.
    setBackground(catalogue().img_SET_TOPPING, catalogue().img_SET_TOPPING_en);
    linfo2 = guideLine(QRect(0, 226, 1048, 56));
    linfo2->setObjectName(QStringLiteral("linfo2"));
    lMSG->setText(shownWord("주문하신 내역을 확인하시고 [완료]를 눌러주세요.", "Check your order and touch [Done]."));
    // The stepper hands its touch position to Image3MouseUp, which turns it into a step of the
    // quantity.
    Image3 = qtyStepper([this](int x) { Image3MouseUp(x); });
    Image4 = button({715, 1757, 179, 150}, {}, shownWord("완료", "Done"));
    Image6 = button({901, 1757, 171, 152}, {}, shownWord("취소", "Cancel"));
    Image6->setProperty("accessBack", true); // by keys, the screen returned to is named
    connect(Image4, &ClickLabel::clicked, this, &TfmSETMENU_TOPPING::Image4Click);
    connect(Image6, &ClickLabel::clicked, this, &TfmSETMENU_TOPPING::Image6Click);
}

// The rules object is made anew each time the screen opens, so nothing from an earlier visit
// carries over.
void TfmSETMENU_TOPPING::FormShow()
{
    openHeader();
    // The quantity is capped at the smaller of 9 and maxQty; for example, maxQty 12 gives 9 and
    // maxQty 4 gives 4.
    rules = std::make_unique<ToppingRules>(catalogue(), iSetGroupNo3, std::min(9, maxQty), true, kSteps);
    ShowMenu();
}

void TfmSETMENU_TOPPING::ShowMenu()
{
    linfo2->setText(setMenuGuide(1));
    lMSG->clear();
    buildTiles(iSetGroupNo3, true, false, [this](int i) { menuClick(i); });
}

// A touch that ToppingRules does not take changes nothing: no line is added, no totals are redrawn
// and the message stays.
void TfmSETMENU_TOPPING::menuClick(int i)
{
    TimeOutReset();
    const ToppingRules::Touch t = rules->touch(i, true);
    if (!toppingTaken(t))
        return;
    // Only a touch judged NewLine adds a line; other taken touches only change counts, which
    // GetTotal shows again through syncToppingLines.
    if (t == ToppingRules::NewLine) {
        addToppingLine(iSetGroupNo3, i, false)->OnClick = [this](TfrmMenuSet *l) { SelMenuProc(l); };
    }
    GetTotal();
    lMSG->setText(setMenuGuide(4));
}

// The totals are redrawn only when takeToppingButton reports that the line's touch changed
// something.
void TfmSETMENU_TOPPING::SelMenuProc(TfrmMenuSet *line)
{
    if (takeToppingButton(*rules, line))
        GetTotal();
}

// The quantity, the extra amount and the lines are all read from rules, so rules must exist;
// FormShow creates it before any touch can arrive.
void TfmSETMENU_TOPPING::GetTotal()
{
    showQty(rules->qty);
    showAmounts(rules->extra());
    syncToppingLines(*rules);
    // the done key's face follows whether a topping is taken: drawn again only when that changes
    // (a face drawn anew drops the look the barrier-free mode gave it)
    const QVariant before = Image4->property("NoTopping");
    // On the first call the property is not yet set, so the face is always drawn once; after that
    // it is drawn only when APROD turns empty or non-empty.
    if (before.isValid() && before.toBool() == APROD.isEmpty())
        return;
    if (APROD.isEmpty())
        Image4->setPicture(loadPicture(QStringLiteral("image/K_BTN_NO.png"), objectName()), shownWord("완료", "Done"));
    else
        Image4->setPicture(QPixmap(), shownWord("완료", "Done"));
    Image4->setProperty("NoTopping", APROD.isEmpty());
}

void TfmSETMENU_TOPPING::Image3MouseUp(int x)
{
    // A zero step, or a quantity that rules->setQty refuses, leaves the screen as it is.
    const int d = stepperDelta(x);
    if (d != 0 && rules->setQty(rules->qty + d))
        GetTotal();
}

void TfmSETMENU_TOPPING::Image4Click()
{
    TimeOutReset();
    // Result 1 tells the caller Done and result 2 tells it Cancel; the caller reads these codes.
    done(1);
}

void TfmSETMENU_TOPPING::Image6Click()
{
    done(2);
}

// ---------------------------------------------------------------- TfmSETMENU_SEL_N_TOPPING

TfmSETMENU_SEL_N_TOPPING::TfmSETMENU_SEL_N_TOPPING(QWidget *parent)
    : SetMenuFrame(parent)
{
    setObjectName(QStringLiteral("fmSETMENU_SEL_N_TOPPING"));
    setBackground(catalogue().img_SET_SEL_N_TOPPING, catalogue().img_SET_SEL_N_TOPPING_en);
    Image2->setGeometry(72, 26, 250, 240);
    lStockName->setGeometry(384, 26, 688, 142);
    lOPT = new QLabel(this);
    lOPT->setGeometry(384, 174, 688, 27);
    lOPT->setWordWrap(true);
    lAmount->setGeometry(640, 198, 408, 71);
    SB2->setGeometry(0, 432, 1080, 1050);
    lMSG->setGeometry(24, 1518, 1048, 56);
    lMSG->setText(shownWord("추가로 주문하실 세트메뉴가 있는지 확인하시고 [주문담기]를 눌러주세요.",
                            "Add more if you like, then touch [Add to order]."));
    lQTY->hide();
    auto total = [this](int top) {
        auto *l = new QLabel(this);
        l->setGeometry(728, top, 320, 49);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return l;
    };
    lTotal1 = total(1581);
    lTotal2 = total(1637);
    lTotal->setGeometry(728, 1693, 320, 49);
    Image4 = button({723, 1768, 325, 121}, {}, shownWord("주문담기", "Add to order"));
    connect(Image4, &ClickLabel::clicked, this, &TfmSETMENU_SEL_N_TOPPING::Image4Click);
}

void TfmSETMENU_SEL_N_TOPPING::FormShow()
{
    // Any quantity below 1 is raised to 1; for example, 0 becomes 1.
    const int q = std::max(1, qty()); // handed in by the caller
    openHeader();
    showQty(q);
    lOPT->setText(sSet);
    lAmount->setText(amountText(iSetOrderAmount));
    // lTotal1 holds the set's own amount, lTotal2 the toppings' extra and lTotal their sum; before
    // any topping, the sum equals the set amount.
    lTotal1->setText(amountText(iSetOrderAmount));
    lTotal->setText(amountText(iSetOrderAmount));
    rules = std::make_unique<ToppingRules>(catalogue(), iSetGroupNo3, q, true, maxLines);
    // The quantity is passed to the constructor and then set again through setQty.
    rules->setQty(q);
    ShowMenu();
    lMSG->setText(lang().sMSG_ARRAY_COMMON[DSP_MSG_COMMON_SETMENU_SELECT_N_TOP]);
}

void TfmSETMENU_SEL_N_TOPPING::ShowMenu()
{
    buildTiles(
        iSetGroupNo3, false, true, [this](int i) { menuClick(i); }, 10, true);
}

void TfmSETMENU_SEL_N_TOPPING::menuClick(int i)
{
    TimeOutReset();
    const ToppingRules::Touch t = rules->touch(i, false);
    if (!toppingTaken(t))
        return;
    if (t == ToppingRules::NewLine) {
        addToppingLine(iSetGroupNo3, i, false)->OnClick = [this](TfrmMenuSet *l) { SelMenuProc(l); };
    }
    GetTotal();
}

void TfmSETMENU_SEL_N_TOPPING::SelMenuProc(TfrmMenuSet *line)
{
    if (takeToppingButton(*rules, line))
        GetTotal();
}

// The extra is stored in SetOrderAmount for the caller. The sum is formed in qint64 so that set
// amount plus extra cannot overflow int.
void TfmSETMENU_SEL_N_TOPPING::GetTotal()
{
    const int extra = rules->extra();
    lTotal2->setText(amountText(extra));
    SetOrderAmount = extra;
    lTotal->setText(amountText(qint64(iSetOrderAmount) + extra));
    syncToppingLines(*rules);
}

void TfmSETMENU_SEL_N_TOPPING::Image4Click()
{
    // a topping line is wanted, unless none can be taken at all: the dialog has no other way out
    if (rules && (rules->created > 0 || !rules->takeable()))
        done(1);
}
