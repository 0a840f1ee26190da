/*
 * Turns the settings into a store connection and sorts the errors a connection can give.
 * serverConfig copies the address, path and password, and takes the lock time-out only if it is in
 * range. databaseFolder and databaseName build the name that addConnection sets on a new QIBASE
 * connection. isConnectionLost and isConflict sort a failed statement by searching its lowercased
 * text plus native code for known markers. pauseAfterConflict waits briefly at random between
 * conflicting attempts.
 */
#include "core/store/Database.h"

#include "core/store/DataModule.h"
#include "core/settings/Settings.h"
#include "core/runtime/Log.h"
#include "core/runtime/Paths.h"

#include <QDir>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QThread>

namespace StoreDatabase {

ServerConfig serverConfig(const TSettings &s)
{
    ServerConfig config;
    config.address = s.DBIP;
    config.dbPath = s.DBPATH;
    config.password = s.DBPassword;
    // A time-out of 0, a negative one or one above kMaxLockTimeoutSeconds leaves the struct's
    // default in place.
    if (s.LockTimeout >= 1 && s.LockTimeout <= kMaxLockTimeoutSeconds)
        config.lockTimeoutSeconds = s.LockTimeout;
    return config;
}

bool isLocal(const ServerConfig &config)
{
    return config.address == QLatin1String(kLocalAddress);
}

QString databaseFolder(const ServerConfig &config)
{
    QString folder = config.dbPath;
    if (!isLocal(config)) {
        if (folder.isEmpty())
            return folder;
        // Against a server the separator follows the path's own style: "D:\data" becomes
        // "D:\data\" and "/data/pos" becomes "/data/pos/".
        const QChar sep = folder.contains(QLatin1Char('\\')) ? QLatin1Char('\\') : QLatin1Char('/');
        if (!folder.endsWith(QLatin1Char('\\')) && !folder.endsWith(QLatin1Char('/')))
            folder += sep;
        return folder;
    }
    // For the local file the drive is matched on the original text, but replacing backslashes
    // keeps every length, so the captured length cuts the normalised copy too: "D:\shop\db" gives
    // PG_PATH() + "shop/db/".
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:[\\\\/]?"));
    QString normal = folder;
    normal.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // The default folder, with or without its trailing separator, maps to the program folder's
    // "database/" rather than to "BRIOLA/DATABASE/" under it.
    if (normal.compare(QLatin1String("C:/BRIOLA/DATABASE/"), Qt::CaseInsensitive) == 0
        || normal.compare(QLatin1String("C:/BRIOLA/DATABASE"), Qt::CaseInsensitive) == 0)
        return Paths::PG_PATH() + QStringLiteral("database/");
    QString result;
    const auto m = drive.match(folder);
    if (m.hasMatch())
        result = Paths::PG_PATH() + normal.mid(m.capturedLength());
    else if (QDir::isAbsolutePath(normal))
        result = normal;
    else
        result = Paths::PG_PATH() + normal;
    if (!result.endsWith(QLatin1Char('/')))
        result += QLatin1Char('/');
    return result;
}

QString databaseName(const ServerConfig &config)
{
    const QString path = databaseFolder(config) + QStringLiteral("POS");
    if (isLocal(config))
        return path;
    return config.address + QLatin1Char(':') + path;
}

QSqlDatabase addConnection(const QString &connectionName, const QString &databaseName, const QString &password)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QString::fromLatin1(kDriver), connectionName);
    db.setDatabaseName(databaseName);
    db.setUserName(QString::fromLatin1(kUser));
    db.setPassword(password);
    db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
    return db;
}

bool isConnectionLost(const QSqlError &error)
{
    // The native code is appended so a marker can match either the message or the code. The
    // message is lowercased because every text marker is lowercase.
    const QString text = error.text().toLower() + QLatin1Char(' ') + error.nativeErrorCode();
    // clang-format off
    static const char *const markers[] = {
        "unable to complete network request", "error reading data from the connection",
        "error writing data to the connection", "connection lost", "connection shutdown",
        "connection is not open", "335544721", "335544726", "335544727", "335544741", "335544856",
    };
    // clang-format on
    for (const char *m : markers)
        if (text.contains(QLatin1String(m)))
            return true;
    return false;
}

bool isConflict(const QSqlError &error)
{
    const QString text = error.text().toLower() + QLatin1Char(' ') + error.nativeErrorCode();
    // clang-format off
    static const char *const markers[] = {
        "update conflict", "deadlock", "concurrent transaction", "lock conflict", "lock time-out",
        "violation of primary or unique key", "335544336", "335544345", "335544665",
        "335544349", "335544510",
    };
    // clang-format on
    for (const char *m : markers)
        if (text.contains(QLatin1String(m)))
            return true;
    return false;
}

void pauseAfterConflict()
{
    // bounded(20) yields 0 to 19, so the wait is 2 to 21 milliseconds.
    QThread::msleep(2 + QRandomGenerator::global()->bounded(20));
}

} // namespace StoreDatabase
