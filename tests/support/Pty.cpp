#include "support/Pty.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {
void makeRaw(int fd)
{
    termios t{};
    if (tcgetattr(fd, &t) == 0) {
        cfmakeraw(&t);
        tcsetattr(fd, TCSANOW, &t);
    }
}
} // namespace

namespace {
// A serial port opened on a pseudo-terminal is locked by a file named after the terminal. A
// process closing its port frees the terminal a moment before it removes that file, so a
// terminal handed out in that moment cannot be opened as a port. Such a terminal is passed over.
// A file whose process is gone (a test killed with its port open) holds nothing: the port's
// opening takes it over as stale.
bool portLockLeft(const char *slave)
{
    QByteArray name(slave);
    if (name.startsWith("/dev/"))
        name = name.mid(5);
    name.replace('/', '_');
    for (const char *dir : {"/var/lock/", "/run/lock/", "/tmp/"}) {
        QFile lock(QString::fromLocal8Bit(QByteArray(dir) + "LCK.." + name));
        if (!lock.exists())
            continue;
        if (!lock.open(QIODevice::ReadOnly))
            return true;
        bool number = false;
        const qint64 pid = lock.readLine().trimmed().toLongLong(&number);
        if (!number || pid <= 0 || ::kill(pid_t(pid), 0) == 0 || errno != ESRCH)
            return true;
    }
    return false;
}
} // namespace

Pty::Pty()
{
    std::vector<int> passedOver;
    for (int attempt = 0; attempt < 16; ++attempt) {
        m_master = posix_openpt(O_RDWR | O_NOCTTY);
        if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0 || !portLockLeft(ptsname(m_master)))
            break;
        passedOver.push_back(m_master);
        m_master = -1;
    }
    for (int fd : passedOver)
        ::close(fd);
    if (m_master < 0)
        return;
    if (grantpt(m_master) != 0 || unlockpt(m_master) != 0) {
        ::close(m_master);
        m_master = -1;
        return;
    }
    m_slavePath = QString::fromLocal8Bit(ptsname(m_master));
    makeRaw(m_master);
    m_slaveKeep = ::open(ptsname(m_master), O_RDWR | O_NOCTTY);
    if (m_slaveKeep >= 0)
        makeRaw(m_slaveKeep);
    fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
}

Pty::~Pty()
{
    if (m_slaveKeep >= 0)
        ::close(m_slaveKeep);
    if (m_master >= 0)
        ::close(m_master);
}

void Pty::vanish()
{
    if (m_slaveKeep >= 0)
        ::close(m_slaveKeep);
    if (m_master >= 0)
        ::close(m_master);
    m_slaveKeep = m_master = -1;
}

void Pty::write(const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_master, bytes.constData() + done, size_t(bytes.size() - done));
        if (n <= 0)
            break;
        done += n;
    }
}

QByteArray Pty::read(int n, int msecs)
{
    QByteArray out;
    QDeadlineTimer deadline(msecs);
    while (out.size() < n && !deadline.hasExpired()) {
        // The kiosk side writes from the event loop: let it run, then poll briefly.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        pollfd p{m_master, POLLIN, 0};
        if (::poll(&p, 1, 5) > 0 && (p.revents & POLLIN)) {
            char buf[4096];
            const ssize_t got = ::read(m_master, buf, sizeof buf);
            if (got > 0)
                out.append(buf, got);
        }
    }
    return out;
}

QByteArray Pty::readAvailable(int msecs)
{
    return read(1 << 20, msecs);
}

QByteArray Pty::readDue(qsizetype due, int thenMs)
{
    QByteArray out = due > 0 ? read(int(due)) : QByteArray();
    out += readAvailable(thenMs);
    return out;
}
