// Stand-in for the DAOU client libDaouVP.so: SockSend answered from a script
// (peers/vanclients/ScriptedClient.h). A script line with result 0 returns a null pointer;
// otherwise the answer is returned from a buffer the library owns. Address, port and wait
// limit of each call go to lib<name>.run. While lib<name>.card exists a card lies on the reader:
// the card read ("K100") is answered "K110" by the stand-in itself, neither recorded as a request
// nor reading a script line, so that the script's lines are the money requests alone.
#include "../vanclients/ScriptedClient.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <sys/stat.h>

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {
char g_answer[4097];
}

EXPORT const char *SockSend(const char *address, int32_t port, const char *request, int32_t wait)
{
    const void *self = reinterpret_cast<const void *>(&SockSend);
    const std::string call =
        "SockSend " + std::string(address ? address : "") + ":" + std::to_string(port) + " " + std::to_string(wait);
    scripted::noteRun(self, call.c_str());
    std::memset(g_answer, 0, sizeof g_answer);
    struct stat card;
    if (request && std::strncmp(request, "K100", 4) == 0
        && ::stat((scripted::libraryBase(self) + ".card").c_str(), &card) == 0) {
        std::memcpy(g_answer, "K110", 4);
        return g_answer;
    }
    const int32_t result = scripted::exchange(self, request, request ? std::strlen(request) : 0, g_answer, 4096);
    return result == 0 ? nullptr : g_answer;
}
