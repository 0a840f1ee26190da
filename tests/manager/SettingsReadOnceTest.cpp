/*
 * Checks that every value taken from Servers.ini is read once per start. Each accessor in the
 * table must return what GetiniInfo read, even after the file on disk has been replaced, and must
 * return the new value only after the settings are reset and GetiniInfo runs again. resetSettings
 * at the start and end keeps other tests from seeing these values.
 */
#include "adapters/JtnetAdapter.h"
#include "adapters/SmartroAdapter.h"
#include "core/settings/Settings.h"
#include "core/store/Database.h"
#include "manager/Tfrexit.h"
#include "manager/day/ManualDispense.h"
#include "payment/TfmTong.h"
#include "payment/cash/CashPaymentWait.h"
#include "support/TempDir.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

// Servers.ini as the kiosk found it at start, and as staff changed it while the kiosk ran.
const QByteArray kAtStart = "[POS]\r\nAddress=10.0.0.5\r\nDBPATH=/srv/db\r\n"
                            "[KIOSK]\r\nDBPassword=first\r\nLockTimeout=7\r\nKtcCertNo=KTC0000000000001\r\n"
                            "CashReplyWaitMs=5000\r\nHistoryResetCode=17b3c7061788dbe82de5abe9f6fe22b3\r\n"
                            "LogoffCommand=/bin/true first\r\nJTNetPosSerial=SER1\r\nSmartroWaitMs=2000\r\n";
// Every key differs from kAtStart, so each accessor's answer shows which copy of the file it took.
const QByteArray kChanged = "[POS]\r\nAddress=10.0.0.9\r\nDBPATH=/srv/other\r\n"
                            "[KIOSK]\r\nDBPassword=second\r\nLockTimeout=9\r\nKtcCertNo=KTC0000000000002\r\n"
                            "CashReplyWaitMs=7000\r\nHistoryResetCode=25d55ad283aa400af464c76d713c07ad\r\n"
                            "LogoffCommand=/bin/true second\r\nJTNetPosSerial=SER2\r\nSmartroWaitMs=3000\r\n";

// path names the accessor in failure messages, seen reads its current value, and the other two
// fields hold the texts expected before and after the restart.
struct PathCase
{
    const char *path;
    std::function<QString()> seen;
    const char *atStart;
    const char *afterRestart;
};

// Checks the stored code only through historyResetCodeMatches, answering which of the two
// candidates it accepts, or "none" when it accepts neither.
QString resetCodeTaken()
{
    // md5 of "2580" was the code at start, md5 of "12345678" the changed one
    return historyResetCodeMatches(QStringLiteral("2580"))       ? QStringLiteral("2580")
           : historyResetCodeMatches(QStringLiteral("12345678")) ? QStringLiteral("12345678")
                                                                 : QStringLiteral("none");
}

} // namespace

// Every path that used to open Servers.ini itself now takes the value read at start: a file
// changed while the kiosk runs counts from the next start only.
TEST(SettingsReadOnce, AServersIniChangedAfterStartCountsFromTheNextStart)
{
    TestProgramFolder folder;
    resetSettings();
    // clang-format off
    const PathCase cases[] = {
        {"database address", [] { return StoreDatabase::serverConfig(settings()).address; }, "10.0.0.5", "10.0.0.9"},
        {"database folder", [] { return StoreDatabase::serverConfig(settings()).dbPath; }, "/srv/db", "/srv/other"},
        {"database password", [] { return StoreDatabase::serverConfig(settings()).password; }, "first", "second"},
        {"lock time-out",
         [] { return QString::number(StoreDatabase::serverConfig(settings()).lockTimeoutSeconds); }, "7", "9"},
        {"Vorla certification number", [] { return tongKtcCertNo(); }, "KTC0000000000001", "KTC0000000000002"},
        {"cash answer wait", [] { return QString::number(cashWaitRuleSetting().limitMs); }, "5000", "7000"},
        {"history reset code", resetCodeTaken, "2580", "12345678"},
        {"log-off command", [] { return TSessionCommands::fromSettings(settings()).logoff; }, "/bin/true first",
         "/bin/true second"},
        {"JTNet POS serial", [] { return jtnetPosSerialSetting(); }, "SER1", "SER2"},
        {"Smartro wait", [] { return QString::number(smartroTimingSetting().waitLimitMs); }, "2000", "3000"},
    };
    // clang-format on

    folder.write(QStringLiteral("Servers.ini"), kAtStart);
    GetiniInfo();
    // The file is replaced after loading, so any accessor that reread it would show the changed
    // value.
    folder.write(QStringLiteral("Servers.ini"), kChanged);
    for (const PathCase &c : cases)
        EXPECT_EQ(c.seen(), QString::fromLatin1(c.atStart)) << c.path << " while running";

    // Clearing the settings before GetiniInfo makes this call a fresh read, as a restart would be.
    resetSettings();
    GetiniInfo(); // the next start
    for (const PathCase &c : cases)
        EXPECT_EQ(c.seen(), QString::fromLatin1(c.afterRestart)) << c.path << " after the next start";
    // Leaves the settings empty for the tests that follow.
    resetSettings();
}
