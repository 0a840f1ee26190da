#pragma once

#include "manager/menu/TfmMNG_05Stock.h"
#include "manager/TfmMNG_STD.h"

#include <QFrame>
#include <QLineEdit>
#include <QSqlDatabase>
#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class ClickLabel;
class TManagerKeypad;

// The day-stock field of a row: entering it selects the whole text, so a typed number
// replaces it.
class TDayStockEdit : public QLineEdit
{
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;

protected:
    void focusInEvent(QFocusEvent *event) override;
};

// One item row of the sold-out screen.
class TfrmMNG05_S01 : public QFrame
{
    Q_OBJECT
public:
    TfrmMNG05_S01(QWidget *parent, int row);

    QLabel *lStockCode = nullptr;
    QLabel *lStockName = nullptr;
    QLabel *lAMOUNT = nullptr;
    ClickLabel *lQTY = nullptr; // "V" = sold out
    TDayStockEdit *Edit1 = nullptr;
    QLabel *lDayQty = nullptr;
    int storedQty = 0;    // QTY as read (the Tag of lQTY)
    int readDayStock = 0; // NOWMAEIP as read
    int row = 0;

    // The row as staff left it, against what was read.
    StockEdit edit() const;

    bool marked() const;
    void lQTYClick();
};

// Sold-out marks, day stock and the default stock of every item.
class TfmMNG_05 : public TfmMNG_STD
{
    Q_OBJECT
public:
    explicit TfmMNG_05(QWidget *parent = nullptr, QSqlDatabase db = QSqlDatabase());

    QCheckBox *CheckBox1 = nullptr; // day stock in use (automatic sold-out)
    QCheckBox *CheckBox2 = nullptr; // reset the day stock at opening
    QCheckBox *CheckBox3 = nullptr; // store the default stock with this save
    QWidget *GP = nullptr;
    QScrollArea *SB = nullptr;
    TManagerKeypad *Keypad = nullptr;
    QPushButton *BitBtn1 = nullptr;
    QTimer Timer2;
    QList<TfrmMNG05_S01 *> rows;

    // After a committed save: reloads the catalogue, and tells the ordering screen (102).
    // Replaceable for tests; by default the store's catalogue load and the posted command.
    std::function<void()> reloadCatalogue;
    std::function<void(int)> postCommand;

    void FormShow();
    void Timer2Timer();
    void BitBtn1Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    // After a save: each row takes the flags and day stock the store now holds.
    void showStored();
    QSqlDatabase m_db;
    QVBoxLayout *m_rowsLayout = nullptr;
    bool m_shown = false;
};
