#pragma once

#include "core/store/Database.h"
#include "core/store/TransactionParameters.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <functional>
#include <memory>

// The one way the program writes to the store: a transaction that begins when the object is
// made and is rolled back when the object goes away, unless commit() was called. A return or an
// exception anywhere in between leaves nothing behind on the server.
//
// Qt's connection holds one transaction at a time: one made while an enclosing StoreTransaction
// is open on the same connection joins it (and takes its parameters). Its commit() then commits
// nothing and leaves that to the outermost; its rollback(), or its going away uncommitted, marks
// the whole as failed: the outermost's commit() then rolls everything back and returns false.
// When a transaction of another kind is open on the connection, it does not begin (began() is
// false), so nobody's half-done work is committed behind its back.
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
    // Joined an enclosing StoreTransaction, which commits or rolls back the whole.
    bool joined() const { return m_joined; }
    // Began and neither committed nor rolled back yet.
    bool isOpen() const { return m_open; }
    // Commits. A refused commit is rolled back on the server, so no rows stay held for other
    // kiosks; false then, with the database's reason in error(). False too when it is not open,
    // and when a joined part failed (all of it is rolled back then). A joined one commits nothing:
    // true unless the whole has failed already.
    bool commit();
    // The same, with the reason's text in *error when it fails (error may be null).
    bool commit(QString *error);
    // Rolls back now (the destructor does the same); false when it was not open or refused. A
    // joined one marks the whole as failed; the outermost rolls it back when it ends.
    bool rollback();

    QSqlError error() const { return m_error; }
    QString errorText() const { return m_error.text(); }
    QSqlDatabase &db() { return m_db; }

    // Runs `work` in a StoreTransaction of its own and commits it. When the work or its commit
    // meets an update conflict (another kiosk changed the same rows since), all of it is rolled
    // back and done again in a fresh transaction, at most `attempts` times in all; each conflict
    // is logged with `what`. Any other error ends it at once, and so does a conflict that came
    // only after the whole lock time-out (the other kiosk holds the rows and is not finishing).
    // Joined to an enclosing transaction, a failed attempt is not done again: the whole has failed.
    // Returns the last error, none once committed.
    static QSqlError retried(QSqlDatabase db, const QString &what, const std::function<QSqlError(QSqlDatabase &)> &work,
                             int attempts = StoreDatabase::kConflictAttempts);

private:
    struct Whole;
    // The open outermost transaction of each connection of this thread (Qt's connections belong
    // to the thread that made them).
    static QHash<QString, std::shared_ptr<Whole>> &wholes();
    void begin(const StoreDatabase::Isolation *isolation, StoreDatabase::LockWait wait);
    void hold();
    void finish();

    QSqlDatabase m_db;
    QSqlError m_error;
    std::shared_ptr<Whole> m_whole;
    bool m_began = false;
    bool m_open = false;
    bool m_joined = false;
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
