#pragma once

#include "core/store/Database.h"

#include <QObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QTimer>

// The data module: owner of the store database connection `DB` (its transactions are
// StoreTransaction scopes) and of the reconnection timer `tDB`. Other parts add their devices and clients.
class TDM : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *kConnectionName = "kiosk_store";
    static constexpr int kReconnectMs = 10000;

    explicit TDM(QObject *parent = nullptr);
    ~TDM() override;

    QSqlDatabase DB;
    QTimer tDB;
    bool AppClosing = false;
    QString DBIP; // database server address from Servers.ini

    // Reads Servers.ini, creates the local database file on first start when it is
    // missing and its folder exists, and opens DB. On failure the caller shows
    // kDbOpenFailedText and ends the program.
    bool OpenDB(QString *error = nullptr);
    static QString dbOpenFailedText();

    // Where the schema is read from when the local file must be created.
    static QString schemaFile();

    // Reconnection: a routine that sees a lost connection reports it here.
    void DBAfterConnect();
    void DBAfterDisconnect();
    void tDBTimer();
    void reportDatabaseError(const QSqlError &error);

    // Shutdown: stops reconnection for good.
    void DataModuleDestroy();

private:
    bool m_outageLogged = false;
};

// The one data module (null before it is created).
extern TDM *DM;

// The data module's connection, or the default connection when there is no data module.
QSqlDatabase storeDb();

namespace StoreDatabase {
// First start: creates `config`'s local database file from `schemaFile` when the file is
// missing and its folder exists. Never creates folders, never touches a server. Returns
// false (with the reason) only when creating was tried and failed.
bool createLocalIfMissing(const ServerConfig &config, const QString &schemaFile, QString *error);
} // namespace StoreDatabase
