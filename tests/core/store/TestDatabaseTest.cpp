/*
 * Checks that a fresh TestDatabase builds every schema table, keeps UTF-8 text intact on the way
 * in and out, and runs extra SQL given to its constructor after the schema. The time taken to
 * create the database is recorded as a test property.
 */
#include "support/TestDatabase.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

TEST(TestDatabase, CreatesEveryTableFromTheSchema)
{
    QElapsedTimer timer;
    timer.start();
    TestDatabase tdb;
    ASSERT_TRUE(tdb.ok()) << tdb.error().toStdString();
    const qint64 ms = timer.elapsed();
    // Counts user tables only: a system flag of 0 leaves out system relations, and the null view
    // BLR leaves out views, so 46 is the schema's count of tables.
    const int tables =
        tdb.scalar(
               QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0 AND RDB$VIEW_BLR IS NULL"))
            .toInt();
    EXPECT_EQ(tables, 46);
    // Korean text survives the UTF8 connection both ways.
    ASSERT_TRUE(tdb.exec(QStringLiteral("INSERT INTO HSTOCK (STOCKCODE, STOCKNAME, VAT) VALUES (?, ?, ?)"),
                         {QStringLiteral("A1"), QStringLiteral("김치찌개"), QStringLiteral("과세")}))
        << tdb.error().toStdString();
    // rows() joins the columns of each row with '|', so one row of two columns compares as a
    // single string.
    EXPECT_EQ(tdb.rows(QStringLiteral("SELECT STOCKNAME, VAT FROM HSTOCK")),
              QStringList{QStringLiteral("김치찌개|과세")});
    RecordProperty("create_ms", static_cast<int>(ms));
}

TEST(TestDatabase, ExtraStatementsRunAfterTheSchema)
{
    TestDatabase tdb(QStringLiteral("INSERT INTO HORDNO (SALEDT, ISEQ) VALUES ('20240101', 5);"
                                    "INSERT INTO HORDNO (SALEDT, ISEQ) VALUES ('20240102', 7)"));
    ASSERT_TRUE(tdb.ok()) << tdb.error().toStdString();
    EXPECT_EQ(tdb.rows(QStringLiteral("SELECT SALEDT, ISEQ FROM HORDNO ORDER BY SALEDT")),
              (QStringList{QStringLiteral("20240101|5"), QStringLiteral("20240102|7")}));
    // The unique date is a real constraint.
    EXPECT_FALSE(tdb.exec(QStringLiteral("INSERT INTO HORDNO (SALEDT, ISEQ) VALUES ('20240101', 1)")));
}
