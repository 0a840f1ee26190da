#include "core/store/TransactionParameters.h"

#include <QVarLengthArray>

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <dlfcn.h>

namespace {

// Transaction parameter buffer items of the Firebird client (ibase.h is not installed).
constexpr char kTpbVersion3 = 3;
constexpr char kTpbConcurrency = 2;
constexpr char kTpbWait = 6;
constexpr char kTpbNowait = 7;
constexpr char kTpbWrite = 9;
constexpr char kTpbReadCommitted = 15;
constexpr char kTpbRecVersion = 17;
constexpr char kTpbLockTimeout = 21;

std::atomic<int> g_lockTimeoutSeconds{StoreDatabase::kDefaultLockTimeoutSeconds};

// The parameters beginTransaction() asks of the next transaction this thread starts.
thread_local const QByteArray *t_requested = nullptr;

using IscStatus = intptr_t;
using FbHandle = unsigned int; // FB_API_HANDLE on 64-bit platforms

// isc_start_multiple's vector entry (ISC_TEB).
struct TransactionEntry
{
    FbHandle *database;
    int parametersLength;
    const char *parameters;
};

using StartMultipleFn = IscStatus (*)(IscStatus *, FbHandle *, short, void *);
using EndTransactionFn = IscStatus (*)(IscStatus *, FbHandle *);

// The client library's own definition of `name`.
void *clientFunction(const char *name)
{
    static void *const lib = [] {
        void *l = dlopen("libfbclient.so.2", RTLD_NOW | RTLD_NOLOAD);
        return l ? l : dlopen("libfbclient.so.2", RTLD_NOW);
    }();
    return lib ? dlsym(lib, name) : nullptr;
}

StartMultipleFn startMultiple()
{
    static const StartMultipleFn fn = reinterpret_cast<StartMultipleFn>(clientFunction("isc_start_multiple"));
    return fn;
}

void badCall(IscStatus *status)
{
    // isc_arg_gds, isc_bad_teb_form (the same answer the client gives a malformed call)
    status[0] = 1;
    status[1] = 335544304;
    status[2] = 0;
}

} // namespace

// The client's entry point, wrapped: see TransactionParameters.h. The driver passes no
// parameters; they are filled in here, and the real work is the client's isc_start_multiple.
extern "C" __attribute__((visibility("default"))) IscStatus
isc_start_transaction(IscStatus *status, FbHandle *transaction, short count, ...)
{
    const StartMultipleFn start = startMultiple();
    if (!start || count < 1) {
        badCall(status);
        return status[1];
    }
    const QByteArray defaults = StoreDatabase::transactionParameters(
        StoreDatabase::Isolation::Snapshot, StoreDatabase::LockWait::Bounded, StoreDatabase::lockTimeoutSeconds());
    const QByteArray &chosen = t_requested ? *t_requested : defaults;
    QVarLengthArray<TransactionEntry, 2> entries;
    va_list args;
    va_start(args, count);
    for (short i = 0; i < count; ++i) {
        TransactionEntry e;
        e.database = va_arg(args, FbHandle *);
        e.parametersLength = va_arg(args, int);
        e.parameters = va_arg(args, const char *);
        if (e.parametersLength <= 0 || !e.parameters) {
            e.parametersLength = int(chosen.size());
            e.parameters = chosen.constData();
        }
        entries.append(e);
    }
    va_end(args);
    return start(status, transaction, count, entries.data());
}

// The client's commit, wrapped: a commit the database refuses (a commit trigger, a lost
// connection) leaves the transaction open with its locks, and the driver forgets the handle all
// the same. So a refused commit is rolled back here, on the handle it still has; the caller
// gets the commit's own error.
extern "C" __attribute__((visibility("default"))) IscStatus isc_commit_transaction(IscStatus *status,
                                                                                   FbHandle *transaction)
{
    static const auto commit = reinterpret_cast<EndTransactionFn>(clientFunction("isc_commit_transaction"));
    static const auto rollback = reinterpret_cast<EndTransactionFn>(clientFunction("isc_rollback_transaction"));
    if (!commit) {
        badCall(status);
        return status[1];
    }
    const IscStatus result = commit(status, transaction);
    if (result != 0 && rollback && transaction && *transaction) {
        IscStatus ignored[20] = {};
        rollback(ignored, transaction);
    }
    return result;
}

namespace StoreDatabase {

void setLockTimeoutSeconds(int seconds)
{
    g_lockTimeoutSeconds = seconds >= 1 && seconds <= kMaxLockTimeoutSeconds ? seconds : kDefaultLockTimeoutSeconds;
}

int lockTimeoutSeconds()
{
    return g_lockTimeoutSeconds;
}

QByteArray transactionParameters(Isolation isolation, LockWait wait, int seconds)
{
    QByteArray tpb;
    tpb.append(kTpbVersion3);
    if (isolation == Isolation::ReadCommitted) {
        tpb.append(kTpbReadCommitted);
        tpb.append(kTpbRecVersion);
    } else {
        tpb.append(kTpbConcurrency);
    }
    tpb.append(kTpbWrite);
    if (wait == LockWait::None) {
        tpb.append(kTpbNowait);
        return tpb;
    }
    tpb.append(kTpbWait);
    tpb.append(kTpbLockTimeout);
    tpb.append(char(4));
    for (int shift = 0; shift < 32; shift += 8) // little-endian, as the client's integers travel
        tpb.append(char((quint32(seconds) >> shift) & 0xff));
    return tpb;
}

bool beginTransaction(QSqlDatabase &db, Isolation isolation, LockWait wait)
{
    const QByteArray tpb = transactionParameters(isolation, wait, lockTimeoutSeconds());
    t_requested = &tpb;
    const bool started = db.transaction();
    t_requested = nullptr;
    return started;
}

qint64 waitedOutLockMs()
{
    return qint64(lockTimeoutSeconds() - 1) * 1000 - 100;
}

bool waitedOutLock(qint64 waitedMs)
{
    return waitedMs >= waitedOutLockMs();
}

} // namespace StoreDatabase
