#pragma once

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

// A loopback TCP relay standing for the network between a kiosk and the store's server: a
// kiosk connects to port(), the relay connects on to 127.0.0.1:target and carries the bytes
// both ways on a thread of its own.
//
// The end of a kiosk is never passed on: when the kiosk's side closes (the kiosk ended, was
// killed), the relay keeps its connection to the server open and silent, as when a cable is
// pulled or a kiosk loses power. The server is not told, and the relay's own side still
// answers the server's TCP as a live peer would.
class TcpRelay
{
public:
    explicit TcpRelay(int targetPort);
    ~TcpRelay(); // closes every connection normally (the server is told then)
    TcpRelay(const TcpRelay &) = delete;
    TcpRelay &operator=(const TcpRelay &) = delete;

    bool ok() const { return m_listen >= 0; }
    int port() const { return m_port; }
    int connections() const; // accepted so far

    // Drops the relay's connections to the server without a word (TCP repair mode, which needs
    // CAP_NET_ADMIN): no FIN, no RST now; a later packet of the server meets a host that no
    // longer knows the connection. False when the system refuses repair mode (the connections
    // are then left as they are).
    bool dropServerSidesSilently();

private:
    void run();

    struct Pair
    {
        int kiosk = -1;
        int server = -1;
    };
    int m_target = 0;
    int m_listen = -1;
    int m_port = 0;
    int m_wake[2] = {-1, -1};
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    std::vector<Pair> m_pairs;
    int m_accepted = 0;
    std::thread m_thread;
};
