#pragma once

#include "Channel.h"
#include "Session.h"
#include "WindowSocket.h"

namespace tavrin {

// The daemon's objects as this user sees them: its semaphore (only probed) with the lock
// file it holds while it lives, its shared memory, and window sockets.
class PosixChannel final : public Channel
{
public:
    explicit PosixChannel(const Session &session);
    ~PosixChannel() override;

    long OwnWindow() const override { return m_socket.window(); }
    bool Post(long window, const WindowMessage &message) override { return m_socket.Post(window, message); }
    std::optional<WindowMessage> Receive(std::int64_t timeoutMs) override { return m_socket.Receive(timeoutMs); }
    MutexState ProbeMutex() override;
    std::uint8_t *OpenBlock() override;
    void CloseBlock() override;

private:
    Session m_session;
    WindowSocket m_socket;
    std::uint8_t *m_block = nullptr;
};

} // namespace tavrin
