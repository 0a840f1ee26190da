/*
 * Checks where the bridge log writes and how each line looks, using a test clock and a temporary
 * folder for the home.
 */
#include "BridgeLog.h"
#include "TavrinTestSupport.h"

#include <gtest/gtest.h>

using namespace tavrin;
using namespace tavrin::test;

namespace {

TEST(BridgeLog, LineHasStampTagNumberAndClosingBracket)
{
    TempTree tree;
    TestClock clock;
    BridgeLog log(tree.path() + "/", clock);
    log.WriteLog("DLL->DAEMON](%d)[%c][%c][%s]", 235, 'Q', 'A', "20240305102030");
    // The log adds ']' and a newline after the formatted text, so a format that already ends in a
    // newline leaves that ']' on a line of its own.
    log.WriteLog("APP->DLL](%d)[%.*s]\n", 18, 3, "abcdef");
    // Milliseconds in the stamp are written without padding: .7 here, and .999 and .5 in the next
    // test.
    EXPECT_EQ(ReadFile(tree.path() + "/TavrinLog/SecureDll_20240305.log"),
              "[2024/03/05 10:20:30.7][DLL->DAEMON](235)[Q][A][20240305102030]]\n"
              "[2024/03/05 10:20:30.7][APP->DLL](18)[abc]\n]\n");
}

TEST(BridgeLog, LineAfterMidnightGoesToTheNewDaysFile)
{
    TempTree tree;
    TestClock clock;
    clock.local = {2024, 12, 31, 23, 59, 59, 999};
    BridgeLog log(tree.path() + "/", clock);
    log.WriteLog("one");
    // The file name follows each line's own date, so one log object kept across midnight switches
    // files.
    clock.local = {2025, 1, 1, 0, 0, 0, 5};
    log.WriteLog("two");
    EXPECT_EQ(ReadFile(tree.path() + "/TavrinLog/SecureDll_20241231.log"), "[2024/12/31 23:59:59.999][one]\n");
    EXPECT_EQ(ReadFile(tree.path() + "/TavrinLog/SecureDll_20250101.log"), "[2025/01/01 00:00:00.5][two]\n");
}

TEST(BridgeLog, UnwritableFolderDropsTheLineQuietly)
{
    TempTree tree;
    TestClock clock;
    // A plain file in place of the log folder; writing must neither fail the test nor alter that
    // file.
    WriteFile(tree.path() + "/TavrinLog", "a file where the folder should be");
    BridgeLog log(tree.path() + "/", clock);
    log.WriteLog("dropped");
    EXPECT_EQ(ReadFile(tree.path() + "/TavrinLog"), "a file where the folder should be");
}

} // namespace
