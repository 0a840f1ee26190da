#pragma once
// Scripted stand-in for a card network's client library (tests and the demo).
//
// Files next to the loaded library <dir>/lib<name>.so:
//   lib<name>.script      one line per call, in call order: "<result>|<delay ms>|<answer>";
//                         the answer may use \xHH and \\ escapes (FS is \x1c). A call beyond
//                         the last line gets result 0 and an empty answer. A delay of -1 holds
//                         the call until lib<name>.go.N exists (N: the call's number).
//   lib<name>.request.N   the N-th request, byte for byte (written before answering).
//   lib<name>.answer.N    what the N-th call answers, "<result>|<answer>" (written as the request
//                         arrives, before the delay: what the network did with it, whether or
//                         not the caller is still there to read it).
//   lib<name>.run         one line per call of a start-up export.
#include <cstdint>
#include <functional>
#include <string>

namespace scripted {

// Path of the library holding `symbol`, without the ".so".
std::string libraryBase(const void *symbol);

// Records `request`, waits the line's delay and copies its answer into `answer` (at most
// `answerSize` bytes; a zero byte follows when there is room). Returns the line's result.
// `received` (when set) hears the line's result and answer as the request arrives, before the
// delay: what the network did with it is done by then, whether or not the caller is still there
// to read the answer.
// `rewrite` (when set) turns the script's answer into the one given, knowing the request (a
// stand-in that answers the asked amount fills it in).
using Received = std::function<void(int32_t result, const std::string &answer)>;
using Rewrite = std::function<std::string(const std::string &request, const std::string &answer)>;
int32_t exchange(const void *symbol, const char *request, size_t length, char *answer, size_t answerSize,
                 const Received &received = {}, const Rewrite &rewrite = {});

// The two halves of exchange, for a client whose answer comes back apart from its call (an event
// of its own thread): take records the request and its line's answer and returns them; wait
// waits the line's delay.
struct Taken
{
    int number = 0; // the call's number N
    int32_t result = 0;
    int delayMs = 0;
    std::string answer;
};
Taken take(const void *symbol, const char *request, size_t length, const Received &received = {},
           const Rewrite &rewrite = {});
// `stopped` (when set) ends the wait early: the caller is gone.
void wait(const void *symbol, const Taken &call, const std::function<bool()> &stopped = {});

// Records `request` as the next call's (lib<name>.request.N) without reading the script; returns N.
int recordRequest(const void *symbol, const char *request, size_t length);

// Appends a line to lib<name>.run.
void noteRun(const void *symbol, const char *what);

} // namespace scripted
