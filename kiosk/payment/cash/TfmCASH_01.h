#pragma once

#include "core/store/OrderRecord.h"

#include "core/devices/CashReplyRegistry.h"
#include "payment/cash/CashPayment.h"

#include <QDialog>
#include <QSqlDatabase>
#include <QTimer>
#include <functional>
#include <memory>

class CashLink;
class ClickLabel;
class QLabel;
class QTreeWidget;
class SerialDevices;
class SoundPlayer;

// The cash acceptor screen: a view over CashPayment. The caller fills LV with the cart
// lines, sets iPay_Amt (and for a resumed order iRecv_Amt and the restored note counts),
// shows it modally and reads the order record. Result 1 paid, 2 cancelled. From its first
// command until it closes it is the screen waiting for the cash machine's replies.
class TfmCASH_01
    : public QDialog
    , public ICashReplyReceiver
    , private CashPaymentIo
{
    Q_OBJECT
public:
    // `receipt` prints the change voucher (none: the voucher's no-printer path).
    TfmCASH_01(OrderInProgress &order, CashLink *link, SerialDevices *receipt, QWidget *owner = nullptr,
               SoundPlayer *sound = nullptr, QSqlDatabase db = QSqlDatabase());
    ~TfmCASH_01() override;

    int iPay_Amt = 0;
    int iRecv_Amt = 0;
    int restored10000 = 0, restored5000 = 0, restored1000 = 0;
    int tableNo = 1; // the open order paid: the kiosk's own (1) or a pre-order
    // How long the stop and pay-out answers are awaited (the shared wait rule's setting).
    int answerWaitMs = 60000;

    QTreeWidget *LV = nullptr;
    QLabel *lTOTAL = nullptr, *lRECV = nullptr, *lSEND = nullptr, *lMSG = nullptr, *Image1 = nullptr;
    ClickLabel *Image2 = nullptr;

    static constexpr int mrOK = 1;
    static constexpr int mrCancel = 2;

    void addCartLine(const QString &name, const QString &option, int qty, qint64 amount);

    void FormShow();
    void CashRun(const QString &reply) override;
    QWidget *cashReplyWindow() const override { return const_cast<TfmCASH_01 *>(this); }
    void Image2Click();
    void CashReturnReceipt();

    const CashPayment &payment() const { return m_payment; }
    // The stop's answer was not heard within its limit. What the machine said before the limit
    // decides, whichever of the two a busy machine let through first: the answer already on
    // the link is read before the limit is acted on.
    void answerLimitReached();

    void done(int result) override;
    // Escape must not drop counted money: it is the cancel button.
    void reject() override { Image2Click(); }

protected:
    void showEvent(QShowEvent *event) override;

private:
    // CashPaymentIo
    bool linkConnected() const override;
    bool sendCommand(const TCASH_MACHINE &cmd) override;
    bool resend(const TCASH_MACHINE &cmd) override;
    void logCounts(int input10000, int input5000, int input1000) override;
    QString journalVoucher() override;
    void printVoucher() override;
    void notice(const QString &text) override;
    void plainMessage(const QString &text) override;
    void messageLine(const QString &text) override;
    void showAmounts(int received, int remainder) override;
    void startAnswerWait() override;
    void finish(int result) override;
    bool acceptAsked(int amount) override;
    void acceptEnded(int received, int result) override;
    void payBack(int amount, int logged) override;
    qint64 m_acceptIntent = 0;
    std::unique_ptr<CashPayback> m_payback;

    void holdReplies();
    // A notice while the dialog is open: on its line (the outlet it found set has it too).
    void outletNotice(const QString &text);
    // The outlet it found set is back once it closes (or is freed unclosed).
    void releaseNotices();
    std::function<void(const QString &)> m_outletBefore;
    bool m_outletSet = false;

    CashLink *m_link;
    SerialDevices *m_receipt;
    SoundPlayer *m_sound;
    QSqlDatabase m_db;
    CashPayment m_payment;
    std::unique_ptr<CashReplyWait> m_wait;
    QTimer m_answerLimit;
    bool m_shown = false;

private:
    OrderInProgress &m_order; // the order in progress, handed by its owner
};
