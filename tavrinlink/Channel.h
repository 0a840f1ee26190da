#pragma once
// What the exchange needs of the daemon's side: its window messages, its mutex and its block.

#include <cstdint>
#include <optional>

namespace tavrin {

struct WindowMessage
{
    std::uint32_t message = 0;
    std::int64_t wParam = 0;
    std::int64_t lParam = 0;
};

enum class MutexState { Live, Missing, Denied };

class Channel
{
public:
    virtual ~Channel() = default;
    virtual long OwnWindow() const = 0; // 0 when the window could not be made
    virtual bool Post(long window, const WindowMessage &message) = 0;
    // The next message, or nullopt when timeoutMs passed first.
    virtual std::optional<WindowMessage> Receive(std::int64_t timeoutMs) = 0;
    virtual MutexState ProbeMutex() = 0;
    // The first kBlockSize bytes of the daemon's block, or nullptr.
    virtual std::uint8_t *OpenBlock() = 0;
    virtual void CloseBlock() = 0;
};

} // namespace tavrin
