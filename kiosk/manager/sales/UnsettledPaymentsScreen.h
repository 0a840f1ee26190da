#pragma once

#include "core/store/OrderRecord.h"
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

// The sale of the kiosk's own open order once staff booked the payment that covers it: saved
// at once, its papers (the customer's receipt, the kitchen ticket) printed only when staff
// choose on this screen.
struct StaffSaleHooks
{
    std::function<bool()> sell;             // saves the sale; false: nothing saved
    std::function<void(bool print)> papers; // prints its papers, or closes them unprinted
};

// Manager mode's list of the payments that wait for staff: a request whose answer never came,
// a pay-out of unknown outcome, a points use the order does not know, a damaged record, and
// what the kiosk itself still acts on. Staff pick one, read it in words (what, for which
// order, where, what is known and what is not, how to find out) and settle it with the keys
// it offers, each saying what it books; a settled one leaves the list.
class UnsettledPaymentsScreen : public TfmMNG_STD
{
    Q_OBJECT
public:
    // `printVoucher` prints a change voucher for money owed (code, amount); may be empty.
    // `cardCancel` cancels an approval with no sale at the card network; empty: the card
    // dialog's cancel mode.
    UnsettledPaymentsScreen(QWidget *parent, QSqlDatabase db,
                            std::function<void(const QString &code, int amount)> printVoucher = {},
                            StaffSaleHooks sale = {}, paychecks::CardCancelRun cardCancel = {});
    ~UnsettledPaymentsScreen() override;

    QListWidget *lstItems = nullptr;
    QLabel *lblFacts = nullptr;
    QLabel *lblEntry = nullptr, *lblTime = nullptr; // what to type in the field beside
    QLineEdit *edtApproval = nullptr;               // the approval number, or the amount paid out
    QLineEdit *edtTime = nullptr;                   // the approval's time
    TManagerKeypad *Keypad = nullptr;
    QPushButton *btnFirst = nullptr, *btnSecond = nullptr;
    QLabel *lblResult = nullptr;

    // Reads the records again; the first stays selected when there is one.
    void reload();
    const QList<payintent::Intent> &items() const { return m_items; }
    void firstClick();
    void secondClick();
    // A sale staff settled waits for their word on its papers.
    bool papersPending() const { return m_papersPending; }

    void done(int result) override;

private:
    void showSelected();
    void apply(paychecks::Decision decision);
    void askPapers(const payintent::Intent &paid);
    void papers(bool print);
    QSqlDatabase m_db;
    std::function<void(const QString &, int)> m_printVoucher;
    StaffSaleHooks m_sale;
    paychecks::CardCancelRun m_cardCancel;
    QList<payintent::Intent> m_items;
    bool m_papersPending = false;
    OrderInProgress m_order; // the cancellation dialog's record: its own, not the customer's
};
