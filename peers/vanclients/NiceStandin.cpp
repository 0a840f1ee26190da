// Stand-in for the NICE client libNVCAT.so: its one export, answered from a script.
#include "ScriptedClient.h"

#include <cstdint>
#include <cstring>

#define EXPORT extern "C" __attribute__((visibility("default")))

EXPORT int32_t NICEVCAT(const char *request, char *answer)
{
    return scripted::exchange(reinterpret_cast<const void *>(&NICEVCAT), request, std::strlen(request), answer, 2048);
}
