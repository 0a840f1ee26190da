#pragma once

#include "manager/day/ManualDispense.h"
#include "manager/TfmMNG_STD.h"

#include <QPointer>
#include <QSqlDatabase>
#include <memory>

class QDateEdit;
class QLineEdit;
class QPushButton;
class CashLink;

// Manual dispense: pays out the rest of a voucher, a typed amount, empties the coin hopper,
// resets the machine, and (behind the access code) deletes the cash history of a date range.
class TfmMNG06 : public TfmMNG_STD
{
    Q_OBJECT
public:
    TfmMNG06(QWidget *parent, QSqlDatabase db, CashLink *link, int machineType, int limitMs);
    ~TfmMNG06() override;

    QLabel *Panel1 = nullptr, *Panel2 = nullptr, *Panel3 = nullptr, *Panel4 = nullptr, *Panel5 = nullptr;
    QLabel *Panel6 = nullptr, *Panel7 = nullptr, *Panel8 = nullptr, *Panel9 = nullptr, *Panel10 = nullptr;
    QLabel *Panel11 = nullptr, *Panel12 = nullptr, *Panel13 = nullptr, *Panel14 = nullptr;
    QLabel *PasswordCaption = nullptr; // on the cover over the history reset
    QLineEdit *Edit1 = nullptr, *Edit2 = nullptr, *Edit3 = nullptr;
    QPushButton *BitBtn1 = nullptr, *BitBtn2 = nullptr, *bAmount = nullptr;
    QPushButton *BitBtn3 = nullptr, *BitBtn4 = nullptr, *BitBtn5 = nullptr, *BitBtn6 = nullptr, *BitBtn8 = nullptr;
    QPushButton *SpeedButton[13] = {}; // [1..12]
    QDateEdit *DT1 = nullptr, *DT2 = nullptr;
    QPointer<QLineEdit> FocusControl;

    ManualDispense &cash() { return *m_cash; }

    void FormShow();
    void BitBtn1Click();
    void BitBtn2Click();
    void bAmountClick();
    void BitBtn8Click();
    void Edit2Change();
    void BitBtn7Click(QPushButton *key);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showVoucher(const VoucherView &v);
    // The inputs and the pay-out key back, and the voucher as it stands now.
    void endVoucherPayout();
    QSqlDatabase m_db;
    int m_machineType;
    std::unique_ptr<ManualDispense> m_cash;
    bool m_payingVoucher = false; // inside BitBtn2Click's pay-out
    bool m_shown = false;
};
