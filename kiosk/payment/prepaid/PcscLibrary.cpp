/*
 * Binds pcsc-lite at run time and forwards the few PC/SC calls the card-reader watcher makes.
 * libraryName picks the file, load opens it with dlopen and resolves five SCard entry points, and
 * each wrapper calls through its pointer or returns SCARD_F_INTERNAL_ERROR while nothing is bound.
 * load and the destructor both go through unload, so loading again or destroying the object closes
 * the earlier handle first. pcscCodeHex and pcscCodeName turn a result code into the hexadecimal
 * text and constant name the logs use.
 */
#include "payment/prepaid/PcscLibrary.h"

#include <dlfcn.h>

#include <QByteArray>

PcscLibrary::~PcscLibrary()
{
    unload();
}

QString PcscLibrary::libraryName()
{
    // qgetenv gives an empty array both when the variable is unset and when it is set to nothing,
    // so either case falls back to the default name.
    const QByteArray name = qgetenv("KIOSK_PCSC_LIBRARY");
    return name.isEmpty() ? QString::fromLatin1(kDefaultName) : QString::fromLocal8Bit(name);
}

bool PcscLibrary::load(const QString &name)
{
    // Unloading first means a second load never leaks the earlier handle, and a load that fails
    // leaves the object unloaded rather than still bound to the old library.
    unload();
    // RTLD_NOW resolves every symbol at open time, so a broken library fails here instead of at
    // its first call; RTLD_LOCAL keeps its symbols out of the global namespace.
    void *handle = dlopen(name.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        // The dlerror text is kept for lastError(); the members stay null, so every wrapper keeps
        // failing.
        m_error = QString::fromLocal8Bit(dlerror());
        return false;
    }
    // The results go into locals first, so the members change only once all five resolve and a
    // partial library never leaves some pointers bound.
    auto *establish = reinterpret_cast<EstablishFn>(dlsym(handle, "SCardEstablishContext"));
    auto *release = reinterpret_cast<ReleaseFn>(dlsym(handle, "SCardReleaseContext"));
    auto *list = reinterpret_cast<ListFn>(dlsym(handle, "SCardListReaders"));
    auto *status = reinterpret_cast<StatusFn>(dlsym(handle, "SCardGetStatusChange"));
    auto *cancel = reinterpret_cast<CancelFn>(dlsym(handle, "SCardCancel"));
    // The message names the library, not the symbol that was missing; the handle is closed again
    // because nothing will refer to it.
    if (!establish || !release || !list || !status || !cancel) {
        m_error = QStringLiteral("missing entry point in ") + name;
        dlclose(handle);
        return false;
    }
    m_handle = handle;
    m_establish = establish;
    m_release = release;
    m_list = list;
    m_status = status;
    m_cancel = cancel;
    // Cleared only on a successful load, so lastError() still reports the last failure after a
    // failed load.
    m_error.clear();
    return true;
}

void PcscLibrary::unload()
{
    // The pointers are cleared before dlclose, so after unload a wrapper returns
    // SCARD_F_INTERNAL_ERROR instead of calling into unmapped code.
    m_establish = nullptr;
    m_release = nullptr;
    m_list = nullptr;
    m_status = nullptr;
    m_cancel = nullptr;
    if (m_handle) {
        dlclose(m_handle);
        m_handle = nullptr;
    }
}

LONG PcscLibrary::EstablishContext(DWORD scope, SCARDCONTEXT *context) const
{
    // The two reserved arguments of SCardEstablishContext are always passed as null.
    return m_establish ? m_establish(scope, nullptr, nullptr, context) : SCARD_F_INTERNAL_ERROR;
}

LONG PcscLibrary::ReleaseContext(SCARDCONTEXT context) const
{
    return m_release ? m_release(context) : SCARD_F_INTERNAL_ERROR;
}

LONG PcscLibrary::ListReaders(SCARDCONTEXT context, char *readers, DWORD *size) const
{
    // The group list is null, which asks PC/SC for readers in all groups; `size` is in and out,
    // holding the buffer length on entry and the length needed or written on return.
    return m_list ? m_list(context, nullptr, readers, size) : SCARD_F_INTERNAL_ERROR;
}

LONG PcscLibrary::GetStatusChange(SCARDCONTEXT context, DWORD timeoutMs, SCARD_READERSTATE *states, DWORD count) const
{
    // `states` is an array of `count` records that the library updates in place; `timeoutMs`
    // bounds the wait.
    return m_status ? m_status(context, timeoutMs, states, count) : SCARD_F_INTERNAL_ERROR;
}

LONG PcscLibrary::Cancel(SCARDCONTEXT context) const
{
    return m_cancel ? m_cancel(context) : SCARD_F_INTERNAL_ERROR;
}

