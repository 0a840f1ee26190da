/*
 * Gives each instance a numbered Unix datagram socket in a private folder, through which
 * fixed-size (message, wParam, lParam) records pass between processes. The constructor binds the
 * socket and sets window() nonzero only on success; until then Post and both receive calls return
 * nothing. Post sends one Wire record to another number's file. ReceiveNow keeps only full-size
 * datagrams whose kernel credentials match our uid, and Receive loops it with poll until a
 * deadline. The destructor removes our file.
 */
#include "WindowSocket.h"

#include "Session.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace tavrin {

namespace {

// Both ends must agree on this 24-byte layout (4+4+8+8); reserved keeps wParam 8-aligned, and a
// datagram of any other length is dropped.
struct Wire
{
    std::uint32_t message;
    std::uint32_t reserved;
    std::int64_t wParam;
    std::int64_t lParam;
};

bool FillAddress(const std::string &path, sockaddr_un &address)
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    // sun_path must also hold the terminating NUL, so a path as long as the array is refused
    // rather than cut short.
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

std::int64_t NowMs()
{
    timespec ts{};
    // A monotonic clock keeps deadlines steady when the wall clock is set.
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

std::atomic<unsigned> g_windowSerial{0};

} // namespace

WindowSocket::WindowSocket(std::string runtimeDir)
    : m_dir(std::move(runtimeDir))
{
    if (!EnsurePrivateDir(m_dir))
        return;
    m_fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_fd < 0)
        return;
    const int on = 1;
    // Without SO_PASSCRED the kernel attaches no credentials, and ReceiveNow would drop every
    // datagram.
    if (setsockopt(m_fd, SOL_SOCKET, SO_PASSCRED, &on, sizeof on) != 0) {
        close(m_fd);
        m_fd = -1;
        return;
    }
    // Our pid and a serial make the number unique among live processes; a file of that number
    // is left over from a dead process that had our pid.
    for (int attempt = 0; attempt < 256; ++attempt) {
        const unsigned serial = g_windowSerial.fetch_add(1) & 0xFF;
        // Example: pid 1234, serial 5 gives 1234<<8|5 = 315909; the 23-bit pid mask keeps the
        // result within 31 bits and positive.
        const long window = ((long(getpid()) & 0x7FFFFF) << 8 | serial) & 0x7FFFFFFF;
        if (window == 0)
            continue;
        sockaddr_un address;
        const std::string path = m_dir + "/" + std::to_string(window);
        if (!FillAddress(path, address))
            break;
        // bind fails on an existing file, so a stale one is removed first.
        unlink(path.c_str());
        if (bind(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0) {
            m_window = window;
            return;
        }
    }
    close(m_fd);
    m_fd = -1;
}

WindowSocket::~WindowSocket()
{
    if (m_fd >= 0)
        close(m_fd);
    if (m_window != 0)
        unlink((m_dir + "/" + std::to_string(m_window)).c_str());
}

bool WindowSocket::Post(long window, const WindowMessage &message) const
{
    if (m_fd < 0 || window <= 0)
        return false;
    sockaddr_un address;
    if (!FillAddress(m_dir + "/" + std::to_string(window), address))
        return false;
    const Wire wire{message.message, 0, message.wParam, message.lParam};
    // Success means the whole record went out; any send failure, such as no socket at that number,
    // returns false.
    return sendto(m_fd, &wire, sizeof wire, MSG_NOSIGNAL, reinterpret_cast<sockaddr *>(&address), sizeof address)
           == ssize_t(sizeof wire);
}

std::optional<WindowMessage> WindowSocket::ReceiveNow()
{
    if (m_fd < 0)
        return std::nullopt;
    for (;;) {
        Wire wire{};
        iovec io{&wire, sizeof wire};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))];
        msghdr header{};
        header.msg_iov = &io;
        header.msg_iovlen = 1;
        header.msg_control = control;
        header.msg_controllen = sizeof control;
        const ssize_t n = recvmsg(m_fd, &header, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // With MSG_DONTWAIT an empty queue ends here; the loop only repeats after EINTR or a
            // dropped datagram.
            return std::nullopt;
        }
        bool sameUser = false;
        for (cmsghdr *c = CMSG_FIRSTHDR(&header); c; c = CMSG_NXTHDR(&header, c)) {
            if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_CREDENTIALS) {
                ucred credentials;
                std::memcpy(&credentials, CMSG_DATA(c), sizeof credentials);
                sameUser = credentials.uid == getuid();
            }
        }
        // Anything not of our user or not of our size is dropped.
        if (sameUser && n == ssize_t(sizeof wire) && !(header.msg_flags & MSG_TRUNC))
            return WindowMessage{wire.message, wire.wParam, wire.lParam};
    }
}

std::optional<WindowMessage> WindowSocket::Receive(std::int64_t timeoutMs)
{
    // A negative timeout acts as zero: one read attempt, no wait.
    const std::int64_t deadline = NowMs() + std::max<std::int64_t>(timeoutMs, 0);
    for (;;) {
        if (auto message = ReceiveNow())
            return message;
        const std::int64_t left = deadline - NowMs();
        if (left <= 0 || m_fd < 0)
            return std::nullopt;
        pollfd p{m_fd, POLLIN, 0};
        // poll's result is ignored; the loop rechecks the queue and the deadline, so interruptions
        // or dropped datagrams just retry.
        poll(&p, 1, int(std::min<std::int64_t>(left, INT_MAX)));
    }
}

} // namespace tavrin
