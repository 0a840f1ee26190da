#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A private Firebird server for one test: the installed server binary run as a child
// process with a configuration folder of its own (listening on 127.0.0.1 only, on a free
// port), its own security database and a SYSDBA password made up here and known to
// nobody else. The system's server, its port and its security database are never touched.
// Stopped (and its folder removed) by the destructor.
class FirebirdServer
{
public:
    FirebirdServer();
    ~FirebirdServer();
    FirebirdServer(const FirebirdServer &) = delete;
    FirebirdServer &operator=(const FirebirdServer &) = delete;

    // Starts the server; false with the reason in error() when it cannot (no server
    // installed, no free port, it did not come up). A stopped server starts again on the
    // same port with the same password.
    bool start();
    // Stops the server and waits for it to end (clients see their connections drop).
    void stop();
    bool running() const;

    QString error() const { return m_error; }
    int port() const { return m_port; }
    qint64 processId() const { return m_process.processId(); }
    // "127.0.0.1/port": the Servers.ini [POS] "Address" of a kiosk using this server.
    QString address() const;
    QString password() const { return m_password; }
    // A folder for database files, readable and writable by the server.
    QString dataFolder() const;
    // The connection name of `file` through this server.
    QString databaseName(const QString &file) const;

    // Writes a Servers.ini into `folder` that points a kiosk at `databaseFolder` (which holds
    // the database file "POS") on this server, user SYSDBA with this server's password; through
    // another port on 127.0.0.1 (a relay) when `viaPort` is set, with the lock time-out
    // "LockTimeout" when `lockTimeoutSeconds` is set.
    bool writeServersIni(const QString &folder, const QString &databaseFolder, int viaPort = 0,
                         int lockTimeoutSeconds = 0) const;

private:
    enum class Listener { Ours, Other, Failed };
    bool prepare();
    bool writeConfiguration() const;
    bool launch();
    Listener launchOnce();

    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_error;
    QString m_password;
    int m_port = 0;
    bool m_prepared = false;
    bool m_listenedOnce = false; // clients know the port from here on
};
