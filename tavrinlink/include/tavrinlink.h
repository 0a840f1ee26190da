#pragma once
// libtavrinlink.so: carries one Tavrin request frame to the resident daemon and returns its answer.
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Starts the daemon's update program unless it runs; 1 running or started, 0 not startable.
int32_t TavrinDaemonRun(void);
// One exchange of kind 'A': request of 0..131072 bytes, answer buffer of 2048 bytes.
// Returns the answer length (1..2047, the answer stays NUL-terminated), 0 when no exchange ran.
int32_t TavrinDaemonTrans(const char *request, int32_t length, char *answer);
// The same exchange of kind 'B'.
int32_t TavrinDaemonFunction(const char *request, int32_t length, char *answer);

#ifdef __cplusplus
}
#endif
