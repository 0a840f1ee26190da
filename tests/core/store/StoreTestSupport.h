#pragma once

#include "core/store/BusinessDay.h"
#include "core/store/Database.h"
#include "core/runtime/Clock.h"
#include "core/store/OrderRecord.h"
#include "core/settings/Settings.h"
#include "support/TempDir.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

// The database settings as a kiosk starting now would take them from Servers.ini.
inline StoreDatabase::ServerConfig startConfig()
{
    resetSettings();
    ReadServersIni();
    return StoreDatabase::serverConfig(settings());
}

// A program folder with a log, a fresh store database, clean program-wide state and an order of
// the test's own.
class StoreTest : public ::testing::Test
{
protected:
    StoreTest()
    {
        // Message dialogs answer at once (the ctest environment may not carry this).
        if (qEnvironmentVariableIsEmpty("KIOSK_TEST_MSGBOX"))
            qputenv("KIOSK_TEST_MSGBOX", "OK");
        resetSettings();
        businessDay().clear();
    }
    ~StoreTest() override
    {
        resetSettings();
        businessDay().clear();
    }
    void SetUp() override { ASSERT_TRUE(tdb.ok()) << tdb.error().toStdString(); }

    void setNow(const char *stamp) // "yyyy-MM-dd HH:mm:ss"
    {
        Clock::setTestNow(QDateTime::fromString(QString::fromLatin1(stamp), QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    }

    TestProgramFolder folder;
    TestDatabase tdb;
    OrderInProgress order; // this test's own order
    TORDER_REC_AMT &rec = order.record();
};
