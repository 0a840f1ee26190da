/*
 * Decides staff logins and stores staff passwords in hStaff. checkLogin tries the maintenance
 * login from settings first, then reads the staff row and matches its "PASS" (a libcrypt yescrypt
 * string or an old hex MD5) or, in a schema without "PASS", its "PWD". After the password it
 * checks the disabled flag and the age of UPDT. A login that matched an old digest rewrites "PASS"
 * as a hash; passColumnTakesHash widens the column first when the schema's "PASS" is too short, as
 * does createFirstManager, which inserts only while hStaff is empty.
 */
#include "payment/LoginCheck.h"

#include "core/text/Common.h"
#include "core/runtime/Cp949.h"
#include "core/runtime/Log.h"
#include "core/settings/Settings.h"
#include "core/store/Database.h"
#include "core/store/StoreTransaction.h"

#include <crypt.h>

#include <QRegularExpression>
#include <QTimeZone>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// Empty both when the column does not exist and when it is NULL; `present` tells these apart,
// which checkLogin needs to know whether the schema has "PASS" at all.
QString field(const QSqlQuery &q, const char *name, bool *present = nullptr)
{
    const int i = q.record().indexOf(QLatin1String(name));
    if (present)
        *present = i >= 0;
    return i < 0 || q.isNull(i) ? QString() : q.value(i).toString();
}

// Room for a hash in hStaff's "PASS" (yescrypt's take 73 characters); earlier schemas had 32.
constexpr int kPassColumnLength = 128;

// ORs the XOR of every byte pair, so the loop runs the full length wherever the first difference
// lies; only a length mismatch returns early. For "ab" against "ac", diff is 'b'^'c' = 1, so the
// result is false.
bool constantTimeEqual(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

// crypt_r of `password` with `setting` (a fresh salt, or a stored hash to check against); empty
// when libcrypt refuses (its failure tokens begin with '*').
QByteArray cryptWith(const QByteArray &password, const QByteArray &setting)
{
    auto data = std::make_unique<crypt_data>(); // zeroed, as crypt_r wants it at first use
    const char *out = crypt_r(password.constData(), setting.constData(), data.get());
    if (!out || out[0] == '*')
        return {};
    return QByteArray(out);
}

// Widens "PASS" of an earlier schema so that a hash fits; true when it fits.
bool passColumnTakesHash(QSqlDatabase db)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // Reads the declared length of HSTAFF.PASS from the Firebird system tables; a failed query or
    // no such column gives false, and then no ALTER is tried.
    if (!q.exec(QStringLiteral("SELECT F.RDB$CHARACTER_LENGTH FROM RDB$RELATION_FIELDS RF "
                               "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
                               "WHERE RF.RDB$RELATION_NAME = 'HSTAFF' AND RF.RDB$FIELD_NAME = 'PASS'"))
        || !q.next())
        return false;
    if (q.value(0).toInt() >= kPassColumnLength)
        return true;
    // Ends the read on this connection before the ALTER runs on it.
    q.finish();
    // The ALTER goes through StoreTransaction::retried, whose returned QSqlError is NoError on
    // success.
    const QSqlError e = StoreTransaction::retried(db, QStringLiteral("staff password column"), [](QSqlDatabase &d) {
        QSqlQuery alter(d);
        return alter.exec(
                   QStringLiteral("ALTER TABLE HSTAFF ALTER COLUMN PASS TYPE VARCHAR(%1)").arg(kPassColumnLength))
                   ? QSqlError()
                   : alter.lastError();
    });
    if (e.type() != QSqlError::NoError) {
        SetErrorLog(QStringLiteral("LOGIN: hStaff PASS not widened for password hashes: ") + e.text());
        return false;
    }
    SetErrorLog(
        QStringLiteral("LOGIN: hStaff PASS widened to %1 characters for password hashes").arg(kPassColumnLength));
    return true;
}

// After a login on an old digest: the hash in its place. A failure is logged; the login stands.
void replaceOldDigest(QSqlDatabase db, const QString &id, const QString &password)
{
    // An empty hash (libcrypt failed) or a column that cannot be widened keeps the MD5 digest; the
    // caller's login result is not changed either way.
    const QString hash = staffPasswordHash(password);
    if (hash.isEmpty() || !passColumnTakesHash(db)) {
        SetErrorLog(QStringLiteral("LOGIN: the old password digest of ") + id + QStringLiteral(" is kept for now"));
        return;
    }
    // A failed UPDATE is only logged, so the next login on the old digest tries again.
    const QSqlError e = StoreTransaction::retried(db, QStringLiteral("staff password hash"), [&](QSqlDatabase &d) {
        QSqlQuery q(d);
        q.prepare(QStringLiteral("UPDATE HSTAFF SET PASS = ? WHERE USERID = ?"));
        q.addBindValue(hash);
        q.addBindValue(id);
        return q.exec() ? QSqlError() : q.lastError();
    });
    if (e.type() != QSqlError::NoError)
        SetErrorLog(QStringLiteral("LOGIN: the password of ") + id + QStringLiteral(" not replaced by a hash: ")
                    + e.text());
    else
        SetErrorLog(QStringLiteral("LOGIN: the password of ") + id + QStringLiteral(" now kept as a salted hash"));
}

} // namespace

