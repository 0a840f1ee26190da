#pragma once
// A window handle: a numbered Unix datagram socket in the private runtime folder that carries
// (message, wParam, lParam) and takes datagrams only from processes of the same user.

#include "Channel.h"

#include <string>

namespace tavrin {

class WindowSocket
{
public:
    explicit WindowSocket(std::string runtimeDir);
    ~WindowSocket();
    WindowSocket(const WindowSocket &) = delete;
    WindowSocket &operator=(const WindowSocket &) = delete;

    long window() const { return m_window; } // 0 when not bound
    int fd() const { return m_fd; }
    bool Post(long window, const WindowMessage &message) const;
    std::optional<WindowMessage> Receive(std::int64_t timeoutMs);
    // One waiting datagram without blocking (for callers that poll the fd themselves).
    std::optional<WindowMessage> ReceiveNow();

private:
    std::string m_dir;
    int m_fd = -1;
    long m_window = 0;
};

} // namespace tavrin
