/*
 * Tests GetOpenStatus, applyOpenStatus and SetCashREADY against the TIMEORIGIN and KIOSK_CASH
 * tables of the StoreTest database. GetOpenStatus returns a "flag:openday:closeday" text and may
 * insert a row for this POS. applyOpenStatus spreads such a text into businessDay(). SetCashREADY
 * opens the day: it writes a cash float row to KIOSK_CASH, updates TIMEORIGIN and logs a message.
 * With optCloseSale 0 all rows are treated as shared, while with 1 only the row of CurPosNO
 * counts. Every case runs as POS 2.
 */
#include "StoreTestSupport.h"

#include "core/store/BusinessDay.h"

namespace {

struct StatusCase
{
    // Test name suffix built from this field.
    const char *name;
    // Value placed in settings().optCloseSale before the call.
    int optCloseSale;
    const char *rows; // "posno|gmz|openday|closeday;..."
    // Exact text GetOpenStatus must return.
    const char *expected;
    // POSNO values left in TIMEORIGIN, showing whether a row was inserted.
    const char *rowsAfter; // POSNO list after, ','-joined
};

class OpenStatusCases
    : public StoreTest
    , public ::testing::WithParamInterface<StatusCase>
{
};

TEST_P(OpenStatusCases, StateText)
{
    const StatusCase &c = GetParam();
    // Rows are separated by ';' and fields by '|'; SkipEmptyParts makes "" insert nothing.
    for (const QString &r : QString::fromUtf8(c.rows).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList f = r.split(QLatin1Char('|'));
        ASSERT_TRUE(
            tdb.exec(QStringLiteral("INSERT INTO TIMEORIGIN (POSNO, GMZ, OPENDAY, CLOSEDAY) VALUES (?, ?, ?, ?)"),
                     {f[0].toInt(), f[1], f[2], f[3]}));
    }
    settings().optCloseSale = c.optCloseSale;
    // POS 2 differs from the usual row of POS 1, so the per-POS cases show whether other POS rows
    // are ignored.
    settings().CurPosNO = QStringLiteral("2");
    EXPECT_EQ(GetOpenStatus(tdb.db()), QString::fromUtf8(c.expected));
    EXPECT_EQ(tdb.rows(QStringLiteral("SELECT POSNO FROM TIMEORIGIN ORDER BY POSNO")).join(QLatin1Char(',')),
              QString::fromLatin1(c.rowsAfter));
}

// GMZ 1 gives "1:" plus both dates, and GMZ 0 gives "0:" plus both dates. A blank flag or a
// malformed date gives "0:", and an unknown flag gives "". With no row, or with optCloseSale 1 and
// no row for POS 2, a row for POS 2 is inserted and "0:" returned. The open row of POS 1 is then
// ignored.
INSTANTIATE_TEST_SUITE_P(
    Store, OpenStatusCases,
    ::testing::Values(StatusCase{"Open", 0, "1|1|20240315|20240314", "1:20240315:20240314", "1"},
                      StatusCase{"Closed", 0, "1|0|20240315|20240315", "0:20240315:20240315", "1"},
                      StatusCase{"BlankFlag", 0, "1| |20240315|20240314", "0:", "1"},
                      StatusCase{"OtherFlag", 0, "1|X|20240315|20240314", "", "1"},
                      StatusCase{"NoRowInsertsOne", 0, "", "0:", "2"},
                      StatusCase{"PerPosRowOfThisKiosk", 1, "1|1|20240301|20240229;2|0|20240310|20240310",
                                 "0:20240310:20240310", "1,2"},
                      StatusCase{"PerPosNoRowForThisKiosk", 1, "1|1|20240301|20240229", "0:", "1,2"},
                      StatusCase{"MalformedOpenDayIsNotOpen", 0, "1|1|2024-315|20240314", "0:", "1"},
                      StatusCase{"MalformedCloseDayIsNotOpen", 0, "1|0|15.03.24|15.03.24", "0:", "1"}),
    [](const ::testing::TestParamInfo<StatusCase> &info) { return std::string(info.param.name); });

// "1:a:b" sets OpenStatus 1, SALEORIGIN and oSaleOrigin a, and CloseDate b. "0:" sets OpenStatus 0
// and empties SALEORIGIN.
TEST_F(StoreTest, ApplyOpenStatusFillsTheBusinessDay)
{
    applyOpenStatus(QStringLiteral("1:20240315:20240314"));
    EXPECT_EQ(businessDay().OpenStatus, QStringLiteral("1"));
    EXPECT_EQ(businessDay().SALEORIGIN, QStringLiteral("20240315"));
    EXPECT_EQ(businessDay().CloseDate, QStringLiteral("20240314"));
    EXPECT_EQ(businessDay().oSaleOrigin, QStringLiteral("20240315"));
    applyOpenStatus(QStringLiteral("0:"));
    EXPECT_EQ(businessDay().OpenStatus, QStringLiteral("0"));
    EXPECT_TRUE(businessDay().SALEORIGIN.isEmpty());
}

// A missing table must not throw; the call reports "not open" and logs under its own name.
TEST_F(StoreTest, GetOpenStatusWithoutTheTableLogsAndReportsNotOpen)
{
    ASSERT_TRUE(tdb.exec(QStringLiteral("DROP TABLE TIMEORIGIN")));
    EXPECT_EQ(GetOpenStatus(tdb.db()), QStringLiteral("0:"));
    EXPECT_TRUE(folder.todaysLog().contains(QStringLiteral("GetOpenStatus:")));
}

struct OpenCase
{
    const char *name;
    int optCloseSale;
    const char *rows; // "posno|gmz|openday|closeday;..."
    bool result;
    // Expected businessDay().OpenStatus after the call.
    const char *openStatusAfter;
    const char *saleOriginAfter;
    // 1 when the single float row of the fixed arguments is expected in KIOSK_CASH, 0 for none.
    int floatRows;
    // Expected TIMEORIGIN rows after the call.
    const char *timeOriginAfter; // "posno|gmz|openday|closeday" rows, ','-joined
    const char *message;         // expected in the log, "" for none of the two
};

class SetCashReadyCases
    : public StoreTest
    , public ::testing::WithParamInterface<OpenCase>
{
};

TEST_P(SetCashReadyCases, OpensTheDay)
{
    const OpenCase &c = GetParam();
    for (const QString &r : QString::fromUtf8(c.rows).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList f = r.split(QLatin1Char('|'));
        ASSERT_TRUE(
            tdb.exec(QStringLiteral("INSERT INTO TIMEORIGIN (POSNO, GMZ, OPENDAY, CLOSEDAY) VALUES (?, ?, ?, ?)"),
                     {f[0].toInt(), f[1], f[2], f[3]}));
    }
    // The fixed clock makes 20240315 the day being opened and the date in the log message.
    setNow("2024-03-15 08:00:00");
    settings().optCloseSale = c.optCloseSale;
    settings().CurPosNO = QStringLiteral("2");
    // Starts as not open, with the day before as SALEORIGIN, so any change shows up.
    businessDay().OpenStatus = QStringLiteral("0");
    businessDay().SALEORIGIN = QStringLiteral("20240314");
    // The arguments 3, 10, 1 and 4 land in RETURN_1000, RETURN_100, RETURN_5000 and RETURN_500,
    // with SALEGB 8, as the expected row below shows.
    EXPECT_EQ(SetCashREADY(3, 10, 1, 4, tdb.db()), c.result);
    EXPECT_EQ(businessDay().OpenStatus, QString::fromLatin1(c.openStatusAfter));
    EXPECT_EQ(businessDay().SALEORIGIN, QString::fromLatin1(c.saleOriginAfter));
    EXPECT_EQ(tdb.rows(QStringLiteral("SELECT SALEGB, MJDT, POSNO, RETURN_1000, RETURN_100, RETURN_5000, RETURN_500 "
                                      "FROM KIOSK_CASH")),
              c.floatRows ? QStringList{QStringLiteral("8|20240315|2|3|10|1|4")} : QStringList{});
    EXPECT_EQ(tdb.rows(QStringLiteral("SELECT POSNO, GMZ, OPENDAY, CLOSEDAY FROM TIMEORIGIN ORDER BY POSNO"))
                  .join(QLatin1Char(',')),
              QString::fromLatin1(c.timeOriginAfter));
    const QString log = folder.todaysLog();
    const QString opened = QStringLiteral("2024-03-15일자로 개점등록이되었습니다.");
    const QString closed = QStringLiteral("금일은 마감되었으므로 개점할 수 없습니다.");
    const QString expected = QString::fromUtf8(c.message);
    // Each message is checked both ways, so it appears exactly when expected and "" means neither
    // is logged.
    EXPECT_EQ(log.contains(opened), expected == opened) << log.toStdString();
    EXPECT_EQ(log.contains(closed), expected == closed) << log.toStdString();
}

// Opening sets GMZ 1 and OPENDAY to today and keeps CLOSEDAY; a shared table updates every row. A
// day already open today returns true and writes the float, logs nothing, and sets SALEORIGIN but
// not OpenStatus. A day closed today returns false, writes no float and changes nothing. A
// malformed OPENDAY counts as not open.
INSTANTIATE_TEST_SUITE_P(
    Store, SetCashReadyCases,
    ::testing::Values(OpenCase{"OpensAfterYesterday", 0, "1|0|20240314|20240314", true, "1", "20240315", 1,
                               "1|1|20240315|20240314", "2024-03-15일자로 개점등록이되었습니다."},
                      OpenCase{"OpensEveryRowWhenShared", 0, "1|0|20240314|20240314;3|0||", true, "1", "20240315", 1,
                               "1|1|20240315|20240314,3|1|20240315|", "2024-03-15일자로 개점등록이되었습니다."},
                      OpenCase{"AlreadyOpenTodayKeepsTheFloatSilently", 0, "1|1|20240315|20240314", true, "0",
                               "20240315", 1, "1|1|20240315|20240314", ""},
                      OpenCase{"ClosedTodayRefusesAndDropsTheFloat", 0, "1|0|20240315|20240315", false, "0", "20240314",
                               0, "1|0|20240315|20240315", "금일은 마감되었으므로 개점할 수 없습니다."},
                      OpenCase{"NoRowForThisKioskCreatesIt", 1, "1|1|20240315|20240314", true, "1", "20240315", 1,
                               "1|1|20240315|20240314,2|1|20240315|", "2024-03-15일자로 개점등록이되었습니다."},
                      OpenCase{"EmptyTableCreatesTheRow", 0, "", true, "1", "20240315", 1, "2|1|20240315|",
                               "2024-03-15일자로 개점등록이되었습니다."},
                      OpenCase{"MalformedOpenDayOpens", 0, "1|1|2024-315|20240314", true, "1", "20240315", 1,
                               "1|1|20240315|20240314", "2024-03-15일자로 개점등록이되었습니다."}),
    [](const ::testing::TestParamInfo<OpenCase> &info) { return std::string(info.param.name); });

// A database error after the float insert must undo it: no KIOSK_CASH row remains, the failure is
// logged and the business day is unchanged.
TEST_F(StoreTest, SetCashReadyDatabaseErrorRollsBackTheFloat)
{
    setNow("2024-03-15 08:00:00");
    businessDay().OpenStatus = QStringLiteral("0");
    businessDay().SALEORIGIN = QStringLiteral("20240314");
    ASSERT_TRUE(tdb.exec(QStringLiteral("DROP TABLE TIMEORIGIN")));
    EXPECT_FALSE(SetCashREADY(1, 1, 1, 1, tdb.db()));
    EXPECT_TRUE(folder.todaysLog().contains(QStringLiteral("개점자료실패...")));
    EXPECT_EQ(tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM KIOSK_CASH")).toInt(), 0);
    EXPECT_EQ(businessDay().OpenStatus, QStringLiteral("0"));
    EXPECT_EQ(businessDay().SALEORIGIN, QStringLiteral("20240314"));
}

} // namespace
