#pragma once

#include <QFrame>
#include <functional>

class ClickLabel;
class QLabel;

// One option line inside a set-menu dialog: count 1 to 9, a stepper and a remove button.
// Reports "X", "-" or "+" in ClickedBtn to its owner through OnClick.
class TfrmMenuSet : public QFrame
{
    Q_OBJECT
public:
    explicit TfrmMenuSet(QWidget *parent = nullptr);

    QString ClickedBtn;
    int iAmount = 0;    // unit price of the option
    int SetGroupNo = 0; // option group of the line
    int maxQty = 9;     // the owner lowers it to the room left for the item

    QLabel *lMenuName, *lQTY, *lAMOUNT;
    ClickLabel *imQTY, *imClear, *Image1;
    std::function<void(TfrmMenuSet *)> OnClick;

    int qty() const;
    void setQty(int qty);
    void setLineAmount(qint64 amount);
    // The option's own name, when the line shows more than it (its price in brackets).
    void setOptionName(const QString &name);
    QString optionName() const;
    // The line as a listener hears it: the option, its count where the line has a stepper, and
    // the line's amount (the count and the amount are not read apart from it).
    void nameForVoice();
    void imClearClick();
    void imQTYMouseUp(int x);

private:
    QString m_optionName;
};
