#pragma once

#include <QLabel>

class AccessLayout;
class CartModel;

// The order in large type above the low band of the order screen: read only, its lines with
// count and amount, then the total. Drawn again whenever the layout is.
class AccessOrderView final : public QLabel
{
    Q_OBJECT
public:
    explicit AccessOrderView(QWidget *parent);
    // Shows the cart's lines in the language on view at the mode's text size and theme.
    void showOrder(const CartModel *cart, qint64 total, bool english, int textScale, bool contrast);
};

// The order screen in the mode: the language and staff-call keys, the page arrows, the group
// tabs and the items (as large captions, the picture's place a transparent touch area) move
// into the low band above the message bar; the order view fills the space above the band.
// False when the screen is not laid out as an item grid (the list mode) and nothing was done.
bool layOutOrderScreen(QWidget *main, int bandTop, AccessLayout &layout, AccessOrderView *view);
