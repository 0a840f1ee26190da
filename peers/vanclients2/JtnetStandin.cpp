// Stand-in for the JTNet client libJTPosSeqDmDll.so: its one export, answered from a script
// (peers/vanclients/ScriptedClient.h); each call's length and wait limit go to lib<name>.run.
#include "../vanclients/ScriptedClient.h"

#include <cstdint>
#include <string>

#define EXPORT extern "C" __attribute__((visibility("default")))

EXPORT int32_t FN_JTDMAUTHREQ(const char *request, int32_t length, char *answer, int32_t wait)
{
    const void *self = reinterpret_cast<const void *>(&FN_JTDMAUTHREQ);
    scripted::noteRun(self, ("FN_JTDMAUTHREQ " + std::to_string(length) + " " + std::to_string(wait)).c_str());
    return scripted::exchange(self, request, length > 0 ? size_t(length) : 0, answer, 2048);
}