QString staffPasswordHash(const QString &password)
{
    // A count of 0 with no random bytes passed lets libcrypt pick its default cost and read the
    // system's random source itself.
    char setting[CRYPT_GENSALT_OUTPUT_SIZE];
    // yescrypt with libcrypt's default cost; the salt from the system's random source
    if (!crypt_gensalt_rn("$y$", 0, nullptr, 0, setting, sizeof setting) || setting[0] == '*') {
        SetErrorLog(QStringLiteral("LOGIN: libcrypt made no salt for a password hash"));
        return {};
    }
    // crypt's output carries the "$y$" prefix, cost and salt, so the stored string can later be
    // passed back as the setting to check a password.
    return QString::fromLatin1(cryptWith(password.toUtf8(), QByteArray(setting)));
}

StaffPasswordMatch staffPasswordMatches(const QString &stored, const QString &password)
{
    // A stored value beginning with '$' is taken as a crypt string: hashing the typed password
    // with that string as the setting reproduces it exactly only for the right password. An empty
    // result (libcrypt refused the setting) is No. Any other value is compared with the MD5
    // digest, and an empty "PASS" never matches.
    if (stored.startsWith(QLatin1Char('$'))) {
        const QByteArray hash = stored.toLatin1();
        const QByteArray typed = cryptWith(password.toUtf8(), hash);
        return !typed.isEmpty() && constantTimeEqual(typed, hash) ? StaffPasswordMatch::Hash : StaffPasswordMatch::No;
    }
    // an old store's lower-case hex MD5
    return !stored.isEmpty() && constantTimeEqual(passwordDigest(password).toLatin1(), stored.toLatin1())
               ? StaffPasswordMatch::OldDigest
               : StaffPasswordMatch::No;
}

bool staffAccountMissing(QSqlDatabase db)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // Any row counts, marked 'A' too: the registration is for a store that never had staff, not
    // for whoever finds every account marked away.
    if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM HSTAFF")) || !q.next()) {
        // A read failure answers false, so the first-manager registration is not offered on an
        // error.
        SetErrorLog(QStringLiteral("LOGIN: hStaff not read: ") + q.lastError().text());
        return false;
    }
    return q.value(0).toInt() == 0;
}

bool createFirstManager(QSqlDatabase db, const QString &id, const QString &password, const QDateTime &now,
                        QString *error)
{
    // The hash is made and the column widened before the transaction, so nothing is inserted
    // unless a hash can be stored.
    const QString hash = staffPasswordHash(password);
    if (hash.isEmpty() || !passColumnTakesHash(db)) {
        *error = QStringLiteral("password hash not stored");
        return false;
    }
    int added = 0;
    const QSqlError e = StoreTransaction::retried(db, QStringLiteral("first manager"), [&](QSqlDatabase &d) {
        QSqlQuery q(d);
        // NOT EXISTS inside the INSERT makes the emptiness check and the write one statement. If
        // another kiosk added a row since staffAccountMissing, zero rows are inserted; `added`
        // catches this below. CANGB '0' leaves the account enabled, and UPDT starts the 90-day
        // count today.
        q.prepare(QStringLiteral("INSERT INTO HSTAFF (USERID, USERNAME, PASS, CANGB, UPDT, SIGUB) "
                                 "SELECT ?, ?, ?, '0', ?, 'M' FROM RDB$DATABASE "
                                 "WHERE NOT EXISTS (SELECT 1 FROM HSTAFF)"));
        q.addBindValue(id);
        q.addBindValue(QStringLiteral("관리자"));
        q.addBindValue(hash);
        q.addBindValue(now.date().toString(QStringLiteral("yyyyMMdd")));
        if (!q.exec())
            return q.lastError();
        added = q.numRowsAffected();
        return QSqlError();
    });
    if (e.type() != QSqlError::NoError) {
        *error = e.text();
        SetErrorLog(QStringLiteral("LOGIN: first manager not stored: ") + e.text());
        return false;
    }
    if (added != 1) {
        *error = QStringLiteral("a staff account exists already");
        SetErrorLog(QStringLiteral("LOGIN: first manager not stored: hStaff has an account meanwhile"));
        return false;
    }
    SetErrorLog(QStringLiteral("LOGIN: first manager ") + id + QStringLiteral(" stored"));
    return true;
}

