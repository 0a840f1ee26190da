// Stand-in for the KOVAN client KOVAN/libVPOS_Client.so: its one export, answered from a script
// (peers/vanclients ScriptedClient: "<result>|<delay ms>|<answer>"). The answer holds the 18
// answer fields separated by FS; each is written into its buffer within the call's sizes, with
// a zero only when it fits (a field of the buffer's size comes without one). lib<name>.request.N
// holds the 13 request fields of the N-th call, separated by FS.
#include "../vanclients/ScriptedClient.h"

#include <cstring>
#include <string>

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {
constexpr int kSizes[18] = {11, 11, 41, 11, 11, 11, 11, 21, 21, 21, 51, 51, 101, 151, 151, 151, 151, 151};
}

EXPORT int32_t Kovan_Auth(const char *TCode, const char *TID, const char *Halbu, const char *TAMT, const char *Ori_Date,
                          const char *Ori_AuthNo, const char *Tran_Serial, const char *IDNo, const char *AMT_Flag,
                          const char *Tax_AMT, const char *Sfee_AMT, const char *Free_AMT, const char *Filler, char *a0,
                          char *a1, char *a2, char *a3, char *a4, char *a5, char *a6, char *a7, char *a8, char *a9,
                          char *a10, char *a11, char *a12, char *a13, char *a14, char *a15, char *a16, char *a17)
{
    const char *request[13] = {TCode, TID,      Halbu,   TAMT,     Ori_Date, Ori_AuthNo, Tran_Serial,
                               IDNo,  AMT_Flag, Tax_AMT, Sfee_AMT, Free_AMT, Filler};
    char *answers[18] = {a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16, a17};
    std::string text;
    for (int i = 0; i < 13; ++i) {
        if (i)
            text += '\x1c';
        text += request[i];
    }
    static char answer[8192];
    std::memset(answer, 0, sizeof answer);
    const int32_t result = scripted::exchange(reinterpret_cast<const void *>(&Kovan_Auth), text.data(), text.size(),
                                              answer, sizeof answer - 1);
    const std::string all(answer);
    size_t start = 0;
    for (int i = 0; i < 18 && start <= all.size(); ++i) {
        size_t end = all.find('\x1c', start);
        if (end == std::string::npos)
            end = all.size();
        const std::string field = all.substr(start, end - start);
        const size_t n = std::min(field.size(), size_t(kSizes[i]));
        std::memcpy(answers[i], field.data(), n);
        if (n < size_t(kSizes[i]))
            answers[i][n] = 0;
        if (end == all.size())
            break;
        start = end + 1;
    }
    return result;
}
