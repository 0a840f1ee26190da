#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <initializer_list>
#include <utility>

// Small helpers for the checkout's statements: every value bound, the error text kept.
namespace sqlsteps {

using Binding = std::pair<const char *, QVariant>;

// Binds the named values to a prepared query; a null QString is bound as an empty text.
void bind(QSqlQuery &q, std::initializer_list<Binding> values);

// Runs a prepared query with the named values (bound as bind() does); false with the error text
// in *error.
bool exec(QSqlQuery &q, std::initializer_list<Binding> values, QString *error);

// Prepares and runs `sql` on db with the named values; false with the error text in *error.
// A null QString is bound as an empty text, never as NULL.
bool run(QSqlDatabase db, const QString &sql, std::initializer_list<Binding> values, QString *error,
         QSqlError *sqlError = nullptr);

// A savepoint inside the caller's transaction: what ran after it is undone by rollback()
// and kept by release(). Names are our own constants, never input.
class Savepoint
{
public:
    Savepoint(QSqlDatabase db, const char *name);
    bool ok() const { return m_ok; }
    QString error() const { return m_error; }
    // False (the reason in error()) when the work after the savepoint could not be undone:
    // the caller's transaction can no longer be trusted then.
    bool rollback();
    void release();

private:
    QSqlDatabase m_db;
    QString m_name;
    bool m_ok = false;
    QString m_error;
};

// Waits without a busy loop, letting events run (only ever outside a transaction).
void waitMs(int ms);

} // namespace sqlsteps
