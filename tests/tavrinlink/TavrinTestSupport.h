#pragma once
// Fixtures of the bridge tests: a test clock, a scripted launcher, a channel that runs the
// long limits on the test clock, requests as the kiosk builds them, and a stand-in daemon in
// a temporary home and runtime folder.

#include "Channel.h"
#include "Clock.h"
#include "PosixChannel.h"
#include "ProcessList.h"
#include "Session.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <tuple>
#include <vector>

namespace tavrin::test {

class TempTree
{
public:
    TempTree();
    ~TempTree();
    const std::string &path() const { return m_path; }

private:
    std::string m_path;
};

class TestClock final : public Clock
{
public:
    std::int64_t now = 0;
    std::int64_t slept = 0;
    LocalTime local{2024, 3, 5, 10, 20, 30, 7};
    std::int64_t monotonicMs() override { return now; }
    LocalTime localTime() override { return local; }
    void sleepMs(std::int64_t ms) override
    {
        now += ms;
        slept += ms;
    }
};

class FakeLauncher final : public Launcher
{
public:
    std::vector<std::tuple<std::string, std::string, int>> calls;
    int LaunchProgram(const std::string &fileName, const std::string &arguments, int waitMs) override
    {
        calls.emplace_back(fileName, arguments, waitMs);
        return 1;
    }
};

// How long the test waits in real time for a message the daemon is known to send: far above
// what a loaded machine takes; the wait ends as the message comes.
inline constexpr std::int64_t kAnnouncedWaitMs = 30000;

// Wraps a real channel. The first `announced` messages (those the daemon's script sends) are
// waited for without the test clock moving, however long they take in real time; after them,
// a wait with no message moves the test clock to its end after at most realCapMs of real time.
// Every message received moves the clock on by stepMs.
class ClockedChannel final : public Channel
{
public:
    ClockedChannel(Channel &inner, TestClock &clock, std::int64_t realCapMs, std::int64_t stepMs, int announced = 0)
        : m_inner(inner)
        , m_clock(clock)
        , m_cap(realCapMs)
        , m_step(stepMs)
        , m_announced(announced)
    {
    }
    int mutexProbes = 0;
    int posts = 0;
    long OwnWindow() const override { return m_inner.OwnWindow(); }
    bool Post(long window, const WindowMessage &message) override
    {
        ++posts;
        return m_inner.Post(window, message);
    }
    std::optional<WindowMessage> Receive(std::int64_t timeoutMs) override;
    MutexState ProbeMutex() override
    {
        ++mutexProbes;
        return m_inner.ProbeMutex();
    }
    std::uint8_t *OpenBlock() override { return m_inner.OpenBlock(); }
    void CloseBlock() override { m_inner.CloseBlock(); }

private:
    Channel &m_inner;
    TestClock &m_clock;
    std::int64_t m_cap, m_step;
    int m_announced, m_received = 0;
};

std::string ToCp949(const std::string &utf8);
std::string ReadFile(const std::string &path);
// Looked up at run time from this test program's folder, so no object carries the build folder:
// that folder (the build's bin, where the library is), a file there by name, and the stand-in
// daemon's install folder with its programs.
std::string BuildFolder();
std::string BuiltFile(const char *fileName);
std::string InstallFolder();
std::string InstalledFile(const char *fileName);
void WriteFile(const std::string &path, const std::string &bytes);
bool WaitFor(const std::function<bool()> &condition, int timeoutMs = 10000);

// A frame as the kiosk's adapter builds it: STX, four length digits, the 62-character header
// (message type, job code, tracking number "102030"), FS and the fields, ETX.
std::string MakeRequest(const std::string &type, const std::string &job, const std::vector<std::string> &fields);
std::string CardRequest(const std::string &type = "0100");
std::string CashRequest(const std::string &identity, const std::string &tradeKind, const std::string &type = "0100");

struct ExchangeResult
{
    std::int32_t length = 0;
    std::string answer;           // the bytes the bridge reported
    bool terminated = false;      // NUL right after them
    bool untouchedBeyond = false; // nothing written past the NUL
    long ownWindow = 0;
    int mutexProbes = 0;
    int posts = 0;
};

// A temporary home and runtime folder, optionally with the stand-in daemon running in them.
class DaemonTest : public ::testing::Test
{
protected:
    DaemonTest();
    ~DaemonTest() override;

    void StartDaemon(const std::vector<std::string> &arguments);
    void StopDaemon();
    std::string RegistryFile(const std::string &value) const;
    long DaemonWindow() const;
    // The daemon's record up to now: "message wParam lParam" lines. A marker sent after the
    // exchange makes sure that nothing the bridge posted is still on its way.
    std::vector<std::string> DaemonRecord();
    std::string DaemonRequestRecord() const { return ReadFile(m_record + ".request"); }
    std::string TodaysLog() const;
    bool BlockWiped() const;

    // `announced`: the messages the daemon's script sends (see ClockedChannel).
    ExchangeResult Exchange(const std::string &request, int kind = 0, std::int64_t realCapMs = 5000,
                            std::int64_t stepMs = 0, Clock *realClock = nullptr, int announced = 0);

    TempTree tree;
    std::string home, runtimeBase;
    Session session;
    TestClock clock;
    FakeLauncher launcher;
    pid_t daemon = 0;

private:
    std::string m_record;
};

} // namespace tavrin::test
