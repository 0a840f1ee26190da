#pragma once

#include "manager/sales/PaymentChecks.h"
#include "manager/TfmMNG_STD.h"

#include <QList>
#include <QSqlDatabase>
#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class TManagerKeypad;

// Manager mode's list of the payments that wait for staff: a request whose answer never came,
// a pay-out of unknown outcome, a points use the order does not know, a damaged record. Staff
// pick one, read its facts and settle it with the decisions it offers; a settled one leaves
// the list.
class UnsettledPaymentsScreen : public TfmMNG_STD
{
    Q_OBJECT
public:
    // `printVoucher` prints a change voucher for money owed (code, amount); may be empty.
    UnsettledPaymentsScreen(QWidget *parent, QSqlDatabase db,
                            std::function<void(const QString &code, int amount)> printVoucher = {});

    QListWidget *lstItems = nullptr;
    QLabel *lblFacts = nullptr;
    QLineEdit *edtApproval = nullptr;
    TManagerKeypad *Keypad = nullptr;
    QPushButton *btnFirst = nullptr, *btnSecond = nullptr;
    QLabel *lblResult = nullptr;

    // Reads the records again; the first stays selected when there is one.
    void reload();
    const QList<payintent::Intent> &items() const { return m_items; }
    void firstClick();
    void secondClick();

private:
    void showSelected();
    void apply(paychecks::Decision decision);
    QSqlDatabase m_db;
    std::function<void(const QString &, int)> m_printVoucher;
    QList<payintent::Intent> m_items;
};
