#pragma once

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <functional>

class ClickLabel;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class TfrmMenuSet;
struct TSetPicture;
#include "cart/SetMenuRules.h"

// What the six set-menu dialogs share: the 1080x1920 form, the header of the set item
// (picture, name, quantity, price), the message line, the option tile grid, the option lines
// and the inactivity reset (MainCommand::ResetToStart closes with modal result 7).
class SetMenuFrame : public QDialog
{
    Q_OBJECT
public:
    explicit SetMenuFrame(QWidget *parent = nullptr);

    static constexpr int kTimedOut = 7;

    int iSelMenuGroup = 0;
    int iSelMenuNo = 0;
    int SetOrderAmount = 0;

    QLabel *Image1; // background
    QLabel *Image2; // picture of the set item
    QLabel *lStockName, *lQTY, *lAmount, *lMSG, *lTimeOut, *lTotal;
    QScrollArea *SB2; // option tiles
    QWidget *SB2Box;
    QScrollArea *SB; // option lines, five in view
    QWidget *SBBox;
    QList<QPointer<TfrmMenuSet>> APROD;
    QTimer Timer1; // blinks lMSG
    QTimer Timer2; // next step after a choice

    int qty() const;
    void SetMSG(const QString &text, bool blink);
    virtual void AfterFormShow(int command);
    // Fills the form; runs once, on the first show.
    virtual void FormShow() {}
    double itemPrice() const;

protected:
    bool event(QEvent *e) override;
    void showEvent(QShowEvent *e) override;
    // The picture of the current language, read on the first dialog that shows it.
    void setBackground(const TSetPicture &korean, const TSetPicture &english);
    void setBackgroundFile(const QString &name); // under image/, language prefix applied
    void openHeader();
    void showQty(int q);
    void showAmounts(int extra); // lAmount q x price, lTotal the same plus extra
    ClickLabel *button(const QRect &r, const QString &picture, const QString &caption);
    // A guide line in white on its own dark band, readable whatever the background.
    QLabel *guideLine(const QRect &r);
    // A stepper picture: minus half and plus half, told apart by where the finger lifts.
    ClickLabel *stepper(const QRect &r, const QString &picture, std::function<void(int)> onUp);
    // The quantity stepper of the header, under lQTY (which lets touches through to it).
    ClickLabel *qtyStepper(std::function<void(int)> onUp);
    // The option tile grid of option group g in SB2, five a row; onTouch gets the item.
    void buildTiles(int g, bool soldOutMarks, bool captionsTouch, const std::function<void(int)> &onTouch,
                    int topShift = 0, bool frames = false);
    void clearTiles();
    TfrmMenuSet *addOptionLine(const QString &hint, const QString &name, int item, int group, int amount, bool fixed);
    void removeOptionLine(TfrmMenuSet *line);
    void clearOptionLines();
    TfrmMenuSet *optionLine(const QString &hint, int item = -1) const;
    // Topping lines ("F_SET3") follow the counts: gone at 0, else count and price x count x qty.
    void syncToppingLines(const setmenu::ToppingRules &r);
    // Option i touched at the current step of r: false when refused (sold out: message shown);
    // else g is the group it was chosen from.
    bool takeStepChoice(setmenu::StepRules *r, int i, int &g);
    // One step back: false, and the dialog closed with 2, when there is none to go back to;
    // else the last option line is gone.
    bool stepBack(setmenu::StepRules *r);
    // An "F_SET3" line for option i of group g: "name ( price )" at the option's price.
    TfrmMenuSet *addToppingLine(int g, int i, bool fixed);
    // Says why a topping touch was refused (sold out, or no step left on the line); true when
    // the touch took the topping.
    bool toppingTaken(setmenu::ToppingRules::Touch t, bool blink = true);
    // A button touched on a topping line goes to r; false when there was nothing to take.
    bool takeToppingButton(setmenu::ToppingRules &r, TfrmMenuSet *line);
    // Every option line (but those hinted `except`) at its price x q.
    void showLineAmounts(int q, const QString &except = QString());
    bool m_cleaningText = true;
    bool m_shown = false;

private:
    QVBoxLayout *m_lines;
};

QString optionName(int g, int i, bool english);
// Shown when an eleventh distinct option would not fit a set line, in the language on view.
QString toppingsFullText();
// The guide line of step n from the settings (SetMenuString; while English is shown the
// English guide texts, else words of our own), empty when there is none.
QString setMenuGuide(int n);
// Where a finger lifted on a stepper picture: -1 minus half, +1 plus half, 0 in between.
int stepperDelta(int x);
