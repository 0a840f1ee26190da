#pragma once

#include "core/store/OrderRecord.h"

#include "payment/points/PointServices.h"

#include <QDialog>
#include <QEvent>
#include <functional>

class QFrame;
class QLabel;
class QPushButton;
class QTreeWidget;

// Payment-method chooser: order amount, discount by points or coupons, amount to pay, one
// tile per enabled method. It pays nothing itself: the method code is left in Tag (1 cash,
// 2 card, 3 mobile, 5 Samsung Pay, 0 an empty tile, 99 nothing left to pay) with mrOk;
// the back key (after undoing a use at the maker's service) closes with mrNo.
class TfmPAYMENT_02 : public QDialog
{
    Q_OBJECT
public:
    enum ModalResult { mrOk = 1, mrNo = 7 };
    // The window command of the original: WParam 1 acts as a touch on the points key.
    static QEvent::Type afterFormShowEvent();

    explicit TfmPAYMENT_02(OrderInProgress &order, PointServices services, QWidget *parent = nullptr);

    int Tag = 0;

    QLabel *Image1 = nullptr;
    QPushButton *Tiles[6] = {}; // Image2, Image3, Image4, Image5, Image7, Image8
    int TileTag[6] = {};
    QPushButton *Image6 = nullptr; // back
    QPushButton *Image9 = nullptr; // points and coupons
    QFrame *Shape1 = nullptr;      // covers Image9 while shown
    QLabel *lTOTAL = nullptr, *lSaleAmt = nullptr, *lACCEPT = nullptr;
    QLabel *lTOTAL_label2 = nullptr, *lCOUPON_label = nullptr, *lACCEPT_label = nullptr;
    QLabel *lSaleName = nullptr;
    QLabel *lMSG = nullptr;    // the message line: why the back key could not undo a use
    QTreeWidget *LV = nullptr; // the cart lines, filled by the caller

    // Opens the points and coupon dialog with iPayAmt and returns its modal result; tests
    // may put a stand-in here.
    std::function<int(int iPayAmt)> openPointUse;

    void FormShow();
    void Image2Click(int tile);
    void Image9Click();
    void Image6Click();
    void AfterFormShow(int wParam);

    // The cancel row of a use (or saving) undone at the service; returns POINTSEQ, 0 when
    // nothing was stored.
    int PointSaveCancel(const QString &transNo, const QString &apprGb, const QString &saveAmt, const QString &useAmt,
                        const QString &memberNo, const QString &saleNo, const QString &balance, const QString &date,
                        const QString &time);

protected:
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *e) override;

private:
    void showSaleName();
    // Each amount as the voice says it: with its caption.
    void spokenCaptions();
    void clearPointUse();
    // Words for the customer on the message line (heard in the barrier-free mode).
    void SetMSG(const QString &text);
    bool undoPointUse();
    // Closes the chooser when the store does not answer: nothing can be paid meanwhile.
    void closeIfStoreAway();

    PointServices m_s;
    bool m_shown = false;
    bool m_pointsOpen = false; // the points dialog runs over the chooser

private:
    OrderInProgress &m_order; // the order in progress, handed by its owner
};
