#pragma once

#include "ordering/setmenu/SetMenuFrame.h"
#include "cart/SetMenuRules.h"

#include <memory>

class ShapeFrame;

// Step by step: one option per step, closes by itself after the last step.
class TfmSETMENU_SELECT : public SetMenuFrame
{
    Q_OBJECT
public:
    explicit TfmSETMENU_SELECT(QWidget *parent = nullptr);
    int idx = 0;
    int iSetGroupNo = 0;
    int maxQty = 9; // the caller lowers it to the room left for the item
    QLabel *lInfo1;
    ClickLabel *Image3, *Image4, *Image6, *Image7;
    std::unique_ptr<setmenu::StepRules> rules;

    int vStep(int k) const { return rules ? rules->vStep[size_t(k)] : 0; }
    void FormShow() override;
    void ShowMenu();
    void menuClick(int i);
    void GetTotal();
    void Image3MouseUp(int x);
    void Image4Click(); // back
    void Image6Click(); // cancel
    void Image7Click(); // restart
};

// Select-N: one option per step, confirmed with a button; quantity up to 100.
class TfmSETMENU_SEL_N : public SetMenuFrame
{
    Q_OBJECT
public:
    explicit TfmSETMENU_SEL_N(QWidget *parent = nullptr);
    int idx = 0;
    int iSetGroupNo = 0;
    int iTotal = 0;
    int maxQty = 100;
    ClickLabel *Image3, *Image8, *Image4, *Image7;
    std::unique_ptr<setmenu::StepRules> rules;

    int vStep(int k) const { return rules ? rules->vStep[size_t(k)] : 0; }
    void FormShow() override;
    void ShowMenu();
    void menuClick(int i);
    void GetTotal();
    void Image3Click();
    void Image8Click();
    void Image4Click(); // back
    void Image7Click(); // confirm

    std::function<void(int)> playVoice; // prompts 227 and 228
};

// Toppings of the set's first option group, each with its own count.
class TfmSETMENU_TOPPING : public SetMenuFrame
{
    Q_OBJECT
public:
    explicit TfmSETMENU_TOPPING(QWidget *parent = nullptr);
    int iSetGroupNo3 = 0;
    int maxQty = 9;
    QLabel *linfo2;
    ClickLabel *Image3, *Image4, *Image6;
    std::unique_ptr<setmenu::ToppingRules> rules;

    void FormShow() override;
    void ShowMenu();
    void menuClick(int i);
    void SelMenuProc(TfrmMenuSet *line);
    void GetTotal();
    void Image3MouseUp(int x);
    void Image4Click(); // done
    void Image6Click(); // cancel
};

// Toppings after a select-N set; the quantity is the one taken there.
class TfmSETMENU_SEL_N_TOPPING : public SetMenuFrame
{
    Q_OBJECT
public:
    explicit TfmSETMENU_SEL_N_TOPPING(QWidget *parent = nullptr);
    int iSetGroupNo3 = 0;
    int iSetOrderAmount = 0;
    QString sSet;
    int maxLines = setmenu::kSteps; // steps the line has left for toppings
    QLabel *lOPT, *lTotal1, *lTotal2;
    ClickLabel *Image4;
    std::unique_ptr<setmenu::ToppingRules> rules;

    void FormShow() override;
    void ShowMenu();
    void menuClick(int i);
    void SelMenuProc(TfrmMenuSet *line);
    void GetTotal();
    void Image4Click(); // done
};

// Two single choices on one screen, then toppings.
class TfmSETMENU3_2_1 : public SetMenuFrame
{
    Q_OBJECT
public:
    explicit TfmSETMENU3_2_1(QWidget *parent = nullptr);
    int iSetGroupNo1 = 0, iSetGroupNo2 = 0, iSetGroupNo3 = 0;
    int maxQty = 9;
    QLabel *lInfo1, *linfo2;
    ShapeFrame *Shape1, *Shape2;
    ClickLabel *Image3, *Image4, *Image6, *Image7;
    std::unique_ptr<setmenu::Set321Rules> rules;

    int vStep1() const { return rules ? rules->vStep1 : 0; }
    int vStep2() const { return rules ? rules->vStep2 : 0; }
    int iStep() const { return rules ? rules->iStep : 1; }
    void FormShow() override;
    void Showinit(int step);
    void ShowMenuStep(int row);
    void ShowMenu();
    void menuGroupClick(int row, int j);
    void menuClick(int i);
    void SelMenuProc(TfrmMenuSet *line);
    void GetTotal();
    void Image3MouseUp(int x);
    void Image4Click(); // done
    void Image6Click(); // cancel
    void Image7Click(); // restart
    int tileWidth(int row) const;
};

// Every option group of the set as one row on one page.
class TfmSETMENU_SIMPLE : public SetMenuFrame
{
    Q_OBJECT
public:
    explicit TfmSETMENU_SIMPLE(QWidget *parent = nullptr);
    int idx = 0;
    int iSetGroupNo3 = 0;
    int maxQty = 100;
    int iSET_Simple_Height = 200, iSET_Simple_Margin = 60;
    std::array<QWidget *, setmenu::kSteps + 1> APanel{};
    std::array<ClickLabel *, setmenu::kSteps + 1> leftArrow{}, rightArrow{};
    ClickLabel *Image3, *Image12, *Image4, *Image6;
    std::unique_ptr<setmenu::SimpleRules> rules;
    bool StateOK() const { return rules && rules->StateOK; }

    void FormShow() override;
    void ShowMenu();
    void ShowMenu2(int row, int page);
    void menuClick(int row, int item);
    void GetTotal();
    void SwipUp(int row);   // next page
    void SwipDown(int row); // previous page
    void Image3Click();
    void Image12Click();
    void Image4Click(); // done
    void Image6Click(); // cancel
    int page(int row) const;
    int pages(int row) const;
};
