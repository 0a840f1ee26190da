#pragma once

#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <functional>

// A pay-out record left open (not yet with staff, whose move to staff sent its own alarm) holds
// the cash machine: staff are called about it by what needs no store, once per record for as
// long as this lives. The checkout and the pre-order payment share the kiosk's one, so a record
// is called about once in a run, whichever cash key met it.
class HeldCashCalls
{
public:
    // `send` makes the call with the reason as the kitchen reads it; true when it went out.
    using Send = std::function<bool(const QString &reason)>;
    void call(QSqlDatabase db, const QString &posNo, const Send &send);

private:
    QSet<qint64> m_called; // pay-out records staff were called about
};
