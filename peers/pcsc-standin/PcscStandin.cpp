// Scripted stand-in with pcsc-lite's exports, for what a virtual reader cannot show.
#include "PcscStandinControl.h"

#include <winscard.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

// Gives each export C linkage and default visibility, so dlsym finds it by its plain name.
#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct Reader
{
    std::string name;
    // A reader plugged by pcscStandin_plugReader starts with this state, no ATR and no events.
    DWORD state = SCARD_STATE_EMPTY;
    DWORD events = 0; // changes so far, reported in the upper 16 bits like pcsc-lite
    std::vector<unsigned char> atr;
    // Set by pcscStandin_reportAgain; makes the next check report this reader even when its state
    // matches what the caller knows, and that report clears it.
    bool reportAgain = false;
};

struct Standin
{
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Reader> readers;
    // Counts plugs and pulls that changed the list; only its low 16 bits reach the PnP record.
    DWORD listChanges = 0;
    LONG establishResult = SCARD_S_SUCCESS;
    LONG statusResult = SCARD_S_SUCCESS;
    // Context handles count up from 1.
    SCARDCONTEXT nextContext = 1;
    std::set<SCARDCONTEXT> contexts;
    // A cancel stays here until a wait on that context sees it, so a cancel with no wait running
    // ends the next wait on that context.
    std::set<SCARDCONTEXT> cancelled;
    // Counts every SCardGetStatusChange call, including ones that fail their checks; activeWaits
    // counts only calls inside the waiting loop.
    long waits = 0;
    int activeWaits = 0;
    DWORD longestWait = 0; // the longest time-out a wait was called with
};

Standin &standin()
{
    // A function-local static, built on first use and shared by every export.
    static Standin s;
    return s;
}

Reader *findReader(Standin &s, const char *name)
{
    for (Reader &r : s.readers)
        if (r.name == name)
            return &r;
    return nullptr;
}

const char kPnp[] = "\\\\?PnP?\\Notification";

// The state a record would report now; true when it differs from what the caller knows.
bool currentEvent(Standin &s, SCARD_READERSTATE &record, bool *unknownReader)
{
    // The PnP record compares only the upper 16 bits: with listChanges at 3 the event is
    // 0x00030000, and a caller passing that back in dwCurrentState is not woken until the list
    // changes again.
    if (std::strcmp(record.szReader, kPnp) == 0) {
        const DWORD event = (s.listChanges & 0xFFFF) << 16;
        if ((record.dwCurrentState & 0xFFFF0000) == event)
            return false;
        record.dwEventState = event | SCARD_STATE_CHANGED;
        return true;
    }
    Reader *r = findReader(s, record.szReader);
    if (!r) {
        *unknownReader = true;
        return false;
    }
    // With events at 2 and state SCARD_STATE_PRESENT this is (2 << 16) | SCARD_STATE_PRESENT; the
    // CHANGED bit is masked off the caller's value, so echoing dwEventState back waits for the
    // next change.
    const DWORD event = ((r->events & 0xFFFF) << 16) | r->state;
    if ((record.dwCurrentState & ~DWORD(SCARD_STATE_CHANGED)) == event && !r->reportAgain)
        return false;
    r->reportAgain = false;
    record.dwEventState = event | SCARD_STATE_CHANGED;
    record.cbAtr = static_cast<DWORD>(std::min<size_t>(r->atr.size(), MAX_ATR_SIZE));
    if (record.cbAtr > 0) // an empty ATR may have no storage: memcpy takes no null source
        std::memcpy(record.rgbAtr, r->atr.data(), record.cbAtr);
    return true;
}

} // namespace

EXPORT LONG SCardEstablishContext(DWORD, LPCVOID, LPCVOID, LPSCARDCONTEXT context)
{
    Standin &s = standin();
    std::lock_guard lock(s.mutex);
    if (s.establishResult != SCARD_S_SUCCESS)
        return s.establishResult;
    *context = s.nextContext++;
    s.contexts.insert(*context);
    return SCARD_S_SUCCESS;
}

EXPORT LONG SCardReleaseContext(SCARDCONTEXT context)
{
    Standin &s = standin();
    std::lock_guard lock(s.mutex);
    return s.contexts.erase(context) ? SCARD_S_SUCCESS : SCARD_E_INVALID_HANDLE;
}

EXPORT LONG SCardListReaders(SCARDCONTEXT context, LPCSTR, LPSTR readers, LPDWORD size)
{
    Standin &s = standin();
    std::lock_guard lock(s.mutex);
    if (!s.contexts.count(context))
        return SCARD_E_INVALID_HANDLE;
    if (s.readers.empty())
        return SCARD_E_NO_READERS_AVAILABLE;
    // Each name ends in a NUL and one more NUL ends the list: readers "A" and "B" give "A\0B\0\0",
    // five bytes.
    std::string multi;
    for (const Reader &r : s.readers)
        multi += r.name + '\0';
    multi += '\0';
    // A null buffer asks only for the size; a short buffer fails before *size is set.
    if (readers) {
        if (*size < multi.size())
            return SCARD_E_INSUFFICIENT_BUFFER;
        std::memcpy(readers, multi.data(), multi.size());
    }
    *size = static_cast<DWORD>(multi.size());
    return SCARD_S_SUCCESS;
}

