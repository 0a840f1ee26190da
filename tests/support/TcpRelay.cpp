/*
 * Relays loopback TCP connections to a target port on one background thread. The constructor binds
 * a listener on a port the kernel picks and starts run(). run() polls a wake pipe, the listener
 * and the live sockets; it pairs each accepted kiosk with a new connection to the target and
 * copies bytes between the two. m_pairs is shared with the test thread under m_mutex, and a change
 * made outside run() writes a byte to the wake pipe so the poll set is rebuilt. The destructor
 * stops and joins the thread, then closes every descriptor.
 */
#include "support/TcpRelay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace {

#ifndef TCP_REPAIR
#define TCP_REPAIR 19
#endif

sockaddr_in loopback(int port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// Writes all of `n` bytes; false when the peer is gone.
bool sendAll(int fd, const char *data, ssize_t n)
{
    while (n > 0) {
        // MSG_NOSIGNAL makes a closed peer return an error instead of raising SIGPIPE. Interrupted
        // sends are retried and short writes loop on the rest.
        const ssize_t w = ::send(fd, data, size_t(n), MSG_NOSIGNAL);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        data += w;
        n -= w;
    }
    return true;
}

} // namespace

TcpRelay::TcpRelay(int targetPort)
    : m_target(targetPort)
{
    // Any failure leaves m_listen at -1, so ok() is false and no thread is started.
    if (::pipe(m_wake) != 0)
        return;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = loopback(0);
    socklen_t len = sizeof a;
    // getsockname reads back the port the kernel chose for port 0.
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(fd, 16) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) != 0) {
        if (fd >= 0)
            ::close(fd);
        return;
    }
    m_listen = fd;
    m_port = ntohs(a.sin_port);
    m_thread = std::thread([this] { run(); });
}

TcpRelay::~TcpRelay()
{
    // Set before the wake byte, so the woken thread sees it at the loop test and returns.
    m_stop = true;
    if (m_wake[1] >= 0) {
        const char c = 0;
        [[maybe_unused]] const ssize_t w = ::write(m_wake[1], &c, 1);
    }
    if (m_thread.joinable())
        m_thread.join();
    // Closed only after the join, when run() can no longer touch m_pairs.
    for (const Pair &p : m_pairs) {
        if (p.kiosk >= 0)
            ::close(p.kiosk);
        if (p.server >= 0)
            ::close(p.server);
    }
    for (int fd : {m_listen, m_wake[0], m_wake[1]})
        if (fd >= 0)
            ::close(fd);
}

int TcpRelay::connections() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_accepted;
}

bool TcpRelay::dropServerSidesSilently()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    bool all = true;
    for (Pair &p : m_pairs) {
        if (p.server < 0)
            continue;
        const int on = 1;
        // In repair mode close() drops the socket without sending FIN or RST. A socket that
        // refuses repair mode stays open and makes the result false.
        if (::setsockopt(p.server, IPPROTO_TCP, TCP_REPAIR, &on, sizeof on) != 0) {
            all = false;
            continue;
        }
        ::close(p.server);
        p.server = -1;
    }
    // Wakes run() so its poll set no longer holds the closed descriptors.
    const char c = 0;
    [[maybe_unused]] const ssize_t w = ::write(m_wake[1], &c, 1);
    return all;
}

void TcpRelay::run()
{
    char buffer[65536];
    while (!m_stop) {
        // fds[0] is the wake pipe and fds[1] the listener; owners[k-2] maps each later entry back
        // to its pair and side.
        std::vector<pollfd> fds;
        std::vector<std::pair<size_t, bool>> owners; // pair index, true = kiosk side
        fds.push_back({m_wake[0], POLLIN, 0});
        fds.push_back({m_listen, POLLIN, 0});
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            for (size_t i = 0; i < m_pairs.size(); ++i) {
                // A kiosk side is read only while its server side lives. A server side is read
                // even after the kiosk left, so its traffic is swallowed and the connection stays
                // alive.
                if (m_pairs[i].kiosk >= 0 && m_pairs[i].server >= 0) {
                    fds.push_back({m_pairs[i].kiosk, POLLIN, 0});
                    owners.push_back({i, true});
                }
                if (m_pairs[i].server >= 0) {
                    fds.push_back({m_pairs[i].server, POLLIN, 0});
                    owners.push_back({i, false});
                }
            }
        }
        // No timeout: only the pipe, a new kiosk or incoming data wakes the thread.
        if (::poll(fds.data(), nfds_t(fds.size()), -1) < 0 && errno != EINTR)
            return;
        // Any wake-pipe activity restarts the loop, because the descriptors in fds may have been
        // closed meanwhile.
        if (fds[0].revents) {
            char drain[16];
            [[maybe_unused]] const ssize_t r = ::read(m_wake[0], drain, sizeof drain);
            continue; // the set of connections changed, or the relay ends
        }
        if (fds[1].revents & POLLIN) {
            const int kiosk = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (kiosk >= 0) {
                const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
                const sockaddr_in a = loopback(m_target);
                // A blocking connect to the target. When it fails the kiosk socket is closed at
                // once and no pair is made.
                if (server >= 0 && ::connect(server, reinterpret_cast<const sockaddr *>(&a), sizeof a) == 0) {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    m_pairs.push_back({kiosk, server});
                    ++m_accepted;
                } else {
                    ::close(kiosk);
                    if (server >= 0)
                        ::close(server);
                }
            }
            continue;
        }
        // Pairs are only ever appended, and only by this thread, so the indexes in owners still
        // point at the pairs they were taken from.
        std::lock_guard<std::mutex> lock(m_mutex);
        for (size_t k = 2; k < fds.size(); ++k) {
            if (!fds[k].revents)
                continue;
            Pair &p = m_pairs[owners[k - 2].first];
            const bool fromKiosk = owners[k - 2].second;
            const int from = fromKiosk ? p.kiosk : p.server;
            const int to = fromKiosk ? p.server : p.kiosk;
            // Skips a side that was closed earlier in this same pass.
            if (from < 0)
                continue;
            const ssize_t n = ::recv(from, buffer, sizeof buffer, 0);
            // The common path: data read and fully forwarded. A 100-byte kiosk packet, for
            // example, is sent whole to the server socket.
            if (n > 0 && to >= 0 && sendAll(to, buffer, n))
                continue;
            if (n > 0 && !fromKiosk)
                continue; // the kiosk is gone: what the server says is swallowed
            // Reached on an end or error from either side, or, from the kiosk, when the server
            // could not take the bytes. All kiosk cases close only the kiosk's socket.
            if (fromKiosk) {
                // The kiosk's side ended: the server side stays open and is never told.
                ::close(p.kiosk);
                p.kiosk = -1;
            } else if (n <= 0) {
                // The server ended the connection: the kiosk sees it end too.
                ::close(p.server);
                p.server = -1;
                if (p.kiosk >= 0) {
                    ::close(p.kiosk);
                    p.kiosk = -1;
                }
            }
        }
    }
}