QString passwordDigest(const QString &password)
{
    // The digest is taken over CP949 bytes, not the UTF-8 that staffPasswordHash uses, so old
    // stored digests and the maintenance setting still compare.
    return QString::fromLatin1(GetMD5(cp949::encode(password)));
}

bool maintenanceLoginMatches(const QString &id, const QString &password)
{
    const TSettings &s = settings();
    // With either setting empty the maintenance login never matches.
    if (s.MaintUserID.isEmpty() || s.MaintPasswordMD5.isEmpty())
        return false;
    // The stored digest is trimmed and lower-cased, so spaces or upper-case hex in the setting
    // still match; the ID must match exactly.
    return id == s.MaintUserID && passwordDigest(password) == s.MaintPasswordMD5.trimmed().toLower();
}

TLoginResult checkLogin(QSqlDatabase db, const QString &id, const QString &password, const QDateTime &now)
{
    TLoginResult r;

    // Checked before any database read, so it works even when hStaff cannot be read; the result
    // then has no userId or userName.
    if (maintenanceLoginMatches(id, password)) {
        SetErrorLog(QStringLiteral("LOGIN: maintenance login used (") + id + QLatin1Char(')'));
        r.kind = TLoginResult::Maintenance;
        return r;
    }

    QSqlQuery q(db);
    q.setForwardOnly(true);
    // A NULL SIGUB counts as not 'A'. SELECT * lets the code see whether the schema has PASS or
    // PWD.
    q.prepare(QStringLiteral("SELECT * FROM HSTAFF WHERE USERID = ? AND COALESCE(SIGUB, '') <> 'A'"));
    q.addBindValue(id);
    if (!q.exec()) {
        r.kind = TLoginResult::DatabaseError;
        r.detail = q.lastError().text();
        SetErrorLog(QStringLiteral("LOGIN: hStaff query failed: ") + r.detail);
        return r;
    }
    // Only the first matching row is used.
    if (!q.next()) {
        r.kind = TLoginResult::UnknownUser;
        SetErrorLog(QStringLiteral("LOGIN: no staff row for ") + id);
        return r;
    }

    bool hasPass = false;
    const QString pass = field(q, "PASS", &hasPass);
    StaffPasswordMatch match = StaffPasswordMatch::No;
    if (hasPass) {
        match = staffPasswordMatches(pass, password);
        if (match == StaffPasswordMatch::No) {
            r.kind = TLoginResult::WrongPassword;
            SetErrorLog(QStringLiteral("LOGIN: wrong password for ") + id);
            return r;
        }
    } else {
        bool hasPwd = false;
        const QString pwd = field(q, "PWD", &hasPwd);
        // Schema without "PASS": the typed text is compared with "PWD" as stored.
        if (!hasPwd || pwd != password) {
            r.kind = TLoginResult::WrongPassword;
            SetErrorLog(hasPwd ? QStringLiteral("LOGIN: wrong password for ") + id
                               : QStringLiteral("LOGIN: hStaff has neither PASS nor PWD"));
            return r;
        }
    }

    // Checked after the password, so a wrong password on a disabled account reports WrongPassword.
    if (field(q, "CANGB") == QLatin1String("1")) {
        r.kind = TLoginResult::Disabled;
        SetErrorLog(QStringLiteral("LOGIN: account disabled: ") + id);
        return r;
    }

    // An empty UPDT gives no warning; anything other than eight digits forming a valid date
    // refuses the login.
    const QString updt = field(q, "UPDT");
    if (!updt.isEmpty()) {
        static const QRegularExpression eightDigits(QStringLiteral("^\\d{8}$"));
        const QDate changed =
            eightDigits.match(updt).hasMatch() ? QDate::fromString(updt, QStringLiteral("yyyyMMdd")) : QDate();
        if (!changed.isValid()) {
            r.kind = TLoginResult::BadDate;
            r.detail = updt;
            SetErrorLog(QStringLiteral("LOGIN: invalid UPDT '") + updt + QStringLiteral("' for ") + id);
            return r;
        }
        // Counted from the day's midnight, with the time of day: the 90th day warns once begun.
        const qint64 secs = QDateTime(changed, QTime(0, 0), now.timeZone()).secsTo(now);
        // 90 days is 7,776,000 seconds: a change at midnight with `now` one second past the 90th
        // day gives 7,776,001, so passwordOld is set.
        r.passwordOld = secs > qint64(90) * 24 * 3600;
    }

    r.kind = TLoginResult::LoggedIn;
    r.userId = field(q, "USERID");
    r.userName = field(q, "USERNAME");
    SetErrorLog(QStringLiteral("LOGIN: ") + r.userId + QStringLiteral(" logged in"));
    if (match == StaffPasswordMatch::OldDigest) {
        // The SELECT is ended before the UPDATE runs on the same connection; the hash upgrade
        // cannot alter the result returned.
        q.finish();
        replaceOldDigest(db, r.userId, password);
    }
    return r;
}