EXPORT LONG SCardGetStatusChange(SCARDCONTEXT context, DWORD timeout, SCARD_READERSTATE *states, DWORD count)
{
    Standin &s = standin();
    std::unique_lock lock(s.mutex);
    // Counted and its time-out recorded before any check, so calls with a bad handle or a scripted
    // failure still count.
    ++s.waits;
    s.longestWait = std::max(s.longestWait, timeout);
    if (!s.contexts.count(context))
        return SCARD_E_INVALID_HANDLE;
    // Checked only on entry: waits already in the loop keep waiting after setStatusResult.
    if (s.statusResult != SCARD_S_SUCCESS)
        return s.statusResult;
    ++s.activeWaits;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout);
    LONG result = SCARD_E_TIMEOUT;
    for (;;) {
        // A pending cancel wins even when a record has a change to report.
        if (s.cancelled.erase(context)) {
            result = SCARD_E_CANCELLED;
            break;
        }
        bool any = false;
        bool unknown = false;
        for (DWORD i = 0; i < count; ++i)
            any = currentEvent(s, states[i], &unknown) || any;
        if (unknown) {
            result = SCARD_E_UNKNOWN_READER;
            break;
        }
        if (any) {
            result = SCARD_S_SUCCESS;
            break;
        }
        // Every control export notifies, waking the loop to check again; the deadline passing
        // leaves result as SCARD_E_TIMEOUT.
        if (s.changed.wait_until(lock, deadline) == std::cv_status::timeout)
            break;
    }
    --s.activeWaits;
    return result;
}

#ifndef PCSC_STANDIN_WITHOUT_CANCEL
// Built only without PCSC_STANDIN_WITHOUT_CANCEL, so a build can lack this export.
EXPORT LONG SCardCancel(SCARDCONTEXT context)
{
    Standin &s = standin();
    std::lock_guard lock(s.mutex);
    if (!s.contexts.count(context))
        return SCARD_E_INVALID_HANDLE;
    s.cancelled.insert(context);
    s.changed.notify_all();
    return SCARD_S_SUCCESS;
}
#endif

// Open contexts and the active wait count are kept, so handles issued before stay valid.
EXPORT void pcscStandin_reset()
{
    Standin &s = standin();
    std::lock_guard lock(s.mutex);
    s.readers.clear();
    s.listChanges = 0;
    s.establishResult = SCARD_S_SUCCESS;
    s.statusResult = SCARD_S_SUCCESS;
    s.cancelled.clear();
    s.waits = 0;
    s.longestWait = 0;
    s.changed.notify_all();
}

EXPORT void pcscStandin_setEstablishResult(long result)
{
    Standin &s = standin();
    std::lock_guard lock(s.mutex);
    s.establishResult = result;
}

EXPORT void pcscStandin_setStatusResult(long result)
{
    Standin &s = standin();
    std::lock_guard lock(s.mutex);
    s.statusResult = result;
    s.changed.notify_all();
}

EXPORT void pcscStandin_plugReader(const char *name)
{
    Standin &s = standin();
    std::lock_guard lock(s.mutex);
    // Plugging a name already present leaves the list and listChanges alone but still wakes waits.
    if (!findReader(s, name)) {
        s.readers.push_back(Reader{name});
        ++s.listChanges;
    }
    s.changed.notify_all();
}

EXPORT void pcscStandin_pullReader(const char *name)
{
    Standin &s = standin();
    std::lock_guard lock(s.mutex);
    const auto before = s.readers.size();
    // Removes every reader of that name; listChanges rises once per call that removed any.
    s.readers.erase(
        std::remove_if(s.readers.begin(), s.readers.end(), [name](const Reader &r) { return r.name == name; }),
        s.readers.end());
    if (s.readers.size() != before)
        ++s.listChanges;
    s.changed.notify_all();
}

EXPORT void pcscStandin_setCard(const char *name, unsigned long state, const unsigned char *atr,
                                unsigned long atrLength)
{
    Standin &s = standin();
    std::lock_guard lock(s.mutex);
    // An unknown name is ignored. events rises even for an unchanged state, so setting the same
    // card again still reports a change: from 0 events the upper bits become 0x00010000.
    if (Reader *r = findReader(s, name)) {
        r->state = state;
        r->atr.assign(atr, atr + atrLength);
        ++r->events;
    }
    s.changed.notify_all();
}

EXPORT void pcscStandin_reportAgain(const char *name)
{
    Standin &s = standin();
    std::lock_guard lock(s.mutex);
    if (Reader *r = findReader(s, name))
        r->reportAgain = true;
    s.changed.notify_all();
}

EXPORT long pcscStandin_waitCount()
{
    Standin &s = standin();
    std::lock_guard lock(s.mutex);
    return s.waits;
}

EXPORT int pcscStandin_openContexts()
{
    Standin &s = standin();
    std::lock_guard lock(s.mutex);
    return static_cast<int>(s.contexts.size());
}

EXPORT unsigned long pcscStandin_longestWait()
{
    Standin &s = standin();
    std::lock_guard lock(s.mutex);
    return s.longestWait;
}

EXPORT int pcscStandin_activeWaits()
{
    Standin &s = standin();
    std::lock_guard lock(s.mutex);
    return s.activeWaits;
}
