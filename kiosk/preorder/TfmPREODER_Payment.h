#pragma once

#include "checkout/CheckoutChange.h"
#include "checkout/CheckoutDialogs.h"
#include "checkout/HeldCashCalls.h"
#include "checkout/UnsavedSale.h"
#include "payment/cash/CashKeyRefusals.h"
#include "preorder/PreorderPayStore.h"
#include "sale/MoneyGuard.h"

#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class OrderInProgress;
class WaitClock;
class CashLink;
class ClickLabel;
class QLabel;
class QTreeWidget;
class QTreeWidgetItem;
class SerialDevices;
class CashDispense;

// Pay-outs of pre-order payment screens that closed while the cash machine may still answer:
// kept by whoever opens the screens, so that a late answer is still booked to its own pay-out.
struct PreorderPayouts
{
    PreorderPayouts();
    ~PreorderPayouts();
    std::vector<std::unique_ptr<CashDispense>> waiting;
};

// What the pre-order payment screen uses.
struct PreorderPayServices
{
    QString dbConnection;                      // empty: the data module's store
    std::shared_ptr<ICheckoutDialogs> dialogs; // cash, cash receipt, card, Vorla
    CashLink *cash = nullptr;                  // the cash machine's link
    SerialDevices *printer = nullptr;          // billComm
    std::function<void(int)> playVoice;        // voice prompts
    int dispenseLimitMs = -1;                  // below 0: the shared cash wait rule
    WaitClock *dispenseClock = nullptr;        // the pay-out's wait clock; nullptr: the real one
    QString heldRowsFolder;                    // empty: the program folder's held cash rows
    // Called at each step of the booking's transaction (tests force a failure there).
    prepay::BookStep onBookingStep;
    // The staff-call ticket on the kitchen printers; true when it went out.
    std::function<bool(const QString &reason)> staffCall;
    WaitClock *saleRetryClock = nullptr; // a refused booking's tries; nullptr: the real clock
    // Where a pay-out still awaiting the machine goes when the screen closes; the opener
    // keeps it beyond the screen.
    std::shared_ptr<PreorderPayouts> payouts;
    // The staff calls about a pay-out record that holds the cash machine, made through staffCall
    // once per record; the kiosk shares the checkout's. Null: the screen's own.
    std::shared_ptr<HeldCashCalls> heldCash;
};

// Staff settle the open pre-orders of this kiosk: list, items and totals of the touched one,
// deletion, and payment by cash, card or Vorla, which books it as a sale and prints. The
// touched pre-order is the order it is handed (the one the payment dialogs pay).
class TfmPREODER_Payment : public QDialog
{
    Q_OBJECT
public:
    explicit TfmPREODER_Payment(OrderInProgress &order, PreorderPayServices services = {}, QWidget *parent = nullptr);
    ~TfmPREODER_Payment() override;

    // controls
    ClickLabel *Image1, *Image2, *Image5, *Image7, *Image10, *imCASH, *imCREDIT, *imVorla;
    QTreeWidget *LV, *LV2;
    QLabel *lMSG, *lTitle1, *Label2, *lQTY, *lTOTAL, *lTable;
    QLabel *imBack = nullptr; // the busy overlay, made on first use
    QLabel *lBusy = nullptr;  // on it: what the payment under way is
    QTimer Timer1, Timer3;

    bool OrderSave = false;
    int iSelTableNo = 0;
    QString sTmpTABLE_NO;
    qint64 totalTag = 0; // lTOTAL's Tag
    bool paying = false; // a payment runs: list, delete and payment buttons are locked

    void FormShow();
    void FormClear();
    void ShowPreOder();
    void LVSelectItem(QTreeWidgetItem *item, bool selected);
    void Image10Click();
    // A gesture on the list; only "right" deletes. True when it was handled.
    bool LVGesture(Qt::ArrowType direction);
    void Image7Click();
    void SetMSG(const QString &text, bool blink);
    void BtnFill(ClickLabel *button, int index, bool reverse);
    void imCASHClick(QObject *sender);
    void imCREDITClick(QObject *sender);
    void imVorlaClick(QObject *sender);
    void PrintReceipt();
    void TicketPrn();
    // The change voucher, and what the line says of it (staff called when it did not print).
    void CashReturnReceipt();
    // Printouts of a saved pre-order sale that a restart found still pending: printed from the
    // sale now (the screen calls it when shown).
    void finishPendingOutputs();
    // Zeroes the order record's payment fields on closing.
    void INIT_ORDER_REC_AMT();

    // The Vorla product texts of the listed items.
    QString vorlaProdName() const;
    QString vorlaProdList() const;
    const std::vector<prepay::ItemRow> &items() const { return m_items; }

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void done(int r) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    QSqlDatabase db() const;
    void showBusy(const QString &words);
    // The message line once a payment ended in a sale: what was paid, and how.
    void sayPaid(const QString &how, qint64 amount, int ordNo, const QString &tail = {});
    void lockPayment(bool locked);
    void deleteSelected();
    // What the store could not read or write: the engine's `error` to the log, the screen's
    // line saying it in the language on view.
    void sayStoreFault(const QString &what, const QString &error);
    bool dayOpen(bool blink);
    // The store does not answer: nothing is asked or charged, the line says that ordering is
    // paused; true when refused.
    bool refuseStoreAway();
    // A payment the pre-order already holds is booked without asking again.
    bool payHeld();
    void bookHeld(const prepay::HeldPayment &held);
    // A payment of the pre-order waits for staff (or is still open): the card or Vorla key
    // charges nothing.
    bool refuseBlocked(moneyguard::Effect charge);
    // Why the cash key takes no notes now (logged), or none; what the pre-order holds already is
    // read into `held` where the decision asked.
    std::optional<cashkey::Refusal> cashRefusal(std::optional<prepay::HeldPayment> &held);
    ChangePayout::Ask changeAsk();
    // False when the machine's answer cannot be believed: the change then waits for staff.
    // A store that cannot put it on record keeps it waiting (m_change.waitingFor).
    bool payChange();
    // The change as paid out (none owed), or what is owed on a voucher, for a payment already held.
    void journalChange();
    void flushHeldRows();
    bool writeKey(const char *column, int key);
    bool book(const QStringList &outputs);
    void runOutputs(const QStringList &names, QStringList done);
    QStringList saleOutputs() const;
    void finishCash(bool voucherDue, bool changeKnown);
    void finishCard(const QString &how);
    // A payment dialog not paid: "cancelled", or, when its charge may stand, that staff must look.
    void afterCancel(moneyguard::Effect effect);
    void endPayment();
    void selectedGone();
    // The booking of the paid pre-order refused: the screen tries again while it stays chosen.
    void notBooked();
    void retryBooking();

    OrderInProgress &m_order;
    PreorderPayServices m_s;
    std::vector<prepay::ItemRow> m_items;
    ChangePayout m_change;
    qint64 m_outputsMark = 0;
    QStringList m_vouchersPrinted; // voucher numbers this screen printed
    UnsavedSale m_unsaved;         // a paid pre-order's refused booking, tried again
    int m_unsavedTable = 0;        // the pre-order it is
    QString m_stamp;
    int m_posNo = 0, m_tableNo = 0;
    bool m_shown = false;
    bool m_closing = false;
    QPoint m_pressAt;
    bool m_pressed = false;
    QWidget *m_frames[4] = {nullptr, nullptr, nullptr, nullptr};
};
