#pragma once

#include "core/store/OrderRecord.h"
#include "manager/sales/SaleCancelRun.h"
#include "manager/sales/SalesList.h"
#include "manager/TfmMNG_STD.h"

#include <QPointer>
#include <QSqlDatabase>
#include <functional>
#include <memory>

class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class CashLink;
class SaleRefund;
class SerialDevices;
class SoundPlayer;

// Reprints of a sale chosen in the sales screen (receipt, kitchen and meal tickets).
class ISaleReprints
{
public:
    virtual ~ISaleReprints() = default;
    virtual void PrintReceipt(const SaleRow &, const SaleDetail &) {}
    virtual void en_PrintReceipt(const SaleRow &, const SaleDetail &) {}
    virtual void reKitPrn(const SaleRow &, const SaleDetail &) {} // cancel ticket to the kitchen
    virtual void KitPrn(const SaleRow &, const SaleDetail &) {}
    virtual void ticketPrn(const SaleRow *, const SaleDetail &) {} // null: no row selected
};

// Sales of a business day of this kiosk, the detail of the selected sale, the cash receipt
// issued after the fact and the reprints.
class TfmMNG03 : public TfmMNG_STD
{
    Q_OBJECT
public:
    explicit TfmMNG03(QWidget *parent = nullptr, QSqlDatabase db = QSqlDatabase(),
                      std::shared_ptr<ISaleReprints> reprints = nullptr);
    ~TfmMNG03() override;

    QLabel *Panel1 = nullptr, *Panel2 = nullptr;
    QLineEdit *Edit1 = nullptr, *Edit2 = nullptr;
    QPushButton *BitBtn15 = nullptr, *BitBtn1 = nullptr, *BitBtn17 = nullptr, *BitBtn2 = nullptr;
    QPushButton *BitBtn16 = nullptr; // cancel the selected sale
    QPushButton *SpeedButton1 = nullptr, *SpeedButton2 = nullptr, *SpeedButton3 = nullptr;
    QPushButton *SpeedButton[16] = {}; // [4..15]: the keypad
    QTreeWidget *LV = nullptr, *LV2 = nullptr, *LV3 = nullptr;
    QPointer<QLineEdit> FocusControl;

    // The cash-receipt dialog for a sale, on the screen's own order record holding the sale's
    // amounts: the new HCASHRECPAPPR key (its approval number in the record's CASH_APPR_NO),
    // or 0 when none was issued.
    std::function<int(QWidget *, OrderInProgress &)> askCashReceipt;

    // The outside services of a cancellation (web services, order notice). The payment
    // dialogs and the refund are the screen's own unless set.
    SaleCancelServices cancelServices;
    SoundPlayer *sound = nullptr;
    // The refund through the cash machine; owned by the screen (a late answer is still booked
    // while it is open). `limitMs` is the wait for the machine's answer.
    void useCashMachine(CashLink *link, int machineType, int limitMs, SerialDevices *printer);
    SaleRefund *refund() const { return m_refund.get(); }

    const QList<SaleRow> &rows() const { return m_rows; }
    const SaleDetail &detail() const { return m_detail; }
    const SaleRow *selected() const;
    // The record the screen's payment dialogs work on: its own, never the customer's order.
    const TORDER_REC_AMT &record() const { return m_order.record(); }

    void FormShow();
    void GetSale();
    void LVSelectItem();
    void LV2View();
    void BitBtn15Click();
    void keypad(QPushButton *key);
    void BitBtn2Click();
    void BitBtn17Click();
    void BitBtn16Click();
    int CreditCancel();
    int TongCancel();
    int CashRCancel();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QTreeWidgetItem *listItem(const SaleRow &r) const; // a row of the sales list
    QSqlDatabase m_db;
    std::shared_ptr<ISaleReprints> m_reprints;
    QList<SaleRow> m_rows;
    SaleDetail m_detail;
    QSet<QString> m_receiptRefused; // sales whose after-the-fact receipt could not be linked
    bool m_shown = false;
    std::unique_ptr<SaleRefund> m_refund;
    OrderInProgress m_order;
    QString paymentLine(int caption) const;
};
