#include "platform/SingleInstance.h"

#include <QDir>
#include <QFile>

#include "core/runtime/Log.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

SingleInstance::SingleInstance(const QString &name)
{
    m_path = runtimeFolder() + QLatin1Char('/') + name + QStringLiteral(".") + QString::number(getuid())
             + QStringLiteral(".lock");
}

SingleInstance::~SingleInstance()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

QString SingleInstance::runtimeFolder()
{
    for (const char *var : {"KIOSK_RUNTIME_DIR", "XDG_RUNTIME_DIR"}) {
        const QString v = QString::fromLocal8Bit(qgetenv(var));
        if (!v.isEmpty() && QDir(v).exists())
            return v;
    }
    return QStringLiteral("/tmp");
}

bool SingleInstance::acquire()
{
    if (m_fd >= 0)
        return true;
    const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    // In a shared folder such as /tmp another user could make the file first and hold it.
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0 || st.st_uid != ::getuid()) {
        SetErrorLog(QStringLiteral("single-instance lock %1 refused: not owned by this user").arg(m_path));
        ::close(fd);
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}
