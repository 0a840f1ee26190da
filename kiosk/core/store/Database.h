#pragma once

#include "core/store/TransactionParameters.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <functional>

struct TSettings;

// Where the store database is and how a connection to it is opened.
namespace StoreDatabase {

inline constexpr const char *kDriver = "QIBASE";
inline constexpr const char *kUser = "SYSDBA";
inline constexpr const char *kLocalAddress = "127.0.0.1";

// Servers.ini, section "POS" keys "Address" and "DBPATH"; the password is our own key
// "DBPassword" of section "KIOSK" (default "masterkey"), the lock time-out our own key
// "LockTimeout" there (seconds, default 5; see TransactionParameters.h; a value outside 1 to
// kMaxLockTimeoutSeconds keeps the default).
struct ServerConfig
{
    QString address = QString::fromLatin1(kLocalAddress);
    QString dbPath = QStringLiteral("C:\\BRIOLA\\DATABASE\\");
    QString password = QStringLiteral("masterkey");
    int lockTimeoutSeconds = kDefaultLockTimeoutSeconds;
};

// From the settings as Servers.ini gave them at start (ReadServersIni).
ServerConfig serverConfig(const TSettings &s);

// Exactly "127.0.0.1" means the local file, opened embedded (no server).
bool isLocal(const ServerConfig &config);

// The folder of the database, ending in a separator. For the local file a Windows folder
// maps under the program folder: the default "C:\BRIOLA\DATABASE\" becomes
// PG_PATH + "database/", any other "X:\a\b" becomes PG_PATH + "a/b/", a relative folder is
// taken under the program folder and an absolute POSIX folder as it stands. Against a
// server the folder is the server's own path, taken as written (a missing trailing
// separator is added).
QString databaseFolder(const ServerConfig &config);

// The database name: folder + "POS" for the local file, else address + ":" + folder + "POS".
QString databaseName(const ServerConfig &config);

// Adds (or replaces) a QIBASE connection with the connect option ISC_DPB_LC_CTYPE=UTF8;
// it is not opened here.
QSqlDatabase addConnection(const QString &connectionName, const QString &databaseName, const QString &password);

// True when the error means that the connection itself is gone (server down, network).
bool isConnectionLost(const QSqlError &error);

// True when the error is an update conflict, a deadlock, a lock time-out or a unique-key clash
// that a fresh attempt can get past.
bool isConflict(const QSqlError &error);

// How often a write that met another kiosk's change is tried in all.
inline constexpr int kConflictAttempts = 8;

// A pause of a few milliseconds before a write that met a conflict is tried again, random so
// that the two kiosks do not meet again at once.
void pauseAfterConflict();

} // namespace StoreDatabase
