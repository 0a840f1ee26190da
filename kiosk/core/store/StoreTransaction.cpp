/*
 * Gives RAII transactions that nest per connection through a thread-local map from connection name
 * to a shared Whole. The first StoreTransaction on a connection begins the database transaction
 * and registers its Whole. Later ones on the same connection and thread find that Whole and join
 * it. A joined part's commit ends nothing, and its rollback records a failure in the Whole. The
 * outermost's commit reads that failure and either rolls everything back or commits. retried
 * repeats work after update conflicts, and StoreSavepoint wraps SQL savepoints inside a
 * transaction.
 */
#include "core/store/StoreTransaction.h"

#include "core/runtime/Log.h"
#include "core/store/Database.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSqlQuery>

namespace {

// Commits the connection's transaction; when the database refuses, says why. Qt's Firebird
// driver forgets its transaction handle when a commit fails while the server keeps the
// transaction and its locks: the client's commit is wrapped so that a refused commit is rolled
// back on that handle (TransactionParameters.h), and nothing stays held for other kiosks.
QSqlError commitOrRollBack(QSqlDatabase &db)
{
    // db.commit() reaches the wrapped isc_commit_transaction, which has already rolled back a
    // refused commit. Here only the error is filled in.
    if (db.commit())
        return {};
    QSqlError error = db.lastError();
    // The driver may give no error text, so a generic TransactionError is made, and callers always
    // see a non-NoError on failure.
    if (error.type() == QSqlError::NoError)
        error = QSqlError(QString(), QStringLiteral("commit failed"), QSqlError::TransactionError);
    return error;
}

bool startOn(QSqlDatabase &db, const StoreDatabase::Isolation *isolation, StoreDatabase::LockWait wait)
{
    // A null isolation uses the driver's own transaction(), whose parameters the wrapped start
    // fills with the defaults. `wait` is then unused.
    return isolation ? StoreDatabase::beginTransaction(db, *isolation, wait) : db.transaction();
}

} // namespace

// What the outermost transaction and the parts that joined it share.
struct StoreTransaction::Whole
{
    // Cleared when the outermost ends, so a joined part that commits later fails.
    bool open = true;
    QSqlError failure; // the first part's that failed; none while all is well
};

QHash<QString, std::shared_ptr<StoreTransaction::Whole>> &StoreTransaction::wholes()
{
    // Thread-local, because connections belong to their thread. It is keyed by connection name, so
    // each connection has at most one outermost.
    thread_local QHash<QString, std::shared_ptr<Whole>> h;
    return h;
}

StoreTransaction::StoreTransaction(QSqlDatabase db)
    : m_db(std::move(db))
{
    begin(nullptr, StoreDatabase::LockWait::Bounded);
}

StoreTransaction::StoreTransaction(QSqlDatabase db, StoreDatabase::Isolation isolation, StoreDatabase::LockWait wait)
    : m_db(std::move(db))
{
    begin(&isolation, wait);
}

StoreTransaction::StoreTransaction(QSqlDatabase db, JoinOpenTag)
    : m_db(std::move(db))
{
    // This does not look in wholes(). When transaction() refuses, for example because one is
    // already open, began() and isOpen() stay false, and nothing is committed or rolled back by
    // this object. When it succeeds, this object registers as the outermost.
    m_began = m_db.transaction();
    if (m_began)
        hold();
}

StoreTransaction::~StoreTransaction()
{
    if (m_open)
        rollback();
}

void StoreTransaction::begin(const StoreDatabase::Isolation *isolation, StoreDatabase::LockWait wait)
{
    // Joining starts nothing, and the requested isolation and wait are ignored in favour of the
    // enclosing transaction's.
    if (const std::shared_ptr<Whole> whole = wholes().value(m_db.connectionName())) {
        m_whole = whole;
        m_joined = m_began = m_open = true;
        return;
    }
    m_began = startOn(m_db, isolation, wait);
    if (!m_began) {
        m_error = m_db.lastError();
        if (m_error.type() == QSqlError::NoError)
            m_error = QSqlError(QString(), QStringLiteral("transaction not begun"), QSqlError::TransactionError);
        return;
    }
    hold();
}

void StoreTransaction::hold()
{
    m_open = true;
    m_whole = std::make_shared<Whole>();
    wholes().insert(m_db.connectionName(), m_whole);
}

