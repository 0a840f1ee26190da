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
    QString detail; // for the log and the refusal message; never the password
};

// Lower-case hex MD5 of the CP949 bytes of a password, as hStaff's "PASS" held it in earlier
// stores (and the maintenance login's setting still does).
QString passwordDigest(const QString &password);

// hStaff's "PASS" as it is kept now: a salted slow hash of the password's UTF-8 bytes (yescrypt
// through the system's libcrypt, "$y$..."), a fresh salt each time. Empty when libcrypt fails.
QString staffPasswordHash(const QString &password);

// How a typed password matches a stored "PASS": by its hash, by the old unsalted MD5 (to be
// replaced with a hash once the login succeeds), or not at all.
enum class StaffPasswordMatch { No, Hash, OldDigest };
StaffPasswordMatch staffPasswordMatches(const QString &stored, const QString &password);

// The shortest password the new-manager screen takes.
inline constexpr int kMinStaffPasswordLength = 6;

// True when hStaff has no row at all: the manager entry then asks for the first manager. A row
// marked "A" counts (the login never takes it, nor does the registration open again for it).
// False also when it cannot be read.
bool staffAccountMissing(QSqlDatabase db);

// The first manager: `id` with the hash of `password`, enabled, changed `now`, as long as
// hStaff still has no row (another kiosk may have made one meanwhile: false, with why).
bool createFirstManager(QSqlDatabase db, const QString &id, const QString &password, const QDateTime &now,
                        QString *error);

// True when the maintenance login is configured (MaintUserID and MaintPasswordMD5 both set)
// and the typed ID and password match it.
bool maintenanceLoginMatches(const QString &id, const QString &password);

// The login check: maintenance login, then the hStaff row of `id` whose "sigub" is not "A".
// `now` decides the 90-day warning. A login that succeeds on an old MD5 "PASS" replaces it with
// a hash (widening the column of an earlier schema first). Does not touch UserID and UserNM.
TLoginResult checkLogin(QSqlDatabase db, const QString &id, const QString &password, const QDateTime &now);
