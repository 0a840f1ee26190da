#include "StandinScript.h"

#include <dlfcn.h>
#include <fstream>
#include <mutex>
#include <sstream>

namespace standin {
namespace {
// Serializes appends to the .calls files among threads, so lines from concurrent calls do not
// interleave.
std::mutex g_mutex;
}

// For example, "/x/libfoo.so" gives "/x/libfoo". If dladdr fails, the prefix "standin" is used,
// relative to the working directory.
std::string libraryBase(const void *symbol)
{
    Dl_info info{};
    if (!dladdr(symbol, &info) || !info.dli_fname)
        return "standin";
    std::string path = info.dli_fname;
    if (path.size() > 3 && path.compare(path.size() - 3, 3, ".so") == 0)
        path.resize(path.size() - 3);
    return path;
}

void recordCall(const void *symbol, const std::string &line)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    // The file is opened in append mode on each call, so records from earlier calls stay.
    std::ofstream(libraryBase(symbol) + ".calls", std::ios::app | std::ios::binary) << line << '\n';
}

// A missing file reads as an empty string.
std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Trailing CR is removed so CRLF scripts behave the same. Empty lines are kept so that line N
// still belongs to call N.
std::vector<std::string> scriptLines(const void *symbol)
{
    std::vector<std::string> lines;
    std::istringstream in(readFile(libraryBase(symbol) + ".script"));
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// Lines without '=' are skipped, and a repeated name keeps its last value. The value keeps any
// further '=', so "outAuthNo=12=3" gives "12=3".
std::map<std::string, std::string> valuesOf(const std::string &text)
{
    std::map<std::string, std::string> values;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const size_t eq = line.find('=');
        if (eq != std::string::npos)
            values[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return values;
}

// Call-by-call scripts hold no Name=value entries, so they give an empty map.
std::map<std::string, std::string> scriptValues(const void *symbol)
{
    if (callByCall(symbol))
        return {};
    return valuesOf(readFile(libraryBase(symbol) + ".script"));
}

namespace {

// "<digits>|" at `at` (a leading '-' allowed); the position after the bar, or npos.
size_t number(const std::string &text, size_t at)
{
    // For example, "-5|x" at 0 skips the sign, reads "5", finds the bar and returns 3.
    if (at < text.size() && text[at] == '-')
        ++at;
    const size_t start = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9')
        ++at;
    return at > start && at < text.size() && text[at] == '|' ? at + 1 : std::string::npos;
}

} // namespace

// Only the first non-empty line decides. "0|100|ok" gives true: the first number ends at the bar
// at 1, the second at the bar at 5. "Init=0" gives false, and so does an empty script.
bool callByCall(const void *symbol)
{
    // no name of the stand-ins' own scripts (nor a Smartro event) starts with a number and a bar
    // followed by another number and a bar
    for (const std::string &line : scriptLines(symbol)) {
        if (line.empty())
            continue;
        const size_t delay = number(line, 0);
        return delay != std::string::npos && number(line, delay) != std::string::npos;
    }
    return false;
}

// The lead byte decides how many continuation bytes follow; bytes are not validated, and a cut-off
// sequence uses what is there. For example, C3 A9 gives (0x03<<6)|0x29 = 0xE9. U+1F600 becomes the
// surrogates D83D DE00.
std::u16string fromUtf8(const std::string &s)
{
    std::u16string out;
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        uint32_t cp = c;
        int extra = 0;
        if (c >= 0xF0)
            cp = c & 0x07, extra = 3;
        else if (c >= 0xE0)
            cp = c & 0x0F, extra = 2;
        else if (c >= 0xC0)
            cp = c & 0x1F, extra = 1;
        ++i;
        for (int k = 0; k < extra && i < s.size(); ++k, ++i)
            cp = (cp << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += char16_t(0xD800 + (cp >> 10));
            out += char16_t(0xDC00 + (cp & 0x3FF));
        } else {
            out += char16_t(cp);
        }
    }
    return out;
}

// A high surrogate is joined with the unit after it into one code point, then written as one to
// four bytes. For example, 0xE9 becomes C3 A9.
std::string toUtf8(const std::u16string &s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        uint32_t cp = s[i];
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < s.size())
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[++i] - 0xDC00);
        if (cp < 0x80) {
            out += char(cp);
        } else if (cp < 0x800) {
            out += char(0xC0 | (cp >> 6));
            out += char(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += char(0xE0 | (cp >> 12));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        } else {
            out += char(0xF0 | (cp >> 18));
            out += char(0x80 | ((cp >> 12) & 0x3F));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

std::u16string fromWide(const char16_t *text)
{
    return text ? std::u16string(text) : std::u16string();
}

// Copies at most size-1 units and always ends them with a zero, so size 1 writes only the zero. A
// null buffer or size of zero or less writes nothing.
void copyOut(const std::u16string &text, char16_t *buffer, int32_t size)
{
    if (!buffer || size <= 0)
        return;
    const size_t n = std::min(text.size(), size_t(size - 1));
    text.copy(buffer, n);
    buffer[n] = u'\0';
}

} // namespace standin
