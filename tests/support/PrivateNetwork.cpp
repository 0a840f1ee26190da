/*
 * Moves the calling thread into a new network namespace and sets that namespace's TCP keep-alive
 * through /proc. enter() keeps a descriptor of the old namespace in m_previous, which both marks
 * the object as entered and lets the destructor switch back with setns. setKeepAlive writes only
 * after enter() has switched the namespace.
 */
#include "support/PrivateNetwork.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Reads errno, so it must run before any other call can change it.
QString systemError(const char *what)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(strerror(errno)));
}

// Writes one value as text to /proc/sys/net/ipv4/<name>; 30 becomes "30\n". `why` may be null
// here, but enter() needs a non-null one.
bool writeSetting(const char *name, int value, QString *why)
{
    QFile f(QStringLiteral("/proc/sys/net/ipv4/") + QLatin1String(name));
    if (f.open(QIODevice::WriteOnly) && f.write(QByteArray::number(value) + '\n') > 0)
        return true;
    if (why)
        *why = QStringLiteral("cannot set net.ipv4.%1: %2").arg(QLatin1String(name), f.errorString());
    return false;
}

} // namespace

PrivateNetwork::~PrivateNetwork()
{
    if (m_previous < 0)
        return;
    ::setns(m_previous, CLONE_NEWNET);
    ::close(m_previous);
}

bool PrivateNetwork::enter(QString *why)
{
    if (m_previous >= 0)
        return true;
    // Opened before unshare so the destructor can return to it; /proc/thread-self names the
    // calling thread's namespace, the one unshare replaces.
    const int previous = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    if (previous < 0) {
        *why = systemError("open /proc/thread-self/ns/net");
        return false;
    }
    if (::unshare(CLONE_NEWNET) != 0) {
        *why = systemError("unshare(CLONE_NEWNET)");
        ::close(previous);
        return false;
    }
    m_previous = previous;
    // The new namespace's loopback interface starts down.
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq ifr{};
    std::strncpy(ifr.ifr_name, "lo", IFNAMSIZ - 1);
    // Reads lo's flags, adds IFF_UP and IFF_RUNNING and writes them back. On failure the thread
    // stays in the new namespace and enter() returns false.
    const bool up = fd >= 0 && ::ioctl(fd, SIOCGIFFLAGS, &ifr) == 0
                    && (ifr.ifr_flags |= IFF_UP | IFF_RUNNING, ::ioctl(fd, SIOCSIFFLAGS, &ifr) == 0);
    if (!up)
        *why = systemError("bringing up lo");
    if (fd >= 0)
        ::close(fd);
    return up;
}

bool PrivateNetwork::setKeepAlive(int idleSeconds, int intervalSeconds, int probes, QString *why)
{
    return m_previous >= 0 && writeSetting("tcp_keepalive_time", idleSeconds, why)
           && writeSetting("tcp_keepalive_intvl", intervalSeconds, why)
           && writeSetting("tcp_keepalive_probes", probes, why);
}
