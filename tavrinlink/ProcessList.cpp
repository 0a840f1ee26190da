#include "ProcessList.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <cerrno>
#include <csignal>
#include <sys/wait.h>
#include <sstream>
#include <strings.h>
#include <unistd.h>

extern char **environ;

namespace tavrin {

namespace {

// Starts the program in `folder` through an intermediate child that ends at once and is
// reaped here, so the program is never left a zombie of the caller; the program gets none of
// the caller's descriptors but 0-2 and runs in its own process group, out of reach of the
// kiosk's terminal signals. Only async-signal-safe calls after fork (the caller has threads).
bool StartDetached(const std::string &path, const std::string &folder, char *const argv[])
{
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0)
        return false;
    const pid_t middle = fork();
    if (middle < 0) {
        close(report[0]);
        close(report[1]);
        return false;
    }
    if (middle == 0) {
        const pid_t program = fork();
        if (program == 0) {
            int error = 0;
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, nullptr);
            setpgid(0, 0);
            const int keep = report[1];
            if (keep < 3) {
                close_range(3, ~0U, 0);
            } else {
                if (keep > 3)
                    close_range(3, unsigned(keep - 1), 0);
                close_range(unsigned(keep + 1), ~0U, 0);
            }
            if (chdir(folder.c_str()) == 0)
                execve(path.c_str(), argv, environ);
            error = errno;
            (void)!write(keep, &error, sizeof error);
            _exit(127);
        }
        _exit(program < 0 ? 1 : 0);
    }
    close(report[1]);
    int status = 0;
    while (waitpid(middle, &status, 0) < 0 && errno == EINTR) {}
    // The write end closes on a successful exec; an error number means the start failed.
    int error = 0;
    ssize_t n;
    while ((n = read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {}
    close(report[0]);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && n == 0;
}

std::string Argv0BaseName(const std::string &cmdlineFile)
{
    const int fd = open(cmdlineFile.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    char buffer[4096];
    const ssize_t n = read(fd, buffer, sizeof buffer - 1);
    close(fd);
    if (n <= 0)
        return {}; // kernel threads and zombies have no command line
    buffer[n] = '\0';
    std::string argv0(buffer); // up to the first NUL
    // The name after the last separator, either kind, as a Windows path would have it.
    const auto slash = argv0.find_last_of("/\\");
    return slash == std::string::npos ? argv0 : argv0.substr(slash + 1);
}

} // namespace

CTavrinProcMan::CTavrinProcMan(std::string procRoot)
    : m_procRoot(std::move(procRoot))
{
}

int CTavrinProcMan::Refresh()
{
    m_entries.clear();
    DIR *dir = opendir(m_procRoot.c_str());
    if (!dir)
        return 0;
    while (const dirent *entry = readdir(dir)) {
        const char *name = entry->d_name;
        if (!*name || !std::all_of(name, name + std::strlen(name), [](char c) {
                return std::isdigit(static_cast<unsigned char>(c));
            }))
            continue;
        std::string base = Argv0BaseName(m_procRoot + "/" + name + "/cmdline");
        if (base.size() > 259)
            base.resize(259);
        m_entries.push_back({unsigned(std::strtoul(name, nullptr, 10)), std::move(base)});
    }
    closedir(dir);
    return 1;
}

long CTavrinProcMan::FindProcess(const std::string &name) const
{
    for (const Entry &e : m_entries) {
        if (!e.name.empty() && strcasecmp(e.name.c_str(), name.c_str()) == 0)
            return long(e.pid);
    }
    return -1;
}

int CTavrinProcMan::IsRunning(const std::string &name)
{
    Refresh();
    return FindProcess(name) != -1 ? 1 : 0;
}

ProgramLauncher::ProgramLauncher(std::string installDir, BridgeLog &log, Clock &clock)
    : m_installDir(std::move(installDir))
    , m_log(log)
    , m_clock(clock)
{
}

int ProgramLauncher::LaunchProgram(const std::string &fileName, const std::string &arguments, int waitMs)
{
    const std::string path = m_installDir + "/" + fileName;
    {
        CTavrinProcMan processes;
        if (processes.IsRunning(fileName))
            return 1;
    }
    const std::string started = Stamp14(m_clock.localTime());
    m_log.WriteLog("%s START](%d)[%s]", fileName.c_str(), 285, started.c_str());

    // No shell: the arguments are split at blanks.
    std::vector<std::string> words{path};
    std::istringstream split(arguments);
    for (std::string word; split >> word;)
        words.push_back(word);
    std::vector<char *> argv;
    for (std::string &w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);

    const bool failed = !StartDetached(path, m_installDir, argv.data());
    if (failed) {
        m_log.WriteLog("%s START FAIL!!](%d)[%s]", fileName.c_str(), 318, started.c_str());
        return 0;
    }
    m_log.WriteLog("%s START SUCCESS!!](%d)[%s]", fileName.c_str(), 312, started.c_str());
    m_clock.sleepMs(waitMs);
    return 1;
}

} // namespace tavrin
