#pragma once

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

// Who logged in last (the manager screens read them); a maintenance login leaves them.
inline QString UserID;
inline QString UserNM;

// Outcome of one login attempt against hStaff.
struct TLoginResult
{
    enum Kind {
        Maintenance,   // common message 1, logged in
        UnknownUser,   // common message 2
        WrongPassword, // common message 3
        Disabled,      // common message 4 (CanGB "1")
        LoggedIn,      // common message 5 when passwordOld
        BadDate,       // UPDT is not a date: refused
        DatabaseError, // refused
    };
    Kind kind = DatabaseError;
    bool passwordOld = false; // more than 90 days since the last password change
    QString userId, userName;
    QString detail;           // for the log and the refusal message; never the password
    bool loggedIn() const { return kind == Maintenance || kind == LoggedIn; }
};

// Lower-case hex MD5 of the CP949 bytes of a password, as hStaff's "PASS" holds it.
QString passwordDigest(const QString &password);

// True when the maintenance login is configured (MaintUserID and MaintPasswordMD5 both set)
// and the typed ID and password match it.
bool maintenanceLoginMatches(const QString &id, const QString &password);

// The login check: maintenance login, then the hStaff row of `id` whose "sigub" is not "A".
// `now` decides the 90-day warning. Does not touch UserID and UserNM.
TLoginResult checkLogin(QSqlDatabase db, const QString &id, const QString &password, const QDateTime &now);
