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
// Empty when `path` is a folder (not a link) of this user's own whose `closed` mode bits
// are clear (group and others: 077 none at all, 022 no writing); else what it is instead.
QString notPrivate(const QString &path, mode_t closed = 077)
{
    struct stat st
    {
    };
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    if (!S_ISDIR(st.st_mode))
        return QStringLiteral("not a folder");
    if (st.st_uid != ::getuid())
        return QStringLiteral("owned by uid %1").arg(st.st_uid);
    if ((st.st_mode & closed) != 0)
        return QStringLiteral("mode %1, open to others").arg(st.st_mode & 07777, 4, 8, QLatin1Char('0'));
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
        bool create;
    };
    const auto env = [](const char *var) { return QString::fromLocal8Bit(qgetenv(var)); };
    const QString uid = QString::number(::getuid());
    QList<Candidate> candidates;
    for (const char *var : {"KIOSK_RUNTIME_DIR", "XDG_RUNTIME_DIR"})
        if (!env(var).isEmpty())
            candidates.append({env(var), false});
    candidates.append({QStringLiteral("/run/user/") + uid, false});
    // A start by hand (runuser, no login session) has no runtime folder: a folder of its own
    // in its home, else in the temporary folder, never the shared temporary folder itself.
    const QString home = env("HOME");
    if (!home.isEmpty() && notPrivate(home, 022).isEmpty())
        candidates.append({home + QStringLiteral("/.") + name + QStringLiteral("-lock"), true});
    candidates.append({QDir::tempPath() + QLatin1Char('/') + name + QLatin1Char('-') + uid, true});

    QStringList seen;
    for (const Candidate &c : candidates) {
        if (c.create)
            ::mkdir(QFile::encodeName(c.path).constData(), 0700);
        const QString fault = notPrivate(c.path);
        if (fault.isEmpty())
            return c.path;
        seen << c.path + QStringLiteral(": ") + fault;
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
