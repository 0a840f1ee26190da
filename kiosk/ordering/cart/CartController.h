#pragma once

#include "checkout/MainServices.h"
#include "cart/CartModel.h"
#include "cart/CartTotals.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>

class OrderInProgress;
class TfrmMenu;
class TfmSelTable;
class TfmTAKEOUT_01;

// Where a set item's touch opens its set-menu dialog. This default opens none, so a set item
// is sold as a plain line of one; the set-menu dialogs derive from it.
class ISetMenus
{
public:
    virtual ~ISetMenus() = default;
    struct Answer
    {
        enum Kind { Cancelled, Plain, Chosen } kind = Plain;
        int qty = 1;             // Chosen: units of the line
        TSetSel_Rec composition; // Chosen: iQTY count the whole line
        int setAmount = 0;
        QString setText;
    };
    // Whether a touch on the item would open a dialog (the free slot is checked only then).
    virtual bool opensDialog(int /*g*/, int /*i*/) { return false; }
    // The dialog for the slot; at most roomLeft units may be chosen.
    virtual Answer openSetDialog(int /*g*/, int /*i*/, int /*slot*/, int /*roomLeft*/) { return {}; }
    // Option text and set amount of a set line after its quantity changed.
    virtual void ReSetSetMenu(CartLine & /*line*/) {}
};

// The cart of the ordering screen: item touch, cart lines, totals, eat-in or take-out,
// table number and the barcode list mode. The model is the cart; the frames show it.
class CartController
    : public QObject
    , public ICart
{
    Q_OBJECT
public:
    // The cart of `order`: its lines are that order's, and clearing the cart clears it.
    explicit CartController(OrderInProgress &order,
                            std::shared_ptr<ISetMenus> setMenus = std::make_shared<ISetMenus>());
    ~CartController() override;

    // ICart
    // The ordering window whose cart list it fills; another screen has none for it.
    void attach(ICartWindow *window) override;
    void onItemTouched(int g, int i) override; // menuClick
    void clearCart() override;
    void freeCartLines() override {} // cart lines are no tiles: they stay
    bool GettakeoutStr() override;
    void GetShowSelTableNo() override;

    void SelMenuProc(TfrmMenu *frame);
    void GetTotal();
    void GetTotal2();
    void GetOrderBarcode(const QString &code);
    // A stored order back into the empty cart: its lines (a line whose item has no free set
    // slot comes back without its options), then frames, badges and totals. Returns how
    // many lines were put back; lines that do not fit are logged.
    int loadLines(const std::vector<RestoredLine> &lines) override;
    OrderTotals lastTotals() const override { return m_totals; }

    TCheckoutScreen *screen() const override;

    // A cart line's button on the model: "X" removes the line, "-" and "+" take one unit off
    // or add one; a grid set line that stays gets its option text and set amount again. Other
    // buttons change nothing. Shared by every screen that shows a cart.
    static CartChange applyLineButton(CartModel &model, ISetMenus &setMenus, int lineNo, const QString &button);
    // The words of a refused change in the language on view: the item limit, a full cart (also
    // no free set slot), a use of points the order would go below; empty for none.
    static QString refusalText(CartRefusal r);
    // The refusal on the window's message line (said aloud in the barrier-free mode), no box.
    void showRefusal(CartRefusal r);

    TfrmMenu *frame(int lineNo) const;
    QList<TfrmMenu *> frames() const; // in screen order

    // Modal runs, replaceable by tests; the defaults call exec().
    std::function<int(TfmTAKEOUT_01 &)> runTakeout;
    std::function<int(TfmSelTable &)> runSelTable;

    static const QString kItemLimitText, kCartFullText, kNotFoundText, kSplitText, kBelowPointUseText;

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    const MainServices &services() const;
    OrderInProgress &order() const { return m_order; }
    void syncView();
    void updateBadge(int g, int i);
    void highlight(int i);
    void afterChange();
    bool listMode() const;
    bool keepsPointUse() const;
    void tellRefusal(const QString &text);

    OrderInProgress &m_order;
    std::shared_ptr<ISetMenus> m_setMenus;
    // The window attached, while it lives (null until then).
    ICartWindow *window() const { return m_screen ? m_window : nullptr; }

    ICartWindow *m_window = nullptr;
    QPointer<TCheckoutScreen> m_screen; // m_window's widget
    bool m_askingTakeout = false;       // the eat-in question is open
    std::map<int, QPointer<TfrmMenu>> m_frames;
    OrderTotals m_totals;
};
