#include "platform/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include "core/runtime/Log.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Empty when `path` is a folder (not a link) of this user's own that no one else may write in
// (group and others without write; reading does no harm, the lock file itself is 0600); else
// what it is instead.
QString notPrivate(const QString &path)
{
    struct stat st
    {
    };
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    if (S_ISLNK(st.st_mode))
        return QStringLiteral("a symbolic link");
    if (!S_ISDIR(st.st_mode))
        return QStringLiteral("not a folder");
    if (st.st_uid != ::getuid())
        return QStringLiteral("owned by uid %1").arg(st.st_uid);
    if ((st.st_mode & 022) != 0)
        return QStringLiteral("mode %1, others may write in it").arg(st.st_mode & 07777, 4, 8, QLatin1Char('0'));
    return {};
}
} // namespace

SingleInstance::SingleInstance(const QString &name)
{
    QString why;
    const QString folder = runtimeFolder(name, &why);
    if (folder.isEmpty()) {
        m_refusal = QStringLiteral("no folder of this user's own for the single-instance lock (%1)").arg(why);
        return;
    }
    m_path =
        folder + QLatin1Char('/') + name + QStringLiteral(".") + QString::number(getuid()) + QStringLiteral(".lock");
}

SingleInstance::~SingleInstance()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

QString SingleInstance::runtimeFolder(const QString &name, QString *why)
{
    struct Candidate
    {
        QString path;
        const char *var; // the variable that named it, if one did
        bool create;
        QString fault;    // known before it is tried
        bool log = false; // passed over, it is logged
    };
    const auto env = [](const char *var) { return QString::fromLocal8Bit(qgetenv(var)); };
    const QString uid = QString::number(::getuid());
    QList<Candidate> candidates;
    for (const char *var : {"KIOSK_RUNTIME_DIR", "XDG_RUNTIME_DIR"})
        if (!env(var).isEmpty())
            candidates.append({env(var), var, false, {}, true});
    candidates.append({QStringLiteral("/run/user/") + uid, nullptr, false, {}});
    // A start by hand (runuser, no login session) has no runtime folder: a folder of its own
    // in its home, else in the temporary folder, never the shared temporary folder itself.
    const QString home = env("HOME");
    const QString homeFault = home.isEmpty() ? QStringLiteral("not set") : notPrivate(home);
    if (homeFault.isEmpty())
        candidates.append({home + QStringLiteral("/.") + name + QStringLiteral("-lock"), nullptr, true, {}});
    else
        candidates.append({home, "HOME", false, homeFault});
    candidates.append({QDir::tempPath() + QLatin1Char('/') + name + QLatin1Char('-') + uid, nullptr, true, {}});

    QStringList seen;
    for (const Candidate &c : candidates) {
        QString fault = c.fault;
        if (fault.isEmpty() && c.create && ::mkdir(QFile::encodeName(c.path).constData(), 0700) != 0 && errno != EEXIST)
            fault = QStringLiteral("not made: ") + QString::fromLocal8Bit(std::strerror(errno));
        if (fault.isEmpty())
            fault = notPrivate(c.path);
        if (fault.isEmpty())
            return c.path;
        QString place = c.var ? QString::fromLatin1(c.var) : QString();
        if (!c.path.isEmpty())
            place += (place.isEmpty() ? QString() : QStringLiteral(" ")) + c.path;
        // A runtime folder given by name was meant to hold the lock: say why not, even when a
        // later one does.
        if (c.log)
            SetErrorLog(QStringLiteral("single-instance lock: %1 passed over: %2").arg(place, fault));
        seen << place + QStringLiteral(": ") + fault;
    }
    if (why)
        *why = seen.join(QStringLiteral("; "));
    return {};
}

bool SingleInstance::acquire()
{
    if (m_fd >= 0)
        return true;
    if (m_path.isEmpty())
        return false;
    m_heldByAnother = false;
    const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        m_refusal = QStringLiteral("single-instance lock %1 not opened: %2")
                        .arg(m_path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // The folder is ours alone; a file of another user in it all the same is not taken.
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0 || st.st_uid != ::getuid()) {
        m_refusal = QStringLiteral("single-instance lock %1 refused: not owned by this user").arg(m_path);
        ::close(fd);
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        m_refusal = QStringLiteral("another kiosk of this user is running (it holds %1)").arg(m_path);
        m_heldByAnother = true;
        ::close(fd);
        return false;
    }
    m_fd = fd;
    m_refusal.clear();
    return true;
}
