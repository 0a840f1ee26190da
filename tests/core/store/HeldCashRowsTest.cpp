#include "StoreTestSupport.h"

#include "core/store/HeldCashRows.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

namespace {

class HeldRows : public StoreTest
{
protected:
    // Change of 2,000 paid out for the order stamped 12:34:00.
    static CashRow paidChange()
    {
        CashRow r;
        r.SALEGB = QStringLiteral("3");
        r.TOTALAMT = 8000;
        r.RECVAMT = 10000;
        r.SENDAMT = -2000;
        r.ORDNO = 17;
        r.MJDT = QStringLiteral("20240315");
        r.POSNO = QStringLiteral("1");
        r.REQ_AMT = 2000;
        r.RETURN_1000 = 2;
        r.INPUT_10000 = 1;
        r.ORDSTAMP = QStringLiteral("20240315123400");
        return r;
    }
    QStringList journal() const
    {
        return tdb.rows(QStringLiteral("SELECT SALEGB, POSNO, ORDSTAMP, CRT_DATE, REQ_AMT, RES_AMT, RETURN_1000, "
                                       "TOTALAMT, RECVAMT, SENDAMT, ORDNO, MJDT, INPUT_10000 FROM KIOSK_CASH"));
    }
    int files() const
    {
        return int(QDir(folder.file(QStringLiteral("held"))).entryList({QStringLiteral("*.row")}, QDir::Files).size());
    }
    const QDateTime at{QDate(2024, 3, 15), QTime(12, 35, 10, 250)};
    const QString expectedRow =
        QStringLiteral("3|1|20240315123400|20240315123510|2000|0|2|8000|10000|-2000|17|20240315|1");
};

} // namespace

// Held on disk, the row survives the program (a new instance finds it), reaches the journal
// at the first flush the database takes, and only once.
TEST_F(HeldRows, AHeldRowReachesTheJournalOnceAndThenGoes)
{
    HeldCashRows held(folder.file(QStringLiteral("held")));
    QString file;
    ASSERT_TRUE(held.hold(paidChange(), at, &file));
    EXPECT_TRUE(QFile::exists(file));
    ASSERT_EQ(held.pending().size(), 1);
    EXPECT_EQ(held.pending()[0].file, file);

    // The database refuses the row: it stays held.
    ASSERT_TRUE(tdb.exec(QStringLiteral("CREATE EXCEPTION E_DOWN 'down'")));
    ASSERT_TRUE(
        tdb.exec(QStringLiteral("CREATE TRIGGER T_DOWN FOR KIOSK_CASH BEFORE INSERT AS BEGIN EXCEPTION E_DOWN; END")));
    EXPECT_EQ(held.flush(tdb.db()), 1);
    EXPECT_EQ(files(), 1);
    EXPECT_TRUE(journal().isEmpty());

    // A restart: another instance over the same folder finds it and journals it when it can.
    ASSERT_TRUE(tdb.exec(QStringLiteral("DROP TRIGGER T_DOWN")));
    HeldCashRows afterRestart(folder.file(QStringLiteral("held")));
    ASSERT_EQ(afterRestart.pending().size(), 1);
    EXPECT_EQ(afterRestart.pending()[0].at, at);
    EXPECT_EQ(afterRestart.flush(tdb.db()), 0);
    EXPECT_EQ(files(), 0);
    EXPECT_EQ(journal(), QStringList{expectedRow});
    EXPECT_EQ(afterRestart.flush(tdb.db()), 0);
    EXPECT_EQ(journal().size(), 1);
}

// The row committed but the program died before its file went: the flush finds the row in
// the journal and only lets the file go. A damaged file is left for staff, not guessed at.
TEST_F(HeldRows, ARowAlreadyJournalledIsNotWrittenTwiceAndADamagedFileStays)
{
    HeldCashRows held(folder.file(QStringLiteral("held")));
    QString file;
    ASSERT_TRUE(held.hold(paidChange(), at, &file));
    ASSERT_EQ(commitCashRow(tdb.db(), paidChange(), at).type(), QSqlError::NoError);
    folder.write(QStringLiteral("held/damaged.row"), "{\"AT\": ");
    EXPECT_EQ(held.flush(tdb.db()), 0);
    EXPECT_EQ(journal(), QStringList{expectedRow});
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(QFile::exists(folder.file(QStringLiteral("held/damaged.row"))));
    EXPECT_TRUE(folder.todaysLog().contains(QStringLiteral("held cash row unreadable, left for staff")));
}

// A held row whose money fields are missing or not whole numbers is not journalled as 0: its
// file stays for staff.
TEST_F(HeldRows, ARowWithoutReadableMoneyFieldsStaysForStaff)
{
    // clang-format off
    const char *damaged[] = {
        R"({"AT":"20240315123510250","SALEGB":"3","POSNO":"1","ORDSTAMP":"20240315123400","RES_AMT":0})",
        R"({"AT":"20240315123510250","SALEGB":"3","POSNO":"1","ORDSTAMP":"20240315123400","REQ_AMT":"2000","RES_AMT":0})",
        R"({"AT":"20240315123510250","SALEGB":"3","POSNO":"1","ORDSTAMP":"20240315123400","REQ_AMT":2000.5,"RES_AMT":0})",
    };
    // clang-format on
    HeldCashRows held(folder.file(QStringLiteral("held")));
    for (const char *text : damaged) {
        folder.write(QStringLiteral("held/odd.row"), text);
        EXPECT_TRUE(held.pending().isEmpty()) << text;
        held.flush(tdb.db());
        EXPECT_TRUE(journal().isEmpty()) << text;
        EXPECT_TRUE(QFile::exists(folder.file(QStringLiteral("held/odd.row"))));
    }
}

// A held row names the record it ends: the record survives on disk with it, and the flush's work
// for it commits with the row or not at all (a row whose record could not be settled stays held).
TEST_F(HeldRows, ARowCarriesItsRecordIntoOneTransaction)
{
    ASSERT_TRUE(tdb.exec(QStringLiteral("CREATE TABLE SETTLED (ID INTEGER, RESULT VARCHAR(40))")));
    HeldCashRows held(folder.file(QStringLiteral("held")));
    ASSERT_TRUE(held.hold(paidChange(), at, nullptr, 41, QStringLiteral("asked=2000;paid=2000")));
    const QList<HeldCashRows::Entry> found = HeldCashRows(folder.file(QStringLiteral("held"))).pending();
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].record, 41);
    EXPECT_EQ(found[0].settle, QStringLiteral("asked=2000;paid=2000"));

    bool refuse = true;
    const HeldCashRows::Also settle = [&](QSqlDatabase &d, const HeldCashRows::Entry &e) {
        if (refuse)
            return QSqlError(QStringLiteral("refused"), {}, QSqlError::UnknownError);
        QSqlQuery q(d);
        q.prepare(QStringLiteral("INSERT INTO SETTLED (ID, RESULT) VALUES (?, ?)"));
        q.addBindValue(e.record);
        q.addBindValue(e.settle);
        return q.exec() ? QSqlError() : q.lastError();
    };
    EXPECT_EQ(held.flush(tdb.db(), settle), 1);
    EXPECT_TRUE(journal().isEmpty());
    EXPECT_EQ(files(), 1);

    refuse = false;
    EXPECT_EQ(held.flush(tdb.db(), settle), 0);
    EXPECT_EQ(journal(), QStringList{expectedRow});
    EXPECT_EQ(tdb.rows(QStringLiteral("SELECT ID, RESULT FROM SETTLED")),
              QStringList{QStringLiteral("41|asked=2000;paid=2000")});
    EXPECT_EQ(files(), 0);
}
