/*
 * Finds this user's processes in /proc by exact name, asks them to end with SIGTERM and waits for
 * them to go, and starts command lines without a shell. askToEnd gets its list from findByName and
 * then polls the same /proc stat files to see each process go.
 */
#include "platform/Processes.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace Processes {

namespace {
QByteArray readSmall(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.read(4096);
}

// Signal 0 sends nothing; it only tests that the process exists and may be signalled.
bool alive(qint64 pid)
{
    return ::kill(pid_t(pid), 0) == 0;
}
} // namespace

QList<qint64> findByName(const QString &name)
{
    QList<qint64> found;
    if (name.isEmpty())
        return found;
    const qint64 self = QCoreApplication::applicationPid();
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        if (!ok || pid == self)
            continue;
        const QString dir = QStringLiteral("/proc/") + entry;
        struct stat st
        {
        };
        if (::stat(QFile::encodeName(dir).constData(), &st) != 0 || st.st_uid != ::getuid())
            continue;
        if (readSmall(dir + QStringLiteral("/stat")).contains(") Z "))
            continue; // ended, waiting for its parent
        const QString comm = QString::fromLocal8Bit(readSmall(dir + QStringLiteral("/comm"))).trimmed();
        const QByteArray cmdline = readSmall(dir + QStringLiteral("/cmdline"));
        // cmdline holds NUL-separated arguments, so argv[0] runs to the first NUL; a process with
        // an empty cmdline gives an empty name here.
        const QString argv0 = QFileInfo(QString::fromLocal8Bit(cmdline.left(cmdline.indexOf('\0')))).fileName();
        // comm is cut at 15 characters; argv[0] carries the whole name.
        if (argv0 == name || (comm == name && name.size() <= 15))
            found.append(pid);
    }
    return found;
}

int askToEnd(const QString &name, int timeoutMs)
{
    const QList<qint64> pids = findByName(name);
    for (qint64 pid : pids)
        ::kill(pid_t(pid), SIGTERM);
    if (pids.isEmpty())
        return 0;
    QEventLoop loop;
    QTimer poll;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    // Runs every 20 ms and keeps waiting while any pid is alive and not a zombie, so the loop
    // quits once all are gone or the limit fires; the count returned is of those asked, not of
    // those ended.
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        for (qint64 pid : pids)
            if (alive(pid) && !readSmall(QStringLiteral("/proc/%1/stat").arg(pid)).contains(") Z "))
                return;
        loop.quit();
    });
    poll.start(20);
    limit.start(timeoutMs);
    // A nested loop: the program's other events are still handled while it waits.
    loop.exec();
    return int(pids.size());
}

bool runDetached(const QString &commandLine)
{
    QStringList args = QProcess::splitCommand(commandLine);
    if (args.isEmpty())
        return false;
    const QString program = args.takeFirst();
    return QProcess::startDetached(program, args);
}

} // namespace Processes
