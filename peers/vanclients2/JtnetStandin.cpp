// Stand-in for the JTNet client libJTPosSeqDmDll.so: its one export, answered from a script
// (peers/vanclients/ScriptedClient.h); each call's length and wait limit go to lib<name>.run.
//
// It also keeps the network's side of the money in lib<name>.ledger, one line per movement:
// "charge <serial> <won>" when a card approval (1010) is answered approved, written as the
// request arrives (the network charged the card whether or not the kiosk lives to read the
// answer), and "reverse <serial> <won>" when a time-out cancellation reverses it. A time-out
// cancellation is a card cancellation (1050) that names the unanswered approval by its serial
// (Ori_SerialNo) and date (Ori_Date) and carries no approval number; the stand-in answers it
// itself: approved ("0000") when the ledger holds that charge not yet reversed, else refused
// ("7001", "NO ORIGINAL"); it takes its call's number all the same (its request is recorded, its
// script line is not read). A line "unanswered <serial> 0" in the ledger (a test writes it) makes
// the network give no word to the time-out cancellation of that serial: the call fails (result 0)
// and the charge stays.
#include "../vanclients/ScriptedClient.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Request fields (counted from 1, as the client's format gives them).
std::string field(const std::string &text, size_t pos, size_t width)
{
    if (text.size() < pos - 1 + width)
        return {};
    return text.substr(pos - 1, width);
}

std::string trimmed(const std::string &text)
{
    const size_t a = text.find_first_not_of(' ');
    if (a == std::string::npos)
        return {};
    return text.substr(a, text.find_last_not_of(' ') - a + 1);
}

long long number(const std::string &text)
{
    return std::strtoll(trimmed(text).c_str(), nullptr, 10);
}

// The won a card request moves: the amount without VAT and service charge, then both.
long long total(const std::string &request)
{
    return number(field(request, 142, 9)) + number(field(request, 151, 9)) + number(field(request, 160, 9));
}

// The answer's result code, where the adapter reads it: leading blanks and four length digits off.
std::string answerCode(const std::string &answer)
{
    const size_t start = answer.find_first_not_of(" \r\n");
    if (start == std::string::npos)
        return {};
    return field(answer.substr(start + 4), 97, 4);
}

void put(std::string &text, size_t pos, const std::string &value)
{
    if (text.size() < pos - 1 + value.size())
        text.resize(pos - 1 + value.size(), ' ');
    text.replace(pos - 1, value.size(), value);
}

struct Entry
{
    std::string what, serial;
    long long won = 0;
};

std::vector<Entry> ledger(const std::string &path)
{
    std::vector<Entry> out;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        Entry e;
        if (words >> e.what >> e.serial >> e.won)
            out.push_back(e);
    }
    return out;
}

void append(const std::string &path, const std::string &what, const std::string &serial, long long won)
{
    std::ofstream(path, std::ios::app) << what << ' ' << serial << ' ' << won << '\n';
}

int32_t timeoutCancel(const void *self, const std::string &request, char *answer)
{
    scripted::recordRequest(self, request.data(), request.size());
    const std::string path = scripted::libraryBase(self) + ".ledger";
    const std::string serial = trimmed(field(request, 190, 12));
    long long charged = 0;
    bool found = false;
    for (const Entry &e : ledger(path)) {
        if (e.serial != serial)
            continue;
        if (e.what == "unanswered")
            return 0;
        if (e.what == "charge") {
            charged = e.won;
            found = true;
        } else if (e.what == "reverse") {
            found = false;
        }
    }
    std::string a;
    put(a, 1, "1050");
    put(a, 5, field(request, 5, 10));
    put(a, 15, field(request, 15, 12));
    put(a, 79, field(request, 27, 12));
    if (found) {
        append(path, "reverse", serial, charged);
        put(a, 97, "0000");
        put(a, 101, "RV" + field(request, 31, 8) + "  " + field(request, 27, 12));
        put(a, 547, "TIMEOUT CANCEL OK");
    } else {
        put(a, 97, "7001");
        put(a, 101, "NO ORIGINAL");
    }
    put(a, 714, " ");
    const std::string text = "0714" + a;
    std::memcpy(answer, text.data(), text.size());
    answer[text.size()] = 0;
    return 1;
}

} // namespace

EXPORT int32_t FN_JTDMAUTHREQ(const char *request, int32_t length, char *answer, int32_t wait)
{
    const void *self = reinterpret_cast<const void *>(&FN_JTDMAUTHREQ);
    scripted::noteRun(self, ("FN_JTDMAUTHREQ " + std::to_string(length) + " " + std::to_string(wait)).c_str());
    const std::string text(request, length > 0 ? size_t(length) : 0);
    const std::string code = field(text, 1, 4);
    if (code == "1050" && trimmed(field(text, 178, 12)).empty() && !trimmed(field(text, 190, 12)).empty())
        return timeoutCancel(self, text, answer);
    return scripted::exchange(self, request, text.size(), answer, 2048, [&](int32_t result, const std::string &a) {
        if (code == "1010" && result == 1 && answerCode(a) == "0000")
            append(scripted::libraryBase(self) + ".ledger", "charge", trimmed(field(text, 15, 12)), total(text));
    });
}
