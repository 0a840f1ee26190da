// Stand-in for the KIS agent control behind our C interface (kiosk/adapters/KisAgentApi.h),
// libKisPosAgent.so. Every call is recorded in lib<name>.calls, UTF-8, properties by name:
// "PutText|inTranCode|D1", "PutShort|inAgentPort|1515", "GetText|outAuthNo", "Init"...
// lib<name>.script (UTF-8) holds "Name=value" lines read at each call: "Init" and
// "KIS_Approval" (results), and the output properties by name ("outRtn=0", "outAuthNo=...").
// Call by call (StandinScript.h), a KIS_Approval's request is what was put since Init, and its
// line's result is the call's, its answer the output properties' "Name=value" lines.
#include "../vanclients/ScriptedClient.h"
#include "StandinScript.h"
#include "adapters/KisAgentApi.h"

#include <cstdlib>
#include <map>
#include <string>

#define EXPORT extern "C" __attribute__((visibility("default")))

// Per-control state handed out by KisPosAgent_Create. put collects the noted put lines since Init
// and becomes the request of a call-by-call approval. Once answered is set, answer holds that
// approval's Name=value lines, and later GetText and GetShort read from it instead of the script.
struct KisPosAgent
{
    std::map<int32_t, std::u16string> texts;
    std::map<int32_t, int16_t> shorts;
    std::string put; // the calls that put a value since Init, as noted
    bool answered = false;
    std::map<std::string, std::string> answer; // of the last approval, call by call
};

namespace {

// Property ids mapped to the names used both in the recorded lines and as script keys, so
// "outAuthNo=..." in the script answers GetText of KIS_outAuthNo.
const std::map<int32_t, std::string> kNames = {{KIS_inAgentIP, "inAgentIP"},
                                               {KIS_inAgentPort, "inAgentPort"},
                                               {KIS_inTranCode, "inTranCode"},
                                               {KIS_inInstallment, "inInstallment"},
                                               {KIS_inTranAmt, "inTranAmt"},
                                               {KIS_inVatAmt, "inVatAmt"},
                                               {KIS_inSvcAmt, "inSvcAmt"},
                                               {KIS_inOrgAuthDate, "inOrgAuthDate"},
                                               {KIS_inOrgAuthNo, "inOrgAuthNo"},
                                               {KIS_outReplyCode, "outReplyCode"},
                                               {KIS_outCardNo, "outCardNo"},
                                               {KIS_outAuthNo, "outAuthNo"},
                                               {KIS_outReplyDate, "outReplyDate"},
                                               {KIS_outAccepterCode, "outAccepterCode"},
                                               {KIS_outAccepterName, "outAccepterName"},
                                               {KIS_outIssuerCode, "outIssuerCode"},
                                               {KIS_outIssuerName, "outIssuerName"},
                                               {KIS_outMerchantRegNo, "outMerchantRegNo"},
                                               {KIS_outRtn, "outRtn"},
                                               {KIS_outReplyMsg1, "outReplyMsg1"},
                                               {KIS_outReplyMsg2, "outReplyMsg2"},
                                               {KIS_inCashAuthId, "inCashAuthId"},
                                               {KIS_inSignYN, "inSignYN"},
                                               {KIS_inSignFileName, "inSignFileName"}};

// Only its address matters: dladdr on it finds this library's path, which libraryBase turns into
// the lib<name> prefix of the .calls and .script files.
int g_anchor = 0;
const void *self()
{
    return &g_anchor;
}

// An id missing from kNames is written and looked up as its decimal text.
std::string nameOf(int32_t id)
{
    const auto it = kNames.find(id);
    return it == kNames.end() ? std::to_string(id) : it->second;
}

// With no agent, or before a call-by-call approval was answered, the script is read afresh on each
// call. In call-by-call mode scriptValues yields nothing, so lookups fail until an approval
// answers. On false, value is left as the caller set it.
bool fromScript(const KisPosAgent *agent, const std::string &name, std::string *value)
{
    const auto values = agent && agent->answered ? agent->answer : standin::scriptValues(self());
    const auto it = values.find(name);
    if (it == values.end())
        return false;
    *value = it->second;
    return true;
}

// A missing name gives 0, and so does a value with no leading digits, since strtol then returns 0.
int16_t scriptedShort(const KisPosAgent *agent, const std::string &name)
{
    std::string v;
    return fromScript(agent, name, &v) ? int16_t(std::strtol(v.c_str(), nullptr, 10)) : 0;
}

// Recording and keeping happen together, so the approval's request is exactly the put lines since
// Init, each ending in a newline.
void noteAndKeep(KisPosAgent *agent, const std::string &line)
{
    standin::recordCall(self(), line);
    agent->put += line + '\n';
}

} // namespace

// The caller owns the handle and releases it through KisPosAgent_Free.
EXPORT KisPosAgent *KisPosAgent_Create()
{
    standin::recordCall(self(), "Create");
    return new KisPosAgent;
}

EXPORT void KisPosAgent_Free(KisPosAgent *agent)
{
    standin::recordCall(self(), "Free");
    delete agent;
}

// A null value is taken as an empty text by fromWide.
EXPORT int32_t KisPosAgent_PutText(KisPosAgent *agent, int32_t id, const char16_t *value)
{
    const std::u16string text = standin::fromWide(value);
    noteAndKeep(agent, "PutText|" + nameOf(id) + "|" + standin::toUtf8(text));
    agent->texts[id] = text;
    return 0;
}

EXPORT int32_t KisPosAgent_PutShort(KisPosAgent *agent, int32_t id, int16_t value)
{
    noteAndKeep(agent, "PutShort|" + nameOf(id) + "|" + std::to_string(value));
    agent->shorts[id] = value;
    return 0;
}

// Returns the full length even when copyOut cut the copy short. For example, a scripted "12345"
// with size 4 copies "123" and a zero, and returns 5. A missing entry copies an empty text and
// returns 0.
EXPORT int32_t KisPosAgent_GetText(KisPosAgent *agent, int32_t id, char16_t *buffer, int32_t size)
{
    standin::recordCall(self(), "GetText|" + nameOf(id));
    std::string v;
    fromScript(agent, nameOf(id), &v);
    const std::u16string text = standin::fromUtf8(v);
    standin::copyOut(text, buffer, size);
    return int32_t(text.size());
}

EXPORT int16_t KisPosAgent_GetShort(KisPosAgent *agent, int32_t id)
{
    standin::recordCall(self(), "GetShort|" + nameOf(id));
    return scriptedShort(agent, nameOf(id));
}

// Init clears the request but not answered. Its result is always read from the script (a null
// agent), so in call-by-call mode it is 0.
EXPORT int16_t KisPosAgent_Init(KisPosAgent *agent)
{
    standin::recordCall(self(), "Init");
    agent->put.clear();
    return scriptedShort(nullptr, "Init");
}

// Without call by call, the result is the script's "KIS_Approval" value. Otherwise take hands over
// the request put since Init, and wait blocks until the answer arrives. The answer's Name=value
// lines then serve every later GetText and GetShort, and the result is cut to 16 bits.
EXPORT int16_t KisPosAgent_KIS_Approval(KisPosAgent *agent)
{
    standin::recordCall(self(), "KIS_Approval");
    if (!standin::callByCall(self()))
        return scriptedShort(nullptr, "KIS_Approval");
    const scripted::Taken call = scripted::take(self(), agent->put.data(), agent->put.size());
    scripted::wait(self(), call);
    agent->answer = standin::valuesOf(call.answer);
    agent->answered = true;
    return int16_t(call.result);
}
