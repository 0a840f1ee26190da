#include "payment/LoginCheck.h"

#include "core/text/Common.h"
#include "core/runtime/Cp949.h"
#include "core/runtime/Log.h"
#include "core/settings/Settings.h"

#include <QRegularExpression>
#include <QTimeZone>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

QString field(const QSqlQuery &q, const char *name, bool *present = nullptr)
{
    const int i = q.record().indexOf(QLatin1String(name));
    if (present)
        *present = i >= 0;
    return i < 0 || q.isNull(i) ? QString() : q.value(i).toString();
}

} // namespace

QString passwordDigest(const QString &password)
{
    return QString::fromLatin1(GetMD5(cp949::encode(password)));
}

bool maintenanceLoginMatches(const QString &id, const QString &password)
{
    const TSettings &s = settings();
    if (s.MaintUserID.isEmpty() || s.MaintPasswordMD5.isEmpty())
        return false;
    return id == s.MaintUserID
           && passwordDigest(password) == s.MaintPasswordMD5.trimmed().toLower();
}

TLoginResult checkLogin(QSqlDatabase db, const QString &id, const QString &password, const QDateTime &now)
{
    TLoginResult r;
    const QString digest = passwordDigest(password);

    if (maintenanceLoginMatches(id, password)) {
        SetErrorLog(QStringLiteral("LOGIN: maintenance login used (") + id + QLatin1Char(')'));
        r.kind = TLoginResult::Maintenance;
        return r;
    }

    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT * FROM HSTAFF WHERE USERID = ? AND COALESCE(SIGUB, '') <> 'A'"));
    q.addBindValue(id);
    if (!q.exec()) {
        r.kind = TLoginResult::DatabaseError;
        r.detail = q.lastError().text();
        SetErrorLog(QStringLiteral("LOGIN: hStaff query failed: ") + r.detail);
        return r;
    }
    if (!q.next()) {
        r.kind = TLoginResult::UnknownUser;
        SetErrorLog(QStringLiteral("LOGIN: no staff row for ") + id);
        return r;
    }

    bool hasPass = false;
    const QString pass = field(q, "PASS", &hasPass);
    if (hasPass) {
        if (pass != digest) {
            r.kind = TLoginResult::WrongPassword;
            SetErrorLog(QStringLiteral("LOGIN: wrong password for ") + id);
            return r;
        }
    } else {
        bool hasPwd = false;
        const QString pwd = field(q, "PWD", &hasPwd);
        if (!hasPwd || pwd != password) {
            r.kind = TLoginResult::WrongPassword;
            SetErrorLog(hasPwd ? QStringLiteral("LOGIN: wrong password for ") + id
                               : QStringLiteral("LOGIN: hStaff has neither PASS nor PWD"));
            return r;
        }
    }

    if (field(q, "CANGB") == QLatin1String("1")) {
        r.kind = TLoginResult::Disabled;
        SetErrorLog(QStringLiteral("LOGIN: account disabled: ") + id);
        return r;
    }

    const QString updt = field(q, "UPDT");
    if (!updt.isEmpty()) {
        static const QRegularExpression eightDigits(QStringLiteral("^\\d{8}$"));
        const QDate changed = eightDigits.match(updt).hasMatch()
                                  ? QDate::fromString(updt, QStringLiteral("yyyyMMdd"))
                                  : QDate();
        if (!changed.isValid()) {
            r.kind = TLoginResult::BadDate;
            r.detail = updt;
            SetErrorLog(QStringLiteral("LOGIN: invalid UPDT '") + updt + QStringLiteral("' for ") + id);
            return r;
        }
        // Counted from the day's midnight, with the time of day: the 90th day warns once begun.
        const qint64 secs = QDateTime(changed, QTime(0, 0), now.timeZone()).secsTo(now);
        r.passwordOld = secs > qint64(90) * 24 * 3600;
    }

    r.kind = TLoginResult::LoggedIn;
    r.userId = field(q, "USERID");
    r.userName = field(q, "USERNAME");
    SetErrorLog(QStringLiteral("LOGIN: ") + r.userId + QStringLiteral(" logged in"));
    return r;
}
