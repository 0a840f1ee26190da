#pragma once

#include "core/store/OrderRecord.h"

#include "sale/OrderPaymentKey.h"
#include "sale/MoneyGuard.h"
#include "sale/PaymentIntents.h"
#include "payment/vorla/VorlaApproval.h"

#include <QDialog>
#include <QSqlDatabase>
#include <QTimer>
#include <functional>

class QEventLoop;
class QLabel;
class QPushButton;
class VorlaLibrary;
class WaitClock;

// Servers.ini, section "KIOSK", "KtcCertNo": the kiosk software's certification number at the
// card network (16 characters), handed to the Vorla library.
QString tongKtcCertNo();

// The Vorla mobile payment (CancelGb false) or the cancellation of one (true). The library
// runs its own customer screen and answers through a callback; the dialog waits in its own
// message loop. Result 1 approved (sale: the order record and its Vorla approval filled, rows stored with the
// key in the open order; cancellation: rows stored, RegNo their key), 2 otherwise.
class TfmTong : public QDialog
{
    Q_OBJECT
public:
    explicit TfmTong(OrderInProgress &order, QWidget *owner = nullptr, QSqlDatabase db = QSqlDatabase());
    ~TfmTong() override;

    bool CancelGb = false;
    double GetAmount = 0;
    int iVat = 0, svc = 0, cNONET = 0;
    int cTot = 0, cVat = 0, cSvc = 0;
    QString ProdName, ProdList, MonthDiv;
    int oCardSeq = 0;
    QString fTradeNO, fPosNo;
    // The open order a sale pays: its CARDSEQ is written with the rows.
    OpenOrderRef order;

    int RegNo = 0;

    QLabel *lMsg = nullptr;
    QPushButton *SpeedButton1 = nullptr;
    QTimer Timer1;

    static constexpr int mrOK = 1;
    static constexpr int mrCancel = 2;

    // Closed before any answer, the run is ended and its own end answer awaited this long.
    static constexpr int kEndAnswerLimitMs = 10000;
    // The clock that wait runs on (tests hand theirs; nullptr: the real one).
    static void setEndAnswerClock(WaitClock *clock);

    void Timer1Timer();
    void MrTongRun();
    void SpeedButton1Click();
    int MrTongSave();
    bool MrTongCancel2();

    void done(int result) override;
    void reject() override { SpeedButton1Click(); }

protected:
    void customEvent(QEvent *event) override;

private:
    void settleIntent(payintent::State state, const QString &result);
    // The guard's request for this dialog's cancellation (of the sale's approval).
    moneyguard::Request cancelRequest() const;
    enum class Answer { Approved, Failed, KeepOpen };
    Answer VorlaRunResponse();
    void VorlaDongleResponse();
    void fail(const QString &words);
    TongRowContext rowContext() const;
    void logApproval(const QString &what, const QString &error) const;
    // A sale answer that approved another amount than asked: with staff (true), never stored.
    bool approvedOtherAmount();

    QSqlDatabase m_db;
    VorlaLibrary *m_lib = nullptr;
    void *m_context = nullptr;
    TRec m_saleRow; // a cancellation's sale as read back
    // The run was handed to the library and no word of it came: its record goes to staff.
    void noWord(const QString &why, const QList<QPair<QString, QString>> &facts = {});
    // What a late answer of this run does once the dialog has let go of it (nothing when the
    // run's answer was taken).
    std::function<void(int)> lateAnswerNote() const;
    // Closed before any answer: once the run is ended, the library's answer to that end says
    // what became of the request. Waited for within kEndAnswerLimitMs; none leaves it to staff.
    void awaitEndAnswer();
    void takeEndAnswer();
    QEventLoop *m_endWait = nullptr; // the wait for it
    bool m_closing = false;
    bool m_answered = false; // the run's answer (1000) was handled
    int m_answerResult = 0;  // its result when it was handled while closing
    qint64 m_intent = 0;     // the run's intent record, settled by its answer or the close

private:
    OrderInProgress &m_order; // the order in progress, handed by its owner
    // The words of its order's language: the customer's, or the store's for staff's own orders.
    Words words() const { return m_order.words(); }
    TRec &m_appr; // that order's Vorla approval: this run's answer
};
