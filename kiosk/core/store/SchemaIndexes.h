#pragma once

#include <QSqlDatabase>
#include <QStringList>

// A store database keeps the schema it was made with; indexes added to the shipped schema since
// reach an existing database here, when a kiosk connects.
namespace SchemaIndexes {

struct IndexStatement
{
    QString name;      // upper case
    QString table;     // upper case
    QString statement; // the CREATE INDEX statement as the script has it
};

// The CREATE INDEX statements of a schema script.
QList<IndexStatement> indexStatements(const QString &script);

// Creates each index of `schemaFile` that `db` lacks, on a table it has, each in a transaction of
// its own that waits for no lock; only while no other connection is open to the database (an
// index being built keeps its table from the others). An index that cannot be made now (other
// kiosks connected, its data refuse a unique key) is logged and left for the next start; what
// the database holds is never changed otherwise. Returns the names of the indexes created.
QStringList addMissing(QSqlDatabase db, const QString &schemaFile);

} // namespace SchemaIndexes
