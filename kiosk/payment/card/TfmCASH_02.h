#pragma once

#include "core/store/OrderRecord.h"

#include "sale/OrderPaymentKey.h"

#include <QDialog>
#include <QSqlDatabase>
#include <QTimer>

class ClickLabel;
class QLabel;
class SoundPlayer;

// The identity-number keypad of the cash receipt: digits only, at most kMaxDigits (a longer
// number would shift the fixed fields of the networks' requests); may stay empty.
class TfmCASH_02_1 : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kMaxDigits = 30;
    explicit TfmCASH_02_1(QWidget *owner = nullptr, SoundPlayer *sound = nullptr);
    // The words of the window it stands over.
    Words words() const;

    ClickLabel *Image1 = nullptr; // background: a touch confirms
    QLabel *lGuide = nullptr;     // what to type (the caller may say it more exactly)
    QLabel *lMSG = nullptr;       // the number typed
    QLabel *Label1 = nullptr;     // a line the caller may fill
    QList<ClickLabel *> keys;     // Image4..Image8, Image10..Image13, Image14, Image9 (BACK), Image15 (CLEAR)
    ClickLabel *Image3 = nullptr; // confirm
    ClickLabel *Image2 = nullptr; // cancel

    QString number() const;
    // What to type for the kind of cash receipt: "0" a person's, "1" a business's.
    QString guideFor(const QString &kind) const;
    // What staff type when cancelling a cash receipt: the customer's identity number again.
    QString identityAgainGuide() const;
    // A key: its tag, or its hint "BACK" / "CLEAR".
    void KeyClick(int tag, const QString &hint);

protected:
    void showEvent(QShowEvent *e) override;

private:
    SoundPlayer *m_sound;
    bool m_shown = false;
};

// The kind of cash receipt: income deduction or expense proof; each kind runs CashRProc.
class TfmCASH_02 : public QDialog
{
    Q_OBJECT
public:
    explicit TfmCASH_02(OrderInProgress &order, QWidget *owner = nullptr, SoundPlayer *sound = nullptr,
                        QSqlDatabase db = {});
    ~TfmCASH_02() override;

    OpenOrderRef Order; // the open order the receipt's key goes into

    ClickLabel *Image1 = nullptr; // background
    ClickLabel *Image2 = nullptr; // income deduction
    ClickLabel *Image3 = nullptr; // expense proof
    ClickLabel *Image4 = nullptr; // cancel

    // Keypad, then the network; true exactly when the receipt was approved and stored.
    bool CashRProc(const QString &kind);

    // The screen's inactivity limit: a question left alone that long is answered "no
    // receipt" (result 2), also from its keypad, so the change is paid and the kiosk goes
    // on. 0: no limit. The checkout sets the ordering screen's time-out.
    int inactivityLimitMs = 0;

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    SoundPlayer *m_sound;
    QSqlDatabase m_db;
    QTimer m_idle;

private:
    OrderInProgress &m_order; // the order in progress, handed by its owner
    // The words of its order's language: the customer's, or the store's for staff's own orders.
    Words words() const { return m_order.words(); }
};
