// Stand-in for the Tavrin daemon. It owns the semaphore, the lock file it holds while it
// lives, the shared block and a window socket, publishes its window as "hDaemon", and answers
// every request by a scenario. It records every message it receives, one "message wParam
// lParam" line each, and the block's head and request of each 10601 in <record>.request.
//
//   UlmarTavrinSecureDaemon.exe [--scenario NAME] [--busy N] [--busy-gap-ms MS]
//                               [--answer FILE] [--record FILE] [--exit-with-parent]
// Scenarios:
//   answer          accept (10602, 1111), N times "still working" (10606), the answer marked 'S', 10603
//   refuse          10602 with 9999
//   silent          nothing at all
//   odd-accept      10602 with 5555 and nothing else
//   accept-silent   accept, then nothing
//   garbled-length  accept, an answer whose length is not four digits, 10603
//   wrong-status    accept, the answer in place but the block left marked 'Q', 10603
//   die             accept, then end at once without cleaning up
// Without --answer the answer is an approval built from the request's header.

#include "Frames.h"
#include "Registry.h"
#include "Session.h"
#include "TransDlg.h"
#include "WindowSocket.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <semaphore.h>
#include <string>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <unistd.h>
#include <vector>

using namespace tavrin;

namespace {

struct Options
{
    std::string scenario = "answer";
    int busy = 0;
    int busyGapMs = 5;
    std::string answerFile;
    std::string recordFile;
    bool exitWithParent = false;
};

bool ParseOptions(int argc, char **argv, Options &o)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--scenario" && hasValue)
            o.scenario = argv[++i];
        else if (arg == "--busy" && hasValue)
            o.busy = std::atoi(argv[++i]);
        else if (arg == "--busy-gap-ms" && hasValue)
            o.busyGapMs = std::atoi(argv[++i]);
        else if (arg == "--answer" && hasValue)
            o.answerFile = argv[++i];
        else if (arg == "--record" && hasValue)
            o.recordFile = argv[++i];
        else if (arg == "--exit-with-parent")
            o.exitWithParent = true;
        else
            return false;
    }
    return true;
}

std::string ReadFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Append(const std::string &path, const std::string &text)
{
    if (path.empty())
        return;
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out << text;
}

// An approval in the network's answer format for the request in the block.
std::string DefaultAnswer(const std::uint8_t *block)
{
    const std::uint8_t *request = block + kBlockRequestOffset;
    std::string header(reinterpret_cast<const char *>(request) + 5, 62);
    header.replace(0, 4, std::memcmp(request + 5, "0420", 4) == 0 ? "0430" : "0110");
    const char fs = char(FS);
    std::string body = header + fs + "0000" + fs + "APPROVED" + fs + fs + fs + fs + "9410123412345678" + fs + "01" + fs
                       + "TESTBANK" + fs + char(ETX);
    char length[8];
    std::snprintf(length, sizeof length, "%04zu", body.size());
    return std::string(1, char(STX)) + length + body;
}

void SleepMs(int ms)
{
    timespec wait{ms / 1000, long(ms % 1000) * 1000000};
    nanosleep(&wait, nullptr);
}

} // namespace

