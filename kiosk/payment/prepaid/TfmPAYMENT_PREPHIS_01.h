#pragma once

#include "core/store/OrderRecord.h"

#include "sale/OrderPaymentKey.h"
#include "payment/prepaid/PcscWatcher.h"

#include <QByteArray>
#include <QDialog>
#include <QSqlDatabase>
#include <QStringList>
#include <QTimer>

class QFrame;
class QLabel;
class QListWidget;
class QPushButton;
class QTcpSocket;

// Prepaid meal-card payment: the card's ATR read on a PC/SC reader is the card id; the
// prepaid-card server approves the meals; the approval row and its key in the open order are
// committed at once. Modal result: Accepted (mrOk) after an approval, Rejected after cancel.
class TfmPAYMENT_PREPHIS_01 : public QDialog
{
    Q_OBJECT
public:
    explicit TfmPAYMENT_PREPHIS_01(OrderInProgress &order, QWidget *parent = nullptr, QSqlDatabase db = QSqlDatabase());
    ~TfmPAYMENT_PREPHIS_01() override;

    static constexpr int kWidth = 744;
    static constexpr int kHeight = 610;
    // The result code ends at byte 104: a reply that reaches it can be read.
    static constexpr int kCodeEnd = 104;

    int iQTY = 0;       // number of meals, set by the caller
    OpenOrderRef Order; // the open order paid: this kiosk's own cart unless the caller says
    // A cancel while a request is under way waits this long for its answer (an approval that
    // comes is stored and closes the dialog as paid).
    int answerWaitMs = 30000;
    // The paid end stays this long before the dialog closes by itself (the next customer's
    // screen does not follow the card at once).
    int endShownMs = 3000;

    QLabel *Image1 = nullptr;      // background
    QLabel *Image2 = nullptr;      // "image/loading.gif" animation
    QPushButton *Image3 = nullptr; // cancel
    QLabel *lMsg = nullptr;
    QLabel *lOrder = nullptr;         // the meals and the amount: to pay before the card, paid after it
    QPushButton *SpeedButton[5] = {}; // [1..4], disabled
    QFrame *Shape1 = nullptr;         // highlight while a card is handled
    QFrame *Shape2 = nullptr;
    QListWidget *ReaderListBox = nullptr; // invisible: reader names, objects in itemReader()
    QTimer *Timer1 = nullptr;             // 500 ms: send the request
    QTimer *Timer2 = nullptr;             // 3000 ms: ready for the next card
    QTimer *EndTimer = nullptr;           // endShownMs after the approval: closes with mrOk
    QTcpSocket *CS = nullptr;

    QByteArray SendStr;
    QByteArray RecvStr;
    PcscLibrary *FPCSCRaw = nullptr;
    SCARDCONTEXT FPCSCDeviceContext = 0;
    TReaderListThread *FReaderListThread = nullptr;

    QString cardId() const { return FCardID; }
    TReaderObject *itemReader(int row) const;

    void FormShow();
    void CardStateChanged(TReaderObject *sender);
    void Timer1Timer();
    void Timer2Timer();
    void CSConnecting();
    void CSConnect();
    void CSRead();
    void CSError(int socketError);
    void PointProcess();
    void Image3Click();
    void FormDestroy();

    bool InitPCSC();
    bool GetPCSCReaderList(QStringList &names);
    void UpdatePCSCReaderList();
    void ReaderListChanged();

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    void showMessage(const QString &text);
    // The same, heard in the barrier-free mode.
    void tellOnLine(const QString &text);
    void showOrder(bool paid);
    void showPaid();
    void staffCalled();
    void logPcscFailure(const QString &call, LONG code);
    void replyComplete(bool closed);
    void answerNotWaitedFor();

    QSqlDatabase m_db;
    QString FCardID;
    LONG m_contextError = SCARD_S_SUCCESS; // why the dialog has no context
    QByteArray m_reply;
    bool m_awaitingReply = false;
    bool m_cancelPending = false; // the customer cancelled while the request was under way
    qint64 m_intent = 0;          // the request's intent record while it waits for its answer
    bool m_written = false;       // the request reached the socket: the server may have debited
    bool m_paid = false;          // approved: the dialog ends paid, whatever closes it
    QSqlDatabase intentDb() const;
    void settleIntent(int state, const QString &result);
    bool m_shown = false;
    QTimer *m_answerLimit = nullptr;

private:
    OrderInProgress &m_order; // the order in progress, handed by its owner
};
