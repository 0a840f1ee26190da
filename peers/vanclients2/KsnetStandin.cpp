// Stand-in for the KSNET client libksnetcomm.so and its agent, answered from a script.
//
// Besides the script of peers/vanclients (lib<name>.script), lib<name>.cues holds one line per
// KSCATApproval call with the agent's acts during that call, comma-separated, in order:
//   a number   posts that window message to the window named in the request's SWModelNo
//   sign       waits (at most 10 s) until KSCATSignTaken or KSCATAbort
//   hold       waits (at most 10 s) until KSCATAbort
//   late       waits (at most 10 s) until KSCATAbort, then until lib<name>.release exists (at most
//              10 s; the file is taken away), and answers all the same
// An aborted call records its request, consumes its script line and answers nothing (result 0).
// Every call of an export is noted in lib<name>.run.
#include "../vanclients/ScriptedClient.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>

#define EXPORT extern "C" __attribute__((visibility("default")))

using NotifyFn = void (*)(int32_t window, int32_t message);

namespace {

std::mutex g_mutex;
std::condition_variable g_changed;
NotifyFn g_notify = nullptr;
bool g_signed = false;
bool g_aborted = false;

constexpr int kSwModelNoOffset = 4 + 78; // length digits, then STX .. ENC of the body
constexpr auto kCueWait = std::chrono::seconds(10);

bool exists(const std::string &path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

std::string cueLine(const std::string &base, int number)
{
    std::ifstream in(base + ".cues", std::ios::binary);
    std::string line;
    for (int i = 0; i < number; ++i)
        if (!std::getline(in, line))
            return {};
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

} // namespace

EXPORT int32_t KSCATSetNotify(NotifyFn callback)
{
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_notify = callback;
    }
    scripted::noteRun(reinterpret_cast<const void *>(&KSCATSetNotify), "KSCATSetNotify");
    return 1;
}

EXPORT int32_t KSCATSignTaken(void)
{
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_signed = true;
    }
    g_changed.notify_all();
    scripted::noteRun(reinterpret_cast<const void *>(&KSCATSignTaken), "KSCATSignTaken");
    return 1;
}

EXPORT int32_t KSCATAbort(void)
{
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_aborted = true;
    }
    g_changed.notify_all();
    scripted::noteRun(reinterpret_cast<const void *>(&KSCATAbort), "KSCATAbort");
    return 1;
}

EXPORT int32_t KSCATApproval(char *answer, const char *address, int32_t port, const char *request, int32_t length,
                             int32_t flags)
{
    const void *self = reinterpret_cast<const void *>(&KSCATApproval);
    const std::string base = scripted::libraryBase(self);
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_signed = g_aborted = false;
    }
    const std::string call = "KSCATApproval " + std::string(address ? address : "") + ":" + std::to_string(port) + " "
                             + std::to_string(length) + " " + std::to_string(flags);
    scripted::noteRun(self, call.c_str());

    int number = 1;
    while (exists(base + ".request." + std::to_string(number)))
        ++number;
    const size_t n = length > 0 ? size_t(length) : 0;
    int window = 0;
    if (n >= size_t(kSwModelNoOffset + 16))
        window = std::atoi(std::string(request + kSwModelNoOffset, 16).c_str());

    const std::string cues = cueLine(base, number);
    bool answerLate = false;
    size_t start = 0;
    while (start < cues.size()) {
        size_t end = cues.find(',', start);
        if (end == std::string::npos)
            end = cues.size();
        const std::string cue = cues.substr(start, end - start);
        start = end + 1;
        std::unique_lock<std::mutex> lock(g_mutex);
        if (cue == "sign") {
            g_changed.wait_for(lock, kCueWait, [] { return g_signed || g_aborted; });
        } else if (cue == "hold") {
            g_changed.wait_for(lock, kCueWait, [] { return g_aborted; });
        } else if (cue == "late") {
            g_changed.wait_for(lock, kCueWait, [] { return g_aborted; });
            lock.unlock();
            // the test lets the answer go once the caller has given the call up
            const std::string release = base + ".release";
            for (auto waited = std::chrono::milliseconds(0); !exists(release) && waited < kCueWait;
                 waited += std::chrono::milliseconds(5))
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            std::remove(release.c_str());
            answerLate = true;
            break;
        } else if (!cue.empty() && g_notify) {
            const NotifyFn notify = g_notify;
            lock.unlock();
            notify(window, int32_t(std::atoi(cue.c_str())));
        }
        if (g_aborted)
            break;
    }

    const int32_t result = scripted::exchange(self, request, n, answer, 2048);
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_aborted && !answerLate) {
        std::memset(answer, 0, 2048);
        return 0;
    }
    return result;
}
