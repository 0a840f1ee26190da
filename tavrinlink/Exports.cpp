// The library's exports: real clock, registry, channel and launcher around one exchange.

#include "tavrinlink.h"

#include "BridgeLog.h"
#include "PosixChannel.h"
#include "ProcessList.h"
#include "Registry.h"
#include "Session.h"
#include "TransDlg.h"

#include <atomic>

namespace {

// One flag for the whole process, passed to RunExchange by both exchange exports.
std::atomic<bool> g_exchangeRunning{false};

std::int32_t Exchange(const char *request, std::int32_t length, char *answer, int kind)
{
    // Each call reads the session from the environment afresh and builds its own clock, log,
    // registry, launcher and channel, all of which end with the call.
    const tavrin::Session session = tavrin::Session::FromEnvironment();
    tavrin::SystemClock clock;
    tavrin::BridgeLog log(session.home + "/", clock);
    tavrin::FileRegistry store(session.configDir);
    tavrin::ProgramLauncher launcher(session.installDir, log, clock);
    tavrin::PosixChannel channel(session);
    const tavrin::ExchangeParts parts{clock, channel, store, launcher, log, session.exchangeLimitMs};
    return tavrin::RunExchange(parts, g_exchangeRunning, request, length, answer, kind);
}

} // namespace

extern "C" __attribute__((visibility("default"))) int32_t TavrinDaemonTrans(const char *request, int32_t length,
                                                                            char *answer)
{
    return Exchange(request, length, answer, 0);
}

extern "C" __attribute__((visibility("default"))) int32_t TavrinDaemonFunction(const char *request, int32_t length,
                                                                               char *answer)
{
    // Runs the same exchange as TavrinDaemonTrans, with kind 1 instead of 0.
    return Exchange(request, length, answer, 1);
}

extern "C" __attribute__((visibility("default"))) int32_t TavrinDaemonRun(void)
{
    const tavrin::Session session = tavrin::Session::FromEnvironment();
    tavrin::SystemClock clock;
    tavrin::BridgeLog log(session.home + "/", clock);
    tavrin::ProgramLauncher launcher(session.installDir, log, clock);
    // Starts kPatchProgram with an empty text and 500 as its last argument, returning whatever
    // LaunchProgram returns.
    return launcher.LaunchProgram(tavrin::kPatchProgram, "", 500);
}
