#pragma once

#include "core/store/OrderRecord.h"

#include "printing/ReceiptHandOver.h"
#include "payment/points/PointServices.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QStringList>
#include <QTimer>
#include <functional>

class QFrame;
class QLabel;
class QPushButton;
class SerialDevices;

// What the customer is told to take away once paid, in the language on view.
struct TakeAway
{
    bool bell = false;                         // a pager was handed out
    bool card = false;                         // a card is in the reader
    int changePaid = 0;                        // change the machine paid out
    int changeOwed = 0;                        // change on a voucher
    VoucherPrint voucher = VoucherPrint::None; // what became of that voucher
    bool vorla = false;                        // paid through Vorla: the payment's end is told first
    bool tickets = false;                      // meal tickets rather than an order voucher
    bool receipt = false;                      // the receipt is printed with it
};
QString takeAwayText(const TakeAway &t);

// The completion screen's words in the language on view, top to bottom: the order number and
// the reminder to keep it (where the store shows order numbers), then what to take away.
// `card`: a card is in the reader.
QStringList completionWords(bool card, const OrderInProgress &order);

// Completion screen: what to take away, the order number, the receipt lines handed over by
// the receipt routine (printed a second after opening or by the print key), and the saving
// of the order's points or stamps for a member typed by telephone number. Closes by itself.
class TfmCOMPLETE_01 : public QDialog
{
    Q_OBJECT
public:
    explicit TfmCOMPLETE_01(OrderInProgress &order, PointServices services, SerialDevices *printer,
                            QWidget *parent = nullptr);

    int Tag = 0;           // 2: the order has a card amount
    QStringList sl;        // receipt lines
    QStringList sl_Casino; // lines of the extra remark block
    bool bOK = false;      // a saving at the maker's service succeeded: keys are ignored
    QString MEM_NO, MS_NO, MJDT, MJTM, fJANAK, SEQ_NO;

    QFrame *Panel1 = nullptr;
    QLabel *Image1 = nullptr;
    QPushButton *Image2 = nullptr; // print
    QFrame *Shape1 = nullptr;      // hides the print key
    QPushButton *Image4 = nullptr; // close
    QLabel *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr, *Label4 = nullptr;
    QPushButton *Digit[10] = {};    // Image13, Image3, Image5..Image12
    QPushButton *Image14 = nullptr; // BACK
    QPushButton *Image15 = nullptr; // CLEAR
    QPushButton *Image16 = nullptr; // save
    QTimer *Timer1 = nullptr;       // closes the screen
    QTimer *Timer2 = nullptr;       // print and voice prompt once after showing
    QTimer *Timer3 = nullptr;       // blinks Label1
    // by keys: what the keypad is for, said with the screen (the picture shows it to the eye)
    QLabel *PointsGuide = nullptr;

    bool keypadOffered() const { return m_keypad; }

    void FormShow();
    void Image3Click(int digit);
    void Image14Click();
    void Image15Click();
    void Image16Click();
    void Image2Click();
    void Image4Click();
    void Timer1Timer();
    void Timer2Timer();
    void Timer3Timer();

    int PointSave(int key, const QString &transNo, const QString &saveAmt, const QString &memberId,
                  const QString &saleNo, const QString &balance, const QString &date, const QString &time);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void print(bool byKey);
    bool printsByItself() const;
    void closeScreen();
    bool cardTaken() const;
    void saveAtMember(const QString &tel);
    void saveAtTouching(const QString &tel);
    // The points saved and the balance, shown and, in the keys mode, said with their units.
    void showSaved(const QString &amount, const QString &balance);
    void saveFailed();
    void retryLater();
    // Why the saving did not go through, on the instruction line (heard in the barrier-free mode).
    void tellOnLine(const QString &text);
    // By keys the closing wait starts once the screen's words were said (polled on heardPoll).
    void startWaitOnceHeard();

    PointServices m_s;
    SerialDevices *m_printer;
    bool m_keypad = false;
    bool m_shown = false;
    QTimer *m_heardPoll = nullptr;
    QElapsedTimer m_heardSince;

private:
    OrderInProgress &m_order; // the order in progress, handed by its owner
};

// The receipt routine's hand-over to the completion screen.
class CompletionHandOver : public IReceiptHandOver
{
public:
    using Services = std::function<PointServices()>;
    CompletionHandOver(OrderInProgress &order, Services services, SerialDevices *printer)
        : m_services(std::move(services))
        , m_printer(printer)
        , m_order(order)
    {
    }
    void showCompletion(QWidget *owner, int tag, const QStringList &sl, const QStringList &slCasino) override;
    // Said by the barrier-free mode while it is on, as the screen would have said it.
    void tellCompletion(int tag) override;

private:
    Services m_services;
    SerialDevices *m_printer;
    OrderInProgress &m_order;
};
