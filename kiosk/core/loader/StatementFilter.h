#pragma once

#include <QString>
#include <QStringList>

// The central server sends database statements as text. None of that text reaches the
// database as SQL: a statement is accepted only in the narrow shapes below, rebuilt from its
// parts with every value as a bound parameter.
//
//   INSERT INTO t [(c, ...)] VALUES ('v', ...)
//   UPDATE t SET c = 'v' [, c = 'v' ...] [WHERE cond]
//   DELETE FROM t [WHERE cond]
//   cond := c op 'v' {AND|OR c op 'v'}, op one of = <> != < > <= >=, parentheses allowed
//
// t must be one of the allowed tables; c plain identifiers (no reserved word); values
// single-quoted literals ('' for a quote). Refused: anything else, in particular ";", comments,
// double quotes, sub-queries, function calls, EXECUTE and unquoted values.
struct FilteredStatement
{
    bool ok = false;
    QString table;         // upper case
    QString sql;           // rebuilt text with "?" placeholders
    QStringList values;    // in placeholder order
    int writtenValues = 0; // the first values are the ones written (INSERT values, UPDATE SET), the rest conditions
    QString error;         // why it was refused
};

FilteredStatement filterStatement(const QString &statement, const QStringList &allowedTables);

// The master tables the central server may write.
const QStringList &masterTables();
