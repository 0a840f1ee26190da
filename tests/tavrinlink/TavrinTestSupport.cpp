/*
 * Test helpers for the bridge: a temporary folder tree that is deleted on destruction, a channel
 * wrapper that moves a test clock as messages arrive or time out, lookups of the build and install
 * folders, file read and write, builders of STX/ETX request frames, and a gtest fixture. The
 * fixture first creates a private home and runtime folder. StartDaemon then spawns the daemon
 * inside them and waits for its registry file. Exchange builds a fresh registry, channel, clock
 * and log for each call and runs RunExchange against that daemon.
 */
#include "TavrinTestSupport.h"

#include "BridgeLog.h"
#include "Frames.h"
#include "Registry.h"
#include "TransDlg.h"
#include "WindowSocket.h"

#include <algorithm>
#include <atomic>
#include <sstream>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <ftw.h>
#include <iconv.h>
#include <semaphore.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace tavrin::test {

TempTree::TempTree()
{
    // mkdtemp rewrites the six X characters in place, so the pattern must be a writable array; on
    // failure m_path stays empty and the destructor deletes nothing.
    char pattern[] = "/tmp/tavrintest-XXXXXX";
    const char *made = mkdtemp(pattern);
    m_path = made ? made : "";
}

TempTree::~TempTree()
{
    if (m_path.empty())
        return;
    // FTW_DEPTH visits a folder's entries before the folder itself, so remove() only meets folders
    // already emptied; FTW_PHYS removes symlinks rather than following them; a nonzero return from
    // remove() stops the walk.
    nftw(
        m_path.c_str(), [](const char *path, const struct stat *, int, FTW *) { return remove(path); }, 16,
        FTW_DEPTH | FTW_PHYS);
}

std::optional<WindowMessage> ClockedChannel::Receive(std::int64_t timeoutMs)
{
    // Until the announced count is reached, each wait may take up to kAnnouncedWaitMs of real time
    // while the test clock only moves by m_step.
    if (m_received < m_announced) {
        // it comes: no test time passes while the machine is slow to deliver it
        auto message = m_inner.Receive(kAnnouncedWaitMs);
        if (message) {
            ++m_received;
            m_clock.now += m_step;
            return message;
        }
        m_announced = m_received; // it did not come after all: the test fails on what follows
    }
    // The real wait is capped but the clock moves by the full timeout: with timeoutMs 300000 and
    // cap 5000, a silent channel costs at most 5 s of real time yet advances the clock by 300000.
    auto message = m_inner.Receive(std::min(timeoutMs, m_cap));
    m_clock.now += message ? m_step : timeoutMs;
    if (message)
        ++m_received;
    return message;
}

std::string ToCp949(const std::string &utf8)
{
    iconv_t cd = iconv_open("CP949", "UTF-8");
    // CP949 needs at most two bytes for any character that UTF-8 encodes in one to three bytes, so
    // twice the input plus slack leaves room for the whole conversion.
    std::string out(utf8.size() * 2 + 8, '\0');
    char *in = const_cast<char *>(utf8.data());
    size_t inLeft = utf8.size();
    char *o = out.data();
    size_t outLeft = out.size();
    const size_t done = iconv(cd, &in, &inLeft, &o, &outLeft);
    iconv_close(cd);
    EXPECT_NE(done, size_t(-1)) << utf8;
    // Keeps only the bytes iconv wrote; on a conversion error the EXPECT fails and the converted
    // prefix is returned.
    out.resize(out.size() - outLeft);
    return out;
}

std::string ReadFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string BuildFolder()
{
    char self[4096];
    // readlink does not add a NUL, so one byte is held back and the string is built from exactly n
    // bytes; on failure the current folder is used.
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return ".";
    const std::string path(self, size_t(n));
    return path.substr(0, path.rfind('/'));
}

std::string BuiltFile(const char *fileName)
{
    return BuildFolder() + "/" + fileName;
}

std::string InstallFolder()
{
    const std::string bin = BuildFolder();
    // Goes one level up from the build folder and appends the compile-time folder name by literal
    // concatenation, e.g. "/b/bin" becomes "/b/" plus that name.
    return bin.substr(0, bin.rfind('/')) + "/" TAVRIN_INSTALL_FOLDER_IN_BUILD;
}

