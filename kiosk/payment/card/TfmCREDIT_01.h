#pragma once

#include "core/store/OrderRecord.h"

#include "sale/OrderPaymentKey.h"
#include "payment/card/VanPaymentRun.h"

#include <QDialog>
#include <QMutex>
#include <QPointer>
#include <QSqlDatabase>
#include <QTimer>
#include <memory>

class ClickLabel;
class QLabel;
class QMovie;
class QTreeWidget;
class SoundPlayer;
class TfmSign;

// The card payment dialog: a sale, the cancellation of an earlier approval, or (Vorla mode)
// only the installment months and a signature. Callers set the fields, keep the dialog in
// fmCREDIT_01 while it is open, show it modally and read the results.
class TfmCREDIT_01 : public QDialog
{
    Q_OBJECT
public:
    explicit TfmCREDIT_01(OrderInProgress &order, QWidget *owner = nullptr, SoundPlayer *sound = nullptr,
                          QSqlDatabase db = {});
    ~TfmCREDIT_01() override;

    // ---- set by the caller
    qint64 iPAY_AMT = 0;
    int Tag = 0; // 2: the waiting message is common message 117, else 148
    bool CancelGB = false;
    QString ApprNo, ApprDate, Cardnm, MonthDiv;
    qint64 iNet = 0, iVat = 0, iNonet = 0, iSvc = 0;
    int oCardSeq = 0;
    bool bVorla = false;
    OpenOrderRef Order; // the open order the payment's key goes into; none: manager mode

    // ---- results
    int CardSeq = 0; // key of the stored cancellation row

    // ---- controls
    ClickLabel *Image1 = nullptr; // background
    QTreeWidget *LV = nullptr;
    QLabel *lACCEPT_label = nullptr;
    QLabel *lTOTAL = nullptr;
    QLabel *lMSG = nullptr;
    QLabel *lPROC = nullptr;      // its property "Hint": the months chosen and "|"
    QList<ClickLabel *> keys;     // Image8 (lump sum), Image4..Image7, Image10..Image13
    QLabel *Shape1 = nullptr;     // cover over the keypad
    QLabel *Image9 = nullptr;     // animation picture of the agent's messages
    TfmSign *Shape2 = nullptr;    // signature pad: imgSign and the save button Image14
    QLabel *Image3 = nullptr;     // grey cover where the save button appears
    ClickLabel *Image2 = nullptr; // cancel
    QTimer Timer1;                // blink
    QTimer Timer2;                // start

    QString hint() const; // the Hint of lPROC: months and "|" ("0|" lump sum)
    void SetMSG(const QString &text, bool blink);
    void Image4Click(int months, const QString &keyText);
    void Timer2Timer();
    void Image2Click();
    void WndProc(int message, const QString &text);
    void Image14Click();
    bool isApproving() const { return m_run && m_run->isRunning(); }

protected:
    void showEvent(QShowEvent *e) override;
    void done(int result) override;
    // Escape or the window's close: as the cancel button
    void reject() override { Image2Click(); }

private:
    void FormShow();
    // The approval or cancellation on the network VANGB selects (none: the waiting message
    // stays until the customer cancels).
    void startApproval();
    // What this dialog does differently for the network VANGB selects.
    const VanDialogRules &rules() const;
    void finishRun(const VanRunResult &r);
    void finishSale(const VanRunResult &r);
    QString customerWords(const QString &message) const;
    // A notice of the network's client during a sale (any thread): on the dialog's line, kept
    // for the end when the run brings no words of its own.
    void noteFromClient(const QString &text);
    void showEnd(const QString &cover, const QString &line, bool mayStand);
    void openSignPad();
    void showAnimation(const QString &picture);
    void play(int prompt);
    QString common(int n) const;

    SoundPlayer *m_sound;
    QSqlDatabase m_db;
    std::unique_ptr<VanPaymentRun> m_run;
    QPointer<QMovie> m_movie;
    bool m_shown = false;
    QString m_coverWords; // what the cover over the keypad asks while the card is awaited
    bool m_cancelRequested = false;
    bool m_started = false;
    mutable QMutex m_noticeLock;
    QString m_notice; // the client's last notice during this sale, one line

private:
    OrderInProgress &m_order; // the order in progress, handed by its owner
    // The words of its order's language: the customer's, or the store's for staff's own orders.
    Words words() const { return m_order.words(); }
};
