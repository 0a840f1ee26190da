#pragma once

#include <QString>
#include <QStringList>

// Creating a store database file. The Qt driver cannot run CREATE DATABASE, so this goes
// through the Firebird client library directly (loaded at run time, the same library the
// driver uses). Used on first start for the local file and by the test fixture.
namespace DatabaseCreate {

// Creates `databaseFile` (a local path, opened embedded) with UTF8 as default character
// set and runs every statement of `schemaFile`, each in its own transaction. The file
// must not exist. Returns an empty text on success, else the error; a half-made file is
// removed.
QString createFromSchema(const QString &databaseFile, const QString &schemaFile, const QString &user,
                         const QString &password);

// The same with the statements given as text (schema followed by data, for example).
QString createFromScript(const QString &databaseFile, const QString &script, const QString &user,
                         const QString &password);

// Splits an SQL script into statements at ';' outside quotes and comments. Comments are
// dropped; COMMIT, SET and empty statements are left out.
QStringList splitStatements(const QString &script);

} // namespace DatabaseCreate