// Can be called more than once. A joined part only closes itself. The outermost erases the map
// entry only while it still points to its own Whole.
void StoreTransaction::finish()
{
    if (!m_open)
        return;
    m_open = false;
    if (m_joined)
        return;
    m_whole->open = false;
    auto &h = wholes();
    const auto it = h.find(m_db.connectionName());
    if (it != h.end() && it.value() == m_whole)
        h.erase(it);
}

bool StoreTransaction::commit()
{
    // A joined part whose outermost has already ended cannot commit.
    if (!m_open || (m_joined && !m_whole->open)) {
        m_open = false;
        m_error = QSqlError(QString(), QStringLiteral("no transaction open"), QSqlError::TransactionError);
        return false;
    }
    // Unregisters first, so a StoreTransaction made after this one begins afresh whether the
    // commit succeeds or not.
    finish();
    if (m_whole->failure.type() != QSqlError::NoError) {
        m_error = QSqlError(QString(), QStringLiteral("rolled back, a part failed: ") + m_whole->failure.text(),
                            QSqlError::TransactionError);
        if (!m_joined)
            m_db.rollback();
        return false;
    }
    if (m_joined)
        return true; // the outermost commits
    m_error = commitOrRollBack(m_db);
    return m_error.type() == QSqlError::NoError;
}

bool StoreTransaction::commit(QString *error)
{
    if (commit())
        return true;
    if (error)
        *error = errorText();
    return false;
}

// A joined part records only the first failure. It uses its own m_error when one was set, as
// retried does, and otherwise a generic message.
bool StoreTransaction::rollback()
{
    if (!m_open)
        return false;
    finish();
    if (m_joined) {
        if (!m_whole->open)
            return false;
        if (m_whole->failure.type() == QSqlError::NoError)
            m_whole->failure = m_error.type() != QSqlError::NoError
                                   ? m_error
                                   : QSqlError(QString(), QStringLiteral("a joined transaction rolled back"),
                                               QSqlError::TransactionError);
        return true;
    }
    return m_db.rollback();
}

QSqlError StoreTransaction::retried(QSqlDatabase db, const QString &what,
                                    const std::function<QSqlError(QSqlDatabase &)> &work, int attempts)
{
    QSqlError error;
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        StoreTransaction t(db);
        if (!t.began())
            return t.error();
        QElapsedTimer waited;
        waited.start();
        error = work(t.db());
        if (error.type() == QSqlError::NoError) {
            if (t.commit())
                return {};
            error = t.error();
        } else {
            t.m_error = error; // the whole's failure, when it is joined
            t.rollback();
        }
        // With a 5 s time-out, waitedOutLockMs is 4*1000-100 = 3900. A conflict after 200 ms
        // pauses and retries, while one after 4000 ms returns at once. A joined part is never
        // retried.
        if (t.joined() || !StoreDatabase::isConflict(error))
            return error;
        SetErrorLog(what + QStringLiteral(": update conflict, attempt ") + QString::number(attempt) + QLatin1Char(' ')
                    + error.text());
        // Held for the whole lock time-out: another attempt would only wait as long again.
        if (StoreDatabase::waitedOutLock(waited.elapsed()))
            return error;
        // There is no pause after the last attempt.
        if (attempt < attempts)
            StoreDatabase::pauseAfterConflict();
    }
    return error;
}

// ---- StoreSavepoint

StoreSavepoint::StoreSavepoint(QSqlDatabase db, const char *name)
    : m_db(std::move(db))
    , m_name(QLatin1String(name))
{
    QSqlQuery q(m_db);
    // The name is concatenated into the SQL directly.
    m_ok = q.exec(QStringLiteral("SAVEPOINT ") + m_name);
    if (!m_ok)
        m_error = q.lastError().text();
}

StoreSavepoint::~StoreSavepoint()
{
    if (m_ok)
        rollback();
}

bool StoreSavepoint::rollback()
{
    // Nothing was set, so there is nothing to undo.
    if (!m_ok)
        return true;
    // Cleared before executing, so the destructor never repeats a rollback, even a failed one.
    m_ok = false;
    QSqlQuery q(m_db);
    if (!q.exec(QStringLiteral("ROLLBACK TO SAVEPOINT ") + m_name)) {
        m_error = q.lastError().text();
        return false;
    }
    // Drops the savepoint after undoing to it. The result is not checked.
    q.exec(QStringLiteral("RELEASE SAVEPOINT ") + m_name);
    return true;
}

void StoreSavepoint::release()
{
    if (!m_ok)
        return;
    m_ok = false;
    QSqlQuery q(m_db);
    q.exec(QStringLiteral("RELEASE SAVEPOINT ") + m_name);
}
