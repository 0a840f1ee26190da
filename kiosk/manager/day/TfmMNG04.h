#pragma once

#include "manager/day/ManagerCashData.h"
#include "manager/TfmMNG_STD.h"

#include <QSqlDatabase>

class QPushButton;
class TCountEdit;
class TManagerKeypad;

// Cash in and out: refilling the change box and taking notes out of the deposit box, each
// OK journalled as one row of kind "2". The screen stays open for further changes.
class TfmMNG04 : public TfmMNG_STD
{
    Q_OBJECT
public:
    explicit TfmMNG04(QWidget *parent = nullptr, QSqlDatabase db = QSqlDatabase());

    // One denomination row: current count and amount, change field and amount, after.
    struct Row
    {
        int value = 0;
        QLabel *caption = nullptr;
        QLabel *q1 = nullptr, *a1 = nullptr;
        TCountEdit *edit = nullptr;
        QLabel *q2 = nullptr; // the change count of a total row
        QLabel *a2 = nullptr;
        QLabel *q3 = nullptr, *a3 = nullptr;
    };
    // Change box: 5,000, 1,000, 500, 100 and the total; deposit box: 50,000, 10,000,
    // 5,000, 1,000 and the total (edit of a total row is null).
    Row po5000, po1000, po500, po100, poTotal;
    Row pi50000, pi10000, pi5000, pi1000, piTotal;
    QLabel *Panel1 = nullptr, *Panel40 = nullptr;
    TManagerKeypad *Keypad = nullptr;
    QPushButton *BitBtn2 = nullptr;

    void FormShow();
    void GetInout();
    void changeBoxChanged();
    void depositBoxChanged();
    void BitBtn2Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    Row makeRow(const QString &name, int value, const QString &caption, int y, bool editable);
    QSqlDatabase m_db;
    CashBoxBalances m_balances;
    bool m_shown = false;
};