int main(int argc, char **argv)
{
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: %s [--scenario NAME] [--busy N] [--busy-gap-ms MS] [--answer FILE] "
                     "[--record FILE] [--exit-with-parent]\n",
                     argv[0]);
        return 2;
    }
    if (options.exitWithParent)
        prctl(PR_SET_PDEATHSIG, SIGTERM);

    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    sigprocmask(SIG_BLOCK, &stopSignals, nullptr);
    const int signals = signalfd(-1, &stopSignals, SFD_CLOEXEC);

    const Session session = Session::FromEnvironment();
    if (!EnsurePrivateDir(session.runtimeDir)) {
        std::fprintf(stderr, "runtime folder %s is not private\n", session.runtimeDir.c_str());
        return 1;
    }
    const int lock = open(session.lockPath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock < 0 || flock(lock, LOCK_EX | LOCK_NB) != 0) {
        std::fprintf(stderr, "another daemon runs\n");
        return 1;
    }

    // Whatever a crashed daemon left behind is ours to replace.
    shm_unlink(session.mappingName().c_str());
    sem_unlink(session.mutexName().c_str());
    const int shm = shm_open(session.mappingName().c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (shm < 0 || ftruncate(shm, off_t(kBlockSize)) != 0) {
        std::perror("shm");
        return 1;
    }
    auto *block = static_cast<std::uint8_t *>(mmap(nullptr, kBlockSize, PROT_READ | PROT_WRITE, MAP_SHARED, shm, 0));
    close(shm);
    sem_t *mutex = sem_open(session.mutexName().c_str(), O_CREAT | O_EXCL, 0600, 1);
    if (block == MAP_FAILED || mutex == SEM_FAILED) {
        std::perror("block or mutex");
        return 1;
    }
    WindowSocket window(session.runtimeDir);
    FileRegistry registry(session.configDir);
    if (window.window() == 0 || !registry.CreateKey(kDaemonKey)
        || registry.WriteValue(kDaemonKey, "hDaemon", std::to_string(window.window())) != Store::WriteResult::Written) {
        std::fprintf(stderr, "cannot publish the window\n");
        return 1;
    }

    const std::string fixedAnswer = options.answerFile.empty() ? std::string() : ReadFile(options.answerFile);
    bool running = true;
    while (running) {
        pollfd fds[2] = {{window.fd(), POLLIN, 0}, {signals, POLLIN, 0}};
        if (poll(fds, 2, 1000) < 0 && errno != EINTR)
            break;
        if (fds[1].revents & POLLIN)
            break;
        while (auto message = window.ReceiveNow()) {
            Append(options.recordFile, std::to_string(message->message) + " " + std::to_string(message->wParam) + " "
                                           + std::to_string(message->lParam) + "\n");
            if (message->message != WM_DLL_TO_DAEMON)
                continue;
            const long caller = long(message->lParam);
            std::size_t used = kBlockSize;
            while (used > kBlockRequestOffset && block[used - 1] == ' ')
                --used;
            Append(options.recordFile + ".request", std::string(reinterpret_cast<const char *>(block), used) + "\n");

            const std::string &s = options.scenario;
            if (s == "silent")
                continue;
            if (s == "refuse") {
                window.Post(caller, {WM_DAEMON_TO_DLL, 9999, window.window()});
                continue;
            }
            if (s == "odd-accept") {
                window.Post(caller, {WM_DAEMON_TO_DLL, 5555, window.window()});
                continue;
            }
            window.Post(caller, {WM_DAEMON_TO_DLL, 1111, window.window()});
            if (s == "accept-silent")
                continue;
            if (s == "die")
                _exit(3);
            for (int i = 0; i < options.busy; ++i) {
                SleepMs(options.busyGapMs);
                window.Post(caller, {WM_DAEMON_BUSY, 0, window.window()});
            }
            std::string answer = options.answerFile.empty() ? DefaultAnswer(block) : fixedAnswer;
            answer.resize(std::min(answer.size(), kAreaSize));
            if (s == "garbled-length" && answer.size() >= 5)
                answer.replace(1, 4, "0x42");
            std::memcpy(block + kBlockAnswerOffset, answer.data(), answer.size());
            if (s != "wrong-status")
                block[0] = 'S';
            window.Post(caller, {WM_DAEMON_TO_DLL_2, 0, window.window()});
        }
        if (options.exitWithParent && getppid() == 1)
            running = false;
    }

    sem_close(mutex);
    sem_unlink(session.mutexName().c_str());
    munmap(block, kBlockSize);
    shm_unlink(session.mappingName().c_str());
    close(lock);
    return 0;
}
