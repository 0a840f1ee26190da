#pragma once

#include "cart/CartModel.h"

#include <QFrame>

class OrderInProgress;
#include <functional>
#include <optional>

class ClickLabel;
class QLabel;

// One line of the order cart: shows a CartLine and reports its buttons. It never changes the
// cart itself: it puts the button in ClickedBtn ("X", "-", "+", "V") and calls OnClick; the
// owner changes the model and shows the line again.
class TfrmMenu : public QFrame
{
    Q_OBJECT
public:
    // `order`: the order in progress, whose running payment locks the line against touches.
    explicit TfrmMenu(const OrderInProgress &order, QWidget *parent = nullptr);

    int mX = 0;
    int mY = 0;
    QString ClickedBtn;
    int Setm = 0;
    int State5 = 0;
    int OldQty = 0;
    int lineNo = -1; // the model line shown

    QLabel *lMenuName, *lSet, *lSetAmount, *lAMOUNT, *lQTY, *lTakeout;
    ClickLabel *imQTY, *imClear, *Image1;
    QWidget *Shape6, *Shape1, *Shape2;
    std::function<void(TfrmMenu *)> OnClick;
    std::function<void(int)> playVoice; // prompt 234 on the stepper's parts

    // Shows the line: name in the language shown, quantity, amount, options, take-out count.
    void showLine(const CartLine &line, bool english);
    // The full-width layout of the barcode list mode.
    void listLayout();

    void imClearClick();
    void imQTYClick();    // the stepper, at mX
    void lTakeoutClick(); // take-out count keypad
    // Runs the keypad; the default shows TfmNumbering modally. Tests may replace it.
    std::function<QString(TfrmMenu *)> askTakeout;

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void report(const QString &button);
    void setQty(int qty);

    // What showLine last put on the frame; a line shown again unchanged costs nothing (a cart
    // shows every line again after each change). Dropped when the frame changes itself.
    struct Shown
    {
        CartLine line;
        bool english = false;
        bool sumSet = false;
    };
    std::optional<Shown> m_shown;
    const OrderInProgress &m_order;
};
