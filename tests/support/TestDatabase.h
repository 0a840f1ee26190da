#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>
#include <QVariantList>

// A fresh store database for one test: an embedded Firebird file in a temporary folder,
// created from kiosk/store/schema.sql, and an open QIBASE connection to it under a unique
// connection name. Everything is dropped when the fixture goes away.
class TestDatabase
{
public:
    // `extraSql`: statements run after the schema (test rows), ';'-separated.
    explicit TestDatabase(const QString &extraSql = {});
    ~TestDatabase();
    TestDatabase(const TestDatabase &) = delete;
    TestDatabase &operator=(const TestDatabase &) = delete;

    bool ok() const { return m_error.isEmpty(); }
    QString error() const { return m_error; } // why creating or opening failed
    QString path() const { return m_path; }   // the database file
    QString connectionName() const { return m_name; }
    QSqlDatabase db() const;

    // A further open connection to the same file (for example for another thread: call it
    // on that thread). Closed and removed by the destructor or by closeConnection().
    QSqlDatabase openConnection(const QString &name) const;
    static void closeConnection(const QString &name);

    // Runs a statement in its own committed transaction; false (with a test failure
    // message in error()) when it fails.
    bool exec(const QString &sql, const QVariantList &values = {});
    // First column of the first row of a query, invalid when there is no row.
    QVariant scalar(const QString &sql, const QVariantList &values = {}) const;
    // All rows of a query, columns joined by '|', rows in the order returned.
    QStringList rows(const QString &sql, const QVariantList &values = {}) const;
    // The same on any connection (a data module's on a server, for one).
    static QStringList rowsIn(QSqlDatabase db, const QString &sql, const QVariantList &values = {});

private:
    QTemporaryDir m_dir;
    QString m_path;
    QString m_name;
    QString m_error;
    mutable QStringList m_extraConnections;
};
