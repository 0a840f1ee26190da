#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

// A virtual card for vpcd (vsmartcard's reader driver for pcscd). vpcd listens on its port;
// laying the card on connects to it on 127.0.0.1, taking it away closes the connection (vpcd
// then reports the reader empty). Messages both ways are a two-byte big-endian length and the
// bytes; a one-byte message is a control: 0 power off, 1 power on, 2 reset (no answer), 4 asks
// for the ATR (answered with the ATR). Any other message is an APDU, answered 6D 00. Runs on
// its own thread so it answers whatever the test's thread does.
class VirtualCard
{
public:
    explicit VirtualCard(uint16_t readerPort);
    ~VirtualCard();
    VirtualCard(const VirtualCard &) = delete;
    VirtualCard &operator=(const VirtualCard &) = delete;

    void lay(const std::vector<uint8_t> &atr);
    void takeAway();
    bool connected() const { return m_connected; }

private:
    void run();
    bool serve(int fd, const std::vector<uint8_t> &atr);

    uint16_t m_port;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<uint8_t> m_atr;
    bool m_present = false;
    bool m_stop = false;
    unsigned m_generation = 0; // each lay is a new card: a new connection
    std::atomic<bool> m_connected{false};
};
