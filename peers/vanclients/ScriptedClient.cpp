#include "ScriptedClient.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fstream>
#include <mutex>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace scripted {
namespace {

// Held from picking N to writing request.N, so no two threads of this process get the same number.
std::mutex g_mutex;

bool exists(const std::string &path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// Only a doubled backslash and \x followed by two characters are escapes; \x1c gives the byte
// 0x1c. A lone backslash, or an \x too near the end, stays as written.
std::string unescape(const std::string &s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            if (s[i + 1] == '\\') {
                out += '\\';
                ++i;
                continue;
            }
            if (s[i + 1] == 'x' && i + 3 < s.size()) {
                out += char(std::strtol(s.substr(i + 2, 2).c_str(), nullptr, 16));
                i += 3;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

struct Line
{
    int32_t result = 0;
    int delayMs = 0;
    std::string answer;
};

Line scriptLine(const std::string &base, int number)
{
    std::ifstream in(base + ".script", std::ios::binary);
    std::string text;
    // Reads up to line NUMBER. If the file is missing or shorter, the failed read leaves the
    // stream false and the default line is returned: result 0, no delay, empty answer.
    for (int i = 0; i < number && std::getline(in, text); ++i) {}
    Line line;
    if (!in)
        return line;
    if (!text.empty() && text.back() == '\r')
        text.pop_back();
    // Only the first two bars split the line, so "1|250|A|B" gives result 1, delay 250 ms and
    // answer "A|B". A line with fewer than two bars gives the default.
    const size_t a = text.find('|');
    const size_t b = a == std::string::npos ? std::string::npos : text.find('|', a + 1);
    if (b == std::string::npos)
        return line;
    line.result = int32_t(std::strtol(text.substr(0, a).c_str(), nullptr, 10));
    line.delayMs = int(std::strtol(text.substr(a + 1, b - a - 1).c_str(), nullptr, 10));
    line.answer = unescape(text.substr(b + 1));
    return line;
}

} // namespace

// dladdr names the loaded file holding the symbol. "/x/libA.so" gives "/x/libA", but "libA.so.1"
// keeps its full name. Without a file name, the base is relative to the working directory.
std::string libraryBase(const void *symbol)
{
    Dl_info info{};
    if (!dladdr(symbol, &info) || !info.dli_fname)
        return "scripted-client";
    std::string path = info.dli_fname;
    if (path.size() > 3 && path.compare(path.size() - 3, 3, ".so") == 0)
        path.resize(path.size() - 3);
    return path;
}

namespace {

// Under g_mutex: the next call's number.
int nextNumber(const std::string &base)
{
    int number = 1;
    while (exists(base + ".request." + std::to_string(number)))
        ++number;
    return number;
}

// Under g_mutex: call NUMBER's request written.
void putRequest(const std::string &base, int number, const char *request, size_t length)
{
    std::ofstream(base + ".request." + std::to_string(number), std::ios::binary)
        .write(request, std::streamsize(length));
}

// Under g_mutex: the next call's number, its request written.
int writeRequest(const std::string &base, const char *request, size_t length)
{
    const int number = nextNumber(base);
    putRequest(base, number, request, length);
    return number;
}

} // namespace

int recordRequest(const void *symbol, const char *request, size_t length)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return writeRequest(libraryBase(symbol), request, length);
}

Taken take(const void *symbol, const char *request, size_t length, const Received &received, const Rewrite &rewrite)
{
    const std::string base = libraryBase(symbol);
    // What the network does on receipt (a charge in the ledger) is written before the request is
    // seen: a test that kills the caller as soon as the request is there finds the network's side
    // already done, as a real network would have it.
    std::lock_guard<std::mutex> lock(g_mutex);
    Taken call;
    call.number = nextNumber(base);
    Line line = scriptLine(base, call.number);
    if (rewrite)
        line.answer = rewrite(std::string(request, length), line.answer);
    // Written after rewrite, so answer.N holds the same text the caller receives.
    std::ofstream(base + ".answer." + std::to_string(call.number), std::ios::binary)
        << line.result << '|' << line.answer;
    if (received)
        received(line.result, line.answer);
    putRequest(base, call.number, request, length);
    call.result = line.result;
    call.delayMs = line.delayMs;
    call.answer = std::move(line.answer);
    return call;
}

// Any negative delay waits for the go file, up to 60 s. A delay of 250 ends after 250 ms, or
// sooner once stopped returns true.
void wait(const void *symbol, const Taken &call, const std::function<bool()> &stopped)
{
    if (call.delayMs == 0)
        return;
    // held (-1) until the test lets it go; a test that never does still gets its answer in the end
    const std::string go = libraryBase(symbol) + ".go." + std::to_string(call.number);
    const auto limit =
        std::chrono::steady_clock::now()
        + (call.delayMs > 0 ? std::chrono::milliseconds(call.delayMs) : std::chrono::milliseconds(60000));
    while (std::chrono::steady_clock::now() < limit && !(call.delayMs < 0 && exists(go)) && !(stopped && stopped()))
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

int32_t exchange(const void *symbol, const char *request, size_t length, char *answer, size_t answerSize,
                 const Received &received, const Rewrite &rewrite)
{
    const Taken call = take(symbol, request, length, received, rewrite);
    wait(symbol, call);
    // A 3000-byte answer in a 2048-byte buffer is cut to 2048 bytes, with no zero byte after it.
    const size_t n = std::min(call.answer.size(), answerSize);
    std::memcpy(answer, call.answer.data(), n);
    if (n < answerSize)
        answer[n] = 0;
    return call.result;
}

void noteRun(const void *symbol, const char *what)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    std::ofstream(libraryBase(symbol) + ".run", std::ios::app) << what << '\n';
}

} // namespace scripted
