#pragma once

#include <QByteArray>
#include <QSqlDatabase>
#include <QSqlError>

// How the program's transactions meet rows that another connection holds.
//
// Qt's Firebird driver starts every transaction with the client's defaults (snapshot,
// read-write, wait), and a default wait on a held row never ends: one kiosk stopped inside its
// transaction would stop every kiosk that needs the same row. The transaction parameter buffer
// has a lock time-out (isc_tpb_lock_timeout), but the driver takes no parameters. So the
// client's isc_start_transaction is wrapped here (exported by each executable that links the
// kiosk, so the driver's call reaches it): the driver's defaults plus the lock time-out, or what
// beginTransaction() asked for. Its isc_commit_transaction is wrapped too: a refused commit is
// rolled back on the handle the driver then forgets, so no refused transaction holds rows.
namespace StoreDatabase {

// Servers.ini [KIOSK] "LockTimeout": whole seconds a statement waits for a row that another
// connection holds before it fails with an update conflict. The server counts whole seconds
// on its clock, so the wait ends between (n - 1) and n seconds after it began.
inline constexpr int kDefaultLockTimeoutSeconds = 5;
inline constexpr int kMaxLockTimeoutSeconds = 600;

// Process-wide; a value outside 1..kMaxLockTimeoutSeconds sets the default.
void setLockTimeoutSeconds(int seconds);
int lockTimeoutSeconds();

enum class Isolation {
    Snapshot,      // the driver's default: reads as of the start; a row changed since then conflicts
    ReadCommitted, // each statement sees the latest committed rows (record versions, no read waits)
};

enum class LockWait {
    Bounded, // wait for a held row at most the lock time-out
    None,    // fail at once on a held row
};

// The transaction parameter buffer for these choices (version 3, read-write).
QByteArray transactionParameters(Isolation isolation, LockWait wait, int lockTimeoutSeconds);

// Starts `db`'s transaction (as QSqlDatabase::transaction() does) with these parameters.
bool beginTransaction(QSqlDatabase &db, Isolation isolation, LockWait wait = LockWait::Bounded);

// A statement that met a held row failed after `waitedMs`: true when it waited (nearly) the whole
// lock time-out, so the holder is not finishing (a kiosk stopped or cut off inside its
// transaction) rather than one that committed while this one waited.
bool waitedOutLock(qint64 waitedMs);
// The shortest such wait, in ms (for a wait measured inside the server).
qint64 waitedOutLockMs();

} // namespace StoreDatabase
