#pragma once

#include "core/store/OrderRecord.h"

#include "sale/OrderPaymentKey.h"
#include "payment/card/VanPaymentRun.h"

#include <QDialog>
#include <QPointer>
#include <QSqlDatabase>
#include <QTimer>
#include <memory>

class ClickLabel;
class QLabel;
class QMovie;
class SoundPlayer;

// The cash-receipt approval or cancellation on the card network: starts half a second after it
// is created, follows the network on its message line and closes with 1 once the receipt is
// approved and stored. Held in fmCASH_03 while it is open.
class TfmCASH_03 : public QDialog
{
    Q_OBJECT
public:
    explicit TfmCASH_03(OrderInProgress &order, QWidget *owner = nullptr, SoundPlayer *sound = nullptr,
                        QSqlDatabase db = {});
    ~TfmCASH_03() override;

    // ---- set by the caller
    QString sID;                               // identity number, may be empty
    QString Trade_Value = QStringLiteral("0"); // "0" income deduction, "1" expense proof
    bool CancelGb = false;
    qint64 iPay_Amt = 0, iNet = 0, iVat = 0, iNonet = 0, iSvc = 0;
    QString ApprNo, ApprDate;
    int oCashSEq = 0;
    OpenOrderRef Order; // the open order the receipt's key goes into
    // ---- result
    int CashSEq = 0;

    ClickLabel *Image1 = nullptr; // background
    ClickLabel *Image4 = nullptr; // animation picture; a touch closes the dialog
    QLabel *lMSG = nullptr;
    ClickLabel *Image2 = nullptr; // cancel
    QTimer Timer2;                // start
    QTimer Timer3;                // close after an approval where the client lingers (KOVAN)

    void Timer2Timer();
    void Image2Click();
    void Image3Click(); // the animation picture's touch
    void WndProc(int message, const QString &text);
    bool isApproving() const { return m_run && m_run->isRunning(); }
    bool receiptStored() const { return m_stored; }

protected:
    void showEvent(QShowEvent *e) override;
    void done(int result) override;
    // Escape or the window's close: as the cancel button
    void reject() override { Image2Click(); }

private:
    void FormShow();
    // The receipt's approval or cancellation on the network VANGB selects (none: the dialog
    // waits for a touch).
    void startApproval();
    void finishRun(const VanRunResult &r);
    void closeWhenCallEnds(int result);
    void play(int prompt);

    SoundPlayer *m_sound;
    QSqlDatabase m_db;
    std::unique_ptr<VanPaymentRun> m_run;
    QPointer<QMovie> m_movie;
    bool m_shown = false;
    bool m_stored = false;
    int m_pendingClose = 0; // 2 (cancel) or the picture's touch, once the call returns

private:
    OrderInProgress &m_order; // the order in progress, handed by its owner
    // The words of its order's language: the customer's, or the store's for staff's own orders.
    Words words() const { return m_order.words(); }
};
