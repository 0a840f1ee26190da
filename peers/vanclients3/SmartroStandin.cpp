// Stand-in for the Smartro control behind our C interface (kiosk/adapters/SmartroVCatApi.h),
// libSmtSndRcvVCAT.so. Every call is recorded in lib<name>.calls (UTF-8): "Create",
// "InitData", "SetTRData|1|0101", "SendToVCat|127.0.0.1|13855|30", "GetResDataCount|7|17",
// "Free"; each event as it is delivered: "> state|1I", "> complete", "> exit". A Free from
// inside the event callback is recorded as "Free inside event".
//
// lib<name>.script (UTF-8): line N answers the N-th SendToVCat of a control: "<result>|<events>", events
// separated by 0x1E, each "<state|complete|exit>[@<when>][=<payload>]"; <when> is a delay in ms,
// "send" (delivered inside SendToVCat, before it returns: a leading run of these only) or "abort"
// (delivered once the control's next SendToVCat, the abort, was made; at most 10 s); the payload of a
// state is its code, that of a complete the 26 answer fields separated by 0x1C (kept for the
// request handle <result>; a price field "*" is the price the send asked). No line: the handle N
// and no event at all (a silent agent).
// lib<name>.refuse: field numbers that SetTRData refuses (result 0).
// Call by call (StandinScript.h), a send's request is the SetTRData calls since InitData, and its
// line's result is the send's, its answer the events (as above), played after the line's delay;
// the abort ("9901") is no request and reads no line.
#include "../vanclients/ScriptedClient.h"
#include "StandinScript.h"
#include "adapters/SmartroVCatApi.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

int g_anchor = 0;
const void *self()
{
    return &g_anchor;
}

thread_local bool t_inEvent = false;
std::mutex g_answersMutex;
std::map<int32_t, std::vector<std::u16string>> g_answers; // by request handle

std::vector<std::string> split(const std::string &text, char sep)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        const size_t end = text.find(sep, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

} // namespace

struct SmtVCat
{
    SmtVCatEventFn onEvent = nullptr;
    void *context = nullptr;
    std::mutex mutex;
    std::condition_variable wake;
    bool stop = false;
    std::vector<std::thread> threads;
    int sends = 0;             // guarded by mutex
    std::u16string askedPrice; // field 3 of the request, guarded by mutex
    std::string put;           // the SetTRData calls since InitData, as noted

    void play(int32_t handle, int sendNumber, std::vector<std::string> events)
    {
        for (const std::string &e : events) {
            if (e.empty())
                continue;
            const size_t eq = e.find('=');
            std::string head = e.substr(0, eq);
            const std::string payload = eq == std::string::npos ? std::string() : e.substr(eq + 1);
            std::string when;
            const size_t at = head.find('@');
            if (at != std::string::npos) {
                when = head.substr(at + 1);
                head.resize(at);
            }
            {
                std::unique_lock<std::mutex> lock(mutex);
                if (when == "abort") {
                    wake.wait_for(lock, std::chrono::seconds(10), [&] { return stop || sends > sendNumber; });
                    if (stop)
                        return;
                } else if (when != "send") {
                    const int delay = std::atoi(when.c_str());
                    if (wake.wait_for(lock, std::chrono::milliseconds(delay), [this] { return stop; }))
                        return;
                }
            }
            int32_t kind = 0;
            std::u16string state;
            if (head == "state") {
                kind = SMT_OnRcvState;
                state = standin::fromUtf8(payload);
                standin::recordCall(self(), "> state|" + payload);
            } else if (head == "complete") {
                kind = SMT_OnTermComplete;
                std::vector<std::u16string> fields;
                for (const std::string &f : split(payload, '\x1c'))
                    fields.push_back(standin::fromUtf8(f));
                if (fields.size() > 3 && fields[3] == u"*") {
                    std::lock_guard<std::mutex> lock(mutex);
                    fields[3] = askedPrice;
                }
                {
                    std::lock_guard<std::mutex> lock(g_answersMutex);
                    g_answers[handle] = fields;
                }
                standin::recordCall(self(), "> complete");
            } else if (head == "exit") {
                kind = SMT_OnTermExit;
                standin::recordCall(self(), "> exit");
            } else {
                continue;
            }
            t_inEvent = true;
            onEvent(context, kind, state.c_str());
            t_inEvent = false;
        }
    }
};

