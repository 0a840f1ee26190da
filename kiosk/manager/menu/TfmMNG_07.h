#pragma once

#include "manager/TfmMNG_STD.h"

#include <QFrame>
#include <QSqlDatabase>
#include <QStringList>
#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QVBoxLayout;
class ISettingsDialogs;

// One item row of the English names screen.
class TfrmMNG07_S01 : public QFrame
{
    Q_OBJECT
public:
    TfrmMNG07_S01(QWidget *parent, int row);
    QLabel *lStockCode = nullptr;
    QLabel *lStockName = nullptr;
    QLineEdit *Edit1 = nullptr;
};

// English names of the menu groups and of every item of a group, typed in or taken from
// an .xlsx file; stored on save.
class TfmMNG_07 : public TfmMNG_STD
{
    Q_OBJECT
public:
    explicit TfmMNG_07(QWidget *parent = nullptr, QSqlDatabase db = QSqlDatabase(),
                       std::shared_ptr<ISettingsDialogs> dialogs = nullptr);

    QRadioButton *rb1 = nullptr;
    QLabel *Label7 = nullptr;
    QComboBox *cb = nullptr;
    QLineEdit *Edit1 = nullptr;
    QWidget *GP = nullptr;
    QScrollArea *SB = nullptr;
    QPushButton *BitBtn1 = nullptr; // save
    QPushButton *BitBtn5 = nullptr; // import
    QStringList aK, aL;             // group keys and English names, parallel to cb
    QList<TfrmMNG07_S01 *> rows;
    bool bUpdate = false;

    // The question and notice dialog (DunmoMsg) and the plain box of import errors;
    // replaceable for tests.
    std::function<QString(const QString &, int)> message;
    std::function<void(const QString &)> plainMessage;

    void FormShow();
    void cbChange(int index);
    bool BitBtn1Click(); // true when saved
    void BitBtn5Click();
    void Image2Click() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void askAndSave();
    void clearRows();
    QSqlDatabase m_db;
    std::shared_ptr<ISettingsDialogs> m_dialogs;
    QVBoxLayout *m_rowsLayout = nullptr;
    int m_group = 0; // entry of cb on view
    bool m_shown = false;
};