std::string InstalledFile(const char *fileName)
{
    return InstallFolder() + "/" + fileName;
}

void WriteFile(const std::string &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

bool WaitFor(const std::function<bool()> &condition, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The condition is checked before the deadline, so it is evaluated at least once even with a
    // zero timeout; polling is every 5 ms.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

std::string MakeRequest(const std::string &type, const std::string &job, const std::vector<std::string> &fields)
{
    // With a 4-character type and a 6-character job the parts sum to 4+6+10+4+1+15+12+4+6 = 62,
    // which the EXPECT below checks.
    std::string header = type + job + std::string(10, ' ') + "ULMR" + "1" + std::string(15, ' ') + std::string(12, ' ')
                         + std::string(4, ' ') + "102030";
    EXPECT_EQ(header.size(), 62u);
    std::string body = header;
    // Every field, even an empty one, is preceded by FS, so field positions survive blanks.
    for (const std::string &f : fields)
        body += char(FS) + f;
    body += char(ETX);
    char length[8];
    // The length counts the header, the separators and the ETX but not the STX or the digits
    // themselves, e.g. 70 bytes gives "0070".
    std::snprintf(length, sizeof length, "%04zu", body.size());
    return std::string(1, char(STX)) + length + body;
}

std::string CardRequest(const std::string &type)
{
    std::vector<std::string> fields = {"99",
                                       "00",
                                       "000010000",
                                       "000009091",
                                       "000000000",
                                       "000000000",
                                       "000000909",
                                       type == "0420" ? "240301" : "",
                                       type == "0420" ? "12345678" : ""};
    // Pads with empty fields up to 17, each still emitted with its FS separator.
    fields.resize(17);
    return MakeRequest(type, "A01000", fields);
}

std::string CashRequest(const std::string &identity, const std::string &tradeKind, const std::string &type)
{
    std::vector<std::string> fields = {"10",
                                       identity,
                                       tradeKind,
                                       "000010000",
                                       "000009091",
                                       "000000000",
                                       "000000000",
                                       "000000909",
                                       "",
                                       "",
                                       type == "0420" ? "1" : "0"};
    // Pads with empty fields up to 14.
    fields.resize(14);
    return MakeRequest(type, "C01000", fields);
}

// home and runtimeBase can use tree.path() because tree is declared first and so is constructed
// first.
DaemonTest::DaemonTest()
    : home(tree.path() + "/home")
    , runtimeBase(tree.path() + "/run")
    , session(Session::ForFolders(home, runtimeBase, InstallFolder()))
    , m_record(tree.path() + "/record")
{
    mkdir(home.c_str(), 0700);
    mkdir(runtimeBase.c_str(), 0700);
}

DaemonTest::~DaemonTest()
{
    // The daemon is stopped before its semaphore and shared memory names are unlinked, so the next
    // test starts without leftovers.
    StopDaemon();
    sem_unlink(session.mutexName().c_str());
    shm_unlink(session.mappingName().c_str());
}

void DaemonTest::StartDaemon(const std::vector<std::string> &arguments)
{
    std::vector<std::string> words = {InstalledFile(TAVRIN_DAEMON_FILE)};
    words.insert(words.end(), arguments.begin(), arguments.end());
    words.insert(words.end(), {"--record", m_record, "--exit-with-parent"});
    std::vector<char *> argv;
    // argv points into the strings of words, which stay alive until posix_spawn has copied them.
    for (std::string &w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    // The daemon receives only these three variables, not the test's environment.
    std::vector<std::string> env = {"HOME=" + home, "XDG_RUNTIME_DIR=" + runtimeBase, "PATH=/usr/bin:/bin"};
    std::vector<char *> envp;
    for (std::string &e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    // Removing the old window file makes the wait below see only the value the new daemon writes.
    unlink(RegistryFile("hDaemon").c_str());
    ASSERT_EQ(posix_spawn(&daemon, argv[0], nullptr, nullptr, argv.data(), envp.data()), 0);
    ASSERT_TRUE(WaitFor([&] { return !ReadFile(RegistryFile("hDaemon")).empty(); })) << "daemon did not come up";
}

void DaemonTest::StopDaemon()
{
    // Zero means no daemon; waitpid reaps the child, and resetting to zero makes a second call
    // from the destructor do nothing.
    if (daemon > 0) {
        kill(daemon, SIGTERM);
        waitpid(daemon, nullptr, 0);
        daemon = 0;
    }
}

std::string DaemonTest::RegistryFile(const std::string &value) const
{
    return home + "/.config/Software/Tavrin/Wardtill/" + value;
}

long DaemonTest::DaemonWindow() const
{
    // atol yields 0 if the file is missing or not numeric.
    return std::atol(ReadFile(RegistryFile("hDaemon")).c_str());
}

std::vector<std::string> DaemonTest::DaemonRecord()
{
    WindowSocket marker(session.runtimeDir);
    // The daemon writes this message as the line "1 0 0"; once that line is last, every earlier
    // post has been recorded, and the marker is dropped before returning.
    EXPECT_TRUE(marker.Post(DaemonWindow(), {1, 0, 0}));
    std::vector<std::string> lines;
    EXPECT_TRUE(WaitFor([&] {
        lines.clear();
        std::istringstream in(ReadFile(m_record));
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return !lines.empty() && lines.back() == "1 0 0";
    })) << "the daemon did not record the marker";
    if (!lines.empty())
        lines.pop_back();
    return lines;
}

std::string DaemonTest::TodaysLog() const
{
    // The date in the file name matches TestClock's default local time of 2024-03-05; changing
    // clock.local changes the file the bridge writes.
    return ReadFile(home + "/TavrinLog/SecureDll_20240305.log");
}

bool DaemonTest::BlockWiped() const
{
    // A block that cannot be opened or mapped counts as not wiped.
    const int fd = shm_open(session.mappingName().c_str(), O_RDONLY, 0);
    if (fd < 0)
        return false;
    void *view = mmap(nullptr, kBlockSize, PROT_READ, MAP_SHARED, fd, 0);
    // The mapping stays valid after the descriptor is closed.
    close(fd);
    if (view == MAP_FAILED)
        return false;
    const auto *bytes = static_cast<const std::uint8_t *>(view);
    const bool zero = std::all_of(bytes, bytes + kBlockSize, [](std::uint8_t b) { return b == 0; });
    munmap(view, kBlockSize);
    return zero;
}

ExchangeResult DaemonTest::Exchange(const std::string &request, int kind, std::int64_t realCapMs, std::int64_t stepMs,
                                    Clock *realClock, int announced)
{
    FileRegistry store(session.configDir);
    PosixChannel posix(session);
    ClockedChannel clocked(posix, clock, realCapMs, stepMs, announced);
    // With a real clock the exchange uses the channel directly, so the reported probe and post
    // counts stay zero.
    Clock &useClock = realClock ? *realClock : static_cast<Clock &>(clock);
    Channel &useChannel = realClock ? static_cast<Channel &>(posix) : clocked;
    BridgeLog log(home + "/", useClock);
    const ExchangeParts parts{useClock, useChannel, store, launcher, log, 300000};
    std::atomic<bool> busy{false};
    // Filling with 0xEE lets the checks below see whether the exchange wrote past its terminator.
    std::vector<char> buffer(kCallerAnswerSize, char(0xEE));
    ExchangeResult r;
    r.length = RunExchange(parts, busy, request.data(), std::int32_t(request.size()), buffer.data(), kind);
    EXPECT_FALSE(busy.load()) << "the exchange left the process marked busy";
    // Only an answer that leaves room for its terminator inside the buffer is examined, e.g.
    // length 5 needs buffer[5] == '\0' and buffer[6] onward still 0xEE.
    if (r.length > 0 && r.length < std::int32_t(kCallerAnswerSize)) {
        r.answer.assign(buffer.data(), std::size_t(r.length));
        r.terminated = buffer[std::size_t(r.length)] == '\0';
        r.untouchedBeyond =
            std::all_of(buffer.begin() + r.length + 1, buffer.end(), [](char c) { return c == char(0xEE); });
    }
    r.ownWindow = posix.OwnWindow();
    r.mutexProbes = clocked.mutexProbes;
    r.posts = clocked.posts;
    return r;
}

} // namespace tavrin::test
