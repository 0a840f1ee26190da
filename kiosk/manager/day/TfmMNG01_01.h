#pragma once

#include "manager/TfmMNG_STD.h"

#include <QDateTime>
#include <QSqlDatabase>

class QPushButton;
class SerialDevices;
class TCountEdit;
class TManagerKeypad;

// Business-day opening: the change float counted by denomination is journalled, the day is
// opened, the day stock optionally reset from the default stock, and the opening printed.
class TfmMNG01_01 : public TfmMNG_STD
{
    Q_OBJECT
public:
    explicit TfmMNG01_01(QWidget *parent = nullptr, SerialDevices *printer = nullptr, QSqlDatabase db = QSqlDatabase());

    // Counts of 5,000, 1,000, 500 and 100 won, their amounts and the totals.
    TCountEdit *Edit1 = nullptr, *Edit2 = nullptr, *Edit3 = nullptr, *Edit4 = nullptr;
    QLabel *Label4 = nullptr, *Label5 = nullptr, *Label6 = nullptr, *Label7 = nullptr;
    QLabel *Label8 = nullptr, *Panel19 = nullptr;
    QLabel *Panel1 = nullptr, *Panel2 = nullptr, *Panel3 = nullptr, *Panel4 = nullptr;
    QLabel *Panel6 = nullptr, *Panel7 = nullptr, *Panel10 = nullptr, *Panel12 = nullptr, *Panel13 = nullptr;
    QLabel *Caption5000 = nullptr, *Caption1000 = nullptr, *Caption500 = nullptr, *Caption100 = nullptr;
    TManagerKeypad *Keypad = nullptr;
    QPushButton *BitBtn2 = nullptr;

    void FormShow();
    void Timer1Timer() override;
    void recompute();
    void BitBtn2Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool printOpening(); // false: no receipt printer in use, nothing printed
    SerialDevices *m_printer;
    QSqlDatabase m_db;
    QDateTime m_openedAt; // the opening's moment once OK was touched: journalled, shown and printed
    bool m_shown = false;
};
