/*
 * Tests how index statements are picked out of a schema script and how missing indexes are then
 * created on an existing database. indexShape reads the database's system tables to describe an
 * index as its type and its ordered fields, scalar reads one number, and the fixture writes a
 * schema fragment into the test folder so each test can give addMissing its own script. Each test
 * checks what addMissing returns, the shape the database then reports, the rows left in the table
 * and the lines in today's log.
 */
#include "StoreTestSupport.h"

#include "core/store/SchemaIndexes.h"
#include "core/store/SchemaPath.h"

#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>

#include <gmock/gmock.h>

namespace {

// "TYPE:FIELD,FIELD" of an index (type 1: descending), empty when the database has none.
QString indexShape(QSqlDatabase db, const QString &name)
{
    QSqlQuery q(db);
    // COALESCE makes an index with no stored type read as 0, ascending; TRIM strips the padding of
    // the fixed-width field name so names compare exactly.
    q.prepare(QStringLiteral("SELECT COALESCE(I.RDB$INDEX_TYPE, 0), TRIM(S.RDB$FIELD_NAME) FROM RDB$INDICES I "
                             "JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = I.RDB$INDEX_NAME "
                             "WHERE I.RDB$INDEX_NAME = ? ORDER BY S.RDB$FIELD_POSITION"));
    q.addBindValue(name);
    // A failed query gives "error", so it matches neither an expected shape nor the empty string
    // that means no index.
    if (!q.exec())
        return QStringLiteral("error");
    QString type;
    QStringList fields;
    while (q.next()) {
        // Every segment row carries the same index type, so keeping the last is enough; a
        // descending index on MJDT, POSNO, PSEQ gives "1:MJDT,POSNO,PSEQ".
        type = q.value(0).toString();
        fields << q.value(1).toString();
    }
    return fields.isEmpty() ? QString() : type + QLatin1Char(':') + fields.join(QLatin1Char(','));
}

int scalar(QSqlDatabase db, const QString &sql)
{
    QSqlQuery q(db);
    // -1 when the query fails or yields no row, a value no COUNT can equal.
    return q.exec(sql) && q.next() ? q.value(0).toInt() : -1;
}

class SchemaIndexesTest : public StoreTest
{
protected:
    QString schemaOf(const QByteArray &text)
    {
        // Each call overwrites the same file, so a test holds one schema fragment at a time.
        folder.write(QStringLiteral("schema-part.sql"), text);
        return folder.file(QStringLiteral("schema-part.sql"));
    }
};

} // namespace

TEST(SchemaIndexStatements, EveryKindOfIndexAndNothingElse)
{
    // The commented-out CREATE INDEX lines must be skipped, and the lowercase descending statement
    // must still be found.
    const QString script = QStringLiteral("/* CREATE INDEX IX_IN_COMMENT ON T (A); */\n"
                                          "CREATE TABLE T (A INTEGER, B INTEGER);\n"
                                          "CREATE INDEX IX_T_A ON T (A);\n"
                                          "create descending index ix_t_b on T (B);\n"
                                          "CREATE UNIQUE INDEX IX_T_AB ON T (A, B);\n"
                                          "CREATE UNIQUE DESC INDEX IX_T_BA ON T (B, A);\n"
                                          "-- CREATE INDEX IX_IN_LINE_COMMENT ON T (B);\n"
                                          "INSERT INTO T VALUES (1, 2);\n");
    QStringList names;
    for (const SchemaIndexes::IndexStatement &index : SchemaIndexes::indexStatements(script))
        names << index.name + QLatin1Char(' ') + index.table;
    // The names come back upper-cased (ix_t_b as IX_T_B) and in script order, while the CREATE
    // TABLE and INSERT are not returned.
    EXPECT_EQ(names, (QStringList{"IX_T_A T", "IX_T_B T", "IX_T_AB T", "IX_T_BA T"}));
}

// A database made before the key-column indexes were added gets them, as the schema defines
// them, once.
TEST_F(SchemaIndexesTest, AnOlderDatabaseGetsTheMissingIndexesOnce)
{
    QSqlDatabase db = tdb.db();
    // Dropping indexes the built schema defines stands for a database made before they existed.
    ASSERT_TRUE(tdb.exec(QStringLiteral("DROP INDEX IX_HTABLE_ISEQ_DESC"))) << tdb.error().toStdString();
    ASSERT_TRUE(tdb.exec(QStringLiteral("DROP INDEX IX_HSALETOTAL_LAST"))) << tdb.error().toStdString();
    ASSERT_TRUE(indexShape(db, QStringLiteral("IX_HSALETOTAL_LAST")).isEmpty());

    EXPECT_EQ(SchemaIndexes::addMissing(db, builtSchemaFile()),
              (QStringList{"IX_HTABLE_ISEQ_DESC", "IX_HSALETOTAL_LAST"}));
    EXPECT_EQ(indexShape(db, QStringLiteral("IX_HTABLE_ISEQ_DESC")), QStringLiteral("1:ISEQ"));
    EXPECT_EQ(indexShape(db, QStringLiteral("IX_HSALETOTAL_LAST")), QStringLiteral("1:MJDT,POSNO,PSEQ"));
    // Once both exist, a second pass creates nothing.
    EXPECT_TRUE(SchemaIndexes::addMissing(db, builtSchemaFile()).isEmpty());
    EXPECT_THAT(folder.todaysLog().toStdString(), ::testing::HasSubstr("schema index IX_HSALETOTAL_LAST created"));
}