EXPORT SmtVCat *SmtVCat_Create(SmtVCatEventFn onEvent, void *context)
{
    standin::recordCall(self(), "Create");
    auto *control = new SmtVCat;
    control->onEvent = onEvent;
    control->context = context;
    return control;
}

EXPORT void SmtVCat_Free(SmtVCat *control)
{
    standin::recordCall(self(), t_inEvent ? "Free inside event" : "Free");
    {
        std::lock_guard<std::mutex> lock(control->mutex);
        control->stop = true;
    }
    control->wake.notify_all();
    for (std::thread &t : control->threads) {
        if (t.get_id() == std::this_thread::get_id())
            t.detach(); // freed from its own callback: the caller's fault, recorded above
        else if (t.joinable())
            t.join();
    }
    if (!t_inEvent)
        delete control;
}

EXPORT void SmtVCat_InitData(SmtVCat *control)
{
    standin::recordCall(self(), "InitData");
    control->put.clear();
}

EXPORT int32_t SmtVCat_SetTRData(SmtVCat *control, int32_t field, const char16_t *value)
{
    const std::string line = "SetTRData|" + std::to_string(field) + "|" + standin::toUtf8(standin::fromWide(value));
    standin::recordCall(self(), line);
    control->put += line + '\n';
    if (field == 3) {
        std::lock_guard<std::mutex> lock(control->mutex);
        control->askedPrice = standin::fromWide(value);
    }
    std::istringstream refused(standin::readFile(standin::libraryBase(self()) + ".refuse"));
    int n = 0;
    while (refused >> n)
        if (n == field)
            return 0;
    return 1;
}

EXPORT int32_t SmtVCat_SendToVCat(SmtVCat *control, const char16_t *address, int32_t port, int32_t waitLimit)
{
    standin::recordCall(self(), "SendToVCat|" + standin::toUtf8(standin::fromWide(address)) + "|" + std::to_string(port)
                                    + "|" + std::to_string(waitLimit));
    int number = 0;
    {
        std::lock_guard<std::mutex> lock(control->mutex);
        number = ++control->sends;
    }
    control->wake.notify_all();
    if (standin::callByCall(self())) {
        if (control->put.find("SetTRData|1|9901\n") != std::string::npos)
            return number;
        const scripted::Taken call = scripted::take(self(), control->put.data(), control->put.size());
        if (call.result < 0)
            return call.result;
        control->threads.emplace_back([control, call, number] {
            scripted::wait(self(), call, [control] {
                std::lock_guard<std::mutex> lock(control->mutex);
                return control->stop;
            });
            control->play(call.result, number, split(call.answer, '\x1e'));
        });
        return call.result;
    }
    const auto lines = standin::scriptLines(self());
    if (size_t(number) > lines.size() || lines[size_t(number - 1)].empty())
        return number;
    const std::string &line = lines[size_t(number - 1)];
    const size_t bar = line.find('|');
    const int32_t result = int32_t(std::strtol(line.substr(0, bar).c_str(), nullptr, 10));
    if (result < 0 || bar == std::string::npos)
        return result;
    std::vector<std::string> events = split(line.substr(bar + 1), '\x1e');
    size_t now = 0;
    while (now < events.size() && events[now].substr(0, events[now].find('=')).ends_with("@send"))
        ++now;
    control->play(result, number, std::vector<std::string>(events.begin(), events.begin() + long(now)));
    events.erase(events.begin(), events.begin() + long(now));
    control->threads.emplace_back([control, result, number, events] { control->play(result, number, events); });
    return result;
}

EXPORT int32_t SmtVCat_GetResDataCount(SmtVCat *, int32_t handle, int32_t field, char16_t *buffer, int32_t size)
{
    standin::recordCall(self(), "GetResDataCount|" + std::to_string(handle) + "|" + std::to_string(field));
    std::lock_guard<std::mutex> lock(g_answersMutex);
    const auto it = g_answers.find(handle);
    if (it == g_answers.end() || field < 1 || size_t(field) > it->second.size()) {
        standin::copyOut(std::u16string(), buffer, size);
        return -1;
    }
    standin::copyOut(it->second[size_t(field - 1)], buffer, size);
    return int32_t(it->second[size_t(field - 1)].size());
}
