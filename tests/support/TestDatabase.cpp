/*
 * Builds per-test Firebird database files by copying a template made from the built schema, runs
 * optional extra SQL and offers small query helpers. The template is shared by all test processes
 * through a file named from a hash of the schema, so only a changed schema pays for the slow
 * creation. Each fixture opens its own connection under a name made unique by a process-wide
 * counter. Further named connections are remembered and closed before the main one, with any open
 * transaction rolled back.
 */
#include "support/TestDatabase.h"

#include "core/store/Database.h"
#include "core/store/DatabaseCreate.h"
#include "core/store/SchemaPath.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {
// Atomic, so fixtures built on several threads of one process get distinct connection names.
QAtomicInt g_counter;
const QString kPassword = QStringLiteral("masterkey");

// Test databases live on tmpfs when there is one: commits then cost no disk flush.
QString baseFolder()
{
    // /dev/shm is used only when it is a writable folder; otherwise the system temp folder is
    // used.
    const QFileInfo shm(QStringLiteral("/dev/shm"));
    if (shm.isDir() && shm.isWritable())
        return shm.absoluteFilePath();
    return QDir::tempPath();
}

// Creating the schema takes seconds; a copy of a finished file takes milliseconds. The
// template is keyed by the schema's content and made once (atomically) for all test
// processes.
QString templateFile(const QByteArray &schema, QString *error)
{
    // The first 16 hex digits of the SHA-1 of the schema bytes, so any change to the schema gives
    // a new template name.
    const QByteArray key = QCryptographicHash::hash(schema, QCryptographicHash::Sha1).toHex().left(16);
    const QString path = baseFolder() + QStringLiteral("/kiosk-schema-%1.fdb").arg(QString::fromLatin1(key));
    if (QFile::exists(path))
        return path;
    // Built under a name carrying this process id and renamed afterwards, so another process does
    // not find a half-made file at the final path.
    const QString temp = path + QStringLiteral(".%1.tmp").arg(QCoreApplication::applicationPid());
    QFile::remove(temp);
    *error = DatabaseCreate::createFromScript(temp, QString::fromUtf8(schema),
                                              QString::fromLatin1(StoreDatabase::kUser), kPassword);
    if (!error->isEmpty())
        return {};
    // QFile::rename fails when the target already exists; the other process's file is then used
    // and this one removed.
    if (!QFile::rename(temp, path)) // another process was quicker: use its file
        QFile::remove(temp);
    return path;
}
} // namespace

TestDatabase::TestDatabase(const QString &extraSql)
    : m_dir(baseFolder() + QStringLiteral("/kiosk-test-XXXXXX"))
{
    // fetchAndAddRelaxed returns the old value: the first fixture gets testdb_0, the next
    // testdb_1.
    m_name = QStringLiteral("testdb_%1").arg(g_counter.fetchAndAddRelaxed(1));
    m_path = m_dir.filePath(QStringLiteral("POS"));
    QFile schema(builtSchemaFile());
    if (!schema.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("schema not readable");
        return;
    }
    const QString source = templateFile(schema.readAll(), &m_error);
    if (!m_error.isEmpty())
        return;
    if (!QFile::copy(source, m_path)) {
        m_error = QStringLiteral("cannot copy the template database");
        return;
    }
    // The copy is made read/write for its owner only, whatever mode the template had.
    QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner);
    QSqlDatabase db = StoreDatabase::addConnection(m_name, m_path, kPassword);
    if (!db.open()) {
        m_error = db.lastError().text();
        return;
    }
    if (!extraSql.isEmpty()) {
        // All extra statements share one transaction: a failing statement rolls back those before
        // it, and error() quotes it in brackets.
        db.transaction();
        for (const QString &statement : DatabaseCreate::splitStatements(extraSql)) {
            QSqlQuery q(db);
            if (!q.exec(statement)) {
                m_error = q.lastError().text() + QStringLiteral(" [") + statement + QLatin1Char(']');
                q.finish();
                db.rollback();
                return;
            }
        }
        db.commit();
    }
}

TestDatabase::~TestDatabase()
{
    // Extra connections are closed before the main one; each close rolls back any open
    // transaction.
    for (const QString &name : std::as_const(m_extraConnections))
        closeConnection(name);
    closeConnection(m_name);
}

QSqlDatabase TestDatabase::db() const
{
    // false: returns the existing connection without trying to open it.
    return QSqlDatabase::database(m_name, false);
}

QSqlDatabase TestDatabase::openConnection(const QString &name) const
{
    QSqlDatabase db = StoreDatabase::addConnection(name, m_path, kPassword);
    db.open();
    // Recorded even when open fails, so the destructor still removes the connection.
    m_extraConnections << name;
    return db;
}

void TestDatabase::closeConnection(const QString &name)
{
    // Unknown names, and names already closed, are ignored.
    if (!QSqlDatabase::contains(name))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.isOpen()) {
            db.rollback();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
}

bool TestDatabase::exec(const QString &sql, const QVariantList &values)
{
    QSqlDatabase d = db();
    // Each call runs in its own transaction on the fixture's connection. A failed prepare or exec
    // rolls it back; otherwise the result of commit is returned.
    if (!d.transaction()) {
        m_error = d.lastError().text();
        return false;
    }
    QSqlQuery q(d);
    bool good = q.prepare(sql);
    for (const QVariant &v : values)
        q.addBindValue(v);
    good = good && q.exec();
    if (!good) {
        m_error = q.lastError().text() + QStringLiteral(" [") + sql + QLatin1Char(']');
        q.finish();
        d.rollback();
        return false;
    }
    q.finish();
    return d.commit();
}

QVariant TestDatabase::scalar(const QString &sql, const QVariantList &values) const
{
    QSqlQuery q(db());
    q.prepare(sql);
    for (const QVariant &v : values)
        q.addBindValue(v);
    // A failed query and an empty result both give an invalid QVariant.
    if (q.exec() && q.next())
        return q.value(0);
    return {};
}

QStringList TestDatabase::rows(const QString &sql, const QVariantList &values) const
{
    return rowsIn(db(), sql, values);
}

QStringList TestDatabase::rowsIn(QSqlDatabase db, const QString &sql, const QVariantList &values)
{
    QStringList out;
    QSqlQuery q(db);
    q.prepare(sql);
    for (const QVariant &v : values)
        q.addBindValue(v);
    // A failure comes back as one row starting with "ERROR: ", so a test comparing rows shows the
    // message.
    if (!q.exec())
        return {QStringLiteral("ERROR: ") + q.lastError().text()};
    while (q.next()) {
        QStringList cols;
        // A row (1, 'A') becomes "1|A"; NULL values become empty strings.
        for (int i = 0; i < q.record().count(); ++i)
            cols << q.value(i).toString();
        out << cols.join(QLatin1Char('|'));
    }
    return out;
}
