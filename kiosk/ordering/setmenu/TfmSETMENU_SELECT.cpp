/*
 * Holds two step-by-step set dialogs driven by StepRules, which show one option group at a time
 * and add a line per choice. TfmSETMENU_SELECT moves to the next group through Timer2 and closes
 * with 1 the moment the last step is taken. TfmSETMENU_SEL_N waits for Add to order instead, uses
 * separate minus and plus buttons with a cap of 100, and keeps iTotal for the topping dialog run
 * after it. In both, takeStepChoice refuses sold-out options, and stepBack either removes the last
 * choice or closes with 2 at the first step.
 */
#include "core/settings/KioskSettings.h"
#include "core/settings/Language.h"
#include "core/catalogue/Catalogue.h"
#include "core/devices/InactivityWatchdog.h"
#include "core/widgets/ScreenWidgets.h"
#include "core/devices/VoicePrompt.h"
#include "cart/CartTotals.h"
#include "ordering/cart/TfrmMenuSet.h"
#include "ordering/setmenu/SetMenuDialogs.h"
#include "access/AccessMode.h"
#include "access/TouchPart.h"

#include <QScrollArea>

using namespace setmenu;

// ---------------------------------------------------------------- TfmSETMENU_SELECT

TfmSETMENU_SELECT::TfmSETMENU_SELECT(QWidget *parent)
    : SetMenuFrame(parent)
{
    setObjectName(QStringLiteral("fmSETMENU_SELECT"));
    setBackground(catalogue().img_SET_SELECT, catalogue().img_SET_SELECT_en);
    lInfo1 = guideLine(QRect(16, 224, 1048, 56));
    lInfo1->setObjectName(QStringLiteral("lInfo1"));
    Image3 = qtyStepper([this](int x) { Image3MouseUp(x); });
    Image4 = button({719, 1760, 176, 152}, {}, shownWord("이전", "Back"));
    Image7 = button({901, 1757, 171, 72}, {}, shownWord("처음부터", "Start again"));
    Image6 = button({901, 1840, 171, 69}, {}, shownWord("이전화면", "Back to menu"));
    Image6->setProperty("accessBack", true); // by keys, the screen returned to is named
    connect(Image4, &ClickLabel::clicked, this, &TfmSETMENU_SELECT::Image4Click);
    connect(Image6, &ClickLabel::clicked, this, &TfmSETMENU_SELECT::Image6Click);
    connect(Image7, &ClickLabel::clicked, this, &TfmSETMENU_SELECT::Image7Click);
    // Timer2 delays the next group's tiles after a choice. ShowMenu stops it, so each choice
    // causes one redraw.
    connect(&Timer2, &QTimer::timeout, this, &TfmSETMENU_SELECT::ShowMenu);
}

void TfmSETMENU_SELECT::FormShow()
{
    openHeader();
    lTotal->setText(lAmount->text());
    rules = std::make_unique<StepRules>(catalogue(), idx, StepRules::Select, std::min(9, maxQty));
    // The message starts with the number of steps to choose.
    lMSG->setText(QString::number(rules->cnt) + lang().sMSG_ARRAY[DSP_MSG_SETMENU_SELECT]);
    ShowMenu();
}

void TfmSETMENU_SELECT::ShowMenu()
{
    Timer2.stop();
    // The group follows the rules' current step, so after a step back the earlier group is drawn
    // again.
    iSetGroupNo = rules->currentGroup();
    lInfo1->setText(setMenuGuide(rules->iStep));
    buildTiles(iSetGroupNo, true, false, [this](int i) { menuClick(i); });
    // the next step's choices came: the voice says what to choose now
    accessMode().tell(this, lInfo1->text());
}

void TfmSETMENU_SELECT::menuClick(int i)
{
    int g = 0;
    if (!takeStepChoice(rules.get(), i, g))
        return;
    addToppingLine(g, i, true);
    GetTotal();
    // The last choice closes the dialog at once; Timer2 is not started, so no redraw follows.
    if (rules->complete()) {
        done(1);
        return;
    }
    Timer2.start();
    lMSG->setText(lang().sMSG_ARRAY[DSP_MSG_SETMENU_BTN_MSG]);
}

void TfmSETMENU_SELECT::GetTotal()
{
    showQty(rules->qty);
    showAmounts(rules->extra());
    showLineAmounts(rules->qty);
}

void TfmSETMENU_SELECT::Image3MouseUp(int x)
{
    if (!rules)
        return;
    const int d = stepperDelta(x);
    if (d != 0 && rules->setQty(rules->qty + d))
        GetTotal();
}

void TfmSETMENU_SELECT::Image4Click()
{
    // At the first step, stepBack has already closed the dialog with 2, so nothing else may run.
    if (!stepBack(rules.get()))
        return;
    ShowMenu();
    GetTotal();
    if (rules->iStep == 1)
        lMSG->setText(QString::number(rules->cnt) + lang().sMSG_ARRAY[DSP_MSG_SETMENU_SELECT]);
}

void TfmSETMENU_SELECT::Image6Click()
{
    done(2);
}

