#pragma once

#include "manager/day/DayClose.h"
#include "manager/TfmMNG_STD.h"

#include <QSqlDatabase>

class QPushButton;
class SerialDevices;
class TCountEdit;
class TManagerKeypad;

// Business-day close: the day's sales and the cash reconciliation of both boxes; OK records
// the close, archives the day's sales and prints the close report.
class TfmMNG01_02 : public TfmMNG_STD
{
    Q_OBJECT
public:
    explicit TfmMNG01_02(QWidget *parent = nullptr, SerialDevices *printer = nullptr, QSqlDatabase db = QSqlDatabase());

    QLabel *pSaleOrigin = nullptr, *pReadyTime = nullptr, *pCloseTime = nullptr;
    QLabel *lSaleTotal = nullptr, *lSaleCnt = nullptr, *lBanpum = nullptr, *lBanpumCnt = nullptr, *lSaleAmt = nullptr,
           *lCash = nullptr, *lCredit = nullptr, *lETC = nullptr;
    // Float, cash in (5,000, 1,000, 500, 100) and cash out (10,000, 5,000, 1,000): counts, amounts.
    QLabel *lR1Q[4] = {}, *lR1A[4] = {}, *lR1TOTAL = nullptr;
    QLabel *li1Q[4] = {}, *li1A[4] = {}, *li1TOTAL = nullptr;
    QLabel *lo1Q[3] = {}, *lo1A[3] = {}, *lo1TOTAL = nullptr;
    QLabel *l1TOTAL = nullptr;
    // Counted change box (5,000, 1,000, 500, 100) and deposit box (10,000, 5,000, 1,000).
    TCountEdit *edi2Q[4] = {};
    QLabel *li2A[4] = {}, *li2TOTAL = nullptr;
    TCountEdit *edo2Q[3] = {};
    QLabel *lo2A[3] = {}, *lo2TOTAL = nullptr;
    QLabel *l2TOTAL = nullptr, *l2CALC_AMT = nullptr;
    QLabel *Panel1 = nullptr, *Panel34 = nullptr;
    TManagerKeypad *Keypad = nullptr;
    QPushButton *BitBtn2 = nullptr;

    void FormShow();
    void GetInout();
    void Timer1Timer() override;
    void recountChangeBox();
    void recountDepositBox();
    bool SetCloseData();
    void PrintReceipt();
    void BitBtn2Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QLabel *figure(const QString &name, int column, int row, const QString &caption);
    void recountTotals();
    qint64 changeBoxCounted() const;
    qint64 depositBoxCounted() const;
    SerialDevices *m_printer;
    QSqlDatabase m_db;
    CloseFigures m_figures;
    QList<QPair<QLabel *, int>> m_captions; // caption label and its common message
    bool m_shown = false;
};
