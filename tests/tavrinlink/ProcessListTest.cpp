/*
 * Checks CTavrinProcMan, which finds running processes by the base name of argv[0] without regard
 * to case, and ProgramLauncher, which starts a program from its install folder, writes START and
 * result lines to BridgeLog and waits through a clock. NamedProcess runs /bin/sleep under a chosen
 * argv[0] so that a process with a known name exists. The list only sees a new process after a
 * while, so lookups go through WaitFor. Launcher tests copy the installed patch program into a
 * temporary install folder under a name holding the test's pid.
 */
#include "ProcessList.h"
#include "TavrinTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdlib>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <netinet/in.h>
#include <set>
#include <sys/socket.h>

// Passed to posix_spawn so that sleep gets the test's environment.
extern char **environ;

using namespace tavrin;
using namespace tavrin::test;

namespace {

// A sleeping process whose argv[0] is the given path.
class NamedProcess
{
public:
    // argv wants mutable char pointers, so the name is kept in a member and the seconds in a local
    // array rather than a literal.
    explicit NamedProcess(std::string argv0)
    {
        m_argv0 = std::move(argv0);
        char seconds[] = "30";
        char *argv[] = {m_argv0.data(), seconds, nullptr};
        // The executed file is /bin/sleep, but the process list sees the chosen argv[0] for its 30
        // seconds.
        EXPECT_EQ(posix_spawn(&m_pid, "/bin/sleep", nullptr, nullptr, argv, environ), 0);
    }
    ~NamedProcess()
    {
        // Killed and reaped, so no zombie of this process stays behind for later tests.
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    pid_t pid() const { return m_pid; }

private:
    std::string m_argv0;
    pid_t m_pid = 0;
};

std::string UniqueName()
{
    // The pid keeps concurrent test runs from finding each other's processes.
    return "Probe" + std::to_string(getpid()) + ".exe";
}

std::string ReadLink(const std::string &path)
{
    char target[4096];
    const ssize_t n = readlink(path.c_str(), target, sizeof target);
    // readlink writes no terminating NUL, so only the n returned bytes are used; a failure gives
    // an empty string.
    return n > 0 ? std::string(target, std::size_t(n)) : std::string();
}

TEST(CTavrinProcMan, FindsProgramByArgv0BaseNameWithoutCaseFromAnyFolder)
{
    std::string upper = UniqueName();
    for (char &c : upper)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    // The name is stored in upper case under an unrelated folder, yet the mixed-case lookup finds
    // it; FindProcess returns -1 for a longer name.
    NamedProcess process("/some/other/folder/" + upper);
    CTavrinProcMan list;
    ASSERT_TRUE(WaitFor([&] { return list.IsRunning(UniqueName()) == 1; }));
    EXPECT_EQ(list.FindProcess(UniqueName()), long(process.pid()));
    EXPECT_EQ(list.FindProcess(UniqueName() + "x"), -1);
}

TEST(CTavrinProcMan, WholeNameMustMatchNotItsPrefix)
{
    // The two names share their start and differ only by the Patch part, so finding one must not
    // report the other.
    NamedProcess patch(std::string("/x/") + "UlmarTavrinSecureDaemonPatch" + std::to_string(getpid()) + ".exe");
    CTavrinProcMan list;
    ASSERT_TRUE(WaitFor(
        [&] { return list.IsRunning("UlmarTavrinSecureDaemonPatch" + std::to_string(getpid()) + ".exe") == 1; }));
    EXPECT_EQ(list.FindProcess("UlmarTavrinSecureDaemon" + std::to_string(getpid()) + ".exe"), -1);
}

class LauncherTest : public ::testing::Test
{
protected:
    TempTree tree;
    TestClock clock;
    // tree is declared before log, so its path is ready when log is built.
    BridgeLog log{tree.path() + "/", clock};
    std::string logText() const { return ReadFile(tree.path() + "/TavrinLog/SecureDll_20240305.log"); }
};

TEST_F(LauncherTest, StartsTheProgramInItsFolderLogsAndWaits)
{
    const std::string install = tree.path() + "/install";
    mkdir(install.c_str(), 0700);
    const std::string program = install + "/" + UniqueName();
    WriteFile(program, ReadFile(InstalledFile(TAVRIN_PATCH_FILE)));
    chmod(program.c_str(), 0700);
    setenv("TAVRIN_PATCH_LIFETIME_MS", "3000", 1);

    ProgramLauncher launcher(install, log, clock);
    // The wait goes through the test clock, so slept records 3000 ms without real sleeping, and
    // both log lines carry the clock's fixed time.
    EXPECT_EQ(launcher.LaunchProgram(UniqueName(), "", 3000), 1);
    EXPECT_EQ(clock.slept, 3000);
    EXPECT_EQ(logText(), "[2024/03/05 10:20:30.7][" + UniqueName()
                             + " START](285)[20240305102030]]\n"
                               "[2024/03/05 10:20:30.7]["
                             + UniqueName() + " START SUCCESS!!](312)[20240305102030]]\n");
    CTavrinProcMan list;
    ASSERT_TRUE(WaitFor([&] { return list.IsRunning(UniqueName()) == 1; }));
    const long pid = list.FindProcess(UniqueName());
    // The started program's working folder is the install folder.
    EXPECT_EQ(ReadLink("/proc/" + std::to_string(pid) + "/cwd"), install);

    // Running already: nothing started, logged or waited.
    clock.slept = 0;
    EXPECT_EQ(launcher.LaunchProgram(UniqueName(), "", 500), 1);
    EXPECT_EQ(clock.slept, 0);
    const std::string text = logText();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
    kill(pid_t(pid), SIGKILL);
    waitpid(pid_t(pid), nullptr, 0);
}

TEST_F(LauncherTest, MissingInstallFolderFailsWithoutWaiting)
{
    ProgramLauncher launcher(tree.path() + "/missing", log, clock);
    // A missing folder logs START and START FAIL and returns 0 without waiting.
    EXPECT_EQ(launcher.LaunchProgram(UniqueName(), "", 3000), 0);
    EXPECT_EQ(clock.slept, 0);
    EXPECT_EQ(logText(), "[2024/03/05 10:20:30.7][" + UniqueName()
                             + " START](285)[20240305102030]]\n"
                               "[2024/03/05 10:20:30.7]["
                             + UniqueName() + " START FAIL!!](318)[20240305102030]]\n");
}

} // namespace

namespace {

// A started program holds none of the caller's descriptors (a listening socket can be opened
// again on its port once the caller closes it) and is never left a zombie of the caller.
TEST_F(LauncherTest, StartedProgramInheritsNoDescriptorAndLeavesNoZombie)
{
    const std::string install = tree.path() + "/install";
    mkdir(install.c_str(), 0700);
    const std::string program = install + "/" + UniqueName();
    WriteFile(program, ReadFile(InstalledFile(TAVRIN_PATCH_FILE)));
    chmod(program.c_str(), 0700);
    setenv("TAVRIN_PATCH_LIFETIME_MS", "30000", 1);

    // A listening socket without close-on-exec, as a caller's server may hold one.
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 1), 0);
    socklen_t size = sizeof address;
    // Port 0 lets the kernel choose a free port, and getsockname writes it back into address for
    // the rebind below.
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr *>(&address), &size), 0);

    ProgramLauncher launcher(install, log, clock);
    // A wait of 0 makes the launcher return right after the start.
    ASSERT_EQ(launcher.LaunchProgram(UniqueName(), "", 0), 1);
    CTavrinProcMan list;
    ASSERT_TRUE(WaitFor([&] { return list.IsRunning(UniqueName()) == 1; }));
    const long pid = list.FindProcess(UniqueName());

    // Right after the start the program's loader briefly holds its libraries open, so the list
    // is read until it settles; a descriptor handed down would stay for the program's lifetime.
    std::set<std::string> descriptors;
    const std::string fdFolder = "/proc/" + std::to_string(pid) + "/fd";
    // Lists /proc/<pid>/fd without the dot entries; true when only descriptors 0 to 2 remain.
    const auto onlyStandard = [&] {
        descriptors.clear();
        if (DIR *dir = opendir(fdFolder.c_str())) {
            while (dirent *e = readdir(dir))
                if (e->d_name[0] != '.')
                    descriptors.insert(e->d_name);
            closedir(dir);
        }
        return std::all_of(descriptors.begin(), descriptors.end(),
                           [](const std::string &fd) { return std::stoi(fd) <= 2; });
    };
    EXPECT_TRUE(WaitFor(onlyStandard, 3000)) << descriptors.size() << " descriptors";

    close(listener);
    // Once this process has closed its listener, the bind succeeds only if no other process still
    // holds an inherited copy on that port.
    const int again = socket(AF_INET, SOCK_STREAM, 0);
    EXPECT_EQ(bind(again, reinterpret_cast<sockaddr *>(&address), sizeof address), 0) << std::strerror(errno);
    EXPECT_EQ(listen(again, 1), 0);
    close(again);

    // Not our child: when it ends, nothing of it stays with us.
    kill(pid_t(pid), SIGKILL);
    ASSERT_TRUE(WaitFor([&] { return list.IsRunning(UniqueName()) == 0; }));
    // errno is cleared so ECHILD comes from this call; -1 with ECHILD means this process has no
    // children at all, so the program was never its child and left no zombie.
    errno = 0;
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

} // namespace
