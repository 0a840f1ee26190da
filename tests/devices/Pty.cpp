/*
 * Gives device tests a pseudo-terminal: the test writes and reads the master side while the code
 * under test opens the slave path. The constructor opens, grants and unlocks the master, keeps a
 * slave descriptor open, makes both raw and the master non-blocking. write loops until every byte
 * is sent or a write fails; read pumps Qt events and polls the master until enough bytes arrive or
 * the deadline passes.
 */
#include "Pty.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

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

Pty::Pty()
{
    m_master = posix_openpt(O_RDWR | O_NOCTTY);
    if (m_master < 0)
        return;
    if (grantpt(m_master) != 0 || unlockpt(m_master) != 0) {
        ::close(m_master);
        m_master = -1;
        return;
    }
    m_slavePath = QString::fromLocal8Bit(ptsname(m_master));
    makeRaw(m_master);
    // Holding a slave descriptor keeps the master from reporting a hangup while no device-side
    // client has the path open.
    m_slaveKeep = ::open(ptsname(m_master), O_RDWR | O_NOCTTY);
    if (m_slaveKeep >= 0)
        makeRaw(m_slaveKeep);
    // Non-blocking, so a read after poll never stalls the loop.
    fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
}

Pty::~Pty()
{
    if (m_slaveKeep >= 0)
        ::close(m_slaveKeep);
    if (m_master >= 0)
        ::close(m_master);
}

void Pty::write(const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_master, bytes.constData() + done, size_t(bytes.size() - done));
        // A full buffer or error stops the loop and leaves the rest unwritten.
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
    // A 1 MiB request is never reached in practice, so this reads until the deadline.
    return read(1 << 20, msecs);
}