QString pcscCodeHex(LONG code)
{
    // Casting to quint32 keeps the low 32 bits, so the text is the same whatever width LONG has;
    // success (0) gives "00000000".
    return QStringLiteral("%1").arg(static_cast<quint32>(code), 8, 16, QLatin1Char('0')).toUpper();
}

QString pcscCodeName(LONG code)
{
    struct Name
    {
        quint32 code;
        const char *name;
    };
    // clang-format off
    static constexpr Name kNames[] = {
        {0x00000000, "S_SUCCESS"},
        {0x80100001, "F_INTERNAL_ERROR"},
        {0x80100002, "E_CANCELLED"},
        {0x80100003, "E_INVALID_HANDLE"},
        {0x80100004, "E_INVALID_PARAMETER"},
        {0x80100005, "E_INVALID_TARGET"},
        {0x80100006, "E_NO_MEMORY"},
        {0x80100007, "F_WAITED_TOO_LONG"},
        {0x80100008, "E_INSUFFICIENT_BUFFER"},
        {0x80100009, "E_UNKNOWN_READER"},
        {0x8010000A, "E_TIMEOUT"},
        {0x8010000B, "E_SHARING_VIOLATION"},
        {0x8010000C, "E_NO_SMARTCARD"},
        {0x8010000D, "E_UNKNOWN_CARD"},
        {0x8010000E, "E_CANT_DISPOSE"},
        {0x8010000F, "E_PROTO_MISMATCH"},
        {0x80100010, "E_NOT_READY"},
        {0x80100011, "E_INVALID_VALUE"},
        {0x80100012, "E_SYSTEM_CANCELLED"},
        {0x80100013, "F_COMM_ERROR"},
        {0x80100014, "F_UNKNOWN_ERROR"},
        {0x80100015, "E_INVALID_ATR"},
        {0x80100016, "E_NOT_TRANSACTED"},
        {0x80100017, "E_READER_UNAVAILABLE"},
        {0x80100018, "P_SHUTDOWN"},
        {0x80100019, "E_PCI_TOO_SMALL"},
        {0x8010001A, "E_READER_UNSUPPORTED"},
        {0x8010001B, "E_DUPLICATE_READER"},
        {0x8010001C, "E_CARD_UNSUPPORTED"},
        {0x8010001D, "E_NO_SERVICE"},
        {0x8010001E, "E_SERVICE_STOPPED"},
        {0x8010001F, "E_UNEXPECTED"},
        {0x80100020, "E_ICC_INSTALLATION"},
        {0x80100021, "E_ICC_CREATEORDER"},
        {0x80100022, "E_UNSUPPORTED_FEATURE"},
        {0x80100023, "E_DIR_NOT_FOUND"},
        {0x80100024, "E_FILE_NOT_FOUND"},
        {0x80100025, "E_NO_DIR"},
        {0x80100026, "E_NO_FILE"},
        {0x80100027, "E_NO_ACCESS"},
        {0x80100028, "E_WRITE_TOO_MANY"},
        {0x80100029, "E_BAD_SEEK"},
        {0x8010002A, "E_INVALID_CHV"},
        {0x8010002B, "E_UNKNOWN_RES_MNG"},
        {0x8010002C, "E_NO_SUCH_CERTIFICATE"},
        {0x8010002D, "E_CERTIFICATE_UNAVAILABLE"},
        {0x8010002E, "E_NO_READERS_AVAILABLE"},
        {0x8010002F, "E_COMM_DATA_LOST"},
        {0x80100030, "E_NO_KEY_CONTAINER"},
        {0x80100031, "E_SERVER_TOO_BUSY"},
        {0x80100065, "W_UNSUPPORTED_CARD"},
        {0x80100066, "W_UNRESPONSIVE_CARD"},
        {0x80100067, "W_UNPOWERED_CARD"},
        {0x80100068, "W_RESET_CARD"},
        {0x80100069, "W_REMOVED_CARD"},
        {0x8010006A, "W_SECURITY_VIOLATION"},
        {0x8010006B, "W_WRONG_CHV"},
        {0x8010006C, "W_CHV_BLOCKED"},
        {0x8010006D, "W_EOF"},
        {0x8010006E, "W_CANCELLED_BY_USER"},
        {0x8010006F, "W_CARD_NOT_AUTHENTICATED"},
    };
    // clang-format on
    const auto value = static_cast<quint32>(code);
    // The lookup is a linear scan on the 32-bit value, so a code stored in a wider LONG still
    // matches its table entry.
    for (const Name &n : kNames)
        if (n.code == value)
            return QString::fromLatin1(n.name);
    // Any code not listed, including vendor codes, gets this one name; pcscCodeHex still gives the
    // exact value.
    return QStringLiteral("UNKNOWN_ERROR");
}
