// Stand-in for the FIRST DATA agent library WIN4POS/libWin4POSDll.so. Every call is recorded in
// lib<name>.calls ("Input|<key>|<value>", bytes as passed). lib<name>.script holds "Name=result"
// or "Name=result|text" lines, read at each call: Status, Create, MkTranId (text: the id),
// Init, Input (all keys) or "Input:<key>", Execute, "Output:<key>" (text: the value), Term.
// Unscripted: Status is -1 until Create succeeded, then 0; MkTranId gives "TX0001"; the rest 0.
// Call by call (StandinScript.h), an Execute's request is the Input calls since Init, and its
// line's result is the call's, its answer the "Output:<key>=result|text" lines read after it.
#include "../vanclients/ScriptedClient.h"
#include "StandinScript.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

bool g_created = false;
std::string g_put; // the Input calls since Init, as noted
bool g_answered = false;
std::map<std::string, std::string> g_answer; // of the last Execute, call by call

const void *self()
{
    return reinterpret_cast<const void *>(&g_created);
}

// Result and text of a script entry; false when the script does not name it.
bool fromScript(const std::string &name, int32_t *result, std::string *text = nullptr)
{
    const auto values = g_answered ? g_answer : standin::scriptValues(self());
    const auto it = values.find(name);
    if (it == values.end())
        return false;
    const size_t bar = it->second.find('|');
    *result = int32_t(std::strtol(it->second.substr(0, bar).c_str(), nullptr, 10));
    if (text)
        *text = bar == std::string::npos ? std::string() : it->second.substr(bar + 1);
    return true;
}

int32_t resultOf(const std::string &name, int32_t fallback)
{
    int32_t r = fallback;
    fromScript(name, &r);
    return r;
}

void copyBytes(const std::string &text, char *buffer, int32_t size)
{
    if (!buffer || size <= 0)
        return;
    const size_t n = std::min(text.size(), size_t(size - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
}

std::string s(const char *text)
{
    return text ? text : "";
}

} // namespace

EXPORT int32_t FDK_WIN4POS_Status()
{
    standin::recordCall(self(), "Status");
    return resultOf("Status", g_created ? 0 : -1);
}

EXPORT int32_t FDK_WIN4POS_Create(const char *address, const char *port)
{
    standin::recordCall(self(), "Create|" + s(address) + "|" + s(port));
    const int32_t r = resultOf("Create", 0);
    if (r >= 0)
        g_created = true;
    return r;
}

EXPORT int32_t FDK_WIN4POS_Destroy()
{
    standin::recordCall(self(), "Destroy");
    g_created = false;
    return 0;
}

EXPORT int32_t FDK_WIN4POS_MkTranId(char *buffer, int32_t size)
{
    standin::recordCall(self(), "MkTranId|" + std::to_string(size));
    int32_t r = 0;
    std::string id = "TX0001";
    fromScript("MkTranId", &r, &id);
    if (r >= 0)
        copyBytes(id, buffer, size + 1); // the caller's buffer holds size bytes and a zero
    return r;
}

EXPORT int32_t FDK_WIN4POS_Init(const char *tranId, const char *reqKind, const char *jobKind)
{
    standin::recordCall(self(), "Init|" + s(tranId) + "|" + s(reqKind) + "|" + s(jobKind));
    g_put.clear();
    g_answered = false;
    return resultOf("Init", 0);
}

EXPORT int32_t FDK_WIN4POS_Input(const char *key, const char *value)
{
    const std::string line = "Input|" + s(key) + "|" + s(value);
    standin::recordCall(self(), line);
    g_put += line + '\n';
    int32_t r = 0;
    if (!fromScript("Input:" + s(key), &r))
        r = resultOf("Input", 0);
    return r;
}

EXPORT int32_t FDK_WIN4POS_Execute()
{
    standin::recordCall(self(), "Execute");
    if (!standin::callByCall(self()))
        return resultOf("Execute", 0);
    const scripted::Taken call = scripted::take(self(), g_put.data(), g_put.size());
    scripted::wait(self(), call);
    g_answer = standin::valuesOf(call.answer);
    g_answered = true;
    return call.result;
}

EXPORT int32_t FDK_WIN4POS_Output(const char *key, char *buffer, int32_t size)
{
    standin::recordCall(self(), "Output|" + s(key) + "|" + std::to_string(size));
    int32_t r = 0;
    std::string value;
    fromScript("Output:" + s(key), &r, &value);
    if (r >= 0)
        copyBytes(value, buffer, size);
    return r;
}

EXPORT int32_t FDK_WIN4POS_Term()
{
    standin::recordCall(self(), "Term");
    return resultOf("Term", 0);
}
