/*
 * Plays one virtual card to vpcd over a loopback TCP connection that exists only while the card is
 * laid. lay and takeAway change shared state under m_mutex and wake the worker thread; run opens,
 * closes and polls the socket from that state, and serve answers one framed message at a time. The
 * destructor sets m_stop and joins, and the thread notices within one 50 or 100 ms wait.
 */
#include "VirtualCard.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace {

// recv returning 0 means the peer closed, so a message cut short fails like an error.
bool readAll(int fd, uint8_t *buffer, size_t size)
{
    size_t got = 0;
    while (got < size) {
        const ssize_t n = ::recv(fd, buffer + got, size - got, 0);
        if (n <= 0)
            return false;
        got += static_cast<size_t>(n);
    }
    return true;
}

bool sendMessage(int fd, const std::vector<uint8_t> &bytes)
{
    // A 3-byte ATR goes out as 00 03 and then its three bytes.
    std::vector<uint8_t> frame{static_cast<uint8_t>(bytes.size() >> 8), static_cast<uint8_t>(bytes.size() & 0xFF)};
    frame.insert(frame.end(), bytes.begin(), bytes.end());
    size_t sent = 0;
    while (sent < frame.size()) {
        // MSG_NOSIGNAL turns a write to a closed vpcd into an error return instead of SIGPIPE.
        const ssize_t n = ::send(fd, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

int connectTo(uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

VirtualCard::VirtualCard(uint16_t readerPort)
    : m_port(readerPort)
{
    m_thread = std::thread([this] { run(); });
}

VirtualCard::~VirtualCard()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void VirtualCard::lay(const std::vector<uint8_t> &atr)
{
    {
        std::lock_guard lock(m_mutex);
        m_atr = atr;
        m_present = true;
        ++m_generation;
    }
    m_wake.notify_all();
}

void VirtualCard::takeAway()
{
    {
        std::lock_guard lock(m_mutex);
        m_present = false;
    }
    m_wake.notify_all();
}

void VirtualCard::run()
{
    int fd = -1;
    unsigned servedGeneration = 0;
    std::vector<uint8_t> atr;
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            if (m_stop)
                break;
            // Laying a new card while connected makes wanted false: with servedGeneration 1 and
            // m_generation 2 the socket closes here, then, the card being present, the loop
            // reconnects and serves the new ATR as generation 2.
            const bool wanted = m_present && (fd < 0 || servedGeneration == m_generation);
            if (!wanted && fd >= 0) {
                ::close(fd);
                fd = -1;
                m_connected = false;
            }
            if (!m_present) {
                m_wake.wait_for(lock, std::chrono::milliseconds(100));
                continue;
            }
            atr = m_atr;
            servedGeneration = m_generation;
        }
        // Connecting happens outside the lock, so lay and takeAway never wait on it.
        if (fd < 0) {
            fd = connectTo(m_port);
            if (fd < 0) {
                std::unique_lock lock(m_mutex);
                m_wake.wait_for(lock, std::chrono::milliseconds(50));
                continue;
            }
            m_connected = true;
        }
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 50) > 0 && !serve(fd, atr)) {
            ::close(fd); // vpcd let go: it connects us again at its next poll
            fd = -1;
            m_connected = false;
        }
    }
    if (fd >= 0)
        ::close(fd);
}

// One message from vpcd and its answer; false when the connection ended.
bool VirtualCard::serve(int fd, const std::vector<uint8_t> &atr)
{
    uint8_t head[2];
    if (!readAll(fd, head, 2))
        return false;
    std::vector<uint8_t> message((head[0] << 8) | head[1]);
    if (!message.empty() && !readAll(fd, message.data(), message.size()))
        return false;
    // Controls other than 4 get no answer; a zero-length message is answered 6D 00 like an APDU.
    if (message.size() == 1)
        return message[0] != 4 || sendMessage(fd, atr);
    return sendMessage(fd, {0x6D, 0x00});
}
