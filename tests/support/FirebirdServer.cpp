/*
 * Runs a private Firebird server for tests, in a temporary folder and on a free port of 127.0.0.1.
 * start() runs prepare() once, which writes the configuration and creates the security database
 * with a random SYSDBA password through embedded isql. It then runs launch(), which starts the
 * server binary and reads /proc to confirm that this very process holds the listening socket. The
 * port and password chosen there feed address(), databaseName() and writeServersIni(), which give
 * clients the connection details. The destructor stops the server.
 */
#include "support/FirebirdServer.h"
#include "support/WaitUntil.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <unistd.h>

namespace {

const QString kServerBinary = QStringLiteral("/usr/sbin/firebird");
const QString kIsql = QStringLiteral("isql-fb");
const QString kInstallFolder = QStringLiteral("/usr/lib/x86_64-linux-gnu/firebird/3.0");
// One deadline serves both the process start and the wait for the server to listen.
constexpr int kStartMs = int(kWaitLimit.count()); // a server start on a machine busy with other work

int freePort()
{
    // Port 0 lets the system choose. The probe closes on return, so the port is only known to be
    // free at this moment, and launch() deals with anyone taking it later.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

QString randomPassword()
{
    // sizeof counts the trailing NUL, hence the minus one in bounded. The alphabet has no quote
    // characters, so the password fits unescaped inside the SQL literal and the ini file.
    static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
    QString p;
    for (int i = 0; i < 20; ++i)
        p += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(int(sizeof alphabet) - 1)]);
    return p;
}

bool writeFile(const QString &path, const QByteArray &content)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(content) == content.size();
}

bool accepts(int port)
{
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, quint16(port));
    // Waits up to 200 ms for a connection.
    return s.waitForConnected(200);
}

// The inode of the socket listening on 127.0.0.1:port (from /proc/net/tcp), 0 when none.
quint64 listeningInode(int port)
{
    QFile table(QStringLiteral("/proc/net/tcp"));
    if (!table.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray local = QStringLiteral("0100007F:%1").arg(port, 4, 16, QLatin1Char('0')).toUpper().toLatin1();
    const QList<QByteArray> lines = table.readAll().split('\n');
    for (const QByteArray &line : lines) {
        const QList<QByteArray> f = line.simplified().split(' ');
        // sl local_address rem_address st tx:rx tr:when retrnsmt uid timeout inode
        if (f.size() > 9 && f[1] == local && f[3] == "0A")
            return f[9].toULongLong();
    }
    return 0;
}

// Whether the process `pid` holds the socket `inode` (one of its /proc/<pid>/fd links).
bool holdsSocket(qint64 pid, quint64 inode)
{
    const QByteArray wanted = QStringLiteral("socket:[%1]").arg(inode).toLatin1();
    const QString fdFolder = QStringLiteral("/proc/%1/fd").arg(pid);
    // QDir::System is needed so that fd links to sockets, which are not regular files, are listed
    // too.
    const QStringList fds = QDir(fdFolder).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &fd : fds) {
        char target[64] = {};
        const QByteArray link = (fdFolder + QLatin1Char('/') + fd).toLocal8Bit();
        // readlink adds no terminating NUL, so only the first n bytes are compared; the buffer
        // keeps one byte spare.
        const ssize_t n = ::readlink(link.constData(), target, sizeof target - 1);
        if (n > 0 && QByteArray(target, int(n)) == wanted)
            return true;
    }
    return false;
}

} // namespace

FirebirdServer::FirebirdServer()
    : m_dir(QDir::tempPath() + QStringLiteral("/kiosk-fbserver-XXXXXX"))
{
    // Merged channels let readAll() capture everything the server printed for the error message.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
}

FirebirdServer::~FirebirdServer()
{
    stop();
}

QString FirebirdServer::address() const
{
    return QStringLiteral("127.0.0.1/%1").arg(m_port);
}

QString FirebirdServer::dataFolder() const
{
    return m_dir.filePath(QStringLiteral("data"));
}

QString FirebirdServer::databaseName(const QString &file) const
{
    return address() + QLatin1Char(':') + file;
}

