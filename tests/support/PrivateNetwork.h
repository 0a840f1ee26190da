#pragma once

#include <QString>

// A network of one test's own: enter() moves the calling thread, and every process it starts
// from then on, into a new network namespace with only a loopback interface (127.0.0.1 works
// as usual, nothing reaches the machine's network). Its TCP settings belong to it alone, so a
// test can give a private server short keep-alive timings without touching the machine's.
// Needs the right to create network namespaces (CAP_SYS_ADMIN); enter() says why not. The
// destructor takes the thread back to the network it came from.
class PrivateNetwork
{
public:
    PrivateNetwork() = default;
    ~PrivateNetwork();
    PrivateNetwork(const PrivateNetwork &) = delete;
    PrivateNetwork &operator=(const PrivateNetwork &) = delete;

    bool enter(QString *why);
    bool entered() const { return m_previous >= 0; }

    // TCP keep-alive of every connection in this network: first probe after `idleSeconds` of
    // silence, then `probes` probes `intervalSeconds` apart before the connection is dropped.
    bool setKeepAlive(int idleSeconds, int intervalSeconds, int probes, QString *why);

private:
    int m_previous = -1;
};
