/*
 * Brings the indexes of a schema script into an existing Firebird database. indexStatements splits
 * the script with DatabaseCreate::splitStatements and keeps each statement shaped like CREATE
 * INDEX name ON table, with names upper-cased. addMissing reads the index and table names the
 * database already has, keeps the statements for indexes it lacks on tables it has, and runs them
 * only while no other user connection is attached, each in its own no-wait snapshot
 * StoreTransaction, logging every outcome.
 */
#include "core/store/SchemaIndexes.h"

#include "core/runtime/Log.h"
#include "core/store/DatabaseCreate.h"
#include "core/store/TransactionParameters.h"
#include "core/store/StoreTransaction.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

namespace SchemaIndexes {

namespace {

// Runs a one-column query and collects its values trimmed and upper-cased, so that Firebird's
// blank-padded system names compare equal to the script's names. When the query fails, *ok is
// false and the set is empty.
QSet<QString> names(QSqlDatabase db, const QString &sql, bool *ok)
{
    QSet<QString> out;
    QSqlQuery q(db);
    *ok = q.exec(sql);
    while (*ok && q.next())
        out.insert(q.value(0).toString().trimmed().toUpper());
    return out;
}

} // namespace

QList<IndexStatement> indexStatements(const QString &script)
{
    // Built once, since it is static. It is matched against the simplified statement, so a
    // statement split over lines still matches. For "create unique index IX_A on hstock (code)",
    // capture 4 is IX_A and capture 5 is hstock.
    static const QRegularExpression create(
        QStringLiteral("^CREATE\\s+(UNIQUE\\s+)?((ASC|ASCENDING|DESC|DESCENDING)\\s+)?INDEX\\s+(\\w+)\\s+ON\\s+(\\w+)"),
        QRegularExpression::CaseInsensitiveOption);
    QList<IndexStatement> out;
    for (const QString &statement : DatabaseCreate::splitStatements(script)) {
        const QRegularExpressionMatch m = create.match(statement.simplified());
        // The statement is kept as the script wrote it, not simplified, so it runs exactly as
        // written.
        if (m.hasMatch())
            out.append({m.captured(4).toUpper(), m.captured(5).toUpper(), statement});
    }
    return out;
}

QStringList addMissing(QSqlDatabase db, const QString &schemaFile)
{
    QStringList created;
    QFile file(schemaFile);
    if (!db.isOpen() || !file.open(QIODevice::ReadOnly))
        return created;
    bool indexesRead = false, tablesRead = false;
    const QSet<QString> present = names(db, QStringLiteral("SELECT RDB$INDEX_NAME FROM RDB$INDICES"), &indexesRead);
    const QSet<QString> tables = names(db, QStringLiteral("SELECT RDB$RELATION_NAME FROM RDB$RELATIONS"), &tablesRead);
    // If either list is unknown, a missing index cannot be told from a failed read, so nothing is
    // created.
    if (!indexesRead || !tablesRead) {
        SetErrorLog(QStringLiteral("schema indexes not checked: ") + db.lastError().text());
        return created;
    }
    QList<IndexStatement> missing;
    // An index on a table the database lacks is skipped rather than failed.
    for (const IndexStatement &index : indexStatements(QString::fromUtf8(file.readAll())))
        if (!present.contains(index.name) && tables.contains(index.table))
            missing.append(index);
    if (missing.isEmpty())
        return created;

    // Building an index keeps its table from other connections until it commits: it is done only
    // while no other kiosk (or tool) is connected, else at a later start.
    QSqlQuery others(db);
    // Counts the attachments other than this one, leaving out those with a nonzero system flag. A
    // failed query, no row, or any nonzero count defers every missing index.
    if (!others.exec(QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> "
                                    "CURRENT_CONNECTION AND COALESCE(MON$SYSTEM_FLAG, 0) = 0"))
        || !others.next() || others.value(0).toInt() != 0) {
        QStringList names;
        for (const IndexStatement &index : missing)
            names << index.name;
        SetErrorLog(QStringLiteral("schema indexes %1 missing, left for a start with no other connection to the "
                                   "database (%2)")
                        .arg(names.join(QStringLiteral(", ")),
                             others.isActive() ? QStringLiteral("%1 connected").arg(others.value(0).toInt())
                                               : others.lastError().text()));
        return created;
    }
    for (const IndexStatement &index : missing) {
        QString error;
        // No wait: a connection that came meanwhile makes the index wait for a later start.
        StoreTransaction t(db, StoreDatabase::Isolation::Snapshot, StoreDatabase::LockWait::None);
        if (t.began()) {
            QSqlQuery q(db);
            if (q.exec(index.statement) && t.commit()) {
                created << index.name;
                SetErrorLog(QStringLiteral("schema index ") + index.name + QStringLiteral(" created"));
                continue;
            }
            // Takes the statement's error when it has one, else the commit's error, such as a
            // unique key the data refuse.
            error = (q.lastError().type() != QSqlError::NoError ? q.lastError() : t.error()).text();
            t.rollback();
        } else {
            error = t.errorText();
        }
        SetErrorLog(QStringLiteral("schema index ") + index.name
                    + QStringLiteral(" not created, left for the next start: ") + error);
    }
    // Holds only the names created by this call. It is empty when nothing was missing or
    // everything was deferred.
    return created;
}

} // namespace SchemaIndexes