// An index the data refuse, or on a table this database does not have, is left out; the others
// are made and the rows stay as they were.
TEST_F(SchemaIndexesTest, AnIndexThatCannotBeMadeIsLeftOutAndTheDataStay)
{
    QSqlDatabase db = tdb.db();
    // Two rows share NOWMAEIP, so the unique index on that column cannot be built.
    ASSERT_TRUE(tdb.exec(QStringLiteral("INSERT INTO HSTOCK (STOCKCODE, NOWMAEIP) VALUES ('A', 5)")));
    ASSERT_TRUE(tdb.exec(QStringLiteral("INSERT INTO HSTOCK (STOCKCODE, NOWMAEIP) VALUES ('B', 5)")));
    const QString schema = schemaOf("CREATE UNIQUE INDEX IX_HSTOCK_ONE_QTY ON HSTOCK (NOWMAEIP);\n"
                                    "CREATE INDEX IX_NO_TABLE ON NO_SUCH_TABLE (A);\n"
                                    "CREATE DESCENDING INDEX IX_HSTOCK_QTY ON HSTOCK (NOWMAEIP);\n");

    // Neither the refused unique index nor the one on a missing table stops the descending index
    // listed after them.
    EXPECT_EQ(SchemaIndexes::addMissing(db, schema), QStringList{"IX_HSTOCK_QTY"});
    EXPECT_TRUE(indexShape(db, QStringLiteral("IX_HSTOCK_ONE_QTY")).isEmpty());
    EXPECT_EQ(indexShape(db, QStringLiteral("IX_HSTOCK_QTY")), QStringLiteral("1:NOWMAEIP"));
    // Both rows are still there after the failed build.
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT COUNT(*) FROM HSTOCK WHERE NOWMAEIP = 5")), 2);
    EXPECT_THAT(folder.todaysLog().toStdString(),
                ::testing::HasSubstr("schema index IX_HSTOCK_ONE_QTY not created, left for the next start"));
}

// Building an index keeps its table from the other kiosks: with another connection open (here
// selling, its insert not yet committed) nothing is built and nothing waits; the next start
// alone builds it, and the other kiosk's row is kept.
TEST_F(SchemaIndexesTest, WithAnotherKioskConnectedItIsLeftForALaterStart)
{
    QSqlDatabase db = tdb.db();
    const QString schema = schemaOf("CREATE DESCENDING INDEX IX_HSTOCK_QTY ON HSTOCK (NOWMAEIP);\n");
    {
        QSqlDatabase other = tdb.openConnection(QStringLiteral("other-kiosk"));
        ASSERT_TRUE(other.isOpen());
        // An open transaction with an uncommitted insert stands for another kiosk in the middle of
        // a sale.
        ASSERT_TRUE(other.transaction());
        QSqlQuery q(other);
        ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO HSTOCK (STOCKCODE, NOWMAEIP) VALUES ('X', 7)")));

        QElapsedTimer took;
        took.start();
        EXPECT_TRUE(SchemaIndexes::addMissing(db, schema).isEmpty());
        // Returning quickly shows addMissing did not wait on the other connection's lock.
        EXPECT_LT(took.elapsed(), 2000);
        EXPECT_TRUE(indexShape(db, QStringLiteral("IX_HSTOCK_QTY")).isEmpty());
        EXPECT_THAT(folder.todaysLog().toStdString(),
                    ::testing::HasSubstr("schema indexes IX_HSTOCK_QTY missing, left for a start with no other "
                                         "connection to the database (1 connected)"));
        // The query is finished before the commit so it holds nothing open on the connection.
        q.finish();
        ASSERT_TRUE(other.commit()) << other.lastError().text().toStdString();
    }
    // Closing it leaves this connection as the only one, so the next call may build.
    TestDatabase::closeConnection(QStringLiteral("other-kiosk"));

    EXPECT_EQ(SchemaIndexes::addMissing(db, schema), QStringList{"IX_HSTOCK_QTY"});
    EXPECT_EQ(indexShape(db, QStringLiteral("IX_HSTOCK_QTY")), QStringLiteral("1:NOWMAEIP"));
    // The other kiosk's committed row is kept once the index is built.
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT COUNT(*) FROM HSTOCK WHERE STOCKCODE = 'X' AND NOWMAEIP = 7")), 1);
}
