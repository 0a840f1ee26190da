// A POS number is held by one running kiosk of the store; one that stopped without a word lets
// it go after the bound.
#include "core/store/PosLease.h"

#include "support/CaseName.h"
#include "support/TestDatabase.h"
#include "support/TestWaitClock.h"

#include <gtest/gtest.h>

namespace {

const QString kFirst = QStringLiteral("kiosk-a:/var/lib/kiosk/");
const QString kSecond = QStringLiteral("kiosk-b:/var/lib/kiosk/");

class PosLeaseTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(tdb.ok()) << tdb.error().toStdString(); }
    // The row of `pos` as last renewed `secondsAgo` by the server's clock.
    void age(const QString &pos, int secondsAgo)
    {
        ASSERT_TRUE(tdb.exec(QStringLiteral("UPDATE POS_LEASE SET SEEN = DATEADD(%1 SECOND TO CURRENT_TIMESTAMP) "
                                            "WHERE POSNO = ?")
                                 .arg(-secondsAgo),
                             {pos}));
    }
    TestDatabase tdb;
    TestWaitClock clock, otherClock;
};

struct TakeCase
{
    const char *name;
    const char *holder; // the kiosk whose row is there; empty: none
    int secondsAgo;     // its last renewal
    PosLease::Take expected;
    const char *takenFrom; // the other kiosk the number was taken over from
};

void PrintTo(const TakeCase &c, std::ostream *os)
{
    *os << c.name;
}

class TakeCases
    : public PosLeaseTest
    , public ::testing::WithParamInterface<TakeCase>
{
};

TEST_P(TakeCases, TheNumberIsTakenOnlyWhenNoOtherRunningKioskHoldsIt)
{
    const TakeCase &c = GetParam();
    if (*c.holder) {
        PosLease earlier(tdb.db(), QStringLiteral("2"), QString::fromUtf8(c.holder), otherClock);
        ASSERT_EQ(earlier.take(), PosLease::Take::Taken);
        // the kiosk is killed: its row stays as it last renewed it
        ASSERT_TRUE(tdb.exec(QStringLiteral("UPDATE POS_LEASE SET TOKEN = 'gone'")));
        age(QStringLiteral("2"), c.secondsAgo);
    }
    PosLease lease(tdb.db(), QStringLiteral("2"), kFirst, clock);
    EXPECT_EQ(lease.take(), c.expected) << lease.error().toStdString();
    EXPECT_EQ(lease.held(), c.expected == PosLease::Take::Taken);
    if (c.expected == PosLease::Take::InUse)
        EXPECT_EQ(lease.holder(), QString::fromUtf8(c.holder));
    EXPECT_EQ(lease.takenFrom(), QString::fromUtf8(c.takenFrom));
    // another number is never held up by it
    PosLease three(tdb.db(), QStringLiteral("3"), kSecond, otherClock);
    EXPECT_EQ(three.take(), PosLease::Take::Taken);
}

// clang-format off
const TakeCase kTakeCases[] = {
    {"no kiosk at the number", "", 0, PosLease::Take::Taken, ""},
    {"another kiosk renewed it a moment ago", "kiosk-b:/var/lib/kiosk/", 5, PosLease::Take::InUse, ""},
    {"another kiosk renewed it within the bound", "kiosk-b:/var/lib/kiosk/", PosLease::kStaleSeconds - 15,
     PosLease::Take::InUse, ""},
    {"another kiosk stopped past the bound", "kiosk-b:/var/lib/kiosk/", PosLease::kStaleSeconds + 1,
     PosLease::Take::Taken, "kiosk-b:/var/lib/kiosk/"},
    {"this kiosk's earlier run killed a moment ago", "kiosk-a:/var/lib/kiosk/", 5, PosLease::Take::Taken, ""},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Rows, TakeCases, ::testing::ValuesIn(kTakeCases),
                         [](const auto &info) { return caseName(info.param.name); });

