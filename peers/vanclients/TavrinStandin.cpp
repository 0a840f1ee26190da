// Stand-in for libtavrinlink.so: the bridge's three exports, answered from a script.
#include "ScriptedClient.h"

#include <cstdint>

#define EXPORT extern "C" __attribute__((visibility("default")))

// Only appends its name to lib<name>.run and returns 1. It reads no script line and takes no call
// number.
EXPORT int32_t TavrinDaemonRun(void)
{
    scripted::noteRun(reinterpret_cast<const void *>(&TavrinDaemonRun), "TavrinDaemonRun");
    return 1;
}

// A length of zero or below is recorded as an empty request, and the answer is cut at 2048 bytes.
// TavrinDaemonFunction lives in the same library, so it shares these numbers and script lines.
EXPORT int32_t TavrinDaemonTrans(const char *request, int32_t length, char *answer)
{
    return scripted::exchange(reinterpret_cast<const void *>(&TavrinDaemonTrans), request,
                              length > 0 ? size_t(length) : 0, answer, 2048);
}

EXPORT int32_t TavrinDaemonFunction(const char *request, int32_t length, char *answer)
{
    return scripted::exchange(reinterpret_cast<const void *>(&TavrinDaemonFunction), request,
                              length > 0 ? size_t(length) : 0, answer, 2048);
}
