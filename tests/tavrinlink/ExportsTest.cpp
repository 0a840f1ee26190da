// The built library as the kiosk loads it: its export list, and the exports against the
// stand-in daemon with the settings taken from the environment.

#include "Frames.h"
#include "TavrinTestSupport.h"
#include "tavrinlink.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace tavrin;
using namespace tavrin::test;

namespace {

TEST(TavrinlinkLibrary, ExportsExactlyTheThreeEntryPoints)
{
    // Runs nm over the built library and compares the set of defined dynamic symbol names with
    // exactly three names, so both an extra export and a missing one make the test fail. The path
    // is wrapped in single quotes so that a build folder containing spaces stays one argument.
    const std::string command = "nm -D --defined-only '" + BuiltFile(TAVRINLINK_LIBRARY_FILE) + "'";
    FILE *nm = popen(command.c_str(), "r");
    ASSERT_NE(nm, nullptr);
    std::set<std::string> names;
    char line[1024];
    while (std::fgets(line, sizeof line, nm)) {
        std::string text(line);
        // Line endings are stripped first so that the last field, the name, is compared without
        // them.
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        // nm prints address, type letter and name separated by spaces, so the text after the last
        // space is the name; a line without a space gives npos, and npos + 1 wraps to 0, keeping
        // the whole line.
        names.insert(text.substr(text.rfind(' ') + 1));
    }
    // pclose returns nm's exit status; a nonzero status means the symbol set below may be empty or
    // partial.
    EXPECT_EQ(pclose(nm), 0);
    EXPECT_EQ(names, (std::set<std::string>{"TavrinDaemonRun", "TavrinDaemonTrans", "TavrinDaemonFunction"}));
}

// Loads the built library the way a caller would, through dlopen and dlsym, on top of DaemonTest,
// whose home, runtimeBase, tree and session members the tests use.
class LoadedLibraryTest : public DaemonTest
{
protected:
    void SetUp() override
    {
        // The environment is set before dlopen so the library sees these values even if it reads
        // them while loading; XDG_CONFIG_HOME is cleared so an outer value cannot take part.
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_RUNTIME_DIR", runtimeBase.c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
        setenv("TAVRIN_INSTALL_DIR", InstallFolder().c_str(), 1);
        // RTLD_NOW resolves every symbol at load, so an unresolved reference shows here through
        // dlerror rather than on the first call; RTLD_LOCAL keeps the library's symbols reachable
        // only through this handle.
        m_handle = dlopen(BuiltFile(TAVRINLINK_LIBRARY_FILE).c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(m_handle, nullptr) << dlerror();
        run = reinterpret_cast<decltype(run)>(dlsym(m_handle, "TavrinDaemonRun"));
        trans = reinterpret_cast<decltype(trans)>(dlsym(m_handle, "TavrinDaemonTrans"));
        function = reinterpret_cast<decltype(function)>(dlsym(m_handle, "TavrinDaemonFunction"));
        ASSERT_TRUE(run && trans && function);
    }
    void TearDown() override
    {
        // The handle stays null when the dlopen assertion stopped SetUp.
        if (m_handle)
            dlclose(m_handle);
    }
    // The log file name comes from the real local date, as a log written during this run carries
    // it.
    std::string LogToday() const
    {
        SystemClock real;
        return ReadFile(home + "/TavrinLog/SecureDll_" + Date8(real.localTime()) + ".log");
    }

    int32_t (*run)() = nullptr;
    // Both take the request bytes, their count and an answer buffer, and return the answer length;
    // the tests read the answer code at offset 68 (STX, four length digits, 63 header bytes).
    int32_t (*trans)(const char *, int32_t, char *) = nullptr;
    int32_t (*function)(const char *, int32_t, char *) = nullptr;

private:
    void *m_handle = nullptr;
};

TEST_F(LoadedLibraryTest, TransAndFunctionCarryTheRequestToTheDaemon)
{
    StartDaemon({});
    const std::string request = CardRequest();
    char answer[2048] = {};
    const int32_t n = trans(request.data(), int32_t(request.size()), answer);
    // More than 72 bytes guarantees that the four code bytes at offsets 68 to 71 lie inside the
    // answer.
    ASSERT_GT(n, 72);
    EXPECT_EQ(std::string(answer + 68, 4), "0000");
    EXPECT_EQ(answer[n], '\0');

    char second[2048] = {};
    ASSERT_GT(function(request.data(), int32_t(request.size()), second), 72);
    EXPECT_EQ(std::string(second + 68, 4), "0000");

    // The daemon's record must start with a QA request and hold a later line starting with QB,
    // showing that both calls reached it.
    const std::string requests = DaemonRequestRecord();
    EXPECT_EQ(requests.substr(0, 2), "QA");
    EXPECT_NE(requests.find("\nQB"), std::string::npos);
    EXPECT_EQ(ReadFile(RegistryFile("hDll")), "10604");
    EXPECT_NE(LogToday().find("[============ VER 1.0.1.0  ============]"), std::string::npos);
}

TEST_F(LoadedLibraryTest, WithoutDaemonObjectsTheAnswerIsAnErrorFrame)
{
    // The install folder holds no daemon here, so nothing is started either.
    setenv("TAVRIN_INSTALL_DIR", (tree.path() + "/empty").c_str(), 1);
    const std::string request = CardRequest();
    char answer[2048] = {};
    const int32_t n = trans(request.data(), int32_t(request.size()), answer);
    ASSERT_GT(n, 72);
    // Without a daemon in the install folder the answer is a complete error frame with code R001
    // rather than an empty result.
    EXPECT_EQ(std::string(answer + 68, 4), "R001");
}

// The private folder of the window sockets must be ours alone; otherwise the exchange is
// refused with an error frame, and the daemon is never asked.
TEST_F(LoadedLibraryTest, ForeignOrOpenPrivateFolderIsRefusedWithAnErrorFrame)
{
    StartDaemon({});
    const std::string folder = session.runtimeDir;
    // The return value is ignored so an existing folder is accepted; chmod and chown below set its
    // state for each case.
    mkdir(folder.c_str(), 0700);
    struct Case
    {
        const char *name;
        mode_t mode;
        uid_t owner;
    };
    // The case of another owner is added only for root, since only root may chown a folder to
    // another uid.
    std::vector<Case> cases{{"open to everyone", 0777, getuid()}, {"open to the group", 0750, getuid()}};
    if (getuid() == 0)
        cases.push_back({"another user's", 0700, 4242});
    const std::string request = CardRequest();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(chmod(folder.c_str(), c.mode), 0);
        ASSERT_EQ(chown(folder.c_str(), c.owner, getgid()), 0);
        char answer[2048] = {};
        const int32_t n = trans(request.data(), int32_t(request.size()), answer);
        ASSERT_GT(n, 72);
        EXPECT_EQ(std::string(answer + 68, 4), "R002");
    }
    // An empty record proves that no refused case reached the daemon.
    EXPECT_EQ(DaemonRequestRecord(), "");
    // With owner and mode restored, the same request succeeds, so the refusals came from the
    // folder alone.
    ASSERT_EQ(chown(folder.c_str(), getuid(), getgid()), 0);
    ASSERT_EQ(chmod(folder.c_str(), 0700), 0);
    char answer[2048] = {};
    ASSERT_GT(trans(request.data(), int32_t(request.size()), answer), 72);
    EXPECT_EQ(std::string(answer + 68, 4), "0000");
}

TEST_F(LoadedLibraryTest, RunStartsOrFindsTheUpdateProgram)
{
    setenv("TAVRIN_PATCH_LIFETIME_MS", "200", 1);
    // With the daemon installed, run returns 1.
    EXPECT_EQ(run(), 1);
    setenv("TAVRIN_INSTALL_DIR", (tree.path() + "/empty").c_str(), 1);
    // Either another test's update program still runs (1) or the start fails (0).
    const int32_t second = run();
    const std::string log = LogToday();
    // The log is checked only for 0, since 1 can also come from an update program another test
    // left running.
    if (second == 0)
        EXPECT_NE(log.find("UlmarTavrinSecureDaemonPatch.exe START FAIL!!](318)"), std::string::npos);
}

} // namespace
