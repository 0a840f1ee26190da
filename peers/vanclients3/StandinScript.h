#pragma once
// Shared helpers of the KOVAN, FIRST DATA, KIS and Smartro stand-ins (tests and the demo).
// Next to the loaded library <dir>/lib<name>.so:
//   lib<name>.script   what the stand-in answers (format per stand-in)
//   lib<name>.calls    one line per call, in call order, fields separated by '|'
// A script of the other stand-ins' lines instead ("<result>|<delay ms>|<answer>", one per call,
// peers/vanclients/ScriptedClient.h) answers the stand-in's requests call by call: the N-th
// request goes to lib<name>.request.N (the values put for it, as lib<name>.calls notes them) and
// is answered by line N, whose answer is what the stand-in's own script gives that one call.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace standin {

std::string libraryBase(const void *symbol); // path without ".so"
void recordCall(const void *symbol, const std::string &line);
std::vector<std::string> scriptLines(const void *symbol); // lines of lib<name>.script, CR removed
// "Name=value" lines of the script as a map (the first '=' splits); none when it answers call by call.
std::map<std::string, std::string> scriptValues(const void *symbol);
// "Name=value" lines of a text as a map.
std::map<std::string, std::string> valuesOf(const std::string &text);
// Whether the script answers call by call.
bool callByCall(const void *symbol);
std::string readFile(const std::string &path);

std::u16string fromUtf8(const std::string &text);
std::string toUtf8(const std::u16string &text);
std::u16string fromWide(const char16_t *text); // up to the zero
// Copies `text` into `buffer` of `size` units: at most size - 1 and a zero.
void copyOut(const std::u16string &text, char16_t *buffer, int32_t size);

} // namespace standin
