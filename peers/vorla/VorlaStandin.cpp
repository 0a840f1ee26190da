// Scripted stand-in for libVorlaNfc.so. Script (VORLA_SCRIPT), one entry a line, fields
// separated by TAB, texts taken byte for byte (CP949):
//   value  <key> <text>     what GetVorlaData answers for the key (unknown keys: "")
//   fill   <key> <count>    an answer of `count` letters 'A' (oversize answers)
//   missing <key>           GetVorlaData answers NULL for the key
//   event  <code> <ms>      after NfcASyncRun, wait ms and call back with the code, in order
//   event  <code> held      the same, once the file "<script>.release" exists (at most 30 s)
//   ended  <code> <ms>      after NfcSendASyncEnd ended a run, wait ms and call back with the code:
//                           the ended run's own answer (without one, an ended run says nothing more)
//   ended  <code> inside    the same, called back before NfcSendASyncEnd returns (from a thread
//                           of the library's own that it waits for)
//   ended  <code> held      the same, once the file "<script>.release" exists (at most 30 s)
//   endvalue <key> <text>   what GetVorlaData answers for the key once the run was ended (a key
//                           without one answers as before)
// Every call, key and value is appended to VORLA_RECORD as a line of TAB-separated fields.
// When VORLA_ANSWERS names a file, "answered <code>" is appended to it once the callback for
// an event has returned (a test can wait for an answer without running its event loop).
#include "payment/vorla/VorlaNfcApi.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct Event
{
    int code;
    int delayMs; // kHeld: until the release file exists
};
constexpr int kHeld = -1;
constexpr int kInside = -2; // an end's answer given before NfcSendASyncEnd returns
constexpr int kHeldLimitMs = 30000;

std::mutex g_mutex;
std::map<std::string, std::string> g_values;
std::set<std::string> g_missing;
std::vector<Event> g_events;
std::vector<Event> g_endEvents;
std::map<std::string, std::string> g_endValues;
bool g_ended = false;
// the callback of the run started last, for the answer to its end
VorlaAnswerFn g_runAnswer = nullptr;
void *g_runContext = nullptr;
[[maybe_unused]] std::string g_answer; // GetVorlaData's, kept until the next call
// The current run's stop flag; a run's thread is detached, so none outlives the process.
std::shared_ptr<std::atomic<bool>> g_stop;

void record(const std::string &line)
{
    const char *path = std::getenv("VORLA_RECORD");
    if (!path)
        return;
    std::lock_guard<std::mutex> lock(g_mutex);
    std::ofstream out(path, std::ios::app | std::ios::binary);
    out << line << '\n';
}

void noteAnswered(int code)
{
    const char *path = std::getenv("VORLA_ANSWERS");
    if (!path)
        return;
    std::lock_guard<std::mutex> lock(g_mutex);
    std::ofstream out(path, std::ios::app | std::ios::binary);
    out << "answered\t" << code << '\n';
}

std::vector<std::string> splitTabs(const std::string &line)
{
    std::vector<std::string> fields;
    std::string::size_type start = 0;
    for (;;) {
        const auto tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos)
            return fields;
        start = tab + 1;
    }
}

void loadScript()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_values.clear();
    g_missing.clear();
    g_events.clear();
    g_endEvents.clear();
    g_endValues.clear();
    const char *path = std::getenv("VORLA_SCRIPT");
    if (!path)
        return;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::vector<std::string> f = splitTabs(line);
        if (f[0] == "value" && f.size() >= 3)
            g_values[f[1]] = f[2];
        else if (f[0] == "fill" && f.size() >= 3)
            g_values[f[1]] = std::string(std::size_t(std::atoi(f[2].c_str())), 'A');
        else if (f[0] == "missing" && f.size() >= 2)
            g_missing.insert(f[1]);
        else if (f[0] == "event" && f.size() >= 3)
            g_events.push_back({std::atoi(f[1].c_str()), f[2] == "held" ? kHeld : std::atoi(f[2].c_str())});
        else if (f[0] == "ended" && f.size() >= 3)
            g_endEvents.push_back({std::atoi(f[1].c_str()), f[2] == "inside" ? kInside
                                                            : f[2] == "held" ? kHeld
                                                                             : std::atoi(f[2].c_str())});
        else if (f[0] == "endvalue" && f.size() >= 3)
            g_endValues[f[1]] = f[2];
    }
}

void stopRunner()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_stop)
        *g_stop = true;
    g_stop.reset();
}

// Calls back with each event in turn from a thread of the library's own, as the real one does,
// until `stop` is set.
void runEvents(VorlaAnswerFn answer, void *context, const std::vector<Event> &events,
               const std::shared_ptr<std::atomic<bool>> &stop)
{
    const char *script = std::getenv("VORLA_SCRIPT");
    const std::string release = std::string(script ? script : "") + ".release";
    std::thread([answer, context, events, stop, release] {
        for (const Event &e : events) {
            const auto due = [&](int waited) {
                if (e.delayMs != kHeld)
                    return waited >= e.delayMs;
                return waited >= kHeldLimitMs || std::ifstream(release).good();
            };
            for (int waited = 0; !due(waited) && !*stop; waited += 5)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (*stop)
                return;
            answer(context, e.code);
            noteAnswered(e.code);
        }
    }).detach();
}

} // namespace

EXPORT int NfcDailyRun(void)
{
    record("NfcDailyRun");
    return 1;
}

EXPORT int NfcInit(void)
{
    loadScript();
    record("NfcInit");
    return 1;
}

EXPORT int SetVorlaData(const char *key, const char *value)
{
    record(std::string("SetVorlaData\t") + (key ? key : "(null)") + '\t' + (value ? value : "(null)"));
    return 1;
}

EXPORT int NfcASyncRun(VorlaAnswerFn answer, void *context)
{
    record("NfcASyncRun");
    stopRunner();
    std::vector<Event> events;
    auto stop = std::make_shared<std::atomic<bool>>(false);
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        events = g_events;
        g_stop = stop;
        g_ended = false;
        g_runAnswer = answer;
        g_runContext = context;
    }
    runEvents(answer, context, events, stop);
    return 1;
}

#ifndef VORLA_WITHOUT_DATA
EXPORT const char *GetVorlaData(const char *key)
{
    const std::string k = key ? key : "";
    record("GetVorlaData\t" + k);
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_missing.count(k))
        return nullptr;
    const auto ended = g_endValues.find(k);
    const auto it = g_values.find(k);
    if (g_ended && ended != g_endValues.end())
        g_answer = ended->second;
    else
        g_answer = it == g_values.end() ? std::string() : it->second;
    return g_answer.c_str();
}
#endif

#ifndef VORLA_WITHOUT_END
EXPORT int NfcSendASyncEnd(void)
{
    record("NfcSendASyncEnd");
    stopRunner();
    std::vector<Event> events;
    VorlaAnswerFn answer = nullptr;
    void *context = nullptr;
    auto stop = std::make_shared<std::atomic<bool>>(false);
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_ended = true;
        answer = g_runAnswer;
        context = g_runContext;
        g_runAnswer = nullptr; // a run's end is answered once
        if (answer)
            events = g_endEvents;
        g_stop = stop;
    }
    // answers given inside the call, as a library that answers its end at once may
    while (!events.empty() && events.front().delayMs == kInside) {
        std::thread([answer, context, code = events.front().code] { answer(context, code); }).join();
        noteAnswered(events.front().code);
        events.erase(events.begin());
    }
    if (!events.empty())
        runEvents(answer, context, events, stop);
    return 1;
}
#endif
