// Stand-in for the NICE client libNVCAT.so: its one export, answered from a script.
//
// An answer approves (or cancels) the amount its request asked: the answer's amount item (the
// fourth, FS-separated) is the request's. A script that wants another amount writes it with a
// leading '=' ("=8500"), which is given as it stands without the '='.
#include "ScriptedClient.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr char kFs = '\x1c';
constexpr size_t kAmountItem = 3;

std::vector<std::string> items(const std::string &text)
{
    std::vector<std::string> out(1);
    for (char c : text) {
        if (c == kFs)
            out.emplace_back();
        else
            out.back() += c;
    }
    return out;
}

std::string askedAmount(const std::string &request, const std::string &answer)
{
    std::vector<std::string> a = items(answer);
    const std::vector<std::string> r = items(request);
    if (a.size() <= kAmountItem)
        return answer;
    std::string &amount = a[kAmountItem];
    if (!amount.empty() && amount[0] == '=')
        amount.erase(0, 1);
    else if (r.size() > kAmountItem)
        amount = r[kAmountItem];
    std::string out;
    for (size_t i = 0; i < a.size(); ++i)
        out += (i ? std::string(1, kFs) : std::string()) + a[i];
    return out;
}

} // namespace

EXPORT int32_t NICEVCAT(const char *request, char *answer)
{
    return scripted::exchange(reinterpret_cast<const void *>(&NICEVCAT), request, std::strlen(request), answer, 2048,
                              {}, askedAmount);
}
