#pragma once

#include <QByteArray>

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

// One observer for the receipt printer's pty and a kitchen socket: a thread that polls both
// and numbers its wake-ups. At each wake-up it first reads the kitchen side, then drains the
// pty until it is empty; an empty read makes the kernel hand over what the pty still held
// for the master, which a pty otherwise delivers later than loopback TCP. So a receipt byte
// logged in the same wake-up as a job was written before that job had been read, and a
// receipt byte logged in a later wake-up was not there yet when the job was.
class ArrivalRecorder
{
public:
    enum Channel { Receipt = 0, Kitchen = 1 };
    struct Arrival
    {
        Channel channel;
        qsizetype end; // the channel's byte count once this chunk was in
        int wakeUp;
    };

    // Listens on address (for example "127.0.0.2") at a free port.
    ArrivalRecorder(int receiptFd, const char *address)
        : m_receipt(receiptFd)
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        ::inet_pton(AF_INET, address, &a.sin_addr);
        socklen_t len = sizeof a;
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0
            || ::listen(m_listener, 4) != 0 || ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&a), &len) != 0)
            return;
        m_port = ntohs(a.sin_port);
        m_thread = std::thread([this] { run(); });
    }
    ~ArrivalRecorder()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        for (int fd : m_connections)
            ::close(fd);
        if (m_listener >= 0)
            ::close(m_listener);
    }
    ArrivalRecorder(const ArrivalRecorder &) = delete;
    ArrivalRecorder &operator=(const ArrivalRecorder &) = delete;

    quint16 port() const { return m_port; }

    QByteArray stream(Channel c) const
    {
        std::lock_guard lock(m_mutex);
        return m_streams[c];
    }
    // The wake-up that brought byte `offset` of the channel; -1 while that byte has not come.
    int wakeUpOf(Channel c, qsizetype offset) const
    {
        std::lock_guard lock(m_mutex);
        for (const Arrival &a : m_log)
            if (a.channel == c && a.end > offset)
                return a.wakeUp;
        return -1;
    }

private:
    void run()
    {
        while (!m_stop) {
            std::vector<pollfd> fds{{m_listener, POLLIN, 0}};
            for (int fd : m_connections)
                fds.push_back({fd, POLLIN, 0});
            fds.push_back({m_receipt, POLLIN, 0});
            if (::poll(fds.data(), nfds_t(fds.size()), 10) <= 0)
                continue;
            if (fds[0].revents & POLLIN) {
                const int c = ::accept4(m_listener, nullptr, nullptr, SOCK_NONBLOCK);
                if (c >= 0)
                    m_connections.push_back(c);
            }
            ++m_wakeUp;
            for (size_t n = 1; n + 1 < fds.size(); ++n)
                if (fds[n].revents & (POLLIN | POLLHUP))
                    drain(Kitchen, fds[n].fd);
            drain(Receipt, m_receipt);
        }
    }
    void drain(Channel c, int fd)
    {
        char buf[4096];
        for (;;) {
            const ssize_t got = ::read(fd, buf, sizeof buf);
            if (got == 0 && c == Kitchen) { // the kiosk hung up
                std::erase(m_connections, fd);
                ::close(fd);
            }
            if (got <= 0)
                return;
            std::lock_guard lock(m_mutex);
            m_streams[c].append(buf, got);
            m_log.push_back({c, m_streams[c].size(), m_wakeUp});
        }
    }

    int m_receipt;
    int m_listener = -1;
    quint16 m_port = 0;
    std::vector<int> m_connections;
    int m_wakeUp = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    mutable std::mutex m_mutex;
    QByteArray m_streams[2];
    std::vector<Arrival> m_log;
};
