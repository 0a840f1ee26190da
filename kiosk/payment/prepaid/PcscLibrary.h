#pragma once

#include <winscard.h>

#include <QString>

// pcsc-lite opened by name with dlopen, so the kiosk starts without it. Every entry point the
// card-reader watcher uses must resolve; otherwise nothing is bound and every call fails at
// once with SCARD_F_INTERNAL_ERROR (80100001), as does every call after unload().
// Load and unload on one thread while no other thread is inside a call; the calls themselves
// may run on any thread (pcsc-lite allows one context per thread).
class PcscLibrary
{
public:
    static constexpr const char *kDefaultName = "libpcsclite.so.1";

    PcscLibrary() = default;
    ~PcscLibrary();
    PcscLibrary(const PcscLibrary &) = delete;
    PcscLibrary &operator=(const PcscLibrary &) = delete;

    // The library to open: KIOSK_PCSC_LIBRARY when set (tests name a stand-in), else
    // "libpcsclite.so.1".
    static QString libraryName();

    bool load(const QString &name = libraryName()); // false: not loaded (see lastError())
    void unload();
    bool isLoaded() const { return m_handle != nullptr; }
    QString lastError() const { return m_error; }

    LONG EstablishContext(DWORD scope, SCARDCONTEXT *context) const;
    LONG ReleaseContext(SCARDCONTEXT context) const;
    // Multi-string of reader names; `readers` null asks for the size only.
    LONG ListReaders(SCARDCONTEXT context, char *readers, DWORD *size) const;
    LONG GetStatusChange(SCARDCONTEXT context, DWORD timeoutMs, SCARD_READERSTATE *states, DWORD count) const;
    LONG Cancel(SCARDCONTEXT context) const;

private:
    using EstablishFn = LONG (*)(DWORD, LPCVOID, LPCVOID, LPSCARDCONTEXT);
    using ReleaseFn = LONG (*)(SCARDCONTEXT);
    using ListFn = LONG (*)(SCARDCONTEXT, LPCSTR, LPSTR, LPDWORD);
    using StatusFn = LONG (*)(SCARDCONTEXT, DWORD, SCARD_READERSTATE *, DWORD);
    using CancelFn = LONG (*)(SCARDCONTEXT);

    void *m_handle = nullptr;
    EstablishFn m_establish = nullptr;
    ReleaseFn m_release = nullptr;
    ListFn m_list = nullptr;
    StatusFn m_status = nullptr;
    CancelFn m_cancel = nullptr;
    QString m_error;
};

// A PC/SC result as 8 upper-case hexadecimal digits ("8010002E").
QString pcscCodeHex(LONG code);
// The PC/SC constant's name without "SCARD_" ("E_NO_READERS_AVAILABLE"); "UNKNOWN_ERROR" for
// a code our table does not hold.
QString pcscCodeName(LONG code);