void TfmSETMENU_SELECT::Image7Click()
{
    TimeOutReset();
    clearOptionLines();
    clearTiles();
    // The rules restart before GetTotal, so the header shows one set at its base price again
    // before the first group is redrawn.
    rules->restart();
    GetTotal();
    ShowMenu();
    SetMSG(QString::number(rules->cnt) + lang().sMSG_ARRAY[DSP_MSG_SETMENU_SELECT], false);
}

// ---------------------------------------------------------------- TfmSETMENU_SEL_N

TfmSETMENU_SEL_N::TfmSETMENU_SEL_N(QWidget *parent)
    : SetMenuFrame(parent)
{
    setObjectName(QStringLiteral("fmSETMENU_SEL_N"));
    setBackground(catalogue().img_SET_SEL_N, catalogue().img_SET_SEL_N_en);
    Image2->setGeometry(72, 26, 240, 250);
    lStockName->setGeometry(384, 35, 680, 153);
    lQTY->setGeometry(460, 194, 70, 71);
    lAmount->setGeometry(612, 194, 452, 71);
    SB2->setGeometry(0, 432, 1080, 1070);
    lTotal->setGeometry(832, 1580, 224, 49);
    Image3 = button({384, 194, 70, 70}, QStringLiteral("image/K_BTN_MINUS.png"), QStringLiteral("-"));
    Image8 = button({536, 194, 70, 70}, QStringLiteral("image/K_BTN_PLUS.png"), QStringLiteral("+"));
    Image3->setAccessibleName(partWords("수량 하나 줄이기", "One less"));
    Image8->setAccessibleName(partWords("수량 하나 늘리기", "One more"));
    Image4 = button({719, 1656, 337, 95}, {}, shownWord("이전", "Back"));
    Image7 = button({724, 1773, 332, 116}, {}, shownWord("주문담기", "Add to order"));
    connect(Image3, &ClickLabel::clicked, this, &TfmSETMENU_SEL_N::Image3Click);
    connect(Image8, &ClickLabel::clicked, this, &TfmSETMENU_SEL_N::Image8Click);
    connect(Image4, &ClickLabel::clicked, this, &TfmSETMENU_SEL_N::Image4Click);
    connect(Image7, &ClickLabel::clicked, this, &TfmSETMENU_SEL_N::Image7Click);
    // When a choice completed the set, the tick plays the add-to-order prompt; ShowMenu then
    // leaves the grid empty because no step is left.
    connect(&Timer2, &QTimer::timeout, this, [this] {
        if (rules && rules->complete() && playVoice)
            playVoice(Voice::PressAdd);
        ShowMenu();
    });
}

void TfmSETMENU_SEL_N::FormShow()
{
    openHeader();
    lTotal->setText(lAmount->text());
    lMSG->clear();
    // Same rules as the single-select dialog, but in SelN mode and with the quantity capped at
    // 100.
    rules = std::make_unique<StepRules>(catalogue(), idx, StepRules::SelN, std::min(100, maxQty));
    GetTotal(); // iTotal holds the price even when nothing is chosen (a set without steps)
    ShowMenu();
}

void TfmSETMENU_SEL_N::ShowMenu()
{
    Timer2.stop();
    // The tiles are cleared before the completeness check, so a finished set shows an empty grid.
    clearTiles();
    if (!rules || rules->complete())
        return;
    iSetGroupNo = rules->currentGroup();
    buildTiles(iSetGroupNo, true, false, [this](int i) { menuClick(i); });
}

void TfmSETMENU_SEL_N::menuClick(int i)
{
    int g = 0;
    if (!takeStepChoice(rules.get(), i, g))
        return;
    const TCatalogue &c = catalogue();
    // Each choice becomes an F_SET1 line carrying the option's own price.
    TfrmMenuSet *line = addOptionLine(QStringLiteral("F_SET1"), optionName(g, i, Words::customer().english()), i, g,
                                      optionAmount(c, g, i), true);
    GetTotal();
    if (rules->complete())
        lMSG->setText(lang().sMSG_ARRAY_COMMON[DSP_MSG_COMMON_SETMENU_ORDER]);
    Timer2.start();
}

void TfmSETMENU_SEL_N::GetTotal()
{
    showQty(rules->qty);
    showAmounts(rules->extra());
    // Example: qty 2, price 5000 and extra 1000 give iTotal 11000. The int conversion drops any
    // fraction.
    iTotal = int(double(rules->qty) * itemPrice() + rules->extra());
    showLineAmounts(rules->qty);
}

void TfmSETMENU_SEL_N::Image3Click()
{
    if (rules && rules->setQty(rules->qty - 1))
        GetTotal();
}

void TfmSETMENU_SEL_N::Image8Click()
{
    if (rules && rules->setQty(rules->qty + 1))
        GetTotal();
}

void TfmSETMENU_SEL_N::Image4Click()
{
    if (!stepBack(rules.get()))
        return;
    ShowMenu();
    GetTotal();
}

void TfmSETMENU_SEL_N::Image7Click()
{
    // Add to order is only taken once every step is chosen; otherwise the customer is told to
    // finish choosing, with a voice prompt when one is set.
    if (rules && rules->complete()) {
        done(1);
        return;
    }
    lMSG->setText(lang().sMSG_ARRAY_COMMON[DSP_MSG_COMMON_COMPLETE_CHOICE]);
    if (playVoice)
        playVoice(Voice::ChooseAndAdd);
}