bool FirebirdServer::running() const
{
    return m_process.state() == QProcess::Running;
}

// The configuration folder: FIREBIRD points the server (and the isql that makes the
// security database) at it; plugins and character sets stay where the package put them.
bool FirebirdServer::prepare()
{
    // Once prepared, a restart after stop() reuses the same folder, port, password and
    // configuration.
    if (m_prepared)
        return true;
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder for the server");
        return false;
    }
    if (!QFileInfo(kServerBinary).isExecutable()) {
        m_error =
            QStringLiteral("Firebird server not installed (%1 missing; package firebird3.0-server)").arg(kServerBinary);
        return false;
    }
    m_port = freePort();
    if (m_port <= 0) {
        m_error = QStringLiteral("no free port on 127.0.0.1");
        return false;
    }
    QDir root(m_dir.path());
    root.mkpath(QStringLiteral("lock"));
    root.mkpath(QStringLiteral("data"));
    const QString security = m_dir.filePath(QStringLiteral("security.fdb"));
    QFile plugins(kInstallFolder + QStringLiteral("/plugins.conf"));
    // The package's plugins.conf is copied; when it cannot be read, an empty file is written.
    const QByteArray pluginsConf = plugins.open(QIODevice::ReadOnly) ? plugins.readAll() : QByteArray();
    if (!writeConfiguration() || !writeFile(m_dir.filePath(QStringLiteral("plugins.conf")), pluginsConf)
        || !writeFile(m_dir.filePath(QStringLiteral("databases.conf")), {})
        || !QFile::link(kInstallFolder + QStringLiteral("/firebird.msg"),
                        m_dir.filePath(QStringLiteral("firebird.msg")))) {
        m_error = QStringLiteral("cannot write the server's configuration");
        return false;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FIREBIRD"), m_dir.path());
    env.insert(QStringLiteral("FIREBIRD_LOCK"), m_dir.filePath(QStringLiteral("lock")));
    env.insert(QStringLiteral("ISC_USER"), QStringLiteral("SYSDBA"));
    // This stops an inherited ISC_PASSWORD from reaching isql or the server; SYSDBA must
    // authenticate with the password created below.
    env.remove(QStringLiteral("ISC_PASSWORD"));
    m_process.setProcessEnvironment(env);

    // The security database, opened embedded; the password goes through stdin only.
    m_password = randomPassword();
    QProcess isql;
    isql.setProcessEnvironment(env);
    isql.setProcessChannelMode(QProcess::MergedChannels);
    isql.start(kIsql, {QStringLiteral("-q")});
    if (!isql.waitForStarted(int(kWaitLimit.count()))) {
        m_error = QStringLiteral("%1 not available: %2").arg(kIsql, isql.errorString());
        return false;
    }
    // No server runs yet, so isql opens the database embedded. The user is created with the Srp
    // plugin, which matches AuthServer and UserManager in firebird.conf.
    isql.write(QStringLiteral("CREATE DATABASE '%1';\nCREATE USER SYSDBA PASSWORD '%2' USING PLUGIN Srp;\nCOMMIT;\n"
                              "QUIT;\n")
                   .arg(security, m_password)
                   .toUtf8());
    // Closing stdin gives isql end of input after QUIT.
    isql.closeWriteChannel();
    // Success needs isql to finish in time, exit with 0, and the security file to exist.
    if (!isql.waitForFinished(int(kWaitLimit.count())) || isql.exitCode() != 0 || !QFile::exists(security)) {
        const QString out = QString::fromLocal8Bit(isql.readAll()).trimmed();
        isql.kill();
        m_error = QStringLiteral("cannot create the server's security database: ") + out;
        return false;
    }
    m_prepared = true;
    return true;
}

bool FirebirdServer::writeConfiguration() const
{
    const QByteArray conf = QStringLiteral("RemoteBindAddress = 127.0.0.1\n"
                                           "RemoteServicePort = %1\n"
                                           "SecurityDatabase = %2\n"
                                           "ServerMode = Super\n"
                                           "AuthServer = Srp\n"
                                           "UserManager = Srp\n")
                                .arg(m_port)
                                .arg(m_dir.filePath(QStringLiteral("security.fdb")))
                                .toUtf8();
    return writeFile(m_dir.filePath(QStringLiteral("firebird.conf")), conf);
}

