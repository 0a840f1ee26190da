#pragma once

#include "manager/TfmMNG_STD.h"

#include <QPointer>
#include <QSqlDatabase>
#include <array>

class QLineEdit;
class QPushButton;

// Manager login with its own keypad (the kiosk has no keyboard). Modal result 1 = logged in.
class TfmLOGIN : public TfmMNG_STD
{
    Q_OBJECT
public:
    explicit TfmLOGIN(QWidget *parent = nullptr, QSqlDatabase db = QSqlDatabase());

    QLineEdit *edID = nullptr;                   // at most 20 characters
    QLineEdit *edPWD = nullptr;                  // at most 10 characters, shown as '*'
    QLabel *Panel3 = nullptr;                    // ID caption
    QLabel *Panel1 = nullptr;                    // password caption
    QPushButton *BitBtn1 = nullptr;              // hidden, same as BitBtn2
    QPushButton *BitBtn2 = nullptr;              // login
    std::array<QPushButton *, 13> SpeedButton{}; // [1..12]; 1-9, 11 digits, 10 "<", 12 "CLEAR"
    QPointer<QLineEdit> FocusControl;

    void FormShow();
    void BitBtn3Click(QPushButton *button);
    void BitBtn2Click();

    // Shown while the store's server answers to a password anyone knows (TDM::wellKnownPassword).
    QLabel *lbWarning = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QSqlDatabase m_db;
};

// The first manager of a store that has no staff account: a new ID and a password typed twice
// (at least kMinStaffPasswordLength digits), stored with its hash. Modal result 1 = stored
// and logged in as that manager.
class TfmNewManager : public TfmMNG_STD
{
    Q_OBJECT
public:
    explicit TfmNewManager(QWidget *parent = nullptr, QSqlDatabase db = QSqlDatabase());

    QLabel *lbExplain = nullptr;
    QLineEdit *edID = nullptr;   // at most 20 characters
    QLineEdit *edPWD = nullptr;  // at most 10 characters, shown as '*'
    QLineEdit *edPWD2 = nullptr; // the same again
    QLabel *lbID = nullptr, *lbPWD = nullptr, *lbPWD2 = nullptr;
    QPushButton *btnStore = nullptr;
    std::array<QPushButton *, 13> SpeedButton{}; // as the login's
    QLabel *lbWarning = nullptr;
    QPointer<QLineEdit> FocusControl;

    void KeyClick(QPushButton *button);
    void StoreClick();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QSqlDatabase m_db;
};

// The manager entry of the order screen: while the store has no staff account, the first
// manager's screen, else the login; creates, shows and frees it; true when the staff member
// logged in.
bool runManagerLogin(QWidget *parent);
