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

// Waits without a busy loop, letting events run (only ever outside a transaction).
void waitMs(int ms);

} // namespace sqlsteps
