#pragma once

#include "core/runtime/WaitClock.h"

#include <QObject>
#include <QSqlDatabase>
#include <QString>

#include <functional>

// A kiosk's hold on its POS number in the store (table POS_LEASE, one row a number). The POS
// number keys every order, payment, day and list of a kiosk, so two running kiosks of one store
// never share one. A running kiosk renews its row every kRenewMs, and at once when its store
// answers again after an outage (on a new connection where the server dropped it); a row not
// renewed for kStaleSeconds (a kiosk that lost power or was killed) is taken over by the next
// kiosk that starts at that number, and the same kiosk (machine and program folder) started
// again takes its row back at once. The server's clock judges the age, so the kiosks' own clocks never matter.
//
// The lease works on a connection of its own: a renewal never joins another's transaction.
class PosLease
{
public:
    static constexpr int kRenewMs = 10000;
    static constexpr int kStaleSeconds = 30;

    enum class Take {
        Taken,  // this kiosk holds the number
        InUse,  // another running kiosk holds it: holder() names it
        NoStore // the store could not say (error())
    };

    // `db` is open and used by the lease alone; `kiosk` names this kiosk (thisKiosk()).
    PosLease(QSqlDatabase db, QString posNo, QString kiosk, WaitClock &clock);
    ~PosLease(); // lets the number go
    PosLease(const PosLease &) = delete;
    PosLease &operator=(const PosLease &) = delete;

    // Takes the number; once taken, it is renewed on the clock until release().
    Take take();
    // Lets the number go at once (an orderly end); a later take() may hold it again.
    void release();
    // Told once when a renewal finds the number taken over by another kiosk (this one stopped or
    // cut from the store past the bound meanwhile), naming it; the hold is then given up for good.
    // A store away past the bound with no other kiosk at the number tells nothing: the row is
    // still this kiosk's when the store answers. Lost before it is set (the start-up still
    // running), it is told at once.
    void setOnLost(std::function<void(const QString &holder)> lost);
    bool held() const { return m_held; }
    QString holder() const { return m_holder; }
    // The other kiosk whose number take() took over (it had stopped renewing it); empty when the
    // number was free or this kiosk's own.
    QString takenFrom() const { return m_takenFrom; }
    QString error() const { return m_error; }

    // This kiosk as another kiosk's refusal names it: its machine and program folder.
    static QString thisKiosk();
    // What a kiosk refused its number says on screen: the number, the kiosk that holds it and
    // what to change.
    static QString inUseText(const QString &posNo, const QString &holder);
    // Makes the table on a store made before it (another kiosk may make it meanwhile).
    static bool ensureTable(QSqlDatabase db, QString *error = nullptr);

private:
    void renew();
    bool renewRow(int *rows, QString *why);
    void keepRenewing();
    void renewWhenStoreIsBack();

    QSqlDatabase m_db;
    QString m_posNo, m_kiosk, m_token, m_holder, m_takenFrom, m_error;
    WaitClock &m_clock;
    bool m_held = false;
    std::function<void(const QString &)> m_onLost;
    QString m_lostTo;  // the kiosk that took the number over, once it did
    QObject m_context; // the data module's word that its store answers again reaches it
    QMetaObject::Connection m_storeBack;
};