// A running kiosk keeps its number on its clock, however long it runs; it lets it go at its end.
TEST_F(PosLeaseTest, ARunningKioskRenewsItsNumberAndLetsItGoAtItsEnd)
{
    auto running = std::make_unique<PosLease>(tdb.db(), QStringLiteral("1"), kFirst, clock);
    ASSERT_EQ(running->take(), PosLease::Take::Taken);
    for (int renewal = 1; renewal <= 4; ++renewal) {
        age(QStringLiteral("1"), PosLease::kStaleSeconds + 1); // as the server's clock would be by now
        clock.advanceTo(clock.now + PosLease::kRenewMs);
        PosLease second(tdb.db(), QStringLiteral("1"), kSecond, otherClock);
        EXPECT_EQ(second.take(), PosLease::Take::InUse) << "after renewal " << renewal;
        EXPECT_EQ(second.holder(), kFirst);
    }
    running.reset();
    EXPECT_EQ(clock.wakeAt, -1); // no renewal after the end
    PosLease second(tdb.db(), QStringLiteral("1"), kSecond, otherClock);
    EXPECT_EQ(second.take(), PosLease::Take::Taken);
}

// A running kiosk learns at its next renewal that another took its number over while it was
// stopped or cut from the store past the bound; after a store outage as long with no other
// kiosk at the number, the row is still its own and nothing is told.
TEST_F(PosLeaseTest, ARunningKioskIsToldOnceWhenAnotherTookItsNumberOverAndNeverAfterAnOutageAlone)
{
    auto running = std::make_unique<PosLease>(tdb.db(), QStringLiteral("1"), kFirst, clock);
    QStringList told;
    running->setOnLost([&](const QString &holder) { told << holder; });
    ASSERT_EQ(running->take(), PosLease::Take::Taken);

    // the store away past the bound: nobody took the number meanwhile
    age(QStringLiteral("1"), PosLease::kStaleSeconds + 20);
    clock.advanceTo(clock.now + PosLease::kRenewMs);
    EXPECT_TRUE(told.isEmpty());
    EXPECT_TRUE(running->held());
    PosLease second(tdb.db(), QStringLiteral("1"), kSecond, otherClock);
    EXPECT_EQ(second.take(), PosLease::Take::InUse);

    // stopped past the bound, and a second kiosk started at the number meanwhile
    age(QStringLiteral("1"), PosLease::kStaleSeconds + 1);
    ASSERT_EQ(second.take(), PosLease::Take::Taken);
    clock.advanceTo(clock.now + PosLease::kRenewMs);
    EXPECT_EQ(told, QStringList{kSecond});
    EXPECT_FALSE(running->held());
    EXPECT_EQ(clock.wakeAt, -1); // it tries no more, so never takes the number back
    // one told only once the kiosk's start-up is over (the hold lost while it ran) hears it then
    QStringList toldLate;
    running->setOnLost([&](const QString &holder) { toldLate << holder; });
    EXPECT_EQ(toldLate, QStringList{kSecond});
    running.reset();
    EXPECT_EQ(told.size(), 1);
    // the second kiosk's hold outlives the first's end
    PosLease third(tdb.db(), QStringLiteral("1"), QStringLiteral("kiosk-c:/var/lib/kiosk/"), otherClock);
    EXPECT_EQ(third.take(), PosLease::Take::InUse);
    EXPECT_EQ(third.holder(), kSecond);
}

// A store made before the table gets it at the first start.
TEST_F(PosLeaseTest, AStoreMadeBeforeTheTableGetsIt)
{
    ASSERT_TRUE(tdb.exec(QStringLiteral("DROP TABLE POS_LEASE")));
    QString error;
    ASSERT_TRUE(PosLease::ensureTable(tdb.db(), &error)) << error.toStdString();
    ASSERT_TRUE(PosLease::ensureTable(tdb.db(), &error)) << error.toStdString();
    PosLease lease(tdb.db(), QStringLiteral("1"), kFirst, clock);
    EXPECT_EQ(lease.take(), PosLease::Take::Taken);
}

} // namespace