// The port was free when it was chosen, but another process (a server of a test run beside
// this one, a client's outgoing connection) can take it before this server listens; its
// answer is then not this server's. A first start moves to another free port; a restart
// must keep its port (clients were told it) and says what holds it.
bool FirebirdServer::launch()
{
    // On a first start, attempts 0 to 4 give at most five launches before giving up on ports taken
    // by others.
    for (int attempt = 0;; ++attempt) {
        const Listener listener = launchOnce();
        if (listener == Listener::Ours)
            return true;
        if (listener == Listener::Failed)
            return false;
        stop();
        // After a successful listen the port is fixed, so any conflict ends the restart.
        if (m_listenedOnce || attempt >= 4) {
            m_error = QStringLiteral("another process listens on 127.0.0.1:%1, this server's port").arg(m_port);
            return false;
        }
        m_port = freePort();
        // The configuration must be rewritten because RemoteServicePort carries the port.
        if (m_port <= 0 || !writeConfiguration()) {
            m_error = QStringLiteral("no free port on 127.0.0.1 for the server");
            return false;
        }
    }
}

FirebirdServer::Listener FirebirdServer::launchOnce()
{
    m_process.start(kServerBinary, {});
    if (!m_process.waitForStarted(kStartMs)) {
        m_error = QStringLiteral("cannot start %1: %2").arg(kServerBinary, m_process.errorString());
        return Listener::Failed;
    }
    const QDeadlineTimer deadline(kStartMs);
    while (!deadline.hasExpired()) {
        // Only one socket can listen on the port: held by another process, it never is this one's.
        const quint64 inode = listeningInode(m_port);
        if (inode != 0) {
            // If this process holds the socket but does not accept yet, the loop keeps polling.
            if (holdsSocket(m_process.processId(), inode) && accepts(m_port)) {
                m_listenedOnce = true;
                return Listener::Ours;
            }
            // Only one socket can listen on the port, so one held by another process means the
            // port was taken.
            if (!holdsSocket(m_process.processId(), inode))
                return Listener::Other;
        }
        if (m_process.state() != QProcess::Running) {
            m_error =
                QStringLiteral("the server ended at start: ") + QString::fromLocal8Bit(m_process.readAll()).trimmed();
            return Listener::Failed;
        }
        // Polls every 50 ms until the deadline.
        QThread::msleep(50);
    }
    m_error = QStringLiteral("the server did not listen on 127.0.0.1:%1 within %2 ms").arg(m_port).arg(kStartMs);
    // A server that never listened is stopped, so a later start launches anew.
    stop();
    return Listener::Failed;
}

bool FirebirdServer::start()
{
    // An already running server is left as it is, with no new preparation.
    if (running())
        return true;
    m_error.clear();
    return prepare() && launch();
}

void FirebirdServer::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // Asks the server to end first and kills it only after 10 s without exit.
    m_process.terminate();
    if (!m_process.waitForFinished(10000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

bool FirebirdServer::writeServersIni(const QString &folder, const QString &databaseFolder, int viaPort,
                                     int lockTimeoutSeconds) const
{
    const QString via = viaPort > 0 ? QStringLiteral("127.0.0.1/%1").arg(viaPort) : address();
    QString text = QStringLiteral("[POS]\r\nAddress=%1\r\nDBPATH=%2\r\n[KIOSK]\r\nDBUser=SYSDBA\r\nDBPassword=%3\r\n")
                       .arg(via, databaseFolder, m_password);
    // LockTimeout is written only when positive; otherwise the key is left out.
    if (lockTimeoutSeconds > 0)
        text += QStringLiteral("LockTimeout=%1\r\n").arg(lockTimeoutSeconds);
    return writeFile(QDir(folder).filePath(QStringLiteral("Servers.ini")), text.toUtf8());
}
