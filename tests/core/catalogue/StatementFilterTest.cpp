/*
 * Runs filterStatement over a table of statements against masterTables(). An accepted statement is
 * an INSERT, UPDATE or DELETE on an allowed table whose values are all single-quoted literals. It
 * comes back upper-cased, with each literal replaced by "?" and the literal's text, with doubled
 * quotes undone, put in values in order. Every rejected case must leave sql empty and give an
 * error. The last test checks that writtenValues counts the written values, which come ahead of
 * the condition values.
 */
#include "core/loader/StatementFilter.h"

#include <gtest/gtest.h>

namespace {

// One row of the parameter table; sql and values are only compared when ok is true.
struct FilterCase
{
    const char *name;
    const char *statement;
    bool ok;
    const char *sql; // rebuilt text when accepted
    QStringList values;
};

// Lets gtest print a failing parameter as its case name instead of dumping the struct's bytes.
void PrintTo(const FilterCase &c, std::ostream *os)
{
    *os << c.name;
}

class StatementFilterTest : public ::testing::TestWithParam<FilterCase>
{
};

TEST_P(StatementFilterTest, AcceptsOnlyPlainWritesWithQuotedValues)
{
    const FilterCase &c = GetParam();
    const FilteredStatement r = filterStatement(QString::fromUtf8(c.statement), masterTables());
    // The filter's error text is streamed, so an unexpected accept or reject shows the filter's
    // own reason.
    EXPECT_EQ(r.ok, c.ok) << r.error.toStdString();
    if (c.ok) {
        // Compared as std::string so that a mismatch prints readable text.
        EXPECT_EQ(r.sql.toStdString(), std::string(c.sql));
        EXPECT_EQ(r.values, c.values);
    } else {
        // A refused statement must leave nothing that could be run, and must say why.
        EXPECT_TRUE(r.sql.isEmpty());
        EXPECT_FALSE(r.error.isEmpty());
    }
}

// clang-format off
const FilterCase kCases[] = {
    {"insert", "INSERT INTO HSTOCK (STOCKCODE, STOCKNAME, SALEAMT) VALUES ('A1', '김밥', '3000')", true,
     "INSERT INTO HSTOCK (STOCKCODE, STOCKNAME, SALEAMT) VALUES (?, ?, ?)",
     {"A1", QString::fromUtf8("김밥"), "3000"}},
    {"insertLowerCaseNoColumns", "insert into hmenu values ('1','2','A1')", true,
     "INSERT INTO HMENU VALUES (?, ?, ?)", {"1", "2", "A1"}},
    {"quoteInLiteral", "UPDATE HSTOCK SET STOCKNAME = 'Kim''s' WHERE STOCKCODE = 'A1'", true,
     "UPDATE HSTOCK SET STOCKNAME = ? WHERE STOCKCODE = ?", {"Kim's", "A1"}},
    {"literalLooksLikeSql", "UPDATE HSTOCK SET STOCKNAME = 'x'' OR 1=1 --' WHERE STOCKCODE = 'A1'", true,
     "UPDATE HSTOCK SET STOCKNAME = ? WHERE STOCKCODE = ?", {"x' OR 1=1 --", "A1"}},
    {"deleteWithAndOr", "DELETE FROM HSETMENU WHERE (ISEQ = '1' AND SETCODE <> 'S') OR ISEQ >= '9'", true,
     "DELETE FROM HSETMENU WHERE (ISEQ = ? AND SETCODE <> ?) OR ISEQ >= ?", {"1", "S", "9"}},
    {"otherTable", "INSERT INTO HSALE (A) VALUES ('1')", false, "", {}},
    {"subSelect", "UPDATE HSTOCK SET SALEAMT = (SELECT MAX(SALEAMT) FROM HSTOCK) WHERE STOCKCODE = 'A1'", false, "", {}},
    {"subSelectInWhere", "DELETE FROM HSTOCK WHERE STOCKCODE = (SELECT STOCKCODE FROM HSALE)", false, "", {}},
    {"lineComment", "DELETE FROM HSTOCK WHERE STOCKCODE = 'A1' -- x", false, "", {}},
    {"blockComment", "DELETE FROM HSTOCK /* x */ WHERE STOCKCODE = 'A1'", false, "", {}},
    {"doubleQuoted", "UPDATE HSTOCK SET STOCKNAME = \"x\" WHERE STOCKCODE = 'A1'", false, "", {}},
    {"secondStatement", "DELETE FROM HSTOCK WHERE STOCKCODE = 'A1'; DROP TABLE HSTOCK", false, "", {}},
    {"functionCall", "UPDATE HSTOCK SET STOCKNAME = UPPER('x')", false, "", {}},
    {"execute", "EXECUTE PROCEDURE P_WIPE", false, "", {}},
    {"executeBlock", "EXECUTE BLOCK AS BEGIN END", false, "", {}},
    {"unquotedValue", "UPDATE HSTOCK SET SALEAMT = 3000 WHERE STOCKCODE = 'A1'", false, "", {}},
    {"columnCompare", "DELETE FROM HSTOCK WHERE STOCKCODE = STOCKNAME", false, "", {}},
    {"tautologyWithoutQuotes", "DELETE FROM HSTOCK WHERE 1 = 1", false, "", {}},
    {"select", "SELECT * FROM HSTOCK", false, "", {}},
    {"countsDiffer", "INSERT INTO HSTOCK (A, B) VALUES ('1')", false, "", {}},
    {"unterminated", "UPDATE HSTOCK SET STOCKNAME = 'x", false, "", {}},
    {"returning", "DELETE FROM HSTOCK WHERE STOCKCODE = 'A1' RETURNING STOCKCODE", false, "", {}},
    {"empty", "", false, "", {}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Cases, StatementFilterTest, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace

// The values a statement writes come first; the conditions' values follow and are never
// cleaned as names.
TEST(StatementFilter, WrittenValuesComeFirst)
{
    // written is the count of values from the VALUES list or SET clause; all also includes the
    // WHERE values, e.g. the UPDATE writes 'x' and '1' and tests 'A1', giving 2 of 3.
    const struct
    {
        const char *statement;
        int written, all;
    } cases[] = {
        {"INSERT INTO HSTOCK (STOCKCODE, STOCKNAME) VALUES ('A1', 'x')", 2, 2},
        {"UPDATE HSTOCK SET STOCKNAME = 'x', SALEAMT = '1' WHERE STOCKCODE = 'A1'", 2, 3},
        {"DELETE FROM HSTOCK WHERE STOCKCODE = 'A1'", 0, 1},
    };
    for (const auto &c : cases) {
        // fromLatin1 is enough here, since these statements are plain ASCII.
        const FilteredStatement r = filterStatement(QString::fromLatin1(c.statement), masterTables());
        // ASSERT stops on a refused statement, since its counts would mean nothing.
        ASSERT_TRUE(r.ok) << c.statement;
        EXPECT_EQ(r.writtenValues, c.written) << c.statement;
        EXPECT_EQ(r.values.size(), c.all) << c.statement;
    }
}
