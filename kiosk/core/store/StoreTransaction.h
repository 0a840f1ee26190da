#pragma once

#include "core/store/Database.h"
#include "core/store/TransactionParameters.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <functional>

// The one way the program writes to the store: a transaction that begins when the object is
// made and is rolled back when the object goes away, unless commit() was called. A return or an
// exception anywhere in between leaves nothing behind on the server.
//
// Qt's connection holds one transaction at a time: when one is still open on the connection
// (an enclosing StoreTransaction's), it is committed first and this one takes the connection
// over; the enclosing object then neither commits nor rolls back anything.
class StoreTransaction
{
public:
    // The driver's own parameters (a snapshot, waiting for a held row at most the lock time-out).
    explicit StoreTransaction(QSqlDatabase db);
    StoreTransaction(QSqlDatabase db, StoreDatabase::Isolation isolation,
                     StoreDatabase::LockWait wait = StoreDatabase::LockWait::Bounded);
    // For reads that may run inside a caller's transaction: when one is open on the connection
    // (or none can begin) this object joins what is there and ends nothing (began() is false);
    // else it begins one of its own, as above.
    enum JoinOpenTag { JoinOpen };
    StoreTransaction(QSqlDatabase db, JoinOpenTag);
    ~StoreTransaction();
    StoreTransaction(const StoreTransaction &) = delete;
    StoreTransaction &operator=(const StoreTransaction &) = delete;

    // False when the database refused to begin (the reason in error()).
    bool began() const { return m_began; }
    // Began and neither committed nor rolled back yet.
    bool isOpen() const { return m_open; }
    // Commits. A refused commit is rolled back on the server, so no rows stay held for other
    // kiosks; false then, with the database's reason in error(). False too when it is not open.
    bool commit();
    // The same, with the reason's text in *error when it fails (error may be null).
    bool commit(QString *error);
    // Rolls back now (the destructor does the same); false when it was not open or refused.
    bool rollback();

    QSqlError error() const { return m_error; }
    QString errorText() const { return m_error.text(); }
    QSqlDatabase &db() { return m_db; }

    // Runs `work` in a StoreTransaction of its own and commits it. When the work or its commit
    // meets an update conflict (another kiosk changed the same rows since), all of it is rolled
    // back and done again in a fresh transaction, at most `attempts` times in all; each conflict
    // is logged with `what`. Any other error ends it at once, and so does a conflict that came
    // only after the whole lock time-out (the other kiosk holds the rows and is not finishing).
    // Returns the last error, none once committed.
    static QSqlError retried(QSqlDatabase db, const QString &what, const std::function<QSqlError(QSqlDatabase &)> &work,
                             int attempts = StoreDatabase::kConflictAttempts);

private:
    void begin(const StoreDatabase::Isolation *isolation, StoreDatabase::LockWait wait);
    void finish();

    QSqlDatabase m_db;
    QSqlError m_error;
    bool m_began = false;
    bool m_open = false;
};

// A savepoint inside the caller's StoreTransaction: what runs after it is undone when the object
// goes away, unless release() keeps it. Names are our own constants, never input.
class StoreSavepoint
{
public:
    StoreSavepoint(QSqlDatabase db, const char *name);
    ~StoreSavepoint();
    StoreSavepoint(const StoreSavepoint &) = delete;
    StoreSavepoint &operator=(const StoreSavepoint &) = delete;

    // False when the savepoint could not be set (the reason in error()).
    bool ok() const { return m_ok; }
    QString error() const { return m_error; }
    // Undoes the work since the savepoint now. False (the reason in error()) when it could not
    // be undone: the enclosing transaction can no longer be trusted then.
    bool rollback();
    // Keeps the work since the savepoint.
    void release();

private:
    QSqlDatabase m_db;
    QString m_name;
    bool m_ok = false;
    QString m_error;
};
