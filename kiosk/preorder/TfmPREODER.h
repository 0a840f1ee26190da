#pragma once

#include "checkout/KioskCheckout.h"
#include "checkout/MainServices.h"
#include "ordering/cart/CartController.h"
#include "cart/CartModel.h"

#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>

class ClickLabel;
class OrderInProgress;
class QLabel;
class QScrollArea;
class ShapeFrame;
class TfmSUB_PREODER;
class TfmSelTable;
class TfmTAKEOUT_01;
class TfrmMenu;

// The clear command (107) posted to the live pre-order screen.
class PreorderCommandEvent : public QEvent
{
public:
    static const QEvent::Type kType;
    explicit PreorderCommandEvent(int code)
        : QEvent(kType)
        , code(code)
    {
    }
    const int code;
};
// Posts the command to the live pre-order screen; nothing happens when there is none.
void postPreorderCommand(int code);

// What the pre-order screen uses besides the catalogue and settings.
struct PreorderServices
{
    std::shared_ptr<IKioskDevices> devices = std::make_shared<NullKioskDevices>();
    std::shared_ptr<ISetMenus> setMenus = std::make_shared<ISetMenus>();
    QString dbConnection;          // empty: the data module's store
    CheckoutDevices printers;      // receipt printer and kitchen routes
    std::function<void()> kitchen; // replaces KitPrn (tests)
};

// Staff key in an order under the customer's number, store it unpaid and send it to the
// kitchen. The cart is a CartModel of its own, counts and set choices included; the frames
// show it. The order keyed in is the one it is handed.
class TfmPREODER : public QDialog
{
    Q_OBJECT
public:
    explicit TfmPREODER(OrderInProgress &order, PreorderServices services = {}, QWidget *parent = nullptr);
    ~TfmPREODER() override;

    // controls
    ClickLabel *Image1, *Image2, *Image3, *Image4, *Image5, *Image7, *Image10, *IMG_PREORDER;
    ClickLabel *imLEFT, *imRIGHT, *Image8;
    QScrollArea *SB;
    QWidget *cartBox;
    QLabel *lMSG, *lTitle1, *lQTY, *lTable, *Label2, *lTOTAL;
    ShapeFrame *MenuGroupShape = nullptr;
    QTimer Timer1;

    bool OrderSave = false;
    int iSelTableNo = 0;
    int iPage = 0;
    CartModel model;

    void FormShow();
    void AfterFormShow(int code);
    void FormClear();
    void Showinit();
    void ShowMenuGroup();
    void ClearMenuGroup();
    void MenuFree();
    void ShowMenu();
    void ShowMenuType_Group();
    void menuGroupClick(int group);
    void menuGroupAfterClick(int group);
    void imLEFTClick();
    void imRIGHTClick();
    void SetMSG(const QString &text, bool blink);
    // A refused cart change in the language on view, on the message line.
    void showRefusal(CartRefusal r);
    void GetShowSelTableNo();
    bool GettakeoutStr();
    void Image7Click();
    void Image10Click();
    void IMG_PREORDERClick();
    bool TableSave();
    void KitPrn();

    // cart
    void menuClick(int i);
    void SelMenuProc(TfrmMenu *frame);
    void GetTotal();
    void ShapeBorderClear();
    QList<TfrmMenu *> frames() const; // in line order

    // Modal runs, replaceable by tests; the defaults call exec().
    std::function<int(TfmSUB_PREODER &)> runKeypad;
    std::function<int(TfmTAKEOUT_01 &)> runTakeout;
    std::function<int(TfmSelTable &)> runSelTable;

    static TfmPREODER *live();

protected:
    bool event(QEvent *e) override;
    void showEvent(QShowEvent *e) override;

private:
    void syncCart();
    void updateBadge(int g, int i);

    OrderInProgress &m_order;
    QString m_memName; // the customer number confirmed on the keypad for this pre-order
    PreorderServices m_s;
    std::map<int, QPointer<TfrmMenu>> m_frames;
    bool m_shown = false;
};
